// Backups: the rotation over a year of starts, a failed backup that keeps
// the older ones, a restore that gives back the books of its time, and
// kills in the middle of a backup or a restore.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <tuple>
#include <string>
#include <thread>
#include <vector>

#include "backup.h"
#include "books.h"
#include "record_builders.h"
#include "records.h"
#include "settings.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

// Tests backups at two levels: by calling the backup functions in the test process under a clock
// the test sets, and by running the program itself on books in a temporary folder, under the real
// clock. Books are built through the records layer, then backed up, changed and restored. The
// outcome is judged by file bytes, the exported ledger, the names in the backup folder, exit codes
// and messages. The records layer and its data folder are state shared by the whole process, so
// each helper closes the files it opened before the next step opens the same books.
time_t g_fake_now = 0;
// A plain function, because backup_set_clock takes a pointer to one. It reads g_fake_now at each
// call, so a test moves time by assigning the variable.
time_t fake_now() { return g_fake_now; }

// timegm reads the fields as UTC whatever TZ says. The struct counts years from 1900 and months
// from 0, so 1 January 2027 goes in as 127, 0, 1.
time_t utc(int y, int m, int d, int hh, int mm = 0) {
    struct tm tm {};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = hh;
    tm.tm_min = mm;
    return timegm(&tm);
}

// A check and its one allocation line, as the check form writes them.
void add_check(int id, const char* payee, int64_t cents) {
    // The entry and its line carry the same id, date and cents, so the check is allocated in full.
    // Account 210 and the bank "First" are the ones make_books adds.
    add_register_entry({.id = id, .date = 20000 + id, .payee = payee, .check_cents = cents, .bank = "First"});
    add_allocation_line({.id = id,
                         .date = 20000 + id,
                         .cents = cents,
                         .acct = 210,
                         .dept = "OUTFLOW",
                         .payee = payee,
                         .bank = "First"});
}

// Books with a bank, an account and `checks` checks of 1.00, 2.00, ...
void make_books(const fs::path& dir, int checks) {
    records_reset();
    df_set_data_dir(dir.string() + "/");
    for (DataFile* f : DATA_FILES) CREATE(*f);
    add_account("Office", 210);
    add_bank("First");
    // 1000.00 in cents. The balances expected further down are this less the checks: five checks
    // of 1.00 to 5.00 leave 985.00.
    add_balance("First", 100000);
    for (int id = 1; id <= checks; id++) add_check(id, "Acme", 100 * (int64_t)id);
    for (DataFile* f : DATA_FILES) CLOSE(*f);
    // The data folder is process-wide, so it is cleared once the files are closed; the next user
    // of the records layer sets its own.
    df_set_data_dir("");
}

// Adds checks of 0.07 each through a normal open and close of the books. A failed ASSERT here
// returns from this helper only, and the calling test goes on.
void add_checks(const fs::path& dir, int from, int to) {
    BooksOpened r;
    ASSERT_TRUE(books_open(dir.string() + "/", BOOKS_PROGRAM, &r)) << r.why;
    for (int id = from; id <= to; id++) add_check(id, "Later", 7);
    books_close(true);
}

// A file that cannot be opened gives an empty string, so a lost data file shows up as a difference
// from its earlier bytes and not as an error here.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The seven data files' bytes.
std::vector<std::string> data_files(const fs::path& dir) {
    std::vector<std::string> out;
    for (DataFile* f : DATA_FILES) out.push_back(slurp(dir / f->decl->name));
    return out;
}

// Only the command's standard output is collected, so callers add 2>&1 to see messages too. The
// status is -1 when a signal ended the command, and stays as the caller set it when popen fails,
// which is why callers start it at -1.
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

// A command of the program with its own backup folder (XDG_DATA_HOME).
std::string cw(const fs::path& home, const std::string& args, int* status) {
    // Both variables point into the test's own folder, so the user's settings and backups are
    // neither read nor changed. The paths go to the shell unquoted and must hold no spaces.
    return run(
        "XDG_DATA_HOME=" + home.string() + " XDG_CONFIG_HOME=" + home.string() + " " + CW_BINARY + " " + args + " 2>&1",
        status);
}

// The books as text, for comparing what they say rather than their bytes. It uses EXPECT because
// ASSERT cannot be used in a function that returns a value.
std::string ledger(const fs::path& home, const fs::path& dir) {
    int st = -1;
    std::string out = cw(home, "export --format ledger --data-dir " + dir.string(), &st);
    EXPECT_EQ(st, 0) << out;
    return out;
}

// For tests that call the backup functions directly. Each gets its own books, settings file and
// backup folder under one temporary root.
class Backup : public ::testing::Test {
protected:
    void SetUp() override {
        // With local time equal to UTC, a time from utc() comes out in a backup's name at the same
        // hour: 9 gives 090000.
        setenv("TZ", "UTC0", 1);
        tzset();
        root = cw_make_temp_dir("cw_backup");
        books = root / "books";
        folder = root / "backups";
        fs::create_directory(books);
        settings = (root / "settings").string();
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a backup reads it. The line sends backups to this test's folder.
        std::ofstream(settings) << "backup_dir = " << folder.string() << "\n";
        // g_fake_now keeps the value the last test left, so each test sets it before its first
        // backup.
        backup_set_clock(fake_now);
    }
    void TearDown() override {
        backup_set_clock(nullptr);
        // With an error code, remove_all reports a failure instead of throwing out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // The names come in the order backup_list gives, oldest first, and the expected lists in the
    // tests rely on it.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const BackupName& n : backup_list(folder.string())) out.push_back(n.file);
        return out;
    }
    fs::path root, books, folder;
    std::string settings;
};

// These two hold the hours the rotation test uses: starts at 09:00, imports four hours later at
// 13:00.
std::string daily(const std::string& date) { return date + "_090000-daily.tar.zst"; }
std::string pre_import(const std::string& date) { return date + "_130000-pre-import.tar.zst"; }

// Each start rotates what the starts before it left, so a backup dropped once cannot come back.
// For example, the daily of 24 February is within the last seven days on 2 March and is gone on 3
// March, being neither a Sunday nor the end of a month.
TEST_F(Backup, RotationOverAYearOfDailyStartsKeepsExactlyTheDaysWeeksMonthsAndRecentImports) {
    make_books(books, 3);
    BooksOpened r;
    ASSERT_TRUE(books_open(books.string() + "/", BOOKS_READ_ONLY, &r)) << r.why;
    std::vector<std::string> at_march_3;
    // UTC has no daylight saving, so steps of 86400 seconds land on 09:00 every day, 365 times in
    // 2027.
    for (time_t day = utc(2027, 1, 1, 9); day <= utc(2027, 12, 31, 9); day += 86400) {
        std::string why;
        g_fake_now = day;
        ASSERT_TRUE(backup_at_start(settings, &why)) << why;
        // A second start the same day makes none.
        g_fake_now = day + 3600;
        ASSERT_TRUE(backup_at_start(settings, &why)) << why;
        struct tm tm {};
        gmtime_r(&day, &tm);
        if (tm.tm_mday == 15) {
            g_fake_now = day + (time_t)4 * 3600;
            std::string made;
            ASSERT_TRUE(backup_take(BACKUP_PRE_IMPORT, settings, &made, &why)) << why;
        }
        // tm_mon counts from 0, so 2 is March. The names are taken after both starts of the day,
        // when the rotation for that day is done.
        if (tm.tm_mon == 2 && tm.tm_mday == 3) at_march_3 = names();
    }
    books_close(false);

    // Wednesday 3 March: the days from 25 February, the Sundays of the four
    // weeks before this one, the last of January and of February, the
    // import of 15 February (15 January is past 30 days).
    EXPECT_EQ(at_march_3, (std::vector<std::string>{daily("2027-01-31"), daily("2027-02-07"), daily("2027-02-14"),
                                                    pre_import("2027-02-15"), daily("2027-02-21"), daily("2027-02-25"),
                                                    daily("2027-02-26"), daily("2027-02-27"), daily("2027-02-28"),
                                                    daily("2027-03-01"), daily("2027-03-02"), daily("2027-03-03")}));
    // Friday 31 December: the last of each month, the Sundays of the four
    // weeks before this one, the last seven days, the import of 15 December.
    EXPECT_EQ(names(), (std::vector<std::string>{
                           daily("2027-01-31"), daily("2027-02-28"),      daily("2027-03-31"), daily("2027-04-30"),
                           daily("2027-05-31"), daily("2027-06-30"),      daily("2027-07-31"), daily("2027-08-31"),
                           daily("2027-09-30"), daily("2027-10-31"),      daily("2027-11-30"), daily("2027-12-05"),
                           daily("2027-12-12"), pre_import("2027-12-15"), daily("2027-12-19"), daily("2027-12-25"),
                           daily("2027-12-26"), daily("2027-12-27"),      daily("2027-12-28"), daily("2027-12-29"),
                           daily("2027-12-30"), daily("2027-12-31")}));
}

TEST_F(Backup, RulesComeFromTheSettings) {
    // Appended, so the backup_dir line that SetUp wrote stays in force.
    std::ofstream(settings, std::ios::app) << "backup_days = 2\nbackup_weeks = 0\nbackup_months = 0\n"
                                              "backup_before_change_days = 1\n";
    make_books(books, 1);
    BooksOpened r;
    ASSERT_TRUE(books_open(books.string() + "/", BOOKS_READ_ONLY, &r)) << r.why;
    std::string why, made;
    // The repair backup is made at 13:00 and the clock then steps back to 09:00 for the daily of
    // the same date. On the 29th, two days of dailies are the 28th and 29th, and the repair
    // backup, two days old, is past its limit of one. 2028 is a leap year, so the 29th exists.
    g_fake_now = utc(2028, 2, 27, 13);
    ASSERT_TRUE(backup_take(BACKUP_PRE_REPAIR, settings, &made, &why)) << why;
    for (int d : {27, 28, 29}) {
        g_fake_now = utc(2028, 2, d, 9);
        ASSERT_TRUE(backup_at_start(settings, &why)) << why;
    }
    books_close(false);
    EXPECT_EQ(names(), (std::vector<std::string>{daily("2028-02-28"), daily("2028-02-29")}));
}

TEST_F(Backup, AFailedBackupSaysWhyAndDeletesNoOlderOne) {
    make_books(books, 2);
    BooksOpened r;
    ASSERT_TRUE(books_open(books.string() + "/", BOOKS_READ_ONLY, &r)) << r.why;
    std::string why;
    for (int d = 1; d <= 20; d++) {
        g_fake_now = utc(2027, 1, d, 9);
        ASSERT_TRUE(backup_at_start(settings, &why)) << why;
    }
    // The twenty starts have already rotated the folder, so the names are read from it and not
    // assumed to be twenty.
    const std::vector<std::string> before = names();
    // Two years on, every one of them is past the rules; the archive cannot
    // be written where its temporary file would go.
    g_fake_now = utc(2029, 3, 1, 9);
    // A directory under the very name of the temporary file makes the write fail even for root,
    // whom permission bits would not stop.
    fs::create_directory(folder / (daily("2029-03-01") + ".tmp"));
    EXPECT_FALSE(backup_at_start(settings, &why));
    EXPECT_NE(why.find("2029-03-01_090000-daily.tar.zst.tmp"), std::string::npos) << why;
    EXPECT_EQ(names(), before);
    fs::remove(folder / (daily("2029-03-01") + ".tmp"));
    // The clock has not moved, so this also shows that the failed start did not count as the day's
    // backup: the same start, tried again, makes one.
    ASSERT_TRUE(backup_at_start(settings, &why)) << why;
    books_close(false);
    // Once one is made, the rules let the old ones go.
    EXPECT_EQ(names(), (std::vector<std::string>{daily("2029-03-01")}));
}

TEST_F(Backup, AnArchiveReadsBackAsWrittenAndOnlyTheBooksFilesAreAccepted) {
    make_books(books, 4);
    BooksOpened r;
    ASSERT_TRUE(books_open(books.string() + "/", BOOKS_READ_ONLY, &r)) << r.why;
    // The last minute of a year, so a slip in the time zone or the rounding would show as another
    // date in the summary.
    g_fake_now = utc(2099, 12, 31, 23, 59);
    BackupContents c;
    std::string why;
    // Collecting reads the books while they are open; the archive is written from memory after
    // they are closed.
    ASSERT_TRUE(backup_collect(BACKUP_MANUAL, settings, &c, &why)) << why;
    books_close(false);
    const std::string path = (root / "one.tar.zst").string();
    ASSERT_TRUE(backup_write_archive(path, c, &why)) << why;
    BackupContents back;
    ASSERT_TRUE(backup_read_archive(path, &back, &why)) << why;
    ASSERT_EQ(back.entries.size(), 9u);  // seven files, the settings, the manifest
    const std::vector<std::string> files = data_files(books);
    // Relies on the archive holding the data files first, in the order of DATA_FILES. Only these
    // seven are compared byte for byte, not the settings and the manifest.
    for (size_t i = 0; i < files.size(); i++) EXPECT_EQ(back.entries[i].bytes, files[i]) << back.entries[i].name;
    BackupSummary sum;
    ASSERT_TRUE(backup_summary(back, &sum));
    EXPECT_EQ(sum.made, "2099-12-31 23:59:00");
    EXPECT_EQ(sum.entries, 4);
    ASSERT_EQ(sum.banks.size(), 1u);
    EXPECT_EQ(sum.banks[0].name, "First");
    EXPECT_EQ(sum.banks[0].balance, "990.00");  // 1000.00 less 1+2+3+4

    // Every data file must be there: a backup without one is not written.
    BackupContents short_one = c;
    // The first entry is REGISTER.DAT, the name the message must give. The write goes to the path
    // of the good archive, to show that a refused write leaves the file there as it was.
    short_one.entries.erase(short_one.entries.begin());
    EXPECT_FALSE(backup_write_archive(path, short_one, &why));
    EXPECT_NE(why.find("REGISTER.DAT is missing"), std::string::npos) << why;
    EXPECT_TRUE(backup_read_archive(path, &back, &why)) << "the good archive was replaced: " << why;

    // An archive made otherwise with a name that is not one of the books'
    // own is no backup.
    std::ofstream(books / "NOTES.TXT") << "x";
    for (const std::string& extra :
         {std::string("NOTES.TXT"), std::string("--transform=s,^NOTES.TXT,../CONTROL.DAT,")}) {
        const std::string tar = (root / "odd.tar").string();
        int st = -1;
        // The second round renames NOTES.TXT inside the archive to ../CONTROL.DAT: a known name,
        // but with a path that leads out of the folder. The option stands before the file name it
        // applies to.
        const std::string args = extra == "NOTES.TXT" ? "NOTES.TXT" : extra + " NOTES.TXT";
        std::string line = "tar -cf " + tar;
        line += " -C " + books.string();
        // All seven data files are put in, so the extra entry is the only thing that can bring the
        // "unexpected entry" refusal.
        line += " REGISTER.DAT PAYEE.DAT ACCOUNTS.DAT BEG_BAL.DAT CATEGORY.DAT BANKS.DAT CONTROL.DAT ";
        line += args + " 2>&1";
        const std::string out = run(line, &st);
        ASSERT_EQ(st, 0) << out;
        EXPECT_FALSE(backup_read_archive(tar, &back, &why)) << extra;
        EXPECT_NE(why.find("unexpected entry"), std::string::npos) << why;
    }
}

TEST(BackupNames, ParseWhatTheyMakeAndNothingElse) {
    BackupName n;
    // The ".3" after the time is the sequence number; the kind may itself hold a hyphen, as
    // "pre-import" does.
    ASSERT_TRUE(backup_parse_name("2027-01-04_140211.3-pre-import.tar.zst", &n));
    EXPECT_EQ(std::vector<int>({n.year, n.month, n.day, n.hour, n.minute, n.second, n.seq}),
              std::vector<int>({2027, 1, 4, 14, 2, 11, 3}));
    EXPECT_EQ(n.kind, BACKUP_PRE_IMPORT);
    // Making the name again from the parsed parts must give the same text, so the two functions
    // cannot drift apart.
    EXPECT_EQ(backup_make_name(n), n.file);
    // In turn: an archive still being written, a month 13, an unknown kind, a time without
    // seconds, a foreign file, and a dot with no sequence number after it.
    for (const char* bad :
         {"2027-01-04_140211-daily.tar.zst.tmp", "2027-13-04_140211-daily.tar.zst", "2027-01-04_140211-weekly.tar.zst",
          "2027-01-04_1402-daily.tar.zst", "notes.txt", "2027-01-04_140211.-daily.tar.zst"})
        EXPECT_FALSE(backup_parse_name(bad, &n)) << bad;
}

TEST(BackupRotation, KeepsWhatTheUserAskedForAndWhatIsDatedLater) {
    std::vector<BackupName> all;
    for (const char* f :
         {"2027-01-04_100000-manual.tar.zst", "2027-01-04_110000-manual.tar.zst", "2027-01-04_120000-daily.tar.zst",
          "2026-11-01_120000-manual.tar.zst", "2027-02-01_090000-daily.tar.zst"}) {
        BackupName n;
        ASSERT_TRUE(backup_parse_name(f, &n)) << f;
        all.push_back(n);
    }
    BackupRules none;
    // Only the calendar rules are set to zero; the limit for backups made by hand keeps its
    // default. On 10 January those of the 4th are 6 days old and that of 1 November is 70.
    none.days = none.weeks = none.months = 0;
    // On 10 January: the two manual ones of the 4th (within 30 days), the
    // one dated after the day (a clock set back); not the manual one of
    // November nor the daily one that only the calendar rules would keep.
    EXPECT_EQ(backup_rotation_keep(all, 2027, 1, 10, none),
              (std::vector<std::string>{"2027-01-04_100000-manual.tar.zst", "2027-01-04_110000-manual.tar.zst",
                                        "2027-02-01_090000-daily.tar.zst"}));
}

// For tests that run the program as a user would. It uses the real clock, so these tests do not
// count on particular dates.
class BackupCommand : public ::testing::Test {
protected:
    void SetUp() override {
        root = cw_make_temp_dir("cw_backupcmd");
        books = root / "books";
        home = root / "home";
        fs::create_directories(books);
        fs::create_directories(home);
        // Where the program puts its backups under XDG_DATA_HOME when no settings name another
        // folder.
        folder = home / "cashwright" / "backups" / "books";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root, books, home, folder;
};

// A restore asks of a backup sound files, not books without findings:
// books an older program left with a check without lines (which the check
// of the books reports for a person) are still restored.
TEST_F(BackupCommand, BooksWithFindingsForAPersonAreStillRestored) {
    make_books(books, 2);
    // The files are opened directly through the records layer to add a check with no allocation
    // line, which add_check would have given it.
    records_reset();
    df_set_data_dir(books.string() + "/");
    for (DataFile* f : DATA_FILES) OPEN(*f);
    add_register_entry({.id = 9, .date = 20009, .payee = "Old", .check_cents = 500, .bank = "First"});
    for (DataFile* f : DATA_FILES) CLOSE(*f);
    df_set_data_dir("");
    int st = -1;
    std::string out = cw(home, "--check --data-dir " + books.string(), &st);
    ASSERT_EQ(st, 1) << "the finding the test is about: " << out;
    const std::string a = (root / "a.tar.zst").string();
    out = cw(home, "backup --to " + a + " --data-dir " + books.string(), &st);
    ASSERT_EQ(st, 0) << out;
    // Taken after the finding was planted, so the restore must bring back the incomplete check as
    // well, byte for byte.
    const std::vector<std::string> then = data_files(books);
    add_checks(books, 3, 4);
    out = cw(home, "restore " + a + " --data-dir " + books.string(), &st);
    ASSERT_EQ(st, 0) << out;
    EXPECT_EQ(data_files(books), then);
}

TEST_F(BackupCommand, ARestoredBackupIsTheBooksOfItsTimeAndTheReplacedBooksAreBackedUpFirst) {
    make_books(books, 5);
    int st = -1;
    const std::string a = (root / "a.tar.zst").string();
    std::string out = cw(home, "backup --to " + a + " --data-dir " + books.string(), &st);
    ASSERT_EQ(st, 0) << out;
    const std::vector<std::string> then = data_files(books);
    const std::string then_ledger = ledger(home, books);
    add_checks(books, 6, 9);
    const std::string later_ledger = ledger(home, books);
    // If the two ledgers were equal, the comparisons after the restore would pass without proving
    // anything.
    ASSERT_NE(then_ledger, later_ledger);

    out = cw(home, "restore " + a + " --data-dir " + books.string(), &st);
    ASSERT_EQ(st, 0) << out;
    EXPECT_EQ(data_files(books), then);
    EXPECT_EQ(ledger(home, books), then_ledger);
    out = cw(home, "--check --data-dir " + books.string(), &st);
    EXPECT_EQ(st, 0) << out;

    // The books it replaced are the newest backup, and the listing tells
    // them by their entries and balance.
    out = cw(home, "backups --data-dir " + books.string(), &st);
    ASSERT_EQ(st, 0) << out;
    EXPECT_NE(out.find("pre-restore"), std::string::npos) << out;
    // 1000.00 less 15.00 for the first five checks, less 4 times 0.07 for the later ones, is
    // 984.72.
    EXPECT_NE(out.find("9 entries  First 984.72"), std::string::npos) << out;
    const std::vector<BackupName> all = backup_list(folder.string());
    // Just one, because the first backup went to the path given by --to, outside this folder.
    ASSERT_EQ(all.size(), 1u);
    // Restoring the backup that the restore itself made undoes it, so a user who picked the wrong
    // one loses nothing.
    out = cw(home, "restore " + (folder / all[0].file).string() + " --data-dir " + books.string(), &st);
    ASSERT_EQ(st, 0) << out;
    EXPECT_EQ(ledger(home, books), later_ledger);
}

TEST_F(BackupCommand, RestoreRefusesABackupThatDoesNotCheckAndBooksAnotherCopyHolds) {
    make_books(books, 3);
    int st = -1;
    const std::string a = (root / "a.tar.zst").string();
    // The comma runs the command first and then yields st, so the assertion compares the status
    // that this very call stored.
    ASSERT_EQ((cw(home, "backup --to " + a + " --data-dir " + books.string(), &st), st), 0);
    add_checks(books, 4, 4);
    const std::vector<std::string> now = data_files(books);

    // A backup whose register lost its last bytes.
    BackupContents c;
    std::string why;
    ASSERT_TRUE(backup_read_archive(a, &c, &why)) << why;
    // Entry 0 is the register. Writing the cut archive succeeds, since all the names are present,
    // so the refusal has to come from the restore.
    c.entries[0].bytes.resize(c.entries[0].bytes.size() - 7);
    const std::string bad = (root / "bad.tar.zst").string();
    ASSERT_TRUE(backup_write_archive(bad, c, &why)) << why;
    std::string out = cw(home, "restore " + bad + " --data-dir " + books.string(), &st);
    EXPECT_EQ(st, 1) << out;
    EXPECT_NE(out.find("nothing restored"), std::string::npos) << out;
    EXPECT_EQ(data_files(books), now);

    // Another copy has the books open.
    int to_child[2], from_child[2];
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(from_child), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        BooksOpened r;
        // The child reports its result as a byte, since an assertion failing there would not reach
        // the parent's test run.
        const char ok = books_open(books.string() + "/", BOOKS_PROGRAM, &r) ? 'y' : 'n';
        (void)!write(from_child[1], &ok, 1);
        char c2;
        (void)!read(to_child[0], &c2, 1);
        books_close(true);
        // _exit leaves at once, so the child does not go on into the remaining tests or the
        // teardown that deletes the folder.
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(from_child[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    out = cw(home, "restore " + a + " --data-dir " + books.string(), &st);
    (void)!write(to_child[1], "x", 1);
    // Waits until the child has closed the books and ended before their bytes are read.
    waitpid(child, nullptr, 0);
    EXPECT_EQ(st, 1) << out;
    EXPECT_NE(out.find("open in another copy of Cashwright"), std::string::npos) << out;
    EXPECT_NE(out.find("nothing restored"), std::string::npos) << out;
    EXPECT_EQ(data_files(books), now);
}

// Starts a command and kills it after a random moment.
void run_killed(const fs::path& home, const std::string& args, std::mt19937& rng, int max_us) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        // With "exec" the shell is replaced by the program, so the pid that gets killed is the
        // program's own. A plain command could leave it running after its shell died.
        execl("/bin/sh", "sh", "-c", (std::string("exec ") + CW_BINARY + " " + args).c_str(), (char*)nullptr);
        _exit(127);
    }
    // The delay runs from 0 to max_us, so the kill can come before the program has begun, in the
    // middle of its work, or after it has ended.
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, max_us)(rng)));
    kill(child, SIGKILL);
    // Reaping the child makes sure it is gone, with its file locks, before the next command opens
    // the books.
    waitpid(child, nullptr, 0);
}

TEST_F(BackupCommand, AKillDuringABackupOrARestoreLeavesSoundBooksOfOneStateOrTheOther) {
    // Hundreds of checks give the commands more to write and the kill more chances to land in the
    // middle.
    make_books(books, 300);
    int st = -1;
    const std::string a = (root / "a.tar.zst").string();
    ASSERT_EQ((cw(home, "backup --to " + a + " --data-dir " + books.string(), &st), st), 0);
    const std::string state_a = ledger(home, books);
    add_checks(books, 301, 400);
    const std::string state_b = ledger(home, books);
    const std::string b = (root / "b.tar.zst").string();
    ASSERT_EQ((cw(home, "backup --to " + b + " --data-dir " + books.string(), &st), st), 0);

    // A new seed for each run, so the kills fall at other moments from one run to the next.
    std::mt19937 rng(std::random_device{}());
    int saw_a = 0, saw_b = 0;
    for (int round = 0; round < 12; round++) {
        run_killed(home, "backup --data-dir " + books.string(), rng, 40000);
        // Every archive the folder lists reads back whole.
        for (const BackupName& n : backup_list(folder.string())) {
            BackupContents c;
            std::string why;
            EXPECT_TRUE(backup_read_archive((folder / n.file).string(), &c, &why)) << why;
        }
        // Odd rounds restore the 300 checks, even ones the 400. Round 0 therefore restores what
        // the books already hold, and from then on the target differs from the round before.
        run_killed(home, "restore " + (round % 2 ? a : b) + " --data-dir " + books.string(), rng, 120000);
        // The next start finishes what the kill left and builds the keys.
        std::string out = cw(home, "--rebuild-keys --data-dir " + books.string(), &st);
        ASSERT_EQ(st, 0) << out;
        out = cw(home, "--check --data-dir " + books.string(), &st);
        ASSERT_EQ(st, 0) << out;
        const std::string now = ledger(home, books);
        // Either state is right, since the kill may come before or after the change takes hold. A
        // mixture of the two, say 350 checks, matches neither ledger and stops the test.
        ASSERT_TRUE(now == state_a || now == state_b) << now;
        (now == state_a ? saw_a : saw_b)++;
    }
    EXPECT_GT(saw_a + saw_b, 0);
}

}  // namespace

namespace {

// The program started on the books and ended at its first wait for a key
// (the key script is empty): the screen it left.
std::string start_program(const fs::path& home, const fs::path& books, int* status) {
    const fs::path keys = home / "no.keys";
    const fs::path screen = home / "screen.txt";
    // Creates the empty key script, so the program ends at its first wait for a key.
    std::ofstream(keys).flush();
    const std::string out = cw(
        home, "--headless --keys " + keys.string() + " --screen " + screen.string() + " --data-dir " + books.string(),
        status);
    // The screen comes first, so line n of the result is row n; the program's messages follow it.
    return slurp(screen) + out;
}

TEST_F(BackupCommand, TheFirstStartOfADayBacksTheBooksUpAndAFailureIsSaidOnRow25) {
    make_books(books, 2);
    int st = -1;
    std::string screen = start_program(home, books, &st);
    ASSERT_EQ(st, 0) << screen;
    // ASSERT and not EXPECT, because the next line reads element 0.
    ASSERT_EQ(backup_list(folder.string()).size(), 1u) << screen;
    EXPECT_EQ(backup_list(folder.string())[0].kind, BACKUP_DAILY);
    screen = start_program(home, books, &st);
    ASSERT_EQ(st, 0) << screen;
    // A second start makes none, unless the day turned in between.
    const std::vector<BackupName> all = backup_list(folder.string());
    // Neighbours in the list must differ in date. With a single backup the loop does not run, and
    // past midnight there may rightly be two.
    for (size_t i = 1; i < all.size(); i++)
        EXPECT_NE(std::tie(all[i].year, all[i].month, all[i].day),
                  std::tie(all[i - 1].year, all[i - 1].month, all[i - 1].day));
    EXPECT_EQ(screen.find("BACKUP NOT MADE"), std::string::npos) << screen;

    // The folder the settings name is a file: no backup can be made there.
    fs::create_directories(home / "cashwright");
    std::ofstream(home / "plain") << "x";
    // XDG_CONFIG_HOME is also home, so this is the settings file the program reads. Naming another
    // backup folder also makes the day's backup due again, though one lies in the usual folder.
    std::ofstream(home / "cashwright" / "settings") << "backup_dir = " << (home / "plain").string() << "\n";
    screen = start_program(home, books, &st);
    // A backup that cannot be made does not stop the program: it still starts and ends with 0.
    ASSERT_EQ(st, 0) << screen;
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> v;
        std::istringstream in(screen);
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }();
    // Guards the index below: element 24 is row 25, and a shorter screen would be read past its
    // end.
    ASSERT_GE(lines.size(), 25u) << screen;
    // rfind with position 0 can match only at the start, so the message must begin the row.
    EXPECT_EQ(lines[24].rfind("BACKUP NOT MADE (", 0), 0u) << screen;
    EXPECT_NE(lines[24].find(" - PRESS A KEY"), std::string::npos) << screen;
    EXPECT_EQ(backup_list(folder.string()).size(), all.size());
}

}  // namespace
