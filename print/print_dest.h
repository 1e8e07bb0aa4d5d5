// Where print jobs go, and the jobs themselves.
//
// A destination is written as the user types it (option --printer, the
// settings key `printer`):
//   PATH          a file the jobs are appended to, bytes unchanged; also a
//                 device or a named pipe (/dev/usb/lp0, a FIFO)
//   |COMMAND      each job piped to COMMAND through the shell; its exit
//                 status says whether the job printed
//   cups:         the system's default CUPS destination
//   cups:NAME     the CUPS queue NAME
//   pdf:DIR       each job a new PDF file in DIR, named after the job and
//                 the time
//
// A job is one report's copies, one checks run, one cash flow statement,
// one reconciliation printout: the destination is opened once for it and
// delivered once at its end. File, device and command destinations take
// the bytes as they come; CUPS and PDF destinations gather the job and
// deliver it whole at the end, so a job that fails is never half printed
// there.
#pragma once

#include <string>

#include "pdf_text.h"

enum PrintDestKind { PD_FILE, PD_COMMAND, PD_CUPS, PD_PDF };

struct PrintDest {
    PrintDestKind kind = PD_FILE;
    std::string target;  // the path, the command, the queue ("" the default) or the directory
    // The printer file of the books' folder that no one chose (PRINTER.TXT):
    // a file of the program's own, never written through a link.
    bool own = false;
};

// Codes of this layer beside the DOS-style numbers of the platform.
constexpr int PRINT_NOT_READY = 21;  // the destination takes nothing now
constexpr int PRINT_FAILED = 31;     // the destination refused or lost the job
constexpr int PRINT_CANCELLED = 32;  // the user gave up waiting for it (print_set_wait_hook)

// false (with *why) for a blank text, an empty command or directory.
bool print_dest_parse(const std::string& text, PrintDest* dest, std::string* why);
// The text form print_dest_parse reads back.
std::string print_dest_text(const PrintDest& dest);

// How jobs are delivered, from the settings and the command line.
struct PrintConfig {
    PrintDest dest;
    bool dest_given = false;  // false: the caller's default file
    PdfPaper paper = PDF_PAPER_LETTER;
    bool cups_pdf = false;  // CUPS jobs as the job's PDF, not as text
    int wait_ms = 10000;    // how long a destination may take nothing
};
PrintConfig& print_config();

// While a file, device or pipe takes nothing (no reader yet, a full pipe),
// the hook is called about every PRINT_WAIT_SLICE_MS with how long the
// wait has lasted; false gives it up: the open or write then ends with
// PRINT_CANCELLED. nullptr (the default): the wait runs its time silently.
using PrintWaitHook = bool (*)(int waited_ms);
constexpr int PRINT_WAIT_SLICE_MS = 250;
void print_set_wait_hook(PrintWaitHook hook);

// Whether the destination can take a job now: 0, or PRINT_NOT_READY (or a
// DOS-style number) with *why saying what is wrong. A named pipe is given
// the waiting time of the configuration to find a reader.
int print_dest_status(const PrintDest& dest, std::string* why);

// The CUPS queues the system lists (names), the default one first; empty
// when no server answers.
struct PrintQueues {
    std::string default_name;
    std::string names[32];
    int count = 0;
};
PrintQueues print_cups_queues();
