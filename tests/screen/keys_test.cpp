/*
 * Checks how a keystroke, given as scan code, character and shift state, becomes one key code, and
 * how key codes and their names convert both ways. Codes fall into ranges: characters below 256,
 * named keys from 256 to 290, Ctrl at 512 plus the character, Alt at 1024 plus the character, and
 * function keys from 2049 up. A result of 0 means that the keystroke gives no key. Tables pin down
 * chosen cases, while loops over the whole input range catch stray codes that no table lists.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "keys.h"

namespace {

// One keystroke and the code it must give. The state combines KS_ flags, with 0 for no modifier,
// and the text names the keystroke in a failure message.
struct Stroke {
    uint8_t scan, ch;
    unsigned state;
    KeyCode want;
    const char* what;
};

// Takes a half-open range, so tables of different lengths can share it, and goes on after a
// mismatch so that one run reports each wrong row. Scan and character are cast to int because a
// uint8_t would print as a character. std::hex stays in force, so the state is printed in
// hexadecimal too.
void expect_strokes(const Stroke* begin, const Stroke* end) {
    for (const Stroke* s = begin; s != end; s++)
        EXPECT_EQ(key_translate(s->scan, s->ch, s->state), s->want)
            << s->what << ": scan 0x" << std::hex << (int)s->scan << " ch 0x" << (int)s->ch << " state " << s->state;
}

TEST(Keys, ShouldTranslateTheSevenSpecialKeysWithShiftAndCtrl) {
    // With Shift and Ctrl together the Shift code is given: Esc yields 273, as with Shift alone.
    // Where a key has no Ctrl code of its own, the plain one stands, as 264 for grey minus. Scan
    // 0xE0 is shared by keypad Enter and keypad /, so the character has to tell them apart.
    const Stroke cases[] = {
        {0x01, 0x1B, 0, 256, "Esc"},
        {0x01, 0x1B, KS_SHIFT, 273, "Shift+Esc"},
        {0x01, 0x1B, KS_CTRL, 279, "Ctrl+Esc"},
        {0x01, 0x1B, KS_SHIFT | KS_CTRL, 273, "Shift wins over Ctrl"},
        {0x01, 0x00, KS_ALT, 0, "Alt+Esc"},
        {0x0E, 0x08, 0, 258, "Backspace"},
        {0x0E, 0x08, KS_SHIFT, 275, "Shift+Backspace"},
        {0x0E, 0x7F, KS_CTRL, 281, "Ctrl+Backspace"},
        {0x1C, 0x0D, 0, 257, "Enter"},
        {0x1C, 0x0D, KS_SHIFT, 274, "Shift+Enter"},
        {0x1C, 0x0A, KS_CTRL, 280, "Ctrl+Enter"},
        {0x39, 0x20, 0, 32, "Space"},
        {0x39, 0x20, KS_SHIFT, 289, "Shift+Space"},
        {0x39, 0x20, KS_CTRL, 290, "Ctrl+Space"},
        {0x4A, 0x2D, 0, 264, "grey minus"},
        {0x4A, 0x2D, KS_SHIFT, 277, "Shift+grey minus"},
        {0x4A, 0x2D, KS_CTRL, 264, "Ctrl has no column for grey minus"},
        {0x4E, 0x2B, 0, 267, "grey plus"},
        {0x4E, 0x2B, KS_SHIFT, 278, "Shift+grey plus"},
        {0xE0, 0x0D, 0, 257, "keypad Enter"},
        {0xE0, 0x0D, KS_SHIFT, 274, "Shift+keypad Enter"},
        {0xE0, 0x0A, KS_CTRL, 280, "Ctrl+keypad Enter"},
        {0xE0, 0x2F, KS_SHIFT, '/', "keypad / shares scan 0xE0 but is not special"},
    };
    expect_strokes(std::begin(cases), std::end(cases));
    // Ties the named constants to the codes 277 and 290 that the rows above expect for the same
    // keystrokes.
    EXPECT_EQ(key_translate(0x4A, 0x2D, KS_SHIFT), REJECT_KEY);
    EXPECT_EQ(key_translate(0x39, 0x20, KS_CTRL), CTRL_SPACE_KEY);
}

TEST(Keys, ShouldTranslateRepresentativeKeystrokes) {
    // The scan code separates keys that send the same character. Ctrl+M sends 0x0D as Enter does,
    // but scan 0x32 makes it 512 + 77 = 589. The character separates uses of one key: scan 0x47 is
    // Home with 0x00 or 0xE0, but '7' with 0x37. Scan 0 passes a character typed by number
    // through, so 0x82 gives 130, while a character that does not belong to its key, such as 'b'
    // on scan 0x1E, gives 0.
    const Stroke cases[] = {
        {0x32, 0x0D, KS_CTRL, 589, "Ctrl+M is not Enter"},
        {0x23, 0x08, KS_CTRL, 584, "Ctrl+H is not Backspace"},
        {0x17, 0x09, KS_CTRL, 585, "Ctrl+I is not Tab"},
        {0x24, 0x0A, KS_CTRL, 586, "Ctrl+J is not Ctrl+Enter"},
        {0x1A, 0x1B, KS_CTRL, 603, "Ctrl+[ is not Esc"},
        {0x0F, 0x09, 0, 259, "Tab"},
        {0x0F, 0x00, KS_SHIFT, 276, "Shift+Tab"},
        {0x94, 0x00, KS_CTRL, 0, "Ctrl+Tab"},
        {0x2E, 0x03, KS_CTRL, 579, "Ctrl+C"},
        {0x14, 0x14, KS_CTRL, 596, "Ctrl+T"},
        {0x16, 0x15, KS_CTRL, 597, "Ctrl+U"},
        {0x03, 0x00, KS_CTRL, 562, "Ctrl+2"},
        {0x07, 0x1E, KS_CTRL, 566, "Ctrl+6"},
        {0x0C, 0x1F, KS_CTRL, 557, "Ctrl+-"},
        {0x2B, 0x1C, KS_CTRL, 604, "Ctrl+backslash"},
        {0x1B, 0x1D, KS_CTRL, 605, "Ctrl+]"},
        {0x1E, 0x00, KS_ALT, 1089, "Alt+A"},
        {0x2C, 0x00, KS_ALT, 1114, "Alt+Z"},
        {0x78, 0x00, KS_ALT, 1073, "Alt+1"},
        {0x80, 0x00, KS_ALT, 1081, "Alt+9"},
        {0x81, 0x00, KS_ALT, 1072, "Alt+0"},
        {0x82, 0x00, KS_ALT, 1069, "Alt+-"},
        {0x83, 0x00, KS_ALT, 1085, "Alt+="},
        {0x3B, 0x00, 0, 2049, "F1"},
        {0x44, 0x00, 0, 2058, "F10"},
        {0x85, 0x00, 0, 2059, "F11"},
        {0x86, 0x00, 0, 2060, "F12"},
        {0x54, 0x00, KS_SHIFT, 3585, "Shift+F1"},
        {0x88, 0x00, KS_SHIFT, 3596, "Shift+F12"},
        {0x5E, 0x00, KS_CTRL, 2561, "Ctrl+F1"},
        {0x67, 0x00, KS_CTRL, 2570, "Ctrl+F10"},
        {0x8A, 0x00, KS_CTRL, 2572, "Ctrl+F12"},
        {0x68, 0x00, KS_ALT, 3073, "Alt+F1"},
        {0x8C, 0x00, KS_ALT, 3084, "Alt+F12"},
        {0x47, 0x00, 0, 261, "keypad Home"},
        {0x47, 0xE0, 0, 261, "grey Home"},
        {0x47, 0x37, 0, '7', "keypad 7 with Num Lock"},
        {0x48, 0xE0, 0, 262, "grey Up"},
        {0x49, 0x00, 0, 263, "PgUp"},
        {0x4B, 0x00, 0, 265, "Left"},
        {0x4D, 0xE0, 0, 266, "grey Right"},
        {0x4F, 0x00, 0, 268, "End"},
        {0x50, 0x00, 0, 269, "Down"},
        {0x51, 0xE0, 0, 270, "grey PgDn"},
        {0x52, 0x00, 0, 271, "Ins"},
        {0x53, 0xE0, 0, 272, "grey Del"},
        {0x53, 0x2E, 0, '.', "keypad . with Num Lock"},
        {0x77, 0xE0, KS_CTRL, 283, "Ctrl+grey Home"},
        {0x84, 0x00, KS_CTRL, 284, "Ctrl+PgUp"},
        {0x73, 0x00, KS_CTRL, 285, "Ctrl+Left"},
        {0x74, 0xE0, KS_CTRL, 286, "Ctrl+grey Right"},
        {0x75, 0x00, KS_CTRL, 287, "Ctrl+End"},
        {0x76, 0xE0, KS_CTRL, 288, "Ctrl+grey PgDn"},
        {0x8D, 0x00, KS_CTRL, 0, "Ctrl+Up"},
        {0x91, 0xE0, KS_CTRL, 0, "Ctrl+grey Down"},
        {0x97, 0x00, KS_ALT, 0, "Alt+grey Home"},
        {0x98, 0x00, KS_ALT, 0, "Alt+grey Up"},
        {0xA3, 0x00, KS_ALT, 0, "Alt+grey Del"},
        {0x4C, 0x00, 0, 0, "keypad 5"},
        {0x4C, 0x35, 0, '5', "keypad 5 with Num Lock"},
        {0x37, 0x2A, 0, 260, "keypad *"},
        {0x09, 0x2A, KS_SHIFT, '*', "Shift+8 is the character"},
        {0x72, 0x00, KS_CTRL, 282, "Ctrl+PrtSc"},
        {0xE0, 0x2F, 0, '/', "keypad /"},
        {0x35, 0x2F, 0, '/', "main /"},
        {0x29, 0x7E, KS_SHIFT, '~', "~"},
        {0x28, 0x22, KS_SHIFT, '"', "double quote"},
        {0x00, 0x82, KS_ALT, 130, "character typed by number with Alt"},
        {0xFF, 0x00, 0, 0, "unknown scan code"},
        {0x1E, 0x62, 0, 0, "character that key cannot give"},
    };
    expect_strokes(std::begin(cases), std::end(cases));
}

TEST(Keys, ShouldChangeOnlyLettersUnderCapsLock) {
    const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    // Scan codes run on by one along each row of letters, so S, the second letter of its row, is
    // 0x1E + 1 = 0x1F.
    const uint8_t first_scan[] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; r++) {
        for (int i = 0; rows[r][i]; i++) {
            uint8_t scan = (uint8_t)(first_scan[r] + i);
            char up = rows[r][i];
            char low = (char)std::tolower(up);
            // Caps Lock swaps which of the two characters comes with or without
            // Shift; the code follows the character only.
            for (unsigned st : {0u, (unsigned)KS_SHIFT}) {
                EXPECT_EQ(key_translate(scan, (uint8_t)low, st), (KeyCode)low) << up << " state " << st;
                EXPECT_EQ(key_translate(scan, (uint8_t)up, st), (KeyCode)up) << up << " state " << st;
                // Ctrl with a letter sends the letter minus 64: for M that is 77 - 64 = 13, and
                // the code wanted is 512 + 77 = 589. Adding Shift must not change it.
                EXPECT_EQ(key_translate(scan, (uint8_t)(up - 64), KS_CTRL | st), 512 + up) << "Ctrl+" << up;
                // Alt sends no character, so the letter has to come from the scan code alone: A
                // gives 1024 + 65 = 1089.
                EXPECT_EQ(key_translate(scan, 0, KS_ALT | st), 1024 + up) << "Alt+" << up;
            }
        }
    }
}

// Runs through 256 scans, 256 characters and 8 states, 524288 keystrokes in all. The checks are
// ASSERTs, so a broken rule stops at its first case instead of flooding the output.
TEST(Keys, ShouldGiveOnlyCodesOfTheDefinedRangesAndEachANameOrCharacter) {
    for (int scan = 0; scan < 256; scan++) {
        for (int ch = 0; ch < 256; ch++) {
            for (unsigned st = 0; st < 8; st++) {
                KeyCode k = key_translate((uint8_t)scan, (uint8_t)ch, st);
                // Giving no key is a valid answer for a keystroke, so 0 needs neither a character
                // nor a name.
                if (k == 0) continue;
                bool character = k < 256;
                bool named = std::string(key_name(k)).size() > 0;
                ASSERT_TRUE(character || named) << "code " << k << " from scan " << scan << " ch " << ch;
                // For printable characters, 32 to 126, a key may refuse a character but not turn
                // it into another one: 'b' on the A key may give 0, but never 'a'. Scan 0 is left
                // out because no key stands behind it.
                if (scan != 0 && ch >= 32 && ch < 127 && character) {
                    ASSERT_EQ(k, ch) << "scan " << scan << " gives a character other than its own";
                }
            }
        }
    }
}

TEST(Keys, ShouldRoundTripEveryName) {
    int named = 0;
    // The limit lies above the highest code the tables expect, 3596 for Shift+F12.
    for (int code = 0; code < 4096; code++) {
        std::string name = key_name((KeyCode)code);
        if (name.empty()) continue;
        named++;
        // If two codes shared a name, the lookup could return just one of them, and the other
        // would fail here.
        EXPECT_EQ(key_from_name(name), code) << name;
        // Names of one character keep their case, since "a" and "A" are different codes. Longer
        // names must be found in any case.
        if (name.size() > 1) {
            std::string low = name, up = name;
            for (char& c : low) c = (char)std::tolower((unsigned char)c);
            for (char& c : up) c = (char)std::toupper((unsigned char)c);
            EXPECT_EQ(key_from_name(low), code) << low;
            EXPECT_EQ(key_from_name(up), code) << up;
        }
    }
    // 94 printable characters, Space, 35 named keys, 32 Ctrl, 38 Alt, 48 function keys.
    EXPECT_EQ(named, 94 + 1 + 35 + 32 + 38 + 48);
}

TEST(Keys, ShouldKnowTheNamesTheScriptsUse) {
    struct NameCase {
        const char* name;
        KeyCode code;
    };
    // The rows with code 0 must be refused whole: a prefix with no key after it, extra letters
    // after a known name, or an unknown prefix. In "Alt+-" and "Grey-" the minus belongs to the
    // key's name.
    const NameCase cases[] = {
        {"Esc", 256},
        {"Enter", 257},
        {"Ctrl+Enter", 280},
        {"F2", 2050},
        {"Shift+Tab", 276},
        {"Ctrl+PgDn", 288},
        {"Shift+Grey-", 277},
        {"Grey+", 267},
        {"Grey-", 264},
        {"Grey*", 260},
        {"Ctrl+Space", 290},
        {"Shift+Space", 289},
        {"Ctrl+M", 589},
        {"Ctrl+A", 577},
        {"Ctrl+Z", 602},
        {"Alt+A", 1089},
        {"Alt+0", 1072},
        {"Alt+-", 1069},
        {"Alt+=", 1085},
        {"Ctrl+F1", 2561},
        {"Alt+F1", 3073},
        {"Shift+F1", 3585},
        {"Home", 261},
        {"End", 268},
        {"PgUp", 263},
        {"PgDn", 270},
        {"Up", 262},
        {"Down", 269},
        {"Left", 265},
        {"Right", 266},
        {"Ins", 271},
        {"Del", 272},
        {"Backspace", 258},
        {"Tab", 259},
        {"Ctrl+Home", 283},
        {"Ctrl+Left", 285},
        {"Ctrl+PrtSc", 282},
        {"Ctrl+Backspace", 281},
        {"Shift+Enter", 274},
        {"Shift+Esc", 273},
        {"Shift+Backspace", 275},
        {"Ctrl+Esc", 279},
        {"Ctrl+2", 562},
        {"Ctrl+6", 566},
        {"Ctrl+-", 557},
        {"Ctrl+[", 603},
        {"Ctrl+\\", 604},
        {"Ctrl+]", 605},
        {"F12", 2060},
        {"Shift+F12", 3596},
        {"Space", 32},
        {"a", 'a'},
        {"A", 'A'},
        {"shift+grey-", 277},
        {"CTRL+ENTER", 280},
        {"", 0},
        {"Ctrl+", 0},
        {"Ctrl+Enterx", 0},
        {"Hyper+A", 0},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(key_from_name(c.name), c.code) << c.name;
        // The names as written above are also the ones key_name gives back,
        // except for the two spelled in another case on purpose.
        std::string n = c.name;
        // The refused names are skipped too, because they share the code 0 and there is no single
        // name to give back.
        if (c.code != 0 && n != "shift+grey-" && n != "CTRL+ENTER") {
            EXPECT_EQ(std::string(key_name(c.code)), n) << "code " << c.code;
        }
    }
}

}  // namespace
