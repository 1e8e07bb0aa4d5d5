// The export's transactions as a function of the books in memory: which
// lines an entry posts to.
#include <gtest/gtest.h>

#include "ex_journal.h"
#include "fixstr.h"
#include "snapshot.h"

namespace {

// Builds a set of books in memory, turns it into transactions with ex_transactions, and checks
// which expense accounts each entry reaches. A test puts entries from check and allocation lines
// from line into a Books, and ex_transactions returns the transactions while counting special
// cases in an ExLeftOut. expense_side then reduces a transaction's expense postings to a short
// text that can be compared. An entry and its lines are joined by number and bank, so both helpers
// must be given the same pair for them to meet.
BkEntry check(int id, const char* bank, int64_t cents) {
    BkEntry e{};
    e.recno = id + 1;
    e.reg.ID_NO = dec_make(id, 0);
    // The date grows with the number: check 3 falls on 20003 and check 4 on 20004, which the
    // undated test relies on.
    e.reg.DATE = 20000 + id;
    fs_set(e.reg.PAYEE, "Acme");
    fs_set(e.reg.REFERENCE, "");
    fs_set(e.reg.BANK, bank);
    e.reg.CHE_AMOUNT = dec_make(cents, 2);
    e.reg.DEP_AMOUNT = dec_make(0, 2);
    e.reg.ACCT = dec_make(0, 0);
    return e;
}

// It carries no date and no record number, so ID_NO and BANK are what can tie it to a check. Cents
// have two decimals: 500 is 5.00.
BkLine line(int id, const char* bank, int acct, int64_t cents) {
    BkLine l{};
    l.cat.ID_NO = dec_make(id, 0);
    fs_set(l.cat.BANK, bank);
    l.cat.ACCT = dec_make(acct, 0);
    l.cat.CHE_AMOUNT = dec_make(cents, 2);
    return l;
}

// Where the check's amount went: "210" for an account, "U" for Unallocated.
std::string expense_side(const ExTransaction& t) {
    std::string s;
    for (const ExPosting& p : t.postings) {
        // Accounts stand in posting order with a space between them, as in "210 220". Postings of
        // other kinds, such as the bank's, leave no trace.
        if (p.account.kind == EX_EXPENSE) s += (s.empty() ? "" : " ") + std::to_string(p.account.number);
        if (p.account.kind == EX_UNALLOCATED_EXPENSE) s += s.empty() ? "U" : " U";
    }
    return s;
}

TEST(ExportLines, AnEntryPostsToTheLinesOfItsNumberAndBankAndNoneIsGuessed) {
    struct Case {
        const char* what;
        std::vector<BkEntry> entries;
        std::vector<BkLine> lines;
        std::vector<std::string> want;  // per transaction, in date order
        // Counts entries rather than lines or groups: two checks that share number and bank give
        // 2.
        int shared;
    };
    const Case cases[] = {
        {"a check numbered 0 has its lines", {check(0, "First", 500)}, {line(0, "First", 210, 500)}, {"210"}, 0},
        {"a line of another bank under the number is not the check's",
         {check(7, "First", 500)},
         {line(7, "Second", 220, 500)},
         {"U"},
         0},
        {"two checks numbered 0 in one bank: their lines are not told apart",
         {check(0, "First", 300), check(0, "First", 200)},
         {line(0, "First", 210, 300), line(0, "First", 220, 200)},
         {"U", "U"},
         2},
        {"numbered 0 in two banks: each has its own",
         {check(0, "First", 300), check(0, "Second", 200)},
         {line(0, "Second", 220, 200), line(0, "First", 210, 300)},
         {"210", "220"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Books b;
        b.entries = c.entries;
        b.lines = c.lines;
        ExLeftOut left;
        const std::vector<ExTransaction> t = ex_transactions(b, "", 20000, &left);
        // Must stop here on a mismatch, because the loop below indexes want by the transaction's
        // position.
        ASSERT_EQ(t.size(), c.want.size());
        for (size_t i = 0; i < t.size(); i++) EXPECT_EQ(expense_side(t[i]), c.want[i]) << i;
        EXPECT_EQ(left.shared, c.shared);
        EXPECT_EQ(left.undated, 0);
    }
}

// An entry without a date is exported on the opening balances' date (the
// first dated entry's), so that the bank's balance is the program's.
TEST(ExportLines, AnEntryWithoutADateGoesOnTheOpeningDate) {
    Books b;
    b.entries = {check(3, "First", 700), check(4, "First", 200)};
    // Removes the 20003 that check gave it, so the first dated entry is check 4, on 20004.
    b.entries[0].reg.DATE = 0;
    b.lines = {line(3, "First", 210, 700), line(4, "First", 220, 200)};
    ExLeftOut left;
    // The 30000 passed here is not the date expected below: a dated entry in the books sets the
    // opening date.
    const std::vector<ExTransaction> t = ex_transactions(b, "", 30000, &left);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(left.undated, 1);
    EXPECT_EQ(t[0].date, 20004) << "the first dated entry's date";
    EXPECT_EQ(expense_side(t[0]), "210");
    EXPECT_EQ(t[1].date, 20004);
    // Sums the bank's side of both checks: -7.00 and -2.00 make -9.00, so leaving out the undated
    // one would show as -2.00.
    Dec bank = dec_make(0, 2);
    for (const ExTransaction& x : t)
        for (const ExPosting& p : x.postings)
            if (p.account.kind == EX_BANK) bank = dec_add(bank, p.amount);
    EXPECT_EQ(dec_to_text(bank), "-9.00");
}

}  // namespace
