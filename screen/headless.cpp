#include "headless.h"

#include <deque>

#include "keyscript.h"
#include "terminal.h"
#include "tone.h"

namespace {

struct Headless {
    std::deque<KeyCode> keys;
    std::vector<HeadlessTone> tones;
    uint32_t clock = 0;
    uint32_t tone_start = 0;
    int break_in = 0;  // keys until a Ctrl-Break, 0 = none
    bool break_now = false;
    int flushes = 0;
};
Headless g_hl;

}  // namespace

int hl_next_key(int timeout_ms) {
    // The countdown drops by one per call, polls included. With break_in at 2 the next call reads
    // as usual and the one after gives BE_NO_KEY, leaving the queue as it was.
    if (g_hl.break_in > 0 && --g_hl.break_in == 0) {
        g_hl.break_now = true;
        return BE_NO_KEY;
    }
    if (g_hl.keys.empty()) return BE_INPUT_END;
    // Only the front key is looked at, so an ordinary key holds back typeahead queued behind it
    // until a wait has taken it.
    const KeyCode k = g_hl.keys.front();
    // A poll (no wait) sees only what was typed while the program works;
    // the rest is typed when the program waits for it.
    if (timeout_ms == 0 && !ks_is_typeahead(k)) return BE_NO_KEY;
    g_hl.keys.pop_front();
    return ks_key_of(k);
}

namespace {
void hl_flush(CellBuffer& b) {
    for (bool& d : b.row_dirty) d = false;
    g_hl.flushes++;
}
void hl_flush_input() {}
bool hl_take_break() {
    // Taking the break clears it, so one break is reported once.
    bool b = g_hl.break_now;
    g_hl.break_now = false;
    return b;
}

// Tones are recorded; the clock moves one tick per poll, so waits end at
// once in real time and still count their ticks.
void hl_start_tone(int hz) {
    g_hl.tones.push_back({hz, 0});
    g_hl.tone_start = g_hl.clock;
}
void hl_stop_tone() {
    // ticks stays 0 until the stop: a tone started at clock 5 and stopped at 8 is logged with 3.
    if (!g_hl.tones.empty()) g_hl.tones.back().ticks = (int)(g_hl.clock - g_hl.tone_start);
}
uint32_t hl_ticks() { return g_hl.clock; }
void hl_pause() { g_hl.clock = (g_hl.clock + 1) % PLAT_TICKS_PER_DAY; }

const ToneDevice HL_TONE = {hl_start_tone, hl_stop_tone, hl_ticks, hl_pause};
const ScrBackend HL_BACKEND = {hl_next_key, hl_flush, hl_flush_input, hl_take_break, &HL_TONE};

}  // namespace

void hl_install() {
    g_hl = Headless{};
    scr_set_backend(&HL_BACKEND);
}
void hl_push_key(KeyCode k) { g_hl.keys.push_back(k); }
void hl_push_typeahead(KeyCode k) { g_hl.keys.push_back((KeyCode)(k | KS_TYPEAHEAD)); }
void hl_push_keys(const std::vector<KeyCode>& keys) {
    for (KeyCode k : keys) g_hl.keys.push_back(k);
}
size_t hl_keys_left() { return g_hl.keys.size(); }
void hl_break_before_key(int n) { g_hl.break_in = n; }
const std::vector<HeadlessTone>& hl_tones() { return g_hl.tones; }
void hl_clear_tones() { g_hl.tones.clear(); }
int hl_flushes() { return g_hl.flushes; }

std::string scr_row_text(const CellBuffer& b, int row) {
    std::string out;
    if (row < 1 || row > SCR_ROWS) return out;
    for (int c = 0; c < SCR_COLS; c++) out += plat_cp437_utf8(b.cell[row - 1][c].ch);
    return out;
}

std::string scr_screen_text(const CellBuffer& b) {
    std::string out;
    for (int r = 1; r <= SCR_ROWS; r++) {
        out += scr_row_text(b, r);
        out += '\n';
    }
    return out;
}
