// Print jobs as the printer reads them, and as PDF sheets read back with
// poppler: lines in order, on the right sheet, inside the margins, in a
// face that has the line-drawing characters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "files.h"
#include "pdf_read.h"
#include "pdf_text.h"
#include "printer_text.h"
#include "tempdir.h"

namespace {

using Lines = std::vector<std::string>;

// Follows a print job from raw bytes to finished sheets: PRINTED_PAGES splits it into lines per
// sheet, cp437_text_to_utf8 converts its characters, and PDF_RENDER_TEXT writes a PDF that
// pdf_read turns back into words with positions. The page rules are a table run by one loop, while
// the PDF tests share a fixture with a folder and a render helper. Failures are provoked with a
// file table whose writes fail and a font setup without fonts, and are checked by result code.
struct PagesCase {
    const char* what;
    std::string job;
    std::vector<Lines> pages;
};

TEST(PrintedPages, ReadLikeThePrinter) {
    // In the Salary case CR goes back to the first column, the 15 blanks pass over the ten
    // characters of "101 Salary" without erasing them, and the amount starts in column 16, so five
    // blanks remain between the two.
    const PagesCase cases[] = {
        {"report rows end LF CR", "abc\n\rdef\n\r", {{"abc", "def"}}},
        {"CR overprints from the start", "abcdef\rXY\n", {{"XYcdef"}}},
        {"a blank struck over a character leaves it",
         "101 Salary\r               1,200.00\n",
         {{"101 Salary     1,200.00"}}},
        {"trailing blanks dropped", "ab   \n  \n", {{"ab"}}},
        {"255 characters kept", std::string(300, 'x') + "\n", {{std::string(255, 'x')}}},
        {"Ctrl-Z ends the job",
         "a\n\x1a"
         "b\n",
         {{"a"}}},
        {"form feed starts a sheet", "a\n\x0c\rb\n", {{"a"}, {"b"}}},
        {"form feed keeps the column",
         "ab\x0c"
         "cd\n",
         {{"ab"}, {"  cd"}}},
        {"no empty sheet after the last feed", "x\n\x0c\r\n", {{"x"}}},
        {"printer commands print nothing", "((Cancelled))\x12\x0c", {{"((Cancelled))"}}},
        {"blank sheets between feeds stay",
         "\x0c\x0c"
         "A\n",
         {{}, {}, {"A"}}},
        {"nothing printed, no sheet", "\r\n\r\x0c", {}},
    };
    for (const PagesCase& c : cases) {
        std::vector<PrintedPage> got = PRINTED_PAGES(c.job);
        std::vector<Lines> lines;
        for (const PrintedPage& p : got) lines.push_back(p.lines);
        EXPECT_EQ(lines, c.pages) << c.what;
    }
}

TEST(PrintedPages, Cp437BecomesUtf8) {
    // The box bytes, 82 and 9C become their Unicode characters, the printer command 12 vanishes,
    // and CR, LF and form feed pass through. The "5" has a literal of its own because \x9C would
    // otherwise take it as a further hex digit.
    EXPECT_EQ(cp437_text_to_utf8("\xC9\xCD\xBB Caf\x82 \x9C"
                                 "5\x12\r\n\x0c"),
              "\u2554\u2550\u2557 Caf\u00E9 \u00A35\r\n\x0c");
}

std::string row(const std::string& text) { return text + "\n\r"; }

class PdfText : public ::testing::Test {
protected:
    std::filesystem::path dir = cw_make_temp_dir("cw_pdf");
    void TearDown() override { std::filesystem::remove_all(dir); }

    // EXPECT is used here because ASSERT can only leave a function that returns void. After a
    // failure the caller still gets r, so tests assert the sheet count before they index sheets.
    PdfRead render(const std::string& job, PdfPaper paper) {
        std::string out = (dir / "job.pdf").string();
        EXPECT_EQ(PDF_RENDER_TEXT(job, paper, out), 0);
        PdfRead r = pdf_read(out);
        EXPECT_TRUE(r.ok) << "pdftotext could not read " << out;
        return r;
    }
};

// Margins are 36 points, half an inch, with half a point of tolerance. Pages count from 1, hence
// the page - 1.
void expect_inside_margins(const PdfRead& r) {
    for (const PdfWord& w : r.words) {
        const PdfSheet& s = r.sheets.at(w.page - 1);
        EXPECT_GE(w.x_min, 36 - 0.5) << w.text;
        EXPECT_LE(w.x_max, s.width - 36 + 0.5) << w.text;
        EXPECT_GE(w.y_min, 36 - 0.5) << w.text;
        EXPECT_LE(w.y_max, s.height - 36 + 0.5) << w.text;
    }
}

// Two 66-line report pages, each ending in a form feed, with a full-width
// rule of line-drawing characters at the bottom.
TEST_F(PdfText, ReportPagesHoldTheirLinesInOrder) {
    std::string job;
    Lines expected[2];
    for (int p = 0; p < 2; p++) {
        for (int l = 1; l < 66; l++) {
            std::string text = "page " + std::to_string(p + 1) + " line " + std::to_string(l);
            job += row(text);
            expected[p].push_back(text);
        }
        job += std::string(80, '\xCD') + "\x0c\r";
        expected[p].push_back(std::string());
        for (int i = 0; i < 80; i++) expected[p].back() += "\u2550";
    }
    for (PdfPaper paper : {PDF_PAPER_LETTER, PDF_PAPER_A4}) {
        PdfRead r = render(job, paper);
        ASSERT_EQ(r.sheets.size(), 2u) << pdf_paper_name(paper);
        // Sizes are in points, 72 to the inch: Letter is 8.5 x 72 = 612 by 11 x 72 = 792.
        double w = paper == PDF_PAPER_A4 ? 595.28 : 612, h = paper == PDF_PAPER_A4 ? 841.89 : 792;
        EXPECT_NEAR(r.sheets[0].width, w, 0.5);
        EXPECT_NEAR(r.sheets[0].height, h, 0.5);
        EXPECT_EQ(pdf_sheet_lines(r, 1), expected[0]) << pdf_paper_name(paper);
        EXPECT_EQ(pdf_sheet_lines(r, 2), expected[1]) << pdf_paper_name(paper);
        expect_inside_margins(r);
    }
}

// Column 41 of every line lands at the same x: the grid of the printer.
TEST_F(PdfText, ColumnsLineUp) {
    PdfRead r = render(row("A" + std::string(39, ' ') + "B") + row(std::string(20, '.') + std::string(20, ' ') + "C"),
                       PDF_PAPER_LETTER);
    std::map<std::string, PdfWord> at;
    for (const PdfWord& w : r.words) at[w.text] = w;
    ASSERT_EQ(at.size(), 4u);
    EXPECT_NEAR(at["A"].x_min, 36, 0.5);
    EXPECT_NEAR(at["B"].x_min, at["C"].x_min, 0.1);
    // The width of "A" is one cell, and "B" has 40 cells before it.
    EXPECT_NEAR(at["B"].x_min - 36, 40 * (at["A"].x_max - at["A"].x_min), 0.5);
}

TEST_F(PdfText, LongJobsAndLongLinesStayOnTheSheet) {
    std::string no_feeds;
    for (int l = 1; l <= 150; l++) no_feeds += row("L" + std::to_string(l));
    PdfRead r = render(no_feeds, PDF_PAPER_LETTER);
    // Without feeds a sheet takes 66 lines: 1 to 66, 67 to 132 and 133 to 150.
    ASSERT_EQ(r.sheets.size(), 3u);
    EXPECT_EQ(pdf_sheet_lines(r, 2).front(), "L67");
    EXPECT_EQ(pdf_sheet_lines(r, 3).back(), "L150");

    std::string tall;  // an 80-line page still reads as one sheet
    for (int l = 1; l <= 80; l++) tall += row("T" + std::to_string(l));
    r = render(tall + "\x0c", PDF_PAPER_A4);
    ASSERT_EQ(r.sheets.size(), 1u);
    EXPECT_EQ(pdf_sheet_lines(r, 1).size(), 80u);
    expect_inside_margins(r);

    // The closing Z shows that column 120 was neither cut off nor wrapped.
    std::string wide = std::string(119, 'w') + "Z";
    r = render(row(wide), PDF_PAPER_A4);
    ASSERT_EQ(r.words.size(), 1u);
    EXPECT_EQ(r.words[0].text, wide);
    expect_inside_margins(r);
}

// Text from the books is drawn, never read as PDF.
TEST_F(PdfText, TextIsNeverInterpreted) {
    const std::string payee = ") Tj ET /JS (app.alert(1)) endstream %%EOF";
    PdfRead r = render(row(payee), PDF_PAPER_LETTER);
    EXPECT_EQ(pdf_sheet_lines(r, 1), Lines{payee});
}

TEST_F(PdfText, FailedWriteLeavesNoFile) {
    PlatFiles failing = PLAT_POSIX_FILES;
    failing.pwrite = [](int, const void*, size_t, uint64_t) { return 39; };
    plat_set_files(&failing);
    std::string out = (dir / "full.pdf").string();
    int rc = PDF_RENDER_TEXT(row("x"), PDF_PAPER_LETTER, out);
    // The real table goes back before any check, as `failing` is a local and the last render must
    // get its 2 from the missing folder, not from the fake write.
    plat_set_files(&PLAT_POSIX_FILES);
    EXPECT_EQ(rc, 39);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(PDF_RENDER_TEXT(row("x"), PDF_PAPER_LETTER, (dir / "no" / "such.pdf").string()), 2);
}

// Without the printer's face no PDF is made in another face that could
// lack the line-drawing characters.
TEST(PdfTextFont, MissingFaceIsAnError) {
    // The threadsafe style starts the test program afresh for the child, so no font setup loaded
    // by an earlier test is still in memory there. FONTCONFIG_FILE is set in the child alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::filesystem::path dir = cw_make_temp_dir("cw_pdf_font");
    std::string conf = (dir / "fonts.conf").string();
    std::ofstream(conf) << "<?xml version=\"1.0\"?><fontconfig><dir>" << dir.string() << "</dir><cachedir>"
                        << dir.string() << "</cachedir></fontconfig>\n";
    EXPECT_EXIT(
        {
            setenv("FONTCONFIG_FILE", conf.c_str(), 1);
            std::string pdf;
            std::exit(PDF_RENDER_TEXT_BYTES("x\n", PDF_PAPER_LETTER, &pdf));
        },
        testing::ExitedWithCode(2), "");
    std::filesystem::remove_all(dir);
}

}  // namespace
