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
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return 0;
        if (errno != EWOULDBLOCK && errno != EINTR) return code_of(errno);
        if (std::chrono::steady_clock::now() >= until) return PLAT_LOCK_HELD;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void plat_dir_unlock(int fd) { (void)::flock(fd, LOCK_UN); }

void plat_dir_lock_close(int fd) {
    if (fd >= 0) ::close(fd);
}
