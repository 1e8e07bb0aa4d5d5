// The program as a person uses it: tmux runs the built program in an 80x25
// pane on a scratch data directory, the test types through send-keys and
// waits for each screen before typing on; when the program has ended, the
// data files are read back through the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dates.h"
#include "datafile.h"
#include "decimal.h"
#include "e2e.h"
#include "errors.h"
#include "fixstr.h"
#include "records.h"

namespace fs = std::filesystem;
using e2e::pane_cells;
using e2e::pane_has;
using e2e::ScratchDir;
using e2e::TmuxServer;

namespace {

// ---- Reading the files back, the program having ended ----

// Opens f of dir through the engine and checks its key files against its
// records. False (a failure recorded) when it does not open.
bool open_checked(const ScratchDir& dir, DataFile& f) {
    records_reset();
    df_set_data_dir(dir.path.string());
    OPEN(f);
    if (err_code() != ERR_NONE) {
        ADD_FAILURE() << df_data_dir() << ": " << err_text();
        return false;
    }
    KfProblems problems;
    EXPECT_TRUE(df_check_keys(f, &problems)) << ::testing::PrintToString(problems);
    return true;
}

// Every record of f in the order of k, each as describe() makes it of the
// record buffer.
template <class Describe>
std::vector<std::string> read_by_key(const ScratchDir& dir, DataFile& f, const Key& k, Describe describe) {
    std::vector<std::string> rows;
    if (!open_checked(dir, f)) return rows;
    SET(k);
    for (;;) {
        NEXT(f);
        if (err_code() != ERR_NONE) break;
        rows.push_back(describe());
    }
    EXPECT_EQ((int)rows.size(), RECORDS(f)) << "the key does not reach every record";
    CLOSE(f);
    return rows;
}

std::vector<std::string> payees(const ScratchDir& dir) {
    return read_by_key(dir, PAYEE, PAY_COMBO_KEY,
                       [] { return fs_get(PAY.NAME) + "|" + fs_get(PAY.ADDRESS) + "|" + fs_get(PAY.CSZ); });
}

std::vector<std::string> accounts(const ScratchDir& dir, const Key& k) {
    return read_by_key(dir, ACCOUNTS, k, [] { return fs_get(ACC.NAME) + "|" + dec_to_text(ACC.ACCT); });
}

std::vector<std::string> banks(const ScratchDir& dir) {
    return read_by_key(dir, BANKS, BAN_NAME_KEY, [] { return fs_get(BAN.NAME); });
}

// The bank untrimmed, in brackets: its centring is part of what is kept.
std::vector<std::string> balances(const ScratchDir& dir) {
    return read_by_key(dir, BEG_BAL, BEG_BANK_KEY,
                       [] { return "[" + std::string(fs_view(BEG.BANK)) + "]|" + dec_to_text(BEG.BEG_BAL); });
}

std::string centred(const std::string& text, int width) { return "[" + str_pad(str_center(text, width), width) + "]"; }

// ---- Driving the program ----

// Waits for the next screen; on time-out the test stops with the pane.
#define WAIT_FOR(tm, text, pane) \
    ASSERT_TRUE((tm).wait_for(text, &(pane))) << "waiting for '" << (text) << "':\n" << (pane)
#define WAIT_GONE(tm, text, pane) \
    ASSERT_TRUE((tm).wait_gone(text, &(pane))) << "waiting for '" << (text) << "' to go:\n" << (pane)
#define WAIT_UNTIL(tm, what, cond, pane) \
    ASSERT_TRUE((tm).wait_until([&](const std::string& p) { return (cond); }, &(pane))) << what << ":\n" << (pane)

constexpr const char* BANK_QUESTION = "Enter Acct Desc";
constexpr const char* BAR_HELP_MAINT = " Maintain Payee List, Chart of Accounts, and Bank List";
constexpr const char* BAR_HELP_UTILITIES = " Reconcile, Setup Cash Balance, Select Bank, and Set Defaults";

// Starts the program and leaves the bank question with Esc (the default
// bank); returns on the menu bar.
void start_on_the_bar(TmuxServer& tm, std::string& pane) {
    ASSERT_TRUE(tm.start_program());
    ASSERT_TRUE(e2e::leave_bank_question(tm, &pane));
}

// From a list of the Maint pull-down: Esc closes the list, Esc the
// pull-down, "q" quits from the bar; the program's exit code.
void quit_from_maint_list(const TmuxServer& tm, const std::string& list_footer, std::string& pane) {
    tm.keys("Escape");
    WAIT_GONE(tm, list_footer, pane);
    tm.keys("Escape");
    WAIT_FOR(tm, BAR_HELP_MAINT, pane);
    tm.keys("q");
    EXPECT_EQ(tm.wait_exit(&pane), 0) << pane;
}

// Types the fields of a form: each value followed by Enter to the next.
void fill(const TmuxServer& tm, const std::vector<std::string>& values) {
    for (const std::string& v : values) {
        tm.type(v);
        tm.keys("Enter");
    }
}

// ---- The payee list: window at row 8, column 4; entries three rows each
// from window row 5, names at window column 5.
constexpr const char* PAYEE_FORM = "Update Payee List";
constexpr const char* PAYEE_FOOTER = "Ins = Add    Enter = Edit";
constexpr int PAYEE_ROW1 = 8 + 5 - 1;
constexpr int PAYEE_COL = 4 + 5 - 1;

// The three rows of payee list entry n (1 to 3) as "name|address|csz",
// blanks trimmed.
std::string payee_entry(const std::string& pane, int n) {
    const int row = PAYEE_ROW1 + 3 * (n - 1);
    std::string s;
    for (int r = 0; r < 3; r++) s += (r ? "|" : "") + str_trim_right(pane_cells(pane, row + r, PAYEE_COL, 25));
    return s;
}

// A list at a fixed place is back (its form closed) and shows these
// entries in order on its page of `page` rows; rows past them read `blank`.
bool fixed_list_shows(const std::string& pane, const char* form, const char* footer, int page,
                      std::string (*entry)(const std::string&, int), const char* blank,
                      const std::vector<std::string>& entries) {
    if (pane_has(pane, form) || !pane_has(pane, footer)) return false;
    for (int n = 1; n <= page; n++) {
        const std::string want = n <= (int)entries.size() ? entries[(size_t)n - 1] : blank;
        if (entry(pane, n) != want) return false;
    }
    return true;
}

bool payee_list_shows(const std::string& pane, const std::vector<std::string>& entries) {
    return fixed_list_shows(pane, PAYEE_FORM, PAYEE_FOOTER, 3, payee_entry, "||", entries);
}

// ---- The chart of accounts: window at row 8, column 3; entries one row
// each from window row 5: name at window column 4, number at column 31.
constexpr const char* CHART_FORM = "Update Chart of Accounts";
constexpr const char* CHART_FOOTER = "Ins = Add        Enter = Edit";
constexpr int CHART_ROW1 = 8 + 5 - 1;

std::string chart_entry(const std::string& pane, int n) {
    const int row = CHART_ROW1 + n - 1;
    return str_trim_right(pane_cells(pane, row, 3 + 4 - 1, 25)) + "|" + str_trim(pane_cells(pane, row, 3 + 31 - 1, 3));
}

bool chart_shows(const std::string& pane, const std::vector<std::string>& entries) {
    return fixed_list_shows(pane, CHART_FORM, CHART_FOOTER, 8, chart_entry, "|", entries);
}

// ---- The bank list opens next to the menu item: no fixed position. Its
// entries are the rows between the title and the separator.
constexpr const char* BANK_FORM = "Update Bank Accounts";
constexpr const char* BANK_FOOTER = "Ins=Add Enter=Edit";

std::vector<std::string> bank_list_entries(const std::string& pane) {
    std::vector<std::string> rows = e2e::screen_lines(pane);
    std::vector<std::string> entries;
    size_t r = 0;
    while (r < rows.size() && !pane_has(rows[r], "List of Accounts")) r++;
    if (r == rows.size()) return entries;
    const size_t title_at = rows[r].find("List of Accounts");
    // The title is at window column 6, the descriptions at column 4.
    int title_col = 1;
    for (size_t i = 0; i < title_at; i++)
        if ((static_cast<unsigned char>(rows[r][i]) & 0xC0) != 0x80) title_col++;
    for (int k = 0; k < 8; k++) {
        const std::string text = str_trim_right(pane_cells(pane, (int)r + 1 + 2 + k, title_col - 2, 20));
        if (!text.empty()) entries.push_back(text);
    }
    return entries;
}

bool bank_list_shows(const std::string& pane, const std::vector<std::string>& entries) {
    return !pane_has(pane, BANK_FORM) && pane_has(pane, BANK_FOOTER) && bank_list_entries(pane) == entries;
}

}  // namespace

TEST(PtyStartup, ShouldCreateEveryFileAskForTheBankAndShowTheMenuOnAFirstRun) {
    ScratchDir dir;
    TmuxServer tm(dir);
    ASSERT_TRUE(tm.start_program());
    std::string pane;
    WAIT_FOR(tm, BANK_QUESTION, pane);
    // Every file is open before the question is asked.
    for (const auto& set : {e2e::DATA_FILE_SET, e2e::KEY_FILE_SET})
        for (const std::string& name : set) EXPECT_TRUE(fs::exists(dir.path / name)) << name << " was not created";
    EXPECT_TRUE(pane_has(pane, "F2 Key = List")) << pane;

    // F2 lists the banks; the file is empty, so the add form opens at once.
    tm.keys("F2");
    WAIT_FOR(tm, BANK_FORM, pane);
    EXPECT_TRUE(pane_has(pane, "Record will be Added")) << pane;
    fill(tm, {"First Bank"});
    WAIT_UNTIL(tm, "the new bank in the list", bank_list_shows(p, {"First Bank"}), pane);
    // Enter picks it: the list closes, the question shows the pick.
    tm.keys("Enter");
    WAIT_UNTIL(tm, "the pick on the bank question",
               !pane_has(p, BANK_FOOTER) && pane_has(p, BANK_QUESTION) && pane_has(p, "First Bank"), pane);
    tm.keys("Enter");
    WAIT_FOR(tm, "Main Menu", pane);
    EXPECT_TRUE(pane_has(pane, "CASHWRIGHT (Version 2.06)")) << pane;
    EXPECT_TRUE(pane_has(pane, " Enter Checks and Deposits in the Register")) << pane;
    EXPECT_FALSE(pane_has(pane, BANK_QUESTION)) << pane;

    // Ctrl+Esc on the bar, typed as Esc Esc, ends the program.
    tm.keys("Escape Escape");
    EXPECT_EQ(tm.wait_exit(&pane), 0) << pane;
    EXPECT_EQ(banks(dir), (std::vector<std::string>{"First Bank"}));
    // The files and the record of a run that ended in good order.
    EXPECT_TRUE(fs::exists(dir.path / DF_CLEAN_NAME));
    int n_files = 0;
    for (const auto& e : fs::directory_iterator(dir.path)) n_files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(n_files, (int)(e2e::DATA_FILE_SET.size() + e2e::KEY_FILE_SET.size() + 1))
        << "stray files in " << dir.path;
}

TEST(PtyPayeeList, ShouldAddChangeAndDeletePayeesAndKeepThemInPayeeDat) {
    ScratchDir dir;
    TmuxServer tm(dir);
    std::string pane;
    start_on_the_bar(tm, pane);
    tm.keys("m");
    WAIT_FOR(tm, "  Maintain (Add, Edit, Delete) Payee List", pane);
    // An empty file: the list opens straight into the add form.
    tm.keys("Enter");
    WAIT_FOR(tm, PAYEE_FORM, pane);
    EXPECT_TRUE(pane_has(pane, "Record will be Added")) << pane;
    fill(tm, {"Zeta Water", "9 Elm St", "Shelbyville"});
    WAIT_UNTIL(tm, "the first payee", payee_list_shows(p, {"Zeta Water|9 Elm St|Shelbyville"}), pane);

    // Ins adds; Ctrl+Enter (Ctrl+J) accepts the form from any field.
    tm.keys("IC");
    WAIT_FOR(tm, PAYEE_FORM, pane);
    tm.type("Acme Gas");
    tm.keys("Enter");
    tm.type("1 Main St");
    tm.keys("C-j");
    WAIT_UNTIL(tm, "two payees in name order",
               payee_list_shows(p, {"Acme Gas|1 Main St|", "Zeta Water|9 Elm St|Shelbyville"}), pane);
    tm.keys("IC");
    WAIT_FOR(tm, PAYEE_FORM, pane);
    fill(tm, {"Beta Phone", "2 Oak Ave", "Capital City"});
    WAIT_UNTIL(tm, "three payees",
               payee_list_shows(
                   p, {"Acme Gas|1 Main St|", "Beta Phone|2 Oak Ave|Capital City", "Zeta Water|9 Elm St|Shelbyville"}),
               pane);

    // The bar is on the entry just added: Enter opens it for a change.
    tm.keys("Enter");
    WAIT_FOR(tm, "Record will be Changed", pane);
    EXPECT_TRUE(pane_has(pane, "Name   :Beta Phone")) << pane;
    tm.keys("Enter C-Home");
    tm.type("22 Oak Ave");
    tm.keys("C-j");
    WAIT_UNTIL(tm, "the changed address",
               payee_list_shows(
                   p, {"Acme Gas|1 Main St|", "Beta Phone|22 Oak Ave|Capital City", "Zeta Water|9 Elm St|Shelbyville"}),
               pane);

    // Del on the entry below asks for Enter before it deletes.
    tm.keys("Down DC");
    WAIT_FOR(tm, "Press Enter to Delete", pane);
    EXPECT_TRUE(pane_has(pane, "Name   :Zeta Water")) << pane;
    tm.keys("Enter");
    WAIT_UNTIL(tm, "the list without the deleted payee",
               payee_list_shows(p, {"Acme Gas|1 Main St|", "Beta Phone|22 Oak Ave|Capital City"}), pane);

    // A second payee of the same name is kept and listed in address order.
    tm.keys("IC");
    WAIT_FOR(tm, PAYEE_FORM, pane);
    fill(tm, {"acme gas", "0 First St", "Springfield"});
    WAIT_UNTIL(tm, "both payees of the same name",
               payee_list_shows(
                   p, {"acme gas|0 First St|Springfield", "Acme Gas|1 Main St|", "Beta Phone|22 Oak Ave|Capital City"}),
               pane);
    quit_from_maint_list(tm, PAYEE_FOOTER, pane);

    EXPECT_EQ(payees(dir), (std::vector<std::string>{"acme gas|0 First St|Springfield", "Acme Gas|1 Main St|",
                                                     "Beta Phone|22 Oak Ave|Capital City"}));
}

TEST(PtyChart, ShouldRefuseDuplicateAccountsAndKeepAddsChangesAndDeletes) {
    ScratchDir dir;
    TmuxServer tm(dir);
    std::string pane;
    start_on_the_bar(tm, pane);
    tm.keys("m");
    WAIT_FOR(tm, "  Maintain (Add, Edit, Delete) Payee List", pane);
    tm.keys("c");
    WAIT_FOR(tm, CHART_FORM, pane);
    fill(tm, {"Rent", "500"});
    WAIT_UNTIL(tm, "the first account", chart_shows(p, {"Rent|500"}), pane);
    tm.keys("IC");
    WAIT_FOR(tm, CHART_FORM, pane);
    fill(tm, {"Sales", "100"});
    WAIT_UNTIL(tm, "two accounts in name order", chart_shows(p, {"Rent|500", "Sales|100"}), pane);

    // The name of another account in other letters: refused on the name.
    tm.keys("IC");
    WAIT_FOR(tm, CHART_FORM, pane);
    fill(tm, {"RENT"});
    WAIT_FOR(tm, "Creates Duplicate", pane);
    // Abandon (Shift+grey minus, typed as Alt+-) leaves without writing.
    tm.keys("M--");
    WAIT_UNTIL(tm, "the list unchanged after a refused name", chart_shows(p, {"Rent|500", "Sales|100"}), pane);

    // The number of another account: refused on the number; a free number
    // then saves the account.
    tm.keys("IC");
    WAIT_FOR(tm, CHART_FORM, pane);
    fill(tm, {"Utilities", "500"});
    WAIT_FOR(tm, "Creates Duplicate", pane);
    tm.keys("C-Home");
    fill(tm, {"510"});
    WAIT_UNTIL(tm, "the third account", chart_shows(p, {"Rent|500", "Sales|100", "Utilities|510"}), pane);

    // Changing an account: another account's name or number is refused
    // there too; its own name in other letters is no duplicate. The record
    // rewritten is the one being changed, not the one the test read.
    tm.keys("Up Up Enter");
    WAIT_FOR(tm, "Record will be Changed", pane);
    EXPECT_TRUE(pane_has(pane, "Name:Rent")) << pane;
    tm.keys("C-Home");
    fill(tm, {"sales"});
    WAIT_FOR(tm, "Creates Duplicate", pane);
    tm.keys("C-Home");
    fill(tm, {"RENT"});
    WAIT_GONE(tm, "Creates Duplicate", pane);
    tm.keys("C-Home");
    fill(tm, {"510"});
    WAIT_FOR(tm, "Creates Duplicate", pane);
    tm.keys("C-Home");
    tm.type("520");
    tm.keys("C-j");
    WAIT_UNTIL(tm, "the changed account", chart_shows(p, {"RENT|520", "Sales|100", "Utilities|510"}), pane);

    tm.keys("Down DC");
    WAIT_FOR(tm, "Press Enter to Delete", pane);
    EXPECT_TRUE(pane_has(pane, "Name:Sales")) << pane;
    tm.keys("Enter");
    WAIT_UNTIL(tm, "the list without the deleted account", chart_shows(p, {"RENT|520", "Utilities|510"}), pane);
    quit_from_maint_list(tm, CHART_FOOTER, pane);

    EXPECT_EQ(accounts(dir, ACC_NAME_KEY), (std::vector<std::string>{"RENT|520", "Utilities|510"}));
    EXPECT_EQ(accounts(dir, ACC_ACCT_KEY), (std::vector<std::string>{"Utilities|510", "RENT|520"}));
}

TEST(PtyBankList, ShouldAddChangeAndDeleteBanksAndKeepThemInBanksDat) {
    ScratchDir dir;
    TmuxServer tm(dir);
    std::string pane;
    start_on_the_bar(tm, pane);
    tm.keys("m");
    WAIT_FOR(tm, "  Maintain (Add, Edit, Delete) Payee List", pane);
    tm.keys("b");
    WAIT_FOR(tm, BANK_FORM, pane);
    fill(tm, {"Second Bank"});
    WAIT_UNTIL(tm, "the first bank", bank_list_shows(p, {"Second Bank"}), pane);
    // Two banks of the same description are both kept.
    for (int i = 0; i < 2; i++) {
        tm.keys("IC");
        WAIT_FOR(tm, BANK_FORM, pane);
        fill(tm, {"First Bank"});
        WAIT_UNTIL(tm, "the added bank", !pane_has(p, BANK_FORM) && bank_list_entries(p).size() == (size_t)i + 2, pane);
    }
    EXPECT_EQ(bank_list_entries(pane), (std::vector<std::string>{"First Bank", "First Bank", "Second Bank"}));

    // The bar is on the second "First Bank": rename it.
    tm.keys("Enter");
    WAIT_FOR(tm, "Record will be Changed", pane);
    tm.keys("C-Home");
    fill(tm, {"Third Bank"});
    WAIT_UNTIL(tm, "the renamed bank", bank_list_shows(p, {"First Bank", "Second Bank", "Third Bank"}), pane);
    tm.keys("Up DC");
    WAIT_FOR(tm, "Press Enter to Delete", pane);
    EXPECT_TRUE(pane_has(pane, "Desc:Second Bank")) << pane;
    tm.keys("Enter");
    WAIT_UNTIL(tm, "the list without the deleted bank", bank_list_shows(p, {"First Bank", "Third Bank"}), pane);
    quit_from_maint_list(tm, BANK_FOOTER, pane);

    EXPECT_EQ(banks(dir), (std::vector<std::string>{"First Bank", "Third Bank"}));
}

TEST(PtyStartup, ShouldRebuildADeletedKeyFileAtTheNextStartAndKeepTheData) {
    ScratchDir dir;
    TmuxServer tm(dir);
    std::string pane;
    start_on_the_bar(tm, pane);
    tm.keys("m");
    WAIT_FOR(tm, "  Maintain (Add, Edit, Delete) Payee List", pane);
    tm.keys("Enter");
    WAIT_FOR(tm, PAYEE_FORM, pane);
    fill(tm, {"Zeta Water", "9 Elm St", "Shelbyville"});
    WAIT_UNTIL(tm, "the first payee", payee_list_shows(p, {"Zeta Water|9 Elm St|Shelbyville"}), pane);
    tm.keys("IC");
    WAIT_FOR(tm, PAYEE_FORM, pane);
    fill(tm, {"Acme Gas", "1 Main St", "Springfield"});
    WAIT_UNTIL(tm, "two payees",
               payee_list_shows(p, {"Acme Gas|1 Main St|Springfield", "Zeta Water|9 Elm St|Shelbyville"}), pane);
    quit_from_maint_list(tm, PAYEE_FOOTER, pane);
    ASSERT_TRUE(fs::remove(dir.path / "PAYEE.K01"));
    start_on_the_bar(tm, pane);
    EXPECT_TRUE(fs::exists(dir.path / "PAYEE.K01"));
    EXPECT_FALSE(fs::exists(dir.path / "PAYEE.KTP")) << "the rebuild's run file was left behind";
    // The list reads through the rebuilt key: both payees, in name order.
    tm.keys("m");
    WAIT_FOR(tm, "  Maintain (Add, Edit, Delete) Payee List", pane);
    tm.keys("Enter");
    WAIT_UNTIL(tm, "the payees through the rebuilt key",
               payee_list_shows(p, {"Acme Gas|1 Main St|Springfield", "Zeta Water|9 Elm St|Shelbyville"}), pane);
    quit_from_maint_list(tm, PAYEE_FOOTER, pane);

    const std::string check = e2e::shell_quote(CW_BINARY) + " --check --data-dir " +
                              e2e::shell_quote(dir.path.string()) + " >/dev/null 2>&1 </dev/null";
    EXPECT_EQ(e2e::shell(check), 0) << check;
    EXPECT_EQ(payees(dir),
              (std::vector<std::string>{"Acme Gas|1 Main St|Springfield", "Zeta Water|9 Elm St|Shelbyville"}));
}

TEST(PtyUtilities, ShouldSaveTheDefaultsAndKeepOneBeginningBalancePerBank) {
    ScratchDir dir;
    TmuxServer tm(dir);
    std::string pane;
    ASSERT_TRUE(tm.start_program());
    WAIT_FOR(tm, BANK_QUESTION, pane);
    fill(tm, {"Main Checking"});
    // A bank the list does not hold is offered to the list.
    WAIT_FOR(tm, "Add bank Main Checking? Y/N", pane);
    tm.keys("y");
    WAIT_FOR(tm, "Main Menu", pane);

    // Defaults: every text field is centred when left; the dates as typed.
    tm.keys("u");
    WAIT_FOR(tm, "  Select Bank Account", pane);
    tm.keys("d");
    WAIT_FOR(tm, "Set Default Values", pane);
    fill(tm, {"Main Checking", "Smith Hardware", "Calendar 1995", "1/1/1995", "12/31/1995"});
    WAIT_GONE(tm, "Set Default Values", pane);
    tm.keys("d");
    WAIT_FOR(tm, "Set Default Values", pane);
    EXPECT_TRUE(pane_has(pane, "Bank Acct:" + str_center("Main Checking", 20))) << pane;
    EXPECT_TRUE(pane_has(pane, "Name:" + str_center("Smith Hardware", 25))) << pane;
    EXPECT_TRUE(pane_has(pane, "Period:" + str_center("Calendar 1995", 35))) << pane;
    EXPECT_TRUE(pane_has(pane, "Start Date:  1/01/95")) << pane;
    EXPECT_TRUE(pane_has(pane, "End Date:12/31/95")) << pane;
    tm.keys("Escape");
    WAIT_GONE(tm, "Set Default Values", pane);

    // Beginning balance: a first one, then a lower one replaces it. (A
    // letter chooses the next item after the highlighted one: "s" from
    // "Defaults" would wrap round to "Select Acct".)
    tm.keys("Up");
    WAIT_FOR(tm, "  Enter Beginning Bank Balance", pane);
    tm.keys("Enter");
    WAIT_FOR(tm, "Enter Cash Balance", pane);
    EXPECT_TRUE(pane_has(pane, str_center("Main Checking", 20))) << pane;
    EXPECT_TRUE(pane_has(pane, "Current Balance  :       0.00")) << pane;
    fill(tm, {"1500.00"});
    WAIT_FOR(tm, "Current Balance  :   1,500.00", pane);
    tm.keys("Escape");
    WAIT_GONE(tm, "Enter Cash Balance", pane);
    // The pull-down is still on "Setup".
    tm.keys("Enter");
    WAIT_FOR(tm, "Enter Cash Balance", pane);
    EXPECT_TRUE(pane_has(pane, "Current Balance  :   1,500.00")) << pane;
    EXPECT_TRUE(pane_has(pane, "New Balance      :       0.00")) << "the new balance starts at 0:\n" << pane;
    fill(tm, {"250.00"});
    WAIT_FOR(tm, "Current Balance  :     250.00", pane);
    tm.keys("Escape");
    WAIT_GONE(tm, "Enter Cash Balance", pane);

    // Another bank's balance leaves the first bank's alone.
    tm.keys("Home Enter");
    WAIT_FOR(tm, BANK_QUESTION, pane);
    tm.keys("C-Home");
    fill(tm, {"Savings"});
    WAIT_FOR(tm, "Add bank Savings? Y/N", pane);
    tm.keys("y");
    WAIT_GONE(tm, BANK_QUESTION, pane);
    // From "Select Acct", "s" goes on to "Setup".
    tm.keys("s");
    WAIT_FOR(tm, "Enter Cash Balance", pane);
    EXPECT_TRUE(pane_has(pane, "Current Balance  :       0.00")) << pane;
    // A minus typed first makes the balance negative.
    fill(tm, {"-75.00"});
    WAIT_FOR(tm, "Current Balance  :     (75.00)", pane);
    tm.keys("Escape");
    WAIT_GONE(tm, "Enter Cash Balance", pane);
    tm.keys("Escape");
    WAIT_FOR(tm, BAR_HELP_UTILITIES, pane);
    tm.keys("q");
    EXPECT_EQ(tm.wait_exit(&pane), 0) << pane;

    EXPECT_EQ(balances(dir),
              (std::vector<std::string>{centred("Savings", 20) + "|-75.00", centred("Main Checking", 20) + "|250.00"}));
    ASSERT_TRUE(open_checked(dir, CONTROL));
    EXPECT_EQ(RECORDS(CONTROL), 1);
    GET(CONTROL, 1);
    ASSERT_EQ(err_code(), ERR_NONE) << err_text();
    EXPECT_EQ("[" + std::string(fs_view(CON.BANK)) + "]", centred("Main Checking", 20));
    EXPECT_EQ("[" + std::string(fs_view(CON.NAME)) + "]", centred("Smith Hardware", 25));
    EXPECT_EQ("[" + std::string(fs_view(CON.PERIOD)) + "]", centred("Calendar 1995", 35));
    EXPECT_EQ(CON.START_DATE, date_from_ymd(1995, 1, 1));
    EXPECT_EQ(CON.END_DATE, date_from_ymd(1995, 12, 31));
    CLOSE(CONTROL);
}
