/*
 * Keeps a stack of open windows over one 80 by 25 cell buffer and carries out the screen
 * operations on it. Opening a window places it, saves what lies beneath if asked, builds its
 * colour map, pushes it and then draws its items; field operations go to the topmost window. All
 * of it works through the shared engine state G_ENG, and drawing changes only the buffer until
 * scr_flush hands that to the back end. Rows and columns are 1-based here, while cb_put and the
 * buffer's cells count from 0, hence the many "- 1" terms.
 */
#include "screen.h"

#include <algorithm>
#include <cstring>

#include "errors.h"
#include "field_pic.h"
#include "fixstr.h"
#include "screen_int.h"
#include "stop.h"
#include "sysinfo.h"
#include "tones.h"

Engine G_ENG;

namespace {

// A negative argument means "not given". Zero counts as given, so a field number 0 is brought into
// range rather than read as omitted.
bool omitted(int v) { return v < 0; }

// Marks each row dirty as well as emptying it, even where the cells were blank before.
void clear_buffer(CellBuffer& b) {
    for (int r = 0; r < SCR_ROWS; r++) {
        for (int c = 0; c < SCR_COLS; c++) b.cell[r][c] = Cell{};
        b.row_dirty[r] = true;
    }
}

// Where a window of rows x cols opens: the placement rule.
void place_window(const ScrScreen& d, int* top, int* left) {
    int rows = d.rows, cols = d.cols;
    // Without a fixed place the window opens next to the last output, whose position and width
    // eng_note_position left here.
    int row = G_ENG.cur_row, col = G_ENG.cur_col, off = G_ENG.cur_width;
    if (d.row) {
        // One less than the wanted row, because the first case below opens at row + 1: d.row 5
        // with 10 rows gives row 4, 25 - 4 >= 10, and top 5.
        row = d.row - 1;
        off = 0;
    }
    if (d.col) {
        col = d.col;
        off = 0;
    }
    // Below the anchor if it fits, else above it, else centred. With 10 rows and anchor row 20
    // only 5 rows are left below, so top is 10 and the window ends at row 19. With 15 rows and
    // anchor row 12 neither side fits, so top is (25 - 15) / 2 + 1 = 6.
    if (25 - row >= rows)
        *top = row + 1;
    else if (row - 1 < rows)
        *top = (25 - rows) / 2 + 1;
    else
        *top = row - rows;
    col = std::clamp(col, 1, 80);
    // Right of the anchor text if it fits, else with the right edge on the anchor column, else
    // centred. For col 70, off 5 and 20 columns only 6 are left, so left is 51 and the window ends
    // at column 70.
    if (81 - col - off >= cols)
        *left = col + off;
    else if (col >= cols)
        *left = col - cols + 1;
    else
        *left = (80 - cols) / 2 + 1;
}

// The swap exchanges the three-bit colours and leaves the intensity and blink bits (0x88) where
// they are: 0x1E becomes 0x69. The other two looks only set their bit, they do not clear it.
uint8_t apply_look(uint8_t attr, uint8_t look) {
    if (look & LOOK_SWAP) attr = (uint8_t)(((attr & 0x07) << 4) | ((attr >> 4) & 0x07) | (attr & 0x88));
    if (look & LOOK_INTENSE) attr |= 0x08;
    if (look & LOOK_BLINK) attr |= 0x80;
    return attr;
}

// Takes screen coordinates, not window ones. A cell outside the window yields the window's base
// colour, so an item that sticks out still gets a usable attribute.
uint8_t cmap_at(const OpenScreen& s, int row, int col) {
    int r = row - s.top, c = col - s.left;
    if (r < 0 || c < 0 || r >= s.rows || c >= s.cols) return s.color;
    return s.cmap[(size_t)r * (size_t)s.cols + (size_t)c];
}

void cmap_set(OpenScreen& s, int row, int col, uint8_t attr) {
    int r = row - s.top, c = col - s.left;
    if (r < 0 || c < 0 || r >= s.rows || c >= s.cols) return;
    s.cmap[(size_t)r * (size_t)s.cols + (size_t)c] = attr;
}

// The override is applied only as cells are written. The colour map and item_color keep the items'
// own colours, so these are back in use once the override is off.
uint8_t out_attr(uint8_t attr) { return G_ENG.override_on ? G_ENG.override_attr : attr; }

// Colour for output that has none of its own: the override, else what the
// topmost window's colour map holds there.
uint8_t current_attr(int row, int col) {
    if (G_ENG.override_on) return G_ENG.override_attr;
    if (OpenScreen* s = eng_top()) return cmap_at(*s, row, col);
    // With no window open, output keeps the colour already in the cell; off the screen there is
    // none, so plain grey on black stands in.
    if (row >= 1 && row <= 25 && col >= 1 && col <= 80) return G_ENG.buf.cell[row - 1][col - 1].attr;
    return 0x07;
}

// Four cases: with BO_KEEP and a colour the box recolours the characters beneath; with a colour
// alone it clears to that colour; with neither it clears in the map's colours; with BO_KEEP alone
// it does nothing.
void draw_box(OpenScreen& s, int item) {
    const ScrItem& it = eng_item(s, item);
    int top = s.top + it.row - 1, left = s.left + it.col - 1;
    bool keep = it.opts & BO_KEEP;
    bool has_color = it.color != COLOR_UNSET;
    if (keep && !has_color) return;  // a transparent hole
    for (int r = 0; r < it.rows; r++)
        for (int c = 0; c < it.cols; c++) {
            int row = top + r, col = left + c;
            if (row < 1 || row > 25 || col < 1 || col > 80) continue;
            uint8_t attr = has_color ? apply_look((uint8_t)it.color, it.look) : cmap_at(s, row, col);
            // Stored without the override, since compute_colors later reads the map to colour the
            // items that lie on this box.
            if (has_color) cmap_set(s, row, col, attr);
            uint8_t ch = keep ? G_ENG.buf.cell[row - 1][col - 1].ch : ' ';
            cb_put(G_ENG.buf, row - 1, col - 1, ch, out_attr(attr));
        }
}

void draw_literal(const OpenScreen& s, int item, int rep) {
    const ScrItem& it = eng_item(s, item);
    int row, col;
    eng_item_pos(s, item, rep, &row, &col);
    uint8_t attr = out_attr((uint8_t)s.item_color[(size_t)item]);
    if (it.opts & (LO_FRAME_SINGLE | LO_FRAME_DOUBLE)) {
        eng_frame(row, col, it.rows, it.cols, it.opts & LO_FRAME_DOUBLE, attr);
        return;
    }
    if (!it.text) return;
    std::string text =
        it.cols ? scr_unpack_cells(it.text, std::max(1, (int)it.rows) * it.cols) : scr_unpack_text(it.text);
    // Without cols the text is one row as long as itself; an empty text makes width 0, but then
    // the loop that divides by it does not run. With cols 10, character 23 lands two rows down and
    // three columns right.
    int width = it.cols ? it.cols : (int)text.size();
    for (size_t i = 0; i < text.size(); i++) {
        int r = row + (int)i / width, c = col + (int)i % width;
        uint8_t ch = (uint8_t)text[i];
        if (ch == 0) continue;  // the cell beneath shows through
        cb_put(G_ENG.buf, r - 1, c - 1, ch, attr);
    }
}

// A zero rows or cols counts as one, so a group has at least one repetition, which eng_group_index
// needs for its clamp.
int group_reps(const ScrItem& g) { return std::max(1, (int)g.rows) * std::max(1, (int)g.cols); }

// An item without a colour of its own takes the colour map's at its first
// cell; the items of a repeat group take their group's instead, so that
// every row of a list looks alike whatever each member's cell holds.
// Groups come before their members, so a group's colour is known first.
void compute_colors(OpenScreen& s) {
    s.item_color.assign((size_t)s.def->n_items, COLOR_UNSET);
    for (int i = 0; i < s.def->n_items; i++) {
        const ScrItem& it = eng_item(s, i);
        if (it.kind == IT_BOX) continue;
        uint8_t attr;
        int g = eng_group_of(s, i);
        if (it.color != COLOR_UNSET) {
            attr = (uint8_t)it.color;
        } else if (g >= 0) {
            // The group's colour already has the group's look in it, and the member's look is
            // applied on top. If both swap, the effects cancel: 0x17 becomes 0x71 and then 0x17
            // again.
            attr = (uint8_t)s.item_color[(size_t)g];
        } else {
            int row, col;
            eng_item_pos(s, i, 1, &row, &col);
            attr = cmap_at(s, row, col);
        }
        s.item_color[(size_t)i] = apply_look(attr, it.look);
    }
}

void draw_value_at(OpenScreen& s, int item, int rep);

// The order matters: boxes write the colour map, compute_colors reads it, and only then do the
// other items have a colour to be drawn in. Boxes are therefore drawn first wherever they stand in
// the item list.
void draw_items(OpenScreen& s) {
    for (int i = 0; i < s.def->n_items; i++)
        if (eng_item(s, i).kind == IT_BOX) draw_box(s, i);
    compute_colors(s);
    for (int i = 0; i < s.def->n_items; i++) {
        const ScrItem& it = eng_item(s, i);
        int g = eng_group_of(s, i);
        switch (it.kind) {
            case IT_LITERAL:
                if (g >= 0) {
                    for (int rep = 1; rep <= group_reps(eng_item(s, g)); rep++) draw_literal(s, i, rep);
                } else {
                    draw_literal(s, i, 1);
                }
                break;
            case IT_DISPLAY:
            case IT_ENTRY:
                if (g >= 0) {
                    // The repetition number only moves the position, so each row shows the
                    // variable's present value. Later redraws through eng_draw_item_value touch
                    // just the row of the group's index.
                    for (int rep = 1; rep <= group_reps(eng_item(s, g)); rep++) draw_value_at(s, i, rep);
                } else {
                    eng_draw_item_value(s, i);
                }
                break;
            case IT_MENU: {
                // Highlight 0 shows the help variable as it stands, without storing a choice's
                // help text in it.
                eng_draw_menu_help(s, i, 0);
                for (int m = 1; m <= it.members; m++) {
                    // The choices of a menu are the items directly after it, so choice m is item i
                    // + m.
                    const ScrItem& mi = eng_item(s, i + m);
                    std::string text = mi.text ? mi.text : "";
                    if (mi.width) text = str_pad(text, mi.width);
                    eng_put_text(s.top + mi.row - 1, s.left + mi.col - 1, text,
                                 out_attr((uint8_t)s.item_color[(size_t)i + (size_t)m]));
                }
                break;
            }
            default:
                break;
        }
    }
}

// A field number is the 1-based position in field_item, counting entries, bars and menus in item
// order. The three lists below run parallel to it and are indexed by field - 1, so they must be
// sized anew with it.
void index_fields(OpenScreen& s) {
    s.field_item.clear();
    for (int i = 0; i < s.def->n_items; i++) {
        ItemKind k = eng_item(s, i).kind;
        if (k == IT_ENTRY || k == IT_BAR || k == IT_MENU) s.field_item.push_back(i);
    }
    s.pending.assign(s.field_item.size(), std::string());
    s.edited.assign(s.field_item.size(), 0);
    s.menu_hilite.assign(s.field_item.size(), 1);
}

// A field range of the operations: omitted first and last mean all fields.
bool field_range(const OpenScreen& s, int first, int last, int* a, int* b) {
    // With 5 fields: first 2 alone gives 2 to 2, last 3 alone gives 1 to 3, and 4 to 9 is cut to 4
    // to 5. A range that ends up empty, such as 6 to 9 or any range without fields, returns false
    // and the callers do nothing.
    int n = (int)s.field_item.size();
    if (omitted(first) && omitted(last)) {
        *a = 1;
        *b = n;
    } else {
        *a = omitted(first) ? 1 : first;
        *b = omitted(last) ? *a : last;
    }
    *a = std::max(*a, 1);
    *b = std::min(*b, n);
    return *a <= *b;
}

void stop_no_screen() {
    err_set(ERR_NO_OPEN_SCREEN);
    rt_stop(err_text().c_str());
}

}  // namespace

// ---------------------------------------------------------------- helpers

OpenScreen* eng_top() { return G_ENG.stack.empty() ? nullptr : &G_ENG.stack.back(); }

// A negative slot means the item has no variable, and callers must expect nullptr. There is no
// upper check, so a slot has to lie within the table passed to scr_open.
const BoundVar* eng_var(const OpenScreen& s, int slot) {
    if (slot < 0 || !s.vars) return nullptr;
    return &s.vars[slot];
}

const ScrItem& eng_item(const OpenScreen& s, int index) { return s.def->items[index]; }

// Members follow their group directly: a group at 4 with 3 members owns items 5 to 7. Walking back
// finds the nearest group that reaches this far; the group item itself is not its own member.
int eng_group_of(const OpenScreen& s, int item) {
    for (int g = item - 1; g >= 0; g--) {
        const ScrItem& it = eng_item(s, g);
        if (it.kind == IT_REPEAT && g + it.members >= item) return g;
    }
    return -1;
}

// The current row of a group lives in the program's own variable, which may hold any number, so it
// is clamped on each read. A group without a variable stays at 1.
int eng_group_index(const OpenScreen& s, int group_item) {
    const BoundVar* v = eng_var(s, eng_item(s, group_item).var);
    if (!v) return 1;
    int idx = dec_to_long(var_get_dec(*v));
    return std::clamp(idx, 1, group_reps(eng_item(s, group_item)));
}

void eng_set_group_index(const OpenScreen& s, int group_item, int index) {
    const BoundVar* v = eng_var(s, eng_item(s, group_item).var);
    if (v) var_set_dec(*v, dec_from_long(index));
}

// Repetitions run down first, then across. In a group of 5 rows, repetition 7 has k = 6, so it
// sits one row_step down and one col_step right of the first.
void eng_item_pos(const OpenScreen& s, int item, int rep, int* row, int* col) {
    const ScrItem& it = eng_item(s, item);
    *row = s.top + it.row - 1;
    *col = s.left + it.col - 1;
    int g = eng_group_of(s, item);
    if (g < 0 || rep <= 1) return;
    const ScrItem& gr = eng_item(s, g);
    int down = std::max(1, (int)gr.rows);
    int k = rep - 1;
    *row += (k % down) * gr.row_step;
    *col += (k / down) * gr.col_step;
}

// Writes on one row without wrapping, and leaves the noted position alone; a caller that wants the
// next window to open beside the text calls eng_note_position itself.
void eng_put_text(int row, int col, std::string_view text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); i++) cb_put(G_ENG.buf, row - 1, col - 1 + (int)i, (uint8_t)text[i], attr);
}

void eng_note_position(int row, int col, int width) {
    G_ENG.cur_row = row;
    G_ENG.cur_col = col;
    G_ENG.cur_width = width;
}

// Unlike the swap in apply_look this drops intensity and blink: 0x1E becomes 0x61.
uint8_t eng_reverse(uint8_t attr) { return (uint8_t)(((attr & 0x07) << 4) | ((attr >> 4) & 0x07)); }

uint8_t eng_item_attr(const OpenScreen& s, int item) { return out_attr((uint8_t)s.item_color[(size_t)item]); }

// The item's own highlight colour wins, otherwise its normal colour is reversed. The result does
// not pass through out_attr, so an override does not change it.
uint8_t eng_hilite_attr(const OpenScreen& s, int item) {
    const ScrItem& it = eng_item(s, item);
    if (it.hilite != COLOR_UNSET) return (uint8_t)it.hilite;
    return eng_reverse((uint8_t)s.item_color[(size_t)item]);
}

void eng_draw_field_text(const OpenScreen& s, int item, int rep, const std::string& text, uint8_t attr) {
    int row, col;
    eng_item_pos(s, item, rep, &row, &col);
    eng_put_text(row, col, text, attr);
    eng_note_position(row, col, (int)text.size());
}

namespace {
// Fills exactly the field's width at most: an item without a variable shows blanks, and longer
// text is cut so that it cannot run into its neighbour. A width of zero or less draws nothing.
void draw_value_at(OpenScreen& s, int item, int rep) {
    const ScrItem& it = eng_item(s, item);
    int w = fp_width(it.pic, it.width);
    if (w <= 0) return;
    const BoundVar* v = eng_var(s, it.var);
    std::string text = v ? fp_format(it.pic, w, *v) : std::string((size_t)w, ' ');
    if ((int)text.size() > w) text.resize((size_t)w);
    eng_draw_field_text(s, item, rep, text, eng_item_attr(s, item));
}
}  // namespace

void eng_draw_item_value(OpenScreen& s, int item) {
    int g = eng_group_of(s, item);
    draw_value_at(s, item, g >= 0 ? eng_group_index(s, g) : 1);
}

// A highlight above 0 first copies that choice's help into the menu's variable, and the line is
// then drawn from the variable, so the program can read the same text. Padding to the full width
// wipes the rest of a longer text shown before.
void eng_draw_menu_help(OpenScreen& s, int menu_item, int hilite) {
    const ScrItem& m = eng_item(s, menu_item);
    const BoundVar* v = eng_var(s, m.var);
    if (hilite > 0 && v) {
        const ScrItem& mi = eng_item(s, menu_item + hilite);
        var_set_text(*v, mi.help ? mi.help : "");
    }
    if (!v) return;
    int w = m.width ? m.width : 75;
    std::string text = str_pad(var_get_text(*v), (size_t)w);
    eng_put_text(s.top + m.row - 1, s.left + m.col - 1, text, eng_item_attr(s, menu_item));
}

std::vector<Cell> eng_save_rect(int top, int left, int rows, int cols) {
    std::vector<Cell> out;
    out.reserve((size_t)rows * (size_t)cols);
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++) {
            int row = top + r, col = left + c;
            // Cells off the screen still take a place in the list, because eng_restore_rect finds
            // each cell by row * cols + column and rejects a list of another size.
            if (row < 1 || row > 25 || col < 1 || col > 80)
                out.push_back(Cell{});
            else
                out.push_back(G_ENG.buf.cell[row - 1][col - 1]);
        }
    return out;
}

void eng_restore_rect(int top, int left, int rows, int cols, const std::vector<Cell>& cells) {
    if (cells.size() != (size_t)rows * (size_t)cols) return;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++) {
            const Cell& x = cells[(size_t)r * (size_t)cols + (size_t)c];
            cb_put(G_ENG.buf, top + r - 1, left + c - 1, x.ch, x.attr);
        }
}

// The codes are the line-drawing characters of code page 437. Only the border is written, the
// inside stays as it is, and a frame below 2 by 2 has no room for its corners and is not drawn.
void eng_frame(int top, int left, int rows, int cols, bool dbl, uint8_t attr) {
    if (rows < 2 || cols < 2) return;
    const uint8_t tl = dbl ? 0xC9 : 0xDA, tr = dbl ? 0xBB : 0xBF, bl = dbl ? 0xC8 : 0xC0, br = dbl ? 0xBC : 0xD9;
    const uint8_t h = dbl ? 0xCD : 0xC4, v = dbl ? 0xBA : 0xB3;
    int bottom = top + rows - 1, right = left + cols - 1;
    for (int c = left + 1; c < right; c++) {
        cb_put(G_ENG.buf, top - 1, c - 1, h, attr);
        cb_put(G_ENG.buf, bottom - 1, c - 1, h, attr);
    }
    for (int r = top + 1; r < bottom; r++) {
        cb_put(G_ENG.buf, r - 1, left - 1, v, attr);
        cb_put(G_ENG.buf, r - 1, right - 1, v, attr);
    }
    cb_put(G_ENG.buf, top - 1, left - 1, tl, attr);
    cb_put(G_ENG.buf, top - 1, right - 1, tr, attr);
    cb_put(G_ENG.buf, bottom - 1, left - 1, bl, attr);
    cb_put(G_ENG.buf, bottom - 1, right - 1, br, attr);
}

// ---------------------------------------------------------------- text

std::string scr_unpack_text(std::string_view packed) {
    // A run is three bytes: 0xFF, the character, the count. FF 2A 05 unpacks to five asterisks;
    // all other bytes stand for themselves.
    std::string out;
    for (size_t i = 0; i < packed.size(); i++) {
        unsigned char b = (unsigned char)packed[i];
        if (b == 0xFF && i + 2 < packed.size()) {
            out.append((size_t)(unsigned char)packed[i + 2], packed[i + 1]);
            i += 2;
        } else if (b == 0xFF) {
            break;  // a cut-off run stands for nothing
        } else {
            out.push_back((char)b);
        }
    }
    return out;
}

// Here a zero byte is a real cell, which draw_literal leaves transparent, so it cannot end the
// text. Reading stops once the wanted number of cells is reached or at FF 00 00; packed data must
// provide one or the other. The result may be shorter than asked.
std::string scr_unpack_cells(const char* packed, int cells) {
    std::string out;
    for (const char* p = packed; (int)out.size() < cells; p++) {
        if ((unsigned char)*p == 0xFF) {
            if (p[1] == 0 && p[2] == 0) break;
            // A run that would go past the last cell is cut to what is left: with 80 cells wanted
            // and 75 done, a run of 20 adds 5.
            int n = std::min((int)(unsigned char)p[2], cells - (int)out.size());
            out.append((size_t)n, p[1]);
            p += 2;
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

// ---------------------------------------------------------------- back end

const ScrBackend* scr_backend() { return G_ENG.be; }

// Only the pointer is kept, so the back end must live as long as it is set. One without a tone
// function leaves the present tone device in place.
void scr_set_backend(const ScrBackend* be) {
    G_ENG.be = be;
    G_ENG.input_ended = false;  // a new back end brings new input
    if (be && be->tone) plat_set_tone_device(be->tone);
}
CellBuffer& scr_buffer() { return G_ENG.buf; }
// The changed flag and the time are updated even without a back end, so a program running without
// one still counts its screen as sent.
void scr_flush() {
    G_ENG.screen_changed = false;
    G_ENG.screen_sent_ms = plat_coarse_ms();
    if (G_ENG.be && G_ENG.be->flush) G_ENG.be->flush(G_ENG.buf);
}
void scr_set_input_end_handler(void (*f)()) { G_ENG.input_end_handler = f; }

// Windows are dropped without restoring what they covered, since the whole buffer is cleared
// anyway. The back end, the input end handler and the help file and topic stay, and nothing is
// flushed here.
void scr_reset() {
    G_ENG.stack.clear();
    clear_buffer(G_ENG.buf);
    G_ENG.buf.cursor_shape = CURSOR_HIDDEN;
    G_ENG.cur_row = 1;
    G_ENG.cur_col = 1;
    G_ENG.cur_width = 0;
    G_ENG.override_on = false;
    G_ENG.insert_mode = true;
    G_ENG.input_ended = false;
    G_ENG.typeahead.clear();
    G_ENG.current_topic.clear();
    G_ENG.key_map.clear();
}

// ---------------------------------------------------------------- open, close

void scr_open(const ScrScreen& d, const BoundVar* vars) {
    OpenScreen s;
    // Definition and variables are kept by pointer, so both must outlive the open window;
    // scr_close also finds the window by the definition's address.
    s.def = &d;
    s.vars = vars;
    // Zero rows means the whole screen; the placement rule is not used then.
    if (d.rows == 0) {
        s.top = 1;
        s.left = 1;
        s.rows = 25;
        s.cols = 80;
    } else {
        s.rows = d.rows;
        s.cols = std::max(1, (int)d.cols);
        place_window(d, &s.top, &s.left);
    }
    OpenScreen* below = eng_top();
    s.color = (d.opts & SO_INHERIT_COLOR) && below ? below->color : d.color;
    // Must come before any painting, or closing would bring back this window's own cells.
    if (d.opts & SO_SAVE_UNDER) s.saved = eng_save_rect(s.top, s.left, s.rows, s.cols);
    s.cmap.assign((size_t)s.rows * (size_t)s.cols, s.color);
    if (d.bg == BG_TRANSPARENT) {
        // Nothing is painted; the map takes over the colours now on the screen, so items without a
        // colour blend in with what is beneath.
        for (int r = 0; r < s.rows; r++)
            for (int c = 0; c < s.cols; c++) {
                int row = s.top + r, col = s.left + c;
                if (row >= 1 && row <= 25 && col >= 1 && col <= 80)
                    s.cmap[(size_t)r * (size_t)s.cols + (size_t)c] = G_ENG.buf.cell[row - 1][col - 1].attr;
            }
    } else if (d.bg == BG_CLEAR) {
        for (int r = 0; r < s.rows; r++)
            for (int c = 0; c < s.cols; c++) cb_put(G_ENG.buf, s.top + r - 1, s.left + c - 1, ' ', out_attr(s.color));
    }
    G_ENG.stack.push_back(std::move(s));
    G_ENG.screen_changed = true;
    // The local window has been moved from, so the rest works on the element in the stack.
    OpenScreen& top = G_ENG.stack.back();
    index_fields(top);
    draw_items(top);
}

// Also closes the windows opened on top of this one, newest first, so that each restores the cells
// it saw when it opened. If the same definition is open twice, the upper one is found first; one
// that is not open is ignored. A window opened without SO_SAVE_UNDER leaves its picture behind.
void scr_close(const ScrScreen& d) {
    for (int i = (int)G_ENG.stack.size() - 1; i >= 0; i--) {
        if (G_ENG.stack[(size_t)i].def != &d) continue;
        while ((int)G_ENG.stack.size() > i) {
            OpenScreen& s = G_ENG.stack.back();
            if (!s.saved.empty()) eng_restore_rect(s.top, s.left, s.rows, s.cols, s.saved);
            G_ENG.stack.pop_back();
        }
        G_ENG.screen_changed = true;
        return;
    }
}

int scr_depth() { return (int)G_ENG.stack.size(); }

// ---------------------------------------------------------------- accept state

void scr_accept() {
    OpenScreen* s = eng_top();
    if (!s) {
        // The stop dialog returns when the user presses Enter, so the return below must stay:
        // there is no window to accept on.
        stop_no_screen();
        return;
    }
    eng_accept(*s);
}

KeyCode scr_keycode() {
    OpenScreen* s = eng_top();
    return s ? s->last_key : 0;
}

int scr_field() {
    OpenScreen* s = eng_top();
    return s ? s->last_field : 0;
}

bool scr_field_edited(int field) {
    const OpenScreen* s = eng_top();
    return s && field >= 1 && field <= (int)s->edited.size() && s->edited[(size_t)(field - 1)];
}

void scr_clear_edited() {
    if (OpenScreen* s = eng_top()) std::fill(s->edited.begin(), s->edited.end(), 0);
}

// The relative choices count from the field the last accept ended on, or from the planned next one
// if there is none. Previous from field 1 gives 0, which is clamped back to 1; the inner max keeps
// the clamp's limits in order when the window has no fields.
void scr_select(int field) {
    OpenScreen* s = eng_top();
    if (!s) return;
    int cur = s->last_field ? s->last_field : s->next_field;
    if (field == SELECT_CURRENT)
        field = cur;
    else if (field == SELECT_PREVIOUS)
        field = cur - 1;
    int n = (int)s->field_item.size();
    s->next_field = std::clamp(field, 1, std::max(1, n));
}

void scr_display(int first, int last) {
    OpenScreen* s = eng_top();
    if (!s) return;
    bool all = omitted(first) && omitted(last);
    // Display items have no field number, so only this form redraws them; a range reaches just
    // entries and menus.
    if (all) {
        for (int i = 0; i < s->def->n_items; i++) {
            ItemKind k = eng_item(*s, i).kind;
            if (k == IT_DISPLAY || k == IT_ENTRY) eng_draw_item_value(*s, i);
            if (k == IT_MENU) eng_draw_menu_help(*s, i, 0);
        }
        // Typed text not yet stored is given up, so a later scr_update cannot put it over the
        // values just shown.
        for (auto& p : s->pending) p.clear();
        return;
    }
    int a, b;
    if (!field_range(*s, first, last, &a, &b)) return;
    for (int f = a; f <= b; f++) {
        int i = s->field_item[(size_t)(f - 1)];
        if (eng_item(*s, i).kind == IT_ENTRY) eng_draw_item_value(*s, i);
        if (eng_item(*s, i).kind == IT_MENU) eng_draw_menu_help(*s, i, 0);
        s->pending[(size_t)(f - 1)].clear();
    }
}

// Takes the 0-based item index, not a field number, and leaves the pending text of an entry alone.
void scr_display_item(int item) {
    OpenScreen* s = eng_top();
    if (!s || item < 0 || item >= s->def->n_items) return;
    ItemKind k = eng_item(*s, item).kind;
    if (k == IT_DISPLAY || k == IT_ENTRY) eng_draw_item_value(*s, item);
    if (k == IT_MENU) eng_draw_menu_help(*s, item, 0);
}

// Stores text that was typed but is still pending into the variables. Empty pending text means
// there is nothing to store, so the variable is kept, and clearing afterwards stops a second call
// from storing it again.
void scr_update(int first, int last) {
    OpenScreen* s = eng_top();
    if (!s) return;
    int a, b;
    if (!field_range(*s, first, last, &a, &b)) return;
    for (int f = a; f <= b; f++) {
        std::string& p = s->pending[(size_t)(f - 1)];
        int i = s->field_item[(size_t)(f - 1)];
        const ScrItem& it = eng_item(*s, i);
        const BoundVar* v = eng_var(*s, it.var);
        if (it.kind == IT_ENTRY && v && !p.empty()) fp_read(it.pic, p, *v);
        p.clear();
    }
}

void scr_erase(int first, int last) {
    OpenScreen* s = eng_top();
    if (!s) return;
    int a, b;
    if (!field_range(*s, first, last, &a, &b)) return;
    for (int f = a; f <= b; f++) {
        int i = s->field_item[(size_t)(f - 1)];
        const ScrItem& it = eng_item(*s, i);
        if (it.kind != IT_ENTRY) continue;
        if (const BoundVar* v = eng_var(*s, it.var)) var_clear(*v);
        int w = fp_width(it.pic, it.width);
        if (w > 0) {
            // Blanks are written directly instead of the formatted variable, so the field looks
            // empty whatever its picture makes of a cleared value. In a group only the current row
            // is blanked.
            int g = eng_group_of(*s, i);
            eng_draw_field_text(*s, i, g >= 0 ? eng_group_index(*s, g) : 1, std::string((size_t)w, ' '),
                                eng_item_attr(*s, i));
        }
        s->pending[(size_t)(f - 1)].clear();
    }
}

void scr_alert(int key, int last) {
    OpenScreen* s = eng_top();
    if (!s) return;
    if (omitted(key) && omitted(last)) {
        s->alerts.clear();
        return;
    }
    // One key alone makes a range of one: key 10 without last is kept as 10 to 10. Calls add up
    // until one with both omitted clears the list.
    if (omitted(key)) key = last;
    if (omitted(last)) last = key;
    s->alerts.emplace_back(key, last);
}

int scr_choice() {
    OpenScreen* s = eng_top();
    return s ? s->choice : 0;
}

// Only records the choice, brought into 1 to members; nothing is redrawn here.
void scr_menu_highlight(int field, int item) {
    OpenScreen* s = eng_top();
    if (!s || field < 1 || field > (int)s->field_item.size()) return;
    const ScrItem& m = eng_item(*s, s->field_item[(size_t)(field - 1)]);
    if (m.kind != IT_MENU) return;
    s->menu_hilite[(size_t)(field - 1)] = std::clamp(item, 1, std::max(1, (int)m.members));
}

// Gives the screen row of the field's first repetition, or 0, which is no valid row, when there is
// no such field.
int scr_row(int field) {
    OpenScreen* s = eng_top();
    if (!s || field < 1 || field > (int)s->field_item.size()) return 0;
    int row, col;
    eng_item_pos(*s, s->field_item[(size_t)(field - 1)], 1, &row, &col);
    return row;
}

int scr_col(int field) {
    OpenScreen* s = eng_top();
    if (!s || field < 1 || field > (int)s->field_item.size()) return 0;
    int row, col;
    eng_item_pos(*s, s->field_item[(size_t)(field - 1)], 1, &row, &col);
    return col;
}

// ---------------------------------------------------------------- output

void scr_show(int row, int col, const BoundVar& value, const Picture* pic, int width) {
    int w = fp_width(pic, width);
    // Plain text without a width is shown at its own full length.
    if (pic == &PIC_TEXT && w <= 0) w = (int)var_get_text(value).size();
    std::string text = fp_format(pic, w, value);
    // Looked up once, at the first cell, so text that crosses into another colour area keeps the
    // colour it started with.
    uint8_t attr = current_attr(row, col);
    eng_put_text(row, col, text, attr);
    eng_note_position(row, col, (int)text.size());
}

void scr_show_text(int row, int col, std::string_view text) {
    uint8_t attr = current_attr(row, col);
    eng_put_text(row, col, text, attr);
    eng_note_position(row, col, (int)text.size());
}

void scr_blank(int row, int col, int rows, int cols) {
    if (omitted(row) && omitted(col) && omitted(rows) && omitted(cols)) {
        row = 1;
        col = 1;
        rows = 25;
        cols = 80;
    }
    if (omitted(row)) row = 1;
    if (omitted(col)) col = 1;
    if (omitted(rows)) rows = 1;
    // Reaches to the right margin: from column 11 that is 81 - 11 = 70 columns. Giving only a row
    // therefore blanks that whole row.
    if (omitted(cols)) cols = 81 - col;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++) {
            uint8_t attr = current_attr(row + r, col + c);
            cb_put(G_ENG.buf, row + r - 1, col + c - 1, ' ', attr);
        }
    eng_note_position(row, col, cols);
}

// A positive count moves the area up, a negative one down. With 8 rows and count 1, row 0 takes
// row 1 and the last has no source (from = 8), so it is blanked; a count of 8 or more blanks them
// all. The result is built in a second list and written back at the end.
void scr_scroll(int row, int col, int rows, int cols, int count) {
    if (rows <= 0 || cols <= 0 || count == 0) return;
    std::vector<Cell> area = eng_save_rect(row, col, rows, cols);
    std::vector<Cell> out(area.size());
    for (int r = 0; r < rows; r++) {
        int from = r + count;
        for (int c = 0; c < cols; c++) {
            Cell x;
            if (from >= 0 && from < rows) {
                x = area[(size_t)from * (size_t)cols + (size_t)c];
            } else {
                x.ch = ' ';
                x.attr = current_attr(row + r, col + c);
            }
            out[(size_t)r * (size_t)cols + (size_t)c] = x;
        }
    }
    eng_restore_rect(row, col, rows, cols, out);
    eng_note_position(row, col, cols);
}

void scr_set_colors(int fore, int back, int border) {
    (void)border;
    if (omitted(fore) && omitted(back)) {
        G_ENG.override_on = false;
        return;
    }
    if (omitted(fore)) fore = 7;
    if (omitted(back)) back = 0;
    // Foreground 16 to 31 means colour 0 to 15 blinking: fore 30 on back 1 gives 0x1E, and with
    // the blink bit 0x9E.
    uint8_t attr = (uint8_t)(((back & 7) << 4) | (fore & 15));
    if (fore >= 16) attr |= 0x80;
    G_ENG.override_on = true;
    G_ENG.override_attr = attr;
}

// The reverse of scr_set_colors: 0x9E gives 14 + 16 = 30. Off the screen the answer is 0, the same
// as for black.
int scr_fore_at(int row, int col) {
    if (row < 1 || row > 25 || col < 1 || col > 80) return 0;
    uint8_t a = G_ENG.buf.cell[row - 1][col - 1].attr;
    return (a & 0x0F) | ((a & 0x80) ? 16 : 0);
}

int scr_back_at(int row, int col) {
    if (row < 1 || row > 25 || col < 1 || col > 80) return 0;
    return (G_ENG.buf.cell[row - 1][col - 1].attr >> 4) & 7;
}

void scr_set_cursor(int row, int col) {
    CellBuffer& b = G_ENG.buf;
    if (omitted(row) && omitted(col)) {
        b.cursor_shape = CURSOR_HIDDEN;
        return;
    }
    // If only one of the two is omitted, the clamp turns it into 1. The buffer's cursor counts
    // from 0.
    b.cursor_row = std::clamp(row, 1, 25) - 1;
    b.cursor_col = std::clamp(col, 1, 80) - 1;
    b.cursor_shape = G_ENG.insert_mode ? CURSOR_BLOCK : CURSOR_UNDERLINE;
}

void scr_beep() { BEEP(); }
void scr_beep(int frequency, int duration) { BEEP(frequency, duration); }

void scr_help(const char* file, const char* topic) {
    // A null argument keeps the earlier setting, so file and topic can be set separately. Topics
    // are cut to 8 characters and put in capitals.
    if (file) G_ENG.help_file = file;
    if (topic) G_ENG.help_topic = str_upper(std::string(topic).substr(0, 8));
}
