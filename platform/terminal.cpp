// The terminal session: raw mode, the alternate screen, the key protocol,
// reading keys and drawing frames, and putting the terminal back on every
// way out.
//
// States:
//
//   closed --open--> open --close--> closed
//                     |  ^
//            SIGTSTP  |  |  SIGCONT (re-enter raw mode, push the key
//   (restore, stop)   v  |   protocol again, redraw in full)
//                   stopped
//
// Ways out and what restores the terminal:
//   normal end, exit()        plat_term_close (also registered with atexit)
//   fatal stop                the caller's rt_set_exit_hook(plat_term_close)
//   SIGTERM, SIGHUP           plat_term_read returns TR_HANGUP; the caller
//                             closes the books and ends (which restores)
//   SIGSEGV, SIGBUS, SIGFPE,  the handler writes the restore string, puts
//   SIGILL, SIGABRT, SIGQUIT  termios back and re-raises under the previous
//                             handler
//   SIGINT                    not a way out: raises the Ctrl-Break flag
//
// Signal handlers only set flags, write to the self-pipe (which wakes the
// poll() in plat_term_read), write() the precomputed restore string and
// call tcsetattr(): all async-signal-safe.
#include "terminal.h"

#include "sysinfo.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "tone.h"

namespace {

constexpr int DETECT_TIMEOUT_MS = 200;  // for the DA1 reply to our queries
// After that, replies may still come (a terminal slow to start): until the
// DA1 reply or this long after opening, a reply is taken when it comes, and
// an "ESC [" whose rest is late waits this long before it counts as typed.
constexpr int LATE_REPLY_MS = 3000;
constexpr int LATE_FRAGMENT_WAIT_MS = 500;
// While keys wait to be read, frames are not drawn (the state after the
// last key is), but never for longer than this.
constexpr int SKIP_FRAMES_MAX_MS = 150;
// While a key repeats (held down: the same key again and again, less than
// REPEAT_GAP_MS apart), a frame is drawn at most every
// FRAME_BUDGET_MS, so that a slow link is not left with a queue of frames
// nobody will look at; the state after the last key follows at most that
// long after the frame before it. Keys typed by hand are drawn at once.
constexpr int FRAME_BUDGET_MS = 200;
constexpr int REPEAT_GAP_MS = 60;
// A paste whose end marker never comes (a terminal that lost it, a stray
// start marker) ends once the terminal has been this long silent, so that
// typed keys are not taken as pasted for good.
constexpr int PASTE_END_TIMEOUT_MS = 2000;
// kitty flags: disambiguate (1), alternate keys (4), every key as an escape
// code (8), so that the keypad differs from the main keyboard, and the text
// each key types (16), so that typed text stays text in any layout.
constexpr const char* KITTY_PUSH = "\x1b[>29u";
constexpr const char* MOK_PUSH = "\x1b[>4;2m";
// Every mouse mode off (X10, normal, button and any-motion tracking, and
// the UTF-8, SGR and urxvt encodings): an earlier program may have left
// one on, and the shell after us must not get mouse reports either.
constexpr const char* MOUSE_OFF = "\x1b[?9;1000;1002;1003;1005;1006;1015l";
constexpr int DRAIN_TIMEOUT_MS = 100;  // one wait for the replies still owed when closing
constexpr size_t IN_CAP = 4096;
constexpr int PENDING_CAP = 64;

struct Session {
    bool open = false;
    bool own_fd = false;
    bool atexit_done = false;
    bool dead = false;  // output failed (EIO): the terminal is gone
    int in_fd = -1;
    int out_fd = -1;
    termios raw{};
    TermProtocol proto = TP_LEGACY;
    TermCaps caps;
    DecodeConfig dcfg;
    DecodeState dst;
    RenderState rs;
    CellBuffer* last = nullptr;
    uint8_t in[IN_CAP] = {};
    size_t in_len = 0;
    bool esc_armed = false;           // in[] starts with an incomplete sequence
    long long esc_deadline = 0;       // when it is taken as typed alone
    PcKey pending[PENDING_CAP] = {};  // typed while we waited for replies
    int n_pending = 0;
    int pending_head = 0;
    bool replies_due = false;       // DA1 not seen yet
    long long replies_until = 0;    // ... and no longer waited for after this
    long long skipping_since = -1;  // first frame not drawn; -1 none
    // The cheap clock's reading when a read that must not wait last found
    // the terminal silent; -1 after anything else (plat_term_read).
    int64_t quiet_at = -1;
    long long input_at = 0;    // when bytes last came from the terminal
    bool suspend_due = false;  // Ctrl+Z read by a poll: suspend at the next wait
    long long key_at = -1;     // when the last key was handed out
    int quick_keys = 0;        // repeats of the last key, each within REPEAT_GAP_MS of the one before
    PcKey last_key;
    long long drawn_at = -1;  // when the last frame was written
    bool frame_owed = false;  // a flush was held back by the budget
};

constinit Session g;

// What the signal handlers touch.
termios g_saved{};
int g_sig_in_fd = -1;
int g_sig_out_fd = -1;
volatile sig_atomic_t g_installed = 0;
volatile sig_atomic_t g_sig_break = 0;   // for plat_term_read
volatile sig_atomic_t g_break_flag = 0;  // for plat_break_take
volatile sig_atomic_t g_sig_hangup = 0;
volatile sig_atomic_t g_sig_winch = 0;
volatile sig_atomic_t g_sig_cont = 0;
int g_pipe[2] = {-1, -1};
char g_restore[256];
size_t g_restore_len = 0;
char g_enter[256];
size_t g_enter_len = 0;

constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
constexpr int FLAG_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGCONT, SIGTSTP};
struct sigaction g_old_fatal[sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0]];
struct sigaction g_old_flag[sizeof FLAG_SIGNALS / sizeof FLAG_SIGNALS[0]];

long long now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// ------------------------------------------------------- signal-safe part

void write_raw(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= (size_t)w;
    }
}

void poke() {
    if (g_pipe[1] >= 0) {
        char c = 0;
        ssize_t w = write(g_pipe[1], &c, 1);
        (void)w;  // a full pipe already wakes the reader
    }
}

void restore_async() {
    if (!g_installed) return;
    write_raw(g_sig_out_fd, g_restore, g_restore_len);
    tcsetattr(g_sig_in_fd, TCSANOW, &g_saved);
}

void on_int(int) {
    g_sig_break = 1;
    g_break_flag = 1;
    poke();
}
void on_hangup(int) {
    g_sig_hangup = 1;
    poke();
}
void on_winch(int) {
    g_sig_winch = 1;
    poke();
}
void on_cont(int) {
    g_sig_cont = 1;
    poke();
}

void on_tstp(int sig) {
    int saved_errno = errno;
    restore_async();
    struct sigaction dfl {
    }, mine{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, &mine);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);  // stops here until SIGCONT
    sigaction(sig, &mine, nullptr);
    g_sig_cont = 1;  // the reader re-enters raw mode and redraws
    poke();
    errno = saved_errno;
}

void on_fatal(int sig) {
    restore_async();
    for (size_t i = 0; i < sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0]; i++)
        if (FATAL_SIGNALS[i] == sig) sigaction(sig, &g_old_fatal[i], nullptr);
    // Blocked while we run: delivered to the previous handler on return (a
    // fault instead repeats at the faulting instruction).
    raise(sig);
}

void install(int sig, void (*fn)(int), struct sigaction* old) {
    struct sigaction sa {};
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, old);
}

void install_handlers() {
    void (*flag_fns[])(int) = {on_int, on_hangup, on_hangup, on_winch, on_cont, on_tstp};
    for (size_t i = 0; i < sizeof FLAG_SIGNALS / sizeof FLAG_SIGNALS[0]; i++)
        install(FLAG_SIGNALS[i], flag_fns[i], &g_old_flag[i]);
    for (size_t i = 0; i < sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0]; i++)
        install(FATAL_SIGNALS[i], on_fatal, &g_old_fatal[i]);
}

void remove_handlers() {
    for (size_t i = 0; i < sizeof FLAG_SIGNALS / sizeof FLAG_SIGNALS[0]; i++)
        sigaction(FLAG_SIGNALS[i], &g_old_flag[i], nullptr);
    for (size_t i = 0; i < sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0]; i++)
        sigaction(FATAL_SIGNALS[i], &g_old_fatal[i], nullptr);
}

// ------------------------------------------------------------ main part

void out_write(const char* p, size_t n) {
    if (g.dead) return;
    while (n > 0) {
        ssize_t w = write(g.out_fd, p, n);
        if (w < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (w <= 0) {
            g.dead = true;  // EIO after a hang-up: stop writing
            return;
        }
        p += w;
        n -= (size_t)w;
    }
}
void out_write(const std::string& s) { out_write(s.data(), s.size()); }
void out_write(const char* s) { out_write(s, strlen(s)); }

void set_string(char* dst, size_t cap, size_t* len, const std::string& s) {
    size_t n = s.size() < cap ? s.size() : cap;
    // A counted string: *len says where it ends.
    memcpy(dst, s.data(), n);  // NOLINT(bugprone-not-null-terminated-result)
    *len = n;
}

bool env_is_utf8() {
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* name : names) {
        const char* v = getenv(name);
        if (!v || !*v) continue;
        return strcasestr(v, "utf-8") || strcasestr(v, "utf8");
    }
    return false;
}

// Both key protocols are popped on the way out: a pop the terminal did not
// push is an unknown sequence it ignores, and so the string is fixed before
// we know which protocol we got.
void build_strings() {
    bool lc = g.caps.linux_console;
    std::string enter = lc ? "\x1b[0m\x1b[H\x1b[2J" : "\x1b[?1049h";
    enter += "\x1b[?7l\x1b[?2004h\x1b=";
    enter += MOUSE_OFF;
    if (g.proto == TP_KITTY) enter += KITTY_PUSH;
    if (g.proto == TP_MODIFY_OTHER_KEYS) enter += MOK_PUSH;
    set_string(g_enter, sizeof g_enter, &g_enter_len, enter);

    std::string restore = lc ? "" : "\x1b[<u\x1b[>4m";
    restore += "\x1b>\x1b[?2004l";
    restore += MOUSE_OFF;
    restore += lc ? "\x1b[?0c" : "\x1b[0 q\x1b]112\x07";
    restore += "\x1b[r\x1b[?7h\x1b[0m\x1b(B\x1b[?25h";
    restore += lc ? "\x1b[H\x1b[2J" : "\x1b[?1049l";
    set_string(g_restore, sizeof g_restore, &g_restore_len, restore);
}

void read_size() {
    winsize ws{};
    if (ioctl(g.out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        g.rs.term_rows = ws.ws_row;
        g.rs.term_cols = ws.ws_col;
    }
}

void redraw_all() {
    plat_render_invalidate(g.rs);
    if (!g.last) return;
    for (bool& d : g.last->row_dirty) d = true;
    std::string out;
    plat_render(g.rs, *g.last, g.caps, &out);
    out_write(out);
}

// Deals with what the signal handlers noted; true when the program is to end.
bool take_signals() {
    if (g_sig_cont) {
        g_sig_cont = 0;
        tcsetattr(g.in_fd, TCSANOW, &g.raw);
        out_write(g_enter, g_enter_len);
        read_size();
        redraw_all();
    }
    if (g_sig_winch) {
        g_sig_winch = 0;
        g.rs.region_top = g.rs.region_bottom = -2;  // a resize may reset the terminal's
        int rows = g.rs.term_rows, cols = g.rs.term_cols;
        read_size();
        if (rows != g.rs.term_rows || cols != g.rs.term_cols) redraw_all();
    }
    return g_sig_hangup != 0;
}

void drain_pipe() {
    char tmp[64];
    while (read(g_pipe[0], tmp, sizeof tmp) > 0) {
    }
}

// Reads what the terminal has; false when it is gone.
bool fill_input() {
    if (g.in_len >= IN_CAP) return true;
    ssize_t n = read(g.in_fd, g.in + g.in_len, IN_CAP - g.in_len);
    if (n > 0) {
        g.in_len += (size_t)n;
        g.input_at = now_ms();
        return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    return false;
}

bool replies_due() {
    if (g.replies_due && now_ms() >= g.replies_until) g.replies_due = false;
    return g.replies_due;
}

// The start of a reply (ESC [, ESC [ ?...) while replies are still due.
bool looks_like_reply_start() {
    return g.in_len >= 2 && g.in[0] == 0x1B && g.in[1] == '[' && (g.in_len == 2 || g.in[2] == '?') && replies_due();
}

void consume(size_t n) {
    memmove(g.in, g.in + n, g.in_len - n);
    g.in_len -= n;
    g.esc_armed = false;
}

// Decodes buffered input up to the first key or break. at_end when the
// Esc timeout has passed.
bool next_event(DecodeEvent* ev) {
    while (g.in_len > 0) {
        bool at_end = g.esc_armed && now_ms() >= g.esc_deadline;
        size_t n = plat_decode(g.dst, g.dcfg, g.in, g.in_len, at_end, ev);
        if (n == 0) {
            if (!g.esc_armed) {
                g.esc_armed = true;
                int wait = g.proto == TP_KITTY ? PLAT_KITTY_ESC_TIMEOUT_MS : PLAT_ESC_TIMEOUT_MS;
                if (looks_like_reply_start()) wait = LATE_FRAGMENT_WAIT_MS;
                g.esc_deadline = now_ms() + wait;
            }
            return false;
        }
        consume(n);
        if (ev->kind != DK_NONE) return true;
    }
    return false;
}

void push_pending(PcKey k) {
    if (g.n_pending < PENDING_CAP) g.pending[(g.pending_head + g.n_pending++) % PENDING_CAP] = k;
}

// A kitty reply after we settled on modifyOtherKeys: the terminal was only
// slow, so take the protocol it offers.
void switch_to_kitty() {
    if (g.proto == TP_KITTY) return;
    out_write("\x1b[>4m");
    out_write(KITTY_PUSH);
    g.proto = TP_KITTY;
    build_strings();
}

// A terminal reply, whenever it comes; never a key.
void take_reply(const DecodeEvent& ev) {
    if (ev.kind == DK_REPLY_KITTY) switch_to_kitty();
    if (ev.kind == DK_REPLY_DA1) g.replies_due = false;
}

// Asks whether the terminal offers the kitty protocol, then DA1, which
// every terminal answers, so its reply ends the wait. Only a terminal that
// did not offer kitty's is then sent modifyOtherKeys (kitty itself would
// take that for a sequence it cannot parse). Replies later than the wait
// are still taken (take_reply).
void detect_protocol() {
    static const char query[] = "\x1b[?u\x1b[c";
    out_write(query, sizeof query - 1);
    g.replies_due = true;
    g.replies_until = now_ms() + LATE_REPLY_MS;
    bool kitty = false;
    long long deadline = now_ms() + DETECT_TIMEOUT_MS;
    for (;;) {
        DecodeEvent ev;
        while (next_event(&ev)) {
            if (ev.kind == DK_REPLY_KITTY) kitty = true;
            if (ev.kind == DK_KEY) push_pending(ev.key);
            if (ev.kind == DK_REPLY_DA1) {
                g.replies_due = false;
                g.proto = kitty ? TP_KITTY : TP_MODIFY_OTHER_KEYS;
                return;
            }
        }
        long long left = deadline - now_ms();
        if (left <= 0) break;
        pollfd p{g.in_fd, POLLIN, 0};
        int r = poll(&p, 1, (int)left);
        if (r > 0 && !fill_input()) break;
    }
    // No answer yet: modifyOtherKeys, which a terminal that does not know
    // it ignores; a kitty reply still on its way switches later.
    g.proto = kitty ? TP_KITTY : TP_MODIFY_OTHER_KEYS;
}

// Reads what has come without waiting and decodes it: keys into the
// pending queue, replies taken, a break noted. True when a key or a break
// is waiting to be read (bytes that make no key, such as a paste's end or
// a reply, do not count).
bool input_waiting() {
    pollfd p{g.in_fd, POLLIN, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) fill_input();
    while (g.n_pending < PENDING_CAP) {
        DecodeEvent ev;
        if (!next_event(&ev)) break;
        if (ev.kind == DK_KEY) {
            push_pending(ev.key);
        } else if (ev.kind == DK_BREAK) {
            g_sig_break = 1;
            g_break_flag = 1;
        } else {
            take_reply(ev);
        }
    }
    return g.n_pending > 0 || g_sig_break;
}

// Drops input until the reply to our start-up queries (DA1, the last one
// answered) when it has not come yet, so that it does not end up on the
// shell's command line. No query is sent here: its answer could come
// after we are gone.
void swallow_replies() {
    if (g.dead) return;
    // The terminal answers in order: the kitty reply, if any, comes first.
    while (replies_due()) {
        long long left = g.replies_until - now_ms();
        if (left > DRAIN_TIMEOUT_MS) left = DRAIN_TIMEOUT_MS;
        pollfd p{g.in_fd, POLLIN, 0};
        if (poll(&p, 1, (int)left) > 0 && !fill_input()) return;
        DecodeEvent ev;
        while (next_event(&ev))  // keys typed now are dropped, as TCSAFLUSH drops them
            if (ev.kind == DK_REPLY_DA1) g.replies_due = false;
        if (g.in_len >= IN_CAP) g.in_len = 0;
    }
}

void close_at_exit() { plat_term_close(); }

}  // namespace

Err plat_term_open(int* os_errno) {
    if (os_errno) *os_errno = 0;
    if (g.open) return ERR_NONE;
    const char* term = getenv("TERM");
    if (plat_term_refusal(term)) return ERR_INVALID_HANDLE;  // the caller says why
    g.own_fd = false;
    if (isatty(0) && isatty(1)) {
        g.in_fd = 0;
        g.out_fd = 1;
    } else {
        int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            if (os_errno) *os_errno = errno;
            return ERR_INVALID_HANDLE;
        }
        g.in_fd = g.out_fd = fd;
        g.own_fd = true;
    }
    if (tcgetattr(g.in_fd, &g_saved) != 0) {
        if (os_errno) *os_errno = errno;
        if (g.own_fd) close(g.in_fd);
        return ERR_INVALID_HANDLE;
    }
    if (pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        if (os_errno) *os_errno = errno;
        if (g.own_fd) close(g.in_fd);
        return ERR_INVALID_HANDLE;
    }
    g.caps.linux_console = term && strcmp(term, "linux") == 0;
    // NO_COLOR, set and not empty, asks every program for no colour.
    const char* no_colour = getenv("NO_COLOR");
    g.caps.colour = plat_term_has_colour(term) && !(no_colour && *no_colour);
    g.caps.utf8 = env_is_utf8();
    g.dcfg.table = g.caps.linux_console ? KT_LINUX : KT_XTERM;
    g.dcfg.utf8 = g.caps.utf8;
    g.dst = DecodeState{};
    g.proto = TP_LEGACY;
    g.dead = false;
    g.in_len = 0;
    g.esc_armed = false;
    g.n_pending = g.pending_head = 0;
    g.replies_due = false;
    g.skipping_since = -1;
    g.suspend_due = false;
    g.key_at = g.drawn_at = -1;
    g.quick_keys = 0;
    g.frame_owed = false;
    g_sig_break = 0;
    g_break_flag = 0;
    g_sig_hangup = 0;
    g_sig_winch = 0;
    g_sig_cont = 0;

    g.raw = g_saved;
    g.raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ISIG | IEXTEN);
    // INLCR and IGNCR off too, or Ctrl+J and Enter could not be told apart.
    g.raw.c_iflag &= ~(tcflag_t)(IXON | ICRNL | INLCR | IGNCR);
    g.raw.c_cc[VMIN] = 1;
    g.raw.c_cc[VTIME] = 0;
    tcsetattr(g.in_fd, TCSANOW, &g.raw);

    build_strings();
    g_sig_in_fd = g.in_fd;
    g_sig_out_fd = g.out_fd;
    install_handlers();
    g_installed = 1;

    out_write(g_enter, g_enter_len);
    if (!g.caps.linux_console) {
        detect_protocol();
        build_strings();
        out_write(g.proto == TP_KITTY ? KITTY_PUSH : MOK_PUSH);
    }
    read_size();
    plat_render_invalidate(g.rs);
    g.last = nullptr;
    plat_set_bell_fd(g.out_fd);
    g.open = true;
    if (!g.atexit_done) {
        atexit(close_at_exit);
        g.atexit_done = true;
    }
    return ERR_NONE;
}

void plat_term_close() {
    if (!g.open) return;
    g.open = false;
    plat_set_bell_fd(-1);
    out_write(g_restore, g_restore_len);
    swallow_replies();
    tcsetattr(g.in_fd, TCSAFLUSH, &g_saved);
    g_installed = 0;
    remove_handlers();
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    if (g.own_fd) close(g.in_fd);
    g.in_fd = g.out_fd = -1;
    g.last = nullptr;
}

TermProtocol plat_term_protocol() { return g.proto; }

namespace {
void draw_frame(CellBuffer& buf) {
    g.skipping_since = -1;
    g.frame_owed = false;
    g.drawn_at = now_ms();
    std::string out;
    plat_render(g.rs, buf, g.caps, &out);
    out_write(out);
}

void note_key(const PcKey& k) {
    long long now = now_ms();
    bool repeat = g.key_at >= 0 && now - g.key_at < REPEAT_GAP_MS && k.scan == g.last_key.scan &&
                  k.ch == g.last_key.ch && k.state == g.last_key.state;
    g.quick_keys = repeat ? g.quick_keys + 1 : 0;
    g.key_at = now;
    g.last_key = k;
}

// A frame held back by the budget is due this many ms from now (0: now;
// -1: none is owed).
long long owed_frame_in(long long now) {
    if (!g.frame_owed || !g.last) return -1;
    long long left = g.drawn_at + FRAME_BUDGET_MS - now;
    return left > 0 ? left : 0;
}
}  // namespace

void plat_term_flush(CellBuffer& buf) {
    if (!g.open) return;
    take_signals();
    g.last = &buf;
    long long now = now_ms();
    if (input_waiting()) {
        if (g.skipping_since < 0) g.skipping_since = now;
        if (now - g.skipping_since < SKIP_FRAMES_MAX_MS) {
            g.frame_owed = true;
            return;
        }
    }
    // Keys coming one by one, each just after the frame before: only the
    // state after the last of them needs to be seen.
    if (g.quick_keys >= 2 && now - g.key_at < FRAME_BUDGET_MS && g.drawn_at >= 0 &&
        now - g.drawn_at < FRAME_BUDGET_MS) {
        g.frame_owed = true;
        return;
    }
    draw_frame(buf);
}

namespace {
// Below the smallest size only the resize message shows: a key typed then
// would act on a screen the user cannot see, so it is refused.
bool too_small_for_keys() { return g.rs.term_rows < PLAT_MIN_ROWS || g.rs.term_cols < SCR_COLS; }

void refuse_key() {
    const ToneDevice* t = plat_tone_device();
    if (t && t->start_tone) t->start_tone(150);
    if (t && t->stop_tone) t->stop_tone();
}

// Ctrl+Z, as a plain terminal and the kitty protocol send it alike: no
// screen uses it, so it suspends the program as in every terminal program.
bool is_suspend_key(const PcKey& k) { return k.scan == 0x2C && k.ch == 0x1A && !(k.state & PK_ALT) && !k.pasted; }

// Our SIGTSTP handler puts the terminal back and stops; on the way back
// it notes the continue, and take_signals sets the modes again and redraws.
// A poll in the middle of the work (timeout 0) only notes the key: the
// program stops at its next wait for a key, with the work done.
bool take_suspend_key(const PcKey& k) {
    if (!is_suspend_key(k)) return false;
    g.suspend_due = true;
    return true;
}

// Ends a paste that has gone silent (PASTE_END_TIMEOUT_MS); else returns
// how long it may stay silent yet (0: no paste open).
long long end_stale_paste(long long now) {
    if (!g.dst.in_paste || g.in_len > 0) return 0;
    long long left = g.input_at + PASTE_END_TIMEOUT_MS - now;
    if (left > 0) return left;
    g.dst.in_paste = false;
    return 0;
}
}  // namespace

// A report polls the keyboard once per record it reads: a read that must
// not wait asks the system again only once the cheap clock has moved on
// since the terminal was last found silent, so a key typed during the work
// is seen within a tick (a few milliseconds), not a system call per record.
static bool quiet_this_tick() { return g.quiet_at >= 0 && g.quiet_at == plat_coarse_ms(); }

TermRead plat_term_read(int timeout_ms, PcKey* key) {
    if (!g.open) return TR_HANGUP;
    if (timeout_ms != 0) g.quiet_at = -1;
    long long deadline = timeout_ms < 0 ? -1 : timeout_ms == 0 ? 0 : now_ms() + timeout_ms;
    // Even a read that must not wait looks at what the terminal has sent:
    // a key typed while the program works is read by its polls.
    bool polled = false;
    for (;;) {
        if (g.suspend_due && timeout_ms != 0) {
            g.suspend_due = false;
            raise(SIGTSTP);
        }
        if (take_signals()) return TR_HANGUP;
        if (g_sig_break) {
            g_sig_break = 0;
            return TR_BREAK;
        }
        if (g.n_pending > 0) {
            *key = g.pending[g.pending_head];
            g.pending_head = (g.pending_head + 1) % PENDING_CAP;
            g.n_pending--;
            if (too_small_for_keys()) {
                refuse_key();
                continue;
            }
            if (take_suspend_key(*key)) continue;
            note_key(*key);
            return TR_KEY;
        }
        DecodeEvent ev;
        if (next_event(&ev)) {
            if ((ev.kind == DK_KEY || ev.kind == DK_BREAK) && too_small_for_keys()) {
                refuse_key();
                continue;
            }
            if (ev.kind == DK_KEY && take_suspend_key(ev.key)) continue;
            if (ev.kind == DK_KEY) {
                *key = ev.key;
                note_key(*key);
                return TR_KEY;
            }
            if (ev.kind == DK_BREAK) {
                g_break_flag = 1;
                return TR_BREAK;
            }
            take_reply(ev);
            continue;
        }
        long long now = now_ms();
        long long frame_in = owed_frame_in(now);
        // A read that must not wait is the program at work (a report
        // building): what it shows is drawn now, not merged with keys.
        if (timeout_ms == 0 && frame_in > 0) frame_in = 0;
        if (frame_in == 0 && g.in_len == 0) {
            draw_frame(*g.last);
            frame_in = -1;
        }
        if (timeout_ms == 0 && !polled && !g.esc_armed && quiet_this_tick()) return TR_TIMEOUT;
        long long paste_left = end_stale_paste(now);
        long long wait = deadline < 0 ? -1 : deadline > now ? deadline - now : 0;
        if (paste_left > 0 && (wait < 0 || paste_left < wait)) wait = paste_left;
        if (frame_in > 0 && (wait < 0 || frame_in < wait)) wait = frame_in;
        if (g.esc_armed) {
            long long esc_left = g.esc_deadline - now;
            if (esc_left < 0) esc_left = 0;
            if (wait <= 0 || esc_left < wait) wait = esc_left;
        } else if (wait == 0 && polled) {
            return TR_TIMEOUT;
        }
        pollfd p[2] = {{g.in_fd, POLLIN, 0}, {g_pipe[0], POLLIN, 0}};
        int r = poll(p, 2, wait < 0 ? -1 : (int)wait);
        polled = true;
        g.quiet_at = r == 0 && timeout_ms == 0 ? plat_coarse_ms() : -1;
        if (r < 0) {
            if (errno == EINTR) continue;
            return TR_HANGUP;
        }
        if (p[1].revents & POLLIN) drain_pipe();
        if (p[0].revents & POLLIN) {
            if (!fill_input()) {
                g_sig_hangup = 1;
                return TR_HANGUP;
            }
        } else if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            g_sig_hangup = 1;
            return TR_HANGUP;
        }
        if (r == 0 && !g.esc_armed && deadline >= 0 && now_ms() >= deadline) return TR_TIMEOUT;
    }
}

bool plat_break_take() {
    bool was = g_break_flag != 0;
    g_break_flag = 0;
    return was;
}

const char* plat_term_refusal(const char* term) {
    if (!term || !*term) return "TERM is not set, so the terminal type is unknown";
    if (strcmp(term, "dumb") == 0) return "TERM=dumb: this terminal cannot position the cursor or draw the screens";
    return nullptr;
}

// Terminals known to have no colour: the DEC VT family and the monochrome
// variants that terminfo names with -m or -mono.
bool plat_term_has_colour(const char* term) {
    if (!term) return false;
    size_t n = strlen(term);
    if (n >= 3 && term[0] == 'v' && term[1] == 't' && term[2] >= '0' && term[2] <= '9') return false;
    auto ends = [&](const char* suffix) {
        size_t k = strlen(suffix);
        return n >= k && strcmp(term + n - k, suffix) == 0;
    };
    return !(ends("-m") || ends("-mono"));
}
