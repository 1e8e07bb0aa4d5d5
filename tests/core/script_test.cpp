// Keys and work: scripted runs of the built program (a script types what a
// person types after seeing each screen, and <Typeahead NAME> what a person
// types while the program works), and the program on a pseudo-terminal
// with keys arriving while a long report builds or prints.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "dates.h"
#include "datafile.h"
#include "decimal.h"
#include "e2e.h"
#include "errors.h"
#include "fixstr.h"
#include "records.h"

using e2e::pane_has;
using e2e::run_headless;
using e2e::RunResult;
using e2e::ScratchDir;
using e2e::TmuxServer;

namespace {

// The register report of 2026 with the bank question left by Esc (so the
// entries below, of no bank, are the current bank's).
constexpr const char* TO_REGISTER_REPORT = "<Esc>R<Enter><Enter>Me<Enter>Year<Enter>010126<Enter>123126<Ctrl+Enter>";

// Files made by a first run, then `entries` register entries of no bank.
void books_with_entries(const ScratchDir& dir, int entries) {
    ASSERT_EQ(run_headless(dir, "<Esc>q").exit_code, 0);
    records_reset();
    df_set_data_dir(dir.path.string());
    // Sixty thousand flushed additions would take minutes; these books are
    // the test's ground, not what it tests.
    df_set_sync(DF_SYNC_OFF);
    OPEN(REGISTER);
    ASSERT_EQ(err_code(), ERR_NONE) << err_text();
    // Scratch books: one change, never flushed (tens of thousands of records).
    const DfSync sync = df_sync();
    df_set_sync(DF_SYNC_OFF);
    df_begin();
    for (int i = 1; i <= entries; i++) {
        CLEAR(REGISTER);
        REG.ID_NO = dec_make(i, 0);
        REG.DATE = date_from_ymd(2026, 3, 1 + i % 28);
        fs_set(REG.PAYEE, "Payee " + std::to_string(i));
        REG.CHE_AMOUNT = dec_make(100 * i, 2);
        ADD(REGISTER);
        ASSERT_EQ(err_code(), ERR_NONE) << err_text();
    }
    df_commit();
    df_set_sync(sync);
    CLOSE(REGISTER);
    df_set_sync(DF_SYNC_NORMAL);
}

// Files made by a first run, then `lines` allocation lines of 2026, of no
// bank: income and outflow over forty accounts each.
void books_with_allocation_lines(const ScratchDir& dir, int lines) {
    ASSERT_EQ(run_headless(dir, "<Esc>q").exit_code, 0);
    records_reset();
    df_set_data_dir(dir.path.string());
    // The lines first, then every key from them at once.
    ASSERT_EQ(df_open_records_only(CATEGORY), ERR_NONE);
    const DfSync sync = df_sync();
    df_set_sync(DF_SYNC_OFF);
    df_begin();
    for (int i = 1; i <= lines; i++) {
        const bool income = i % 3 == 0;
        CLEAR(CATEGORY);
        CAT.ID_NO = dec_make(i % 99999 + 1, 0);
        CAT.DATE = date_from_ymd(2026, 1 + i % 12, 1 + i % 28);
        CAT.CHE_AMOUNT = dec_make(100 + i % 5000, 2);
        CAT.ACCT = dec_make(income ? 1 + i % 40 : 200 + i % 40, 0);
        fs_set(CAT.DEPT, income ? "INCOME" : "OUTFLOW");
        ADD(CATEGORY);
        ASSERT_EQ(err_code(), ERR_NONE) << err_text();
    }
    df_commit();
    BUILD(CATEGORY);
    ASSERT_EQ(err_code(), ERR_NONE) << err_text();
    df_set_sync(sync);
    CLOSE(CATEGORY);
}

}  // namespace

// The keys after the period window wait for the routing menu instead of
// being thrown away by the report's polls: the report reaches the disk
// file, and the menu comes back for a second route.
TEST(ScriptedRun, ShouldRouteAReportToDiskWithTheKeysTypedAtTheKeyWaits) {
    ScratchDir dir;
    books_with_entries(dir, 5);
    const RunResult r = run_headless(
        dir, std::string(TO_REGISTER_REPORT) + "<Right><Right><Enter>copy.txt<Enter><Enter><End><Enter>again.txt");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string copy = e2e::read_file(dir.file("copy.txt"));
    EXPECT_NE(copy.find("CHECK REGISTER"), std::string::npos) << copy;
    EXPECT_NE(copy.find("Payee 5"), std::string::npos) << copy;
    EXPECT_NE(copy.find("Ending Cash Balance"), std::string::npos) << copy;
    EXPECT_NE(r.screen.find("File Name: again.txt"), std::string::npos) << r.screen;
}

// A key typed while the report builds cancels it: no routing, and the
// report file ends before the totals.
TEST(ScriptedRun, ShouldCancelAReportWithAKeyTypedWhileItBuilds) {
    ScratchDir dir;
    books_with_entries(dir, 5);
    const RunResult r = run_headless(dir, std::string(TO_REGISTER_REPORT) + "<Typeahead Esc>");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.screen.find("Send report to:"), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find("Register"), std::string::npos) << "back on the reports menu\n" << r.screen;
    EXPECT_EQ(e2e::read_file(dir.file("device.prn")).find("Ending Cash Balance"), std::string::npos);
}

// A script that ends while help is open leaves the screen as it was shown:
// the help window over the menu.
TEST(ScriptedRun, ShouldWriteTheScreenWithTheHelpWindowWhenTheScriptEndsInHelp) {
    ScratchDir dir;
    const RunResult r = run_headless(dir, "<Esc><F1>");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.screen.find(" Help "), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find("Enter"), std::string::npos) << "the menu under the window\n" << r.screen;
}

TEST(CommandLine, ShouldPrintUsageAndVersionOnStandardOutput) {
    ScratchDir dir;
    const struct {
        const char* args;
        const char* says;
    } cases[] = {{"--help", "usage: cashwright"}, {"--help", "--keys FILE"}, {"--version", "cashwright "}};
    for (const auto& c : cases) {
        const std::string out = dir.file("out.txt"), err = dir.file("err.txt");
        const int rc = e2e::shell(e2e::shell_quote(CW_BINARY) + " " + c.args + " </dev/null >" + e2e::shell_quote(out) +
                                  " 2>" + e2e::shell_quote(err));
        EXPECT_EQ(rc, 0) << c.args;
        EXPECT_NE(e2e::read_file(out).find(c.says), std::string::npos) << c.args << ": " << e2e::read_file(out);
        EXPECT_EQ(e2e::read_file(err), "") << c.args;
    }
}

// ---------------------------------------------------------------- on a pty

namespace {

#define WAIT_FOR(tm, text, pane) \
    ASSERT_TRUE((tm).wait_for(text, &(pane))) << "waiting for '" << (text) << "':\n" << (pane)

// Enough entries that building the register report, and printing it,
// takes far longer than a key takes through tmux.
constexpr int LARGE_BOOKS = 60000;

// Starts the program on dir and types the way to a report of the reports
// menu (`to_item` moves the highlight from "Register"), through the printer
// reminder, up to the period window's Ctrl+Enter (Ctrl+J) for 2026.
void start_report(TmuxServer& tm, std::string& pane, const std::string& to_item = "") {
    ASSERT_TRUE(tm.start_program());
    ASSERT_TRUE(e2e::leave_bank_question(tm, &pane));
    tm.type("R");
    WAIT_FOR(tm, "Cash Flow (Consol)", pane);
    if (!to_item.empty()) tm.keys(to_item);
    tm.keys("Enter");
    WAIT_FOR(tm, "Make sure your printer is turned on !", pane);
    tm.keys("Enter");
    WAIT_FOR(tm, "Report Period:", pane);
    tm.type("Me");
    tm.keys("Enter");
    tm.type("Year");
    tm.keys("Enter");
    tm.type("010126");
    tm.keys("Enter");
    tm.type("123126");
}

// Esc closes the pull-down (waited for, or Esc q would be Alt+Q), q quits.
void quit_from_the_reports_menu(TmuxServer& tm, std::string& pane) {
    tm.keys("Escape");
    ASSERT_TRUE(tm.wait_gone("Cash Flow (Consol)", &pane)) << pane;
    tm.type("q");
    EXPECT_EQ(tm.wait_exit(&pane), 0) << pane;
}

}  // namespace

// The building window is on the terminal while the report builds (the
// screen used to reach the terminal only at key waits), and Esc typed then
// is read by the report's polls: no routing, no totals in the report file.
// The register of 99,999 entries builds in about 25 ms, less than a plain
// Esc takes to be told from the start of a key sequence (30 ms) and less
// than a loaded machine takes between two looks at the pane; the check
// distribution of 1.2 million lines takes about a second.
TEST(PtyReport, ShouldShowTheBuildingWindowAndCancelOnEscTypedWhileItBuilds) {
    ScratchDir dir;
    books_with_allocation_lines(dir, 20 * LARGE_BOOKS);
    TmuxServer tm(dir);
    std::string pane;
    start_report(tm, pane, "Down Down Down");
    tm.keys("C-j");
    WAIT_FOR(tm, "Building report ....", pane);
    EXPECT_TRUE(pane_has(pane, "(Press ESC to Cancel)")) << pane;
    tm.keys("Escape");
    ASSERT_TRUE(tm.wait_gone("Building report ....", &pane)) << pane;
    EXPECT_FALSE(pane_has(pane, "Send report to:")) << "the report was not cancelled\n" << pane;
    EXPECT_TRUE(pane_has(pane, "Cash Flow (Consol)")) << "back on the reports menu\n" << pane;
    const std::string report = e2e::read_file(dir.file("device.prn"));
    EXPECT_EQ(report.find("TOTAL CHECKS"), std::string::npos) << "the whole report was built";
    quit_from_the_reports_menu(tm, pane);
}

// Esc typed while the copies print ends the printing with "((Cancelled))"
// after the copy in hand; the printing window shows meanwhile.
TEST(PtyReport, ShouldCancelThePrintingOfNineCopiesOnEscTypedWhileTheyPrint) {
    ScratchDir dir;
    books_with_entries(dir, LARGE_BOOKS);
    TmuxServer tm(dir);
    std::string pane;
    start_report(tm, pane);
    tm.keys("C-j");
    WAIT_FOR(tm, "Send report to:", pane);
    tm.keys("Right Enter");
    WAIT_FOR(tm, "How Many Copies?", pane);
    tm.type("9");
    tm.keys("C-j");
    WAIT_FOR(tm, "Printing report ....", pane);
    tm.keys("Escape");
    ASSERT_TRUE(tm.wait_gone("Printing report ....", &pane)) << pane;
    const std::string printed = e2e::read_file(dir.file("PRINTER.TXT"));
    ASSERT_TRUE(printed.ends_with("((Cancelled))\x12\x0C\r\n"))
        << printed.substr(printed.size() > 200 ? printed.size() - 200 : 0);
    size_t copies = 0;
    for (size_t at = printed.find("CHECK REGISTER"); at != std::string::npos;
         at = printed.find("CHECK REGISTER", at + 1))
        copies++;
    const size_t pages_per_copy = (LARGE_BOOKS + 43) / 44;
    EXPECT_LT(copies, 9 * pages_per_copy) << "all nine copies were printed";
    EXPECT_FALSE(pane_has(pane, "Send report to:")) << "printing leaves the routing\n" << pane;
    quit_from_the_reports_menu(tm, pane);
}

// Shift+grey minus typed (as its fallback Alt+-) while the consolidated
// cash flow statement prints stops it: the statement never reaches the
// excess line.
TEST(PtyReport, ShouldStopTheConsolidatedCashFlowOnShiftGreyMinusTypedWhileItPrints) {
    ScratchDir dir;
    // The statement reads the lines once, front to back, then prints a
    // marker per line: on 360,000 lines it takes about a tenth of a second,
    // close to what tmux may take to deliver a key on a loaded machine, so
    // this test gives it twenty times 60,000.
    books_with_allocation_lines(dir, 20 * LARGE_BOOKS);
    TmuxServer tm(dir);
    std::string pane;
    start_report(tm, pane, "End Up Up");
    tm.keys("C-j");
    // The period window closes before the work: the screen shows it gone.
    ASSERT_TRUE(tm.wait_gone("Report Period:", &pane)) << pane;
    tm.keys("M--");
    // The statement's polls throw away every key waiting with the stop key,
    // so the menu is given keys only once the statement has ended: Down,
    // every half second, until the highlight leaves the statement.
    int polls = 0;
    ASSERT_TRUE(tm.wait_until(
        [&](const std::string& p) {
            if (!p.empty() && !pane_has(p, "Consolidated Cash Flow")) return true;
            if (polls++ % 25 == 0) tm.keys("Down");
            return false;
        },
        &pane))
        << pane;
    // Ended, so the printer file is complete.
    quit_from_the_reports_menu(tm, pane);
    const std::string printed = e2e::read_file(dir.file("PRINTER.TXT"));
    EXPECT_NE(printed.find("CASH FLOW STATEMENT"), std::string::npos);
    EXPECT_EQ(printed.find("EXCESS (DEFICIT)"), std::string::npos) << "the whole statement was printed";
}
