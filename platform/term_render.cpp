// The cell buffer to terminal bytes.
//
// A frame sends only the cells that differ from what the terminal shows,
// each run placed with the shortest cursor move: forward or back along the
// row the cursor is known to be on, else an absolute move (autowrap is off,
// so the last column leaves the cursor where it is and we forget its
// position); a gap of up to three unchanged cells is written through
// instead. Colours
// are set with one full SGR per change of attribute, starting from 0 so
// blink and bold never linger from the previous cell.
//
// Before the cells, a block of rows that moved up or down (a list scrolled
// by a line or a page) is moved on the terminal with a scroll region, when
// that costs less than writing the rows again: on a slow link one list line
// is then a few dozen bytes instead of a whole list. The region stays set
// after the scroll (nothing else the renderer sends moves at a margin), so
// a list scrolled again costs no region and no second move. The rows a scroll
// brings in are unknown (the terminal may or may not fill them with the
// colour in force) and are written in full.
#include "terminal.h"

#include <cstdio>

namespace {

constexpr const char* CSI = "\x1b[";

void put_num(std::string* out, int n) {
    char tmp[12];
    int len = std::snprintf(tmp, sizeof tmp, "%d", n);
    out->append(tmp, (size_t)len);
}

void put_count(std::string* out, int n, char final) {
    out->append(CSI);
    if (n != 1) put_num(out, n);
    out->push_back(final);
}

// Moves the cursor to (row, col) from where rs knows it to be.
void move_to(RenderState& rs, std::string* out, int row, int col) {
    if (rs.cursor_row == row && rs.cursor_col >= 0) {
        if (col == rs.cursor_col) return;
        if (col > rs.cursor_col)
            put_count(out, col - rs.cursor_col, 'C');
        else
            put_count(out, rs.cursor_col - col, 'D');
    } else {
        out->append(CSI);
        if (row > 0 || col > 0) put_num(out, row + 1);
        if (col > 0) {
            out->push_back(';');
            put_num(out, col + 1);
        }
        out->push_back('H');
    }
    rs.cursor_row = row;
    rs.cursor_col = col;
}

// The BIOS numbers colours blue=1, green=2, red=4; ANSI red=1, green=2,
// blue=4.
int ansi_colour(int bios) { return ((bios & 1) << 2) | (bios & 2) | ((bios & 4) >> 2); }

void put_sgr_colour(std::string* out, uint8_t attr, const TermCaps& caps) {
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    out->append(CSI);
    out->append("0;");
    if (fg & 8) {
        if (caps.linux_console) {  // the console has no 90-97: bold brightens
            out->append("1;3");
        } else {
            out->push_back('9');
        }
    } else {
        out->push_back('3');
    }
    out->push_back((char)('0' + ansi_colour(fg & 7)));
    out->append(";4");
    out->push_back((char)('0' + ansi_colour(bg)));
    if (attr & 0x80) out->append(";5");
    out->push_back('m');
}

// Without colour: reverse video where the background is the lighter of
// the two (bars, fields, pop-ups), bold for bright text, blink as blink.
void put_sgr_mono(std::string* out, uint8_t attr) {
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    out->append(CSI);
    out->push_back('0');
    if (fg & 8) out->append(";1");
    if (plat_colour_luma(bg) > plat_colour_luma(fg)) out->append(";7");
    if (attr & 0x80) out->append(";5");
    out->push_back('m');
}

void put_sgr(std::string* out, uint8_t attr, const TermCaps& caps) {
    if (caps.colour)
        put_sgr_colour(out, attr, caps);
    else
        put_sgr_mono(out, attr);
}

void put_utf8(std::string* out, uint32_t cp) {
    if (cp < 0x80) {
        out->push_back((char)cp);
    } else if (cp < 0x800) {
        out->push_back((char)(0xC0 | (cp >> 6)));
        out->push_back((char)(0x80 | (cp & 0x3F)));
    } else {
        out->push_back((char)(0xE0 | (cp >> 12)));
        out->push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back((char)(0x80 | (cp & 0x3F)));
    }
}

void put_glyph(RenderState& rs, std::string* out, uint8_t ch, const TermCaps& caps) {
    if (caps.utf8) {
        put_utf8(out, plat_cp437_to_unicode(ch));
        return;
    }
    bool dec = false;
    char a = plat_cp437_to_ascii(ch, &dec);
    if (dec != rs.dec_graphics) {
        out->append(dec ? "\x1b(0" : "\x1b(B");
        rs.dec_graphics = dec;
    }
    out->push_back(a);
}

// A few unchanged cells in the colour in force cost less written again
// than skipped with a cursor move (at least 6 bytes).
constexpr int GAP_WRITE_MAX = 3;

bool same_cell(const Cell& a, const Cell& b) { return a.ch == b.ch && a.attr == b.attr; }

bool same_row(const Cell* a, const Cell* b) {
    for (int c = 0; c < SCR_COLS; c++)
        if (!same_cell(a[c], b[c])) return false;
    return true;
}

// About the bytes a frame writes for terminal row t: each run of changed
// cells costs a cursor move, a colour change and its cells.
constexpr int MOVE_COST = 7, SGR_COST = 10;
int row_cost(const Cell* want, const Cell* shown, bool known) {
    if (!known) return MOVE_COST + SGR_COST + SCR_COLS;
    int cost = 0;
    int last = -100;  // the last changed column
    for (int c = 0; c < SCR_COLS; c++) {
        if (same_cell(want[c], shown[c])) continue;
        cost += c - last > GAP_WRITE_MAX + 1 ? MOVE_COST + 1 : c - last;
        if (c == 0 || want[c].attr != want[c - 1].attr) cost += SGR_COST;
        last = c;
    }
    return cost;
}
int changed_cost(const RenderState& rs, const Cell* want, int t) {
    return row_cost(want, rs.shown[t], rs.row_known[t]);
}

// Which buffer row each terminal row shows.
struct View {
    int rows = SCR_ROWS;
    int map[SCR_ROWS] = {};
};

View make_view(RenderState& rs, const CellBuffer& buf) {
    View v;
    if (rs.term_rows >= SCR_ROWS) {
        for (int t = 0; t < SCR_ROWS; t++) v.map[t] = t;
        rs.view_skip = -1;
        return v;
    }
    int skip = plat_view_skip(buf, rs.view_skip);
    rs.view_skip = skip;
    v.rows = SCR_ROWS - 1;
    for (int t = 0; t < v.rows; t++) v.map[t] = t < skip ? t : t + 1;
    return v;
}

// What a scroll region, the cursor moves and the scrolling itself cost.
constexpr int SCROLL_OVERHEAD = 20;

struct Scroll {
    int top = 0, bottom = 0;  // the region, terminal rows
    int by = 0;               // > 0: up (rows move to lower numbers), < 0: down
    int gain = 0;
};

// The block move that saves the most bytes, if any: rows t whose wanted
// contents stand on the terminal at row t + d now.
Scroll best_scroll(const RenderState& rs, const CellBuffer& buf, const View& v) {
    Scroll best;
    const int n = v.rows;
    for (int d = -(n - 1); d <= n - 1; d++) {
        if (d == 0) continue;
        int t = 0;
        while (t < n) {
            auto moved = [&](int row) {
                int src = row + d;
                return src >= 0 && src < n && rs.row_known[src] && same_row(buf.cell[v.map[row]], rs.shown[src]);
            };
            if (!moved(t)) {
                t++;
                continue;
            }
            int a = t;
            int saved = 0;
            while (t < n && moved(t)) {
                saved += changed_cost(rs, buf.cell[v.map[t]], t);
                t++;
            }
            int b = t - 1;
            // The rows the scroll brings in are written in full.
            int lost = 0;
            int from = d > 0 ? b + 1 : a + d, to = d > 0 ? b + d : a - 1;
            for (int f = from; f <= to; f++)
                lost += row_cost(buf.cell[v.map[f]], nullptr, false) - changed_cost(rs, buf.cell[v.map[f]], f);
            int gain = saved - lost - SCROLL_OVERHEAD;
            if (gain > best.gain) {
                best.gain = gain;
                best.by = d;
                best.top = d > 0 ? a : a + d;
                best.bottom = d > 0 ? b + d : b;
            }
        }
    }
    return best;
}

void apply_scroll(RenderState& rs, const Scroll& s, std::string* out) {
    if (rs.region_top != s.top || rs.region_bottom != s.bottom) {
        out->append(CSI);
        put_num(out, s.top + 1);
        out->push_back(';');
        put_num(out, s.bottom + 1);
        out->push_back('r');
        rs.region_top = s.top;
        rs.region_bottom = s.bottom;
        rs.cursor_row = rs.cursor_col = 0;  // setting the region homes the cursor
    }
    if (s.by > 0) {
        // At the bottom margin each line feed scrolls the region up; from
        // the first column the cursor stays there, whether the line
        // discipline adds a carriage return or not.
        move_to(rs, out, s.bottom, 0);
        for (int i = 0; i < s.by; i++) out->push_back('\n');
        for (int t = s.top; t + s.by <= s.bottom; t++) {
            for (int c = 0; c < SCR_COLS; c++) rs.shown[t][c] = rs.shown[t + s.by][c];
            rs.row_known[t] = rs.row_known[t + s.by];
        }
        for (int t = s.bottom - s.by + 1; t <= s.bottom; t++) rs.row_known[t] = false;
    } else {
        int by = -s.by;
        move_to(rs, out, s.top, 0);
        for (int i = 0; i < by; i++) out->append("\x1bM");  // at the top margin: scrolls the region down
        for (int t = s.bottom; t - by >= s.top; t--) {
            for (int c = 0; c < SCR_COLS; c++) rs.shown[t][c] = rs.shown[t - by][c];
            rs.row_known[t] = rs.row_known[t - by];
        }
        for (int t = s.top; t < s.top + by; t++) rs.row_known[t] = false;
    }
}

bool gap_fits(const RenderState& rs, const Cell* row, int c) {
    if (c - rs.cursor_col > GAP_WRITE_MAX) return false;
    for (int g = rs.cursor_col; g < c; g++)
        if (row[g].attr != rs.attr) return false;
    return true;
}

void draw_rows(RenderState& rs, const CellBuffer& buf, const View& v, const TermCaps& caps, std::string* out) {
    for (int t = 0; t < v.rows; t++) {
        const Cell* row = buf.cell[v.map[t]];
        bool known = rs.row_known[t];
        for (int c = 0; c < SCR_COLS; c++) {
            const Cell& cell = row[c];
            Cell& shown = rs.shown[t][c];
            if (known && same_cell(shown, cell)) continue;
            if (rs.cursor_row == t && rs.cursor_col >= 0 && rs.cursor_col < c && gap_fits(rs, row, c)) {
                for (int g = rs.cursor_col; g < c; g++) {
                    put_glyph(rs, out, row[g].ch, caps);
                    rs.shown[t][g] = row[g];
                }
            } else {
                move_to(rs, out, t, c);
            }
            if (rs.attr != cell.attr) {
                put_sgr(out, cell.attr, caps);
                rs.attr = cell.attr;
            }
            put_glyph(rs, out, cell.ch, caps);
            shown = cell;
            rs.cursor_row = t;
            rs.cursor_col = c + 1 < SCR_COLS ? c + 1 : -1;
        }
        rs.row_known[t] = true;
    }
}

void put_shape(std::string* out, int shape, const TermCaps& caps) {
    if (caps.linux_console)
        out->append(shape == CURSOR_BLOCK ? "\x1b[?8c" : "\x1b[?2c");
    else
        out->append(shape == CURSOR_BLOCK ? "\x1b[2 q" : "\x1b[4 q");
}

void show_small(RenderState& rs, std::string* out) {
    if (rs.small_shown && rs.small_rows == rs.term_rows && rs.small_cols == rs.term_cols) return;
    char msg[64];
    int len = std::snprintf(msg, sizeof msg, "resize to 80x25 (now %dx%d)", rs.term_cols, rs.term_rows);
    out->append("\x1b[?25l\x1b[0m\x1b(B\x1b[H\x1b[2J");
    out->append(msg, (size_t)len);
    plat_render_invalidate(rs);
    rs.small_shown = true;
    rs.small_rows = rs.term_rows;
    rs.small_cols = rs.term_cols;
    rs.shape = CURSOR_HIDDEN;
}

bool is_blank_glyph(uint8_t ch) { return ch == ' ' || ch == 0 || ch == 0xFF; }
// The sides of frames: single, double and mixed vertical lines.
bool is_side_glyph(uint8_t ch) { return ch == 0xB3 || ch == 0xBA; }
// Any box-drawing glyph (lines, corners, joints).
bool is_frame_glyph(uint8_t ch) { return ch >= 0xB3 && ch <= 0xDA; }

// 2: blanks and frame sides only, the blanks in one colour; 1: blanks and
// frame lines only; 0: the row holds text.
int row_emptiness(const CellBuffer& buf, int r) {
    const Cell* row = buf.cell[r];
    int blank_attr = -1;
    bool sides_only = true;
    for (int c = 0; c < SCR_COLS; c++) {
        uint8_t ch = row[c].ch;
        if (is_blank_glyph(ch)) {
            if (blank_attr < 0) blank_attr = row[c].attr;
            if (blank_attr != row[c].attr) sides_only = false;
        } else if (is_side_glyph(ch)) {
        } else if (is_frame_glyph(ch)) {
            sides_only = false;
        } else {
            return 0;
        }
    }
    return sides_only ? 2 : 1;
}

// VGA's palette, as red, green, blue.
constexpr uint8_t VGA_RGB[16][3] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

void put_cursor_colour(RenderState& rs, const CellBuffer& buf, int row, int col, const TermCaps& caps,
                       std::string* out) {
    if (!caps.colour || caps.linux_console) return;  // the console's cursor inverts the cell
    CursorColour want = plat_cursor_colour(buf.cell[row][col].attr);
    if (rs.cursor_colour == want) return;
    // Not pure black and white: a terminal draws a cursor of its own
    // background colour in its foreground colour instead (xterm, black on
    // white by default, turned a white cursor black on black fields).
    out->append(want == CURSOR_COLOUR_BLACK ? "\x1b]12;#010101\x07" : "\x1b]12;#fefefe\x07");
    rs.cursor_colour = want;
}

}  // namespace

int plat_colour_luma(int colour) {
    const uint8_t* rgb = VGA_RGB[colour & 15];
    return (299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2]) / 1000;
}

CursorColour plat_cursor_colour(uint8_t attr) {
    // Halfway between black and white, so the cursor differs from the
    // background by at least half the range.
    return plat_colour_luma((attr >> 4) & 7) >= 128 ? CURSOR_COLOUR_BLACK : CURSOR_COLOUR_WHITE;
}

int plat_view_skip(const CellBuffer& buf, int prev_skip) {
    auto allowed = [&](int r) { return buf.cursor_shape == CURSOR_HIDDEN || buf.cursor_row != r; };
    if (prev_skip >= 0 && prev_skip < SCR_ROWS && allowed(prev_skip) && row_emptiness(buf, prev_skip) == 2)
        return prev_skip;
    for (int want = 2; want >= 1; want--)
        for (int r = SCR_ROWS - 1; r >= 0; r--)
            if (allowed(r) && row_emptiness(buf, r) == want) return r;
    return allowed(0) ? 0 : SCR_ROWS - 1;
}

void plat_render_invalidate(RenderState& rs) {
    rs.valid = false;
    rs.small_shown = false;
    rs.attr = -1;
    rs.dec_graphics = false;
    rs.cursor_row = rs.cursor_col = -1;
    rs.shape = -1;
    rs.cursor_colour = -1;
    rs.region_top = rs.region_bottom = -2;
    for (bool& k : rs.row_known) k = false;
}

void plat_render(RenderState& rs, CellBuffer& buf, const TermCaps& caps, std::string* out) {
    if (rs.term_rows < PLAT_MIN_ROWS || rs.term_cols < SCR_COLS) {
        show_small(rs, out);
        for (bool& d : buf.row_dirty) d = false;
        return;
    }
    if (rs.small_shown) plat_render_invalidate(rs);

    std::string body;
    if (!rs.valid) {
        // Clears what lies beyond 80x25 too, puts G0 back to ASCII and the
        // scroll region to the whole screen.
        body.append("\x1b[0m\x1b(B\x1b[r\x1b[H\x1b[2J");
        rs.region_top = rs.region_bottom = -1;
        rs.attr = -1;
        rs.dec_graphics = false;
        rs.cursor_row = rs.cursor_col = -1;
        for (bool& k : rs.row_known) k = false;
    }
    View v = make_view(rs, buf);
    if (rs.valid) {
        Scroll s = best_scroll(rs, buf, v);
        if (s.by != 0) apply_scroll(rs, s, &body);
    }
    draw_rows(rs, buf, v, caps, &body);
    rs.valid = true;
    for (bool& d : buf.row_dirty) d = false;

    bool hidden_now = rs.shape == CURSOR_HIDDEN;
    if (!body.empty() && !hidden_now) {  // no cursor flicker across the frame
        out->append("\x1b[?25l");
        hidden_now = true;
    }
    out->append(body);
    if (buf.cursor_shape == CURSOR_HIDDEN) {
        if (!hidden_now) out->append("\x1b[?25l");
        rs.shape = CURSOR_HIDDEN;
        return;
    }
    int row = buf.cursor_row, col = buf.cursor_col;
    if (row < 0) row = 0;
    if (row >= SCR_ROWS) row = SCR_ROWS - 1;
    if (col < 0) col = 0;
    if (col >= SCR_COLS) col = SCR_COLS - 1;
    int trow = row;  // the terminal row showing it
    if (v.rows < SCR_ROWS && row > rs.view_skip) trow = row - 1;
    if (trow >= v.rows) trow = v.rows - 1;
    move_to(rs, out, trow, col);
    if (rs.shape != buf.cursor_shape) put_shape(out, buf.cursor_shape, caps);
    put_cursor_colour(rs, buf, row, col, caps, out);
    if (hidden_now || rs.shape < 0) out->append("\x1b[?25h");
    rs.shape = buf.cursor_shape;
}
