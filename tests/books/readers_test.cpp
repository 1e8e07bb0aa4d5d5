// Readers beside a program that changes the books: every read is a whole
// state, never one half changed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <chrono>
#include <random>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "books.h"
#include "entry.h"
#include "fixstr.h"
#include "imports.h"
#include "record_builders.h"
#include "records.h"
#include "tempdir.h"

namespace {

constexpr int CHECKS = 40;

// Empty books with an account and a bank.
std::filesystem::path make_books() {
    std::filesystem::path dir = cw_make_temp_dir("cw_readers");
    records_reset();
    df_set_data_dir(dir.string() + "/");
    for (DataFile* f : DATA_FILES) CREATE(*f);
    add_account("Office", 210);
    add_bank("First");
    for (DataFile* f : DATA_FILES) CLOSE(*f);
    df_set_data_dir("");
    return dir;
}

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

std::string run_export(const std::filesystem::path& dir, int* status) {
    return run(std::string(CW_BINARY) + " export --format ledger --data-dir " + dir.string() + " 2>&1", status);
}

// The program: adds checks 1..CHECKS, each with its line, then deletes them
// in the same order, each change one group, a key wait between changes.
// Inside a group it dawdles, so that a reader let in there would see an
// entry without its line or a journal in use.
[[noreturn]] void program(const std::string& dir) {
    BooksOpened r;
    if (!books_open(dir, BOOKS_PROGRAM, &r)) _exit(2);
    std::vector<int32_t> recnos;
    for (int id = 1; id <= CHECKS * 2; id++) {
        books_keep_readers_out();
        {
            DfGroup group;
            if (id <= CHECKS) {
                CLEAR(REGISTER);
                REG.ID_NO = dec_make(id, 0);
                REG.DATE = 20000 + id;
                fs_set(REG.PAYEE, "Acme");
                fs_set(REG.BANK, str_center("First", 20));
                REG.CHE_AMOUNT = dec_make(100 * (int64_t)id, 2);
                ADD(REGISTER);
                recnos.push_back(POINTER(REGISTER));
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                add_allocation_line({.id = id,
                                     .date = 20000 + id,
                                     .cents = 100 * (int64_t)id,
                                     .acct = 210,
                                     .dept = "OUTFLOW",
                                     .payee = "Acme",
                                     .bank = str_center("First", 20)});
            } else {
                GET(REGISTER, recnos[(size_t)(id - CHECKS - 1)]);
                DELETE(REGISTER);
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                SET(CATEGORY);
                NEXT(CATEGORY);
                DELETE(CATEGORY);
            }
            if (err_code() != 0) _exit(3);
        }
        books_let_readers_in();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    books_close(true);
    _exit(0);
}

TEST(Readers, EveryReadBesideAProgramChangingTheBooksIsAWholeState) {
    const std::filesystem::path dir = make_books();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) program(dir.string() + "/");

    // The states a read may see: checks 1..k while they are added, k..n
    // while they are deleted; each check posted to its account.
    int reads = 0;
    std::set<std::string> seen;
    for (int i = 0; i < 400; i++) {
        int status = -1;
        const std::string out = run_export(dir, &status);
        ASSERT_EQ(status, 0) << out;
        EXPECT_EQ(out.find("Unallocated"), std::string::npos) << "a check read without its line:\n" << out;
        std::vector<int> ids;
        for (size_t at = out.find(" ("); at != std::string::npos; at = out.find(" (", at + 1))
            ids.push_back(std::atoi(out.c_str() + at + 2));
        for (size_t k = 1; k < ids.size(); k++) EXPECT_EQ(ids[k], ids[k - 1] + 1) << out;
        if (!ids.empty()) {
            EXPECT_TRUE(ids.front() == 1 || ids.back() == CHECKS) << out;
        }
        seen.insert(std::to_string(ids.size()));
        reads++;
        int st = 0;
        if (waitpid(child, &st, WNOHANG) == child) {
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
            break;
        }
    }
    int st = 0;
    if (waitpid(child, &st, WNOHANG) == 0) {
        waitpid(child, &st, 0);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
    }
    EXPECT_GT(seen.size(), 3u) << "the reads all met the same state; the test saw no change in progress";
    std::filesystem::remove_all(dir);
}

// Whole states: checks 1..k or k..CHECKS, each with its line.
bool whole(const std::string& out) {
    if (out.find("Unallocated") != std::string::npos) return false;
    std::vector<int> ids;
    for (size_t at = out.find(" ("); at != std::string::npos; at = out.find(" (", at + 1))
        ids.push_back(std::atoi(out.c_str() + at + 2));
    for (size_t k = 1; k < ids.size(); k++)
        if (ids[k] != ids[k - 1] + 1) return false;
    return ids.empty() || ids.front() == 1 || ids.back() == CHECKS;
}

TEST(Readers, AWriterOrAReaderKilledAtAnyMomentLeavesBooksTheNextOpenFindsSound) {
    std::mt19937 rng(20270104);
    for (int round = 0; round < 6; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::filesystem::path dir = make_books();
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) program(dir.string() + "/");
        // A reader killed while it reads: its lock goes with it, and the
        // writer goes on.
        const pid_t reader = fork();
        ASSERT_GE(reader, 0);
        if (reader == 0) {
            execl(CW_BINARY, CW_BINARY, "export", "--format", "ledger", "--data-dir", dir.c_str(), "-o",
                  (dir.string() + ".ledger").c_str(), (char*)nullptr);
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
        kill(reader, SIGKILL);
        waitpid(reader, nullptr, 0);
        // The writer killed at a moment of its run, perhaps inside a change.
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 150000));
        kill(writer, SIGKILL);
        int st = 0;
        waitpid(writer, &st, 0);

        // A reader reads a whole state, or says a change was cut short.
        int status = -1;
        std::string out = run_export(dir, &status);
        if (status != 0) {
            EXPECT_NE(out.find("a change to the books was cut short"), std::string::npos) << out;
        } else {
            EXPECT_TRUE(whole(out)) << out;
        }
        // The next program puts the books back as before the change; they
        // are sound, and read whole.
        BooksOpened r;
        ASSERT_TRUE(books_open(dir.string() + "/", BOOKS_PROGRAM, &r)) << r.why;
        books_close(true);
        const std::string check =
            run(std::string(CW_BINARY) + " --check --data-dir " + dir.string() + " 2>&1", &status);
        EXPECT_EQ(status, 0) << check;
        out = run_export(dir, &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_TRUE(whole(out)) << out;
        std::filesystem::remove_all(dir);
        std::filesystem::remove(dir.string() + ".ledger");
    }
}

// ---- A reader that stays open beside the program ----

// What a reader that stays open reads: the checks' numbers in key order,
// and whether each has its one line and the count agrees.
struct ReadState {
    std::vector<int> ids;
    bool each_with_its_line = true;
    int32_t records = 0;
};
ReadState read_register() {
    ReadState r;
    SET(REG_ID_NO_KEY);
    for (;;) {
        NEXT(REGISTER);
        if (err_code() != ERR_NONE) break;
        r.ids.push_back((int)dec_to_double(REG.ID_NO));
        if (entry_lines(REG.ID_NO, fs_view(REG.BANK)).size() != 1) r.each_with_its_line = false;
    }
    err_clear();
    r.records = RECORDS(REGISTER);
    return r;
}

bool whole_state(const ReadState& r) {
    if (!r.each_with_its_line || r.records != (int32_t)r.ids.size()) return false;
    for (size_t k = 1; k < r.ids.size(); k++)
        if (r.ids[k] != r.ids[k - 1] + 1) return false;
    return r.ids.empty() || r.ids.front() == 1 || r.ids.back() == CHECKS;
}

std::string shown(const ReadState& r) {
    std::string t = "records " + std::to_string(r.records) + (r.each_with_its_line ? "" : ", a line missing") + ":";
    for (int id : r.ids) t += " " + std::to_string(id);
    return t;
}

// The program forked from a reader: what the reader has open is its own.
[[noreturn]] void program_beside_reader(const std::string& dir) {
    books_close(false);
    program(dir);
}

void add_check(int id) {
    DfGroup group;
    CLEAR(REGISTER);
    REG.ID_NO = dec_make(id, 0);
    REG.DATE = 20000 + id;
    fs_set(REG.PAYEE, "Acme");
    fs_set(REG.BANK, str_center("First", 20));
    REG.CHE_AMOUNT = dec_make(100 * (int64_t)id, 2);
    ADD(REGISTER);
    add_allocation_line({.id = id,
                         .date = 20000 + id,
                         .cents = 100 * (int64_t)id,
                         .acct = 210,
                         .dept = "OUTFLOW",
                         .payee = "Acme",
                         .bank = str_center("First", 20)});
}

TEST(Readers, AReaderThatStaysOpenReadsEachChangeWholeAndTheLastState) {
    const std::filesystem::path dir = make_books();
    BooksOpened opened;
    ASSERT_TRUE(books_open(dir.string() + "/", BOOKS_READ_ONLY, &opened)) << opened.why;
    books_let_writer_in();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) program_beside_reader(dir.string() + "/");

    std::set<size_t> seen;
    bool ended = false;
    for (int i = 0; i < 100000 && !ended; i++) {
        int st = 0;
        if (waitpid(child, &st, WNOHANG) == child) {
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
            ended = true;
        }
        std::string why;
        ASSERT_TRUE(books_read_again(&why)) << why;
        const ReadState r = read_register();
        books_let_writer_in();
        ASSERT_TRUE(whole_state(r)) << shown(r);
        seen.insert(r.ids.size());
        if (ended) {
            EXPECT_TRUE(r.ids.empty()) << "the last state unread: " << shown(r);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(ended);
    EXPECT_GT(seen.size(), 3u) << "the reader met too few of the program's states";
    books_close(false);
    std::filesystem::remove_all(dir);
}

TEST(Readers, AReaderKeepsItsPlaceThroughChangesThatSplitNodesRebuildKeysAndReplaceFiles) {
    const std::filesystem::path dir = make_books();
    {
        BooksOpened w;
        ASSERT_TRUE(books_open(dir.string() + "/", BOOKS_PROGRAM, &w)) << w.why;
        for (int id = 1; id <= 10; id++) add_check(id);
        books_close(true);
    }
    BooksOpened opened;
    ASSERT_TRUE(books_open(dir.string() + "/", BOOKS_READ_ONLY, &opened)) << opened.why;
    SET(REG_ID_NO_KEY);
    for (int i = 0; i < 5; i++) NEXT(REGISTER);
    ASSERT_EQ(dec_to_double(REG.ID_NO), 5);
    ASSERT_EQ(RECORDS(REGISTER), 10);
    books_let_writer_in();

    // Checks numbered below and above the reader's place, in numbers that
    // split the key's nodes; the check after its place deleted; every key
    // of the register made again and renamed over the one the reader has.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        books_close(false);
        BooksOpened w;
        if (!books_open(dir.string() + "/", BOOKS_PROGRAM, &w)) _exit(2);
        for (int id = 11; id <= 600; id++) add_check(id % 3 == 0 ? -id : id);
        REG.ID_NO = dec_make(6, 0);
        GET(REGISTER, REG_ID_NO_KEY);
        if (err_code() != 0) _exit(3);
        DELETE(REGISTER);
        BUILD(REGISTER);
        books_close(true);
        if (err_code() != 0) _exit(4);
        // The bank list made a new file under the old name, with a bank
        // the file the reader has open never held; IMPORTS.DAT made.
        std::filesystem::rename(dir / "BANKS.DAT", dir / "BANKS.OLD");
        std::filesystem::copy_file(dir / "BANKS.OLD", dir / "BANKS.DAT");
        if (!books_open(dir.string() + "/", BOOKS_PROGRAM, &w)) _exit(5);
        CLEAR(BANKS);
        fs_set(BAN.NAME, "Second");
        ADD(BANKS);
        std::string err;
        if (err_code() != 0 || !books_open_imports(&err)) _exit(6);
        books_close(true);
        _exit(0);
    }
    int st = 0;
    waitpid(child, &st, 0);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;

    std::string why;
    ASSERT_TRUE(books_read_again(&why)) << why;
    NEXT(REGISTER);
    ASSERT_EQ(err_code(), ERR_NONE) << err_text();
    EXPECT_EQ(dec_to_double(REG.ID_NO), 7) << "the reader's place was lost";
    int after = 1;
    for (;;) {
        NEXT(REGISTER);
        if (err_code() != ERR_NONE) break;
        after++;
    }
    err_clear();
    // 7..10 and every check numbered above 10 that is not negative.
    int above = 0;
    for (int id = 11; id <= 600; id++) above += id % 3 != 0;
    EXPECT_EQ(after, 4 + above);
    EXPECT_EQ(RECORDS(REGISTER), 9 + 590);
    std::vector<std::string> banks;
    SET(BAN_NAME_KEY);
    for (NEXT(BANKS); err_code() == ERR_NONE; NEXT(BANKS)) banks.push_back(str_trim(fs_view(BAN.NAME)));
    err_clear();
    EXPECT_EQ(banks, (std::vector<std::string>{"First", "Second"})) << "the bank list read from the file replaced";
    EXPECT_NE(IMPORTS.st, nullptr) << "IMPORTS.DAT made meanwhile is not open";
    books_close(false);
    std::filesystem::remove_all(dir);
}

TEST(Readers, AReaderThatStaysOpenReadsNoChangeAKilledProgramCutShort) {
    std::mt19937 rng(20280229);
    for (int round = 0; round < 8; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::filesystem::path dir = make_books();
        BooksOpened opened;
        ASSERT_TRUE(books_open(dir.string() + "/", BOOKS_READ_ONLY, &opened)) << opened.why;
        books_let_writer_in();
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) program_beside_reader(dir.string() + "/");
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 150000));
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
        std::string why;
        if (books_read_again(&why)) {
            const ReadState r = read_register();
            EXPECT_TRUE(whole_state(r)) << shown(r);
        } else {
            EXPECT_NE(why.find("a change to the books was cut short"), std::string::npos) << why;
        }
        books_close(false);
        std::filesystem::remove_all(dir);
    }
}

}  // namespace
