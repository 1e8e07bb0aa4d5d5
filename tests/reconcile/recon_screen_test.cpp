// The reconciliation worksheet: open totals from the register marks, dates
// and banks; the adjusted balances; the keys and the lists behind F2 and F4.
#include "recon_fixture.h"

#include "register.h"

namespace recon_test {
namespace {

using Keys = std::vector<KeyCode>;

// Unmarked entries of bank A, one marked, one of bank B and one dated
// after mid-March. Built when called: the dates are computed at run time.
std::vector<Entry> mixed() {
    // The values after the date are deposit cents, check cents, mark and bank; the last two may be
    // left out, giving an unmarked entry of bank A. Marked or not, bank A has deposits of 275.00
    // and checks of 500.00 here, bank B a deposit of 10.00 and a check of 999.00. The balances per
    // books in later tests rest on these sums, so a changed row changes them too.
    return {
        {101, day(3, 5), 20000, 0},              // deposit in transit
        {102, day(3, 10), 0, 35000},             // outstanding check
        {103, day(3, 11), 0, 10000, 1},          // cleared
        {104, day(3, 12), 0, 99900, 0, BANK_B},  // another bank
        {105, day(3, 20), 0, 5000},              // after the 15th
        {106, day(3, 2), 7500, 0, 1},            // cleared deposit
        {107, day(3, 21), 1000, 0, 0, BANK_B},
    };
}

// An entry counts when it is unmarked, of the current bank and dated no later than AS_OF_DATE. Up
// to 3/15 that leaves 101 and 102; by 3/31 check 105 joins, 350.00 + 50.00 = 400.00. A zero date
// takes in nothing, and 3/1 lies before the earliest entry.
TEST_F(ReconTest, ShouldTotalOnlyOpenEntriesOfTheCurrentBankUpToTheStatementDate) {
    add_entries(mixed());
    struct Case {
        int32_t as_of;
        const char* transit;
        const char* outstanding;
    };
    const Case cases[] = {
        {0, "0.00", "0.00"},
        {day(3, 15), "200.00", "350.00"},
        {day(3, 31), "200.00", "400.00"},
        {day(3, 1), "0.00", "0.00"},
    };
    for (const Case& c : cases) {
        AS_OF_DATE = c.as_of;
        // With no keys to read, the run stops on the worksheet as it first appears, so the totals
        // must be ready before a field is passed.
        run(RECONCILE, {});
        ASSERT_TRUE(g_screen_taken);
        EXPECT_EQ(shown(TRANSIT), c.transit) << "as of " << pic_format_date(c.as_of);
        EXPECT_EQ(shown(OUTSTANDING), c.outstanding) << "as of " << pic_format_date(c.as_of);
        // The fields are checked apart from the screen, because a sum may outgrow its picture
        // while the field stays whole.
        EXPECT_EQ(dec_to_text(TRANSIT_TOTAL), c.transit) << "as of " << pic_format_date(c.as_of);
        EXPECT_EQ(dec_to_text(OUTSTANDING_TOTAL), c.outstanding) << "as of " << pic_format_date(c.as_of);
    }
}

// Entries numbered 0 (stored books hold them) count in the totals as in
// the lists and the balance per books; the I.D. key holds none of them.
TEST_F(ReconTest, ShouldCountEntriesNumberedZeroInEveryTotal) {
    add_entries(
        {{0, day(3, 2), 0, 4000}, {0, day(3, 3), 0, 1500}, {0, day(3, 4), 2500, 0}, {102, day(3, 10), 0, 35000}});
    AS_OF_DATE = day(3, 31);
    run(RECONCILE, {});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(dec_to_text(TRANSIT_TOTAL), "25.00");
    EXPECT_EQ(dec_to_text(OUTSTANDING_TOTAL), "405.00");
    EXPECT_EQ(shown(OUTSTANDING), "405.00");
}

TEST_F(ReconTest, ShouldCountAnEntryMarkedInTheRegisterNoLongerAtTheNextVisit) {
    const int32_t check = add_entry({102, day(3, 10), 0, 35000});
    AS_OF_DATE = day(3, 15);
    run(RECONCILE, {});
    EXPECT_EQ(shown(OUTSTANDING), "350.00");
    // GET by record number fills the REG buffer, and the mark reaches the file with PUT. The
    // assertion ends the test if the write failed, so that a failed write is not mistaken for a
    // total that was not computed anew.
    GET(REGISTER, check);
    REG.MARK = 1;
    PUT(REGISTER);
    ASSERT_EQ(err_code(), 0) << err_text();
    run(RECONCILE, {});
    EXPECT_EQ(shown(OUTSTANDING), "0.00");
}

// Per statement: 1,000.00 + 200.00 in transit - 350.00 outstanding = 850.00, then -25.00 gives
// 825.00, or 12.50 + 2.50 gives 865.00. Per books: 850.00, then -10.00 gives 840.00, or 4.00 gives
// 854.00. The books also take in marked entries and the check of 3/20, although the statement date
// is 3/15.
TEST_F(ReconTest, ShouldShowAdjustedBalancesOfTheStatementAndTheBooks) {
    add_entries(mixed());
    // 1,075.00 + 275.00 deposits - 500.00 checks: 850.00 per books.
    fs_set(BEG.BANK, BANK_A);
    BEG.BEG_BAL = cents(107500);
    // The beginning balance goes to the file, where it is still found after the resets in the loop
    // below.
    ADD(BEG_BAL);
    AS_OF_DATE = day(3, 15);
    struct Case {
        const char* name;
        Keys keys;
        const char* adj_bank;
        const char* adj_book;
    };
    // From the date: statement balance, first bank adjustment (text,
    // amount), second bank adjustment, first book adjustment.
    const Keys to_balance = {ENTER_KEY};
    // Enter alone passes a field as it stands, so the keys must follow the field order. After
    // "-25", the first Enter accepts the amount and the next two pass the second bank adjustment's
    // text and amount, which leads to the first book adjustment.
    const Case cases[] = {
        {"no adjustments", to_balance + typed("1000") + Keys{ENTER_KEY}, "850.00", "850.00"},
        {"negative adjustments",
         to_balance + typed("1000") + Keys{ENTER_KEY} + typed("Service charge") + Keys{ENTER_KEY} + typed("-25") +
             Keys{ENTER_KEY, ENTER_KEY, ENTER_KEY} + typed("NSF check") + Keys{ENTER_KEY} + typed("-10") +
             Keys{ENTER_KEY},
         "825.00", "840.00"},
        {"positive adjustments",
         to_balance + typed("1000") + Keys{ENTER_KEY, ENTER_KEY} + typed("12.5") + Keys{ENTER_KEY, ENTER_KEY} +
             typed("2.5") + Keys{ENTER_KEY, ENTER_KEY} + typed("4") + Keys{ENTER_KEY},
         "865.00", "854.00"},
    };
    for (const Case& c : cases) {
        // Typed values outlive a visit, so each case begins with a reset; the bank and the date
        // are set after it.
        records_reset();
        fs_set(BANK_NAME, BANK_A);
        AS_OF_DATE = day(3, 15);
        run(RECONCILE, c.keys);
        ASSERT_TRUE(g_screen_taken) << c.name;
        EXPECT_EQ(shown(STATEMENT), "1,000.00") << c.name;
        EXPECT_EQ(shown(BOOKS), "850.00") << c.name;
        EXPECT_EQ(shown(ADJ_BANK), c.adj_bank) << c.name;
        EXPECT_EQ(shown(ADJ_BOOK), c.adj_book) << c.name;
        EXPECT_EQ(dec_to_text(ADJ_BANK_BALANCE), c.adj_bank) << c.name;
        EXPECT_EQ(dec_to_text(BANK_BALANCE), "1000.00") << c.name;
    }
}

// The balance per books is the current bank's, whatever register was
// opened last, and also before any register was.
TEST_F(ReconTest, ShouldShowTheCurrentBanksOwnBalancePerBooks) {
    add_entries(mixed());
    fs_set(BEG.BANK, BANK_B);
    BEG.BEG_BAL = cents(500000);
    ADD(BEG_BAL);
    struct Case {
        const std::string& bank;
        const char* books;  // beginning balance + deposits - checks
    };
    // Bank A has no beginning balance: 0.00 + 275.00 - 500.00 = -225.00, shown in parentheses.
    // Bank B has 5,000.00 + 10.00 - 999.00 = 4,011.00.
    for (const Case& c : {Case{BANK_A, "(225.00)"}, Case{BANK_B, "4,011.00"}}) {
        records_reset();
        // Neither expected balance is 1,234.00, so a worksheet that merely repeated this field
        // would fail in both cases.
        ENDING_BALANCE = cents(123400);  // what another bank's register left
        fs_set(BANK_NAME, c.bank);
        run(RECONCILE, {});
        ASSERT_TRUE(g_screen_taken) << c.bank;
        EXPECT_EQ(shown(BOOKS), c.books) << c.bank;
    }
}

// Checks hold up to 99,999.99 each, so their sum can pass what the
// outstanding total's picture shows; the total is kept whole so that the
// adjusted balance (here and in print) stays right.
TEST_F(ReconTest, ShouldKeepAnOutstandingTotalBeyondItsPictureWhole) {
    // Two checks of 60,000.00 make 120,000.00, and 150,000.00 - 120,000.00 leaves 30,000.00. A
    // total cut to its picture would spoil that difference.
    add_entries({{701, day(3, 1), 0, 6000000}, {702, day(3, 2), 0, 6000000}});
    AS_OF_DATE = day(3, 31);
    BANK_BALANCE = cents(15000000);
    run(RECONCILE, {});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(dec_to_text(OUTSTANDING_TOTAL), "120000.00");
    EXPECT_EQ(dec_to_text(ADJ_BANK_BALANCE), "30000.00");
    EXPECT_EQ(shown(ADJ_BANK), "30,000.00");
    // The expected text comes from the picture function itself, so the test does not lay down how
    // an amount too large for the picture looks.
    EXPECT_EQ(shown(OUTSTANDING), pic_format_dec(PIC_UNSIGNED_AMOUNT, cents(12000000)));
}

TEST_F(ReconTest, ShouldLeaveWithActionZeroOnlyWhenTheLastEntryIsPassed) {
    struct Case {
        const char* name;
        Keys keys;
        int16_t action;
    };
    // The worksheet has ten entries to pass: fewer Enters would leave it open, more would leave
    // keys unread, and the checks below catch both.
    const Keys ten_enters(10, ENTER_KEY);
    // Empty lists take no key of their own, so after F2 and F4 the same ten Enters still reach the
    // end. The print menu does take one: its Esc closes the menu alone, and the reject key then
    // leaves the worksheet.
    const Case cases[] = {
        {"past the last entry", ten_enters, 0},
        {"reject key", Keys{ENTER_KEY, REJECT_KEY}, 3},
        {"Esc back to the entry point", Keys{ESC_KEY}, 3},
        {"F2 and F4 with empty lists, then the last entry", Keys{F2_KEY, F4_KEY} + ten_enters, 0},
        {"Ctrl-Enter stays", Keys{CTRL_ENTER_KEY, REJECT_KEY}, 3},
        {"print menu closed with Esc", Keys{F7_KEY, ESC_KEY, REJECT_KEY}, 3},
    };
    for (const Case& c : cases) {
        // Starting from a value other than 0 shows whether leaving changed ACTION; 3 must survive
        // every way out except passing the last entry.
        ACTION = 3;
        run(RECONCILE, c.keys);
        EXPECT_FALSE(g_screen_taken) << c.name << ": still open when the keys ran out";
        EXPECT_EQ(hl_keys_left(), 0u) << c.name;
        EXPECT_EQ(ACTION, c.action) << c.name;
        EXPECT_EQ(scr_depth(), 0) << c.name;
    }
}

TEST_F(ReconTest, ShouldKeepTypedValuesBetweenVisits) {
    // The reject key leaves the worksheet but does not undo fields already passed with Enter.
    run(RECONCILE,
        Keys{ENTER_KEY} + typed("1234.5") + Keys{ENTER_KEY} + typed("Interest") + Keys{ENTER_KEY, REJECT_KEY});
    EXPECT_EQ(dec_to_text(BANK_BALANCE), "1234.50");
    EXPECT_EQ(fs_get(BANK_ADJ_TEXT1), "Interest");
    run(RECONCILE, {});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(shown(STATEMENT), "1,234.50");
    EXPECT_EQ(str_trim(screen_at(11, 5, 30)), "Interest");
}

TEST_F(ReconTest, ShouldTakeATypedStatementDateIntoTheTotals) {
    add_entries(mixed());
    AS_OF_DATE = day(1, 1);  // a two-digit year keeps the century of the date it replaces
    // In January nothing is open yet, as the entries are all of March. The 400.00 can therefore
    // appear only if the totals are worked out again once the date is accepted.
    run(RECONCILE, typed("033126") + Keys{ENTER_KEY});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(AS_OF_DATE, day(3, 31)) << pic_format_date(AS_OF_DATE);
    EXPECT_EQ(shown(AS_OF), "3/31/26");
    EXPECT_EQ(shown(OUTSTANDING), "400.00");
}

TEST_F(ReconTest, ShouldPutTheRegisterBufferAndRecordBack) {
    add_entries(mixed());
    AS_OF_DATE = day(3, 31);
    // Added last, this entry is the current record, and its I.D. is still in the REG buffer on the
    // next line. Totalling reads through the register, so both must be restored afterwards.
    const int32_t recno = add_entry({120, day(3, 1), 0, 4200});
    const Dec id = REG.ID_NO;
    run(RECONCILE, {REJECT_KEY});
    EXPECT_EQ(POINTER(REGISTER), recno);
    EXPECT_EQ(dec_cmp(REG.ID_NO, id), 0) << dec_to_text(REG.ID_NO);
}

// The deposits list over the panel: open deposits of the bank, by I.D.
TEST_F(ReconTest, ShouldListOpenDepositsByIdNumberWithTheirTotal) {
    // Only 305 and 301 qualify, 15.00 + 25.00 = 40.00; the others are a check, a marked deposit
    // and one of another bank. By date 305 would come first, so the expected order proves sorting
    // by I.D.
    add_entries({{305, day(3, 3), 1500, 0},
                 {301, day(3, 4), 2500, 0},
                 {303, day(3, 5), 0, 900},
                 {302, day(3, 6), 4000, 0, 1},
                 {304, day(3, 7), 100, 0, 0, BANK_B}});
    AS_OF_DATE = day(3, 31);
    run(RECONCILE, {F2_KEY});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(str_trim(screen_at(6, 56, 19)), "Deposits in Transit");
    EXPECT_EQ(str_trim(screen_at(9, 53, 4)), "301");
    EXPECT_EQ(screen_at(9, 58, 8), " 3/04/26");
    EXPECT_EQ(str_trim(screen_at(9, 67, 11)), "25.00");
    EXPECT_EQ(str_trim(screen_at(10, 53, 4)), "305");
    EXPECT_EQ(str_trim(screen_at(11, 53, 4)), "");
    EXPECT_EQ(str_trim(screen_at(21, 57, 8)), "Total  $");
    EXPECT_EQ(str_trim(screen_at(21, 66, 11)), "40.00");
}

// The screen lists: a fifth digit takes the blank between the number and
// the date; four digits stay in their column.
TEST_F(ReconTest, ShouldShowFiveDigitNumbersInTheOpenLists) {
    add_entries({{12345, day(3, 3), 1500, 0}, {9999, day(3, 4), 2500, 0}, {54321, day(3, 5), 0, 900}});
    AS_OF_DATE = day(3, 31);
    run(RECONCILE, {F2_KEY});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(screen_at(9, 53, 5), "9999 ") << scr_screen_text(g_last_screen);
    EXPECT_EQ(screen_at(10, 53, 5), "12345");
    EXPECT_EQ(screen_at(10, 58, 8), " 3/03/26");
    run(RECONCILE, {F4_KEY});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(screen_at(8, 53, 5), "54321") << scr_screen_text(g_last_screen);
    EXPECT_EQ(screen_at(8, 59, 8), " 3/05/26");
}

TEST_F(ReconTest, ShouldPageTheOutstandingChecks) {
    // The checks are for 1.00 to 14.00, which add up to 105.00. The total covers the whole list,
    // whichever page is shown.
    for (int i = 1; i <= 14; i++) add_entry({400 + i, day(3, i), 0, 100 * i});
    AS_OF_DATE = day(3, 31);
    struct Case {
        Keys keys;
        const char* first;
        const char* last_shown;  // row 12
    };
    // A page holds 12 of the 14 checks, and the last page is kept full: it starts at 403, not 413.
    // Of the twelve Down keys, eleven bring the bar to the bottom row and the twelfth scrolls by
    // one.
    const Case cases[] = {
        {{F4_KEY}, "401", "412"},
        {{F4_KEY, PGDN_KEY}, "403", "414"},
        {{F4_KEY, CTRL_PGDN_KEY, CTRL_PGUP_KEY}, "401", "412"},
        {{F4_KEY, DOWN_KEY, DOWN_KEY, DOWN_KEY, DOWN_KEY, DOWN_KEY, DOWN_KEY, DOWN_KEY, DOWN_KEY, DOWN_KEY, DOWN_KEY,
          DOWN_KEY, DOWN_KEY},
         "402",
         "413"},
    };
    for (const Case& c : cases) {
        run(RECONCILE, c.keys);
        ASSERT_TRUE(g_screen_taken);
        EXPECT_EQ(str_trim(screen_at(8, 53, 4)), c.first) << "after " << c.keys.size() << " keys";
        EXPECT_EQ(str_trim(screen_at(19, 53, 4)), c.last_shown) << "after " << c.keys.size() << " keys";
        EXPECT_EQ(str_trim(screen_at(21, 68, 9)), "105.00");
    }
}

TEST_F(ReconTest, ShouldCloseTheListOnEscAndStayOnTheWorksheet) {
    add_entry({501, day(3, 1), 0, 700});
    AS_OF_DATE = day(3, 31);
    run(RECONCILE, {F4_KEY, ESC_KEY});
    ASSERT_TRUE(g_screen_taken);
    // This label lies where the list was drawn, so finding it shows that the panel underneath was
    // restored.
    EXPECT_EQ(str_trim(screen_at(14, 51, 29)), "Outstanding checks");
}

TEST_F(ReconTest, ShouldOpenFromTheRegisterBrowseWithF6) {
    add_entry({601, day(3, 1), 0, 700});
    AS_OF_DATE = day(3, 31);
    // The bank and the date are not passed along: the worksheet opened on top of the browse takes
    // them from the shared fields.
    run(CHECKS, {F6_KEY});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(screen_at(3, 32, 19), "Bank Reconciliation");
    EXPECT_EQ(shown(OUTSTANDING), "7.00");
}

}  // namespace
}  // namespace recon_test
