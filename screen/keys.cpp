#include "keys.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

struct KeyPair {
    uint8_t scan;
    uint8_t ch;
    KeyCode code;
};

constexpr bool pair_less(const KeyPair& a, const KeyPair& b) {
    return a.scan != b.scan ? a.scan < b.scan : a.ch < b.ch;
}

// What the enhanced keyboard BIOS reports for each keystroke of a 101-key
// keyboard, sorted by (scan, character). The character is 0 for keys with
// no character (function keys, Alt combinations) and 0xE0 for the cursor
// block between the main keys and the keypad, which means the same as its
// keypad twin. Pairs that are absent, and those listed with NO_KEY, are
// dropped; the NO_KEY rows are written out so that nobody mistakes them for
// forgotten keys.
constexpr KeyPair KEY_TABLE[] = {
    {0x01, 0x1B, ESC_KEY},                       // Esc
    {0x02, 0x21, '!'},                           // !
    {0x02, 0x31, '1'},                           // 1
    {0x03, 0x00, key_ctrl('2')},                 // Ctrl+2
    {0x03, 0x32, '2'},                           // 2
    {0x03, 0x40, '@'},                           // @
    {0x04, 0x23, '#'},                           // #
    {0x04, 0x33, '3'},                           // 3
    {0x05, 0x24, '$'},                           // $
    {0x05, 0x34, '4'},                           // 4
    {0x06, 0x25, '%'},                           // %
    {0x06, 0x35, '5'},                           // 5
    {0x07, 0x1E, key_ctrl('6')},                 // Ctrl+6
    {0x07, 0x36, '6'},                           // 6
    {0x07, 0x5E, '^'},                           // ^
    {0x08, 0x26, '&'},                           // &
    {0x08, 0x37, '7'},                           // 7
    {0x09, 0x2A, '*'},                           // *
    {0x09, 0x38, '8'},                           // 8
    {0x0A, 0x28, '('},                           // (
    {0x0A, 0x39, '9'},                           // 9
    {0x0B, 0x29, ')'},                           // )
    {0x0B, 0x30, '0'},                           // 0
    {0x0C, 0x1F, key_ctrl('-')},                 // Ctrl+-
    {0x0C, 0x2D, '-'},                           // -
    {0x0C, 0x5F, '_'},                           // _
    {0x0D, 0x2B, '+'},                           // +
    {0x0D, 0x3D, '='},                           // =
    {0x0E, 0x08, BS_KEY},                        // Backspace
    {0x0E, 0x7F, CTRL_BS_KEY},                   // Ctrl+Backspace
    {0x0F, 0x00, SHIFT_TAB_KEY},                 // Shift+Tab
    {0x0F, 0x09, TAB_KEY},                       // Tab
    {0x10, 0x00, key_alt('Q')},                  // Alt+Q
    {0x10, 0x11, key_ctrl('Q')},                 // Ctrl+Q
    {0x10, 0x51, 'Q'},                           // Q
    {0x10, 0x71, 'q'},                           // q
    {0x11, 0x00, key_alt('W')},                  // Alt+W
    {0x11, 0x17, key_ctrl('W')},                 // Ctrl+W
    {0x11, 0x57, 'W'},                           // W
    {0x11, 0x77, 'w'},                           // w
    {0x12, 0x00, key_alt('E')},                  // Alt+E
    {0x12, 0x05, key_ctrl('E')},                 // Ctrl+E
    {0x12, 0x45, 'E'},                           // E
    {0x12, 0x65, 'e'},                           // e
    {0x13, 0x00, key_alt('R')},                  // Alt+R
    {0x13, 0x12, key_ctrl('R')},                 // Ctrl+R
    {0x13, 0x52, 'R'},                           // R
    {0x13, 0x72, 'r'},                           // r
    {0x14, 0x00, key_alt('T')},                  // Alt+T
    {0x14, 0x14, key_ctrl('T')},                 // Ctrl+T
    {0x14, 0x54, 'T'},                           // T
    {0x14, 0x74, 't'},                           // t
    {0x15, 0x00, key_alt('Y')},                  // Alt+Y
    {0x15, 0x19, key_ctrl('Y')},                 // Ctrl+Y
    {0x15, 0x59, 'Y'},                           // Y
    {0x15, 0x79, 'y'},                           // y
    {0x16, 0x00, key_alt('U')},                  // Alt+U
    {0x16, 0x15, key_ctrl('U')},                 // Ctrl+U
    {0x16, 0x55, 'U'},                           // U
    {0x16, 0x75, 'u'},                           // u
    {0x17, 0x00, key_alt('I')},                  // Alt+I
    {0x17, 0x09, key_ctrl('I')},                 // Ctrl+I
    {0x17, 0x49, 'I'},                           // I
    {0x17, 0x69, 'i'},                           // i
    {0x18, 0x00, key_alt('O')},                  // Alt+O
    {0x18, 0x0F, key_ctrl('O')},                 // Ctrl+O
    {0x18, 0x4F, 'O'},                           // O
    {0x18, 0x6F, 'o'},                           // o
    {0x19, 0x00, key_alt('P')},                  // Alt+P
    {0x19, 0x10, key_ctrl('P')},                 // Ctrl+P
    {0x19, 0x50, 'P'},                           // P
    {0x19, 0x70, 'p'},                           // p
    {0x1A, 0x1B, key_ctrl('[')},                 // Ctrl+[
    {0x1A, 0x5B, '['},                           // [
    {0x1A, 0x7B, '{'},                           // {
    {0x1B, 0x1D, key_ctrl(']')},                 // Ctrl+]
    {0x1B, 0x5D, ']'},                           // ]
    {0x1B, 0x7D, '}'},                           // }
    {0x1C, 0x0A, CTRL_ENTER_KEY},                // Ctrl+Enter
    {0x1C, 0x0D, ENTER_KEY},                     // Enter
    {0x1E, 0x00, key_alt('A')},                  // Alt+A
    {0x1E, 0x01, key_ctrl('A')},                 // Ctrl+A
    {0x1E, 0x41, 'A'},                           // A
    {0x1E, 0x61, 'a'},                           // a
    {0x1F, 0x00, key_alt('S')},                  // Alt+S
    {0x1F, 0x13, key_ctrl('S')},                 // Ctrl+S
    {0x1F, 0x53, 'S'},                           // S
    {0x1F, 0x73, 's'},                           // s
    {0x20, 0x00, key_alt('D')},                  // Alt+D
    {0x20, 0x04, key_ctrl('D')},                 // Ctrl+D
    {0x20, 0x44, 'D'},                           // D
    {0x20, 0x64, 'd'},                           // d
    {0x21, 0x00, key_alt('F')},                  // Alt+F
    {0x21, 0x06, key_ctrl('F')},                 // Ctrl+F
    {0x21, 0x46, 'F'},                           // F
    {0x21, 0x66, 'f'},                           // f
    {0x22, 0x00, key_alt('G')},                  // Alt+G
    {0x22, 0x07, key_ctrl('G')},                 // Ctrl+G
    {0x22, 0x47, 'G'},                           // G
    {0x22, 0x67, 'g'},                           // g
    {0x23, 0x00, key_alt('H')},                  // Alt+H
    {0x23, 0x08, key_ctrl('H')},                 // Ctrl+H
    {0x23, 0x48, 'H'},                           // H
    {0x23, 0x68, 'h'},                           // h
    {0x24, 0x00, key_alt('J')},                  // Alt+J
    {0x24, 0x0A, key_ctrl('J')},                 // Ctrl+J
    {0x24, 0x4A, 'J'},                           // J
    {0x24, 0x6A, 'j'},                           // j
    {0x25, 0x00, key_alt('K')},                  // Alt+K
    {0x25, 0x0B, key_ctrl('K')},                 // Ctrl+K
    {0x25, 0x4B, 'K'},                           // K
    {0x25, 0x6B, 'k'},                           // k
    {0x26, 0x00, key_alt('L')},                  // Alt+L
    {0x26, 0x0C, key_ctrl('L')},                 // Ctrl+L
    {0x26, 0x4C, 'L'},                           // L
    {0x26, 0x6C, 'l'},                           // l
    {0x27, 0x3A, ':'},                           // :
    {0x27, 0x3B, ';'},                           // ;
    {0x28, 0x22, '"'},                           // "
    {0x28, 0x27, '\''},                          // '
    {0x29, 0x60, '`'},                           // `
    {0x29, 0x7E, '~'},                           // ~
    {0x2B, 0x1C, key_ctrl('\\')},                // Ctrl+backslash
    {0x2B, 0x5C, '\\'},                          // backslash
    {0x2B, 0x7C, '|'},                           // |
    {0x2C, 0x00, key_alt('Z')},                  // Alt+Z
    {0x2C, 0x1A, key_ctrl('Z')},                 // Ctrl+Z
    {0x2C, 0x5A, 'Z'},                           // Z
    {0x2C, 0x7A, 'z'},                           // z
    {0x2D, 0x00, key_alt('X')},                  // Alt+X
    {0x2D, 0x18, key_ctrl('X')},                 // Ctrl+X
    {0x2D, 0x58, 'X'},                           // X
    {0x2D, 0x78, 'x'},                           // x
    {0x2E, 0x00, key_alt('C')},                  // Alt+C
    {0x2E, 0x03, key_ctrl('C')},                 // Ctrl+C
    {0x2E, 0x43, 'C'},                           // C
    {0x2E, 0x63, 'c'},                           // c
    {0x2F, 0x00, key_alt('V')},                  // Alt+V
    {0x2F, 0x16, key_ctrl('V')},                 // Ctrl+V
    {0x2F, 0x56, 'V'},                           // V
    {0x2F, 0x76, 'v'},                           // v
    {0x30, 0x00, key_alt('B')},                  // Alt+B
    {0x30, 0x02, key_ctrl('B')},                 // Ctrl+B
    {0x30, 0x42, 'B'},                           // B
    {0x30, 0x62, 'b'},                           // b
    {0x31, 0x00, key_alt('N')},                  // Alt+N
    {0x31, 0x0E, key_ctrl('N')},                 // Ctrl+N
    {0x31, 0x4E, 'N'},                           // N
    {0x31, 0x6E, 'n'},                           // n
    {0x32, 0x00, key_alt('M')},                  // Alt+M
    {0x32, 0x0D, key_ctrl('M')},                 // Ctrl+M
    {0x32, 0x4D, 'M'},                           // M
    {0x32, 0x6D, 'm'},                           // m
    {0x33, 0x2C, ','},                           // ,
    {0x33, 0x3C, '<'},                           // <
    {0x34, 0x2E, '.'},                           // .
    {0x34, 0x3E, '>'},                           // >
    {0x35, 0x2F, '/'},                           // /
    {0x35, 0x3F, '?'},                           // ?
    {0x37, 0x2A, GREY_STAR_KEY},                 // keypad *
    {0x39, 0x20, ' '},                           // Space
    {0x3B, 0x00, key_f(1)},                      // F1
    {0x3C, 0x00, key_f(2)},                      // F2
    {0x3D, 0x00, key_f(3)},                      // F3
    {0x3E, 0x00, key_f(4)},                      // F4
    {0x3F, 0x00, key_f(5)},                      // F5
    {0x40, 0x00, key_f(6)},                      // F6
    {0x41, 0x00, key_f(7)},                      // F7
    {0x42, 0x00, key_f(8)},                      // F8
    {0x43, 0x00, key_f(9)},                      // F9
    {0x44, 0x00, key_f(10)},                     // F10
    {0x47, 0x00, HOME_KEY},                      // Home
    {0x47, 0x37, '7'},                           // keypad 7
    {0x47, 0xE0, HOME_KEY},                      // grey Home
    {0x48, 0x00, UP_KEY},                        // Up
    {0x48, 0x38, '8'},                           // keypad 8
    {0x48, 0xE0, UP_KEY},                        // grey Up
    {0x49, 0x00, PGUP_KEY},                      // PgUp
    {0x49, 0x39, '9'},                           // keypad 9
    {0x49, 0xE0, PGUP_KEY},                      // grey PgUp
    {0x4A, 0x2D, GREY_MINUS_KEY},                // grey -
    {0x4B, 0x00, LEFT_KEY},                      // Left
    {0x4B, 0x34, '4'},                           // keypad 4
    {0x4B, 0xE0, LEFT_KEY},                      // grey Left
    {0x4C, 0x00, NO_KEY},                        // keypad 5
    {0x4C, 0x35, '5'},                           // keypad 5 (Num Lock)
    {0x4D, 0x00, RIGHT_KEY},                     // Right
    {0x4D, 0x36, '6'},                           // keypad 6
    {0x4D, 0xE0, RIGHT_KEY},                     // grey Right
    {0x4E, 0x2B, GREY_PLUS_KEY},                 // grey +
    {0x4F, 0x00, END_KEY},                       // End
    {0x4F, 0x31, '1'},                           // keypad 1
    {0x4F, 0xE0, END_KEY},                       // grey End
    {0x50, 0x00, DOWN_KEY},                      // Down
    {0x50, 0x32, '2'},                           // keypad 2
    {0x50, 0xE0, DOWN_KEY},                      // grey Down
    {0x51, 0x00, PGDN_KEY},                      // PgDn
    {0x51, 0x33, '3'},                           // keypad 3
    {0x51, 0xE0, PGDN_KEY},                      // grey PgDn
    {0x52, 0x00, INS_KEY},                       // Ins
    {0x52, 0x30, '0'},                           // keypad 0
    {0x52, 0xE0, INS_KEY},                       // grey Ins
    {0x53, 0x00, DEL_KEY},                       // Del
    {0x53, 0x2E, '.'},                           // keypad .
    {0x53, 0xE0, DEL_KEY},                       // grey Del
    {0x54, 0x00, (KeyCode)(SHIFT_F_BASE + 1)},   // Shift+F1
    {0x55, 0x00, (KeyCode)(SHIFT_F_BASE + 2)},   // Shift+F2
    {0x56, 0x00, (KeyCode)(SHIFT_F_BASE + 3)},   // Shift+F3
    {0x57, 0x00, (KeyCode)(SHIFT_F_BASE + 4)},   // Shift+F4
    {0x58, 0x00, (KeyCode)(SHIFT_F_BASE + 5)},   // Shift+F5
    {0x59, 0x00, (KeyCode)(SHIFT_F_BASE + 6)},   // Shift+F6
    {0x5A, 0x00, (KeyCode)(SHIFT_F_BASE + 7)},   // Shift+F7
    {0x5B, 0x00, (KeyCode)(SHIFT_F_BASE + 8)},   // Shift+F8
    {0x5C, 0x00, (KeyCode)(SHIFT_F_BASE + 9)},   // Shift+F9
    {0x5D, 0x00, (KeyCode)(SHIFT_F_BASE + 10)},  // Shift+F10
    {0x5E, 0x00, (KeyCode)(CTRL_F_BASE + 1)},    // Ctrl+F1
    {0x5F, 0x00, (KeyCode)(CTRL_F_BASE + 2)},    // Ctrl+F2
    {0x60, 0x00, (KeyCode)(CTRL_F_BASE + 3)},    // Ctrl+F3
    {0x61, 0x00, (KeyCode)(CTRL_F_BASE + 4)},    // Ctrl+F4
    {0x62, 0x00, (KeyCode)(CTRL_F_BASE + 5)},    // Ctrl+F5
    {0x63, 0x00, (KeyCode)(CTRL_F_BASE + 6)},    // Ctrl+F6
    {0x64, 0x00, (KeyCode)(CTRL_F_BASE + 7)},    // Ctrl+F7
    {0x65, 0x00, (KeyCode)(CTRL_F_BASE + 8)},    // Ctrl+F8
    {0x66, 0x00, (KeyCode)(CTRL_F_BASE + 9)},    // Ctrl+F9
    {0x67, 0x00, (KeyCode)(CTRL_F_BASE + 10)},   // Ctrl+F10
    {0x68, 0x00, (KeyCode)(ALT_F_BASE + 1)},     // Alt+F1
    {0x69, 0x00, (KeyCode)(ALT_F_BASE + 2)},     // Alt+F2
    {0x6A, 0x00, (KeyCode)(ALT_F_BASE + 3)},     // Alt+F3
    {0x6B, 0x00, (KeyCode)(ALT_F_BASE + 4)},     // Alt+F4
    {0x6C, 0x00, (KeyCode)(ALT_F_BASE + 5)},     // Alt+F5
    {0x6D, 0x00, (KeyCode)(ALT_F_BASE + 6)},     // Alt+F6
    {0x6E, 0x00, (KeyCode)(ALT_F_BASE + 7)},     // Alt+F7
    {0x6F, 0x00, (KeyCode)(ALT_F_BASE + 8)},     // Alt+F8
    {0x70, 0x00, (KeyCode)(ALT_F_BASE + 9)},     // Alt+F9
    {0x71, 0x00, (KeyCode)(ALT_F_BASE + 10)},    // Alt+F10
    {0x72, 0x00, CTRL_PRTSC_KEY},                // Ctrl+PrtSc
    {0x73, 0x00, CTRL_LEFT_KEY},                 // Ctrl+Left
    {0x73, 0xE0, CTRL_LEFT_KEY},                 // Ctrl+grey Left
    {0x74, 0x00, CTRL_RIGHT_KEY},                // Ctrl+Right
    {0x74, 0xE0, CTRL_RIGHT_KEY},                // Ctrl+grey Right
    {0x75, 0x00, CTRL_END_KEY},                  // Ctrl+End
    {0x75, 0xE0, CTRL_END_KEY},                  // Ctrl+grey End
    {0x76, 0x00, CTRL_PGDN_KEY},                 // Ctrl+PgDn
    {0x76, 0xE0, CTRL_PGDN_KEY},                 // Ctrl+grey PgDn
    {0x77, 0x00, CTRL_HOME_KEY},                 // Ctrl+Home
    {0x77, 0xE0, CTRL_HOME_KEY},                 // Ctrl+grey Home
    {0x78, 0x00, key_alt('1')},                  // Alt+1
    {0x79, 0x00, key_alt('2')},                  // Alt+2
    {0x7A, 0x00, key_alt('3')},                  // Alt+3
    {0x7B, 0x00, key_alt('4')},                  // Alt+4
    {0x7C, 0x00, key_alt('5')},                  // Alt+5
    {0x7D, 0x00, key_alt('6')},                  // Alt+6
    {0x7E, 0x00, key_alt('7')},                  // Alt+7
    {0x7F, 0x00, key_alt('8')},                  // Alt+8
    {0x80, 0x00, key_alt('9')},                  // Alt+9
    {0x81, 0x00, key_alt('0')},                  // Alt+0
    {0x82, 0x00, key_alt('-')},                  // Alt+-
    {0x83, 0x00, key_alt('=')},                  // Alt+=
    {0x84, 0x00, CTRL_PGUP_KEY},                 // Ctrl+PgUp
    {0x84, 0xE0, CTRL_PGUP_KEY},                 // Ctrl+grey PgUp
    {0x85, 0x00, key_f(11)},                     // F11
    {0x86, 0x00, key_f(12)},                     // F12
    {0x87, 0x00, (KeyCode)(SHIFT_F_BASE + 11)},  // Shift+F11
    {0x88, 0x00, (KeyCode)(SHIFT_F_BASE + 12)},  // Shift+F12
    {0x89, 0x00, (KeyCode)(CTRL_F_BASE + 11)},   // Ctrl+F11
    {0x8A, 0x00, (KeyCode)(CTRL_F_BASE + 12)},   // Ctrl+F12
    {0x8B, 0x00, (KeyCode)(ALT_F_BASE + 11)},    // Alt+F11
    {0x8C, 0x00, (KeyCode)(ALT_F_BASE + 12)},    // Alt+F12
    {0x8D, 0x00, NO_KEY},                        // Ctrl+Up
    {0x8D, 0xE0, NO_KEY},                        // Ctrl+grey Up
    {0x8F, 0x00, NO_KEY},                        // Ctrl+keypad 5
    {0x91, 0x00, NO_KEY},                        // Ctrl+Down
    {0x91, 0xE0, NO_KEY},                        // Ctrl+grey Down
    {0x94, 0x00, NO_KEY},                        // Ctrl+Tab
    {0x97, 0x00, NO_KEY},                        // Alt+grey Home
    {0x98, 0x00, NO_KEY},                        // Alt+grey Up
    {0x99, 0x00, NO_KEY},                        // Alt+grey PgUp
    {0x9B, 0x00, NO_KEY},                        // Alt+grey Left
    {0x9D, 0x00, NO_KEY},                        // Alt+grey Right
    {0x9F, 0x00, NO_KEY},                        // Alt+grey End
    {0xA0, 0x00, NO_KEY},                        // Alt+grey Down
    {0xA1, 0x00, NO_KEY},                        // Alt+grey PgDn
    {0xA2, 0x00, NO_KEY},                        // Alt+grey Ins
    {0xA3, 0x00, NO_KEY},                        // Alt+grey Del
    {0xE0, 0x0A, CTRL_ENTER_KEY},                // Ctrl+keypad Enter
    {0xE0, 0x0D, ENTER_KEY},                     // keypad Enter
    {0xE0, 0x2F, '/'},                           // keypad /
};

constexpr bool table_is_sorted() {
    for (size_t i = 1; i < std::size(KEY_TABLE); i++)
        if (!pair_less(KEY_TABLE[i - 1], KEY_TABLE[i])) return false;
    return true;
}
static_assert(table_is_sorted(), "KEY_TABLE must be sorted by (scan, ch) without duplicates");

constexpr uint8_t SCAN_ESC = 0x01;
constexpr uint8_t SCAN_BS = 0x0E;
constexpr uint8_t SCAN_ENTER = 0x1C;
constexpr uint8_t SCAN_SPACE = 0x39;
constexpr uint8_t SCAN_GREY_MINUS = 0x4A;
constexpr uint8_t SCAN_GREY_PLUS = 0x4E;
constexpr uint8_t SCAN_KEYPAD = 0xE0;  // keypad Enter and keypad /

// The seven keys whose Shift (and for two of them Ctrl) form the BIOS does
// not tell apart. A character of 0 is the Alt form, which is not one of
// them; scan 0xE0 is shared with keypad /.
KeyCode modified_special(uint8_t scan, uint8_t ch, unsigned state) {
    if (ch == 0) return NO_KEY;
    bool shift = state & KS_SHIFT;
    bool ctrl = state & KS_CTRL;
    switch (scan) {
        case SCAN_ESC:
            return shift ? SHIFT_ESC_KEY : ctrl ? CTRL_ESC_KEY : NO_KEY;
        case SCAN_BS:
            return shift ? SHIFT_BS_KEY : NO_KEY;
        case SCAN_ENTER:
            return shift ? SHIFT_ENTER_KEY : NO_KEY;
        case SCAN_SPACE:
            return shift ? SHIFT_SPACE_KEY : ctrl ? CTRL_SPACE_KEY : NO_KEY;
        case SCAN_GREY_MINUS:
            return shift ? SHIFT_GREY_MINUS_KEY : NO_KEY;
        case SCAN_GREY_PLUS:
            return shift ? SHIFT_GREY_PLUS_KEY : NO_KEY;
        case SCAN_KEYPAD:
            if (ch != '\r' && ch != '\n') return NO_KEY;
            return shift ? SHIFT_ENTER_KEY : NO_KEY;
        default:
            return NO_KEY;
    }
}

KeyCode table_lookup(uint8_t scan, uint8_t ch) {
    const KeyPair want{scan, ch, NO_KEY};
    const KeyPair* end = std::end(KEY_TABLE);
    const KeyPair* it = std::lower_bound(std::begin(KEY_TABLE), end, want, pair_less);
    if (it == end || it->scan != scan || it->ch != ch) return NO_KEY;
    return it->code;
}

}  // namespace

KeyCode key_translate(uint8_t scan, uint8_t ch, unsigned state) {
    if (KeyCode special = modified_special(scan, ch, state); special != NO_KEY) return special;
    // A character typed by its number on the keypad with Alt held comes with
    // no scan code; it stands for itself (this is how code-page characters
    // above 127 are typed).
    if (scan == 0) return ch;
    return table_lookup(scan, ch);
}

// ---------------------------------------------------------------------------
// Key names

namespace {

struct KeyName {
    KeyCode code = NO_KEY;
    char text[16] = {};
};

constexpr const char* NAMED_KEYS[] = {
    "Esc",        "Enter",          "Backspace",   "Tab",
    "Grey*",      "Home",           "Up",          "PgUp",
    "Grey-",      "Left",           "Right",       "Grey+",
    "End",        "Down",           "PgDn",        "Ins",
    "Del",        "Shift+Esc",      "Shift+Enter", "Shift+Backspace",
    "Shift+Tab",  "Shift+Grey-",    "Shift+Grey+", "Ctrl+Esc",
    "Ctrl+Enter", "Ctrl+Backspace", "Ctrl+PrtSc",  "Ctrl+Home",
    "Ctrl+PgUp",  "Ctrl+Left",      "Ctrl+Right",  "Ctrl+End",
    "Ctrl+PgDn",  "Shift+Space",    "Ctrl+Space",
};
static_assert(std::size(NAMED_KEYS) == CTRL_SPACE_KEY - ESC_KEY + 1, "one name per named key");

constexpr void set_text(KeyName& k, const char* prefix, const char* rest) {
    int n = 0;
    for (const char* p = prefix; *p; p++) k.text[n++] = *p;
    for (const char* p = rest; *p; p++) k.text[n++] = *p;
    k.text[n] = 0;
}

constexpr const char* CTRL_SYMBOLS = "26-[\\]";
constexpr const char* ALT_SYMBOLS = "-=";
constexpr const char* FN_PREFIX[] = {"F", "Ctrl+F", "Alt+F", "Shift+F"};
constexpr KeyCode FN_BASE[] = {F_BASE, CTRL_F_BASE, ALT_F_BASE, SHIFT_F_BASE};

constexpr size_t N_NAMES = 94 /* printable */ + 1 /* Space */ + std::size(NAMED_KEYS) + 26 + 6 + 26 + 10 + 2 + 48;

// Built at compile time so that the names are plain constant data.
constexpr std::array<KeyName, N_NAMES> build_names() {
    std::array<KeyName, N_NAMES> out{};
    size_t n = 0;
    for (int c = 33; c <= 126; c++, n++) {
        out[n].code = (KeyCode)c;
        out[n].text[0] = (char)c;
    }
    out[n].code = ' ';
    set_text(out[n++], "Space", "");
    for (size_t i = 0; i < std::size(NAMED_KEYS); i++, n++) {
        out[n].code = (KeyCode)(ESC_KEY + i);
        set_text(out[n], NAMED_KEYS[i], "");
    }
    for (char c = 'A'; c <= 'Z'; c++, n++) {
        const char one[2] = {c, 0};
        out[n].code = key_ctrl(c);
        set_text(out[n], "Ctrl+", one);
    }
    for (const char* p = CTRL_SYMBOLS; *p; p++, n++) {
        const char one[2] = {*p, 0};
        out[n].code = key_ctrl(*p);
        set_text(out[n], "Ctrl+", one);
    }
    for (char c = 'A'; c <= 'Z'; c++, n++) {
        const char one[2] = {c, 0};
        out[n].code = key_alt(c);
        set_text(out[n], "Alt+", one);
    }
    for (char c = '0'; c <= '9'; c++, n++) {
        const char one[2] = {c, 0};
        out[n].code = key_alt(c);
        set_text(out[n], "Alt+", one);
    }
    for (const char* p = ALT_SYMBOLS; *p; p++, n++) {
        const char one[2] = {*p, 0};
        out[n].code = key_alt(*p);
        set_text(out[n], "Alt+", one);
    }
    for (size_t k = 0; k < std::size(FN_PREFIX); k++) {
        for (int f = 1; f <= 12; f++, n++) {
            const char num[3] = {f < 10 ? (char)('0' + f) : '1', f < 10 ? (char)0 : (char)('0' + f - 10), 0};
            out[n].code = (KeyCode)(FN_BASE[k] + f);
            set_text(out[n], FN_PREFIX[k], num);
        }
    }
    return out;
}

constexpr std::array<KeyName, N_NAMES> KEY_NAMES = build_names();

constexpr bool names_are_full() {
    for (const KeyName& k : KEY_NAMES)
        if (k.code == NO_KEY || k.text[0] == 0) return false;
    return true;
}
static_assert(names_are_full(), "N_NAMES must match what build_names fills");

char fold(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

bool same_name_nocase(std::string_view a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; i++)
        if (fold(a[i]) != fold(b[i])) return false;
    return i == a.size() && b[i] == 0;
}

}  // namespace

const char* key_name(KeyCode code) {
    for (const KeyName& k : KEY_NAMES)
        if (k.code == code) return k.text;
    return "";
}

KeyCode key_from_name(std::string_view name) {
    if (name.size() == 1) {
        unsigned char c = (unsigned char)name[0];
        return c > ' ' && c < 127 ? (KeyCode)c : (KeyCode)NO_KEY;
    }
    for (const KeyName& k : KEY_NAMES)
        if (k.text[1] != 0 && same_name_nocase(name, k.text)) return k.code;
    return NO_KEY;
}
