// File services: the one door between the engine and the operating system.
//
// Every call the data-file engine makes on a file goes through the table
// PlatFiles, so that a test can replace single entries to inject faults
// (a short read, a failed write, a full disk) and then put the real table
// back. Results are DOS-style error numbers (0 = success); the mapping from
// errno lives here and nowhere else:
//   ENOENT 2, ENOTDIR 3, EMFILE/ENFILE 4, EACCES/EPERM/EROFS 5, EBADF 6,
//   ENOMEM 8; numbers above 18 for the rest (ENOSPC 39, EEXIST 80,
//   EINVAL 87, lock conflicts 33, ENAMETOOLONG 206, a symbolic link where a
//   file of the program's own should be (ELOOP) 1921, anything else 31).
//
// Books come from other people (a stick, a mail): a symbolic link planted
// in the books' folder would make the program write wherever it points. So
// open, create, create_new, rename and open_printer_own never follow one
// and take only regular files; the *_followed entries are for the paths a
// user typed (a Disk copy, --printer FILE, the settings file), where a link
// is the user's own choice.
#pragma once

#include <cstddef>  // size_t
#include <cstdint>  // uint64_t
#include <string>

enum PlatOpenMode { PLAT_OPEN_READ, PLAT_OPEN_WRITE, PLAT_OPEN_RDWR };

struct PlatStat {
    bool exists = false;
    bool is_dir = false;
    // The name itself is a symbolic link; the other fields describe what
    // it points to (nothing, for a link that points nowhere).
    bool is_link = false;
    uint64_t size = 0;
    // Which file it is: two paths name the same file when both match.
    uint64_t device = 0;
    uint64_t inode = 0;
    // Nanoseconds since 1970 of the last change of the bytes, and of the
    // last change of the bytes or the file's attributes: any write moves
    // both, and only the first can be set back by hand.
    int64_t mtime_ns = 0;
    int64_t ctime_ns = 0;
};

struct PlatFiles {
    // An existing regular file; *fd receives the descriptor.
    int (*open)(const char* path, PlatOpenMode mode, int* fd);
    // Creates or truncates a regular file, opened read-write.
    int (*create)(const char* path, int* fd);
    // *got receives the bytes read; fewer than n at end of file is no error.
    int (*pread)(int fd, void* buf, size_t n, uint64_t off, size_t* got);
    // Writes all n bytes or fails (a short write is reported as disk full).
    int (*pwrite)(int fd, const void* buf, size_t n, uint64_t off);
    int (*fsync)(int fd);
    int (*ftruncate)(int fd, uint64_t size);
    int (*fsize)(int fd, uint64_t* size);
    int (*close)(int fd);
    int (*unlink)(const char* path);
    // Refused (1921) when the name it would replace is a symbolic link.
    int (*rename)(const char* from, const char* to);
    // A missing path is no error: st->exists is false. A symbolic link is
    // followed (st->is_link says so).
    int (*stat)(const char* path, PlatStat* st);
    // Advisory lock of the whole file, never waiting: exclusive for a file
    // opened to be written, shared for one opened to be read. 33 when
    // another process holds a conflicting lock.
    int (*lock)(int fd, bool exclusive);
    // A read-only view of len bytes of the file from off (a multiple of
    // plat_map_granule()), shared with the file: later writes through the
    // descriptor show in it. The bytes must exist in the file.
    int (*map)(int fd, uint64_t off, size_t len, const uint8_t** at);
    int (*unmap)(const uint8_t* at, size_t len);
    // The printer: a file opened for appending (created when missing), a
    // device or a named pipe, opened without waiting for a reader;
    // PLAT_NOT_READY while a pipe has none.
    int (*open_printer)(const char* path, int* fd);
    // Writes all n bytes where the descriptor stands (a pipe or a device has
    // no offset to write at), waiting at most wait_ms for one that accepts
    // nothing; PLAT_NOT_READY when that time passed without a byte taken.
    // *written receives the bytes taken, also when it fails.
    int (*write)(int fd, const void* buf, size_t n, int wait_ms, size_t* written);
    // Creates a file that does not exist yet: 80 when it does (a link
    // there included).
    int (*create_new)(const char* path, int* fd);
    // The entries above for a path the user typed: links followed.
    int (*open_followed)(const char* path, PlatOpenMode mode, int* fd);
    int (*create_followed)(const char* path, int* fd);
    int (*rename_followed)(const char* from, const char* to);
    // open_printer for the printer file of the books' folder (PRINTER.TXT
    // when no printer is set): a regular file, never through a link.
    int (*open_printer_own)(const char* path, int* fd);
    // stat of an open file: which file the descriptor holds, as it stands.
    int (*fstat)(int fd, PlatStat* st);
};

// The results callers tell apart, by name (the mapping above).
constexpr int PLAT_NOT_FOUND = 2;   // ENOENT
constexpr int PLAT_NO_PATH = 3;     // ENOTDIR: a directory on the way is not one
constexpr int PLAT_DENIED = 5;      // EACCES, EPERM, EROFS
constexpr int PLAT_DISK_FULL = 39;  // ENOSPC, EDQUOT, a short write
constexpr int PLAT_EXISTS = 80;     // EEXIST: create_new found the file there
// A device or pipe that takes nothing (the DOS "drive not ready").
constexpr int PLAT_NOT_READY = 21;
// A symbolic link where the program keeps a file of its own: refused,
// nothing written. (A device, a pipe or a directory there is 5.)
constexpr int PLAT_SYMBOLIC_LINK = 1921;
// The one line that names it: "REGISTER.K01 is a symbolic link; ...".
std::string plat_link_refusal(const std::string& path);
// Whether the path or a directory on its way does not exist.
constexpr bool plat_missing(int rc) { return rc == PLAT_NOT_FOUND || rc == PLAT_NO_PATH; }

// What map offsets are multiples of (the page size).
size_t plat_map_granule();

extern const PlatFiles PLAT_POSIX_FILES;

// The table in use; tests swap it and put PLAT_POSIX_FILES back.
void plat_set_files(const PlatFiles* files);
const PlatFiles& plat_files();

// errno → the DOS-style number above.
int plat_dos_error(int errno_value);
// The errno behind the last failure of the real table (0 when a test's
// table failed without one): tells a read-only disk from a refused file
// and gives the system's own wording of anything else.
int plat_last_errno();
// What a table of a test's own does to stand for a system call that failed
// with the errno: the words then read as for the real failure.
void plat_set_last_errno(int errno_value);
// Whether a name is one the file system can hold (no NUL, not empty, each
// part at most 255 bytes).
bool plat_name_acceptable(const char* path);
// Whether the descriptor is a device or a pipe rather than a file on disk:
// what is written to it goes somewhere at once, a page or a person waiting.
bool plat_fd_is_device(int fd);
// Starts writing the file's changed pages to disk without waiting for
// them, so that a later fsync finds the work done or under way. Only a
// hint: nothing to fail (outside the file table, as nothing can be
// injected into it).
void plat_start_writeback(int fd);
// Pauses the calling thread (the engine's waits between passes).
void plat_sleep_ms(int ms);
