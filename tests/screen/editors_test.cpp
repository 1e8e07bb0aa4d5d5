// Field editors: text, number (calculator style) and date, driven by key
// scripts through the accept loop.
#include <cstring>

#include "dates.h"
#include "fixture.h"
#include "fixstr.h"

namespace {

// These index both the BoundVar arrays and the .var of the two items, so an array built for
// TwoFields must list its variables in this order: field 1 first, field 2 second.
enum { V_A, V_B, V_COUNT };

// Fixed-width text with no room for a terminator: "abcdefghij" fills all ten bytes of g_text_a. Go
// through fs_set and fs_get, which take the length from the array and not from a closing zero. The
// bound variables live at file scope so that the screen and the checks after an accept see the
// same storage.
char g_text_a[10], g_text_b[10], g_long_text[20];
Dec g_amount;
int32_t g_date;
// Holds the screen as it stood when the key script ran out in the middle of an edit. That view has
// to be taken inside scr_accept, because by the time the call returns the field is painted from
// its variable again.
std::string g_snapshot;
void snapshot_handler() { g_snapshot = scr_screen_text(scr_buffer()); }

// Field 1 at row 5, field 2 at row 6, both at column 10.
template <const Picture* PA, int WA, uint8_t OA, const Picture* PB, int WB, uint8_t OB>
struct TwoFields {
    // The table is a constant, so pictures, widths and options come in as template arguments and
    // each combination gets its own static screen. scr_field() counts from 1, so ITEMS[0] is field
    // 1. Number and date fields pass width 0; text fields give theirs.
    static constexpr ScrItem ITEMS[] = {
        {.kind = IT_ENTRY, .row = 5, .col = 10, .opts = OA, .pic = PA, .width = WA, .var = V_A},
        {.kind = IT_ENTRY, .row = 6, .col = 10, .opts = OB, .pic = PB, .width = WB, .var = V_B},
    };
    static constexpr ScrScreen SCREEN = {.items = ITEMS, .n_items = 2};
};

// One key script and what it must leave behind. The wanted text has no trailing blanks but keeps
// leading ones, so "        x" means that x stands in column nine. The wanted key is the one that
// completed the field, which need not be Enter.
struct TextCase {
    const char* start;
    uint8_t opts;
    const char* script;
    const char* want;
    KeyCode want_key;
    int want_beeps;
};

// Runs one script through one accept on field 1. The tone count is compared as a total, so the
// caller must start from a fresh hl_install and scr_reset; tones left over from an earlier case
// would be counted here. The options are a template argument because they are part of the constant
// screen table.
template <uint8_t OPTS>
void run_text_case(const TextCase& c) {
    using S = TwoFields<&PIC_TEXT, 10, OPTS, &PIC_TEXT, 10, 0>;
    fs_set(g_text_a, c.start);
    fs_set(g_text_b, "");
    BoundVar vars[V_COUNT] = {scr_var(g_text_a), scr_var(g_text_b)};
    scr_open(S::SCREEN, vars);
    ScreenTest::keys(c.script);
    scr_accept();
    EXPECT_EQ(fs_get(g_text_a), c.want) << "start \"" << c.start << "\", keys " << c.script;
    EXPECT_EQ(scr_keycode(), c.want_key) << "keys " << c.script;
    // One accept ends when field 1 completes, so the field reported is still 1 and field 2 is not
    // entered.
    EXPECT_EQ(scr_field(), 1) << "keys " << c.script;
    EXPECT_EQ((int)hl_tones().size(), c.want_beeps) << "keys " << c.script;
    scr_close(S::SCREEN);
}

}  // namespace

TEST_F(ScreenTest, ShouldEditTextFieldsByEveryKeyOfTheTable) {
    // Typing inserts by default and Ins switches to overwriting, which also changes Backspace:
    // after one Right in "hello" it closes the gap ("ello") when inserting but leaves a blank ("
    // ello") when overwriting. In the ten-column field the first Tab goes to column nine and the
    // second to the end, so a third gives the one tone. Esc brings back the starting text and
    // stays in the field; Ctrl+Esc and Ctrl+Q bring it back and complete, while Ctrl+S and its
    // like complete with the typed text.
    const TextCase cases[] = {
        {"", 0, "abc<Enter>", "abc", ENTER_KEY, 0},
        {"hello", 0, "<End>X<Enter>", "helloX", ENTER_KEY, 0},
        {"hello", 0, "<Right><Right>X<Down>", "heXllo", DOWN_KEY, 0},
        {"hello", 0, "<Ins>XY<Ins><Enter>", "XYllo", ENTER_KEY, 0},
        {"hello", 0, "<Right><BS><Enter>", "ello", ENTER_KEY, 0},
        {"hello", 0, "<Ins><Right><BS><Ins><Enter>", " ello", ENTER_KEY, 0},
        {"hello", 0, "<BS><Enter>", "hello", ENTER_KEY, 0},
        {"hello", 0, "<Del><Enter>", "ello", ENTER_KEY, 0},
        {"hello", 0, "<End><Right><Right><Right><Right><Right><Del><Enter>", "hello", ENTER_KEY, 1},
        {"hello", 0, "<Right><Right><Ctrl+End><Enter>", "he", ENTER_KEY, 0},
        {"hello", 0, "<End><Ctrl+Home>x<Enter>", "x", ENTER_KEY, 0},
        {"hello", 0, "<Ctrl+\\><Ctrl+\\><Enter>", "HEllo", ENTER_KEY, 0},
        {"abcdefghij", 0, "X<Enter>", "abcdefghij", ENTER_KEY, 1},
        {"abcdefghij", 0, "<Ins>X<Ins><Enter>", "Xbcdefghij", ENTER_KEY, 0},
        {"", 0, "<Tab>x<Enter>", "        x", ENTER_KEY, 0},
        {"", 0, "<Tab><Tab><Tab><Enter>", "", ENTER_KEY, 1},
        {"", 0, "<Tab><Shift+Tab>x<Enter>", "x", ENTER_KEY, 0},
        {"", 0, "<Shift+Tab><Enter>", "", ENTER_KEY, 1},
        {"hello", 0, "<Grey*><Enter>", " hello", ENTER_KEY, 0},
        {"abcdefghij", 0, "<Grey*><Enter>", "abcdefghij", ENTER_KEY, 1},
        {"", 0, "<Left><Enter>", "", ENTER_KEY, 1},
        {"", 0, "a<Shift+Space>b<Grey+>c<Grey->d<Enter>", "a b+c-d", ENTER_KEY, 0},
        {"hello", 0, "X<Esc><Enter>", "hello", ENTER_KEY, 0},
        {"hello", 0, "<End><Home>X<Enter>", "Xhello", ENTER_KEY, 0},
        {"hello", 0, "<Ctrl+Enter>", "hello", CTRL_ENTER_KEY, 0},
        {"", 0, "a<Ctrl+F>", "a", CTRL_BASE + 'F', 0},
        {"", 0, "a<Ctrl+X>", "a", CTRL_BASE + 'X', 0},
        {"", 0, "a<Ctrl+P>", "a", CTRL_BASE + 'P', 0},
        {"", 0, "a<Ctrl+S>", "a", CTRL_BASE + 'S', 0},
        {"", 0, "a<Ctrl+U>", "a", CTRL_BASE + 'U', 0},
        {"hello", 0, "X<Ctrl+Esc>", "hello", CTRL_ESC_KEY, 0},
        {"hello", 0, "X<Ctrl+Q>", "hello", CTRL_Q_KEY, 0},
        {"", 0, "<Tab><Tab><Right><Enter>", "", ENTER_KEY, 1},
        {"", 0, "<Tab><Right><Shift+Tab>x<Enter>", "        x", ENTER_KEY, 0},
        {"", 0, "a<F5><Enter>", "a", ENTER_KEY, 1},
    };
    for (const TextCase& c : cases) {
        // Both resets are needed for each case: the tones and keys of the last script go, and so
        // does the screen state it left.
        hl_install();
        scr_reset();
        run_text_case<0>(c);
    }
}

TEST_F(ScreenTest, ShouldApplyUpperCaseRequiredAndImmediateFlags) {
    const TextCase upper[] = {
        {"", 0, "abc<Enter>", "ABC", ENTER_KEY, 0},
        {"", 0, "a<Left><Ctrl+\\><Enter>", "A", ENTER_KEY, 1},
    };
    for (const TextCase& c : upper) {
        hl_install();
        scr_reset();
        run_text_case<EO_UPPER>(c);
    }
    // Required: Enter on a blank field beeps and stays.
    hl_install();
    scr_reset();
    // Two Enters on the blank field give the two tones; the third comes after the x and completes
    // it.
    run_text_case<EO_REQUIRED>({"", 0, "<Enter><Enter>x<Enter>", "x", ENTER_KEY, 2});
    // Immediate: the field completes as soon as it is full.
    hl_install();
    scr_reset();
    // There is no Enter in the script: the tenth digit fills the ten columns, so '9' itself is the
    // completing key.
    run_text_case<EO_IMMEDIATE | EO_OVERWRITE>({"", 0, "0123456789", "0123456789", '9', 0});
    hl_install();
    scr_reset();
    // Reaching the end by cursor keys completes an immediate field as well. Here the second Tab
    // does it, and below the second Right after a Tab to column nine. Without the option the same
    // two Tabs leave the cursor waiting in the field.
    run_text_case<EO_IMMEDIATE>({"", 0, "<Tab><Tab>", "", TAB_KEY, 0});
    hl_install();
    scr_reset();
    run_text_case<EO_IMMEDIATE>({"ab", 0, "<Tab><Right><Right>", "ab", RIGHT_KEY, 0});
}

// A text picture bound to a decimal edits the number as plain text and converts it when the field
// completes. In "1a2 3+" the letter, the blank and the plus sign are each refused with a tone,
// leaving 123. An exponent is accepted: 125e-2 becomes 1.25.
TEST_F(ScreenTest, ShouldTakeOnlyNumberCharactersInATextFieldOfANumber) {
    static constexpr ScrItem ITEMS[] = {
        {.kind = IT_ENTRY, .row = 3, .col = 5, .pic = &PIC_TEXT, .width = 12, .var = 0},
    };
    static constexpr ScrScreen S = {.items = ITEMS, .n_items = 1};
    struct Case {
        const char* script;
        const char* want;
        int want_beeps;
    } cases[] = {
        {"7<Enter>", "70.00", 0},  // the field starts with the value's text
        {"<Ctrl+Home>12.5<Enter>", "12.50", 0},
        {"<Ctrl+Home>-3<Enter>", "-3.00", 0},
        {"<Ctrl+Home>1a2 3+<Enter>", "123.00", 3},
        {"<Ctrl+Home>2.5E2<Enter>", "250.00", 0},
        {"<Ctrl+Home>125e-2<Enter>", "1.25", 0},
    };
    for (const Case& c : cases) {
        hl_install();
        scr_reset();
        // A zero amount shows as "0.00" with the cursor in front, so typing 7 inserts before it
        // and gives 70.00. The other scripts clear the field with Ctrl+Home first.
        g_amount = Dec{};
        BoundVar vars[1] = {scr_var(g_amount, 9, 2)};
        scr_open(S, vars);
        keys(c.script);
        scr_accept();
        EXPECT_EQ(dec_to_text(g_amount), c.want) << "keys " << c.script;
        EXPECT_EQ(beeps(), c.want_beeps) << "keys " << c.script;
        scr_close(S);
    }
}

// The three accepts share one open screen because the place where an accept starts follows from
// how the last one ended: after field 1 completes, the next begins on field 2.
TEST_F(ScreenTest, ShouldMoveBackwardsWithinOneAcceptAndReportTheFirstField) {
    using S = TwoFields<&PIC_TEXT, 10, 0, &PIC_TEXT, 10, 0>;
    fs_set(g_text_a, "one");
    fs_set(g_text_b, "two");
    BoundVar vars[V_COUNT] = {scr_var(g_text_a), scr_var(g_text_b)};
    scr_open(S::SCREEN, vars);
    // Field 1 completes; the next accept starts on field 2.
    keys("<Enter>");
    scr_accept();
    EXPECT_EQ(scr_field(), 1);
    // Esc on an unchanged field 2 goes back to field 1 in the same accept.
    keys("<Esc>X<Enter>");
    // Esc finds field 2 unchanged and moves back, X goes in front of "one", and Enter completes
    // field 1, so this accept reports field 1 although it began on field 2.
    scr_accept();
    EXPECT_EQ(scr_field(), 1);
    EXPECT_EQ(fs_get(g_text_a), "Xone");
    // Up restores field 2's text and goes back as well.
    keys("changed<Up><Esc>");
    scr_accept();
    EXPECT_EQ(fs_get(g_text_b), "two");
    EXPECT_EQ(scr_field(), 1);
    EXPECT_EQ(scr_keycode(), ESC_KEY) << "Esc on the first field ends the accept";
    scr_close(S::SCREEN);
}

// The variable holds 20 characters and the field shows 8, so the editor moves a window over the
// text.
TEST_F(ScreenTest, ShouldScrollLongTextSidewaysToKeepTheCursorInView) {
    static constexpr ScrItem ITEMS[] = {
        {.kind = IT_ENTRY, .row = 3, .col = 5, .pic = &PIC_TEXT, .width = 8, .var = 0},
    };
    static constexpr ScrScreen S = {.items = ITEMS, .n_items = 1};
    fs_set(g_long_text, "");
    BoundVar vars[1] = {scr_var(g_long_text)};
    scr_open(S, vars);
    scr_set_input_end_handler(snapshot_handler);
    keys("abcdefghij");
    scr_accept();
    EXPECT_EQ(split_lines(g_snapshot)[2].substr(4, 8), "defghij ");
    // Only the keys are renewed here; the snapshot handler stays set. The script that ran out
    // stored nothing in the variable, so each round types into an empty field again.
    hl_install();
    keys("abcdefghij<Home>");
    scr_accept();
    EXPECT_EQ(split_lines(g_snapshot)[2].substr(4, 8), "defghij ") << "Home goes to the first visible position";
    hl_install();
    keys("abcdefghij<Home><Home>");
    scr_accept();
    EXPECT_EQ(split_lines(g_snapshot)[2].substr(4, 8), "abcdefgh") << "a second Home goes to the start";
    hl_install();
    keys("abcdefghij<Home><Home><Enter>");
    scr_accept();
    EXPECT_EQ(fs_get(g_long_text), "abcdefghij");
    EXPECT_EQ(at(3, 5, 8), "abcdefgh") << "the completed field shows its start";
    scr_close(S);
    // End: after the last non-blank when that is in view, else the last
    // visible position first.
    struct Case {
        // With twelve letters the first End stops at position 8, the last one in view, and X goes
        // in before the h. The second End goes behind the l.
        const char *start, *script, *want;
    } cases[] = {
        {"abc", "<End>X<Enter>", "abcX"},
        {"abcdefghijkl", "<End>X<Enter>", "abcdefgXhijkl"},
        {"abcdefghijkl", "<End><End>X<Enter>", "abcdefghijklX"},
    };
    for (const Case& c : cases) {
        hl_install();
        scr_reset();
        fs_set(g_long_text, c.start);
        scr_open(S, vars);
        keys(c.script);
        scr_accept();
        EXPECT_EQ(fs_get(g_long_text), c.want) << "start " << c.start << ", keys " << c.script;
        scr_close(S);
    }
}

namespace {

// The picture and the options choose which instantiation the loop calls; the runner itself takes
// both from its template arguments, so a new combination needs its own branch there. The start
// value is given as text and the result is compared with two places.
struct NumCase {
    const Picture* pic;
    const char* start;
    uint8_t opts;
    const char* script;
    const char* want;
    KeyCode want_key;
    int want_beeps;
};

// The number counterpart of run_text_case, with the same need for a fresh start before each call.
template <const Picture* P, uint8_t O>
void run_num_case(const NumCase& c) {
    using S = TwoFields<P, 0, O, &PIC_TEXT, 10, 0>;
    g_amount = dec_from_text(c.start);
    BoundVar vars[V_COUNT] = {scr_var(g_amount, 7, 2), scr_var(g_text_b)};
    scr_open(S::SCREEN, vars);
    ScreenTest::keys(c.script);
    scr_accept();
    EXPECT_EQ(dec_to_text(g_amount), c.want) << "start " << c.start << ", keys " << c.script;
    EXPECT_EQ(scr_keycode(), c.want_key) << "keys " << c.script;
    EXPECT_EQ((int)hl_tones().size(), c.want_beeps) << "keys " << c.script;
    scr_close(S::SCREEN);
}

}  // namespace

// Digits push in from the right of the whole part, the first one clearing the value shown, and a
// point or Right moves on to the cents. Extra cents are refused: 12.345 stays at 12.34 with one
// tone. A cursor move or Ins keeps the old value for editing, so Left then 7 turns 12.34 into
// 72.34, and Ins then 5 gives 15.34. In "-3" typed over -5, the minus first turns the value
// positive and the 3 then replaces the digits, giving 3.00.
TEST_F(ScreenTest, ShouldEnterAmountsCalculatorStyle) {
    const NumCase cases[] = {
        {&PIC_SIGNED_AMOUNT, "0", 0, "123<Enter>", "123.00", ENTER_KEY, 0},
        {&PIC_SIGNED_AMOUNT, "45.67", 0, "<Enter>", "45.67", ENTER_KEY, 0},
        {&PIC_SIGNED_AMOUNT, "45.67", 0, "9<Enter>", "9.00", ENTER_KEY, 0},
        {&PIC_SIGNED_AMOUNT, "0", 0, "12.5<Enter>", "12.50", ENTER_KEY, 0},
        {&PIC_SIGNED_AMOUNT, "0", 0, "12.345<Enter>", "12.34", ENTER_KEY, 1},
        {&PIC_SIGNED_AMOUNT, "0", 0, "123<BS><Enter>", "12.00", ENTER_KEY, 0},
        // A digit the integer positions cannot hold is refused with the
        // tone; it never becomes a cent.
        {&PIC_SIGNED_AMOUNT, "0", 0, "999991<Enter>", "99999.00", ENTER_KEY, 1},
        {&PIC_SIGNED_AMOUNT, "0", 0, "150000<Enter>", "15000.00", ENTER_KEY, 1},
        {&PIC_SIGNED_AMOUNT, "0", 0, "123456<Enter>", "12345.00", ENTER_KEY, 1},
        {&PIC_SIGNED_AMOUNT, "0", 0, "1234567.89<Enter>", "12345.89", ENTER_KEY, 2},
        {&PIC_SIGNED_AMOUNT, "1000", 0, "-123456<Enter>", "-12345.00", ENTER_KEY, 1},
        {&PIC_UNSIGNED_AMOUNT, "0", 0, "123456.78<Enter>", "12345.78", ENTER_KEY, 1},
        {&PIC_SIGNED_AMOUNT, "0", 0, "1 2<Enter>", "102.00", ENTER_KEY, 0},
        {&PIC_SIGNED_AMOUNT, "0", 0, "12-<Enter>", "-12.00", ENTER_KEY, 0},
        // A sign typed first stays when the first digit clears the field; on
        // its own it turns the value shown; typed twice it cancels out.
        {&PIC_SIGNED_AMOUNT, "0", 0, "-12.5<Enter>", "-12.50", ENTER_KEY, 0},
        {&PIC_SIGNED_AMOUNT, "45.67", 0, "-<Enter>", "-45.67", ENTER_KEY, 0},
        {&PIC_SIGNED_AMOUNT, "45.67", 0, "--3<Enter>", "3.00", ENTER_KEY, 0},
        {&PIC_SIGNED_AMOUNT, "-5", 0, "3<Enter>", "3.00", ENTER_KEY, 0},
        {&PIC_SIGNED_AMOUNT, "-5", 0, "-3<Enter>", "3.00", ENTER_KEY, 0},
        {&PIC_SIGNED_AMOUNT, "0", 0, "-1<Esc>2<Enter>", "2.00", ENTER_KEY, 0},
        {&PIC_SIGNED_AMOUNT, "0", 0, "<Right>5<Enter>", "0.50", ENTER_KEY, 0},
        {&PIC_SIGNED_AMOUNT, "12.34", 0, "<End><BS><Enter>", "12.30", ENTER_KEY, 0},
        {&PIC_SIGNED_AMOUNT, "12.34", 0, "<End><Right><Enter>", "12.34", ENTER_KEY, 1},
        {&PIC_SIGNED_AMOUNT, "12.34", 0, "<Left>7<Enter>", "72.34", ENTER_KEY, 0},
        {&PIC_SIGNED_AMOUNT, "0", 0, "1.2345<Enter>", "1.23", ENTER_KEY, 2},
        {&PIC_SIGNED_AMOUNT, "45.67", 0, "<Ctrl+Home><Enter>", "0.00", ENTER_KEY, 0},
        {&PIC_SIGNED_AMOUNT, "45.67", 0, "<Right><Ctrl+End><Enter>", "45.00", ENTER_KEY, 0},
        {&PIC_SIGNED_AMOUNT, "45.67", 0, "9<Esc><Enter>", "45.67", ENTER_KEY, 0},
        {&PIC_SIGNED_AMOUNT, "0", 0, "7<Down>", "7.00", DOWN_KEY, 0},
        {&PIC_SIGNED_AMOUNT, "0", 0, "7<Grey+>", "7.00", GREY_PLUS_KEY, 0},
        {&PIC_SIGNED_AMOUNT, "0", 0, "7<Grey->", "7.00", GREY_MINUS_KEY, 0},
        {&PIC_SIGNED_AMOUNT, "0", 0, "7x<Enter>", "7.00", ENTER_KEY, 1},
        {&PIC_SIGNED_AMOUNT, "12.34", 0, "<Ins>5<Enter>", "15.34", ENTER_KEY, 0},
        {&PIC_SIGNED_AMOUNT, "12.34", 0, "<Ins><Ins>5<Enter>", "5.00", ENTER_KEY, 0},
        {&PIC_SIGNED_AMOUNT, "0", 0, "<Tab>5<Enter>", "0.50", ENTER_KEY, 0},
        {&PIC_SIGNED_AMOUNT, "0", 0, "<Tab><Tab><Enter>", "0.00", ENTER_KEY, 1},
        {&PIC_SIGNED_AMOUNT, "0", EO_REQUIRED, "<Enter>5<Enter>", "5.00", ENTER_KEY, 1},
        {&PIC_UNSIGNED_AMOUNT, "0", 0, "1234.5<Enter>", "1234.50", ENTER_KEY, 0},
    };
    for (const NumCase& c : cases) {
        hl_install();
        scr_reset();
        // Options and picture are runtime values in the table but template arguments of the
        // runner, hence the branches. The required case is tested first and runs with the signed
        // picture.
        if (c.opts & EO_REQUIRED)
            run_num_case<&PIC_SIGNED_AMOUNT, EO_REQUIRED>(c);
        else if (c.pic == &PIC_UNSIGNED_AMOUNT)
            run_num_case<&PIC_UNSIGNED_AMOUNT, 0>(c);
        else
            run_num_case<&PIC_SIGNED_AMOUNT, 0>(c);
    }
}

// The limit here is the picture's: the same kind of variable takes 12345.00 through the amount
// pictures. It also keeps its two places, so the result reads 1234.00 although the picture shows
// none.
TEST_F(ScreenTest, ShouldRefuseDigitsBeyondAPictureWithoutPlaces) {
    // I.D. number: a fifth digit is refused; copies (immediate): one digit completes.
    run_num_case<&PIC_ID_NUMBER, 0>({&PIC_ID_NUMBER, "0", 0, "12345<Enter>", "1234.00", ENTER_KEY, 1});
    hl_install();
    scr_reset();
    run_num_case<&PIC_COPIES, EO_IMMEDIATE>({&PIC_COPIES, "1", EO_IMMEDIATE, "5", "5.00", '5', 0});
}

TEST_F(ScreenTest, ShouldShowANumberInItsPictureWhileItIsTyped) {
    using S = TwoFields<&PIC_SIGNED_AMOUNT, 0, 0, &PIC_TEXT, 10, 0>;
    g_amount = dec_from_text("0");
    BoundVar vars[V_COUNT] = {scr_var(g_amount, 7, 2), scr_var(g_text_b)};
    scr_open(S::SCREEN, vars);
    scr_set_input_end_handler(snapshot_handler);
    keys("1234.5");
    scr_accept();
    // The field is eleven columns wide, from column 10 of row 5. The last column stays blank
    // because a negative amount has its closing parenthesis there.
    EXPECT_EQ(split_lines(g_snapshot)[4].substr(9, 11), "  1,234.50 ");
    EXPECT_EQ(at(5, 10, 11), "      0.00 ") << "the variable was not changed";
    scr_close(S::SCREEN);
}

TEST_F(ScreenTest, ShouldGoBackFromANumberFieldWithUpOrAnUntypedEsc) {
    using S = TwoFields<&PIC_TEXT, 10, 0, &PIC_SIGNED_AMOUNT, 0, 0>;
    fs_set(g_text_a, "a");
    BoundVar vars[V_COUNT] = {scr_var(g_text_a), scr_var(g_amount, 7, 2)};
    // "5<Up>" drops the typed digit and goes back at once. "5<Esc>" is not in this list because
    // Esc after typing only restores the value and stays in the field. The Enter added to each
    // script completes field 1 within the same accept.
    for (const char* back : {"<Up>", "<Esc>", "5<Up>"}) {
        hl_install();
        scr_reset();
        g_amount = dec_from_text("3.25");
        scr_open(S::SCREEN, vars);
        // Starts the accept on field 2 directly; it has to follow scr_open, since it selects a
        // field of the open screen.
        scr_select(2);
        keys(std::string(back) + "<Enter>");
        scr_accept();
        EXPECT_EQ(scr_field(), 1) << back;
        EXPECT_EQ(dec_to_text(g_amount), "3.25") << back;
        scr_close(S::SCREEN);
    }
}

namespace {
// Dates are day numbers and 0 stands for no date. 69039 is 1/5/1990, and 69404 is 365 days later,
// 1/5/1991.
struct DateCase {
    int32_t start;
    const char* script;
    int32_t want;
    int want_beeps;
};
}  // namespace

// Slashes, dashes or no separators give the same date. A date that does not exist, typed with a
// two-digit year in this optional field, ends as no date without a tone. End followed by 1
// replaces the last digit of the year, turning 90 into 91. Ctrl+S stores what was typed, while
// Ctrl+Q and Ctrl+Esc leave the old date.
TEST_F(ScreenTest, ShouldEnterDatesThroughTheDatePicture) {
    const DateCase cases[] = {
        {0, "1/5/90<Enter>", 69039, 0},     {0, "010590<Enter>", 69039, 0},
        {0, "1-5-90<Enter>", 69039, 0},     {0, "12/31/99<Enter>", 72686, 0},
        {0, "2/29/90<Enter>", 0, 0},        {0, "13/1/90<Enter>", 0, 0},
        {69039, "<Enter>", 69039, 0},       {69039, "<Ctrl+Home><Enter>", 0, 0},
        {69039, "<End>1<Enter>", 69404, 0},  // 1/05/91
        {69039, "7<Esc><Enter>", 69039, 0}, {0, "1/5/90<Ctrl+Enter>", 69039, 0},
        {0, "1/5/90<Ctrl+S>", 69039, 0},    {69039, "7<Ctrl+Q>", 69039, 0},
        {69039, "7<Ctrl+Esc>", 69039, 0},   {0, "1/5/90x<Enter>", 69039, 1},
    };
    using S = TwoFields<&PIC_DATE, 0, 0, &PIC_TEXT, 10, 0>;
    for (const DateCase& c : cases) {
        hl_install();
        scr_reset();
        g_date = c.start;
        BoundVar vars[V_COUNT] = {scr_var(g_date), scr_var(g_text_b)};
        scr_open(S::SCREEN, vars);
        keys(c.script);
        scr_accept();
        EXPECT_EQ(g_date, c.want) << "keys " << c.script;
        EXPECT_EQ((int)hl_tones().size(), c.want_beeps) << "keys " << c.script;
        scr_close(S::SCREEN);
    }
}

// A typed year is never silently another year: four digits are taken as
// typed (the picture shows the last two), and what cannot be read is
// refused with the tone.
TEST_F(ScreenTest, ShouldTakeAFourDigitYearAsTyped) {
    // A start date whose shown year, 05, does not tell the century. If a refused entry were read
    // back from the screen, the full date could not be relied on to come back as 2005.
    const int32_t d2005 = date_from_ymd(2005, 1, 5);
    // The years 1999 and 2099 are taken, while 1800, 2100 and 2150 are refused. A fifth year digit
    // is refused on its own, so 20999 leaves 2099. Three digits are not a year: Enter on 209 gives
    // the tone and keeps the entry, and the next 1 makes it 2091. Editing the year itself drops
    // the typed century: 2099 shows as 99, End and 5 make it 95, and that is read as 1995.
    const DateCase cases[] = {
        {0, "12/31/2099<Enter>", date_from_ymd(2099, 12, 31), 0},
        {0, "3/1/1999<Enter>", date_from_ymd(1999, 3, 1), 0},
        {0, "12/31/20999<Enter>", date_from_ymd(2099, 12, 31), 1},
        {0, "1/1/209<Enter>1<Enter>", date_from_ymd(2091, 1, 1), 1},
        {0, "12/31/2150<Enter><Ctrl+Home>1/5/90<Enter>", 69039, 1},
        {0, "1/5/90<End>7<Enter>", date_from_ymd(1997, 1, 5), 0},
        {date_from_ymd(2099, 12, 31), "<Enter>", date_from_ymd(2099, 12, 31), 0},
        // A year refused stays refused: the field goes back to the date it
        // held, and the two digits it showed are never read as the year.
        {d2005, "12/31/1800<Enter><Right><Enter>", d2005, 1},
        {d2005, "2/29/1900<Enter><End><Enter>", d2005, 1},
        {d2005, "1/1/2100<Enter><Enter>", d2005, 1},
        {0, "1/1/2100<Enter><End><Enter>", 0, 1},
        // A year typed in full stays whole over cursor moves and edits of
        // the month and day.
        {0, "12/31/2099<Left><Enter>", date_from_ymd(2099, 12, 31), 0},
        {0, "12/31/1999<Home>01<Enter>", date_from_ymd(1999, 1, 31), 0},
        {0, "12/31/2099<End>5<Enter>", date_from_ymd(1995, 12, 31), 0},
    };
    using S = TwoFields<&PIC_DATE, 0, 0, &PIC_TEXT, 10, 0>;
    for (const DateCase& c : cases) {
        hl_install();
        scr_reset();
        g_date = c.start;
        BoundVar vars[V_COUNT] = {scr_var(g_date), scr_var(g_text_b)};
        scr_open(S::SCREEN, vars);
        keys(c.script);
        scr_accept();
        EXPECT_EQ(g_date, c.want) << "keys " << c.script;
        EXPECT_EQ((int)hl_tones().size(), c.want_beeps) << "keys " << c.script;
        scr_close(S::SCREEN);
    }
    // An alerted key leaves the full year for the form to take.
    hl_install();
    scr_reset();
    g_date = 0;
    BoundVar vars[V_COUNT] = {scr_var(g_date), scr_var(g_text_b)};
    scr_open(S::SCREEN, vars);
    // With the key alerted, the accept returns and leaves storing to the caller, so scr_update
    // must run after it and before scr_close. The screen shows only 99 by then, so the century has
    // to come from the editor's own state.
    scr_alert(CTRL_ENTER_KEY);
    keys("12/31/2099<Ctrl+Enter>");
    scr_accept();
    EXPECT_EQ(at(5, 10, 8), "12/31/99");
    scr_update();
    EXPECT_EQ(g_date, date_from_ymd(2099, 12, 31));
    scr_close(S::SCREEN);
}

TEST_F(ScreenTest, ShouldKeepARequiredDateFieldUntilItHoldsADate) {
    using S = TwoFields<&PIC_DATE, 0, EO_REQUIRED, &PIC_TEXT, 10, 0>;
    g_date = 0;
    BoundVar vars[V_COUNT] = {scr_var(g_date), scr_var(g_text_b)};
    scr_open(S::SCREEN, vars);
    // The first tone is for Enter on the blank field and the second for month 13. Ctrl+Home then
    // clears the refused entry so that the valid date can be typed from the start.
    keys("<Enter>13/1/90<Enter><Ctrl+Home>1/5/90<Enter>");
    scr_accept();
    EXPECT_EQ(g_date, 69039);
    EXPECT_EQ(beeps(), 2);
    // The picture shows the month with a leading blank and the day with a leading zero.
    EXPECT_EQ(at(5, 10, 8), " 1/05/90");
    scr_close(S::SCREEN);
}

TEST_F(ScreenTest, ShouldCompleteAnImmediateDateWhenItsLastDigitIsTyped) {
    using S = TwoFields<&PIC_DATE, 0, EO_IMMEDIATE, &PIC_TEXT, 10, 0>;
    g_date = 0;
    BoundVar vars[V_COUNT] = {scr_var(g_date), scr_var(g_text_b)};
    scr_open(S::SCREEN, vars);
    // Two digits each for month, day and year; the sixth fills the picture and completes the
    // field, so the key reported is that last '0'.
    keys("010590");
    scr_accept();
    EXPECT_EQ(g_date, 69039);
    EXPECT_EQ(scr_keycode(), (KeyCode)'0');
    EXPECT_EQ(scr_field(), 1);
    scr_close(S::SCREEN);
}
