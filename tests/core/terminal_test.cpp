// The program on a real pseudo-terminal: tmux runs it in an 80x25 pane,
// the test types through send-keys and reads the pane back.
#include <gtest/gtest.h>

#include <string>

#include "e2e.h"

using e2e::ScratchDir;
using e2e::shell;
using e2e::shell_quote;
using e2e::TmuxServer;

namespace {

// The modes the shell printed after the program: "icanon echo" when the
// terminal is back in line mode with echo.
std::string terminal_modes(const std::string& pane) {
    const std::string mark = "modes: ";
    const size_t at = pane.find(mark);
    if (at == std::string::npos) return "<no modes line>";
    const size_t end = pane.find('\n', at);
    std::string modes =
        pane.substr(at + mark.size(), end == std::string::npos ? std::string::npos : end - at - mark.size());
    while (!modes.empty() && modes.back() == ' ') modes.pop_back();
    return modes;
}

}  // namespace

TEST(Terminal, ShouldRunTheMenuOnAPseudoTerminalAndRestoreItOnQuit) {
    ScratchDir dir;
    TmuxServer tm(dir);
    // Before the program: a mark on the normal screen, which must be back
    // after it. After it: its exit code and the terminal modes, then the
    // pane waits for the end of the test.
    // The lines it waits for are the UTF-8 ones: the locale is the test's,
    // not the caller's (a POSIX locale draws them with DEC line drawing).
    const std::string command = "cd " + shell_quote(dir.path.string()) +
                                " && printf 'before-the-program\\n' && LC_ALL=C.UTF-8 " + shell_quote(CW_BINARY) +
                                " --data-dir " + shell_quote(dir.path.string()) +
                                "; echo \"exit=$?\"; printf 'modes: '; stty -a | tr ' ;' '\\n\\n' | grep -x -e -icanon "
                                "-e icanon -e -echo -e echo | tr '\\n' ' '; echo; echo after-the-program; exec cat";
    ASSERT_TRUE(tm.start(command));

    std::string pane;
    ASSERT_TRUE(tm.wait_for("Enter Acct Desc", &pane)) << "no bank question:\n" << pane;
    tm.keys("Escape");
    ASSERT_TRUE(tm.wait_for("Main Menu", &pane)) << "no main menu:\n" << pane;
    EXPECT_NE(pane.find("CASHWRIGHT (Version 2.06)"), std::string::npos) << pane;
    EXPECT_NE(pane.find("Enter Checks and Deposits in the Register"), std::string::npos) << pane;

    tm.keys("u");
    ASSERT_TRUE(tm.wait_for("Select Acct", &pane)) << "no Utilities pull-down:\n" << pane;
    tm.keys("Right");
    ASSERT_TRUE(tm.wait_for("Deposits \u2502", &pane)) << "Right on Utilities did not open Enter:\n" << pane;
    tm.keys("Escape");
    ASSERT_TRUE(tm.wait_for(" Enter Checks and Deposits", &pane)) << pane;
    tm.keys("Right");
    ASSERT_TRUE(tm.wait_for("Print Checks and Cashwright Reports", &pane)) << pane;
    // Ctrl+Esc, which a terminal sends as Esc Esc, ends the program from the bar.
    tm.keys("Escape Escape");

    ASSERT_TRUE(tm.wait_for("after-the-program", &pane)) << "the program did not end:\n" << pane;
    EXPECT_NE(pane.find("exit=0"), std::string::npos) << pane;
    EXPECT_NE(pane.find("before-the-program"), std::string::npos) << "the normal screen was not restored:\n" << pane;
    EXPECT_EQ(pane.find("Main Menu"), std::string::npos) << "the program's screen is still shown:\n" << pane;
    EXPECT_EQ(terminal_modes(pane), "icanon echo") << "line mode and echo not restored:\n" << pane;

    // The first run on the terminal made the full set of files.
    for (const std::string& name : e2e::DATA_FILE_SET) EXPECT_TRUE(std::filesystem::exists(dir.path / name)) << name;
}
