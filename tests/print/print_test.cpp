// Printer destinations: what each one receives for a job, when it is not
// ready, and that a failed job is never reported as printed.
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "check_layout.h"
#include "cups_server.h"
#include "files.h"
#include "pdf_read.h"
#include "print_job.h"
#include "print_settings.h"
#include "tempdir.h"

namespace {

// A file that cannot be opened reads as an empty string, so a missing output fails the comparison
// in the caller. On a named pipe the open blocks until a writer arrives, and the read ends once
// every writer has closed.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The check is an EXPECT because gtest's ASSERT macros return without a value and so cannot stand
// in a function that returns one. A text that does not parse marks the test failed, but the caller
// still goes on with d.
PrintDest dest_of(const std::string& text) {
    PrintDest d;
    std::string why;
    EXPECT_TRUE(print_dest_parse(text, &d, &why)) << text << ": " << why;
    return d;
}

// One job: begin, write, end. Returns the end's code (or the first failure).
int print_one(const std::string& dest, const std::string& bytes, PrintJob* job, const std::string& name = "register") {
    // The title is the same for every job sent through here; the CUPS test that reads titles back
    // compares with this exact text.
    int rc = print_job_begin(job, dest_of(dest), name, "Register - Harbor Savings");
    size_t taken = 0;
    if (rc == 0) rc = print_job_write(*job, bytes.data(), bytes.size(), &taken);
    // Cancel also runs when begin itself failed, so it has to accept a job that never opened.
    // Callers read job->why afterwards, so cancelling must leave the reason in place. A failure
    // from the end is returned without a cancel.
    if (rc == 0)
        rc = print_job_end(*job);
    else
        print_job_cancel(*job);
    return rc;
}

TEST(PrintDest, ParsesWhatTheUserTypes) {
    struct Case {
        const char* text;
        bool ok;
        PrintDestKind kind;
        const char* target;
    } cases[] = {
        {"PRINTER.TXT", true, PD_FILE, "PRINTER.TXT"},
        {" /dev/usb/lp0 ", true, PD_FILE, "/dev/usb/lp0"},
        {"|lp -d Office", true, PD_COMMAND, "lp -d Office"},
        {"cups:", true, PD_CUPS, ""},
        {"cups:Office", true, PD_CUPS, "Office"},
        {"pdf:/home/me/out", true, PD_PDF, "/home/me/out"},
        {"", false, PD_FILE, ""},
        {"|  ", false, PD_FILE, ""},
        {"pdf:", false, PD_FILE, ""},
        {"cups:My Office", false, PD_FILE, ""},
    };
    // Rows with ok false stop after the check that a reason was given; their kind and target are
    // only fillers.
    for (const Case& c : cases) {
        PrintDest d;
        std::string why;
        ASSERT_EQ(print_dest_parse(c.text, &d, &why), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_FALSE(why.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(d.kind, c.kind) << c.text;
        EXPECT_EQ(d.target, c.target) << c.text;
        // The text form has to parse back to the same target, because the settings file stores a
        // destination as text.
        PrintDest again;
        EXPECT_TRUE(print_dest_parse(print_dest_text(d), &again, &why));
        EXPECT_EQ(again.target, d.target);
    }
}

// print_config() is one configuration shared by the whole process, so it is put back to its
// defaults both before and after each test. The wait of 300 ms keeps the tests that run into the
// time limit short.
class PrintJobs : public ::testing::Test {
protected:
    std::filesystem::path dir = cw_make_temp_dir("cw_print");
    void SetUp() override {
        print_config() = PrintConfig{};
        print_config().wait_ms = 300;
    }
    void TearDown() override {
        print_config() = PrintConfig{};
        std::filesystem::remove_all(dir);
    }
};

// The second job must follow the first in the same file, with the line ends, the byte CD and the
// form feed untouched. In the expected text the escape \x0c stops at the t, which is no hex digit.
TEST_F(PrintJobs, FileIsAppendedBytesUnchanged) {
    std::string path = (dir / "PRINTER.TXT").string();
    PrintJob job;
    ASSERT_EQ(print_one(path, "one\n\r\xCD\x0c", &job), 0);
    ASSERT_EQ(print_one(path, "two\n\r", &job), 0);
    EXPECT_EQ(slurp(path), "one\n\r\xCD\x0ctwo\n\r");
}

TEST_F(PrintJobs, PipeGetsTheBytesAndOneWithoutReaderIsNotReady) {
    std::string fifo = (dir / "lp0").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    // The reader needs its own thread: its open blocks until the job opens the pipe for writing,
    // and it finishes only when the job closes its end.
    std::thread reader([&] { got = slurp(fifo); });
    std::string job_bytes(200000, 'x');  // more than a pipe holds at once
    PrintJob job;
    EXPECT_EQ(print_one(fifo, job_bytes, &job), 0);
    // The join makes got safe to read, and it returns only if ending the job really closed the
    // pipe.
    reader.join();
    EXPECT_EQ(got.size(), job_bytes.size());

    std::string why;
    // With the reader gone, the status call must wait for one before giving up. The lower bound of
    // 250 ms leaves 50 ms of slack under the configured 300 ms.
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(print_dest_status(dest_of(fifo), &why), PRINT_NOT_READY);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
    EXPECT_EQ(print_one(fifo, "x", &job), PRINT_NOT_READY);
    EXPECT_NE(job.why.find("takes nothing"), std::string::npos) << job.why;
}

// A reader that stops reading: the write gives up after the waiting time
// instead of freezing the program.
TEST_F(PrintJobs, PipeThatStopsTakingIsNotReady) {
    std::string fifo = (dir / "lp1").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A nonblocking open for reading succeeds at once without a writer. It gives the pipe a
    // reader, so that begin succeeds, but nothing is ever read from rd.
    int rd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(rd, 0);
    PrintJob job;
    ASSERT_EQ(print_job_begin(&job, dest_of(fifo), "register", "t"), 0);
    // One mebibyte is far more than a Linux pipe holds by default (64 KiB), so the write fills the
    // pipe and then stalls with part of the job taken.
    std::string big(1 << 20, 'y');
    size_t taken = 0;
    EXPECT_EQ(print_job_write(job, big.data(), big.size(), &taken), PRINT_NOT_READY);
    // What the pipe took is said, so the rest can be sent after a Retry.
    EXPECT_GT(taken, 0u);
    EXPECT_LT(taken, big.size());
    print_job_cancel(job);
    close(rd);
}

TEST_F(PrintJobs, CommandExitStatusDecides) {
    std::string out = (dir / "piped.txt").string();
    PrintJob job;
    EXPECT_EQ(print_one("|cat > '" + out + "'", "page\n\r\x0c", &job), 0);
    EXPECT_EQ(slurp(out), "page\n\r\x0c");

    // This cat reads the whole job, so only the exit status tells of the failure. The reason must
    // carry both that status and what the command wrote to its standard error.
    EXPECT_EQ(print_one("|cat >/dev/null; echo 'lp: no such queue' >&2; exit 3", "x", &job), PRINT_FAILED);
    EXPECT_NE(job.why.find("status 3"), std::string::npos) << job.why;
    EXPECT_NE(job.why.find("lp: no such queue"), std::string::npos) << job.why;

    // A command that reads nothing and fails: the program is not ended by
    // the broken pipe, and the job is not printed.
    std::string big(1 << 20, 'z');
    int rc = print_one("|exit 1", big, &job);
    EXPECT_NE(rc, 0);
}

// A command that stops reading, or reads and never ends, holds the screen
// no longer than any printer: it is ended and the job is not printed; one
// that ends without reading the whole job did not print it either.
TEST_F(PrintJobs, CommandThatNeverReadsOrEndsIsEndedInTime) {
    // The semicolon runs touch whatever way the sleep ended, so a shell that went on after its
    // sleep was killed would leave this file behind.
    const std::string marker = (dir / "still-running").string();
    const struct {
        const char* what;
        std::string command;
        int rc;
        const char* says;
    } cases[] = {
        {"never reads", "sleep 30; touch '" + marker + "'", PRINT_NOT_READY, "took nothing"},
        {"reads and never ends", "cat >/dev/null; sleep 30; touch '" + marker + "'", PRINT_NOT_READY, "did not end"},
        {"ends without reading all", "head -c 3 >/dev/null", PRINT_FAILED, "did not read the whole job"},
    };
    // The job is only 11 bytes and fits in the pipe's buffer, so a successful write does not show
    // that the command read it. In the last case head takes 3 bytes, leaves 8 and exits with
    // status 0, and the job must still count as failed.
    for (const auto& c : cases) {
        PrintJob job;
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(print_one("|" + c.command, "page one\n\r\x0c", &job), c.rc) << c.what;
        // Three seconds is ten times the configured wait and far below the 30 seconds of the
        // sleeps, so waiting for the command to end by itself would fail here.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3)) << c.what;
        EXPECT_NE(job.why.find(c.says), std::string::npos) << c.what << ": " << job.why;
        EXPECT_EQ(job.result.find("Printed"), std::string::npos) << c.what << ": " << job.result;
    }
    // The whole command was ended, not only its shell.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(PrintJobs, PdfDirectoryGetsANewFileEveryJob) {
    std::string d = "pdf:" + dir.string();
    PrintJob a, b;
    ASSERT_EQ(print_one(d, "CHECK NUMBER 101\n\r", &a, "checks"), 0) << a.why;
    ASSERT_EQ(print_one(d, "CHECK NUMBER 102\n\r", &b, "checks"), 0) << b.why;
    EXPECT_NE(a.result, b.result);
    // The name is the report, eight digits, six digits and, if needed, a number. That last group
    // allows two jobs whose digits are the same to get different files.
    const std::regex name("checks-[0-9]{8}-[0-9]{6}(-[0-9]+)?\\.pdf");
    for (const PrintJob* j : {&a, &b}) {
        std::filesystem::path p = j->result;
        EXPECT_EQ(p.parent_path(), dir);
        EXPECT_TRUE(std::regex_match(p.filename().string(), name)) << p;
    }
    // Each file must hold its own job alone, unlike a plain file destination, where jobs are
    // appended.
    EXPECT_EQ(pdf_sheet_lines(pdf_read(a.result), 1), std::vector<std::string>{"CHECK NUMBER 101"});
    EXPECT_EQ(pdf_sheet_lines(pdf_read(b.result), 1), std::vector<std::string>{"CHECK NUMBER 102"});
    // The third argument shows up as the number before the extension, here -3. Only the two ends
    // of the name are checked, not the digits between them.
    EXPECT_EQ(print_pdf_name("cashflow", 0, 3).substr(0, 9), "cashflow-");
    EXPECT_NE(print_pdf_name("cashflow", 0, 3).find("-3.pdf"), std::string::npos);
}

TEST_F(PrintJobs, MissingPdfDirectoryIsNotReadyAndNothingIsWritten) {
    std::string why;
    EXPECT_EQ(print_dest_status(dest_of("pdf:" + (dir / "gone").string()), &why), PRINT_NOT_READY);
    EXPECT_FALSE(why.empty());

    // The directory goes away while the job is being gathered.
    std::filesystem::create_directory(dir / "later");
    PrintJob job;
    size_t taken = 0;
    ASSERT_EQ(print_job_begin(&job, dest_of("pdf:" + (dir / "later").string()), "register", "t"), 0);
    ASSERT_EQ(print_job_write(job, "x\n", 2, &taken), 0);
    // This remove works only on an empty directory and throws otherwise, so it also shows that
    // begin and write put nothing there. The loss can therefore first be noticed at the end of the
    // job.
    std::filesystem::remove(dir / "later");
    EXPECT_NE(print_job_end(job), 0);
    EXPECT_TRUE(job.result.empty());
}

TEST_F(PrintJobs, FullDiskLeavesNoPartialPdf) {
    // A copy of the normal table of file calls with only pwrite replaced, so creating and removing
    // files still work and just the writing of data fails.
    PlatFiles full = PLAT_POSIX_FILES;
    full.pwrite = [](int, const void*, size_t, uint64_t) { return 39; };
    PrintJob job;
    size_t taken = 0;
    ASSERT_EQ(print_job_begin(&job, dest_of("pdf:" + dir.string()), "register", "t"), 0);
    ASSERT_EQ(print_job_write(job, "x\n", 2, &taken), 0);
    // The failing table is in force only around the end of the job, where the PDF is written. It
    // is a local variable, so the normal table must be back before this function returns; that is
    // why the checks come after the restore.
    plat_set_files(&full);
    int rc = print_job_end(job);
    plat_set_files(&PLAT_POSIX_FILES);
    // The code returned by pwrite has to come through print_job_end unchanged.
    EXPECT_EQ(rc, 39);
    EXPECT_NE(job.why.find("disk is full"), std::string::npos) << job.why;
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// ---------------------------------------------------------------- CUPS

class CupsJobs : public PrintJobs {
protected:
    CupsServer cups;
    void SetUp() override {
        // The base SetUp must run first, since it resets the configuration and would otherwise
        // undo the longer wait set next. A real scheduler needs more time than the 300 ms used for
        // files and pipes.
        PrintJobs::SetUp();
        print_config().wait_ms = 20000;
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs against a
        // server that did not start or has no Office queue.
        ASSERT_TRUE(CupsServer::available());
        ASSERT_TRUE(cups.start()) << cups.error;
        ASSERT_TRUE(cups.add_queue("Office"));
    }
};

// In code page 437 the byte 90 is É and C9 CD BB are ╔═╗, which the server must receive as U+00C9
// and U+2554 U+2550 U+2557. Each line end \n\r arrives as a single \n. The job number 1 used below
// holds because this is the server's first job.
TEST_F(CupsJobs, ReportArrivesAsOneJobOfItsText) {
    PrintJob job;
    // Line-drawing characters and an accented letter in code page 437.
    ASSERT_EQ(print_one("cups:Office", "CAF\x90 \xC9\xCD\xBB\n\rpage two\n\r", &job), 0) << job.why;
    EXPECT_NE(job.result.find("Office"), std::string::npos) << job.result;
    EXPECT_FALSE(cups.printed_pdf("Office").empty());
    EXPECT_TRUE(cups.run("lpstat -W completed -o Office | grep -q Office-1"));
    // The job's title names the report and the bank.
    cups_job_t* jobs = nullptr;
    // All jobs are asked for, not just the active ones, because this one may already be completed.
    // The library allocates the list, which cupsFreeJobs releases.
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "Office", 0, CUPS_WHICHJOBS_ALL);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(jobs[0].title, "Register - Harbor Savings");
    cupsFreeJobs(n, jobs);
    // Sheets as the printer gives them, in UTF-8: no raw code page bytes.
    EXPECT_EQ(cups.received_document(1), "CAF\u00C9 \u2554\u2550\u2557\npage two\n");
}

// The title names the bank as the books spell it; the server gets UTF-8.
TEST_F(CupsJobs, JobTitlesReachTheServerInUtf8) {
    PrintJob job;
    ASSERT_EQ(print_job_begin(&job, dest_of("cups:Office"), "register", "Register - Caf\x82 Bank"), 0);
    size_t taken = 0;
    ASSERT_EQ(print_job_write(job, "x\n", 2, &taken), 0);
    ASSERT_EQ(print_job_end(job), 0) << job.why;
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "Office", 0, CUPS_WHICHJOBS_ALL);
    ASSERT_EQ(n, 1);
    // The byte 82 is é in code page 437, so it must come back as U+00E9 and not as the raw byte.
    EXPECT_STREQ(jobs[0].title, "Register - Caf\u00e9 Bank");
    cupsFreeJobs(n, jobs);
}

TEST_F(CupsJobs, PdfSettingSendsTheJobsOwnPdf) {
    print_config().cups_pdf = true;
    PrintJob job;
    ASSERT_EQ(print_one("cups:Office", "CAF\x90 \xC9\xCD\xBB\n\r", &job), 0) << job.why;
    std::string pdf = cups.printed_pdf("Office");
    ASSERT_FALSE(pdf.empty());
    // pdf_read takes a path, so the received bytes go to a file first. The temporary stream is
    // closed at the end of its statement, before the file is read.
    std::string path = (dir / "arrived.pdf").string();
    std::ofstream(path, std::ios::binary) << pdf;
    EXPECT_EQ(pdf_sheet_lines(pdf_read(path), 1), std::vector<std::string>{"CAF\u00C9 \u2554\u2550\u2557"});
}

TEST_F(CupsJobs, DefaultQueueAndQueueList) {
    ASSERT_TRUE(cups.add_queue("Back"));
    ASSERT_TRUE(cups.run("lpadmin -d Back"));
    PrintQueues q = print_cups_queues();
    EXPECT_EQ(q.default_name, "Back");
    ASSERT_EQ(q.count, 2);
    // Office was added first, in SetUp, yet Back is expected first: the list is not in order of
    // creation.
    EXPECT_EQ(q.names[0], "Back");
    EXPECT_EQ(q.names[1], "Office");
    PrintJob job;
    // A cups: destination without a name goes to the server's default queue, which lpadmin has
    // just set to Back.
    ASSERT_EQ(print_one("cups:", "to the default\n\r", &job), 0) << job.why;
    EXPECT_FALSE(cups.printed_pdf("Back").empty());
}

TEST_F(CupsJobs, StoppedRefusingAndMissingQueuesAreNotReady) {
    std::string why;
    EXPECT_EQ(print_dest_status(dest_of("cups:Office"), &why), 0) << why;
    EXPECT_EQ(print_dest_status(dest_of("cups:Nowhere"), &why), PRINT_NOT_READY);
    EXPECT_NE(why.find("Nowhere"), std::string::npos);
    // cupsdisable stops a queue from printing, while cupsreject further down makes it refuse new
    // jobs. The two are separate states in CUPS, and each must give its own reason.
    ASSERT_TRUE(cups.run("cupsdisable Office"));
    EXPECT_EQ(print_dest_status(dest_of("cups:Office"), &why), PRINT_NOT_READY);
    EXPECT_NE(why.find("stopped"), std::string::npos) << why;

    // Stopped once the job was gathered: nothing is sent, and once the queue
    // runs again the same job can still be delivered.
    PrintJob job;
    ASSERT_TRUE(cups.run("cupsenable Office"));
    ASSERT_EQ(print_job_begin(&job, dest_of("cups:Office"), "register", "Register"), 0);
    size_t taken = 0;
    ASSERT_EQ(print_job_write(job, "late\n", 5, &taken), 0);
    ASSERT_TRUE(cups.run("cupsdisable Office"));
    // The failed end is deliberately not followed by a cancel: the job keeps its bytes, so the
    // second call to end can deliver them.
    EXPECT_EQ(print_job_end(job), PRINT_NOT_READY);
    EXPECT_TRUE(job.result.empty());
    ASSERT_TRUE(cups.run("cupsenable Office"));
    EXPECT_EQ(print_job_end(job), 0) << job.why;

    ASSERT_TRUE(cups.run("cupsreject Office"));
    EXPECT_EQ(print_dest_status(dest_of("cups:Office"), &why), PRINT_NOT_READY);
    EXPECT_NE(why.find("accepts no jobs"), std::string::npos) << why;
}

// The job template attributes the server holds for a job.
std::string job_attribute(int id, const char* name) {
    // cupsDoRequest frees the request, so only the response is deleted here. The result is an
    // empty string when there is no reply, no such job or no such attribute, which the tests use
    // to show that something is absent.
    ipp_t* req = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[256];
    std::snprintf(uri, sizeof uri, "ipp://localhost/jobs/%d", id);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ipp_t* resp = cupsDoRequest(CUPS_HTTP_DEFAULT, req, "/");
    ipp_attribute_t* a = resp ? ippFindAttribute(resp, name, IPP_TAG_ZERO) : nullptr;
    char value[256] = "";
    if (a) ippAttributeString(a, value, sizeof value);
    ippDelete(resp);
    return value;
}

// Checks on stock print at their size on Letter whatever the queue's
// default paper; a text job keeps the queue's own settings.
TEST_F(CupsJobs, CheckJobsAskForLetterAtTheirSize) {
    PrintJob job;
    ASSERT_EQ(print_job_begin(&job, dest_of("cups:Office"), "checks", "Checks"), 0);
    std::string pdf;
    ASSERT_EQ(PDF_RENDER_CHECKS({CheckPrint{}}, STOCK_TOP, {}, &pdf), 0);
    // The job is handed a finished PDF in place of text written with print_job_write.
    print_job_set_pdf(job, pdf);
    ASSERT_EQ(print_job_end(job), 0) << job.why;
    EXPECT_EQ(job_attribute(1, "media"), "Letter");
    EXPECT_EQ(job_attribute(1, "print-scaling"), "none");
    EXPECT_EQ(job_attribute(1, "fit-to-page"), "false");
    ASSERT_EQ(print_one("cups:Office", "text\n", &job, "register"), 0) << job.why;
    // Empty means the server holds no such attribute for the second job: the options of the check
    // job must not carry over to a text job.
    EXPECT_EQ(job_attribute(2, "print-scaling"), "");

    // A queue of A4 only is told before anything is sent.
    const std::string ppd = (cups.dir / "a4.ppd").string();
    // The first expression turns the paper defaults into A4, for instance "*DefaultPageSize:
    // Letter" into "*DefaultPageSize: A4". The second deletes the entries that offer Letter, so
    // the queue no longer lists that size.
    ASSERT_EQ(
        std::system(("sed -e 's/^\\*Default\\(Page[A-Za-z]*\\|ImageableArea\\|PaperDimension\\): .*/*Default\\1: A4/' "
                     "-e '/^\\*\\(PageSize\\|PageRegion\\|ImageableArea\\|PaperDimension\\) Letter/d' "
                     "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd > '" +
                     ppd + "'")
                        .c_str()),
        0);
    ASSERT_TRUE(
        cups.run("lpadmin -p A4only -E -v file://" + (cups.dir / "out" / "A4only").string() + " -P '" + ppd + "'"));
    ASSERT_EQ(print_job_begin(&job, dest_of("cups:A4only"), "checks", "Checks"), 0);
    print_job_set_pdf(job, pdf);
    EXPECT_EQ(print_job_end(job), PRINT_NOT_READY);
    EXPECT_EQ(job.why, "A4only cannot print on Letter paper");
    print_job_cancel(job);
    // The check job was number 1 and the text job number 2, so a job sent to A4only would have
    // been number 3.
    EXPECT_EQ(job_attribute(3, "job-state"), "") << "no job made";
}

// A scheduler that takes the connection and never answers (stopped):
// every call gives up within the waiting time and says so; a scheduler
// that is not there and a queue that is not there are told apart.
TEST_F(CupsJobs, SchedulerThatDoesNotAnswerIsNotReadyInTime) {
    print_config().wait_ms = 1000;
    std::string why;
    EXPECT_EQ(print_dest_status(dest_of("cups:Nowhere"), &why), PRINT_NOT_READY);
    EXPECT_EQ(why, "no CUPS printer Nowhere");

    // This job is gathered while the scheduler still runs, so that its end is the first step to
    // meet the silent server.
    PrintJob sent;
    ASSERT_EQ(print_job_begin(&sent, dest_of("cups:Office"), "register", "Register"), 0);
    size_t taken = 0;
    ASSERT_EQ(print_job_write(sent, "late\n", 5, &taken), 0);
    // SIGSTOP freezes the process but leaves its listening socket open. The kernel still accepts
    // connections for it, so a caller connects and then waits for an answer that does not come.
    ASSERT_EQ(kill(cups.pid, SIGSTOP), 0);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(print_dest_status(dest_of("cups:Office"), &why), PRINT_NOT_READY);
    EXPECT_EQ(why, "CUPS scheduler not answering");
    PrintJob job;
    EXPECT_EQ(print_one("cups:Office", "x\n", &job), PRINT_NOT_READY);
    EXPECT_EQ(job.why, "CUPS scheduler not answering");
    EXPECT_NE(print_job_end(sent), 0);
    EXPECT_EQ(sent.result, "") << "neither printed nor sent";
    EXPECT_EQ(print_cups_queues().count, 0);
    // Four calls run against the stopped scheduler: the status, print_one, the end of the earlier
    // job and the queue list. Each is allowed its wait of 1000 ms plus 600 ms of slack, 6400 ms in
    // all.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(4 * 1600));
    print_job_cancel(sent);
    // The scheduler is set running again because a stopped process does not act on an ordinary
    // request to terminate until it is continued.
    kill(cups.pid, SIGCONT);

    // CUPS_SERVER names the server the CUPS library connects to. A socket path that does not exist
    // fails at once, which has to be reported differently from a server that stays silent.
    setenv("CUPS_SERVER", (dir / "no-such.sock").c_str(), 1);
    EXPECT_EQ(print_dest_status(dest_of("cups:Office"), &why), PRINT_NOT_READY);
    EXPECT_EQ(why, "no CUPS scheduler is running");
}

}  // namespace

// ---------------------------------------------------------------- settings

namespace {

class PrintSettingsFile : public PrintJobs {
protected:
    // This initializer may use dir because the members of the base class are constructed first.
    std::string path = (dir / "settings").string();
    void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    void TearDown() override {
        // The check stock is kept outside print_config(), so the reset in the base class does not
        // cover it and it would leak into the next test.
        print_set_check_stock(STOCK_CONTINUOUS);
        PrintJobs::TearDown();
    }
};

TEST_F(PrintSettingsFile, KeysSetTheConfiguration) {
    write(
        "printer = cups:Office\npaper = A4\ncups.format = pdf\nchecks.layout = middle\n"
        "checks.offset.cups:Office = 1.5 -2\nchecks.offset.|lp%20-d%20Back = -3 4.25\n");
    ASSERT_EQ(print_settings_load(path), 0);
    EXPECT_EQ(print_settings_problems(), "");
    EXPECT_TRUE(print_config().dest_given);
    EXPECT_EQ(print_dest_text(print_config().dest), "cups:Office");
    EXPECT_EQ(print_config().paper, PDF_PAPER_A4);
    EXPECT_TRUE(print_config().cups_pdf);
    EXPECT_EQ(print_check_stock(), STOCK_MIDDLE);
    CheckOffsets o = print_offsets_for(dest_of("cups:Office"));
    EXPECT_DOUBLE_EQ(o.x, 1.5);
    EXPECT_DOUBLE_EQ(o.y, -2);
    // Offsets are looked up by the destination's text. In the file the spaces of a command are
    // written as %20, so the key |lp%20-d%20Back belongs to the destination |lp -d Back.
    o = print_offsets_for(dest_of("|lp -d Back"));
    EXPECT_DOUBLE_EQ(o.x, -3);
    EXPECT_DOUBLE_EQ(o.y, 4.25);
    o = print_offsets_for(dest_of("pdf:/elsewhere"));
    EXPECT_DOUBLE_EQ(o.x, 0) << "a destination without calibration prints at the table";
}

TEST_F(PrintSettingsFile, UnusableValuesAreReportedByLineAndIgnored) {
    write("paper = legal\nprinter = |\nsync = full\nchecks.layout = sideways\nchecks.offset.x = left\ngarbage\n");
    // Loading succeeds even with unusable lines; they are collected in print_settings_problems()
    // and the settings they name keep their defaults.
    ASSERT_EQ(print_settings_load(path), 0);
    const std::string p = print_settings_problems();
    for (const char* want : {"line 1: paper", "line 2: '|' needs a command", "line 4: checks.layout",
                             "line 5: checks.offset.x", "line 6: no '='"})
        EXPECT_NE(p.find(want), std::string::npos) << want << " in\n" << p;
    EXPECT_EQ(p.find("line 3"), std::string::npos) << "another part's key is no problem";
    EXPECT_FALSE(print_config().dest_given);
    EXPECT_EQ(print_check_stock(), STOCK_CONTINUOUS);
}

TEST_F(PrintSettingsFile, SavingKeepsWhatItDoesNotKnow) {
    write("# mine\nsync = full\npaper = a4\n");
    ASSERT_EQ(print_settings_load(path), 0);
    print_config().dest = dest_of("pdf:/home/me/checks");
    print_config().dest_given = true;
    print_set_check_stock(STOCK_THREE);
    print_set_offsets(print_config().dest, {2, -1});
    ASSERT_EQ(print_settings_save(), 0);
    // Lines already in the file keep their place and spelling, even the a4 in lower case. New keys
    // follow after them, and the offsets 2 and -1 are written with two decimals. cups.format is
    // written although the test never set it.
    EXPECT_EQ(slurp(path),
              "# mine\nsync = full\npaper = a4\nchecks.offset.pdf:/home/me/checks = 2.00 -1.00\n"
              "printer = pdf:/home/me/checks\ncups.format = text\nchecks.layout = three\n");
}

}  // namespace
