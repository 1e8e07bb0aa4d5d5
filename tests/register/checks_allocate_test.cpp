// The allocation window and its line form: the total, the empty list, the
// account range and the amount checks.
#include "checks_fixture.h"

namespace checks_test {
namespace {

// Exercises the allocation window by calling ALLOCATE directly for check 101, without the check
// form around it. Each test stores accounts and lines, plays a key list through run, and then
// compares the screen, REG.CHE_AMOUNT and the lines in CATEGORY. If the keys run out while a
// window is still open, g_screen_taken is set and screen_at reads that last screen; if the window
// was left by a key, the flag stays false.
void allocate_check_101() {
    REG.ID_NO = dec_make(101, 0);
    LAST_ID_NO = REG.ID_NO;
    REG.DATE = date_from_ymd(2024, 1, 2);
    fs_set(REG.PAYEE, "Acme");
    ACTION = 1;
    ALLOCATE();
}

// The total is that of the lines the window lists: this entry's, in its bank.
TEST_F(ChecksTest, ShouldTotalAndListOnlyTheLinesOfThisBank) {
    // An empty bank stands for the fixture's bank. Only the first two lines match both number and
    // bank, so the total is 1000 + 250 cents = 12.50; the third fails on the bank and the fourth
    // on the number.
    add_line({101, 1000, 200, ""});
    add_line({101, 250, 210, ""});
    add_line({101, 100, 220, "Other Bank"});
    add_line({102, 700, 200, ""});
    add_account("Food", 200);
    run(allocate_check_101, {});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(str_trim(screen_at(9, 53, 11)), "12.50") << screen_text();
    EXPECT_EQ(str_trim(screen_at(12, 54, 9)), "12.50");
    EXPECT_EQ(str_trim(screen_at(5, 24, 25)), "Food");
    EXPECT_EQ(str_trim(screen_at(6, 53, 11)), "2.50");
    EXPECT_EQ(str_trim(screen_at(7, 3, 61)), "") << "the other bank's line is not listed";
    EXPECT_EQ(dec_to_text(REG.CHE_AMOUNT), "12.50");
    EXPECT_EQ(ACTION, 1);
}

TEST_F(ChecksTest, ShouldOpenTheLineFormAtOnceOnACheckWithoutLines) {
    add_account("Food", 200);
    // A leftover 9.99 that must be replaced: leaving without a line sets the amount to 0.00.
    REG.CHE_AMOUNT = dec_make(999, 2);
    run(allocate_check_101, {ESC_KEY});
    EXPECT_FALSE(g_screen_taken) << screen_text();
    EXPECT_EQ(dec_to_text(REG.CHE_AMOUNT), "0.00");
    EXPECT_EQ(RECORDS(CATEGORY), 0);
    EXPECT_EQ(ACTION, 1);

    // Two lines typed: 10.00 and 2.50.
    run(allocate_check_101, Keys{ENTER_KEY, ENTER_KEY} + typed("10") + Keys{ENTER_KEY, INS_KEY, ENTER_KEY, ENTER_KEY} +
                                typed("2.5") + Keys{ENTER_KEY});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(str_trim(screen_at(9, 53, 11)), "12.50") << screen_text();
    EXPECT_EQ(dec_to_text(REG.CHE_AMOUNT), "12.50");
    reopen(CATEGORY);
    EXPECT_EQ(lines_on_disk(), (std::vector<std::string>{"101|10.00|200|OUTFLOW||Acme|" + str_trim_right(bank),
                                                         "101|2.50|200|OUTFLOW||Acme|" + str_trim_right(bank)}));
}

TEST_F(ChecksTest, ShouldRefuseAnIncomeAccountForACheckLine) {
    add_account("Food", 200);
    // 199 and 200 are neighbours, so the pair pins the lowest account number a check line accepts
    // here.
    add_account("Gifts", 199);
    hl_clear_tones();
    // Gifts (199) is refused and the chart opens again; Food (200) is taken.
    run(allocate_check_101, Keys{DOWN_KEY, ENTER_KEY, UP_KEY, ENTER_KEY, ENTER_KEY} + typed("5") + Keys{ENTER_KEY});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_FALSE(hl_tones().empty());
    reopen(CATEGORY);
    EXPECT_EQ(lines_on_disk(), std::vector<std::string>{"101|5.00|200|OUTFLOW||Acme|" + str_trim_right(bank)});
}

TEST_F(ChecksTest, ShouldRefuseAmountsNotAboveZeroOrBeyondTheLargestCheck) {
    add_account("Food", 200);
    // 99,999.00 already allocated leaves room for just 0.99 more. A further 1.00 would make
    // 100,000.00.
    add_line({101, 9999900, 200, ""});
    struct Case {
        const char* what;
        Keys amount;
        const char* message;  // why, on the line form's message line
    };
    const Case cases[] = {
        {"zero", {ENTER_KEY}, "Enter a Check Allocation"},
        {"check total above 99,999.99", typed("1") + Keys{ENTER_KEY}, "Check total over 99,999.99"},
    };
    for (const Case& c : cases) {
        // Tones are cleared on each pass, so one left by the previous case cannot satisfy the
        // check below.
        hl_clear_tones();
        run(allocate_check_101, Keys{INS_KEY, ENTER_KEY, ENTER_KEY} + c.amount);
        ASSERT_TRUE(g_screen_taken) << c.what;
        EXPECT_FALSE(hl_tones().empty()) << c.what;
        EXPECT_EQ(str_trim(screen_at(3, 19, 30)), c.message) << c.what << "\n" << screen_text();
        EXPECT_EQ(RECORDS(CATEGORY), 1) << c.what;
    }
    // 99,999.00 + 0.99 lands exactly on the limit, which is still accepted.
    run(allocate_check_101, Keys{INS_KEY, ENTER_KEY, ENTER_KEY} + typed(".99") + Keys{ENTER_KEY, ESC_KEY});
    EXPECT_EQ(RECORDS(CATEGORY), 2) << "99,999.99 in all fits";
    EXPECT_EQ(dec_to_text(REG.CHE_AMOUNT), "99999.99");
}

TEST_F(ChecksTest, ShouldReopenTheLineFormAfterTheOnlyLineIsDeleted) {
    add_account("Food", 200);
    add_line({101, 1000, 200, ""});
    // Delete, then Enter to confirm. Input ends there, so the captured screen is the one that
    // opens by itself on the emptied list.
    run(allocate_check_101, {DEL_KEY, ENTER_KEY});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(RECORDS(CATEGORY), 0);
    EXPECT_TRUE(on_screen("Chart of Accounts")) << screen_text();
    EXPECT_EQ(str_trim(screen_at(9, 53, 11)), "0.00");
}

}  // namespace
}  // namespace checks_test
