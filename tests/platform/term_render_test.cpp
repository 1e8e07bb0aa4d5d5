// The renderer and the code page: exact bytes for small changes, the
// colour order, the cursor, the size rules, and no control byte from a
// cell ever reaching the terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "terminal.h"
#include "vt_model.h"

namespace {

// Makes a frame printable, so that an expected frame can be written as a plain literal and a
// failure can be read. ESC becomes \e, and other control bytes and bytes from 0x7F up become \xHH
// with capital hex digits. A backslash in the input is passed on as it is.
std::string visible(const std::string& s) {
    std::string v;
    // The loop variable must be unsigned: a signed char holding 0xE2 would be negative, fall under
    // 0x20 and print as FFFFFFE2.
    for (unsigned char b : s) {
        if (b == 0x1B)
            v += "\\e";
        else if (b < 0x20 || b >= 0x7F) {
            char tmp[8];
            std::snprintf(tmp, sizeof tmp, "\\x%02X", b);
            v += tmp;
        } else
            v += (char)b;
    }
    return v;
}

// A screen already drawn once, with a hidden cursor, so that each test
// sees only the bytes of its own change.
struct Drawn {
    CellBuffer buf;
    RenderState rs;
    TermCaps caps;
    // The first frame goes into a string that is thrown away. What stays is rs, which now knows
    // the screen as drawn, so later frames hold differences only.
    explicit Drawn(TermCaps c = TermCaps{}) : caps(c) {
        std::string first;
        plat_render(rs, buf, caps, &first);
    }
    // Returns the bytes sent since the previous call, because rs carries over. A test may also
    // call it and drop the result, to make the present buffer the new starting point.
    std::string frame() {
        std::string out;
        plat_render(rs, buf, caps, &out);
        return out;
    }
};

// Strips escape sequences; returns the text between them, or "CONTROL"
// when a raw control byte is found outside a sequence.
std::string text_of(const std::string& s) {
    // Use it on frames with a hidden cursor only. An OSC string, such as the one for the cursor
    // colour, is not skipped as a whole, and the BEL that ends it would give "CONTROL".
    std::string t;
    for (size_t i = 0; i < s.size(); i++) {
        unsigned char b = (unsigned char)s[i];
        if (b == 0x1B) {
            if (i + 1 < s.size() && s[i + 1] == '[') {
                // Moves to the first byte after the bracket, then on to the final byte, which lies
                // in 0x40 to 0x7E. In \e[4;6H it stops at H, and the i++ of the for loop steps
                // past it.
                i += 2;
                while (i < s.size() && !((unsigned char)s[i] >= 0x40 && (unsigned char)s[i] <= 0x7E)) i++;
            } else if (i + 1 < s.size() && s[i + 1] == '(') {
                // A charset switch is three bytes long, as in \e(0. This lands on the last one,
                // and the loop's own i++ leaves it.
                i += 2;
            } else {
                i += 1;
            }
            continue;
        }
        // Bytes from 0x80 up pass, so UTF-8 text survives. A line feed or carriage return counts
        // as a control byte too.
        if (b < 0x20 || b == 0x7F) return "CONTROL";
        t += (char)b;
    }
    return t;
}

// Encodes code points up to U+FFFF in one to three bytes; there is no four-byte form. U+2554 gives
// 0xE0|2, 0x80|0x15, 0x80|0x14, which is E2 95 94.
std::string utf8(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += (char)cp;
    } else if (cp < 0x800) {
        s += (char)(0xC0 | (cp >> 6));
        s += (char)(0x80 | (cp & 0x3F));
    } else {
        s += (char)(0xE0 | (cp >> 12));
        s += (char)(0x80 | ((cp >> 6) & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    }
    return s;
}

TEST(TermRender, ShouldSendNothingWhenNothingChanged) {
    Drawn d;
    EXPECT_EQ(visible(d.frame()), "");
    // Rendering must also clear the row flags, or the next frame would look at rows that have not
    // changed.
    for (bool dirty : d.buf.row_dirty) EXPECT_FALSE(dirty);
}

TEST(TermRender, ShouldSendOnlyTheChangedCells) {
    struct Change {
        const char* name;
        int row, col;
        const char* text;
        uint8_t attr;
        const char* expect;
    };
    const Change changes[] = {
        {"one cell, same colour", 3, 5, "X", 0x07, "\\e[4;6HX"},
        {"a run is one move", 3, 5, "XY", 0x07, "\\e[4;6HXY"},
        {"last column", 24, 79, "Z", 0x07, "\\e[25;80HZ"},
        {"yellow on blue", 0, 0, "A", 0x1E, "\\e[H\\e[0;93;44mA"},
        {"blinking light red", 0, 0, "B", 0x8C, "\\e[H\\e[0;91;40;5mB"},
        {"black on light grey", 10, 0, "C", 0x70, "\\e[11H\\e[0;30;47mC"},
        {"box drawing", 1, 1, "\xC9\xCD", 0x07, "\\e[2;2H\\xE2\\x95\\x94\\xE2\\x95\\x90"},
        {"a control byte as its picture", 2, 0, "\x1b", 0x07, "\\e[3H\\xE2\\x86\\x90"},
    };
    for (const Change& c : changes) {
        Drawn d;
        for (int i = 0; c.text[i]; i++) cb_put(d.buf, c.row, c.col + i, (uint8_t)c.text[i], c.attr);
        EXPECT_EQ(visible(d.frame()), c.expect) << c.name;
    }
    // Two changes on one row far apart: a move along the row between them.
    Drawn d;
    cb_put(d.buf, 5, 2, 'a', 0x07);
    cb_put(d.buf, 5, 70, 'b', 0x07);
    EXPECT_EQ(visible(d.frame()), "\\e[6;3Ha\\e[67Cb");
    // A short gap of unchanged cells in the same colour is written through;
    // one in another colour is skipped.
    cb_put(d.buf, 6, 2, 'c', 0x07);
    cb_put(d.buf, 6, 6, 'd', 0x07);
    EXPECT_EQ(visible(d.frame()), "\\e[7;3Hc   d");
    cb_put(d.buf, 7, 3, '#', 0x1F);
    d.frame();
    cb_put(d.buf, 7, 2, 'e', 0x07);
    cb_put(d.buf, 7, 4, 'f', 0x07);
    EXPECT_EQ(visible(d.frame()), "\\e[2D\\e[0;37;40me\\e[Cf");  // back along the row from the #
    // A cell set back to what is shown is not sent.
    cb_put(d.buf, 5, 2, ' ', 0x07);
    cb_put(d.buf, 5, 2, 'a', 0x07);
    EXPECT_EQ(visible(d.frame()), "");
}

TEST(TermRender, ShouldMapBiosColoursToAnsiOrder) {
    // BIOS 0 black 1 blue 2 green 3 cyan 4 red 5 magenta 6 brown 7 grey.
    const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int bios = 0; bios < 8; bios++) {
        Drawn d;
        cb_put(d.buf, 0, 0, 'x', (uint8_t)(bios | (bios << 4)));
        std::string want = "\\e[H\\e[0;3" + std::to_string(ansi[bios]) + ";4" + std::to_string(ansi[bios]) + "mx";
        EXPECT_EQ(visible(d.frame()), want) << "BIOS colour " << bios;
        Drawn bright;
        cb_put(bright.buf, 0, 0, 'x', (uint8_t)(bios | 8));
        want = "\\e[H\\e[0;9" + std::to_string(ansi[bios]) + ";40mx";
        EXPECT_EQ(visible(bright.frame()), want) << "bright BIOS colour " << bios;
    }
    TermCaps console;
    console.linux_console = true;
    Drawn d(console);
    cb_put(d.buf, 0, 0, 'x', 0x0C);
    EXPECT_EQ(visible(d.frame()), "\\e[H\\e[0;1;31;40mx") << "the console brightens with bold";
}

TEST(TermRender, ShouldShowTheCursorShape) {
    Drawn d;
    d.buf.cursor_row = 5;
    d.buf.cursor_col = 10;
    d.buf.cursor_shape = CURSOR_BLOCK;
    EXPECT_EQ(visible(d.frame()), "\\e[6;11H\\e[2 q\\e]12;#fefefe\\x07\\e[?25h");
    d.buf.cursor_shape = CURSOR_UNDERLINE;
    EXPECT_EQ(visible(d.frame()), "\\e[4 q") << "insert and overwrite differ";
    // Drawing hides the cursor for the frame and puts it back.
    cb_put(d.buf, 0, 0, 'q', 0x07);
    EXPECT_EQ(visible(d.frame()), "\\e[?25l\\e[Hq\\e[6;11H\\e[?25h");
    d.buf.cursor_shape = CURSOR_HIDDEN;
    EXPECT_EQ(visible(d.frame()), "\\e[?25l");

    TermCaps console;
    console.linux_console = true;
    Drawn c(console);
    c.buf.cursor_shape = CURSOR_BLOCK;
    EXPECT_EQ(visible(c.frame()), "\\e[H\\e[?8c\\e[?25h");
}

TEST(TermRender, ShouldAskForResizeWhenSmallerThan80x25) {
    CellBuffer buf;
    // A mark in the first cell, by which the full frame at the end of the test is recognised.
    cb_put(buf, 0, 0, 'Q', 0x07);
    RenderState rs;
    rs.term_rows = 20;
    rs.term_cols = 60;
    std::string out;
    plat_render(rs, buf, TermCaps{}, &out);
    // The message gives columns first, the other way round from term_rows and term_cols.
    EXPECT_EQ(text_of(out), "resize to 80x25 (now 60x20)");
    out.clear();
    plat_render(rs, buf, TermCaps{}, &out);
    EXPECT_EQ(visible(out), "") << "the message is not sent again";
    rs.term_rows = 25;
    // One column short is still too small. The size differs from the one last reported, so the
    // message has to be sent anew.
    rs.term_cols = 79;
    out.clear();
    plat_render(rs, buf, TermCaps{}, &out);
    EXPECT_EQ(text_of(out), "resize to 80x25 (now 79x25)");
    // Large enough again: everything is drawn, although nothing is dirty.
    rs.term_cols = 80;
    out.clear();
    plat_render(rs, buf, TermCaps{}, &out);
    std::string t = text_of(out);
    // 80 times 25 cells, each one byte of text here: the whole screen was sent and not just the
    // changed rows.
    EXPECT_EQ(t.size(), 2000u);
    EXPECT_EQ(t[0], 'Q');
}

TEST(TermRender, ShouldDrawTheSameFrameOnALargerTerminal) {
    CellBuffer a, b;
    cb_put(a, 12, 40, 'M', 0x1F);
    cb_put(b, 12, 40, 'M', 0x1F);
    RenderState exact, large;
    large.term_rows = 50;
    large.term_cols = 132;
    std::string out_exact, out_large;
    plat_render(exact, a, TermCaps{}, &out_exact);
    plat_render(large, b, TermCaps{}, &out_large);
    EXPECT_EQ(visible(out_large), visible(out_exact));
    EXPECT_EQ(visible(out_exact).rfind("\\e[?25l\\e[0m\\e(B\\e[r\\e[H\\e[2J", 0), 0u)
        << "the first frame clears the rest";
}

TEST(TermRender, ShouldNeverSendAControlByteFromACell) {
    CellBuffer buf;
    // Every byte value gets a cell: 0 to 239 fill rows 0 to 2, and 240 to 255 take columns 0 to 15
    // of row 3.
    for (int i = 0; i < 256; i++) cb_put(buf, i / 80, i % 80, (uint8_t)i, 0x07);
    std::string want;
    // The expected text uses the same mapping function as its source, so this checks what is sent
    // for each cell; the mapping itself is checked under TermCodePage.
    for (int i = 0; i < 256; i++) want += utf8(plat_cp437_to_unicode((uint8_t)i));
    for (int i = 256; i < 2000; i++) want += ' ';

    RenderState rs;
    std::string out;
    plat_render(rs, buf, TermCaps{}, &out);
    EXPECT_EQ(text_of(out), want) << "UTF-8 frame: " << visible(out).substr(0, 400);

    TermCaps ascii;
    ascii.utf8 = false;
    // The first rendering cleared the flags, so they are set again before the same buffer is drawn
    // for a second terminal.
    for (bool& d : buf.row_dirty) d = true;
    RenderState rs2;
    out.clear();
    plat_render(rs2, buf, ascii, &out);
    std::string t = text_of(out);
    // One character per cell, even where a glyph has no 7-bit equal; a missing or doubled one
    // would shift the rest of the row.
    ASSERT_EQ(t.size(), 2000u) << visible(out).substr(0, 400);
    // Runs over the raw output, so the escape sequences are covered as well as the text.
    for (unsigned char b : out) EXPECT_LT(b, 0x80) << "a byte above 7 bits on a terminal without UTF-8";
}

TEST(TermCodePage, ShouldGiveTextTheGlyphsTheTerminalDraws) {
    // The screen as text, the export and the report files take their UTF-8
    // from the same table as a frame sent to the terminal.
    CellBuffer buf;
    for (int i = 0; i < 256; i++) cb_put(buf, i / 80, i % 80, (uint8_t)i, 0x07);
    RenderState rs;
    std::string out;
    plat_render(rs, buf, TermCaps{}, &out);
    std::string text;
    for (int i = 0; i < 256; i++) text += plat_cp437_utf8((uint8_t)i);
    EXPECT_EQ(text_of(out).substr(0, text.size()), text);
}

TEST(TermRender, ShouldDrawLinesWithDecGraphicsWithoutUtf8) {
    TermCaps ascii;
    ascii.utf8 = false;
    Drawn d(ascii);
    cb_put(d.buf, 0, 0, 0xC4, 0x07);  // single horizontal
    cb_put(d.buf, 0, 1, 'A', 0x07);
    cb_put(d.buf, 0, 2, 0xCD, 0x07);  // double horizontal: drawn single
    cb_put(d.buf, 0, 3, 0x82, 0x07);  // e acute: plain e
    EXPECT_EQ(visible(d.frame()), "\\e[H\\e(0q\\e(BA\\e(0q\\e(Be");
}

TEST(TermCodePage, ShouldMapSpotChecksBothWays) {
    struct Pair {
        uint8_t ch;
        uint32_t cp;
    };
    const Pair pairs[] = {
        {0x00, 0x0020}, {0x01, 0x263A}, {0x07, 0x2022}, {0x0D, 0x266A}, {0x1B, 0x2190}, {0x1F, 0x25BC},
        {0x41, 0x0041}, {0x7F, 0x2302}, {0x80, 0x00C7}, {0x82, 0x00E9}, {0x9B, 0x00A2}, {0x9C, 0x00A3},
        {0xB0, 0x2591}, {0xB3, 0x2502}, {0xC4, 0x2500}, {0xC9, 0x2554}, {0xCD, 0x2550}, {0xDB, 0x2588},
        {0xE1, 0x00DF}, {0xE3, 0x03C0}, {0xF1, 0x00B1}, {0xFB, 0x221A}, {0xFD, 0x00B2}, {0xFF, 0x00A0},
    };
    for (const Pair& p : pairs) EXPECT_EQ(plat_cp437_to_unicode(p.ch), p.cp) << "byte " << (int)p.ch;
    // Going there and back also proves that no two of these bytes share a code point. Bytes below
    // 0x20 are left out: 0x00 shows as a space, which comes back as 0x20.
    for (int c = 0x20; c < 0x100; c++) {
        if (c == 0x7F) continue;
        EXPECT_EQ(plat_unicode_to_cp437(plat_cp437_to_unicode((uint8_t)c)), c) << "byte " << c;
    }
    // Code points, not bytes: byte 0x9B is the cent sign, but code point 0x9B is a control
    // character and is refused. U+263A is refused too, although byte 0x01 is displayed as it.
    const uint32_t refused[] = {0x00, 0x0A, 0x1B, 0x7F, 0x85, 0x9B, 0x263A, 0x20AC, 0x4E00};
    for (uint32_t cp : refused) EXPECT_EQ(plat_unicode_to_cp437(cp), -1) << "code point " << cp;
    // This works in one direction only, as 0xE1 itself maps to U+00DF.
    EXPECT_EQ(plat_unicode_to_cp437(0x03B2), 0xE1) << "beta typed for sharp s";
    for (int c = 0; c < 256; c++) {
        bool dec = false;
        char a = plat_cp437_to_ascii((uint8_t)c, &dec);
        EXPECT_TRUE(a >= 0x20 && a < 0x7F) << "byte " << c;
        if (dec) {
            // Only 0x5F to 0x7E change their look in the graphics set; a character below that
            // would appear as itself.
            EXPECT_TRUE(a >= 0x5F && a <= 0x7E) << "byte " << c << " outside the DEC graphics range";
        }
    }
}

// ---- Slow links, 80x24, cursor colour, monochrome ----

// A list screen like the register's: a frame, a heading, LIST_ROWS rows of
// entries from `first` on, the bar on row `bar` of the list, key help below.
constexpr int LIST_TOP = 5, LIST_ROWS = 13;
// Rewrites the whole screen each time, yet between two calls only the list rows can differ, since
// the rest does not depend on `first` or `bar`.
void draw_list(CellBuffer& b, int first, int bar) {
    for (int r = 0; r < SCR_ROWS; r++) {
        cb_put(b, r, 0, 0xBA, 0x17);
        cb_put(b, r, 79, 0xBA, 0x17);
    }
    for (int c = 1; c < 79; c++) {
        cb_put(b, 0, c, 0xCD, 0x17);
        cb_put(b, 24, c, 0xCD, 0x17);
    }
    const std::string head = " I.D. |   Date    |        Description        | Retd  | Deposits  |  Checks  ";
    for (int c = 1; c < 79; c++) cb_put(b, 3, c, (uint8_t)head[(size_t)c - 1], 0x1E);
    for (int i = 0; i < LIST_ROWS; i++) {
        char line[100];
        int n = first + i;
        // The loop below reads 78 characters without looking for the end, so the line must never
        // be shorter; these widths give 80. The number n appears in several columns, which makes
        // each entry different from its neighbours.
        std::snprintf(line, sizeof line, " %4d | 12/%02d/26  | Payee number %-12d |       |      0.00 | %9d.%02d",
                      100 + n, n % 28 + 1, n, n * 7, n % 100);
        uint8_t attr = i == bar ? 0x70 : 0x17;
        for (int c = 1; c < 79; c++) cb_put(b, LIST_TOP + i, c, (uint8_t)line[c - 1], attr);
    }
    const std::string help = " F1 = Help   Ins = Add   Enter = Edit   Del = Delete   ESC = Exit";
    for (int c = 1; c < 79; c++) cb_put(b, 21, c, c - 1 < (int)help.size() ? (uint8_t)help[(size_t)c - 1] : ' ', 0x17);
}

// What a terminal fed every frame from the start shows, against one fed a
// single full frame of the final buffer: they must agree cell by cell.
::testing::AssertionResult same_as_fresh(const VtModel& incremental, const CellBuffer& final_buf, int rows) {
    // Rendering clears row flags, so it works on a copy and leaves the caller's buffer as it was.
    CellBuffer copy = final_buf;
    for (bool& d : copy.row_dirty) d = true;
    RenderState rs;
    rs.term_rows = rows;
    std::string out;
    plat_render(rs, copy, TermCaps{}, &out);
    VtModel fresh(rows, SCR_COLS);
    fresh.feed(out);
    // Comes first, because after a sequence the model does not know its grid says nothing about
    // the renderer.
    if (!incremental.error.empty()) return ::testing::AssertionFailure() << "unknown sequence " << incremental.error;
    // Cells compare by text and by colour sequence. A cell scrolled in and never written holds "?"
    // as its colour, so a row the renderer forgot to repaint is found even if it should be blank.
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < SCR_COLS; c++)
            if (!(incremental.grid[(size_t)r][(size_t)c] == fresh.grid[(size_t)r][(size_t)c]))
                return ::testing::AssertionFailure()
                       << "row " << r + 1 << " col " << c + 1 << ": shows '"
                       << incremental.grid[(size_t)r][(size_t)c].text << "' sgr "
                       << incremental.grid[(size_t)r][(size_t)c].sgr << ", should show '"
                       << fresh.grid[(size_t)r][(size_t)c].text << "' sgr " << fresh.grid[(size_t)r][(size_t)c].sgr
                       << "\n  incremental: " << incremental.text_row(r) << "\n  fresh:       " << fresh.text_row(r);
    return ::testing::AssertionSuccess();
}

TEST(TermRender, ShouldScrollAMovedListWithFewBytesAndShowTheSameScreen) {
    struct Step {
        const char* name;
        int first, bar;
        size_t max_bytes;  // 0: no limit, only the same screen
    };
    // The steps build on each other, so their order matters. Rewriting all 13 rows of 78 columns
    // could take 1014 characters, while a scroll needs about two rows, the new entry and the one
    // the bar left; hence the limit of 200.
    const Step steps[] = {
        {"bar one row down", 0, 1, 200},
        {"bar to the last row", 0, LIST_ROWS - 1, 0},
        {"one line down at the bottom", 1, LIST_ROWS - 1, 200},
        {"another line down", 2, LIST_ROWS - 1, 200},
        {"one line up at the top", 1, 0, 200},
        {"a page down", 1 + LIST_ROWS, 0, 0},
        {"a page and a bit up", 3, 0, 0},
    };
    for (int rows : {25, 24}) {
        SCOPED_TRACE(rows);
        CellBuffer buf;
        draw_list(buf, 0, 0);
        RenderState rs;
        rs.term_rows = rows;
        // Lives through all steps and gets each frame once, as a real terminal would, so an error
        // in one step stays visible in the later ones.
        VtModel term(rows, SCR_COLS);
        std::string out;
        plat_render(rs, buf, TermCaps{}, &out);
        term.feed(out);
        for (const Step& st : steps) {
            draw_list(buf, st.first, st.bar);
            out.clear();
            plat_render(rs, buf, TermCaps{}, &out);
            term.feed(out);
            if (st.max_bytes) {
                EXPECT_LE(out.size(), st.max_bytes) << st.name << ": " << visible(out);
            }
            EXPECT_TRUE(same_as_fresh(term, buf, rows)) << st.name;
        }
    }
}

TEST(TermRender, ShouldShow24RowsLeavingOutARowWithoutText) {
    CellBuffer buf;
    draw_list(buf, 0, 0);  // rows 2, 4, 18-20, 22, 23 hold only the frame's sides
    buf.cursor_shape = CURSOR_BLOCK;
    buf.cursor_row = 21;
    buf.cursor_col = 3;
    RenderState rs;
    rs.term_rows = 24;
    std::string out;
    plat_render(rs, buf, TermCaps{}, &out);
    VtModel term(24, SCR_COLS);
    term.feed(out);
    EXPECT_EQ(rs.view_skip, 23) << "the lowest row without text";
    for (int t = 0; t < 24; t++) {
        // Buffer row 23 is left out, so terminal rows 0 to 22 show the same buffer rows and
        // terminal row 23 shows buffer row 24.
        int r = t < 23 ? t : t + 1;
        std::string want;
        for (int c = 0; c < SCR_COLS; c++) want += utf8(plat_cp437_to_unicode(buf.cell[r][c].ch));
        EXPECT_EQ(term.text_row(t), want) << "terminal row " << t + 1;
    }
    EXPECT_EQ(term.row, 21) << "the cursor keeps its row above the row left out";
    EXPECT_EQ(term.col, 3);

    // A message on that row brings it back, and the view leaves out another;
    // what the terminal shows is still the buffer less one empty row.
    for (int c = 0; c < 10; c++) cb_put(buf, 23, 2 + c, (uint8_t) "Saved 3 ok"[c], 0x1E);
    out.clear();
    plat_render(rs, buf, TermCaps{}, &out);
    term.feed(out);
    EXPECT_EQ(rs.view_skip, 22);
    // Buffer row 23 is now on terminal row 22, as row 22 is the one left out. The 14 are bytes: 3
    // for the frame side, 1 blank and 10 for the message.
    EXPECT_EQ(term.text_row(22).substr(0, 14), "\u2551 Saved 3 ok");
    EXPECT_TRUE(same_as_fresh(term, buf, 24));

    // With text everywhere: a row of frame lines, else the top row, else
    // (the cursor on top) the bottom row.
    CellBuffer full;
    for (int r = 0; r < SCR_ROWS; r++)
        for (int c = 0; c < SCR_COLS; c++) cb_put(full, r, c, (uint8_t)('a' + r), 0x07);
    full.cursor_shape = CURSOR_UNDERLINE;
    full.cursor_row = 5;
    EXPECT_EQ(plat_view_skip(full, -1), 0);
    full.cursor_row = 0;
    // The row with the cursor must stay in view, so the top row can no longer be the one to go.
    EXPECT_EQ(plat_view_skip(full, -1), SCR_ROWS - 1);
    for (int c = 0; c < SCR_COLS; c++) cb_put(full, 9, c, 0xC4, 0x07);
    EXPECT_EQ(plat_view_skip(full, -1), 9);
}

TEST(TermRender, ShouldKeepTheCursorVisibleOnEveryColourPair) {
    // The cursor colour is set for the cell under it and stands out from
    // that cell's background by at least half the range of lightness.
    for (int attr = 0; attr < 256; attr++) {
        for (CursorShape shape : {CURSOR_BLOCK, CURSOR_UNDERLINE}) {
            CellBuffer buf;
            cb_put(buf, 7, 12, ' ', (uint8_t)attr);
            buf.cursor_row = 7;
            buf.cursor_col = 12;
            buf.cursor_shape = shape;
            RenderState rs;
            std::string out;
            plat_render(rs, buf, TermCaps{}, &out);
            size_t at = out.rfind("\x1b]12;#");
            ASSERT_NE(at, std::string::npos) << "no cursor colour for attribute " << attr;
            int luma = out.compare(at + 6, 6, "010101") == 0 ? 0 : out.compare(at + 6, 6, "fefefe") == 0 ? 255 : -1;
            ASSERT_GE(luma, 0) << visible(out.substr(at));
            EXPECT_GE(std::abs(luma - plat_colour_luma((attr >> 4) & 7)), 128) << "attribute " << attr;
        }
    }
    // Moving onto a cell of another background changes it; staying does not
    // send it again.
    Drawn d;
    cb_put(d.buf, 3, 3, ' ', 0x70);
    cb_put(d.buf, 3, 4, ' ', 0x70);
    d.buf.cursor_shape = CURSOR_BLOCK;
    d.buf.cursor_row = d.buf.cursor_col = 3;
    EXPECT_NE(d.frame().find("\x1b]12;#010101\x07"), std::string::npos);
    d.buf.cursor_col = 4;
    EXPECT_EQ(d.frame().find("\x1b]12"), std::string::npos);
    d.buf.cursor_col = 3;
    d.buf.cursor_row = 2;
    EXPECT_NE(d.frame().find("\x1b]12;#fefefe\x07"), std::string::npos);
}

TEST(TermRender, ShouldDrawWithoutColourOnAMonochromeTerminal) {
    TermCaps mono;
    mono.colour = false;
    const struct {
        uint8_t attr;
        const char* sgr;
    } cases[] = {
        {0x17, "\\e[0m"},   {0x0F, "\\e[0;1m"},   {0x70, "\\e[0;7m"},   {0x71, "\\e[0;7m"},
        {0x1F, "\\e[0;1m"}, {0xF0, "\\e[0;7;5m"}, {0x8E, "\\e[0;1;5m"}, {0x30, "\\e[0;7m"},
    };
    for (const auto& c : cases) {
        Drawn d(mono);
        cb_put(d.buf, 0, 0, 'x', c.attr);
        EXPECT_EQ(visible(d.frame()), std::string("\\e[H") + c.sgr + "x") << "attribute " << (int)c.attr;
    }
    const struct {
        const char* term;
        bool colour;
    } terms[] = {
        {"vt100", false},   {"vt220", false}, {"vt52", false},         {"xterm-mono", false},
        {"linux-m", false}, {"xterm", true},  {"vte", true},           {"vte-256color", true},
        {"linux", true},    {"screen", true}, {"tmux-256color", true},
    };
    for (const auto& t : terms) EXPECT_EQ(plat_term_has_colour(t.term), t.colour) << t.term;
    EXPECT_NE(plat_term_refusal("dumb"), nullptr);
    EXPECT_NE(plat_term_refusal(""), nullptr);
    EXPECT_NE(plat_term_refusal(nullptr), nullptr);
    EXPECT_EQ(plat_term_refusal("vt100"), nullptr);
}

}  // namespace
