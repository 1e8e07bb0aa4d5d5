// The 80x25 cell buffer: what the text screen's memory was.
//
// Each cell is a code-page 437 character and a PC text attribute:
//   bits 0-3 foreground (0 black .. 15 white, BIOS order: 1 blue, 2 green,
//   4 red), bits 4-6 background (0-7), bit 7 blink.
// Rows and columns are 0-based here; the screen engine's own calls count
// from 1 as the screens are described. A row is marked dirty when any cell
// in it changes, so a terminal flush sends only what changed.
#pragma once

#include <cstdint>

constexpr int SCR_ROWS = 25;
constexpr int SCR_COLS = 80;

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
};

enum CursorShape : uint8_t { CURSOR_HIDDEN = 0, CURSOR_UNDERLINE = 1, CURSOR_BLOCK = 2 };

struct CellBuffer {
    Cell cell[SCR_ROWS][SCR_COLS];
    bool row_dirty[SCR_ROWS] = {};
    int cursor_row = 0;  // 0-based
    int cursor_col = 0;
    CursorShape cursor_shape = CURSOR_HIDDEN;
};

inline void cb_put(CellBuffer& b, int row, int col, uint8_t ch, uint8_t attr) {
    if (row < 0 || row >= SCR_ROWS || col < 0 || col >= SCR_COLS) return;
    Cell& c = b.cell[row][col];
    if (c.ch != ch || c.attr != attr) {
        c.ch = ch;
        c.attr = attr;
        b.row_dirty[row] = true;
    }
}
