/*
 * Gives the commands that only read the books a set of file operations that passes reads on to
 * PLAT_POSIX_FILES and answers 5 to changes. rc_open_books puts that set in place before the first
 * OPEN, and rc_close_books takes it out again after closing the files. The set is shared by the
 * whole program, so a successful open must be paired with a close; a failed one has already
 * closed. The rest names the holder of a lock for the refusal message and recognizes an output
 * path that is one of the books' files.
 */
#include "rc_books.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "datafile.h"
#include "errors.h"
#include "fixstr.h"
#include "files.h"
#include "records.h"

namespace {

// Every way of changing a file answers "access denied"; an open to write
// answers as the file is (missing, or denied), so that the engine falls
// back to reading and a missing file is still called missing.
int ro_open(const char* path, PlatOpenMode mode, int* fd) {
    if (mode == PLAT_OPEN_READ) return PLAT_POSIX_FILES.open(path, mode, fd);
    PlatStat st;
    if (PLAT_POSIX_FILES.stat(path, &st) != 0 || !st.exists) return 2;
    return 5;
}
int ro_create(const char*, int*) { return 5; }
int ro_pwrite(int, const void*, size_t, uint64_t) { return 5; }
// Writes are refused, so there is nothing to flush and success is the true answer.
int ro_fsync(int) { return 0; }
int ro_ftruncate(int, uint64_t) { return 5; }
int ro_unlink(const char*) { return 5; }
int ro_rename(const char*, const char*) { return 5; }

int ro_pread(int fd, void* buf, size_t n, uint64_t off, size_t* got) {
    return PLAT_POSIX_FILES.pread(fd, buf, n, off, got);
}
int ro_fsize(int fd, uint64_t* size) { return PLAT_POSIX_FILES.fsize(fd, size); }
int ro_close(int fd) { return PLAT_POSIX_FILES.close(fd); }
int ro_stat(const char* path, PlatStat* st) { return PLAT_POSIX_FILES.stat(path, st); }
int ro_fstat(int fd, PlatStat* st) { return PLAT_POSIX_FILES.fstat(fd, st); }
// Shared locks only: a reader lets other readers in and keeps a writer out.
int ro_lock(int fd, bool) { return PLAT_POSIX_FILES.lock(fd, false); }
int ro_map(int fd, uint64_t off, size_t len, const uint8_t** at) { return PLAT_POSIX_FILES.map(fd, off, len, at); }
int ro_unmap(const uint8_t* at, size_t len) { return PLAT_POSIX_FILES.unmap(at, len); }
int ro_open_printer(const char*, int*) { return 5; }
int ro_write(int, const void*, size_t, int, size_t* written) {
    *written = 0;
    return 5;
}
int ro_create_new(const char*, int*) { return 5; }
int ro_open_followed(const char* path, PlatOpenMode mode, int* fd) {
    return mode == PLAT_OPEN_READ ? PLAT_POSIX_FILES.open_followed(path, mode, fd) : 5;
}

// Filled by position: the order must follow the members of PlatFiles. ro_create, ro_rename and
// ro_open_printer each serve two of them.
const PlatFiles READ_ONLY_FILES = {
    ro_open,       ro_create,        ro_pread,  ro_pwrite, ro_fsync,        ro_ftruncate, ro_fsize,        ro_close,
    ro_unlink,     ro_rename,        ro_stat,   ro_lock,   ro_map,          ro_unmap,     ro_open_printer, ro_write,
    ro_create_new, ro_open_followed, ro_create, ro_rename, ro_open_printer, ro_fstat,
};

std::string held_message(const std::string& path) {
    std::string who = rc_lock_holder(path);
    return path + " is open in another program" + (who.empty() ? "" : " (" + who + ")") +
           "; close it there and try again";
}

}  // namespace

// Matches the file against /proc/locks, where a lock names its file by device and inode: major 8,
// minor 1, inode 1234 reads 08:01:1234.
std::string rc_lock_holder(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "";
    char dev[64];
    std::snprintf(dev, sizeof dev, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev), (unsigned long long)st.st_ino);
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream in(line);
        std::string n, kind, mode, access, pid, where;
        in >> n >> kind;
        // The line of a waiting process has an arrow after its number, which moves the later
        // fields on by one.
        if (kind == "->") in >> kind;
        in >> mode >> access >> pid >> where;
        if (where != dev || pid.empty()) continue;
        std::ifstream comm("/proc/" + pid + "/comm");
        std::string name;
        std::getline(comm, name);
        // This process's own locks are passed over, since the message is about another program.
        if (std::to_string(::getpid()) == pid) continue;
        return (name.empty() ? std::string("process ") : name.append(", process ")).append(pid);
    }
    return "";
}

bool rc_open_books(const std::string& dir, std::string* why) {
    df_set_data_dir(dir);
    plat_set_files(&READ_ONLY_FILES);
    for (int i = 0; i < N_DATA_FILES; i++) {
        DataFile& f = *DATA_FILES[i];
        const std::string path = df_file_path(*f.decl);
        std::string problem;
        PlatStat st;
        // The header is checked before OPEN, and only for a file that exists; a missing one goes
        // on to OPEN, which reports it.
        if (PLAT_POSIX_FILES.stat(path.c_str(), &st) == 0 && st.exists && !df_header_sound(*f.decl, &problem)) {
            *why = problem;
            rc_close_books();
            return false;
        }
        OPEN(f);
        const int code = err_code();
        // ERR_READ_ONLY is an expected answer here: ro_open refuses to open for writing and the
        // engine falls back to reading.
        if (code == ERR_NONE || code == ERR_READ_ONLY) continue;
        if (code == ERR_ACCESS_DENIED && G_LASTERROR.os_errno == OS_SHARING_VIOLATION)
            *why = held_message(path);
        else if (code == ERR_KEY_MUST_BE_REBUILT)
            *why = path + ": " + err_text() + " (cashwright --rebuild-keys repairs it)";
        else
            *why = path + ": " + err_text();
        rc_close_books();
        return false;
    }
    // An ERR_READ_ONLY from the last OPEN must not be left for the caller to take as a failure.
    err_clear();
    return true;
}

// Works after a partial open as well, as files without state are skipped. The operations are taken
// out last, so that CLOSE still runs on the read-only set.
void rc_close_books() {
    for (DataFile* f : DATA_FILES)
        if (f->st) CLOSE(*f);
    plat_set_files(nullptr);
}

// The output must not land on one of the books' own files: a data file, a
// key file or the journal (any file of the data directory named so).
static bool rc_is_books_file_name(const std::string& upper) {
    // Expects an upper-case name. CHECKS.K01 counts as a key file by its extension; CHECKS.K1 does
    // not, being one digit short.
    const size_t dot = upper.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string ext = upper.substr(dot + 1);
    if (ext == "DAT" || ext == "JNL") return true;
    return ext.size() == 3 && ext[0] == 'K' && std::isdigit((unsigned char)ext[1]) &&
           std::isdigit((unsigned char)ext[2]);
}

bool rc_output_is_books_file(const std::string& out, const std::string& dir) {
    struct stat o {};
    if (::stat(out.c_str(), &o) != 0) return false;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir.empty() ? "." : dir, ec)) {
        if (!rc_is_books_file_name(str_upper(e.path().filename().string()))) continue;
        struct stat s {};
        // Compared by device and inode, so that a link or another spelling of the path is
        // recognized as the same file.
        if (::stat(e.path().c_str(), &s) == 0 && s.st_dev == o.st_dev && s.st_ino == o.st_ino) return true;
    }
    return false;
}
