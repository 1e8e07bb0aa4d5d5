// `cashwright banks`: the names of the books' bank accounts, one a line,
// for shell completion of --bank and for scripts. Nothing else is printed
// on standard output, so that a completion can take it as it stands.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "books.h"
#include "datafile.h"
#include "errors.h"
#include "fatal.h"
#include "fixstr.h"
#include "headless.h"
#include "rc_int.h"
#include "records.h"
#include "reportcmd.h"

namespace {

void banks_usage(FILE* out) {
    std::fprintf(out,
                 "usage: cashwright banks [--data-dir DIR]\n"
                 "\n"
                 "Lists the bank accounts of the books, one name a line.\n"
                 "Exit status: 0 done, 1 the books cannot be read, 2 usage.\n");
}

// Distinct names in name order.
std::vector<std::string> bank_names() {
    std::vector<std::string> out;
    std::set<std::string> seen;
    SET(BAN_NAME_KEY);
    for (;;) {
        NEXT(BANKS);
        if (err_code() != ERR_NONE) break;
        // Names are kept centred in their field; the code page's letters
        // become UTF-8 and its control bytes their pictures, so a name
        // never carries an escape to the terminal a completion shows it on.
        const std::string name = rc_utf8(str_trim(fs_view(BAN.NAME)));
        if (!name.empty() && seen.insert(name).second) out.push_back(name);
    }
    err_clear();
    return out;
}

[[noreturn]] void fatal_to_stderr(const std::string& text, int code) {
    std::fprintf(stderr, "cashwright banks: %s (error %d)\n", text.c_str(), code);
    std::exit(1);
}

}  // namespace

int rc_banks_main(int argc, char** argv) {
    std::string data_dir;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            banks_usage(stdout);
            return 0;
        }
        if (a == "--data-dir" && i + 1 < argc) {
            data_dir = argv[++i];
        } else if (a.rfind("--data-dir=", 0) == 0) {
            data_dir = a.substr(11);
        } else {
            if (a == "--data-dir")
                std::fprintf(stderr, "cashwright banks: --data-dir needs a value\n");
            else
                std::fprintf(stderr, "cashwright banks: unknown argument '%s'\n", a.c_str());
            banks_usage(stderr);
            return 2;
        }
    }
    std::error_code ec;
    if (!data_dir.empty() && !std::filesystem::is_directory(data_dir, ec)) {
        std::fprintf(stderr, "cashwright banks: %s: no such directory\n", data_dir.c_str());
        return 1;
    }
    hl_install();
    rt_set_fatal_intercept(fatal_to_stderr);
    BooksOpened opened;
    if (!books_open(data_dir, BOOKS_READ_ONLY, &opened)) {
        std::fprintf(stderr, "cashwright banks: %s\n", opened.why.c_str());
        return 1;
    }
    const std::vector<std::string> names = bank_names();
    books_close(false);
    for (const std::string& n : names) std::printf("%s\n", n.c_str());
    if (std::fflush(stdout) != 0) return 1;
    return 0;
}
