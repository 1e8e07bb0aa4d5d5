// One print job: opened once, written, delivered once (print_dest.h).
#pragma once

#include <string>

#include "print_dest.h"
#include "spawn.h"

struct PrintJob {
    PrintDest dest;
    std::string name;   // file stem and kind of job: "register", "checks", ...
    std::string title;  // the CUPS job title: the report and the bank
    bool open = false;
    int fd = -1;         // file, device or pipe
    PlatChild child;     // |COMMAND
    std::string bytes;   // CUPS and PDF: the job so far
    std::string pdf;     // a PDF made for the job (laser checks) instead of its text
    std::string why;     // what went wrong, for the window that reports it
    std::string result;  // what the user is told at the end: the PDF's name, the CUPS job
};

// Opens the destination for a new job. 0, PRINT_NOT_READY or a DOS-style
// number, with job->why set.
int print_job_begin(PrintJob* job, const PrintDest& dest, const std::string& name, const std::string& title);
// 0, PRINT_NOT_READY (nothing taken for the waiting time; the caller may
// write the rest again later) or a DOS-style number. *taken receives the
// bytes the destination took.
int print_job_write(PrintJob& job, const void* p, size_t n, size_t* taken);
// The job's PDF replaces its text (checks laid out on check stock). A file
// or command destination gets the PDF's bytes.
void print_job_set_pdf(PrintJob& job, const std::string& pdf);
// Delivers the job and closes the destination: 0 when it printed (job.result
// says where), otherwise the code with job.why; a CUPS job that failed is
// cancelled on the server. A job that failed with PRINT_NOT_READY before
// anything was delivered stays open, so the caller can ask again.
int print_job_end(PrintJob& job);
// Abandons the job: a CUPS or PDF job is not delivered, a command is
// ended. Bytes already taken by a file or device stay there.
void print_job_cancel(PrintJob& job);

// Names a new PDF in dir for a job: STEM-YYYYMMDD-HHMMSS.pdf, with -2, -3,
// ... when that name is taken. Exposed for the tests of the naming.
std::string print_pdf_name(const std::string& stem, long long unix_time, int attempt);
