/*
 * Carries one print job from opening to delivery. print_job_begin opens a file or starts a
 * command, but only checks a CUPS queue or PDF directory; print_job_write then either sends bytes
 * to a descriptor or gathers them in job.bytes. print_job_end delivers what was gathered, or
 * finishes the command and takes its verdict. job.open guards this order: writing or ending a job
 * that is not open gives PRINT_FAILED. The wait hook is shared by all jobs and can end both the
 * wait for an opening and the wait in a write.
 */
#include "print_job.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "files.h"
#include "pdf_text.h"
#include "print_int.h"
#include "printer_text.h"

namespace {

// Printable ASCII only: what a command says reaches the screen.
std::string printable(const std::string& s) {
    std::string out;
    // Bytes above 0x7F go whether char is signed or not: as negatives they fail the first test, as
    // positives the second. Line ends go too, so several lines run together.
    for (char c : s)
        if (c >= ' ' && c < 0x7F) out += c;
    return out;
}

// The text a CUPS queue gets: the sheets as the printer would give them,
// one LF per line and a form feed between sheets, in UTF-8.
std::string cups_text(const std::string& job) {
    std::string text;
    std::vector<PrintedPage> pages = PRINTED_PAGES(job);
    for (size_t i = 0; i < pages.size(); i++) {
        // The form feed stands between sheets, with none after the last: sheets of one line each,
        // A and B, give "A\n\fB\n".
        if (i > 0) text += '\f';
        for (const std::string& l : pages[i].lines) text += l + "\n";
    }
    return cp437_text_to_utf8(text);
}

// An empty dir gives the bare name; "out" and "out/" both give "out/x.pdf".
std::string join(const std::string& dir, const std::string& name) {
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

int write_all(int fd, const std::string& bytes) {
    size_t taken = 0;
    return plat_files().write(fd, bytes.data(), bytes.size(), print_config().wait_ms, &taken);
}

PrintWaitHook g_wait_hook = nullptr;

int waited_ms(std::chrono::steady_clock::time_point from) {
    return (int)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from).count();
}

bool keep_waiting(int waited) { return !g_wait_hook || g_wait_hook(waited); }

// Writes in slices of the wait, so the hook can show the wait and end it;
// the time runs from the last byte taken, as the platform's write counts it.
int write_waiting(int fd, const void* p, size_t n, size_t* taken) {
    *taken = 0;
    // With 10000 ms and slices of 250 the hook hears about 250, 500 and so on; the slice that
    // reaches 10000 returns PLAT_NOT_READY without asking it. A wait shorter than 250 ms becomes
    // the slice itself.
    const int wait_ms = print_config().wait_ms;
    if (!g_wait_hook) return plat_files().write(fd, p, n, wait_ms, taken);
    auto from = std::chrono::steady_clock::now();
    for (;;) {
        size_t part = 0;
        const int slice = std::min(PRINT_WAIT_SLICE_MS, wait_ms);
        // Each turn resumes after the bytes already taken, so a slice that ends part way neither
        // repeats nor skips any.
        int rc = plat_files().write(fd, static_cast<const char*>(p) + *taken, n - *taken, slice, &part);
        *taken += part;
        if (part > 0) from = std::chrono::steady_clock::now();
        if (rc != PLAT_NOT_READY) return rc;
        const int waited = waited_ms(from);
        if (waited >= wait_ms) return rc;
        if (!keep_waiting(waited)) return PRINT_CANCELLED;
    }
}

void close_fd(PrintJob& job) {
    if (job.fd >= 0) plat_files().close(job.fd);
    // Reset so that a second call cannot close a descriptor number that has since been given to
    // another file.
    job.fd = -1;
}

// A new file in the directory, never one that is there already.
int write_new_pdf(PrintJob& job, const std::string& pdf) {
    const PlatFiles& f = plat_files();
    long long now = (long long)std::time(nullptr);
    // The time is read once before the loop, so the attempts differ only in their number.
    // create_new settles whether a name is free, which leaves no gap between a check and the
    // creation.
    for (int attempt = 1; attempt < 1000; attempt++) {
        std::string name = print_pdf_name(job.name, now, attempt);
        std::string path = join(job.dest.target, name);
        int fd = -1;
        int rc = f.create_new(path.c_str(), &fd);
        if (rc == PLAT_EXISTS) continue;  // taken
        if (rc != 0) {
            job.why = job.dest.target + " cannot take " + name;
            // PRINT_NOT_READY is the one code that keeps a PDF job open in print_job_end, so the
            // caller can end it again with the gathered bytes still there.
            return plat_missing(rc) ? PRINT_NOT_READY : rc;
        }
        rc = f.pwrite(fd, pdf.data(), pdf.size(), 0);
        // Synced before the job counts as delivered, because a write error may show only here or
        // at the close. The first error is kept, and the descriptor is closed in either case.
        if (rc == 0) rc = f.fsync(fd);
        int rc_close = f.close(fd);
        if (rc == 0) rc = rc_close;
        if (rc != 0) {
            // Removes the partial file, so a failed job leaves no broken PDF under a valid name.
            f.unlink(path.c_str());
            job.why =
                rc == PLAT_DISK_FULL ? "The disk is full: " + name + " not written" : name + " could not be written";
            return rc;
        }
        job.result = path;
        return 0;
    }
    job.why = "no free name for the PDF in " + job.dest.target;
    return PRINT_FAILED;
}

int end_pdf_dir(PrintJob& job) {
    std::string pdf = job.pdf;
    // A PDF set by print_job_set_pdf wins over the text. A rendered one stays local, so ending the
    // job again renders it anew from job.bytes.
    if (pdf.empty()) {
        int rc = PDF_RENDER_TEXT_BYTES(job.bytes, print_config().paper, &pdf);
        if (rc != 0) {
            job.why = "the PDF could not be made (is DejaVu Sans Mono installed?)";
            return PRINT_FAILED;
        }
    }
    return write_new_pdf(job, pdf);
}

int end_cups(PrintJob& job) {
    // The last argument tells print_cups_send what it gets: true for PDF bytes, false for plain
    // text. A job's own PDF goes out as PDF whatever cups.format says.
    if (!job.pdf.empty()) return print_cups_send(job, job.pdf, true);
    if (print_config().cups_pdf) {
        std::string pdf;
        if (PDF_RENDER_TEXT_BYTES(job.bytes, print_config().paper, &pdf) != 0) {
            job.why = "the PDF could not be made (is DejaVu Sans Mono installed?)";
            return PRINT_FAILED;
        }
        return print_cups_send(job, pdf, true);
    }
    return print_cups_send(job, cups_text(job.bytes), false);
}

int end_command(PrintJob& job) {
    const int wait_ms = print_config().wait_ms;
    PlatChildEnd end;
    int rc = plat_spawn_finish(&job.child, wait_ms, &end);
    const std::string named = "'" + job.dest.target + "'";
    if (rc != 0) {
        job.why = "the command could not be followed";
        return rc;
    }
    // The order of the checks picks the reason told: a stall, then the exit status, then unread
    // input. A command that exits with 1 without reading its input is thus reported by its status
    // and its own words.
    if (end.stalled) {
        // Rounds up to whole seconds: 1500 ms gives 2499 / 1000 = 2, and 250 ms gives 1.
        job.why = named + (end.read_all ? " did not end" : " took nothing") + " for " +
                  std::to_string((wait_ms + 999) / 1000) + " s and was ended";
        return PRINT_NOT_READY;
    }
    if (end.status != 0) {
        job.why = named + " ended with status " + std::to_string(end.status);
        const std::string said = printable(end.said);
        if (!said.empty()) job.why += ": " + said;
        return PRINT_FAILED;
    }
    if (end.unread > 0) {
        job.why = named + " did not read the whole job";
        return PRINT_FAILED;
    }
    job.result = "Printed through " + job.dest.target;
    return 0;
}

}  // namespace

void print_set_wait_hook(PrintWaitHook hook) { g_wait_hook = hook; }

int print_open_printer(const std::string& path, int wait_ms, int* fd, bool own) {
    const auto from = std::chrono::steady_clock::now();
    auto until = from + std::chrono::milliseconds(wait_ms);
    int told = 0;  // the wait the hook last heard of
    for (;;) {
        int rc = own ? plat_files().open_printer_own(path.c_str(), fd) : plat_files().open_printer(path.c_str(), fd);
        // Tested after the attempt, so even a wait of 0 tries to open once. Only PLAT_NOT_READY is
        // worth another try; other codes return at once.
        if (rc != PLAT_NOT_READY || std::chrono::steady_clock::now() >= until) return rc;
        const int waited = waited_ms(from);
        // The loop turns about every 50 ms, but the hook is called only when 250 ms have passed
        // since it was last told.
        if (waited - told >= PRINT_WAIT_SLICE_MS) {
            told = waited;
            if (!keep_waiting(waited)) return PRINT_CANCELLED;
        }
        plat_sleep_ms(50);
    }
}

// Creates and removes a real file instead of reading permission bits, which would not show a
// read-only mount.
bool print_dir_writable(const std::string& dir) {
    const PlatFiles& f = plat_files();
    std::string probe = join(dir, ".cashwright-probe");
    int fd = -1;
    int rc = f.create_new(probe.c_str(), &fd);
    if (rc == PLAT_EXISTS) return true;
    if (rc != 0) return false;
    f.close(fd);
    f.unlink(probe.c_str());
    return true;
}

std::string print_pdf_name(const std::string& stem, long long unix_time, int attempt) {
    std::time_t t = (std::time_t)unix_time;
    std::tm tm{};
    // Local time, so an hour repeated when clocks go back can give the same stamp twice; the
    // attempt number then tells the files apart.
    localtime_r(&t, &tm);
    char when[32];
    std::strftime(when, sizeof when, "%Y%m%d-%H%M%S", &tm);
    std::string name = (stem.empty() ? "print" : stem) + "-" + when;
    if (attempt > 1) name += "-" + std::to_string(attempt);
    return name + ".pdf";
}

int print_job_begin(PrintJob* job, const PrintDest& dest, const std::string& name, const std::string& title) {
    *job = PrintJob{};
    // Writing to a pipe whose reader has gone raises SIGPIPE, which by default ends the process,
    // so this comes before any write of the job.
    plat_ignore_broken_pipes();
    job->dest = dest;
    job->name = name;
    job->title = title;
    int rc = 0;
    switch (dest.kind) {
        case PD_FILE:
            // Uses the descriptor the status look left open, if it was for this path; rc then
            // stays 0 and nothing is opened twice.
            job->fd = print_take_held(dest.target);
            if (job->fd < 0) rc = print_open_printer(dest.target, print_config().wait_ms, &job->fd, dest.own);
            if (rc == PRINT_CANCELLED)
                job->why = "Cancelled while waiting for the printer";
            else if (rc != 0)
                job->why = rc == PLAT_NOT_READY       ? dest.target + " takes nothing"
                           : rc == PLAT_SYMBOLIC_LINK ? plat_link_refusal(dest.target)
                                                      : dest.target + " cannot be opened";
            break;
        case PD_COMMAND:
            rc = plat_spawn_shell(dest.target, &job->child);
            if (rc != 0) job->why = "'" + dest.target + "' could not be started";
            break;
        case PD_CUPS:
        case PD_PDF:
            rc = print_dest_status(dest, &job->why);
            break;
    }
    job->open = rc == 0;
    return rc;
}

int print_job_write(PrintJob& job, const void* p, size_t n, size_t* taken) {
    *taken = 0;
    if (!job.open) return PRINT_FAILED;
    if (n == 0) return 0;
    int fd = job.dest.kind == PD_COMMAND ? job.child.input : job.fd;
    // CUPS and PDF jobs have no descriptor, so their bytes are gathered here and nothing can
    // refuse them before print_job_end.
    if (fd < 0) {
        job.bytes.append(static_cast<const char*>(p), n);
        *taken = n;
        return 0;
    }
    // An error leaves the job open: the caller has to write the rest, end the job or cancel it.
    int rc = write_waiting(fd, p, n, taken);
    if (rc == PRINT_CANCELLED)
        job.why = "Cancelled while waiting for the printer";
    else if (rc == PLAT_NOT_READY)
        job.why = print_dest_text(job.dest) + " takes nothing";
    else if (rc == PLAT_DISK_FULL)
        job.why = "The disk is full";
    else if (rc != 0)
        job.why = print_dest_text(job.dest) + " refused the job";
    return rc;
}

void print_job_set_pdf(PrintJob& job, const std::string& pdf) { job.pdf = pdf; }

int print_job_end(PrintJob& job) {
    if (!job.open) return PRINT_FAILED;
    int rc = 0;
    switch (job.dest.kind) {
        case PD_FILE:
            // Text already went out in print_job_write; only a PDF is still to be sent.
            if (!job.pdf.empty()) rc = write_all(job.fd, job.pdf);
            if (rc != 0) {
                job.why = print_dest_text(job.dest) + " refused the job";
                break;
            }
            close_fd(job);
            job.result = "Printed to " + job.dest.target;
            break;
        case PD_COMMAND:
            if (!job.pdf.empty()) rc = write_all(job.child.input, job.pdf);
            if (rc != 0) {
                job.why = "'" + job.dest.target + "' refused the job";
                break;
            }
            rc = end_command(job);
            break;
        case PD_PDF:
            rc = end_pdf_dir(job);
            break;
        case PD_CUPS:
            rc = end_cups(job);
            break;
    }
    // Asking again makes sense only where nothing was delivered yet.
    bool again = rc == PRINT_NOT_READY && (job.dest.kind == PD_PDF || job.dest.kind == PD_CUPS);
    // Cancelling drops the bytes and the descriptor but keeps job.why, so the caller can still
    // show the reason.
    if (rc != 0 && !again) print_job_cancel(job);
    if (rc == 0) job.open = false;
    return rc;
}

void print_job_cancel(PrintJob& job) {
    close_fd(job);
    if (job.child.pid > 0 || job.child.input >= 0) plat_spawn_kill(&job.child);
    job.bytes.clear();
    job.open = false;
}
