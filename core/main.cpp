// cashwright: the check register and bookkeeping program.
#include <cstdio>
#include <cstring>

#include "records.h"
#include "session.h"
#include "version.h"

namespace {
void usage(FILE* out) {
    std::fprintf(out,
                 "usage: cashwright [--data-dir DIR]\n"
                 "       cashwright --check | --rebuild-keys [--data-dir DIR]\n"
                 "       cashwright --help | --version\n"
                 "\n"
                 "  --data-dir DIR   keep the data files in DIR (default: the current directory)\n"
                 "  --check          verify every key file against its records\n"
                 "  --rebuild-keys   rebuild every key file from its records\n"
                 "  --help           show this text\n"
                 "  --version        show the version\n");
    std::fputs(session_usage(), out);
}
}  // namespace

int main(int argc, char** argv) {
    const char* data_dir = "";
    for (int i = 1; i + 1 < argc; i++)
        if (std::strcmp(argv[i], "--data-dir") == 0) data_dir = argv[i + 1];
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--check") == 0) return CHECK_FILES(data_dir);
        if (std::strcmp(argv[i], "--rebuild-keys") == 0) return REBUILD_KEYS(data_dir);
    }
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
