// The data files' own structure under --check and --check --repair, and
// the refusal of the command-line tools of a unique key over duplicate
// values.
#include "filecheck.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "errors.h"
#include "records.h"

namespace {
void print_all(const KfProblems& lines, const char* prefix) {
    for (const std::string& l : lines) std::printf("%s%s\n", prefix, l.c_str());
}

// Copies every regular file of the data directory into a new directory
// BACKUP-YYYYMMDD-HHMMSS inside it. False with the reason.
bool save_copy(std::string* saved_to, std::string* why) {
    namespace fs = std::filesystem;
    const fs::path dir = df_data_dir().empty() ? fs::path(".") : fs::path(df_data_dir());
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "BACKUP-%Y%m%d-%H%M%S", &tm);
    std::error_code ec;
    fs::path to = dir / stamp;
    for (int n = 2; fs::exists(to, ec); n++) to = dir / (std::string(stamp) + "-" + std::to_string(n));
    if (!fs::create_directory(to, ec)) {
        *why = to.string() + ": " + ec.message();
        return false;
    }
    for (const fs::directory_entry& f : fs::directory_iterator(dir, ec)) {
        if (!f.is_regular_file(ec)) continue;
        if (!fs::copy_file(f.path(), to / f.path().filename(), ec)) {
            *why = f.path().string() + ": " + ec.message();
            return false;
        }
    }
    if (ec) {
        *why = dir.string() + ": " + ec.message();
        return false;
    }
    *saved_to = to.string();
    return true;
}

// A path or a system message goes to the terminal: no control bytes.
std::string printable(std::string s) {
    for (char& c : s)
        if ((unsigned char)c < 0x20 || c == 0x7F) c = '?';
    return s;
}

bool g_copy_saved = false;
}  // namespace

bool fc_save_copy_once(FILE* out) {
    if (g_copy_saved) return true;
    // A file the repair cannot write would stop it half done: nothing is
    // copied or changed then. A file marked read-only for everyone is
    // taken as meant so, also for a user whom the system would let write.
    for (const DataFile* f : DATA_FILES) {
        const std::string path = df_file_path(*f->decl);
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) continue;
        if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) {
            std::fprintf(out, "repair: nothing changed, %s cannot be written\n", printable(path).c_str());
            return false;
        }
    }
    std::string saved, why;
    if (!save_copy(&saved, &why)) {
        std::fprintf(out, "repair: nothing changed, the copy of the data files failed: %s\n", printable(why).c_str());
        return false;
    }
    std::fprintf(out, "repair: a copy of the data files is in %s\n", printable(saved).c_str());
    g_copy_saved = true;
    return true;
}

int fc_check_file(DataFile& f, bool repair) {
    int left = 0;
    KfProblems found;
    if (!df_check_structure(f, &found)) {
        print_all(found, "");
        if (!repair || !fc_save_copy_once(stdout)) {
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
        if (!df_check_keys(f, &keys) && fc_save_copy_once(stdout)) {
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
    if (any)
        std::printf("keys not rebuilt: a unique key cannot hold a value twice; change or delete one of each pair\n");
    return any;
}
