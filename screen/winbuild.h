// The window builder: a window's items written at compile time, and the
// frame rows (run-length screen text) that windows draw inside their
// frames. Every window of the program is built with these, so a frame, a
// rule or an entry point looks the same wherever it is drawn.
#pragma once

#include <cstdint>

#include "screen.h"

// ---------------------------------------------------------------- frame characters

// Code-page 437 frame characters.
inline constexpr char DBL_TL = '\xC9', DBL_TR = '\xBB', DBL_BL = '\xC8', DBL_BR = '\xBC';
inline constexpr char DBL_H = '\xCD', DBL_V = '\xBA', DBL_LT = '\xCC', DBL_RT = '\xB9';
inline constexpr char SGL_H = '\xC4', SGL_V = '\xB3', SGL_TR = '\xBF', SGL_BL = '\xC0', SGL_BR = '\xD9';
inline constexpr char DBL_V_SGL_RIGHT = '\xC7';  // a double side meets a single line on its right
inline constexpr char DBL_V_SGL_LEFT = '\xB6';   // a double side meets a single line on its left
inline constexpr char SGL_H_DBL_UP = '\xD0';     // a single line meets a double side from above
inline constexpr char SCR_RUN = '\xFF';          // run-length marker of screen text

// ---------------------------------------------------------------- frame rows

// One frame row: a left character, a run of fill and a right character.
struct ScrRule {
    char s[6];
};
constexpr ScrRule scr_rule(char left, char fill, int n_fill, char right) {
    return {{left, SCR_RUN, fill, (char)n_fill, right, 0}};
}

// A separator row across a double-line frame W columns wide.
template <int W>
inline constexpr ScrRule FRAME_SEPARATOR = scr_rule(DBL_LT, DBL_H, W - 2, DBL_RT);
// A single-line rule across a double-line frame W columns wide, joined to
// its sides.
template <int W>
inline constexpr ScrRule JOINED_RULE = scr_rule(DBL_V_SGL_RIGHT, SGL_H, W - 2, DBL_V_SGL_LEFT);

// ---------------------------------------------------------------- items

// A window's items built at compile time; the order of add() calls is the
// drawing order and so the field numbering.
template <int N>
struct ItemList {
    ScrItem items[N] = {};
    int n = 0;
    constexpr int add(const ScrItem& it) {
        items[n] = it;
        return n++;
    }
};

// A box of colour `color`, rows x cols cells from (row, col) of the
// window, covered by a frame (LO_FRAME_SINGLE or LO_FRAME_DOUBLE).
template <int N>
constexpr void scr_add_box(ItemList<N>& l, int row, int col, int rows, int cols, int16_t color, uint8_t frame) {
    l.add({.kind = IT_BOX,
           .row = (uint8_t)row,
           .col = (uint8_t)col,
           .color = color,
           .rows = (uint8_t)rows,
           .cols = (uint8_t)cols});
    l.add({.kind = IT_LITERAL,
           .row = (uint8_t)row,
           .col = (uint8_t)col,
           .opts = frame,
           .rows = (uint8_t)rows,
           .cols = (uint8_t)cols});
}

// A box of colour `color` covered by a double-line frame, rows x W cells
// from (row, col) of the window.
template <int W, int N>
constexpr void scr_add_frame(ItemList<N>& l, int row, int col, int rows, int16_t color) {
    scr_add_box(l, row, col, rows, W, color, LO_FRAME_DOUBLE);
}

template <int N>
constexpr int scr_add_text(ItemList<N>& l, int row, int col, const char* text, int16_t color = COLOR_UNSET) {
    return l.add({.kind = IT_LITERAL, .row = (uint8_t)row, .col = (uint8_t)col, .color = color, .text = text});
}

// Field 1 of every list and form: takes no input, completes at once.
template <int N>
constexpr int scr_add_entry_point(ItemList<N>& l, int row, int col) {
    return l.add({.kind = IT_ENTRY, .row = (uint8_t)row, .col = (uint8_t)col});
}
