// Checks on laser stock: every field lands where its layout's table puts
// it, moved by the calibration offsets, within half a point; the
// alignment page draws the same boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "check_layout.h"
#include "pdf_read.h"
#include "tempdir.h"

namespace {

// A check whose every field is one word that names the field and the check.
CheckPrint check_numbered(int n) {
    CheckPrint c;
    const char* names[] = {"Words", "Payee", "Street", "City", "Id", "Date", "Amount", "Memo"};
    // The field codes from CF_WORDS to CF_MEMO index the names directly, so the table must stay in
    // their order. Check 2 gets Words2, Payee2 and so on, which makes a field printed on the wrong
    // check visible.
    for (int f = CF_WORDS; f <= CF_MEMO; f++) c.field[f] = std::string(names[f]) + std::to_string(n);
    // The expected word has no blanks. If the leading ones were drawn, the name would start to the
    // right of its box.
    c.field[CF_PAYEE] = "  " + c.field[CF_PAYEE] + "   ";  // blank-padded as the record holds it
    // Two stub lines, told apart by a and b, are enough to check the distance between lines.
    c.lines = {"Line" + std::to_string(n) + "a", "Line" + std::to_string(n) + "b"};
    return c;
}

std::string expected_word(CheckField f, int n, int line = 0) {
    switch (f) {
        case CF_STUB_PAYEE:
            return expected_word(CF_PAYEE, n);
        case CF_STUB_DATE:
            return expected_word(CF_DATE, n);
        case CF_STUB_ID:
            return expected_word(CF_ID, n);
        case CF_STUB_AMOUNT:
            return expected_word(CF_AMOUNT, n);
        case CF_STUB_MEMO:
            return expected_word(CF_MEMO, n);
        case CF_STUB_LINES:
            return "Line" + std::to_string(n) + (line == 0 ? "a" : "b");
        default: {
            // Must match the table in check_numbered in both words and order.
            const char* names[] = {"Words", "Payee", "Street", "City", "Id", "Date", "Amount", "Memo"};
            return std::string(names[f]) + std::to_string(n);
        }
    }
}

PdfRead read_back(const std::filesystem::path& dir, const std::string& pdf) {
    std::string path = (dir / "checks.pdf").string();
    // The stream is a temporary, so the file is closed at the end of this statement and complete
    // before it is read. Each call overwrites the PDF of the one before.
    std::ofstream(path, std::ios::binary) << pdf;
    return pdf_read(path);
}

// The distance from (x, y) to the nearest word of this text on the sheet;
// a stub repeats its check's texts, so a text may stand in several places.
double nearest(const PdfRead& r, int page, const std::string& text, double x, double y) {
    // If the text is not on the sheet this large value comes back, and a missing word fails the
    // same comparison as a misplaced one.
    double best = 1e9;
    for (const PdfWord& w : r.words)
        if (w.page == page && w.text == text)
            best = std::min(best, std::max(std::abs(w.x_min - x), std::abs(w.y_min - y)));
    // The distance is the larger of the two axis differences, measured at the word's left and
    // upper edges. A word 0.3 off in x and 0.4 off in y gives 0.4.
    return best;
}

// Gives each test a directory of its own, made when the fixture is constructed and removed with
// its contents after the test.
class Checks : public ::testing::Test {
protected:
    std::filesystem::path dir = cw_make_temp_dir("cw_checks");
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(Checks, EveryFieldLandsOnItsTablePlusTheOffsets) {
    // Each axis is moved both ways, besides the case without offsets, so a wrong sign or swapped
    // axes would show.
    const CheckOffsets offsets[] = {{0, 0}, {7.25, -3.5}, {-2, 11}};
    for (CheckStock stock : {STOCK_TOP, STOCK_MIDDLE, STOCK_BOTTOM, STOCK_THREE}) {
        const CheckLayout* l = check_layout(stock);
        ASSERT_NE(l, nullptr);
        for (CheckOffsets off : offsets) {
            // Two sheets: the second shows the sheets go on.
            std::vector<CheckPrint> checks;
            // Enough checks to fill two sheets exactly. With three on a sheet, that is checks 1 to
            // 6.
            for (int n = 1; n <= 2 * l->checks_per_sheet; n++) checks.push_back(check_numbered(n));
            std::string pdf;
            ASSERT_EQ(PDF_RENDER_CHECKS(checks, stock, off, &pdf), 0);
            PdfRead r = read_back(dir, pdf);
            ASSERT_EQ(r.sheets.size(), 2u) << l->name;
            for (int sheet = 1; sheet <= 2; sheet++)
                for (int i = 0; i < l->n_boxes; i++) {
                    const CheckBox& b = l->boxes[i];
                    // Slots count from 0 on each sheet, checks from 1 over the whole run. With
                    // three on a sheet, slot 0 of sheet 2 holds check 1 * 3 + 0 + 1 = 4.
                    const int n = (sheet - 1) * l->checks_per_sheet + b.slot + 1;
                    for (int line = 0; line < (b.field == CF_STUB_LINES ? 2 : 1); line++) {
                        const std::string text = expected_word(b.field, n, line);
                        // The second stub line must be one line pitch further down. Both offsets
                        // are added to the table's position unscaled, in points.
                        EXPECT_LE(nearest(r, sheet, text, b.x + off.x, b.y + off.y + line * l->line_pitch), 0.5)
                            << l->name << " " << check_field_label(b.field) << " \"" << text << "\" sheet " << sheet
                            << " offsets " << off.x << "," << off.y;
                    }
                }
        }
    }
}

TEST_F(Checks, TheAlignmentPageDrawsTheBoxesAndTheOffsets) {
    const CheckOffsets off{3, -1.5};
    for (CheckStock stock : {STOCK_TOP, STOCK_THREE}) {
        const CheckLayout* l = check_layout(stock);
        std::string pdf;
        ASSERT_EQ(PDF_RENDER_ALIGNMENT(stock, off, &pdf), 0);
        PdfRead r = read_back(dir, pdf);
        ASSERT_EQ(r.sheets.size(), 1u);
        for (int i = 0; i < l->n_boxes; i++) {
            const CheckBox& b = l->boxes[i];
            // Each label must read back as a single word at its box, since nearest compares whole
            // words.
            EXPECT_LE(nearest(r, 1, check_field_label(b.field), b.x + off.x, b.y + off.y), 0.5)
                << l->name << " " << check_field_label(b.field);
        }
        std::string all;
        // The sheet's lines are joined because the place of the offset text is not part of the
        // check, only its wording, sign and two decimals. A negative value is still worded as
        // down: -1.5 prints as -1.50 pt down.
        for (const std::string& line : pdf_sheet_lines(r, 1)) all += line + "\n";
        EXPECT_NE(all.find("+3.00 pt right"), std::string::npos) << all;
        EXPECT_NE(all.find("-1.50 pt down"), std::string::npos) << all;
    }
}

// A bank's reader needs the bottom 5/8 inch of a 3 1/2 inch check clear
// (the MICR band): no word of any layout reaches it, with every field
// filled to its width.
TEST_F(Checks, NothingPrintsInTheClearBandOfAnyCheck) {
    constexpr double INCH = 72, PANEL = 11 * INCH / 3, BAND_TOP = 2.875 * INCH, CHECK_HEIGHT = 3.5 * INCH;
    CheckPrint full;
    for (int f = CF_WORDS; f <= CF_MEMO; f++) full.field[f] = "W" + std::string(24, 'g');
    full.field[CF_WORDS] = "One thousand two hundred one and 05/100 ***************************";
    for (int n = 0; n < 12; n++) full.lines.push_back("  210  Rent & Lease                  100.00");
    for (CheckStock stock : {STOCK_TOP, STOCK_MIDDLE, STOCK_BOTTOM, STOCK_THREE}) {
        const CheckLayout* l = check_layout(stock);
        std::vector<double> tops;  // the panels that hold a check
        for (int i = 0; i < l->n_boxes; i++)
            if (l->boxes[i].field == CF_WORDS) tops.push_back(std::floor(l->boxes[i].y / PANEL) * PANEL);
        ASSERT_EQ((int)tops.size(), l->checks_per_sheet) << l->name;
        std::string pdf;
        ASSERT_EQ(PDF_RENDER_CHECKS(std::vector<CheckPrint>(3, full), stock, {}, &pdf), 0);
        const PdfRead r = read_back(dir, pdf);
        ASSERT_FALSE(r.words.empty());
        for (const PdfWord& w : r.words)
            for (double top : tops)
                EXPECT_FALSE(w.y_max > top + BAND_TOP && w.y_min < top + CHECK_HEIGHT)
                    << l->name << ": \"" << w.text << "\" at " << (w.y_min - top) / INCH << "-"
                    << (w.y_max - top) / INCH << " in from the check's top";
    }
}

// Each label of the alignment page stands inside its field's box, however
// narrow the box (a box is as wide as its characters in the printer's font,
// whose advance is 0.602 of its size).
TEST_F(Checks, TheAlignmentLabelsStayInsideTheirBoxes) {
    for (CheckStock stock : {STOCK_TOP, STOCK_THREE}) {
        const CheckLayout* l = check_layout(stock);
        std::string pdf;
        ASSERT_EQ(PDF_RENDER_ALIGNMENT(stock, {}, &pdf), 0);
        const PdfRead r = read_back(dir, pdf);
        for (int i = 0; i < l->n_boxes; i++) {
            const CheckBox& b = l->boxes[i];
            const double right = b.x + b.chars * 0.602 * l->font_size;
            const PdfWord* label = nullptr;
            for (const PdfWord& w : r.words)
                if (w.text == check_field_label(b.field) && std::abs(w.x_min - b.x) < 1 && std::abs(w.y_min - b.y) < 3)
                    label = &w;
            ASSERT_NE(label, nullptr) << l->name << " " << check_field_label(b.field);
            EXPECT_LE(label->x_max, right + 0.5) << l->name << " " << check_field_label(b.field);
        }
    }
}

TEST(CheckLayouts, NamesReadBackAndTheFormsHaveNoTable) {
    for (CheckStock s : {STOCK_CONTINUOUS, STOCK_TOP, STOCK_MIDDLE, STOCK_BOTTOM, STOCK_THREE}) {
        // Starts at a value that is none of the stocks tried, so a lookup that reports success
        // without storing a result is caught.
        CheckStock back = STOCK_COUNT;
        EXPECT_TRUE(check_stock_from_name(check_stock_name(s), &back));
        EXPECT_EQ(back, s);
    }
    CheckStock none;
    EXPECT_FALSE(check_stock_from_name("sideways", &none));
    std::string pdf;
    // Continuous forms have a name like the other stocks but cannot be rendered on sheets, so a
    // nonzero code comes back.
    EXPECT_NE(PDF_RENDER_CHECKS({}, STOCK_CONTINUOUS, {}, &pdf), 0);
}

}  // namespace
