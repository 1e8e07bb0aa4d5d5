// The program in terminals as people have them. At 80x24 (xterm's default
// window, a tmux pane under a status line) every screen is usable, compared
// with golden screens of what the pane shows; below 80x24 keys are refused
// rather than acted upon behind the resize message. A paste goes only into
// a text field. Ctrl+Q leaves the menu bar as Ctrl+Esc does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "datafile.h"
#include "decimal.h"
#include "e2e.h"
#include "errors.h"
#include "fixstr.h"
#include "records.h"

using e2e::pane_has;
using e2e::ScratchDir;
using e2e::shell_quote;
using e2e::TmuxServer;

namespace {

// The data files with register entries of the bank the start-up question
// keeps on Esc (the default bank), enough to fill the list.
void seed_register(const ScratchDir& dir, int entries) {
    records_reset();
    df_set_data_dir(dir.path.string() + "/");
    for (DataFile* f : DATA_FILES) {
        CREATE(*f);
        ASSERT_EQ(err_code(), 0) << err_text();
    }
    CLEAR(BANKS);
    fs_set(BAN.NAME, "Main Bank");
    ADD(BANKS);
    CLEAR(CONTROL);
    fs_set(CON.BANK, "Main Bank");
    ADD(CONTROL);
    ASSERT_EQ(err_code(), 0) << err_text();
    for (int i = 1; i <= entries; i++) {
        CLEAR(REGISTER);
        REG.ID_NO = dec_make(100 + i, 0);
        REG.DATE = 46000 + i;
        fs_set(REG.PAYEE, "Payee number " + std::to_string(i));
        fs_set(REG.REFERENCE, "memo");
        fs_set(REG.BANK, "Main Bank");
        REG.CHE_AMOUNT = dec_make(1000 + i, 2);
        ADD(REGISTER);
        ASSERT_EQ(err_code(), 0) << err_text();
    }
    for (DataFile* f : DATA_FILES) CLOSE(*f);
}

// The program in UTF-8 (the golden screens hold line drawing) on a pane of
// the given rows.
bool start(TmuxServer& tm, const ScratchDir& dir, int rows) {
    tm.rows = rows;
    const std::string d = shell_quote(dir.path.string());
    return tm.start("cd " + d + " && LC_ALL=C.UTF-8 " + shell_quote(CW_BINARY) + " --data-dir " + d +
                    "; echo cashwright-exit=$?; exec cat");
}

// Today's date, which the register shows on its mode row as "MM/DD/YY"
// (" 1/05/27" before October: the month without its leading zero).
std::string without_today(std::string pane) {
    for (size_t at = pane.find("Edit Mode"); at != std::string::npos && at + 2 < pane.size(); at++) {
        if (pane[at] == '\n') break;
        // The date picture shows a one-digit month with a leading blank (" 1/04/27").
        const bool month =
            (pane[at] == ' ' || std::isdigit((unsigned char)pane[at])) && std::isdigit((unsigned char)pane[at + 1]);
        if (month && pane[at + 2] == '/' && pane.compare(at + 5, 1, "/") == 0) {
            pane.replace(at, 8, "MM/DD/YY");
            break;
        }
    }
    return pane;
}

::testing::AssertionResult pane_matches(const TmuxServer& tm, const char* until, const std::string& golden) {
    std::string pane;
    if (!tm.wait_for(until, &pane)) return ::testing::AssertionFailure() << "never showed " << until << ":\n" << pane;
    // The frame is drawn in one write, but let a slow machine finish it.
    if (!tm.wait_until([&](const std::string& p) { return e2e::screen_lines(p).size() == 24; }, &pane))
        return ::testing::AssertionFailure() << "not 24 rows:\n" << pane;
    return e2e::screen_matches(golden, without_today(pane));
}

}  // namespace

TEST(PtyTerminal, ShouldShowEveryMainScreenWholeOn80x24) {
    ScratchDir dir;
    seed_register(dir, 30);
    TmuxServer tm(dir);
    ASSERT_TRUE(start(tm, dir, 24));
    std::string pane;
    ASSERT_TRUE(tm.wait_for("Enter Acct Desc", &pane)) << pane;
    tm.keys("Escape");
    EXPECT_TRUE(pane_matches(tm, "Main Menu", "size24_main_menu.txt"));

    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("Deposits", &pane)) << pane;
    tm.keys("Enter");
    EXPECT_TRUE(pane_matches(tm, "Payee number 13", "size24_register.txt"));
    // The add form over the register, down to the key help of the bottom
    // rows, with the cursor in its first field.
    tm.keys("IC");
    EXPECT_TRUE(pane_matches(tm, "Record will be Added", "size24_check_form.txt"));
    tm.keys("Escape");
    ASSERT_TRUE(tm.wait_gone("Record will be Added", &pane)) << pane;
    tm.keys("Escape");
    ASSERT_TRUE(tm.wait_gone("Edit Mode", &pane)) << pane;
    tm.keys("Escape");
    // Apart from the next key, or the two would make Alt+R.
    ASSERT_TRUE(tm.wait_gone("\u2502 Deposits \u2502", &pane)) << pane;

    // A report's routing window, then the viewer.
    tm.keys("r");
    ASSERT_TRUE(tm.wait_for("Deposit Details", &pane)) << pane;
    tm.keys("d");
    ASSERT_TRUE(tm.wait_for("Press ENTER to Continue", &pane)) << pane;
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("Report Period", &pane)) << pane;
    tm.keys("C-j");
    EXPECT_TRUE(pane_matches(tm, "Send report to:", "size24_routing.txt"));
    tm.keys("Enter");
    EXPECT_TRUE(pane_matches(tm, "TOTAL DEPOSITS", "size24_viewer.txt"));
    tm.keys("Escape");
    ASSERT_TRUE(tm.wait_for("Send report to:", &pane)) << pane;
}

TEST(PtyTerminal, ShouldRefuseKeysWhileTheTerminalIsTooSmall) {
    ScratchDir dir;
    TmuxServer tm(dir);
    ASSERT_TRUE(start(tm, dir, 24));
    std::string pane;
    ASSERT_TRUE(e2e::leave_bank_question(tm, &pane));

    e2e::shell(tm.tmux("resize-window -t 0 -x 80 -y 23"));
    ASSERT_TRUE(tm.wait_for("resize to 80x25 (now 80x23)", &pane)) << pane;
    // Blind, these would open Maint's Payee List and its add form.
    tm.keys("m");
    tm.keys("Enter");
    tm.keys("IC");
    tm.type("Ghost payee");
    tm.keys("C-j");
    e2e::shell(tm.tmux("resize-window -t 0 -x 80 -y 24"));
    ASSERT_TRUE(tm.wait_for("Main Menu", &pane)) << pane;
    EXPECT_FALSE(pane_has(pane, "Payee List")) << pane;
    EXPECT_FALSE(pane_has(pane, "Ghost")) << pane;
    // The keys were dropped, not kept for later: the bar still takes keys.
    tm.keys("u");
    EXPECT_TRUE(tm.wait_for("Select Acct", &pane)) << pane;
}

TEST(PtyTerminal, ShouldTypeAPasteOnlyIntoATextField) {
    ScratchDir dir;
    TmuxServer tm(dir);
    ASSERT_TRUE(start(tm, dir, 25));
    std::string pane;
    ASSERT_TRUE(e2e::leave_bank_question(tm, &pane));
    auto paste = [&](const std::string& text) {
        e2e::shell(tm.tmux("set-buffer -b p " + shell_quote(text)));
        e2e::shell(tm.tmux("paste-buffer -p -b p -t 0"));
    };
    // On the bar "quit" would choose Quit; "r" alone would open Reports.
    paste("quit");
    paste("r");
    tm.keys("u");  // a typed key after the pastes is acted upon
    ASSERT_TRUE(tm.wait_for("Select Acct", &pane)) << "the paste ended the program or ate the key:\n" << pane;
    EXPECT_FALSE(pane_has(pane, "cashwright-exit=")) << pane;
    EXPECT_FALSE(pane_has(pane, "Deposit Details")) << "the paste opened Reports:\n" << pane;
    tm.keys("Escape");
    ASSERT_TRUE(tm.wait_gone("Select Acct", &pane)) << pane;

    // Into the name field of a new payee it is typed as it stands.
    tm.keys("m");
    ASSERT_TRUE(tm.wait_for("Payee List", &pane)) << pane;
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("Record will be Added", &pane)) << pane;
    paste("Acme Gas");
    EXPECT_TRUE(tm.wait_for("Acme Gas", &pane)) << pane;
}

TEST(PtyTerminal, ShouldLeaveTheMenuBarWithCtrlQ) {
    ScratchDir dir;
    TmuxServer tm(dir);
    ASSERT_TRUE(start(tm, dir, 25));
    std::string pane;
    ASSERT_TRUE(e2e::leave_bank_question(tm, &pane));
    tm.keys("C-q");
    EXPECT_EQ(tm.wait_exit(&pane), 0) << pane;
}

TEST(PtyTerminal, ShouldRefuseADumbTerminalWithOneLineAndExitTwo) {
    ScratchDir dir;
    for (const char* term : {"TERM=dumb", "-u TERM"}) {
        const std::string out = dir.file("out"), err = dir.file("err");
        const int rc = e2e::shell("cd " + shell_quote(dir.path.string()) + " && env " + term + " " +
                                  shell_quote(CW_BINARY) + " --data-dir " + shell_quote(dir.path.string()) +
                                  " </dev/null >" + shell_quote(out) + " 2>" + shell_quote(err));
        const std::string text = e2e::read_file(err);
        EXPECT_EQ(rc, 2) << term << ": " << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << term << ": " << text;
        EXPECT_NE(text.find("TERM"), std::string::npos) << text;
        EXPECT_EQ(e2e::read_file(out), "") << term << ": something was sent to the terminal";
    }
}
