// Bytes the program sends a terminal for list work, and how long twenty
// typed-ahead Downs take to show over a 960 bytes/s link.
//
//   cw_term_bench PROGRAM [PEER_PROGRAM]
//
// Runs PROGRAM on a pseudo-terminal of 80x25 (this process is the
// terminal: it answers the start-up query and reads the screen), over a
// register of 40 entries of varied payees, checks and deposits, and prints one line per workload:
//
//   workload=NAME bytes=N [seconds=S] [before=N [before_seconds=S]]
//
// `before` is the same workload measured on PEER_PROGRAM in the same run
// (for instance a build of an earlier revision). With CW_TERM_BENCH_SHOW
// set, the bytes of the one-line scroll are shown on standard error.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "datafile.h"
#include "decimal.h"
#include "errors.h"
#include "fixstr.h"
#include "records.h"

namespace {

namespace fs = std::filesystem;

long long now_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

void seed(const fs::path& dir, int entries) {
    records_reset();
    df_set_data_dir(dir.string() + "/");
    for (DataFile* f : DATA_FILES) CREATE(*f);
    // Entries as books hold them: payees of every length up to the field's
    // 25, checks and deposits, some returned by the bank.
    const char* payees[] = {"Northwest Hardware Supply", "City Water Dept",         "Acme Gas", "Payroll deposit",
                            "Mercer Office Furniture",   "Blue Ridge Insurance Co", "Rent",     "Harbor Freight Lines"};
    for (int i = 1; i <= entries; i++) {
        CLEAR(REGISTER);
        REG.ID_NO = dec_make(1000 + i, 0);
        REG.DATE = 46000 + i;
        fs_set(REG.PAYEE, payees[i % 8]);
        fs_set(REG.REFERENCE, "invoice " + std::to_string(7000 + i));
        if (i % 4 == 3)
            REG.DEP_AMOUNT = dec_make(250000 + 1371 * i, 2);
        else
            REG.CHE_AMOUNT = dec_make(12345 + 4711 * i, 2);
        REG.MARK = i % 3 == 0 ? 1 : 0;
        ADD(REGISTER);
    }
    for (DataFile* f : DATA_FILES) CLOSE(*f);
}

struct Term {
    int master = -1;
    pid_t pid = -1;
    double rate = 0;  // bytes per second; 0: as fast as it comes
    std::string seen;

    bool start(const std::string& program, const fs::path& dir) {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        pid = forkpty(&master, nullptr, nullptr, &ws);
        if (pid < 0) return false;
        if (pid == 0) {
            setenv("TERM", "xterm-256color", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            if (chdir(dir.c_str()) != 0) _exit(127);
            execl(program.c_str(), program.c_str(), "--data-dir", dir.c_str(), (char*)nullptr);
            _exit(127);
        }
        return true;
    }
    ~Term() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0) close(master);
    }
    void send(const std::string& s) {
        if (write(master, s.data(), s.size()) != (ssize_t)s.size()) std::perror("write");
    }
    // Reads until nothing has come for quiet_ms, at the link's rate. Returns
    // the bytes read; *last_us is when the last of them came.
    size_t drain(int quiet_ms, long long* last_us = nullptr) {
        size_t total = 0;
        double allowance = 0;
        long long tick = now_us();
        long long last = now_us();
        for (;;) {
            pollfd p{master, POLLIN, 0};
            int r = poll(&p, 1, rate > 0 ? 10 : quiet_ms);
            long long t = now_us();
            if (r <= 0 || !(p.revents & POLLIN)) {
                if ((t - last) / 1000 >= quiet_ms) break;
                continue;
            }
            size_t want = 4096;
            if (rate > 0) {
                allowance += rate * (double)(t - tick) / 1e6;
                tick = t;
                if (allowance < 1) {
                    timespec ts{0, 5 * 1000 * 1000};
                    nanosleep(&ts, nullptr);
                    last = now_us();  // the link is busy, not quiet
                    continue;
                }
                want = (size_t)allowance < want ? (size_t)allowance : want;
            }
            char buf[4096];
            ssize_t n = read(master, buf, want);
            if (n <= 0) break;
            allowance -= (double)n;
            seen.append(buf, (size_t)n);
            // The start-up query is answered as xterm answers it.
            if (seen.find("\x1b[c", seen.size() - (size_t)n > 8 ? seen.size() - (size_t)n - 8 : 0) != std::string::npos)
                send("\x1b[?64;1;2c");
            total += (size_t)n;
            last = now_us();
        }
        if (last_us) *last_us = last;
        return total;
    }
};

struct Result {
    size_t bar_down = 0, line_scroll = 0, page_down = 0, twenty = 0;
    double twenty_s = 0;
    bool ok = false;
};

constexpr const char* DOWN = "\x1b[B";
constexpr int QUIET_MS = 300;

Result measure(const std::string& program) {
    Result res;
    fs::path dir = fs::temp_directory_path() / ("cw-term-bench-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    seed(dir, 40);
    {
        Term t;
        if (!t.start(program, dir)) return res;
        t.drain(QUIET_MS);
        if (t.seen.find("Acct Desc") == std::string::npos) {
            std::fprintf(stderr, "%s: no bank question\n", program.c_str());
            return res;
        }
        t.send("\x1b");  // the bank question: keep the default
        t.drain(QUIET_MS);
        t.send("\r");  // Enter on the bar: the Enter pull-down
        t.drain(QUIET_MS);
        t.send("\r");  // Checks: the register
        t.drain(QUIET_MS);
        t.send(DOWN);
        res.bar_down = t.drain(QUIET_MS);
        for (int i = 0; i < 11; i++) {  // to the list's last row
            t.send(DOWN);
            t.drain(QUIET_MS);
        }
        t.send(DOWN);
        size_t from = t.seen.size();
        res.line_scroll = t.drain(QUIET_MS);
        if (std::getenv("CW_TERM_BENCH_SHOW")) {  // the frame's bytes, escapes shown
            for (size_t i = from; i < t.seen.size(); i++) {
                unsigned char b = (unsigned char)t.seen[i];
                if (b == 0x1B)
                    std::fputs("\\e", stderr);
                else if (b < 0x20)
                    std::fprintf(stderr, "\\x%02X", b);
                else
                    std::fputc(b, stderr);
            }
            std::fputc('\n', stderr);
        }
        t.send("\x1b[6~");
        res.page_down = t.drain(QUIET_MS);
        t.send("\x1b[5;5~");  // Ctrl+PgUp: the first page, the bar on top
        t.drain(QUIET_MS);
        t.rate = 960;
        std::string twenty;
        for (int i = 0; i < 20; i++) twenty += DOWN;
        long long sent = now_us();
        long long last = 0;
        t.send(twenty);
        res.twenty = t.drain(QUIET_MS, &last);
        res.twenty_s = (double)(last - sent) / 1e6;
        res.ok = true;
    }
    fs::remove_all(dir);
    return res;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: cw_term_bench PROGRAM [PEER_PROGRAM]\n");
        return 2;
    }
    Result now = measure(fs::absolute(argv[1]).string());
    if (!now.ok) return 1;
    Result before;
    bool peer = argc > 2;
    if (peer) {
        before = measure(fs::absolute(argv[2]).string());
        if (!before.ok) return 1;
    }
    auto line = [&](const char* name, size_t bytes, size_t before_bytes) {
        std::printf("workload=%s bytes=%zu", name, bytes);
        if (peer) std::printf(" before=%zu", before_bytes);
        std::printf("\n");
    };
    line("bar_one_row", now.bar_down, before.bar_down);
    line("list_scroll_one_line", now.line_scroll, before.line_scroll);
    line("list_page_down", now.page_down, before.page_down);
    std::printf("workload=twenty_typed_ahead_downs_at_960_bytes_per_s bytes=%zu seconds=%.2f", now.twenty,
                now.twenty_s);
    if (peer) std::printf(" before=%zu before_seconds=%.2f", before.twenty, before.twenty_s);
    std::printf("\n");
    return 0;
}
