// The commands backup, backups and restore.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "backup.h"
#include "books.h"
#include "fatal.h"
#include "headless.h"
#include "records.h"
#include "settings.h"

namespace {

struct CommandArgs {
    std::string data_dir;
    std::string to;
    std::string backup;  // restore: the archive
    bool help = false;
};

// The text goes to standard output when help was asked for and to standard error after a wrong
// command line.
void usage(FILE* out, const char* name) {
    if (std::string(name) == "backup")
        std::fprintf(out, "usage: cashwright backup [--to FILE] [--data-dir DIR]\n");
    else if (std::string(name) == "backups")
        std::fprintf(out, "usage: cashwright backups [--data-dir DIR]\n");
    else
        std::fprintf(out, "usage: cashwright restore BACKUP [--data-dir DIR]\n");
}

// False (having said why) for a wrong command line.
bool parse(int argc, char** argv, const char* name, bool takes_to, bool takes_backup, CommandArgs* a) {
    // argv[0] is skipped. An option that lacks its value, such as a final --data-dir, or that this
    // command does not take falls through to the last branch, and so does a second archive name.
    // Help does not end the loop, so a wrong argument beside it is still reported.
    for (int i = 1; i < argc; i++) {
        const std::string s = argv[i];
        if (s == "--help" || s == "-h") {
            a->help = true;
        } else if (s == "--data-dir" && i + 1 < argc) {
            a->data_dir = argv[++i];
        } else if (takes_to && s == "--to" && i + 1 < argc) {
            // The value is taken as it stands, even when it begins with a dash.
            a->to = argv[++i];
        } else if (takes_backup && a->backup.empty() && !s.empty() && s[0] != '-') {
            a->backup = s;
        } else {
            std::fprintf(stderr, "cashwright %s: unknown or incomplete argument '%s'\n", name, s.c_str());
            return false;
        }
    }
    if (takes_backup && a->backup.empty() && !a->help) {
        std::fprintf(stderr, "cashwright %s: name the backup to restore\n", name);
        return false;
    }
    std::error_code ec;
    // An empty data_dir means the option was not given, and it is passed on empty.
    if (!a->data_dir.empty() && !std::filesystem::is_directory(a->data_dir, ec)) {
        std::fprintf(stderr, "cashwright %s: %s is not a directory\n", name, a->data_dir.c_str());
        return false;
    }
    return true;
}

// The fatal handler receives only a text and a code, so the command's name has to reach it through
// this variable.
const char* g_command = "backup";
[[noreturn]] void fatal_to_stderr(const std::string& text, int code) {
    std::fprintf(stderr, "cashwright %s: %s (error %d)\n", g_command, text.c_str(), code);
    // The handler must not return to the code that failed, so it ends the process, with the same
    // status 1 the commands use for a failure.
    std::exit(1);
}

// Runs after the command line was parsed, so help and usage errors need none of this. The handler
// must be in place before the books are touched.
void start(const char* name) {
    g_command = name;
    hl_install();
    rt_set_fatal_intercept(fatal_to_stderr);
}

// Beside a program that has them, the books are read between its changes;
// alone, they are opened as the check opens them (whatever the state of
// their keys, which a backup does not hold).
bool open_for_backup(const std::string& dir, std::string* why) {
    df_set_data_dir(dir);
    // Finishing a restore renames data files and deletes keys, which must not happen under another
    // program that has the books open.
    if (!books_held_elsewhere()) backup_finish_restore(dir);
    BooksOpened opened;
    if (!books_open(dir, books_held_elsewhere() ? BOOKS_READ_ONLY : BOOKS_CHECK, &opened)) {
        *why = opened.why;
        return false;
    }
    return true;
}

std::string printable(const std::string& s) {
    std::string out;
    // What is printed here can come from an archive or from the command line, so control bytes
    // must not reach the terminal. Bytes from 0x7f up are replaced one by one.
    for (unsigned char c : s) out += (c < 0x20 || c >= 0x7f) ? '?' : (char)c;
    return out;
}

}  // namespace

// Exit status 2 stands for a wrong command line or target, 1 for a backup that failed and 0 for
// one that was made.
int BACKUP_COMMAND(int argc, char** argv) {
    CommandArgs a;
    if (!parse(argc, argv, "backup", true, false, &a)) {
        usage(stderr, "backup");
        return 2;
    }
    if (a.help) {
        usage(stdout, "backup");
        return 0;
    }
    start("backup");
    std::string why;
    if (!open_for_backup(a.data_dir, &why)) {
        std::fprintf(stderr, "cashwright backup: %s\n", why.c_str());
        return 1;
    }
    // The archive is renamed over its target, so --to with the name of a data file would replace
    // the books themselves. The books are already open here, hence the close before returning.
    if (!a.to.empty() && books_output_is_books_file(a.to, df_data_dir())) {
        books_close(false);
        std::fprintf(stderr, "cashwright backup: %s is a file of the books\n", a.to.c_str());
        return 2;
    }
    std::string made = a.to;
    const std::string settings = settings_default_path();
    // Only the form without --to uses the backup folder and rotates it, and it fills made with the
    // name it chose. With --to, made keeps the path given.
    const bool ok = a.to.empty() ? backup_take(BACKUP_MANUAL, settings, &made, &why)
                                 : backup_to_file(BACKUP_MANUAL, settings, a.to, &why);
    books_close(false);
    if (!ok) {
        std::fprintf(stderr, "cashwright backup: %s\n", why.c_str());
        return 1;
    }
    std::printf("backup made: %s\n", made.c_str());
    return 0;
}

// The books are not opened; everything shown comes from the archives, so this works while another
// program holds them. Each archive is unpacked whole to reach its manifest, which takes time in a
// large folder.
int BACKUPS_COMMAND(int argc, char** argv) {
    CommandArgs a;
    if (!parse(argc, argv, "backups", false, false, &a)) {
        usage(stderr, "backups");
        return 2;
    }
    if (a.help) {
        usage(stdout, "backups");
        return 0;
    }
    start("backups");
    Settings s;
    settings_load(settings_default_path(), &s);
    std::string folder, why;
    if (!backup_folder(s, a.data_dir, &folder, &why)) {
        std::fprintf(stderr, "cashwright backups: %s\n", why.c_str());
        return 1;
    }
    const std::vector<BackupName> all = backup_list(folder);
    if (all.empty()) std::printf("no backups in %s\n", folder.c_str());
    for (const BackupName& n : all) {
        const std::string path = folder + "/" + n.file;
        std::error_code ec;
        const uintmax_t size = std::filesystem::file_size(path, ec);
        char when[32];
        std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", n.year, n.month, n.day, n.hour, n.minute,
                      n.second);
        // The date and kind come from the file name, so they are shown even for an archive that
        // cannot be read. A size that cannot be found is printed as 0.
        std::printf("%s  %-11s %10ju bytes  ", when, backup_kind_name(n.kind), ec ? 0 : size);
        BackupContents c;
        BackupSummary sum;
        if (!backup_read_archive(path, &c, &why) || !backup_summary(c, &sum)) {
            std::printf("unreadable\n");
            // One bad archive does not end the list, nor does it change the exit status.
            continue;
        }
        if (sum.entries < 0)
            std::printf("entries unknown");
        else
            std::printf("%ld entries", sum.entries);
        for (const BackupBank& b : sum.banks)
            std::printf("  %s %s", printable(b.name).c_str(), printable(b.balance).c_str());
        std::printf("  %s\n", printable(n.file).c_str());
    }
    // Output is buffered, so a full disk or a closed pipe may show only at the flush; the status
    // then becomes 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// The order protects the present books: the archive is read and tried on a scratch copy, then the
// books are backed up, and only then are files replaced. Each failure up to that point ends with
// "nothing restored".
int RESTORE_COMMAND(int argc, char** argv, int (*check)(const char* dir, bool repair)) {
    CommandArgs a;
    if (!parse(argc, argv, "restore", false, true, &a)) {
        usage(stderr, "restore");
        return 2;
    }
    if (a.help) {
        usage(stdout, "restore");
        return 0;
    }
    start("restore");
    df_set_data_dir(a.data_dir);
    // Replacing files under a program that has them open would mix two sets of books, so the
    // command stops before reading the archive.
    if (books_held_elsewhere()) {
        std::printf("cashwright restore: %s; nothing restored\n", books_held_message(df_data_dir()).c_str());
        return 1;
    }
    BackupContents c;
    std::string why;
    if (!backup_read_archive(a.backup, &c, &why)) {
        std::printf("cashwright restore: %s; nothing restored\n", why.c_str());
        return 1;
    }
    if (!backup_check_on_scratch(c, check, &why)) {
        std::printf("cashwright restore: %s; nothing restored\n", why.c_str());
        return 1;
    }
    // The books it replaces are backed up first, holding them meanwhile.
    df_set_data_dir(a.data_dir);
    // A restore interrupted earlier is settled before the look for REGISTER below, so the backup
    // made next holds the books as that restore leaves them.
    backup_finish_restore(a.data_dir);
    struct stat st {};
    // Without this file there are no books to save, as in a new directory, and the restore goes
    // ahead without a backup.
    const bool have_books = ::stat(df_file_path(*REGISTER.decl).c_str(), &st) == 0;
    if (have_books) {
        BooksOpened opened;
        // Opened as the check does it, so books with damaged keys can still be saved before they
        // are replaced.
        if (!books_open(a.data_dir, BOOKS_CHECK, &opened)) {
            std::printf("cashwright restore: %s; nothing restored\n", opened.why.c_str());
            return 1;
        }
        std::string made;
        // Made even though the restore is already decided: a failure here stops it, so existing
        // books are not replaced without a copy.
        const bool ok = backup_take(BACKUP_PRE_RESTORE, settings_default_path(), &made, &why);
        books_close(false);
        if (!ok) {
            std::printf("cashwright restore: the books could not be backed up first (%s); nothing restored\n",
                        why.c_str());
            return 1;
        }
        std::printf("the books as they were: %s\n", made.c_str());
    }
    if (!backup_put_back(a.data_dir, c, &why)) {
        std::printf("cashwright restore: %s\n", why.c_str());
        return 1;
    }
    BooksOpened opened;
    // backup_put_back deleted the key files, so this open must rebuild them. If it fails the
    // restored records are in place all the same, which is why the message differs from those
    // above.
    if (!books_open(a.data_dir, BOOKS_REBUILD, &opened)) {
        std::printf("cashwright restore: restored, but the keys were not rebuilt: %s\n", opened.why.c_str());
        return 1;
    }
    books_close(false);
    std::printf("restored %s; keys rebuilt\n", printable(a.backup).c_str());
    return 0;
}
