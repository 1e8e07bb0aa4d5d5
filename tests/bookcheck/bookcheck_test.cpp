// The check of the books: every kind of inconsistency planted by hand is
// reported on one line with its file, record and I.D. number; the repair
// saves a copy of the data directory, fixes what needs no guess and leaves
// the rest reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "app_fixture.h"
#include "bookcheck.h"
#include "dates.h"
#include "lists.h"

namespace {

const char* const FIRST = "   First National   ";
const char* const SAVINGS = "   Harbor Savings   ";

class BookCheck : public AppTest {
protected:
    void SetUp() override {
        open_test_dir("cw_books");
        create_data_files();
        if (HasFatalFailure()) return;
        add_bank("First National");
        add_bank("Harbor Savings");
        add_account("Food", 200);
        add_account("Fuel", 210);
        add_account("Sales", 100);
    }

    static void add_bank(const char* name) {
        fs_set(BAN.NAME, name);
        ADD(BANKS);
        ASSERT_EQ(err_code(), 0);
    }

    static int32_t add_entry(int id, int64_t check_cents, int64_t deposit_cents = 0, const char* bank = FIRST,
                             const char* payee = "Acme") {
        CLEAR(REGISTER);
        REG.ID_NO = dec_make(id, 0);
        REG.DATE = date_from_ymd(2024, 3, 1);
        fs_set(REG.PAYEE, payee);
        REG.CHE_AMOUNT = dec_make(check_cents, 2);
        REG.DEP_AMOUNT = dec_make(deposit_cents, 2);
        if (deposit_cents > 0) REG.ACCT = dec_make(100, 0);  // the deposit form's income account
        fs_set(REG.BANK, bank);
        ADD(REGISTER);
        EXPECT_EQ(err_code(), 0) << err_text();
        return POINTER(REGISTER);
    }

    static int32_t add_line(int id, int64_t cents, int acct = 200, const char* bank = FIRST, const char* payee = "Acme",
                            int32_t date = date_from_ymd(2024, 3, 1)) {
        CLEAR(CATEGORY);
        CAT.ID_NO = dec_make(id, 0);
        CAT.DATE = date;
        CAT.CHE_AMOUNT = dec_make(cents, 2);
        CAT.ACCT = dec_make(acct, 0);
        fs_set(CAT.DEPT, acct < 200 ? "INCOME" : "OUTFLOW");
        fs_set(CAT.PAYEE, payee);
        fs_set(CAT.BANK, bank);
        ADD(CATEGORY);
        EXPECT_EQ(err_code(), 0) << err_text();
        return POINTER(CATEGORY);
    }

    static void add_balance(const char* bank, int64_t cents) {
        fs_set(BEG.BANK, bank);
        BEG.BEG_BAL = dec_make(cents, 2);
        ADD(BEG_BAL);
        ASSERT_EQ(err_code(), 0);
    }

    static std::vector<std::string> problem_lines() {
        Books b;
        std::string why;
        EXPECT_TRUE(books_read_snapshot(&b, &why)) << why;
        std::vector<std::string> out;
        for (const BkProblem& p : bk_find_problems(b)) out.push_back(bk_problem_line(p));
        return out;
    }

    // Runs the program on the data directory; its exit status, its output
    // in *out.
    int run_program(const std::string& args, std::string* out) {
        for (DataFile* f : DATA_FILES)
            if (f->st) CLOSE(*f);
        const std::string file = dir.string() + ".out";
        const int rc = std::system(
            (std::string(CW_BINARY) + " --data-dir " + dir.string() + " " + args + " >" + file + " 2>&1").c_str());
        *out = bytes_of(file);
        std::filesystem::remove(file);
        return WEXITSTATUS(rc);
    }
};

TEST_F(BookCheck, ShouldFindNothingInSoundBooks) {
    add_entry(101, 1250);
    add_line(101, 1000);
    add_line(101, 250, 210);
    add_entry(102, 0);  // a check with no lines is allowed
    add_entry(7, 0, 5000, FIRST, "Sale");
    add_line(7, 5000, 100, FIRST, "Sale");
    add_entry(101 + 1000, 300, 0, SAVINGS);
    add_line(1101, 300, 200, SAVINGS);
    add_balance(FIRST, 10000);
    add_balance(SAVINGS, 500);
    EXPECT_EQ(problem_lines(), std::vector<std::string>{});
}

TEST_F(BookCheck, ShouldReportEveryKindOfInconsistencyWithItsFileRecordAndIdNumber) {
    add_entry(101, 0);                                                  // 1: renumbered, saved with 0.00
    add_line(101, 1000);                                                // 1: ... its lines
    add_line(101, 250, 210);                                            // 2
    add_entry(7, 0, 5000);                                              // 2: a deposit without its income line
    add_entry(8, 0, 4000);                                              // 3: a deposit whose line says another amount
    add_line(8, 3000, 100);                                             // 3
    add_line(103, 2500);                                                // 4: the line of an abandoned check
    add_entry(104, 900, 0, "   Closed Bank      ");                     // 4: a bank that is not in the bank list
    add_entry(105, 500);                                                // 5
    add_line(105, 500, 300, FIRST, "Acme", date_from_ymd(2024, 3, 9));  // 5: unknown account, old date
    add_entry(0, 100);                                                  // 6: entries numbered 0 have no key entry,
    add_entry(0, 0, 0, SAVINGS);                                        // 7: so nothing kept them apart
    add_entry(106, 0, 0, "   harbor savings   ");                       // 8: the list's bank in other letters
    add_balance(FIRST, 900);
    add_balance(FIRST, 100);
    const std::vector<std::string> want = {
        "REGISTER.DAT record 1, I.D. 101: check amount 0.00 but its lines total 12.50",
        "REGISTER.DAT record 2, I.D. 7: deposit has 0 allocation lines, not exactly one income line",
        "REGISTER.DAT record 3, I.D. 8: deposit amount 40.00 but its income line says 30.00",
        "REGISTER.DAT record 4, I.D. 104: bank \"Closed Bank\" is not in BANKS.DAT",
        "REGISTER.DAT record 4, I.D. 104: check amount 9.00 has no allocation lines",
        "REGISTER.DAT record 6, I.D. 0: check amount 1.00 has no allocation lines",
        "REGISTER.DAT record 7, I.D. 0: I.D. number also used by record 6",
        "REGISTER.DAT record 8, I.D. 106: bank \"harbor savings\" is not in BANKS.DAT",
        "CATEGORY.DAT record 4, I.D. 103: line belongs to no register entry of bank \"First National\"",
        "CATEGORY.DAT record 5, I.D. 105: line disagrees with its entry: date 3/09/2024 (its entry's is 3/01/2024)",
        "CATEGORY.DAT record 5, I.D. 105: account 300 is not in ACCOUNTS.DAT",
        "BEG_BAL.DAT record 2: another beginning balance of bank \"First National\" (1.00; the one in force is "
        "record 1)",
    };
    EXPECT_EQ(problem_lines(), want);
}

// Lines of the wrong kind move amounts between income and expense in the
// reports, and a beginning balance of no bank is in no register.
TEST_F(BookCheck, ShouldReportLinesOfTheWrongKindAndBalancesOfNoBank) {
    add_account("Interest", 101);
    add_entry(7, 0, 5000);    // 1: a deposit whose line is an expense
    add_line(7, 5000, 200);   // 1
    add_entry(8, 0, 4000);    // 2: a deposit of account 100 whose line is on 101
    add_line(8, 4000, 101);   // 2
    add_entry(120, 900);      // 3: a check with an income line
    add_line(120, 600);       // 3
    add_line(120, 300, 100);  // 4
    add_entry(9, 0, 1000);    // 4: sound
    add_line(9, 1000, 100);   // 5
    add_balance(FIRST, 100);
    add_balance("   Closed Bank      ", 200);
    const std::vector<std::string> want = {
        "REGISTER.DAT record 1, I.D. 7: deposit's line is no income line (OUTFLOW on account 200, CATEGORY.DAT "
        "record 1)",
        "REGISTER.DAT record 2, I.D. 8: deposit of account 100 but its income line is on account 101",
        "CATEGORY.DAT record 4, I.D. 120: line of a check is no check line (INCOME on account 100)",
        "BEG_BAL.DAT record 2: beginning balance of bank \"Closed Bank\" is not in BANKS.DAT",
    };
    EXPECT_EQ(problem_lines(), want);
}

// The check amounts are held to the lines of their own bank: a line of
// another bank under the same number is no line of this check.
TEST_F(BookCheck, ShouldMatchLinesToTheirEntryByNumberAndBank) {
    add_entry(103, 1000);
    add_line(103, 1000);
    add_line(103, 2500, 200, SAVINGS);
    EXPECT_EQ(problem_lines(),
              std::vector<std::string>{"CATEGORY.DAT record 2, I.D. 103: line belongs to no register entry of bank "
                                       "\"Harbor Savings\" (an entry of that number is in another bank)"});
    // Whose line that is needs a person: the repair leaves it.
    Books b;
    std::string why;
    ASSERT_TRUE(books_read_snapshot(&b, &why)) << why;
    EXPECT_EQ(bk_find_problems(b).at(0).fix, BK_REPORT_ONLY);
}

// Where the fix would be a guess the check names the problem and the repair
// leaves it: lines two entries of one number and bank may own, the amount
// of a check the bank has returned, a check whose amount has no lines.
TEST_F(BookCheck, ShouldLeaveToAPersonWhatNoRepairMayGuess) {
    add_entry(0, 1000);     // 1 and 2: two checks numbered 0 in one bank
    add_entry(0, 400);      // 2
    add_line(0, 1000);      // 1: whose line this is cannot be told
    add_line(0, 250, 210);  // 2
    const int32_t marked = add_entry(120, 900);
    REG.MARK = 1;
    PUT(REGISTER);
    add_line(120, 600);    // 3: the bank paid 9.00, the lines say 6.00
    add_entry(150, 7500);  // 4: an amount no line accounts for
    const std::string marked_text = "check amount 9.00 but its lines total 6.00 (marked as returned by the bank: " +
                                    std::string("for a person to decide)");
    auto shared_line = [](int recno) {
        return "CATEGORY.DAT record " + std::to_string(recno) +
               ", I.D. 0: line's entry is not told apart: REGISTER.DAT records 1 and 2 share its number and bank";
    };
    const std::vector<std::string> want = {
        "REGISTER.DAT record 2, I.D. 0: I.D. number also used by record 1",
        "REGISTER.DAT record 3, I.D. 120: " + marked_text,
        "REGISTER.DAT record 4, I.D. 150: check amount 75.00 has no allocation lines",
        shared_line(1),
        shared_line(2),
    };
    EXPECT_EQ(problem_lines(), want);
    const std::string register_before = bytes_of(dir / "REGISTER.DAT");
    const std::string lines_before = bytes_of(dir / "CATEGORY.DAT");
    std::string out;
    EXPECT_EQ(run_program("--check --repair", &out), 1) << out;
    EXPECT_EQ(out.find("repaired"), std::string::npos) << out;
    EXPECT_EQ(bytes_of(dir / "REGISTER.DAT"), register_before);
    EXPECT_EQ(bytes_of(dir / "CATEGORY.DAT"), lines_before);
    OPEN(REGISTER);
    GET(REGISTER, marked);
    EXPECT_EQ(dec_to_text(REG.CHE_AMOUNT), "9.00");
}

// A data file the repair cannot write, in a folder it can: the repair stops
// before its copy, names the file, and lists what is left.
TEST_F(BookCheck, ShouldStopTheRepairBeforeTheCopyOnAReadOnlyFile) {
    add_entry(101, 0);
    add_line(101, 1000);
    add_line(103, 2500);
    for (DataFile* f : DATA_FILES)
        if (f->st) CLOSE(*f);
    namespace fs = std::filesystem;
    fs::permissions(dir / "CATEGORY.DAT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = bytes_of(dir / "REGISTER.DAT");
    std::string out;
    EXPECT_EQ(run_program("--check --repair", &out), 1) << out;
    fs::permissions(dir / "CATEGORY.DAT", fs::perms::owner_write, fs::perm_options::add);
    EXPECT_NE(out.find("repair: nothing changed, " + (dir / "CATEGORY.DAT").string() + " cannot be written\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("REGISTER.DAT record 1, I.D. 101: check amount 0.00 but its lines total 10.00\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("CATEGORY.DAT record 2, I.D. 103: line belongs to no register entry"), std::string::npos) << out;
    EXPECT_EQ(bytes_of(dir / "REGISTER.DAT"), before);
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_NE(e.path().filename().string().rfind("BACKUP-", 0), 0u) << e.path();
}

TEST_F(BookCheck, ShouldShowNamesFromTheBooksWithoutControlBytes) {
    add_line(9, 100, 200, "Evil\x1b[2J\x07      ");
    const std::vector<std::string> lines = problem_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "CATEGORY.DAT record 1, I.D. 9: line belongs to no register entry of bank \"Evil?[2J?\"");
}

// The program's --check: files and books, one line per problem, exit 1.
TEST_F(BookCheck, ShouldFailTheCommandLineCheckOnInconsistentBooks) {
    add_entry(101, 0);
    add_line(101, 1000);
    std::string out;
    EXPECT_EQ(run_program("--check", &out), 1) << out;
    EXPECT_EQ(out, "REGISTER.DAT record 1, I.D. 101: check amount 0.00 but its lines total 10.00\n");
}

// A report appended to a data file (sent there as the printer) leaves the
// header and the keys sound but the file longer than its slots.
TEST_F(BookCheck, ShouldReportBytesPastTheLastRecordSlot) {
    add_entry(101, 0);
    for (DataFile* f : DATA_FILES)
        if (f->st) CLOSE(*f);
    {
        std::ofstream app(dir / "REGISTER.DAT", std::ios::binary | std::ios::app);
        app << "\f  REGISTER REPORT\r\n";
    }
    std::string out;
    EXPECT_EQ(run_program("--check", &out), 1) << out;
    EXPECT_NE(out.find("REGISTER.DAT: the file is longer than the record slots its header counts"), std::string::npos)
        << out;
}

TEST_F(BookCheck, ShouldRepairWhatNeedsNoGuessAfterSavingACopy) {
    const int32_t check = add_entry(101, 0);
    add_line(101, 1000, 200, FIRST, "Old Payee");
    add_line(101, 250, 210);
    add_line(103, 2500);    // the line of a deleted or abandoned check
    add_entry(7, 0, 5000);  // a deposit without its line: no repair guesses one
    add_balance(FIRST, 900);
    add_balance(FIRST, 100);
    const std::string register_before = bytes_of(dir / "REGISTER.DAT");

    std::string out;
    EXPECT_EQ(run_program("--check --repair", &out), 1) << out;
    EXPECT_NE(out.find("repair: a copy of the data files is in "), std::string::npos) << out;
    for (const char* change : {
             "repaired REGISTER.DAT record 1, I.D. 101: check amount 0.00 but its lines total 12.50: check amount "
             "set to the total of its lines",
             "repaired CATEGORY.DAT record 1, I.D. 101: line disagrees with its entry: payee \"Old Payee\" (its "
             "entry's is \"Acme\"): line given its entry's date and payee",
             "repaired CATEGORY.DAT record 3, I.D. 103: line belongs to no register entry of bank \"First "
             "National\": line removed",
             "repaired BEG_BAL.DAT record 2: another beginning balance of bank \"First National\" (1.00; the one "
             "in force is record 1): balance removed",
         })
        EXPECT_NE(out.find(change), std::string::npos) << change << "\n" << out;
    // What is left is what no repair may guess at.
    EXPECT_NE(out.find("\nREGISTER.DAT record 2, I.D. 7: deposit has 0 allocation lines"), std::string::npos) << out;

    // The copy holds the books as they were.
    std::vector<std::filesystem::path> copies;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_directory() && e.path().filename().string().rfind("BACKUP-", 0) == 0) copies.push_back(e.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(bytes_of(copies[0] / "REGISTER.DAT"), register_before);

    // The files stay sound: a new check finds only what was left.
    EXPECT_EQ(run_program("--check", &out), 1);
    EXPECT_EQ(out, "REGISTER.DAT record 2, I.D. 7: deposit has 0 allocation lines, not exactly one income line\n");
    for (DataFile* f : {&REGISTER, &CATEGORY, &BEG_BAL}) OPEN(*f);
    GET(REGISTER, check);
    EXPECT_EQ(dec_to_text(REG.CHE_AMOUNT), "12.50");
    EXPECT_EQ(RECORDS(CATEGORY), 2);
    EXPECT_EQ(RECORDS(BEG_BAL), 1);
    EXPECT_EQ(dec_to_text(lst_beginning_balance(FIRST)), "9.00");
}

}  // namespace
