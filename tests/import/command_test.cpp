// The built program: `cashwright import` on books the tests make, its
// report and exit statuses, and the reconciliation that follows.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <set>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
#include <sstream>

#include "import_fixture.h"

namespace imptest {
namespace {

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct CmdRun {
    int status = -1;
    std::string out, err;
};

class Command : public ImportTest {
protected:
    // The books on disk and closed, so that the program has them to itself.
    void close_books() {
        for (DataFile* f : DATA_FILES)
            if (f->st) CLOSE(*f);
        books_close_imports();
    }
    void open_books() {
        for (DataFile* f : DATA_FILES) reopen(*f);
        std::string err;
        ASSERT_TRUE(books_open_imports(&err)) << err;
    }

    CmdRun run(const std::string& args, const char* locale = "LANG=C LC_ALL=C") {
        close_books();
        const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
        const std::string cmd = std::string(locale) + " " + quote(CW_BINARY) + " import " + args + " --data-dir " +
                                quote(dir.string()) + " >" + quote(out) + " 2>" + quote(err);
        CmdRun r;
        const int rc = std::system(cmd.c_str());
        r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        r.out = bytes_of(out);
        r.err = bytes_of(err);
        return r;
    }

    // The program on a key script, headless; the screen it ends on.
    std::string run_keys(const std::string& script) {
        close_books();
        const std::string keys = (dir / "t.keys").string(), screen = (dir / "t.screen").string();
        write_text(keys, script);
        const std::string cmd = "cd " + quote(dir.string()) + " && LANG=C LC_ALL=C " + quote(CW_BINARY) +
                                " --data-dir " + quote(dir.string()) + " --headless --keys " + quote(keys) +
                                " --screen " + quote(screen) + " </dev/null >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return bytes_of(screen);
    }
};

TEST_F(Command, ReportsEveryLineAndMarksTheBooks) {
    const int32_t d = day(2026, 12, 1);
    add_check(301, d, 4500, "Acme");
    add_deposit(302, d + 1, 100000, "Payroll");
    const std::string file =
        write_statement("dec.qfx", ofx_statement({{d + 2, -4500, "301", "ACME HARDWARE", "", "q1"},
                                                  {d + 1, 100000, "", "PAYROLL", "", "q2"},
                                                  {d + 3, -250, "", "SERVICE FEE", "monthly", "q3"}},
                                                 95250, d + 5, false, true));
    CmdRun r = run(quote(file) + " --add-missing");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("matched check 301"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("matched deposit 302"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("SERVICE FEE: added check 303 (account 210)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("3 lines: 2 matched, 1 added, 0 unmatched, 0 already imported"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("closing balance 952.50 on 12/06/2026"), std::string::npos) << r.out;
    // IMPORTS.DAT is a data file of the engine with its key file.
    EXPECT_TRUE(std::filesystem::exists(dir / "IMPORTS.DAT"));
    EXPECT_TRUE(std::filesystem::exists(dir / "IMPORTS.K01"));

    r = run(quote(file) + " --add-missing");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("3 lines: 0 matched, 0 added, 0 unmatched, 3 already imported"), std::string::npos) << r.out;
    open_books();
    EXPECT_EQ(mark_of(301), 1);
    EXPECT_EQ(mark_of(302), 1);
    EXPECT_EQ(mark_of(303), 1);
    EXPECT_EQ(RECORDS(REGISTER), 3);
    int32_t date = 0;
    Dec balance{};
    ASSERT_TRUE(books_last_statement(stored(BANK), &date, &balance));
    EXPECT_EQ(date, d + 5);
    EXPECT_EQ(dec_rescale(balance, 2).units, 95250);
}

TEST_F(Command, ExitStatuses) {
    const int32_t d = day(2026, 12, 1);
    add_check(1, d, 100, "A");
    const std::string good = write_statement("g.qif", qif_statement({{d, -100, "", "A", "", ""}}));
    const std::string bad = write_statement("b.qif", "!Type:Bank\nD12/1'26\nT1,00.00\n^\n");
    write_text(dir / "bank.map", csv_map(CSV_SIGNED));
    const std::string empty = write_statement("empty.ofx", "");
    const std::string binary = write_statement("x.bin", std::string("PK\x03\x04\0\0\x14\0", 8) + "data");
    const std::string pdf = write_statement("s.pdf", "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n");
    const std::string csv = write_statement("c.csv", csv_statement({{d, -100, "", "A", "", ""}}, CSV_SIGNED));
    struct Case {
        std::string args;
        int status;
        const char* err;
    };
    const Case cases[] = {
        {"", 2, "no statement file"},
        {quote(good) + " --format xls", 2, "ofx, qif or csv"},
        {quote(good) + " --bogus", 2, "unknown option"},
        {quote(good) + " --balance 10.00", 2, "go together"},
        {quote(csv), 2, "column map"},
        {quote(empty), 1, "not a statement: no OFX header, no QIF type line, no map given"},
        {quote(binary), 1, "not a statement: no OFX header, no QIF type line, no map given"},
        {quote(pdf), 1, "not a statement: no OFX header, no QIF type line, no map given"},
        {quote(bad), 1, "line 3: amount \"1,00.00\" is not a number"},
        {quote(good) + " --account-name Savings", 1, "no bank or cash account named \"Savings\""},
        {quote((dir / "none.ofx").string()), 1, "cannot read"},
        {quote(good) + " --bank Nowhere", 1, "no bank account \"Nowhere\""},
        {quote(csv) + " --map missing.map", 1, "cannot read the column map"},
        {quote(csv) + " --map bank.map --dry-run", 0, ""},
        {quote(good) + " --dry-run", 0, ""},
    };
    for (const Case& c : cases) {
        const CmdRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
    }
    // Nothing of the bad file nor of the dry runs reached the books.
    open_books();
    EXPECT_EQ(mark_of(1), 0);
}

TEST_F(Command, ImportedStatementReconcilesToZeroDifference) {
    // Beginning balance 1,000.00; a deposit and two checks the bank
    // returned, one check still out; a bank fee only the statement knows.
    CLEAR(BEG_BAL);
    BEG.BEG_BAL = dec_make(100000, 2);
    fs_set(BEG.BANK, stored(BANK));
    ADD(BEG_BAL);
    const int32_t d = day(2026, 10, 1);
    add_deposit(401, d + 2, 50000, "Payroll");
    add_check(402, d + 4, 12000, "Power Co", 220);
    add_check(403, d + 6, 3000, "Acme");
    add_check(404, d + 20, 7500, "Landlord", 230);  // still out on the statement date
    write_text(dir / "style3.map", csv_map(CSV_EUROPEAN));
    const std::vector<Txn> lines = {{d + 3, 50000, "", "Payroll", "Oct", ""},
                                    {d + 5, -12000, "402", "Power Co", "", ""},
                                    {d + 6, -3000, "", "Acme", "", ""},
                                    {d + 28, -500, "", "Bank fee", "", ""}};
    // Statement: 1000 + 500 - 120 - 30 - 5 = 1345.00 on the 29th.
    const std::string file = write_statement("oct.csv", csv_statement(lines, CSV_EUROPEAN));
    const CmdRun r = run(quote(file) + " --map style3.map --add-missing --balance 1345.00 --date 10/29/2026",
                         "LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    // The register browse works out the books' balance; F6 opens the
    // reconciliation with the statement's date and balance.
    const std::string screen = run_keys("<Esc>e<Enter><F6>");
    std::istringstream rows(screen);
    std::string row, bank_row, book_row, as_of_row;
    while (std::getline(rows, row)) {
        if (row.find("Adjusted Bank Balance ") != std::string::npos && row.find('$') != std::string::npos)
            bank_row = row;
        if (row.find("Adjusted Book Balance  $") != std::string::npos) book_row = row;
        if (row.find("As of:") != std::string::npos) as_of_row = row;
    }
    EXPECT_NE(as_of_row.find("10/29/26"), std::string::npos) << screen;
    // Bank: 1345.00 less check 404 outstanding; books: 1000 + 500 - 120 - 30
    // - 75 and the fee the import added.
    EXPECT_NE(bank_row.find("1,270.00"), std::string::npos) << screen;
    EXPECT_NE(book_row.find("1,270.00"), std::string::npos) << screen;
}

// The program killed part way through a long import, once it has written
// some lines, then run again: every line ends up in the books once, every
// entry marked once, IMPORTS.DAT consistent with the register.
TEST_F(Command, AnImportKilledPartWayIsFinishedByTheNextRun) {
    constexpr int N = 1500;
    const int32_t d = day(2026, 6, 1);
    std::vector<Txn> lines;
    for (int i = 0; i < N; i++) {
        if (i % 2 == 0) add_check(1000 + i, d + i / 60, 100 + i, "Payee " + std::to_string(i));
        lines.push_back({d + i / 60, -(100 + i), i % 2 == 0 ? std::to_string(1000 + i) : "",
                         "Payee " + std::to_string(i), "", "K" + std::to_string(i)});
    }
    const std::string file = write_statement("long.ofx", ofx_statement(lines, 0, d + 40, false));
    close_books();
    const std::filesystem::path store = dir / "IMPORTS.DAT";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execl(CW_BINARY, CW_BINARY, "import", file.c_str(), "--add-missing", "--data-dir", dir.c_str(), (char*)nullptr);
        _exit(127);
    }
    // Until some hundred lines are remembered (or the run ends by itself).
    std::error_code ec;
    for (int waited = 0; waited < 20000; waited++) {
        if (std::filesystem::exists(store, ec) && std::filesystem::file_size(store, ec) > 600 + 200 * 132) break;
        if (waitpid(pid, nullptr, WNOHANG) == pid) break;
        usleep(1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);

    const CmdRun r = run(quote(file) + " --add-missing");
    ASSERT_EQ(r.status, 0) << r.err;
    // The first run was indeed cut short: the second had lines left to do.
    EXPECT_EQ(r.out.find(std::to_string(N) + " already imported"), std::string::npos)
        << r.out.substr(r.out.rfind("lines:") - 10);
    open_books();
    EXPECT_EQ(RECORDS(REGISTER), N);
    std::set<int> ids;
    SET(REGISTER);
    while (!END_OF_FILE(REGISTER)) {
        NEXT(REGISTER);
        if (err_code() != 0) break;
        EXPECT_EQ(REG.MARK, 1) << dec_to_long(REG.ID_NO);
        ids.insert(dec_to_long(REG.ID_NO));
    }
    for (int id : ids) EXPECT_EQ(lines_of(id).size(), 1u) << id;
    int remembered = 0;
    SET(IMPORTS);
    while (!END_OF_FILE(IMPORTS)) {
        NEXT(IMPORTS);
        if (err_code() != 0) break;
        EXPECT_EQ(IMP.STATE, IMP_DONE);
        if (IMP.KIND[0] == 'M' || IMP.KIND[0] == 'A') {
            remembered++;
            EXPECT_TRUE(ids.count(dec_to_long(IMP.ID_NO))) << dec_to_long(IMP.ID_NO);
        }
    }
    EXPECT_EQ(remembered, N);
    // Checks matched by number kept their own I.D. numbers.
    for (int i = 0; i < N; i += 2) EXPECT_TRUE(ids.count(1000 + i)) << i;
}

}  // namespace
}  // namespace imptest
