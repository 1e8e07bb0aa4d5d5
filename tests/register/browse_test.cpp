// The register browse: its list, totals, paging, marks and what it does
// with the forms' results. The form contract is exercised through a
// scripted form; the real forms are used where the two meet (the mark
// service, the empty register, the other browse opened on top).
#include "browse_fixture.h"

namespace browse_test {
namespace {

// ---------------------------------------------------------------- scripted form

struct FormCall {
    // ACTION as the form found it: 1 for an add, 2 for a change, 3 for a delete.
    int16_t action;
    uint8_t command;
    // Both flags are copied at the time of the call, because the browse puts its caller's values
    // back when it leaves.
    uint8_t multi_add;
    uint8_t blank_new;
    int id;  // the I.D. number passed in
};

// Calls in the order they were made, mark services included. The size therefore also tells whether
// the form was reached at all.
std::vector<FormCall> g_calls;
// What the form does when run. Null leaves ACTION as it was, which the browse takes as an
// abandoned form.
void (*g_form_body)() = nullptr;

// The call is logged before the body runs, since a body may set ACTION to 0. The mark commands
// change only the caller's mark through the reference; writing it to the file is left to the
// browse.
void scripted_form(uint8_t command, uint8_t& mark, Dec* id_no) {
    g_calls.push_back({ACTION, command, FORM_FLAGS.MULTI_ADD, FORM_FLAGS.BLANK_NEW, dec_to_long(*id_no)});
    if (command == MARK_TOGGLE) mark = mark ? 0 : 1;
    if (command == MARK_CLEAR) mark = 0;
    if (command == MARK_SET) mark = 1;
    if (command == FORM_RUN && g_form_body) g_form_body();
}

// An entry counts as a deposit when its deposit amount is above zero; the check amount is not
// looked at.
bool scripted_is_deposit() { return dec_cmp(REG.DEP_AMOUNT, dec_make(0, 2)) > 0; }

// Has the mode text of the check register, so the screen looks like that browse while the form
// behind it is the scripted one.
constexpr BrowseDef SCRIPTED = {.mode_text = "Edit Mode: Check",
                                .form = scripted_form,
                                .publishes_balances = true,
                                .is_other_kind = scripted_is_deposit};
// The tests hand run() a function without arguments, so the definition is bound here.
void scripted_browse() { reg_browse(SCRIPTED); }

// Must follow the add directly, while the register still points at the new record. The browse
// learns of new entries from this table, not from the file.
void record_added() { mt_append(ADDED_ENTRIES, AddedEntry{POINTER(REGISTER), 0, 0}); }

// Relies on the browse having read the highlighted entry into REG before it runs the form. ACTION
// set to 0 reports the change as done; without it the browse would treat the form as abandoned.
void change_check_to_55() {
    if (ACTION != 2) return;
    REG.CHE_AMOUNT = dec_make(5500, 2);
    PUT(REGISTER);
    ACTION = 0;
}

// Moves the entry ahead of all those from add_twenty, which are dated in March.
void move_to_first_of_january() {
    if (ACTION != 2) return;
    REG.DATE = day(1, 1);
    PUT(REGISTER);
    ACTION = 0;
}

// Acts on a delete alone, so when the browse goes on to open the add form, this body leaves ACTION
// at 1 and that add counts as abandoned.
void delete_entry() {
    if (ACTION != 3) return;
    DELETE(REGISTER);
    ACTION = 0;
}

// Adds an early check of the bank and a large one of another bank.
void add_own_and_foreign() {
    // The foreign check is both the earlier by date and the last one reported, so it would show up
    // if the browse took in entries without looking at the bank.
    if (ACTION != 1) return;
    add_entry({.id = 50, .date = day(1, 2), .payee = "Early", .dep_cents = 0, .che_cents = 700});
    record_added();
    add_entry({.id = 51, .date = day(1, 1), .payee = "Foreign", .dep_cents = 0, .che_cents = 100000, .bank = BANK_B});
    record_added();
    ACTION = 0;
}

// Dated at the end of the year, so it sorts behind the other entries the tests use.
void add_latest() {
    if (ACTION != 1) return;
    add_entry({.id = 99, .date = day(12, 31), .payee = "Latest", .dep_cents = 0, .che_cents = 100});
    record_added();
    ACTION = 0;
}

// Deletes I.D. 2 from the file behind the browse's back, and adds nothing.
void delete_id_2_unseen() {
    // ACTION stays 1, so the browse sees an abandoned add and keeps I.D. 2 in its list although
    // the record is gone. The error check skips the delete when the key is not found.
    if (ACTION != 1) return;
    CLEAR(REGISTER);
    REG.ID_NO = dec_make(2, 0);
    GET(REGISTER, REG_ID_NO_KEY);
    if (err_code() == 0) DELETE(REGISTER);
}

class BrowseScripted : public BrowseTest {
protected:
    // The log and the body are globals shared by all tests of the program, so they are emptied
    // before each one.
    void SetUp() override {
        BrowseTest::SetUp();
        g_calls.clear();
        g_form_body = nullptr;
    }
    // Clears the body here too, so that it cannot run in a test that comes later.
    void TearDown() override {
        g_form_body = nullptr;
        BrowseTest::TearDown();
    }
};

// Twenty checks, I.D. 1 .. 20 on consecutive days.
void add_twenty() {
    // At 13 rows to a page, twenty entries make more than one page but less than two, so the last
    // page overlaps the first: it starts at I.D. 8.
    for (int i = 1; i <= 20; i++)
        add_entry({.id = i, .date = day(3, i), .payee = "Payee", .dep_cents = 0, .che_cents = 100});
}

// ---------------------------------------------------------------- list and totals

TEST_F(BrowseTest, ShouldListTheBanksEntriesInDateThenIdOrderWithTheirTotals) {
    // Entries 5 and 3 share a date and are added in the wrong order, so the I.D. has to decide
    // between them. Totals: 1,000.00 + 2,500.00 - 845.50 = 2,654.50, where the checks are 800.00 +
    // 45.50. The entry and the balance of bank B must not show in them.
    add_entry({.id = 5, .date = day(2, 10), .payee = "Salary", .dep_cents = 250000, .che_cents = 0});
    add_entry({.id = 3, .date = day(2, 10), .payee = "Rent", .dep_cents = 0, .che_cents = 80000});
    add_entry({.id = 9, .date = day(2, 1), .payee = "Gas", .dep_cents = 0, .che_cents = 4550});
    add_entry({.id = 7, .date = day(1, 5), .payee = "Elsewhere", .dep_cents = 0, .che_cents = 99900, .bank = BANK_B});
    add_balance(BANK_A, 100000);
    add_balance(BANK_B, 500);

    run(CHECKS, {});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(joined(listed_ids()), "9,3,5");
    EXPECT_EQ(list_cell(1, BRW_DATE_COL, 8), "2/01/26");
    EXPECT_EQ(list_cell(1, BRW_PAYEE_COL, 25), "Gas");
    EXPECT_EQ(list_cell(1, BRW_CHE_COL, 9), "45.50");
    EXPECT_EQ(list_cell(3, BRW_DEP_COL, 11), "2,500.00");
    EXPECT_EQ(bar_row(), 1);
    EXPECT_EQ(screen_at(4, 3, 16), "Edit Mode: Check");
    EXPECT_EQ(screen_at(4, 31, 20), str_center(BANK_A, 20));
    EXPECT_EQ(total_at(BRW_BEG_COL, 11), "1,000.00");
    EXPECT_EQ(total_at(BRW_TOT_DEP_COL, 11), "2,500.00");
    EXPECT_EQ(total_at(BRW_TOT_CHE_COL, 9), "845.50");
    EXPECT_EQ(total_at(BRW_END_COL, 11), "2,654.50");
    // The check register also hands its balances to the shared fields, from which other code can
    // take them.
    EXPECT_EQ(dec_to_text(BEGIN_BALANCE), "1000.00");
    EXPECT_EQ(dec_to_text(ENDING_BALANCE), "2654.50");

    // The deposit register shows the same list and leaves the balances alone.
    BEGIN_BALANCE = ENDING_BALANCE = dec_make(0, 2);
    // Zeroed just before, the ending balance must still be zero afterwards, although the screen
    // shows 2,654.50.
    run(DEPOSITS, {});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(screen_at(4, 3, 18), "Edit Mode: Deposit");
    EXPECT_EQ(joined(listed_ids()), "9,3,5");
    EXPECT_EQ(total_at(BRW_END_COL, 11), "2,654.50");
    EXPECT_TRUE(dec_is_zero(ENDING_BALANCE));
}

TEST_F(BrowseTest, ShouldShowZeroBeginningBalanceForABankWithoutOne) {
    add_entry({.id = 1, .date = day(1, 1), .payee = "Pay in", .dep_cents = 1000, .che_cents = 0});
    add_entry({.id = 2, .date = day(1, 2), .payee = "Big bill", .dep_cents = 0, .che_cents = 4000});
    // Bank B has a balance record and bank A has none, so a lookup that settled for a neighbouring
    // record would show 7,777.00 instead of zero.
    add_balance(BANK_B, 777700);
    run(CHECKS, {});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(total_at(BRW_BEG_COL, 11), "0.00");
    // 10.00 - 40.00 is negative: parentheses on the screen, a minus sign in the plain text of the
    // field.
    EXPECT_EQ(total_at(BRW_END_COL, 11), "(30.00)");
    EXPECT_EQ(dec_to_text(ENDING_BALANCE), "-30.00");
}

TEST_F(BrowseTest, ShouldShowTheMarkSymbolOnlyForMarkedEntries) {
    add_entry({.id = 1, .date = day(1, 1), .payee = "A", .dep_cents = 0, .che_cents = 100, .mark = 1});
    add_entry({.id = 2, .date = day(1, 2), .payee = "B", .dep_cents = 0, .che_cents = 100});
    run(CHECKS, {});
    ASSERT_TRUE(g_screen_taken);
    // The hex escape ends at the hyphen, which is no hex digit. The third character is a blank, so
    // the cell is compared at its full width.
    EXPECT_EQ(screen_at(BRW_FIRST_ROW, BRW_RETD_COL, 3), "\x11- ");
    EXPECT_EQ(screen_at(BRW_FIRST_ROW + 1, BRW_RETD_COL, 3), "   ");
}

// ---------------------------------------------------------------- paging

TEST_F(BrowseTest, ShouldPageAndScrollWithinTheList) {
    // Every run opens the browse afresh with the bar on the first entry, so a case does not depend
    // on the one before it.
    struct Case {
        std::vector<KeyCode> keys;
        const char* first_id;  // the entry on row 1
        int bar;
    };
    // Twelve Down keys take the bar from row 1 to row 13, the bottom of the page, without
    // scrolling.
    const std::vector<KeyCode> down12(12, DOWN_KEY);
    // At the edge the list scrolls and the bar stays: a 13th Down puts I.D. 2 on row 1. PgDn keeps
    // the bar's row while the page can still move, then sends the bar to the last entry; PgUp does
    // the same towards the first. So PgDn twice gives page 8 with bar 13, and Ctrl-PgDn then PgUp
    // gives page 1 with bar 13.
    const Case cases[] = {
        {{}, "1", 1},
        {{UP_KEY}, "1", 1},
        {down12, "1", 13},
        {down12 + std::vector<KeyCode>{DOWN_KEY}, "2", 13},
        {down12 + std::vector<KeyCode>{DOWN_KEY, DOWN_KEY, UP_KEY}, "3", 12},
        {down12 + std::vector<KeyCode>{DOWN_KEY} + std::vector<KeyCode>(12, UP_KEY) + std::vector<KeyCode>{UP_KEY}, "1",
         1},
        {{PGDN_KEY}, "8", 1},
        {{PGDN_KEY, PGDN_KEY}, "8", 13},
        {{CTRL_PGDN_KEY}, "8", 13},
        {{CTRL_PGDN_KEY, DOWN_KEY}, "8", 13},
        {{CTRL_PGDN_KEY, PGUP_KEY}, "1", 13},
        {{DOWN_KEY, DOWN_KEY, PGUP_KEY}, "1", 1},
        {{PGDN_KEY, CTRL_PGUP_KEY}, "1", 1},
        {{CTRL_PGUP_KEY}, "1", 1},
        // Printable characters change nothing on the list, nor does a visit
        // to the reconciliation (F6, left with the reject key).
        {{DOWN_KEY, 'x', F6_KEY, REJECT_KEY}, "1", 2},
    };
    add_twenty();
    for (const Case& c : cases) {
        run(CHECKS, c.keys);
        ASSERT_TRUE(g_screen_taken);
        std::string keys;
        for (KeyCode k : c.keys) keys += std::to_string(k) + " ";
        EXPECT_EQ(row_id(1), c.first_id) << "keys " << keys;
        EXPECT_EQ(bar_row(), c.bar) << "keys " << keys;
        // Row 13 is filled in every case, so no page may run past the end of the list and leave
        // blank rows.
        EXPECT_EQ(row_id(13), std::to_string(std::stoi(c.first_id) + 12)) << "keys " << keys;
    }
}

TEST_F(BrowseTest, ShouldKeepTheBarOnTheEntriesOfAShortList) {
    struct Case {
        std::vector<KeyCode> keys;
        int bar;
    };
    // With three entries the bar must stop at row 3 even though the page has room for more. Tab
    // moves down like Down, and PgDn, having no further page, goes to the last entry.
    const Case cases[] = {
        {{DOWN_KEY, DOWN_KEY, DOWN_KEY, DOWN_KEY}, 3},
        {{END_KEY}, 3},
        {{TAB_KEY, TAB_KEY, TAB_KEY}, 3},
        {{PGDN_KEY}, 3},
        {{END_KEY, UP_KEY}, 2},
        {{END_KEY, CTRL_PGUP_KEY}, 1},
    };
    for (int i = 1; i <= 3; i++)
        add_entry({.id = i, .date = day(1, i), .payee = "P", .dep_cents = 0, .che_cents = 100});
    for (const Case& c : cases) {
        run(CHECKS, c.keys);
        ASSERT_TRUE(g_screen_taken);
        EXPECT_EQ(bar_row(), c.bar) << "first key " << c.keys[0] << ", " << c.keys.size() << " keys";
        EXPECT_EQ(row_id(4), "") << "rows below the last entry are blank";
    }
}

// ---------------------------------------------------------------- marks

TEST_F(BrowseTest, ShouldWriteMarksBackThroughTheFormsMarkService) {
    struct Case {
        std::vector<KeyCode> keys;
        std::string marks;  // of entries 1, 2, 3 on disk afterwards
    };
    // Each case starts from marks 010. The mark key flips the highlighted entry and leaves the bar
    // there: pressed twice on entry 1 it cancels itself out, and 010 remains.
    const Case cases[] = {
        {{(KeyCode)MARK_ALL_KEY}, "111"},
        {{(KeyCode)MARK_ALL_KEY, (KeyCode)UNMARK_ALL_KEY}, "000"},
        {{(KeyCode)TOGGLE_ALL_KEY}, "101"},  // from 010
        {{DOWN_KEY, (KeyCode)MARK_KEY}, "000"},
        {{DOWN_KEY, DOWN_KEY, (KeyCode)MARK_KEY}, "011"},
        {{(KeyCode)MARK_KEY, (KeyCode)MARK_KEY}, "010"},
    };
    int32_t recno[3];
    for (int i = 1; i <= 3; i++)
        recno[i - 1] = add_entry(
            {.id = i, .date = day(1, i), .payee = "P", .dep_cents = 0, .che_cents = 100, .mark = (uint8_t)(i == 2)});
    for (const Case& c : cases) {
        // The cases share the same records, so the starting marks are written back by record
        // number before each run.
        for (int i = 0; i < 3; i++) {
            GET(REGISTER, recno[i]);
            REG.MARK = i == 1;
            PUT(REGISTER);
        }
        run(CHECKS, c.keys);
        ASSERT_TRUE(g_screen_taken);
        // Reopening the file first makes the marks below come from what was written, not from what
        // the browse still held in memory.
        reopen(REGISTER);
        std::string on_disk, shown;
        for (int i = 0; i < 3; i++) {
            GET(REGISTER, recno[i]);
            on_disk += std::to_string(REG.MARK);
            // The screen is compared as well as the file, since a mark could be written and not
            // drawn, or drawn and not written.
            shown += screen_at(BRW_FIRST_ROW + i, BRW_RETD_COL, 3) == "\x11- " ? "1" : "0";
        }
        EXPECT_EQ(on_disk, c.marks) << "first key " << c.keys[0] << ", " << c.keys.size() << " keys";
        EXPECT_EQ(shown, c.marks) << "first key " << c.keys[0] << ", " << c.keys.size() << " keys";
    }
}

// ---------------------------------------------------------------- forms

TEST_F(BrowseScripted, ShouldUpdateTotalsByTheDifferenceOfAChangedCheck) {
    // Checks start at 20.00 + 30.00 = 50.00. Raising the first to 55.00 adds the difference of
    // 35.00, so checks come to 85.00 and the end balance to 1,000.00 - 85.00 = 915.00.
    add_entry({.id = 1, .date = day(1, 1), .payee = "In", .dep_cents = 100000, .che_cents = 0});
    add_entry({.id = 2, .date = day(1, 2), .payee = "Out", .dep_cents = 0, .che_cents = 2000});
    add_entry({.id = 3, .date = day(1, 3), .payee = "Out", .dep_cents = 0, .che_cents = 3000});
    g_form_body = change_check_to_55;
    run(scripted_browse, {DOWN_KEY, ENTER_KEY});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(total_at(BRW_TOT_CHE_COL, 9), "85.00");
    EXPECT_EQ(total_at(BRW_END_COL, 11), "915.00");
    EXPECT_EQ(list_cell(2, BRW_CHE_COL, 9), "55.00");
    EXPECT_EQ(bar_row(), 2);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].action, 2);
    // The form receives the I.D. of the highlighted entry, here the second row.
    EXPECT_EQ(g_calls[0].id, 2);
    EXPECT_EQ(ACTION, 0) << "ACTION is put back as the browse found it";
}

TEST_F(BrowseScripted, ShouldChangeNothingWhenTheFormIsAbandoned) {
    add_entry({.id = 1, .date = day(1, 1), .payee = "Out", .dep_cents = 0, .che_cents = 2000});
    add_entry({.id = 2, .date = day(1, 2), .payee = "Out", .dep_cents = 0, .che_cents = 3000});
    // No form or browse sets this value, so finding it again shows that the browse restored ACTION
    // rather than clearing it.
    ACTION = 7;
    // The form is run for a change, a delete and an add, and abandons each.
    run(scripted_browse, {ENTER_KEY, DEL_KEY, INS_KEY});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(joined(listed_ids()), "1,2");
    EXPECT_EQ(total_at(BRW_TOT_CHE_COL, 9), "50.00");
    ASSERT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(g_calls[0].action, 2);
    EXPECT_EQ(g_calls[1].action, 3);
    EXPECT_EQ(g_calls[2].action, 1);
    EXPECT_EQ(ACTION, 7);
}

TEST_F(BrowseScripted, ShouldRemoveADeletedEntryAndItsAmounts) {
    add_entry({.id = 1, .date = day(1, 1), .payee = "In", .dep_cents = 10000, .che_cents = 0});
    add_entry({.id = 2, .date = day(1, 2), .payee = "Out", .dep_cents = 0, .che_cents = 2000});
    add_entry({.id = 3, .date = day(1, 3), .payee = "Out", .dep_cents = 0, .che_cents = 3000});
    g_form_body = delete_entry;
    // The deleted entry is the last one, so the bar would be left on a blank row if it kept its
    // place. The end balance goes from 50.00 to 80.00 as the check of 30.00 drops out.
    run(scripted_browse, {END_KEY, DEL_KEY});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(joined(listed_ids()), "1,2");
    EXPECT_EQ(bar_row(), 2) << "the bar moves up onto the last entry";
    EXPECT_EQ(total_at(BRW_TOT_CHE_COL, 9), "20.00");
    EXPECT_EQ(total_at(BRW_END_COL, 11), "80.00");
}

TEST_F(BrowseScripted, ShouldResortAChangedEntryAndKeepTheBarOnIt) {
    add_twenty();
    g_form_body = move_to_first_of_january;
    // Entry 20 on the last page moves to the front: the page follows it.
    run(scripted_browse, {CTRL_PGDN_KEY, ENTER_KEY});
    ASSERT_TRUE(g_screen_taken);
    // The changed entry goes from the end of the list to its front, so both the page and the bar
    // have to move to keep it highlighted.
    EXPECT_EQ(row_id(1), "20");
    EXPECT_EQ(row_id(2), "1");
    EXPECT_EQ(bar_row(), 1);
}

TEST_F(BrowseScripted, ShouldInsertAddedEntriesOfTheBankInDateOrderOnly) {
    add_entry({.id = 1, .date = day(1, 1), .payee = "First", .dep_cents = 0, .che_cents = 1000});
    add_entry({.id = 2, .date = day(1, 5), .payee = "Later", .dep_cents = 0, .che_cents = 1000});
    g_form_body = add_own_and_foreign;
    // Entry 50 of 1/2 belongs between 1/1 and 1/5. The bar goes to it although the foreign check
    // was reported last, and checks come to 10.00 + 10.00 + 7.00 = 27.00.
    run(scripted_browse, {INS_KEY});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(joined(listed_ids()), "1,50,2");
    EXPECT_EQ(bar_row(), 2) << "the bar is on the entry added";
    EXPECT_EQ(total_at(BRW_TOT_CHE_COL, 9), "27.00") << "the other bank's check is not counted";
    // The browse must empty the table once it has read it, or a later add would bring the same
    // entries in again.
    EXPECT_EQ(mt_count(ADDED_ENTRIES), 0u);
}

TEST_F(BrowseScripted, ShouldFollowAnAddedEntryOffThePage) {
    add_twenty();
    g_form_body = add_latest;
    run(scripted_browse, {INS_KEY});
    ASSERT_TRUE(g_screen_taken);
    // With 21 entries the last page starts at the ninth, which puts the new one on row 13.
    EXPECT_EQ(row_id(13), "99");
    EXPECT_EQ(bar_row(), 13);
}

TEST_F(BrowseScripted, ShouldPassMultipleAddAndTheCopyModeToTheForm) {
    add_entry({.id = 4, .date = day(1, 1), .payee = "A", .dep_cents = 0, .che_cents = 100});
    add_entry({.id = 8, .date = day(1, 2), .payee = "B", .dep_cents = 0, .che_cents = 100});
    // Both flags start opposite to what the browse uses by default, so the first call proves that
    // it sets its own values on entry.
    FORM_FLAGS.MULTI_ADD = 1;
    FORM_FLAGS.BLANK_NEW = 0;
    const FormFlags before = FORM_FLAGS;
    run(scripted_browse,
        {INS_KEY, (KeyCode)MULTI_ADD_KEY, DOWN_KEY, (KeyCode)COPY_KEY, INS_KEY, (KeyCode)COPY_KEY, INS_KEY, ESC_KEY});
    ASSERT_EQ(g_calls.size(), 4u);
    struct Want {
        uint8_t multi_add, blank_new;
        int id;
    };
    // Plain add: blank form, no I.D. The multiple-add key raises its flag for that one call; by
    // the next Ins it is 0 again. In copy mode the form gets the I.D. of the highlighted entry, 8
    // after Down, and a second press of the copy key returns to blank forms.
    const Want want[] = {{0, 1, 0}, {1, 1, 0}, {0, 0, 8}, {0, 1, 0}};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(g_calls[i].action, 1) << "call " << i;
        EXPECT_EQ(g_calls[i].multi_add, want[i].multi_add) << "call " << i;
        EXPECT_EQ(g_calls[i].blank_new, want[i].blank_new) << "call " << i;
        EXPECT_EQ(g_calls[i].id, want[i].id) << "call " << i;
    }
    // The whole structure is compared byte by byte, so a change to any other flag in it would fail
    // as well.
    EXPECT_EQ(std::memcmp(&FORM_FLAGS, &before, sizeof before), 0) << "the flags are put back on leaving";
}

TEST_F(BrowseScripted, ShouldOpenTheAddFormAtOnceOnAnEmptyRegister) {
    // Abandoned: the browse leaves without waiting for a key.
    hl_push_keys({'z'});
    // Called directly instead of through run(), with one key waiting. That key must still be
    // unread afterwards.
    scripted_browse();
    EXPECT_EQ(hl_keys_left(), 1u);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].action, 1);
    EXPECT_EQ(scr_depth(), 0);

    // Added: the browse stays with the new entry.
    g_calls.clear();
    g_form_body = add_latest;
    run(scripted_browse, {});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(joined(listed_ids()), "99");
    // One call only: once the list has an entry, the add form is not opened again by itself.
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(BrowseScripted, ShouldReopenTheFormWhenTheLastEntryIsDeleted) {
    add_entry({.id = 1, .date = day(1, 1), .payee = "Only", .dep_cents = 0, .che_cents = 100});
    g_form_body = delete_entry;
    // Two form calls from a single key: the delete asked for, then the add form that the browse
    // opens for an empty list.
    run(scripted_browse, {DEL_KEY});
    // The delete emptied the list; the add form that opens next is the
    // scripted one again, which deletes nothing and adds nothing: leave.
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1].action, 1);
    EXPECT_EQ(scr_depth(), 0);
}

TEST_F(BrowseScripted, ShouldRebuildTheListWhenTheHighlightedEntryCannotBeRead) {
    struct Case {
        KeyCode key;
        const char* what;
    };
    const Case cases[] = {{ENTER_KEY, "change"}, {DEL_KEY, "delete"}, {(KeyCode)MARK_KEY, "mark"}};
    for (const Case& c : cases) {
        // Each case loses I.D. 2 from the file, so the register is created anew before the three
        // entries are added.
        CLOSE(REGISTER);
        CREATE(REGISTER);
        for (int i = 1; i <= 3; i++)
            add_entry({.id = i, .date = day(1, i), .payee = "P", .dep_cents = 0, .che_cents = 1000});
        g_calls.clear();
        g_form_body = delete_id_2_unseen;
        // Ins runs the body that removes the record, Down moves to the row still listed for it,
        // and the third key needs to read it. The failed read sounds a tone and rebuilds list and
        // totals, 10.00 + 10.00 = 20.00, without running the form.
        run(scripted_browse, {INS_KEY, DOWN_KEY, c.key});
        ASSERT_TRUE(g_screen_taken) << c.what;
        EXPECT_EQ(joined(listed_ids()), "1,3") << c.what;
        EXPECT_EQ(total_at(BRW_TOT_CHE_COL, 9), "20.00") << c.what;
        EXPECT_EQ(g_calls.size(), 1u) << "only the add ran; " << c.what;
        EXPECT_FALSE(hl_tones().empty()) << c.what;
    }
}

TEST_F(BrowseScripted, ShouldLeaveOnEscOrRejectKeyPuttingBackActionAndFlags) {
    add_entry({.id = 1, .date = day(1, 1), .payee = "P", .dep_cents = 0, .che_cents = 1000});
    for (KeyCode key : {(KeyCode)ESC_KEY, (KeyCode)REJECT_KEY}) {
        ACTION = 5;
        FORM_FLAGS.MULTI_ADD = 1;
        FORM_FLAGS.BLANK_NEW = 0;
        // The copy key changes BLANK_NEW before leaving, so its old value has to be restored, not
        // merely left alone. The trailing 'z' shows that the browse reads nothing after the
        // leaving key.
        run(scripted_browse, {(KeyCode)COPY_KEY, key, 'z'});
        EXPECT_FALSE(g_screen_taken) << "key " << key;
        EXPECT_EQ(hl_keys_left(), 1u) << "key " << key;
        EXPECT_EQ(scr_depth(), 0) << "key " << key;
        EXPECT_EQ(ACTION, 5) << "key " << key;
        EXPECT_EQ(FORM_FLAGS.MULTI_ADD, 1) << "key " << key;
        EXPECT_EQ(FORM_FLAGS.BLANK_NEW, 0) << "key " << key;
    }
}

// ---------------------------------------------------------------- with the real forms

TEST_F(BrowseTest, ShouldReadTheListAgainAfterTheOtherRegisterRanOnTop) {
    struct Case {
        const char* what;
        std::vector<KeyCode> keys;
        const char* ids;
        const char* deposits;
    };
    // Del or Enter on the deposit in the check register: the notice (Enter),
    // then the deposit register on top; Esc there leaves it, and the check
    // form goes with it.
    const Case cases[] = {
        {"nothing done there", {DOWN_KEY, DEL_KEY, ENTER_KEY, ESC_KEY}, "1,2,3", "800.00"},
        {"opened for change", {DOWN_KEY, ENTER_KEY, ENTER_KEY, ESC_KEY}, "1,2,3", "800.00"},
        {"this deposit deleted there",
         {DOWN_KEY, DEL_KEY, ENTER_KEY, DOWN_KEY, DEL_KEY, ENTER_KEY, ESC_KEY},
         "1,3",
         "300.00"},
        {"another deposit deleted there",
         {DOWN_KEY, ENTER_KEY, ENTER_KEY, DOWN_KEY, DOWN_KEY, DEL_KEY, ENTER_KEY, ESC_KEY},
         "1,2",
         "500.00"},
    };
    for (const Case& c : cases) {
        // Entries reported in an earlier case would refer to records of a file that no longer
        // exists, so the table is freed along with the register.
        mt_free(ADDED_ENTRIES);
        CLOSE(REGISTER);
        CREATE(REGISTER);
        add_entry({.id = 1, .date = day(1, 1), .payee = "Check", .dep_cents = 0, .che_cents = 2000});
        add_entry({.id = 2, .date = day(1, 2), .payee = "Deposit", .dep_cents = 50000, .che_cents = 0});
        add_entry({.id = 3, .date = day(1, 3), .payee = "Deposit", .dep_cents = 30000, .che_cents = 0});
        run(CHECKS, c.keys);
        ASSERT_TRUE(g_screen_taken) << c.what;
        const std::string screen = scr_screen_text(g_last_screen);
        // The spaced title belongs to the check form; its absence shows that the form closed
        // together with the deposit register.
        EXPECT_EQ(screen.find("C H E C K"), std::string::npos) << c.what << "\n" << screen;
        EXPECT_EQ(screen_at(4, 3, 16), "Edit Mode: Check") << c.what << "\n" << screen;
        EXPECT_EQ(joined(listed_ids()), c.ids) << c.what << "\n" << screen;
        EXPECT_EQ(total_at(BRW_TOT_DEP_COL, 11), c.deposits) << c.what;
    }
}

TEST_F(BrowseTest, ShouldOpenTheCalculatorOnF9AndComeBackToTheList) {
    add_entry({.id = 1, .date = day(1, 1), .payee = "Check", .dep_cents = 0, .che_cents = 2000});
    // Without a further key the run stops inside the calculator, which is how its title comes to
    // be on the captured screen. The second run adds Esc to show the way back.
    run(CHECKS, {F9_KEY});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_NE(scr_screen_text(g_last_screen).find("CALCULATOR"), std::string::npos);
    run(CHECKS, {F9_KEY, ESC_KEY});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(scr_screen_text(g_last_screen).find("CALCULATOR"), std::string::npos);
    EXPECT_EQ(joined(listed_ids()), "1");
    EXPECT_EQ(bar_row(), 1);
}

}  // namespace
}  // namespace browse_test
