/*
 * Runs the check register on small sets of entries and compares the resulting file with text built
 * here by row and column. A page is joined from header, detail, totals and footer pieces in that
 * order, with amounts worked out by hand. Balances and entries must be stored before the run,
 * which passes the reminder and period windows by scripted keys before the file is read back. The
 * footer piece depends on how many lines stand above it, so a test that gains or loses an entry
 * must change that count as well.
 */
#include <algorithm>
// The check register report, byte for byte on a small register.
#include "keyscript.h"
#include "register_fixture.h"

namespace regrep_test {
namespace {

// The beginning balance is 11 characters wide from column 70, right after the $ in column 69. Its
// last place is for the closing bracket of a negative amount and blank otherwise: "  1,000.00 "
// against "    (25.50)". The final CR closes the block.
std::string register_header(const std::string& beginning,
                            const std::string& heading_rows = heading(34, "CHECK REGISTER", 23)) {
    return heading_rows + row(pad(BANK_A, 20), 2) +
           row("I.D. No.   Date         Description                       Deposits    Checks", 2) +
           row(cols({{36, "Beginning Cash Balance           $"}, {70, beginning}}), 2) + "\r";
}

// The payee is padded or cut to 25 characters. Deposits take 11 places from column 58, including
// one for a closing bracket; checks take 9 from column 71 and have no such place.
std::string register_detail(const std::string& id, const std::string& date, const std::string& payee,
                            const std::string& dep, const std::string& che) {
    return row(cols({{1, id}, {12, date}, {25, pad(payee, 25)}, {58, dep}, {71, che}})) + "\r";
}

// Takes four body lines: the blank one, the sub-totals with the blank line after them, and the
// ending balance. Tests add these 4 to their number of entries when they call register_footer.
std::string register_totals(const std::string& dep, const std::string& che, const std::string& ending) {
    return "\n\r" + row(cols({{36, "Sub-totals           $"}, {58, dep}, {70, "$"}, {71, che}}), 2) +
           row(cols({{36, "Ending Cash Balance              $"}, {70, ending}})) + "\r";
}

// Its first line is a single blank: a form feed there would put the page
// number on a sheet of its own.
std::string register_footer(int body_lines, const std::string& page) {
    // A page body has 44 lines, and padding fills what is left: 5 entries and 4 lines of totals
    // make 9, so 35 line feeds follow. The count must not exceed 44, as a negative length would
    // make the string constructor throw.
    return padding(44 - body_lines) + row(" ", 2) + row(cols({{34, "PAGE"}, {39, page}}), 2) + "\f\r" + "\r";
}

class RegisterReportTest : public RegReportTest {
protected:
    // Entries 101 and 104 lie on the first and last day of the period and must be listed; 105 and
    // 106 lie one day outside it and must not. 107 belongs to the other bank.
    void add_january() {
        add_balance(BANK_A, 100000);
        add_balance(BANK_B, 50000);  // sorts after BANK_A
        // Written out of order: the report reads by date and I.D. number.
        add_entry({103, jan(5), "Grocer", 0, 12000});
        add_entry({101, jan(1), "Salary", 150000, 0, 10});
        add_entry({102, jan(5), "Power Co", 0, 4550});
        add_entry({104, jan(31), "Books", 0, 999});
        add_entry({105, date_from_ymd(2025, 12, 31), "Before", 5000, 0, 10});
        add_entry({106, date_from_ymd(2026, 2, 1), "After", 0, 1000});
        add_entry({107, jan(10), "Other bank", 0, 7700, 0, BANK_B});
        // A negative deposit stays in the deposits column and lowers that total; it does not count
        // as a check.
        add_entry({108, jan(12), "Returned", -2000, 0, 11});
    }
};

TEST_F(RegisterReportTest, ShouldListThePeriodOfTheBankInDateOrderWithTotals) {
    add_january();
    run_report(PRT_REGISTER);
    // Deposits are 1,500.00 - 20.00 = 1,480.00 and checks 45.50 + 120.00 + 9.99 = 175.49, so the
    // ending balance is 1,000.00 + 1,480.00 - 175.49 = 2,304.51. Entries 102 and 103 share a date
    // and follow their numbers, though 103 was stored first.
    const std::string want = register_header("  1,000.00 ") +
                             register_detail(" 101", " 1/01/26", "Salary", "  1,500.00 ", "     0.00") +
                             register_detail(" 102", " 1/05/26", "Power Co", "      0.00 ", "    45.50") +
                             register_detail(" 103", " 1/05/26", "Grocer", "      0.00 ", "   120.00") +
                             register_detail(" 108", " 1/12/26", "Returned", "    (20.00)", "     0.00") +
                             register_detail(" 104", " 1/31/26", "Books", "      0.00 ", "     9.99") +
                             register_totals("  1,480.00 ", "   175.49", "  2,304.51 ") + register_footer(9, "  1");
    const std::string got = report_file();
    EXPECT_EQ(got, want) << first_difference(got, want);
    EXPECT_TRUE(routed()) << scr_screen_text(g_last_screen);
    // The global still holds the beginning balance after the run; the ending balance is not
    // accumulated in it.
    EXPECT_EQ(dec_to_text(BEGIN_BALANCE), "1000.00");
}

// Five-digit numbers in the four-digit column: a fifth digit takes the blank
// after it, and four digits and fewer stay where they were.
TEST_F(RegisterReportTest, ShouldShowFiveDigitNumbersMovingNoOtherColumn) {
    add_balance(BANK_A, 100000);
    add_entry({101, jan(1), "Salary", 150000, 0, 10});
    add_entry({9999, jan(2), "Grocer", 0, 12000});
    add_entry({12345, jan(3), "Power Co", 0, 4550});
    run_report(PRT_REGISTER);
    const std::string want = register_header("  1,000.00 ") +
                             register_detail(" 101", " 1/01/26", "Salary", "  1,500.00 ", "     0.00") +
                             register_detail("9999", " 1/02/26", "Grocer", "      0.00 ", "   120.00") +
                             register_detail("12345", " 1/03/26", "Power Co", "      0.00 ", "    45.50") +
                             register_totals("  1,500.00 ", "   165.50", "  2,334.50 ") + register_footer(7, "  1");
    const std::string got = report_file();
    EXPECT_EQ(got, want) << first_difference(got, want);
}

// "Print Report" left through every field: the name and period come out
// centred and the report stops at the last date typed there.
TEST_F(RegisterReportTest, ShouldFollowTheHeadingAndPeriodOfPrintReport) {
    add_january();
    // The first Enter answers the reminder, and the next three pass the name, the period and the
    // first date. The typed date then replaces the last date of January 31.
    run(PRT_REGISTER, std::vector<KeyCode>{ENTER_KEY, ENTER_KEY, ENTER_KEY, ENTER_KEY} + typed("01/05/26") +
                          std::vector<KeyCode>{ENTER_KEY});
    // "Home Accounts" has 13 letters and blanks, leaving 22 to split evenly; "January 2026" has
    // 12, leaving 23, and the odd blank goes to the left.
    const std::string centred_rows =
        heading(34, "CHECK REGISTER", 23, std::string(11, ' ') + "Home Accounts" + std::string(11, ' '),
                std::string(12, ' ') + "January 2026" + std::string(11, ' '));
    const std::string want = register_header("  1,000.00 ", centred_rows) +
                             register_detail(" 101", " 1/01/26", "Salary", "  1,500.00 ", "     0.00") +
                             register_detail(" 102", " 1/05/26", "Power Co", "      0.00 ", "    45.50") +
                             register_detail(" 103", " 1/05/26", "Grocer", "      0.00 ", "   120.00") +
                             register_totals("  1,500.00 ", "   165.50", "  2,334.50 ") + register_footer(7, "  1");
    const std::string got = report_file();
    EXPECT_EQ(got, want) << first_difference(got, want);
    EXPECT_EQ(PERIOD_END, jan(5));
    EXPECT_TRUE(routed());
}

TEST_F(RegisterReportTest, ShouldPrintHeaderZeroTotalsAndFooterForAnEmptyPeriod) {
    add_balance(BANK_A, -2550);
    // The file is not empty, only the period is: this entry dates from the day before, and its
    // 50.00 must not reach the beginning balance either.
    add_entry({105, date_from_ymd(2025, 12, 31), "Before", 5000, 0, 10});
    run_report(PRT_REGISTER);
    const std::string want = register_header("    (25.50)") +
                             register_totals("      0.00 ", "     0.00", "    (25.50)") + register_footer(4, "  1");
    const std::string got = report_file();
    EXPECT_EQ(got, want) << first_difference(got, want);
    EXPECT_TRUE(routed());
}

TEST_F(RegisterReportTest, ShouldMoveTheTotalsToPageTwoWhenFortyFourEntriesFillPageOne) {
    std::string details;
    // Stored from the highest number down, so the ascending list expected below cannot come from
    // the order of storing.
    for (int id = 44; id >= 1; id--) add_entry({id, jan(2), "Payee", 0, 100});
    for (int id = 1; id <= 44; id++) {
        std::string shown = std::to_string(id);
        // Numbers are set to the right in four columns, so 7 gets three blanks before it. More
        // than four digits would make this unsigned subtraction wrap.
        details += register_detail(std::string(4 - shown.size(), ' ') + shown, " 1/02/26", "Payee", "      0.00 ",
                                   "     1.00");
    }
    run_report(PRT_REGISTER);
    const std::string got = report_file();
    // The 44 entries use up the body of page one, so its footer has no padding. The totals go
    // under a second header and alone make up the 4 body lines of page two.
    const std::string want = register_header("      0.00 ") + details + register_footer(44, "  1") +
                             register_header("      0.00 ") +
                             register_totals("      0.00 ", "    44.00", "    (44.00)") + register_footer(4, "  2");
    EXPECT_EQ(got, want) << first_difference(got, want);
    EXPECT_EQ(PAGE_NO, 2);
    // One sheet per page: each form feed follows its page's number.
    EXPECT_EQ(std::count(got.begin(), got.end(), '\f'), 2);
    EXPECT_LT(got.find("PAGE   1"), got.find('\f'));
}

TEST_F(RegisterReportTest, ShouldShowStarsForADepositSubTotalAbove99999) {
    // Each deposit can be shown by itself, but together they make 100,000.01, and the sub-total's
    // 11 places are then filled with stars.
    add_entry({1, jan(2), "Big", 6000000, 0, 10});
    add_entry({2, jan(3), "Bigger", 4000001, 0, 10});
    run_report(PRT_REGISTER);
    const std::string got = report_file();
    const std::string want = cols({{36, "Sub-totals           $"}, {58, "***********"}, {70, "$"}, {71, "     0.00"}});
    EXPECT_NE(got.find("\n\r" + want + "\n\n\r"), std::string::npos) << got;
}

// Esc after a record read cancels before anything is printed; the reject
// key after a printed block cancels too, and the page is closed with its
// footer. Neither offers the routing.
TEST_F(RegisterReportTest, ShouldCancelWithoutRoutingAndCloseThePage) {
    struct Case {
        std::vector<KeyCode> keys;
        bool printed;  // the first entry was printed before the cancel
    };
    // Keys are looked at after each record read and again after each printed block. In the last
    // case x meets the first read, y the first block and Esc the second read, so entry Two is read
    // but not printed.
    const Case cases[] = {
        {{ks_typeahead(ESC_KEY)}, false},
        {{ks_typeahead('x'), ks_typeahead(REJECT_KEY)}, true},
        {{ks_typeahead('x'), ks_typeahead('y'), ks_typeahead(ESC_KEY)}, true},
    };
    add_entry({1, jan(2), "One", 0, 100});
    add_entry({2, jan(3), "Two", 0, 200});
    for (const Case& c : cases) {
        run_report(PRT_REGISTER, c.keys);
        const std::string got = report_file();
        // A cancel before printing leaves a lone CR in the file. After one entry the page ends
        // with its footer but without totals, so the body counts 1 line.
        const std::string want = !c.printed
                                     ? "\r"
                                     : register_header("      0.00 ") +
                                           register_detail("   1", " 1/02/26", "One", "      0.00 ", "     1.00") +
                                           register_footer(1, "  1");
        EXPECT_EQ(got, want) << "keys after the windows: " << c.keys.size() << "\n" << first_difference(got, want);
        EXPECT_FALSE(routed()) << "keys after the windows: " << c.keys.size();
    }
}

}  // namespace
}  // namespace regrep_test
