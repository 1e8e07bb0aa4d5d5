// Key-protocol detection against a scripted terminal: the test holds the
// master side of a pty, answers the demo's start-up queries as kitty, as
// xterm, or not at all, and checks what the demo pushes, how it decodes,
// and that it pops the protocol before leaving the alternate screen.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "vt_model.h"

namespace {

constexpr int WAIT_MS = 10000;

std::string visible(const std::string& s) {
    std::string v;
    for (unsigned char b : s) v += b == 0x1B ? std::string("\\e") : std::string(1, (char)b);
    return v;
}

long long now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

struct FakeTerminal {
    int master = -1;
    pid_t pid = -1;
    std::string seen;  // everything the demo wrote
    size_t mark = 0;   // where the next wait starts looking

    bool start(const char* term = "xterm-256color") {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        pid = forkpty(&master, nullptr, nullptr, &ws);
        if (pid < 0) return false;
        if (pid == 0) {
            setenv("TERM", term, 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            execl(CW_TERMDEMO, CW_TERMDEMO, (char*)nullptr);
            _exit(127);
        }
        return true;
    }
    ~FakeTerminal() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0) close(master);
    }
    void send(const std::string& s) { ASSERT_EQ(write(master, s.data(), s.size()), (ssize_t)s.size()); }
    // The screen as a terminal would show it, from everything seen so far.
    VtModel shown() const {
        VtModel m(25, 80);
        m.feed(seen);
        return m;
    }
    // Reads until a row of the screen holds text; that row, or "" at the
    // deadline.
    std::string wait_row(const std::string& text) {
        long long deadline = now_ms() + WAIT_MS;
        for (;;) {
            VtModel m = shown();
            for (int r = 0; r < m.rows; r++)
                if (m.text_row(r).find(text) != std::string::npos) return m.text_row(r);
            long long left = deadline - now_ms();
            if (left <= 0) return "";
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, (int)left) <= 0) return "";
            char buf[4096];
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) return "";
            seen.append(buf, (size_t)n);
        }
    }
    // Reads until text appears after the mark; false at the deadline or
    // when the demo has closed the pty.
    bool wait_for(const std::string& text) {
        long long deadline = now_ms() + WAIT_MS;
        for (;;) {
            size_t at = seen.find(text, mark);
            if (at != std::string::npos) {
                mark = at + text.size();
                return true;
            }
            long long left = deadline - now_ms();
            if (left <= 0) return false;
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, (int)left) <= 0) return false;
            char buf[4096];
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) return false;
            seen.append(buf, (size_t)n);
        }
    }
    int wait_exit() {
        int status = 0;
        long long deadline = now_ms() + WAIT_MS;
        while (now_ms() < deadline) {
            char buf[4096];
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 50) > 0 && read(master, buf, sizeof buf) > 0) continue;
            pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return -1;
    }
};

TEST(TermProtocol, ShouldPushWhatTheTerminalOffersAndPopItOnTheWayOut) {
    struct Variant {
        const char* name;
        const char* reply;  // to CSI ? u, CSI ? 4 m, CSI c
        const char* push;
        const char* shown;
        const char* key;  // Ctrl+Enter in the protocol's own form
    };
    const Variant variants[] = {
        {"kitty", "\x1b[?0u\x1b[?62;22c", "\x1b[>29u", "protocol=kitty", "\x1b[13;5u"},
        {"xterm", "\x1b[>4;0m\x1b[?64;1;2c", "\x1b[>4;2m", "protocol=modifyOtherKeys", "\x1b[27;5;13~"},
        {"no answer", nullptr, "\x1b[>4;2m", "protocol=modifyOtherKeys", "\n"},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        FakeTerminal t;
        ASSERT_TRUE(t.start());
        ASSERT_TRUE(t.wait_for("\x1b[?1049h")) << visible(t.seen);
        ASSERT_TRUE(t.wait_for("\x1b[?u\x1b[c")) << visible(t.seen);
        if (v.reply) t.send(v.reply);
        ASSERT_TRUE(t.wait_for(v.push)) << visible(t.seen);
        ASSERT_TRUE(t.wait_for(v.shown)) << visible(t.seen);
        // Only what the terminal can parse: no modifyOtherKeys query at
        // all, and no modifyOtherKeys for a terminal that offered kitty's.
        EXPECT_EQ(t.seen.find("\x1b[?4m"), std::string::npos) << visible(t.seen);
        if (std::string(v.name) == "kitty") {
            EXPECT_EQ(t.seen.find("\x1b[>4;2m"), std::string::npos) << visible(t.seen);
        }
        t.send(v.key);
        ASSERT_TRUE(t.wait_for("#1 sc=1C ch=0A st=C")) << visible(t.seen.substr(t.mark));
        t.send("q");
        ASSERT_TRUE(t.wait_for("\x1b[<u\x1b[>4m")) << visible(t.seen.substr(t.mark));
        ASSERT_TRUE(t.wait_for("\x1b[?1049l")) << "the pop must come before leaving the alternate screen";
        EXPECT_EQ(t.wait_exit(), 0);
        // No query on the way out: its answer could reach the shell.
        EXPECT_EQ(t.seen.find("\x1b[6n"), std::string::npos) << visible(t.seen);
    }
}

TEST(TermProtocol, ShouldKeepKeysTypedWhileWaitingForTheReplies) {
    FakeTerminal t;
    ASSERT_TRUE(t.start());
    ASSERT_TRUE(t.wait_for("\x1b[?u\x1b[c")) << visible(t.seen);
    t.send("x\x1b[?62c");  // a key typed before the reply came
    ASSERT_TRUE(t.wait_for("#1 sc=2D ch=78 st=-")) << visible(t.seen.substr(t.mark));
    t.send("q");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(TermProtocol, ShouldTakeALateKittyReplyAndNeverShowItAsKeys) {
    // The reply comes after the wait, whole or split across reads: the
    // session switches from modifyOtherKeys to the kitty protocol, and no
    // byte of the reply arrives as a key.
    const std::vector<std::string> deliveries[] = {
        {"\x1b[?0u\x1b[?62c"},
        {"\x1b[", "?0u\x1b[?62c"},
    };
    for (const auto& parts : deliveries) {
        SCOPED_TRACE(visible(parts[0]));
        FakeTerminal t;
        ASSERT_TRUE(t.start());
        ASSERT_TRUE(t.wait_for("\x1b[?u\x1b[c")) << visible(t.seen);
        ASSERT_TRUE(t.wait_for("protocol=modifyOtherKeys")) << visible(t.seen);
        for (const std::string& part : parts) {
            t.send(part);
            timespec gap{0, 150 * 1000 * 1000};
            nanosleep(&gap, nullptr);
        }
        ASSERT_TRUE(t.wait_for("\x1b[>4m\x1b[>29u")) << visible(t.seen.substr(t.mark));
        t.send("\x1b[27;5u");  // Ctrl+Esc as kitty sends it
        ASSERT_TRUE(t.wait_for("#1 sc=01 ch=1B st=C")) << visible(t.seen.substr(t.mark));
        t.send("q");
        EXPECT_EQ(t.wait_exit(), 0);
    }
}

TEST(TermProtocol, ShouldTakeEveryFallbackTypedAtAPersonsSpeed) {
    // Each fallback is one keystroke; a person leaves 150 ms or more
    // between keystrokes. Legacy bytes (xterm, VTE, tmux, screen, the
    // console) and the same keys as kitty reports them must both arrive as
    // the key the screens want.
    struct Fallback {
        const char* name;
        const char* legacy;  // nullptr: none
        const char* kitty;
        const char* code;  // as the demo shows it
    };
    const Fallback fallbacks[] = {
        {"Ctrl+J for Ctrl+Enter", "\n", "\x1b[106;5u", "code=280"},
        {"Alt+Enter for Ctrl+Enter", "\x1b\r", "\x1b[13;3u", "code=280"},
        {"Alt+M for Ctrl+M", "\x1bm", "\x1b[109;3u", "code=589"},
        {"Alt+- for Shift+grey minus", "\x1b-", "\x1b[45;3u", "code=277"},
        {"Alt++ for grey plus", "\x1b+", "\x1b[61;4u", "code=267"},
        {"Alt+* for keypad *", "\x1b*", "\x1b[56;4u", "code=260"},
        {"keypad + itself", "\x1bOk", "\x1b[57413;129;43u", "code=267"},
        {"keypad - itself", "\x1bOm", "\x1b[57412;129;45u", "code=264"},
        {"Ctrl+2 for Ctrl+Space", "\x00", "\x1b[50;5u", "code=290"},
        {"Ctrl+Q (with Ctrl+Esc's meaning)", "\x11", "\x1b[113;5u", "code=593"},
        {"Alt+Esc for Ctrl+Esc", "\x1b\x1b", "\x1b[27;3u", "code=279"},
        {"Alt+\\ for Ctrl-\\", "\x1b\\", "\x1b[92;3u", "code=604"},
        {"Alt+PgUp for Ctrl+PgUp", "\x1b[5;3~", "\x1b[5;3~", "code=284"},
        {"Alt+PgDn for Ctrl+PgDn", "\x1b[6;3~", "\x1b[6;3~", "code=288"},
        {"Alt+, for Ctrl+PgUp", "\x1b,", "\x1b[44;3u", "code=284"},
        {"Alt+. for Ctrl+PgDn", "\x1b.", "\x1b[46;3u", "code=288"},
        {"Alt+Home for Ctrl+Home", "\x1b[1;3H", "\x1b[1;3H", "code=283"},
        {"Alt+End for Ctrl+End", "\x1b[1;3F", "\x1b[1;3F", "code=287"},
        {"Alt+1 for F1",
         "\x1b"
         "1",
         "\x1b[49;3u", "code=2049"},
        {"Alt+0 for F10",
         "\x1b"
         "0",
         "\x1b[48;3u", "code=2058"},
    };
    for (bool kitty : {false, true}) {
        SCOPED_TRACE(kitty ? "kitty" : "legacy");
        FakeTerminal t;
        ASSERT_TRUE(t.start());
        ASSERT_TRUE(t.wait_for("\x1b[?u\x1b[c")) << visible(t.seen);
        t.send(kitty ? "\x1b[?0u\x1b[?62c" : "\x1b[?62c");
        ASSERT_TRUE(t.wait_for(kitty ? "protocol=kitty" : "protocol=modifyOtherKeys")) << visible(t.seen);
        int n = 0;
        for (const Fallback& f : fallbacks) {
            std::string bytes = kitty ? f.kitty : f.legacy;
            if (!kitty && bytes.empty()) bytes.assign(1, '\0');  // Ctrl+2 sends a zero byte
            timespec gap{0, 150 * 1000 * 1000};
            nanosleep(&gap, nullptr);
            t.send(bytes);
            std::string line = t.wait_row("#" + std::to_string(++n) + " ");
            ASSERT_NE(line, "") << f.name << ": no key shown";
            EXPECT_NE(line.find(std::string(f.code) + " "), std::string::npos) << f.name << ": " << line;
        }
        t.send("q");
        EXPECT_EQ(t.wait_exit(), 0);
    }
}

TEST(TermProtocol, ShouldDrawOnlyTheStateAfterTheLastOfTheKeysTypedAhead) {
    // Twenty keys in one read: the demo flushes after each, but while keys
    // wait no frame is drawn, so the first keys' lines never reach the
    // terminal (on a slow link every frame in between would be sent).
    FakeTerminal t;
    ASSERT_TRUE(t.start());
    ASSERT_TRUE(t.wait_for("\x1b[?u\x1b[c")) << visible(t.seen);
    t.send("\x1b[?62c");
    ASSERT_TRUE(t.wait_for("protocol=modifyOtherKeys")) << visible(t.seen);
    t.send(std::string(20, 'x'));
    EXPECT_NE(t.wait_row("#20 sc=2D"), "");
    EXPECT_NE(t.wait_row("#5 sc=2D"), "") << "the lines still on the screen are drawn";
    EXPECT_EQ(t.seen.find("#1 sc="), std::string::npos) << "a frame in between was drawn";
    t.send("q");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(TermProtocol, ShouldSendNoColourToAVt100) {
    FakeTerminal t;
    ASSERT_TRUE(t.start("vt100"));
    ASSERT_TRUE(t.wait_for("\x1b[?u\x1b[c")) << visible(t.seen);
    t.send("\x1b[?1;2c");
    ASSERT_TRUE(t.wait_for("q quits")) << visible(t.seen);
    // The key help is black on light grey: reverse video.
    EXPECT_NE(t.seen.find("\x1b[0;7m"), std::string::npos) << visible(t.seen);
    for (const char* colour : {"\x1b[0;3", "\x1b[0;9", "\x1b[0;1;3"})
        EXPECT_EQ(t.seen.find(colour), std::string::npos) << colour << " in " << visible(t.seen);
    EXPECT_EQ(t.seen.find("\x1b]12"), std::string::npos) << "a cursor colour on a terminal without colour";
    t.send("q");
    EXPECT_EQ(t.wait_exit(), 0);
}

}  // namespace
