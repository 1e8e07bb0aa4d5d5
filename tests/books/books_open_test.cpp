// Every way of opening the books against each thing an open may meet.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "books.h"
#include "imports.h"
#include "record_builders.h"
#include "records.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

// Runs books_open in five modes against eight states a data directory may be in, and checks the
// answer, the reason given and what is left on disk. The fixture makes a sound set of files
// holding one register entry, make() spoils it in one way, and CASES says what each mode must
// answer. Another program is played by descriptors the test holds itself: a flock lock belongs to
// one opening of a file, so it conflicts even inside one process. The later tests time how readers
// and writers wait for each other, and follow when IMPORTS.DAT is made.
enum Condition {
    MISSING_DATA_FILE,
    MISSING_KEY_FILE,
    STALE_KEYS,
    DAMAGED_HEADER,
    JOURNAL_LEFT,
    HELD_ELSEWHERE,  // another program has the files open for writing, between changes
    CHANGE_IN_HAND,  // ... and is in the middle of a change
    UNFINISHED,      // an older program killed while it made a data file
};

// A file that cannot be opened reads as an empty string, so this alone does not tell a missing
// file from an empty one.
std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Two of these maps are equal only if no file was added, removed or altered in between.
// Subdirectories are passed over.
std::map<std::string, std::string> files_of(const fs::path& dir) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) m[e.path().filename().string()] = bytes_of(e.path());
    return m;
}

struct BooksOpenTable : ::testing::Test {
    fs::path dir = cw_make_temp_dir("cw_books_open");
    // Descriptors that stand in for the other program: holder_fd on REGISTER.DAT, dir_fd on the
    // data directory. -1 means none, and TearDown closes what is left.
    int holder_fd = -1;
    int dir_fd = -1;

    // Leaves the files closed, so that books_open, or the OPEN in make(), starts from the disk and
    // not from files already open here.
    void SetUp() override {
        records_reset();
        df_set_data_dir(dir.string() + "/");
        for (DataFile* f : DATA_FILES) {
            CREATE(*f);
            ASSERT_EQ(err_code(), 0) << err_text();
        }
        add_register_entry({.id = 1, .date = 20000, .payee = "Acme", .check_cents = 1000, .bank = "First"});
        for (DataFile* f : DATA_FILES) CLOSE(*f);
    }
    // The table test calls this itself before each row and gtest calls it once more at the end, so
    // it must bear being run again: closed descriptors go back to -1. The waits are put back too,
    // or the short ones of the table would carry over into the next test.
    void TearDown() override {
        books_close(false);
        if (holder_fd >= 0) ::close(holder_fd);
        if (dir_fd >= 0) ::close(dir_fd);
        holder_fd = dir_fd = -1;
        books_set_waits(3000, 3000);
        df_set_lock_wait_ms(DF_DEFAULT_LOCK_WAIT_MS);
        df_set_data_dir("");
        fs::remove_all(dir);
    }

    // Expects the closed files SetUp leaves. The two cases that open REGISTER close it again, so
    // what they leave is on disk alone.
    void make(Condition c) {
        switch (c) {
            case MISSING_DATA_FILE:
                fs::remove(dir / "CATEGORY.DAT");
                break;
            case MISSING_KEY_FILE:
                fs::remove(dir / "CATEGORY.K02");
                break;
            case STALE_KEYS: {
                // The I.D. key as it was before a second entry was added:
                // a key a program left behind unchanged.
                const std::string before = bytes_of(dir / "REGISTER.K01");
                // The entry goes into REGISTER.DAT and its keys; putting the old bytes back then
                // leaves two records in the data file and a K01 that knows one.
                OPEN(REGISTER);
                add_register_entry({.id = 2, .date = 20001, .payee = "Bolt", .check_cents = 500, .bank = "First"});
                CLOSE(REGISTER);
                std::ofstream(dir / "REGISTER.K01", std::ios::binary | std::ios::trunc) << before;
                break;
            }
            case DAMAGED_HEADER: {
                // Opening for both reading and writing does not truncate, so just the first eight
                // bytes change and the rest of the file stays as it was.
                std::fstream f(dir / "PAYEE.DAT", std::ios::binary | std::ios::in | std::ios::out);
                f.write("garbage!", 8);
                break;
            }
            case JOURNAL_LEFT:
                // A program killed in the middle of adding an entry.
                OPEN(REGISTER);
                df_begin();
                add_register_entry({.id = 3, .date = 20002, .payee = "Cord", .check_cents = 700, .bank = "First"});
                // The group is neither committed nor undone: its journal stays on disk, as after a
                // kill, for the next open to find. A df_commit here would make the entry a
                // finished change.
                df_journal_forget();
                df_close_all(REGISTER);
                break;
            case UNFINISHED:
                // Here the file is found under its name but is not whole, so an open cannot go by
                // existence alone. The table expects the same outcomes as for a missing file.
                fs::resize_file(dir / "CATEGORY.DAT", 60);
                break;
            case CHANGE_IN_HAND:
                // A change holds the data directory against readers.
                dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
                // LOCK_NB makes a lock that is already taken fail the test at once instead of
                // hanging it.
                ASSERT_EQ(::flock(dir_fd, LOCK_EX | LOCK_NB), 0);
                // A change in hand holds both locks, the directory's and that of REGISTER.DAT, so
                // this case must stay directly above HELD_ELSEWHERE.
                [[fallthrough]];
            case HELD_ELSEWHERE:
                // What a running copy holds (another process's lock looks
                // the same to an open of this one).
                holder_fd = ::open((dir / "REGISTER.DAT").c_str(), O_RDWR);
                ASSERT_EQ(::flock(holder_fd, LOCK_EX | LOCK_NB), 0);
                break;
        }
    }
};

// REFUSED is the one value for which books_open must return false. OPENS_PROBLEM asks for exactly
// one problem, the others for none and for each of DATA_FILES to be open.
enum Outcome {
    OPENS,          // the books open, nothing to say
    OPENS_CREATED,  // ... with the missing file made empty
    OPENS_REBUILT,  // ... with the keys made again from the records
    OPENS_UNDONE,   // ... with the unfinished change undone
    OPENS_PROBLEM,  // the check opens the rest and names the file
    REFUSED,        // not opened, the reason said, nothing written
};

// One row, filled by position. The text in said is looked for as a part of the message, so a row
// quotes no more than it needs; for other outcomes it is not read.
struct Case {
    Condition condition;
    BooksMode mode;
    Outcome outcome;
    const char* said;  // in why (REFUSED) or the problem (OPENS_PROBLEM)
};

// Five rows for each condition, one per mode. A read-only open repairs nothing: it opens only
// under HELD_ELSEWHERE, where no change is under way. An import makes keys again but refuses a
// missing data file, which the program and the rebuild create. No mode gets past a change in hand.
const Case CASES[] = {
    {MISSING_DATA_FILE, BOOKS_PROGRAM, OPENS_CREATED, ""},
    {MISSING_DATA_FILE, BOOKS_READ_ONLY, REFUSED, "CATEGORY.DAT: FILE NOT FOUND"},
    {MISSING_DATA_FILE, BOOKS_IMPORT, REFUSED, "CATEGORY.DAT: FILE NOT FOUND"},
    {MISSING_DATA_FILE, BOOKS_CHECK, OPENS_PROBLEM, "CATEGORY.DAT: FILE NOT FOUND"},
    {MISSING_DATA_FILE, BOOKS_REBUILD, OPENS_CREATED, ""},

    {MISSING_KEY_FILE, BOOKS_PROGRAM, OPENS_REBUILT, ""},
    {MISSING_KEY_FILE, BOOKS_READ_ONLY, REFUSED, "(cashwright --rebuild-keys repairs it)"},
    {MISSING_KEY_FILE, BOOKS_IMPORT, OPENS_REBUILT, ""},
    {MISSING_KEY_FILE, BOOKS_CHECK, OPENS_PROBLEM, "CATEGORY.DAT: "},
    {MISSING_KEY_FILE, BOOKS_REBUILD, OPENS_REBUILT, ""},

    {STALE_KEYS, BOOKS_PROGRAM, OPENS_REBUILT, ""},
    {STALE_KEYS, BOOKS_READ_ONLY, REFUSED, "REGISTER.K01"},
    {STALE_KEYS, BOOKS_IMPORT, OPENS_REBUILT, ""},
    {STALE_KEYS, BOOKS_CHECK, OPENS, ""},  // the check itself names the key file
    {STALE_KEYS, BOOKS_REBUILD, OPENS_REBUILT, ""},

    {DAMAGED_HEADER, BOOKS_PROGRAM, REFUSED, "PAYEE: "},
    {DAMAGED_HEADER, BOOKS_READ_ONLY, REFUSED, "PAYEE.DAT: "},
    {DAMAGED_HEADER, BOOKS_IMPORT, REFUSED, "PAYEE.DAT: "},
    {DAMAGED_HEADER, BOOKS_CHECK, OPENS_PROBLEM, "PAYEE.DAT: "},
    {DAMAGED_HEADER, BOOKS_REBUILD, REFUSED, "PAYEE.DAT: "},

    {JOURNAL_LEFT, BOOKS_PROGRAM, OPENS_UNDONE, ""},
    {JOURNAL_LEFT, BOOKS_READ_ONLY, REFUSED, "a change to the books was cut short"},
    {JOURNAL_LEFT, BOOKS_IMPORT, OPENS_UNDONE, ""},
    {JOURNAL_LEFT, BOOKS_CHECK, OPENS_UNDONE, ""},
    {JOURNAL_LEFT, BOOKS_REBUILD, OPENS_UNDONE, ""},

    {HELD_ELSEWHERE, BOOKS_PROGRAM, REFUSED, "are open in another copy of Cashwright"},
    {HELD_ELSEWHERE, BOOKS_READ_ONLY, OPENS, ""},
    {HELD_ELSEWHERE, BOOKS_IMPORT, REFUSED, "are open in another copy of Cashwright"},
    {HELD_ELSEWHERE, BOOKS_CHECK, REFUSED, "are open in another copy of Cashwright"},
    {HELD_ELSEWHERE, BOOKS_REBUILD, REFUSED, "are open in another copy of Cashwright"},

    {CHANGE_IN_HAND, BOOKS_PROGRAM, REFUSED, "are open in another copy of Cashwright"},
    {CHANGE_IN_HAND, BOOKS_READ_ONLY, REFUSED, "are being changed in another copy of Cashwright"},
    {CHANGE_IN_HAND, BOOKS_IMPORT, REFUSED, "are open in another copy of Cashwright"},
    {CHANGE_IN_HAND, BOOKS_CHECK, REFUSED, "are open in another copy of Cashwright"},
    {CHANGE_IN_HAND, BOOKS_REBUILD, REFUSED, "are open in another copy of Cashwright"},

    {UNFINISHED, BOOKS_PROGRAM, OPENS_CREATED, ""},
    {UNFINISHED, BOOKS_READ_ONLY, REFUSED, "CATEGORY.DAT"},
    {UNFINISHED, BOOKS_IMPORT, REFUSED, "CATEGORY.DAT"},
    {UNFINISHED, BOOKS_CHECK, OPENS_PROBLEM, "CATEGORY.DAT"},
    {UNFINISHED, BOOKS_REBUILD, OPENS_CREATED, ""},
};

// Indexed by the mode's value, so the names must keep the order of BooksMode.
const char* MODE_NAMES[] = {"program", "read-only", "import", "check", "rebuild"};
// Indexed by Condition in the same way: a condition put in the middle of the enum needs its name
// at the same place here.
const char* CONDITION_NAMES[] = {"missing data file", "missing key file", "stale keys",     "damaged header",
                                 "journal left",      "held elsewhere",   "change in hand", "unfinished creation"};

TEST_F(BooksOpenTable, EachWayOfOpeningAgainstEachThingItMeets) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::string(MODE_NAMES[c.mode]) + " / " + CONDITION_NAMES[c.condition]);
        // gtest sets the fixture up once per test, not per row, so each row does it by hand. The
        // new directory is made between the two calls because TearDown has just removed the old
        // one.
        TearDown();
        dir = cw_make_temp_dir("cw_books_open");
        SetUp();
        make(c.condition);
        // Rows that end in a refusal would otherwise sit out the full waits. This must follow
        // TearDown, which puts the long ones back.
        books_set_waits(100, 100);
        df_set_lock_wait_ms(100);
        // Taken after make(), so the damage done on purpose does not count as something the open
        // wrote.
        const auto before = files_of(dir);
        BooksOpened r;
        const bool open = books_open(dir.string() + "/", c.mode, &r);
        if (c.outcome == REFUSED) {
            EXPECT_FALSE(open);
            EXPECT_NE(r.why.find(c.said), std::string::npos) << r.why;
            books_close(false);
            // The four other modes must leave the directory byte for byte as it was and no data
            // file open. For BOOKS_PROGRAM a refused row tests the answer and its reason. The held
            // file can still be read for this, since flock locks are advisory.
            if (c.mode != BOOKS_PROGRAM) {
                EXPECT_EQ(files_of(dir), before) << "a refused open wrote";
                for (DataFile* f : DATA_FILES) EXPECT_EQ(f->st, nullptr) << f->decl->name << " left open";
            }
            continue;
        }
        // An open that fails here ends the whole test, so later rows do not run; the EXPECT checks
        // let the loop go on.
        ASSERT_TRUE(open) << r.why;
        // Compared both ways: a row without a journal must not claim that something was undone.
        EXPECT_EQ(r.rolled_back, c.outcome == OPENS_UNDONE);
        if (c.outcome == OPENS_PROBLEM) {
            ASSERT_EQ(r.problems.size(), 1u);
            EXPECT_NE(r.problems[0].find(c.said), std::string::npos) << r.problems[0];
        } else {
            EXPECT_TRUE(r.problems.empty());
            for (DataFile* f : DATA_FILES) EXPECT_NE(f->st, nullptr) << f->decl->name << " not open";
        }
        // Plain OPENS is left out because the check opens stale keys as they are, and this test of
        // the keys would fail on them.
        if (c.outcome == OPENS_REBUILT || c.outcome == OPENS_CREATED || c.outcome == OPENS_UNDONE) {
            // What the engine's own check finds nothing wrong with.
            for (DataFile* f : DATA_FILES) {
                KfProblems found;
                EXPECT_TRUE(df_check_keys(*f, &found)) << f->decl->name << ": " << (found.empty() ? "" : found[0]);
            }
        }
        if (c.outcome == OPENS_UNDONE) {
            // SetUp added one entry and make() a second inside the cut-short group, so one must
            // remain.
            EXPECT_EQ(RECORDS(REGISTER), 1) << "the half-added entry is gone";
        }
        if (c.condition == STALE_KEYS && c.outcome == OPENS_REBUILT) {
            // The stale key held one entry for two records; a count of 2 shows it was made again
            // from the records.
            EXPECT_EQ(RECORDS(REG_ID_NO_KEY), 2);
        }
        if ((c.condition == MISSING_DATA_FILE || c.condition == UNFINISHED) && c.outcome == OPENS_CREATED) {
            EXPECT_TRUE(fs::exists(dir / "CATEGORY.DAT"));
        }
        books_close(false);
    }
}

// The locks of a program killed a moment ago outlive it briefly: an open
// that writes waits for them before it says the books are held.
TEST_F(BooksOpenTable, AWriterWaitsAMomentForLocksAProgramJustLetGo) {
    holder_fd = ::open((dir / "REGISTER.DAT").c_str(), O_RDWR);
    ASSERT_EQ(::flock(holder_fd, LOCK_EX | LOCK_NB), 0);
    const int fd = holder_fd;
    // The thread closes this descriptor, so TearDown must not close the same number again.
    holder_fd = -1;
    // The lock goes with the close after 300 ms. The waits are not shortened to 100 here as in the
    // table, or the open could give up first.
    std::thread gone([fd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::close(fd);
    });
    BooksOpened r;
    const bool open = books_open(dir.string() + "/", BOOKS_PROGRAM, &r);
    gone.join();
    EXPECT_TRUE(open) << r.why;
}

TEST_F(BooksOpenTable, AReaderWaitsForTheChangeInHandAndAWriterLetsItInBetweenChanges) {
    // Another program in the middle of a change, which ends in a moment.
    make(CHANGE_IN_HAND);
    // Only the directory's lock is let go. The one on REGISTER.DAT stays, and a reader opens in
    // spite of it.
    std::thread change([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::flock(dir_fd, LOCK_UN);
    });
    const auto start = std::chrono::steady_clock::now();
    BooksOpened r;
    const bool open = books_open(dir.string() + "/", BOOKS_READ_ONLY, &r);
    const auto took = std::chrono::steady_clock::now() - start;
    // Joined before the ASSERT: a return from the test with the thread still joinable would end
    // the whole process.
    change.join();
    ASSERT_TRUE(open) << r.why;
    // Less than the 300 ms slept, because the thread may have begun its sleep before the clock was
    // read.
    EXPECT_GE(took, std::chrono::milliseconds(250));
    // While it reads, the other program's next change waits.
    EXPECT_NE(::flock(dir_fd, LOCK_EX | LOCK_NB), 0);
    books_close(false);
    EXPECT_EQ(::flock(dir_fd, LOCK_EX | LOCK_NB), 0);
    ::flock(dir_fd, LOCK_UN);
    ::close(holder_fd);
    // The lock on REGISTER.DAT had to go first, since a program open is refused while another
    // holds it.
    holder_fd = -1;

    // This program writing: readers only between its changes.
    ASSERT_TRUE(books_open(dir.string() + "/", BOOKS_PROGRAM, &r)) << r.why;
    // Even a shared lock is refused, so the program holds the directory exclusively from the open
    // on, before any change is begun.
    EXPECT_NE(::flock(dir_fd, LOCK_SH | LOCK_NB), 0) << "a change may begin at any moment";
    books_let_readers_in();
    EXPECT_EQ(::flock(dir_fd, LOCK_SH | LOCK_NB), 0);
    ::flock(dir_fd, LOCK_UN);
    df_begin();
    // Within the group begun by df_begin the directory is taken once more, and the call to let
    // readers in must have no effect, or a reader could see half a change.
    books_keep_readers_out();
    books_let_readers_in();  // not inside a group
    EXPECT_NE(::flock(dir_fd, LOCK_SH | LOCK_NB), 0);
    df_commit();
    books_close(false);
}

// What the program was told, in order: true when a wait begins, false when it ends.
std::vector<bool> g_waits;
void note_wait(bool waits) { g_waits.push_back(waits); }

TEST_F(BooksOpenTable, AChangeThatWaitsForAReaderSaysSoAndGoesOnAfterIt) {
    BooksOpened r;
    ASSERT_TRUE(books_open(dir.string() + "/", BOOKS_PROGRAM, &r)) << r.why;
    BooksProgress p;
    p.waiting = note_wait;
    books_set_progress(p);
    // The vector outlives a test run, so it is emptied before anything is counted.
    g_waits.clear();
    // A reader that is quick: no word of it.
    books_let_readers_in();
    books_keep_readers_out();
    EXPECT_TRUE(g_waits.empty());
    // One that holds the books a while: the wait is said, and its end.
    books_let_readers_in();
    dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    // A shared lock can be had only because readers were let in just before.
    ASSERT_EQ(::flock(dir_fd, LOCK_SH | LOCK_NB), 0);
    std::thread reader([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        ::flock(dir_fd, LOCK_UN);
    });
    books_keep_readers_out();
    reader.join();
    // Exactly one pair: the wait is announced once, not at each try, and its end is announced too.
    EXPECT_EQ(g_waits, (std::vector<bool>{true, false}));
    EXPECT_NE(::flock(dir_fd, LOCK_SH | LOCK_NB), 0) << "held again for the change";
    // TearDown does not reset the progress calls, so the test takes its own out again.
    books_set_progress(BooksProgress{});
    books_close(false);
}

// SetUp creates the files of DATA_FILES, and IMPORTS.DAT is not among them. The order of the three
// opens matters: the reader finds no file and makes none, the import creates it, and the second
// reader then opens it.
TEST_F(BooksOpenTable, OnlyTheReadersShareTheBooksAndImportsIsOpenedAsTheModeSays) {
    BooksOpened r;
    ASSERT_TRUE(books_open(dir.string() + "/", BOOKS_READ_ONLY, &r)) << r.why;
    EXPECT_EQ(IMPORTS.st, nullptr) << "a reader makes no IMPORTS.DAT";
    EXPECT_FALSE(fs::exists(dir / "IMPORTS.DAT"));
    books_close(false);
    ASSERT_TRUE(books_open(dir.string() + "/", BOOKS_IMPORT, &r)) << r.why;
    EXPECT_NE(IMPORTS.st, nullptr);
    books_close(false);
    ASSERT_TRUE(books_open(dir.string() + "/", BOOKS_READ_ONLY, &r)) << r.why;
    EXPECT_NE(IMPORTS.st, nullptr) << "there now: a dry run reads it";
    books_close(false);
}

}  // namespace
