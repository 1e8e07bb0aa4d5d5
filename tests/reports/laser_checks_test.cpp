// The checks run on laser check stock: one PDF job whose fields stand
// where the layout's table and the destination's offsets put them, and
// whose stubs name the check's accounts.
#include <cctype>
#include <cmath>

#include "check_layout.h"
#include "checks_fixture.h"
#include "keyscript.h"
#include "pdf_read.h"
#include "print_settings.h"
#include "printer.h"
#include "report_writer.h"

namespace rep_checks_fixture {
namespace {

class LaserChecks : public ReportsTest {
protected:
    // The base set-up comes first, as the pdf folder is made under its dir. The laser jobs then
    // land there as files that pdfs() can count.
    void SetUp() override {
        ReportsTest::SetUp();
        std::filesystem::create_directory(dir / "pdf");
        plat_printer_set_path("pdf:" + (dir / "pdf").string());
    }
    // The printer path, check stock and print settings outlive a test, so they are put back here
    // before the base tear-down.
    void TearDown() override {
        plat_printer_set_path("");
        print_set_check_stock(STOCK_CONTINUOUS);
        print_settings() = Settings{};
        ReportsTest::TearDown();
    }
    // Directory order is not fixed, so the tests use the count, or the first entry once they know
    // it is the only one.
    std::vector<std::filesystem::path> pdfs() const {
        std::vector<std::filesystem::path> v;
        for (const auto& e : std::filesystem::directory_iterator(dir / "pdf")) v.push_back(e.path());
        return v;
    }
};

const Keys RUN_1_TO_9 = {ENTER_KEY, ENTER_KEY, '1', ENTER_KEY, '9', ENTER_KEY};

// Where the first word of text lands nearest to (x, y) on the sheet.
double distance_to(const PdfRead& r, int page, const std::string& word, double x, double y) {
    // The distance is the larger of the two axis differences, so one limit holds for x and y
    // alike. The nearest match wins, as a payee stands on both check and stub; a word that is not
    // on the sheet leaves 1e9 and fails the limit.
    double best = 1e9;
    for (const PdfWord& w : r.words)
        if (w.page == page && w.text == word)
            best = std::min(best, std::max(std::abs(w.x_min - x), std::abs(w.y_min - y)));
    return best;
}

const CheckBox& box_of(const CheckLayout& l, CheckField f) {
    for (int i = 0; i < l.n_boxes; i++)
        if (l.boxes[i].field == f) return l.boxes[i];
    return l.boxes[0];
}

TEST_F(LaserChecks, FieldsLandOnTheTablePlusTheDestinationsOffsets) {
    add_account("Supplies", 12);
    add_entry({3, date_from_ymd(2026, 4, 9), "Acme", 1250, 0, "", "Main", "Town", "Paper"});
    add_line({3, date_from_ymd(2026, 4, 9), 12, 1250, "Acme"});
    add_entry({4, date_from_ymd(2026, 4, 10), "Baker", 100000});
    print_set_check_stock(STOCK_TOP);
    // The offsets differ in size and sign and both exceed the 0.5 allowed below, so a lost offset
    // or exchanged axes would show. They are stored for the destination in use, so the printer
    // path must be set before.
    const CheckOffsets off{4.5, -2.25};
    print_set_offsets(rpt_printer_dest(), off);
    run(PRT_MYCHECKS, RUN_1_TO_9);

    ASSERT_EQ(pdfs().size(), 1u) << "one run, one job";
    EXPECT_EQ(pdfs()[0].filename().string().rfind("checks-", 0), 0u);
    PdfRead r = pdf_read(pdfs()[0].string());
    ASSERT_EQ(r.sheets.size(), 2u) << "one check a sheet";
    const CheckLayout& l = *check_layout(STOCK_TOP);
    // Each word is the first of its field, since the box marks where the text begins: the words
    // for 1250 cents start with "Twelve".
    const struct {
        CheckField f;
        int sheet;
        const char* word;
    } cases[] = {
        {CF_PAYEE, 1, "Acme"},        {CF_ID, 1, "3"},         {CF_DATE, 1, "4/09/26"},
        {CF_AMOUNT, 1, "12.50"},      {CF_WORDS, 1, "Twelve"}, {CF_STREET, 1, "Main"},
        {CF_CSZ, 1, "Town"},          {CF_MEMO, 1, "Paper"},   {CF_STUB_PAYEE, 1, "Acme"},
        {CF_STUB_AMOUNT, 1, "12.50"}, {CF_PAYEE, 2, "Baker"},  {CF_WORDS, 2, "One"},
    };
    for (const auto& c : cases) {
        const CheckBox& b = box_of(l, c.f);
        EXPECT_LE(distance_to(r, c.sheet, c.word, b.x + off.x, b.y + off.y), 0.5)
            << check_field_label(c.f) << " \"" << c.word << "\" on sheet " << c.sheet;
    }
    std::string sheet1;
    for (const std::string& line : pdf_sheet_lines(r, 1)) sheet1 += line + "\n";
    EXPECT_NE(sheet1.find("Supplies"), std::string::npos) << "the stub names the account\n" << sheet1;
    EXPECT_NE(sheet1.find("Twelve and 50/100"), std::string::npos) << "the words as the forms print them";
}

// The figures of a stub's rows, top to bottom, as one reads them back.
std::vector<std::string> stub_rows(const PdfRead& r, double top, double bottom) {
    PdfRead stub;
    for (const PdfWord& w : r.words)
        if (w.page == 1 && w.y_min >= top && w.y_max <= bottom) stub.words.push_back(w);
    stub.sheets = r.sheets;
    return pdf_sheet_rows(stub, 1);
}

int64_t cents_of(const std::string& figure) {
    // Joining the digits drops commas and the point: "1,201.05" becomes 120105. That gives cents
    // only for figures with two decimals; text without digits gives 0.
    std::string digits;
    for (char c : figure)
        if (std::isdigit((unsigned char)c)) digits += c;
    return digits.empty() ? 0 : std::stoll(digits);
}

// A check of more lines than its stub holds: the stub shows those that fit
// and one row for the rest with their total, so its rows add up to the
// check.
TEST_F(LaserChecks, AStubAlwaysAddsUpToItsCheck) {
    add_account("Supplies", 12);
    int64_t total = 0;
    // The 15 amounts run from 10.07 to 150.07 and add up to 1,201.05, which becomes the amount of
    // the check itself.
    for (int n = 1; n <= 15; n++) {
        const int64_t cents = 1000 * n + 7;
        add_line({5, date_from_ymd(2026, 4, 9), 12, cents, "Acme"});
        total += cents;
    }
    add_entry({5, date_from_ymd(2026, 4, 9), "Acme", total});
    print_set_check_stock(STOCK_TOP);
    run(PRT_MYCHECKS, RUN_1_TO_9);
    ASSERT_EQ(pdfs().size(), 1u);
    const PdfRead r = pdf_read(pdfs()[0].string());
    // A sheet is 11 inches of 72 points, cut into three panels of 264; the rows read are those of
    // the middle one, from 264 to 528.
    constexpr double PANEL = 11 * 72.0 / 3;
    const std::vector<std::string> rows = stub_rows(r, PANEL, 2 * PANEL);
    int64_t sum = 0;
    int lines = 0;
    bool more = false;
    for (const std::string& row : rows) {
        // Both kinds of row count towards the sum: 11 account lines and one for the other 15 - 11
        // = 4. The figure is the last word of the row.
        if (row.find("Supplies") != std::string::npos || row.find("more lines") != std::string::npos) {
            sum += cents_of(row.substr(row.rfind(' ') + 1));
            lines++;
        }
        more = more || row.find("... 4 more lines") != std::string::npos;
    }
    EXPECT_EQ(lines, 12) << "the stub's room, one row of it for the rest";
    EXPECT_TRUE(more);
    EXPECT_EQ(sum, total) << "the stub's rows add up to the check";
}

// A range without checks: the same answer on every stock, nothing sent.
TEST_F(LaserChecks, AnEmptyRangeIsSaidAndPrintsNothing) {
    // Check 20 lies outside 1 to 9, so the register is not empty and only the range is.
    add_entry({20, date_from_ymd(2026, 4, 9), "Later", 100});
    for (CheckStock stock : {STOCK_CONTINUOUS, STOCK_TOP, STOCK_THREE}) {
        print_set_check_stock(stock);
        plat_printer_set_path(stock == STOCK_CONTINUOUS ? (dir / "PRINTER.TXT").string()
                                                        : "pdf:" + (dir / "pdf").string());
        run(PRT_MYCHECKS, RUN_1_TO_9);
        EXPECT_TRUE(on_screen("No checks in range")) << check_stock_name(stock) << "\n" << screen_text();
        EXPECT_TRUE(pdfs().empty()) << check_stock_name(stock);
        EXPECT_FALSE(std::filesystem::exists(dir / "PRINTER.TXT")) << check_stock_name(stock);
    }
}

TEST_F(LaserChecks, AStoppedRunPrintsNothing) {
    add_entry({1, date_from_ymd(2026, 4, 9), "One", 100});
    add_entry({2, date_from_ymd(2026, 4, 9), "Two", 200});
    print_set_check_stock(STOCK_THREE);
    // On continuous stock the same key still lets the form being printed go out; a laser run is a
    // single job, and stopping it leaves no PDF at all.
    run(PRT_MYCHECKS, RUN_1_TO_9 + Keys{ks_typeahead(REJECT_KEY)});
    EXPECT_TRUE(pdfs().empty());
}

}  // namespace
}  // namespace rep_checks_fixture
