// The check lookup table.
#include "deposits_fixture.h"

namespace {

using namespace deposits_fixture;
using LookupTest = RegisterTest;

using Keys = std::vector<KeyCode>;

// Window rows and columns of the list, relative to its top left corner.
constexpr int FIRST_ROW = 6, ID_COL = 4, DATE_COL = 15, PAYEE_COL = 27, AMOUNT_COL = 54;

// Screen position of the window's top left corner, counted from 1; zeros mean that the title was
// not found.
struct Window {
    int top = 0, left = 0;
};

Window find_window() {
    Window w;
    int row, col;
    if (find_on_screen("Check Lookup Table", &row, &col)) {
        // The title starts at row 2, column 24 of the window. Found at screen row 5, column 33, it
        // puts the corner at row 4, column 10.
        w.top = row - 1;
        w.left = col - 23;
    }
    return w;
}

std::string cell_text(const Window& w, int row, int col, int n) {
    // Both positions count from 1, so one is taken off: window row 6 of a window at top 4 is
    // screen row 9.
    return screen_at(w.top + row - 1, w.left + col - 1, n);
}

// The I.D. number's five cells end where the head's first four do.
std::string shown_id(const Window& w, int list_row) {
    return str_trim(cell_text(w, FIRST_ROW + list_row - 1, ID_COL - 1, 5));
}

TEST_F(LookupTest, ShouldListEntriesOfTheCurrentBankByIdNumber) {
    const int32_t day = date_from_ymd(2026, 3, 14);
    // Entries are added out of number order, so a list in record order would fail. The one from
    // Savings must be left out, while the deposit belongs in the list although this is the check
    // lookup.
    add_entry({10, day, "Ten", 1000, 0});
    add_entry({9, day, "Nine", 900, 0});
    add_entry({5, day, "Other bank", 500, 0, "Savings"});
    add_entry({7, day + 1, "Deposit", 0, 12345});
    add_entry({3, day, "Three", 300, 0});
    add_entry({12345, day, "Five digits", 100, 0});
    ACTION = 2;
    run(LOOK_THEMUP, {});
    ASSERT_TRUE(g_screen_taken);
    const Window w = find_window();
    ASSERT_GT(w.top, 0) << scr_screen_text(g_last_screen);
    EXPECT_EQ(g_last_screen.cell[w.top - 1][w.left - 1].ch, 0xC9);
    // The array counts from 0, so this is row 14, column 64 of the window, its bottom right
    // corner.
    EXPECT_EQ(g_last_screen.cell[w.top + 12][w.left + 62].ch, 0xBC);
    EXPECT_EQ(cell_text(w, 4, 4, 8), "I.D. No.");
    EXPECT_EQ(cell_text(w, 4, 18, 4), "Date");
    EXPECT_EQ(cell_text(w, 4, 34, 9), "Reference");
    EXPECT_EQ(cell_text(w, 4, 56, 6), "Amount");
    EXPECT_EQ(cell_text(w, 13, 5, 8), "ESC=Exit");
    // The rules are tested on window row 8, the third row of the list.
    for (int col : {14, 25, 53}) EXPECT_EQ(g_last_screen.cell[w.top + 6][w.left + col - 2].ch, 0xB3) << col;
    const char* ids[] = {"3", "7", "9", "10", "12345", ""};
    for (int r = 1; r <= 6; r++)
        EXPECT_EQ(shown_id(w, r), ids[r - 1]) << "row " << r << "\n" << scr_screen_text(g_last_screen);
    EXPECT_EQ(str_trim(cell_text(w, FIRST_ROW + 1, PAYEE_COL, 25)), "Deposit");
    EXPECT_EQ(cell_text(w, FIRST_ROW + 1, DATE_COL, 8), " 3/15/26");
    EXPECT_EQ(str_trim(cell_text(w, FIRST_ROW + 1, AMOUNT_COL, 9)), "0.00") << "a deposit has no check amount";
    EXPECT_EQ(str_trim(cell_text(w, FIRST_ROW + 3, AMOUNT_COL, 9)), "10.00");
    // The row past the end is blank in every cell, its rules kept.
    EXPECT_EQ(cell_text(w, FIRST_ROW + 5, 2, 62), std::string(12, ' ') + "\xB3" + std::string(10, ' ') + "\xB3" +
                                                      std::string(27, ' ') + "\xB3" + std::string(10, ' '))
        << "rows past the end are blank";
    EXPECT_EQ(ACTION, 2);
}

TEST_F(LookupTest, ShouldCloseTheLookupAtOnceWithoutEntriesOfTheBank) {
    add_entry({1, 100, "Elsewhere", 100, 0, "Savings"});
    run(LOOK_THEMUP, {ENTER_KEY});
    EXPECT_FALSE(g_screen_taken) << "waited for a key";
    // The Enter supplied is still unread, so the list closed without waiting for it.
    EXPECT_EQ(hl_keys_left(), 1u);
    EXPECT_EQ(scr_depth(), 0);
}

// Enter reads the selected entry and the list stays open; Esc then closes.
TEST_F(LookupTest, ShouldPageTheLookupAndReadTheSelectedEntry) {
    // Fifteen entries against six list rows give two full pages and a part of a third.
    for (int id = 1; id <= 15; id++) add_entry({id, 100 + id, "Payee", id * 100, 0});
    struct Case {
        const char* what;
        Keys keys;
        int selected;
        int top_shown;
    };
    const Keys down6(6, DOWN_KEY), up6(6, UP_KEY);
    // The last full page shows 10 to 15, so a second page down stops with 10 on top instead of 13.
    // From there page up moves the top to 4 and keeps the bar on the sixth row, entry 9. Six Ups
    // from 15 use five rows to reach 10, and the sixth scrolls to 9.
    const Case cases[] = {
        {"first entry", {}, 1, 1},
        {"three down", {DOWN_KEY, DOWN_KEY, DOWN_KEY}, 4, 1},
        {"past the last row scrolls one", down6, 7, 2},
        {"up on the first row at the top", {UP_KEY}, 1, 1},
        {"one page", {PGDN_KEY}, 7, 7},
        {"second page stops at the last full page", {PGDN_KEY, PGDN_KEY}, 10, 10},
        {"page down on the last page goes to its last row", {PGDN_KEY, PGDN_KEY, PGDN_KEY}, 15, 10},
        {"page up from the last page keeps the bar row", {CTRL_PGDN_KEY, PGUP_KEY}, 9, 4},
        {"page up on the first page goes to row 1", {DOWN_KEY, PGUP_KEY}, 1, 1},
        {"last page", {CTRL_PGDN_KEY}, 15, 10},
        {"first page", {CTRL_PGDN_KEY, CTRL_PGUP_KEY}, 1, 1},
        {"up past the top of the last page", Keys{CTRL_PGDN_KEY} + up6, 9, 9},
    };
    for (const Case& c : cases) {
        ACTION = 3;
        // Empties the buffer, so an entry read by the previous case cannot pass for this one's
        // selection.
        CLEAR(REGISTER);
        // Enter leaves the list open and the keys then run out, so one run yields both the entry
        // read and a screen showing the top row.
        run(LOOK_THEMUP, c.keys + Keys{ENTER_KEY});
        ASSERT_TRUE(g_screen_taken) << c.what;
        EXPECT_EQ(dec_to_long(REG.ID_NO), c.selected) << c.what;
        EXPECT_EQ(shown_id(find_window(), 1), std::to_string(c.top_shown)) << c.what;
        EXPECT_EQ(ACTION, 3) << c.what;
    }
    run(LOOK_THEMUP, {DOWN_KEY, DEL_KEY, ESC_KEY});
    EXPECT_FALSE(g_screen_taken) << "Esc closes the list";
    EXPECT_EQ(dec_to_long(REG.ID_NO), 2) << "Del only reads the entry";
    EXPECT_EQ(RECORDS(REGISTER), 15);
    // Enter first reads entry 2 into the buffer, so the zero number found afterwards is the work
    // of Ins.
    run(LOOK_THEMUP, {DOWN_KEY, ENTER_KEY, INS_KEY, REJECT_KEY});
    EXPECT_FALSE(g_screen_taken);
    EXPECT_TRUE(dec_is_zero(REG.ID_NO)) << "Ins clears the record buffer";
}

TEST_F(LookupTest, ShouldKeepTheLookupBarOnTheEntriesOfAShortList) {
    for (int id : {30, 20, 10}) add_entry({id, 100, "Payee", 100, 0});
    // Three entries leave rows four to six blank. The bar must stop on 30 in the third row
    // whichever key moves it down, as a blank row has no entry to read.
    const struct {
        const char* what;
        Keys keys;
        int selected;
    } cases[] = {
        {"down past the last entry", Keys(5, DOWN_KEY), 30},
        {"tab past the last entry", Keys(5, TAB_KEY), 30},
        {"end", {END_KEY}, 30},
        {"page down", {PGDN_KEY}, 30},
        {"home after end", {END_KEY, HOME_KEY}, 10},
    };
    for (const auto& c : cases) {
        run(LOOK_THEMUP, c.keys + Keys{ENTER_KEY});
        EXPECT_EQ(dec_to_long(REG.ID_NO), c.selected) << c.what;
    }
}

}  // namespace
