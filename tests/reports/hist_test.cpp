// Payee history and tax information, read back from the report file.
#include "keyscript.h"
#include "checks_fixture.h"
#include "pictures.h"

namespace rep_checks_fixture {
namespace {

using HistoryTest = ReportsTest;

// Printer reminder and "Print Report" left with Esc; no key may wait while
// the report is built (it would be read there), so the routing window is
// where the keys run out.
const Keys RUN_AND_LEAVE = {ENTER_KEY, ESC_KEY};

// Esc leaves "Print Report" before any field is checked, so the defaults
// stand as stored, not centred.
const std::string NAME35 = pad("My Company", 35);
const std::string PERIOD35 = pad("January 2026", 35);

// One body line: a row, one line feed and two CRs. The page lengths in the tests count these
// lines, and the page break test finds line ends by searching for this ending.
std::string line(std::initializer_list<Place> places) { return row_of(places) + "\n\r\r"; }
std::string amount(int64_t cents) { return pic_format_dec(PIC_UNSIGNED_AMOUNT, dec_make(cents, 2)); }
std::string signed_amount(int64_t cents) { return pic_format_dec(PIC_SIGNED_AMOUNT, dec_make(cents, 2)); }
// The padding is the page's body length less the lines used; callers write it as that difference,
// 51 - 18 for the history and 52 - 12 for the tax report.
std::string page_footer(int padding, const std::string& page) {
    return "\r" + std::string((size_t)padding, '\n') + line({{40, page}});
}

class HistoryFixture : public HistoryTest {
protected:
    const int32_t jan1 = date_from_ymd(2026, 1, 1);
    void SetUp() override {
        // The base set-up runs first and the defaults go on top of it; their two dates limit both
        // reports to January 2026.
        HistoryTest::SetUp();
        set_defaults("My Company", "January 2026", jan1, date_from_ymd(2026, 1, 31));
    }
};

using PayeeHistoryTest = HistoryFixture;
using TaxReportTest = HistoryFixture;

TEST_F(PayeeHistoryTest, ShouldGroupThePeriodsChecksOfTheBankByPayeeExactly) {
    // Grouping compares the payee exactly, and only with the one before it: the lower-case name of
    // 12 ends the first Acme group, so 13 opens a second one.
    add_entry({11, jan1 + 1, "Acme", 1000, 0, "", "", "", "first"});
    add_entry({12, jan1 + 2, "acme", 250, 0, "", "", "", "lower case"});
    add_entry({13, jan1 + 3, "Acme", 125, 0, "", "", "", "third"});
    add_entry({14, jan1 + 4, "Acme", 0, 99900});            // a deposit
    add_entry({17, jan1 + 5, "Acme", 7000, 0, "Savings"});  // another bank
    add_entry({15, jan1 + 9, "Baker", 123456, 0, "", "", "", "bread"});
    add_entry({16, jan1 + 10, "Baker", 44, 0, "", "", "", "rolls"});
    // Zed has no check in the period, yet this last entry still gets a heading and a sub-total of
    // 0.00, with no detail between them.
    add_entry({18, date_from_ymd(2026, 2, 5), "Zed", 500});  // after the period
    run(PAY_HIST, RUN_AND_LEAVE);

    const std::string header = "\n\r" + row_of({{35, "PAYEE HISTORY"}}) + "\n\r" + row_of({{24, NAME35}}) + "\n\r" +
                               row_of({{24, PERIOD35}}) + "\n\r" + row_of({{1, pad(bank, 20)}}) + "\n\n\n\r\r";
    auto heading = [](const std::string& payee) { return line({{1, pad(payee, 25)}, {26, ":"}}); };
    auto detail = [](const char* id, const char* date, const std::string& memo, int64_t cents) {
        return line({{1, id}, {12, date}, {27, pad(memo, 25)}, {59, amount(cents)}});
    };
    auto subtotal = [](int64_t cents) { return line({{57, "*"}, {59, amount(cents)}}); };
    // The grand total leaves out the deposit, the Savings check and Zed: 1000 + 250 + 125 + 123456
    // + 44 = 124875 cents. The 18 body lines are 5 headings, 5 details, 5 sub-totals and 3 for the
    // total between its rules, so 33 lines of padding remain.
    const std::string want = header +                                                                           //
                             heading("Acme") + detail("  11", " 1/02/26", "first", 1000) + subtotal(1000) +     //
                             heading("acme") + detail("  12", " 1/03/26", "lower case", 250) + subtotal(250) +  //
                             heading("Acme") + detail("  13", " 1/04/26", "third", 125) + subtotal(125) +       //
                             heading("Baker") + detail("  15", " 1/10/26", "bread", 123456) +                   //
                             detail("  16", " 1/11/26", "rolls", 44) + subtotal(123500) +                       //
                             heading("Zed") + subtotal(0) +                                                     //
                             row_of({{59, "---------"}}) + "\n\r" +
                             row_of({{36, "TOTAL CHECKS"}, {59, amount(124875)}}) + "\n\r" +
                             row_of({{59, "========="}}) + "\n\r\r" +  //
                             page_footer(51 - 18, "  1");
    const std::string got = report_file();
    EXPECT_EQ(got, want) << "got:\n" << visible(got) << "\nwant:\n" << visible(want);
    EXPECT_TRUE(g_screen_taken && screen_text().find("Send report to:") != std::string::npos) << screen_text();
}

// A fifth digit takes the blank after the four-digit column; the date and
// the rest stay in their columns.
TEST_F(PayeeHistoryTest, ShouldShowFiveDigitNumbersMovingNoOtherColumn) {
    add_entry({9999, jan1 + 1, "Acme", 1000, 0, "", "", "", "first"});
    add_entry({12345, jan1 + 2, "Acme", 250, 0, "", "", "", "second"});
    run(PAY_HIST, RUN_AND_LEAVE);
    auto detail = [](const char* id, const char* date, const std::string& memo, int64_t cents) {
        return line({{1, id}, {12, date}, {27, pad(memo, 25)}, {59, amount(cents)}});
    };
    // Each wanted line is searched for in the whole report, so the test fixes the columns within
    // the line but not the headings or totals around it.
    const std::string got = report_file();
    for (const std::string& want :
         {detail("9999", " 1/02/26", "first", 1000), detail("12345", " 1/03/26", "second", 250)})
        EXPECT_NE(got.find(want), std::string::npos) << want << "\ngot:\n" << visible(got);
}

// Esc typed while the report is built cancels it: the report is closed and
// not routed (the key after Esc is still waiting).
TEST_F(PayeeHistoryTest, ShouldCancelWithoutRoutingOnEscWhileBuilding) {
    add_entry({1, jan1, "Acme", 100});
    // Enter answers the reminder, the first Esc leaves "Print Report", and the typeahead Esc is
    // read during the build. The x must stay unread: a routing window would take it, run out of
    // keys and set g_screen_taken.
    run(PAY_HIST, {ENTER_KEY, ESC_KEY, ks_typeahead(ESC_KEY), 'x'});
    EXPECT_EQ(hl_keys_left(), 1u);
    EXPECT_FALSE(g_screen_taken) << "the routing window was shown";
    EXPECT_EQ(report_file(), "\n\r\r") << "only the pre-step was written: " << visible(report_file());
    EXPECT_EQ(scr_depth(), 0);
}

TEST_F(TaxReportTest, ShouldListTheTaxItemsOfEveryBankByAccount) {
    add_account("Office Supplies", 210);
    add_account("Travel", 300);
    // The register entry supplies the memo. Number 9 has no entry, so its memo prints blank, but
    // its payee still shows because the allocation line carries one.
    add_entry({5, jan1, "Pen Shop", 2500, 0, "Savings", "", "", "Pens"});
    add_entry({6, jan1 + 1, "Paper Co", 1050, 0, "", "", "", "Paper"});
    add_entry({8, jan1 + 2, "Post Office", 300, 0, "", "", "", "Stamps"});
    // Check 6 goes in before check 5, though the report lists 5 first. The blank mark after the
    // payee keeps 7 out of the report; the other bank named on 5 does not keep that line out.
    add_line({6, jan1 + 1, 210, 1050, "Paper Co"});
    add_line({5, jan1, 210, 2500, "Pen Shop", "T", "Savings"});
    add_line({7, jan1 + 1, 210, 999, "Not Taxed", " "});
    add_line({8, jan1 + 2, 250, -300, "Post Office"});                // account not in the chart
    add_line({9, jan1 + 3, 300, 4000, "Airline"});                    // its check was deleted
    // This line is dated a day before the period, but as the last one in account order it still
    // opens a group for 400, with no detail and a sub-total of 0.
    add_line({10, date_from_ymd(2025, 12, 31), 400, 100, "Before"});  // before the period
    run(TAX, RUN_AND_LEAVE);

    // Unlike the history's header this one has no bank row, because the report runs over all
    // banks.
    const std::string header = "\n\r" + row_of({{30, "TAX RETURN INFORMATION"}}) + "\n\r" + row_of({{24, NAME35}}) +
                               "\n\r" + row_of({{24, PERIOD35}}) + "\n\n\n\r\r";
    auto heading = [](const char* acct, const std::string& name) { return line({{1, acct}, {6, pad(name, 25)}}); };
    auto detail = [](const char* id, const char* date, const std::string& payee, const std::string& memo,
                     int64_t cents) {
        return line({{1, id}, {7, date}, {17, pad(payee, 25)}, {44, pad(memo, 25)}, {70, signed_amount(cents)}});
    };
    auto subtotal = [](int64_t cents) { return line({{70, "*"}, {71, amount(cents)}}); };
    // Account 210 adds up to 2500 + 1050 = 3550 cents. With 4 headings, 4 details and 4 sub-totals
    // there are 12 body lines, which leaves 40 of the 52 as padding.
    const std::string want = header +  //
                             heading("210", "Office Supplies") + detail("   5", " 1/01/26", "Pen Shop", "Pens", 2500) +
                             detail("   6", " 1/02/26", "Paper Co", "Paper", 1050) + subtotal(3550) +  //
                             heading("250", "") + detail("   8", " 1/03/26", "Post Office", "Stamps", -300) +
                             subtotal(-300) + heading("300", "Travel") +
                             detail("   9", " 1/04/26", "Airline", "", 4000) + subtotal(4000) + heading("400", "") +
                             subtotal(0) +  //
                             "\r" + page_footer(52 - 12, "  1");
    const std::string got = report_file();
    EXPECT_EQ(got, want) << "got:\n" << visible(got) << "\nwant:\n" << visible(want);
    EXPECT_TRUE(g_screen_taken && screen_text().find("Send report to:") != std::string::npos) << screen_text();
}

}  // namespace
}  // namespace rep_checks_fixture

namespace rep_checks_fixture {
namespace {

// A page holds 51 body lines of the payee history and 52 of the tax
// report: a group heading and that many details less one fill the first
// page exactly, and the sub-total moves to page 2.
TEST_F(PayeeHistoryTest, ShouldBreakThePageAfterItsBodyLinesInBothReports) {
    const struct {
        const char* what;
        void (*report)();
        int page_length;
        Place title;
    } cases[] = {{"payee history", PAY_HIST, 51, {35, "PAYEE HISTORY"}},
                 {"tax", TAX, 52, {30, "TAX RETURN INFORMATION"}}};
    for (const auto& c : cases) {
        // Both cases number their checks from 1, so the two files are created anew for each
        // report.
        for (DataFile* f : {&REGISTER, &CATEGORY}) {
            CLOSE(*f);
            CREATE(*f);
        }
        // The heading takes one line, so 50 details fill the history's 51 lines and 51 details the
        // tax report's 52. The sub-total is the first line that no longer fits.
        const int details = c.page_length - 1;
        // Each number gets a register entry and an allocation line, so the same data serves both
        // reports; one payee and one account keep everything in a single group.
        for (int id = 1; id <= details; id++) {
            add_entry({id, jan1, "Same Payee", 100});
            add_line({id, jan1, 210, 100, "Same Payee"});
        }
        run(c.report, RUN_AND_LEAVE);
        const std::string got = report_file();
        // A full page needs no padding, so this is page_footer() with 0 lines.
        const std::string first_footer = "\r" + line({{40, "  1"}});
        const size_t at = got.find(first_footer);
        ASSERT_NE(at, std::string::npos) << c.what << "\n" << visible(got);
        const std::string last_id = std::to_string(details);
        const std::string before = got.substr(0, at);
        // The last line ending starts at size - 3. Searching back from size - 4 skips it and finds
        // the ending of the line above; 3 characters further on is the first column of the last
        // detail, where the number stands in 4 places.
        const size_t last_detail = before.rfind("\n\r\r", before.size() - 4);
        EXPECT_EQ(before.substr(last_detail + 3, 4), "  " + last_id) << c.what << ": the page ends on the last detail";
        const std::string header_start = "\n\r" + row_of({c.title}) + "\n\r";
        EXPECT_EQ(got.substr(at + first_footer.size(), header_start.size()), header_start)
            << c.what << ": page 2 starts with the header";
        EXPECT_EQ(PAGE_NO, 2) << c.what;
    }
}

}  // namespace
}  // namespace rep_checks_fixture
