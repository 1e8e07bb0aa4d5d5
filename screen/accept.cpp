// The accept loop: field after field of the topmost screen until a key
// ends the accept (the editors themselves are in editors.cpp).
#include <algorithm>

#include "editors_int.h"
#include "field_pic.h"
#include "screen.h"
#include "screen_int.h"

namespace {

bool is_alerted(const OpenScreen& s, KeyCode k) {
    for (auto& a : s.alerts)
        if (k >= a.first && k <= a.second) return true;
    return false;
}

}  // namespace

// Takes the most specific help topic there is: the item's own, then the screen's, then the
// engine-wide one. An empty string counts as none, and a menu item's own topic is passed over.
std::string topic_for(const OpenScreen& s, const ScrItem& it) {
    if (it.kind != IT_MENU_ITEM && it.help && *it.help) return it.help;
    if (s.def->help && *s.def->help) return s.def->help;
    return G_ENG.help_topic;
}

// While a topic exists, the help keys are used up here and the wait starts again; without one they
// come back like other keys and may be alerts. End of input returns at once, with alerted false.
KeyCode edit_key(const OpenScreen& s, const std::string& topic, bool* alerted) {
    *alerted = false;
    for (;;) {
        KeyCode k = scr_get_key();
        if (k == KEY_INPUT_END) return k;
        if ((k == F1_KEY || k == SHIFT_F1_KEY) && !topic.empty()) {
            help_show(topic);
            continue;
        }
        *alerted = is_alerted(s, k);
        return k;
    }
}

namespace {

Outcome edit_field(OpenScreen& s, int f, KeyCode came_by) {
    int item = s.field_item[(size_t)(f - 1)];
    const ScrItem& it = eng_item(s, item);
    G_ENG.current_topic = topic_for(s, it);
    switch (it.kind) {
        case IT_BAR:
            return eng_edit_bar(s, item);
        case IT_MENU:
            return eng_edit_menu(s, f, item);
        default:
            break;
    }
    if (it.opts & EO_PAUSE) return eng_edit_pause(s, item);
    int g = eng_group_of(s, item);
    int rep = g >= 0 ? eng_group_index(s, g) : 1;
    if (fp_width(it.pic, it.width) <= 0 || it.pic == nullptr) {
        // A field of no width completes as soon as it is reached.
        int row, col;
        eng_item_pos(s, item, rep, &row, &col);
        eng_note_position(row, col, 0);
        // No key was read, so the key that led back here is passed on, or 0 when the accept began
        // on this field.
        return Outcome{OUT_FORWARD, came_by};
    }
    if (fp_is_number(it.pic)) return eng_edit_number(s, f, item, rep);
    if (fp_is_date(it.pic)) return eng_edit_date(s, f, item, rep);
    return eng_edit_text(s, f, item, rep);
}

}  // namespace

// Returns after one field is finished; only a step back to an earlier field stays in the loop.
// next_field is both the result and the place where the next call starts.
void eng_accept(OpenScreen& s) {
    int n = (int)s.field_item.size();
    if (n == 0) {
        s.last_field = 0;
        s.last_key = scr_get_key();
        return;
    }
    if (G_ENG.input_ended) {
        s.last_key = KEY_INPUT_END;
        return;
    }
    // Fields count from 1: a next_field of 0 starts at the first, one past n at the last.
    int f = std::clamp(s.next_field, 1, n);
    KeyCode came_by = 0;
    for (;;) {
        Outcome o = edit_field(s, f, came_by);
        ItemKind kind = eng_item(s, s.field_item[(size_t)(f - 1)]).kind;
        // On field 1 a step back ends the accept instead, and next_field stays 1.
        if (o.kind == OUT_BACK && f > 1) {
            came_by = o.key;
            f--;
            continue;
        }
        s.last_field = f;
        s.last_key = o.key;
        // Lists and menus are where the user stays; entry fields move on.
        if (o.kind == OUT_FORWARD && kind == IT_ENTRY)
            s.next_field = f < n ? f + 1 : 1;
        else
            s.next_field = f;
        return;
    }
}
