#include "term_backend.h"

#include "terminal.h"

namespace {

// One paste sounds the error tone at most once, whatever of it is refused:
// a tone per character would hold the keyboard for seconds.
struct Paste {
    bool toned = false;  // the tone of this paste has sounded
    bool cut = false;    // the rest of it is dropped
};
Paste g_paste;
bool g_key_pasted = false;  // the key last handed on came from a paste

void paste_tone() {
    if (g_paste.toned) return;
    g_paste.toned = true;
    const ToneDevice* t = plat_tone_device();
    if (t && t->start_tone) t->start_tone(ERROR_TONE_HZ);
    if (t && t->stop_tone) t->stop_tone();
}

// A paste outside a text field would choose menu items and answer
// questions, and what a field cannot take would spill into the next one:
// both are dropped.
bool refuse_paste(const PcKey& pk) {
    g_key_pasted = pk.pasted;
    if (!pk.pasted) return false;
    if (pk.paste_start) g_paste = Paste{};
    if (!g_paste.cut && scr_text_field_waits()) return false;
    paste_tone();
    return true;
}

int term_next_key(int timeout_ms) {
    PcKey pk;
    switch (plat_term_read(timeout_ms, &pk)) {
        case TR_KEY: {
            if (refuse_paste(pk)) return BE_NO_KEY;
            KeyCode k = key_translate(pk.scan, pk.ch, pk.state);
            return k ? (int)k : (int)BE_NO_KEY;  // 0: a key the program ignores
        }
        // The terminal went away, or SIGTERM/SIGHUP: no key will come, so
        // the run ends as at the end of a script.
        case TR_HANGUP:
            return BE_INPUT_END;
        default:
            return BE_NO_KEY;  // timeout; a break is taken by take_break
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

bool scr_key_pasted() { return g_key_pasted; }

void scr_paste_cut(bool tone) {
    if (!g_key_pasted) return;
    g_paste.cut = true;
    if (tone) paste_tone();
}

bool scr_terminal_open() {
    int os_errno = 0;
    return plat_term_open(&os_errno) == ERR_NONE;
}

void scr_terminal_close() { plat_term_close(); }
