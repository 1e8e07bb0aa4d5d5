/*
 * Keeps one printer destination for the whole program, set directly or from the command line,
 * where a later --printer replaces an earlier one.
 */
#include "printer.h"

#include <cstdio>
#include <cstring>

namespace {
std::string g_path;
}  // namespace

void plat_printer_set_path(const std::string& path) { g_path = path; }
const std::string& plat_printer_path() { return g_path; }

int plat_printer_option(int argc, char** argv, int* i) {
    if (std::strcmp(argv[*i], "--printer") != 0) return 0;
    if (*i + 1 >= argc || argv[*i + 1][0] == '\0') {
        std::fprintf(stderr, "cashwright: --printer needs a destination\n");
        return -1;
    }
    g_path = argv[++*i];
    return 1;
}
