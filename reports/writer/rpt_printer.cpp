// The printer: one job per print job. A report procedure names its job
// (rpt_job_begin) and ends it (rpt_job_end); the destination is opened at
// the job's first byte, every report and copy of the job writes to that
// one opening, and the job is delivered once at its end. Bytes for the
// printer outside a named job (a routed report whose file could not be
// made) form a job of their own that ends with the report.
#include "rpt_int.h"

#include "critical.h"
#include "datafile.h"
#include "errors.h"
#include "fatal.h"
#include "files.h"
#include "fixstr.h"
#include "openfiles.h"
#include "print_job.h"
#include "printer.h"
#include "records.h"

namespace {

struct JobState {
    bool named = false;  // between rpt_job_begin and rpt_job_end
    int depth = 0;       // nested rpt_job_begin calls join the outer job
    std::string stem = "print", title = "Report";
    PrintJob job;
    bool attached = false;  // the destination is open for this job
    bool ignored = false;   // the user answered Ignore: bytes are dropped
    bool failed = false;    // a write failed or was cancelled: not printed
    std::string failure;
    int writers = 0;  // reports writing to the printer now
};

JobState g_job;
std::string g_next_stem = "print", g_next_title = "Report";

std::string job_title(const std::string& title) {
    std::string bank = str_trim(fs_view(BANK_NAME));
    return bank.empty() ? title : title + " - " + bank;
}

void note_open(int fd, const std::string& path) {
    if (fd < 0) return;
    OpenFileEntry e;
    e.handle = fd;
    e.path = path;
    e.kind = OPEN_RPT;
    rt_open_add(e);
}

void deliver() {
    JobState& g = g_job;
    if (!g.attached) return;
    if (g.job.fd >= 0) rt_open_remove(g.job.fd);
    if (g.failed) {
        print_job_cancel(g.job);
        rpt_print_failed(g.failure);
        return;
    }
    int rc = print_job_end(g.job);
    // A queue or directory that went away before the job reached it: the
    // job is still whole, so Retry can deliver it.
    while (rc == PRINT_NOT_READY && g.job.open) {
        if (!rpt_not_ready(g.job.why, nullptr)) {
            print_job_cancel(g.job);
            rpt_print_failed(g.job.why.empty() ? "The printer is not ready" : g.job.why);
            return;
        }
        rc = print_job_end(g.job);
    }
    // A command that stalled was ended: nothing is left to try again.
    if (rc == PRINT_NOT_READY) {
        rpt_print_failed("PRINTER NOT READY", "Not printed: " + g.job.why);
        return;
    }
    if (rc != 0) {
        rpt_print_failed(g.job.why);
        return;
    }
    if (g.job.dest.kind != PD_FILE) rpt_print_note(g.job.result);
}

}  // namespace

std::string rpt_open_file_named(const std::string& path) {
    PlatStat want;
    if (path.empty() || plat_files().stat(path.c_str(), &want) != 0 || !want.exists) return "";
    for (const OpenFileEntry& e : G_OPEN_FILES) {
        if (e.kind == OPEN_RPT) continue;  // the printer's own opening
        PlatStat st;
        if (plat_files().stat(e.path.c_str(), &st) == 0 && st.exists && st.device == want.device &&
            st.inode == want.inode) {
            const size_t slash = e.path.find_last_of('/');
            const std::string name = slash == std::string::npos ? e.path : e.path.substr(slash + 1);
            const char* kind = e.kind == OPEN_FILE ? "data file" : e.kind == OPEN_KEY ? "key file" : "open file";
            return name + " is an open " + std::string(kind);
        }
    }
    return "";
}

std::string rpt_printer_refusal() {
    const PrintDest d = rpt_printer_dest();
    if (d.kind != PD_FILE) return "";
    return rpt_open_file_named(d.target);
}

std::string rpt_path(const std::string& name) {
    std::string n = str_trim(name);
    const std::string& dir = df_data_dir();
    if (n.empty() || n[0] == '/' || dir.empty()) return n;
    return dir.back() == '/' ? dir + n : dir + "/" + n;
}

PrintDest rpt_printer_dest() {
    PrintDest d;
    std::string why;
    const std::string& option = plat_printer_path();
    if (!option.empty()) {
        // The command line refuses what does not read as a destination, so
        // nothing unread is ever taken for a file name.
        if (!print_dest_parse(option, &d, &why)) d = PrintDest{};
        return d;
    }
    if (print_config().dest_given) return print_config().dest;
    return PrintDest{PD_FILE, rpt_path("PRINTER.TXT"), true};
}

std::string rpt_printer_file() { return print_dest_text(rpt_printer_dest()); }

void rpt_job_name(const char* stem, const char* title) {
    g_next_stem = stem;
    g_next_title = title;
}

void rpt_job_begin(const char* stem, const char* title) {
    if (g_job.named) {
        g_job.depth++;
        return;
    }
    g_job = JobState{};
    g_job.named = true;
    g_job.stem = stem;
    g_job.title = job_title(title);
}

void rpt_job_begin() { rpt_job_begin(g_next_stem.c_str(), g_next_title.c_str()); }

void rpt_job_end() {
    if (g_job.depth > 0) {
        g_job.depth--;
        return;
    }
    deliver();
    g_job = JobState{};
}

bool rpt_printer_attach() {
    JobState& g = g_job;
    if (!g.named && g.writers == 0) {
        g = JobState{};
        g.stem = g_next_stem;
        g.title = job_title(g_next_title);
    }
    g.writers++;
    if (g.ignored) return false;
    if (g.attached) return true;
    // Appending a report to a data or key file would ruin the books.
    if (const std::string refusal = rpt_printer_refusal(); !refusal.empty()) {
        rpt_print_failed(refusal,
                         "Not printed: the printer " + rpt_printer_file() + " names an open file of the books");
        g.ignored = true;
        return false;
    }
    for (;;) {
        // Asked again at every Retry: the user may have named another one.
        const PrintDest dest = rpt_printer_dest();
        const int rc = print_job_begin(&g.job, dest, g.stem, g.title);
        if (rc == 0) {
            g.attached = true;
            note_open(g.job.fd, print_dest_text(dest));
            return true;
        }
        // A link planted as the printer file: no retry mends that.
        if (rc == PLAT_SYMBOLIC_LINK) {
            rpt_print_failed(g.job.why);
            g.ignored = true;
            return false;
        }
        // The question names only the kind of error; why is said below it.
        rpt_print_note(g.job.why);
        CritError e;
        e.is_disk = false;
        e.kind = CRIT_NOT_READY;
        switch (plat_critical_error(e)) {
            case CRIT_RETRY:
                continue;
            case CRIT_IGNORE:
                g.ignored = true;
                return false;
            case CRIT_ABORT:
                rt_exit(0);
        }
    }
}

void rpt_printer_detach() {
    JobState& g = g_job;
    if (g.writers > 0) g.writers--;
    if (!g.named && g.writers == 0) {
        deliver();
        g = JobState{};
    }
}

int rpt_printer_write(const std::string& bytes) {
    JobState& g = g_job;
    if (g.ignored || !g.attached) return 0;
    if (g.failed) return ERR_UNKNOWN_DOS_ERROR;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t taken = 0;
        int rc = print_job_write(g.job, bytes.data() + at, bytes.size() - at, &taken);
        at += taken;
        if (rc == 0) continue;
        // A device that takes nothing for a while: the user decides whether
        // to wait again; what it took already is not sent twice.
        if (rc == PRINT_NOT_READY && rpt_not_ready(g.job.why, nullptr)) continue;
        g.failed = true;
        g.failure = g.job.why.empty() ? "The printer is not ready" : g.job.why;
        return rc == PRINT_NOT_READY ? (int)ERR_UNKNOWN_DOS_ERROR : rc;
    }
    return 0;
}

bool rpt_printer_streams() {
    const JobState& g = g_job;
    if (!g.attached) return false;
    if (g.job.dest.kind == PD_COMMAND) return true;
    return g.job.dest.kind == PD_FILE && plat_fd_is_device(g.job.fd);
}

void rpt_printer_set_pdf(const std::string& pdf) {
    if (g_job.attached) print_job_set_pdf(g_job.job, pdf);
}

bool rpt_printer_send_pdf(const std::string& pdf) {
    const bool open = rpt_printer_attach();
    if (open) rpt_printer_set_pdf(pdf);
    rpt_printer_detach();
    return open;
}
