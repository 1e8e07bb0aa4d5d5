// The command line: options, dates, exit statuses, and books that are only
// read.
#include <chrono>
#include <map>

#include "rc_fixture.h"

namespace rc_test {
namespace {

using ReportCommand = ReportCmdTest;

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
        EXPECT_EQ(r.err.rfind("cashwright report: ", 0), 0u) << args << ": " << r.err;
        EXPECT_NE(r.err.find("\nusage: cashwright report NAME"), std::string::npos) << args;
    }
}

TEST_F(ReportCommand, ShouldListEveryReportUnderHelp) {
    const CmdResult r = command("report --help");
    EXPECT_EQ(r.status, 0);
    for (const char* name : {"register", "deposits", "checks", "distribution", "cashflow", "cashflow-all", "payees",
                             "tax", "reconcile", "outstanding", "in-transit"})
        EXPECT_NE(r.out.find(std::string("\n  ") + name + " "), std::string::npos) << name;
}

TEST_F(ReportCommand, ShouldReadTheThreeDateFormsAlike) {
    close_books();
    const std::string want = report("register --format csv --from 2026-01-06 --to 2026-01-15").out;
    EXPECT_EQ(parse_csv(want).size(), 3u) << "1002 and 1003: " << want;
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
        const std::string was = bytes_of(dir / file);
        const CmdResult onto = report("register -o " + (dir / file).string());
        EXPECT_EQ(onto.status, 2) << file << ": " << onto.err;
        EXPECT_EQ(bytes_of(dir / file), was) << file;
    }
    const CmdResult nowhere = report("register -o " + (dir / "no" / "such" / "dir.txt").string());
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_NE(nowhere.err.find("dir.txt"), std::string::npos) << nowhere.err;
}

TEST_F(ReportCommand, ShouldSayWhichFileCannotBeReadAndExitOne) {
    close_books();
    const CmdResult missing_dir = command("report register --data-dir " + (dir / "nothing").string());
    EXPECT_EQ(missing_dir.status, 1);
    EXPECT_NE(missing_dir.err.find("nothing: no such directory"), std::string::npos) << missing_dir.err;
    std::filesystem::remove(dir / "REGISTER.DAT");
    const CmdResult missing_file = report("register");
    EXPECT_EQ(missing_file.status, 1);
    EXPECT_NE(missing_file.err.find("REGISTER.DAT"), std::string::npos) << missing_file.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "REGISTER.DAT")) << "not created";
}

TEST_F(ReportCommand, ShouldSayTheBooksAreHeldAndNotWait) {
    // This test program holds the books open for writing, as a running
    // Cashwright does.
    const auto start = std::chrono::steady_clock::now();
    const CmdResult r = report("register");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("is open in another program (test_reportcmd, process " + std::to_string(getpid()) + ")"),
              std::string::npos)
        << r.err;
    EXPECT_LT(took, std::chrono::seconds(3));
}

TEST_F(ReportCommand, ShouldLeaveEveryFileOfTheBooksAsItWas) {
    close_books();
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
    const std::string line = std::string(CW_BINARY) + " report register --data-dir " + dir.string() + " 2>/dev/null";
    int status = 0;
    std::string tty;
    FILE* p = popen(("script -qec '" + line + "' /dev/null").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) tty.append(buf, n);
    status = pclose(p);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(tty.find("Evil?]0;owned??[2J"), std::string::npos) << tty;
    EXPECT_EQ(tty.find('\x1b'), std::string::npos);
    p = popen(("script -qec '" + line + " --format pdf' /dev/null").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string pdf_on_tty;
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) pdf_on_tty.append(buf, n);
    status = pclose(p);
    EXPECT_EQ(WEXITSTATUS(status), 2) << "no PDF bytes onto a terminal";
    EXPECT_EQ(pdf_on_tty.find("%PDF"), std::string::npos);
    const std::string csv = report("register --format csv").out + report("register --format html").out;
    EXPECT_EQ(csv.find('\x1b'), std::string::npos);
    EXPECT_EQ(csv.find('\x07'), std::string::npos);
}

}  // namespace
}  // namespace rc_test
