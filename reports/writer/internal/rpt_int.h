// Internals of the reports folder shared by the writer and the routing.
#pragma once

#include <string>

#include "report_writer.h"

// The printer's destination as the user would write it.
std::string rpt_printer_file();

// A report starts writing to the printer: the job's destination is opened
// at the first attach. While it cannot be opened the critical-error prompt
// asks: Retry tries again, Ignore drops the job's bytes (false), Abort ends
// the program. Outside a named job the report's bytes form a job of their
// own, delivered at the matching detach.
bool rpt_printer_attach();
void rpt_printer_detach();
// Whether the job's destination takes the bytes as they come and is a
// device, a pipe or a command: a finished sheet is then sent at once.
bool rpt_printer_streams();
// 0, or the DOS-style error of a write that failed; the job is then not
// printed, and its end says so.
int rpt_printer_write(const std::string& bytes);

// The not-ready window (Retry / Cancel) with what is wrong on row 25;
// Retry asks ready() again (nullptr: Retry is answer enough). True on a
// Retry that found the printer ready.
bool rpt_not_ready(const std::string& why, bool (*ready)());
// The note on row 25 of where a job went.
void rpt_print_note(const std::string& text);

// "NAME is an open data file" (or key file, or open file) when path
// names one of the program's open files under any spelling, by device and
// inode; "" when it is none of them.
std::string rpt_open_file_named(const std::string& path);
// Why the printer may not be written: it is one of the program's open
// files. "" when it may.
std::string rpt_printer_refusal();

// A relative report file name is taken in the data directory, where the
// data files are.
std::string rpt_path(const std::string& name);
