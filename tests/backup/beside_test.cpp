// A backup taken while the program changes the books holds whole changes
// only: each check with its allocation line, never one without the other.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "backup.h"
#include "books.h"
#include "record_builders.h"
#include "records.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

constexpr int CHECKS = 40;

std::string run(const std::string& line, int* status) {
    std::string out;
    FILE* p = popen(line.c_str(), "r");
    if (!p) return out;
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int st = pclose(p);
    *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// The program: adds checks 1..CHECKS, each with its line in one change,
// dawdling between the two so that a backup let in there would hold a
// check without its line.
[[noreturn]] void program(const std::string& dir) {
    BooksOpened r;
    if (!books_open(dir, BOOKS_PROGRAM, &r)) _exit(2);
    for (int id = 1; id <= CHECKS; id++) {
        books_keep_readers_out();
        {
            DfGroup group;
            add_register_entry(
                {.id = id, .date = 20000 + id, .payee = "Acme", .check_cents = 100 * (int64_t)id, .bank = "First"});
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
            add_allocation_line({.id = id,
                                 .date = 20000 + id,
                                 .cents = 100 * (int64_t)id,
                                 .acct = 210,
                                 .dept = "OUTFLOW",
                                 .payee = "Acme",
                                 .bank = "First"});
            if (err_code() != 0) _exit(3);
        }
        books_let_readers_in();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    books_close(true);
    _exit(0);
}

TEST(BackupBesideTheProgram, EveryBackupHoldsWholeChangesOnly) {
    const fs::path root = cw_make_temp_dir("cw_backup_beside");
    const fs::path books = root / "books";
    fs::create_directory(books);
    records_reset();
    df_set_data_dir(books.string() + "/");
    for (DataFile* f : DATA_FILES) CREATE(*f);
    add_account("Office", 210);
    add_bank("First");
    for (DataFile* f : DATA_FILES) CLOSE(*f);
    df_set_data_dir("");

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) program(books.string() + "/");
    const std::string env = "XDG_DATA_HOME=" + root.string() + " XDG_CONFIG_HOME=" + root.string() + " ";
    std::vector<std::string> made;
    for (int i = 0; i < 30; i++) {
        const std::string to = (root / ("b" + std::to_string(i) + ".tar.zst")).string();
        int st = -1;
        std::string line = env + CW_BINARY;
        line += " backup --to " + to;
        line += " --data-dir " + books.string() + " 2>&1";
        const std::string out = run(line, &st);
        ASSERT_EQ(st, 0) << out;
        made.push_back(to);
        if (waitpid(child, &st, WNOHANG) == child) break;
    }
    int st = 0;
    if (waitpid(child, &st, WNOHANG) == 0) waitpid(child, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;

    // Each backup restored into books of its own checks sound, and every
    // check in it has its line (the journal shows one without as
    // "Unallocated"); the backups met several states.
    std::set<long> counts;
    for (size_t i = 0; i < made.size(); i++) {
        const fs::path into = root / ("r" + std::to_string(i));
        fs::create_directory(into);
        int rc = -1;
        const std::string out =
            run(env + CW_BINARY + " restore " + made[i] + " --data-dir " + into.string() + " 2>&1", &rc);
        EXPECT_EQ(rc, 0) << made[i] << ":\n" << out;
        const std::string journal =
            run(env + CW_BINARY + " export --format ledger --data-dir " + into.string() + " 2>&1", &rc);
        EXPECT_EQ(rc, 0) << journal;
        EXPECT_EQ(journal.find("Unallocated"), std::string::npos) << made[i] << ": a check without its line\n"
                                                                  << journal;
        const size_t checks = std::count(journal.begin(), journal.end(), '(');
        counts.insert((long)checks);
    }
    EXPECT_GT(counts.size(), 2u) << "every backup met the same state; none was taken beside a change";
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace
