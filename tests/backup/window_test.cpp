// The Backups window of Utilities in a real terminal: the list, and a
// restore of an older backup from inside the program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "backup.h"
#include "books.h"
#include "record_builders.h"
#include "records.h"
#include "tmux_server.h"

namespace {

using namespace pty;

namespace fs = std::filesystem;

// Drives the Backups window through a terminal held by tmux, waiting for a text on the screen
// after each step before it sends the next key. Books of two checks are backed up, a third check
// is added, and the older state is then restored from inside the program. The ledger, exported by
// a separate run of the program before and after, shows which state the books are in. The checks
// made here have no allocation lines.
void make_books(const fs::path& dir, int checks) {
    records_reset();
    df_set_data_dir(dir.string() + "/");
    for (DataFile* f : DATA_FILES) CREATE(*f);
    add_bank("First");
    add_balance("First", 50000);
    for (int id = 1; id <= checks; id++)
        add_register_entry(
            {.id = id, .date = 20000 + id, .payee = "Acme", .check_cents = 100 * (int64_t)id, .bank = "First"});
    for (DataFile* f : DATA_FILES) CLOSE(*f);
    df_set_data_dir("");
}

// Quoted for the shell, and ending in a space so that the command can follow directly. Both
// folders are the test's own.
std::string env_of(const fs::path& home) {
    return "XDG_DATA_HOME=" + shell_quote(home.string()) + " XDG_CONFIG_HOME=" + shell_quote(home.string()) + " ";
}

std::string ledger(const fs::path& home, const fs::path& books) {
    return output_of(env_of(home) + shell_quote(CW_BINARY) + " export --format ledger --data-dir " +
                     shell_quote(books.string()) + " 2>&1");
}

TEST(BackupsWindow, ListsTheBackupsAndRestoresTheOneUnderTheBarFromInsideTheProgram) {
    ScratchDir scratch;
    const fs::path books = scratch.path / "books";
    const fs::path home = scratch.path / "home";
    fs::create_directories(books);
    fs::create_directories(home);
    make_books(books, 2);
    ASSERT_EQ(shell(env_of(home) + shell_quote(CW_BINARY) + " backup --data-dir " + shell_quote(books.string()) +
                    " >/dev/null"),
              0);
    const std::string then = ledger(home, books);
    {
        // The block ends the use of the books in this process; they must be closed before the
        // program opens them.
        BooksOpened r;
        ASSERT_TRUE(books_open(books.string() + "/", BOOKS_PROGRAM, &r)) << r.why;
        add_register_entry({.id = 3, .date = 20003, .payee = "Later", .check_cents = 4200, .bank = "First"});
        books_close(true);
    }
    const std::string later = ledger(home, books);
    ASSERT_NE(then, later);

    TmuxServer tm(scratch);
    // Once the program ends, cat takes its place, so the pane stays open and its last screen can
    // still be read.
    ASSERT_TRUE(
        tm.start(env_of(home) + shell_quote(CW_BINARY) + " --data-dir " + shell_quote(books.string()) + "; exec cat"));
    std::string pane;
    ASSERT_TRUE(tm.wait_for("Enter Acct Desc", &pane)) << pane;
    tm.keys("Escape");
    ASSERT_TRUE(tm.wait_for("Main Menu", &pane)) << pane;
    tm.keys("Right Right Right Enter");
    ASSERT_TRUE(tm.wait_for(" Backups ", &pane)) << pane;
    tm.keys("Down Down Down Down Down Enter");
    ASSERT_TRUE(tm.wait_for("Enter = Restore the books of this backup", &pane)) << pane;
    EXPECT_TRUE(pane_has(pane, "manual")) << pane;
    // 500.00 less the checks of 1.00 and 2.00.
    EXPECT_TRUE(pane_has(pane, "2  First 497.00")) << pane;
    // The oldest is the last row: the manual backup of two checks.
    tm.keys("End Enter");
    ASSERT_TRUE(tm.wait_for("Restore the books as they were on", &pane)) << pane;
    tm.type("y");
    ASSERT_TRUE(tm.wait_for("Restored: the books as they were on", &pane)) << pane;
    // The books it replaced are the newest backup now.
    EXPECT_TRUE(pane_has(pane, "pre-restore")) << pane;
    // The replaced books had three checks: 497.00 less 42.00.
    EXPECT_TRUE(pane_has(pane, "3  First 455.00")) << pane;
    tm.keys("F1");
    ASSERT_TRUE(tm.wait_for("The backups of the books, newest first", &pane)) << pane;
    // The first Escape closes only the help, the second the window; waiting for each text to go
    // keeps the second key from arriving too early.
    tm.keys("Escape");
    ASSERT_TRUE(tm.wait_gone("The backups of the books, newest first", &pane)) << pane;
    tm.keys("Escape");
    ASSERT_TRUE(tm.wait_gone("Enter = Restore the books of this backup", &pane)) << pane;
    // The program is stopped first, so the export reads the books as it left them.
    tm.stop();
    EXPECT_EQ(ledger(home, books), then);
}

}  // namespace
