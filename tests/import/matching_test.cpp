// Matching statement lines to the books, the marks and new entries that an
// import writes, re-import, and a run cut short.
#include <gtest/gtest.h>

#include <functional>

#include "entry.h"
#include "import_fixture.h"

namespace imptest {
namespace {

// Runs statements through the import against known register entries and checks what became of each
// line: matched, known already, added or left unmatched. Most tests build entries, import a file
// with import_file, and then read both the returned plan and the register, since the plan alone
// doesn't show what was written. What an import has taken is remembered between runs, so the order
// of imports within a test matters and a test needing a clean start must rebuild its books.
// Entries are matched by check number, or else by amount and a date at most seven days away.
class Matching : public ImportTest {};

TEST_F(Matching, TableOfCases) {
    const int32_t d = day(2026, 11, 10);
    struct Case {
        const char* what;
        // Held as a function because the entries can be added only after the loop has made fresh
        // books for the case.
        std::function<void()> books;
        std::vector<Txn> lines;
        std::vector<std::string> expect;  // per line: "M<id>" matched, "K<id>" marked before, "U", "A" added
        // When false, a line without an entry stays "U"; when true it could become "A", so a "U"
        // there shows that adding was held back.
        bool add_missing = false;
        const char* why = nullptr;  // of the first line
    };
    const Case cases[] = {
        {"check number and amount",
         [&] { add_check(1001, d - 20, 4500, "Acme"); },
         {{d, -4500, "1001", "", "", "a"}},
         {"M1001"}},
        {"a check the bank names with another amount is reported, and nothing marked or added",
         [&] {
             // Check 1005 has the line's amount and lies one day off, so a match by date would
             // take it. The line names 1002, so it must stay unmatched even with add_missing set.
             add_check(1002, d, 125000, "Acme");
             add_check(1005, d + 1, 120500, "Bolt");
         },
         {{d, -120500, "1002", "", "", "a"}},
         {"U"},
         true,
         "check 1002 is 1,250.00 in the books; the statement says 1,205.00"},
        {"zeros in front of a check number",
         [&] {
             // Check 1003 has the same amount on the very day, while 1002 is 20 days off. Only
             // reading 0001002 as the number 1002 gives the right entry.
             add_check(1002, d - 20, 4500, "Acme");
             add_check(1003, d, 4500, "Acme");
         },
         {{d, -4500, "0001002", "", "", "a"}},
         {"M1002"}},
        {"pairs over the whole statement: the nearer entry left to the line that has no other",
         [&] {
             // The line of 5 January is 4 days from 501 and 3 from 502; the line of 9 January is 1
             // day from 502 but 8 from 501, too far. Taking the nearest for the first line would
             // leave the second with nothing.
             add_check(501, day(2027, 1, 1), 4000, "A");
             add_check(502, day(2027, 1, 8), 4000, "B");
         },
         {{day(2027, 1, 5), -4000, "", "", "", "a"}, {day(2027, 1, 9), -4000, "", "", "", "b"}},
         {"M501", "M502"},
         true},
        {"a line matched first hands its entry on when another line has no other",
         [&] {
             // The first line is 3 days from 601 and 4 from 602. The second is 4 days from 601 and
             // 11 from 602, so the first has to give up 601.
             add_check(601, d, 4000, "A");
             add_check(602, d + 7, 4000, "B");
         },
         {{d + 3, -4000, "", "", "", "a"}, {d - 4, -4000, "", "", "", "b"}},
         {"M602", "M601"},
         true},
        {"a check named by number is not taken by a line matched by date",
         [&] { add_check(1001, d, 4500, "Acme"); },
         {{d, -4500, "", "", "", "a"}, {d + 30, -4500, "1001", "", "", "b"}},
         {"U", "M1001"}},
        {"same amount twice: nearest date each",
         [&] {
             // The line at d + 5 is 1 day from 2002 and 5 from 2001; the line at d + 1 is 1 day
             // from 2001 and 3 from 2002. The order of the lines must not decide.
             add_check(2001, d, 1000, "A");
             add_check(2002, d + 4, 1000, "B");
         },
         {{d + 5, -1000, "", "", "", "a"}, {d + 1, -1000, "", "", "", "b"}},
         {"M2002", "M2001"}},
        {"same distance: the lower I.D. number",
         [&] {
             // Both are 2 days from the line. The higher number is added first, so taking the
             // first entry in the file would fail.
             add_check(3005, d + 2, 1000, "A");
             add_check(3004, d - 2, 1000, "B");
         },
         {{d, -1000, "", "", "", "a"}},
         {"M3004"}},
        {"seven days is inside, eight is outside",
         [&] {
             // The amounts differ, 700 and 800, so each line has one candidate and only the
             // distance in days decides.
             add_check(4001, d - 7, 700, "A");
             add_check(4002, d + 8, 800, "B");
         },
         {{d, -700, "", "", "", "a"}, {d, -800, "", "", "", "b"}},
         {"M4001", "U"}},
        {"deposit against check", [&] { add_check(5001, d, 2500, "A"); }, {{d, 2500, "", "", "", "a"}}, {"U"}},
        {"check against deposit", [&] { add_deposit(5002, d, 2500, "Pay"); }, {{d, -2500, "5002", "", "", "a"}}, {"U"}},
        {"a deposit by amount and date",
         [&] { add_deposit(5003, d - 3, 2500, "Pay"); },
         {{d, 2500, "", "", "", "a"}},
         {"M5003"}},
        {"an entry of another bank is not matched",
         [&] { add_check(6002, d, 900, "B", 210, "Savings"); },
         {{d, -900, "", "", "", "a"}},
         {"U"}},
        {"an entry marked by hand is that line: not marked again, not added",
         [&] {
             // The first line is 2 days from 6001 and takes it. The second finds 6001 used and
             // 6003 27 days away, so it is added.
             add_entry(6001, d, -900, "A", 210, BANK, 1);
             add_entry(6003, d + 30, -900, "A", 210, BANK, 1);
         },
         {{d + 2, -900, "", "", "", "a"}, {d + 3, -900, "", "", "", "b"}},
         {"K6001", "A"},
         true},
        {"each entry matched once",
         [&] { add_check(7001, d, 1234, "A"); },
         {{d, -1234, "", "", "", "a"}, {d, -1234, "", "", "", "b"}},
         {"M7001", "U"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case on books of its own.
        for (DataFile* f : DATA_FILES) CLOSE(*f);
        // The case lines reuse identities such as "a"; with the imports of the last case still in
        // place they would count as known.
        books_close_imports();
        std::filesystem::remove_all(dir);
        SetUp();
        c.books();
        ImpOptions opt;
        opt.add_missing = c.add_missing;
        const ImpPlan plan = import_file(write_statement("s.ofx", ofx_statement(c.lines, 0, d + 30, false)), opt);
        ASSERT_EQ(plan.lines.size(), c.expect.size());
        for (size_t i = 0; i < c.expect.size(); i++) {
            const ImpPlanLine& p = plan.lines[i];
            // "K" needs marked_before as well: a line known merely by its identity falls through
            // to "U", as does any other outcome.
            std::string got = p.outcome == IMP_MATCHED                      ? "M" + std::to_string(p.id_no)
                              : p.outcome == IMP_ALREADY && p.marked_before ? "K" + std::to_string(p.id_no)
                              : p.outcome == IMP_ADD                        ? "A"
                                                                            : "U";
            EXPECT_EQ(got, c.expect[i]) << "line " << i;
            if (i == 0 && c.why) {
                EXPECT_EQ(p.why, c.why);
            }
            if (p.outcome == IMP_MATCHED) {
                EXPECT_EQ(mark_of(p.id_no), 1);
            }
        }
    }
}

// The books keep the bank centred, as the forms write it; the bank is
// named as a user types it, in any letter case and without the blanks.
TEST_F(Matching, TheBankIsTakenAsTheBooksSpellIt) {
    const int32_t d = day(2026, 11, 10);
    add_check(301, d, 2500, "Acme");
    add_check(302, d, 1800, "Bolt");
    // The order counts: the first pass writes the import, and the second plans the same three
    // identities under another spelling of the bank.
    for (const char* typed : {"First National", "  FIRST national "}) {
        SCOPED_TRACE(typed);
        ImpOptions opt;
        opt.bank = typed;
        opt.add_missing = true;
        // The steps are spelled out instead of calling import_file, because the second pass must
        // stop at the plan.
        ImpStatement st;
        std::string err;
        ASSERT_TRUE(imp_read_statement(write_statement("b.ofx", ofx_statement({{d, -2500, "", "Acme", "", "b1"},
                                                                               {d + 1, -1800, "", "Bolt", "", "b2"},
                                                                               {d + 2, -900, "", "New", "", "b3"}},
                                                                              0, d + 3, false)),
                                       IMP_FMT_UNKNOWN, nullptr, &st, &err))
            << err;
        ASSERT_TRUE(books_open_imports(&err)) << err;
        ImpPlan plan;
        ASSERT_TRUE(imp_make_plan(st, opt, &plan, &err)) << err;
        EXPECT_EQ(plan.bank, stored(BANK));
        ASSERT_EQ(plan.lines.size(), 3u);
        if (std::string(typed) == "First National") {
            EXPECT_EQ(plan.lines[0].outcome, IMP_MATCHED);
            EXPECT_EQ(plan.lines[1].outcome, IMP_MATCHED);
            ASSERT_EQ(plan.lines[2].outcome, IMP_ADD);
            ASSERT_TRUE(imp_apply_plan(st, plan, &err)) << err;
            EXPECT_EQ(mark_of(301), 1);
            EXPECT_EQ(mark_of(302), 1);
            // The new entry is the bank's: its line found by the entry's rule.
            RegRecord r;
            ASSERT_TRUE(entry(plan.lines[2].id_no, &r));
            EXPECT_EQ(std::string(fs_view(r.BANK)), stored(BANK));
            EXPECT_EQ(entry_lines(r.ID_NO, fs_view(r.BANK)).size(), 1u);
        } else {
            // Typed another way, the same bank: everything is known already.
            for (const ImpPlanLine& p : plan.lines) EXPECT_EQ(p.outcome, IMP_ALREADY);
        }
    }
}

TEST_F(Matching, ReimportAndAnOverlappingStatementNeverMarkOrAddTwice) {
    const int32_t d = day(2026, 11, 10);
    // Checks 101 and 102 share an amount and lie two days apart, so the number on line F1 is what
    // singles out 101.
    add_check(101, d, 4500, "Acme");
    add_check(102, d + 2, 4500, "Acme");
    add_deposit(103, d + 3, 90000, "Payroll");
    ImpOptions opt;
    opt.add_missing = true;
    const std::vector<Txn> first = {{d, -4500, "101", "Acme", "", "F1"},
                                    {d + 3, 90000, "", "Payroll", "", "F2"},
                                    {d + 4, -1500, "", "Corner Shop", "milk", "F3"}};
    ImpPlan p = import_file(write_statement("a.ofx", ofx_statement(first, 0, d + 5, false)), opt);
    EXPECT_EQ(p.lines[0].outcome, IMP_MATCHED);
    EXPECT_EQ(p.lines[1].outcome, IMP_MATCHED);
    ASSERT_EQ(p.lines[2].outcome, IMP_ADD);
    const int added = p.lines[2].id_no;
    EXPECT_EQ(added, 104);
    EXPECT_EQ(mark_of(102), 0);  // check 102 of the same amount stays open

    // The same file again, and an overlapping one that also has check 102.
    p = import_file(write_statement("a.ofx", ofx_statement(first, 0, d + 5, false)), opt);
    for (const ImpPlanLine& l : p.lines) EXPECT_EQ(l.outcome, IMP_ALREADY);
    EXPECT_EQ(p.lines[2].id_no, added);
    // The overlapping file is written as XML where the first was SGML; the lines must be known by
    // their identities, whatever the form of the file.
    std::vector<Txn> second = first;
    second.push_back({d + 2, -4500, "", "Acme", "", "F4"});
    p = import_file(write_statement("b.ofx", ofx_statement(second, 0, d + 9, true)), opt);
    EXPECT_EQ(p.lines[3].outcome, IMP_MATCHED);
    EXPECT_EQ(p.lines[3].id_no, 102);
    // Entries 101, 102 and 103 and the one added by the first import; neither later run added
    // another.
    EXPECT_EQ(RECORDS(REGISTER), 4);
    EXPECT_EQ(lines_of(added).size(), 1u);
    EXPECT_EQ(mark_of(added), 1);

    // QIF identities: the same lines in a later file are known.
    const std::vector<Txn> q = {{d + 20, -777, "", "Kiosk", "", ""}, {d + 20, -777, "", "Kiosk", "", ""}};
    p = import_file(write_statement("a.qif", qif_statement(q)), opt);
    EXPECT_EQ(p.lines[0].outcome, IMP_ADD);
    EXPECT_EQ(p.lines[1].outcome, IMP_ADD);
    // Both repeats are known from the earlier file, though this file has another name and a third
    // line; only that line is new.
    p = import_file(write_statement("b.qif", qif_statement({q[0], q[0], {d + 21, -1, "", "X", "", ""}})), opt);
    EXPECT_EQ(p.lines[0].outcome, IMP_ALREADY);
    EXPECT_EQ(p.lines[1].outcome, IMP_ALREADY);
    EXPECT_EQ(p.lines[2].outcome, IMP_ADD);

    // The same two payments in the bank's OFX, under identities of its
    // own: the entries the QIF added are theirs, nothing is added again.
    const int32_t before = RECORDS(REGISTER);
    p = import_file(write_statement("c.ofx", ofx_statement({{d + 20, -777, "", "Kiosk", "", "X1"},
                                                            {d + 20, -777, "", "Kiosk", "", "X2"}},
                                                           0, d + 21, false)),
                    opt);
    EXPECT_EQ(p.lines[0].outcome, IMP_ALREADY);
    EXPECT_TRUE(p.lines[0].marked_before);
    EXPECT_EQ(p.lines[1].outcome, IMP_ALREADY);
    // Each OFX line must claim an entry of its own, not both the same one.
    EXPECT_NE(p.lines[0].id_no, p.lines[1].id_no);
    EXPECT_EQ(RECORDS(REGISTER), before);
}

// A line of an identity no import has taken is a transaction of its own:
// the entry an earlier import marked for another line does not answer it.
TEST_F(Matching, AnEntryAnImportMarkedAnswersNoOtherLine) {
    // Line F1 is 5 days from this entry with the same amount, so date and amount would allow a
    // match. What rules it out is that line J1 already took the entry.
    add_check(3001, day(2027, 1, 12), 350, "Coffee");
    ImpOptions opt;
    opt.add_missing = true;
    ImpPlan p = import_file(write_statement("jan.ofx", ofx_statement({{day(2027, 1, 14), -350, "", "COFFEE", "", "J1"}},
                                                                     0, day(2027, 1, 31), false)),
                            opt);
    ASSERT_EQ(p.lines[0].outcome, IMP_MATCHED);
    p = import_file(write_statement("feb.ofx", ofx_statement({{day(2027, 1, 14), -350, "", "COFFEE", "", "J1"},
                                                              {day(2027, 1, 17), -350, "", "COFFEE", "", "F1"}},
                                                             0, day(2027, 2, 28), false)),
                    opt);
    EXPECT_EQ(p.lines[0].outcome, IMP_ALREADY);
    EXPECT_EQ(p.lines[0].id_no, 3001);
    EXPECT_EQ(p.lines[1].outcome, IMP_ADD) << p.lines[1].why;
    EXPECT_EQ(RECORDS(REGISTER), 2);
}

TEST_F(Matching, NewEntriesTakeThePayeesLastAccountOrTheDefault) {
    const int32_t d = day(2026, 11, 10);
    // The payee's entries differ in letter case and account; the one at d - 30 is the later, so
    // 220 is expected. They are over a week old, so no line can match them.
    add_check(10, d - 40, 500, "City Water", 210);
    add_check(11, d - 30, 600, "CITY WATER", 220);  // the later one decides
    add_deposit(12, d - 30, 700, "Bank Interest", 150);
    ImpOptions opt;
    opt.add_missing = true;
    // Lines C and D have no earlier entry to follow and fall back to 210 for money out and 101 for
    // money in.
    const std::vector<Txn> lines = {{d, -1999, "", "City Water", "bill", "A"},
                                    {d, 321, "", "Bank Interest", "", "B"},
                                    {d, -5000, "778", "Someone New", "", "C"},
                                    {d, 1500, "", "", "Refund", "D"}};
    const ImpPlan p = import_file(write_statement("n.ofx", ofx_statement(lines, 0, d, false)), opt);
    struct Want {
        int account;
        const char* dept;
        const char* payee;
        const char* memo;
    };
    // The memo is the line's own if it has one, else "No. 778" from the check number, else
    // "Statement import". A line without a payee takes its memo as payee.
    const Want want[] = {{220, "OUTFLOW", "City Water", "bill"},
                         {150, "INCOME", "Bank Interest", "Statement import"},
                         {210, "OUTFLOW", "Someone New", "No. 778"},
                         {101, "INCOME", "Refund", "Refund"}};
    for (size_t i = 0; i < lines.size(); i++) {
        SCOPED_TRACE(i);
        ASSERT_EQ(p.lines[i].outcome, IMP_ADD);
        RegRecord r;
        ASSERT_TRUE(entry(p.lines[i].id_no, &r));
        // The highest number in the books is 12, so the four lines get 13 to 16; the bank's check
        // number 778 is not used as the I.D. number.
        EXPECT_EQ(p.lines[i].id_no, 13 + (int)i);  // the next free numbers
        EXPECT_EQ(fs_get(r.PAYEE), want[i].payee);
        EXPECT_EQ(fs_get(r.REFERENCE), want[i].memo);
        EXPECT_EQ(r.MARK, 1);
        EXPECT_EQ(std::string(fs_view(r.BANK)), stored(BANK));  // as the books spell it
        const int64_t cents = lines[i].cents < 0 ? -lines[i].cents : lines[i].cents;
        EXPECT_EQ(dec_rescale(lines[i].cents < 0 ? r.CHE_AMOUNT : r.DEP_AMOUNT, 2).units, cents);
        const std::vector<CatRecord> cat = lines_of(p.lines[i].id_no);
        ASSERT_EQ(cat.size(), 1u);
        EXPECT_EQ(dec_to_long(cat[0].ACCT), want[i].account);
        EXPECT_EQ(fs_get(cat[0].DEPT), want[i].dept);
        EXPECT_EQ(dec_rescale(cat[0].CHE_AMOUNT, 2).units, cents);
        EXPECT_EQ(cat[0].DATE, d);
        // The register entry holds the account only for a deposit, as add_entry also writes it.
        if (lines[i].cents > 0) {
            EXPECT_EQ(dec_to_long(r.ACCT), want[i].account);
        }
    }
}

TEST_F(Matching, ADryRunWritesNothing) {
    const int32_t d = day(2026, 11, 10);
    add_check(1, d, 100, "A");
    for (DataFile* f : DATA_FILES) reopen(*f);
    std::vector<std::string> before;
    for (DataFile* f : DATA_FILES) before.push_back(bytes_of(df_file_path(*f->decl)));
    ImpOptions opt;
    opt.add_missing = true;
    const ImpPlan p = import_file(
        write_statement("d.ofx", ofx_statement({{d, -100, "", "A", "", "1"}, {d, -5, "", "B", "", "2"}}, 0, d, false)),
        opt, nullptr, true);
    // The plan still says what a real run would do, though nothing is applied.
    EXPECT_EQ(p.lines[0].outcome, IMP_MATCHED);
    EXPECT_EQ(p.lines[1].outcome, IMP_ADD);
    for (size_t i = 0; i < before.size(); i++) EXPECT_EQ(bytes_of(df_file_path(*DATA_FILES[i]->decl)), before[i]) << i;
}

TEST_F(Matching, AStatementOfAnotherAccountIsRefused) {
    const int32_t d = day(2026, 11, 10);
    // Even a statement without transactions ties the bank to account 111, so the next one is
    // refused for its account alone.
    import_file(write_statement("a.ofx", ofx_statement({}, 0, d, false, false, "111")));
    ImpStatement st;
    std::string err;
    ASSERT_TRUE(imp_read_statement(write_statement("b.ofx", ofx_statement({}, 0, d, false, false, "222")),
                                   IMP_FMT_UNKNOWN, nullptr, &st, &err));
    ImpOptions opt;
    opt.bank = BANK;
    ImpPlan plan;
    EXPECT_FALSE(imp_make_plan(st, opt, &plan, &err));
    EXPECT_NE(err.find("account 222"), std::string::npos) << err;
    // The same statement passes once the caller accepts the other account; the refusal left
    // nothing behind that blocks a second plan.
    opt.accept_account = true;
    EXPECT_TRUE(imp_make_plan(st, opt, &plan, &err)) << err;
}

// A run cut short leaves the line's record not done at one of the steps
// between it and the register; the next import finishes each without
// marking or adding twice.
TEST_F(Matching, ARunCutShortIsFinishedByTheNext) {
    const int32_t d = day(2026, 11, 10);
    struct Case {
        const char* what;
        bool add;            // the line becomes a new entry
        int undo_step;       // 1: only the record written; 2: the register written too; 3: the line as well
        bool stray = false;  // a line of another bank under the entry's number, which is not its line
    };
    const Case cases[] = {{"match: record only", false, 1},
                          {"match: marked, not done", false, 2},
                          {"add: record only", true, 1},
                          {"add: entry without its line", true, 2},
                          {"add: entry without its line, another bank's under its number", true, 2, true},
                          {"add: entry and line, not done", true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (DataFile* f : DATA_FILES) CLOSE(*f);
        books_close_imports();
        std::filesystem::remove_all(dir);
        SetUp();
        // The match cases need an entry to find; the add cases start from an empty register.
        // Either way one entry is expected at the end.
        if (!c.add) add_check(50, d, 4200, "Acme");
        ImpOptions opt;
        opt.add_missing = true;
        const std::string file =
            write_statement("s.ofx", ofx_statement({{d, -4200, "", "Acme", "", "Z9"}}, 0, d, false));
        // A complete run comes first and is then undone backwards: the state of its record, then
        // the allocation line, then the register.
        ImpPlan p = import_file(file, opt);
        const int id = p.lines[0].id_no;
        // Back to the state the kill left.
        ASSERT_TRUE(imp_store_find(stored(BANK), "F:Z9"));
        // imp_store_find has left the record in IMP, so the changed state is put back on that same
        // record.
        IMP.STATE = IMP_PENDING;
        PUT(IMPORTS);
        if (c.undo_step <= 2 && c.add) {
            ASSERT_EQ(lines_of(id).size(), 1u);
            // The check above found a single line under this number, so the lookup by number alone
            // can fetch no other.
            CLEAR(CATEGORY);
            CAT.ID_NO = dec_make(id, 0);
            GET(CATEGORY, CAT_ID_NO_KEY);
            DELETE(CATEGORY);
            if (c.stray) {
                CLEAR(CATEGORY);
                CAT.ID_NO = dec_make(id, 0);
                fs_set(CAT.BANK, "Elsewhere");
                CAT.CHE_AMOUNT = dec_make(4200, 2);
                ADD(CATEGORY);
            }
        }
        if (c.undo_step == 1) {
            // The call also loads REG, which the DELETE or PUT below acts on.
            ASSERT_TRUE(entry(id));
            if (c.add) {
                DELETE(REGISTER);
            } else {
                REG.MARK = 0;
                PUT(REGISTER);
            }
        }
        p = import_file(file, opt);
        EXPECT_EQ(p.finished, 1);
        // With only the record of an addition written, there is no entry to complete, so this run
        // adds the line anew. In the other cases finishing the record makes the line known.
        EXPECT_EQ(p.lines[0].outcome, c.add && c.undo_step == 1 ? IMP_ADD : IMP_ALREADY);
        EXPECT_EQ(RECORDS(REGISTER), 1);
        ASSERT_TRUE(entry(p.lines[0].id_no));
        EXPECT_EQ(REG.MARK, 1);
        if (c.add) {
            // lines_of ignores the bank, so the stray line counts: 2 shows that the missing line
            // was written and the stray one not taken for it.
            EXPECT_EQ(lines_of(p.lines[0].id_no).size(), c.stray ? 2u : 1u);
        }
        ASSERT_TRUE(imp_store_find(stored(BANK), "F:Z9"));
        EXPECT_EQ(IMP.STATE, IMP_DONE);
        // The record must point at the entry now in the books, including one that was added anew.
        EXPECT_EQ(dec_to_long(IMP.ID_NO), p.lines[0].id_no);
    }
}

}  // namespace
}  // namespace imptest
