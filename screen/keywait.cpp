// The one key wait; every other way of reading the keyboard calls it.
#include "keywait.h"

#include <algorithm>
#include <chrono>

#include "errors.h"
#include "screen.h"
#include "screen_int.h"
#include "stop.h"
#include "sysinfo.h"

namespace {

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

KeyCode translated(KeyCode k) {
    for (const auto& m : G_ENG.key_map)
        if (m.first == k) return m.second;
    return k;
}

// A Ctrl-Break noted by the back end, taken as the flags say. True when
// there was one.
bool take_break(unsigned flags) {
    if (!(flags & (NK_BREAK_DIALOG | NK_BREAK_RETURN))) return false;
    const ScrBackend* be = G_ENG.be;
    if (!be || !be->take_break || !be->take_break()) return false;
    if (flags & NK_BREAK_RETURN) return true;
    // The keyboard buffer is emptied, then the dialog shown.
    G_ENG.typeahead.clear();
    if (be->flush_input) be->flush_input();
    rt_stop("Ctrl-Break");
    return true;
}

// Polls come once per record a report reads: the cheap clock, which moves
// in steps of a few milliseconds, is plenty for a screen due every 100 ms.
void send_screen_if_due() {
    if (G_ENG.screen_changed || plat_coarse_ms() - G_ENG.screen_sent_ms >= SCREEN_SEND_MS) scr_flush();
}

KeyCode input_end() {
    G_ENG.input_ended = true;
    if (G_ENG.input_end_handler && !G_LASTERROR.fatal_in_progress) G_ENG.input_end_handler();
    return KEY_INPUT_END;
}

// The slice a wait gives the back end, so that a break flagged by a signal
// is seen within it.
constexpr int WAIT_SLICE_MS = 100;

}  // namespace

KeyCode next_key(int timeout_ms, unsigned flags) {
    const bool poll = timeout_ms == NK_NO_WAIT;
    const int64_t deadline = timeout_ms > 0 ? now_ms() + timeout_ms : -1;
    for (;;) {
        if (take_break(flags)) {
            if (flags & NK_BREAK_RETURN) return KEY_BREAK;
            continue;
        }
        if (!(flags & NK_KEEP) && !G_ENG.typeahead.empty()) {
            const KeyCode k = G_ENG.typeahead.front();
            G_ENG.typeahead.pop_front();
            return translated(k);
        }
        const ScrBackend* be = G_ENG.be;
        if (!be || !be->next_key) G_ENG.input_ended = true;
        if (G_ENG.input_ended) return poll ? 0 : KEY_INPUT_END;
        if (poll)
            send_screen_if_due();
        else
            scr_flush();
        int wait = poll ? 0 : WAIT_SLICE_MS;
        if (deadline >= 0) wait = (int)std::max<int64_t>(0, std::min<int64_t>(wait, deadline - now_ms()));
        const int k = be->next_key(wait);
        if (k == BE_INPUT_END) return poll ? 0 : input_end();
        if (k > 0 && k < KEY_BREAK) {
            if (!(flags & NK_KEEP)) return translated((KeyCode)k);
            G_ENG.typeahead.push_back((KeyCode)k);
        }
        if (poll) {
            // The read may itself have brought the break.
            if (take_break(flags) && (flags & NK_BREAK_RETURN)) return KEY_BREAK;
            return 0;
        }
        if (deadline >= 0 && now_ms() >= deadline) return 0;
    }
}

// ---------------------------------------------------------------- the waits of screen.h

KeyCode scr_get_key() { return next_key(NK_FOREVER, NK_BREAK_DIALOG); }

KeyCode scr_key_waiting() { return next_key(NK_NO_WAIT, 0); }

void scr_poll_break() { next_key(NK_NO_WAIT, NK_BREAK_DIALOG | NK_KEEP); }

KeyCode eng_raw_key(bool* got_break) {
    const KeyCode k = next_key(NK_FOREVER, NK_BREAK_RETURN);
    *got_break = k == KEY_BREAK;
    return *got_break ? 0 : k;
}

void scr_translate_key(KeyCode from, KeyCode to) {
    for (auto& m : G_ENG.key_map)
        if (m.first == from) {
            m.second = to;
            return;
        }
    G_ENG.key_map.emplace_back(from, to);
}

KeyCode scr_ask() {
    OpenScreen* s = eng_top();
    std::string topic = G_ENG.help_topic;
    if (s && s->def->help && *s->def->help) topic = s->def->help;
    KeyCode k;
    for (;;) {
        k = scr_get_key();
        if ((k == F1_KEY || k == SHIFT_F_BASE + 1) && !topic.empty()) {
            help_show(topic);
            continue;
        }
        break;
    }
    if (s) s->last_key = k;
    return k;
}
