// The printer's keys in the settings file (settings.h):
//
//   printer            = DEST          where jobs go (print_dest.h)
//   paper              = letter | a4   the PDF's sheets (default: the locale's)
//   cups.format        = text | pdf    what a CUPS queue is sent
//   checks.layout      = continuous | top | middle | bottom | three
//   checks.offset.DEST = X Y           calibration in points, right and down,
//                                      per destination (DEST with %XX for
//                                      blanks, '=' and '%')
//
// The command line wins over the file: --printer is looked at first.
#pragma once

#include <string>

#include "check_layout.h"
#include "print_dest.h"
#include "settings.h"

// At start-up: reads the user's settings file and says on stderr which
// lines could not be used. Never fatal: a bad file leaves the defaults.
void print_settings_startup();
// Reads the file and sets print_config() and the check layout from it; a
// value that cannot be used is a problem of its line, like a bad line.
// 0 or the DOS-style error of the read.
int print_settings_load(const std::string& path);
Settings& print_settings();
// The problems of the file read, "PATH line N: why", one a line.
std::string print_settings_problems();

CheckStock print_check_stock();
void print_set_check_stock(CheckStock stock);
CheckOffsets print_offsets_for(const PrintDest& dest);
void print_set_offsets(const PrintDest& dest, CheckOffsets off);
// Puts the configuration (destination, paper, format, layout) into the
// settings and writes the file. 0 or a DOS-style error number.
int print_settings_save();
