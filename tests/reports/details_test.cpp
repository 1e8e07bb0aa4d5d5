// Deposit details, check details and check distribution, byte for byte on
// a small register with its allocation lines.
#include "keyscript.h"
#include "register_fixture.h"

namespace regrep_test {
namespace {

class DetailsTest : public RegReportTest {
protected:
    // Checks 102 to 104 of January, a deposit before the period, one after,
    // one of the other bank, a negative and a zero deposit.
    void add_register() {
        // Here the deposit cents come before the check cents, the reverse of the order in the
        // check printing tests: Salary is a deposit of 1,500.00 and Power Co a check of 45.50. The
        // account follows, then the bank.
        add_entry({101, jan(1), "Salary", 150000, 0, 10});
        add_entry({102, jan(5), "Power Co", 0, 4550});
        add_entry({103, jan(5), "Grocer", 0, 12000});
        add_entry({104, jan(31), "Books", 0, 999});
        // 105 and 106 miss January by one day on either side, while 101 and 104 fall on its first
        // and last day, so both ends of the period are tested as belonging to it.
        add_entry({105, date_from_ymd(2025, 12, 31), "Before", 5000, 0, 10});
        add_entry({106, date_from_ymd(2026, 2, 1), "After", 4000, 1000, 10});
        add_entry({107, jan(10), "Other bank", 7700, 7700, 12, BANK_B});
        add_entry({108, jan(12), "Returned", -2000, 0, 11});
        add_entry({109, jan(31), "Nothing", 0, 0, 10});
    }

    // Check 99 has no register entry; its line prints without date, payee
    // and memo. Income line (150), another bank's line (107) and a line
    // after the period (106) are not selected.
    void add_lines() {
        // The values are check number, date, account, cents and bank. Check 104 has two lines, 150
        // for income and 300 for an expense, so selection has to work on the line, not on the
        // whole check.
        add_line({104, jan(31), 150, 500});
        add_line({102, jan(5), 200, 3000});
        add_line({103, jan(5), 200, 12000});
        add_line({107, jan(10), 200, 7700, BANK_B});
        add_line({106, date_from_ymd(2026, 2, 1), 200, 1000});
        add_line({102, jan(5), 210, 1550});
        add_line({99, jan(20), 220, 1200});
        add_line({104, jan(31), 300, 999});
        add_account("Interest", 150);
        add_account("Utilities", 200);
        add_account("Food", 210);
        add_account("Books & Media", 300);
    }
};

// ---------------------------------------------------------------- deposit details

std::string deposit_header() {
    return heading(34, "DEPOSIT DETAILS", 24) + row(pad(BANK_A, 20), 2) +
           row(" I.D.       Date                Reference              Account     Amount", 2) + "\r";
}

// Only the reference is padded; the other arguments must come at full width. The amount has 11
// places whose last is a blank or a closing bracket, so "  1,500.00 " and "    (20.00)" line up on
// their digits.
std::string deposit_detail(const std::string& id, const std::string& date, const std::string& ref,
                           const std::string& acct, const std::string& amount) {
    return row(cols({{1, id}, {12, date}, {27, pad(ref, 25)}, {58, acct}, {66, amount}})) + "\r";
}

// Each detail takes one line off the padding: 49 - 2 - 2 = 45 for two deposits and 47 for none,
// which keeps the footer on the same line of the page.
std::string deposit_end(const std::string& total, int details) {
    return "\n\r" + row(cols({{47, "TOTAL DEPOSITS   $"}, {66, total}})) + "\r" + padding(49 - details - 2) +
           row(" \f") + "\r";
}

TEST_F(DetailsTest, ShouldListTheDepositsOfTheBankAndPeriodWithTheirTotal) {
    add_register();
    run_report(DEPOSIT_DETA);
    // The negative deposit 108 is listed and lowers the total, 1,500.00 - 20.00 = 1,480.00, while
    // the zero deposit 109 and the checks, whose deposit is 0 too, are left out.
    const std::string want = deposit_header() + deposit_detail(" 101", " 1/01/26", "Salary", " 10", "  1,500.00 ") +
                             deposit_detail(" 108", " 1/12/26", "Returned", " 11", "    (20.00)") +
                             deposit_end("  1,480.00 ", 2);
    const std::string got = report_file();
    EXPECT_EQ(got, want) << first_difference(got, want);
    EXPECT_TRUE(routed());
}

TEST_F(DetailsTest, ShouldPrintAZeroTotalWhenThePeriodHasNoDeposit) {
    add_entry({102, jan(5), "Power Co", 0, 4550});
    run_report(DEPOSIT_DETA);
    const std::string want = deposit_header() + deposit_end("      0.00 ", 0);
    const std::string got = report_file();
    EXPECT_EQ(got, want) << first_difference(got, want);
}

// ---------------------------------------------------------------- check details

std::string check_header() {
    return heading(35, "CHECK DETAILS", 24) + row(pad(BANK_A, 20), 2) +
           row("I.D.    Date            Payeee                     Memo            Acct  Amount", 2) + "\r";
}

std::string check_detail(const std::string& id, const std::string& date, const std::string& payee,
                         const std::string& memo, const std::string& acct, const std::string& amount) {
    // The number has columns 1 to 4 and the date starts at 6, so column 5 is the one blank a fifth
    // digit can use. Payee and memo take 25 places each, with one blank after them.
    return row(cols({{1, id}, {6, date}, {15, pad(payee, 25)}, {41, pad(memo, 25)}, {67, acct}, {71, amount}})) + "\r";
}

// The amount has 9 places here and 11 in a detail line; starting at 72 instead of 71 puts the last
// digit of both in column 80.
std::string check_sub_total(const std::string& amount) { return row(cols({{70, "*"}, {72, amount}})) + "\r"; }

// body_lines counts the details, the sub-totals and 2 for the total; the bare CR that opens a
// group is not a line. Padding by 48 less that count holds the page number at one place.
std::string check_end(const std::string& total, int body_lines) {
    // The footer's first line is a single blank, so the page number prints
    // at the foot of its own page and one form feed ends it.
    return "\n\r" + row(cols({{56, "TOTAL CHECKS  $"}, {72, total}})) + "\r" + padding(48 - body_lines) + row(" ") +
           row(cols({{37, "PAGE"}, {42, "  1"}})) + "\f\r" + "\r";
}

// The lines after check 104 in I.D. order are not selected: the report
// ends with one more group, started on the last line read, totalling 0.00.
TEST_F(DetailsTest, ShouldGroupExpenseLinesByCheckWithSubTotals) {
    add_register();
    add_lines();
    run_report(CHECK_DETAIL);
    // The slashes stay when check 99 has no date to show, so the field keeps its 8 places.
    const std::string blank_date = "  /  /  ";
    // The total is the sum of the groups, 12.00 + 45.50 + 120.00 + 9.99 = 187.49. The 12 body
    // lines are 5 details, 5 sub-totals, with the empty group's among them, and 2 for the total.
    const std::string want =
        check_header() + "\r" + check_detail("  99", blank_date, "", "", "220", "     12.00 ") +
        check_sub_total("    12.00") + "\r" +
        check_detail(" 102", " 1/05/26", "Power Co", "memo 102", "200", "     30.00 ") +
        check_detail(" 102", " 1/05/26", "Power Co", "memo 102", "210", "     15.50 ") + check_sub_total("    45.50") +
        "\r" + check_detail(" 103", " 1/05/26", "Grocer", "memo 103", "200", "    120.00 ") +
        check_sub_total("   120.00") + "\r" +
        check_detail(" 104", " 1/31/26", "Books", "memo 104", "300", "      9.99 ") + check_sub_total("     9.99") +
        "\r" + check_sub_total("     0.00") + check_end("   187.49", 5 + 5 + 2);
    const std::string got = report_file();
    EXPECT_EQ(got, want) << first_difference(got, want);
    EXPECT_TRUE(routed());
}

// ---------------------------------------------------------------- distribution

std::string distribution_header() { return heading(33, "CHECK DISTRIBUTION", 24) + row(pad(BANK_A, 20), 3) + "\r"; }

std::string account_heading(const std::string& acct, const std::string& name) {
    return row(cols({{1, acct}, {7, pad(name, 25)}})) + "\r";
}

std::string distribution_detail(const std::string& id, const std::string& date, const std::string& payee,
                                const std::string& memo, const std::string& amount) {
    // There is no account column, as account_heading() names the account once for its group. The
    // date starts at 7, so even a five-digit number leaves a blank before it.
    return row(cols({{1, id}, {7, date}, {18, pad(payee, 25)}, {45, pad(memo, 25)}, {71, amount}})) + "\r";
}

std::string distribution_sub_total(const std::string& amount) { return row(cols({{69, "*"}, {71, amount}})) + "\r"; }

std::string distribution_end(const std::string& total, int body_lines) {
    return "\n\r" + row(cols({{53, "TOTAL CHECKS    $"}, {71, total}})) + "\r" + padding(50 - body_lines) + row(" \f") +
           "\r";
}

// Account 220 is not in the chart: its heading has a blank name.
TEST_F(DetailsTest, ShouldGroupExpenseLinesByAccountUnderTheAccountName) {
    add_register();
    add_lines();
    run_report(DISTRIBUTION);
    // The same lines as in the check details give the same total, 187.49. The 15 body lines are 4
    // headings, 5 details, 4 sub-totals and 2 for the total. The last line read, for account 300,
    // is selected, so no empty group follows.
    const std::string want = distribution_header() + account_heading("200", "Utilities") +
                             distribution_detail(" 102", " 1/05/26", "Power Co", "memo 102", "     30.00 ") +
                             distribution_detail(" 103", " 1/05/26", "Grocer", "memo 103", "    120.00 ") +
                             distribution_sub_total("    150.00 ") + account_heading("210", "Food") +
                             distribution_detail(" 102", " 1/05/26", "Power Co", "memo 102", "     15.50 ") +
                             distribution_sub_total("     15.50 ") + account_heading("220", "") +
                             distribution_detail("  99", "  /  /  ", "", "", "     12.00 ") +
                             distribution_sub_total("     12.00 ") + account_heading("300", "Books & Media") +
                             distribution_detail(" 104", " 1/31/26", "Books", "memo 104", "      9.99 ") +
                             distribution_sub_total("      9.99 ") + distribution_end("    187.49 ", 4 + 5 + 4 + 2);
    const std::string got = report_file();
    EXPECT_EQ(got, want) << first_difference(got, want);
    EXPECT_TRUE(routed());
}

// Five-digit numbers in the check reports' four-digit column: the fifth
// digit takes the blank before the date, which stays where it was.
TEST_F(DetailsTest, ShouldShowFiveDigitNumbersMovingNoOtherColumn) {
    add_entry({9999, jan(5), "Power Co", 0, 3000});
    add_entry({12345, jan(6), "Grocer", 0, 12000});
    add_line({9999, jan(5), 200, 3000});
    add_line({12345, jan(6), 200, 12000});
    add_account("Utilities", 200);
    run_report(DISTRIBUTION);
    std::string want = distribution_header() + account_heading("200", "Utilities") +
                       distribution_detail("9999", " 1/05/26", "Power Co", "memo 9999", "     30.00 ") +
                       distribution_detail("12345", " 1/06/26", "Grocer", "memo 12345", "    120.00 ") +
                       distribution_sub_total("    150.00 ") + distribution_end("    150.00 ", 1 + 2 + 1 + 2);
    std::string got = report_file();
    EXPECT_EQ(got, want) << first_difference(got, want);
    run_report(CHECK_DETAIL);
    // The last line read is selected here, so no 0.00 group comes after the sub-totals, and the
    // body is 2 details, 2 sub-totals and 2 lines for the total.
    want = check_header() + "\r" + check_detail("9999", " 1/05/26", "Power Co", "memo 9999", "200", "     30.00 ") +
           check_sub_total("    30.00") + "\r" +
           check_detail("12345", " 1/06/26", "Grocer", "memo 12345", "200", "    120.00 ") +
           check_sub_total("   120.00") + check_end("   150.00", 2 + 2 + 2);
    got = report_file();
    EXPECT_EQ(got, want) << first_difference(got, want);
}

// With no line selected each check report still prints one group, opened
// on the key of the last line read (0, shown blank, for an empty file).
TEST_F(DetailsTest, ShouldPrintOneEmptyGroupWhenNoLineIsSelected) {
    struct Case {
        bool other_bank_line;
        void (*proc)();
        std::string want;
    };
    // An empty group still takes up lines: 4 here for the heading, the sub-total and the total,
    // and 3 in the check report, whose groups have no heading.
    const std::string dist_empty = distribution_sub_total("      0.00 ") + distribution_end("      0.00 ", 4);
    const std::string check_empty = "\r" + check_sub_total("     0.00") + check_end("     0.00", 3);
    const Case cases[] = {
        {false, DISTRIBUTION, distribution_header() + account_heading("   ", "") + dist_empty},
        {false, CHECK_DETAIL, check_header() + check_empty},
        {true, DISTRIBUTION, distribution_header() + account_heading("200", "Utilities") + dist_empty},
        {true, CHECK_DETAIL, check_header() + check_empty},
    };
    // Account 200 is in the chart from the start, yet its name shows only once a line read carries
    // that account.
    add_account("Utilities", 200);
    for (const Case& c : cases) {
        // The line stays in the file for the remaining cases, so the cases without it must come
        // first in the table; the record count keeps it from being added twice.
        if (c.other_bank_line && RECORDS(CATEGORY) == 0) add_line({107, jan(10), 200, 7700, BANK_B});
        run_report(c.proc);
        const std::string got = report_file();
        EXPECT_EQ(got, c.want) << "other bank's line: " << c.other_bank_line << "\n" << first_difference(got, c.want);
    }
}

TEST_F(DetailsTest, ShouldCancelACheckReportWithoutRouting) {
    add_register();
    add_lines();
    // The Esc waits as typeahead and is read while the report is built. Only one CR is in the file
    // by then, and the report is not offered for routing.
    run_report(DISTRIBUTION, {ks_typeahead(ESC_KEY)});
    EXPECT_EQ(report_file(), "\r");
    EXPECT_FALSE(routed());
}

}  // namespace
}  // namespace regrep_test
