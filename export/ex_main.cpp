/*
 * Runs the export command from its arguments to the written journal. The arguments are parsed and
 * checked before the books are opened, so a usage error or a missing directory ends the run early.
 * The books are then opened read-only, the bank is resolved, a snapshot is taken into memory and
 * the books are closed. Transactions are built and the journal text made from that snapshot alone,
 * then sent to standard output or a file. Messages go to standard error, so they never mix with a
 * journal on standard output.
 */
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "books.h"
#include "dates.h"
#include "errors.h"
#include "ex_journal.h"
#include "export.h"
#include "fatal.h"
#include "fixstr.h"
#include "records.h"
#include "snapshot.h"
#include "terminal.h"

namespace {

void usage(FILE* out) {
    std::fprintf(out,
                 "usage: cashwright export --format ledger|beancount [--data-dir DIR] [--bank BANK] [-o FILE]\n"
                 "       cashwright export --help\n"
                 "\n"
                 "  --format FORMAT  ledger (read by ledger and hledger) or beancount\n"
                 "  --data-dir DIR   the books' directory (default: the current directory)\n"
                 "  --bank BANK      only this bank account (default: every bank account)\n"
                 "  -o FILE          write to FILE (default: standard output)\n"
                 "\n"
                 "Exit status: 0 done, 1 the books cannot be read or the journal not written, 2 usage.\n");
}

// The syntax field already holds a valid default, so has_format is what tells a chosen format from
// none. An empty data_dir, bank or output means the option's default.
struct ExOptions {
    bool help = false, has_format = false;
    ExSyntax syntax = EX_LEDGER;
    std::string data_dir, bank, output;
};

// Stops at the first bad argument with its message in why. A repeated option overwrites the
// earlier one.
bool parse(int argc, char** argv, ExOptions* o, std::string* why) {
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i], v;
        const size_t eq = a.find('=');
        // Only arguments starting with "--" are split, at their first '='. "--bank=A=B" gives
        // "--bank" and "A=B", while "-o=x" stays whole and is refused as unknown.
        const bool inline_value = a.rfind("--", 0) == 0 && eq != std::string::npos;
        if (inline_value) {
            v = a.substr(eq + 1);
            a = a.substr(0, eq);
        }
        // Without an inline value this takes the next argument and moves the loop's own index past
        // it, so the loop doesn't read the value as an option. The next argument is taken even if
        // it begins with a dash.
        auto value = [&]() {
            if (inline_value) return true;
            if (i + 1 >= argc) {
                *why = a + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            o->help = true;
        } else if (a == "--format") {
            if (!value()) return false;
            if (v == "ledger")
                o->syntax = EX_LEDGER;
            else if (v == "beancount")
                o->syntax = EX_BEANCOUNT;
            else {
                *why = "--format: '" + v + "' is not ledger or beancount";
                return false;
            }
            o->has_format = true;
        } else if (a == "--data-dir") {
            if (!value()) return false;
            o->data_dir = v;
        } else if (a == "--bank") {
            if (!value()) return false;
            // Converted first, so that the length test below counts code page 437 bytes, one per
            // character, and not UTF-8 bytes.
            if (!plat_utf8_to_cp437(v, &o->bank)) {
                *why = "--bank: '" + v + "' holds a character the books cannot spell";
                return false;
            }
            if (o->bank.size() > 20) {
                *why = "--bank: a bank account's name has at most 20 characters";
                return false;
            }
        } else if (a == "-o" || a == "--output") {
            if (!value()) return false;
            o->output = v;
        } else {
            *why = "unknown argument '" + std::string(argv[i]) + "'";
            return false;
        }
    }
    if (!o->help && !o->has_format) {
        *why = "--format ledger or --format beancount is needed";
        return false;
    }
    return true;
}

// Must not return to the code that failed. It ends the process with status 1 whatever the code is,
// since 2 is kept for usage errors.
[[noreturn]] void fatal_to_stderr(const std::string& text, int code) {
    std::fprintf(stderr, "cashwright export: %s\n", rt_fatal_line(text, code).c_str());
    std::exit(1);
}

}  // namespace

int ex_export_main(int argc, char** argv) {
    ExOptions o;
    std::string why;
    if (!parse(argc, argv, &o, &why)) {
        std::fprintf(stderr, "cashwright export: %s\n", why.c_str());
        usage(stderr);
        return 2;
    }
    if (o.help) {
        usage(stdout);
        return 0;
    }
    std::error_code ec;
    // With ec passed, a failing lookup gives false instead of throwing, and so ends in the same
    // message.
    if (!o.data_dir.empty() && !std::filesystem::is_directory(o.data_dir, ec)) {
        std::fprintf(stderr, "cashwright export: %s: no such directory\n", o.data_dir.c_str());
        return 1;
    }
    if (!o.output.empty() && books_output_is_books_file(o.output, o.data_dir)) {
        std::fprintf(stderr, "cashwright export: -o %s would overwrite a file of the books\n", o.output.c_str());
        return 2;
    }
    // Nothing here draws a screen: a stop or a fatal error is one line on
    // standard error.
    rt_set_fatal_intercept(fatal_to_stderr);
    BooksOpened opened;
    if (!books_open(o.data_dir, BOOKS_READ_ONLY, &opened)) {
        std::fprintf(stderr, "cashwright export: %s\n", opened.why.c_str());
        return 1;
    }
    std::string bank;
    if (!o.bank.empty()) {
        // Needs the books open, so it comes before the snapshot. If no bank was asked for, the
        // name stays empty, which selects every bank.
        if (!books_bank_named(o.bank, &bank, &why)) {
            books_close(false);
            std::fprintf(stderr, "cashwright export: %s\n", why.c_str());
            return 1;
        }
    }
    Books books;
    // The result is kept so that the books are closed on success and failure alike before it is
    // tested.
    const bool read = books_read_snapshot(&books, &why);
    books_close(false);
    if (!read) {
        std::fprintf(stderr, "cashwright export: %s\n", why.c_str());
        return 1;
    }
    ExLeftOut left_out;
    const std::string journal = ex_write(o.syntax, ex_transactions(books, bank, date_today(), &left_out));
    // What was left out is only reported: the journal is still written and the status can still be
    // 0.
    if (left_out.undated)
        std::fprintf(stderr, "cashwright export: %d entr%s without a date put on the date of the opening balances\n",
                     left_out.undated, left_out.undated == 1 ? "y" : "ies");
    if (left_out.shared)
        std::fprintf(stderr,
                     "cashwright export: %d entr%s sharing an I.D. number and bank with another: their allocation "
                     "lines left out\n",
                     left_out.shared, left_out.shared == 1 ? "y" : "ies");
    if (o.output.empty()) {
        // A full write may only have reached the stdio buffer. The flush brings out errors such as
        // a full disk while the exit status can still report them.
        if (std::fwrite(journal.data(), 1, journal.size(), stdout) != journal.size() || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "cashwright export: standard output: %s\n", std::strerror(errno));
            return 1;
        }
        return 0;
    }
    if (!books_write_output(o.output, journal, &why)) {
        std::fprintf(stderr, "cashwright export: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
