/*
 * Adapts the platform's terminal calls to the function table the screen engine works through. Raw
 * keys are translated on the way in, and timeouts, breaks and hangups become BE_ codes. The
 * terminal is opened and closed by separate calls, outside the table.
 */
#include "term_backend.h"

#include <cstdio>
#include <cstring>

#include "keys.h"
#include "screen.h"
#include "terminal.h"
#include "tone.h"

namespace {

// term_next_key hands k.state to key_translate unconverted, so differing bits would misread Shift,
// Ctrl or Alt.
static_assert((unsigned)PK_SHIFT == (unsigned)KS_SHIFT && (unsigned)PK_CTRL == (unsigned)KS_CTRL &&
                  (unsigned)PK_ALT == (unsigned)KS_ALT,
              "the terminal and the screen engine must agree on the keyboard state bits");

int term_next_key(int timeout_ms) {
    for (;;) {
        PcKey k;
        switch (plat_term_read(timeout_ms, &k)) {
        case TR_KEY: {
            const KeyCode code = key_translate(k.scan, k.ch, k.state);
            // Keys the program gives no code are dropped; a bounded wait
            // reports that nothing came rather than waiting on.
            if (code != NO_KEY) return code;
            // This can come before the time is up: with 500 ms allowed, a dropped key after 100 ms
            // returns at once. A negative timeout reads again.
            if (timeout_ms >= 0) return BE_NO_KEY;
            break;
        }
        case TR_TIMEOUT:
            return BE_NO_KEY;
        case TR_BREAK:
            // The flag is up; the engine takes it through take_break.
            return BE_NO_KEY;
        case TR_HANGUP:
            return BE_INPUT_END;
        }
    }
}

void term_flush(CellBuffer& buf) { plat_term_flush(buf); }

void term_flush_input() {
    PcKey k;
    // A zero timeout takes only what is already waiting; the first result that is not a key ends
    // the loop.
    while (plat_term_read(0, &k) == TR_KEY) {
    }
}

bool term_take_break() { return plat_break_take(); }

}  // namespace

const ScrBackend TERM_BACKEND = {
    .next_key = term_next_key,
    .flush = term_flush,
    .flush_input = term_flush_input,
    .take_break = term_take_break,
    .tone = &PLAT_TERMINAL_TONE,
};

bool term_backend_start() {
    int os_errno = 0;
    if (plat_term_open(&os_errno) != ERR_NONE) {
        std::fprintf(stderr, "cashwright: no terminal (%s); use --headless with --keys to run without one\n",
                     std::strerror(os_errno));
        return false;
    }
    return true;
}

void term_backend_stop() { plat_term_close(); }
