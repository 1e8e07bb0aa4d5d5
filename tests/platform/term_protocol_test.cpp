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
    std::string seen;   // everything the demo wrote
    size_t mark = 0;    // where the next wait starts looking

    bool start() {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        pid = forkpty(&master, nullptr, nullptr, &ws);
        if (pid < 0) return false;
        if (pid == 0) {
            setenv("TERM", "xterm-256color", 1);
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
        const char* key;    // Ctrl+Enter in the protocol's own form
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
        ASSERT_TRUE(t.wait_for("\x1b[6n")) << visible(t.seen.substr(t.mark));
        t.send("\x1b[25;1R");  // the reply the demo swallows before it ends
        EXPECT_EQ(t.wait_exit(), 0);
    }
}

TEST(TermProtocol, ShouldKeepKeysTypedWhileWaitingForTheReplies) {
    FakeTerminal t;
    ASSERT_TRUE(t.start());
    ASSERT_TRUE(t.wait_for("\x1b[?u\x1b[c")) << visible(t.seen);
    t.send("x\x1b[?62c");  // a key typed before the reply came
    ASSERT_TRUE(t.wait_for("#1 sc=2D ch=78 st=-")) << visible(t.seen.substr(t.mark));
    t.send("q");
    ASSERT_TRUE(t.wait_for("\x1b[6n"));
    t.send("\x1b[1;1R");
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
        ASSERT_TRUE(t.wait_for("\x1b[6n"));
        t.send("\x1b[1;1R");
        EXPECT_EQ(t.wait_exit(), 0);
    }
}

}  // namespace
