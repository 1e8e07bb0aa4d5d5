// The report writer: block bytes, line and page counting, page breaks with
// header and footer, and where the bytes go.
#include <cstring>
#include <string_view>

#include "writer_fixture.h"

using namespace rw;

class ReportWriter : public WriterTest {};
class ReportHeading : public WriterTest {};

namespace {

// "REPORT" and the page number on a row followed by one blank line.
struct Layout {
    PrintBlock header, detail, footer;
    char name[5];
    Layout() {
        int r = rpt_row(header, 2);
        rpt_text(header, r, 1, "REPORT");
        rpt_bind_short(header, r, 10, PIC_ID_NUMBER, &PAGE_NO);
        r = rpt_row(detail);
        rpt_bind_string(detail, r, 3, 5, name);
        r = rpt_row(footer);
        rpt_text(footer, r, 1, "-- end --");
    }
    void print(Report& rep, const char* n) {
        fs_set(name, n);
        PRINT(rep, detail);
    }
};

// A detail block of `lines` lines: one row advancing them all.
PrintBlock block_of(int lines, const char* text) {
    PrintBlock b;
    rpt_text(b, rpt_row(b, lines), 1, text);
    return b;
}

int count(const std::string& s, const std::string& what) {
    int n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) n++;
    return n;
}

}  // namespace

TEST_F(ReportWriter, ShouldLayRowsOutAsLfCrWithFieldsAtTheirColumns) {
    PrintBlock b;
    rpt_block_leading(b, 2);
    int r0 = rpt_row(b, 0);  // overprinted
    rpt_text(b, r0, 3, "AB");
    int r1 = rpt_row(b, 3);
    Dec amount = dec_make(-123456, 2);
    rpt_bind_dec(b, r1, 2, PIC_SIGNED_AMOUNT, &amount);
    RptFieldId total = rpt_free(b, r1, 15, 0, &PIC_UNSIGNED_AMOUNT);
    RptFieldId words = rpt_free(b, r1, 26, 6);
    rpt_set_dec(b, total, dec_make(99, 2));
    rpt_set_text(b, words, "cut after six");
    rpt_refresh(b);
    EXPECT_EQ(rpt_block_bytes(b), std::string("\n\n\r  AB\r  (1,234.56)       0.99  cut af\n\n\n\r\r"));
    EXPECT_EQ(rpt_block_lines(b), 5);
    // A bound field follows its variable; a free field keeps its value.
    amount = dec_make(500, 2);
    rpt_refresh(b);
    EXPECT_EQ(rpt_block_bytes(b), std::string("\n\n\r  AB\r       5.00        0.99  cut af\n\n\n\r\r"));
}

TEST_F(ReportWriter, ShouldWriteASmallReportByteForByte) {
    Layout l;
    Report rep = rpt_routed(2, &l.header, &l.footer);
    OPEN(rep);
    l.print(rep, "a");
    l.print(rep, "b");
    l.print(rep, "c");  // breaks the page
    CLOSE(rep);
    EXPECT_EQ(err_code(), 0) << err_text();
    const std::string expected =
        "REPORT      1\n\n\r\r"
        "  a    \n\r\r"
        "  b    \n\r\r"
        "\r-- end --\n\r\r"
        "REPORT      2\n\n\r\r"
        "  c    \n\r\r"
        "\r\n-- end --\n\r\r";
    EXPECT_EQ(read_file(report_file()), expected);
    EXPECT_EQ(PAGE_NO, 2);
    EXPECT_EQ(LINE_NO, 6) << "header 2 + 2 body (one padded) + footer 1, next line";
    EXPECT_FALSE(std::filesystem::exists(printer_file()));
}

// Bytes from the books reach the report as text: a stored Ctrl-Z no longer
// ends the file for its reader, a CR or LF no longer breaks the layout.
TEST_F(ReportWriter, ShouldShowControlBytesFromTheBooksAsVisibleCharacters) {
    Layout l;
    Report rep = rpt_routed(0, &l.header, &l.footer);
    OPEN(rep);
    l.print(rep,
            "a\x1A"
            "b");
    l.print(rep, "\r\n\x7F\x01z");
    l.print(rep, "last");
    CLOSE(rep);
    EXPECT_EQ(read_file(report_file()),
              "REPORT      1\n\n\r\r"
              "  a?b  \n\r\r"
              "  ????z\n\r\r"
              "  last \n\r\r"
              "\r-- end --\n\r\r");
    TextFile t;
    t.name = report_file();
    OPEN(t);
    SET(t);
    int lines = 0;
    for (NEXT(t); err_code() == 0; NEXT(t)) lines++;
    CLOSE(t);
    EXPECT_EQ(lines, 7) << "the reader stopped short of the last entry";
    // Every byte at places of a long field, where the text is copied eight
    // bytes at a time: shown as one at a time would show it.
    char wide[24];
    PrintBlock b;
    const RptFieldId id = rpt_bind_string(b, rpt_row(b), 1, 24, wide);
    for (int v = 0; v < 256; v++)
        for (int at : {0, 7, 8, 15, 16, 23}) {
            std::memset(wide, 'x', sizeof wide);
            wide[at] = (char)v;
            rpt_refresh(b);
            std::string want(24, 'x');
            want[(size_t)at] = v < 0x20 || v == 0x7F ? '?' : (char)v;
            ASSERT_EQ(rpt_field_text(b, id), want) << "byte " << v << " at " << at;
        }
}

TEST_F(ReportWriter, ShouldCountLinesAndBreakPagesAtTheLength) {
    struct Case {
        int page_length, detail_lines, details;
        int pages, line_no_after;  // after the last PRINT
        int footers;
    };
    // Header of 2 lines: LINE_NO is 3 on a fresh page.
    const Case cases[] = {
        {4, 2, 2, 1, 7, 1},     // exactly fills the page: no break
        {4, 2, 3, 2, 5, 2},     // the next detail breaks
        {4, 3, 2, 2, 6, 2},     // does not fit beside the first
        {0, 5, 20, 1, 103, 1},  // no page breaks at all
        // A detail longer than the page breaks even an empty page, and an
        // overfull page gets no footer before the next header.
        {3, 5, 2, 3, 8, 2},
    };
    for (const Case& c : cases) {
        Layout l;
        PrintBlock d = block_of(c.detail_lines, "x");
        Report rep = rpt_routed((uint8_t)c.page_length, &l.header, &l.footer);
        for (int i = 0; i < c.details; i++) PRINT(rep, d);
        const std::string msg = "page length " + std::to_string(c.page_length) + ", " + std::to_string(c.details) +
                                " details of " + std::to_string(c.detail_lines);
        EXPECT_EQ(PAGE_NO, c.pages) << msg;
        EXPECT_EQ(LINE_NO, c.line_no_after) << msg;
        CLOSE(rep);
        const std::string bytes = read_file(report_file());
        EXPECT_EQ(count(bytes, "REPORT"), c.pages) << msg;
        EXPECT_EQ(count(bytes, "-- end --"), c.footers) << msg;
    }
}

TEST_F(ReportWriter, ShouldPadTheLastFooterToWhereFullPagesHaveIt) {
    Layout l;
    PrintBlock d = block_of(1, "x");
    Report rep = rpt_routed(44, &l.header, &l.footer);
    for (int i = 0; i < 10; i++) PRINT(rep, d);
    CLOSE(rep);
    const std::string bytes = read_file(report_file());
    const std::string tail = "x\n\r\r\r" + std::string(34, '\n') + "-- end --\n\r\r";
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
    EXPECT_EQ(LINE_NO, 2 + 1 + 44 + 1) << "the footer lands after the full page length";
}

TEST_F(ReportWriter, ShouldPrintOneHeaderAndOneFooterForAnEmptyReport) {
    Layout l;
    Report rep = rpt_routed(3, &l.header, &l.footer);
    OPEN(rep);
    OPEN(rep);  // still open: no reset, no second header
    CLOSE(rep);
    CLOSE(rep);  // closed: nothing
    EXPECT_EQ(read_file(report_file()), "REPORT      1\n\n\r\r\r\n\n\n-- end --\n\r\r");
}

TEST_F(ReportWriter, ShouldWriteNothingAtCloseAndNoPaddingWithoutAFooter) {
    Layout l;
    PrintBlock d = block_of(1, "x");
    Report rep = rpt_routed(2, &l.header, nullptr);
    for (int i = 0; i < 3; i++) PRINT(rep, d);
    CLOSE(rep);
    EXPECT_EQ(read_file(report_file()), "REPORT      1\n\n\r\rx\n\r\rx\n\r\rREPORT      2\n\n\r\rx\n\r\r");
}

TEST_F(ReportWriter, ShouldOpenAtTheFirstPrintAndStartOverOnTheNextOpen) {
    Layout l;
    Report rep = rpt_routed(10, &l.header, &l.footer);
    l.print(rep, "one");
    EXPECT_TRUE(rep.is_open);
    EXPECT_EQ(PAGE_NO, 1);
    CLOSE(rep);
    OPEN(rep);
    EXPECT_EQ(PAGE_NO, 1) << "a new open numbers from 1 again";
    EXPECT_EQ(LINE_NO, 3);
    CLOSE(rep);
    EXPECT_EQ(read_file(report_file()), "REPORT      1\n\n\r\r\r" + std::string(10, '\n') + "-- end --\n\r\r")
        << "the file is rewritten by the next report";
}

TEST_F(ReportWriter, ShouldSendTheTextToThePrinterWhenTheFileCannotBeCreated) {
    Layout l;
    char name[30];
    fs_set(name, "no-such-dir/out.prn");
    Report rep = rpt_routed(5, &l.header, &l.footer);
    rep.output_name = name;
    rep.output_name_len = sizeof name;
    OPEN(rep);
    EXPECT_EQ(err_code(), ERR_FILE_NOT_FOUND) << err_text();
    CLOSE(rep);
    EXPECT_EQ(read_file(printer_file()), "REPORT      1\n\n\r\r\r\n\n\n\n\n-- end --\n\r\r");
}

TEST_F(ReportWriter, ShouldAppendDirectReportsToThePrinterFile) {
    {
        std::ofstream out(printer_file(), std::ios::binary);
        out << "earlier job\r\n";
    }
    PrintBlock d = block_of(1, "direct");
    Report rep = rpt_direct(0, nullptr, nullptr);
    PRINT(rep, d);
    CLOSE(rep);
    EXPECT_EQ(read_file(printer_file()), "earlier job\r\ndirect\n\r\r");
    EXPECT_FALSE(std::filesystem::exists(report_file()));
}

namespace {
std::vector<CritError> g_crits;
std::string g_good_printer;
std::string g_row25;  // the screen's last row while the question is asked
CritAnswer retry_after_fixing(const CritError& e) {
    g_crits.push_back(e);
    g_row25.clear();
    for (int c = 0; c < SCR_COLS; c++) g_row25.push_back((char)scr_buffer().cell[SCR_ROWS - 1][c].ch);
    plat_printer_set_path(g_good_printer);
    return CRIT_RETRY;
}
CritAnswer ignore(const CritError& e) {
    g_crits.push_back(e);
    return CRIT_IGNORE;
}
}  // namespace

TEST_F(ReportWriter, ShouldAskRetryAbortIgnoreWhenThePrinterIsOffLine) {
    PrintBlock d = block_of(1, "line");
    g_crits.clear();
    g_good_printer = printer_file().string();
    plat_printer_set_path((dir / "missing" / "PRN.TXT").string());
    plat_set_critical_handler(retry_after_fixing);
    Report rep = rpt_direct(0, nullptr, nullptr);
    PRINT(rep, d);
    CLOSE(rep);
    ASSERT_EQ(g_crits.size(), 1u);
    EXPECT_FALSE(g_crits[0].is_disk);
    EXPECT_EQ(std::string(g_crits[0].device, 8), "PRN     ");
    EXPECT_EQ(g_crits[0].kind, CRIT_NOT_READY) << "shown as \"Printer off-line\"";
    EXPECT_NE(g_row25.find("PRN.TXT cannot be opened"), std::string::npos)
        << "the reason under the question: " << g_row25;
    EXPECT_EQ(read_file(printer_file()), "line\n\r\r") << "Retry prints once the printer is back";

    // Ignore: the report runs to its end and its bytes are dropped.
    g_crits.clear();
    plat_printer_set_path((dir / "missing" / "PRN.TXT").string());
    plat_set_critical_handler(ignore);
    Report again = rpt_direct(1, &d, &d);
    for (int i = 0; i < 3; i++) PRINT(again, d);
    CLOSE(again);
    EXPECT_EQ(g_crits.size(), 1u) << "asked once, at open";
    EXPECT_EQ(err_code(), 0);
    EXPECT_EQ(PAGE_NO, 3);
}

namespace {
// The disk is full for the footer: every write that holds its text fails.
int footer_fails_pwrite(int fd, const void* buf, size_t n, uint64_t off) {
    if (std::string_view(static_cast<const char*>(buf), n).find("-- end --") != std::string_view::npos)
        return 39;  // disk full
    return PLAT_POSIX_FILES.pwrite(fd, buf, n, off);
}

// A disk with room for g_room bytes of the file: a write past them fails.
uint64_t g_room = 0;
int small_disk_pwrite(int fd, const void* buf, size_t n, uint64_t off) {
    return off + n > g_room ? 39 : PLAT_POSIX_FILES.pwrite(fd, buf, n, off);
}

// Prints one-line details on pages of one line until a write fails; the
// number of details printed.
int print_until_a_write_fails(Report& rep, PrintBlock& d) {
    int n = 0;
    while (err_code() == 0 && n < 100000) {
        PRINT(rep, d);
        n++;
    }
    return n;
}
}  // namespace

// A file takes its pages a chunk at a time: the page break whose footer
// fills the chunk writes it, and when that write fails the pages are
// written again one by one, each body before its footer, up to the first
// write that fails. That page break stops there (no header after it) and
// keeps the error; the file holds what writes of a page at a time would
// have left.
TEST_F(ReportWriter, ShouldStopThePageBreakAtAFailedWriteAndKeepTheError) {
    Layout l;
    PrintBlock d = block_of(1, "x");
    PlatFiles files = PLAT_POSIX_FILES;
    plat_set_files(&files);
    // Every footer fails: the first page's body is all the file holds
    // after the header written at OPEN.
    files.pwrite = footer_fails_pwrite;
    Report rep = rpt_routed(1, &l.header, &l.footer);
    int printed = print_until_a_write_fails(rep, d);
    int code = err_code();
    int page = PAGE_NO;
    CLOSE(rep);
    EXPECT_EQ(code, ERR_UNKNOWN_DOS_ERROR);
    EXPECT_GT(printed, 100) << "pages gather before they are written";
    EXPECT_EQ(page, printed - 1) << "the header after the failed footer was skipped";
    EXPECT_EQ(read_file(report_file()), "REPORT      1\n\n\r\rx\n\r\r");

    // The disk fills up in the second chunk: whole pages and bodies up to
    // the write that no longer fits.
    plat_set_files(nullptr);
    Report whole = rpt_routed(1, &l.header, &l.footer);
    for (int i = 0; i < 5000; i++) PRINT(whole, d);
    CLOSE(whole);
    const std::string all = read_file(report_file());
    ASSERT_GT(all.size(), 2 * RPT_OUT_CHUNK);
    const std::string footer = "\r" + rpt_block_bytes(l.footer);
    std::vector<size_t> ends;  // where a body or a footer ends
    for (size_t at = all.find(footer); at != std::string::npos; at = all.find(footer, at + 1))
        ends.insert(ends.end(), {at, at + footer.size()});
    g_room = RPT_OUT_CHUNK + RPT_OUT_CHUNK / 2;
    files.pwrite = small_disk_pwrite;
    plat_set_files(&files);
    Report partial = rpt_routed(1, &l.header, &l.footer);
    printed = print_until_a_write_fails(partial, d);
    code = err_code();
    page = PAGE_NO;
    const std::string left = read_file(report_file());
    CLOSE(partial);
    plat_set_files(&PLAT_POSIX_FILES);
    EXPECT_EQ(code, ERR_UNKNOWN_DOS_ERROR);
    EXPECT_EQ(page, printed - 1);
    size_t want = 0;
    for (size_t e : ends)
        if (e <= g_room) want = e;
    EXPECT_EQ(left.size(), want) << "room " << g_room;
    EXPECT_TRUE(left == all.substr(0, left.size())) << "what a whole report starts with";
}

TEST_F(ReportHeading, ShouldPutTitleNamePeriodAndBankOnTheirLines) {
    fs_set(HEADING_NAME, rpt_center35("ACME"));
    fs_set(PERIOD_TEXT, rpt_center35("1991"));
    fs_set(BANK_NAME, "FIRST BANK");
    struct Case {
        int bank_line;
        std::string expected;
    };
    const std::string name = std::string(22, ' ') + std::string(16, ' ') + "ACME" + std::string(15, ' ');
    const std::string period = std::string(22, ' ') + std::string(16, ' ') + "1991" + std::string(15, ' ');
    const std::string bank = "FIRST BANK          ";
    const Case cases[] = {
        {0, "\n\r" + std::string(30, ' ') + "CHECK REGISTER\n\r" + name + "\n\r" + period + "\n\r\r"},
        {5, "\n\r" + std::string(30, ' ') + "CHECK REGISTER\n\r" + name + "\n\r" + period + "\n\r" + bank + "\n\r\r"},
        {6, "\n\r" + std::string(30, ' ') + "CHECK REGISTER\n\r" + name + "\n\r" + period + "\n\n\r" + bank + "\n\r\r"},
    };
    for (const Case& c : cases) {
        PrintBlock b;
        RptHeading h = rpt_add_heading(b, "CHECK REGISTER", 31, 23, c.bank_line);
        rpt_refresh(b);
        EXPECT_EQ(rpt_block_bytes(b), c.expected) << "bank on line " << c.bank_line;
        EXPECT_EQ(rpt_block_lines(b), c.bank_line == 0 ? 4 : c.bank_line) << "bank on line " << c.bank_line;
        EXPECT_EQ(h.bank_row, c.bank_line == 0 ? -1 : 3);
    }
}

TEST_F(ReportHeading, ShouldCentreInThirtyFiveWithTheOddBlankLeft) {
    const struct {
        std::string in;
        int before, after;
    } cases[] = {
        {"  ABC  ", 16, 16},
        {std::string(24, 'N'), 6, 5},
        {"ABCD", 16, 15},
        {"   ", 35, 0},
    };
    for (const auto& c : cases) {
        const std::string out = rpt_center35(c.in);
        ASSERT_EQ(out.size(), 35u) << "'" << c.in << "'";
        EXPECT_EQ(out.find_first_not_of(' ') == std::string::npos ? 35 : (int)out.find_first_not_of(' '), c.before)
            << "'" << c.in << "'";
        const size_t last = out.find_last_not_of(' ');
        EXPECT_EQ(last == std::string::npos ? 0 : 34 - (int)last, c.after) << "'" << c.in << "'";
    }
}

TEST_F(ReportWriter, ShouldListItsOutputAmongTheOpenFilesWhileOpen) {
    Layout l;
    Report rep = rpt_routed(5, &l.header, &l.footer);
    OPEN(rep);
    bool listed = false;
    for (const OpenFileEntry& e : G_OPEN_FILES) listed = listed || (e.kind == OPEN_RPT && e.handle == rep.fd);
    EXPECT_TRUE(listed);
    CLOSE(rep);
    for (const OpenFileEntry& e : G_OPEN_FILES) EXPECT_NE(e.kind, OPEN_RPT) << e.path;
}
