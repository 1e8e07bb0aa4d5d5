/*
 * Asks the system for the processor family, kernel release, a cheap clock and the program's own
 * directory. Failed lookups of the release or directory leave zeros or an empty string.
 */
#include "sysinfo.h"

#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

HostInfo plat_host_info() {
    HostInfo h;
#if defined(__x86_64__) || defined(__i386__)
    h.x86 = true;
#endif
    utsname u{};
    if (uname(&u) == 0) {
        unsigned major = 0, minor = 0;
        // One number is enough: a release of "6" gives major 6, minor 0.
        if (std::sscanf(u.release, "%u.%u", &major, &minor) >= 1) {
            h.os_major = major;
            h.os_minor = minor;
        }
    }
    return h;
}

int64_t plat_coarse_ms() {
    timespec t{};
#ifdef CLOCK_MONOTONIC_COARSE
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &t) != 0)
#endif
        clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

namespace {
std::string dir_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    // "/opt/x/prog" gives "/opt/x", and "/prog" gives "/" rather than an empty string.
    return slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

std::string plat_program_dir(const char* argv0) {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink() writes no closing NUL, hence the byte kept free above.
    if (n > 0) {
        buf[n] = '\0';
        return dir_of(buf);
    }
    // A bare name was found through PATH, so resolving it against the current directory could
    // mislead.
    if (argv0 && std::strchr(argv0, '/')) {
        char* real = realpath(argv0, nullptr);
        if (real) {
            std::string d = dir_of(real);
            std::free(real);
            return d;
        }
    }
    return "";
}
