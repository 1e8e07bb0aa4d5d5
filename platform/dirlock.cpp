#include "dirlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

// errno as the file services' codes (files.h): only what open and flock meet.
int code_of(int e) {
    switch (e) {
        case ENOENT:
            return 2;
        case ENOTDIR:
            return 3;
        case EMFILE:
        case ENFILE:
            return 4;
        case EACCES:
        case EPERM:
            return 5;
        default:
            return 31;
    }
}

}  // namespace

int plat_dir_lock_open(const char* dir, int* fd) {
    *fd = ::open(dir && *dir ? dir : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return *fd < 0 ? code_of(errno) : 0;
}

int plat_dir_lock(int fd, bool exclusive, int wait_ms) {
    // Counted in pauses rather than read off a clock, which a test may
    // hold still.
    constexpr int PAUSE_MS = 5;
    for (int waited = 0;; waited += PAUSE_MS) {
        if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return 0;
        if (errno != EWOULDBLOCK && errno != EINTR) return code_of(errno);
        if (waited >= wait_ms) return PLAT_LOCK_HELD;
        std::this_thread::sleep_for(std::chrono::milliseconds(PAUSE_MS));
    }
}

void plat_dir_unlock(int fd) { (void)::flock(fd, LOCK_UN); }

void plat_dir_lock_close(int fd) {
    if (fd >= 0) ::close(fd);
}
