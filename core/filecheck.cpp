// The data files' own structure under --check and --check --repair, and
// the refusals of the command-line tools: books another copy has open, a
// unique key over duplicate values.
#include "filecheck.h"

#include <cstdio>

#include "errors.h"
#include "records.h"

namespace {
void print_all(const KfProblems& lines, const char* prefix) {
    for (const std::string& l : lines) std::printf("%s%s\n", prefix, l.c_str());
}
}  // namespace

bool fc_books_held_elsewhere(const char* dir) {
    for (DataFile* f : DATA_FILES) {
        if (!df_held_elsewhere(*f->decl)) continue;
        std::printf("the books in %s are open in another copy of Cashwright\n", dir && *dir ? dir : ".");
        return true;
    }
    return false;
}

int fc_check_file(DataFile& f, bool repair) {
    int left = 0;
    KfProblems found;
    if (!df_check_structure(f, &found)) {
        print_all(found, "");
        if (!repair) {
            left += (int)found.size();
        } else {
            KfProblems done;
            int c = df_repair_structure(f, &done);
            print_all(done, "repair: ");
            KfProblems still;
            if (c || !df_check_structure(f, &still)) {
                if (c) std::printf("repair: %s: %s\n", df_file_path(*f.decl).c_str(), err_text_of(c).c_str());
                print_all(still, "still: ");
                left += c ? (int)found.size() : (int)still.size();
            }
        }
    }
    // Which of two records sharing a unique value is the right one is the
    // user's to say; repair names them and leaves both.
    KfProblems dups;
    if (!df_unique_duplicates(f, &dups)) {
        print_all(dups, "");
        left += (int)dups.size();
    }
    if (repair && dups.empty()) {
        KfProblems keys;
        if (!df_check_keys(f, &keys)) {
            BUILD(f);
            std::printf("repair: %s: keys rebuilt\n", df_file_path(*f.decl).c_str());
        }
    }
    return left;
}

bool fc_refuse_duplicates() {
    bool any = false;
    for (DataFile* f : DATA_FILES) {
        KfProblems dups;
        if (df_unique_duplicates(*f, &dups)) continue;
        print_all(dups, "");
        any = true;
    }
    if (any) std::printf("keys not rebuilt: a unique key cannot hold a value twice; change or delete one of each pair\n");
    return any;
}
