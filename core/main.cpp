// cashwright: the check register and bookkeeping program.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "backup.h"
#include "datafile.h"
#include "dump.h"
#include "export.h"
#include "fatal.h"
#include "import.h"
#include "print_dest.h"
#include "print_settings.h"
#include "printer.h"
#include "records.h"
#include "reportcmd.h"
#include "screen.h"
#include "session.h"
#include "startup.h"
#include "version.h"

namespace {

// Every option and its line in the usage text; a new option adds its row.
struct OptionHelp {
    // An empty spelling marks a row that carries on the meaning of the row above; usage prints it
    // as blanks, so the text stays in its column.
    const char* spelling;
    const char* meaning;
};
// Only usage reads this table. Recognising an option takes a branch in parse_options, or one of
// the two helpers it calls, so a row added here alone changes nothing but the help.
constexpr OptionHelp OPTIONS[] = {
    {"--data-dir DIR", "keep the data files in DIR (default: the current directory)"},
    {"--check",
     "verify every key file against its data file, each file's structure and the books' consistency, change nothing"},
    {"--repair",
     "with --check: save a copy of the data directory, mend the files' structure, rebuild keys that disagree"},
    {"", "and fix the books' problems that need no guess, reporting each change"},
    {"--rebuild-keys", "rebuild every key file from its data file"},
    {"--sync MODE", "full, normal (the default) or off: how changes are flushed to disk"},
    {"--printer DEST", "print to DEST: a file, |COMMAND, cups:, cups:QUEUE or pdf:DIR"},
    {"", "(default: the settings file, else PRINTER.TXT in the data directory)"},
    {"--keys FILE", "type the keys of FILE (text as it stands, keys as <Esc>, <Ctrl+Enter>, ...;"},
    {"", "<Typeahead Esc> is Esc typed while the program works)"},
    {"--headless", "run without a terminal (with --keys)"},
    {"--screen FILE", "write the screen as 25 lines of text to FILE when the run ends"},
    {"--help", "show this text"},
    {"--version", "show the version"},
};

// The synopsis is fixed text; the option list below it comes from OPTIONS. The caller picks the
// stream: stdout when help was asked for, stderr after a bad command line.
void usage(FILE* out) {
    std::fprintf(out,
                 "usage: cashwright [--data-dir DIR] [--printer DEST] [--headless] [--keys FILE] [--screen FILE]\n"
                 "       cashwright [--data-dir DIR] --check [--repair] | --rebuild-keys\n"
                 "       cashwright report NAME [--data-dir DIR] [--bank BANK] [options]  (report --help)\n"
                 "       cashwright import FILE [--data-dir DIR] [--bank BANK] [options]  (import --help)\n"
                 "       cashwright export --format ledger|beancount [--data-dir DIR] [--bank BANK] [-o FILE]\n"
                 "       cashwright banks [--data-dir DIR]\n"
                 "       cashwright backup [--to FILE] [--data-dir DIR]\n"
                 "       cashwright backups [--data-dir DIR]\n"
                 "       cashwright restore BACKUP [--data-dir DIR]\n"
                 "       cashwright --help | --version\n"
                 "\n");
    // Spellings are padded to 16 columns; a longer one would push its own meaning out of line.
    for (const OptionHelp& o : OPTIONS) std::fprintf(out, "  %-16s %s\n", o.spelling, o.meaning);
}

// One mode holds per run. Each mode option overwrites the one before, so "--check --rebuild-keys"
// rebuilds.
enum RunMode { RUN_PROGRAM, RUN_CHECK, RUN_REBUILD, RUN_HELP, RUN_VERSION };

// Holds only what main itself must decide on. The sync mode and the printer destination go
// straight to their own modules during parsing.
struct MainOptions {
    RunMode mode = RUN_PROGRAM;
    // Empty when --data-dir was not given; main then skips the directory test.
    std::string data_dir;
    // Kept apart from mode so that --repair may stand before or after --check.
    bool repair = false;
    // Remembers that df_set_sync was already called from the command line, so that main leaves the
    // settings file's value unapplied.
    bool sync_given = false;
};

// Returns false (after saying why on stderr) when the command line is wrong.
bool parse_options(int argc, char** argv, MainOptions* o) {
    for (int i = 1; i < argc; i++) {
        // Taken before a helper can move i, so the "unknown option" message names the word the
        // option began with.
        const char* a = argv[i];
        // The helper gets i by address to step over a value. Negative means a refused option, zero
        // one that is not the printer's, and anything else one that is dealt with.
        if (const int taken = plat_printer_option(argc, argv, &i); taken != 0) {
            if (taken < 0) return false;
            // The same reading as the settings file's and Printer Setup's: a
            // destination they refuse is no file name either.
            PrintDest dest;
            // The parsed dest is dropped: this call only tests the path, which the printer module
            // keeps.
            if (std::string why; !print_dest_parse(plat_printer_path(), &dest, &why)) {
                std::fprintf(stderr, "cashwright: --printer: %s\n", why.c_str());
                return false;
            }
            continue;
        }
        if (std::strcmp(a, "--help") == 0) {
            // Parsing goes on after a mode is set, so "--help --sync" without a value still ends
            // in the error and status 2.
            o->mode = RUN_HELP;
        } else if (std::strcmp(a, "--version") == 0) {
            o->mode = RUN_VERSION;
        } else if (std::strcmp(a, "--check") == 0) {
            o->mode = RUN_CHECK;
        } else if (std::strcmp(a, "--repair") == 0) {
            o->repair = true;
        } else if (std::strcmp(a, "--rebuild-keys") == 0) {
            o->mode = RUN_REBUILD;
        } else if (std::strcmp(a, "--sync") == 0) {
            DfSync mode;
            // The count is tested first, so argv[i + 1] is read only when a word follows; mode is
            // used only after the name was accepted.
            if (i + 1 >= argc || !df_sync_from_name(argv[i + 1], &mode)) {
                std::fprintf(stderr, "cashwright: --sync needs full, normal or off\n");
                return false;
            }
            // Takes effect at once, so it also holds for --check and --rebuild-keys, which return
            // before the settings are read.
            df_set_sync(mode);
            o->sync_given = true;
            i++;
        } else if (std::strcmp(a, "--data-dir") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "cashwright: --data-dir needs a directory\n");
                return false;
            }
            o->data_dir = argv[++i];
        } else {
            // Session options are tried last, with the same three-way result; zero here means that
            // nobody knows the word.
            const int taken = session_parse(argc, argv, &i);
            if (taken < 0) return false;
            if (taken == 0) {
                std::fprintf(stderr, "cashwright: unknown option '%s'\n", a);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The screen's Program Stop dialog replaces this for the interactive run.
    session_stops_end_command();
    // Commands count only as the first word; after an option such as --data-dir they reach
    // parse_options instead. The shifted arguments make the command's name the handler's argv[0].
    if (argc > 1 && std::strcmp(argv[1], "report") == 0) return rc_report_main(argc - 1, argv + 1);
    if (argc > 1 && std::strcmp(argv[1], "export") == 0) return ex_export_main(argc - 1, argv + 1);
    if (argc > 1 && std::strcmp(argv[1], "banks") == 0) return rc_banks_main(argc - 1, argv + 1);
    // Unlike its neighbours, this handler gets the whole command line, with "import" at argv[1].
    if (argc >= 2 && std::strcmp(argv[1], "import") == 0) return IMPORT_COMMAND(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "backup") == 0) return BACKUP_COMMAND(argc - 1, argv + 1);
    if (argc > 1 && std::strcmp(argv[1], "backups") == 0) return BACKUPS_COMMAND(argc - 1, argv + 1);
    if (argc > 1 && std::strcmp(argv[1], "restore") == 0)
        return RESTORE_COMMAND(argc - 1, argv + 1, CHECK_FILE_STRUCTURE);
    MainOptions opt;
    if (!parse_options(argc, argv, &opt)) {
        usage(stderr);
        return 2;
    }
    // Help and version are answered before the directory is tested, so a wrong --data-dir does not
    // stop them.
    if (opt.mode == RUN_HELP) {
        usage(stdout);
        return 0;
    }
    if (opt.mode == RUN_VERSION) {
        std::printf("cashwright %s\n", CASHWRIGHT_VERSION);
        return 0;
    }
    // Every file of a missing directory would fail to open or be created;
    // saying so once is kinder to a mistyped name.
    std::error_code ec;
    // With ec passed, a failed lookup gives false instead of throwing, and is reported like a
    // missing directory.
    if (!opt.data_dir.empty() && !std::filesystem::is_directory(opt.data_dir, ec)) {
        std::fprintf(stderr, "cashwright: %s is not a directory\n", opt.data_dir.c_str());
        return 2;
    }
    // Tested on the final mode: "--check --repair --rebuild-keys" ends as a rebuild and is refused
    // here.
    if (opt.repair && opt.mode != RUN_CHECK) {
        std::fprintf(stderr, "cashwright: --repair goes with --check\n");
        return 2;
    }
    // Both file modes return their status from here, before any settings are read or a session is
    // started.
    if (opt.mode == RUN_CHECK) return CHECK_FILES(opt.data_dir.c_str(), opt.repair);
    if (opt.mode == RUN_REBUILD) return REBUILD_KEYS(opt.data_dir.c_str());

    // The printer's settings; a --printer on the command line still wins,
    // and so does --sync over the file's durability.
    print_settings_startup();
    // A setting that cannot be applied is reported, but the run goes on.
    if (std::string why; !opt.sync_given && !startup_apply_sync_setting(print_settings(), &why))
        std::fprintf(stderr, "cashwright: %s\n", why.c_str());
    if (std::string why; !rc_apply_settings(print_settings(), &why))
        std::fprintf(stderr, "cashwright: %s\n", why.c_str());
    df_set_data_dir(opt.data_dir);
    // The failure dump sits beside the data it describes.
    rt_dump_set_dir(opt.data_dir);
    if (!session_start(argv[0])) return 1;
    // Waits for a held record or a locked file are decision points too.
    df_set_wait_hook(scr_poll_break);
    rc_install_disk_formats();
    QUARTZEL();
    session_end();
    rt_exit(0);
}
