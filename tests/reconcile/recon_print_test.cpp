// The printed reconciliation and its two lists, byte for byte as the
// printer file receives them.
#include <fstream>
#include <sstream>
#include <utility>

#include "keyscript.h"
#include "printer.h"
#include "recon_fixture.h"

namespace recon_test {
namespace {

using Keys = std::vector<KeyCode>;
using Texts = std::vector<std::pair<int, std::string>>;

// A row's characters: each text at its 1-based column, blanks between.
std::string place(const Texts& texts) {
    // Texts must come in ascending column order. The row grows with blanks just up to the next
    // column, so replace() at its end appends: "12345" at column 1 gives 5 characters, then a date
    // at column 10 first resizes the row to 9. Without the resize, replace() would throw for a
    // position past the end. No blanks follow the last text.
    std::string s;
    for (const auto& [col, text] : texts) {
        if (s.size() < (size_t)col - 1) s.resize((size_t)col - 1, ' ');
        s.replace((size_t)col - 1, text.size(), text);
    }
    return s;
}
// A row as the printer gets it: its characters, a LF per line, a CR.
std::string row(const Texts& texts, int advance = 1) {
    // The line feeds come before the CR, so an advance of 2 leaves one blank line under the row,
    // and the advances add up to the lines used on the page.
    return place(texts) + std::string((size_t)advance, '\n') + "\r";
}

// s must not be longer than n: the subtraction is unsigned, so a longer text would wrap to a huge
// count and make std::string throw.
std::string padded(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }
// Amounts go in as whole cents, so 12345 stands for 123.45. The expected text uses the pictures
// the program declares, which leaves these tests to check places and values rather than the
// pictures themselves.
std::string signed_amount(int64_t c) { return pic_format_dec(PIC_SIGNED_AMOUNT, cents(c)); }
std::string unsigned_amount(int64_t c) { return pic_format_dec(PIC_UNSIGNED_AMOUNT, cents(c)); }
std::string id_no(int id) { return pic_format_long(PIC_ID_NUMBER, id); }

const std::string HEADING = "Cashwright Test Co";  // 18 characters
// Centred in 35 characters: 18 leave 17 blanks, 9 of them on the left. This constant is built from
// HEADING, so it has to stay below it in the file.
const std::string HEADING_35 = padded(std::string(9, ' ') + HEADING, 35);
const std::string AS_OF_TEXT = "As of March 31, 2026";  // 20 characters
// 20 characters leave 15 blanks, 8 on the left; as above, the odd blank goes to the left.
const std::string AS_OF_35 = padded(std::string(8, ' ') + AS_OF_TEXT, 35);

// The heading window: the name from the defaults, the "As of" text typed.
Keys heading_keys() { return Keys{ENTER_KEY} + typed(AS_OF_TEXT) + Keys{ENTER_KEY}; }

// The padding brings the page number to the same line whatever the page holds. A list header takes
// 9 line feeds and its body 49, the reconciliation takes 40 and is padded by 18: both make 58
// before the footer row.
std::string footer_padded(int padding, int page) {
    return "\r" + std::string((size_t)padding, '\n') + row({{40, pic_format_long(PIC_ACCOUNT_NUMBER, page)}}) + "\r";
}

// Both lists share this header and differ in the title and its column. The bank is filled to 20
// characters, so an empty name still prints 20 blanks after "ACCOUNT:".
std::string list_header(const char* title, int title_col, const std::string& bank) {
    return "\n\r" + row({{32, "BANK RECONCILIATION"}}) + row({{title_col, title}}) + row({{24, HEADING_35}}) +
           row({{24, AS_OF_35}}, 2) + row({{1, "ACCOUNT:"}, {10, padded(bank, 20)}}, 3) + "\r";
}

// Sends the printer's output to a file in the test's directory and stores a control record with
// the company name, which the heading window offers as its default. Each test then runs a document
// and compares printed() with bytes built by the helpers above.
class ReconPrintTest : public ReconTest {
protected:
    void SetUp() override {
        ReconTest::SetUp();
        plat_printer_set_path((dir / "PRINTER.TXT").string());
        // The record is cleared first so that it carries nothing but the name. heading_keys() just
        // presses Enter on the name, so without this record the expected heading would not appear.
        CLEAR(CONTROL);
        fs_set(CON.NAME, HEADING);
        ADD(CONTROL);
        ASSERT_EQ(err_code(), 0) << err_text();
    }
    void TearDown() override {
        // The path outlives a single test, so it is reset here, before the base fixture is torn
        // down, in the reverse of the order in SetUp.
        plat_printer_set_path("");
        ReconTest::TearDown();
    }

    std::string printed() {
        // Binary mode keeps LF and CR as written on platforms that translate line ends. If the
        // file was never made, the result is an empty string, and the comparison fails rather than
        // the read.
        std::ifstream in(dir / "PRINTER.TXT", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

// Visible form of control bytes for failure messages.
std::string shown_bytes(const std::string& s) {
    // A CR also gets a real line break after its visible form, so a failure message shows one
    // printed row per line.
    std::string out;
    for (char c : s) out += c == '\n' ? "\\n" : c == '\r' ? "\\r\n" : std::string(1, c);
    return out;
}

// Fills the worksheet's globals directly, without running the worksheet. The two sides end on
// different sums, 825.00 for the bank and 840.00 for the books, so a mix-up between them would
// show. The lists take just the date from here: their totals come from the entries they print.
void set_worksheet() {
    AS_OF_DATE = day(3, 31);
    BANK_BALANCE = cents(100000);
    TRANSIT_TOTAL = cents(20000);
    OUTSTANDING_TOTAL = cents(35000);
    fs_set(BANK_ADJ_TEXT1, "Service charge");
    BANK_ADJ_AMOUNT1 = cents(-2500);
    ENDING_BALANCE = cents(85000);
    fs_set(BOOK_ADJ_TEXT1, "NSF check");
    BOOK_ADJ_AMOUNT1 = cents(-1000);
}

std::string recon_header() {
    // The second adjustment of each side is never set, so its text prints as 30 blanks and its
    // amount as zero, but the line is still there.
    const std::string blank30(30, ' ');
    // The bank side adds up as 1000.00 + 200.00 - 350.00 - 25.00 = 825.00, the book side as 850.00
    // - 10.00 = 840.00. Outstanding checks are printed unsigned and start one column further right
    // than the signed amounts.
    return "\n\r" + row({{32, "BANK RECONCILIATION"}}) + row({{24, HEADING_35}}) + row({{24, AS_OF_35}}, 2) +
           row({{8, "Adjusted Bank Balance:"}}, 2) +
           row({{10, "Balance per bank statement                    $"}, {58, signed_amount(100000)}}, 2) +
           row({{10, "Add - Deposits in transit (List)"}, {58, signed_amount(20000)}}, 2) +
           row({{10, "Less - Outstanding checks (List)"}, {59, unsigned_amount(35000)}}, 2) +
           row({{10, "Adjustments:"}}, 2) + row({{12, padded("Service charge", 30)}, {58, signed_amount(-2500)}}, 2) +
           row({{12, blank30}, {58, signed_amount(0)}}, 2) + row({{58, "-------------"}}) +
           row({{14, "ADJUSTED BANK BALANCE                     $"}, {58, signed_amount(82500)}}) +
           row({{58, "============="}}, 3) + row({{8, "Adjusted Book Balance:"}}, 2) +
           row({{10, "Balance per books                             $"}, {58, signed_amount(85000)}}, 2) +
           row({{10, "Adjustments:"}}, 2) + row({{12, padded("NSF check", 30)}, {58, signed_amount(-1000)}}, 2) +
           row({{12, blank30}, {58, signed_amount(0)}}, 2) + row({{58, "-------------"}}) +
           row({{14, "ADJUSTED BOOK BALANCE                     $"}, {58, signed_amount(84000)}}) +
           row({{58, "============="}}, 4) + "\r";
}

TEST_F(ReconPrintTest, ShouldPrintTheReconciliationAsItsPageHeader) {
    // Two entries are open, 101 and 102: 103 is marked and 104 belongs to the other bank. That
    // gives the two single CRs after the header in the expected text.
    add_entries({{101, day(3, 5), 20000, 0},
                 {102, day(3, 10), 0, 35000},
                 {103, day(3, 11), 0, 10000, 1},
                 {104, day(3, 12), 0, 5000, 0, BANK_B}});
    set_worksheet();
    run(PRT_RECON, heading_keys());
    // One CR per open entry, one closing CR; the footer pads the 18 lines.
    const std::string expected = "\r" + recon_header() + "\r\r" + "\r" + footer_padded(18, 1);
    EXPECT_EQ(printed(), expected) << "got:\n" << shown_bytes(printed()) << "\nexpected:\n" << shown_bytes(expected);
    // The text was typed without leading blanks, and the window leaves it centred in PERIOD_TEXT.
    // Both sides go through fs_get so that they are trimmed alike.
    EXPECT_EQ(fs_get(PERIOD_TEXT), fs_get(AS_OF_35.c_str(), 35));
}

TEST_F(ReconPrintTest, ShouldListOutstandingChecksInDateOrderWithTheirTotal) {
    // One entry for each reason to be left out: 203 is a deposit, 204 is marked, 205 is of the
    // other bank, and 206 is dated after March 31. The two that stay have dates in the opposite
    // order to their numbers, so an I.D. order would fail.
    add_entries({{201, day(3, 9), 0, 12345},
                 {202, day(3, 2), 0, 500},
                 {203, day(3, 4), 7000, 0},
                 {204, day(3, 3), 0, 999, 1},
                 {205, day(3, 5), 0, 4000, 0, BANK_B},
                 {206, day(4, 2), 0, 300}});
    set_worksheet();
    run(CHECK_LIST, heading_keys());
    auto detail = [](int id, int32_t date, int64_t c) {
        return row({{1, id_no(id)}, {10, pic_format_date(date)}, {22, unsigned_amount(c)}}) + "\r";
    };
    // The total is 5.00 + 123.45 = 128.45, not the worksheet's 350.00. Two checks, a blank line
    // and the three total lines use 6 of the 49 body lines.
    const std::string expected = "\r" + list_header("Outstanding Check List", 30, BANK_A) +
                                 detail(202, day(3, 2), 500) + detail(201, day(3, 9), 12345) + "\n\r" +
                                 row({{22, "---------"}}) +
                                 row({{1, " TOTAL            $"}, {22, unsigned_amount(12845)}}) +
                                 row({{22, "========="}}) + "\r" + footer_padded(49 - 6, 1);
    EXPECT_EQ(printed(), expected) << "got:\n" << shown_bytes(printed()) << "\nexpected:\n" << shown_bytes(expected);
}

TEST_F(ReconPrintTest, ShouldListDepositsInTransitInIdOrder) {
    // Left out are the check 302, the marked 304 and 305 of the other bank. 301 is dated after
    // 303, so listing by date would give the wrong order.
    add_entries({{303, day(3, 1), 2500, 0},
                 {301, day(3, 8), 1500, 0},
                 {302, day(3, 3), 0, 800},
                 {304, day(3, 4), 900, 0, 1},
                 {305, day(3, 2), 100, 0, 0, BANK_B}});
    set_worksheet();
    run(DIT_LIST, heading_keys());
    auto detail = [](int id, int32_t date, int64_t c) {
        return row({{1, id_no(id)}, {9, pic_format_date(date)}, {22, signed_amount(c)}}) + "\r";
    };
    // Here the date starts at column 9, one to the left of the check list, and the total line has
    // no label. The sum is 15.00 + 25.00 = 40.00.
    const std::string expected = "\r" + list_header("LIST OF DEPOSITS IN TRANSIT", 28, BANK_A) +
                                 detail(301, day(3, 8), 1500) + detail(303, day(3, 1), 2500) + "\n\r" +
                                 row({{22, "-----------"}}) + row({{22, signed_amount(4000)}}) +
                                 row({{22, "==========="}}) + "\r" + footer_padded(49 - 6, 1);
    EXPECT_EQ(printed(), expected) << "got:\n" << shown_bytes(printed()) << "\nexpected:\n" << shown_bytes(expected);
}

// A fifth digit takes the blank after the four-digit column; the shorter
// numbers and every other column stay where they were.
TEST_F(ReconPrintTest, ShouldListFiveDigitNumbersMovingNoOtherColumn) {
    add_entries({{12345, day(3, 3), 0, 500}, {9999, day(3, 2), 0, 300}, {101, day(3, 1), 0, 100}});
    set_worksheet();
    run(CHECK_LIST, heading_keys());
    // The numbers are written out as literals instead of through id_no(), so the test itself fixes
    // how four and five digits fill the column.
    auto detail = [](const char* id, int32_t date, int64_t c) {
        return row({{1, id}, {10, pic_format_date(date)}, {22, unsigned_amount(c)}}) + "\r";
    };
    const std::string expected = "\r" + list_header("Outstanding Check List", 30, BANK_A) +
                                 detail(" 101", day(3, 1), 100) + detail("9999", day(3, 2), 300) +
                                 detail("12345", day(3, 3), 500) + "\n\r" + row({{22, "---------"}}) +
                                 row({{1, " TOTAL            $"}, {22, unsigned_amount(900)}}) +
                                 row({{22, "========="}}) + "\r" + footer_padded(49 - 7, 1);
    EXPECT_EQ(printed(), expected) << "got:\n" << shown_bytes(printed()) << "\nexpected:\n" << shown_bytes(expected);
}

// Deposits numbered 0 come first, as in I.D. order, though the I.D. key
// holds none of them.
TEST_F(ReconPrintTest, ShouldListDepositsNumberedZeroFirst) {
    // The two deposits numbered 0 are expected in the order they were added, March 8 before March
    // 2, so neither date nor amount decides between them.
    add_entries({{303, day(3, 1), 2500, 0}, {0, day(3, 8), 1500, 0}, {301, day(3, 3), 700, 0}, {0, day(3, 2), 100, 0}});
    set_worksheet();
    run(DIT_LIST, heading_keys());
    auto detail = [](int id, int32_t date, int64_t c) {
        return row({{1, id_no(id)}, {9, pic_format_date(date)}, {22, signed_amount(c)}}) + "\r";
    };
    // Four deposits, a blank line and three total lines make 8 body lines; the sum is 15.00 + 1.00
    // + 7.00 + 25.00 = 48.00.
    const std::string expected = "\r" + list_header("LIST OF DEPOSITS IN TRANSIT", 28, BANK_A) +
                                 detail(0, day(3, 8), 1500) + detail(0, day(3, 2), 100) + detail(301, day(3, 3), 700) +
                                 detail(303, day(3, 1), 2500) + "\n\r" + row({{22, "-----------"}}) +
                                 row({{22, signed_amount(4800)}}) + row({{22, "==========="}}) + "\r" +
                                 footer_padded(49 - 8, 1);
    EXPECT_EQ(printed(), expected) << "got:\n" << shown_bytes(printed()) << "\nexpected:\n" << shown_bytes(expected);
}

// With no statement date nothing is open; "ACCOUNT:" shows the bank of the
// entry the search read last, blank for an empty register.
TEST_F(ReconPrintTest, ShouldPrintAnEmptyListWithoutAStatementDate) {
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        std::string bank;
    };
    // In the second case the fixture's chosen bank is still bank A, yet the header must show bank
    // B, because entry 402 is the last one read.
    const Case cases[] = {
        {"empty register", {}, ""},
        {"last read of bank B", {{401, day(3, 1), 500, 0}, {402, day(3, 2), 700, 0, 0, BANK_B}}, BANK_B},
    };
    for (const Case& c : cases) {
        // Removed so that printed() cannot return the output of the case before.
        std::filesystem::remove(dir / "PRINTER.TXT");
        // Empties the register one record at a time: SET goes back to the start before each NEXT,
        // and the count is read again after each DELETE.
        for (int32_t n = RECORDS(REGISTER); n > 0; n = RECORDS(REGISTER)) {
            SET(REGISTER);
            NEXT(REGISTER);
            DELETE(REGISTER);
        }
        add_entries(c.entries);
        // Both deposits of the second case would otherwise be candidates; a zero date leaves none
        // open, so the total is 0.00 and the body is 4 lines.
        AS_OF_DATE = 0;
        fs_set(PERIOD_TEXT, "");  // the heading window edits what the last run left
        run(DIT_LIST, heading_keys());
        const std::string expected = "\r" + list_header("LIST OF DEPOSITS IN TRANSIT", 28, c.bank) + "\n\r" +
                                     row({{22, "-----------"}}) + row({{22, signed_amount(0)}}) +
                                     row({{22, "==========="}}) + "\r" + footer_padded(49 - 4, 1);
        EXPECT_EQ(printed(), expected) << c.name << "\ngot:\n" << shown_bytes(printed());
    }
}

// 50 open checks: the 50th starts page 2 under a header printed again,
// and the last footer carries page 2.
TEST_F(ReconPrintTest, ShouldStartANewPageAfterFortyNineChecks) {
    // Two checks share most dates, and the last falls on March 1 + 25 = March 26, still before the
    // statement date, so all 50 are open.
    for (int i = 1; i <= 50; i++) add_entry({800 + i, day(3, 1) + i / 2, 0, 100});
    set_worksheet();
    run(CHECK_LIST, heading_keys());
    const std::string out = printed();
    const std::string header = list_header("Outstanding Check List", 30, BANK_A);
    // The outer search starts one past the first header. If there is no first header, npos + 1
    // wraps to 0 and the outer search fails as well, so the assertion below covers both.
    const size_t second = out.find(header, out.find(header) + 1);
    ASSERT_NE(second, std::string::npos) << shown_bytes(out);
    // Page 1 ends with its footer, unpadded after 49 lines.
    EXPECT_EQ(out.substr(second - footer_padded(0, 1).size(), footer_padded(0, 1).size()), footer_padded(0, 1));
    // A third header would mean the total block had been pushed onto a page of its own.
    EXPECT_EQ(out.find(header, second + 1), std::string::npos);
    // Page 2: the 50th check and the 4-line total block, then 44 lines of padding.
    EXPECT_TRUE(out.ends_with(row({{22, "========="}}) + "\r" + footer_padded(49 - 5, 2))) << shown_bytes(out);
}

TEST_F(ReconPrintTest, ShouldStopAfterTheBlockDuringWhichTheRejectKeyCame) {
    add_entries({{501, day(3, 1), 0, 100}, {502, day(3, 2), 0, 200}, {503, day(3, 3), 0, 300}});
    set_worksheet();
    // The key is already waiting when printing starts. The first check is still finished, then the
    // footer follows directly: no second check and no total block, so one body line is used and 48
    // are padding.
    run(CHECK_LIST, heading_keys() + Keys{ks_typeahead(REJECT_KEY)});
    const std::string expected = "\r" + list_header("Outstanding Check List", 30, BANK_A) +
                                 row({{1, id_no(501)}, {10, pic_format_date(day(3, 1))}, {22, unsigned_amount(100)}}) +
                                 "\r" + footer_padded(49 - 1, 1);
    EXPECT_EQ(printed(), expected) << "got:\n" << shown_bytes(printed());
}

// F7 on the worksheet: the menu runs the chosen document with the totals
// the worksheet just computed, and is still open afterwards. (Keys queued
// after the heading would be typed ahead into the printing's polls.)
TEST_F(ReconPrintTest, ShouldPrintTheChosenDocumentFromTheWorksheetMenu) {
    // One check and one deposit with different amounts, so swapped totals would be noticed at the
    // end of the loop.
    add_entries({{601, day(3, 1), 0, 1200}, {602, day(3, 2), 3400, 0}});
    struct Case {
        Keys choose;
        const char* title;
    };
    // The menu chooses at once: on a letter, and on Down with nothing below.
    const Case cases[] = {
        {{ENTER_KEY}, "BANK RECONCILIATION"},
        {{DOWN_KEY, ENTER_KEY}, "LIST OF DEPOSITS IN TRANSIT"},
        {{DOWN_KEY, DOWN_KEY, ENTER_KEY}, "Outstanding Check List"},
        {{'d'}, "LIST OF DEPOSITS IN TRANSIT"},
        {{'O'}, "Outstanding Check List"},
        {{DOWN_KEY, 'r'}, "BANK RECONCILIATION"},
        {{DOWN_KEY, DOWN_KEY, DOWN_KEY}, "Outstanding Check List"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir / "PRINTER.TXT");
        // The window would otherwise start from the centred text of the case before, and the typed
        // text would edit that.
        fs_set(PERIOD_TEXT, "");
        AS_OF_DATE = day(3, 31);
        run(RECONCILE, Keys{F7_KEY} + c.choose + heading_keys());
        // Fatal, because the next check reads the saved screen. Finding the menu item there, with
        // its padding blanks, shows that the menu is still open after printing.
        ASSERT_TRUE(g_screen_taken) << c.title;
        EXPECT_NE(scr_screen_text(g_last_screen).find(" Outstanding Checks  "), std::string::npos) << c.title;
        const std::string out = printed();
        EXPECT_NE(out.find(c.title), std::string::npos) << c.title << "\n" << shown_bytes(out);
        // The output ends with the page number 1, so the document was closed with its footer and
        // took one page.
        EXPECT_TRUE(out.ends_with(row({{40, pic_format_long(PIC_ACCOUNT_NUMBER, 1)}}) + "\r")) << c.title << "\n"
                                                                                               << shown_bytes(out);
        // No line of this test sets the totals: the worksheet has to compute them from the
        // register, 34.00 in transit and 12.00 outstanding.
        EXPECT_EQ(dec_to_text(TRANSIT_TOTAL), "34.00");
        EXPECT_EQ(dec_to_text(OUTSTANDING_TOTAL), "12.00");
    }
}

TEST_F(ReconPrintTest, ShouldShowThePrintMenuNextToTheWorksheet) {
    // F7 is the only key, so nothing is chosen or printed and the saved screen shows the menu as
    // it opens. The items are searched with their padding, which also checks that they are filled
    // to equal width.
    run(RECONCILE, {F7_KEY});
    ASSERT_TRUE(g_screen_taken);
    const std::string text = scr_screen_text(g_last_screen);
    for (const char* item : {"Print", " Reconciliation      ", " Deposits in Transit ", " Outstanding Checks  "})
        EXPECT_NE(text.find(item), std::string::npos) << item << "\n" << text;
}

}  // namespace
}  // namespace recon_test
