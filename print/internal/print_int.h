// Internals of the print folder.
#pragma once

#include <string>

struct PrintJob;

// Opens a printer file, giving a pipe without a reader up to wait_ms to
// get one. 0, PLAT_NOT_READY or a DOS-style number.
int print_open_printer(const std::string& path, int wait_ms, int* fd, bool own = false);
// The opening of path that the last status look made, handed over (and
// forgotten); -1 when there is none. Any other look or path drops it.
int print_take_held(const std::string& path);
// Whether a new file can be made in dir.
bool print_dir_writable(const std::string& dir);

// CUPS: a missing, stopped or refusing queue is not ready.
int print_cups_status(const std::string& queue, std::string* why);
// Sends the job as one CUPS job (text or PDF) and follows it until the
// server has it printed or for the waiting time. 0 or PRINT_NOT_READY or
// PRINT_FAILED with job.why.
int print_cups_send(PrintJob& job, const std::string& document, bool is_pdf);
