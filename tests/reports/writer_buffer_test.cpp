// The report writer's output buffer: the bytes are those of one write per
// block, in far fewer writes; a page reaches a device when its footer is
// printed; nothing printed is lost to a stop window or to a report its
// procedure leaves open.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fatal.h"
#include "stop.h"
#include "writer_fixture.h"

using namespace rw;

class ReportBuffer : public WriterTest {};

namespace {

int g_pwrites = 0;
// Passes the call on to the POSIX pwrite unchanged, so the file gets its real bytes while the
// calls are counted.
int counting_pwrite(int fd, const void* buf, size_t n, uint64_t off) {
    g_pwrites++;
    return PLAT_POSIX_FILES.pwrite(fd, buf, n, off);
}

// The detail stays bound to text, so changing text and then calling PRINT is enough. The tests
// rely on two sizes: a header is 8 bytes (page number in 4 columns, two LF, two CR), a detail 23
// (20 characters, LF, two CR).
struct Pages {
    PrintBlock header, detail, footer;
    char text[20];
    Pages() {
        rpt_bind_short(header, rpt_row(header, 2), 1, PIC_ID_NUMBER, &PAGE_NO);
        rpt_bind_string(detail, rpt_row(detail), 1, 20, text);
        rpt_text(footer, rpt_row(footer), 2, "\f");
    }
};

// What one write per block gives: header, details with a footer and the
// next header at every page break, the padded last footer.
std::string expected_bytes(int details, int page_length) {
    std::string s;
    auto header = [&](int page) {
        s += std::string(4 - std::to_string(page).size(), ' ') + std::to_string(page) + "\n\n\r\r";
    };
    auto footer = [&](int pad) { s += "\r" + std::string((size_t)pad, '\n') + " \f\n\r\r"; };
    int page = 1, body = 0;
    header(page);
    for (int i = 0; i < details; i++) {
        // The break comes before the detail that does not fit, so a page filled exactly keeps its
        // footer for later: 4 details at 3 to a page give footer(0) after the third and footer(2)
        // at the end.
        if (body + 1 > page_length) {
            footer(0);
            header(++page);
            body = 0;
        }
        std::string t = "line " + std::to_string(i);
        s += t + std::string(20 - t.size(), ' ') + "\n\r\r";
        body++;
    }
    footer(page_length - body);
    return s;
}

void print_lines(Report& r, Pages& p, int from, int to) {
    for (int i = from; i < to; i++) {
        fs_set(p.text, "line " + std::to_string(i));
        PRINT(r, p.detail);
    }
}

}  // namespace

TEST_F(ReportBuffer, ShouldWriteTheSameBytesAPageAtATime) {
    PlatFiles files = PLAT_POSIX_FILES;
    files.pwrite = counting_pwrite;
    g_pwrites = 0;
    plat_set_files(&files);
    Pages p;
    Report r = rpt_routed(40, &p.header, &p.footer);
    print_lines(r, p, 0, 2000);  // 50 pages
    CLOSE(r);
    // Only after CLOSE, so that the last footer's write is counted too, and before the local table
    // goes out of scope.
    plat_set_files(&PLAT_POSIX_FILES);
    EXPECT_EQ(read_file(report_file()), expected_bytes(2000, 40));
    // The first header, then each page's body and its footer.
    EXPECT_LE(g_pwrites, 1 + 2 * 50);
}

TEST_F(ReportBuffer, ShouldGatherAReportWithoutFooterIntoLargeWrites) {
    PlatFiles files = PLAT_POSIX_FILES;
    files.pwrite = counting_pwrite;
    g_pwrites = 0;
    plat_set_files(&files);
    Pages p;
    Report r = rpt_routed(0, &p.header, nullptr);
    print_lines(r, p, 0, 20000);  // 460,000 bytes
    CLOSE(r);
    plat_set_files(&PLAT_POSIX_FILES);
    EXPECT_EQ(read_file(report_file()).size(), 8 + 20000u * 23);
    // The limit is 1 + 7 + 1 = 9: the header, seven chunks of 65,536 bytes and the 1,248 bytes
    // left over.
    EXPECT_LE(g_pwrites, 1 + 460000 / 65536 + 1);
}

TEST_F(ReportBuffer, ShouldHandAPageToADeviceWhenItsFooterIsPrinted) {
    std::string fifo = (dir / "printer.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opened before the report, because opening a FIFO for writing waits for a reader, or fails if
    // non-blocking. O_NONBLOCK lets this open return without a writer and makes read fail on an
    // empty pipe, which ends drain instead of hanging it.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    plat_printer_set_path(fifo);
    auto drain = [&] {
        std::string got;
        char b[4096];
        for (ssize_t n; (n = ::read(reader, b, sizeof b)) > 0;) got.append(b, (size_t)n);
        return got;
    };
    Pages p;
    Report r = rpt_direct(3, &p.header, &p.footer);
    print_lines(r, p, 0, 3);
    EXPECT_EQ(drain(), "   1\n\n\r\r") << "only the first header has gone out";
    print_lines(r, p, 3, 4);  // breaks the page
    const std::string full = expected_bytes(4, 3);
    // Details are padded to 20 columns, so only the second header has its 2 directly before an LF.
    const std::string page1 = full.substr(0, full.find("   2\n"));
    EXPECT_EQ(drain(), page1.substr(8)) << "the first sheet, footer and form feed included";
    CLOSE(r);
    EXPECT_EQ(drain(), full.substr(page1.size()));
    ::close(reader);
}

namespace {
std::filesystem::path g_report_path;
std::string g_seen_at_stop;
// The display is not told which report is open, so the path comes from g_report_path, which must
// be set before rt_stop.
void look_at_file(const char*) { g_seen_at_stop = bytes_of(g_report_path); }
}  // namespace

TEST_F(ReportBuffer, ShouldHaveEverythingPrintedOnDiskWhenAStopWindowWaits) {
    g_report_path = report_file();
    rt_set_stop_display(look_at_file);
    Pages p;
    Report r = rpt_routed(40, &p.header, &p.footer);
    print_lines(r, p, 0, 5);
    rt_stop("Ctrl-Break");
    rt_set_stop_display(record_stop);
    g_stops.clear();
    const std::string all = expected_bytes(5, 40);
    EXPECT_EQ(g_seen_at_stop, all.substr(0, 8 + 5 * 23)) << "header and lines";
    CLOSE(r);
    EXPECT_EQ(read_file(report_file()), all);
}

TEST_F(ReportBuffer, ShouldWriteTheLinesOfAReportItsProcedureLeavesOpen) {
    Pages p;
    {
        // Goes out of scope without a CLOSE. The blocks in p are declared outside, so the header
        // and footer it was given outlive it.
        Report r = rpt_routed(40, &p.header, &p.footer);
        print_lines(r, p, 0, 5);
    }
    const std::string all = expected_bytes(5, 40);
    EXPECT_EQ(read_file(report_file()), all.substr(0, 8 + 5 * 23)) << "header and lines, no footer";
    for (const OpenFileEntry& e : G_OPEN_FILES) EXPECT_NE(e.kind, OPEN_RPT) << "still open: " << e.path;
}
