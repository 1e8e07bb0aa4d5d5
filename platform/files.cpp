/*
 * Implements the file table on POSIX calls and keeps the pointer to the table in use. Entries
 * return 0 or a DOS-style number; a failed system call normally goes through last_dos, which keeps
 * the raw errno for plat_last_errno. Opens come in two kinds, told apart by the flag own: with it
 * a link is refused and only a regular file is kept, without it links are followed and only a
 * directory is refused. A descriptor is handed out only on success.
 */
#include "files.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>  // rename
#include <cstring>

// Several errnos share one number (EACCES and EROFS are both 5), so the mapping cannot be undone;
// g_last_errno keeps what it loses.
int plat_dos_error(int e) {
    switch (e) {
        case 0:
            return 0;
        case ENOENT:
            return 2;
        case ENOTDIR:
            return 3;
        case EMFILE:
        case ENFILE:
            return 4;
        case EACCES:
        case EPERM:
        case EROFS:
            return 5;
        case EBADF:
            return 6;
        case ENOMEM:
            return 8;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return 39;
        case EEXIST:
            return 80;
        case EINVAL:
            return 87;
        case EWOULDBLOCK:
            return 33;
        case ENAMETOOLONG:
            return 206;
        case ELOOP:
            return PLAT_SYMBOLIC_LINK;
        default:
            return 31;
    }
}

namespace {

// The errno of the calling thread's last failed call, as errno itself is:
// a rebuild's workers write files beside the thread that reports.
thread_local int g_last_errno = 0;

// Call it straight after the failed call: a close in between may overwrite errno.
int last_dos() {
    g_last_errno = errno;
    return plat_dos_error(errno);
}

int access_flags(PlatOpenMode mode) {
    if (mode == PLAT_OPEN_WRITE) return O_WRONLY;
    if (mode == PLAT_OPEN_RDWR) return O_RDWR;
    return O_RDONLY;
}

// What a descriptor just opened must be: a regular file (a directory, a
// device or a pipe is no file of the books). Closed when it is not.
int keep_if_regular(int r, bool own, int* fd) {
    struct stat st {};
    if (fstat(r, &st) != 0) {
        int e = last_dos();
        ::close(r);
        return e;
    }
    // Without own, devices and pipes pass and only a directory is turned away.
    if (S_ISDIR(st.st_mode) || (own && !S_ISREG(st.st_mode))) {
        ::close(r);
        // The fstat succeeded, so errno says nothing of this refusal and is set by hand. The 5 is
        // set by hand too: EISDIR would map to 31.
        g_last_errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
        return 5;
    }
    // Opened without waiting (a pipe planted under a book's name would
    // hold the open for ever); the file itself is used with waits.
    if (own) {
        int fl = fcntl(r, F_GETFL);
        // F_SETFL replaces the status flags as a set, so they are read first and only this bit is
        // cleared.
        if (fl >= 0) (void)fcntl(r, F_SETFL, fl & ~O_NONBLOCK);
    }
    *fd = r;
    return 0;
}

// The name is a symbolic link (or the open ran into one): the refusal.
int link_refused() {
    g_last_errno = ELOOP;
    return PLAT_SYMBOLIC_LINK;
}

int open_as(const char* path, int flags, bool own, int* fd) {
    // O_NOFOLLOW looks at the last part of the path only; links among the directories before it
    // are still followed.
    if (own) flags |= O_NOFOLLOW | O_NONBLOCK;
    // The mode counts only when O_CREAT makes the file, and the umask is taken off it.
    int r = ::open(path, flags | O_CLOEXEC, 0644);
    if (r < 0) return errno == ELOOP ? link_refused() : last_dos();
    return keep_if_regular(r, own, fd);
}

int posix_open(const char* path, PlatOpenMode mode, int* fd) { return open_as(path, access_flags(mode), true, fd); }

int posix_open_followed(const char* path, PlatOpenMode mode, int* fd) {
    return open_as(path, access_flags(mode), false, fd);
}

// Truncated only once it is known to be a regular file of its own: O_TRUNC
// at the open would empty whatever a planted name stands for.
int posix_create(const char* path, int* fd) {
    // The descriptor stays in a local until the truncation has worked, so a failure leaves *fd
    // untouched.
    int r = -1;
    if (int e = open_as(path, O_RDWR | O_CREAT, true, &r); e) return e;
    if (::ftruncate(r, 0) != 0) {
        int e = last_dos();
        ::close(r);
        return e;
    }
    *fd = r;
    return 0;
}

int posix_create_followed(const char* path, int* fd) { return open_as(path, O_RDWR | O_CREAT | O_TRUNC, false, fd); }

int posix_pread(int fd, void* buf, size_t n, uint64_t off, size_t* got) {
    size_t done = 0;
    while (done < n) {
        // One call may return less than asked. With n 100 and a first read of 60, the next asks
        // for 40 at off + 60; if that gives 0, the file has ended and *got is 60.
        ssize_t r = ::pread(fd, (char*)buf + done, n - done, (off_t)(off + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            *got = done;
            return last_dos();
        }
        if (r == 0) break;
        done += (size_t)r;
    }
    *got = done;
    return 0;
}

int posix_pwrite(int fd, const void* buf, size_t n, uint64_t off) {
    // Cleared so that the errno of an earlier failure is not taken for this write's.
    g_last_errno = 0;
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pwrite(fd, (const char*)buf + done, n - done, (off_t)(off + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return last_dos();
        }
        // No progress and no errno: going round again could loop for ever, so it counts as a full
        // disk.
        if (r == 0) {
            g_last_errno = ENOSPC;
            return 39;
        }
        done += (size_t)r;
    }
    return 0;
}

// The data and the length, which is all a reader of the file needs after
// a power cut; times and other metadata are not waited for.
int posix_fsync(int fd) { return ::fdatasync(fd) == 0 ? 0 : last_dos(); }
int posix_ftruncate(int fd, uint64_t size) { return ::ftruncate(fd, (off_t)size) == 0 ? 0 : last_dos(); }

int posix_fsize(int fd, uint64_t* size) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return last_dos();
    *size = (uint64_t)st.st_size;
    return 0;
}

int posix_close(int fd) { return ::close(fd) == 0 ? 0 : last_dos(); }
int posix_unlink(const char* path) { return ::unlink(path) == 0 ? 0 : last_dos(); }
int posix_rename_followed(const char* from, const char* to) { return ::rename(from, to) == 0 ? 0 : last_dos(); }

int posix_rename(const char* from, const char* to) {
    struct stat st {};
    // A failed lstat falls through: a target that does not exist yet is the plain case, and the
    // rename reports other trouble itself.
    if (::lstat(to, &st) == 0 && S_ISLNK(st.st_mode)) return link_refused();
    return posix_rename_followed(from, to);
}

void fill_stat(const struct stat& st, PlatStat* out) {
    out->exists = true;
    out->is_dir = S_ISDIR(st.st_mode);
    out->size = (uint64_t)st.st_size;
    out->device = (uint64_t)st.st_dev;
    out->inode = (uint64_t)st.st_ino;
    // Widened before multiplying, so the product is computed in 64 bits: 5 s and 20 ns give
    // 5000000020.
    out->mtime_ns = (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
    out->ctime_ns = (int64_t)st.st_ctim.tv_sec * 1000000000 + st.st_ctim.tv_nsec;
}

int posix_fstat(int fd, PlatStat* out) {
    struct stat st {};
    *out = PlatStat{};
    if (::fstat(fd, &st) != 0) return last_dos();
    fill_stat(st, out);
    return 0;
}

int posix_stat(const char* path, PlatStat* out) {
    struct stat st {};
    *out = PlatStat{};
    // lstat comes first because stat would follow a link and hide that there was one.
    if (::lstat(path, &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return 0;
        return last_dos();
    }
    // Set before the second stat, so a link that points nowhere still exists, with is_link true
    // and the other fields at their defaults.
    out->exists = true;
    if (S_ISLNK(st.st_mode)) {
        out->is_link = true;
        if (::stat(path, &st) != 0) return 0;  // points nowhere
    }
    // Leaves is_link alone, so the mark set above survives the target's values.
    fill_stat(st, out);
    return 0;
}

int posix_lock(int fd, bool exclusive) {
    // A conflict fails with EWOULDBLOCK, which maps to 33. The lock belongs to the open file, not
    // the process, so a second open of the same file here conflicts too.
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return 0;
    return last_dos();
}

int posix_map(int fd, uint64_t off, size_t len, const uint8_t** at) {
    *at = nullptr;
    // MAP_POPULATE reads the pages in now rather than at the first touch. An off that is no
    // multiple of the page size fails with EINVAL, 87.
    void* p = ::mmap(nullptr, len, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, (off_t)off);
    if (p == MAP_FAILED) return last_dos();
    *at = static_cast<const uint8_t*>(p);
    return 0;
}

int posix_unmap(const uint8_t* at, size_t len) { return ::munmap(const_cast<uint8_t*>(at), len) == 0 ? 0 : last_dos(); }

int printer_as(const char* path, bool own, int* fd) {
    // O_NONBLOCK makes opening a pipe without a reader fail with ENXIO instead of hanging. It
    // stays set afterwards, and posix_write needs it to get EAGAIN and do its waiting in poll.
    int flags = O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC;
    if (own) flags |= O_NOFOLLOW;
    int r = ::open(path, flags, 0644);
    if (r < 0) {
        // No reader on a pipe: a printer that is not ready, or no file of
        // the program's own.
        if (errno == ENXIO) return own ? 5 : PLAT_NOT_READY;
        return errno == ELOOP ? link_refused() : last_dos();
    }
    struct stat st {};
    if (fstat(r, &st) == 0 && (S_ISDIR(st.st_mode) || (own && !S_ISREG(st.st_mode)))) {
        ::close(r);
        return 5;
    }
    *fd = r;
    return 0;
}

int posix_open_printer(const char* path, int* fd) { return printer_as(path, false, fd); }
int posix_open_printer_own(const char* path, int* fd) { return printer_as(path, true, fd); }

int posix_write(int fd, const void* buf, size_t n, int wait_ms, size_t* written) {
    // An alias of the caller's count, so it is right at whichever return is taken.
    size_t& done = *written;
    done = 0;
    while (done < n) {
        ssize_t r = ::write(fd, (const char*)buf + done, n - done);
        if (r > 0) {
            done += (size_t)r;
            continue;
        }
        if (r == 0) return 39;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return last_dos();
        // The time runs from the last byte taken: a slow printer is no
        // stopped one.
        struct pollfd p {
            fd, POLLOUT, 0
        };
        // A hang-up or error on the descriptor also makes poll return above 0; the next write then
        // reports the real cause. A poll cut short by a signal starts again with the full wait_ms.
        int ready = ::poll(&p, 1, wait_ms);
        if (ready == 0) return PLAT_NOT_READY;
        if (ready < 0 && errno != EINTR) return last_dos();
    }
    return 0;
}

int posix_create_new(const char* path, int* fd) {
    // O_EXCL checks and creates in one step, so what is opened is a new regular file and needs no
    // keep_if_regular.
    int r = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (r < 0) return last_dos();
    *fd = r;
    return 0;
}

const PlatFiles* g_files = &PLAT_POSIX_FILES;

}  // namespace

// Filled by position: the order must be that of the members of PlatFiles. Entries of the same
// signature, such as create and open_printer, could be swapped without a compile error.
const PlatFiles PLAT_POSIX_FILES = {
    posix_open,
    posix_create,
    posix_pread,
    posix_pwrite,
    posix_fsync,
    posix_ftruncate,
    posix_fsize,
    posix_close,
    posix_unlink,
    posix_rename,
    posix_stat,
    posix_lock,
    posix_map,
    posix_unmap,
    posix_open_printer,
    posix_write,
    posix_create_new,
    posix_open_followed,
    posix_create_followed,
    posix_rename_followed,
    posix_open_printer_own,
    posix_fstat,
};

std::string plat_link_refusal(const std::string& path) {
    // "books/REGISTER.K01" is named as REGISTER.K01; a path without a slash is used whole.
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name + " is a symbolic link; the program does not follow links in the books' folder";
}

int plat_last_errno() { return g_last_errno; }
void plat_set_last_errno(int errno_value) { g_last_errno = errno_value; }

size_t plat_map_granule() {
    // Asked once, at the first call; 4096 stands in when sysconf gives no size.
    static const size_t granule = [] {
        long p = ::sysconf(_SC_PAGESIZE);
        return p > 0 ? (size_t)p : (size_t)4096;
    }();
    return granule;
}

// Only the pointer is kept, so the table must live as long as it is in use. Null puts the real one
// back.
void plat_set_files(const PlatFiles* files) { g_files = files ? files : &PLAT_POSIX_FILES; }
const PlatFiles& plat_files() { return *g_files; }

// Offset 0 with length 0 means the whole file to its end. Outside Linux this does nothing.
void plat_start_writeback(int fd) {
#ifdef __linux__
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
#endif
}

bool plat_fd_is_device(int fd) {
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) return false;
    return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

bool plat_name_acceptable(const char* path) {
    if (!path || !*path) return false;
    size_t part = 0;
    for (const char* p = path; *p; p++) {
        if (*p == '/') {
            part = 0;
            continue;
        }
        // Counts bytes since the last slash: a part of 255 passes, one of 256 does not.
        if (++part > 255) return false;
    }
    // At most 4095 bytes, which leaves room for the closing NUL in 4096.
    return std::strlen(path) < 4096;
}

void plat_sleep_ms(int ms) {
    if (ms <= 0) return;
    ::usleep((useconds_t)ms * 1000);
}
