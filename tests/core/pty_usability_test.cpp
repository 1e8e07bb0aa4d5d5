// The program in a real terminal as a person uses it: pastes that are too
// long or never end, mouse reports from a terminal left in mouse mode, a
// shell left clean after quitting, Ctrl+Z, NO_COLOR. Every wait polls the
// pane; where the behaviour is a time, the test measures it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "dates.h"
#include "datafile.h"
#include "e2e.h"
#include "../platform/vt_model.h"
#include "errors.h"
#include "record_builders.h"
#include "records.h"

using e2e::pane_has;
using e2e::ScratchDir;
using e2e::shell_quote;
using e2e::TmuxServer;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The program in UTF-8 on an 80x25 pane; env goes before the command.
bool start(TmuxServer& tm, const ScratchDir& dir, const std::string& env = "") {
    const std::string d = shell_quote(dir.path.string());
    return tm.start("cd " + d + " && env LC_ALL=C.UTF-8 " + env + " " + shell_quote(CW_BINARY) + " --data-dir " + d +
                    "; echo cashwright-exit=$?; exec cat");
}

// Everything the program writes to the pane from now on goes to the file.
void record_output(const TmuxServer& tm, const std::string& file) {
    e2e::shell(tm.tmux("pipe-pane -o -t 0 " + shell_quote("cat >> " + shell_quote(file))));
}

void paste(const TmuxServer& tm, const std::string& text) {
    e2e::shell(tm.tmux("set-buffer -b p " + shell_quote(text)));
    e2e::shell(tm.tmux("paste-buffer -p -b p -t 0"));
}

// The payee add form of Maint, from the main menu.
::testing::AssertionResult open_payee_form(const TmuxServer& tm, std::string* pane) {
    tm.keys("m");
    if (!tm.wait_for("Payee List", pane)) return ::testing::AssertionFailure() << "no payee list:\n" << *pane;
    tm.keys("Enter");
    if (!tm.wait_for("Record will be Added", pane)) return ::testing::AssertionFailure() << "no form:\n" << *pane;
    return ::testing::AssertionSuccess();
}

// The text after "label" on the pane's row that holds it, up to the frame.
std::string field_after(const std::string& pane, const std::string& label) {
    size_t at = pane.find(label);
    if (at == std::string::npos) return "";
    at += label.size();
    size_t end = pane.find("\u2551", at);
    std::string v = pane.substr(at, end == std::string::npos ? std::string::npos : end - at);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    while (!v.empty() && v.front() == ' ') v.erase(v.begin());
    return v;
}

// Polls the pane for the text up to `limit` (shorter than the usual wait).
bool shows_within(const TmuxServer& tm, const std::string& text, std::chrono::milliseconds limit, std::string* pane) {
    const auto until = Clock::now() + limit;
    for (;;) {
        *pane = tm.capture();
        if (pane_has(*pane, text)) return true;
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

// 400 characters into a 25-column name field: the field takes its first
// characters, the rest is dropped with one tone, at once (a tone per
// character held the keyboard for 42 s), and none of it reaches the next
// field.
TEST(PtyUsability, ShouldCutALongPasteToTheFieldWithOneToneAtOnce) {
    ScratchDir dir;
    TmuxServer tm(dir);
    ASSERT_TRUE(start(tm, dir));
    std::string pane;
    ASSERT_TRUE(e2e::leave_bank_question(tm, &pane));
    ASSERT_TRUE(open_payee_form(tm, &pane));
    std::string text;
    for (int i = 0; text.size() < 400; i++) text += "Acme" + std::to_string(1000 + i);
    text.resize(400);
    const std::string out = dir.file("out");
    record_output(tm, out);
    const auto t0 = Clock::now();
    paste(tm, text);
    ASSERT_TRUE(tm.wait_for("Name   :Acme1000Acme1001Acme1002A", &pane)) << pane;
    tm.keys("Enter");
    tm.type("Elm St");
    ASSERT_TRUE(tm.wait_for("Elm St", &pane)) << pane;
    const double took = seconds_since(t0);
    EXPECT_LT(took, 4.0) << "the paste held the keyboard";
    EXPECT_EQ(field_after(pane, "Address:"), "Elm St") << pane;
    EXPECT_EQ(field_after(pane, "CSZ    :"), "") << pane;
    const std::string written = e2e::read_file(out);
    EXPECT_EQ(std::count(written.begin(), written.end(), '\a'), 1) << "tones for one paste";
}

// A paste whose end marker never comes ends when the terminal has been
// silent a while: a key typed after that is a key again, not pasted text
// refused on the menu bar.
TEST(PtyUsability, ShouldEndAPasteWhoseEndMarkerNeverComes) {
    ScratchDir dir;
    TmuxServer tm(dir);
    ASSERT_TRUE(start(tm, dir));
    std::string pane;
    ASSERT_TRUE(e2e::leave_bank_question(tm, &pane));
    tm.keys("-H 1b 5b 32 30 30 7e 78");  // CSI 200 ~ and "x", no CSI 201 ~
    const auto t0 = Clock::now();
    // Every key typed within the wait starts it again, so keys are
    // typed only after it would have run out.
    bool opened = false;
    while (!opened && seconds_since(t0) < 20) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        tm.keys("u");
        opened = shows_within(tm, "Select Acct", std::chrono::seconds(2), &pane);
    }
    EXPECT_TRUE(opened) << "keys still taken as pasted:\n" << pane;
    EXPECT_LT(seconds_since(t0), 8.0);
}

// An earlier program left mouse tracking on: the program turns it off at
// start and leaves it off, and the reports a terminal still sends (X10,
// SGR, urxvt) never reach a field.
TEST(PtyUsability, ShouldSwitchMouseReportsOffAndNeverTypeThem) {
    ScratchDir dir;
    TmuxServer tm(dir);
    const std::string d = shell_quote(dir.path.string());
    ASSERT_TRUE(tm.start("cd " + d + " && printf '\\033[?1000h\\033[?1006h' && echo mouse-on && read x && " +
                         "LC_ALL=C.UTF-8 " + shell_quote(CW_BINARY) + " --data-dir " + d +
                         "; echo cashwright-exit=$?; exec cat"));
    std::string pane;
    ASSERT_TRUE(tm.wait_for("mouse-on", &pane)) << pane;
    auto flags = [&] {
        return e2e::output_of(tm.tmux("display-message -p -t 0 '#{mouse_standard_flag}#{mouse_sgr_flag}'"));
    };
    ASSERT_EQ(flags(), "11\n") << "the earlier program's modes did not take";
    tm.keys("Enter");
    ASSERT_TRUE(e2e::leave_bank_question(tm, &pane));
    EXPECT_EQ(flags(), "00\n") << "mouse reporting left on";
    ASSERT_TRUE(open_payee_form(tm, &pane));
    // A click and a wheel notch in each format, between typed letters.
    tm.type("E");
    tm.keys("-H 1b 5b 4d 20 25 23 1b 5b 4d 23 25 23 1b 5b 4d 60 25 61");
    tm.type("l");
    tm.keys("-H 1b 5b 3c 30 3b 31 32 3b 35 4d 1b 5b 3c 30 3b 31 32 3b 35 6d 1b 5b 3c 36 34 3b 31 3b 31 4d");
    tm.type("m");
    tm.keys("-H 1b 5b 33 32 3b 31 32 3b 35 4d");
    tm.type("!");
    ASSERT_TRUE(tm.wait_for("Elm!", &pane)) << pane;
    EXPECT_EQ(field_after(pane, "Name   :"), "Elm!") << pane;
    // Esc by Esc (each once the screen has moved, so that no two make
    // Alt+Esc) back to the menu bar.
    while (pane_has(pane, "\u2502 Chart")) {
        tm.keys("Escape");
        const std::string before = pane;
        ASSERT_TRUE(tm.wait_until([&](const std::string& p) { return !p.empty() && p != before; }, &pane)) << pane;
    }
    tm.keys("C-q");
    EXPECT_EQ(tm.wait_exit(&pane), 0) << pane;
    EXPECT_EQ(flags(), "00\n") << "mouse reporting back on in the shell";
}

namespace {

// A terminal of our own on a pseudo-terminal, for what tmux cannot play: it
// answers the device-attributes query at once and every cursor-position
// query late, as over a long ssh link, and keeps the program's side open
// so that what the program leaves unread after it ends (what the shell
// would read next) can be seen.
struct SlowTerminal {
    int master = -1, slave = -1;
    pid_t pid = -1;
    std::string output;  // everything the program wrote
    struct Reply {
        Clock::time_point due;
        std::string bytes;
    };
    std::vector<Reply> replies_due;
    int da_late_ms = 0;                // the device-attributes answer
    int late_ms = 250;                 // the cursor-position answer
    size_t da_seen = 0, dsr_seen = 0;  // where the search for each query goes on
    int bytes_per_s = 0;               // the link's rate; 0: as fast as the program writes
    Clock::time_point link_at = Clock::now();
    int reads = 0;  // reads that brought bytes

    // The next query q in the output after *from.
    bool next_query(const char* q, size_t* from) {
        const size_t at = output.find(q, *from);
        if (at == std::string::npos) return false;
        *from = at + 1;
        return true;
    }

    bool start(const ScratchDir& dir) {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return false;
        pid = fork();
        if (pid == 0) {
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(slave, 2);
            if (chdir(dir.path.c_str()) != 0) _exit(126);
            setenv("TERM", "xterm-256color", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            execl(CW_BINARY, CW_BINARY, "--data-dir", dir.path.c_str(), (char*)nullptr);
            _exit(127);
        }
        return pid > 0;
    }
    ~SlowTerminal() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    // Reads what the program writes for up to ms, answering its queries.
    void pump(int ms) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until) {
            for (auto it = replies_due.begin(); it != replies_due.end();) {
                if (Clock::now() < it->due) {
                    ++it;
                    continue;
                }
                if (write(master, it->bytes.data(), it->bytes.size()) < 0) return;
                it = replies_due.erase(it);
            }
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
            char buf[4096];
            size_t want = sizeof buf;
            if (bytes_per_s > 0) {  // a slow link: what its rate let through since the last read
                const double secs = std::chrono::duration<double>(Clock::now() - link_at).count();
                want = std::min(sizeof buf, (size_t)(secs * bytes_per_s));
                if (want == 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    continue;
                }
            }
            const ssize_t n = read(master, buf, want);
            if (n <= 0) continue;
            link_at = Clock::now();
            reads++;
            output.append(buf, (size_t)n);
            while (next_query("\x1b[c", &da_seen))
                replies_due.push_back({Clock::now() + std::chrono::milliseconds(da_late_ms), "\x1b[?62;22c"});
            while (next_query("\x1b[6n", &dsr_seen))
                replies_due.push_back({Clock::now() + std::chrono::milliseconds(late_ms), "\x1b[25;1R"});
        }
    }
    // Reads until the program has written something and then been quiet a
    // moment: one frame, which the program writes in one piece.
    bool pump_frame() {
        const size_t before = output.size();
        for (int i = 0; i < 200 && output.size() == before; i++) pump(50);
        if (output.size() == before) return false;
        pump_quiet();
        return true;
    }
    void pump_quiet() {
        for (size_t seen = output.size() + 1; seen != output.size();) {
            seen = output.size();
            pump(150);
        }
    }
    bool pump_until(const std::string& text) {
        for (int i = 0; i < 200 && output.find(text) == std::string::npos; i++) pump(100);
        return output.find(text) != std::string::npos;
    }
    void type(const std::string& bytes) {
        if (write(master, bytes.data(), bytes.size()) < 0) ADD_FAILURE() << "the terminal is gone";
    }
    bool ended() { return waitpid(pid, nullptr, WNOHANG) == pid && (pid = -1) == -1; }
    // What waits unread on the program's side of the terminal.
    std::string left_unread() {
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        std::string left;
        int n = 0;
        while (ioctl(slave, FIONREAD, &n) == 0 && n > 0) {
            char buf[256];
            const ssize_t got = read(slave, buf, sizeof buf);
            if (got <= 0) break;
            left.append(buf, (size_t)got);
        }
        return left;
    }
};

std::string printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s)
        out += c == 0x1b   ? std::string("^[")
               : c == '\n' ? std::string("\\n")
               : c == '\r' ? std::string("\\r")
                           : std::string(1, (char)c);
    return out;
}

}  // namespace

// A terminal that answers queries late leaves nothing for the shell when
// the program ends: neither the answer to a query at the end, nor the
// start-up answer that had not come yet when the program was quit.
TEST(PtyUsability, ShouldLeaveNothingForTheShellWhenTheTerminalAnswersLate) {
    for (int da_late_ms : {0, 1500}) {
        SCOPED_TRACE("device attributes answered after " + std::to_string(da_late_ms) + " ms");
        ScratchDir dir;
        SlowTerminal term;
        term.da_late_ms = da_late_ms;
        ASSERT_TRUE(term.start(dir));
        ASSERT_TRUE(term.pump_until("Acct Desc")) << printable(term.output);
        term.type("\x1b");
        ASSERT_TRUE(term.pump_until("Main Menu")) << printable(term.output);
        term.type("\x11");  // Ctrl+Q on the bar: quit
        for (int i = 0; i < 200 && !term.ended(); i++) term.pump(50);
        ASSERT_EQ(term.pid, -1) << "the program did not end";
        term.pump(std::max(0, da_late_ms) + 3 * term.late_ms);  // any answer still owed arrives
        EXPECT_EQ(printable(term.left_unread()), "") << "left on the shell's command line";
        EXPECT_NE(term.output.find("\x1b[?1049l"), std::string::npos) << "the terminal was not restored";
    }
}

// Ctrl+Z stops the program with the terminal as the shell had it; fg
// brings it back with its modes set again and the screen redrawn.
TEST(PtyUsability, ShouldSuspendOnCtrlZAndComeBackOnFg) {
    ScratchDir dir;
    TmuxServer tm(dir);
    // A shell with job control, as a person's is: it notes the terminal's
    // modes and compares them while the program is stopped.
    const std::string script = dir.file("pane.sh");
    e2e::write_file(script, "set -m\nM0=$(stty -g)\ncd " + shell_quote(dir.path.string()) + "\nLC_ALL=C.UTF-8 " +
                                shell_quote(CW_BINARY) + " --data-dir " + shell_quote(dir.path.string()) +
                                "\nst=$?\n"
                                "while [ $st -eq 148 ]; do\n"
                                "  if [ \"$(stty -g)\" = \"$M0\" ]; then echo stopped-restored=yes; else echo "
                                "stopped-restored=no; fi\n"
                                "  read line\n  fg\n  st=$?\ndone\n"
                                "echo cashwright-exit=$st\nexec cat\n");
    ASSERT_TRUE(tm.start("sh " + shell_quote(script)));
    std::string pane;
    ASSERT_TRUE(e2e::leave_bank_question(tm, &pane));
    tm.keys("m");
    ASSERT_TRUE(tm.wait_for("\u2502 Chart", &pane)) << pane;
    tm.keys("C-z");
    ASSERT_TRUE(tm.wait_for("stopped-restored=", &pane)) << "Ctrl+Z did not stop the program:\n" << pane;
    EXPECT_TRUE(pane_has(pane, "stopped-restored=yes")) << pane;
    EXPECT_FALSE(pane_has(pane, "Main Menu")) << "the alternate screen is still up:\n" << pane;
    tm.keys("Enter");  // the shell's fg
    ASSERT_TRUE(tm.wait_for("\u2502 Chart", &pane)) << "not redrawn:\n" << pane;
    EXPECT_TRUE(pane_has(pane, "Main Menu")) << pane;
    // Raw mode is back: one key, without Enter, moves the pull-down.
    tm.keys("Right");
    ASSERT_TRUE(tm.wait_for("Select Acct", &pane)) << pane;
    tm.keys("Escape");
    ASSERT_TRUE(tm.wait_gone("Select Acct", &pane)) << pane;
    tm.keys("C-q");
    EXPECT_EQ(tm.wait_exit(&pane), 0) << pane;
}

namespace {

// The SGR parameters of the pane's escape sequences (capture-pane -e)
// that set a colour: 30-48 and 90-107 (39 and 49 put the terminal's own
// colours back).
std::vector<int> colour_params(const std::string& pane) {
    std::vector<int> found;
    for (size_t at = pane.find("\x1b["); at != std::string::npos; at = pane.find("\x1b[", at + 2)) {
        const size_t end = pane.find_first_not_of("0123456789;", at + 2);
        if (end == std::string::npos || pane[end] != 'm') continue;
        const std::string params = pane.substr(at + 2, end - at - 2);
        size_t p = 0;
        while (p <= params.size()) {
            const size_t q = std::min(params.find(';', p), params.size());
            const int v = q > p ? std::atoi(params.substr(p, q - p).c_str()) : 0;
            if ((v >= 30 && v <= 48 && v != 39) || (v >= 90 && v <= 107)) found.push_back(v);
            p = q + 1;
        }
    }
    return found;
}

}  // namespace

// NO_COLOR set and not empty: the screens as on a terminal without colour,
// reverse video and bold; set but empty, it changes nothing.
TEST(PtyUsability, ShouldDrawWithoutColourUnderNoColor) {
    struct Case {
        const char* env;
        bool colour;
    };
    for (const Case& c : {Case{"NO_COLOR=1", false}, Case{"NO_COLOR=", true}, Case{"", true}}) {
        SCOPED_TRACE(c.env);
        ScratchDir dir;
        TmuxServer tm(dir);
        ASSERT_TRUE(start(tm, dir, c.env));
        std::string pane;
        ASSERT_TRUE(e2e::leave_bank_question(tm, &pane));
        tm.keys("m");
        ASSERT_TRUE(tm.wait_for("\u2502 Chart", &pane)) << pane;
        const std::string styled = e2e::output_of(tm.tmux("capture-pane -p -e -t 0"));
        EXPECT_EQ(colour_params(styled).empty(), !c.colour) << styled;
        EXPECT_NE(styled.find(c.colour ? "\x1b[" : "\x1b[7m"), std::string::npos) << "no highlight:\n" << styled;
    }
}

namespace {

// Books whose register rows are as wide as they get: full payee names,
// amounts in every column, marks; more entries than the list shows.
void seed_wide_register(const ScratchDir& dir) {
    records_reset();
    df_set_data_dir(dir.path.string() + "/");
    for (DataFile* f : DATA_FILES) {
        CREATE(*f);
        ASSERT_EQ(err_code(), 0) << err_text();
    }
    add_bank("Main Bank");
    add_defaults({.bank = "Main Bank"});
    for (int i = 1; i <= 60; i++)
        add_register_entry(
            {.id = 10000 + 997 * i,
             .date = date_from_ymd(2026, 1, 1) + 3 * i,
             .payee = std::string("ABCDEFGHIJKLMNOPQRSTUVWXY").substr((size_t)(i % 7)) + std::to_string(i),
             .check_cents = i % 2 ? 99999900 + 37 * i : 0,
             .deposit_cents = i % 2 ? 0 : 987654321 + i,
             .bank = "Main Bank",
             .memo = "memo",
             .mark = (uint8_t)(i % 3 == 0)});
    for (DataFile* f : DATA_FILES) CLOSE(*f);
}

}  // namespace

// Down through the register, past its first page: every frame, the bar
// moving or the list scrolling by a line, stays under 200 bytes (a scroll
// is the region and the row it brings in, the bar's row only where it
// changed).
TEST(PtyUsability, ShouldMoveAndScrollTheRegisterInUnder200BytesAFrame) {
    ScratchDir dir;
    seed_wide_register(dir);
    SlowTerminal term;
    ASSERT_TRUE(term.start(dir));
    ASSERT_TRUE(term.pump_until("Acct Desc")) << printable(term.output);
    term.type("\x1b");
    ASSERT_TRUE(term.pump_until("Main Menu")) << printable(term.output);
    term.type("\r");
    ASSERT_TRUE(term.pump_until("Deposits")) << printable(term.output);
    term.type("\r");
    ASSERT_TRUE(term.pump_until("Edit Mode")) << printable(term.output);
    term.pump_quiet();
    int scrolls = 0;
    for (int i = 0; i < 30; i++) {
        const size_t before = term.output.size();
        term.type("\x1b[B");
        ASSERT_TRUE(term.pump_frame()) << "no frame for Down " << i + 1;
        const std::string frame = term.output.substr(before);
        if (frame.find('\n') != std::string::npos) scrolls++;
        EXPECT_LT(frame.size(), 200u) << "Down " << i + 1 << ": " << printable(frame);
    }
    EXPECT_GE(scrolls, 10) << "the list never scrolled";
}

// Down held (keys 33 ms apart, the keyboard's repeat): frames are merged
// on a time budget, not one per key, and the state after the last key is
// on the screen at once after the key is let go.
TEST(PtyUsability, ShouldMergeTheFramesOfAKeyHeldDown) {
    ScratchDir dir;
    seed_wide_register(dir);
    SlowTerminal term;
    ASSERT_TRUE(term.start(dir));
    ASSERT_TRUE(term.pump_until("Acct Desc")) << printable(term.output);
    term.type("\x1b");
    ASSERT_TRUE(term.pump_until("Main Menu")) << printable(term.output);
    term.type("\r");
    ASSERT_TRUE(term.pump_until("Deposits")) << printable(term.output);
    term.type("\r");
    ASSERT_TRUE(term.pump_until("Edit Mode")) << printable(term.output);
    term.pump_quiet();
    const int reads_before = term.reads;
    constexpr int DOWNS = 45;
    for (int i = 0; i < DOWNS; i++) {
        term.type("\x1b[B");
        term.pump(33);
    }
    const auto released = Clock::now();
    term.pump_quiet();
    // Each frame is one write; a frame per key would be 45.
    EXPECT_LE(term.reads - reads_before, 25) << "frames drawn for " << DOWNS << " keys";
    // The bar on the 46th entry, I.D. 10000 + 997 * 46.
    VtModel shown(25, 80);
    shown.feed(term.output);
    int bar_row = -1, bar_col = -1;
    for (int r = 0; r < 25; r++)
        for (int c = 0; c + 5 <= 80; c++) {
            std::string cells;
            for (size_t k = 0; k < 5; k++) cells += shown.grid[(size_t)r][(size_t)c + k].text;
            if (cells == "55862") bar_row = r, bar_col = c;
        }
    ASSERT_GE(bar_row, 0) << "the last key's state is not on the screen";
    EXPECT_EQ(shown.grid[(size_t)bar_row][(size_t)bar_col].sgr, "0;30;47") << "the bar is elsewhere";
    EXPECT_LT(seconds_since(released), 2.0);
}

// The printer a named pipe nobody opens: after the number of copies the
// wait for it says so on the bottom row at once, not after its 10 seconds
// of silence, and Esc ends it without the not-ready question. The pipe is
// one the user names (the books' folder holds only regular files).
TEST(PtyUsability, ShouldSayItWaitsForThePrinterAndLetEscEndTheWait) {
    ScratchDir dir;
    ScratchDir elsewhere;
    ASSERT_EQ(e2e::run_headless(dir, "<Esc>q").exit_code, 0);
    const std::string fifo = elsewhere.file("printer.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    TmuxServer tm(dir);
    const std::string d = shell_quote(dir.path.string());
    ASSERT_TRUE(tm.start("cd " + d + " && env LC_ALL=C.UTF-8 " + shell_quote(CW_BINARY) + " --data-dir " + d +
                         " --printer " + shell_quote(fifo) + "; echo cashwright-exit=$?; exec cat"));
    std::string pane;
    ASSERT_TRUE(e2e::leave_bank_question(tm, &pane));
    tm.keys("r");
    ASSERT_TRUE(tm.wait_for("Deposit Details", &pane)) << pane;
    tm.keys("d");
    ASSERT_TRUE(tm.wait_for("Press ENTER to Continue", &pane)) << pane;
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("Report Period", &pane)) << pane;
    tm.keys("C-j");
    ASSERT_TRUE(tm.wait_for("Send report to:", &pane)) << pane;
    tm.keys("Right");
    ASSERT_TRUE(tm.wait_for("Print the Report on the Printer", &pane)) << pane;
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("How Many Copies?", &pane)) << pane;
    const auto asked = Clock::now();
    tm.keys("C-j");
    ASSERT_TRUE(shows_within(tm, "Waiting for the printer... Esc cancels", std::chrono::seconds(5), &pane)) << pane;
    EXPECT_LT(seconds_since(asked), 5.0);
    tm.keys("Escape");
    ASSERT_TRUE(tm.wait_gone("Waiting for the printer", &pane)) << pane;
    EXPECT_FALSE(pane_has(pane, "NOT READY")) << pane;
    EXPECT_TRUE(pane_has(pane, "Send report to:")) << "not back at the routing:\n" << pane;
}
