// The printer named on the command line.
//
// `--printer DEST` names where print jobs go: a file (appended to, so it
// reads like the paper that came out of the printer), a device, a pipe to a
// command, a CUPS queue or a directory of PDFs. The jobs themselves are
// opened through the file table (files.h) by the print layer above.
#pragma once

#include <string>

// The text given with --printer; "" when none was given (the caller then
// uses the settings or its default).
void plat_printer_set_path(const std::string& path);
const std::string& plat_printer_path();

// Takes `--printer DEST` at argv[*i]: 1 when taken (with *i on DEST), 0
// when argv[*i] is another option, -1 (after saying why on stderr) when
// DEST is missing.
int plat_printer_option(int argc, char** argv, int* i);
