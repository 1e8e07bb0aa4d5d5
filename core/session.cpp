/*
 * Connects a run to its keys and its screen. Arguments are gathered into G_SESSION first;
 * session_start then reads the key script, picks a back end and wraps it so that key waits open
 * the books to readers. It also registers the handlers that end the run. Both ways out, the exit
 * hook and a script running dry, go through write_screen_file, which a flag limits to one attempt.
 */
#include "session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "datafile.h"
#include "books.h"
#include "dump.h"
#include "fatal.h"
#include "headless.h"
#include "help.h"
#include "keyscript.h"
#include "rtwin.h"
#include "screen.h"
#include "startup.h"
#include "stop.h"
#include "sysinfo.h"
#include "term_backend.h"
#include "terminal.h"

SessionOptions G_SESSION;

namespace {

// True only between a successful scr_terminal_open and the close in on_exit, so a headless run
// never closes a terminal it did not open.
bool g_term_running = false;

// Every wait for a key lets readers of the books in (books.h): the books
// are whole on disk between changes. A look at typeahead does not.
const ScrBackend* g_keys_from = nullptr;
ScrBackend g_letting_readers_in;
int next_key_letting_readers_in(int timeout_ms) {
    // A zero timeout returns at once, so the books stay held and polling costs no release and
    // retake.
    if (timeout_ms == 0) return g_keys_from->next_key(0);
    books_let_readers_in();
    const int key = g_keys_from->next_key(timeout_ms);
    books_keep_readers_out();
    return key;
}
void let_readers_in_at_key_waits() {
    // Copies whatever back end is current and replaces only next_key, so flushing, breaks and tone
    // still go straight to the chosen one.
    g_keys_from = scr_backend();
    g_letting_readers_in = *g_keys_from;
    g_letting_readers_in.next_key = next_key_letting_readers_in;
    scr_set_backend(&g_letting_readers_in);
}

// A script typed into the terminal: keys from the script, the screen drawn.
// (Calls through, so that nothing is copied from another file at start-up.)
void scripted_flush(CellBuffer& b) { SCR_TERMINAL_BACKEND.flush(b); }
void scripted_flush_input() { SCR_TERMINAL_BACKEND.flush_input(); }
bool scripted_take_break() { return SCR_TERMINAL_BACKEND.take_break(); }
const ScrBackend SCRIPTED_TERMINAL = {hl_next_key, scripted_flush, scripted_flush_input, scripted_take_break,
                                      &PLAT_TERMINAL_TONE};
bool g_screen_written = false;

void write_screen_file() {
    if (g_screen_written || G_SESSION.screen_file.empty()) return;
    // Set before the open, so a file that cannot be written is reported once and not tried again
    // by the exit hook.
    g_screen_written = true;
    std::ofstream out(G_SESSION.screen_file, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::fprintf(stderr, "cashwright: cannot write %s\n", G_SESSION.screen_file.c_str());
        return;
    }
    out << scr_screen_text(scr_buffer());
}

void on_exit() {
    scr_halt_acknowledge();
    session_end();
    G_CLOSEFILES();
    if (g_term_running) {
        g_term_running = false;
        scr_terminal_close();
    }
    // Comes after G_CLOSEFILES, which may set the refusal, and after the terminal is closed.
    if (!df_clean_refusal().empty()) std::fprintf(stderr, "cashwright: %s\n", df_clean_refusal().c_str());
}

// The script ran out while the program waits for a key: the run ends as
// "Quit" ends it, with the screen as it stands written first.
void on_input_end() {
    write_screen_file();
    rt_exit(0);
}

}  // namespace

int session_parse(int argc, char** argv, int* i) {
    const char* a = argv[*i];
    auto value = [&](std::string* dst) {
        // With argc 3 and *i at 1, argv[2] is taken and *i becomes 2; with argc 2 the value is
        // missing and *i stays at 1.
        if (*i + 1 >= argc) {
            std::fprintf(stderr, "cashwright: %s needs a file name\n", a);
            return -1;
        }
        *dst = argv[++*i];
        return 1;
    };
    if (std::strcmp(a, "--keys") == 0) return value(&G_SESSION.keys_file);
    if (std::strcmp(a, "--screen") == 0) return value(&G_SESSION.screen_file);
    if (std::strcmp(a, "--headless") == 0) {
        G_SESSION.headless = true;
        return 1;
    }
    return 0;
}

bool session_start(const char* argv0) {
    std::vector<KeyCode> keys;
    // The script is loaded before the terminal is touched, so a bad one fails with its message on
    // an ordinary screen.
    if (!G_SESSION.keys_file.empty()) {
        std::string error;
        if (ks_load(G_SESSION.keys_file, &keys, &error) != ERR_NONE) {
            std::fprintf(stderr, "cashwright: --keys: %s\n", error.c_str());
            return false;
        }
    }
    help_set_program_dir(plat_program_dir(argv0));
    scr_reset();
    if (G_SESSION.headless) {
        hl_install();
        hl_push_keys(keys);
    } else {
        if (const char* why = plat_term_refusal(std::getenv("TERM"))) {
            std::fprintf(stderr, "cashwright: %s (run it in a terminal, or use --headless --keys FILE)\n", why);
            std::exit(2);
        }
        if (!scr_terminal_open()) {
            std::fprintf(stderr, "cashwright: no terminal to run on (use --headless --keys FILE)\n");
            return false;
        }
        g_term_running = true;
        if (G_SESSION.keys_file.empty()) {
            scr_set_backend(&SCR_TERMINAL_BACKEND);
        } else {
            // The script supplies the keys here, while SCRIPTED_TERMINAL, set last, keeps the
            // drawing on the real terminal.
            hl_install();
            hl_push_keys(keys);
            scr_set_backend(&SCRIPTED_TERMINAL);
        }
    }
    // Must follow the choice of back end above, since it wraps the one installed at this moment.
    let_readers_in_at_key_waits();
    scr_set_input_end_handler(on_input_end);
    scr_rtwin_install();
    rt_set_exit_hook(on_exit);
    return true;
}

void session_end() { write_screen_file(); }

namespace {
void end_command_at_stop(const char* message) {
    // A null message still produces a full line, with a fixed text as the reason.
    std::fprintf(stderr, "Program Stop: %s\n", message ? message : "NO REASON GIVEN");
    rt_exit(1);
}
}  // namespace

void session_stops_end_command() {
    rt_set_stop_display(end_command_at_stop);
    rt_set_fatal_ends_command(true);
}
