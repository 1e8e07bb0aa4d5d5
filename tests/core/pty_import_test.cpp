// The import window on a real terminal: tmux runs the program on books the
// test makes through the engine, the test types a statement's name,
// reviews and imports it, and reads the marks back once the program ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "datafile.h"
#include "dates.h"
#include "decimal.h"
#include "e2e.h"
#include "errors.h"
#include "fixstr.h"
#include "books.h"
#include "imports.h"
#include "records.h"

using e2e::pane_has;
using e2e::ScratchDir;
using e2e::TmuxServer;

namespace {

#define WAIT_FOR(tm, text, pane) \
    ASSERT_TRUE((tm).wait_for(text, &(pane))) << "waiting for '" << (text) << "':\n" << (pane)

void make_books(const ScratchDir& dir, int32_t date) {
    records_reset();
    df_set_data_dir(dir.path.string() + "/");
    for (DataFile* f : DATA_FILES) {
        CREATE(*f);
        ASSERT_EQ(err_code(), 0) << err_text();
    }
    fs_set(BAN.NAME, "Checking");
    ADD(BANKS);
    CLEAR(CONTROL);
    fs_set(CON.BANK, "Checking");
    ADD(CONTROL);
    CLEAR(ACCOUNTS);
    fs_set(ACC.NAME, "Supplies");
    ACC.ACCT = dec_make(240, 0);
    ADD(ACCOUNTS);
    CLEAR(REGISTER);
    REG.DATE = date;
    fs_set(REG.PAYEE, "Acme");
    fs_set(REG.REFERENCE, "paper");
    REG.CHE_AMOUNT = dec_make(1250, 2);
    REG.ID_NO = dec_make(77, 0);
    fs_set(REG.BANK, "Checking");
    ADD(REGISTER);
    ASSERT_EQ(err_code(), 0) << err_text();
    for (DataFile* f : DATA_FILES) CLOSE(*f);
}

TEST(PtyImport, ShouldReviewThenMarkTheEntryTheStatementShows) {
    ScratchDir dir;
    make_books(dir, date_from_ymd(2026, 9, 14));
    e2e::write_file(dir.file("sept.qif"), "!Type:Bank\nD9/15'26\nT-12.50\nN77\nPAcme\n^\n");

    TmuxServer tm(dir);
    std::string pane;
    ASSERT_TRUE(tm.start_program());
    ASSERT_TRUE(e2e::leave_bank_question(tm, &pane));
    tm.type("u");
    WAIT_FOR(tm, "Import", pane);
    tm.type("i");
    WAIT_FOR(tm, "Import Bank Statement", pane);
    tm.type("sept.qif");  // the program runs in the books' folder
    tm.keys("Enter Enter Enter");
    tm.type("09/30/26");
    tm.keys("Enter");
    tm.type("987.50");
    tm.keys("Enter Enter");  // the last field keeps N: nothing added
    WAIT_FOR(tm, "Statement Review", pane);
    EXPECT_TRUE(pane_has(pane, "marks check 77")) << pane;
    EXPECT_TRUE(pane_has(pane, "Closing balance 987.50 on 09/30/2026")) << pane;
    tm.keys("C-j");  // Ctrl+Enter on any terminal
    WAIT_FOR(tm, "1 marked, 0 added", pane);
    tm.keys("Escape");  // two quick ones would be Ctrl+Esc
    ASSERT_TRUE(tm.wait_gone("Import Bank Statement", &pane)) << pane;
    tm.keys("Escape");  // the pull-down closes: the bar's own help line
    WAIT_FOR(tm, " Reconcile, Setup Cash Balance, Select Bank, and Set Defaults", pane);
    tm.type("q");
    EXPECT_EQ(tm.wait_exit(&pane), 0) << pane;

    records_reset();
    df_set_data_dir(dir.path.string() + "/");
    OPEN(REGISTER);
    ASSERT_EQ(err_code(), 0) << err_text();
    REG.ID_NO = dec_make(77, 0);
    GET(REGISTER, REG_ID_NO_KEY);
    ASSERT_EQ(err_code(), 0) << err_text();
    EXPECT_EQ(REG.MARK, 1);
    CLOSE(REGISTER);
    int32_t date = 0;
    Dec balance{};
    EXPECT_TRUE(books_last_statement("Checking", &date, &balance));
    EXPECT_EQ(date, date_from_ymd(2026, 9, 30));
    EXPECT_EQ(dec_rescale(balance, 2).units, 98750);
    books_close_imports();
}

}  // namespace

// A change the import cannot write (here no file may grow: a file size
// limit of 0, its signal ignored so that the write fails) is undone and
// said, and the command fails: its exit code is not the 0 of success.
TEST(ImportCommand, ShouldFailWithTheStopsMessageWhenAChangeCannotBeWritten) {
    ScratchDir dir;
    make_books(dir, date_from_ymd(2026, 9, 14));
    const std::string import = e2e::shell_quote(CW_BINARY) + " import --data-dir " +
                               e2e::shell_quote(dir.path.string()) + " --add-missing --account 240 ";
    // A first statement, matched, leaves the import's own file in place.
    e2e::write_file(dir.file("first.qif"), "!Type:Bank\nD9/15'26\nT-12.50\nN77\nPAcme\n^\n");
    ASSERT_EQ(e2e::shell(import + e2e::shell_quote(dir.file("first.qif")) + " >/dev/null 2>&1"), 0);
    e2e::write_file(dir.file("sept.qif"), "!Type:Bank\nD9/16'26\nT-30.00\nPNew payee\n^\n");
    // Under the limit not even a message could go to a file: the command's
    // words and exit code come through a pipe.
    const std::string said =
        e2e::output_of("(trap '' XFSZ; ulimit -f 0; " + import + e2e::shell_quote(dir.file("sept.qif")) +
                       " 2>&1 >/dev/null; echo \"exit $?\")");
    EXPECT_NE(said.find("exit 1"), std::string::npos) << said;
    EXPECT_NE(said.find("CHANGE UNDONE"), std::string::npos) << said;
    records_reset();
    df_set_data_dir(dir.path.string() + "/");
    OPEN(REGISTER);
    EXPECT_EQ(RECORDS(REGISTER), 1) << "the new entry was undone";
    CLOSE(REGISTER);
}
