// The printer device.
//
// The program prints to a file the user names with the option
// `--printer PATH`; every print job is appended to it, so the file reads
// like the paper that came out of the printer. The printer status the
// program asks for before printing answers "ready" unless the file cannot
// be opened for appending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The file given with --printer; "" when none was given (the caller then
// uses its default).
void plat_printer_set_path(const std::string& path);
const std::string& plat_printer_path();

// Takes `--printer PATH` at argv[*i]: 1 when taken (with *i on PATH), 0 when
// argv[*i] is another option, -1 (after saying why on stderr) when PATH is
// missing.
int plat_printer_option(int argc, char** argv, int* i);

// Opens `path` for appending, creating it when missing. 0 or a DOS-style
// error number (see files.h).
int plat_printer_open(const std::string& path, int* fd);
// Writes all n bytes at the end of the file. 0 or a DOS-style error number.
int plat_printer_write(int fd, const void* p, size_t n);
void plat_printer_close(int fd);

// Status bits of the printer port, as the PC's printer service reports them.
constexpr uint8_t PRN_STATUS_TIMEOUT = 0x01;
constexpr uint8_t PRN_STATUS_IO_ERROR = 0x08;
constexpr uint8_t PRN_STATUS_SELECTED = 0x10;
constexpr uint8_t PRN_STATUS_OUT_OF_PAPER = 0x20;
constexpr uint8_t PRN_STATUS_NOT_BUSY = 0x80;

// The status of port 0 .. 3 (every port prints to the same file): not busy
// and selected when `path` can be opened for appending, time-out and I/O
// error when it cannot.
uint8_t plat_printer_status(const std::string& path, int port);
