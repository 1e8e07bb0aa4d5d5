// The check form: mark service, layout, the field checks, the duplicate
// I.D. test, multiple add, deletes with their lines, the payee picker and
// the wrong-mode notice.
#include "checks_fixture.h"

#include <cstring>

namespace checks_test {
namespace {

// Drives the check form with key lists and compares the captured screen, the tones and the records
// read back from disk. ACTION selects the work: 1 adds, 2 changes, 3 deletes. It comes back as 0
// once the work is done and keeps its value while the form is still open or a delete is left
// unconfirmed. REG carries the entry in and out, so a test loads or clears it before each run, and
// the files are reopened before their contents are listed.
int32_t old_date() { return date_from_ymd(2024, 1, 2); }

// Keys that pass the allocation window of a check that already has lines.
const Keys PASS_LINES = {ESC_KEY};

TEST_F(ChecksTest, ShouldToggleClearAndSetTheMarkWithoutAWindow) {
    struct Case {
        std::vector<uint8_t> commands;
        uint8_t start, expect;
    };
    // Command 1 toggles, 2 clears and 3 sets, whatever the start value. Two toggles cancel out: 0
    // becomes 1 and then 0 again.
    const Case cases[] = {
        {{1}, 0, 1}, {{1}, 1, 0}, {{1, 1}, 0, 0}, {{1, 1}, 1, 1}, {{2}, 1, 0}, {{2}, 0, 0}, {{3}, 0, 1}, {{3}, 1, 1},
    };
    for (const Case& c : cases) {
        scr_reset();
        hl_install();
        uint8_t mark = c.start;
        // The mark is changed in the caller's variable. A nonzero command does its work without
        // opening the form, which check_form asks for with 0.
        for (uint8_t cmd : c.commands) UPD_CHECKS(cmd, mark, &REG.ID_NO);
        EXPECT_EQ(mark, c.expect) << "start " << (int)c.start << " commands " << c.commands.size() << "x"
                                  << (int)c.commands[0];
        EXPECT_EQ(scr_depth(), 0);
    }
    EXPECT_EQ(RECORDS(REGISTER), 0);
}

TEST_F(ChecksTest, ShouldDrawTheFormAtItsRowsAndColumnsWithItsShadow) {
    ACTION = 1;
    run(check_form, {});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(screen_at(9, 36, 9), "C H E C K");
    EXPECT_EQ(screen_at(11, 30, 20), bank);
    EXPECT_EQ(screen_at(12, 13, 12), "   I.D. No: ");
    EXPECT_EQ(screen_at(12, 29, 11), "     Date: ");
    EXPECT_EQ(screen_at(12, 48, 6), "    $ ");
    EXPECT_EQ(screen_at(14, 13, 14), "   Pay to the ");
    EXPECT_EQ(screen_at(15, 13, 14), "   Order of:  ");
    EXPECT_EQ(screen_at(18, 13, 8), "   Memo:");
    EXPECT_EQ(str_trim(screen_at(10, 25, 30)), "Record will be Added");
    // Box corners are code page 437 bytes above 0x7F. The cast matters because a signed char would
    // become a negative int and never equal 0xDA.
    EXPECT_EQ((uint8_t)screen_at(8, 12, 1)[0], 0xDA);
    EXPECT_EQ((uint8_t)screen_at(19, 66, 1)[0], 0xD9);
    EXPECT_EQ((uint8_t)screen_at(13, 27, 1)[0], 0xDA);
    EXPECT_EQ((uint8_t)screen_at(17, 55, 1)[0], 0xD9);
    for (int row = 9; row <= 19; row++) EXPECT_EQ(screen_at(row, 68, 2), "\xB1\xB1") << "row " << row;
    // The bottom shadow covers columns 14 to 69 (14 + 56 - 1), so it ends under the right-hand
    // shadow in columns 68 and 69. Column 13 must stay blank, since the shadow is offset from the
    // form.
    EXPECT_EQ(screen_at(20, 14, 56), std::string(56, '\xB1'));
    EXPECT_EQ(screen_at(20, 13, 1), " ");
    // The cell array counts from 0 while screen_at counts from 1, so cell [11][24] is row 12,
    // column 25, where the I.D. field starts.
    EXPECT_EQ(g_screen.cell[11][24].attr, 0x4F) << "the I.D. field is being edited";
}

// A new check typed in full: its line, its amount from the line, its bank,
// and the record number handed back to the browse.
TEST_F(ChecksTest, ShouldAddACheckWithItsAllocationLine) {
    add_account("Food", 200);
    ACTION = 1;
    REG.ID_NO = dec_make(0, 0);
    const Keys keys = typed("101") + Keys{ENTER_KEY, ENTER_KEY} +       // I.D., date
                      Keys{ENTER_KEY} + typed("t") + Keys{ENTER_KEY} +  // chart pick, tax flag
                      typed("10.5") + Keys{ENTER_KEY, ESC_KEY} +        // amount; leave the lines
                      typed("Acme") + Keys{ENTER_KEY} + typed("1 Main St") + Keys{ENTER_KEY, ENTER_KEY} +
                      typed("Rent") + Keys{ENTER_KEY};
    run(check_form, keys);
    EXPECT_FALSE(g_screen_taken) << screen_text();
    EXPECT_EQ(ACTION, 0);
    reopen(REGISTER);
    reopen(CATEGORY);
    const std::string today = std::to_string(date_today());
    EXPECT_EQ(entries_on_disk(),
              std::vector<std::string>{"101|" + today + "|Acme|1 Main St|Rent|10.50|" + str_trim_right(bank)});
    EXPECT_EQ(lines_on_disk(), std::vector<std::string>{"101|10.50|200|OUTFLOW|T|Acme|" + str_trim_right(bank)});
    GET(CATEGORY, 1);
    EXPECT_EQ(CAT.DATE, date_today());
    // The browse learns of new checks through ADDED_ENTRIES, which holds record numbers, not I.D.
    // numbers: check 101 is record 1 here.
    ASSERT_EQ(mt_count(ADDED_ENTRIES), 1u);
    EXPECT_EQ(mt_get(ADDED_ENTRIES, 1)->RECNO, 1);
}

TEST_F(ChecksTest, ShouldRefuseADuplicateIdKeepingWhatWasTyped) {
    add_entry({101, old_date(), "Acme", 1000});
    add_entry({102, old_date(), "Bolt", 2000});
    add_line({101, 1000, 200, ""});
    struct Case {
        const char* what;
        int16_t action;
        int start_id;  // the entry the form starts on (0: a new check)
        Keys keys;
        std::string kept;  // the typed payee still on the form
    };
    // In the second case the payee is changed to Zed before the number. Enter then moves on to the
    // street, and three Ups go back over payee and date to the I.D. field, where 102 is refused.
    const Case cases[] = {
        {"new check with the number of another", 1, 0, typed("102") + Keys{ENTER_KEY}, ""},
        {"changed to the number of another", 2, 101,
         Keys{ENTER_KEY, ENTER_KEY} + PASS_LINES + Keys{CTRL_HOME_KEY} + typed("Zed") +
             Keys{ENTER_KEY, UP_KEY, UP_KEY, UP_KEY} + typed("102") + Keys{ENTER_KEY},
         "Zed"},
    };
    for (const Case& c : cases) {
        if (c.start_id != 0) {
            // The key field must be filled before GET, because the entry is looked up by that
            // key's value.
            REG.ID_NO = dec_make(c.start_id, 0);
            GET(REGISTER, REG_ID_NO_KEY);
        } else {
            CLEAR(REGISTER);
        }
        hl_clear_tones();
        ACTION = c.action;
        run(check_form, c.keys);
        ASSERT_TRUE(g_screen_taken) << c.what;
        EXPECT_EQ(str_trim(screen_at(10, 25, 30)), "Creates Duplicate") << c.what << "\n" << screen_text();
        EXPECT_EQ(str_trim(screen_at(12, 25, 4)), "102") << c.what;
        EXPECT_EQ(str_trim(screen_at(14, 29, 25)), c.kept) << c.what;
        EXPECT_FALSE(hl_tones().empty()) << c.what;
        EXPECT_EQ(ACTION, c.action) << c.what;
        reopen(REGISTER);
        EXPECT_EQ(entries_on_disk().size(), 2u) << c.what;
        // The first entry in I.D. order is 101. It must still read Acme, which shows that the
        // typed Zed never reached the disk.
        SET(REG_ID_NO_KEY);
        NEXT(REGISTER);
        EXPECT_EQ(fs_get(REG.PAYEE), "Acme") << c.what;
    }
}

// Changing a check keeps its own number and its date; adding resets the
// date to today on leaving the I.D. field, even over a typed date.
TEST_F(ChecksTest, ShouldResetTheDateOnlyWhenAdding) {
    const int32_t recno = add_entry({101, old_date(), "Acme", 1000});
    // With a line already stored for 101 the allocation window opens on its list, and the single
    // Esc of PASS_LINES leaves it.
    add_line({101, 1000, 200, ""});
    GET(REGISTER, recno);
    ACTION = 2;
    run(check_form, Keys{ENTER_KEY, ENTER_KEY} + PASS_LINES + Keys{CTRL_ENTER_KEY});
    EXPECT_EQ(ACTION, 0) << screen_text();
    reopen(REGISTER);
    GET(REGISTER, recno);
    EXPECT_EQ(REG.DATE, old_date());
    EXPECT_EQ(dec_to_long(REG.ID_NO), 101);

    // A copy of the entry (BLANK_NEW 0) typed with a date, then back to the
    // I.D. field and on: the date is today's again.
    add_line({105, 500, 200, ""});
    // Loads the values to be copied. BLANK_NEW 0 makes the add start from them instead of from a
    // blank form, so the payee is still Acme at the end.
    GET(REGISTER, recno);
    FORM_FLAGS.BLANK_NEW = 0;
    ACTION = 1;
    run(check_form, Keys{CTRL_HOME_KEY} + typed("105") + Keys{ENTER_KEY} + typed("030424") + Keys{ENTER_KEY} +
                        PASS_LINES + Keys{UP_KEY, UP_KEY, ENTER_KEY});
    ASSERT_TRUE(g_screen_taken);
    // Nothing was saved, so this reads the record the form is editing. The two Ups went from payee
    // over date to the I.D. field, and the last Enter left that field again.
    EXPECT_EQ(REG.DATE, date_today());
    EXPECT_EQ(fs_get(REG.PAYEE), "Acme") << "the copy keeps the entry's values";
}

TEST_F(ChecksTest, ShouldRefuseMissingValuesAndWriteNothing) {
    // Stored once for all cases, so that those typing 101 find a line and get through the
    // allocation window with one Esc.
    add_line({101, 1000, 200, ""});
    struct Case {
        const char* what;
        Keys keys;
        int stays_row, stays_col, width;  // the field the text typed after the refusal lands in
    };
    const Case cases[] = {
        {"I.D. 0 with Enter", Keys{ENTER_KEY}, 12, 25, 4},
        {"I.D. 0 with Ctrl-Enter", Keys{CTRL_ENTER_KEY}, 12, 25, 4},
        {"blank payee", typed("101") + Keys{ENTER_KEY, ENTER_KEY} + PASS_LINES + Keys{ENTER_KEY}, 14, 29, 25},
        {"blank memo in a Ctrl-Enter walk",
         typed("101") + Keys{ENTER_KEY, ENTER_KEY} + PASS_LINES + typed("Acme") + Keys{CTRL_ENTER_KEY}, 18, 21, 25},
    };
    for (const Case& c : cases) {
        CLEAR(REGISTER);
        hl_clear_tones();
        ACTION = 1;
        // The extra 9 shows where the cursor stayed after the refusal: it appears in whichever
        // field is being edited. No other text typed in these cases contains a 9.
        run(check_form, c.keys + typed("9"));
        ASSERT_TRUE(g_screen_taken) << c.what;
        EXPECT_FALSE(hl_tones().empty()) << c.what;
        EXPECT_EQ(ACTION, 1) << c.what;
        EXPECT_EQ(RECORDS(REGISTER), 0) << c.what;
        EXPECT_NE(screen_at(c.stays_row, c.stays_col, c.width).find('9'), std::string::npos) << c.what << "\n"
                                                                                             << screen_text();
    }
}

// Ctrl-Enter on the I.D. field runs the allocation window again before the
// remaining checks.
TEST_F(ChecksTest, ShouldRunTheAllocationWindowInACtrlEnterWalk) {
    const int32_t recno = add_entry({101, old_date(), "Acme", 1000});
    add_line({101, 1000, 200, ""});
    GET(REGISTER, recno);
    ACTION = 2;
    // No Esc follows, so input ends inside the allocation window if the walk opens it, and its
    // title is on the captured screen.
    run(check_form, Keys{CTRL_ENTER_KEY});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_TRUE(on_screen("Check Allocation Form")) << screen_text();
}

// One call of the form in multiple add. The number proposed next is called_with plus the checks
// added so far, so three checks give 3 from 0 and 43 from 40.
struct MultiCase {
    const char* what;
    int called_with;  // REG:ID_NO when the browse calls the form
    uint8_t blank_new;
};

TEST_F(ChecksTest, ShouldProposeTheCalledNumberPlusTheChecksAddedInMultipleAdd) {
    const MultiCase cases[] = {
        {"from a cleared record", 0, 1},
        {"from number 40", 40, 1},
        {"as copies", 40, 0},
    };
    for (const MultiCase& c : cases) {
        // Each number gets a 1.00 line beforehand, so the allocation window opens on a list and
        // PASS_LINES is enough to leave it.
        for (int id : {50, 60, 70}) add_line({id, 100, 200, ""});
        CLEAR(REGISTER);
        // Seed values tell the two modes apart: a blank new form must drop them, while a copy must
        // still show Seed as payee.
        fs_set(REG.PAYEE, "Seed");
        fs_set(REG.REFERENCE, "seed memo");
        REG.ID_NO = dec_make(c.called_with, 0);
        FORM_FLAGS.MULTI_ADD = 1;
        FORM_FLAGS.BLANK_NEW = c.blank_new;
        // Emptied on each pass, so the count of 3 below covers this case alone.
        mt_free(ADDED_ENTRIES);
        ACTION = 1;
        Keys keys;
        for (const char* id : {"50", "60", "70"}) {
            keys = keys + Keys{CTRL_HOME_KEY} + typed(id) + Keys{ENTER_KEY, ENTER_KEY} + PASS_LINES;
            // Only a blank form needs payee and memo typed. A copy already has both, and
            // Ctrl-Enter can save it from the payee field.
            if (c.blank_new == 1) keys = keys + typed("Payee") + Keys{ENTER_KEY, ENTER_KEY, ENTER_KEY} + typed("m");
            keys = keys + Keys{CTRL_ENTER_KEY};
        }
        run(check_form, keys);
        ASSERT_TRUE(g_screen_taken) << c.what;
        // The typed numbers 50, 60 and 70 do not influence the proposal: after 70 it is 43, not
        // 71, when the form was called on 40.
        EXPECT_EQ(str_trim(screen_at(12, 25, 4)), std::to_string(c.called_with + 3)) << c.what << "\n" << screen_text();
        EXPECT_EQ(str_trim(screen_at(14, 29, 25)), c.blank_new ? "" : "Seed") << c.what;
        EXPECT_EQ(mt_count(ADDED_ENTRIES), 3u) << c.what;
        reopen(REGISTER);
        EXPECT_EQ(entries_on_disk().size(), 3u) << c.what;
        // CREATE leaves the files empty, so the next case can add the same numbers without meeting
        // duplicates.
        CLOSE(REGISTER);
        CREATE(REGISTER);
        CLOSE(CATEGORY);
        CREATE(CATEGORY);
    }
}

TEST_F(ChecksTest, ShouldReturnActionZeroAndTheLastCheckWhenMultipleAddIsLeft) {
    for (int id : {50, 60}) add_line({id, 100, 200, ""});
    add_entry({7, old_date(), "Start", 100});
    CLEAR(REGISTER);
    FORM_FLAGS.MULTI_ADD = 1;
    // The copy is taken after MULTI_ADD is set, so the comparison at the end covers the flags
    // exactly as the form received them.
    const FormFlags before = FORM_FLAGS;
    ACTION = 1;
    Keys keys;
    for (const char* id : {"50", "60"})
        keys = keys + Keys{CTRL_HOME_KEY} + typed(id) + Keys{ENTER_KEY, ENTER_KEY} + PASS_LINES + typed("P") +
               Keys{ENTER_KEY, ENTER_KEY, ENTER_KEY} + typed("m") + Keys{ENTER_KEY};
    // Pressed on the third form, after 50 and 60 are saved: the copy key flips the mode and Esc
    // leaves multiple add.
    keys = keys + Keys{(KeyCode)COPY_KEY, ESC_KEY};
    run(check_form, keys);
    EXPECT_FALSE(g_screen_taken) << screen_text();
    EXPECT_EQ(ACTION, 0);
    // REG comes back on the last check added, neither on the number proposed for the third form
    // nor on entry 7.
    EXPECT_EQ(dec_to_long(REG.ID_NO), 60);
    EXPECT_EQ(std::memcmp(&FORM_FLAGS, &before, sizeof before), 0) << "the Ctrl-C flip lasts only in the form";
}

TEST_F(ChecksTest, ShouldDeleteACheckWithItsLinesOnlyWhenConfirmed) {
    const int32_t recno = add_entry({101, old_date(), "Acme", 1250});
    add_entry({102, old_date(), "Bolt", 300});
    add_line({101, 1000, 200, ""});
    add_line({102, 300, 210, ""});
    // The line of 102 lies between the two lines of 101, so the delete has to pass over a foreign
    // line and still find the second one.
    add_line({101, 250, 210, ""});
    struct Case {
        const char* what;
        Keys keys;
        int16_t action;
        size_t entries, lines;
    };
    // The unconfirmed case must come first. It leaves both entries and all three lines in place,
    // so the same record can be loaded again and deleted by the second case.
    const Case cases[] = {
        {"left unconfirmed", {typed("x") + Keys{REJECT_KEY}}, 3, 2, 3},
        {"confirmed", {ENTER_KEY}, 0, 1, 1},
    };
    for (const Case& c : cases) {
        GET(REGISTER, recno);
        ACTION = 3;
        hl_clear_tones();
        run(check_form, c.keys);
        EXPECT_EQ(ACTION, c.action) << c.what;
        reopen(REGISTER);
        reopen(CATEGORY);
        EXPECT_EQ(entries_on_disk().size(), c.entries) << c.what;
        EXPECT_EQ(lines_on_disk().size(), c.lines) << c.what;
    }
    SET(CATEGORY);
    NEXT(CATEGORY);
    EXPECT_EQ(dec_to_long(CAT.ID_NO), 102);
}

TEST_F(ChecksTest, ShouldDeleteLinesOnlyForADeleteRequest) {
    add_line({101, 1000, 200, ""});
    add_line({102, 1000, 200, ""});
    // DCHECK takes no arguments: the number and bank in REG and the value of ACTION decide what it
    // deletes.
    REG.ID_NO = dec_make(101, 0);
    fs_set(REG.BANK, bank);
    for (int16_t action : {0, 1, 2, 4}) {
        ACTION = action;
        DCHECK();
        EXPECT_EQ(RECORDS(CATEGORY), 2) << "ACTION " << action;
    }
    ACTION = 3;
    DCHECK();
    EXPECT_EQ(RECORDS(CATEGORY), 1);
    // Deleting record 1 does not renumber the rest, so the line of 102 is still found as record 2.
    GET(CATEGORY, 2);
    EXPECT_EQ(err_code(), 0);
}

// A delete removes exactly the entry's own lines (its number and its bank),
// also for an entry numbered 0, whose lines have no key entry.
TEST_F(ChecksTest, ShouldDeleteExactlyTheEntrysOwnLines) {
    for (int id : {0, 101}) {
        // Starts again with empty files, so the lines left from number 0 are not counted for 101.
        create_data_files();
        add_line({id, 1000, 200, ""});
        // The two lines that must survive each differ from the entry in one respect: this one in
        // its bank, the next in its number.
        add_line({id, 500, 200, "Other Bank"});
        add_line({id + 1, 300, 200, ""});
        REG.ID_NO = dec_make(id, 0);
        fs_set(REG.BANK, bank);
        ACTION = 3;
        DCHECK();
        reopen(CATEGORY);
        const std::vector<std::string> left = lines_on_disk();
        ASSERT_EQ(left.size(), 2u) << "I.D. " << id;
        EXPECT_EQ(left[0], std::to_string(id) + "|5.00|200|OUTFLOW|||Other Bank") << "I.D. " << id;
        EXPECT_EQ(left[1], std::to_string(id + 1) + "|3.00|200|OUTFLOW|||" + str_trim_right(bank)) << "I.D. " << id;
    }
}

// F2 on the street copies only the street of the picked payee.
TEST_F(ChecksTest, ShouldCopyOnlyTheFieldsComponentOfThePickedPayee) {
    add_payee("Acme", "1 Main St", "Springfield");
    add_payee("Bolt", "9 Side Rd", "Shelbyville");
    const int32_t recno = add_entry({101, old_date(), "Mine", 1000});
    add_line({101, 1000, 200, ""});
    GET(REGISTER, recno);
    ACTION = 2;
    // The B typed in the street field leads the F2 picker to Bolt, and Enter takes it. The picked
    // street then replaces the typed letter.
    run(check_form, Keys{ENTER_KEY, ENTER_KEY} + PASS_LINES + Keys{ENTER_KEY} + typed("B") + Keys{F2_KEY, ENTER_KEY});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(str_trim(screen_at(14, 29, 25)), "Mine");
    EXPECT_EQ(str_trim(screen_at(15, 29, 25)), "9 Side Rd") << screen_text();
    // Shelbyville would show up here if more than the street had been copied.
    EXPECT_EQ(str_trim(screen_at(16, 29, 25)), "");
    EXPECT_EQ(fs_get(REG.STREET), "9 Side Rd");
    EXPECT_EQ(ACTION, 2);
}

// A deposit opened here: the notice, then the deposit register (left with
// Esc); nothing is written and no allocation window runs for it.
TEST_F(ChecksTest, ShouldSendADepositToTheDepositRegister) {
    struct Case {
        int16_t action, returned;
    };
    // A change comes back as 0, while a delete request keeps its 3, because the deposit was not
    // deleted.
    const Case cases[] = {{2, 0}, {3, 3}};
    for (const Case& c : cases) {
        const int32_t recno = add_entry({201 + c.action, old_date(), "Salary", 0, 50000});
        // The comma operator reopens the file before the list is read. Listing runs REG to the end
        // of the file, so the entry has to be loaded again afterwards.
        const std::vector<std::string> before = (reopen(REGISTER), entries_on_disk());
        GET(REGISTER, recno);
        ACTION = c.action;
        hl_clear_tones();
        // Enter closes the notice and Esc leaves the deposit register.
        run(check_form, {ENTER_KEY, ESC_KEY});
        EXPECT_FALSE(g_screen_taken) << "ACTION " << c.action << "\n" << screen_text();
        EXPECT_EQ(ACTION, c.returned) << "ACTION " << c.action;
        EXPECT_GE(hl_tones().size(), 2u) << "ACTION " << c.action;
        EXPECT_EQ(dec_to_long(REG.ID_NO), 201 + c.action);
        reopen(REGISTER);
        EXPECT_EQ(entries_on_disk(), before) << "ACTION " << c.action;
        EXPECT_EQ(RECORDS(CATEGORY), 0);
    }
}

TEST_F(ChecksTest, ShouldCloseTheWrongModeNoticeByItsKeys) {
    struct Case {
        Keys keys;
        size_t tones;
    };
    // A key the notice does not accept costs two tones, Enter or Ctrl-Enter one, and the reject
    // key none. So x and Enter make 2 + 1 = 3, and Esc, y and reject make 2 + 2 + 0 = 4. Esc does
    // not close this notice.
    const Case cases[] = {
        {{ENTER_KEY}, 1},      {{CTRL_ENTER_KEY}, 1},           {{REJECT_KEY}, 0},
        {{'x', ENTER_KEY}, 3}, {{ESC_KEY, 'y', REJECT_KEY}, 4},
    };
    for (const Case& c : cases) {
        hl_clear_tones();
        ACTION = 2;
        run(WARNING, c.keys);
        EXPECT_FALSE(g_screen_taken) << "keys " << c.keys.size();
        EXPECT_EQ(hl_tones().size(), c.tones) << "keys " << c.keys.size() << " first " << c.keys[0];
        EXPECT_EQ(ACTION, 0);
        EXPECT_EQ(scr_depth(), 0);
    }
    // Without input the notice stays open, so its text can be read from the captured screen.
    run(WARNING, {});
    EXPECT_TRUE(on_screen("Wrong Edit Mode"));
    EXPECT_TRUE(on_screen("  Press ENTER then Re-select  "));
}

}  // namespace
}  // namespace checks_test
