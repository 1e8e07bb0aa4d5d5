// The cell buffer to terminal bytes.
//
// A frame sends only the cells that differ from what the terminal shows,
// each run placed with an absolute cursor move (autowrap is off, so the last
// column leaves the cursor where it is and we forget its position); a gap
// of up to three unchanged cells is written through instead. Colours
// are set with one full SGR per change of attribute, starting from 0 so
// blink and bold never linger from the previous cell.
#include "terminal.h"

#include <cstdio>

namespace {

constexpr const char* CSI = "\x1b[";

void put_num(std::string* out, int n) {
    char tmp[12];
    int len = std::snprintf(tmp, sizeof tmp, "%d", n);
    out->append(tmp, (size_t)len);
}

void move_to(std::string* out, int row, int col) {
    out->append(CSI);
    put_num(out, row + 1);
    out->push_back(';');
    put_num(out, col + 1);
    out->push_back('H');
}

// The BIOS numbers colours blue=1, green=2, red=4; ANSI red=1, green=2,
// blue=4.
int ansi_colour(int bios) { return ((bios & 1) << 2) | (bios & 2) | ((bios & 4) >> 2); }

void put_sgr(std::string* out, uint8_t attr, const TermCaps& caps) {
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

bool gap_fits(const RenderState& rs, const CellBuffer& buf, int r, int c) {
    if (c - rs.cursor_col > GAP_WRITE_MAX) return false;
    for (int g = rs.cursor_col; g < c; g++)
        if (buf.cell[r][g].attr != rs.attr) return false;
    return true;
}

void draw_rows(RenderState& rs, CellBuffer& buf, const TermCaps& caps, std::string* out) {
    for (int r = 0; r < SCR_ROWS; r++) {
        if (!buf.row_dirty[r] && rs.valid) continue;
        for (int c = 0; c < SCR_COLS; c++) {
            const Cell& cell = buf.cell[r][c];
            Cell& shown = rs.shown[r][c];
            if (rs.valid && shown.ch == cell.ch && shown.attr == cell.attr) continue;
            if (rs.cursor_row == r && rs.cursor_col >= 0 && rs.cursor_col < c && gap_fits(rs, buf, r, c)) {
                for (int g = rs.cursor_col; g < c; g++) put_glyph(rs, out, buf.cell[r][g].ch, caps);
            } else if (rs.cursor_row != r || rs.cursor_col != c) {
                move_to(out, r, c);
            }
            if (rs.attr != cell.attr) {
                put_sgr(out, cell.attr, caps);
                rs.attr = cell.attr;
            }
            put_glyph(rs, out, cell.ch, caps);
            shown = cell;
            rs.cursor_row = r;
            rs.cursor_col = c + 1 < SCR_COLS ? c + 1 : -1;
        }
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

}  // namespace

void plat_render_invalidate(RenderState& rs) {
    rs.valid = false;
    rs.small_shown = false;
    rs.attr = -1;
    rs.dec_graphics = false;
    rs.cursor_row = rs.cursor_col = -1;
    rs.shape = -1;
}

void plat_render(RenderState& rs, CellBuffer& buf, const TermCaps& caps, std::string* out) {
    if (rs.term_rows < SCR_ROWS || rs.term_cols < SCR_COLS) {
        show_small(rs, out);
        for (bool& d : buf.row_dirty) d = false;
        return;
    }
    if (rs.small_shown) plat_render_invalidate(rs);

    std::string body;
    if (!rs.valid) {
        // Clears what lies beyond 80x25 too, and puts G0 back to ASCII.
        body.append("\x1b[0m\x1b(B\x1b[H\x1b[2J");
        rs.attr = -1;
        rs.dec_graphics = false;
        rs.cursor_row = rs.cursor_col = -1;
    }
    draw_rows(rs, buf, caps, &body);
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
    if (rs.cursor_row != row || rs.cursor_col != col) {
        move_to(out, row, col);
        rs.cursor_row = row;
        rs.cursor_col = col;
    }
    if (rs.shape != buf.cursor_shape) put_shape(out, buf.cursor_shape, caps);
    if (hidden_now || rs.shape < 0) out->append("\x1b[?25h");
    rs.shape = buf.cursor_shape;
}
