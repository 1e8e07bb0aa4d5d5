// Key codes: one 16-bit code per keystroke.
//
//   0            no code; the keystroke is dropped
//   1 .. 255     a character, its code-page 437 value
//   256 .. 290   named keys
//   512 + ASCII  Ctrl with a letter or one of a few symbols
//   1024 + ASCII Alt with a letter, digit, - or =
//   2048 + n     Fn;  2560 + n Ctrl+Fn;  3072 + n Alt+Fn;  3584 + n Shift+Fn
#pragma once

#include <cstdint>
#include <string_view>

using KeyCode = uint16_t;

enum : KeyCode {
    NO_KEY = 0,
    ESC_KEY = 256,
    ENTER_KEY = 257,
    BS_KEY = 258,
    TAB_KEY = 259,
    GREY_STAR_KEY = 260,
    HOME_KEY = 261,
    UP_KEY = 262,
    PGUP_KEY = 263,
    GREY_MINUS_KEY = 264,
    LEFT_KEY = 265,
    RIGHT_KEY = 266,
    GREY_PLUS_KEY = 267,
    END_KEY = 268,
    DOWN_KEY = 269,
    PGDN_KEY = 270,
    INS_KEY = 271,
    DEL_KEY = 272,
    SHIFT_ESC_KEY = 273,
    SHIFT_ENTER_KEY = 274,
    SHIFT_BS_KEY = 275,
    SHIFT_TAB_KEY = 276,
    SHIFT_GREY_MINUS_KEY = 277,
    SHIFT_GREY_PLUS_KEY = 278,
    CTRL_ESC_KEY = 279,
    CTRL_ENTER_KEY = 280,
    CTRL_BS_KEY = 281,
    CTRL_PRTSC_KEY = 282,
    CTRL_HOME_KEY = 283,
    CTRL_PGUP_KEY = 284,
    CTRL_LEFT_KEY = 285,
    CTRL_RIGHT_KEY = 286,
    CTRL_END_KEY = 287,
    CTRL_PGDN_KEY = 288,
    SHIFT_SPACE_KEY = 289,
    CTRL_SPACE_KEY = 290,

    CTRL_BASE = 512,
    ALT_BASE = 1024,
    F_BASE = 2048,
    CTRL_F_BASE = 2560,
    ALT_F_BASE = 3072,
    SHIFT_F_BASE = 3584,

    CTRL_A_KEY = 577,
    CTRL_C_KEY = 579,
    CTRL_M_KEY = 589,
    CTRL_Q_KEY = 593,
    CTRL_T_KEY = 596,
    CTRL_U_KEY = 597,
    CTRL_Z_KEY = 602,
    ALT_A_KEY = 1089,
    ALT_Z_KEY = 1114,

    F1_KEY = 2049,
    F2_KEY = 2050,
    F3_KEY = 2051,
    F4_KEY = 2052,
    F5_KEY = 2053,
    F6_KEY = 2054,
    F7_KEY = 2055,
    F8_KEY = 2056,
    F9_KEY = 2057,
    F10_KEY = 2058,
    F11_KEY = 2059,
    F12_KEY = 2060,
};

// The program's own names for the keys it gives a meaning.
enum : KeyCode {
    REJECT_KEY = SHIFT_GREY_MINUS_KEY,  // abandon a form or list
    ACCEPT_ALL_KEY = CTRL_ENTER_KEY,    // complete the whole form
    // The register browse's keys (mark, mark all, copy, multiple add) are
    // the SHORT globals of records.h, so that they stay variables.
    HELP_KEY = F1_KEY,
    PICK_KEY = F2_KEY,
    CALC_KEY = F9_KEY,
    RECONCILE_KEY = F6_KEY,
};

constexpr KeyCode key_ctrl(char upper) { return (KeyCode)(CTRL_BASE + upper); }
constexpr KeyCode key_alt(char c) { return (KeyCode)(ALT_BASE + c); }
constexpr KeyCode key_f(int n) { return (KeyCode)(F_BASE + n); }

// Keyboard state bits for key_translate().
enum : unsigned { KS_SHIFT = 1, KS_CTRL = 2, KS_ALT = 4 };

// PC keyboard scan code and character to key code (0 when the program
// ignores the key). Modifier state only matters for the seven keys Esc,
// Backspace, Enter, Space, grey minus, grey plus and keypad Enter; for all
// others the BIOS already folded it into the (scan, character) pair.
// Scan code 0 is a character typed by its number (Alt with keypad digits)
// and gives that character.
KeyCode key_translate(uint8_t scan, uint8_t ch, unsigned state);

// Names as the help texts and key scripts write keys, without the angle
// brackets: "Ctrl+Enter", "Shift+Grey-", "Alt+F1", "PgDn". A printable
// character is its own one-character name and the blank is "Space".
// key_name gives "" for a code with no name (control characters, 127 and
// above, codes outside the table). key_from_name ignores case except for
// one-character names, where "a" and "A" are different keys; it gives
// NO_KEY for a name it does not know.
const char* key_name(KeyCode code);
KeyCode key_from_name(std::string_view name);
