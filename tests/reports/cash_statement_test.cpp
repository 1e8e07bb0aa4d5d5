#include <algorithm>

#include "keyscript.h"
#include "cash_fixture.h"

namespace cash_test {
namespace {

int32_t jan(int day) { return date_from_ymd(2024, 1, day); }

// Two banks, income before the period, an outflow account missing from the
// chart, lines of another bank, and a line after the period that is read
// last in section and account order.
std::vector<Line> two_banks() {
    return {
        {"INCOME", 1, jan(5), 100000, "FIRST"},
        {"INCOME", 1, date_from_ymd(2023, 12, 15), 300000, "FIRST"},
        {"INCOME", 2, jan(10), 1234, "FIRST"},
        {"INCOME", 1, jan(7), 50000, "SECOND"},
        {"OUTFLOW", 200, jan(3), 40000, "FIRST"},
        {"OUTFLOW", 200, jan(20), 10000, "FIRST"},
        {"OUTFLOW", 250, jan(15), 5000, "FIRST"},
        {"OUTFLOW", 210, jan(12), 7500, "SECOND"},
        {"OUTFLOW", 300, date_from_ymd(2024, 2, 10), 2000, "FIRST"},
    };
}

class CashStatement : public CashTest {
protected:
    void SetUp() override {
        CashTest::SetUp();
        set_defaults("HOME", "JANUARY 2024", jan(1), jan(31));
        add_account("SALARY", 1);
        add_account("INTEREST", 2);
        add_account("RENT", 200);
        add_account("FOOD", 210);
        add_account("TRAVEL", 300);
    }
};

std::string show(const std::string& bytes) {
    std::string s;
    for (const std::string& l : paper_lines(bytes)) s += "|" + l + "|\n";
    return s;
}

TEST_F(CashStatement, ShouldPrintTheCurrentBankBySectionAndAccount) {
    add_lines(two_banks());
    run(CASH);
    // Shares are of 4,012.34, the bank's income of all dates; the excess
    // covers all dates too: 4,012.34 - 570.00.
    const std::string expected = pre_step() + header("HOME", "JANUARY 2024", "FIRST") + section("INCOME") +
                                 account("1", "SALARY") + markers(1) + amount("1,000.00", "24.92") +
                                 account("2", "INTEREST") + markers(1) + amount("12.34", ".30") +
                                 section_total("1,012.34", "25.23") + section("OUTFLOW") + account("200", "RENT") +
                                 markers(2) + amount("500.00", "12.46") + account("250", "") + markers(1) +
                                 amount("50.00", "1.24") + account("300", "TRAVEL") + amount("0.00", ".00") +
                                 section_total("550.00", "13.70") + excess("3,442.34 ", "85.79 ") + footer(14);
    const std::string got = printed();
    EXPECT_EQ(got, expected) << "printed:\n" << show(got) << "expected:\n" << show(expected);
}

TEST_F(CashStatement, ShouldConsolidateEveryBank) {
    add_lines(two_banks());
    run(CASH2);
    // Shares of 4,512.34; excess 4,512.34 - 645.00.
    const std::string expected =
        pre_step() + header("HOME", "JANUARY 2024", "") + section("INCOME") + account("1", "SALARY") + markers(2) +
        amount("1,500.00", "33.24") + account("2", "INTEREST") + markers(1) + amount("12.34", ".27") +
        section_total("1,512.34", "33.51") + section("OUTFLOW") + account("200", "RENT") + markers(2) +
        amount("500.00", "11.08") + account("210", "FOOD") + markers(1) + amount("75.00", "1.66") + account("250", "") +
        markers(1) + amount("50.00", "1.10") + account("300", "TRAVEL") + amount("0.00", ".00") +
        section_total("625.00", "13.85") + excess("3,867.34 ", "85.71 ") + footer(15);
    const std::string got = printed();
    EXPECT_EQ(got, expected) << "printed:\n" << show(got) << "expected:\n" << show(expected);
}

// The sums read the lines in record order; the statement still leaves the
// buffer on the last line in section order, as a walk in that order does.
TEST_F(CashStatement, ShouldEndWithTheLastLineInSectionOrderInTheBuffer) {
    std::vector<Line> lines = two_banks();
    std::rotate(lines.begin(), lines.end() - 1, lines.end());  // OUTFLOW 300 first, INCOME last
    lines.push_back({"INCOME", 2, jan(11), 100, "SECOND"});
    add_lines(lines);
    for (auto proc : {CASH, CASH2}) {
        run(proc);
        EXPECT_EQ(fs_get(CAT.DEPT), "OUTFLOW");
        EXPECT_EQ(dec_to_long(CAT.ACCT), 300);
    }
}

TEST_F(CashStatement, ShouldGiveZeroSharesWithoutIncome) {
    struct Case {
        const char* what;
        std::vector<Line> lines;
        std::string body;
        int body_lines;
    };
    const Case cases[] = {
        {"outflow only",
         {{"OUTFLOW", 200, jan(3), 40000, "FIRST"}, {"INCOME", 1, jan(4), 99900, "SECOND"}},
         section("OUTFLOW") + account("200", "RENT") + markers(1) + amount("400.00", ".00") +
             section_total("400.00", ".00") + excess("(400.00)", "0.00 "),
         7},
        // The buffer was cleared: no section, account 0 shows blank.
        {"no line at all",
         {},
         section("") + account("", "") + amount("0.00", ".00") + section_total("0.00", ".00") +
             excess("0.00 ", "0.00 "),
         7},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        add_lines(c.lines);
        run(CASH);
        const std::string expected =
            pre_step() + header("HOME", "JANUARY 2024", "FIRST") + c.body + footer(c.body_lines);
        const std::string got = printed();
        EXPECT_EQ(got, expected) << c.what << "\nprinted:\n" << show(got) << "expected:\n" << show(expected);
    }
}

// The paper line that holds `text`, or "" when none does.
std::string line_with(const std::string& bytes, const std::string& text) {
    for (const std::string& l : paper_lines(bytes))
        if (l.find(text) != std::string::npos) return l;
    return "";
}

TEST_F(CashStatement, ShouldCutAccountSharesAndRoundTheExcessShare) {
    add_lines({{"INCOME", 1, jan(5), 12345, "FIRST"},
               {"INCOME", 2, jan(6), 87655, "FIRST"},
               {"OUTFLOW", 200, jan(7), 87655, "FIRST"}});
    run(CASH);
    const std::string got = printed();
    // 123.45 of 1,000.00 is 12.345 %.
    EXPECT_EQ(line_with(got, "SALARY"),
              row({{9, "  1"}, {15, pad("SALARY", 25)}, {60, "   123.45"}, {71, " 12.34"}}, 0).substr(0, 76))
        << show(got);
    EXPECT_EQ(
        line_with(got, "EXCESS"),
        row({{17, "EXCESS (DEFICIT) OF INCOME OVER OUTFLOW  $"}, {59, "    123.45 "}, {70, "  12.35 "}, {78, "%"}}, 0)
            .substr(0, 78))
        << show(got);
}

// The hundredths picture shows no sign: a share below zero prints its
// magnitude (the amount beside it carries the sign), never a row of stars.
TEST_F(CashStatement, ShouldPrintTheMagnitudeOfSharesBelowZero) {
    struct Case {
        const char* what;
        std::vector<Line> lines;
        const char* line_of;
        const char* shows;
    };
    const Case cases[] = {
        // -50.00 of 1,000.00 income: -5.00 %. (The unsigned amount picture
        // shows no sign either.)
        {"a refund account",
         {{"INCOME", 1, jan(5), 105000, "FIRST"}, {"INCOME", 2, jan(6), -5000, "FIRST"}},
         "INTEREST",
         "50.00    5.00"},
        // All-dates income of -200.00: every outflow share is below zero,
        // the outflow section's too.
        {"income below zero",
         {{"INCOME", 1, jan(5), -20000, "FIRST"}, {"OUTFLOW", 200, jan(7), 5000, "FIRST"}},
         "RENT",
         "50.00   25.00"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        add_lines(c.lines);
        run(CASH);
        const std::string got = printed();
        EXPECT_NE(line_with(got, c.line_of).find(c.shows), std::string::npos) << c.what << "\n" << show(got);
        EXPECT_EQ(got.find("******"), std::string::npos) << c.what << "\n" << show(got);
    }
}

TEST_F(CashStatement, ShouldCountIncomeWithoutOutflowInTheExcess) {
    add_lines({{"INCOME", 1, jan(5), 100000, "FIRST"}, {"INCOME", 2, date_from_ymd(2023, 5, 1), 25000, "FIRST"}});
    run(CASH);
    const std::string got = printed();
    EXPECT_NE(line_with(got, "EXCESS").find("$  1,250.00  100.00 %"), std::string::npos) << show(got);
}

TEST_F(CashStatement, ShouldTakeSharesOfIncomeAboveFiveDigits) {
    add_lines({{"INCOME", 1, jan(5), 150000, "FIRST"}, {"INCOME", 2, date_from_ymd(2023, 6, 1), 14850000, "FIRST"}});
    run(CASH);
    const std::string got = printed();
    // 1,500.00 of 150,000.00.
    EXPECT_NE(line_with(got, "SALARY").find(" 1,500.00    1.00"), std::string::npos) << show(got);
}

TEST_F(CashStatement, ShouldStopAtTheRejectKeyOnly) {
    add_lines(two_banks());
    // Keys other than REJECT_KEY are read and thrown away; Esc stops nothing.
    run(CASH, {ks_typeahead(ESC_KEY), ks_typeahead('x')});
    const std::string whole = printed();
    EXPECT_NE(whole.find("EXCESS"), std::string::npos) << show(whole);

    std::filesystem::remove(printer);
    run(CASH, {ks_typeahead(REJECT_KEY)});
    const std::string got = printed();
    const std::string expected = pre_step() + header("HOME", "JANUARY 2024", "FIRST") + section("INCOME") + footer(1);
    EXPECT_EQ(got, expected) << "printed:\n" << show(got) << "expected:\n" << show(expected);
}

TEST_F(CashStatement, ShouldTakeThePeriodFromTheDefaults) {
    CLEAR(CONTROL);
    GET(CONTROL, 1);
    CON.START_DATE = jan(4);
    CON.END_DATE = jan(6);
    PUT(CONTROL);
    ASSERT_EQ(err_code(), 0) << err_text();
    add_lines(two_banks());
    run(CASH2);
    const std::string got = printed();
    // Only the 1,000.00 of 5 January is in the period, of 4,512.34; the
    // last line read (account 300, after the period) opens an empty group.
    EXPECT_NE(line_with(got, "SALARY").find(" 1,000.00   22.16"), std::string::npos) << show(got);
    EXPECT_EQ(line_with(got, "RENT"), "") << show(got);
    EXPECT_NE(line_with(got, "TRAVEL").find("     0.00     .00"), std::string::npos) << show(got);
}

// 51 income accounts: the section line and 50 accounts fill the first page,
// so the 51st account's line is the first of the second page.
TEST_F(CashStatement, ShouldKeepAnAccountLineWholeAcrossAPageBreak) {
    std::vector<Line> lines;
    for (int acct = 3; acct <= 53; acct++) {
        add_account("ACCOUNT " + std::to_string(acct), acct);
        lines.push_back({"INCOME", acct, jan(5), 100, "FIRST"});
    }
    add_lines(lines);
    run(CASH);
    const std::vector<std::string> paper = paper_lines(printed());
    const std::string note = "Note - Totals may not add due to rounding.";
    std::vector<size_t> notes;
    for (size_t i = 0; i < paper.size(); i++)
        if (paper[i].find("Note") != std::string::npos) notes.push_back(i);
    ASSERT_EQ(notes.size(), 2u) << show(printed());
    EXPECT_EQ(paper[notes[0]], note) << show(printed());
    EXPECT_EQ(paper[notes[1]], note) << show(printed());
    const std::string last = row({{9, " 53"}, {15, pad("ACCOUNT 53", 25)}, {60, "     1.00"}, {71, "  1.96"}}, 0);
    EXPECT_EQ(line_with(printed(), "ACCOUNT 53"), last.substr(0, last.size() - 1)) << show(printed());
    // On the new page, right under the column heading of its 7-line header.
    EXPECT_NE(paper[notes[0] + 8].find("ACCOUNT 53"), std::string::npos) << show(printed());
}

// The groups the statement must print, as a walk of the section key finds
// them: the period's lines of FIRST in key order, one group per run of equal
// section and account, then the group the walk's last line opens.
struct KeyGroup {
    std::string dept;
    int acct;
    int lines;
    int64_t cents;
};
std::vector<KeyGroup> groups_by_the_key() {
    std::vector<KeyGroup> groups;
    auto same = [](const KeyGroup& g) { return g.dept == fs_get(CAT.DEPT) && g.acct == (int)CAT.ACCT.units; };
    SET(CAT_DEPT_KEY);
    for (NEXT(CATEGORY); err_code() == 0; NEXT(CATEGORY)) {
        if (fs_get(CAT.BANK) != "FIRST" || CAT.DATE < jan(1) || CAT.DATE > jan(31)) continue;
        if (groups.empty() || !same(groups.back())) groups.push_back({fs_get(CAT.DEPT), (int)CAT.ACCT.units, 0, 0});
        groups.back().lines++;
        groups.back().cents += CAT.CHE_AMOUNT.units;
    }
    if (!groups.empty() && !same(groups.back())) groups.push_back({fs_get(CAT.DEPT), (int)CAT.ACCT.units, 0, 0});
    return groups;
}

std::string money(int64_t cents) {
    char b[32];
    std::snprintf(b, sizeof b, "%lld.%02lld", (long long)(cents / 100), (long long)(cents % 100));
    return b;
}

// The lines are summed front to back and printed from their groups; the
// groups must come out in the section key's order (the section with a-z as
// A-Z, then the account's value, then the record number) with the lines and
// amounts the key walk gives them. No line is of the section "INCOME" of the
// bank, so every share is .00.
TEST_F(CashStatement, ShouldPrintTheGroupsInTheOrderAndWithTheLinesOfTheSectionKey) {
    struct Case {
        const char* what;
        std::vector<Line> lines;
    };
    std::vector<Line> many;
    std::vector<std::string> names;
    for (int i = 0; i < 4200; i++) names.push_back("D" + std::to_string(4200 - i));
    for (size_t i = 0; i < names.size(); i++)
        many.push_back(
            {names[i].c_str(), (int)(i % 7) + 11, jan(1 + (int)(i % 28)), (int64_t)(i % 50) * 100 + 1, "FIRST"});
    const Case cases[] = {
        {"sections of any bytes, lines interleaved",
         {{"income", 7, jan(5), 1000, "FIRST"},
          {"INCOME ", 7, jan(6), 1, "SECOND"},
          {"\xC9T\xC9", 250, jan(7), 2500, "FIRST"},
          {"Income", 3, jan(8), 300, "FIRST"},
          {" INCOME", 999, jan(9), 4000, "FIRST"},
          {"OUTFLOW", 250, jan(10), 5000, "FIRST"},
          {"income", 7, jan(11), 600, "FIRST"},
          {"OUTFLOW", 7, jan(12), 700, "FIRST"},
          {"income", 250, jan(13), 800, "FIRST"},
          {"OUTFLOW", 250, date_from_ymd(2024, 3, 1), 900, "FIRST"},
          {"Income", 3, jan(14), 1000, "FIRST"},
          {"zz", 999, date_from_ymd(2023, 1, 1), 1100, "FIRST"},
          {"OUTFLOW", 250, jan(15), 1200, "FIRST"}}},
        // One key value spelt two ways, in record order: a group per change
        // of spelling.
        {"one section spelt two ways",
         {{"Income", 3, jan(8), 300, "FIRST"},
          {"income", 7, jan(5), 1000, "FIRST"},
          {"iNCOME", 3, jan(9), 400, "FIRST"},
          {"Income", 3, jan(10), 500, "FIRST"},
          {"OUTFLOW", 250, jan(10), 5000, "FIRST"}}},
        {"more groups than a chart of accounts", many},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        df_begin();  // one flush for the thousands of lines
        add_lines(c.lines);
        df_commit();
        const std::vector<KeyGroup> want = groups_by_the_key();
        ASSERT_GE(want.size(), 5u) << c.what;
        run(CASH);
        const std::string got = printed();
        // On one page a group is one run of bytes; across pages an account
        // may move to the next page whole, so there its section line and
        // its amounts are looked for.
        const bool one_page = c.lines.size() < 40;
        size_t at = 0;
        const std::string* section_of = nullptr;
        for (const KeyGroup& g : want) {
            std::vector<std::string> pieces{""};
            if (!section_of || *section_of != g.dept) pieces.back() = section(g.dept);
            section_of = &g.dept;
            if (one_page)
                pieces.back() += account(std::to_string(g.acct), "") + markers(g.lines) + amount(money(g.cents), ".00");
            else
                pieces.push_back(lpad(money(g.cents), 9) + "  " + lpad(".00", 6));
            for (const std::string& piece : pieces) {
                const size_t found = got.find(piece, at);
                ASSERT_NE(found, std::string::npos)
                    << c.what << ": group " << g.dept << " " << g.acct << " after byte " << at << "\n"
                    << show(got.substr(at, 2000));
                at = found + piece.size();
            }
        }
        EXPECT_NE(got.find("EXCESS", at), std::string::npos) << c.what;
    }
}

// A line with a blank section and account 0 has no entry in the section key,
// so the walk of that key never prints it; the statement printed from its
// groups must not either.
TEST_F(CashStatement, ShouldLeaveOutLinesTheSectionKeyHoldsNoEntryFor) {
    for (void (*proc)() : {CASH, CASH2}) {
        TearDown();
        SetUp();
        add_lines(two_banks());
        run(proc);
        const std::string without = printed();
        TearDown();
        SetUp();
        std::vector<Line> lines = two_banks();
        lines.insert(lines.begin() + 2, {"", 0, jan(5), 1234, "FIRST"});
        lines.push_back({"", 0, jan(6), 99, "SECOND"});
        add_lines(lines);
        run(proc);
        EXPECT_EQ(printed(), without) << show(printed());
    }
}

}  // namespace
}  // namespace cash_test
