// The main menu driven by key scripts through the built program: which
// screen the user is left on after each walk through the bar and its
// pull-downs. Every script starts with Esc, which leaves the bank question
// with the default bank.
#include <gtest/gtest.h>

#include <string>

#include "datafile.h"
#include "e2e.h"
#include "errors.h"
#include "fixstr.h"
#include "record_builders.h"
#include "records.h"

using e2e::run_headless;
using e2e::RunResult;
using e2e::ScratchDir;

namespace {

// Books with one bank account, the default that Esc at the bank question keeps.
void seed_default_bank(const ScratchDir& dir, const std::string& bank) {
    records_reset();
    df_set_data_dir(dir.path.string() + "/");
    for (DataFile* f : DATA_FILES) {
        CREATE(*f);
        ASSERT_EQ(err_code(), 0) << err_text();
    }
    add_bank(bank);
    add_defaults({.bank = bank});
    for (DataFile* f : DATA_FILES) CLOSE(*f);
}

}  // namespace

TEST(MainMenu, ShouldLeaveTheExpectedScreenAfterEachKeyWalk) {
    struct Case {
        const char* keys;
        const char* golden;
    };
    const Case cases[] = {
        {"<Esc>", "menu_bar_enter.txt"},
        // Esc on the bar changes nothing; the bar keeps waiting.
        {"<Esc><Esc><Esc>", "menu_bar_enter.txt"},
        {"<Esc><Right>", "menu_bar_reports.txt"},
        // The highlight wraps round the bar both ways.
        {"<Esc><Left>", "menu_bar_quit.txt"},
        {"<Esc><Left><Right><Right>", "menu_bar_reports.txt"},
        {"<Esc><End>", "menu_bar_quit.txt"},
        // Enter, Down and a letter choose.
        {"<Esc><Enter>", "pull_enter_checks.txt"},
        {"<Esc><Down>", "pull_enter_checks.txt"},
        {"<Esc>e", "pull_enter_checks.txt"},
        {"<Esc>R", "pull_reports_register.txt"},
        {"<Esc>m", "pull_maint_payee_list.txt"},
        {"<Esc>u", "pull_utilities_select_acct.txt"},
        // Right and Left go to the next pull-down, round the four of them.
        {"<Esc><Enter><Right>", "pull_reports_register.txt"},
        {"<Esc>u<Right>", "pull_enter_checks.txt"},
        {"<Esc><Enter><Left>", "pull_utilities_select_acct.txt"},
        {"<Esc>m<Left><Left><Left>", "pull_utilities_select_acct.txt"},
        // Esc closes the pull-down; the bar stays on its item.
        {"<Esc>r<Esc>", "menu_bar_reports.txt"},
        {"<Esc>u<Right><Left><Esc>", "menu_bar_utilities.txt"},
        // Moving inside a pull-down; End and Home; Up at the top stays.
        {"<Esc>u<End><Up><Up><Up>", "pull_utilities_defaults.txt"},
        {"<Esc>u<Down><Down><Down>", "pull_utilities_defaults.txt"},
        {"<Esc>u<End><Home>", "pull_utilities_select_acct.txt"},
        {"<Esc>r<Up>", "pull_reports_register.txt"},
        // A report runs through its reminder, "Print Report" and routing
        // windows and leaves the pull-down open on its item.
        {"<Esc>rd<Enter><Esc><Esc>", "pull_reports_deposit_details.txt"},
        // An empty register opens its add form at once; leaving the form
        // with Esc leaves the register too, back to the pull-down.
        {"<Esc><Enter><Enter><Esc>", "pull_enter_checks.txt"},
        // Items of the lists run their procedure; when it returns the
        // pull-down is still open on the same item.
        {"<Esc>m<Enter><Esc>", "pull_maint_payee_list.txt"},
        {"<Esc>mc<Esc>", "pull_maint_chart.txt"},
        {"<Esc>m<End><Enter><Esc>", "pull_maint_bank_list.txt"},
        {"<Esc>u<Enter><Esc>", "pull_utilities_select_acct.txt"},
        {"<Esc>ud<Esc>", "pull_utilities_defaults.txt"},
        // A letter no item begins with changes nothing.
        {"<Esc>ux", "pull_utilities_select_acct.txt"},
        {"<Esc>z", "menu_bar_enter.txt"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const RunResult r = run_headless(dir, c.keys);
        EXPECT_EQ(r.exit_code, 0) << "keys " << c.keys << "\n" << r.err;
        EXPECT_TRUE(e2e::screen_matches(c.golden, r.screen)) << "keys " << c.keys;
    }
}

TEST(MainMenu, ShouldOpenEachRegisterFromEnterWithItsOwnForm) {
    struct Case {
        const char* keys;
        const char* mode;
        const char* form;
    };
    const Case cases[] = {
        {"<Esc><Enter><Enter>", "Edit Mode: Check", "C H E C K"},
        {"<Esc><Enter>d", "Edit Mode: Deposit", "Other Cash Form"},
    };
    ScratchDir dir;
    seed_default_bank(dir, "Main Bank");
    for (const Case& c : cases) {
        const RunResult r = run_headless(dir, c.keys);
        EXPECT_EQ(r.exit_code, 0) << "keys " << c.keys << "\n" << r.err;
        EXPECT_NE(r.screen.find(c.mode), std::string::npos) << "keys " << c.keys << "\n" << r.screen;
        EXPECT_NE(r.screen.find(c.form), std::string::npos) << "keys " << c.keys << "\n" << r.screen;
    }
}

// With no bank chosen the add form of an empty register is not opened to
// take a whole entry it would refuse at the end: it says so at once.
TEST(MainMenu, ShouldSayNoBankIsChosenInsteadOfOpeningTheForm) {
    ScratchDir dir;
    for (const char* keys : {"<Esc><Enter><Enter>", "<Esc><Enter>d"}) {
        const RunResult r = run_headless(dir, keys);
        EXPECT_EQ(r.exit_code, 0) << "keys " << keys << "\n" << r.err;
        EXPECT_NE(r.screen.find("Select a bank account first"), std::string::npos) << keys << "\n" << r.screen;
        EXPECT_EQ(r.screen.find("I.D No."), std::string::npos) << "the form opened: " << keys << "\n" << r.screen;
        // Enter puts the register's pull-down back.
        const RunResult after = run_headless(dir, std::string(keys) + "<Enter>");
        EXPECT_EQ(after.screen.find("Select a bank account first"), std::string::npos) << keys << "\n" << after.screen;
        EXPECT_NE(after.screen.find("\u2502 Deposits \u2502"), std::string::npos) << keys << "\n" << after.screen;
    }
}

TEST(MainMenu, ShouldOpenTheReconciliationFromUtilities) {
    ScratchDir dir;
    for (const char* keys : {"<Esc>ur", "<Esc>u<Down><Enter>"}) {
        const RunResult r = run_headless(dir, keys);
        EXPECT_EQ(r.exit_code, 0) << "keys " << keys << "\n" << r.err;
        EXPECT_NE(r.screen.find("Bank Reconciliation"), std::string::npos) << "keys " << keys << "\n" << r.screen;
        EXPECT_NE(r.screen.find("Adjusted Book Balance  $"), std::string::npos) << "keys " << keys << "\n" << r.screen;
    }
}

TEST(MainMenu, ShouldEndTheProgramOnQuitAndCtrlEscOnly) {
    struct Case {
        const char* keys;
        bool quits;
    };
    // Each script goes on into the Utilities pull-down, so a program that
    // did not end is left showing it.
    const Case cases[] = {
        {"<Esc>q", true},
        {"<Esc>Q", true},
        {"<Esc><Left><Enter>", true},
        {"<Esc><Ctrl+Esc>", true},
        {"<Esc><Right><Right><Ctrl+Esc>", true},
        {"<Esc>r<Esc><Ctrl+Esc>", true},
        // Left from the first pull-down goes to Utilities, never to Quit.
        {"<Esc><Enter><Left><Esc>", false},
        {"<Esc>u<Right><Esc>", false},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const RunResult r = run_headless(dir, std::string(c.keys) + "u");
        EXPECT_EQ(r.exit_code, 0) << "keys " << c.keys << "\n" << r.err;
        const bool shows_utilities = r.screen.find("Select Acct") != std::string::npos;
        EXPECT_EQ(shows_utilities, !c.quits) << "keys " << c.keys << "\n" << r.screen;
    }
}

TEST(MainMenu, ShouldReachThePayeeListFromMaintAndKeepWhatIsAddedThere) {
    ScratchDir dir;
    // Add one payee from Maint, leave the form, the list and the pull-down,
    // then quit from the bar.
    const RunResult r =
        run_headless(dir, "<Esc>m<Enter>Acme Gas<Enter>1 Main St<Enter>Springfield<Enter><Esc><Esc><Esc>q");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.screen.find("Main Menu"), std::string::npos) << "the program did not end on Quit:\n" << r.screen;

    records_reset();
    df_set_data_dir(dir.path.string());
    OPEN(PAYEE);
    ASSERT_EQ(err_code(), ERR_NONE) << err_text();
    ASSERT_EQ(RECORDS(PAYEE), 1);
    SET(PAY_COMBO_KEY);
    NEXT(PAYEE);
    ASSERT_EQ(err_code(), ERR_NONE) << err_text();
    EXPECT_EQ(fs_get(PAY.NAME), "Acme Gas");
    EXPECT_EQ(fs_get(PAY.ADDRESS), "1 Main St");
    EXPECT_EQ(fs_get(PAY.CSZ), "Springfield");
    CLOSE(PAYEE);
}

// Check printing, payee history and tax information from "Reports": each
// runs from its printer reminder to its printed or routed output.
TEST(MainMenu, ShouldPrintChecksAndBuildThePayeeAndTaxReportsFromReports) {
    const std::string to_checks = "<Esc>r<Down><Down><Down><Down><Enter>";
    const std::string to_payees = "<Esc>r<Down><Down><Down><Down><Down><Down><Down><Enter>";
    const std::string to_tax = "<Esc>r<End><Enter>";
    {
        ScratchDir dir;
        const RunResult r = run_headless(dir, to_checks + "<Enter><Enter>");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(r.screen.find("PRINT CHECKS"), std::string::npos) << r.screen;
        EXPECT_NE(r.screen.find("F2 Key to View List"), std::string::npos) << r.screen;
    }
    {
        // Esc on the range window prints the range as it stands, 0 to 0 at
        // first: no check, which is said, and nothing reaches the printer.
        ScratchDir dir;
        const RunResult said = run_headless(dir, to_checks + "<Enter><Enter><Esc>");
        EXPECT_NE(said.screen.find("No checks in range"), std::string::npos) << said.screen;
        const RunResult r = run_headless(dir, to_checks + "<Enter><Enter><Esc><Enter>");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_TRUE(e2e::screen_matches("pull_reports_checks.txt", r.screen));
        EXPECT_FALSE(std::filesystem::exists(dir.file("PRINTER.TXT")));
    }
    const struct {
        std::string keys;
        const char* title;
    } routed[] = {{to_payees, "PAYEE HISTORY"}, {to_tax, "TAX RETURN INFORMATION"}};
    for (const auto& c : routed) {
        ScratchDir dir;
        const RunResult r = run_headless(dir, c.keys + "<Enter><Esc>");
        EXPECT_EQ(r.exit_code, 0) << c.title << "\n" << r.err;
        EXPECT_NE(r.screen.find("Send report to:"), std::string::npos) << c.title << "\n" << r.screen;
        EXPECT_NE(e2e::read_file(dir.file("device.prn")).find(c.title), std::string::npos) << c.title;
    }
}
