// A check and its allocation lines as one unit: the lines follow the check
// to a new number, reach the file only when the check is written, and an
// abandoned check leaves its entry and its lines as they were.
#include "checks_fixture.h"

#include <algorithm>

#include "files.h"

namespace checks_test {
namespace {

int32_t old_date() { return date_from_ymd(2024, 1, 2); }

std::string line(int id, const char* amount, const std::string& bank, int acct = 200, const char* payee = "Acme") {
    return std::to_string(id) + "|" + amount + "|" + std::to_string(acct) + "|OUTFLOW||" + payee + "|" +
           str_trim_right(bank);
}

class CheckUnitTest : public ChecksTest {
protected:
    // Check 101 of 12.50 with its lines of 10.00 and 2.50; its record number.
    int32_t check_101() {
        const int32_t recno = add_entry({101, old_date(), "Acme", 1250});
        add_line({101, 1000, 200, ""});
        add_line({101, 250, 210, ""});
        return recno;
    }
};

TEST_F(CheckUnitTest, ShouldMoveTheLinesWithARenumberedCheckAndKeepItsAmount) {
    add_account("Food", 200);
    add_account("Fuel", 210);
    GET(REGISTER, check_101());
    ACTION = 2;
    // 105 over 101, then a Ctrl-Enter walk (the allocation window shows the
    // lines it will be written with: Esc leaves it).
    run(check_form, typed("105") + Keys{CTRL_ENTER_KEY, ESC_KEY});
    EXPECT_EQ(ACTION, 0) << screen_text();
    reopen(REGISTER);
    reopen(CATEGORY);
    EXPECT_EQ(entries_on_disk(), std::vector<std::string>{"105|" + std::to_string(old_date()) + "|Acme||memo|12.50|" +
                                                          str_trim_right(bank)});
    EXPECT_EQ(lines_on_disk(), (std::vector<std::string>{line(105, "10.00", bank), line(105, "2.50", bank, 210)}));
}

// A check stored without lines keeps its amount through a change that
// leaves its lines alone; once lines are typed, it is their total.
TEST_F(CheckUnitTest, ShouldKeepTheAmountOfACheckWithoutLinesUntilItsLinesChange) {
    add_account("Food", 200);
    const Keys to_payee_and_memo = Keys{ENTER_KEY, ENTER_KEY, ENTER_KEY} + typed("New") + Keys{ENTER_KEY};
    struct Case {
        const char* what;
        Keys window;
        const char* amount;
        size_t lines;
    };
    const Case cases[] = {
        {"window left at once", {ESC_KEY}, "75.00", 0},
        {"a 20.00 line typed", Keys{ENTER_KEY, ENTER_KEY} + typed("20") + Keys{ENTER_KEY, ESC_KEY}, "20.00", 1},
    };
    for (const Case& c : cases) {
        create_data_files();
        add_account("Food", 200);
        const int32_t recno = add_entry({150, old_date(), "Acme", 7500});
        GET(REGISTER, recno);
        ACTION = 2;
        run(check_form, Keys{ENTER_KEY, ENTER_KEY} + c.window + to_payee_and_memo);
        EXPECT_EQ(ACTION, 0) << c.what << "\n" << screen_text();
        reopen(REGISTER);
        reopen(CATEGORY);
        GET(REGISTER, recno);
        EXPECT_EQ(dec_to_text(REG.CHE_AMOUNT), c.amount) << c.what;
        EXPECT_EQ(fs_get(REG.REFERENCE), "Newmemo") << c.what;  // typed before the old memo
        EXPECT_EQ(lines_on_disk().size(), c.lines) << c.what;
    }
}

// Two checks numbered 0 in one bank: whose lines are whose is not known,
// so a delete or a renumber of one asks, naming the other, and leaves every
// line where it is; no answer (the input ends at the question) or N
// changes nothing.
TEST_F(CheckUnitTest, ShouldAskBeforeDeletingOrRenumberingACheckThatSharesItsNumber) {
    const std::string day = std::to_string(old_date());
    const std::string acme = "0|" + day + "|Acme||memo|10.00|" + str_trim_right(bank);
    const std::string bolt = "0|" + day + "|Bolt||memo|4.00|" + str_trim_right(bank);
    const std::string acme_500 = "500|" + day + "|Acme||memo|10.00|" + str_trim_right(bank);
    const Keys renumber = typed("500") + Keys{CTRL_ENTER_KEY, ESC_KEY};
    struct Case {
        const char* what;
        int16_t action;
        Keys keys;
        const char* question;  // the question on the screen the input ended on
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"delete, no answer", 3, {ENTER_KEY}, "Delete this one, leaving all the lines to that one?", {acme, bolt}},
        {"delete, N", 3, Keys{ENTER_KEY} + typed("n") + Keys{REJECT_KEY}, nullptr, {acme, bolt}},
        {"delete, Y", 3, Keys{ENTER_KEY} + typed("y"), nullptr, {bolt}},
        {"renumber, no answer", 2, renumber, "Renumber this one, leaving all the lines to that one?", {acme, bolt}},
        {"renumber, N", 2, renumber + typed("n") + Keys{REJECT_KEY}, nullptr, {acme, bolt}},
        {"renumber, Y", 2, renumber + typed("y"), nullptr, {acme_500, bolt}},
    };
    for (const Case& c : cases) {
        create_data_files();
        add_account("Food", 200);
        const int32_t recno = add_entry({0, old_date(), "Acme", 1000});
        add_entry({0, old_date(), "Bolt", 400});
        add_line({0, 1000, 200, ""});
        add_line({0, 250, 200, ""});
        reopen(CATEGORY);
        const std::vector<std::string> lines = lines_on_disk();
        GET(REGISTER, recno);
        ACTION = c.action;
        run(check_form, c.keys);
        if (c.question) {
            EXPECT_NE(screen_text().find("I.D. 0 is also 1/02/24 Bolt 4.00"), std::string::npos) << c.what << "\n"
                                                                                                 << screen_text();
            EXPECT_NE(screen_text().find(c.question), std::string::npos) << c.what << "\n" << screen_text();
        }
        reopen(REGISTER);
        reopen(CATEGORY);
        // Entries numbered 0 have no key entry: read in record order.
        std::vector<std::string> entries;
        SET(REGISTER);
        for (;;) {
            NEXT(REGISTER);
            if (err_code() != 0) break;
            entries.push_back(dec_to_text(REG.ID_NO) + "|" + std::to_string(REG.DATE) + "|" + fs_get(REG.PAYEE) + "|" +
                              fs_get(REG.STREET) + "|" + fs_get(REG.REFERENCE) + "|" + dec_to_text(REG.CHE_AMOUNT) +
                              "|" + fs_get(REG.BANK));
        }
        err_clear();
        EXPECT_EQ(entries, c.entries) << c.what;
        EXPECT_EQ(lines_on_disk(), lines) << c.what;
    }
}

// A line 600 left by an older program with no entry: check 101 renumbered
// to 600 would own a line its window never showed, so 600 is refused and
// the check and every line stay as they were.
TEST_F(CheckUnitTest, ShouldRefuseToRenumberOntoANumberWithLinesOfNoEntry) {
    add_account("Food", 200);
    add_account("Fuel", 210);
    const int32_t recno = check_101();
    add_line({600, 2500, 200, ""});
    reopen(CATEGORY);
    const std::vector<std::string> lines = lines_on_disk();
    GET(REGISTER, recno);
    ACTION = 2;
    hl_clear_tones();
    run(check_form, typed("600") + Keys{CTRL_ENTER_KEY});
    EXPECT_EQ(ACTION, 2) << screen_text();
    EXPECT_NE(screen_text().find("Number has lines of no entry"), std::string::npos) << screen_text();
    EXPECT_FALSE(hl_tones().empty());
    reopen(REGISTER);
    reopen(CATEGORY);
    EXPECT_EQ(entries_on_disk(), std::vector<std::string>{"101|" + std::to_string(old_date()) + "|Acme||memo|12.50|" +
                                                          str_trim_right(bank)});
    EXPECT_EQ(lines_on_disk(), lines);
}

TEST_F(CheckUnitTest, ShouldLeaveNoLineOfAnAbandonedNewCheck) {
    add_account("Food", 200);
    struct Case {
        const char* what;
        Keys leave;
    };
    const Case cases[] = {
        {"Shift+grey minus", {REJECT_KEY}},
        {"the end of input", {}},
    };
    for (const Case& c : cases) {
        CLEAR(REGISTER);
        ACTION = 1;
        // Check 103 with a 25.00 line typed in the allocation window.
        run(check_form, typed("103") + Keys{ENTER_KEY, ENTER_KEY, ENTER_KEY, ENTER_KEY} + typed("25") +
                            Keys{ENTER_KEY, ESC_KEY} + typed("Acme") + c.leave);
        EXPECT_EQ(RECORDS(REGISTER), 0) << c.what;
        EXPECT_EQ(RECORDS(CATEGORY), 0) << c.what;
    }
    // A later check 103 with one 10.00 line is a check of 10.00.
    CLEAR(REGISTER);
    ACTION = 1;
    run(check_form, typed("103") + Keys{ENTER_KEY, ENTER_KEY, ENTER_KEY, ENTER_KEY} + typed("10") +
                        Keys{ENTER_KEY, ESC_KEY} + typed("Acme") + Keys{ENTER_KEY, ENTER_KEY, ENTER_KEY} +
                        typed("Rent") + Keys{ENTER_KEY});
    EXPECT_EQ(ACTION, 0) << screen_text();
    reopen(REGISTER);
    reopen(CATEGORY);
    ASSERT_EQ(entries_on_disk().size(), 1u);
    EXPECT_EQ(dec_to_text(REG.CHE_AMOUNT), "10.00");
    EXPECT_EQ(lines_on_disk(), std::vector<std::string>{line(103, "10.00", bank)});
}

TEST_F(CheckUnitTest, ShouldRestoreTheLinesOfAnAbandonedChange) {
    add_account("Food", 200);
    add_account("Fuel", 210);
    const int32_t recno = check_101();
    struct Case {
        const char* what;
        Keys leave;
    };
    const Case cases[] = {
        {"Shift+grey minus", {REJECT_KEY}},
        {"Esc back to the entry point", {ESC_KEY, ESC_KEY, ESC_KEY, ESC_KEY, ESC_KEY}},
    };
    for (const Case& c : cases) {
        GET(REGISTER, recno);
        ACTION = 2;
        // Past the I.D. and the date; in the window the first line is
        // deleted and a 7.00 line added, then the change is abandoned.
        run(check_form, Keys{ENTER_KEY, ENTER_KEY, DEL_KEY, ENTER_KEY, INS_KEY, ENTER_KEY, ENTER_KEY} + typed("7") +
                            Keys{ENTER_KEY, ESC_KEY} + c.leave);
        EXPECT_EQ(ACTION, 2) << c.what << "\n" << screen_text();
        reopen(REGISTER);
        reopen(CATEGORY);
        GET(REGISTER, recno);
        EXPECT_EQ(dec_to_text(REG.CHE_AMOUNT), "12.50") << c.what;
        EXPECT_EQ(lines_on_disk(),
                  (std::vector<std::string>{line(101, "10.00", bank, 200, ""), line(101, "2.50", bank, 210, "")}))
            << c.what;
    }
}

TEST_F(CheckUnitTest, ShouldWriteTheLinesAsTheWindowShowsThemWithTheCheck) {
    add_account("Food", 200);
    add_account("Fuel", 210);
    const int32_t recno = check_101();
    GET(REGISTER, recno);
    ACTION = 2;
    // The 10.00 line deleted, a 7.00 line added, the check saved.
    run(check_form, Keys{ENTER_KEY, ENTER_KEY, DEL_KEY, ENTER_KEY, INS_KEY, ENTER_KEY, ENTER_KEY} + typed("7") +
                        Keys{ENTER_KEY, ESC_KEY, CTRL_ENTER_KEY});
    EXPECT_EQ(ACTION, 0) << screen_text();
    reopen(REGISTER);
    reopen(CATEGORY);
    GET(REGISTER, recno);
    EXPECT_EQ(dec_to_text(REG.CHE_AMOUNT), "9.50");
    std::vector<std::string> lines = lines_on_disk();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{line(101, "2.50", bank, 210), line(101, "7.00", bank)}));
}

// REG:ID_NO holds five digits: a number of 10000 and above is shown,
// kept when the field is passed, and proposed by multiple add.
TEST_F(CheckUnitTest, ShouldKeepAndShowFiveDigitIdNumbers) {
    add_account("Food", 200);
    const int32_t recno = add_entry({12345, old_date(), "Acme", 1000});
    add_line({12345, 1000, 200, ""});
    GET(REGISTER, recno);
    ACTION = 2;
    run(check_form, {});
    EXPECT_EQ(screen_at(12, 24, 5), "12345") << screen_text();
    GET(REGISTER, recno);
    ACTION = 2;
    run(check_form, Keys{ENTER_KEY, ENTER_KEY, ESC_KEY, CTRL_ENTER_KEY});
    EXPECT_EQ(ACTION, 0) << screen_text();
    reopen(REGISTER);
    reopen(CATEGORY);
    EXPECT_EQ(entries_on_disk(), std::vector<std::string>{"12345|" + std::to_string(old_date()) + "|Acme||memo|10.00|" +
                                                          str_trim_right(bank)});
    EXPECT_EQ(lines_on_disk(), std::vector<std::string>{line(12345, "10.00", bank)});

    // Multiple add called on 9999: the second check is 10000.
    CLOSE(REGISTER);
    CREATE(REGISTER);
    CLEAR(REGISTER);
    REG.ID_NO = dec_make(9999, 0);
    FORM_FLAGS.MULTI_ADD = 1;
    ACTION = 1;
    const Keys one_check = Keys{ENTER_KEY, ENTER_KEY, ENTER_KEY, ENTER_KEY} + typed("5") + Keys{ENTER_KEY, ESC_KEY} +
                           typed("P") + Keys{ENTER_KEY, ENTER_KEY, ENTER_KEY} + typed("m") + Keys{ENTER_KEY};
    run(check_form, one_check);
    EXPECT_EQ(screen_at(12, 24, 5), "10000") << screen_text();
    CLOSE(REGISTER);
    CREATE(REGISTER);
    CLOSE(CATEGORY);
    CREATE(CATEGORY);
    CLEAR(REGISTER);
    REG.ID_NO = dec_make(9999, 0);
    ACTION = 1;
    run(check_form, one_check + one_check);
    reopen(REGISTER);
    const std::vector<std::string> entries = entries_on_disk();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].substr(0, 6), "10000|");
}

// A full disk at any write of a new check with two lines leaves the books
// as they were: the check and its lines are one change.
int g_writes = 0, g_fail_at = 0;
bool g_full = false;

// From the failing write on, every write that would grow a file fails.
int full_disk_pwrite(int fd, const void* b, size_t n, uint64_t off) {
    if (++g_writes == g_fail_at) {
        g_full = true;
        return 39;
    }
    uint64_t size = 0;
    if (g_full && PLAT_POSIX_FILES.fsize(fd, &size) == 0 && off + n > size) return 39;
    return PLAT_POSIX_FILES.pwrite(fd, b, n, off);
}

TEST_F(CheckUnitTest, ShouldWriteACheckAndItsLinesAllOrNothing) {
    PlatFiles table = PLAT_POSIX_FILES;
    table.pwrite = full_disk_pwrite;
    const Keys keys = typed("103") + Keys{ENTER_KEY, ENTER_KEY, ENTER_KEY, ENTER_KEY} + typed("10") +
                      Keys{ENTER_KEY, INS_KEY, ENTER_KEY, ENTER_KEY} + typed("2.5") + Keys{ENTER_KEY, ESC_KEY} +
                      typed("Acme") + Keys{ENTER_KEY, ENTER_KEY, ENTER_KEY} + typed("Rent") + Keys{ENTER_KEY};
    bool completed = false;
    for (int at = 1; at < 200 && !completed; at++) {
        create_data_files();
        add_account("Food", 200);
        CLEAR(REGISTER);
        ACTION = 1;
        g_writes = 0;
        g_fail_at = at;
        g_full = false;
        plat_set_files(&table);
        try {
            run(check_form, keys);
        } catch (const std::exception& e) {
            plat_set_files(nullptr);
            FAIL() << "write " << at << ": " << e.what() << "\n" << (g_stops.empty() ? "" : g_stops[0]);
        }
        plat_set_files(nullptr);
        completed = !g_full;
        g_stops.clear();
        reopen(REGISTER);
        reopen(CATEGORY);
        const size_t entries = entries_on_disk().size(), lines = lines_on_disk().size();
        if (completed) {
            EXPECT_EQ(entries, 1u);
            EXPECT_EQ(lines, 2u);
        } else {
            EXPECT_EQ(entries, 0u) << "write " << at << " failed";
            EXPECT_EQ(lines, 0u) << "write " << at << " failed";
        }
    }
    EXPECT_TRUE(completed);
}

// With no bank chosen a check would belong to no bank's register: the
// form says so before it opens, not after the whole check was typed.
TEST_F(CheckUnitTest, ShouldRefuseTheFormBeforeACheckOfNoBankIsTyped) {
    add_account("Food", 200);
    fs_set(BANK_NAME, "");
    CLEAR(REGISTER);
    ACTION = 1;
    hl_clear_tones();
    run(check_form, typed("103"));
    ASSERT_TRUE(g_screen_taken);
    EXPECT_FALSE(hl_tones().empty());
    EXPECT_NE(screen_text().find("Select a bank account first"), std::string::npos) << screen_text();
    EXPECT_EQ(screen_text().find("103"), std::string::npos) << "a field took the keys:\n" << screen_text();
    EXPECT_EQ(ACTION, 0);
    EXPECT_EQ(RECORDS(REGISTER), 0);
    EXPECT_EQ(RECORDS(CATEGORY), 0);
}

}  // namespace
}  // namespace checks_test
