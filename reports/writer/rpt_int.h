// Internals of the reports folder shared by the writer and the routing.
#pragma once

#include <string>

// The printer file: the --printer option, or PRINTER.TXT in the data
// directory.
std::string rpt_printer_file();
// Opens the printer for writing. While it cannot be opened the
// critical-error prompt asks: Retry tries again, Ignore gives *fd = -1 (the
// output is dropped as the device would drop it), Abort ends the program.
void rpt_printer_open(int* fd);
// A relative report file name is taken in the data directory, where the
// data files are.
std::string rpt_path(const std::string& name);
