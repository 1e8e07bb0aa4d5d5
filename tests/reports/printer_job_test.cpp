// One printer path: every report reaches the printer through one job that
// opens the destination once, through the file table, whatever the
// destination is; a job that fails says so and is never called printed.
#include <sys/stat.h>

#include <thread>

#include "cups_server.h"
#include "pdf_read.h"
#include "print_dest.h"
#include "writer_fixture.h"

using namespace rw;

namespace {

// Counts attempts, since both wrappers add one before the real opening has succeeded or failed.
// SetUp sets it back to zero for each test.
int g_printer_opens = 0;
// How many more writes may succeed before the disk counts as full. The start value -1 only moves
// further from 0, so writes go through until a test sets a count of its own.
int g_writes_before_full = -1;

// The file table holds plain function pointers, which cannot carry a test object, so the counters
// are globals. Both ways of opening a printer are wrapped, so the count holds whichever one a job
// takes.
int counting_open_printer(const char* path, int* fd) {
    g_printer_opens++;
    return PLAT_POSIX_FILES.open_printer(path, fd);
}
int counting_open_printer_own(const char* path, int* fd) {
    g_printer_opens++;
    return PLAT_POSIX_FILES.open_printer_own(path, fd);
}

// Stands in for the table's write. At 0 it reports no bytes written and a nonzero result, and
// stays at 0, so each later write fails as well. With a start of 1, the first write reaches the
// real function and the second fails.
int filling_write(int fd, const void* p, size_t n, int wait_ms, size_t* written) {
    if (g_writes_before_full == 0) {
        *written = 0;
        // This result is what the full disk test expects to see on the screen as "The disk is
        // full".
        return 39;
    }
    g_writes_before_full--;
    return PLAT_POSIX_FILES.write(fd, p, n, wait_ms, written);
}

// Puts counting and failing functions into the file table for one test at a time. The table and
// the print settings are shared by the whole program, so TearDown must put both back or later
// tests would run with them.
class PrinterJob : public WriterTest {
protected:
    // A copy of the real table, so entries that SetUp does not replace keep working. Its address
    // is handed to plat_set_files, and TearDown points back to the real table before this member
    // is gone.
    PlatFiles files = PLAT_POSIX_FILES;
    void SetUp() override {
        WriterTest::SetUp();
        g_printer_opens = 0;
        g_writes_before_full = -1;
        files.open_printer = counting_open_printer;
        files.open_printer_own = counting_open_printer_own;
        files.write = filling_write;
        plat_set_files(&files);
        print_config() = PrintConfig{};
        // A short wait keeps tests of destinations that are not ready quick; the stopped queue
        // test raises it for a real server.
        print_config().wait_ms = 300;
    }
    void TearDown() override {
        plat_set_files(&PLAT_POSIX_FILES);
        print_config() = PrintConfig{};
        WriterTest::TearDown();
    }
    // Reads the bottom row of the live screen buffer, index 24 counted from 0. On a blank row
    // find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an empty string.
    std::string row25() const {
        std::string s;
        for (int c = 0; c < 80; c++) s += (char)scr_buffer().cell[24][c].ch;
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
};

// The report as its file holds it, and below it the bytes a printer must get. Each LF CR pair
// comes out as CR LF, the form feed passes unchanged, and the lone CR at the end becomes a CR LF
// too.
const std::string REPORT = "TITLE\n\r  line one\n\r\x0C\n\r\r";
const std::string PRINTED = "TITLE\r\n  line one\r\n\x0C\r\n\r\n";
// One step right in the routing menu chooses the printer. The field that follows takes the number
// of copies, so tests add either a typed number and Enter, or Enter alone for one copy.
const Keys TO_PRINTER = {RIGHT_KEY, ENTER_KEY};

}  // namespace

TEST_F(PrinterJob, ADirectReportAndItsPreStepAreOneOpening) {
    PrintBlock d;
    rpt_text(d, rpt_row(d), 1, "direct");
    // The job must begin before the pre-step and end after CLOSE: what is opened in between shares
    // the one opening counted below.
    rpt_job_begin("cashflow", "Cash Flow Statement");
    rpt_pre_step(RPT_TO_PRINTER);
    Report r = rpt_direct(0, nullptr, nullptr);
    PRINT(r, d);
    CLOSE(r);
    rpt_job_end();
    EXPECT_EQ(g_printer_opens, 1);
    // A direct report reaches the printer with its LF CR pairs as they are, unlike a routed file,
    // whose line ends are turned into CR LF.
    EXPECT_EQ(read_file(printer_file()),
              "\r"
              "direct\n\r\r");
}

TEST_F(PrinterJob, AllCopiesOfARoutedReportAreOneOpening) {
    write_report_file(REPORT);
    start_keys(TO_PRINTER + typed("3") + Keys{ENTER_KEY});
    ROUTE_FILE(fs_view(REPORT_DEVICE));
    EXPECT_EQ(g_printer_opens, 1) << "the status look's opening serves the three copies";
    EXPECT_EQ(read_file(printer_file()), PRINTED + PRINTED + PRINTED);
}

// Before, a pipe was written at the file's size, which a pipe has not: it
// got nothing.
TEST_F(PrinterJob, APipeGetsTheWholeReport) {
    write_report_file(REPORT);
    std::string fifo = (dir / "lp0").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    plat_printer_set_path(fifo);
    std::string got;
    // Opening a pipe for reading blocks until a writer opens it, so the reader needs its own
    // thread, started before the report is routed. It reads until the writer closes; a second
    // opening for the second copy could come after it had already stopped.
    std::thread reader([&] { got = read_file(fifo); });
    start_keys(TO_PRINTER + typed("2") + Keys{ENTER_KEY});
    ROUTE_FILE(fs_view(REPORT_DEVICE));
    // Joining first ensures that got is complete and no longer being written when it is compared.
    reader.join();
    EXPECT_EQ(got, PRINTED + PRINTED);
}

TEST_F(PrinterJob, AFullDiskIsReportedNotPrinted) {
    write_report_file(REPORT);
    // Set only after the report file exists, so that making the file cannot use up the one write
    // allowed. The failure then comes in the middle of the job, not at its opening.
    g_writes_before_full = 1;
    start_keys(TO_PRINTER + Keys{ENTER_KEY});
    ROUTE_FILE(fs_view(REPORT_DEVICE));
    ASSERT_TRUE(g_screen_taken) << "the error window waits for a key";
    EXPECT_TRUE(on_screen("Error **"));
    EXPECT_TRUE(on_screen("The disk is full")) << screen_text();
}

TEST_F(PrinterJob, APdfDirectoryGetsOneFileNamedOnRow25) {
    write_report_file(REPORT);
    std::filesystem::create_directory(dir / "pdfs");
    plat_printer_set_path("pdf:" + (dir / "pdfs").string());
    rpt_job_name("register", "Register");
    start_keys(TO_PRINTER + typed("2") + Keys{ENTER_KEY});
    ROUTE_FILE(fs_view(REPORT_DEVICE));
    std::vector<std::filesystem::path> made;
    for (const auto& e : std::filesystem::directory_iterator(dir / "pdfs")) made.push_back(e.path());
    ASSERT_EQ(made.size(), 1u) << "two copies, one job";
    EXPECT_EQ(made[0].filename().string().rfind("register-", 0), 0u) << made[0];
    // The whole path must be on the row, so the test directory's path has to leave room for the
    // file name within 80 columns.
    EXPECT_EQ(row25(), made[0].string());
    PdfRead pdf = pdf_read(made[0].string());
    // The two line ends after the last form feed must not start a third sheet.
    EXPECT_EQ(pdf.sheets.size(), 2u) << "each copy's form feed ends a sheet";
    EXPECT_EQ(pdf_sheet_lines(pdf, 2), (std::vector<std::string>{"TITLE", "line one"}));
}

TEST_F(PrinterJob, AMissingPdfDirectoryIsNotReady) {
    write_report_file(REPORT);
    // The directory is never created, and the job must not create it but report the printer as not
    // ready.
    plat_printer_set_path("pdf:" + (dir / "gone").string());
    start_keys(TO_PRINTER + Keys{ENTER_KEY});
    ROUTE_FILE(fs_view(REPORT_DEVICE));
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(screen_at(10, 30, 24), "PRINTER (LPT1) NOT READY");
    EXPECT_NE(screen_at(25, 1, 80).find("is no directory"), std::string::npos) << screen_at(25, 1, 80);
}

// A printer file that is one of the books' open files, under any
// spelling, is refused with a message: before, the report was appended
// into REGISTER.DAT.
TEST_F(PrinterJob, AnOpenDataFileIsRefusedAsPrinter) {
    const std::filesystem::path data = dir / "REGISTER.DAT";
    const std::string before = read_file(data);
    write_report_file(REPORT);
    // The first spelling differs only as text. The second is a hard link, a full name of its own
    // for the same file, so neither comparing nor resolving paths would reveal it; the message
    // must still name REGISTER.DAT.
    for (const std::string& spelling : {(dir / "." / "REGISTER.DAT").string(), (dir / "ALIAS.TXT").string()}) {
        if (spelling.find("ALIAS") != std::string::npos) std::filesystem::create_hard_link(data, spelling);
        plat_printer_set_path(spelling);
        start_keys(TO_PRINTER + Keys{ENTER_KEY});
        ROUTE_FILE(fs_view(REPORT_DEVICE));
        ASSERT_TRUE(g_screen_taken) << spelling;
        EXPECT_TRUE(on_screen("REGISTER.DAT is an open data file")) << screen_text();
        EXPECT_NE(screen_at(25, 1, 80).find("Not printed"), std::string::npos) << screen_at(25, 1, 80);

        // A direct report is refused the same way.
        start_keys({ENTER_KEY});
        PrintBlock d;
        rpt_text(d, rpt_row(d), 1, "direct");
        rpt_job_begin("cashflow", "Cash Flow Statement");
        // The calls go on as after a good opening, so a report that was refused must accept PRINT
        // and CLOSE without writing to the data file.
        Report r = rpt_direct(0, nullptr, nullptr);
        PRINT(r, d);
        CLOSE(r);
        rpt_job_end();
        EXPECT_EQ(read_file(data), before) << spelling << ": nothing reached the data file";
    }
}

// The Disk copy onto an open key or data file says why it did not copy;
// before, the routing window came back as if it had worked.
TEST_F(PrinterJob, DiskCopyOntoAnOpenFileSaysWhy) {
    write_report_file(REPORT);
    const std::string before = read_file(dir / "REGISTER.DAT");
    // Two steps right choose the disk copy, whose next field takes the file name.
    start_keys(Keys{RIGHT_KEY, RIGHT_KEY, ENTER_KEY} + typed("REGISTER.DAT") + Keys{ENTER_KEY, ENTER_KEY});
    ROUTE_FILE(fs_view(REPORT_DEVICE));
    ASSERT_TRUE(g_screen_taken);
    EXPECT_TRUE(on_screen("REGISTER.DAT is an open data file")) << screen_text();
    EXPECT_EQ(read_file(dir / "REGISTER.DAT"), before);
}

// The command line wins over the settings file.
TEST_F(PrinterJob, TheCommandLineWinsOverTheSettings) {
    std::filesystem::create_directory(dir / "pdfs");
    print_config().dest = PrintDest{PD_PDF, (dir / "pdfs").string()};
    print_config().dest_given = true;
    // Before a path is set, the configured destination is in force; this shows that the path set
    // next is what changes it.
    EXPECT_EQ(rpt_printer_dest().kind, PD_PDF);
    plat_printer_set_path(printer_file().string());
    write_report_file(REPORT);
    start_keys(TO_PRINTER + Keys{ENTER_KEY});
    ROUTE_FILE(fs_view(REPORT_DEVICE));
    EXPECT_EQ(read_file(printer_file()), PRINTED);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "pdfs"));
}

// A stopped CUPS queue tried from the routing window: the not-ready
// window says why, and Retry prints once the queue runs again.
TEST_F(PrinterJob, AStoppedQueueIsNotReadyAndPrintsOnceItRuns) {
    // Where no CUPS server can be run, this test fails rather than being skipped.
    ASSERT_TRUE(CupsServer::available());
    CupsServer cups;
    ASSERT_TRUE(cups.start()) << cups.error;
    ASSERT_TRUE(cups.add_queue("Office"));
    ASSERT_TRUE(cups.run("cupsdisable Office"));
    // A real print server needs far longer to answer than the 300 ms given in SetUp.
    print_config().wait_ms = 20000;
    plat_printer_set_path("cups:Office");
    write_report_file(REPORT);
    start_keys(TO_PRINTER + Keys{ENTER_KEY});
    ROUTE_FILE(fs_view(REPORT_DEVICE));
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(screen_at(10, 30, 24), "PRINTER (LPT1) NOT READY");
    EXPECT_NE(screen_at(25, 1, 80).find("Office is stopped"), std::string::npos) << screen_at(25, 1, 80);
    EXPECT_TRUE(cups.printed_pdf("Office", 0).empty());

    // Once the queue runs, the same choice prints.
    ASSERT_TRUE(cups.run("cupsenable Office"));
    start_keys(TO_PRINTER + Keys{ENTER_KEY});
    // A fresh call makes the whole choice again, with the same report file and printer path as
    // before.
    ROUTE_FILE(fs_view(REPORT_DEVICE));
    EXPECT_FALSE(cups.printed_pdf("Office").empty()) << "printed once the queue runs";
    EXPECT_NE(row25().find("Printed on Office"), std::string::npos) << row25();
}

TEST_F(PrinterJob, AMissingQueueIsNotReady) {
    ASSERT_TRUE(CupsServer::available());
    CupsServer cups;
    // The server runs but has no queues, so the message must come from the missing name and not
    // from a server that cannot be reached.
    ASSERT_TRUE(cups.start()) << cups.error;
    plat_printer_set_path("cups:Nowhere");
    write_report_file(REPORT);
    start_keys(TO_PRINTER + Keys{ENTER_KEY});
    ROUTE_FILE(fs_view(REPORT_DEVICE));
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(screen_at(10, 30, 24), "PRINTER (LPT1) NOT READY");
    EXPECT_NE(screen_at(25, 1, 80).find("no CUPS printer Nowhere"), std::string::npos) << screen_at(25, 1, 80);
}
