// Checking and repairing the data files from the command line.
#include <cstdio>

#include "bookcheck.h"
#include "errors.h"
#include "filecheck.h"
#include "records.h"

namespace {
void close_all() {
    for (DataFile* f : DATA_FILES)
        if (f->st) CLOSE(*f);
}
}  // namespace

int CHECK_FILES(const char* dir, bool repair) {
    df_set_data_dir(dir ? dir : "");
    if (fc_books_held_elsewhere(dir)) return 1;
    // A change a killed program left half done is undone first, as the
    // first OPEN would undo it: a slot written before its header, say, is
    // no damage of the file.
    if (int c = df_undo_unfinished_change(); c) {
        // A journal that is not these books' own is never replayed; the
        // repair moves it out of the way (kept, for whoever made it).
        if (!(repair && df_journal_refused())) {
            std::printf("%s: %s\n", df_journal_path().c_str(), err_text_of(c).c_str());
            return 1;
        }
        std::printf("%s\n", err_text_of(c).c_str());
        std::string where;
        if (int e = df_set_aside_journal(&where); e) {
            std::printf("%s: not set aside (%s)\n", df_journal_path().c_str(), err_text_of(e <= 18 ? e : 14).c_str());
            return 1;
        }
        std::printf("repair: %s set aside as %s, not replayed\n", DF_JOURNAL_NAME, where.c_str());
    }
    int problems = 0;
    for (int i = 0; i < N_DATA_FILES; i++) {
        DataFile& f = *DATA_FILES[i];
        std::string why;
        if (!df_header_sound(*f.decl, &why)) {
            std::printf("%s\n", why.c_str());
            problems++;
            continue;
        }
        OPEN(f);
        if (err_code() != 0 && err_code() != ERR_READ_ONLY) {
            std::printf("%s: %s\n", df_file_path(*f.decl).c_str(), err_text().c_str());
            problems++;
            continue;
        }
        problems += fc_check_file(f, repair);
        KfProblems found;
        if (!df_check_keys(f, &found)) {
            for (const std::string& line : found) std::printf("%s\n", line.c_str());
            problems += found.empty() ? 1 : (int)found.size();
        }
        CLOSE(f);
    }
    close_all();
    // The books are read through the keys, so they are checked only on
    // sound files.
    if (problems == 0)
        problems = bk_check_books(repair, stdout);
    else if (repair)
        std::printf("repair: the books are not checked or repaired until the files are sound\n");
    return problems ? 1 : 0;
}

int REBUILD_KEYS(const char* dir) {
    df_set_data_dir(dir ? dir : "");
    if (fc_books_held_elsewhere(dir) || fc_refuse_duplicates()) return 1;
    for (int i = 0; i < N_DATA_FILES; i++) {
        DataFile& f = *DATA_FILES[i];
        OPEN(f);
        if (err_code() == ERR_FILE_NOT_FOUND) {
            CREATE(f);
        } else {
            if (f.st) CLOSE(f);
            BUILD(f);
        }
        if (err_code() != 0) {
            std::printf("%s: %s\n", df_file_path(*f.decl).c_str(), err_text().c_str());
            close_all();
            return 1;
        }
        std::printf("%s: keys rebuilt\n", DATA_FILE_NAMES[i]);
    }
    close_all();
    return 0;
}
