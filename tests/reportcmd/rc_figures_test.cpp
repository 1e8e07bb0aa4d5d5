// CSV and HTML state the true figures where the text's fixed-size fields
// cannot: totals past their digits, shares below zero.
#include "html_read.h"
#include "rc_fixture.h"

namespace rc_test {
namespace {

using ReportFigures = ReportCmdTest;

// The "item, amount" rows of the reconciliation's HTML table.
std::vector<std::vector<std::string>> html_items(const std::string& page) {
    const HtmlRead h = html_read(page);
    EXPECT_TRUE(h.ok);
    std::vector<std::vector<std::string>> rows;
    for (const HtmlTable& t : h.tables)
        for (const auto& r : t.rows)
            if (r.size() == 2 && r[0] != "Item") rows.push_back(r);
    return rows;
}

// A deposit in transit of 9,000,000.00 takes the transit, the books and
// both adjusted balances past the worksheet's 9,999,999.99.
TEST_F(ReportFigures, ShouldStateTheReconciliationsFiguresPastTenMillion) {
    add_register_entry(
        {.id = 1006, .date = jan(25), .payee = "Sale", .deposit_cents = 900000000, .bank = str_center(BANK_A, 20)});
    close_books();
    const std::string args = "reconcile --statement-date 2026-01-31 --statement-balance 9000000";
    const CmdResult text = report(args);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("$ ***********"), std::string::npos) << "paper keeps the picture's asterisks";

    const CmdResult csv = report(args + " --format csv");
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::vector<std::vector<std::string>> want = {
        {"Balance per bank statement", "9000000.00"},
        {"Add - Deposits in transit (List)", "10237067.89"},
        {"Less - Outstanding checks (List)", "125.50"},
        {"Adjustment", "0.00"},
        {"Adjustment", "0.00"},
        {"ADJUSTED BANK BALANCE", "19236942.39"},
        {"Balance per books", "10237892.39"},
        {"Adjustment", "0.00"},
        {"Adjustment", "0.00"},
        {"ADJUSTED BOOK BALANCE", "10237892.39"},
    };
    const auto rows = parse_csv(csv.out);
    // The rows after the document's own (its date and bank, when stated).
    ASSERT_GE(rows.size(), want.size()) << csv.out;
    EXPECT_EQ(std::vector<std::vector<std::string>>(rows.end() - (long)want.size(), rows.end()), want);

    const CmdResult html = report(args + " --format html");
    ASSERT_EQ(html.status, 0) << html.err;
    const auto items = html_items(html.out);
    ASSERT_EQ(items.size(), want.size()) << html.out;
    EXPECT_EQ(items[5], (std::vector<std::string>{"ADJUSTED BANK BALANCE", "19,236,942.39"}));
    EXPECT_EQ(items[6], (std::vector<std::string>{"Balance per books", "10,237,892.39"}));
    EXPECT_EQ(items[9], (std::vector<std::string>{"ADJUSTED BOOK BALANCE", "10,237,892.39"}));
    EXPECT_EQ(items[1], (std::vector<std::string>{"Add - Deposits in transit (List)", "10,237,067.89"}));
}

// A refund of 15,000.00 to the rent account takes its sub-total below
// zero: paper prints the share's magnitude, the data its sign.
TEST_F(ReportFigures, ShouldKeepTheSignOfACashFlowShareBelowZero) {
    add_allocation_line({.id = 1001,
                         .date = jan(5),
                         .cents = -1500000,
                         .acct = 210,
                         .dept = "OUTFLOW",
                         .payee = "Office Depot, Inc.",
                         .bank = str_center(BANK_A, 20)});
    close_books();
    // -14,974.50 of 1,237,067.89 of income: -1.2105 %, cut to hundredths.
    const CmdResult text = report("cashflow");
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("14,974.50    1.21"), std::string::npos) << text.out;

    const auto rows = parse_csv(report("cashflow --format csv").out);
    bool found = false;
    for (const auto& r : rows)
        if (r.size() == 5 && r[1] == "210") {
            found = true;
            EXPECT_EQ(r[3], "-14974.50");
            EXPECT_EQ(r[4], "-1.21");
        }
    EXPECT_TRUE(found);

    const HtmlRead h = html_read(report("cashflow --format html").out);
    ASSERT_TRUE(h.ok);
    std::vector<std::vector<std::string>> with_amount;
    for (const HtmlTable& t : h.tables)
        for (const auto& r : t.rows)
            for (size_t i = 0; i + 1 < r.size(); i++)
                if (r[i] == "-14,974.50") with_amount.push_back({r[i], r[i + 1]});
    ASSERT_FALSE(with_amount.empty()) << report("cashflow --format html").out;
    for (const auto& r : with_amount) EXPECT_EQ(r[1], "-1.21") << "the account's row and its section's sub-total";
}

// Each document says what it is, for which bank and as of which date.
TEST_F(ReportFigures, ShouldNameWhatEachDocumentIs) {
    close_books();
    const std::string as_of = " --statement-date 2026-01-31";
    const struct {
        std::string args;
        std::vector<std::string> blocks;  // headings and paragraphs, in order, that must be there
    } cases[] = {
        {"outstanding" + as_of,
         {"BANK RECONCILIATION", "Outstanding Check List", "Bank account: First Federal", "As of 2026-01-31"}},
        {"in-transit" + as_of,
         {"BANK RECONCILIATION", "LIST OF DEPOSITS IN TRANSIT", "Bank account: First Federal", "As of 2026-01-31"}},
        {"reconcile" + as_of, {"BANK RECONCILIATION", "Bank account: First Federal", "As of 2026-01-31"}},
        {"cashflow-all", {"CASH FLOW STATEMENT", "CONSOLIDATED"}},
        {"cashflow", {"CASH FLOW STATEMENT", "Bank account: First Federal"}},
    };
    for (const auto& c : cases) {
        const CmdResult r = report(c.args + " --format html");
        ASSERT_EQ(r.status, 0) << c.args << ": " << r.err;
        const HtmlRead h = html_read(r.out);
        ASSERT_TRUE(h.ok) << c.args;
        size_t at = 0;
        for (const std::string& want : c.blocks) {
            size_t i = at;
            while (i < h.blocks.size() && h.blocks[i] != want) i++;
            EXPECT_LT(i, h.blocks.size()) << c.args << ": no \"" << want << "\" after block " << at;
            at = i < h.blocks.size() ? i + 1 : at;
        }
    }
    const auto rows = parse_csv(report("reconcile" + as_of + " --format csv").out);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[1], (std::vector<std::string>{"Statement date", "2026-01-31"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"Bank account", "First Federal"}));

    // The excess: its amount and its share, each in a cell.
    const HtmlRead h = html_read(report("cashflow --format html").out);
    bool found = false;
    for (const HtmlTable& t : h.tables)
        for (const auto& row : t.rows)
            if (!row.empty() && row[0].find("EXCESS") != std::string::npos) {
                found = true;
                EXPECT_EQ(row.size(), 3u);
                EXPECT_EQ(row.back(), "99.99") << "the share alone in its cell";
            }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace rc_test
