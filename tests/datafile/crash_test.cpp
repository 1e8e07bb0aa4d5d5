// Crash points and full disks: every change all or nothing.
//
// Each action of the table runs against the file table failing at its k-th
// write, for every k until the action completes. A kill (the write torn in
// half, then nothing more) is followed by a reopen, which must leave the
// files exactly as before the action or exactly as after it, and sound for
// the checker. A full disk (that write and every later one that would grow
// a file fail) must leave them as before, with the program going on.
#include <map>

#include "books.h"
#include "df_fixture.h"
#include "stop.h"

namespace {

struct Killed {};

enum FaultMode { FAULT_NONE, FAULT_KILL, FAULT_FULL };

FaultMode g_mode = FAULT_NONE;
int g_writes = 0;
int g_fail_at = 0;
bool g_disk_full = false;
PlatFiles g_table;

// true: this write is the one that fails.
bool failing_write(int fd, uint64_t end) {
    ++g_writes;
    if (g_mode == FAULT_NONE) return false;
    if (g_writes == g_fail_at) {
        if (g_mode == FAULT_FULL) g_disk_full = true;
        return true;
    }
    if (g_disk_full && fd >= 0) {
        uint64_t size = 0;
        PLAT_POSIX_FILES.fsize(fd, &size);
        return end > size;
    }
    return false;
}

int fault_pwrite(int fd, const void* b, size_t n, uint64_t off) {
    if (failing_write(fd, off + n)) {
        if (g_mode == FAULT_KILL) {
            PLAT_POSIX_FILES.pwrite(fd, b, n / 2, off);
            throw Killed{};
        }
        return 39;
    }
    return PLAT_POSIX_FILES.pwrite(fd, b, n, off);
}

int fault_ftruncate(int fd, uint64_t size) {
    if (failing_write(-1, 0)) {
        if (g_mode == FAULT_KILL) throw Killed{};
        return 39;
    }
    return PLAT_POSIX_FILES.ftruncate(fd, size);
}

int fault_rename(const char* a, const char* b) {
    if (failing_write(-1, 0)) {
        if (g_mode == FAULT_KILL) throw Killed{};
        return 39;
    }
    return PLAT_POSIX_FILES.rename(a, b);
}

void install_faults(FaultMode mode, int at) {
    g_table = PLAT_POSIX_FILES;
    g_table.pwrite = fault_pwrite;
    g_table.ftruncate = fault_ftruncate;
    g_table.rename = fault_rename;
    g_mode = mode;
    g_fail_at = at;
    g_writes = 0;
    g_disk_full = false;
    plat_set_files(&g_table);
}

std::string g_stop_message;
void remember_stop(const char* m) { g_stop_message = m ? m : ""; }

using Snapshot = std::map<std::string, std::vector<uint8_t>>;

DataFile* const USED[] = {&REGISTER, &CATEGORY, &PAYEE};

// Every file of the books; the change stamps of the data headers aside,
// which follow the clock.
Snapshot snapshot(const std::string& dir) {
    Snapshot s;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name == DF_JOURNAL_NAME) continue;
        std::vector<uint8_t> b = read_bytes(e.path().string());
        if (name.size() > 4 && name.substr(name.size() - 4) == ".DAT" && b.size() >= 83)
            std::fill(b.begin() + 75, b.begin() + 83, 0);
        s[name] = std::move(b);
    }
    return s;
}

void restore(const std::string& dir, const Snapshot& from) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const auto& [name, bytes] : from) write_bytes(dir + "/" + name, bytes);
}

void open_used() {
    for (DataFile* f : USED) {
        OPEN(*f);
        ASSERT_EQ(err_code(), 0) << f->decl->name << ": " << err_text();
    }
}

// A program that was killed: nothing more is written, its files are gone.
void die() {
    df_journal_forget();
    for (DataFile* f : DATA_FILES)
        if (f->st) df_close_all(*f);
}

void close_used() {
    for (DataFile* f : USED)
        if (f->st) CLOSE(*f);
}

void add_line(int64_t id, const char* dept, int64_t cents) {
    CLEAR(CATEGORY);
    CAT.ID_NO = Dec{id, 0};
    CAT.DATE = 9000;
    CAT.CHE_AMOUNT = Dec{cents, 2};
    CAT.ACCT = Dec{id % 7 + 1, 0};
    fs_set(CAT.DEPT, dept);
    fs_set(CAT.BANK, "FIRST NATIONAL");
}

// The books the actions start from: 80 entries (two leaves of the I.D.
// key), some deleted so that slots wait in the chain, lines for some.
void make_books() {
    CREATE(REGISTER);
    CREATE(CATEGORY);
    CREATE(PAYEE);
    for (int i = 1; i <= 80; i++) {
        fill_reg(9000 + i, i % 3 ? "ACME" : "BOLT", i, 100 * i);
        ADD(REGISTER);
        if (i % 4 == 0) {
            add_line(i, "OUTFLOW", 100 * i);
            ADD(CATEGORY);
            add_line(i, "OUTFLOW", 7);
            ADD(CATEGORY);
        }
    }
    for (int i : {5, 17, 33}) {
        GET(REGISTER, i);
        DELETE(REGISTER);
    }
    CLEAR(PAYEE);
    fs_set(PAY.NAME, "ACME");
    ADD(PAYEE);
}

void deposit_with_income_line() {
    df_begin();
    fill_reg(9100, "DEPOSIT", 81, 0);
    REG.DEP_AMOUNT = Dec{50000, 2};
    ADD(REGISTER);
    add_line(81, "INCOME", 50000);
    ADD(CATEGORY);
    df_commit();
}

void delete_entry_with_lines() {
    df_begin();
    CLEAR(REGISTER);
    REG.ID_NO = Dec{40, 0};
    GET(REGISTER, REG_ID_NO_KEY);
    DELETE(REGISTER);
    CLEAR(CATEGORY);
    CAT.ID_NO = Dec{40, 0};
    SET(CAT_ID_NO_KEY, CAT_ID_NO_KEY);
    for (NEXT(CATEGORY); err_code() == 0 && CAT.ID_NO.units == 40; NEXT(CATEGORY)) DELETE(CATEGORY);
    df_commit();
}

void mark_all() {
    df_begin();
    SET(REGISTER);
    for (NEXT(REGISTER); err_code() == 0; NEXT(REGISTER)) {
        REG.MARK = 1;
        PUT(REGISTER);
        if (END_OF_FILE(REGISTER)) break;
    }
    df_commit();
}

// One operation alone: an ADD into a reclaimed slot that splits a leaf.
void add_alone() {
    fill_reg(9200, "CRANE", 90, 4242);
    ADD(REGISTER);
}

void renumber() {
    CLEAR(REGISTER);
    REG.ID_NO = Dec{12, 0};
    GET(REGISTER, REG_ID_NO_KEY);
    REG.ID_NO = Dec{95, 0};
    PUT(REGISTER);
}

// Three into the slots the chain holds, the fourth past the end of the
// file: the append and the growth of every key file killed at each write.
void add_four() {
    df_begin();
    for (int i = 0; i < 4; i++) {
        fill_reg(9300 + i, "DRAKE", 200 + i, 1000 + i);
        ADD(REGISTER);
    }
    df_commit();
}

void put_payee(int64_t id, const char* payee) {
    CLEAR(REGISTER);
    REG.ID_NO = Dec{id, 0};
    GET(REGISTER, REG_ID_NO_KEY);
    fs_set(REG.PAYEE, payee);
    PUT(REGISTER);
}

// The same slot and key nodes written by two operations of one group.
void change_twice() {
    df_begin();
    put_payee(20, "EAGLE");
    put_payee(20, "FINCH");
    df_commit();
}

// Changes made just before the action, in the same run, each its own
// group: the action's regions were last written by this run, and not
// first.
void change_first() {
    put_payee(12, "GROUSE");
    put_payee(12, "HERON");
}

struct Action {
    const char* name;
    void (*run)();
    void (*first)() = nullptr;  // run and committed before the action
};

const Action ACTIONS[] = {
    {"deposit with its income line", deposit_with_income_line},
    {"delete an entry with its lines", delete_entry_with_lines},
    {"mark every entry", mark_all},
    {"add into a deleted slot", add_alone},
    {"change an I.D. number", renumber},
    {"add four, the last past the end", add_four},
    {"change an entry twice in a group", change_twice},
    {"change an I.D. number just changed", renumber, change_first},
};

class CrashPoints : public DataDir {
protected:
    void TearDown() override {
        plat_set_files(nullptr);
        rt_set_stop_display(nullptr);
        DataDir::TearDown();
    }

    void expect_sound(const std::string& where) {
        for (DataFile* f : USED) {
            KfProblems p;
            EXPECT_TRUE(df_check_keys(*f, &p)) << where << ": " << (p.empty() ? "" : p[0]);
            KfProblems q;
            EXPECT_TRUE(df_check_structure(*f, &q)) << where << ": " << (q.empty() ? "" : q[0]);
        }
    }

    // The books opened for the action, its first change made.
    void open_for(const Action& a, const Snapshot& books) {
        restore(dir, books);
        open_used();
        if (a.first) a.first();
    }

    // The books as the action finds them.
    Snapshot start_of(const Action& a, const Snapshot& books) {
        open_for(a, books);
        close_used();
        return snapshot(dir);
    }

    // The state after the action run without a fault, and how many writes
    // it makes.
    Snapshot clean_run(const Action& a, const Snapshot& books, int* writes) {
        open_for(a, books);
        install_faults(FAULT_NONE, 0);
        a.run();
        *writes = g_writes;
        plat_set_files(nullptr);
        close_used();
        return snapshot(dir);
    }
};

TEST_F(CrashPoints, ShouldLeaveTheBooksAsBeforeOrAfterWhereverTheProgramIsKilled) {
    df_set_sync(DF_SYNC_NORMAL);
    make_books();
    close_used();
    const Snapshot books = snapshot(dir);
    for (const Action& a : ACTIONS) {
        int writes = 0;
        const Snapshot before = start_of(a, books);
        const Snapshot after = clean_run(a, books, &writes);
        ASSERT_NE(after, before) << a.name << " changed nothing";
        ASSERT_GT(writes, 0);
        for (int k = 1; k <= writes; k++) {
            std::string where = std::string(a.name) + ", killed at write " + std::to_string(k);
            open_for(a, books);
            install_faults(FAULT_KILL, k);
            bool killed = false;
            try {
                a.run();
            } catch (const Killed&) {
                killed = true;
            }
            ASSERT_TRUE(killed) << where;
            die();
            plat_set_files(nullptr);
            open_used();
            const Snapshot now = snapshot(dir);
            bool is_before = now == before, is_after = now == after;
            EXPECT_TRUE(is_before || is_after) << where << ": the books are neither as before nor as after";
            expect_sound(where);
            close_used();
            EXPECT_TRUE(!std::filesystem::exists(path(DF_JOURNAL_NAME)) ||
                        std::filesystem::file_size(path(DF_JOURNAL_NAME)) == 0)
                << where << ": the journal outlived its rollback";
            if (HasFailure()) return;
        }
    }
}

TEST_F(CrashPoints, ShouldUndoTheWholeGroupOnAFullDiskAndGoOn) {
    make_books();
    close_used();
    const Snapshot books = snapshot(dir);
    rt_set_stop_display(remember_stop);
    for (const Action& a : ACTIONS) {
        int writes = 0;
        const Snapshot before = start_of(a, books);
        const Snapshot after = clean_run(a, books, &writes);
        for (int k = 1; k <= writes; k++) {
            std::string where = std::string(a.name) + ", disk full at write " + std::to_string(k);
            open_for(a, books);
            g_stop_message.clear();
            install_faults(FAULT_FULL, k);
            a.run();
            plat_set_files(nullptr);
            // A write that fails before anything can be lost (the journal
            // emptied after the commit) changes nothing the user sees.
            const Snapshot now = snapshot(dir);
            if (now == after) continue;
            EXPECT_EQ(now, before) << where;
            EXPECT_NE(g_stop_message.find("DISK FULL"), std::string::npos) << where << ": " << g_stop_message;
            expect_sound(where);
            // The program goes on: once there is room, the same action works.
            a.run();
            EXPECT_EQ(err_code(), 0) << where << ": " << err_text();
            close_used();
            EXPECT_EQ(snapshot(dir), after) << where;
            if (HasFailure()) return;
        }
    }
}

TEST_F(CrashPoints, ShouldSayOnceThatAnInterruptedChangeWasUndone) {
    make_books();
    close_used();
    const Snapshot before = snapshot(dir);
    open_used();
    // Killed in the middle of the deposit, after the entry reached the file.
    install_faults(FAULT_KILL, 6);
    EXPECT_THROW(deposit_with_income_line(), Killed);
    die();
    plat_set_files(nullptr);
    EXPECT_TRUE(std::filesystem::exists(path(DF_JOURNAL_NAME)));
    open_used();
    EXPECT_TRUE(df_take_rollback_notice());
    EXPECT_FALSE(df_take_rollback_notice());
    close_used();
    EXPECT_EQ(snapshot(dir), before);
}

// A first start on an empty folder, and a first import on books without
// IMPORTS.DAT, killed at any of their writes leave books that the next
// start (or import) opens: a file is created whole or not at all.
TEST_F(CrashPoints, ShouldOpenBooksWhoseCreationWasKilledAnywhere) {
    df_set_sync(DF_SYNC_NORMAL);
    struct Creation {
        const char* what;
        BooksMode mode;
        bool books_first;  // the seven files made by a start before
    };
    const Creation creations[] = {{"a first start", BOOKS_PROGRAM, false}, {"a first import", BOOKS_IMPORT, true}};
    auto open_as = [&](BooksMode mode, std::string* why) {
        BooksOpened opened;
        const bool open = books_open(dir, mode, &opened);
        *why = opened.why;
        return open;
    };
    auto fresh = [&](const Creation& c) {
        plat_set_files(nullptr);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        if (!c.books_first) return;
        std::string why;
        ASSERT_TRUE(open_as(BOOKS_PROGRAM, &why)) << why;
        books_close(true);
    };
    for (const Creation& c : creations) {
        fresh(c);
        install_faults(FAULT_NONE, 0);
        std::string why;
        ASSERT_TRUE(open_as(c.mode, &why)) << c.what << ": " << why;
        const int writes = g_writes;
        books_close(false);
        plat_set_files(nullptr);
        ASSERT_GT(writes, 0) << c.what;
        int refused = 0;
        std::string first_refusal;
        for (int k = 1; k <= writes; k++) {
            fresh(c);
            install_faults(FAULT_KILL, k);
            try {
                open_as(c.mode, &why);
            } catch (const Killed&) {
            }
            die();
            books_close(false);
            plat_set_files(nullptr);
            const std::string where = std::string(c.what) + " killed at write " + std::to_string(k);
            if (!open_as(c.mode, &why)) {
                if (refused++ == 0) first_refusal = where + ": " + why;
                books_close(false);
                continue;
            }
            for (DataFile* f : DATA_FILES) {
                KfProblems p;
                EXPECT_TRUE(df_check_structure(*f, &p)) << where << ": " << (p.empty() ? "" : p[0]);
            }
            books_close(false);
        }
        EXPECT_EQ(refused, 0) << refused << " of " << writes << " kills left books that do not open; " << first_refusal;
    }
}

}  // namespace
