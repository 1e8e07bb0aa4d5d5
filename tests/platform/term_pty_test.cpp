// The terminal session on a real pty: the demo program runs in a tmux pane
// of 80x25; the test sends keys (named, and as raw bytes for the fallback
// sequences), sends signals, resizes the pane, and reads the pane back.
// Every wait polls the pane until a deadline, so a slow machine only makes
// the test slower.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tmux_server.h"

namespace {

using pty::ScratchDir;
using pty::TmuxServer;

bool have_tmux() { return require_tool("tmux", "tmux"); }

struct Pane {
    ScratchDir dir;
    TmuxServer tm{dir};

    // Starts the demo in a fresh tmux server. The pane's shell notes the
    // terminal modes before and compares them after the demo ends, and
    // while it is stopped; it runs the demo as a job of its own (set -m),
    // so that SIGTSTP can stop it, and resumes it with fg after a line.
    void start(const std::string& env) {
        std::ofstream script(dir.file("pane.sh"));
        const char* same = "if [ \"$(stty -g)\" = \"$M0\" ]; then echo yes; else echo no; fi";
        script << "set -m\n"
               << "ulimit -c 0\n"
               << "M0=$(stty -g)\n"
               << "cd " << pty::shell_quote(dir.path.string()) << "\n"
               << env << " " << CW_TERMDEMO << "\n"
               << "st=$?\n"
               << "while [ $st -eq 148 ]; do\n"
               << "  echo \"stopped-restored=$(" << same << ")\"\n"
               << "  read line\n"
               << "  fg\n"
               << "  st=$?\n"
               << "done\n"
               << "echo \"exit=$st\"\n"
               << "echo \"restored=$(" << same << ")\"\n"
               << "exec sleep 600\n";
        script.close();
        setenv("LC_ALL", "C.UTF-8", 1);
        tm.start("sh " + pty::shell_quote(dir.file("pane.sh")));
    }
    // A tmux command on the pane's server; what it printed.
    std::string tmux(const std::string& args) { return pty::output_of(tm.tmux(args)); }
    std::string screen() { return tm.capture(); }
    void keys(const std::string& args) { tm.keys(args); }

    // Polls the pane until it shows (or, with absent, no longer shows) the
    // text; the last screen read is left in *last.
    bool wait_for(const std::string& text, std::string* last, bool absent = false) {
        return absent ? tm.wait_gone(text, last) : tm.wait_for(text, last);
    }

    int demo_pid() {
        std::string s;
        if (!wait_for("pid=", &s)) return -1;
        return std::atoi(s.c_str() + s.find("pid=") + 4);
    }
};

#define WAIT_FOR(pane, text)                                                                                   \
    do {                                                                                                       \
        std::string screen_;                                                                                   \
        ASSERT_TRUE((pane).wait_for((text), &screen_)) << "waiting for: " << (text) << "\npane:\n" << screen_; \
    } while (0)

struct Step {
    const char* send;    // send-keys arguments
    const char* expect;  // what the demo shows for it
};

TEST(TermPty, ShouldDrawTheFrameAndDecodeKeysAndFallbacks) {
    ASSERT_TRUE(have_tmux());
    Pane pane;
    pane.start("");
    WAIT_FOR(pane, "Cashwright terminal check");
    std::string s = pane.screen();
    EXPECT_NE(s.find("╔══════"), std::string::npos) << s;
    EXPECT_NE(s.find("║ ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂ end ║"), std::string::npos) << s;

    const Step steps[] = {
        {"a", "sc=1E ch=61 st=- code=97 a"},
        {"Enter", "sc=1C ch=0D st=- code=257 Enter"},
        {"C-c", "sc=2E ch=03 st=C code=579"},  // the copy key, not an interrupt
        {"F2", "sc=3C ch=00 st=- code=2050 F2"},
        {"F12", "sc=86 ch=00 st=- code=2060 F12"},
        {"Up", "sc=48 ch=E0 st=- code=262 Up"},
        {"BTab", "sc=0F ch=00 st=S code=276"},
        {"C-NPage", "sc=76 ch=E0 st=C code=288"},
        {"Escape", "sc=01 ch=1B st=- code=256 Esc"},
        // The fallbacks, as the bytes a plain terminal sends for them.
        {"-H 0a", "sc=1C ch=0A st=C code=280"},                 // Ctrl+J: Ctrl+Enter
        {"-H 1b 0d", "sc=1C ch=0A st=C code=280"},              // Alt+Enter: Ctrl+Enter
        {"-H 1b 6d", "sc=32 ch=0D st=C code=589"},              // Alt+M: Ctrl+M
        {"-H 1b 2d", "sc=4A ch=2D st=S code=277"},              // Alt+-: Shift+grey minus
        {"-H 1b 1b", "sc=01 ch=1B st=C code=279"},              // Esc Esc: Ctrl+Esc
        {"-H 1c", "BREAK flag=1"},                              // Ctrl+\: Ctrl-Break
        {"-H 1b 31", "sc=3B ch=00 st=- code=2049 F1"},          // Alt+1: F1
        {"-H 1b 30", "sc=44 ch=00 st=- code=2058 F10"},         // Alt+0: F10
        {"-H 1b 5b 36 3b 33 7e", "sc=76 ch=E0 st=C code=288"},  // Alt+PgDn: Ctrl+PgDn
        {"-H 1b 4f 6b", "sc=4E ch=2B st=- code=267"},           // keypad +
        // Extended forms: tmux csi-u / kitty and modifyOtherKeys.
        {"-H 1b 5b 31 33 3b 35 75", "sc=1C ch=0A st=C code=280"},
        {"-H 1b 5b 32 37 3b 35 3b 31 30 39 7e", "sc=32 ch=0D st=C code=589"},
    };
    int n = 0;
    for (const Step& st : steps) {
        pane.keys(st.send);
        std::string want = "#" + std::to_string(++n) + " " + st.expect;
        std::string screen;
        EXPECT_TRUE(pane.wait_for(want, &screen)) << "sent: " << st.send << "\nwanted: " << want << "\npane:\n"
                                                  << screen;
    }

    // A bracketed paste keeps characters and drops the control byte.
    pane.tmux("set-buffer -b p \"$(printf 'h\\001\\303\\251')\"");
    pane.tmux("paste-buffer -p -b p -t 0");
    WAIT_FOR(pane, "#" + std::to_string(++n) + " sc=23 ch=68 st=-");
    WAIT_FOR(pane, "#" + std::to_string(++n) + " sc=00 ch=82 st=-");

    pane.keys("q");
    WAIT_FOR(pane, "restored=yes");
    s = pane.screen();
    EXPECT_NE(s.find("termdemo: done"), std::string::npos) << s;
    EXPECT_NE(s.find("exit=0"), std::string::npos) << s;
    EXPECT_EQ(s.find("Cashwright terminal check"), std::string::npos) << "still on the alternate screen:\n" << s;
}

TEST(TermPty, ShouldKeepStateThroughSignalsAndResize) {
    ASSERT_TRUE(have_tmux());
    Pane pane;
    pane.start("");
    WAIT_FOR(pane, "Cashwright terminal check");
    int pid = pane.demo_pid();
    ASSERT_GT(pid, 0);

    kill(pid, SIGINT);
    WAIT_FOR(pane, "#1 BREAK flag=1");

    pane.tmux("resize-window -t 0 -x 60 -y 20");
    WAIT_FOR(pane, "resize to 80x25 (now 60x20)");
    pane.tmux("resize-window -t 0 -x 100 -y 30");
    WAIT_FOR(pane, "Cashwright terminal check");
    EXPECT_NE(pane.screen().find("#1 BREAK flag=1"), std::string::npos) << "the screen came back unchanged";
    pane.tmux("resize-window -t 0 -x 80 -y 25");

    kill(pid, SIGTSTP);
    WAIT_FOR(pane, "stopped-restored=yes");
    std::string s = pane.screen();
    EXPECT_EQ(s.find("Cashwright terminal check"), std::string::npos) << "still drawn while stopped:\n" << s;
    pane.keys("Enter");  // the shell's fg: SIGCONT, and the terminal back to the demo
    WAIT_FOR(pane, "Cashwright terminal check");
    EXPECT_NE(pane.screen().find("#1 BREAK flag=1"), std::string::npos) << "redrawn as it was";
    pane.keys("z");  // raw mode is back: a key arrives without Enter
    WAIT_FOR(pane, "#2 sc=2C ch=7A st=-");

    kill(pid, SIGTERM);
    WAIT_FOR(pane, "restored=yes");
    s = pane.screen();
    EXPECT_NE(s.find("termdemo: hangup"), std::string::npos) << s;
}

TEST(TermPty, ShouldRestoreTheTerminalAfterAFatalStopOrACrash) {
    ASSERT_TRUE(have_tmux());
    const Step ends[] = {
        {"F", "exit=255"},  // rt_fatal: the exit hook restores
        {"A", "exit=134"},  // abort(): the signal handler restores and re-raises
    };
    for (const Step& e : ends) {
        Pane pane;
        pane.start("");
        WAIT_FOR(pane, "Cashwright terminal check");
        pane.keys(e.send);
        std::string s;
        EXPECT_TRUE(pane.wait_for("restored=", &s)) << "key " << e.send << "\npane:\n" << s;
        EXPECT_NE(s.find(e.expect), std::string::npos) << "key " << e.send << "\npane:\n" << s;
        EXPECT_NE(s.find("restored=yes"), std::string::npos) << "key " << e.send << "\npane:\n" << s;
    }
}

TEST(TermPty, ShouldUseTheConsoleKeysAndPlainTextOnOtherTerminals) {
    ASSERT_TRUE(have_tmux());
    // The Linux console's key table and no protocol queries.
    Pane console;
    console.start("TERM=linux");
    WAIT_FOR(console, "protocol=legacy");
    const Step steps[] = {
        {"-H 1b 5b 5b 41", "sc=3B ch=00 st=-"},  // F1
        {"-H 1b 4f 53", "sc=4A ch=2D st=-"},     // keypad minus, not F4
        {"-H 1b 09", "sc=0F ch=00 st=S"},        // Shift+Tab
    };
    int n = 0;
    for (const Step& st : steps) {
        console.keys(st.send);
        WAIT_FOR(console, "#" + std::to_string(++n) + " " + st.expect);
    }
    console.keys("q");
    WAIT_FOR(console, "restored=yes");

    // Without a UTF-8 locale the box is drawn with DEC line drawing and
    // the pictures of control bytes become plain ASCII.
    Pane ascii;
    ascii.start("LANG=C LC_ALL=C LC_CTYPE=C");
    WAIT_FOR(ascii, "Cashwright terminal check");
    std::string s = ascii.screen();
    // tmux reports the DEC graphics cells by their letters.
    EXPECT_NE(s.find("lqqqqqq"), std::string::npos) << s;
    EXPECT_EQ(s.find("☺"), std::string::npos) << s;
    ascii.keys("q");
    WAIT_FOR(ascii, "restored=yes");
}

}  // namespace
