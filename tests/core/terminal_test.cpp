// The program on a real pseudo-terminal: tmux runs it in an 80x25 pane,
// the test types through send-keys and reads the pane back.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "e2e.h"

using e2e::ScratchDir;
using e2e::shell;
using e2e::shell_quote;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto DEADLINE = std::chrono::seconds(15);
constexpr auto POLL_EVERY = std::chrono::milliseconds(20);

// One tmux server of our own, on a socket no other test uses; killed with
// everything in it at the end.
struct TmuxServer {
    std::string socket;
    const ScratchDir& dir;

    // Socket paths are short-lived and length-limited: a hash of the
    // scratch directory's unique name.
    explicit TmuxServer(const ScratchDir& d)
        : socket("cwcore-" + std::to_string(std::hash<std::string>{}(d.path.string()))), dir(d) {}
    ~TmuxServer() { shell(tmux("kill-server") + " >/dev/null 2>&1"); }

    std::string tmux(const std::string& args) const { return "tmux -L " + shell_quote(socket) + " " + args; }

    bool start(const std::string& command) const {
        // No user configuration; a short escape-time so that a lone Esc
        // reaches the program as Esc.
        return shell(tmux("-f /dev/null new-session -d -x 80 -y 25 " + shell_quote(command)) + " && " +
                     tmux("set -s escape-time 10")) == 0;
    }

    std::string capture() const {
        const std::string out = dir.file("pane.txt");
        if (shell(tmux("capture-pane -p -t 0") + " > " + shell_quote(out) + " 2>/dev/null") != 0) return "";
        return e2e::read_file(out);
    }

    // Polls the pane until it shows text; the pane as last seen.
    bool wait_for(const std::string& text, std::string* pane) const {
        const auto until = Clock::now() + DEADLINE;
        for (;;) {
            *pane = capture();
            if (pane->find(text) != std::string::npos) return true;
            if (Clock::now() > until) return false;
            std::this_thread::sleep_for(POLL_EVERY);
        }
    }

    void keys(const std::string& k) const { shell(tmux("send-keys -t 0 " + k)); }
};

// The modes the shell printed after the program: "icanon echo" when the
// terminal is back in line mode with echo.
std::string terminal_modes(const std::string& pane) {
    const std::string mark = "modes: ";
    const size_t at = pane.find(mark);
    if (at == std::string::npos) return "<no modes line>";
    const size_t end = pane.find('\n', at);
    std::string modes = pane.substr(at + mark.size(), end == std::string::npos ? std::string::npos : end - at - mark.size());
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
    const std::string command = "cd " + shell_quote(dir.path.string()) +
                                " && printf 'before-the-program\\n' && " + shell_quote(CW_BINARY) + " --data-dir " +
                                shell_quote(dir.path.string()) +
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
    for (const std::string& name : e2e::DATA_FILE_SET)
        EXPECT_TRUE(std::filesystem::exists(dir.path / name)) << name;
}
