#include "printer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "files.h"

namespace {
std::string g_path;
}  // namespace

void plat_printer_set_path(const std::string& path) { g_path = path; }
const std::string& plat_printer_path() { return g_path; }

int plat_printer_option(int argc, char** argv, int* i) {
    if (std::strcmp(argv[*i], "--printer") != 0) return 0;
    if (*i + 1 >= argc || argv[*i + 1][0] == '\0') {
        std::fprintf(stderr, "cashwright: --printer needs a file name\n");
        return -1;
    }
    g_path = argv[++*i];
    return 1;
}

int plat_printer_open(const std::string& path, int* fd) {
    *fd = -1;
    if (path.empty()) return 2;
    int f = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (f < 0) return plat_dos_error(errno);
    *fd = f;
    return 0;
}

int plat_printer_write(int fd, const void* p, size_t n) {
    const char* c = static_cast<const char*>(p);
    while (n > 0) {
        ssize_t w = ::write(fd, c, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return plat_dos_error(errno);
        }
        if (w == 0) return 39;  // nothing written: the disk is full
        c += w;
        n -= (size_t)w;
    }
    return 0;
}

void plat_printer_close(int fd) {
    if (fd >= 0) ::close(fd);
}

uint8_t plat_printer_status(const std::string& path, int port) {
    (void)port;
    int fd = -1;
    if (plat_printer_open(path, &fd) != 0) return PRN_STATUS_TIMEOUT | PRN_STATUS_IO_ERROR;
    plat_printer_close(fd);
    return PRN_STATUS_NOT_BUSY | PRN_STATUS_SELECTED;
}
