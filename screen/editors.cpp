// The field editors: text, number (calculator style), date, selection
// bar, menu and the pause field. Each edits one field until a key ends it
// and says how it ended; the accept loop (accept.cpp) decides what follows.
#include <algorithm>
#include <cstring>

#include "editors_int.h"
#include "field_pic.h"
#include "fixstr.h"
#include "screen.h"
#include "screen_int.h"
#include "tones.h"

namespace {

// A text field waits for its next key: pasted text may go there.
bool g_text_field_waits = false;

// An empty string counts as blank too, since the search finds nothing in it either.
bool is_blank(const std::string& t) { return t.find_first_not_of(' ') == std::string::npos; }

// A character the field cannot take: typed, the error tone; pasted, the
// paste is cut there with one tone for all of it.
void refuse_char() {
    if (scr_key_pasted())
        scr_paste_cut(true);
    else
        BEEP();
}

// ---------------------------------------------------------------- text

struct TextEd {
    // text always holds exactly the field's length, padded with blanks, so the editor can index
    // any position below that length. orig is the text on entry, which Esc brings back.
    std::string text, orig;
    // pos runs from 0 to the field's length, the last meaning just past the final character. off
    // is the first character shown and w the number of columns shown.
    int pos = 0, off = 0, w = 1;
    // Decides what Esc does: undo when set, leave the field when not.
    bool changed = false;
};

// Scrolls the view just far enough to hold the cursor, then draws it. With w 10, a length of 30
// and pos 12, off goes from 0 to 3 and the cursor stands in the last column. At pos 30 off stops
// at 20, and the cursor is held in the last column instead of standing outside the field.
void text_draw(const OpenScreen& s, int item, int rep, TextEd& e) {
    int len = (int)e.text.size();
    if (e.pos < e.off) e.off = e.pos;
    if (e.pos > e.off + e.w - 1) e.off = std::min(e.pos - e.w + 1, std::max(0, len - e.w));
    std::string vis = e.text.substr((size_t)std::min(e.off, len));
    vis = str_pad(vis, (size_t)e.w);
    eng_draw_field_text(s, item, rep, vis, eng_hilite_attr(s, item));
    int row, col;
    eng_item_pos(s, item, rep, &row, &col);
    scr_set_cursor(row, col + std::min(e.pos - e.off, e.w - 1));
}

}  // namespace

// Works on a copy of the value, one key per turn of the loop. The variable is written only when
// finish() ends the edit forward, so every other ending leaves it as it was.
Outcome eng_edit_text(OpenScreen& s, int f, int item, int rep) {
    const ScrItem& it = eng_item(s, item);
    const BoundVar* v = eng_var(s, it.var);
    TextEd e;
    e.w = std::max(1, fp_width(it.pic, it.width));
    // The length can exceed the shown width, in which case text_draw() scrolls. Without a variable
    // the field is just as long as it is wide.
    int len = v ? var_text_length(*v, e.w) : e.w;
    // Fields are numbered from 1. The slot holds what was typed when an alerted key broke off the
    // edit; if it is not empty, the edit resumes from it and not from the variable.
    std::string& pend = s.pending[(size_t)(f - 1)];
    std::string start = !pend.empty() ? pend : (v ? var_get_text(*v) : std::string());
    // A number fetched from the variable is trimmed so that it starts at the cursor's first
    // position. Pending text keeps its blanks, because they are where the user left them.
    e.text = str_pad(v && var_is_numeric(*v) && pend.empty() ? std::string(str_trim(start)) : start, (size_t)len);
    e.orig = e.text;
    // The mode belongs to the engine, not to the field, so a mode set here stays in force in later
    // fields until an option or the Ins key changes it.
    if (it.opts & EO_INSERT) G_ENG.insert_mode = true;
    if (it.opts & EO_OVERWRITE) G_ENG.insert_mode = false;
    const bool upper = it.opts & EO_UPPER, immediate = it.opts & EO_IMMEDIATE;
    const bool numeric = v && var_is_numeric(*v);
    std::string topic = topic_for(s, it);

    // Each way out of the loop passes through here. An alerted key keeps the typed text as pending
    // and leaves the variable alone; going forward stores the text through the picture; going back
    // or the end of input drops it.
    auto finish = [&](OutcomeKind kind, KeyCode k) {
        scr_set_cursor();
        if (kind == OUT_ALERTED) {
            pend = e.text;
        } else {
            pend.clear();
        }
        // The store comes before the redraw below, so that the redraw finds the new value.
        if (kind == OUT_FORWARD && v) fp_read(it.pic, e.text, *v);
        // The half-typed text stays visible, from its first character and in the normal colour,
        // since the variable does not hold it yet.
        if (kind == OUT_ALERTED)
            eng_draw_field_text(s, item, rep, str_pad(e.text.substr(0, (size_t)e.w), (size_t)e.w),
                                eng_item_attr(s, item));
        else
            eng_draw_item_value(s, item);
        return Outcome{kind, k};
    };
    // Moves one position right. With a length of 5, the step from 4 to 5 returns true in an
    // immediate field; a further step only sounds the tone.
    auto right = [&]() -> bool {  // true when an immediate field completes
        if (e.pos >= len) {
            BEEP();
            return false;
        }
        e.pos++;
        return immediate && e.pos >= len;
    };

    for (;;) {
        text_draw(s, item, rep, e);
        bool alerted;
        // The flag is up only while the wait lasts and is lowered before the key is acted on, so
        // scr_text_field_waits() is true for no other kind of field.
        g_text_field_waits = true;
        KeyCode k = edit_key(s, topic, &alerted);
        g_text_field_waits = false;
        if (k == KEY_INPUT_END) return finish(OUT_ENDED, k);
        if (alerted) return finish(OUT_ALERTED, k);
        // Whatever becomes a character here never reaches the switch below. So the grey plus and
        // minus type their signs in a text field, while in a number field they end it.
        KeyCode ch = 0;
        if (k >= 1 && k <= 255) ch = k;
        if (k == GREY_PLUS_KEY) ch = '+';
        if (k == GREY_MINUS_KEY) ch = '-';
        if (k == SHIFT_SPACE_KEY) ch = ' ';
        if (ch) {
            if (upper && ch >= 'a' && ch <= 'z') ch = (KeyCode)(ch - 'a' + 'A');
            // The letters e and E pass, as an exponent needs them. A blank and a plus sign do not,
            // so the grey plus is refused in a numeric field.
            if (numeric && !((ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == 'e' || ch == 'E')) {
                refuse_char();
                continue;
            }
            if (e.pos >= len) {
                refuse_char();
                continue;
            }
            if (G_ENG.insert_mode) {
                // Inserting needs a blank in the last position to give up; otherwise the character
                // is refused rather than pushing the last one off the end. In a field of 5, X
                // typed at position 1 of "ABC  " gives "AXBC ".
                if (e.text[(size_t)len - 1] != ' ') {
                    refuse_char();
                    continue;
                }
                e.text.insert((size_t)e.pos, 1, (char)ch);
                e.text.resize((size_t)len);
            } else {
                e.text[(size_t)e.pos] = (char)ch;
            }
            e.changed = true;
            if (right()) {
                scr_paste_cut(false);  // what a paste has left stays out of the next field
                return finish(OUT_FORWARD, k);
            }
            continue;
        }
        switch (k) {
            case RIGHT_KEY:
                if (right()) return finish(OUT_FORWARD, k);
                break;
            case LEFT_KEY:
                if (e.pos == 0)
                    BEEP();
                else
                    e.pos--;
                break;
            case HOME_KEY:
                // The first press goes to the left edge of the view, a second to the start of the
                // text. With off 3 and pos 7 the cursor goes to 3, then to 0.
                e.pos = e.pos == e.off ? 0 : e.off;
                break;
            case END_KEY: {
                // lnb is the position just after the last nonblank character. If that is out of
                // view, the first press stops at the right edge and the next goes on to it. With w
                // 10, off 0 and 25 characters of text, End goes from 2 to 9, then to 25.
                int lnb = (int)str_trim_right(e.text).size();
                int last_vis = std::min(e.off + e.w - 1, len);
                bool in_view = lnb >= e.off && lnb <= e.off + e.w - 1;
                e.pos = (in_view || e.pos == last_vis) ? lnb : last_vis;
                break;
            }
            case TAB_KEY: {
                if (e.pos >= len) {
                    BEEP();
                    break;
                }
                // Tab stops lie every 8 positions: 3 goes to 8, and 8 to 16. A stop at or past the
                // end becomes the end itself, which completes an immediate field just as typing
                // its last character does.
                int next = (e.pos / 8 + 1) * 8;
                if (next >= len) {
                    if (immediate) {
                        e.pos = len;
                        return finish(OUT_FORWARD, k);
                    }
                    next = len;
                }
                e.pos = next;
                break;
            }
            // Goes to the nearest stop before the cursor: from 17 to 16, from 16 to 8, and from
            // anywhere below 8 to 0.
            case SHIFT_TAB_KEY:
                if (e.pos == 0)
                    BEEP();
                else
                    e.pos = e.pos < 8 ? 0 : ((e.pos - 1) / 8) * 8;
                break;
            case BS_KEY:
                if (e.pos == 0) break;
                // Insert mode closes the gap and adds a blank at the end to keep the length;
                // overwrite mode blanks the character and leaves the rest in place.
                if (G_ENG.insert_mode) {
                    e.text.erase((size_t)e.pos - 1, 1);
                    e.text.push_back(' ');
                } else {
                    e.text[(size_t)e.pos - 1] = ' ';
                }
                e.pos--;
                e.changed = true;
                break;
            case DEL_KEY:
                if (e.pos >= len) {
                    BEEP();
                    break;
                }
                // Closes the gap in both modes, unlike Backspace.
                e.text.erase((size_t)e.pos, 1);
                e.text.push_back(' ');
                e.changed = true;
                break;
            case GREY_STAR_KEY:
                // Opens one blank at the cursor in either mode without moving it. As with a typed
                // insert, the last position must be blank, or a character would be lost.
                if (e.pos >= len || e.text[(size_t)len - 1] != ' ') {
                    BEEP();
                    break;
                }
                e.text.insert((size_t)e.pos, 1, ' ');
                e.text.resize((size_t)len);
                e.changed = true;
                break;
            case CTRL_HOME_KEY:
                e.text.assign((size_t)len, ' ');
                e.pos = 0;
                e.changed = true;
                break;
            case CTRL_END_KEY:
                for (int i = e.pos; i < len; i++) e.text[(size_t)i] = ' ';
                e.changed = true;
                break;
            case CTRL_BACKSLASH_KEY: {
                // Switching the case is refused in an upper-case field, where it could only bring
                // in a small letter. Elsewhere it steps on like a typed character, and so can
                // complete an immediate field.
                if (upper || e.pos >= len) {
                    BEEP();
                    break;
                }
                char& c = e.text[(size_t)e.pos];
                if (c >= 'a' && c <= 'z')
                    c = (char)(c - 'a' + 'A');
                else if (c >= 'A' && c <= 'Z')
                    c = (char)(c - 'A' + 'a');
                e.changed = true;
                if (right()) return finish(OUT_FORWARD, k);
                break;
            }
            case INS_KEY:
                G_ENG.insert_mode = !G_ENG.insert_mode;
                break;
            case ENTER_KEY:
            case DOWN_KEY:
            case CTRL_ENTER_KEY:
            case CTRL_BASE + 'F':
            case CTRL_BASE + 'P':
            case CTRL_BASE + 'S':
            case CTRL_BASE + 'U':
            case CTRL_BASE + 'X':
                // A required field that is blank cannot be left forward by these keys; the keys
                // that go back are not held up by this test.
                if ((it.opts & EO_REQUIRED) && is_blank(e.text)) {
                    BEEP();
                    break;
                }
                return finish(OUT_FORWARD, k);
            case ESC_KEY:
                // The first Esc undoes the edit and stays; one pressed with nothing changed
                // leaves. If the edit began from pending text, that text is what comes back.
                if (e.changed) {
                    e.text = e.orig;
                    e.pos = 0;
                    e.changed = false;
                    break;
                }
                return finish(OUT_BACK, k);
            case UP_KEY:
            case CTRL_ESC_KEY:
            case CTRL_Q_KEY:
                // These leave at once, without the undo step Esc takes first.
                e.text = e.orig;
                return finish(OUT_BACK, k);
            default:
                BEEP();
                break;
        }
    }
}

namespace {

// ---------------------------------------------------------------- number

struct NumEd {
    // The digits are kept apart from the picture's text: d[i] shows at column dpos[i], integer
    // digits first, then the decimal places. For "#,###.##" dpos is 0, 2, 3, 4, 6, 7.
    const Picture* L = nullptr;
    std::vector<int> dpos;  // text positions of the digits, left to right
    std::vector<int> d;     // digits
    bool neg = false;
    bool calc = true;  // calculator style, else position by position
    // Runs from 0 to the number of digits; that last value means just after the final digit, where
    // there is nothing to overwrite.
    int ci = 0;        // position by position: digit under the cursor
    bool typed = false;
    // The old number is wiped once, by the first digit typed in calculator style; this marks that
    // it has happened.
    bool cleared = false;
    bool sign_typed = false;  // a sign typed before the first digit survives the clear
};

// Reads all the digits as one whole number of the smallest unit: 1, 2, 3, 4 with two places make
// 1234 units, which is 12.34. A minus sign on all zeros gives plain zero.
Dec num_value(const NumEd& e) {
    int64_t u = 0;
    for (int x : e.d) u = u * 10 + x;
    return dec_make(e.neg ? -u : u, e.L->places);
}

// Brings the value to the picture's places, then fills the digits from the right, so leading
// positions become zeros.
void num_load(NumEd& e, Dec v) {
    Dec r = dec_rescale(v, e.L->places);
    e.neg = r.units < 0;
    // The most negative 64-bit number has no positive counterpart, so one is added before negating
    // and again after, unsigned. For -1234 this is 1233 + 1 = 1234.
    uint64_t mag = e.neg ? (uint64_t)(-(r.units + 1)) + 1 : (uint64_t)r.units;
    for (int i = (int)e.d.size() - 1; i >= 0; i--) {
        e.d[(size_t)i] = (int)(mag % 10);
        mag /= 10;
    }
}

// Index of the units digit, where calculator style types and where its cursor stands: 3 for
// "#,###.##".
int num_units(const NumEd& e) { return e.L->int_digits - 1; }

// The groups of digit positions (between commas and the point): first digit index.
std::vector<int> num_groups(const NumEd& e) {
    // A new group starts wherever two digits are not in neighbouring columns. For "#,###.##" the
    // result is 0, 1 and 4.
    std::vector<int> g;
    for (size_t i = 0; i < e.dpos.size(); i++)
        if (i == 0 || e.dpos[i] != e.dpos[i - 1] + 1) g.push_back((int)i);
    return g;
}

}  // namespace

// Typing starts in calculator style, where digits enter at the units place and push the earlier
// ones left; a cursor key or a literal of the picture switches to overwriting single digits. In
// "#,###.##" the keys 1, 2, point, 5 give 12.50: the point moves to the first decimal, and 5
// overwrites it.
Outcome eng_edit_number(OpenScreen& s, int f, int item, int rep) {
    const ScrItem& it = eng_item(s, item);
    const BoundVar* v = eng_var(s, it.var);
    NumEd e;
    e.L = it.pic;
    for (int i = 0; e.L->row[i]; i++)
        if (e.L->row[i] == '#') e.dpos.push_back(i);
    e.d.assign(e.dpos.size(), 0);
    std::string& pend = s.pending[(size_t)(f - 1)];
    Dec start = !pend.empty() ? fp_read_number(it.pic, pend) : (v ? var_get_dec(*v) : Dec{});
    // Taken from the variable even when the edit resumes from pending text, so Esc and Up go back
    // to the stored value, not to the interrupted entry.
    Dec orig = v ? var_get_dec(*v) : Dec{};
    num_load(e, start);
    const int nd = (int)e.d.size(), ni = e.L->int_digits, np = e.L->places;
    const bool immediate = it.opts & EO_IMMEDIATE;
    std::string topic = topic_for(s, it);

    // Built anew from the digits each time, so what is shown, kept as pending and stored is the
    // same text.
    auto text = [&]() { return fp_format_dec(it.pic, 0, num_value(e)); };
    auto finish = [&](OutcomeKind kind, KeyCode k) {
        scr_set_cursor();
        // Marks the field as edited only if something was typed and the entry was not given up;
        // going back leaves the mark as it stands.
        if (e.typed && (kind == OUT_FORWARD || kind == OUT_ALERTED)) s.edited[(size_t)(f - 1)] = 1;
        if (kind == OUT_ALERTED) {
            pend = text();
            eng_draw_field_text(s, item, rep, pend, eng_item_attr(s, item));
            return Outcome{kind, k};
        }
        pend.clear();
        if (kind == OUT_FORWARD && v) fp_read(it.pic, text(), *v);
        eng_draw_item_value(s, item);
        return Outcome{kind, k};
    };
    // Also arms the first-digit wipe again, so typing after an Esc starts a new number.
    auto restore = [&]() {
        num_load(e, orig);
        e.calc = true;
        e.typed = false;
        e.cleared = false;
        e.sign_typed = false;
    };
    // Turns calculator style off. The position after the last digit is allowed, so that Backspace
    // can reach that digit.
    auto to_pos = [&](int ci) {
        e.calc = false;
        e.ci = std::clamp(ci, 0, nd);  // nd: just after the last digit
    };

    for (;;) {
        eng_draw_field_text(s, item, rep, text(), eng_hilite_attr(s, item));
        int row, col;
        eng_item_pos(s, item, rep, &row, &col);
        // In calculator style the cursor rests on the units digit however many digits have been
        // typed. After the last digit it stands one column further, held inside the picture by the
        // limit below.
        int cpos =
            e.calc ? e.dpos[(size_t)num_units(e)] : (e.ci < nd ? e.dpos[(size_t)e.ci] : e.dpos[(size_t)nd - 1] + 1);
        scr_set_cursor(row, col + std::min(cpos, (int)e.L->width - 1));
        bool alerted;
        KeyCode k = edit_key(s, topic, &alerted);
        if (k == KEY_INPUT_END) return finish(OUT_ENDED, k);
        if (alerted) return finish(OUT_ALERTED, k);
        if ((k >= '0' && k <= '9') || k == ' ') {
            // A blank counts as the digit zero.
            int dig = k == ' ' ? 0 : k - '0';
            e.typed = true;
            if (e.calc) {
                if (!e.cleared) {
                    // "-12" is minus twelve: the clear takes the old digits,
                    // not a sign the user has just typed.
                    std::fill(e.d.begin(), e.d.end(), 0);
                    if (!e.sign_typed) e.neg = false;
                    e.cleared = true;
                }
                if (e.d[0] != 0) {
                    // The integer positions are full: a further digit is
                    // one the picture cannot hold, never a cent.
                    BEEP();
                    continue;
                }
                // Only the integer digits shift: 0012.00 and a 3 give 0123.00. The decimals are
                // reached by the point or the cursor keys.
                for (int i = 0; i < ni - 1; i++) e.d[(size_t)i] = e.d[(size_t)i + 1];
                e.d[(size_t)ni - 1] = dig;
                // An immediate field without decimals is full once its first digit is not zero. In
                // "###" the keys 1, 2, 3 complete it on the 3, but 0, 1, 2 do not.
                if (immediate && np == 0 && e.d[0] != 0) return finish(OUT_FORWARD, k);
            } else if (e.ci >= nd) {
                BEEP();
            } else {
                // Overwrites the digit under the cursor and steps on; from the last digit this
                // leads to the position after it, where a further digit is refused.
                e.d[(size_t)e.ci++] = dig;
            }
            continue;
        }
        // The code must be at least 1 because strchr also finds the terminator of a string, which
        // would let 0 through. A comma or point that the picture lacks is not taken here.
        if (k >= 1 && k <= 255 && std::strchr(",.", (int)k) && std::strchr(e.L->row, (int)k)) {
            // A literal of the picture: to the digit just after its next place.
            int from = e.dpos[(size_t)std::min(e.calc ? num_units(e) : e.ci, nd - 1)];
            const char* p = std::strchr(e.L->row + from, (int)k);
            if (!p) p = std::strchr(e.L->row, (int)k);
            int at = (int)(p - e.L->row);
            int target = -1;
            for (int i = 0; i < nd; i++)
                if (e.dpos[(size_t)i] > at) {
                    target = i;
                    break;
                }
            if (target < 0) {
                BEEP();
                continue;
            }
            to_pos(target);
            continue;
        }
        // Each press flips the sign, so a second one undoes the first. With a picture that has no
        // sign, the key falls through to the switch.
        if ((k == '-' || k == '(') && e.L->sign != PIC_SIGN_NONE) {
            e.neg = !e.neg;
            e.typed = true;
            e.sign_typed = true;
            continue;
        }
        switch (k) {
            case BS_KEY:
                e.typed = true;
                // Calculator style drops the units digit and shifts the other integer digits
                // right, leaving the decimals: 0123.50 becomes 0012.50. Otherwise the digit before
                // the cursor becomes zero.
                if (e.calc) {
                    for (int i = ni - 1; i > 0; i--) e.d[(size_t)i] = e.d[(size_t)i - 1];
                    e.d[0] = 0;
                } else if (e.ci > 0) {
                    e.ci--;
                    e.d[(size_t)e.ci] = 0;
                }
                break;
            case LEFT_KEY: {
                // A cursor key in calculator style starts from the units digit, where the cursor
                // is shown.
                int cur = e.calc ? num_units(e) : e.ci;
                if (cur == 0)
                    BEEP();
                else
                    to_pos(cur - 1);
                break;
            }
            case RIGHT_KEY: {
                int cur = e.calc ? num_units(e) : e.ci;
                if (cur >= nd)
                    BEEP();
                else
                    to_pos(cur + 1);
                break;
            }
            case END_KEY:
                to_pos(nd);
                break;
            case TAB_KEY:
            // Moves between groups and does not end the field. From the units of "#,###.##" Tab
            // goes to the first decimal and Shift-Tab to the hundreds; with no group further on,
            // the tone sounds.
            case SHIFT_TAB_KEY: {
                int cur = e.calc ? num_units(e) : e.ci;
                std::vector<int> g = num_groups(e);
                int target = -1;
                if (k == TAB_KEY) {
                    for (int x : g)
                        if (x > cur) {
                            target = x;
                            break;
                        }
                } else {
                    for (int i = (int)g.size() - 1; i >= 0; i--)
                        if (g[(size_t)i] < cur) {
                            target = g[(size_t)i];
                            break;
                        }
                }
                if (target < 0)
                    BEEP();
                else
                    to_pos(target);
                break;
            }
            // Switches between the two styles and keeps the digits as they are.
            case INS_KEY:
                if (e.calc)
                    to_pos(num_units(e));
                else
                    e.calc = true;
                break;
            case CTRL_HOME_KEY:
                std::fill(e.d.begin(), e.d.end(), 0);
                e.neg = false;
                e.calc = true;
                e.typed = true;
                break;
            case CTRL_END_KEY:
                // Zeroes from the cursor to the last decimal; in calculator style that begins at
                // the units digit.
                for (int i = e.calc ? num_units(e) : e.ci; i < nd; i++) e.d[(size_t)i] = 0;
                e.typed = true;
                break;
            case ENTER_KEY:
            case DOWN_KEY:
            case GREY_PLUS_KEY:
            case GREY_MINUS_KEY:
                // In a required number, zero counts as not filled in.
                if ((it.opts & EO_REQUIRED) && dec_is_zero(num_value(e))) {
                    BEEP();
                    break;
                }
                return finish(OUT_FORWARD, k);
            case UP_KEY:
                restore();
                return finish(OUT_BACK, k);
            case ESC_KEY:
                // As in a text field, the first Esc after typing undoes and stays. Moving the
                // cursor does not count as typing.
                if (!e.typed) {
                    restore();
                    return finish(OUT_BACK, k);
                }
                restore();
                break;
            default:
                BEEP();
                break;
        }
    }
}

namespace {

// ---------------------------------------------------------------- date

}  // namespace

// Edits the date as the eight characters of its picture, with a four-digit year kept beside them.
// The position, the position typed last and the two flags decide whether a digit replaces the
// whole date, overwrites one place or continues the year.
Outcome eng_edit_date(OpenScreen& s, int f, int item, int rep) {
    const ScrItem& it = eng_item(s, item);
    const BoundVar* v = eng_var(s, it.var);
    // Columns of the six digits in the text, which step over the slashes: digit 2, the first of
    // the day, is in column 3.
    static constexpr int DPOS[6] = {0, 1, 3, 4, 6, 7};
    std::string& pend = s.pending[(size_t)(f - 1)];
    std::string orig = v ? fp_format(&PIC_DATE, 8, *v) : "  /  /  ";
    std::string text = !pend.empty() ? pend : orig;
    // last_typed is the digit position filled last, or -1 when there is none or a move or edit
    // came since. It tells a digit that continues the year from one that overwrites.
    int ci = 0, last_typed = -1;
    bool typed = false, moved = false;
    // A year typed in full: its digits as typed since the year began, of
    // which the 8-character picture shows the last two. The text read back
    // then carries all four, so the year is never another one.
    std::string year;
    // "03/15/2024" shows as "03/15/24" with year "2024". The state is set as if the last digit had
    // just been typed, so the next digit neither wipes the date nor starts another year.
    if (text.size() == 10) {  // pending from an alerted key: month/day/yyyy
        year = text.substr(6);
        text = text.substr(0, 6) + year.substr(2);
        ci = 5;
        last_typed = 5;
        typed = true;
    }
    std::string topic = topic_for(s, it);
    // The text to interpret or keep: month and day with the full year once it has four digits,
    // otherwise what is shown.
    auto as_read = [&] { return year.size() == 4 ? text.substr(0, 6) + year : text; };

    auto finish = [&](OutcomeKind kind, KeyCode k) {
        scr_set_cursor();
        if (typed && (kind == OUT_FORWARD || kind == OUT_ALERTED)) s.edited[(size_t)(f - 1)] = 1;
        if (kind == OUT_ALERTED) {
            // The pending text carries all four digits of the year while the screen keeps to eight
            // characters; the ten-character case at entry takes it apart again.
            pend = as_read();
            eng_draw_field_text(s, item, rep, text, eng_item_attr(s, item));
            return Outcome{kind, k};
        }
        pend.clear();
        if (kind == OUT_FORWARD && v) fp_read(&PIC_DATE, as_read(), *v);
        eng_draw_item_value(s, item);
        return Outcome{kind, k};
    };

    // A date refused goes back to what the field held: the two digits the
    // picture showed of a refused year are not a year the user typed.
    auto refuse = [&] {
        BEEP();
        text = orig;
        year.clear();
        typed = moved = false;
        ci = 0;
        last_typed = -1;
    };

    for (;;) {
        eng_draw_field_text(s, item, rep, text, eng_hilite_attr(s, item));
        int row, col;
        eng_item_pos(s, item, rep, &row, &col);
        scr_set_cursor(row, col + DPOS[ci]);
        bool alerted;
        KeyCode k = edit_key(s, topic, &alerted);
        if (k == KEY_INPUT_END) return finish(OUT_ENDED, k);
        if (alerted) return finish(OUT_ALERTED, k);
        if ((k >= '0' && k <= '9') || k == ' ') {
            // A cursor move beforehand keeps the old date, so that a single digit of it can be
            // corrected.
            if (!typed && !moved) {
                // Typing from the start replaces the whole date.
                text = "  /  /  ";
                ci = 0;
            }
            typed = true;
            // The first year position starts a new year; a blank there starts none.
            if (ci == 4) {
                year = k == ' ' ? "" : std::string(1, (char)k);
            } else if (ci == 5 && last_typed == 5) {
                // Past the picture's last position only a four-digit year
                // goes on; anything else would silently become another year.
                if (k == ' ' || year.size() < 2 || year.size() >= 4) {
                    BEEP();
                    continue;
                }
                // The shown pair slides along the year. Typing 2, 0, 2, 4 shows "2 ", "20", "02"
                // and then "24", while year grows to "2024".
                year += (char)k;
                text[6] = year[year.size() - 2];
                text[7] = year[year.size() - 1];
                continue;
            } else if (ci == 5 && last_typed == 4 && !year.empty() && k != ' ') {
                year += (char)k;
            } else if (ci >= 4) {
                year.clear();  // a digit of the year typed over: the picture's two digits are the year
            }
            text[(size_t)DPOS[ci]] = (char)k;
            last_typed = ci;
            // The cursor stays on the last position, which lets further digits reach the year
            // branch above. An immediate field ends here with two year digits, unless it is
            // required and the date cannot be read.
            if (ci < 5) {
                ci++;
            } else if ((it.opts & EO_IMMEDIATE) && !((it.opts & EO_REQUIRED) && fp_read_date(text) == 0)) {
                return finish(OUT_FORWARD, k);  // the last digit position is full
            }
            continue;
        }
        if (k == '/' || k == '-' || k == '.') {
            // A separator ends the group typed last and moves to the next.
            int group = (last_typed >= 0 ? last_typed : ci) / 2 + 1;
            // Counting from the digit typed last, not from the cursor, keeps a separator after a
            // full group from skipping one. After "03" the cursor is already on the day, and a
            // slash leaves it there. After a lone 3 it moves from the second month digit to the
            // day.
            if (!typed || group > 2) {
                BEEP();
                continue;
            }
            ci = group * 2;
            // Makes the group before the cursor count as the one typed last, so a repeated
            // separator stays where it is.
            last_typed = ci - 1;
            continue;
        }
        // Any other key ends the typing of a year.
        const bool leaving = k == ENTER_KEY || k == DOWN_KEY || k == CTRL_ENTER_KEY || k == TAB_KEY ||
                             k == GREY_PLUS_KEY || k == GREY_MINUS_KEY || k == CTRL_BASE + 'F' ||
                             k == CTRL_BASE + 'P' || k == CTRL_BASE + 'S' || k == CTRL_BASE + 'U' ||
                             k == CTRL_BASE + 'X';
        // A three-digit year cannot be read: the tone, and typing goes on.
        if (leaving && year.size() == 3) {
            BEEP();
            continue;
        }
        // A full year with a month or day that gives no valid date is turned down here, before
        // anything is stored.
        if (leaving && year.size() == 4 && fp_read_date(as_read()) == 0) {
            refuse();
            continue;
        }
        // After a move or an edit a digit overwrites where the cursor is; a
        // year typed in full stays whole until one of its digits is edited.
        if (!leaving) last_typed = -1;
        switch (k) {
            case LEFT_KEY:
                if (ci == 0)
                    BEEP();
                else
                    ci--;
                // Set even when the cursor could not move: Left on the first digit still means
                // that the next digit overwrites it and leaves the rest of the date.
                moved = true;
                break;
            case RIGHT_KEY:
                if (ci == 5)
                    BEEP();
                else
                    ci++;
                moved = true;
                break;
            case HOME_KEY:
                ci = 0;
                moved = true;
                break;
            case END_KEY:
                ci = 5;
                moved = true;
                break;
            case BS_KEY:
                // Steps back over a slash to the digit before it: from the first day digit it
                // blanks the second digit of the month.
                if (ci > 0) {
                    ci--;
                    text[(size_t)DPOS[ci]] = ' ';
                    // With one shown digit gone, the four typed ones no longer match the text, so
                    // the year is dropped.
                    if (ci >= 4) year.clear();
                    typed = true;
                }
                break;
            case DEL_KEY:
                text[(size_t)DPOS[ci]] = ' ';
                if (ci >= 4) year.clear();
                typed = true;
                break;
            case CTRL_HOME_KEY:
                text = "  /  /  ";
                year.clear();
                ci = 0;
                typed = true;
                break;
            case CTRL_END_KEY:
                // Blanks digits only, so the slashes stay. The range always takes in the last year
                // digit, which is why the year goes too.
                for (int i = ci; i < 6; i++) text[(size_t)DPOS[i]] = ' ';
                year.clear();
                typed = true;
                break;
            // The completion and leaving keys of a text field, and Tab and
            // grey plus and minus as in a number field.
            case ENTER_KEY:
            case DOWN_KEY:
            case CTRL_ENTER_KEY:
            case CTRL_BASE + 'F':
            case CTRL_BASE + 'P':
            case CTRL_BASE + 'S':
            case CTRL_BASE + 'U':
            case CTRL_BASE + 'X':
            case TAB_KEY:
            case GREY_PLUS_KEY:
            case GREY_MINUS_KEY:
                // A required date must be readable; blank or impossible, it holds the cursor in
                // the field.
                if ((it.opts & EO_REQUIRED) && fp_read_date(as_read()) == 0) {
                    BEEP();
                    break;
                }
                return finish(OUT_FORWARD, k);
            case UP_KEY:
            case CTRL_ESC_KEY:
            case CTRL_Q_KEY:
                text = orig;
                // Only the working text is reset; the variable was not touched, and going back
                // stores nothing.
                year.clear();
                return finish(OUT_BACK, k);
            case ESC_KEY:
                text = orig;
                year.clear();
                // Without typing Esc leaves at once, even after cursor moves; after typing it
                // first brings back the stored date and stays.
                if (!typed) return finish(OUT_BACK, k);
                typed = moved = false;
                ci = 0;
                break;
            default:
                BEEP();
                break;
        }
    }
}

namespace {

// ---------------------------------------------------------------- selection bar

struct BarPaint {
    // The cells the bar covers and, at the same index, the attribute read from each. Characters
    // need no saving, since the bar changes only colours.
    std::vector<std::pair<int, int>> cells;  // row, col
    std::vector<uint8_t> attrs;
};

void bar_paint(const OpenScreen& s, int item, int rep, BarPaint* saved) {
    const ScrItem& it = eng_item(s, item);
    int row, col;
    eng_item_pos(s, item, rep, &row, &col);
    uint8_t attr = eng_hilite_attr(s, item);
    saved->cells.clear();
    saved->attrs.clear();
    for (int r = 0; r < std::max(1, (int)it.rows); r++)
        for (int c = 0; c < std::max(1, (int)it.cols); c++) {
            int rr = row + r, cc = col + c;
            // The position counts from 1 and the buffer from 0. Cells outside the 25 by 80 screen
            // are skipped, which keeps the buffer index in range.
            if (rr < 1 || rr > 25 || cc < 1 || cc > 80) continue;
            saved->cells.emplace_back(rr, cc);
            saved->attrs.push_back(G_ENG.buf.cell[rr - 1][cc - 1].attr);
            cb_put(G_ENG.buf, rr - 1, cc - 1, G_ENG.buf.cell[rr - 1][cc - 1].ch, attr);
        }
    eng_note_position(row, col, std::max(1, (int)it.cols));
}

void bar_unpaint(const BarPaint& p) {
    for (size_t i = 0; i < p.cells.size(); i++) {
        auto [r, c] = p.cells[i];
        // Takes the character from the buffer as it is now and sets only the attribute.
        cb_put(G_ENG.buf, r - 1, c - 1, G_ENG.buf.cell[r - 1][c - 1].ch, p.attrs[i]);
    }
}

}  // namespace

// Moves a highlighted bar over the positions of a repeat group, or rests on a single item outside
// one. Each ending, Esc and alerted keys included, leaves the position in s.choice, so the caller
// has to look at the outcome and the key.
Outcome eng_edit_bar(OpenScreen& s, int item) {
    const ScrItem& it = eng_item(s, item);
    int g = eng_group_of(s, item);
    int down = 1, reps = 1;
    bool wrap = false;
    if (g >= 0) {
        const ScrItem& gr = eng_item(s, g);
        down = std::max(1, (int)gr.rows);
        // Positions count from 1, down each column first. With 3 rows and 2 columns, 1 to 3 are
        // the first column and 4 to 6 the second.
        reps = down * std::max(1, (int)gr.cols);
        wrap = gr.opts & RO_WRAP;
    }
    int idx = g >= 0 ? eng_group_index(s, g) : 1;
    std::string topic = topic_for(s, it);
    scr_set_cursor();
    BarPaint painted;
    auto finish = [&](OutcomeKind kind, KeyCode k) {
        bar_unpaint(painted);
        if (g >= 0) eng_set_group_index(s, g, idx);
        s.choice = idx;
        return Outcome{kind, k};
    };
    for (;;) {
        // The group's index follows the bar at each step, so it is already right while a key is
        // awaited.
        if (g >= 0) eng_set_group_index(s, g, idx);
        bar_paint(s, item, idx, &painted);
        bool alerted;
        KeyCode k = edit_key(s, topic, &alerted);
        if (k == KEY_INPUT_END) return finish(OUT_ENDED, k);
        if (alerted) return finish(OUT_ALERTED, k);
        // With 3 rows, position 5 gives 1, the second row of its column.
        int row_in_col = (idx - 1) % down;  // 0-based row within its column
        int moved = idx;
        switch (k) {
            case DOWN_KEY:
            case TAB_KEY:
                // Below the last row a wrapping group returns to the top of the same column, from
                // 6 to 4 with 3 rows. Without wrapping the key ends the field.
                if (row_in_col < down - 1 && idx < reps)
                    moved = idx + 1;
                else if (wrap)
                    moved = idx - row_in_col;
                else
                    return finish(OUT_FORWARD, k);
                break;
            case UP_KEY:
            case SHIFT_TAB_KEY:
                // The reverse: from 4 to 6 in a wrapping group. Without wrapping this also ends
                // forward, not back, and only the key in the outcome tells the direction.
                if (row_in_col > 0)
                    moved = idx - 1;
                else if (wrap)
                    moved = std::min(reps, idx + down - 1);
                else
                    return finish(OUT_FORWARD, k);
                break;
            case HOME_KEY:
                moved = 1;
                break;
            case END_KEY:
                moved = reps;
                break;
            case LEFT_KEY:
                // One column is down positions, so the row is kept: 5 goes to 2. Left and Right
                // stop at the outer columns with the tone and never wrap.
                if (idx - down < 1)
                    BEEP();
                else
                    moved = idx - down;
                break;
            case RIGHT_KEY:
                if (idx + down > reps)
                    BEEP();
                else
                    moved = idx + down;
                break;
            case ENTER_KEY:
            // These keys do nothing to the bar itself; they end the field with the current
            // position chosen and hand the key on.
            case BS_KEY:
            case PGUP_KEY:
            case PGDN_KEY:
            case INS_KEY:
            case DEL_KEY:
            case CTRL_PGUP_KEY:
            case CTRL_PGDN_KEY:
                return finish(OUT_FORWARD, k);
            case ESC_KEY:
                return finish(OUT_BACK, k);
            default:
                // A character key ends the bar in the same way; only unknown special keys sound
                // the tone.
                if (k >= 1 && k <= 255) return finish(OUT_FORWARD, k);
                BEEP();
                break;
        }
        if (moved != idx) {
            bar_unpaint(painted);
            idx = moved;
        }
    }
}

namespace {

// ---------------------------------------------------------------- menu

int item_width(const ScrItem& mi) { return mi.width ? mi.width : (mi.text ? (int)std::strlen(mi.text) : 0); }

void menu_paint(const OpenScreen& s, int menu, int k, bool hilite) {
    // A menu's members directly follow it in the item table, so member k is item menu + k, with k
    // counting from 1.
    const ScrItem& mi = eng_item(s, menu + k);
    std::string text = str_pad(mi.text ? mi.text : "", (size_t)item_width(mi));
    uint8_t attr = hilite ? eng_hilite_attr(s, menu + k) : eng_item_attr(s, menu + k);
    // Item positions count from 1 within the screen: row 2 of a screen whose top is 5 is row 6.
    int row = s.top + mi.row - 1, col = s.left + mi.col - 1;
    eng_put_text(row, col, text, attr);
    if (hilite) eng_note_position(row, col, (int)text.size());
}

// The neighbour of item k in a direction: dr = -1/1 rows, dc = -1/1 columns.
int menu_neighbour(const OpenScreen& s, int menu, int k, int dr, int dc) {
    // Returns a member number, or 0 if there is none that way. Sideways moves wrap round within
    // the row; up and down do not, and the caller gives the 0 there a meaning of its own.
    const ScrItem& m = eng_item(s, menu);
    const ScrItem& cur = eng_item(s, menu + k);
    int best = 0;
    if (dc != 0) {
        // Same row, nearest in that direction; wrapping to the far end.
        int wrap = 0;
        for (int j = 1; j <= m.members; j++) {
            const ScrItem& x = eng_item(s, menu + j);
            if (j == k || x.row != cur.row) continue;
            // Distance counted in the direction of travel, so one comparison serves both ways:
            // going left from column 40, column 25 is 15 ahead.
            int d = (x.col - cur.col) * dc;
            if (d > 0 && (!best || d < (eng_item(s, menu + best).col - cur.col) * dc)) best = j;
            // Of the items behind, keeps the one farthest back. With columns 1, 20 and 40, Right
            // from 40 has nothing ahead and lands on 1.
            if (d < 0 && (!wrap || (x.col - eng_item(s, menu + wrap).col) * dc < 0)) wrap = j;
        }
        return best ? best : wrap;
    }
    int best_dr = 0, best_dc = 0;
    for (int j = 1; j <= m.members; j++) {
        const ScrItem& x = eng_item(s, menu + j);
        int d = (x.row - cur.row) * dr;
        if (d <= 0) continue;
        int h = std::abs(x.col - cur.col);
        // The nearest row wins, and within it the nearest column. From row 3, column 10, an item
        // at row 4, column 30 is preferred to one at row 5, column 10. On a tie the earlier member
        // stays.
        if (!best || d < best_dr || (d == best_dr && h < best_dc)) {
            best = j;
            best_dr = d;
            best_dc = h;
        }
    }
    return best;
}

char first_letter(const ScrItem& mi) {
    const char* t = mi.text ? mi.text : "";
    while (*t == ' ') t++;
    // An item without text gives the terminator, which no typed letter matches.
    char c = *t;
    return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

}  // namespace

Outcome eng_edit_menu(OpenScreen& s, int f, int menu) {
    const ScrItem& m = eng_item(s, menu);
    int n = m.members;
    // Stays 0 unless choose() runs, so an empty menu, Esc, an alerted key and the end of input all
    // leave no choice behind.
    s.choice = 0;
    if (n == 0) return Outcome{OUT_BACK, 0};
    // A reference into the screen's own state: the highlight moves there directly and is found
    // again when the field is next entered. The clamp makes an unset or outdated value a valid
    // member.
    int& hl = s.menu_hilite[(size_t)(f - 1)];
    hl = std::clamp(hl, 1, n);
    std::string topic = topic_for(s, m);
    scr_set_cursor();
    for (int k = 1; k <= n; k++) menu_paint(s, menu, k, false);
    auto choose = [&](KeyCode key) {
        s.choice = hl;
        return Outcome{OUT_FORWARD, key};
    };
    for (;;) {
        menu_paint(s, menu, hl, true);
        eng_draw_menu_help(s, menu, hl);
        bool alerted;
        KeyCode k = edit_key(s, topic, &alerted);
        if (k == KEY_INPUT_END) return Outcome{OUT_ENDED, k};
        if (alerted) return Outcome{OUT_ALERTED, k};
        int to = hl;
        for (int j = 1; j <= n; j++)
            if (eng_item(s, menu + j).hot && eng_item(s, menu + j).hot == k) {
                menu_paint(s, menu, hl, false);
                hl = j;
                // Choosing returns without another turn of the loop, so the new highlight and its
                // help are drawn here.
                menu_paint(s, menu, hl, true);
                eng_draw_menu_help(s, menu, hl);
                return choose(k);
            }
        switch (k) {
            case LEFT_KEY:
                to = menu_neighbour(s, menu, hl, 0, -1);
                break;
            case RIGHT_KEY:
                to = menu_neighbour(s, menu, hl, 0, 1);
                break;
            case UP_KEY:
                to = menu_neighbour(s, menu, hl, -1, 0);
                // Up from the top row leaves the menu backwards.
                if (!to) return Outcome{OUT_BACK, k};
                break;
            case DOWN_KEY:
                to = menu_neighbour(s, menu, hl, 1, 0);
                // Every menu of the program chooses at its lower edge.
                if (!to) return choose(k);
                break;
            case HOME_KEY:
                to = 1;
                break;
            case END_KEY:
                to = n;
                break;
            case ENTER_KEY:
                return choose(k);
            case ESC_KEY:
                return Outcome{OUT_BACK, k};
            default: {
                if (k > ' ' && k <= 255) {
                    char want = (k >= 'a' && k <= 'z') ? (char)(k - 'a' + 'A') : (char)k;
                    int found = 0;
                    for (int step = 1; step <= n; step++) {
                        // Starts with the item after the highlight and comes to the highlighted
                        // one last. With 5 items and the highlight on 4, the order is 5, 1, 2, 3,
                        // 4, so items that share a letter take turns.
                        int j = (hl - 1 + step) % n + 1;
                        if (first_letter(eng_item(s, menu + j)) == want) {
                            found = j;
                            break;
                        }
                    }
                    if (!found) {
                        BEEP();
                        break;
                    }
                    // A letter chooses at once, in every menu of the program.
                    menu_paint(s, menu, hl, false);
                    hl = found;
                    menu_paint(s, menu, hl, true);
                    eng_draw_menu_help(s, menu, hl);
                    return choose(k);
                }
                BEEP();
                break;
            }
        }
        // A 0 means no neighbour, as with Left in a row of one item; the highlight then stays.
        if (to && to != hl) {
            menu_paint(s, menu, hl, false);
            hl = to;
        }
    }
}

// ---------------------------------------------------------------- pause

Outcome eng_edit_pause(OpenScreen& s, int item) {
    const ScrItem& it = eng_item(s, item);
    int row, col;
    eng_item_pos(s, item, 1, &row, &col);
    // The text is optional; without it the field still waits for its key.
    if (it.text) eng_put_text(row, col, it.text, eng_item_attr(s, item));
    eng_note_position(row, col, it.text ? (int)std::strlen(it.text) : 0);
    bool alerted;
    KeyCode k = edit_key(s, topic_for(s, it), &alerted);
    if (k == KEY_INPUT_END) return Outcome{OUT_ENDED, k};
    // One key is enough, whichever it is: unless it is alerted, it ends the pause forward, Esc
    // included, and the caller judges it by its code.
    return Outcome{alerted ? OUT_ALERTED : OUT_FORWARD, k};
}

// False during the waits of the number, date, bar, menu and pause fields, which never raise the
// flag.
bool scr_text_field_waits() { return g_text_field_waits; }
