// The command line: options, dates, exit statuses, and books that are only
// read.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "rc_fixture.h"

namespace rc_test {
namespace {

using ReportCommand = ReportCmdTest;

// Each case must end with status 2, nothing on standard output, and the reason followed by the
// usage on standard error. report() appends --data-dir and the directory, so the empty case
// reaches the command as an option with no NAME, and the bare --from is followed by --data-dir
// rather than by the end of the line.
TEST_F(ReportCommand, ShouldRefuseBadArgumentsWithAReasonAndTheUsage) {
    close_books();
    const char* cases[] = {
        "",                            // no NAME
        "ledger",                      // no such report
        "register --format xml",       //
        "register --from 2026-02-30",  // no such day
        "register --to 13/1/26",       //
        "register --from 1/1/226",     //
        "register --from",             // value missing
        "register --frobnicate",       //
        "register payees",             // two reports
        "reconcile --statement-balance 12,50",
        "register --bank 'a bank name longer than twenty'",
    };
    for (const char* args : cases) {
        const CmdResult r = report(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        // rfind with position 0 can match only at the start, so this is a "starts with" check. The
        // newline in the next one makes the usage begin a line of its own.
        EXPECT_EQ(r.err.rfind("cashwright report: ", 0), 0u) << args << ": " << r.err;
        EXPECT_NE(r.err.find("\nusage: cashwright report NAME"), std::string::npos) << args;
    }
}

// Help needs no books: no data directory is passed, and the fixture still holds its files open
// here.
TEST_F(ReportCommand, ShouldListEveryReportUnderHelp) {
    const CmdResult r = command("report --help");
    EXPECT_EQ(r.status, 0);
    // The blank after the name keeps "cashflow" from being satisfied by the "cashflow-all" line.
    for (const char* name : {"register", "deposits", "checks", "distribution", "cashflow", "cashflow-all", "payees",
                             "tax", "reconcile", "outstanding", "in-transit"})
        EXPECT_NE(r.out.find(std::string("\n  ") + name + " "), std::string::npos) << name;
}

TEST_F(ReportCommand, ShouldReadTheThreeDateFormsAlike) {
    close_books();
    // Of the default bank's entries, 1001 (January 5) falls a day before the range and 1004
    // (January 20) after it. 2001 is inside the range but belongs to the other bank. That leaves
    // the header and two rows.
    const std::string want = report("register --format csv --from 2026-01-06 --to 2026-01-15").out;
    EXPECT_EQ(parse_csv(want).size(), 3u) << "1002 and 1003: " << want;
    // These ranges mix two-digit and four-digit years, padded and bare months, and both ways of
    // giving a value, after a blank and after an equals sign.
    for (const char* range : {"--from 1/6/26 --to 1/15/26", "--from 01/06/2026 --to=1/15/2026"})
        EXPECT_EQ(report(std::string("register --format csv ") + range).out, want) << range;
}

TEST_F(ReportCommand, ShouldTakeTheBankTheHeadingAndThePeriodFromTheOptions) {
    close_books();
    const std::string csv = report("register --format csv --bank 'savings bank'").out;
    EXPECT_EQ(csv, "id,date,description,deposit,check\r\n2001,2026-01-07,Other bank,0.00,33.00\r\n")
        << "the bank as the books spell it";
    const std::string text = report("register --heading 'Jane Doe' --period 'First week' --to 2026-01-07").out;
    EXPECT_NE(text.find("\n\r" + std::string(36, ' ') + "Jane Doe"), std::string::npos) << "centred in 35";
    EXPECT_NE(text.find("First week"), std::string::npos);
    EXPECT_EQ(text.find("Pay \"Jan\""), std::string::npos) << "1002 is after --to";
    const CmdResult unknown = report("register --bank Nowhere");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.out, "");
    EXPECT_NE(unknown.err.find("no bank account named 'Nowhere'; they hold: First Federal, Savings Bank"),
              std::string::npos)
        << unknown.err;
}

// What is typed on the command line is UTF-8; the books spell in code page
// 437. The two meet: a bank the books spell with a code page letter is
// chosen by its UTF-8 name, and a heading prints as typed in every format.
TEST_F(ReportCommand, ShouldReadTypedTextAsTheBooksSpellIt) {
    add_bank(str_center("Caf\x82 Bank", 20));
    add_register_entry(
        {.id = 3001, .date = jan(9), .payee = "Espresso", .check_cents = 450, .bank = str_center("Caf\x82 Bank", 20)});
    close_books();
    const CmdResult csv = report("register --format csv --bank 'Caf\u00e9 Bank'");
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_NE(csv.out.find("3001,2026-01-09,Espresso,0.00,4.50"), std::string::npos) << csv.out;
    const CmdResult text = report("register --heading 'Caf\u00e9 Ltd'");
    EXPECT_NE(text.out.find("Caf\x82 Ltd"), std::string::npos) << "the text report is code page 437";
    const CmdResult html = report("register --format html --heading 'Caf\u00e9 Ltd'");
    EXPECT_NE(html.out.find("Caf\u00e9 Ltd"), std::string::npos);
    EXPECT_EQ(html.out.find("Caf\u251c\u2310"), std::string::npos) << "not UTF-8 read as code page 437";
    const CmdResult lacking = report("register --heading 'Caf\u0113'");
    EXPECT_EQ(lacking.status, 2);
    EXPECT_NE(lacking.err.find("--heading"), std::string::npos) << lacking.err;
}

// Without --format the name of -o gives it, as the menus' Disk copy reads it.
TEST_F(ReportCommand, ShouldTakeTheFormatFromTheNameOfDashO) {
    close_books();
    const struct {
        const char* name;
        const char* format;  // the same asked for by --format
    } cases[] = {{"r.csv", "csv"}, {"r.HTML", "html"}, {"r.htm", "html"}, {"r.txt", "text"}, {"r", "text"}};
    for (const auto& c : cases) {
        const std::string path = (dir / c.name).string();
        ASSERT_EQ(report(std::string("deposits -o ") + path).status, 0) << c.name;
        EXPECT_EQ(bytes_of(path), report(std::string("deposits --format ") + c.format).out) << c.name;
    }
    const std::string pdf = (dir / "r.pdf").string();
    ASSERT_EQ(report("deposits -o " + pdf).status, 0);
    EXPECT_EQ(bytes_of(pdf).rfind("%PDF-", 0), 0u);
    const std::string kept = (dir / "asked.csv").string();
    ASSERT_EQ(report("deposits --format text -o " + kept).status, 0);
    EXPECT_EQ(bytes_of(kept), report("deposits").out) << "--format wins over the name";
}

TEST_F(ReportCommand, ShouldWriteToTheFileOfDashOAndNeverOntoTheBooks) {
    close_books();
    const std::string out = (dir / "reg.csv").string();
    const CmdResult r = report("register --format csv -o " + out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "") << "nothing on standard output";
    EXPECT_EQ(bytes_of(out), report("register --format csv").out);
    for (const char* file : {"REGISTER.DAT", "CATEGORY.K03"}) {
        // The bytes are taken before the run, because a command that opened its output before
        // checking it would already have emptied the file, whatever status it then returned.
        const std::string was = bytes_of(dir / file);
        const CmdResult onto = report("register -o " + (dir / file).string());
        EXPECT_EQ(onto.status, 2) << file << ": " << onto.err;
        EXPECT_EQ(bytes_of(dir / file), was) << file;
    }
    // A path that cannot be opened is a failure while running, status 1, unlike the refusal above,
    // which counts as a bad argument, status 2.
    const CmdResult nowhere = report("register -o " + (dir / "no" / "such" / "dir.txt").string());
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_NE(nowhere.err.find("dir.txt"), std::string::npos) << nowhere.err;
}

TEST_F(ReportCommand, ShouldSayWhichFileCannotBeReadAndExitOne) {
    close_books();
    // This goes through command() because report() would add a second --data-dir naming the good
    // books.
    const CmdResult missing_dir = command("report register --data-dir " + (dir / "nothing").string());
    EXPECT_EQ(missing_dir.status, 1);
    EXPECT_NE(missing_dir.err.find("nothing: no such directory"), std::string::npos) << missing_dir.err;
    std::filesystem::remove(dir / "REGISTER.DAT");
    const CmdResult missing_file = report("register");
    EXPECT_EQ(missing_file.status, 1);
    EXPECT_NE(missing_file.err.find("REGISTER.DAT"), std::string::npos) << missing_file.err;
    // Opening the missing file in a mode that creates it would leave an empty register behind, and
    // the next run would no longer report it missing.
    EXPECT_FALSE(std::filesystem::exists(dir / "REGISTER.DAT")) << "not created";
}

TEST_F(ReportCommand, ShouldReadTheBooksAnotherProgramHasOpenWaitingOnlyForAChangeInHand) {
    // This test program holds the books open for writing, as a running
    // Cashwright does: between changes they are read.
    const CmdResult between = report("register --format csv");
    EXPECT_EQ(between.status, 0) << between.err;
    EXPECT_NE(between.out.find("Office Depot"), std::string::npos) << between.out;

    // In the middle of a change (the data directory held against readers)
    // the report waits a few seconds, then says why.
    const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(dir_fd, LOCK_EX | LOCK_NB), 0);
    auto start = std::chrono::steady_clock::now();
    const CmdResult held = report("register");
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(held.status, 1);
    EXPECT_EQ(held.out, "");
    EXPECT_NE(held.err.find("are being changed in another copy of Cashwright (process " + std::to_string(getpid()) +
                            ") and could not be read within 3 seconds"),
              std::string::npos)
        << held.err;
    EXPECT_GE(took, std::chrono::milliseconds(2900));
    EXPECT_LT(took, std::chrono::seconds(6));

    // A change that ends within the wait: the report goes on after it.
    std::thread change([dir_fd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ::flock(dir_fd, LOCK_UN);
    });
    start = std::chrono::steady_clock::now();
    const CmdResult after = report("register --format csv");
    took = std::chrono::steady_clock::now() - start;
    change.join();
    ::close(dir_fd);
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.out, between.out);
    EXPECT_GE(took, std::chrono::milliseconds(450));
}

TEST_F(ReportCommand, ShouldLeaveEveryFileOfTheBooksAsItWas) {
    close_books();
    // Whole contents are keyed by file name, so one comparison finds a changed, an added and a
    // removed file alike. The stderr.txt that command() makes is not among them, since it is
    // removed before command() returns.
    std::map<std::string, std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(dir)) before[e.path().filename()] = bytes_of(e.path());
    for (const char* name : {"register", "deposits", "checks", "distribution", "cashflow", "cashflow-all", "payees",
                             "tax", "reconcile", "outstanding", "in-transit"})
        for (const char* format : {"text", "csv", "html"}) {
            const CmdResult r = report(std::string(name) + " --format " + format);
            EXPECT_EQ(r.status, 0) << name << " " << format << ": " << r.err;
            EXPECT_FALSE(r.out.empty()) << name << " " << format;
        }
    std::map<std::string, std::string> after;
    for (const auto& e : std::filesystem::directory_iterator(dir)) after[e.path().filename()] = bytes_of(e.path());
    EXPECT_EQ(after, before) << "no file changed, none added (no device.prn, no printer file)";
}

}  // namespace
}  // namespace rc_test

namespace rc_test {
namespace {

// A payee's name can hold any byte; on a terminal the text report must not
// become a command to it.
TEST_F(ReportCommand, ShouldKeepEscapesFromTheBooksOffATerminal) {
    // The entry is dated January 30 and drawn on the default bank, so the register shows it
    // without any options. Its payee holds two terminal commands: one sets the window title and
    // ends with BEL, the other clears the screen.
    CLEAR(REGISTER);
    REG.ID_NO = dec_make(1006, 0);
    REG.DATE = jan(30);
    fs_set(REG.PAYEE, "Evil\x1b]0;owned\x07\x1b[2J");
    REG.CHE_AMOUNT = dec_make(100, 2);
    fs_set(REG.BANK, str_center(BANK_A, 20));
    ADD(REGISTER);
    close_books();
    const std::string piped = report("register").out;
    // The report writer shows the books' control bytes as '?' in every
    // output, so the pipe gets what the menus' report file holds.
    EXPECT_NE(piped.find("Evil?]0;owned??[2J"), std::string::npos)
        << "the report's bytes, as the menus write them, to a pipe";
    EXPECT_EQ(piped.find('\x1b'), std::string::npos);
    // Standard error is dropped inside the command, since on a terminal it would mix with the
    // report. The line is later wrapped in single quotes, so the directory's path must not contain
    // one.
    const std::string line = std::string(CW_BINARY) + " report register --data-dir " + dir.string() + " 2>/dev/null";
    int status = 0;
    std::string tty;
    // script runs the command on a pseudo-terminal, which popen alone would not give it; -e makes
    // script return the command's own exit status, which the checks below rely on.
    FILE* p = popen(("script -qec '" + line + "' /dev/null").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) tty.append(buf, n);
    status = pclose(p);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(tty.find("Evil?]0;owned??[2J"), std::string::npos) << tty;
    EXPECT_EQ(tty.find('\x1b'), std::string::npos);
    // The option lands after the redirection, which the shell accepts: it is still passed as an
    // argument.
    p = popen(("script -qec '" + line + " --format pdf' /dev/null").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string pdf_on_tty;
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) pdf_on_tty.append(buf, n);
    status = pclose(p);
    EXPECT_EQ(WEXITSTATUS(status), 2) << "no PDF bytes onto a terminal";
    EXPECT_EQ(pdf_on_tty.find("%PDF"), std::string::npos);
    // Both data formats are joined so that one pair of searches covers them.
    const std::string csv = report("register --format csv").out + report("register --format html").out;
    EXPECT_EQ(csv.find('\x1b'), std::string::npos);
    EXPECT_EQ(csv.find('\x07'), std::string::npos);
}

// A payee taken from a bank's statement may be a formula: every text cell
// a spreadsheet would evaluate gets a leading ', plain numbers stay plain,
// and `csv.guard = off` in the settings file writes the text as it is. A
// tab or CR of the books is written as its code page glyph, never raw.
TEST_F(ReportCommand, ShouldWriteFormulaLikeTextSoASpreadsheetShowsIt) {
    struct Case {
        const char* payee;
        const char* cell;  // as the CSV's description field reads after parsing
        const char* raw;   // the same with the guard off
    };
    const Case cases[] = {
        {"=HYPERLINK(\"http://x\")", "'=HYPERLINK(\"http://x\")", "=HYPERLINK(\"http://x\")"},
        {"+1 555 0100", "'+1 555 0100", "+1 555 0100"},
        {"-2+3", "'-2+3", "-2+3"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)", "@SUM(A1:A9)"},
        {"=\x82t\xe9", "'=\u00e9t\u0398", "=\u00e9t\u0398"},
        {"\tTAB", "\u25cbTAB", "\u25cbTAB"},
        {"\rCR", "\u266aCR", "\u266aCR"},
        {"-5", "-5", "-5"},
        {"+12.50", "+12.50", "+12.50"},
        {"Plain = text", "Plain = text", "Plain = text"},
    };
    int id = 3001;
    for (const Case& c : cases) {
        CLEAR(REGISTER);
        REG.ID_NO = dec_make(id++, 0);
        REG.DATE = jan(20);
        fs_set(REG.PAYEE, c.payee);
        REG.CHE_AMOUNT = dec_make(-100, 2);
        fs_set(REG.BANK, str_center(BANK_A, 20));
        ADD(REGISTER);
    }
    close_books();
    auto descriptions = [&](const std::string& csv) {
        std::map<std::string, std::string> by_id;
        for (const auto& row : parse_csv(csv))
            if (row.size() > 2) by_id[row[0]] = row[2];
        return by_id;
    };
    const std::string guarded = report("register --format csv --from 2026-01-20 --to 2026-01-20").out;
    std::map<std::string, std::string> got = descriptions(guarded);
    id = 3001;
    for (const Case& c : cases) EXPECT_EQ(got[std::to_string(id++)], c.cell) << guarded;
    EXPECT_NE(guarded.find(",-1.00\r\n"), std::string::npos) << "figures stay plain numbers";

    const std::filesystem::path config = dir / "config";
    std::filesystem::create_directories(config / "cashwright");
    std::ofstream(config / "cashwright" / "settings") << "csv.guard = off\n";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::string raw = report("register --format csv --from 2026-01-20 --to 2026-01-20").out;
    std::ofstream(config / "cashwright" / "settings") << "csv.guard = maybe\n";
    const CmdResult bad = report("register --format csv --from 2026-01-20 --to 2026-01-20");
    ::unsetenv("XDG_CONFIG_HOME");
    got = descriptions(raw);
    id = 3001;
    for (const Case& c : cases) EXPECT_EQ(got[std::to_string(id++)], c.raw) << raw;
    EXPECT_EQ(bad.out, guarded) << "a value it cannot read leaves the guard on";
    EXPECT_NE(bad.err.find("line 1: csv.guard must be on or off"), std::string::npos) << bad.err;
}

// The code page's upper half on a terminal: the UTF-8 of its characters,
// never a lone byte of 0x80-0x9F, which a terminal takes for 8-bit CSI or
// OSC.
TEST_F(ReportCommand, ShouldSendTheUpperHalfToATerminalAsUtf8) {
    CLEAR(REGISTER);
    REG.ID_NO = dec_make(1007, 0);
    REG.DATE = jan(30);
    fs_set(REG.PAYEE,
           "C1\x9b"
           "2J\x9d"
           "0;owned\x9c \x80 \xc9");
    REG.CHE_AMOUNT = dec_make(100, 2);
    fs_set(REG.BANK, str_center(BANK_A, 20));
    ADD(REGISTER);
    close_books();
    const std::string line = std::string(CW_BINARY) + " report register --data-dir " + dir.string() + " 2>/dev/null";
    FILE* p = popen(("script -qec '" + line + "' /dev/null").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string tty;
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) tty.append(buf, n);
    EXPECT_EQ(WEXITSTATUS(pclose(p)), 0);
    EXPECT_NE(tty.find("C1\u00a22J\u00a50;owned\u00a3 \u00c7 \u2554"), std::string::npos) << tty;
    // Valid UTF-8 throughout: 0x80-0xBF only ever inside a character.
    for (size_t i = 0; i < tty.size();) {
        const unsigned char b = (unsigned char)tty[i];
        const size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        ASSERT_NE(n, 0u) << "a lone byte " << (int)b << " at " << i;
        for (size_t k = 1; k < n; k++)
            ASSERT_TRUE(i + k < tty.size() && ((unsigned char)tty[i + k] & 0xC0) == 0x80) << "at " << i;
        i += n;
    }
    const std::string piped = report("register").out;
    EXPECT_NE(piped.find("C1\x9b"
                         "2J"),
              std::string::npos)
        << "a pipe or a file gets the report's own bytes";
}

}  // namespace
}  // namespace rc_test
