// The exported journals, read back by the real tools and compared with the
// program's own totals.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>

#include "../reportcmd/rc_fixture.h"
#include "tools.h"

namespace rc_test {
namespace {

using Balances = std::map<std::string, std::string>;  // account -> plain decimal

// Returns what the command writes to standard output; error text is included when the line itself
// ends in 2>&1. The status is set after the command has ended: its exit code, or -1 if it did not
// exit normally.
std::string shell(const std::string& line, int* status) {
    std::string out;
    FILE* p = popen(line.c_str(), "r");
    if (!p) return out;
    char buf[65536];
    // Reads to the end before pclose, so a command with much output is not left waiting on a full
    // pipe.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int st = pclose(p);
    *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// "12.5" and "12.50 USD" alike.
std::string plain(std::string s) {
    // Cuts the commodity off first, so that the padding below counts decimals alone.
    if (const size_t sp = s.find(' '); sp != std::string::npos) s = s.substr(0, sp);
    s.erase(std::remove(s.begin(), s.end(), ','), s.end());
    // In "12.5" the point is at 2 and the size is 4, so one zero is added. Further decimals are
    // kept, not rounded, and would show up as a difference.
    const size_t point = s.find('.');
    if (point == std::string::npos) return s + ".00";
    while (s.size() - point < 3) s += '0';
    return s;
}

// Exports the fixture's books to a file and works out, from the program's own reports, the
// balances that the outside tools should find in it.
class ExportTest : public ReportCmdTest {
protected:
    // The peers that read the journals back.
    void SetUp() override {
        ReportCmdTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so a missing tool is not
        // mistaken for a wrong balance.
        ASSERT_TRUE(require_tool("ledger", "ledger") && require_tool("hledger", "hledger") &&
                    require_tool("bean-check", "beancount") && require_tool("bean-query", "beancount"));
    }
    // The file is named after the format alone, so a second export in one format uses the same
    // path: read the first before asking for another. A failed export is recorded, but the path is
    // still returned.
    std::string journal(const std::string& format, const std::string& more = "") {
        const std::string path = (dir / ("books." + format)).string();
        const CmdResult r =
            command("export --format " + format + " --data-dir " + dir.string() + " -o " + path + " " + more);
        EXPECT_EQ(r.status, 0) << r.err;
        return path;
    }

    // The program's own figures: each bank's balance per books (as the
    // reconciliation shows it) and each account's total over every date
    // (as the consolidated cash flow statement sums it).
    Balances program_totals(const std::map<std::string, std::string>& account_names) {
        // Account_names turns the program's names into those of the tool under test. A name it
        // lacks makes at() throw, so a new account in the fixture needs an entry in both name
        // tables.
        Balances b;
        for (const auto& [bank, name] :
             std::map<std::string, std::string>{{BANK_A, "Assets:Bank:"}, {BANK_B, "Assets:Bank:"}}) {
            const auto rows = parse_csv(report("reconcile --format csv --bank '" + bank + "'").out);
            for (const auto& r : rows)
                if (r[0] == "Balance per books") b[account_names.at(bank)] = r[1];
        }
        const auto rows = parse_csv(report("cashflow-all --format csv --from 1801-01-01 --to 2099-12-31").out);
        // Starts at 1 to pass over the column names.
        for (size_t i = 1; i < rows.size(); i++) {
            // Income is a credit in double entry and so negative in the journal, while the report
            // prints it positive: 500.00 becomes -500.00. Outflows keep their sign.
            const bool income = rows[i][0] == "INCOME";
            const std::string amount = income ? "-" + rows[i][3] : rows[i][3];
            b[account_names.at(rows[i][2])] = amount;
        }
        // The opening balances' other side: equity is credited with what the banks start with.
        b[account_names.at("opening")] = "-1000.00";
        return b;
    }
};

// Has ledger print account, tab and bare quantity, a form that survives spaces in account names.
Balances ledger_balances(const std::string& path, int* status) {
    Balances b;
    const std::string out =
        shell("ledger -f '" + path +
                  "' --format '%(account)\\t%(quantity(scrub(display_total)))\\n' bal --flat --no-total 2>&1",
              status);
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        // Error messages arrive in the same stream; a line without a tab is no balance and is
        // dropped.
        if (tab != std::string::npos) b[line.substr(0, tab)] = plain(line.substr(tab + 1));
    }
    return b;
}

// hledger reads its file in the locale's encoding; the journal is UTF-8.
Balances hledger_balances(const std::string& path, int* status) {
    Balances b;
    std::string csv;
    for (char c : shell("LC_ALL=C.UTF-8 hledger -f '" + path + "' bal --flat --no-total -O csv 2>&1", status)) {
        // Gives the rows CR LF endings before parse_csv reads them.
        if (c == '\n') csv += '\r';
        csv += c;
    }
    const auto rows = parse_csv(csv);
    for (const auto& r : rows)
        if (r.size() == 2 && r[0] != "account") b[r[0]] = plain(r[1]);
    return b;
}

// Reads bean-query's CSV by hand, since its fields may be padded with blanks that would spoil the
// account names as keys.
Balances beancount_balances(const std::string& path, int* status) {
    Balances b;
    std::istringstream in(
        shell("bean-query -f csv '" + path + "' 'SELECT account, sum(number) GROUP BY account' 2>&1", status));
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
        // getline takes off the LF only, and a CR left behind would end up in the amount.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t comma = line.find(',');
        if (comma == std::string::npos) continue;
        // The front is cut before the last non-blank is looked for, as C++17 evaluates the object
        // before the arguments. A field of blanks comes out empty.
        auto trim = [](std::string s) {
            return s.erase(0, s.find_first_not_of(' ')).erase(s.find_last_not_of(' ') + 1);
        };
        b[trim(line.substr(0, comma))] = plain(trim(line.substr(comma + 1)));
    }
    return b;
}

// Ledger's syntax allows spaces and "&" in names, so these stay as they are. "opening" is a key of
// the tests' own, not an account in the books.
const std::map<std::string, std::string> LEDGER_NAMES = {
    {BANK_A, "Assets:Bank:First Federal"},
    {BANK_B, "Assets:Bank:Savings Bank"},
    {"Salary", "Income:Salary"},
    {"Office", "Expenses:Office"},
    {"Rent & Lease", "Expenses:Rent & Lease"},
    {"opening", "Equity:Opening Balances"},
};
// Beancount's account names allow no spaces or "&", so a run of them turns into one hyphen: "Rent
// & Lease" becomes Rent-Lease.
const std::map<std::string, std::string> BEANCOUNT_NAMES = {
    {BANK_A, "Assets:Bank:First-Federal"},
    {BANK_B, "Assets:Bank:Savings-Bank"},
    {"Salary", "Income:Salary"},
    {"Office", "Expenses:Office"},
    {"Rent & Lease", "Expenses:Rent-Lease"},
    {"opening", "Equity:Opening-Balances"},
};

TEST_F(ExportTest, ShouldGiveLedgerAndHledgerTheProgramsBalances) {
    close_books();
    const std::string path = journal("ledger");
    const Balances want = program_totals(LEDGER_NAMES);
    int status = -1;
    // Whole maps are compared, so an account too many or too few fails as well as a wrong amount.
    EXPECT_EQ(ledger_balances(path, &status), want);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(hledger_balances(path, &status), want);
    EXPECT_EQ(status, 0);
    // Strict checking also wants accounts and commodities declared, and a passing check prints
    // nothing.
    EXPECT_EQ(shell("LC_ALL=C.UTF-8 hledger -f '" + path + "' check --strict 2>&1", &status), "");
    EXPECT_EQ(status, 0);
}

TEST_F(ExportTest, ShouldGiveBeanCheckAJournalWithTheProgramsBalances) {
    close_books();
    const std::string path = journal("beancount");
    int status = -1;
    // bean-check is silent on success, so any text is an error and appears in the failure.
    EXPECT_EQ(shell("bean-check '" + path + "' 2>&1", &status), "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(beancount_balances(path, &status), program_totals(BEANCOUNT_NAMES));
}

TEST_F(ExportTest, ShouldKeepClearedMarksCodesPayeesAndMemos) {
    close_books();
    const std::string ledger = bytes_of(journal("ledger"));
    // The star marks a cleared entry; the one below, not cleared, has no mark at all.
    EXPECT_NE(ledger.find("\n2026/01/15 * (1003) Caf\u00e9 <b>&\n    ; lunch\n"), std::string::npos) << ledger;
    EXPECT_NE(ledger.find("\n2026/01/05 (1001) Office Depot, Inc.\n    ; toner\n"), std::string::npos);
    const std::string bean = bytes_of(journal("beancount"));
    // Beancount needs a flag, so an entry not cleared gets "!". Quotes inside the payee must be
    // escaped, and the check number goes into metadata.
    EXPECT_NE(bean.find("\n2026-01-10 ! \"Pay \\\"Jan\\\"\" \"salary\"\n  code: \"1002\"\n"), std::string::npos)
        << bean;
    EXPECT_NE(bean.find("\n2026-01-15 * \"Caf\u00e9 <b>&\" \"lunch\"\n"), std::string::npos);
    const std::string one_bank = bytes_of(journal("ledger", "--bank 'Savings Bank'"));
    EXPECT_NE(one_bank.find("(2001)"), std::string::npos);
    EXPECT_EQ(one_bank.find("(1001)"), std::string::npos) << "only the bank asked for";
}

// Names the tools' account syntax does not allow, two names that become
// the same, a check with no allocation lines and one whose lines fall
// short of its amount.
TEST_F(ExportTest, ShouldMakeNamesSafeAndKeepEveryEntryBalanced) {
    // Both names come out as "Car- repairs -old-" once the forbidden characters are replaced and
    // the double space is closed up, so the second needs its number, 230, to stay apart.
    add_account("Car: repairs (old)", 220);
    add_account("Car-  repairs [old]", 230);
    const auto check = [](int id, int64_t cents, int acct) {
        CLEAR(REGISTER);
        REG.ID_NO = dec_make(id, 0);
        REG.DATE = jan(25);
        // Semicolon, quotes and bar have meanings of their own in journal syntax; the tools must
        // still parse the entry.
        fs_set(REG.PAYEE, "Garage; \"Bob\"|x");
        REG.CHE_AMOUNT = dec_make(cents, 2);
        REG.ACCT = dec_make(acct, 0);
        fs_set(REG.BANK, str_center(BANK_A, 20));
        ADD(REGISTER);
    };
    const auto line = [](int id, int acct, int64_t cents) {
        CLEAR(CATEGORY);
        CAT.ID_NO = dec_make(id, 0);
        CAT.DATE = jan(25);
        CAT.ACCT = dec_make(acct, 0);
        CAT.CHE_AMOUNT = dec_make(cents, 2);
        fs_set(CAT.DEPT, "OUTFLOW");
        // Centred in 20 columns just as the check's bank is, since lines are found by bank as well
        // as number.
        fs_set(CAT.BANK, str_center(BANK_A, 20));
        ADD(CATEGORY);
    };
    check(3001, 5000, 0);
    line(3001, 220, 2000);  // 30.00 of the check has no line
    check(3002, 700, 0);
    line(3002, 230, 700);
    check(3003, 1100, 0);  // no lines at all
    close_books();
    int status = -1;
    const std::string ledger = journal("ledger");
    const Balances l = ledger_balances(ledger, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(l.at("Expenses:Car- repairs -old-"), "20.00");
    EXPECT_EQ(l.at("Expenses:Car- repairs -old- 230"), "7.00") << "two accounts stay two";
    // 30.00 left over from check 3001 and the whole 11.00 of check 3003.
    EXPECT_EQ(l.at("Expenses:Unallocated"), "41.00");
    // 50.00 + 7.00 + 11.00 = 68.00 leaves the bank, not the 27.00 that the lines add up to.
    EXPECT_EQ(l.at("Assets:Bank:First Federal"), "1237824.39") << "the bank loses every check's whole amount";
    EXPECT_EQ(hledger_balances(ledger, &status), l);
    const std::string bean = journal("beancount");
    EXPECT_EQ(shell("bean-check '" + bean + "' 2>&1", &status), "");
    const Balances b = beancount_balances(bean, &status);
    EXPECT_EQ(b.at("Expenses:Car-repairs-old"), "20.00");
    EXPECT_EQ(b.at("Expenses:Car-repairs-old-230"), "7.00");
    EXPECT_EQ(b.at("Expenses:Unallocated"), "41.00");
}

TEST_F(ExportTest, ShouldReadTheBooksAnotherProgramHasOpenButNotAChangeInHand) {
    // This test program holds the books open for writing, as a running
    // Cashwright does: between its changes the export reads them.
    const CmdResult open = command("export --format ledger --data-dir " + dir.string());
    EXPECT_EQ(open.status, 0) << open.err;
    EXPECT_NE(open.out.find("Assets:Bank:First Federal"), std::string::npos) << open.out;
    // In the middle of a change it says so, as the report does.
    const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    // The exclusive lock on the directory stands for a change in progress. It is held through this
    // descriptor, so it must stay open until the command has returned.
    ASSERT_EQ(::flock(dir_fd, LOCK_EX | LOCK_NB), 0);
    const CmdResult r = command("export --format ledger --data-dir " + dir.string());
    ::close(dir_fd);
    EXPECT_EQ(r.status, 1);
    // No partial journal may come out that a reader could take for the whole.
    EXPECT_EQ(r.out, "");
    // The process named is this test, which holds the lock.
    EXPECT_EQ(r.err, "cashwright export: the books in " + dir.string() +
                         " are being changed in another copy of Cashwright (process " + std::to_string(getpid()) +
                         ") and could not be read within 3 seconds; try again\n");
}

TEST_F(ExportTest, ShouldRefuseBadArguments) {
    close_books();
    // In turn: no format, an unknown one, one with no value (the next word is --data-dir), and an
    // unknown option.
    for (const char* args : {"", "--format csv", "--format", "--format ledger --frob"}) {
        const CmdResult r = command(std::string("export ") + args + " --data-dir " + dir.string());
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("usage: cashwright export"), std::string::npos) << args;
    }
    // Well-formed arguments with a missing directory give 1; status 2 is kept for refused
    // arguments.
    EXPECT_EQ(command("export --format ledger --data-dir " + (dir / "none").string()).status, 1);
    // Taken beforehand to prove that an output path naming a data file of the books is refused
    // before anything is written to it.
    const std::string was = bytes_of(dir / "CATEGORY.DAT");
    EXPECT_EQ(
        command("export --format ledger --data-dir " + dir.string() + " -o " + (dir / "CATEGORY.DAT").string()).status,
        2);
    EXPECT_EQ(bytes_of(dir / "CATEGORY.DAT"), was);
}

}  // namespace
}  // namespace rc_test
