/*
 * Drives the built program from outside: a run gets its input through files and shell
 * redirections, and its results are read back from files. run_headless covers scripted runs
 * without a terminal, while leave_bank_question works on a live tmux session. The screen helpers
 * pass their text on to the golden-file code.
 */
#include "e2e.h"
#include "golden.h"
#include "tempdir.h"

#ifndef CW_BINARY
#error "CW_BINARY names the program under test"
#endif

namespace e2e {

namespace fs = std::filesystem;

const std::vector<std::string> DATA_FILE_SET = {"REGISTER.DAT", "PAYEE.DAT", "ACCOUNTS.DAT", "BEG_BAL.DAT",
                                                "CATEGORY.DAT", "BANKS.DAT", "CONTROL.DAT"};
const std::vector<std::string> KEY_FILE_SET = {
    "REGISTER.K01", "REGISTER.K02", "REGISTER.K03", "PAYEE.K01",    "ACCOUNTS.K01", "ACCOUNTS.K02", "BEG_BAL.K01",
    "CATEGORY.K01", "CATEGORY.K02", "CATEGORY.K03", "CATEGORY.K04", "CATEGORY.K05", "BANKS.K01"};

RunResult run_headless(const ScratchDir& dir, const std::string& script) {
    const std::string keys = dir.file("test.keys");
    const std::string screen = dir.file("test.screen");
    const std::string err = dir.file("test.err");
    write_file(keys, script);
    std::error_code ec;
    // A screen file from an earlier run would otherwise pass for this run's output if the program
    // ended before writing one; the error_code form keeps a missing file from throwing.
    fs::remove(screen, ec);
    const std::string cmd = "cd " + shell_quote(dir.path.string()) + " && " + shell_quote(CW_BINARY) + " --data-dir " +
                            shell_quote(dir.path.string()) + " --headless --keys " + shell_quote(keys) + " --screen " +
                            shell_quote(screen) + " </dev/null >/dev/null 2>" + shell_quote(err);
    RunResult r;
    r.exit_code = shell(cmd);
    r.screen = read_file(screen);
    r.err = read_file(err);
    // Only what the program itself keeps stays in the directory for the next run on it.
    fs::remove(keys, ec);
    fs::remove(screen, ec);
    fs::remove(err, ec);
    return r;
}

::testing::AssertionResult leave_bank_question(const TmuxServer& tm, std::string* pane) {
    // Waiting first keeps the Esc from being sent before the question is up.
    if (!tm.wait_for("Enter Acct Desc", pane)) return ::testing::AssertionFailure() << "no bank question:\n" << *pane;
    tm.keys("Escape");
    if (!tm.wait_for("Main Menu", pane)) return ::testing::AssertionFailure() << "no main menu:\n" << *pane;
    return ::testing::AssertionSuccess();
}

std::vector<std::string> screen_lines(const std::string& text) { return golden_rows(text); }

::testing::AssertionResult screen_matches(const std::string& golden_name, const std::string& screen) {
    return golden_matches(std::string(CW_TEST_DATA_DIR) + "/" + golden_name, screen, GOLDEN_TRIM_BLANKS);
}

}  // namespace e2e
