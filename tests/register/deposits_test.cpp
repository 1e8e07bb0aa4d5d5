// The deposit form: its screen, checks, income line, multiple add, delete,
// the check detour and the mark service.
#include <algorithm>
#include <cstring>

#include "deposits_fixture.h"

namespace {

using namespace deposits_fixture;

using Keys = std::vector<KeyCode>;

// Screen positions of the form's fields.
constexpr int ID_ROW = 10, DATE_ROW = 11, PAYEE_ROW = 12, AMOUNT_ROW = 13, ACCT_ROW = 14, FIELD_COL = 34;
// The message line is 30 columns wide from column 27; the tests compare it with text centred in
// that width by str_center.
constexpr int MESSAGE_ROW = 8, MESSAGE_COL = 27;

// Command 0 opens the form. It works on the REGISTER record buffer and on ACTION, so both must be
// set before this runs; add_deposit and edit_entry do that.
void run_deposit_form() { UPD_DEPOSITS(0, REG.MARK, &REG.ID_NO); }

// Each test plays a list of keys into the form and then looks at three things: the files on disk,
// ACTION, and the screen. ACTION carries the request in: 1 add, 2 change, 3 delete. g_screen_taken
// is true when the keys ran out with the form still open, and false when the form closed by
// itself.
class DepositsTest : public RegisterTest {
protected:
    // A deposit whose date field is passed with Enter is stored under today's date, so the
    // expected rows are built from this value.
    int32_t today = 0;
    void SetUp() override {
        RegisterTest::SetUp();
        // In name order the chart opens on Gifts for a deposit without an account.
        add_account("Gifts", 100);
        // 199 and 200 lie on the two sides of the income limit: a deposit may be booked to 199 and
        // is refused on 200.
        add_account("Interest", 199);
        add_account("Rent", 200);
        // The flags are global and outlive a test. With MULTI_ADD at 0 the form closes after one
        // deposit; tests of multiple add set it themselves.
        FORM_FLAGS.MULTI_ADD = 0;
        today = date_today();
    }
    // An add started as the register browse starts it.
    void add_deposit(const Keys& keys, int proposed_id = 0) {
        // The order matters: clearing the buffer after the number is set would wipe the proposal.
        CLEAR(REGISTER);
        REG.ID_NO = dec_make(proposed_id, 0);
        ACTION = 1;
        // Emptied before each run, so that the count afterwards is of the entries this run added.
        mt_free(ADDED_ENTRIES);
        run(run_deposit_form, keys);
    }
    // Takes the record position that add_entry returned, not the I.D. number. GET fills the buffer
    // the form edits. A failed ASSERT here leaves only this helper, not the test that called it.
    void edit_entry(int32_t recno, int16_t request, const Keys& keys) {
        GET(REGISTER, recno);
        ASSERT_EQ(err_code(), 0);
        ACTION = request;
        run(run_deposit_form, keys);
    }
    std::string day(int32_t d) const { return std::to_string(d); }
};

// The fields of a deposit typed in order; the chart opens after the amount.
Keys typed_deposit(const char* id, const char* payee, const char* amount) {
    // The first Enter leaves the I.D. number, the second accepts the proposed date, the third
    // leaves the payer and the last leaves the amount. Keys added after these therefore go to the
    // chart of accounts.
    return typed(id) + Keys{ENTER_KEY, ENTER_KEY} + typed(payee) + Keys{ENTER_KEY} + typed(amount) + Keys{ENTER_KEY};
}

std::string field_text(int row, int width) { return str_trim(screen_at(row, FIELD_COL, width)); }

TEST_F(DepositsTest, ShouldDrawTheFormAtItsRowsAndColumns) {
    // With no keys the screen is taken as soon as the form waits for its first one, so this is the
    // form as it opens.
    add_deposit({}, 41);
    ASSERT_TRUE(g_screen_taken);
    const struct {
        int row, col;
        std::string text;
    } texts[] = {
        {7, 34, "Other Cash Form"},   {MESSAGE_ROW, MESSAGE_COL, str_center("Record will be Added", 30)},
        {9, 32, str_pad("Main", 20)}, {10, 23, "I.D No.   :"},
        {11, 23, "Date      :"},      {12, 23, "Recv From :"},
        {13, 23, "Amount    :"},      {14, 23, "Account   :"},
    };
    // The length of the expected text sets how many columns are read, so the padded bank name on
    // row 9 also checks the blanks after it.
    for (const auto& t : texts)
        EXPECT_EQ(screen_at(t.row, t.col, (int)t.text.size()), t.text) << "row " << t.row << " column " << t.col << "\n"
                                                                       << scr_screen_text(g_last_screen);
    EXPECT_EQ(field_text(ID_ROW, 5), "41") << "the I.D. number passed in";
    // The other tests rely on this: 0x4F marks the field that has the cursor, so reading the
    // attribute at a field's first column tells where the form stopped.
    EXPECT_EQ(attr_at(ID_ROW, FIELD_COL), 0x4F) << "the field being edited";
    EXPECT_EQ(attr_at(DATE_ROW, FIELD_COL), 0x70);
    EXPECT_EQ(attr_at(7, 34), 0x7F);
    // The first four cells are the corners of the frame, on rows 6 and 15 and columns 21 and 60.
    // The other four lie outside it, to the right and on the row below.
    const struct {
        int row, col;
        uint8_t ch;
    } cells[] = {{6, 21, 0xDA}, {6, 60, 0xBF},  {15, 21, 0xC0}, {15, 60, 0xD9},
                 {7, 62, 0xB1}, {15, 63, 0xB1}, {16, 22, 0xB1}, {16, 63, 0xB1}};
    // The table counts rows and columns from 1, the cell array from 0.
    for (const auto& c : cells)
        EXPECT_EQ(g_last_screen.cell[c.row - 1][c.col - 1].ch, c.ch) << "row " << c.row << " column " << c.col;
}

TEST_F(DepositsTest, ShouldSaveADepositWithExactlyOneIncomeLine) {
    // The chart opens on Gifts (100), so one Down reaches Interest (199) and Enter picks it.
    add_deposit(typed_deposit("12", "Acme", "100") + Keys{DOWN_KEY, ENTER_KEY});
    EXPECT_FALSE(g_screen_taken) << scr_screen_text(g_last_screen);
    EXPECT_EQ(ACTION, 0);
    EXPECT_EQ(joined(entries_on_disk()), "12|" + day(today) + "|Acme|0.00|100.00|199|0|Main\n");
    // The row ends in a blank because the tax field of the line is a single space.
    EXPECT_EQ(joined(lines_on_disk()), "12|" + day(today) + "|100.00|199|INCOME|Acme|Main| \n");
    ASSERT_EQ(mt_count(ADDED_ENTRIES), 1u);
    // Reads the entry back through the record position kept in the table, whose rows count from 1,
    // to show that the position leads to deposit 12.
    GET(REGISTER, mt_get(ADDED_ENTRIES, 1)->RECNO);
    EXPECT_EQ(dec_to_long(REG.ID_NO), 12) << "ADDED_ENTRIES names the new entry";
    EXPECT_EQ(FORM_FLAGS.MULTI_ADD, 0);
}

// With no bank chosen (no defaults record, none typed) a deposit would
// belong to no bank's register: the form says so before it opens.
TEST_F(DepositsTest, ShouldRefuseTheFormBeforeADepositOfNoBankIsTyped) {
    fs_set(BANK_NAME, "");
    // Tones heard earlier are dropped, so that a beep found below comes from this run.
    hl_clear_tones();
    add_deposit(typed("12"));
    ASSERT_TRUE(g_screen_taken);
    EXPECT_FALSE(hl_tones().empty());
    EXPECT_NE(screen_text().find("Select a bank account first"), std::string::npos) << screen_text();
    EXPECT_EQ(screen_text().find("Other Cash Form"), std::string::npos) << "the form opened:\n" << screen_text();
    EXPECT_EQ(RECORDS(REGISTER), 0);
    EXPECT_EQ(RECORDS(CATEGORY), 0);
}

// Gifts (100), Interest (199), Rent (200): the chart opens on the deposit's
// account, or on Gifts.
TEST_F(DepositsTest, ShouldBookADepositOnlyToAnIncomeAccount) {
    struct Case {
        const char* what;
        Keys keys;
        const char* account;  // nullptr: nothing written
        bool opened_again;    // the chart is open when the keys run out
    };
    // Both scripts end with the chart open, one by Enter on the amount and one by Ctrl-Enter
    // there. From Gifts, one Down stands on 199 and two on 200.
    const Keys fields = typed_deposit("12", "Acme", "100");
    const Keys walk = typed("12") + Keys{ENTER_KEY, ENTER_KEY} + typed("Acme") + Keys{ENTER_KEY} + typed("100") +
                      Keys{CTRL_ENTER_KEY};
    // After a refusal the chart opens again on the refused account, so in the fourth case a single
    // Up goes from 200 to 199.
    const Case cases[] = {
        {"first income account", fields + Keys{ENTER_KEY}, "100", false},
        {"199 is accepted", fields + Keys{DOWN_KEY, ENTER_KEY}, "199", false},
        {"200 is refused and the chart opens again", fields + Keys{DOWN_KEY, DOWN_KEY, ENTER_KEY}, nullptr, true},
        {"refused, then 199 picked", fields + Keys{DOWN_KEY, DOWN_KEY, ENTER_KEY, UP_KEY, ENTER_KEY}, "199", false},
        {"Ctrl-Enter walk stops at 200", walk + Keys{DOWN_KEY, DOWN_KEY, ENTER_KEY}, nullptr, true},
        {"Ctrl-Enter walk writes with 199", walk + Keys{DOWN_KEY, ENTER_KEY}, "199", false},
        {"Esc in the chart returns to the amount", fields + Keys{ESC_KEY}, nullptr, false},
        {"then Enter on the amount opens the chart again", fields + Keys{ESC_KEY, ENTER_KEY, ENTER_KEY}, "100", false},
        {"Esc from a reopened chart after 200", fields + Keys{DOWN_KEY, DOWN_KEY, ENTER_KEY, ESC_KEY}, nullptr, false},
    };
    for (const Case& c : cases) {
        // Several cases save number 12. Left on disk, it would make the next case's number a
        // duplicate.
        empty_register_files();
        hl_clear_tones();
        add_deposit(c.keys);
        const auto entries = entries_on_disk();
        if (c.account == nullptr) {
            EXPECT_TRUE(entries.empty()) << c.what << "\n" << joined(entries);
            EXPECT_TRUE(lines_on_disk().empty()) << c.what << "\n" << joined(lines_on_disk());
            // The request stays 1 while nothing is added, which tells the caller that no entry was
            // made.
            EXPECT_EQ(ACTION, 1) << c.what;
        } else {
            EXPECT_EQ(joined(entries), "12|" + day(today) + "|Acme|0.00|100.00|" + c.account + "|0|Main\n") << c.what;
            EXPECT_EQ(joined(lines_on_disk()), "12|" + day(today) + "|100.00|" + c.account + "|INCOME|Acme|Main| \n")
                << c.what;
            EXPECT_EQ(ACTION, 0) << c.what;
        }
        int row, col;
        // The screen is searched only if this run took one. Row and column are outputs the search
        // needs and are not used here.
        EXPECT_EQ(g_screen_taken && find_on_screen("Chart of Accounts", &row, &col), c.opened_again) << c.what;
        if (c.opened_again) {
            EXPECT_FALSE(hl_tones().empty()) << c.what << ": the refusal beeps";
        }
        // A screen without the chart means that Esc closed it, and the form must then stand on the
        // amount again. Saved cases skip this because the form has closed.
        if (g_screen_taken && !c.opened_again) {
            EXPECT_EQ(attr_at(AMOUNT_ROW, FIELD_COL), 0x4F) << c.what << ": the cursor is on the amount";
        }
    }
}

TEST_F(DepositsTest, ShouldRefuseAnIncompleteDepositAndWriteNothing) {
    struct Case {
        const char* what;
        Keys keys;
        int row;  // the field the cursor is kept on
    };
    // add_deposit proposes 0 unless told otherwise, so a bare Enter leaves the number at 0.
    // Ctrl-Enter checks the fields from the cursor on and stops at the first bad one: pressed on
    // the date, it lands on the blank payer.
    const Case cases[] = {
        {"I.D. number 0", {ENTER_KEY}, ID_ROW},
        {"I.D. number 0 with Ctrl-Enter", {CTRL_ENTER_KEY}, ID_ROW},
        {"blank payer", typed("12") + Keys{ENTER_KEY, ENTER_KEY, ENTER_KEY}, PAYEE_ROW},
        {"blank payer with Ctrl-Enter on the date", typed("12") + Keys{ENTER_KEY, CTRL_ENTER_KEY}, PAYEE_ROW},
        {"amount 0", typed("12") + Keys{ENTER_KEY, ENTER_KEY} + typed("Acme") + Keys{ENTER_KEY, ENTER_KEY}, AMOUNT_ROW},
        {"negative amount", typed_deposit("12", "Acme", "-5"), AMOUNT_ROW},
        {"negative amount with Ctrl-Enter",
         typed("12") + Keys{ENTER_KEY, ENTER_KEY} + typed("Acme") + Keys{ENTER_KEY} + typed("-5") +
             Keys{CTRL_ENTER_KEY},
         AMOUNT_ROW},
    };
    for (const Case& c : cases) {
        hl_clear_tones();
        add_deposit(c.keys);
        ASSERT_TRUE(g_screen_taken) << c.what;
        EXPECT_FALSE(hl_tones().empty()) << c.what;
        EXPECT_EQ(attr_at(c.row, FIELD_COL), 0x4F) << c.what << "\n" << scr_screen_text(g_last_screen);
        int row, col;
        EXPECT_FALSE(find_on_screen("Chart of Accounts", &row, &col)) << c.what;
        // The files are not emptied between cases, so a record written by one case would also fail
        // those after it.
        EXPECT_EQ(RECORDS(REGISTER), 0) << c.what;
        EXPECT_EQ(RECORDS(CATEGORY), 0) << c.what;
    }
}

// A change keeps the stored date, so a deposit stored without one is caught
// by the date check.
TEST_F(DepositsTest, ShouldRefuseAChangedDepositWithoutADate) {
    // Only the date is wrong here. Payer, amount and account are all good, so no other check can
    // be the one that stops the form.
    const int32_t undated = add_entry({40, 0, "Undated", 0, 1000, "Main", 100});
    // The date is reached in two ways: Ctrl-Enter on the number walks to it, or Enter leaves the
    // number and a second Enter tries to leave the date.
    for (const Keys& keys : {Keys{CTRL_ENTER_KEY}, Keys{ENTER_KEY, ENTER_KEY}}) {
        hl_clear_tones();
        edit_entry(undated, 2, keys);
        ASSERT_TRUE(g_screen_taken);
        EXPECT_EQ(attr_at(DATE_ROW, FIELD_COL), 0x4F) << scr_screen_text(g_last_screen);
        EXPECT_FALSE(hl_tones().empty());
        int row, col;
        EXPECT_FALSE(find_on_screen("Chart of Accounts", &row, &col));
        EXPECT_EQ(ACTION, 2);
        EXPECT_EQ(RECORDS(CATEGORY), 0);
    }
}

TEST_F(DepositsTest, ShouldRefuseAnIdNumberOfAnotherEntryOfAnyBank) {
    // The form runs for bank Main and this check belongs to Savings, so a clash on 12 shows that
    // numbers are compared across banks.
    add_entry({12, 500, "Check elsewhere", 2500, 0, "Savings"});
    const int32_t own = add_entry({20, 600, "Own", 0, 4000, "Main", 100});
    add_line(20, 600, 4000, 100, "INCOME", "Own");
    struct Case {
        const char* what;
        int32_t edited;  // 0: add
        Keys keys;
        bool duplicate;
    };
    // In the second case Ctrl-Enter passes the unchanged number 20 and the keys run out in the
    // chart. The entry is not taken for a duplicate of itself, and nothing is written yet.
    const Case cases[] = {
        {"new deposit under a check's number", 0, typed("12") + Keys{ENTER_KEY}, true},
        {"change keeps its own number", own, {CTRL_ENTER_KEY}, false},
        {"change to another entry's number", own, typed("12") + Keys{ENTER_KEY}, true},
    };
    const std::string before = joined(entries_on_disk());
    for (const Case& c : cases) {
        if (c.edited == 0)
            add_deposit(c.keys);
        else
            edit_entry(c.edited, 2, c.keys);
        ASSERT_TRUE(g_screen_taken) << c.what;
        const bool shown = screen_at(MESSAGE_ROW, MESSAGE_COL, 30) == str_center("Creates Duplicate", 30);
        EXPECT_EQ(shown, c.duplicate) << c.what << "\n" << scr_screen_text(g_last_screen);
        if (c.duplicate) {
            EXPECT_EQ(field_text(ID_ROW, 5), "12") << c.what << ": the typed number stays";
            EXPECT_EQ(attr_at(ID_ROW, FIELD_COL), 0x4F) << c.what;
        }
        EXPECT_EQ(joined(entries_on_disk()), before) << c.what;
    }
}

// The changed entry is looked up as one whole row, so `entry` has no newline, while `lines` is the
// complete joined list of allocation lines.
TEST_F(DepositsTest, ShouldReplaceTheIncomeLineWhenADepositIsChanged) {
    struct Case {
        const char* what;
        Keys keys;
        const char* entry;
        const char* lines;
    };
    // In the first case the chart opens on the stored account 100, so Down and Enter give 199. In
    // the second, Enter keeps 100, and the line moves below that of 21 because the list is in I.D.
    // order and 20 has become 25.
    const Case cases[] = {
        {"new account", Keys{CTRL_ENTER_KEY, DOWN_KEY, ENTER_KEY}, "20|600|Own|0.00|40.00|199|0|Main",
         "20|600|40.00|199|INCOME|Own|Main| \n21|600|10.00|300|OUTFLOW|Check|Main| \n"},
        {"new number", typed("25") + Keys{CTRL_ENTER_KEY, ENTER_KEY}, "25|600|Own|0.00|40.00|100|0|Main",
         "21|600|10.00|300|OUTFLOW|Check|Main| \n25|600|40.00|100|INCOME|Own|Main| \n"},
    };
    for (const Case& c : cases) {
        empty_register_files();
        const int32_t own = add_entry({20, 600, "Own", 0, 4000, "Main", 100});
        add_line(20, 600, 4000, 100, "INCOME", "Own");
        // With two lines under number 20, a change that replaced only one would leave the other
        // behind. Exactly one line may remain.
        add_line(20, 600, 4000, 100, "INCOME", "Own");  // left by an earlier run
        add_entry({21, 600, "Check", 1000, 0});
        // The line of another entry, which the change must leave as it is.
        add_line(21, 600, 1000, 300, "OUTFLOW", "Check");
        edit_entry(own, 2, c.keys);
        EXPECT_EQ(ACTION, 0) << c.what;
        GET(REGISTER, own);
        const auto entries = entries_on_disk();
        EXPECT_NE(std::find(entries.begin(), entries.end(), c.entry), entries.end()) << c.what << "\n"
                                                                                     << joined(entries);
        EXPECT_EQ(joined(lines_on_disk()), c.lines) << c.what;
    }
}

TEST_F(DepositsTest, ShouldDeleteADepositAndItsLineOnlyWhenConfirmed) {
    struct Case {
        const char* what;
        Keys keys;
        bool deleted;
    };
    const Case cases[] = {
        {"Enter confirms", {ENTER_KEY}, true},
        {"Ctrl-Enter confirms", {CTRL_ENTER_KEY}, true},
        {"other keys beep first", {(KeyCode)'x', DOWN_KEY, ENTER_KEY}, true},
        {"abandoned", {REJECT_KEY}, false},
        {"keys run out", {(KeyCode)'x'}, false},
    };
    for (const Case& c : cases) {
        empty_register_files();
        const int32_t gone = add_entry({30, 700, "Gone", 0, 5000, "Main", 100});
        add_line(30, 700, 5000, 100, "INCOME", "Gone");
        add_entry({31, 700, "Kept", 0, 6000, "Main", 100});
        // A second deposit of the same date, bank and account. Its line must survive, so lines
        // have to be removed by I.D. number.
        add_line(31, 700, 6000, 100, "INCOME", "Kept");
        hl_clear_tones();
        edit_entry(gone, 3, c.keys);
        // A delete that was not confirmed hands back 3, so the caller can tell it from one that
        // was done.
        EXPECT_EQ(ACTION, c.deleted ? 0 : 3) << c.what;
        EXPECT_EQ(RECORDS(REGISTER), c.deleted ? 1 : 2) << c.what;
        EXPECT_EQ(joined(lines_on_disk()), std::string(c.deleted ? "" : "30|700|50.00|100|INCOME|Gone|Main| \n") +
                                               "31|700|60.00|100|INCOME|Kept|Main| \n")
            << c.what;
        // Every case has at least one key, which this index needs. The cases starting with x press
        // a key that does not confirm, and that must beep.
        if (c.keys[0] == (KeyCode)'x') {
            EXPECT_FALSE(hl_tones().empty()) << c.what;
        }
    }
}

// One deposit typed on a multiple-add form; the I.D. number is the proposal
// unless one is typed.
Keys next_deposit(const char* id, const char* payee) {
    // The last two Enters leave the amount and pick the account the chart stands on. In multiple
    // add the form then starts on the next deposit, so these scripts can be joined end to end.
    return typed(id) + Keys{ENTER_KEY, ENTER_KEY} + typed(payee) + Keys{ENTER_KEY} + typed("10") +
           Keys{ENTER_KEY, ENTER_KEY};
}

TEST_F(DepositsTest, ShouldProposeTheCalledNumberPlusTheCountInMultipleAdd) {
    struct Case {
        const char* what;
        int called_with;
        uint8_t blank_new;
        Keys keys;
        const char* proposed;
        const char* payee_shown;  // on the next form
        std::vector<int> written;
    };
    // The proposal is the number the form was called with plus the deposits written, not the last
    // number plus one: 0 and three deposits give 3 even after 70 was typed, and 100 and two give
    // 102. In the third case the second payer is left untyped and stays P1 from the copy.
    const Case cases[] = {
        {"typed numbers, started from a cleared record",
         0,
         1,
         next_deposit("50", "P1") + next_deposit("60", "P2") + next_deposit("70", "P3"),
         "3",
         "",
         {50, 60, 70}},
        {"proposals taken", 100, 1, next_deposit("", "P1") + next_deposit("", "P2"), "102", "", {100, 101}},
        {"copy of the last deposit", 100, 0, next_deposit("", "P1") + next_deposit("", ""), "102", "P1", {100, 101}},
        {"copy key flips to a copy", 100, 1, Keys{(KeyCode)COPY_KEY} + next_deposit("", "P1"), "101", "P1", {100}},
    };
    for (const Case& c : cases) {
        empty_register_files();
        FORM_FLAGS.MULTI_ADD = 1;
        FORM_FLAGS.BLANK_NEW = c.blank_new;
        // Taken after the case has set its flags. The form may change them while it is open, but
        // the caller must find every byte as it was.
        const FormFlags before = FORM_FLAGS;
        add_deposit(c.keys, c.called_with);
        ASSERT_TRUE(g_screen_taken) << c.what;
        EXPECT_EQ(field_text(ID_ROW, 5), c.proposed) << c.what << "\n" << scr_screen_text(g_last_screen);
        EXPECT_EQ(field_text(PAYEE_ROW, 25), c.payee_shown) << c.what;
        EXPECT_EQ(screen_at(MESSAGE_ROW, MESSAGE_COL, 30), str_center("Add Multiple Records", 30)) << c.what;
        std::string ids;
        // Cuts each row at its first bar to leave the I.D. number. Rows come in I.D. order, so
        // `written` must be listed ascending.
        for (const std::string& e : entries_on_disk()) ids += e.substr(0, e.find('|')) + " ";
        std::string want;
        for (int id : c.written) want += std::to_string(id) + " ";
        EXPECT_EQ(ids, want) << c.what;
        EXPECT_EQ(RECORDS(CATEGORY), (int32_t)c.written.size()) << c.what;
        EXPECT_EQ(mt_count(ADDED_ENTRIES), c.written.size()) << c.what;
        EXPECT_EQ(ACTION, 0) << c.what << ": added entries stay";
        EXPECT_EQ(std::memcmp(&FORM_FLAGS, &before, sizeof before), 0) << c.what;
    }
}

TEST_F(DepositsTest, ShouldShowTheLastDepositAddedAfterEscInMultipleAdd) {
    FORM_FLAGS.MULTI_ADD = 1;
    // The Esc falls on the third form, which holds nothing typed. The buffer must then show
    // deposit 60 again and not that unfinished form.
    add_deposit(next_deposit("50", "P1") + next_deposit("60", "P2") + Keys{ESC_KEY});
    EXPECT_FALSE(g_screen_taken);
    EXPECT_EQ(ACTION, 0);
    EXPECT_EQ(dec_to_long(REG.ID_NO), 60);
    EXPECT_EQ(fs_get(REG.PAYEE), "P2");
}

// The buffer is filled by hand because add_deposit would clear it. BLANK_NEW 1 drops the old
// payer, amount and account, and 0 keeps them; the number 77 is shown either way.
TEST_F(DepositsTest, ShouldStartBlankOrAsACopyOfTheBuffer) {
    for (uint8_t blank_new : {1, 0}) {
        FORM_FLAGS.BLANK_NEW = blank_new;
        CLEAR(REGISTER);
        REG.ID_NO = dec_make(77, 0);
        REG.DATE = 900;
        fs_set(REG.PAYEE, "Old payer");
        REG.DEP_AMOUNT = dec_make(4000, 2);
        REG.ACCT = dec_make(100, 0);
        ACTION = 1;
        run(run_deposit_form, {});
        ASSERT_TRUE(g_screen_taken);
        EXPECT_EQ(field_text(ID_ROW, 5), "77") << "blank_new " << (int)blank_new;
        EXPECT_EQ(field_text(PAYEE_ROW, 25), blank_new ? "" : "Old payer") << "blank_new " << (int)blank_new;
        EXPECT_EQ(field_text(AMOUNT_ROW, 11), blank_new ? "0.00" : "40.00") << "blank_new " << (int)blank_new;
        EXPECT_EQ(field_text(ACCT_ROW, 3), blank_new ? "" : "100") << "blank_new " << (int)blank_new;
        EXPECT_EQ(FORM_FLAGS.BLANK_NEW, blank_new);
    }
}

TEST_F(DepositsTest, ShouldPutTheFormFlagsBackOnEveryExit) {
    const int32_t own = add_entry({20, 600, "Own", 0, 4000, "Main", 100});
    // The copy key flips BLANK_NEW inside the form, so each script has a change to undo. Without
    // it a form that never restored the flags would pass as well.
    const Keys copy{(KeyCode)COPY_KEY};
    struct Case {
        const char* what;
        int16_t request;
        Keys keys;
    };
    const Case cases[] = {
        {"reject key", 1, copy + Keys{REJECT_KEY}},
        {"Esc on the entry point", 1, copy + Keys{ESC_KEY}},
        {"written", 1, copy + typed_deposit("12", "Acme", "5") + Keys{ENTER_KEY}},
        {"changed", 2, copy + Keys{CTRL_ENTER_KEY, ENTER_KEY}},
        {"keys run out", 2, copy},
    };
    for (const Case& c : cases) {
        // Set again for each case, so that flags left wrong by one case do not become the starting
        // point of the next.
        FORM_FLAGS.BLANK_NEW = 1;
        FORM_FLAGS.MULTI_ADD = 0;
        const FormFlags before = FORM_FLAGS;
        if (c.request == 1)
            add_deposit(c.keys);
        else
            edit_entry(own, 2, c.keys);
        EXPECT_EQ(std::memcmp(&FORM_FLAGS, &before, sizeof before), 0) << c.what;
    }
}

TEST_F(DepositsTest, ShouldServeTheMarkWithoutOpeningAWindow) {
    const int32_t recno = add_entry({5, 100, "Dep", 0, 100});
    // Command 1 toggles the mark, 2 clears it and 3 sets it, whatever it was before.
    const struct {
        uint8_t command, mark, want;
    } cases[] = {{1, 0, 1}, {1, 1, 0}, {2, 1, 0}, {2, 0, 0}, {3, 0, 1}, {3, 1, 1}};
    for (const auto& c : cases) {
        GET(REGISTER, recno);
        REG.MARK = c.mark;
        // Set to a value the service must hand back untouched, since it shares ACTION with the
        // form.
        ACTION = 2;
        UPD_DEPOSITS(c.command, REG.MARK, &REG.ID_NO);
        EXPECT_EQ(REG.MARK, c.want) << "command " << (int)c.command << " on mark " << (int)c.mark;
        EXPECT_EQ(ACTION, 2);
        EXPECT_EQ(scr_depth(), 0);
    }
    // The mark is changed in the caller's own variable, which need not be a field of the record,
    // and the I.D. number may be left out.
    uint8_t mark = 0;
    UPD_DEPOSITS(1, mark);
    UPD_DEPOSITS(1, mark);
    EXPECT_EQ(mark, 0) << "toggled twice";
    // The last case left 1 in the buffer. Reading the record again from the reopened file shows 0,
    // so the mark was changed only in memory and saving it is up to the caller.
    reopen(REGISTER);
    GET(REGISTER, recno);
    EXPECT_EQ(REG.MARK, 0) << "the service writes nothing";
}

TEST_F(DepositsTest, ShouldSendACheckToTheCheckRegisterAndWriteNothing) {
    const int32_t check = add_entry({8, 300, "A check", 1500, 0});
    add_line(8, 300, 1500, 250, "OUTFLOW", "A check");
    struct Case {
        int16_t request, returned;  // a delete not done here is not done
    };
    // A change comes back as 0 although nothing was written, while a delete comes back as 3, so
    // the caller does not take the entry for deleted.
    for (const Case& c : {Case{2, 0}, Case{3, 3}}) {
        const int16_t request = c.request;
        // Taken before each request, so the comparison covers both files in full and not just the
        // check's own records.
        const std::string entries = joined(entries_on_disk()), lines = joined(lines_on_disk());
        hl_clear_tones();
        // The notice takes Enter; the check register then closes with Esc,
        // and the form leaves at once, as the check form does.
        edit_entry(check, request, {ENTER_KEY, ESC_KEY});
        EXPECT_FALSE(g_screen_taken) << "request " << request << "\n" << screen_text();
        EXPECT_EQ(ACTION, c.returned) << "request " << request;
        EXPECT_FALSE(hl_tones().empty()) << "request " << request;
        EXPECT_EQ(joined(entries_on_disk()), entries) << "request " << request;
        EXPECT_EQ(joined(lines_on_disk()), lines) << "request " << request;
    }
}

}  // namespace
