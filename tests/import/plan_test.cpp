// The plan as a function of a snapshot of the books and of what earlier
// imports recorded: no file is opened.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "dates.h"
#include "fixstr.h"
#include "match.h"

namespace {

const std::string BANK = str_center("Checking", 20);  // as the forms store it

// One register entry in short form, which books_of expands into a full record. The members are
// filled by position in the tables below, so their order matters; a case that leaves out the last
// two gets an unmarked entry of the Checking bank.
struct Ent {
    int id;
    int32_t date;
    int64_t cents;  // below zero a check
    uint8_t mark = 0;
    std::string bank = BANK;
};

// Builds the books in memory: two banks, two accounts and one register record for each Ent, in the
// order given. Fields not set here stay zero from the braces.
Books books_of(const std::vector<Ent>& entries) {
    Books b;
    for (const char* name : {"Checking", "Savings"}) {
        BanRecord ban{};
        fs_set(ban.NAME, str_center(name, 20));
        b.banks.push_back(ban);
    }
    // Account 101 does exist in these books, yet the refusal test below expects it to be turned
    // down as a check account.
    for (int acct : {101, 210}) {
        AccRecord a{};
        fs_set(a.NAME, "Account");
        a.ACCT = dec_make(acct, 0);
        b.accounts.push_back(a);
    }
    int32_t recno = 0;
    for (const Ent& e : entries) {
        RegRecord r{};
        r.DATE = e.date;
        fs_set(r.PAYEE, "Payee");
        // The signed amount is split over two columns, neither of them negative: -350 becomes a
        // check of 3.50 and a deposit of zero, and 350 the reverse.
        r.CHE_AMOUNT = dec_make(e.cents < 0 ? -e.cents : 0, 2);
        r.DEP_AMOUNT = dec_make(e.cents > 0 ? e.cents : 0, 2);
        r.MARK = e.mark;
        r.ACCT = dec_make(0, 0);
        r.ID_NO = dec_make(e.id, 0);
        // Stored as the case gives it, so a case can also put in a name without the padding.
        fs_set(r.BANK, e.bank);
        // Record numbers count from 1 in the order of the vector and have nothing to do with the
        // entry's id.
        b.entries.push_back({++recno, r});
    }
    return b;
}

// The payee equals the one books_of gives its entries, so it can't tell candidates apart; date,
// amount, number and identity are left to decide.
ImpLine line(int32_t date, int64_t cents, const std::string& ident, const std::string& number = "") {
    ImpLine l;
    l.line_no = 1;
    l.date = date;
    l.cents = cents;
    l.number = number;
    l.payee = "Payee";
    l.ident = ident;
    return l;
}

// Packs a planned line into a short string so that a case can list its results: an entry known
// from an earlier mark gives K40 if marked_before is set and I30 if not.
std::string outcome(const ImpPlanLine& p) {
    switch (p.outcome) {
        case IMP_MATCHED:
            return "M" + std::to_string(p.id_no);
        case IMP_ADD:
            return "A";
        case IMP_ALREADY:
            return (p.marked_before ? "K" : "I") + std::to_string(p.id_no);
        case IMP_UNMATCHED:
            break;
    }
    return "U";
}

TEST(Plan, TableOfCases) {
    const int32_t d = date_from_ymd(2027, 3, 10);
    ImpKnown jan;  // an import took line F:J1 for entry 30 and hash H:Q1 for entry 31
    // taken leads from a line's identity to the entry it was used for; entries keeps, for the same
    // ids, the kind of that identity, F or H.
    jan.taken = {{"F:J1", 30}, {"H:Q1", 31}};
    jan.entries = {{30, 'F'}, {31, 'H'}};
    struct Case {
        const char* what;
        std::vector<Ent> entries;
        ImpKnown known;
        std::vector<ImpLine> lines;
        std::vector<std::string> expect;  // M matched, A added, K marked before, I imported before, U
    };
    // In the case of nearest pairs, the line numbered 60 takes entry 60 although their dates lie
    // 31 days apart. The line of d+1 is then one day from both 61 and 62, while the line of d+3 is
    // one day from 62 and three from 61, so 61 and 62 is the pairing that serves both. In the case
    // of two banks, entry 50 belongs to Savings, so only 51 can answer and the second line is
    // added.
    const Case cases[] = {
        {"a line taken before is known by its identity", {{30, d, -350, 1}}, jan, {line(d, -350, "F:J1")}, {"I30"}},
        {"an entry an import marked for a line of the bank's identity answers no other such line",
         {{30, d, -350, 1}},
         jan,
         {line(d + 1, -350, "F:F1")},
         {"A"}},
        {"nor one it marked for a hashed line another hashed line",
         {{31, d, -350, 1}},
         jan,
         {line(d + 1, -350, "H:X1")},
         {"A"}},
        {"the same transaction from a file of the other kind is that entry",
         {{30, d, -350, 1}, {31, d, -350, 1}},
         jan,
         {line(d + 1, -350, "F:F1"), line(d + 1, -350, "H:X1")},
         {"K31", "K30"}},
        {"an entry marked by hand answers the line", {{40, d, -350, 1}}, {}, {line(d + 1, -350, "F:F1")}, {"K40"}},
        {"another bank's entry and a blank-padded bank name of this one",
         {{50, d, -900, 0, str_center("Savings", 20)}, {51, d, -900, 0, "Checking"}},
         {},
         {line(d, -900, "F:A"), line(d, -900, "F:B")},
         {"M51", "A"}},
        {"check number first, then amount by nearest pairs",
         {{60, d - 30, -1000}, {61, d, -1000}, {62, d + 2, -1000}},
         {},
         {line(d + 1, -1000, "F:A"), line(d + 1, -1000, "F:B", "60"), line(d + 3, -1000, "F:C")},
         {"M61", "M60", "M62"}},
        {"a line with no amount and a repeated identity are listed with their reason",
         {},
         {},
         {line(d, 0, "F:A"), line(d, -5, "F:B"), line(d, -5, "F:B")},
         {"U", "A", "U"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImpStatement st;
        st.lines = c.lines;
        ImpOptions opt;
        opt.bank = "checking";
        // With adding switched on, a line that finds no entry comes out as A, which leaves U for
        // lines that can't be added either.
        opt.add_missing = true;
        ImpPlan plan;
        std::string err;
        ASSERT_TRUE(imp_plan_books(books_of(c.entries), c.known, st, opt, &plan, &err)) << err;
        // The option was given in lower case without padding; the plan has to hand back the name
        // as the bank list stores it.
        EXPECT_EQ(plan.bank, BANK);
        // Has to stop the test on a difference, because the loop below indexes plan.lines by the
        // size of expect.
        ASSERT_EQ(plan.lines.size(), c.expect.size());
        for (size_t i = 0; i < c.expect.size(); i++) {
            EXPECT_EQ(outcome(plan.lines[i]), c.expect[i]) << "line " << i << ": " << plan.lines[i].why;
            if (plan.lines[i].outcome == IMP_UNMATCHED) {
                EXPECT_FALSE(plan.lines[i].why.empty());
            }
        }
    }
}

TEST(Plan, UnknownBankAndAccountsOutsideTheChartAreRefused) {
    ImpStatement st;
    ImpPlan plan;
    std::string err;
    ImpOptions opt;
    opt.bank = "Nowhere";
    EXPECT_FALSE(imp_plan_books(books_of({}), {}, st, opt, &plan, &err));
    EXPECT_EQ(err, "there is no bank account \"Nowhere\" in the bank list");
    // A bank that exists, so that the account is the only thing left to refuse.
    opt.bank = "Checking";
    opt.check_account = 101;
    EXPECT_FALSE(imp_plan_books(books_of({}), {}, st, opt, &plan, &err));
    EXPECT_EQ(err, "account 101 is not an expense account of the chart");
}

// Cents are written with two decimals and a comma at every third digit; -5 shows that the sign and
// the leading zero survive when there are no whole units.
TEST(Plan, MoneyText) {
    EXPECT_EQ(imp_money_text(125000), "1,250.00");
    EXPECT_EQ(imp_money_text(-5), "-0.05");
    EXPECT_EQ(imp_money_text(123456789), "1,234,567.89");
}

// A year of a busy account: each line against every entry would be some
// ten thousand million comparisons; the plan pairs them by amount and date.
TEST(Plan, ScalesWithTheStatement) {
    constexpr int N = 100000;
    const int32_t d = date_from_ymd(2026, 1, 1);
    std::vector<Ent> entries;
    ImpStatement st;
    for (int i = 0; i < N; i++) {
        // Amounts run from 1.00 to 50.99 and each comes up 20 times, with 16 or 17 days between
        // one use and the next. The lines are dated 0 to 2 days after their entry, so the right
        // partner is always the closest one.
        const int64_t cents = -(100 + (i % 5000));  // amounts repeat, as fees and coffee do
        entries.push_back({i + 1, d + i / 300, cents});
        st.lines.push_back(line(d + i / 300 + (i % 3), cents, "F:" + std::to_string(i)));
    }
    // Built before the clock starts, so that only the planning is timed.
    const Books books = books_of(entries);
    ImpOptions opt;
    opt.bank = "Checking";
    ImpPlan plan;
    std::string err;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(imp_plan_books(books, {}, st, opt, &plan, &err)) << err;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int matched = 0;
    for (const ImpPlanLine& p : plan.lines) matched += p.outcome == IMP_MATCHED;
    EXPECT_EQ(matched, N);
    // Generous even for a sanitized build; a scan per line takes minutes.
    EXPECT_LT(seconds, 20.0);
    std::printf("planned %d lines against %d entries in %.2f s\n", N, N, seconds);
}

}  // namespace
