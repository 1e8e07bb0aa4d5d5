// `cashwright report NAME ...`: the program's reports from the command
// line, as text (the bytes the menus' report gives), CSV, HTML or PDF.
//
// The books are opened read-only and never changed; a report is built by
// the report procedures of the menus, run unattended, so that every figure
// has one source.
#pragma once

#include <string>

// argv[0] is "report". Returns the exit status: 0 done, 1 the books cannot
// be read (or the output cannot be written), 2 a usage error.
int rc_report_main(int argc, char** argv);

// The menus' Disk choice: a typed name ending in .csv, .html/.htm or .pdf
// writes that format. Called once at start-up.
void rc_install_disk_formats();

// `cashwright banks [--data-dir DIR]`: argv[0] is "banks". Prints the names
// of the books' bank accounts, one a line and nothing else, opening the
// books as `report` does. Returns 0 done, 1 the books cannot be read, 2 usage.
int rc_banks_main(int argc, char** argv);
struct Settings;
// CSV text cells that a spreadsheet would evaluate (starting with = + - @,
// a tab or a CR) are written with a leading ' unless the settings file
// says `csv.guard = off`. False with *why (the file and line) for a value
// other than on or off, which leaves the guard on.
bool rc_apply_settings(const Settings& s, std::string* why);
void rc_set_csv_guard(bool on);
