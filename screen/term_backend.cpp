#include "term_backend.h"

#include "terminal.h"

namespace {

int term_next_key(int timeout_ms) {
    PcKey pk;
    switch (plat_term_read(timeout_ms, &pk)) {
        case TR_KEY: {
            KeyCode k = key_translate(pk.scan, pk.ch, pk.state);
            return k ? (int)k : (int)BE_NO_KEY;  // 0: a key the program ignores
        }
        // The terminal went away, or SIGTERM/SIGHUP: no key will come, so
        // the run ends as at the end of a script.
        case TR_HANGUP: return BE_INPUT_END;
        default: return BE_NO_KEY;  // timeout; a break is taken by take_break
    }
}

void term_flush(CellBuffer& buf) { plat_term_flush(buf); }
void term_flush_input() {
    PcKey pk;
    while (plat_term_read(0, &pk) == TR_KEY) {
    }
}

}  // namespace

const ScrBackend SCR_TERMINAL_BACKEND = {term_next_key, term_flush, term_flush_input, plat_break_take,
                                         &PLAT_TERMINAL_TONE};

bool scr_terminal_open() {
    int os_errno = 0;
    return plat_term_open(&os_errno) == ERR_NONE;
}

void scr_terminal_close() { plat_term_close(); }
