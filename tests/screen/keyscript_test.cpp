/*
 * Checks that key names, script text and key codes agree in both directions. Single names go
 * through ks_key_by_name and whole scripts through ks_parse, which fills a list of codes or an
 * error text with a line number. The last test closes the circle by feeding what ks_name_of
 * returns to ks_parse.
 */
#include <gtest/gtest.h>

#include "keyscript.h"

// The codes stand here as plain numbers, so renumbering a key constant fails this test even where
// the other tests, which use the constants, still pass. Ctrl and Alt add the upper-case character
// to a base: "ctrl+z" is 512 + 90 = 602 and "Alt+0" is 1024 + 48 = 1072. Case does not matter, "+"
// and "-" both join a modifier to its key, and a name that is no key gives 0.
TEST(KeyScript, ShouldNameEveryKeyAsTheHelpDoes) {
    struct Case {
        const char* name;
        KeyCode code;
    } cases[] = {
        {"Esc", 256},
        {"Enter", 257},
        {"Backspace", 258},
        {"Tab", 259},
        {"Grey*", 260},
        {"Home", 261},
        {"Up", 262},
        {"PgUp", 263},
        {"Grey-", 264},
        {"Left", 265},
        {"Right", 266},
        {"Grey+", 267},
        {"End", 268},
        {"Down", 269},
        {"PgDn", 270},
        {"Ins", 271},
        {"Del", 272},
        {"Shift+Esc", 273},
        {"Shift+Enter", 274},
        {"Shift+Backspace", 275},
        {"Shift+Tab", 276},
        {"Shift+Grey-", 277},
        {"Shift+Grey+", 278},
        {"Ctrl+Esc", 279},
        {"Ctrl+Enter", 280},
        {"Ctrl+Backspace", 281},
        {"Ctrl+PrtSc", 282},
        {"Ctrl+Home", 283},
        {"Ctrl+PgUp", 284},
        {"Ctrl+Left", 285},
        {"Ctrl+Right", 286},
        {"Ctrl+End", 287},
        {"Ctrl+PgDn", 288},
        {"Shift+Space", 289},
        {"Ctrl+Space", 290},
        {"Ctrl+A", 577},
        {"Ctrl+M", 589},
        {"Ctrl-M", 589},
        {"ctrl+z", 602},
        {"Ctrl+2", 562},
        {"Ctrl+6", 566},
        {"Ctrl+-", 557},
        {"Ctrl--", 557},
        {"Ctrl+[", 603},
        {"Ctrl+\\", 604},
        {"Ctrl-\\", 604},
        {"Ctrl+]", 605},
        {"Alt+A", 1089},
        {"Alt+z", 1114},
        {"Alt+0", 1072},
        {"Alt+9", 1081},
        {"Alt+-", 1069},
        {"Alt+=", 1085},
        {"F1", 2049},
        {"F12", 2060},
        {"Ctrl+F1", 2561},
        {"Alt+F10", 3082},
        {"Shift+F1", 3585},
        {"Shift-Tab", 276},
        {"esc", 256},
        {"Space", ' '},
        {"Lt", '<'},
        {"Gt", '>'},
        {"F13", 0},
        {"Ctrl+Tab", 0},
        {"Hyper+X", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ks_key_by_name(c.name), c.code) << "<" << c.name << ">";
}

// Line ends give no key, and "#" starts a comment at the start of a line but is a plain key inside
// one. In "<<<Gt>" the first two brackets are one typed "<", and the third opens the name that
// gives ">".
TEST(KeyScript, ShouldParseTextAndNamedKeysLineByLine) {
    struct Case {
        const char* script;
        std::vector<KeyCode> want;
    } cases[] = {
        {"ab<Enter>", {'a', 'b', ENTER_KEY}},
        {"<Esc><Ctrl+Enter><F2><Shift+Tab><Ctrl+PgDn><Shift+Grey-><Ctrl+Space><Ctrl+M>",
         {ESC_KEY, CTRL_ENTER_KEY, F2_KEY, SHIFT_TAB_KEY, CTRL_PGDN_KEY, SHIFT_GREY_MINUS_KEY, CTRL_SPACE_KEY,
          CTRL_M_KEY}},
        {"# a comment\nx\r\ny\n", {'x', 'y'}},
        {"1 << 2 is <<<Gt>", {'1', ' ', '<', ' ', '2', ' ', 'i', 's', ' ', '<', '>'}},
        {"a#b", {'a', '#', 'b'}},
        // Keys typed while the program works carry the typeahead mark.
        {"<Typeahead Esc><typeahead shift+grey->x<Typeahead q>",
         {ks_typeahead(ESC_KEY), ks_typeahead(SHIFT_GREY_MINUS_KEY), 'x', ks_typeahead('q')}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<KeyCode> got;
        std::string err;
        EXPECT_EQ(ks_parse(c.script, &got, &err), ERR_NONE) << c.script << ": " << err;
        EXPECT_EQ(got, c.want) << c.script;
    }
}

// Lines count from 1, and a name must close on the line that opened it, so the ">" after the line
// break does not help "<". The Typeahead mark can stand before a key only once.
TEST(KeyScript, ShouldRefuseUnknownNamesAndOpenBracketsWithTheLine) {
    struct Case {
        const char* script;
        const char* want_error;
    } cases[] = {
        {"ok\n<Bogus>", "line 2: unknown key <Bogus>"},
        {"<Enter", "line 1: \"<\" without \">\" (write << for a \"<\")"},
        {"<\n>", "line 1: \"<\" without \">\" (write << for a \"<\")"},
        {"<Typeahead Bogus>", "line 1: unknown key <Typeahead Bogus>"},
        {"<Typeahead Typeahead Esc>", "line 1: unknown key <Typeahead Typeahead Esc>"},
    };
    for (const Case& c : cases) {
        std::vector<KeyCode> got;
        std::string err;
        EXPECT_EQ(ks_parse(c.script, &got, &err), ERR_INVALID_DATA) << c.script;
        EXPECT_EQ(err, c.want_error) << c.script;
    }
    std::vector<KeyCode> got;
    std::string err;
    EXPECT_EQ(ks_load("/nonexistent/keys.txt", &got, &err), ERR_FILE_NOT_FOUND);
}

TEST(KeyScript, ShouldNameCodesBackSoThatTheyParseAgain) {
    for (KeyCode k : std::initializer_list<KeyCode>{(KeyCode)'a', (KeyCode)'<', ESC_KEY, CTRL_PGDN_KEY,
                                                    SHIFT_GREY_MINUS_KEY, CTRL_M_KEY, (KeyCode)(ALT_BASE + '5'),
                                                    (KeyCode)(CTRL_F_BASE + 3), (KeyCode)(SHIFT_F_BASE + 12),
                                                    ks_typeahead(ESC_KEY), ks_typeahead('<'), ks_typeahead('a')}) {
        std::vector<KeyCode> got;
        std::string err;
        ASSERT_EQ(ks_parse(ks_name_of(k), &got, &err), ERR_NONE) << ks_name_of(k);
        // Comparing with a list of exactly one key catches a name written without its brackets,
        // since "Esc" would parse as three typed letters.
        EXPECT_EQ(got, std::vector<KeyCode>{k}) << ks_name_of(k);
    }
}
