// The account, bank, defaults and beginning balance forms.
#include "lists_fixture.h"

namespace {

using Keys = std::vector<KeyCode>;

// Reads the screen kept by the last run. The tests expect g_screen_taken to be true where the keys
// end with a window still open, and false where the keys leave it.
std::string screen_text() { return scr_screen_text(g_last_screen); }

// Finds text on the screen taken; row and column 1-based, 0 when absent.
bool find_on_screen(const std::string& text, int* row, int* col) {
    // Rows are searched from the top and each from its left, so when a text stands on the screen
    // twice the uppermost, then leftmost, place is reported.
    for (int r = 1; r <= 25; r++) {
        std::string line = screen_at(r, 1, 80);
        size_t c = line.find(text);
        if (c != std::string::npos) {
            *row = r;
            *col = (int)c + 1;
            return true;
        }
    }
    // Nothing is stored in row and col on this path, so a caller has to assert the result before
    // it computes a position from them.
    return false;
}

std::string padded(const std::string& s, size_t n) { return str_pad(s, n); }

// ---- the windows without a fixed position, found by their titles ----

TEST_F(ListsTest, ShouldDrawEachFormAtTheRowsAndColumnsOfItsWindow) {
    // The position counts from 1 at the window's own upper left corner, frame included, so it
    // holds wherever the window is drawn.
    struct Text {
        int row, col;
        std::string text;
    };
    // title_row and title_col place the title inside the window, rows and cols are its outer size.
    // The title is what ties the window to the screen.
    struct Case {
        void (*proc)();
        const char* title;
        int title_row, title_col, rows, cols;
        std::vector<Text> texts;
    };
    const std::string added = str_center("Record will be Added", 30);
    // The bank question starts from the default bank, which is why the last case expects Main in
    // its entry field.
    fs_set(CON.BANK, "Main");
    const Case cases[] = {
        // Each list opens its add form at once on an empty file.
        {PAYEE_LIST,
         "Update Payee List",
         2,
         12,
         9,
         39,
         {{3, 6, added}, {5, 4, "Name   :"}, {6, 4, "Address:"}, {7, 4, "CSZ    :"}}},
        {CHART, "Update Chart of Accounts", 2, 7, 8, 36, {{3, 4, added}, {5, 4, "Name:"}, {6, 4, "Acct:"}}},
        {BANK, "Update Bank Accounts", 2, 9, 7, 36, {{3, 4, added}, {4, 4, "Desc:"}, {6, 13, "F1 Key = Help"}}},
        {ENTER_BANK, "Enter Acct Desc", 2, 7, 8, 26, {{4, 4, padded("Main", 20)}, {6, 8, "F2 Key = List"}}},
    };
    for (const Case& c : cases) {
        // ACTION is shared by the forms, so a value left by the case before would change how the
        // next one opens.
        ACTION = 0;
        run(c.proc, {});
        ASSERT_TRUE(g_screen_taken) << c.title;
        int row, col;
        ASSERT_TRUE(find_on_screen(c.title, &row, &col)) << c.title << "\n" << screen_text();
        // Turns the title's place into the window's corner. A title at window row 2, column 12
        // that is found at screen row 6, column 30 gives top 5 and left 19.
        const int top = row - c.title_row + 1, left = col - c.title_col + 1;
        EXPECT_EQ(g_last_screen.cell[top - 1][left - 1].ch, 0xC9) << c.title;
        // cell counts from 0 while top and left count from 1. A window of 9 rows with top 5 ends
        // on screen row 13, which is index 12, or 5 + 9 - 2.
        EXPECT_EQ(g_last_screen.cell[top + c.rows - 2][left + c.cols - 2].ch, 0xBC) << c.title;
        // screen_at takes positions from 1, so just one is subtracted here, for the window row
        // that coincides with top.
        for (const Text& t : c.texts)
            EXPECT_EQ(screen_at(top + t.row - 1, left + t.col - 1, (int)t.text.size()), t.text)
                << c.title << " row " << t.row << " column " << t.col;
    }
}

// ---- chart of accounts form ----

TEST_F(ListsTest, ShouldRefuseDuplicateAccountsInAnyLetterCase) {
    struct Case {
        const char* what;
        Keys keys;
        const char* kept;  // the form still shows what was typed
    };
    // The first two cases add an account, the last two change Food, the first in the list. The
    // number 210 and the name Rent both belong to the other account, and the name clashes whatever
    // its case.
    const Case cases[] = {
        {"new name equal to another in other case", Keys{INS_KEY} + typed("FOOD") + Keys{ENTER_KEY}, "Name:FOOD"},
        {"new number of another account",
         Keys{INS_KEY} + typed("Misc") + Keys{ENTER_KEY} + typed("210") + Keys{ENTER_KEY}, "Acct:210"},
        {"renamed to another account", Keys{ENTER_KEY, CTRL_HOME_KEY} + typed("rent") + Keys{CTRL_ENTER_KEY},
         "Name:rent"},
        {"renumbered to another account", Keys{ENTER_KEY, ENTER_KEY} + typed("210") + Keys{ENTER_KEY}, "Acct:210"},
    };
    for (const Case& c : cases) {
        add_account("Food", 200);
        add_account("Rent", 210);
        // Tones add up over runs. Cleared here, a tone found below must come from this case's
        // refusal.
        hl_clear_tones();
        run(CHART, c.keys);
        ASSERT_TRUE(g_screen_taken) << c.what;
        EXPECT_NE(screen_text().find("Creates Duplicate"), std::string::npos) << c.what << "\n" << screen_text();
        EXPECT_FALSE(hl_tones().empty()) << c.what;
        EXPECT_NE(screen_text().find(c.kept), std::string::npos) << c.what << "\n" << screen_text();
        reopen(ACCOUNTS);
        // The refused form was still open when the keys ended, and the file must hold just the two
        // accounts it began with.
        EXPECT_EQ(accounts_on_disk(), (std::vector<std::string>{"Food|200", "Rent|210"})) << c.what;
        // Creating the file again empties it, so the next case can add the same two accounts
        // without meeting those of this one.
        CLOSE(ACCOUNTS);
        CREATE(ACCOUNTS);
    }
}

// The duplicate check ignores case, so it must leave out the record being changed; otherwise FOOD
// would clash with the account's own old name Food and its spelling could not be corrected.
TEST_F(ListsTest, ShouldAcceptAnAccountRenamedToItsOwnNameInOtherCase) {
    add_account("Food", 200);
    add_account("Rent", 210);
    // Enter opens Food, Ctrl-Enter completes the form from the name field, and Esc closes the
    // chart, so no screen is left to take.
    run(CHART, Keys{ENTER_KEY, CTRL_HOME_KEY} + typed("FOOD") + Keys{CTRL_ENTER_KEY, ESC_KEY});
    EXPECT_FALSE(g_screen_taken) << screen_text();
    reopen(ACCOUNTS);
    EXPECT_EQ(accounts_on_disk(), (std::vector<std::string>{"FOOD|200", "Rent|210"}));
}

TEST_F(ListsTest, ShouldRefuseAccountZeroAndABlankName) {
    // The three ways end at different fields: Enter on the empty number, Ctrl-Enter from the name,
    // and Enter on the empty name. Each must leave the form open with a tone.
    const Keys cases[] = {
        Keys{INS_KEY} + typed("Misc") + Keys{ENTER_KEY, ENTER_KEY},  // number left 0
        Keys{INS_KEY} + typed("Misc") + Keys{CTRL_ENTER_KEY},        // Ctrl-Enter walks to the number
        Keys{INS_KEY, ENTER_KEY},                                    // blank name
    };
    for (const Keys& keys : cases) {
        add_account("Food", 200);
        hl_clear_tones();
        run(CHART, keys);
        ASSERT_TRUE(g_screen_taken);
        EXPECT_NE(screen_text().find("Update Chart of Accounts"), std::string::npos) << screen_text();
        EXPECT_FALSE(hl_tones().empty());
        reopen(ACCOUNTS);
        // Food alone shows that the half-filled record was not written before the refusal.
        EXPECT_EQ(accounts_on_disk(), std::vector<std::string>{"Food|200"});
        CLOSE(ACCOUNTS);
        CREATE(ACCOUNTS);
    }
}

// A blank payee name or bank description is the record's whole key: such a
// record would never be listed and could not be deleted.
TEST_F(ListsTest, ShouldRefuseABlankNameWhereTheNameIsTheKey) {
    // file names the data file that goes with the form, so one loop can count the records of
    // either.
    struct Case {
        const char* what;
        void (*form)();
        DataFile* file;
        Keys keys;
    };
    const Case cases[] = {
        {"payee, Enter", UPD_PAYEE, &PAYEE, {ENTER_KEY}},
        {"payee, Ctrl-Enter", UPD_PAYEE, &PAYEE, {CTRL_ENTER_KEY}},
        {"bank, Enter", UPD_BANKS, &BANKS, {ENTER_KEY}},
        {"bank, Ctrl-Enter", UPD_BANKS, &BANKS, {CTRL_ENTER_KEY}},
    };
    for (const Case& c : cases) {
        // Both record buffers are emptied, so the form opens on a blank name and not on one left
        // from an earlier case.
        CLEAR(PAYEE);
        CLEAR(BANKS);
        hl_clear_tones();
        ACTION = 1;
        run(c.form, c.keys);
        ASSERT_TRUE(g_screen_taken) << c.what;
        EXPECT_FALSE(hl_tones().empty()) << c.what;
        // A form that accepts its record sets ACTION to 0 in the tests below, so the 1 set before
        // the run shows that nothing was accepted.
        EXPECT_EQ(ACTION, 1) << c.what;
        EXPECT_EQ(RECORDS(*c.file), 0) << c.what;
    }
}

TEST_F(ListsTest, ShouldAddAnAccountAndSelectIt) {
    add_account("Food", 200);
    add_account("Rent", 210);
    // The trailing Enter completes the form on its last field, and the keys stop there, so the
    // screen taken is the chart with the new account.
    run(CHART, Keys{INS_KEY} + typed("Misc") + Keys{ENTER_KEY} + typed("300") + Keys{ENTER_KEY});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(str_trim(screen_at(13, 6, 25)), "Misc");
    EXPECT_EQ(attr_at(13, 6), 0x76);  // the bar is on it
    reopen(ACCOUNTS);
    // Misc was added last but is expected between Food and Rent, because the accounts are compared
    // in order of name.
    EXPECT_EQ(accounts_on_disk(), (std::vector<std::string>{"Food|200", "Misc|300", "Rent|210"}));
}

// Lines carry their account's number: an account that lines use can be
// neither deleted nor renumbered (the message says how many lines use it);
// an account no line uses can.
TEST_F(ListsTest, ShouldKeepAnAccountThatLinesUseInTheChartUnderItsNumber) {
    // lines is how many category lines carry account 200 before the keys are played, accounts what
    // the chart must hold afterwards.
    struct Case {
        const char* what;
        int lines;
        Keys keys;
        std::vector<std::string> accounts;
    };
    // The refused cases end without Esc so that the message is still on the screen when it is
    // taken. The accepted ones add an Esc to leave the chart.
    const Case cases[] = {
        {"delete, 2 lines", 2, {DEL_KEY, ENTER_KEY}, {"Food|200"}},
        {"renumber, 2 lines", 2, Keys{ENTER_KEY, ENTER_KEY} + typed("210") + Keys{ENTER_KEY}, {"Food|200"}},
        {"delete, no line", 0, {DEL_KEY, ENTER_KEY, ESC_KEY}, {}},
        {"renumber, no line", 0, Keys{ENTER_KEY, ENTER_KEY} + typed("210") + Keys{ENTER_KEY, ESC_KEY}, {"Food|210"}},
    };
    for (const Case& c : cases) {
        // Both the accounts and the lines of the case before have to go, since the count of lines
        // decides the outcome.
        create_data_files();
        add_account("Food", 200);
        for (int i = 0; i < c.lines; i++) {
            // The link is the number 200 alone. The two lines get the identifiers 7 and 8, which
            // no register entry here needs to have.
            CLEAR(CATEGORY);
            CAT.ID_NO = dec_make(7 + i, 0);
            CAT.ACCT = dec_make(200, 0);
            ADD(CATEGORY);
            ASSERT_EQ(err_code(), 0) << err_text();
        }
        hl_clear_tones();
        run(CHART, c.keys);
        if (c.lines > 0) {
            EXPECT_NE(screen_text().find("Account used by 2 lines"), std::string::npos) << c.what << "\n"
                                                                                        << screen_text();
            EXPECT_FALSE(hl_tones().empty()) << c.what;
        }
        reopen(ACCOUNTS);
        EXPECT_EQ(accounts_on_disk(), c.accounts) << c.what;
        reopen(CATEGORY);
        // The lines themselves must survive in every case: the chart may refuse a change but may
        // not remove lines to make it possible.
        EXPECT_EQ(RECORDS(CATEGORY), c.lines) << c.what;
    }
}

// Rent is the middle of the three names, so picking it shows that the chart opened on the account
// read by its number and not at either end of the list.
TEST_F(ListsTest, ShouldPickAnAccountOpenedOnItsNumber) {
    add_account("Food", 200);
    add_account("Rent", 210);
    add_account("Wages", 100);
    CLEAR(ACCOUNTS);
    ACC.ACCT = dec_make(210, 0);
    GET(ACCOUNTS, ACC_ACCT_KEY);
    // With ACTION 4 Enter takes the account under the bar and returns with ACTION 0, where in the
    // tests above the same key opens the account for change.
    ACTION = 4;
    run(CHART, {ENTER_KEY});
    EXPECT_EQ(ACTION, 0);
    EXPECT_EQ(fs_get(ACC.NAME), "Rent");
    EXPECT_EQ(dec_to_long(ACC.ACCT), 210);
}

// ---- banks ----

TEST_F(ListsTest, ShouldCentreATypedBankDescription) {
    add_bank("First National");
    // The 5 stands for a question not yet answered: it becomes 0 when a bank is accepted and stays
    // 5 when the user leaves or is refused.
    ACTION = 5;
    run(ENTER_BANK, typed("First National") + Keys{ENTER_KEY});
    EXPECT_EQ(ACTION, 0);
    EXPECT_EQ(std::string(fs_view(BANK_NAME)), str_center("First National", 20));
    // The literal also checks the centring itself: 14 characters in a field of 20 leave 6 blanks,
    // 3 on either side.
    EXPECT_EQ(std::string(fs_view(BANK_NAME)), "   First National   ");
}

// The bank question takes a bank typed in other letters as the list spells
// it, and an exact spelling as typed.
TEST_F(ListsTest, ShouldTakeABankTypedInOtherLettersAsTheListSpellsIt) {
    // Two spellings of one name are in the list on purpose. A match in other case must not win
    // over the exact one, or one of the two banks could not be reached by typing.
    add_bank("Harbor Savings");
    add_bank("HARBOR SAVINGS");
    add_bank("First National");
    const std::pair<const char*, const char*> cases[] = {
        {"first national", "First National"},
        {"FIRST NATIONAL", "First National"},
        {"HARBOR SAVINGS", "HARBOR SAVINGS"},
        {"Harbor Savings", "Harbor Savings"},
    };
    for (const auto& [typed_name, want] : cases) {
        // A bank accepted in the last pass left 0 here, which would make the check below pass
        // without a new answer.
        ACTION = 5;
        run(ENTER_BANK, typed(typed_name) + Keys{ENTER_KEY});
        EXPECT_EQ(ACTION, 0) << typed_name;
        EXPECT_EQ(std::string(fs_view(BANK_NAME)), str_center(want, 20)) << typed_name;
    }
}

// A bank the list does not hold is offered to the list; without it, the
// user stays on the question.
TEST_F(ListsTest, ShouldOfferABankNotInTheListToTheList) {
    add_bank("First National");
    struct Case {
        const char* what;
        Keys answer;
        int16_t action;
        std::vector<std::string> banks;
    };
    // The bank list is kept from case to case. The first two must leave it unchanged, so the case
    // that adds Third Bank has to stay last.
    const Case cases[] = {
        {"no answer", {}, 5, {"First National"}},
        {"N", typed("n") + Keys{ESC_KEY, ESC_KEY}, 5, {"First National"}},
        {"Y", typed("y"), 0, {"First National", "Third Bank"}},
    };
    for (const Case& c : cases) {
        ACTION = 5;
        run(ENTER_BANK, typed("Third Bank") + Keys{ENTER_KEY} + c.answer);
        // The question can be read only when the keys stop at it; an answer has already taken it
        // off the screen.
        if (c.answer.empty()) {
            EXPECT_NE(screen_text().find("Add bank Third Bank? Y/N"), std::string::npos) << screen_text();
        }
        EXPECT_EQ(ACTION, c.action) << c.what;
        if (c.action == 0) {
            EXPECT_EQ(std::string(fs_view(BANK_NAME)), str_center("Third Bank", 20));
        }
        reopen(BANKS);
        std::vector<std::string> banks;
        // Names in the file are padded to their width and kept in the order added, so they are
        // trimmed and sorted before they are compared.
        for (const std::string& b : banks_on_disk()) banks.push_back(str_trim(b));
        std::sort(banks.begin(), banks.end());
        EXPECT_EQ(banks, c.banks) << c.what;
    }
}

// A bank renamed in the list is renamed in its entries, their lines, its
// beginning balance, the defaults and the bank in use, after the question;
// N leaves everything as it was. Other banks keep their names.
TEST_F(ListsTest, ShouldRenameABankInEverythingThatNamesItWhenAsked) {
    // Entries, lines, balances and defaults hold the name centred in 20 characters, whereas the
    // bank list holds it as typed, from the left. A rename has to match the one form against the
    // other.
    const std::string harbor = str_center("Harbor Savings", 20), first = str_center("First National", 20);
    const std::string coast = str_center("Coast Savings", 20);
    // becomes is the name expected in every place that held Harbor Savings, centred as those
    // places store it.
    struct Case {
        const char* what;
        Keys answer;
        std::string becomes;
    };
    const Case cases[] = {
        {"N", typed("n") + Keys{ESC_KEY}, harbor},
        {"Y", typed("y"), coast},
    };
    // A name another bank of the list has is refused: the two banks'
    // entries would become one bank's.
    {
        add_bank("First National");
        add_bank("Harbor Savings");
        fs_set(BAN.NAME, "Harbor Savings");
        // The change form works on the record in the buffer, so the bank is read by its key before
        // ACTION 2 asks for a change.
        GET(BANKS, BAN_NAME_KEY);
        ACTION = 2;
        hl_clear_tones();
        run(UPD_BANKS, Keys{CTRL_HOME_KEY} + typed("First National") + Keys{ENTER_KEY});
        EXPECT_NE(screen_text().find("Bank already in the list"), std::string::npos) << screen_text();
        EXPECT_FALSE(hl_tones().empty());
        reopen(BANKS);
        EXPECT_EQ(banks_on_disk().size(), 2u);
        // Record 2 is the bank added second, the one under change. Its old name shows that the
        // refusal came before the write.
        GET(BANKS, 2);
        EXPECT_EQ(str_trim(fs_view(BAN.NAME)), "Harbor Savings");
    }
    for (const Case& c : cases) {
        create_data_files();
        add_bank("First National");
        add_bank("Harbor Savings");
        // Entries 101 and 102 belong to the bank renamed and 103 to the other, which makes the
        // question speak of 2 entries. Each entry gets one line of the same bank.
        for (int id : {101, 102, 103}) {
            CLEAR(REGISTER);
            REG.ID_NO = dec_make(id, 0);
            fs_set(REG.BANK, id == 103 ? first : harbor);
            ADD(REGISTER);
            CLEAR(CATEGORY);
            CAT.ID_NO = dec_make(id, 0);
            fs_set(CAT.BANK, id == 103 ? first : harbor);
            ADD(CATEGORY);
        }
        CLEAR(BEG_BAL);
        fs_set(BEG.BANK, harbor);
        // The amount is in hundredths: 100000 with 2 decimals is the 1000.00 expected below.
        BEG.BEG_BAL = dec_make(100000, 2);
        ADD(BEG_BAL);
        CLEAR(CONTROL);
        fs_set(CON.BANK, harbor);
        ADD(CONTROL);
        ASSERT_EQ(err_code(), 0) << err_text();
        fs_set(BANK_NAME, harbor);
        const Keys rename = Keys{CTRL_HOME_KEY} + typed("Coast Savings") + Keys{ENTER_KEY};
        // The form is run twice. The first run stops at the question so that its text can be read,
        // the second answers it. An unanswered question must change nothing, or the second run
        // would not find Harbor Savings by its key.
        for (const Keys& keys : {rename, rename + c.answer}) {
            // The first run typed Coast Savings into this buffer, so the old name has to be set
            // and the record read again.
            fs_set(BAN.NAME, "Harbor Savings");
            GET(BANKS, BAN_NAME_KEY);
            ACTION = 2;
            run(UPD_BANKS, keys);
            // Both answers hold at least one key, so equal lengths mark the run without an answer.
            if (keys.size() == rename.size()) {
                EXPECT_NE(screen_text().find("Rename in 2 entries?"), std::string::npos) << screen_text();
            }
        }
        for (DataFile* f : {&REGISTER, &CATEGORY, &BEG_BAL, &CONTROL, &BANKS}) reopen(*f);
        // becomes is centred while the list is compared trimmed. For Y both sides sort to Coast
        // Savings, First National.
        std::vector<std::string> banks, want = {"First National", str_trim(c.becomes)};
        for (const std::string& b : banks_on_disk()) banks.push_back(str_trim(b));
        std::sort(banks.begin(), banks.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(banks, want) << c.what;
        // Records were added in the order 101, 102, 103, so record 3 is the other bank's and must
        // keep its name in both files.
        for (int32_t r = 1; r <= 3; r++) {
            GET(REGISTER, r);
            EXPECT_EQ(std::string(fs_view(REG.BANK)), r == 3 ? first : c.becomes) << c.what << " entry " << r;
            GET(CATEGORY, r);
            EXPECT_EQ(std::string(fs_view(CAT.BANK)), r == 3 ? first : c.becomes) << c.what << " line " << r;
        }
        // The name needs no padding here because becomes already fills the 20 characters.
        EXPECT_EQ(balances_on_disk(), std::vector<std::string>{c.becomes + "|1000.00"}) << c.what;
        GET(CONTROL, 1);
        EXPECT_EQ(std::string(fs_view(CON.BANK)), c.becomes) << c.what;
        EXPECT_EQ(std::string(fs_view(BANK_NAME)), c.becomes) << c.what;
    }
}

TEST_F(ListsTest, ShouldKeepTheDefaultBankWhenLeftWithoutEnteringOne) {
    add_bank("Alpha");
    struct Case {
        const char* what;
        Keys keys;
    };
    // The user types Other and then leaves in three ways. Closing the list opened by F2 without a
    // choice must not count as entering a bank either.
    const Case cases[] = {
        {"Esc", typed("Other") + Keys{ESC_KEY, ESC_KEY}},
        {"Esc after F2 picked nothing", typed("Other") + Keys{F2_KEY, ESC_KEY, ESC_KEY}},
        {"REJECT_KEY after F2 picked nothing", typed("Other") + Keys{F2_KEY, ESC_KEY, REJECT_KEY}},
    };
    for (const Case& c : cases) {
        fs_set(CON.BANK, "Savings");
        ACTION = 5;
        run(ENTER_BANK, c.keys);
        EXPECT_FALSE(g_screen_taken) << c.what;
        EXPECT_EQ(ACTION, 5) << c.what;
        // The default takes the place of the text typed, so the bank in use is neither Other nor
        // what the case before left.
        EXPECT_EQ(fs_get(BANK_NAME), "Savings") << c.what;
    }
}

TEST_F(ListsTest, ShouldRefuseABlankBankDescription) {
    ACTION = 5;
    // No default bank is set in this test, so Enter meets an empty field and the question must
    // stay open.
    run(ENTER_BANK, {ENTER_KEY});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_FALSE(hl_tones().empty());
    EXPECT_EQ(ACTION, 5);
}

TEST_F(ListsTest, ShouldPickABankWithF2) {
    add_bank("Alpha");
    add_bank("Beta");
    add_bank("Beta");  // both are listed
    run(ENTER_BANK, typed("B") + Keys{F2_KEY});
    ASSERT_TRUE(g_screen_taken);
    int row, col;
    ASSERT_TRUE(find_on_screen("List of Accounts", &row, &col)) << screen_text();
    // Window layout: title at window (2, 6), entries from window row 4, column 4.
    EXPECT_EQ(g_last_screen.cell[row - 2][col - 6].ch, 0xC9);
    // The steps of 25 columns and 14 rows from the first corner make a window of 26 by 15.
    EXPECT_EQ(g_last_screen.cell[row - 2][col - 6 + 25].ch, 0xBB);
    EXPECT_EQ(g_last_screen.cell[row - 2 + 14][col - 6].ch, 0xC8);
    // Window row 4 is three below the top edge, row - 1, which gives row + 2. Column 4 becomes col
    // - 2 in the same way.
    EXPECT_EQ(str_trim(screen_at(row + 2, col - 2, 20)), "Alpha");
    EXPECT_EQ(str_trim(screen_at(row + 3, col - 2, 20)), "Beta");
    EXPECT_EQ(str_trim(screen_at(row + 4, col - 2, 20)), "Beta");
    EXPECT_EQ(screen_at(row + 11, col - 3, 18), "Ins=Add Enter=Edit");
    EXPECT_EQ(screen_at(row + 12, col - 3, 18), "Del=Delete F1=Help");

    // The B typed before F2 decides where the bar starts: Alpha is listed first, yet Enter ends
    // with Beta.
    run(ENTER_BANK, typed("B") + Keys{F2_KEY, ENTER_KEY, ENTER_KEY});
    EXPECT_EQ(ACTION, 0);
    EXPECT_EQ(std::string(fs_view(BANK_NAME)), str_center("Beta", 20));
}

TEST_F(ListsTest, ShouldResetTheBankNameBeforeAddingABank) {
    fs_set(CON.BANK, "Main");
    fs_set(BANK_NAME, "Other");
    run(BANK, Keys{} + typed("Savings") + Keys{ENTER_KEY, ESC_KEY});  // empty file: the add form opens
    // The default bank replaces Other, and the bank just added does not become the bank in use.
    EXPECT_EQ(fs_get(BANK_NAME), "Main");
    reopen(BANKS);
    // The list keeps the name from the left, padded to 20, unlike the centred name of the bank
    // question.
    EXPECT_EQ(banks_on_disk(), std::vector<std::string>{padded("Savings", 20)});
}

// ---- defaults ----

TEST_F(ListsTest, ShouldSaveTheDefaultsCentredAndShowThemAgain) {
    ACTION = 0;
    // The first of the last three Enters ends the period, the other two pass the start and end
    // dates as proposed.
    run(DEFAULT, typed("Main") + Keys{ENTER_KEY} + typed("Jane Doe") + Keys{ENTER_KEY} + typed("Year 2024") +
                     Keys{ENTER_KEY, ENTER_KEY, ENTER_KEY});
    EXPECT_EQ(ACTION, 0);
    reopen(CONTROL);
    EXPECT_EQ(RECORDS(CONTROL), 1);
    // The buffer still holds what the form typed. Clearing it makes sure that the values compared
    // come from the file.
    CLEAR(CONTROL);
    GET(CONTROL, 1);
    ASSERT_EQ(err_code(), 0) << err_text();
    EXPECT_EQ(std::string(fs_view(CON.BANK)), str_center("Main", 20));
    EXPECT_EQ(std::string(fs_view(CON.NAME)), str_center("Jane Doe", 25));
    EXPECT_EQ(std::string(fs_view(CON.PERIOD)), str_center("Year 2024", 35));

    // Emptied again, so the form can show these values only if it reads the saved record itself.
    CLEAR(CONTROL);
    run(DEFAULT, {});
    ASSERT_TRUE(g_screen_taken);
    int row, col;
    ASSERT_TRUE(find_on_screen("Set Default Values", &row, &col)) << screen_text();
    const int top = row - 1, left = col - 14;  // title at window (2, 15)
    EXPECT_EQ(screen_at(top + 3, left + 3, 10), "Bank Acct:");
    EXPECT_EQ(screen_at(top + 3, left + 13, 20), str_center("Main", 20));
    EXPECT_EQ(screen_at(top + 4, left + 8, 25), str_center("Jane Doe", 25));
    EXPECT_EQ(screen_at(top + 5, left + 10, 35), str_center("Year 2024", 35));
    EXPECT_EQ(screen_at(top + 6, left + 3, 11), "Start Date:");
    EXPECT_EQ(screen_at(top + 6, left + 25, 9), "End Date:");

    // Changing it rewrites record 1.
    run(DEFAULT, Keys{ENTER_KEY, CTRL_HOME_KEY} + typed("Acme") + Keys{CTRL_ENTER_KEY});
    reopen(CONTROL);
    // Still one record: saving the defaults a second time must change the record and not add
    // another.
    EXPECT_EQ(RECORDS(CONTROL), 1);
    GET(CONTROL, 1);
    EXPECT_EQ(std::string(fs_view(CON.NAME)), str_center("Acme", 25));
    EXPECT_EQ(std::string(fs_view(CON.BANK)), str_center("Main", 20));
}

TEST_F(ListsTest, ShouldShowTheBankListOnF2WithoutFillingTheDefaults) {
    add_bank("Alpha");
    run(DEFAULT, {F2_KEY});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_NE(screen_text().find("List of Accounts"), std::string::npos);
    // In this form the list serves to look and edit: Enter opens Alpha for change, and closing
    // everything leaves the default bank empty and no record written.
    run(DEFAULT, {F2_KEY, ENTER_KEY /* edit form of Alpha */, ESC_KEY, ESC_KEY, ESC_KEY});
    EXPECT_EQ(fs_get(CON.BANK), "");
    reopen(CONTROL);
    EXPECT_EQ(RECORDS(CONTROL), 0);
}

// ---- beginning balance ----

TEST_F(ListsTest, ShouldFindTheLastBalanceOfTheBankInKeyOrder) {
    // For Main the last balance added is 200.00 but the last in key order is 900.00, so the two
    // readings of "last" give different answers.
    add_balance("Main", 10000);
    add_balance("Other", 500000);
    add_balance("Main", 90000);
    add_balance("Main", 20000);
    struct Case {
        const char* bank;
        const char* want;
    };
    // A bank without a balance gives 0.00, and Other shows that a larger amount of another bank is
    // not taken.
    for (const Case& c : {Case{"Main", "900.00"}, Case{"Other", "5000.00"}, Case{"None", "0.00"}}) {
        // The bank is passed as a fixed field of 20 characters, the width the names have in the
        // files, so it is filled by fs_set and not as a C string.
        char bank[20];
        fs_set(bank, c.bank);
        EXPECT_EQ(dec_to_text(lst_beginning_balance(bank)), c.want) << c.bank;
    }
}

TEST_F(ListsTest, ShouldReplaceTheBanksBalancesWithTheOneTyped) {
    // Two balances of Main, 500.00 and 700.00, must both go. The one in force is the last in key
    // order, so a 700.00 left behind would hide the 300.00 typed. The 1.00 of Other must stay.
    add_balance("Main", 50000);
    add_balance("Main", 70000);
    add_balance("Other", 100);
    fs_set(BANK_NAME, "Main");
    // The form flags are global. The copy taken here is compared byte for byte afterwards, so the
    // form has to put back whatever it changes while it runs.
    const FormFlags before = FORM_FLAGS;
    ACTION = 7;
    // A lower balance than the earlier ones; multiple add keeps the form open.
    run(SETUP, typed("300") + Keys{ENTER_KEY});
    ASSERT_TRUE(g_screen_taken);
    // ACTION is already 0 although the form is still open, because one balance has been saved.
    EXPECT_EQ(ACTION, 0);
    EXPECT_EQ(std::memcmp(&before, &FORM_FLAGS, sizeof before), 0);
    int row, col;
    ASSERT_TRUE(find_on_screen("Current Balance", &row, &col)) << screen_text();
    EXPECT_EQ(str_trim(screen_at(row, col + 19, 11)), "300.00") << screen_text();
    EXPECT_EQ(screen_at(row - 2, col + 5, 20), padded("Main", 20));
    EXPECT_EQ(screen_at(row, col + 17, 1), ":");
    EXPECT_EQ(screen_at(row + 1, col, 11), "New Balance");
    reopen(BEG_BAL);
    EXPECT_EQ(balances_on_disk(),
              (std::vector<std::string>{padded("Main", 20) + "|300.00", padded("Other", 20) + "|1.00"}));
    EXPECT_EQ(dec_to_text(lst_beginning_balance(BANK_NAME)), "300.00");
}

// After a save the form starts again; an Enter on it, as natural after
// typing a value, must not replace the balance just typed.
TEST_F(ListsTest, ShouldReplaceABalanceOnlyWithOneTheUserTyped) {
    add_balance("Main", 50000);
    fs_set(BANK_NAME, "Main");
    // The first Enter saves 300.00 and starts the form again; the other two pass over it without
    // typing.
    run(SETUP, typed("300") + Keys{ENTER_KEY, ENTER_KEY, ENTER_KEY});
    ASSERT_TRUE(g_screen_taken);
    int row, col;
    ASSERT_TRUE(find_on_screen("New Balance", &row, &col)) << screen_text();
    EXPECT_EQ(str_trim(screen_at(row, col + 19, 11)), "300.00") << screen_text();
    reopen(BEG_BAL);
    EXPECT_EQ(balances_on_disk(), std::vector<std::string>{padded("Main", 20) + "|300.00"});
}

// A look at the balance form writes nothing: the 0.00 it shows for the new
// balance is not a value the user typed, whichever key completes the form.
TEST_F(ListsTest, ShouldKeepTheBalanceWhenTheFormIsOnlyLookedAt) {
    // The keys complete the form by Enter, by Ctrl-Enter, by both, and by Enter often enough to go
    // through it more than once.
    const Keys looks[] = {
        {ENTER_KEY, ENTER_KEY},
        {CTRL_ENTER_KEY},
        {ENTER_KEY, CTRL_ENTER_KEY},
        {ENTER_KEY, ENTER_KEY, ENTER_KEY, ENTER_KEY},
    };
    for (const Keys& keys : looks) {
        reopen(BEG_BAL);
        fs_set(BANK_NAME, "Main");
        // The balance is added in the first pass only. Later passes use what the earlier ones
        // left, so one that replaced it would show in its own check.
        if (balances_on_disk().empty()) add_balance("Main", 100000);
        run(SETUP, keys);
        ASSERT_TRUE(g_screen_taken);
        reopen(BEG_BAL);
        EXPECT_EQ(balances_on_disk(), std::vector<std::string>{padded("Main", 20) + "|1000.00"})
            << keys.size() << " keys";
    }
    // A 0.00 typed is a value like any other.
    run(SETUP, typed("0") + Keys{ENTER_KEY});
    reopen(BEG_BAL);
    // What counts is that the user typed, not the value: this 0.00 replaces the 1000.00, while the
    // untouched 0.00 above replaced nothing.
    EXPECT_EQ(balances_on_disk(), std::vector<std::string>{padded("Main", 20) + "|0.00"});
}

TEST_F(ListsTest, ShouldShowZeroAndAddNothingWhenTheBalanceFormIsLeft) {
    fs_set(BANK_NAME, "Main");
    // A statement balance of 123.45 is left over on purpose, so the 0.00 expected below can come
    // only from the form clearing it.
    BANK_BALANCE = dec_make(12345, 2);
    ACTION = 7;
    run(SETUP, {});
    ASSERT_TRUE(g_screen_taken);
    int row, col;
    ASSERT_TRUE(find_on_screen("Current Balance", &row, &col)) << screen_text();
    EXPECT_EQ(str_trim(screen_at(row, col + 19, 11)), "0.00");
    // The new balance starts cleared, and so does the statement balance.
    EXPECT_EQ(str_trim(screen_at(row + 1, col + 19, 11)), "0.00");
    EXPECT_TRUE(dec_is_zero(BANK_BALANCE));
    // Opening the form is not enough to change ACTION; with nothing saved the caller gets its 7
    // back.
    EXPECT_EQ(ACTION, 7);
    reopen(BEG_BAL);
    EXPECT_TRUE(balances_on_disk().empty());
}

TEST_F(ListsTest, ShouldAddOneBalanceWithoutMultipleAdd) {
    fs_set(BANK_NAME, "Main");
    // Without multiple add the form closes after its first save, so the keys need no Esc and no
    // screen is taken.
    FORM_FLAGS.MULTI_ADD = 0;
    run(SETUP, typed("1250") + Keys{CTRL_ENTER_KEY});
    EXPECT_FALSE(g_screen_taken);
    EXPECT_EQ(ACTION, 0);
    // The same global is the reconciliation's statement balance.
    EXPECT_EQ(dec_to_text(BANK_BALANCE), "1250.00");
    reopen(BEG_BAL);
    EXPECT_EQ(balances_on_disk(), std::vector<std::string>{padded("Main", 20) + "|1250.00"});
}

TEST_F(ListsTest, ShouldLeaveTheBalanceFormAsTheCheckFormDoes) {
    struct Case {
        const char* what;
        Keys keys;
        int16_t action;         // on return
        const char* on_disk;    // balance recorded, "" for none
        const char* statement;  // BANK_BALANCE on return
    };
    // What was saved decides the result, not the key that leaves the form: before a save ACTION
    // stays 7 and the balance is 0.00, after one they are 0 and 300.00.
    const Case cases[] = {
        {"REJECT_KEY before any add", typed("300") + Keys{REJECT_KEY}, 7, "", "0.00"},
        // The restarted form shows the balance just saved, the one in force.
        {"REJECT_KEY after an add", typed("300") + Keys{ENTER_KEY, REJECT_KEY}, 0, "300.00", "300.00"},
        // Ctrl-C: the next balance starts from the one just typed.
        {"Esc after an add with the copy flag flipped",
         Keys{(KeyCode)COPY_KEY} + typed("300") + Keys{ENTER_KEY, ESC_KEY}, 0, "300.00", "300.00"},
    };
    for (const Case& c : cases) {
        CLOSE(BEG_BAL);
        CREATE(BEG_BAL);
        fs_set(BANK_NAME, "Main");
        // The 123.45 differs from the results expected, so a form that left the global alone would
        // be noticed in each case.
        BANK_BALANCE = dec_make(12345, 2);
        const FormFlags before = FORM_FLAGS;
        ACTION = 7;
        run(SETUP, c.keys);
        EXPECT_FALSE(g_screen_taken) << c.what << "\n" << screen_text();
        EXPECT_EQ(ACTION, c.action) << c.what;
        // The last case flips the copy flag while the form is open, and that change must end with
        // the form.
        EXPECT_EQ(std::memcmp(&before, &FORM_FLAGS, sizeof before), 0) << c.what;
        EXPECT_EQ(dec_to_text(BANK_BALANCE), c.statement) << c.what;
        reopen(BEG_BAL);
        // An empty on_disk stands for no record at all, which is not the same as a record of 0.00.
        const std::vector<std::string> want =
            *c.on_disk ? std::vector<std::string>{padded("Main", 20) + "|" + c.on_disk} : std::vector<std::string>{};
        EXPECT_EQ(balances_on_disk(), want) << c.what;
    }
}

}  // namespace
