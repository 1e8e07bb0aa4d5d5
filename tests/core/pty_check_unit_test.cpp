// A check and its allocation lines as one unit, typed in a real terminal:
// the program runs in tmux on books made by the engine, and afterwards the
// files are read back and compared with what was typed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "dates.h"
#include "datafile.h"
#include "decimal.h"
#include "e2e.h"
#include "errors.h"
#include "fixstr.h"
#include "records.h"

using e2e::pane_has;
using e2e::ScratchDir;
using e2e::TmuxServer;

namespace {

#define WAIT_FOR(tm, text, pane) \
    ASSERT_TRUE((tm).wait_for(text, &(pane))) << "waiting for '" << (text) << "':\n" << (pane)
#define WAIT_GONE(tm, text, pane) \
    ASSERT_TRUE((tm).wait_gone(text, &(pane))) << "waiting for '" << (text) << "' to go:\n" << (pane)

const char* const BANK = "First National";

// Books with bank First National as the default, account 200 and check 101
// of 12.50 with its lines of 10.00 and 2.50.
void make_books(const ScratchDir& dir) {
    records_reset();
    df_set_data_dir(dir.path.string());
    for (DataFile* f : DATA_FILES) CREATE(*f);
    fs_set(CON.BANK, BANK);
    ADD(CONTROL);
    fs_set(BAN.NAME, BANK);
    ADD(BANKS);
    fs_set(ACC.NAME, "Food");
    ACC.ACCT = dec_make(200, 0);
    ADD(ACCOUNTS);
    CLEAR(REGISTER);
    REG.ID_NO = dec_make(101, 0);
    REG.DATE = date_from_ymd(2026, 3, 2);
    fs_set(REG.PAYEE, "Acme");
    fs_set(REG.REFERENCE, "rent");
    REG.CHE_AMOUNT = dec_make(1250, 2);
    fs_set(REG.BANK, BANK);
    ADD(REGISTER);
    for (int64_t cents : {1000, 250}) {
        CLEAR(CATEGORY);
        CAT.ID_NO = dec_make(101, 0);
        CAT.DATE = REG.DATE;
        CAT.CHE_AMOUNT = dec_make(cents, 2);
        CAT.ACCT = dec_make(200, 0);
        fs_set(CAT.DEPT, "OUTFLOW");
        fs_set(CAT.PAYEE, "Acme");
        fs_set(CAT.BANK, BANK);
        ADD(CATEGORY);
    }
    ASSERT_EQ(err_code(), 0) << err_text();
    for (DataFile* f : DATA_FILES) CLOSE(*f);
}

// "id|amount" of every register entry and every line, in record order.
std::vector<std::string> read_back(const ScratchDir& dir, DataFile& f, const Dec& id, const Dec& amount) {
    records_reset();
    df_set_data_dir(dir.path.string());
    std::vector<std::string> rows;
    OPEN(f);
    EXPECT_EQ(err_code(), 0) << err_text();
    SET(f);
    for (;;) {
        NEXT(f);
        if (err_code() != ERR_NONE) break;
        rows.push_back(dec_to_text(id) + "|" + dec_to_text(amount));
    }
    CLOSE(f);
    return rows;
}

TEST(PtyCheckUnit, ShouldRenumberACheckWithItsLinesAndLeaveNoLineOfAnAbandonedOne) {
    ScratchDir dir;
    make_books(dir);
    TmuxServer tm(dir);
    std::string pane;
    ASSERT_TRUE(tm.start_program());
    ASSERT_TRUE(e2e::leave_bank_question(tm, &pane));
    tm.keys("Enter Enter");
    WAIT_FOR(tm, "Edit Mode: Check", pane);

    // Check 101 renumbered 105; Ctrl+Enter (Ctrl+J) walks through the
    // allocation window, which Esc leaves, and saves.
    tm.keys("Enter");
    WAIT_FOR(tm, "C H E C K", pane);
    tm.type("105");
    tm.keys("C-j");
    WAIT_FOR(tm, "Check Allocation Form", pane);
    // The lines as they will be written: under the new number.
    EXPECT_TRUE(pane_has(pane, " 105   3/02/26  200  Food")) << pane;
    EXPECT_TRUE(pane_has(pane, "Check Total:      12.50")) << pane;
    tm.keys("Escape");
    WAIT_GONE(tm, "Check Allocation Form", pane);
    WAIT_GONE(tm, "C H E C K", pane);

    // A new check 103 with a 25.00 line, abandoned with Esc back to its
    // entry point.
    tm.keys("IC");
    WAIT_FOR(tm, "C H E C K", pane);
    tm.type("103");
    tm.keys("Enter Enter");
    WAIT_FOR(tm, "Chart of Accounts", pane);
    tm.keys("Enter Enter");
    tm.type("25");
    tm.keys("Enter");
    WAIT_FOR(tm, "25.00", pane);
    tm.keys("Escape");
    WAIT_GONE(tm, "Check Allocation Form", pane);
    WAIT_FOR(tm, "C H E C K", pane);
    tm.type("Zed");
    // Esc steps back a field at a time (the first one takes back what was
    // typed) until the entry point, where it leaves.
    for (int i = 0; i < 8 && pane_has(tm.capture(), "C H E C K"); i++) {
        tm.keys("Escape");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    WAIT_GONE(tm, "C H E C K", pane);
    tm.keys("Escape");
    WAIT_GONE(tm, "Edit Mode: Check", pane);
    // The pull-down closes, and "q" on the bar quits.
    tm.keys("Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tm.keys("q");
    ASSERT_EQ(tm.wait_exit(&pane), 0) << pane;

    EXPECT_EQ(read_back(dir, REGISTER, REG.ID_NO, REG.CHE_AMOUNT), std::vector<std::string>{"105|12.50"});
    EXPECT_EQ(read_back(dir, CATEGORY, CAT.ID_NO, CAT.CHE_AMOUNT), (std::vector<std::string>{"105|10.00", "105|2.50"}));
}

// The export of the books as another program sees them while this one is
// open.
std::string export_of(const ScratchDir& dir, int* status) {
    const std::string out = dir.path.string() + "/../" + dir.path.filename().string() + ".ledger";
    *status = e2e::shell(e2e::shell_quote(CW_BINARY) + " export --format ledger --data-dir " +
                         e2e::shell_quote(dir.path.string()) + " > " + e2e::shell_quote(out) + " 2>&1");
    std::ifstream in(out, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(out);
    return text;
}

TEST(PtyCheckUnit, ShouldLetAReportAndAnExportReadTheBooksBetweenChecksAddedAndDeleted) {
    ScratchDir dir;
    make_books(dir);
    TmuxServer tm(dir);
    std::string pane;
    ASSERT_TRUE(tm.start_program());
    ASSERT_TRUE(e2e::leave_bank_question(tm, &pane));
    tm.keys("Enter Enter");
    WAIT_FOR(tm, "Edit Mode: Check", pane);

    // The program waits for a key: the books are read as they stand.
    int status = -1;
    const std::string before = export_of(dir, &status);
    ASSERT_EQ(status, 0) << before;
    EXPECT_TRUE(pane_has(before, "(101) Acme")) << before;
    EXPECT_FALSE(pane_has(before, "(103)")) << before;
    const std::string report = std::string(CW_BINARY) + " report register --format csv --data-dir " +
                               e2e::shell_quote(dir.path.string()) + " > /dev/null 2>&1";
    EXPECT_EQ(e2e::shell(report), 0);

    // Check 103 with its line of 25.00, typed: while the forms are open
    // nothing is written, and a read sees the books as before.
    tm.keys("IC");
    WAIT_FOR(tm, "C H E C K", pane);
    tm.type("103");
    tm.keys("Enter Enter");
    WAIT_FOR(tm, "Chart of Accounts", pane);
    tm.keys("Enter Enter");
    tm.type("25");
    tm.keys("Enter");
    WAIT_FOR(tm, "25.00", pane);
    EXPECT_EQ(export_of(dir, &status), before);
    EXPECT_EQ(status, 0);
    tm.keys("Escape");
    WAIT_GONE(tm, "Check Allocation Form", pane);
    WAIT_FOR(tm, "C H E C K", pane);
    // Payee, two address lines and the memo the check asks for; Ctrl+Enter
    // saves.
    tm.type("Zed");
    tm.keys("Enter Enter Enter");
    tm.type("rent");
    tm.keys("C-j");
    WAIT_GONE(tm, "C H E C K", pane);

    // Written as one change: the check with its line.
    const std::string added = export_of(dir, &status);
    ASSERT_EQ(status, 0) << added;
    EXPECT_TRUE(pane_has(added, "(103) Zed")) << added;
    EXPECT_TRUE(pane_has(added, "Expenses:Food  25.00 USD")) << added;
    EXPECT_FALSE(pane_has(added, "Unallocated")) << added;
    EXPECT_EQ(e2e::shell(report), 0);

    // Deleted with its line: the books as before it was added.
    tm.keys("DC");
    WAIT_FOR(tm, "Press Enter to Delete", pane);
    tm.keys("Enter");
    WAIT_GONE(tm, "C H E C K", pane);
    EXPECT_EQ(export_of(dir, &status), before);
    EXPECT_EQ(status, 0);

    tm.keys("Escape");
    WAIT_GONE(tm, "Edit Mode: Check", pane);
    tm.keys("Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tm.keys("q");
    ASSERT_EQ(tm.wait_exit(&pane), 0) << pane;
}

}  // namespace
