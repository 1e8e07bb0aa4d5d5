// Fatal stops: the one way out for conditions no procedure handles.
//
// rt_fatal() formats the report, shows it (through the halt display that the
// screen engine installs; standard error until then), appends it and the
// system section to the failure dump, and ends the program with exit code
// 255. Tests install an intercept that sees the text and code first and
// never returns to the caller (it throws a test-only exception), so that a
// test can assert that a damaged file stops with the right code.
#pragma once

#include <string>

constexpr int FATAL_EXIT_CODE = 255;

// The four-line report, lines ending in CR LF. month/day/year is the date,
// hour24/minute the time of day.
std::string rt_format_report(const std::string& text, int code, int os_errno, int year, int month, int day, int hour24,
                             int minute);

using FatalIntercept = void (*)(const std::string& text, int code);
// Shows the report and waits as the halt window does; returns when done.
using HaltDisplay = void (*)(const std::string& report);
// Appends the report and the system section to the dump.
using DumpWriter = void (*)(const std::string& report);

void rt_set_fatal_intercept(FatalIntercept f);
void rt_set_halt_display(HaltDisplay f);
void rt_set_dump_writer(DumpWriter f);
// Runs before exit: restores the terminal.
void rt_set_exit_hook(void (*f)());
// Writes out output still gathered in memory (the report writer's pages).
// Run before a stop or fatal window waits for the user and before the
// program ends, so that what was printed so far is on paper by then.
void rt_set_output_flush(void (*f)());
void rt_flush_output();

// A command without a screen (import, --check, --rebuild-keys): a fatal
// stop says its words in one line on standard error and ends with exit
// code 1, as the commands promise, unless a halt display is installed.
void rt_set_fatal_ends_command(bool on);
// The one line of a stop: the text and the words of its code, the path
// given once ("/books/REGISTER.K01: DISK FULL").
std::string rt_fatal_line(const std::string& text, int code);

[[noreturn]] void rt_fatal(const std::string& text, int code);
// Ends the program normally (exit code 0) after the exit hook.
[[noreturn]] void rt_exit(int code);
