// PDF: the text report on sheets, through the printing engine's renderer.
#include "pdf_read.h"
#include "rc_fixture.h"
#include "report_writer.h"
#include "reportcmd.h"

namespace rc_test {
namespace {

using ReportPdf = ReportCmdTest;

// Joins the words with single blanks in the order the reader gives them, so a phrase such as
// "CHECK REGISTER" is found even when it was read as separate words.
std::string words_of(const PdfRead& r) {
    std::string all;
    for (const PdfWord& w : r.words) all += w.text + " ";
    return all;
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
    for (const char* w : {"CHECK REGISTER", "Office Depot, Inc.", "Caf\u00e9 <b>&", "125.50", "PAGE 1"})
        EXPECT_NE(words.find(w), std::string::npos) << w << " in: " << words;
}

TEST_F(ReportPdf, ShouldSetTheSheetsOnThePaperAskedFor) {
    close_books();
    // Sizes are in points, 72 to the inch: letter is 8.5 by 11 inches, 612 by 792. A4 does not
    // come to whole points, hence the tolerance of 1 below.
    const struct {
        const char* paper;
        double width, height;
    } cases[] = {{"letter", 612, 792}, {"A4", 595, 842}};
    for (const auto& c : cases) {
        const std::string path = (dir / (std::string(c.paper) + ".pdf")).string();
        ASSERT_EQ(report(std::string("deposits --format pdf --paper ") + c.paper + " -o " + path).status, 0);
        const PdfRead pdf = pdf_read(path);
        // Stops the test before sheets[0] is read from an empty list.
        ASSERT_TRUE(pdf.ok && !pdf.sheets.empty()) << c.paper;
        EXPECT_NEAR(pdf.sheets[0].width, c.width, 1) << c.paper;
        EXPECT_NEAR(pdf.sheets[0].height, c.height, 1) << c.paper;
    }
    EXPECT_EQ(report("deposits --format pdf --paper legal -o x.pdf").status, 2);
}

TEST_F(ReportPdf, ShouldWriteAPdfFromTheMenusDiskChoice) {
    rc_install_disk_formats();
    run_menu_report(DEPOSIT_DETA);
    // The report is already built, so these keys serve only the routing run again below: two steps
    // right to Disk, the file name, then Enter to finish. The capital extension must still choose
    // PDF.
    start_keys(Keys{RIGHT_KEY, RIGHT_KEY, ENTER_KEY} + typed("deposits.PDF") + Keys{ENTER_KEY, ENTER_KEY});
    ROUTE_FILE(fs_view(REPORT_DEVICE));
    // The disk writer outlives this test, so it is taken out again for the tests that follow.
    rpt_set_disk_writer(nullptr);
    const PdfRead pdf = pdf_read((dir / "deposits.PDF").string());
    ASSERT_TRUE(pdf.ok);
    EXPECT_NE(words_of(pdf).find("DEPOSIT DETAILS"), std::string::npos) << words_of(pdf);
}

}  // namespace
}  // namespace rc_test
