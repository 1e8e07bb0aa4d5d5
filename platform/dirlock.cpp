/*
 * Opens a directory read-only and uses its descriptor as the handle of a flock: open first, then
 * lock and unlock as often as needed, then close.
 */
#include "dirlock.h"

#include "files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

int plat_dir_lock_open(const char* dir, int* fd) {
    *fd = ::open(dir && *dir ? dir : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return *fd < 0 ? plat_dos_error(errno) : 0;
}

int plat_dir_lock(int fd, bool exclusive, int wait_ms) {
    // Counted in pauses rather than read off a clock, which a test may
    // hold still.
    constexpr int PAUSE_MS = 5;
    for (int waited = 0;; waited += PAUSE_MS) {
        // LOCK_NB makes each try return at once. With wait_ms 12 the tries fall at waited 0, 5, 10
        // and 15, and the fourth gives up.
        if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return 0;
        if (errno != EWOULDBLOCK && errno != EINTR) return plat_dos_error(errno);
        if (waited >= wait_ms) return PLAT_LOCK_HELD;
        std::this_thread::sleep_for(std::chrono::milliseconds(PAUSE_MS));
    }
}

void plat_dir_unlock(int fd) { (void)::flock(fd, LOCK_UN); }

void plat_dir_lock_close(int fd) {
    if (fd >= 0) ::close(fd);
}
