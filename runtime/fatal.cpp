/*
 * Turns a fatal error into a report, shows it, passes it to the dump writer and ends the process.
 * The rest of the program plugs in through the setters, which fill the hooks held here; a null
 * hook is skipped, or replaced by stderr for the display. Both ways out, rt_fatal and rt_exit,
 * flush gathered output first. The error's details come from G_LASTERROR, so it must still
 * describe the failure when rt_fatal is called.
 */
#include "fatal.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "errors.h"

namespace {
FatalIntercept g_intercept = nullptr;
HaltDisplay g_halt = nullptr;
DumpWriter g_dump = nullptr;
void (*g_exit_hook)() = nullptr;
void (*g_output_flush)() = nullptr;
bool g_ends_command = false;

void halt_to_stderr(const std::string& report) { std::fputs(report.c_str(), stderr); }
}  // namespace

void rt_set_fatal_intercept(FatalIntercept f) { g_intercept = f; }
void rt_set_halt_display(HaltDisplay f) { g_halt = f; }
void rt_set_dump_writer(DumpWriter f) { g_dump = f; }
void rt_set_exit_hook(void (*f)()) { g_exit_hook = f; }
void rt_set_output_flush(void (*f)()) { g_output_flush = f; }
void rt_set_fatal_ends_command(bool on) { g_ends_command = on; }

std::string rt_fatal_line(const std::string& text, int code) {
    std::string words = err_text_of(code);
    // The number is added only where the table's words say too little: code 5 with errno 30 gains
    // " (system error 30)", while errno 1-18 and 32 add nothing.
    if (code != ERR_PROGRAM && code > 0 && code <= ERR_LAST_TABLE && G_LASTERROR.os_errno > 18 &&
        G_LASTERROR.os_errno != OS_SHARING_VIOLATION)
        words += " (system error " + std::to_string(G_LASTERROR.os_errno) + ")";
    // Codes without words, such as 0 and 28, leave the caller's text alone, with no dangling
    // colon.
    if (words.empty()) return text;
    // The words of a file's failure name the file already: the path is
    // given in their place.
    const size_t slash = text.find_last_of('/');
    const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    // With text "out/A.TXT" and words "A.TXT is a link", the result is "out/A.TXT is a link", not
    // the name twice.
    if (code == ERR_PROGRAM && !name.empty() && words.compare(0, name.size(), name) == 0)
        return text.substr(0, slash == std::string::npos ? 0 : slash + 1) + words;
    return text + ": " + words;
}
void rt_flush_output() {
    if (g_output_flush) g_output_flush();
}

std::string rt_format_report(const std::string& text, int code, int os_errno, int year, int month, int day, int hour24,
                             int minute) {
    std::string message;
    if (code == ERR_PROGRAM)
        message = G_LASTERROR.program_text;
    else if (code >= 1 && code <= ERR_LAST_TABLE)
        message = err_table_message(code);
    else
        message = "** INTERNAL ERROR **";

    // The operating-system line; os_errno is already a DOS-style number
    // (the platform layer maps errno), so 1-18 share the table's messages.
    int os_shown = os_errno;
    std::string os_message;
    // Tested before the comparison with code, so 32 is named even when code is 32 too. A number
    // equal to code is shown as 0 with no words, since the line above already gives it.
    if (os_errno == OS_SHARING_VIOLATION) {
        os_message = "SHARING VIOLATION";
    } else if (os_errno == code) {
        os_shown = 0;
    } else if (os_errno <= 18) {
        os_message = err_table_message(os_errno);
    } else {
        os_message = "UNKNOWN DOS ERROR";
    }

    int hour12 = hour24 > 12 ? hour24 - 12 : hour24;
    const char* ampm = hour24 >= 12 ? "PM" : "AM";
    char date[32], tod[32];
    // Two digits of the year: counting from 1900 would print "126" for 2026.
    std::snprintf(date, sizeof date, "%2u/%02u/%02u", (unsigned)month, (unsigned)day, (unsigned)(year % 100));
    std::snprintf(tod, sizeof tod, "%2d:%02d %s", hour12, minute, ampm);

    std::string out = "VELQUIN Version 2.0 Release 2009 ";
    out += date;
    out += ' ';
    out += tod;
    out += "\r\n" + text + "\r\n";
    out += "ERROR CODE:" + std::to_string(code) + " " + message + "\r\n";
    out += "DOS ERROR :" + std::to_string(os_shown) + " " + os_message + "\r\n";
    return out;
}

void rt_exit(int code) {
    rt_flush_output();
    if (g_exit_hook) g_exit_hook();
    std::exit(code);
}

void rt_fatal(const std::string& text, int code) {
    // Must leave the last error as it was, because the report reads os_errno afterwards;
    // rpt_flush_all restores it for this reason.
    rt_flush_output();
    if (g_intercept) g_intercept(text, code);
    G_LASTERROR.fatal_in_progress = true;
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::string report = rt_format_report(text, code, G_LASTERROR.os_errno, tm.tm_year + 1900, tm.tm_mon + 1,
                                          tm.tm_mday, tm.tm_hour, tm.tm_min);
    // A halt display takes precedence over command mode, for both the short line and exit status
    // 1.
    const bool command = g_ends_command && !g_halt;
    if (g_halt)
        g_halt(report);
    else if (command)
        std::fprintf(stderr, "cashwright: %s\n", rt_fatal_line(text, code).c_str());
    else
        halt_to_stderr(report);
    // The dump gets the full report even when the user saw only the short line.
    if (g_dump) g_dump(report);
    rt_exit(command ? 1 : FATAL_EXIT_CODE);
}
