// CSV and HTML: the figures the report procedures computed, as data.
#include "rc_fixture.h"

namespace rc_test {
namespace {

using ReportFormats = ReportCmdTest;

// Entry amounts are kept in cents and the command runs as a separate process, so the books are
// closed first and its output is checked as text.
TEST_F(ReportFormats, ShouldWriteOneCsvRowPerDetailLineWithPlainFiguresAndQuoting) {
    close_books();
    const CmdResult r = report("register --format csv");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = parse_csv(r.out);
    // Five records are the header and entries 1001 to 1004. Entry 1005 is dated in February,
    // outside the period, and 2001 belongs to the other bank.
    ASSERT_EQ(rows.size(), 5u) << r.out;
    EXPECT_EQ(rows[0], (std::vector<std::string>{"id", "date", "description", "deposit", "check"}));
    // The period's entries of the bank, in date order; the deposit larger
    // than the picture's five digits (asterisks in the text) as its figure.
    EXPECT_EQ(rows[1], (std::vector<std::string>{"1001", "2026-01-05", "Office Depot, Inc.", "0.00", "125.50"}));
    // 250000 cents come out as 2500.00 with no thousands separator, and the side an entry does not
    // use reads 0.00 rather than being left empty.
    EXPECT_EQ(rows[2], (std::vector<std::string>{"1002", "2026-01-10", "Pay \"Jan\"", "2500.00", "0.00"}));
    EXPECT_EQ(rows[3][2], "Caf\u00e9 <b>&") << "code page 437 to UTF-8";
    EXPECT_EQ(rows[4][3], "1234567.89");
    // parse_csv has already undone the quoting in the rows, so the doubled quotes can only be
    // looked for in the raw output.
    EXPECT_NE(r.out.find("\"Pay \"\"Jan\"\"\""), std::string::npos) << "quotes doubled inside quotes";
    EXPECT_NE(report("register").out.find("***********"), std::string::npos) << "the text overflows where CSV does not";
}

// Each output is compared whole, so a total row, a changed order or a bare line feed fails the
// test. The tax rows include 2001, a check of the other bank, while distribution keeps to the
// lines of the current one.
TEST_F(ReportFormats, ShouldCarryGroupsIntoTheRowsAndLeaveTotalsOut) {
    close_books();
    // Cash flow shares are taken of the income, 1237067.89: 140.00 is 0.0113 % and shows 0.01,
    // 25.50 is 0.0021 % and shows 0.00. The adjusted bank balance is -12.50 + 1237067.89 - 125.50
    // = 1236929.89. The book balance, 1000.00 + 1237067.89 - 125.50 - 40.00 - 10.00 = 1237892.39,
    // also takes off the February check.
    const struct {
        const char* args;
        const char* csv;
    } cases[] = {
        {"distribution --format csv",
         "account,account_name,id,date,payee,memo,amount\r\n"
         "205,Office,1001,2026-01-05,\"Office Depot, Inc.\",toner,100.00\r\n"
         "205,Office,1003,2026-01-15,Caf\u00e9 <b>&,lunch,40.00\r\n"
         "210,Rent & Lease,1001,2026-01-05,\"Office Depot, Inc.\",toner,25.50\r\n"},
        {"tax --format csv",
         "account,account_name,id,date,payee,memo,amount\r\n"
         "205,Office,1001,2026-01-05,\"Office Depot, Inc.\",toner,100.00\r\n"
         "205,Office,2001,2026-01-07,Other bank,,33.00\r\n"},
        // Percentages as the hundredths picture shows them: cut, not rounded.
        {"cashflow --format csv",
         "section,account,account_name,amount,percent\r\n"
         "INCOME,101,Salary,1237067.89,100.00\r\n"
         "OUTFLOW,205,Office,140.00,0.01\r\n"
         "OUTFLOW,210,Rent & Lease,25.50,0.00\r\n"},
        {"outstanding --statement-date 2026-01-31 --format csv", "id,date,amount\r\n1001,2026-01-05,125.50\r\n"},
        {"reconcile --statement-date 2026-01-31 --statement-balance -12.5 --format csv",
         "item,amount\r\n"
         "Statement date,2026-01-31\r\n"
         "Bank account,First Federal\r\n"
         "Balance per bank statement,-12.50\r\n"
         "Add - Deposits in transit (List),1237067.89\r\n"
         "Less - Outstanding checks (List),125.50\r\n"
         "Adjustment,0.00\r\nAdjustment,0.00\r\n"
         "ADJUSTED BANK BALANCE,1236929.89\r\n"
         "Balance per books,1237892.39\r\n"
         "Adjustment,0.00\r\nAdjustment,0.00\r\n"
         "ADJUSTED BOOK BALANCE,1237892.39\r\n"},
    };
    for (const auto& c : cases) {
        const CmdResult r = report(c.args);
        EXPECT_EQ(r.status, 0) << c.args << ": " << r.err;
        EXPECT_EQ(r.out, c.csv) << c.args;
    }
}

TEST_F(ReportFormats, ShouldWriteAStandalonePageWithATablePerGroupEverythingEscaped) {
    close_books();
    // The single quotes are for the shell that popen starts, which would otherwise act on the &, <
    // and > itself.
    const CmdResult r = report("distribution --format html --heading 'Smith & Sons <Ltd>'");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string& h = r.out;
    EXPECT_EQ(h.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(h.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(h.find("<h1>CHECK DISTRIBUTION</h1>"), std::string::npos);
    EXPECT_NE(h.find("Smith &amp; Sons &lt;Ltd&gt;"), std::string::npos);
    EXPECT_NE(h.find("January 2026 (2026-01-01 to 2026-01-31)"), std::string::npos);
    EXPECT_NE(h.find("<caption>210 Rent &amp; Lease</caption>"), std::string::npos);
    EXPECT_NE(h.find("Caf\u00e9 &lt;b&gt;&amp;"), std::string::npos);
    EXPECT_EQ(h.find("<b>"), std::string::npos) << "no markup from the books";
    size_t tables = 0;
    for (size_t at = h.find("<table"); at != std::string::npos; at = h.find("<table", at + 1)) tables++;
    EXPECT_EQ(tables, 3u) << "two accounts and the totals";
    // 140.00 is account 205's 100.00 and 40.00; the 165.50 below adds the 25.50 of account 210.
    EXPECT_NE(h.find("<td colspan=\"4\">Sub-total</td><td class=\"n\">140.00</td>"), std::string::npos);
    EXPECT_NE(h.find("<td>TOTAL CHECKS</td><td class=\"n\">165.50</td>"), std::string::npos);
    EXPECT_EQ(h.substr(h.size() - 8), "</html>\n");
}

TEST_F(ReportFormats, ShouldPutTheBalancesOfTheRegisterAroundItsRows) {
    close_books();
    const std::string h = report("register --format html").out;
    EXPECT_NE(
        h.find("<tr class=\"balance\"><td colspan=\"4\">Beginning Cash Balance</td><td class=\"n\">1,000.00</td>"),
        std::string::npos)
        << h;
    EXPECT_NE(h.find("<td colspan=\"3\">Sub-totals</td><td class=\"n\">1,237,067.89</td><td class=\"n\">165.50</td>"),
              std::string::npos);
    // 1,000.00 + 1,237,067.89 - 165.50 = 1,237,902.39. The February check is outside the period
    // and is not taken off here.
    EXPECT_NE(h.find("<td colspan=\"4\">Ending Cash Balance</td><td class=\"n\">1,237,902.39</td>"), std::string::npos);
}

}  // namespace
}  // namespace rc_test
