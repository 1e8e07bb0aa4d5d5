// The screen and field engine: windows described as data, fields, the
// accept loop, selection bars, menus, help.
//
// Layer: procedures -> screen -> runtime, calc/tones, platform. The engine
// draws only into its 80x25 CellBuffer; a back end (ScrBackend) shows the
// buffer and supplies key codes: the terminal in the program, a scripted
// queue in tests and headless runs (screen/headless.h).
//
// A procedure opens its window, accepts, reads keycode() and field(),
// reacts, and closes the window before it returns:
//
//   enum { V_NAME, V_ADDR, V_COUNT };                     // variable slots
//   constexpr ScrItem ITEMS[] = {
//       {.kind = IT_BOX, .row = 1, .col = 1, .color = 0x70, .rows = 9, .cols = 39},
//       {.kind = IT_LITERAL, .row = 1, .col = 1, .text = FRAME_9x39},
//       {.kind = IT_ENTRY, .row = 2, .col = 1},            // field 1: entry point
//       {.kind = IT_ENTRY, .row = 5, .col = 12, .pic = &PIC_TEXT, .width = 25,
//        .var = V_NAME, .help = "PAY_NAME"},               // field 2
//   };
//   constexpr ScrScreen FORM = {.rows = 9, .cols = 39, .color = 0x70,
//                               .bg = BG_TRANSPARENT, .help = "UPD_PAYE",
//                               .items = ITEMS, .n_items = std::size(ITEMS)};
//   BoundVar vars[V_COUNT] = {scr_var(PAY.NAME), scr_var(PAY.ADDRESS)};
//   scr_open(FORM, vars);
//   for (;;) {
//       scr_alert(REJECT_KEY);
//       scr_accept();
//       if (scr_keycode() == REJECT_KEY) break;
//       if (scr_field() == 1 && scr_keycode() == ESC_KEY) break;
//       ...
//   }
//   scr_close(FORM);
//
// Conventions: rows and columns in these calls are 1-based, as the screens
// are described; item positions are relative to their window; -1 means an
// argument is omitted. Fields are the interactive items (entry fields,
// selection bars, menus), numbered 1, 2, ... in item order; literals,
// boxes, repeat groups, display fields and menu items have no field number.
//
// The accept loop (states of one scr_accept() call):
//
//   start on the selected field (1 after open; else where the previous
//   accept left off, or the field select() named)
//     |
//     v
//   FIELD f --no width (no picture)--> completes at once: return (f, key
//     |                                 that led here, 0 at the start)
//     |      --EO_PAUSE------------> waits for one key: return (f, that key)
//     | edit by kind
//     +-- alerted key -------------> return (f, key); the field's text waits
//     |                               for update(); next accept: f
//     +-- completes forwards ------> return (f, key); next accept: f+1 for an
//     |                               entry field (after the last: 1), f for a
//     |                               selection bar or menu
//     +-- goes backwards ----------> f-1 and edit on, in the same accept;
//     |                               from field 1: return (1, key)
//     +-- F1/Shift+F1 with a topic -> help window, then edit on
//
// Insert mode shows a block cursor, overwrite an underline.
// Every key wait polls Ctrl-Break (Program Stop dialog "Ctrl-Break") and
// the end of scripted input (see scr_set_input_end_handler).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cells.h"
#include "bound_var.h"
#include "decimal.h"
#include "keys.h"
#include "tone.h"
#include "tones.h"  // ERROR_TONE_HUNDREDTHS

// ---------------------------------------------------------------- constants

constexpr int16_t COLOR_UNSET = -1;

// select(): the field that was current, and the one before it.
constexpr int SELECT_CURRENT = 0xC000;
constexpr int SELECT_PREVIOUS = 0xC000 - 1;

// keycode() after scripted input ran out and the end handler returned
// (tests only; the program's handler ends the run). Outside every key range.
constexpr KeyCode KEY_INPUT_END = 0xFFFF;

// ---------------------------------------------------------------- variables

// The variables a screen shows or edits (bound_var.h). Screens refer to
// them by slot number; the procedure passes the slots' BoundVar array to
// scr_open and keeps it alive until scr_close.
inline BoundVar scr_var_str(char* p, size_t n) { return {VAR_STRING, p, (uint16_t)n, 0, 0}; }
template <size_t N>
BoundVar scr_var(char (&s)[N]) {
    return scr_var_str(s, N);
}
inline BoundVar scr_var(Dec& v, int digits, int places) { return {VAR_DEC, &v, 0, (uint8_t)digits, (uint8_t)places}; }
inline BoundVar scr_var(int32_t& v) { return {VAR_LONG, &v, 0, 0, 0}; }
inline BoundVar scr_var(int16_t& v) { return {VAR_SHORT, &v, 0, 0, 0}; }
inline BoundVar scr_var(uint8_t& v) { return {VAR_BYTE, &v, 0, 0, 0}; }
inline BoundVar scr_var(double& v) { return {VAR_REAL, &v, 0, 0, 0}; }

// ---------------------------------------------------------------- pictures

// A field's picture is one of the shared pictures (pictures.h); a text
// field takes PIC_TEXT and its item's width.

// ---------------------------------------------------------------- screens

enum ItemKind : uint8_t {
    IT_LITERAL,    // text (run-length screen text), drawn once at open; with
                   // cols set it fills rows (at least 1) x cols cells, and
                   // may then hold 0 bytes (the cell beneath shows)
    IT_BOX,        // rows x cols filled with one colour
    IT_REPEAT,     // the next `members` items are drawn rows x cols times
    IT_DISPLAY,    // a variable through a picture, not editable
    IT_ENTRY,      // edits a variable through a picture; a field
    IT_BAR,        // selection bar over its repeat group's rows; a field
    IT_MENU,       // the next `members` items are its menu items; a field
    IT_MENU_ITEM,  // text of a menu
};

// ScrItem.look: how the item's colour is changed after it is found.
enum : uint8_t { LOOK_BLINK = 1, LOOK_INTENSE = 2, LOOK_SWAP = 4 };

// ScrItem.opts, by kind.
enum : uint8_t {
    // IT_ENTRY
    EO_REQUIRED = 1,    // cannot be completed blank (or 0 for a number)
    EO_INSERT = 2,      // typing starts in insert mode
    EO_OVERWRITE = 4,   // typing starts in overwrite mode (neither: mode last used)
    EO_UPPER = 8,       // a..z typed become A..Z
    EO_IMMEDIATE = 16,  // completes as soon as it is full
    EO_PAUSE = 32,      // zero width: shows its text, waits for one key
    // IT_BOX
    BO_KEEP = 1,  // keep the characters beneath (no colour: a hole)
    // IT_LITERAL: a frame of rows x cols instead of text (inside left as is)
    LO_FRAME_SINGLE = 1,
    LO_FRAME_DOUBLE = 2,
    // IT_REPEAT
    RO_WRAP = 1,  // the bar wraps from one end to the other
    // IT_MENU: none; every menu chooses at once on a letter and on Down
    // with nothing below.
};

// One item of a screen. Initialise with designated initialisers in this
// order; everything left out is zero / unset.
struct ScrItem {
    ItemKind kind = IT_LITERAL;
    uint8_t row = 0, col = 0;            // relative to the window, 1-based
    int16_t color = COLOR_UNSET;         // PC attribute, or unset
    uint8_t look = 0;                    // LOOK_*
    uint8_t opts = 0;                    // EO_*, BO_*, RO_*, MO_*
    uint8_t rows = 0, cols = 0;          // box: size; repeat: repetitions down, across;
                                         // bar: height (rows per entry), width (cols)
    uint8_t row_step = 0, col_step = 0;  // repeat: distance between repetitions
    uint8_t members = 0;                 // repeat: items that belong to it; menu: its items
    const Picture* pic = nullptr;        // display, entry
    uint8_t width = 0;                   // display/entry width (PIC_TEXT; 0 = the picture's);
                                         // menu: help line width; menu item: highlight width
    int8_t var = -1;                     // slot: display/entry variable, repeat index,
                                         // menu help line (STRING)
    const char* text = nullptr;          // literal (run-length), menu item, pause prompt
    const char* help = nullptr;          // entry: help topic; menu item: help text
    int16_t hilite = COLOR_UNSET;        // entry, menu item: highlight attribute
    KeyCode hot = 0;                     // menu item: a key that chooses it
};

enum ScrBackground : uint8_t {
    BG_CLEAR,        // the rectangle is blanked in the window's colour
    BG_PAINT,        // only the items paint; the colour is recorded
    BG_TRANSPARENT,  // only the items paint; colours start from beneath
};

enum : uint8_t {
    SO_SAVE_UNDER = 1,     // save what the window covers, restore at close
    SO_INHERIT_COLOR = 2,  // take the colour of the window opened before
};

struct ScrScreen {
    uint8_t rows = 0, cols = 0;  // 0 rows: the full screen at row 1, column 1
    uint8_t row = 0, col = 0;    // top left; 0 = not given (placement rule)
    uint8_t color = 0x07;        // default attribute
    ScrBackground bg = BG_CLEAR;
    uint8_t opts = SO_SAVE_UNDER;
    const char* help = nullptr;  // help topic, up to 8 characters
    const ScrItem* items = nullptr;
    int n_items = 0;
};

// Run-length screen text: 0xFF, a character and a count stand for the
// character repeated; every other byte stands for itself (a 0 character
// leaves the cell beneath when drawn). Returns the expanded text.
std::string scr_unpack_text(std::string_view packed);
// Expands packed text until `cells` characters are produced (0 bytes
// included), for literals of a fixed size.
std::string scr_unpack_cells(const char* packed, int cells);

// ---------------------------------------------------------------- back end

// What the back end's next_key returns besides key codes.
enum : int { BE_NO_KEY = 0, BE_INPUT_END = -1 };

struct ScrBackend {
    // The next key code; BE_NO_KEY when none came within timeout_ms
    // (-1 waits without limit); BE_INPUT_END when no key will ever come.
    int (*next_key)(int timeout_ms);
    // Shows the rows of the buffer marked dirty and the cursor; clears the marks.
    void (*flush)(CellBuffer& buf);
    // Drops keys typed ahead.
    void (*flush_input)();
    // True once per Ctrl-Break pressed since the last call.
    bool (*take_break)();
    // The tone device installed with the back end (nullptr: leave as is).
    const ToneDevice* tone;
};

// Also forgets that earlier input ran out.
void scr_set_backend(const ScrBackend* be);
CellBuffer& scr_buffer();
// Flushes the buffer through the back end.
void scr_flush();
// True while a text field waits for a key: the only place a terminal's
// pasted text is typed into (elsewhere a paste is refused).
bool scr_text_field_waits();
// Whether the key last read came from a paste.
bool scr_key_pasted();
// After a pasted key a field could not take, or that filled it: the rest
// of that paste is dropped, with one error tone (now when tone is set, else
// when more of it comes). Does nothing after a typed key.
void scr_paste_cut(bool tone);

// Called when scripted input runs out while the program waits for a key.
// The program's handler writes --screen and ends the run as "Quit" does
// (rt_exit(0)). When a handler returns (tests), the wait gives
// KEY_INPUT_END, the accept returns with that keycode, and every later wait
// returns it again at once.
void scr_set_input_end_handler(void (*f)());

// ---------------------------------------------------------------- operations

void scr_open(const ScrScreen& s, const BoundVar* vars = nullptr);
// Closes the topmost open instance of s (and, as a program error, any
// screen still open above it), putting back what it covered.
void scr_close(const ScrScreen& s);
// The back end in use (a wrapper installed over it calls through to it).
const ScrBackend* scr_backend();
int scr_depth();  // screens open

void scr_accept();
KeyCode scr_keycode();
int scr_field();
// Whether the user typed a value into `field` of the top screen since it
// opened or since scr_clear_edited: a form that only looked at a value must
// not write what it shows.
bool scr_field_edited(int field);
void scr_clear_edited();
void scr_select(int field = SELECT_CURRENT);
void scr_display(int first = -1, int last = -1);
// Redraws one item (by its index in the screen's item table) from its variable.
void scr_display_item(int item);
void scr_update(int first = -1, int last = -1);
void scr_erase(int first = -1, int last = -1);
// Adds a key, or the codes key..last, to the completion keys of the next
// accepts on this screen; scr_alert() removes all.
void scr_alert(int key = -1, int last = -1);
int scr_choice();
// Sets the highlighted item (1-based) of menu field `field`.
void scr_menu_highlight(int field, int item);
// Absolute screen position (1-based) and height of a field.
int scr_row(int field);
int scr_col(int field);

void scr_show(int row, int col, const BoundVar& value, const Picture* pic, int width = 0);
void scr_show_text(int row, int col, std::string_view text);
void scr_blank(int row = -1, int col = -1, int rows = -1, int cols = -1);
void scr_scroll(int row, int col, int rows, int cols, int count);
// Colour override for all following output; all omitted: off. Foreground
// 16..31 blinks. Border is accepted and ignored (no border on a terminal).
void scr_set_colors(int fore = -1, int back = -1, int border = -1);
int scr_fore_at(int row, int col);
int scr_back_at(int row, int col);
void scr_set_cursor(int row = -1, int col = -1);
void scr_beep();  // the error tone
// A frequency below 0 sets the sound switch (on unless duration is 0).
void scr_beep(int frequency, int duration = ERROR_TONE_HUNDREDTHS);
// Names the help file and/or the default topic; nullptr leaves one as is.
void scr_help(const char* file, const char* topic);

// Waits for one key (Ctrl-Break and help honoured) and makes it keycode().
KeyCode scr_ask();
// The next key, with Ctrl-Break and the end of input handled; no help.
KeyCode scr_get_key();

// From now on the keyboard gives `to` whenever `from` is pressed, for every
// later key wait of the run (scr_reset forgets the translations).
void scr_translate_key(KeyCode from, KeyCode to);

// A decision point outside a key wait (a wait for a held record or a locked
// file): a Ctrl-Break pressed meanwhile shows the Program Stop dialog
// "Ctrl-Break" and returns when the user chooses to go on; other keys typed
// meanwhile are kept for the next key wait.
void scr_poll_break();

// A key typed meanwhile, read without waiting (keys kept by scr_poll_break
// first, translations applied); 0 when none is waiting. Used where the
// program looks at the keyboard while it prints or builds a report.
KeyCode scr_key_waiting();

// Drops every open screen and all engine state (tests, start-up).
void scr_reset();
