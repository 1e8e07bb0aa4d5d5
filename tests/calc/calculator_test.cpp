// The tape calculator driven by scripted keys on the headless screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculator.h"
#include "fixstr.h"
#include "headless.h"
#include "keys.h"
#include "screen.h"

namespace {

// Holds the last snapshot. Its contents survive reset(), so a reader must check g_taken first or
// it may see the screen of an earlier case.
CellBuffer g_screen;
bool g_taken = false;

// Runs as the input-end handler, when the scripted keys are used up while the calculator is still
// waiting for one. The screen has to be copied at that point, with the calculator still open on
// it. A script that closes the calculator itself leaves g_taken false.
void take_screen() {
    g_screen = scr_buffer();
    g_taken = true;
}

// Row and column count from 1 as on the screen, while the buffer's indexes count from 0.
std::string cells(int row, int col, int n) {
    std::string s;
    for (int i = 0; i < n; i++) s.push_back((char)g_screen.cell[row - 1][col - 1 + i].ch);
    return s;
}

// The tape's written lines, top to bottom, each as "value op" trimmed.
std::vector<std::string> tape() {
    // The value sits in 12 columns from 41 and the operator in column 54. The inner trim drops the
    // padding of the value, the outer one the blank left when a line has no operator, so a total
    // reads "125.00" and not "125.00 ". Empty rows are skipped.
    std::vector<std::string> lines;
    for (int row = 2; row <= 12; row++) {
        const std::string line = str_trim(str_trim(cells(row, 41, 12)) + " " + cells(row, 54, 1));
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::string amount_field() { return str_trim(cells(17, 40, 12)); }

// Keys as typed: text characters one by one, then special keys.
struct Keys {
    std::vector<KeyCode> k;
    Keys& t(std::string_view s) {
        // The cast through unsigned char keeps a byte above 127 from turning into a negative key
        // code.
        for (char c : s) k.push_back((KeyCode)(unsigned char)c);
        return *this;
    }
    Keys& key(KeyCode c) {
        k.push_back(c);
        return *this;
    }
    Keys& enter() { return key(ENTER_KEY); }
};

// Makes a key script readable in failure messages: codes below 256 appear as their character,
// special keys as their number in angle brackets.
std::string describe(const std::vector<KeyCode>& keys) {
    std::string s;
    for (KeyCode c : keys) s += c < 256 ? std::string(1, (char)c) : "<" + std::to_string(c) + ">";
    return s;
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += (s.empty() ? "" : "|") + x;
    return s;
}

class CalcTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { scr_reset(); }
    // Run before each script, not just each test, because the table tests play many scripts in one
    // body. The handler is set again after the screen reset, and g_taken is cleared so that it
    // speaks for the coming script alone.
    static void reset() {
        scr_reset();
        hl_install();
        scr_set_input_end_handler(take_screen);
        g_taken = false;
    }
    // All keys are queued before CALC() starts, since it reads them while it runs and returns only
    // when it is done. The result is what CALC() hands back to its caller.
    static double run(const std::vector<KeyCode>& keys) {
        reset();
        hl_push_keys(keys);
        return CALC();
    }
};

TEST_F(CalcTest, ShouldPrintEachAmountAndOperatorOnTheTape) {
    struct Case {
        Keys keys;
        const char* tape;
        const char* amount;
    };
    // Operators apply strictly left to right: 2 + 3 = 5, 5 * 4 = 20, 20 - 1 = 19, where the usual
    // precedence would give 13. Each tape line pairs an amount with the operator typed after it,
    // so the last amount carries "=" and the total follows alone. Division by zero gives 0.00.
    const Case cases[] = {
        {Keys().t("100").enter().t("+25").enter().t("="), "100.00 +|25.00 =|125.00", "125.00"},
        {Keys().t("10").enter().t("/0").enter().t("="), "10.00 /|0.00 =|0.00", "0.00"},
        {Keys().t("1").enter().t("/3").enter().t("="), "1.00 /|3.00 =|0.33", "0.33"},
        {Keys().t("2").enter().t("+3").enter().t("*4").enter().t("-1").enter().t("="),
         "2.00 +|3.00 *|4.00 -|1.00 =|19.00", "19.00"},
        // Enter alone at the operator asks for the total.
        {Keys().t("8").enter().enter(), "8.00 =|8.00", "8.00"},
        // After "c" the next amount starts a new total; upper case works too.
        {Keys().t("5").enter().t("c7").enter().t("+1").enter().t("="), "5.00 c|0.00|7.00 +|1.00 =|8.00", "8.00"},
        {Keys().t("5").enter().t("C7").enter().t("+1").enter().t("="), "5.00 c|0.00|7.00 +|1.00 =|8.00", "8.00"},
        {Keys().t("5").enter().t("s"), "5.00 s|-5.00", "-5.00"},
        {Keys().t("5").enter().t("S+2").enter().t("="), "5.00 s|-5.00 +|2.00 =|-3.00", "-3.00"},
        // Keypad * is the multiply operator.
        {Keys().t("6").enter().key(GREY_STAR_KEY).t("7").enter().t("="), "6.00 *|7.00 =|42.00", "42.00"},
        // A character that is no operator is ignored.
        {Keys().t("4").enter().t("x+1").enter().t("="), "4.00 +|1.00 =|5.00", "5.00"},
    };
    for (const Case& c : cases) {
        run(c.keys.k);
        // Stops here if no snapshot was made, as tape() and amount_field() would otherwise read an
        // old screen.
        ASSERT_TRUE(g_taken) << describe(c.keys.k);
        EXPECT_EQ(joined(tape()), c.tape) << describe(c.keys.k);
        EXPECT_EQ(amount_field(), c.amount) << describe(c.keys.k);
    }
}

TEST_F(CalcTest, ShouldCloseOnEscWithZeroAndOnCtrlEnterWithTheResult) {
    struct Case {
        Keys keys;
        double result;
    };
    // Esc drops a running total, while Ctrl-Enter returns it without needing "=": 100, then +25
    // entered, gives 125. An operator with no amount after it, as in "100 +", leaves the total at
    // 100.
    const Case cases[] = {
        {Keys().key(ESC_KEY), 0},
        {Keys().key(CTRL_ENTER_KEY), 0},
        {Keys().t("100").enter().key(ESC_KEY), 0},
        {Keys().t("100").enter().t("+25").enter().key(ESC_KEY), 0},
        {Keys().t("100").enter().t("+25").enter().key(CTRL_ENTER_KEY), 125},
        {Keys().t("100").enter().t("+").key(CTRL_ENTER_KEY), 100},
        {Keys().t("7").enter().t("s").key(CTRL_ENTER_KEY), -7},
        {Keys().t("7").enter().t("c").key(CTRL_ENTER_KEY), 0},
    };
    for (const Case& c : cases) {
        const double result = run(c.keys.k);
        // The handler not having run shows that CALC() returned on the closing key; the depth of 0
        // shows that it left no window behind.
        EXPECT_FALSE(g_taken) << "still open after " << describe(c.keys.k);
        EXPECT_EQ(scr_depth(), 0) << describe(c.keys.k);
        EXPECT_DOUBLE_EQ(result, c.result) << describe(c.keys.k);
    }
}

TEST_F(CalcTest, ShouldKeepKeypadStarAsTheStarCharacterAfterClosing) {
    hl_push_keys({GREY_STAR_KEY});
    EXPECT_EQ(scr_get_key(), GREY_STAR_KEY) << "before the calculator was opened";
    // Esc closes the calculator and the star stays queued behind it, so the next read shows how
    // the key is translated after closing.
    hl_push_keys({ESC_KEY, GREY_STAR_KEY});
    CALC_IT();
    EXPECT_EQ(scr_depth(), 0);
    EXPECT_EQ(scr_get_key(), (KeyCode)'*');
}

TEST_F(CalcTest, ShouldScrollTheOldestLinesOffTheTape) {
    Keys keys;
    // Each round writes one line, the amount with its "+". Of the twelve lines the first two are
    // pushed off, leaving 3.00 to 12.00.
    for (int i = 1; i <= 12; i++) keys.t(std::to_string(i)).enter().t("+");
    run(keys.k);
    ASSERT_TRUE(g_taken);
    const std::vector<std::string> lines = tape();
    ASSERT_EQ(lines.size(), 10u) << joined(lines);
    EXPECT_EQ(lines.front(), "3.00 +");
    EXPECT_EQ(lines.back(), "12.00 +");
}

}  // namespace
