// `cashwright report`: options, the unattended run of a report procedure
// and the output.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "books.h"
#include "datafile.h"
#include "errors.h"
#include "fatal.h"
#include "fixstr.h"
#include "headless.h"
#include "lists.h"
#include "pdf_text.h"
#include "pictures.h"
#include "rc_int.h"
#include "rc_reports.h"
#include "rc_run.h"
#include "reconcile.h"
#include "records.h"
#include "reportcmd.h"
#include "settings.h"
#include "terminal.h"

namespace {

// The has_ flags tell an option left out from one given with an empty value: --period= blanks the
// period line, while no --period takes the default. Dates are day numbers, with 0 for none.
struct RcOptions {
    const RcReportDef* report = nullptr;
    std::string data_dir, bank, heading, period, output, paper;
    bool has_bank = false, has_heading = false, has_period = false;
    int32_t from = 0, to = 0, statement_date = 0;
    bool has_from = false, has_to = false, has_statement_date = false;
    Dec statement_balance = dec_make(0, 2);
    RcFormat format = RC_TEXT;
    bool has_format = false;
    bool help = false;
};

// The format a file's name asks for, as the menus' Disk copy reads it:
// .csv, .html or .htm, .pdf; false for any other name.
bool format_of_name(const std::string& path, RcFormat* format) {
    // The dot must stand in the last part of the path: out.d/report has no extension. On false the
    // format is left as it was, which lets the caller keep its default.
    const size_t slash = path.find_last_of('/'), dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string ext = path.substr(dot + 1);
    // The cast matters: tolower is undefined for the negative values a plain char can have.
    for (char& c : ext) c = (char)std::tolower((unsigned char)c);
    if (ext == "csv")
        *format = RC_CSV;
    else if (ext == "html" || ext == "htm")
        *format = RC_HTML;
    else if (ext == "pdf")
        *format = RC_PDF;
    else
        return false;
    return true;
}

// Goes to standard output when help was asked for and to standard error after a mistake, so that
// redirected output is not mixed with it.
void usage(FILE* out) {
    std::fprintf(out,
                 "usage: cashwright report NAME [--data-dir DIR] [--bank BANK] [--from DATE] [--to DATE]\n"
                 "                         [--heading TEXT] [--period TEXT] [--format text|csv|html|pdf] [-o FILE]\n"
                 "                         [--statement-date DATE] [--statement-balance AMOUNT] [--paper letter|a4]\n"
                 "       cashwright report --help\n"
                 "\n"
                 "NAME is one of:\n");
    // The names come from the report table, so a report added there is listed without a change
    // here.
    for (const RcReportDef* d = rc_reports_begin(); d != rc_reports_end(); d++)
        std::fprintf(out, "  %-14s %s\n", d->name, d->help);
    std::fprintf(out,
                 "\n"
                 "  --data-dir DIR     the books' directory (default: the current directory)\n"
                 "  --bank BANK        the bank account (default: the default bank of the books)\n"
                 "  --from, --to DATE  the period (default: the period of the books' defaults);\n"
                 "                     DATE is YYYY-MM-DD, m/d/yy or m/d/yyyy\n"
                 "  --heading TEXT     the name under the title (default: the name of the defaults)\n"
                 "  --period TEXT      the period line (default: the defaults' period; the\n"
                 "                     reconciliation documents' \"As of\" line, blank by default)\n"
                 "  --format FORMAT    text (default: the bytes the menus' report gives), csv, html, pdf\n"
                 "  -o FILE            write to FILE (default: standard output); without --format a\n"
                 "                     name ending .csv, .html, .htm or .pdf gives the format\n"
                 "  --paper PAPER      pdf: letter or a4 (default: the locale's paper)\n"
                 "  --statement-date DATE      reconciliation: the statement date (default: --to)\n"
                 "  --statement-balance AMOUNT reconciliation: the statement balance (default: 0.00)\n"
                 "\n"
                 "Exit status: 0 done, 1 the books cannot be read or the output not written, 2 usage.\n"
                 "The books are only read.\n");
}

// Sets the reason and gives false in one step, for the checks that end with a return.
bool fail(std::string* why, const std::string& text) {
    *why = text;
    return false;
}

bool parse_amount(const std::string& s, Dec* out) {
    size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
    size_t digits = 0, places = 0;
    bool point = false;
    for (; i < s.size(); i++) {
        if (s[i] == '.' && !point) {
            point = true;
        } else if (s[i] >= '0' && s[i] <= '9') {
            (point ? places : digits)++;
        } else {
            return false;
        }
    }
    // Seven digits before the point and two after it make up the nine that dec_store is given.
    if (digits == 0 || digits > 7 || places > 2 || (point && places == 0)) return false;
    *out = dec_store(dec_from_text(s), 9, 2);
    return true;
}

// Tells whether the argument at *i is the option name, written --bank=X or --bank X; the second
// form moves *i on to the value. True does not mean that a value was found: when it is missing,
// the reason is in *why and the caller has to look there.
bool parse_option_value(int argc, char** argv, int* i, const char* name, std::string* value, std::string* why) {
    const char* a = argv[*i];
    const size_t n = std::strlen(name);
    if (std::strncmp(a, name, n) != 0) return false;
    if (a[n] == '=') {
        *value = a + n + 1;
        return true;
    }
    // A longer word with the same beginning, such as --bankx, is another option. For the same
    // reason -oFILE is not read as -o.
    if (a[n] != 0) return false;
    // The next argument is taken even when it begins with a dash, so that --statement-balance
    // -5.00 works.
    if (*i + 1 >= argc) {
        *why = std::string(name) + " needs a value";
        *value = "\x01";
        return true;
    }
    *value = argv[++*i];
    return true;
}

bool parse_date_option(const std::string& text, const char* name, int32_t* out, std::string* why) {
    *out = rc_parse_date(text);
    // rc_parse_date answers 0 for a text that is no date.
    if (*out == 0)
        return fail(why, std::string(name) + ": '" + text + "' is not a date (YYYY-MM-DD, m/d/yy or m/d/yyyy)");
    return true;
}

// Reads the arguments from left to right, then settles what depends on all of them: the report's
// presence, the format, the code page and the lengths. On false the reason is in *why and the
// options are only partly filled.
bool parse(int argc, char** argv, RcOptions* o, std::string* why) {
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        std::string v;
        // Cleared for each argument, so that a reason found at the end of the round belongs to
        // this one.
        why->clear();
        // A match may use up the next argument as its value; a name that does not match changes
        // nothing, so the chain below can try one after another.
        auto take = [&](const char* name) {
            if (!parse_option_value(argc, argv, &i, name, &v, why)) return false;
            return true;
        };
        if (a == "--help" || a == "-h") {
            // Reading goes on after this, so a wrong argument later in the line is still an error.
            o->help = true;
        } else if (take("--data-dir")) {
            o->data_dir = v;
        } else if (take("--bank")) {
            o->bank = v;
            o->has_bank = true;
        } else if (take("--from")) {
            // When the value is missing, the reason is already set. The empty test here and in the
            // branches below keeps it from being replaced by a complaint about the value.
            if (why->empty() && !parse_date_option(v, "--from", &o->from, why)) return false;
            o->has_from = true;
        } else if (take("--to")) {
            if (why->empty() && !parse_date_option(v, "--to", &o->to, why)) return false;
            o->has_to = true;
        } else if (take("--statement-date")) {
            if (why->empty() && !parse_date_option(v, "--statement-date", &o->statement_date, why)) return false;
            o->has_statement_date = true;
        } else if (take("--statement-balance")) {
            if (why->empty() && !parse_amount(v, &o->statement_balance))
                return fail(why, "--statement-balance: '" + v + "' is not an amount such as -1234.56");
        } else if (take("--heading")) {
            o->heading = v;
            o->has_heading = true;
        } else if (take("--period")) {
            o->period = v;
            o->has_period = true;
        } else if (take("--format")) {
            o->has_format = true;
            if (v == "text")
                o->format = RC_TEXT;
            else if (v == "csv")
                o->format = RC_CSV;
            else if (v == "html")
                o->format = RC_HTML;
            else if (v == "pdf")
                o->format = RC_PDF;
            else if (why->empty())
                return fail(why, "--format: '" + v + "' is not text, csv, html or pdf");
        } else if (take("--paper")) {
            PdfPaper p;
            // The name is only checked here; it is kept as text and passed on with the request.
            if (why->empty() && !pdf_paper_from_name(v, &p))
                return fail(why, "--paper: '" + v + "' is not letter or a4");
            o->paper = v;
        } else if (take("-o") || take("--output")) {
            o->output = v;
        } else if (!a.empty() && a[0] == '-') {
            return fail(why, "unknown option '" + a + "'");
        } else if (!o->report) {
            // The first word without a dash is the report; a second one is refused below.
            o->report = rc_find_report(a);
            if (!o->report) return fail(why, "no report named '" + a + "'");
        } else {
            return fail(why, "one report at a time ('" + a + "' is one too many)");
        }
        // Stops on a missing value, which the branches above let through.
        if (!why->empty()) return false;
    }
    if (!o->help && !o->report) return fail(why, "which report? (a NAME is missing)");
    // A format given outright wins: --format csv -o x.pdf writes CSV. A name with another ending
    // leaves the format at text.
    if (!o->has_format && !o->output.empty()) format_of_name(o->output, &o->format);
    // The books spell their text in code page 437; the command line in UTF-8.
    const struct {
        const char* name;
        std::string* text;
    } typed[] = {{"--bank", &o->bank}, {"--heading", &o->heading}, {"--period", &o->period}};
    for (const auto& t : typed) {
        std::string cp437;
        // Converted before the lengths are checked: an accented letter can take two bytes in UTF-8
        // but takes one in the code page, and the limits below count code page bytes.
        if (!plat_utf8_to_cp437(*t.text, &cp437))
            return fail(why, std::string(t.name) + ": '" + *t.text + "' holds a character the books cannot spell");
        *t.text = cp437;
    }
    if (o->bank.size() > 20) return fail(why, "--bank: a bank account's name has at most 20 characters");
    if (o->has_heading && o->heading.size() > 35) return fail(why, "--heading: at most 35 characters");
    if (o->has_period && o->period.size() > 35) return fail(why, "--period: at most 35 characters");
    return true;
}

// A text report to a terminal: the report's own line ends and form feeds
// pass, every other control byte (an escape sequence hidden in a payee's
// name, say) is shown as '?', and the code page's upper half goes as the
// UTF-8 of its characters, so that no byte of 0x80-0x9F (8-bit CSI, OSC)
// reaches the terminal on its own.
std::string for_terminal(const std::string& bytes) {
    std::string out;
    // The extra eighth leaves room for upper-half characters, which take more than one byte in
    // UTF-8.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes) {
        const unsigned char u = (unsigned char)ch;
        if (u >= 0x80)
            out += plat_cp437_utf8(u);
        else if ((u < 0x20 && u != '\n' && u != '\r' && u != '\f' && u != '\t') || u == 0x7F)
            out += '?';
        else
            out += ch;
    }
    return out;
}

// Ends the program at once with status 1. The report's output is written only after rc_build has
// returned, so a fatal error while building leaves no partial output behind.
[[noreturn]] void fatal_to_stderr(const std::string& text, int code) {
    std::fprintf(stderr, "cashwright report: %s\n", rt_fatal_line(text, code).c_str());
    std::exit(1);
}

}  // namespace

// Takes csv.guard from the settings. A missing entry is no error and leaves the guard as it is; so
// does a value other than on or off, but that gives false and a reason naming the file and line.
bool rc_apply_settings(const Settings& s, std::string* why) {
    std::string v;
    if (!settings_get(s, "csv.guard", &v)) return true;
    if (v != "on" && v != "off") {
        *why = s.path + " line " + std::to_string(settings_line_of(s, "csv.guard")) + ": csv.guard must be on or off";
        return false;
    }
    rc_set_csv_guard(v == "on");
    return true;
}

// What can be refused without the books is checked first, then they are opened, read for the
// defaults and the report, and closed again before any output is written. Mistakes in the command
// give 2, trouble with the books or the output 1.
int rc_report_main(int argc, char** argv) {
    RcOptions o;
    std::string why;
    if (!parse(argc, argv, &o, &why)) {
        std::fprintf(stderr, "cashwright report: %s\n", why.c_str());
        usage(stderr);
        return 2;
    }
    if (o.help) {
        usage(stdout);
        return 0;
    }
    if (o.format == RC_PDF && o.output.empty() && ::isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "cashwright report: a PDF is not for a terminal; give -o FILE or redirect the output\n");
        usage(stderr);
        return 2;
    }
    // With an error code passed in, a path that cannot be examined counts as no directory instead
    // of throwing.
    std::error_code ec;
    if (!o.data_dir.empty() && !std::filesystem::is_directory(o.data_dir, ec)) {
        std::fprintf(stderr, "cashwright report: %s: no such directory\n", o.data_dir.c_str());
        return 1;
    }
    // Checked before the report is built, so that a refused destination costs no run.
    if (!o.output.empty() && books_output_is_books_file(o.output, o.data_dir)) {
        std::fprintf(stderr, "cashwright report: -o %s would overwrite a file of the books\n", o.output.c_str());
        return 2;
    }
    Settings settings;
    // A wrong setting is only reported; the report still runs. Settings that cannot be loaded are
    // passed over in silence.
    if (settings_load(settings_default_path(), &settings) == 0 && !rc_apply_settings(settings, &why))
        std::fprintf(stderr, "cashwright report: %s\n", why.c_str());
    hl_install();  // the report procedures' windows have no terminal to go to
    // Set before the books are opened, so that a fatal error during the opening also ends as a
    // line on standard error.
    rt_set_fatal_intercept(fatal_to_stderr);
    BooksOpened opened;
    if (!books_open(o.data_dir, BOOKS_READ_ONLY, &opened)) {
        std::fprintf(stderr, "cashwright report: %s\n", opened.why.c_str());
        return 1;
    }

    RcRequest req;
    req.report = o.report;
    req.format = o.format;
    // Has to come after the opening and before the lines below, which take the bank, name, period
    // and dates from CON wherever no option was given.
    rc_read_defaults();
    req.bank = fs_get(CON.BANK);
    if (o.has_bank && !books_bank_named(o.bank, &req.bank, &why)) {
        // From the opening on, each way out has to close the books first.
        books_close(false);
        std::fprintf(stderr, "cashwright report: %s\n", why.c_str());
        return 1;
    }
    req.heading = o.has_heading ? o.heading : fs_get(CON.NAME);
    // A reconciliation document has a blank period line unless --period is given; the period of
    // the defaults is not used for it.
    const bool statement = o.report->kind & RC_STATEMENT;
    req.period = o.has_period ? o.period : statement ? "" : fs_get(CON.PERIOD);
    req.from = o.has_from ? o.from : CON.START_DATE;
    req.to = o.has_to ? o.to : CON.END_DATE;
    // Relies on req.to being settled above: with --to 2024-03-31 and no --statement-date, the
    // statement date is 2024-03-31 too.
    req.statement_date = o.has_statement_date ? o.statement_date : req.to;
    req.statement_balance = o.statement_balance;
    req.paper = o.paper;
    std::string out;
    const bool done = rc_build(req, &out, &why);
    // Closed before the result is looked at, so that success and failure share the one call and
    // the books are not held while the output is written.
    books_close(false);
    if (!done) {
        std::fprintf(stderr, "cashwright report: %s\n", why.c_str());
        return 1;
    }
    if (o.output.empty()) {
        // Only a terminal gets the changed text; a pipe or a redirected file receives the report's
        // own bytes.
        if (o.format == RC_TEXT && ::isatty(STDOUT_FILENO)) out = for_terminal(out);
        // Standard output is buffered, so a full disk or the like may show only at the flush;
        // without that test the program would report success.
        if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "cashwright report: standard output: %s\n", std::strerror(errno));
            return 1;
        }
        return 0;
    }
    if (!books_write_output(o.output, out, &why)) {
        std::fprintf(stderr, "cashwright report: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
