// PDF: the text report on sheets, through the printing engine's renderer.
#include <sstream>

#include "pdf_read.h"
#include "printer_text.h"
#include "rc_fixture.h"
#include "rc_reports.h"
#include "report_writer.h"
#include "reportcmd.h"

namespace rc_test {
namespace {

using ReportPdf = ReportCmdTest;

// A blank after each word lets a test search for a phrase of several words, provided the reader
// returns those words one after another.
std::string words_of(const PdfRead& r) {
    std::string all;
    for (const PdfWord& w : r.words) all += w.text + " ";
    return all;
}

// The text report as paper shows it: each line's strikes laid over one
// another (a blank leaves what is under it), control bytes printing
// nothing, words joined by single blanks; empty lines and page breaks left
// out.
std::vector<std::string> printed_words(const std::string& text) {
    // The line is kept as code page 437 bytes while it is built, so one byte is one column and a
    // later strike lands on the right character.
    std::vector<std::string> lines;
    std::string line;
    size_t col = 0;
    // Conversion to UTF-8 waits until the line is complete, since a converted letter may take
    // several bytes and would shift the columns. Reading word by word drops indents and runs of
    // blanks, which makes the result comparable with the rows read back from a PDF.
    auto end_line = [&] {
        std::istringstream in(cp437_text_to_utf8(line));
        std::string word, joined;
        while (in >> word) joined += (joined.empty() ? "" : " ") + word;
        if (!joined.empty()) lines.push_back(joined);
        line.clear();
        col = 0;
    };
    for (char c : text) {
        if (c == '\n' || c == '\f') {
            end_line();
        } else if (c == '\r') {
            // The carriage return moves only the column and keeps the line, so what follows is
            // struck over it: "AB", a return and " C" give "AC".
            col = 0;
        } else if ((unsigned char)c >= 0x20) {
            // Without the cast, letters from 0x80 up, such as the \x82 in a payee, would be
            // negative where char is signed and be dropped as control bytes.
            if (col >= line.size()) line.resize(col + 1, ' ');
            if (c != ' ') line[col] = c;
            col++;
        }
    }
    // Text that does not end in a line feed still has its last line pending here.
    end_line();
    return lines;
}

// Sheets are numbered from 1. Their rows are joined into one list without marking where a sheet
// ends, just as printed_words leaves page breaks out.
std::vector<std::string> pdf_lines(const PdfRead& pdf) {
    std::vector<std::string> lines;
    for (int s = 1; s <= (int)pdf.sheets.size(); s++)
        for (const std::string& l : pdf_sheet_rows(pdf, s)) lines.push_back(l);
    return lines;
}

// The loop walks the command's own report table, so a report added there is tested without a
// change here. Those flagged RC_STATEMENT also get a statement date and balance.
TEST_F(ReportPdf, ShouldShowEveryReportsTextLineForLine) {
    close_books();
    for (const RcReportDef* d = rc_reports_begin(); d != rc_reports_end(); d++) {
        std::string args = d->name;
        if (d->kind & RC_STATEMENT) args += " --statement-date 2026-01-31 --statement-balance 100";
        const CmdResult text = report(args);
        ASSERT_EQ(text.status, 0) << d->name << ": " << text.err;
        const std::string path = (dir / (std::string(d->name) + ".pdf")).string();
        ASSERT_EQ(report(args + " --format pdf -o " + path).status, 0) << d->name;
        const PdfRead pdf = pdf_read(path);
        ASSERT_TRUE(pdf.ok) << d->name;
        const std::vector<std::string> want = printed_words(text.out);
        // Two empty lists would compare equal, so an empty text report has to fail here.
        ASSERT_FALSE(want.empty()) << d->name;
        EXPECT_EQ(pdf_lines(pdf), want) << d->name;
    }
}

// Reports whose pages the text does not part with form feeds: each of
// their pages starts a sheet of its own, its heading at the top.
TEST_F(ReportPdf, ShouldPutEachPageOfTheReportOnItsOwnSheets) {
    // The modulo keeps the dates within January 1 to 28, inside the period and before the
    // statement date. The checks feed the payee and outstanding lists, the deposits the in-transit
    // list and the allocation lines marked "T" the tax report, so that each runs over one page.
    // The id ranges 5000 and 7000 stay clear of each other and of the fixture's entries.
    for (int n = 0; n < 150; n++) {
        const std::string payee = "Payee " + std::to_string(100 + n);
        add_register_entry({.id = 5000 + n,
                            .date = jan(1 + n % 28),
                            .payee = payee,
                            .check_cents = 1000 + n,
                            .bank = str_center(BANK_A, 20)});
        add_register_entry({.id = 7000 + n,
                            .date = jan(1 + n % 28),
                            .payee = "Sale",
                            .deposit_cents = 2000 + n,
                            .bank = str_center(BANK_A, 20),
                            .acct = 101});
        add_allocation_line({.id = 5000 + n,
                             .date = jan(1 + n % 28),
                             .cents = 1000 + n,
                             .acct = 205,
                             .dept = "OUTFLOW",
                             .payee = payee,
                             .bank = str_center(BANK_A, 20),
                             .tax = "T"});
    }
    close_books();
    const struct {
        const char* args;
        const char* heading;  // the first line of every page
    } cases[] = {
        {"payees", "PAYEE HISTORY"},
        {"tax", "TAX RETURN INFORMATION"},
        {"outstanding --statement-date 2026-01-31", "BANK RECONCILIATION"},
        {"in-transit --statement-date 2026-01-31", "BANK RECONCILIATION"},
    };
    for (const auto& c : cases) {
        const std::string text = report(c.args).out;
        // With no form feeds to count, the pages are counted by their headings in the text.
        size_t pages = 0;
        for (size_t at = text.find(c.heading); at != std::string::npos; at = text.find(c.heading, at + 1)) pages++;
        // A report of a single page would pass without showing that a new page starts a new sheet.
        ASSERT_GT(pages, 1u) << c.args;
        const std::string path = (dir / "paged.pdf").string();
        ASSERT_EQ(report(std::string(c.args) + " --format pdf -o " + path).status, 0) << c.args;
        const PdfRead pdf = pdf_read(path);
        ASSERT_TRUE(pdf.ok) << c.args;
        EXPECT_EQ(pdf.sheets.size(), pages) << c.args;
        for (int s = 1; s <= (int)pdf.sheets.size(); s++) {
            const std::vector<std::string> lines = pdf_sheet_rows(pdf, s);
            ASSERT_FALSE(lines.empty()) << c.args << " sheet " << s;
            // The sheet count alone could match with the breaks in the wrong places, so the top
            // row of each sheet is checked too.
            EXPECT_EQ(lines[0], c.heading) << c.args << " sheet " << s;
        }
    }
}

TEST_F(ReportPdf, ShouldSetTheTextReportOnSheets) {
    close_books();
    const std::string path = (dir / "register.pdf").string();
    const CmdResult r = report("register --format pdf -o " + path);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(bytes_of(path).rfind("%PDF-", 0), 0u);
    const PdfRead pdf = pdf_read(path);
    ASSERT_TRUE(pdf.ok);
    const std::string words = words_of(pdf);
    // The payee appears with its <b>& as it is, since a PDF shows plain text and needs none of the
    // escaping the HTML page does.
    for (const char* w : {"CHECK REGISTER", "Office Depot, Inc.", "Caf\u00e9 <b>&", "125.50", "PAGE 1"})
        EXPECT_NE(words.find(w), std::string::npos) << w << " in: " << words;
}

TEST_F(ReportPdf, ShouldSetTheSheetsOnThePaperAskedFor) {
    close_books();
    // Sizes are in points, 72 to the inch: letter is 8.5 x 11 inches, so 612 x 792. A4 does not
    // come to whole points, hence the tolerance of 1 below.
    const struct {
        const char* paper;
        double width, height;
    } cases[] = {{"letter", 612, 792}, {"A4", 595, 842}};
    for (const auto& c : cases) {
        const std::string path = (dir / (std::string(c.paper) + ".pdf")).string();
        ASSERT_EQ(report(std::string("deposits --format pdf --paper ") + c.paper + " -o " + path).status, 0);
        const PdfRead pdf = pdf_read(path);
        ASSERT_TRUE(pdf.ok && !pdf.sheets.empty()) << c.paper;
        EXPECT_NEAR(pdf.sheets[0].width, c.width, 1) << c.paper;
        EXPECT_NEAR(pdf.sheets[0].height, c.height, 1) << c.paper;
    }
    // A paper name the command does not take ends it with status 2.
    EXPECT_EQ(report("deposits --format pdf --paper legal -o x.pdf").status, 2);
}

// Everything runs inside the test's process, so the books need no closing. The first run builds
// the report into the device file; the keys for Disk are queued only afterwards, because keys
// waiting during the build are thrown away. The capital extension shows that its case does not
// matter.
TEST_F(ReportPdf, ShouldWriteAPdfFromTheMenusDiskChoice) {
    rc_install_disk_formats();
    run_menu_report(DEPOSIT_DETA);
    start_keys(Keys{RIGHT_KEY, RIGHT_KEY, ENTER_KEY} + typed("deposits.PDF") + Keys{ENTER_KEY, ENTER_KEY});
    ROUTE_FILE(fs_view(REPORT_DEVICE));
    // The writer is cleared before the checks, so that an assertion that ends the test early
    // cannot leave it set for the tests that follow.
    rpt_set_disk_writer(nullptr);
    const PdfRead pdf = pdf_read((dir / "deposits.PDF").string());
    ASSERT_TRUE(pdf.ok);
    EXPECT_NE(words_of(pdf).find("DEPOSIT DETAILS"), std::string::npos) << words_of(pdf);
}

}  // namespace
}  // namespace rc_test
