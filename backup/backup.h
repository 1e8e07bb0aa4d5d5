// Backups of the books: one compressed archive (tar, zstd) of the seven
// data files, the settings file and a short manifest, made at the first
// start of each day and before every change that rewrites the books in
// bulk (an import, a repair, a restore, a rebuild of the keys), kept by
// rotation, and put back by a restore.
//
// A backup is taken while the caller has the books open (as a reader
// beside another program, or as the program itself between two changes),
// so that no change is half in it. Each archive is read back and compared
// with what was read from the books before it counts; a backup that fails
// never deletes an older one.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct Settings;

enum BackupKind {
    BACKUP_DAILY,        // the first start of a day
    BACKUP_MANUAL,       // `cashwright backup`
    BACKUP_PRE_IMPORT,   // before a statement import
    BACKUP_PRE_REPAIR,   // before --check --repair
    BACKUP_PRE_RESTORE,  // the books a restore replaces
    BACKUP_PRE_REBUILD,  // before --rebuild-keys
};
// "daily", "manual", "pre-import", ... as in the archive's name.
const char* backup_kind_name(BackupKind kind);

// The clock every backup date comes from; tests set their own.
void backup_set_clock(time_t (*now)());
time_t backup_now();

// ---- Where backups go, and how many are kept ----

struct BackupRules {
    int days = 7;            // the newest backup of each of the last N days
    int weeks = 5;           // ... of each of the last N weeks (Monday to Sunday)
    int months = 12;         // ... of each of the last N months
    int before_change = 30;  // every backup made before a change, for N days
};
// The folder: the settings key backup_dir, else
// $XDG_DATA_HOME/cashwright/backups/NAME (~/.local/share when it is not
// set), NAME the last part of the data directory's absolute path. False
// with the reason when neither is there.
bool backup_folder(const Settings& s, const std::string& data_dir, std::string* folder, std::string* why);
// The rules from the keys backup_days, backup_weeks, backup_months and
// backup_before_change_days; a value that is not a number from 0 to 1000
// is said in *why and the default kept.
BackupRules backup_rules(const Settings& s, std::string* why);

// ---- Names ----

// One archive in the folder, as its name says.
struct BackupName {
    std::string file;  // the name alone
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int seq = 0;  // a second backup within the same second
    BackupKind kind = BACKUP_DAILY;
};
// "2027-01-04_140211-daily.tar.zst" (with ".N" after the time for the Nth
// of the same second). False for any other name.
bool backup_parse_name(const std::string& file, BackupName* out);
std::string backup_make_name(const BackupName& n);
// The archives of folder whose names parse, oldest first.
std::vector<BackupName> backup_list(const std::string& folder);

// Which of the backups the rules keep on the local date (y, m, d): the
// names of the ones to keep. Backups dated after that day are kept.
std::vector<std::string> backup_rotation_keep(const std::vector<BackupName>& all, int y, int m, int d,
                                              const BackupRules& rules);

// ---- Making, reading and putting back ----

// What a backup holds: the files by name (REGISTER.DAT, ..., settings,
// MANIFEST) with their bytes.
struct BackupEntry {
    std::string name;
    std::string bytes;
};
struct BackupContents {
    std::vector<BackupEntry> entries;
};

// Writes the archive at path whole (through a temporary file renamed over
// it, synced), reads it back and compares it with contents. False with the
// reason; nothing is left at path then.
bool backup_write_archive(const std::string& path, const BackupContents& contents, std::string* why);
// Reads an archive; only the names a backup holds are accepted, each once.
bool backup_read_archive(const std::string& path, BackupContents* contents, std::string* why);

// The open books' files as they stand, the settings file and the manifest.
bool backup_collect(BackupKind kind, const std::string& settings_path, BackupContents* contents, std::string* why);

// A backup of the open books into path. False with the reason.
bool backup_to_file(BackupKind kind, const std::string& settings_path, const std::string& path, std::string* why);
// A backup of the open books (df_data_dir) into the folder of the settings,
// then the rotation. *made names the archive. False with the reason; the
// older backups are then left as they are.
bool backup_take(BackupKind kind, const std::string& settings_path, std::string* made, std::string* why);
// At a start of the program with the books open: a backup unless the folder
// has one of today already. True when none was needed or it was made.
bool backup_at_start(const std::string& settings_path, std::string* why);

// What the manifest of a backup says.
struct BackupBank {
    std::string name;
    std::string balance;  // "1234.56"
};
struct BackupSummary {
    std::string made;  // "2027-01-04 14:02:11"
    std::string kind;
    long entries = -1;  // -1: the books could not be read through when it was made
    std::vector<BackupBank> banks;
};
bool backup_summary(const BackupContents& contents, BackupSummary* out);

// ---- Restore ----

// A restore stages the files beside the books (NAME.restore), then writes
// the mark RESTORE.PENDING, then renames them into place and removes the
// mark. Finishes a restore a kill interrupted after its mark (the restored
// books stand), or removes the staged files of one interrupted before it
// (the books as they were stand). 0, or the errno of what failed.
int backup_finish_restore(const std::string& data_dir);
// Puts the data files of contents in data_dir as one step (see above).
bool backup_put_back(const std::string& data_dir, const BackupContents& contents, std::string* why);

// The books of contents put on a scratch copy, their keys built, checked by
// check (the --check of the program, its findings on standard output).
// False with the reason when they do not check sound. The data directory
// is the scratch copy's afterwards.
bool backup_check_on_scratch(const BackupContents& contents, int (*check)(const char* dir, bool repair),
                             std::string* why);

// ---- The window ----

// What the window needs of the program: its check, and the closing and
// opening of the books around a restore (the opening builds the keys).
struct BackupWindowHooks {
    int (*check)(const char* dir, bool repair);
    void (*close_books)();
    void (*open_books)();
    std::string settings_path;
};
// "Backups" of Utilities: the backups of the books, newest first; Enter
// restores the one under the bar after a Y.
void BACKUPS_WINDOW(const BackupWindowHooks& hooks);
// Restores the backup at path into the open books of the program: checked
// on a scratch copy, the books backed up first, put back, opened again.
// False with the reason; the books are then as they were.
bool backup_restore_in_program(const std::string& path, const BackupWindowHooks& hooks, std::string* why);

// ---- Commands ----

// `cashwright backup [--to FILE] [--data-dir DIR]`
int BACKUP_COMMAND(int argc, char** argv);
// `cashwright backups [--data-dir DIR]`
int BACKUPS_COMMAND(int argc, char** argv);
// `cashwright restore BACKUP [--data-dir DIR]`. check is the --check of
// the program: 0 when the books of the directory are sound.
int RESTORE_COMMAND(int argc, char** argv, int (*check)(const char* dir, bool repair));
