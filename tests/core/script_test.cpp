// Scripted runs of the built program: a script types what a person types
// after seeing each screen, and <Typeahead NAME> what a person types while
// the program works.
#include <gtest/gtest.h>

#include <string>

#include "dates.h"
#include "datafile.h"
#include "decimal.h"
#include "e2e.h"
#include "errors.h"
#include "fixstr.h"
#include "records.h"

using e2e::run_headless;
using e2e::RunResult;
using e2e::ScratchDir;

namespace {

// The register report of 2026 with the bank question left by Esc (so the
// entries below, of no bank, are the current bank's).
constexpr const char* TO_REGISTER_REPORT = "<Esc>R<Enter><Enter>Me<Enter>Year<Enter>010126<Enter>123126<Ctrl+Enter>";

// Files made by a first run, then `entries` register entries of no bank.
void books_with_entries(const ScratchDir& dir, int entries) {
    ASSERT_EQ(run_headless(dir, "<Esc>q").exit_code, 0);
    records_reset();
    df_set_data_dir(dir.path.string());
    OPEN(REGISTER);
    ASSERT_EQ(err_code(), ERR_NONE) << err_text();
    for (int i = 1; i <= entries; i++) {
        CLEAR(REGISTER);
        REG.ID_NO = dec_make(i, 0);
        REG.DATE = date_from_ymd(2026, 3, 1 + i % 28);
        fs_set(REG.PAYEE, "Payee " + std::to_string(i));
        REG.CHE_AMOUNT = dec_make(100 * i, 2);
        ADD(REGISTER);
        ASSERT_EQ(err_code(), ERR_NONE) << err_text();
    }
    CLOSE(REGISTER);
}

}  // namespace

// The keys after the period window wait for the routing menu instead of
// being thrown away by the report's polls: the report reaches the disk
// file, and the menu comes back for a second route.
TEST(ScriptedRun, ShouldRouteAReportToDiskWithTheKeysTypedAtTheKeyWaits) {
    ScratchDir dir;
    books_with_entries(dir, 5);
    const RunResult r = run_headless(
        dir, std::string(TO_REGISTER_REPORT) + "<Right><Right><Enter>copy.txt<Enter><Enter><End><Enter>again.txt");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string copy = e2e::read_file(dir.file("copy.txt"));
    EXPECT_NE(copy.find("CHECK REGISTER"), std::string::npos) << copy;
    EXPECT_NE(copy.find("Payee 5"), std::string::npos) << copy;
    EXPECT_NE(copy.find("Ending Cash Balance"), std::string::npos) << copy;
    EXPECT_NE(r.screen.find("File Name: again.txt"), std::string::npos) << r.screen;
}

// A key typed while the report builds cancels it: no routing, and the
// report file ends before the totals.
TEST(ScriptedRun, ShouldCancelAReportWithAKeyTypedWhileItBuilds) {
    ScratchDir dir;
    books_with_entries(dir, 5);
    const RunResult r = run_headless(dir, std::string(TO_REGISTER_REPORT) + "<Typeahead Esc>");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.screen.find("Send report to:"), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find("Register"), std::string::npos) << "back on the reports menu\n" << r.screen;
    EXPECT_EQ(e2e::read_file(dir.file("device.prn")).find("Ending Cash Balance"), std::string::npos);
}

// A script that ends while help is open leaves the screen as it was shown:
// the help window over the menu.
TEST(ScriptedRun, ShouldWriteTheScreenWithTheHelpWindowWhenTheScriptEndsInHelp) {
    ScratchDir dir;
    const RunResult r = run_headless(dir, "<Esc><F1>");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.screen.find(" Help "), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find("Enter"), std::string::npos) << "the menu under the window\n" << r.screen;
}

TEST(CommandLine, ShouldPrintUsageAndVersionOnStandardOutput) {
    ScratchDir dir;
    const struct {
        const char* args;
        const char* says;
    } cases[] = {{"--help", "usage: cashwright"}, {"--help", "--keys FILE"}, {"--version", "cashwright "}};
    for (const auto& c : cases) {
        const std::string out = dir.file("out.txt"), err = dir.file("err.txt");
        const int rc = e2e::shell(e2e::shell_quote(CW_BINARY) + " " + c.args + " </dev/null >" + e2e::shell_quote(out) +
                                  " 2>" + e2e::shell_quote(err));
        EXPECT_EQ(rc, 0) << c.args;
        EXPECT_NE(e2e::read_file(out).find(c.says), std::string::npos) << c.args << ": " << e2e::read_file(out);
        EXPECT_EQ(e2e::read_file(err), "") << c.args;
    }
}
