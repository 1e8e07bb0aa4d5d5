#include "books.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dirlock.h"
#include "errors.h"
#include "files.h"
#include "fixstr.h"
#include "imports.h"
#include "records.h"
#include "terminal.h"

namespace {

enum BooksMissing { MISSING_REFUSED, MISSING_CREATED };
enum BooksImports { IMPORTS_NOT_OPENED, IMPORTS_IF_THERE, IMPORTS_CREATED };

// One row per way of opening the books: what it does with each thing it
// may meet.
struct BooksModeRow {
    BooksMode mode;
    bool writes;                // false: the read-only file table, nothing written
    BooksMissing missing_file;  // a missing data file
    bool rebuild_missing_keys;  // a missing key file (46): rebuilt, or refused
    bool rebuild_stale_keys;    // key files that disagree with the records: rebuilt
    bool refuse_stale_keys;     // ... or refused (a reader would read through them)
    bool header_first;          // a damaged header said, not left to OPEN's stop
    bool every_file;            // a file that fails is a problem and the rest are opened
    bool build_every_file;      // every key file built, whatever it holds
    BooksImports imports;
};

// A journal left behind is rolled back by every way that writes (the
// first OPEN does it, or the check before reading headers); a reader that
// may not write refuses books with one (the engine says it cannot roll back).
// clang-format off
constexpr BooksModeRow BOOKS_MODES[] = {
    //                writes missing file     keys   stale  refuse header every  build  IMPORTS.DAT
    {BOOKS_PROGRAM,   true,  MISSING_CREATED, true,  true,  false, true,  false, false, IMPORTS_NOT_OPENED},
    {BOOKS_READ_ONLY, false, MISSING_REFUSED, false, false, true,  true,  false, false, IMPORTS_IF_THERE},
    {BOOKS_IMPORT,    true,  MISSING_REFUSED, true,  true,  false, true,  false, false, IMPORTS_CREATED},
    {BOOKS_CHECK,     true,  MISSING_REFUSED, false, false, false, true,  true,  false, IMPORTS_IF_THERE},
    {BOOKS_REBUILD,   true,  MISSING_CREATED, true,  false, false, true,  false, true,  IMPORTS_NOT_OPENED},
};
// clang-format on

const BooksModeRow& row_of(BooksMode mode) {
    for (const BooksModeRow& r : BOOKS_MODES)
        if (r.mode == mode) return r;
    return BOOKS_MODES[0];
}

// ---- The read-only file table ----

// Every way of changing a file answers "access denied"; an open to write
// answers as the file is (missing, or denied), so that the engine falls
// back to reading and a missing file is still called missing.
int ro_open(const char* path, PlatOpenMode mode, int* fd) {
    if (mode == PLAT_OPEN_READ) return PLAT_POSIX_FILES.open(path, mode, fd);
    PlatStat st;
    if (PLAT_POSIX_FILES.stat(path, &st) != 0 || !st.exists) return PLAT_NOT_FOUND;
    return PLAT_DENIED;
}
int ro_create(const char*, int*) { return PLAT_DENIED; }
int ro_pwrite(int, const void*, size_t, uint64_t) { return PLAT_DENIED; }
int ro_fsync(int) { return 0; }
int ro_ftruncate(int, uint64_t) { return PLAT_DENIED; }
int ro_unlink(const char*) { return PLAT_DENIED; }
int ro_rename(const char*, const char*) { return PLAT_DENIED; }
int ro_pread(int fd, void* buf, size_t n, uint64_t off, size_t* got) {
    return PLAT_POSIX_FILES.pread(fd, buf, n, off, got);
}
int ro_fsize(int fd, uint64_t* size) { return PLAT_POSIX_FILES.fsize(fd, size); }
int ro_close(int fd) { return PLAT_POSIX_FILES.close(fd); }
int ro_stat(const char* path, PlatStat* st) { return PLAT_POSIX_FILES.stat(path, st); }
// A reader takes no lock of the files: the one that changes them holds
// them, and what keeps a change from being half seen is the lock of the
// data directory (books_open).
int ro_lock(int, bool) { return 0; }
int ro_map(int fd, uint64_t off, size_t len, const uint8_t** at) { return PLAT_POSIX_FILES.map(fd, off, len, at); }
int ro_unmap(const uint8_t* at, size_t len) { return PLAT_POSIX_FILES.unmap(at, len); }
int ro_open_printer(const char*, int*) { return PLAT_DENIED; }
int ro_write(int, const void*, size_t, int, size_t* written) {
    *written = 0;
    return PLAT_DENIED;
}
int ro_create_new(const char*, int*) { return PLAT_DENIED; }
int ro_fstat(int fd, PlatStat* st) { return PLAT_POSIX_FILES.fstat(fd, st); }
int ro_open_followed(const char* path, PlatOpenMode mode, int* fd) {
    return mode == PLAT_OPEN_READ ? PLAT_POSIX_FILES.open_followed(path, mode, fd) : PLAT_DENIED;
}

const PlatFiles READ_ONLY_FILES = {
    ro_open,       ro_create,        ro_pread,  ro_pwrite, ro_fsync,        ro_ftruncate, ro_fsize,        ro_close,
    ro_unlink,     ro_rename,        ro_stat,   ro_lock,   ro_map,          ro_unmap,     ro_open_printer, ro_write,
    ro_create_new, ro_open_followed, ro_create, ro_rename, ro_open_printer, ro_fstat,
};

// ---- State ----

std::string dir_text(const std::string& dir) {
    std::string d = dir.empty() ? std::string(".") : dir;
    if (d.size() > 1 && d.back() == '/') d.pop_back();
    return d;
}

BooksProgress g_progress;
int g_open_mode = -1;

// The lock of the data directory: shared by every reader while it reads,
// exclusive for the one that changes the books, which lets readers in only
// between changes (books_let_readers_in).
int g_read_wait_ms = 3000;   // a reader waits for the change in hand
int g_write_wait_ms = 3000;  // a writer opening waits for readers
struct DirLock {
    int fd = -1;
    bool exclusive = false;
    bool held = false;
};
DirLock g_lock;

int take_dir_lock(const std::string& dir, bool exclusive, int wait_ms) {
    if (g_lock.fd < 0) {
        std::string d = dir_text(dir);
        if (int e = plat_dir_lock_open(d.c_str(), &g_lock.fd); e) return e;
    }
    g_lock.exclusive = exclusive;
    const int e = plat_dir_lock(g_lock.fd, exclusive, wait_ms);
    g_lock.held = e == 0;
    return e;
}

void drop_dir_lock() {
    plat_dir_lock_close(g_lock.fd);
    g_lock = DirLock{};
}

void say_opening(const char* name) {
    if (g_progress.opening) g_progress.opening(name);
}

void rebuild(DataFile& f, const char* name) {
    if (g_progress.rebuilding) g_progress.rebuilding(name);
    BUILD(f);
    if (g_progress.rebuilt) g_progress.rebuilt();
}

void close_files() {
    for (DataFile* f : DATA_FILES)
        if (f->st) CLOSE(*f);
    if (IMPORTS.st) CLOSE(IMPORTS);
}

bool file_exists(const FileDecl& decl) {
    PlatStat st;
    return PLAT_POSIX_FILES.stat(df_file_path(decl).c_str(), &st) == 0 && st.exists;
}

// What went wrong with one file: the text of the last error, and the
// line that names the file by its path (for a reader, with the way to mend
// keys it may not rebuild itself).
struct FileFailure {
    int code = 0;
    std::string text;
    std::string line;
};

int failed_with(const DataFile& f, const BooksModeRow& row, FileFailure* out) {
    out->code = err_code();
    out->text = err_text();
    out->line = df_file_path(*f.decl) + ": " + out->text;
    if (out->code == ERR_KEY_MUST_BE_REBUILT && !row.writes) out->line += " (cashwright --rebuild-keys repairs it)";
    return out->code;
}

// One file opened as the row says. 0, or the code of what went wrong, said
// in *why.
int open_file(DataFile& f, const char* name, const BooksModeRow& row, bool clean_record, FileFailure* why) {
    say_opening(name);
    // A file cut short while it was being made holds no record: a way that
    // creates missing files makes it again.
    if (row.missing_file == MISSING_CREATED && df_unfinished_creation(*f.decl))
        (void)plat_files().unlink(df_file_path(*f.decl).c_str());
    // A check says a missing file as it says a damaged one.
    if (row.header_first && (row.every_file || file_exists(*f.decl))) {
        if (std::string problem; !df_header_sound(*f.decl, &problem)) {
            why->code = ERR_INVALID_DATA_FILE;
            why->text = err_text_of(why->code);
            why->line = problem;
            return why->code;
        }
    }
    OPEN(f);
    const bool opened = err_code() == ERR_NONE || (err_code() == ERR_READ_ONLY && (!row.writes || row.every_file));
    if (row.build_every_file && err_code() != ERR_FILE_NOT_FOUND) {
        // Whatever the key files hold, they are made again from the records.
        if (f.st) CLOSE(f);
        BUILD(f);
    } else if (opened) {
        // Keys a program left behind half changed (one that ended before
        // changes were journaled) would be written through and spread the
        // damage, and read through they give a wrong answer. Files the last
        // run closed in good order, untouched since, need no count of their
        // records.
        std::string stale;
        if ((row.rebuild_stale_keys || row.refuse_stale_keys) && df_keys_stale(f, &stale, clean_record)) {
            if (row.refuse_stale_keys) {
                why->code = ERR_KEY_MUST_BE_REBUILT;
                why->text = stale;
                why->line = df_file_path(*f.decl) + ": " + stale + " (cashwright --rebuild-keys repairs it)";
                CLOSE(f);
                return why->code;
            }
            rebuild(f, name);
        }
        err_clear();
        return 0;
    } else if (err_code() == ERR_KEY_MUST_BE_REBUILT && row.rebuild_missing_keys) {
        rebuild(f, name);
    } else if (err_code() == ERR_FILE_NOT_FOUND && row.missing_file == MISSING_CREATED) {
        CREATE(f);
    } else {
        const int code = failed_with(f, row, why);
        if (f.st) CLOSE(f);
        return code;
    }
    // Creating and rebuilding can fail too (a directory the user may not
    // write to); the books are not open with the file unopened either way.
    if (err_code() == ERR_NONE && !f.st) OPEN(f);
    if (err_code() != ERR_NONE) {
        const int code = failed_with(f, row, why);
        if (f.st) CLOSE(f);
        return code;
    }
    return 0;
}

bool open_imports_as(const BooksModeRow& row, std::string* err) {
    if (row.imports == IMPORTS_NOT_OPENED || IMPORTS.st) return true;
    if (row.imports == IMPORTS_IF_THERE || !row.writes) {
        if (!file_exists(*IMPORTS.decl)) return true;
        OPEN(IMPORTS);
        if (err_code() == ERR_NONE || err_code() == ERR_READ_ONLY) {
            err_clear();
            return true;
        }
        *err = "IMPORTS.DAT: " + err_text();
        if (IMPORTS.st) CLOSE(IMPORTS);
        return false;
    }
    return books_open_imports(err);
}

// The output must not land on one of the books' own files: a data file, a
// key file or the journal (any file of the data directory named so).
bool is_books_file_name(const std::string& upper) {
    const size_t dot = upper.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string ext = upper.substr(dot + 1);
    if (ext == "DAT" || ext == "JNL") return true;
    return ext.size() == 3 && ext[0] == 'K' && std::isdigit((unsigned char)ext[1]) &&
           std::isdigit((unsigned char)ext[2]);
}

}  // namespace

void books_set_progress(const BooksProgress& p) { g_progress = p; }

void books_set_waits(int read_ms, int write_ms) {
    g_read_wait_ms = read_ms;
    g_write_wait_ms = write_ms;
}

int books_lock_holder(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    char dev[64];
    std::snprintf(dev, sizeof dev, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev), (unsigned long long)st.st_ino);
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream in(line);
        std::string n, kind, mode, access, pid, where;
        in >> n >> kind;
        if (kind == "->") continue;  // a lock waited for, not held
        in >> mode >> access >> pid >> where;
        if (where != dev || pid.empty()) continue;
        const int holder = std::atoi(pid.c_str());
        if (holder > 0 && holder != (int)::getpid()) return holder;
    }
    return 0;
}

bool books_held_elsewhere() {
    for (DataFile* f : DATA_FILES)
        if (df_held_elsewhere(*f->decl)) return true;
    return false;
}

std::string books_changing_message(const std::string& dir) {
    int holder = 0;
    for (DataFile* f : DATA_FILES)
        if (!holder) holder = books_lock_holder(df_file_path(*f->decl));
    std::string text = "the books in " + dir_text(dir) + " are being changed in another copy of Cashwright";
    if (holder) text += " (process " + std::to_string(holder) + ")";
    return text + " and could not be read within " + std::to_string((g_read_wait_ms + 999) / 1000) +
           " seconds; try again";
}

std::string books_held_message(const std::string& dir) {
    int holder = 0;
    for (DataFile* f : DATA_FILES)
        if (!holder && df_held_elsewhere(*f->decl)) holder = books_lock_holder(df_file_path(*f->decl));
    std::string text = "the books in " + dir_text(dir) + " are open in another copy of Cashwright";
    if (holder) text += " (process " + std::to_string(holder) + ")";
    return text;
}

namespace {
// Another program's locks, waited for a moment: a program killed a moment
// ago may still hold them while the system lets its files go.
bool held_after_a_moment() {
    for (int waited = 0;; waited += 50) {
        if (!books_held_elsewhere()) return false;
        if (waited >= df_lock_wait_ms()) return true;
        plat_sleep_ms(50);
    }
}
}  // namespace

bool books_open(const std::string& dir, BooksMode mode, BooksOpened* r) {
    *r = BooksOpened{};
    const BooksModeRow& row = row_of(mode);
    df_set_data_dir(dir);
    if (row.writes && held_after_a_moment()) {
        r->why = books_held_message(dir);
        return false;
    }
    // A reader waits for the change in hand to end; one that changes the
    // books, for the readers to finish.
    if (int e = take_dir_lock(dir, row.writes, row.writes ? g_write_wait_ms : g_read_wait_ms); e) {
        drop_dir_lock();
        if (e != PLAT_LOCK_HELD)
            r->why = dir_text(dir) + ": " + err_text_of(e);
        else if (row.writes)
            r->why = "the books in " + dir_text(dir) + " are being read by another program; try again";
        else
            r->why = books_changing_message(dir);
        return false;
    }
    if (!row.writes) plat_set_files(&READ_ONLY_FILES);
    g_open_mode = mode;
    // What a program killed in the middle of a change left is not read as
    // the books: only a program that may write puts them back.
    if (!row.writes && df_undo_unfinished_change() == ERR_UNABLE_TO_ROLLBACK) {
        r->why = "a change to the books was cut short (" + std::string(DF_JOURNAL_NAME) +
                 " holds it); `cashwright --check` or the program undoes it";
        books_close(false);
        return false;
    }
    bool clean_record = false;
    if (mode == BOOKS_PROGRAM) {
        df_clean_take();
        clean_record = true;
    }
    // A change a killed program left half done is undone before a header
    // is read, as the program's first OPEN undoes it: a slot written before
    // its header is no damage of the file.
    if (row.writes && mode != BOOKS_PROGRAM) {
        if (int c = df_undo_unfinished_change(); c) {
            r->why = df_journal_path() + ": " + err_text_of(c);
            books_close(false);
            return false;
        }
    }
    if (df_take_rollback_notice()) r->rolled_back = true;
    for (int i = 0; i < N_DATA_FILES; i++) {
        DataFile& f = *DATA_FILES[i];
        FileFailure why;
        const bool clean = clean_record && df_clean_matches(f);
        const int code = open_file(f, DATA_FILE_NAMES[i], row, clean, &why);
        if (df_take_rollback_notice()) r->rolled_back = true;
        if (code == 0) {
            if (g_progress.opened) g_progress.opened(DATA_FILE_NAMES[i]);
            continue;
        }
        if (row.every_file) {
            r->problems.push_back(why.line);
            continue;
        }
        // The program stops with the file's own name and the text.
        r->why = mode == BOOKS_PROGRAM ? std::string(DATA_FILE_NAMES[i]) + ": " + why.text : why.line;
        if (mode != BOOKS_PROGRAM) books_close(false);
        return false;
    }
    if (!open_imports_as(row, &r->why)) {
        books_close(false);
        return false;
    }
    err_clear();
    return true;
}

void books_close(bool clean) {
    const bool was_open = g_open_mode >= 0;
    const bool writes = was_open && row_of((BooksMode)g_open_mode).writes;
    g_open_mode = -1;
    if (IMPORTS.st) CLOSE(IMPORTS);
    if (clean && writes) (void)df_close_clean(DATA_FILES, N_DATA_FILES);  // without it the next start counts
    close_files();
    if (was_open && !writes) plat_set_files(nullptr);
    drop_dir_lock();
}

void books_let_readers_in() {
    if (g_lock.fd < 0 || !g_lock.exclusive || !g_lock.held || df_in_group()) return;
    plat_dir_unlock(g_lock.fd);
    g_lock.held = false;
}

void books_keep_readers_out() {
    if (g_lock.fd < 0 || !g_lock.exclusive || g_lock.held) return;
    // A reader takes well under a second; one that takes longer is said.
    if (plat_dir_lock(g_lock.fd, true, 200) != 0) {
        if (g_progress.waiting) g_progress.waiting(true);
        while (plat_dir_lock(g_lock.fd, true, 1000) != 0) {
        }
        if (g_progress.waiting) g_progress.waiting(false);
    }
    g_lock.held = true;
}

void books_let_writer_in() {
    if (g_lock.fd < 0 || g_lock.exclusive || !g_lock.held) return;
    plat_dir_unlock(g_lock.fd);
    g_lock.held = false;
}

namespace {

// One open file brought up to date; a file renamed over the one open is
// opened again by its name. 0 or a code, with the reason in *why.
int refresh_file(DataFile& f, const char* name, std::string* why) {
    bool replaced = false;
    int c = df_refresh(f, &replaced);
    if (c == 0 && replaced) {
        CLOSE(f);
        OPEN(f);
        c = err_code() == ERR_READ_ONLY ? 0 : err_code();
    }
    if (c) {
        *why = std::string(name) + ": " + err_text();
        if (f.st) CLOSE(f);
    }
    err_clear();
    return c;
}

}  // namespace

bool books_read_again(std::string* why) {
    if (g_lock.fd < 0 || g_lock.exclusive || g_lock.held) return true;
    int e = plat_dir_lock(g_lock.fd, false, 200);
    if (e == PLAT_LOCK_HELD) {
        if (g_progress.waiting) g_progress.waiting(true);
        while ((e = plat_dir_lock(g_lock.fd, false, 1000)) == PLAT_LOCK_HELD) {
        }
        if (g_progress.waiting) g_progress.waiting(false);
    }
    if (e) {
        *why = err_text_of(e);
        return false;
    }
    g_lock.held = true;
    // A program killed inside a change left its journal and half of the
    // change; only a program that may write puts the books back.
    if (df_undo_unfinished_change() != 0) {
        *why = err_text();
        err_clear();
        return false;
    }
    for (int i = 0; i < N_DATA_FILES; i++)
        if (refresh_file(*DATA_FILES[i], DATA_FILE_NAMES[i], why)) return false;
    if (IMPORTS.st && refresh_file(IMPORTS, "IMPORTS.DAT", why)) return false;
    // IMPORTS.DAT the program created meanwhile.
    return open_imports_as(row_of(BOOKS_READ_ONLY), why);
}

bool books_open_imports(std::string* err) {
    if (IMPORTS.st) return true;
    OPEN(IMPORTS);
    if (err_code() == ERR_FILE_NOT_FOUND) {
        CREATE(IMPORTS);
    } else if (err_code() == ERR_KEY_MUST_BE_REBUILT) {
        BUILD(IMPORTS);
    }
    if (err_code() == ERR_NONE && !IMPORTS.st) OPEN(IMPORTS);
    if (err_code() != ERR_NONE) {
        *err = "IMPORTS.DAT: " + err_text();
        if (IMPORTS.st) CLOSE(IMPORTS);
        return false;
    }
    return true;
}

int books_create_empty(std::string* where) {
    for (DataFile* f : DATA_FILES) {
        if (f->st) CLOSE(*f);
        CREATE(*f);
        if (int c = err_code(); c) {
            if (where) *where = std::string(f->decl->name) + ": " + err_text();
            return c;
        }
    }
    return 0;
}

int books_load_records_only(DataFile& f) {
    CLOSE(f);
    const int c = df_open_records_only(f);
    return c == ERR_READ_ONLY ? 0 : c;
}

void books_load_keys(DataFile& f) { BUILD(f); }

void books_close_imports() {
    if (IMPORTS.st) CLOSE(IMPORTS);
}

bool books_last_statement(std::string_view bank, int32_t* date, Dec* balance) {
    if (!IMPORTS.st && !file_exists(*IMPORTS.decl)) return false;
    std::string err;
    if (!books_open_imports(&err)) return false;
    bool found = false;
    CLEAR(IMPORTS);
    fs_set(IMP.BANK, bank);
    fs_set(IMP.IDENT, "S:");
    SET(IMP_IDENT_KEY, IMP_IDENT_KEY);
    while (!END_OF_FILE(IMPORTS)) {
        NEXT(IMPORTS);
        if (err_code() != ERR_NONE) break;
        if (!str_eq(fs_view(IMP.BANK), bank) || std::strncmp(IMP.IDENT, "S:", 2) != 0) break;
        if (IMP.KIND[0] != 'S' || IMP.STATE != IMP_DONE) continue;
        if (!found || IMP.DATE >= *date) {
            *date = IMP.DATE;
            *balance = IMP.AMOUNT;
            found = true;
        }
    }
    return found;
}

bool books_output_is_books_file(const std::string& out, const std::string& dir) {
    struct stat o {};
    if (::stat(out.c_str(), &o) != 0) return false;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir.empty() ? "." : dir, ec)) {
        if (!is_books_file_name(str_upper(e.path().filename().string()))) continue;
        struct stat s {};
        if (::stat(e.path().c_str(), &s) == 0 && s.st_dev == o.st_dev && s.st_ino == o.st_ino) return true;
    }
    return false;
}

namespace {
std::string utf8_of(std::string_view cp437) {
    std::string out;
    for (char c : cp437) out += plat_cp437_utf8((uint8_t)c);
    return out;
}
}  // namespace

bool books_bank_named(const std::string& typed, std::string* bank, std::string* why) {
    why->clear();
    const std::string want(str_trim(typed));
    std::string folded, names;
    int folded_count = 0;
    SET(BAN_NAME_KEY);
    for (;;) {
        NEXT(BANKS);
        if (err_code() != ERR_NONE) break;
        const std::string name(str_trim(fs_view(BAN.NAME)));
        if (name == want) {
            err_clear();
            *bank = want;
            return true;
        }
        if (str_upper(name) == str_upper(want) && name != folded) {
            folded = name;
            folded_count++;
        }
        names += (names.empty() ? "" : ", ") + utf8_of(name);
    }
    err_clear();
    if (folded_count == 1) {
        *bank = folded;
        return true;
    }
    *why = "the books have no bank account named '" + utf8_of(want) +
           "'; they hold: " + (names.empty() ? "no bank account" : names);
    return false;
}

bool books_write_output(const std::string& path, const std::string& bytes, std::string* why) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        *why = path + ": " + std::strerror(errno);
        return false;
    }
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const int e = errno;
    if (std::fclose(f) != 0 || !wrote) {
        *why = path + ": " + std::strerror(wrote ? errno : e);
        std::remove(path.c_str());
        return false;
    }
    return true;
}
