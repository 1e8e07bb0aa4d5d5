// cashwright: the check register and bookkeeping program.
#include <cstdio>
#include <cstring>

#include "session.h"
#include "version.h"

namespace {
void usage(FILE* out) {
    std::fprintf(out,
                 "usage: cashwright [--data-dir DIR]\n"
                 "       cashwright --help | --version\n"
                 "\n"
                 "  --data-dir DIR   keep the data files in DIR (default: the current directory)\n"
                 "  --help           show this text\n"
                 "  --version        show the version\n");
    std::fputs(session_usage(), out);
}
}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        if (int taken = session_parse(argc, argv, &i)) {
            if (taken < 0) return 2;
            continue;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            usage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("cashwright %s\n", CASHWRIGHT_VERSION);
            return 0;
        }
    }
    usage(stderr);
    return 2;
}
