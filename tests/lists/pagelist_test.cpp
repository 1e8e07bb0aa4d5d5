// The keyed page list, through the payee list and the chart of accounts.
#include "lists_fixture.h"

namespace {

// Payee list window: row 8, column 4; entries from window row 5 (screen 12),
// three rows each, names at window column 5 (screen 8).
constexpr int PAY_TOP = 8, PAY_LEFT = 4;
// Entries count from 1 and take three rows each, so entries 1, 2 and 3 have their names on screen
// rows 12, 15 and 18. The address is on the row below the name.
int pay_name_row(int entry) { return PAY_TOP + 4 + (entry - 1) * 3; }
// Window column 5 in a window whose first column is screen column 4 gives 4 + 5 - 1 = 8.
constexpr int PAY_NAME_COL = PAY_LEFT + 4;
constexpr uint8_t PAY_BAR_ATTR = 0x74;  // bright white on red, reversed

// Chart window: row 8, column 3; entries on window rows 5-12, names at
// window column 4, numbers at 31.
constexpr int ACC_FIRST_ROW = 12, ACC_NAME_COL = 6, ACC_NUMBER_COL = 33;
constexpr uint8_t ACC_BAR_ATTR = 0x76;

std::string trimmed(const std::string& s) { return str_trim(s); }

// Finds the selected entry by colour alone, looking at one cell per entry. The result counts from
// 1, and 0 means that none of the n entries has the bar. With first 12 and step 3, a match on row
// 15 returns 2. The payee list passes step 3 and the chart step 1.
int bar_row(int first, int n, int step, int col, uint8_t bar_attr) {
    for (int i = 0; i < n; i++)
        if (attr_at(first + i * step, col) == bar_attr) return i + 1;
    return 0;
}

// The page starts at the typed name, or at the next higher one when there is no such payee: BB
// opens on C. If fewer than three entries follow from there, the page moves back until it is full
// and the bar goes down to the entry instead. E therefore shows C, D, E with the bar on 3, and Z,
// past the end, ends on the last entry.
TEST_F(ListsTest, ShouldOpenPickerOnTheTypedPayeeOrTheLastFullPage) {
    // The bar is the entry's place on the page, counted from 1, as bar_row returns it.
    struct Case {
        const char* typed;
        const char* shown[3];
        int bar;
    };
    const Case cases[] = {
        {"C", {"C", "D", "E"}, 1}, {"E", {"C", "D", "E"}, 3},  {"Z", {"C", "D", "E"}, 3},
        {"A", {"A", "B", "C"}, 1}, {"BB", {"C", "D", "E"}, 1},
    };
    for (const char* n : {"A", "B", "C", "D", "E"}) add_payee(n, "1 Main St");
    for (const Case& c : cases) {
        CLEAR(PAYEE);
        fs_set(PAY.NAME, c.typed);
        // The outcome of the lookup is not checked here, because BB and Z name no payee and the
        // list has to open for them too.
        GET(PAYEE, PAY_COMBO_KEY);
        // A request of 4 opens the list as a picker. It is set again for each case because a
        // finished pick would change it.
        ACTION = 4;
        run(PAYEE_LIST, {});
        // The script has no keys, so the list is still open when the keys run out and its screen
        // is captured. Without a capture the checks below would read an older screen, so the test
        // stops here.
        ASSERT_TRUE(g_screen_taken) << "opened on " << c.typed;
        for (int e = 1; e <= 3; e++)
            EXPECT_EQ(trimmed(screen_at(pay_name_row(e), PAY_NAME_COL, 25)), c.shown[e - 1])
                << "opened on " << c.typed << ", entry " << e;
        // Only the three name rows are looked at. A bar lost in the move to the last full page
        // would give 0.
        EXPECT_EQ(bar_row(pay_name_row(1), 3, 3, PAY_NAME_COL, PAY_BAR_ATTR), c.bar) << "opened on " << c.typed;
        EXPECT_EQ(ACTION, 4) << "nothing picked, opened on " << c.typed;
    }
}

// Enter means two things: as a picker the list closes with the chosen record in PAY and ACTION set
// to 0, otherwise it opens the change form. Ctrl-Enter opens the form in both modes.
TEST_F(ListsTest, ShouldReturnThePickedPayeeOnEnterOnlyInPickerMode) {
    for (const char* n : {"A", "B", "C"}) add_payee(n, std::string("addr ") + n);
    CLEAR(PAYEE);
    fs_set(PAY.NAME, "B");
    ACTION = 4;
    // B has only C after it, so the page is A, B, C with the bar on the second entry. Down moves
    // it to C, and Enter returns that one.
    run(PAYEE_LIST, {DOWN_KEY, ENTER_KEY});
    EXPECT_EQ(ACTION, 0);
    EXPECT_EQ(fs_get(PAY.NAME), "C");
    // The address shows that the whole record was read, not only the name put into the key.
    EXPECT_EQ(fs_get(PAY.ADDRESS), "addr C");

    // Maintenance: Enter opens the change form instead.
    ACTION = 0;
    run(PAYEE_LIST, {ENTER_KEY});
    // The change form is still open when the keys run out. A list that had closed on Enter would
    // leave no captured screen.
    ASSERT_TRUE(g_screen_taken);
    EXPECT_NE(scr_screen_text(g_last_screen).find("Update Payee List"), std::string::npos);
    EXPECT_NE(scr_screen_text(g_last_screen).find("Record will be Changed"), std::string::npos);
    EXPECT_EQ(ACTION, 0);

    // Ctrl-Enter edits, also in picker mode.
    CLEAR(PAYEE);
    ACTION = 4;
    run(PAYEE_LIST, {CTRL_ENTER_KEY});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_NE(scr_screen_text(g_last_screen).find("Record will be Changed"), std::string::npos)
        << scr_screen_text(g_last_screen);
}

// Leaving without a choice has to hand ACTION back unchanged, so that the caller can tell it from
// a pick, which sets 0. Both keys are tried in both modes.
TEST_F(ListsTest, ShouldCloseTheListOnEscAndRejectKeyWithTheRequestItOpenedWith) {
    struct Case {
        int16_t action;
        KeyCode key;
    };
    add_payee("A", "x");
    for (const Case& c : {Case{5, ESC_KEY}, Case{5, REJECT_KEY}, Case{4, ESC_KEY}, Case{4, REJECT_KEY}}) {
        CLEAR(PAYEE);
        ACTION = c.action;
        // Down comes first so that the list is left after a key it has handled, not straight from
        // opening.
        run(PAYEE_LIST, {DOWN_KEY, c.key});
        EXPECT_FALSE(g_screen_taken) << "ACTION " << c.action << " key " << ks_name_of(c.key);
        // A depth of 0 means that no window was left on the screen stack.
        EXPECT_EQ(scr_depth(), 0) << "ACTION " << c.action << " key " << ks_name_of(c.key);
        EXPECT_EQ(ACTION, c.action) << "key " << ks_name_of(c.key);
    }
    // A picker on an empty file whose add form is left reports the add.
    CLOSE(PAYEE);
    // The file is closed and created again to get rid of the payee added above, so the picker
    // opens with nothing to list.
    CREATE(PAYEE);
    ACTION = 4;
    // One Esc is enough: the empty list goes straight to the add form, and leaving the form closes
    // the list as well. ACTION ends as 1 and not as the 4 it was opened with.
    run(PAYEE_LIST, {ESC_KEY});
    EXPECT_EQ(scr_depth(), 0);
    EXPECT_EQ(ACTION, 1);
}

// The two spellings of Smith count as one name, so the address decides. If case counted, SMITH
// with 2 Elm would come before smith with 1 Oak, since capitals have the lower codes.
TEST_F(ListsTest, ShouldListPayeesOfOneNameInAddressOrder) {
    add_payee("SMITH", "2 Elm");
    add_payee("smith", "1 Oak");
    add_payee("ADAMS", "9 Ash");
    run(PAYEE_LIST, {});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(trimmed(screen_at(pay_name_row(1), PAY_NAME_COL, 25)), "ADAMS");
    // One row below the name is the address line, the only text that tells the two Smiths apart
    // whatever their case.
    EXPECT_EQ(trimmed(screen_at(pay_name_row(2) + 1, PAY_NAME_COL, 25)), "1 Oak");
    EXPECT_EQ(trimmed(screen_at(pay_name_row(3) + 1, PAY_NAME_COL, 25)), "2 Elm");
}

// Two ways of counting meet here. The helpers attr_at and screen_at take screen positions from 1,
// while the cell array counts from 0. Window column 3 is therefore PAY_LEFT + 2 for attr_at but
// PAY_LEFT + 1 as an index.
TEST_F(ListsTest, ShouldDrawThePayeeListAtItsPlace) {
    add_payee("A", "x");
    run(PAYEE_LIST, {});
    ASSERT_TRUE(g_screen_taken);
    // Frame from window column 3 to 31, rows 1 to 17; separator on row 14.
    EXPECT_EQ(attr_at(PAY_TOP, PAY_LEFT + 2), 0x47);
    // The four codes are the double-line pieces of code page 437: upper left corner, upper right
    // corner, lower left corner and the left end of the separator.
    EXPECT_EQ(g_last_screen.cell[PAY_TOP - 1][PAY_LEFT + 1].ch, 0xC9);
    EXPECT_EQ(g_last_screen.cell[PAY_TOP - 1][PAY_LEFT + 29].ch, 0xBB);
    EXPECT_EQ(g_last_screen.cell[PAY_TOP + 15][PAY_LEFT + 1].ch, 0xC8);
    EXPECT_EQ(g_last_screen.cell[PAY_TOP + 12][PAY_LEFT + 1].ch, 0xCC);
    EXPECT_EQ(screen_at(PAY_TOP + 2, PAY_LEFT + 11, 10), "Payee List");
    EXPECT_EQ(attr_at(PAY_TOP + 2, PAY_LEFT + 11), 0x4F);
    EXPECT_EQ(screen_at(PAY_TOP + 14, PAY_LEFT + 4, 25), "Ins = Add    Enter = Edit");
    EXPECT_EQ(screen_at(PAY_TOP + 15, PAY_LEFT + 4, 25), "Del = Delete   ESC = Exit");
    // Window columns 1, 2 and 32 to 35 are not painted.
    for (int c : {1, 2, 32, 33, 34, 35})
        EXPECT_EQ(attr_at(PAY_TOP + 4, PAY_LEFT + c - 1), 0x07) << "window column " << c;
    // The bar: 27 columns from window column 4, three rows.
    for (int r = 0; r < 3; r++) {
        // The bar covers screen columns 7 to 33, which is 27 columns. The next column, 34, is the
        // frame and must keep its own colour.
        EXPECT_EQ(attr_at(pay_name_row(1) + r, PAY_LEFT + 3), PAY_BAR_ATTR) << "bar row " << r;
        EXPECT_EQ(attr_at(pay_name_row(1) + r, PAY_LEFT + 29), PAY_BAR_ATTR) << "bar row " << r;
        EXPECT_NE(attr_at(pay_name_row(1) + r, PAY_LEFT + 30), PAY_BAR_ATTR) << "bar row " << r;
    }
}

// Deleting the last record leaves nothing to select, so the list offers the add form. If that is
// left too, the list closes.
TEST_F(ListsTest, ShouldOpenTheAddFormAndCloseWhenTheLastPayeeIsDeleted) {
    add_payee("ONLY", "x");
    ACTION = 0;
    run(PAYEE_LIST, {DEL_KEY, ENTER_KEY});
    ASSERT_TRUE(g_screen_taken);
    // The form can be read because the script ends while it is still open.
    EXPECT_NE(scr_screen_text(g_last_screen).find("Record will be Added"), std::string::npos)
        << scr_screen_text(g_last_screen);
    reopen(PAYEE);
    EXPECT_TRUE(payees_on_disk().empty());

    // The first run emptied the file, so the payee is added again for the run that also leaves the
    // form.
    add_payee("ONLY", "x");
    // Delete, confirm, leave the add form with Esc: the list closes.
    run(PAYEE_LIST, {DEL_KEY, ENTER_KEY, ESC_KEY});
    EXPECT_FALSE(g_screen_taken) << scr_screen_text(g_last_screen);
    // A list opened for maintenance keeps its 0 here, whereas the picker on an empty file reports
    // 1.
    EXPECT_EQ(ACTION, 0);
    EXPECT_EQ(scr_depth(), 0);
    reopen(PAYEE);
    EXPECT_TRUE(payees_on_disk().empty());
}

TEST_F(ListsTest, ShouldKeepThePayeeWhenTheDeleteIsNotConfirmed) {
    add_payee("KEEP", "x");
    // Any other key than Enter beeps and waits; REJECT_KEY leaves.
    run(PAYEE_LIST, {DEL_KEY, 'n', REJECT_KEY, ESC_KEY});
    // The tone comes from the letter n, which is neither Enter nor a key that leaves the question.
    EXPECT_FALSE(hl_tones().empty());
    reopen(PAYEE);
    // The city line was not filled in, so the text made for the record ends in a bar with nothing
    // behind it.
    EXPECT_EQ(payees_on_disk(), std::vector<std::string>{"KEEP|x|"});
}

// Covers both ways to save: Enter on the last of the three fields, and Ctrl-Enter from a field
// before it.
TEST_F(ListsTest, ShouldAddAndChangePayeesThroughTheForm) {
    add_payee("B", "b");
    run(PAYEE_LIST, typed("") + std::vector<KeyCode>{INS_KEY} + typed("A") + std::vector<KeyCode>{ENTER_KEY} +
                        typed("1 St") + std::vector<KeyCode>{ENTER_KEY} + typed("Town") +
                        std::vector<KeyCode>{ENTER_KEY});
    ASSERT_TRUE(g_screen_taken);
    // The new entry is selected on the refilled page.
    EXPECT_EQ(trimmed(screen_at(pay_name_row(1), PAY_NAME_COL, 25)), "A");
    // A sorts before B, so the new payee takes the first place and B moves to the second. The bar
    // has to follow the record that was written.
    EXPECT_EQ(bar_row(pay_name_row(1), 2, 3, PAY_NAME_COL, PAY_BAR_ATTR), 1);
    reopen(PAYEE);
    EXPECT_EQ(payees_on_disk(), (std::vector<std::string>{"A|1 St|Town", "B|b|"}));

    // Change the second entry's name with Ctrl-Enter from its first field.
    run(PAYEE_LIST, std::vector<KeyCode>{DOWN_KEY, ENTER_KEY, CTRL_HOME_KEY} + typed("C") +
                        std::vector<KeyCode>{CTRL_ENTER_KEY, ESC_KEY});
    reopen(PAYEE);
    // The typed C took the place of the old name instead of being put in front of it, and the
    // address was kept although its field was not visited.
    EXPECT_EQ(payees_on_disk(), (std::vector<std::string>{"A|1 St|Town", "C|b|"}));
}

// ---- paging and scrolling, on a chart of 20 accounts ----

TEST_F(ListsTest, ShouldPageAndScrollTheChart) {
    // Two digits make the order of the names the order of the numbers. Without the leading zero,
    // A10 would sort before A2. Account i has number 200 + i, so a row can be checked by either
    // column.
    for (int i = 1; i <= 20; i++) {
        char name[8];
        std::snprintf(name, sizeof name, "A%02d", i);
        add_account(name, 200 + i);
    }
    struct Case {
        std::vector<KeyCode> keys;
        const char* first;  // entry in row 1
        int bar;
    };
    // From row 1, seven Downs bring the bar to row 8 and the eighth scrolls the page by one, to
    // A02.
    const std::vector<KeyCode> down8(8, DOWN_KEY);
    // A page holds eight of the 20 entries, so the last full page starts at A13. PgDn goes from
    // A01 to A09, then stops at A13 instead of A17 and keeps the bar's row; once there, a further
    // PgDn only moves the bar to row 8. PgUp mirrors this: A13, A05, A01, then the bar goes to row
    // 1.
    const Case cases[] = {
        {{}, "A01", 1},
        {{PGDN_KEY}, "A09", 1},
        {{PGDN_KEY, PGDN_KEY}, "A13", 1},
        {{PGDN_KEY, PGDN_KEY, PGDN_KEY}, "A13", 8},
        {{CTRL_PGDN_KEY}, "A13", 8},
        {{CTRL_PGDN_KEY, PGUP_KEY}, "A05", 8},
        {{CTRL_PGDN_KEY, PGUP_KEY, PGUP_KEY}, "A01", 8},
        {{CTRL_PGDN_KEY, PGUP_KEY, PGUP_KEY, PGUP_KEY}, "A01", 1},
        {{CTRL_PGDN_KEY, CTRL_PGUP_KEY}, "A01", 1},
        {down8, "A02", 8},
        {down8 + std::vector<KeyCode>{DOWN_KEY, DOWN_KEY}, "A04", 8},
        {std::vector<KeyCode>{CTRL_PGDN_KEY} + std::vector<KeyCode>(8, DOWN_KEY), "A13", 8},
        {std::vector<KeyCode>{PGDN_KEY, UP_KEY}, "A08", 1},
        {std::vector<KeyCode>{UP_KEY}, "A01", 1},
    };
    for (const Case& c : cases) {
        std::string keys;
        for (KeyCode k : c.keys) keys += ks_name_of(k);
        // These keys only move about, so one chart serves all the cases.
        run(CHART, c.keys);
        ASSERT_TRUE(g_screen_taken) << keys;
        EXPECT_EQ(trimmed(screen_at(ACC_FIRST_ROW, ACC_NAME_COL, 25)), c.first) << "keys " << keys;
        EXPECT_EQ(bar_row(ACC_FIRST_ROW, 8, 1, ACC_NAME_COL, ACC_BAR_ATTR), c.bar) << "keys " << keys;
        // The page is always full and in key order.
        int first = std::stoi(trimmed(screen_at(ACC_FIRST_ROW, ACC_NAME_COL, 25)).substr(1));
        // The first name gives the number to count from: A09 gives 9, so row r must hold A
        // followed by 9 + r, and account 209 + r. An entry skipped, repeated or left over from
        // scrolling fails here even if row 1 and the bar are right.
        for (int r = 0; r < 8; r++) {
            char want[8];
            std::snprintf(want, sizeof want, "A%02d", first + r);
            EXPECT_EQ(trimmed(screen_at(ACC_FIRST_ROW + r, ACC_NAME_COL, 25)), want) << "keys " << keys;
            EXPECT_EQ(trimmed(screen_at(ACC_FIRST_ROW + r, ACC_NUMBER_COL, 3)), std::to_string(200 + first + r))
                << "keys " << keys;
        }
    }
}

// A form that is left must put back the same page and bar. A write changes the order or the number
// of entries, so the page is read again around the record written.
TEST_F(ListsTest, ShouldRefillThePageAfterAWriteAndKeepItAfterAFormLeft) {
    struct Case {
        const char* what;
        std::vector<KeyCode> keys;
        const char* first;  // entry in row 1
        int bar;
        const char* selected;
    };
    // After A20 is deleted, only seven entries remain from A13 on, so the page starts at A12 and
    // the bar is on A19. Renaming A10 to B00 moves it behind A20, and the last eight entries are
    // then A14 to A20 and B00.
    const Case cases[] = {
        {"change form left", {PGDN_KEY, DOWN_KEY, ENTER_KEY, ESC_KEY}, "A09", 2, "A10"},
        {"add form left", {PGDN_KEY, INS_KEY, ESC_KEY}, "A09", 1, "A09"},
        {"delete not confirmed", {PGDN_KEY, DEL_KEY, REJECT_KEY}, "A09", 1, "A09"},
        // From the page's first row, which is now short: the last full page.
        {"last entry deleted", {CTRL_PGDN_KEY, DEL_KEY, ENTER_KEY}, "A12", 8, "A19"},
        {"changed to the end of the key",
         std::vector<KeyCode>{PGDN_KEY, DOWN_KEY, ENTER_KEY, CTRL_HOME_KEY} + typed("B00") +
             std::vector<KeyCode>{CTRL_ENTER_KEY},
         "A14", 8, "B00"},
        {"added at the start of the key",
         std::vector<KeyCode>{PGDN_KEY, INS_KEY} + typed("A00") + std::vector<KeyCode>{ENTER_KEY} + typed("999") +
             std::vector<KeyCode>{ENTER_KEY},
         "A00", 1, "A00"},
    };
    for (const Case& c : cases) {
        // Some of the cases write to the file, so each starts from a new chart of 20 accounts.
        CLOSE(ACCOUNTS);
        CREATE(ACCOUNTS);
        for (int i = 1; i <= 20; i++) {
            char name[8];
            std::snprintf(name, sizeof name, "A%02d", i);
            add_account(name, 200 + i);
        }
        run(CHART, c.keys);
        ASSERT_TRUE(g_screen_taken) << c.what;
        EXPECT_EQ(trimmed(screen_at(ACC_FIRST_ROW, ACC_NAME_COL, 25)), c.first) << c.what;
        const int bar = bar_row(ACC_FIRST_ROW, 8, 1, ACC_NAME_COL, ACC_BAR_ATTR);
        EXPECT_EQ(bar, c.bar) << c.what;
        // The name is read from the row where the bar was found, not where it was expected. Bar 8
        // reads screen row 12 + 8 - 1 = 19.
        EXPECT_EQ(trimmed(screen_at(ACC_FIRST_ROW + bar - 1, ACC_NAME_COL, 25)), c.selected) << c.what;
    }
}

// With two entries on a page of eight rows, the bar must stop at the second. Extra presses are not
// remembered either: End and then Up gives 1 at once.
TEST_F(ListsTest, ShouldKeepTheBarOnTheEntriesOfAShortList) {
    add_account("Food", 200);
    add_account("Rent", 210);
    struct Case {
        std::vector<KeyCode> keys;
        int bar;
    };
    const Case cases[] = {
        {{DOWN_KEY, DOWN_KEY, DOWN_KEY}, 2}, {{TAB_KEY, TAB_KEY}, 2}, {{END_KEY}, 2}, {{END_KEY, UP_KEY}, 1},
        {{DOWN_KEY, DOWN_KEY, HOME_KEY}, 1},
    };
    for (const Case& c : cases) {
        std::string keys;
        for (KeyCode k : c.keys) keys += ks_name_of(k);
        run(CHART, c.keys);
        ASSERT_TRUE(g_screen_taken) << keys;
        // All eight rows are searched, so a bar that strayed onto a blank row would come back as 3
        // to 8.
        EXPECT_EQ(bar_row(ACC_FIRST_ROW, 8, 1, ACC_NAME_COL, ACC_BAR_ATTR), c.bar) << "keys " << keys;
    }
    // Del under the bar after it was pushed past the last entry asks about
    // the entry the bar is on.
    run(CHART, {DOWN_KEY, DOWN_KEY, DOWN_KEY, DEL_KEY});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_NE(scr_screen_text(g_last_screen).find("Name:Rent"), std::string::npos) << scr_screen_text(g_last_screen);
}

// The accounts are added out of order, to show that the rows follow the name.
TEST_F(ListsTest, ShouldShowAShortChartFromTheTopWithBlankRows) {
    add_account("Rent", 210);
    add_account("Food", 200);
    run(CHART, {});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(trimmed(screen_at(ACC_FIRST_ROW, ACC_NAME_COL, 25)), "Food");
    EXPECT_EQ(trimmed(screen_at(ACC_FIRST_ROW + 1, ACC_NAME_COL, 25)), "Rent");
    // The 30 columns start one before the names and reach into the number column, so a leftover
    // number would be seen as well.
    for (int r = 2; r < 8; r++) EXPECT_EQ(trimmed(screen_at(ACC_FIRST_ROW + r, ACC_NAME_COL - 1, 30)), "") << r;
    // Title and key lines at their places (window row 8, column 3).
    EXPECT_EQ(screen_at(10, 12, 18), "Chart of Accounts ");
    EXPECT_EQ(screen_at(21, 7, 29), "Ins = Add        Enter = Edit");
    EXPECT_EQ(screen_at(22, 7, 11), "Del= Delete");
    EXPECT_EQ(screen_at(22, 24, 10), "ESC = Exit");
    // The indexes count from 0: [7][3] is screen row 8, column 4, which is window row 1, column 2.
    EXPECT_EQ(g_last_screen.cell[7][3].ch, 0xC9);   // frame from window column 2
    EXPECT_EQ(g_last_screen.cell[7][36].ch, 0xBB);  // to window column 35
    EXPECT_EQ(g_last_screen.cell[19][3].ch, 0xCC);  // separator on window row 13
}

}  // namespace
