// Checking and repairing the data files from the command line.
#include <cstdio>

#include "backup.h"
#include "bookcheck.h"
#include "books.h"
#include "errors.h"
#include "filecheck.h"
#include "imports.h"
#include "records.h"
#include "settings.h"

namespace {
void say_rebuilt(const char* name) { std::printf("%s: keys rebuilt\n", name); }

// A backup of the open books before a change in bulk. One that fails is
// said and the change goes on (the repair keeps its own copy as well); one
// that was made is said where the run lists what it changed.
void backup_before(BackupKind kind, const char* what, bool say_made) {
    std::string made, why;
    if (!backup_take(kind, settings_default_path(), &made, &why))
        std::printf("%s: no backup made first: %s\n", what, why.c_str());
    else if (say_made)
        std::printf("%s: books backed up first: %s\n", what, made.c_str());
}
}  // namespace

namespace {
int check_files(const char* dir, bool repair, bool with_books) {
    df_set_data_dir(dir ? dir : "");
    // While another copy has the books open, a check that changes nothing
    // reads them between that copy's changes.
    const bool beside = !repair && books_held_elsewhere();
    // A journal that is not these books' own is never replayed; the repair
    // moves it out of the way (kept, for whoever made it) before the books
    // are opened, which would refuse it.
    if (!books_held_elsewhere()) backup_finish_restore(dir ? dir : "");
    if (repair && !books_held_elsewhere()) {
        if (int c = df_undo_unfinished_change(); c) {
            if (!df_journal_refused()) {
                std::printf("%s: %s\n", df_journal_path().c_str(), err_text_of(c).c_str());
                return 1;
            }
            std::printf("%s\n", err_text_of(c).c_str());
            std::string where;
            if (int e = df_set_aside_journal(&where); e) {
                std::printf("%s: not set aside (%s)\n", df_journal_path().c_str(),
                            err_text_of(e <= 18 ? e : 14).c_str());
                return 1;
            }
            std::printf("repair: %s set aside as %s, not replayed\n", DF_JOURNAL_NAME, where.c_str());
        }
    }
    BooksOpened opened;
    if (!books_open(dir ? dir : "", beside ? BOOKS_READ_ONLY : BOOKS_CHECK, &opened)) {
        std::printf("%s\n", opened.why.c_str());
        return 1;
    }
    if (repair) backup_before(BACKUP_PRE_REPAIR, "repair", true);
    // A file that could not be opened is said in its place, the others
    // are checked in turn.
    int problems = 0;
    size_t said = 0;
    for (int i = 0; i < N_DATA_FILES; i++) {
        DataFile& f = *DATA_FILES[i];
        if (!f.st) {
            if (said < opened.problems.size()) std::printf("%s\n", opened.problems[said++].c_str());
            problems++;
            continue;
        }
        problems += fc_check_file(f, repair);
        KfProblems found;
        if (!df_check_keys(f, &found)) {
            for (const std::string& line : found) std::printf("%s\n", line.c_str());
            problems += found.empty() ? 1 : (int)found.size();
        }
    }
    // The record of imported statements is a file of the books too.
    if (IMPORTS.st) {
        problems += fc_check_file(IMPORTS, repair);
        KfProblems found;
        if (!df_check_keys(IMPORTS, &found)) {
            for (const std::string& line : found) std::printf("%s\n", line.c_str());
            problems += found.empty() ? 1 : (int)found.size();
        }
    }
    if (!with_books) {
        books_close(false);
        return problems ? 1 : 0;
    }
    // The books are read through the keys, so they are checked only on
    // sound files; beside another copy, before its next change.
    if (beside && problems == 0) problems = bk_check_books(false, stdout);
    books_close(false);
    if (beside) return problems ? 1 : 0;
    if (problems == 0)
        problems = bk_check_books(repair, stdout);
    else if (repair)
        std::printf("repair: the books are not checked or repaired until the files are sound\n");
    return problems ? 1 : 0;
}

}  // namespace

int CHECK_FILES(const char* dir, bool repair) { return check_files(dir, repair, true); }

int CHECK_FILE_STRUCTURE(const char* dir, bool) { return check_files(dir, false, false); }

int REBUILD_KEYS(const char* dir) {
    df_set_data_dir(dir ? dir : "");
    if (books_held_elsewhere()) {
        std::printf("%s\n", books_held_message(df_data_dir()).c_str());
        return 1;
    }
    if (fc_refuse_duplicates()) return 1;
    backup_finish_restore(df_data_dir());
    if (BooksOpened before; books_open(df_data_dir(), BOOKS_CHECK, &before)) {
        backup_before(BACKUP_PRE_REBUILD, "rebuild", false);
        books_close(false);
    }
    BooksProgress progress;
    progress.opened = say_rebuilt;
    books_set_progress(progress);
    BooksOpened opened;
    const bool open = books_open(df_data_dir(), BOOKS_REBUILD, &opened);
    books_set_progress(BooksProgress{});
    if (!open) {
        std::printf("%s\n", opened.why.c_str());
        return 1;
    }
    books_close(false);
    return 0;
}
