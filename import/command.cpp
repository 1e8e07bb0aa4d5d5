// `cashwright import FILE [options]`: the import from the command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "backup.h"
#include "settings.h"
#include "books.h"
#include "datafile.h"
#include "dump.h"
#include "errors.h"
#include "fixstr.h"
#include "import.h"
#include "imports.h"
#include "records.h"

namespace {

// These values are the process's exit status. EXIT_UNREADABLE reaches further than its name: a
// refused plan, a failure to finish an earlier import and a failed write end with it too.
// EXIT_USAGE also covers a data directory that is not one and books without a current bank.
constexpr int EXIT_DONE = 0;
constexpr int EXIT_UNREADABLE = 1;
constexpr int EXIT_USAGE = 2;

// The stream is the caller's choice: --help sends the text to stdout as the result asked for, a
// mistake in the arguments sends it to stderr after the message that names the mistake.
void import_usage(FILE* out) {
    std::fprintf(
        out,
        "usage: cashwright import FILE [--data-dir DIR] [--bank BANK] [--format ofx|qif|csv] [--map MAPFILE]\n"
        "                         [--add-missing] [--dry-run] [--balance AMOUNT --date MM/DD/YYYY]\n"
        "                         [--account N] [--income-account N] [--accept-account] [--account-name NAME]\n"
        "                         [--sync MODE]\n"
        "\n"
        "  --bank BANK          match against this bank account (default: the current bank)\n"
        "  --format F           read the file as ofx, qif or csv (default: from its content)\n"
        "  --map MAPFILE        column map of a CSV statement; a bare name is kept beside the books\n"
        "  --add-missing        add the statement lines no entry matches as new entries\n"
        "  --dry-run            report what would be done, write nothing\n"
        "  --balance, --date    closing balance and date of a QIF or CSV statement\n"
        "  --account N          allocation account of new checks of unknown payees\n"
        "  --income-account N   income account of new deposits of unknown payers\n"
        "  --accept-account     take an OFX statement of another account number for this bank\n"
        "  --account-name NAME  the account of a QIF file that holds several accounts' transactions\n"
        "  --sync MODE          full, normal (the default) or off: how changes are flushed to disk\n");
}

// An empty string or a 0 means the option was not given. Later steps test for exactly that, so a
// new option needs a default that no valid value can equal.
struct CommandArgs {
    std::string file, data_dir, bank, map, format, account_name;
    bool add_missing = false, dry_run = false, accept_account = false;
    std::string balance, date;
    int account = 0, income_account = 0;
};

// Accepts a whole number from 1 to 999 and leaves *v untouched otherwise. Because 0 is refused, it
// stays free to mean "not given" in CommandArgs and ImpOptions.
bool parse_int(const char* s, int* v) {
    char* end = nullptr;
    const long n = std::strtol(s, &end, 10);
    // end == s catches text without digits, and *end != 0 catches trailing text, as in "12x". A
    // number too big for a long comes back from strtol as LONG_MAX or LONG_MIN, so the range test
    // refuses it without a look at errno.
    if (end == s || *end != 0 || n < 1 || n > 999) return false;
    *v = (int)n;
    return true;
}

bool parse_args(int argc, char** argv, CommandArgs* a) {
    for (int i = 2; i < argc; i++) {
        const std::string o = argv[i];
        // Takes the next argument whatever it looks like, so "--balance -12.50" works although the
        // value starts with a dash. Advancing i here keeps the loop from reading the value again
        // as an option or as the statement file.
        auto value = [&](std::string* into) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "cashwright import: %s needs a value\n", o.c_str());
                return false;
            }
            *into = argv[++i];
            return true;
        };
        if (o == "--data-dir") {
            if (!value(&a->data_dir)) return false;
        } else if (o == "--bank") {
            if (!value(&a->bank)) return false;
        } else if (o == "--format") {
            if (!value(&a->format)) return false;
            // Checked here so that IMPORT_COMMAND can turn the name into an ImpFormat without an
            // error branch of its own.
            if (a->format != "ofx" && a->format != "qif" && a->format != "csv") {
                std::fprintf(stderr, "cashwright import: --format is ofx, qif or csv\n");
                return false;
            }
        } else if (o == "--map") {
            if (!value(&a->map)) return false;
        } else if (o == "--account-name" || o == "--acctid") {
            if (!value(&a->account_name)) return false;
        } else if (o == "--balance") {
            if (!value(&a->balance)) return false;
        } else if (o == "--date") {
            if (!value(&a->date)) return false;
        } else if (o == "--account" || o == "--income-account") {
            std::string v;
            if (!value(&v)) return false;
            if (!parse_int(v.c_str(), o == "--account" ? &a->account : &a->income_account)) {
                std::fprintf(stderr, "cashwright import: %s needs an account number from 1 to 999\n", o.c_str());
                return false;
            }
        } else if (o == "--sync") {
            std::string v;
            if (!value(&v)) return false;
            DfSync mode = DF_SYNC_NORMAL;
            if (!df_sync_from_name(v.c_str(), &mode)) {
                std::fprintf(stderr, "cashwright import: --sync is full, normal or off\n");
                return false;
            }
            // Takes effect at once instead of travelling through CommandArgs, and so is in force
            // before the books are opened.
            df_set_sync(mode);
        } else if (o == "--add-missing") {
            a->add_missing = true;
        } else if (o == "--dry-run") {
            a->dry_run = true;
        } else if (o == "--accept-account") {
            a->accept_account = true;
        } else if (o == "--help") {
            import_usage(stdout);
            // Leaves the process from inside the parsing, so arguments after --help are not looked
            // at; a mistake before it has already returned false.
            std::exit(EXIT_DONE);
        } else if (!o.empty() && o[0] == '-') {
            std::fprintf(stderr, "cashwright import: unknown option '%s'\n", o.c_str());
            return false;
        } else if (a->file.empty()) {
            a->file = o;
        } else {
            std::fprintf(stderr, "cashwright import: one statement file at a time\n");
            return false;
        }
    }
    if (a->file.empty()) {
        std::fprintf(stderr, "cashwright import: no statement file named\n");
        return false;
    }
    // The two tests differ only when exactly one of the options was given; both or neither pass.
    if (a->balance.empty() != a->date.empty()) {
        std::fprintf(stderr, "cashwright import: --balance and --date go together\n");
        return false;
    }
    return true;
}

// Tries the year-first form, then the form the usage text names. 0 stands for "not a date", which
// is what IMPORT_COMMAND tests for.
int32_t read_date_arg(const std::string& s) {
    if (int32_t d = imp_parse_date(s, "%Y-%m-%d")) return d;
    return imp_parse_date(s, "%m/%d/%Y");
}

}  // namespace

// Depends on df_set_data_dir having been called first. With the data directory "books/",
// "bank.map" becomes "books/bank.map", while "./bank.map" stays as given because of its slash.
std::string imp_map_path(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    return (std::filesystem::path(df_data_dir().empty() ? "." : df_data_dir()) / name).string();
}

// The arguments, the column map and the statement are all read before the books are opened, so a
// bad file costs neither a backup nor a change. Once books_open has succeeded, every way out must
// go through books_close.
int IMPORT_COMMAND(int argc, char** argv) {
    CommandArgs a;
    if (!parse_args(argc, argv, &a)) {
        import_usage(stderr);
        return EXIT_USAGE;
    }
    std::error_code ec;
    // With the error_code argument, a path that cannot be examined gives false instead of an
    // exception, and ends in the same message.
    if (!a.data_dir.empty() && !std::filesystem::is_directory(a.data_dir, ec)) {
        std::fprintf(stderr, "cashwright import: %s is not a directory\n", a.data_dir.c_str());
        return EXIT_USAGE;
    }
    // Ends a named directory with exactly one added slash when it has none: "books" becomes
    // "books/", "books/" stays. The empty test must come first, since back() on an empty string is
    // undefined.
    df_set_data_dir(a.data_dir.empty() || a.data_dir.back() == '/' ? a.data_dir : a.data_dir + "/");
    rt_dump_set_dir(a.data_dir);

    ImpOptions opt;
    opt.add_missing = a.add_missing;
    opt.accept_account = a.accept_account;
    opt.check_account = a.account;
    opt.income_account = a.income_account;
    if (!a.balance.empty()) {
        std::string why;
        // Amount and date are both parsed before either is judged; when both are bad, the amount
        // is reported. imp_plan_books uses this balance only if the statement brings none of its
        // own.
        opt.have_balance = imp_parse_amount(a.balance, '.', 0, &opt.balance_cents, &why);
        opt.balance_date = read_date_arg(a.date);
        if (!opt.have_balance || opt.balance_date == 0) {
            std::fprintf(stderr, "cashwright import: %s\n",
                         !opt.have_balance ? ("--balance: " + why).c_str() : "--date: not a date (MM/DD/YYYY)");
            return EXIT_USAGE;
        }
    }

    ImpFormat fmt = IMP_FMT_UNKNOWN;
    if (a.format == "ofx") fmt = IMP_FMT_OFX;
    if (a.format == "qif") fmt = IMP_FMT_QIF;
    if (a.format == "csv") fmt = IMP_FMT_CSV;
    ImpCsvMap map;
    std::string err;
    if (!a.map.empty() && !imp_read_map(imp_map_path(a.map), &map, &err)) {
        std::fprintf(stderr, "cashwright import: %s\n", err.c_str());
        return EXIT_UNREADABLE;
    }
    ImpStatement st;
    if (!imp_read_statement(a.file, fmt, a.map.empty() ? nullptr : &map, &st, &err, a.account_name)) {
        // Leaving out --map is a mistake in the command, not in the file, so it gets the usage
        // status. The case is recognised by "--map" in the error text: rewording that message in
        // the reader would change the exit status.
        const bool needs_map = st.format == IMP_FMT_UNKNOWN && a.map.empty() && err.find("--map") != std::string::npos;
        std::fprintf(stderr, "cashwright import: %s: %s\n", a.file.c_str(), err.c_str());
        return needs_map ? EXIT_USAGE : EXIT_UNREADABLE;
    }

    // A dry run only reads: the books as they stand, IMPORTS.DAT when it is
    // there; an import rebuilds what it must and creates IMPORTS.DAT.
    BooksOpened opened;
    if (!books_open(df_data_dir(), a.dry_run ? BOOKS_READ_ONLY : BOOKS_IMPORT, &opened)) {
        std::fprintf(stderr, "cashwright import: %s\n", opened.why.c_str());
        return EXIT_UNREADABLE;
    }
    if (opened.rolled_back)
        std::printf("a change that was cut short was undone: the books are as they were before it\n");
    // The books before the import, in case it was the wrong statement or
    // bank; a backup that fails is said and the import goes on.
    if (std::string made, why; !a.dry_run && !backup_take(BACKUP_PRE_IMPORT, settings_default_path(), &made, &why))
        std::fprintf(stderr, "cashwright import: no backup made first: %s\n", why.c_str());
    if (a.bank.empty()) {
        GET(CONTROL, 1);
        // A failed read of the control record gives the same empty name as a blank field, so one
        // message serves both.
        a.bank = err_code() == ERR_NONE ? fs_get(CON.BANK) : "";
        if (a.bank.empty()) {
            std::fprintf(stderr, "cashwright import: the books have no current bank; name one with --bank\n");
            books_close(false);
            return EXIT_USAGE;
        }
    }
    opt.bank = str_trim(a.bank);

    int status = EXIT_DONE;
    ImpPlan plan;
    if (!a.dry_run) {
        // Has to come before the plan: imp_known_read counts an M or A record as taken without
        // looking at its STATE, so a line left half done would pass for imported. A dry run skips
        // this because it would write.
        const int finished = imp_finish_pending(&err);
        if (finished < 0) {
            std::fprintf(stderr, "cashwright import: finishing the last import: %s\n", err.c_str());
            books_close(false);
            return EXIT_UNREADABLE;
        }
        if (finished > 0) std::printf("finished %d lines of an import that was cut short\n", finished);
    }
    // An unknown bank or account number shows up only here, against the books, and so ends with
    // EXIT_UNREADABLE although it was typed on the command line.
    if (!imp_make_plan(st, opt, &plan, &err)) {
        std::fprintf(stderr, "cashwright import: %s\n", err.c_str());
        books_close(false);
        return EXIT_UNREADABLE;
    }
    // The plan holds one line per statement line in the same order, so one index serves both. The
    // report goes out before the writing and tells what was decided, not what has reached the
    // books.
    for (size_t i = 0; i < st.lines.size(); i++)
        std::printf("%s\n", imp_report_line(st.lines[i], plan.lines[i]).c_str());
    std::printf("%s\n", imp_report_summary(plan).c_str());
    if (plan.has_balance)
        std::printf("closing balance %s on %s offered to the reconciliation of %s\n",
                    imp_cents_text(plan.balance_cents).c_str(), imp_date_text(plan.balance_date).c_str(),
                    str_trim(plan.bank).c_str());
    if (a.dry_run) {
        std::printf("dry run: nothing written\n");
    } else if (!imp_apply_plan(st, plan, &err)) {
        std::fprintf(stderr, "cashwright import: %s (run the import again to finish it)\n", err.c_str());
        // Only the status is set, without a return, so that the report is still flushed and the
        // books are still closed below.
        status = EXIT_UNREADABLE;
    }
    std::fflush(stdout);
    books_close(false);
    return status;
}
