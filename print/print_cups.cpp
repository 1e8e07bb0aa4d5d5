// CUPS destinations through libcups. The server is the one the
// environment names (CUPS_SERVER) or the system's; each call asks it
// afresh, so Retry sees a queue that was started meanwhile. No answer is
// awaited longer than any printer is.
#include <cups/cups.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <initializer_list>
#include <string_view>
#include <cstring>

#include "files.h"
#include "print_int.h"
#include "print_job.h"
#include "printer_text.h"

namespace {

// One conversation with the scheduler: its own connection, each answer
// awaited no longer than the waiting time of every printer.
struct CupsLink {
    http_t* http = nullptr;
    std::chrono::steady_clock::time_point deadline;
    bool timed_out = false;
};

// Asked by the library whenever a quarter of a second passed in silence.
int keep_waiting(http_t*, void* data) {
    CupsLink& l = *static_cast<CupsLink*>(data);
    if (std::chrono::steady_clock::now() < l.deadline) return 1;
    l.timed_out = true;
    return 0;
}

// The connection for the next call, which gets the whole waiting time.
http_t* on(CupsLink& l) {
    l.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(print_config().wait_ms);
    return l.http;
}

constexpr const char* NOT_ANSWERING = "CUPS scheduler not answering";
constexpr const char* NOT_RUNNING = "no CUPS scheduler is running";

// Connects to the server the environment names (read afresh, so Retry sees
// a server started meanwhile). False with *why when none answers.
bool link_open(CupsLink& l, std::string* why) {
    cupsSetServer(nullptr);
    const int ms = print_config().wait_ms;
    errno = 0;
    l.http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, ms, nullptr);
    if (!l.http) {
        // Nobody listening is a scheduler not running; one that listens and
        // takes no connection is one not answering. A local scheduler's
        // socket tells which (a stopped one's refusals read as no one's).
        const int e = errno;
        const char* server = cupsServer();
        struct stat st {};
        const bool listening = server && server[0] == '/' ? ::stat(server, &st) == 0 && S_ISSOCK(st.st_mode)
                                                          : e != ECONNREFUSED && e != ENOENT && e != 0;
        *why = listening ? NOT_ANSWERING : NOT_RUNNING;
        return false;
    }
    httpSetTimeout(l.http, 0.25, keep_waiting, &l);
    return true;
}

void link_close(CupsLink& l) {
    if (l.http) httpClose(l.http);
    l.http = nullptr;
}

std::string last_error(const CupsLink& l) {
    if (l.timed_out) return NOT_ANSWERING;
    const char* s = cupsLastErrorString();
    return s && *s ? s : "the CUPS server did not answer";
}

std::string shown_name(const std::string& queue) { return queue.empty() ? "the default CUPS printer" : queue; }

// The attributes a queue is judged by.
const char* const QUEUE_ATTRIBUTES[] = {"printer-name", "printer-state", "printer-is-accepting-jobs"};

// The server's answer about one queue (the default one when `queue` is
// empty), asked on the link's own connection: the library's look-ups of
// destinations open connections of their own, which wait for ever.
ipp_t* ask_queue(CupsLink& l, const std::string& queue) {
    ipp_t* req = ippNewRequest(queue.empty() ? IPP_OP_CUPS_GET_DEFAULT : IPP_OP_GET_PRINTER_ATTRIBUTES);
    if (!queue.empty()) {
        char uri[1024];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                         queue.c_str());
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    }
    ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, QUEUE_ATTRIBUTES);
    ipp_t* resp = cupsDoRequest(on(l), req, "/");
    // No answer at all (a connection the server never takes up, a reply cut
    // off) is a server that does not answer; a missing queue is an answer.
    if (!resp) l.timed_out = true;
    if (resp && ippGetStatusCode(resp) > IPP_STATUS_OK_CONFLICTING) {
        ippDelete(resp);
        resp = nullptr;
    }
    return resp;
}

// 0 ready; PRINT_NOT_READY with *why; *name gets the queue's real name.
int queue_state(CupsLink& l, const std::string& queue, std::string* why, std::string* name) {
    ipp_t* resp = ask_queue(l, queue);
    ipp_attribute_t* printer = resp ? ippFindAttribute(resp, "printer-name", IPP_TAG_NAME) : nullptr;
    if (!printer) {
        if (l.timed_out)
            *why = NOT_ANSWERING;
        else
            *why = queue.empty() ? "no default CUPS printer" : "no CUPS printer " + queue;
        ippDelete(resp);
        return PRINT_NOT_READY;
    }
    *name = ippGetString(printer, 0, nullptr);
    ipp_attribute_t* state = ippFindAttribute(resp, "printer-state", IPP_TAG_ENUM);
    ipp_attribute_t* accepting = ippFindAttribute(resp, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    int rc = 0;
    if (state && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED) {
        *why = *name + " is stopped";
        rc = PRINT_NOT_READY;
    } else if (accepting && !ippGetBoolean(accepting, 0)) {
        *why = *name + " accepts no jobs";
        rc = PRINT_NOT_READY;
    }
    ippDelete(resp);
    return rc;
}

// The job's state on the server, 0 when it is not listed (or the server
// did not answer).
ipp_jstate_t job_state(CupsLink& l, const std::string& queue, int id) {
    cups_job_t* jobs = nullptr;
    int n = cupsGetJobs2(on(l), &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
    ipp_jstate_t st = (ipp_jstate_t)0;
    for (int i = 0; i < n; i++)
        if (jobs[i].id == id) st = jobs[i].state;
    cupsFreeJobs(n, jobs);
    return st;
}

int cancel(CupsLink& l, const std::string& queue, int id, PrintJob& job, const std::string& why) {
    if (!l.timed_out) cupsCancelJob2(on(l), queue.c_str(), id, 0);
    job.why = why;
    return PRINT_FAILED;
}

std::string cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) out += p;
    return out;
}

// Follows the job until it has printed, failed, or the waiting time is
// over with the printer still working on it.
int follow(CupsLink& l, const std::string& queue, int id, PrintJob& job) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(print_config().wait_ms);
    const std::string named = "job " + std::to_string(id);
    for (;;) {
        ipp_jstate_t st = job_state(l, queue, id);
        if (l.timed_out) {
            job.why = cat({NOT_ANSWERING, ": ", named, " on ", queue, " not confirmed"});
            return PRINT_FAILED;
        }
        if (st == IPP_JSTATE_COMPLETED) {
            job.result = cat({"Printed on ", queue, " (", named, ")"});
            return 0;
        }
        if (st == IPP_JSTATE_ABORTED || st == IPP_JSTATE_CANCELED)
            return cancel(l, queue, id, job, cat({queue, " did not print ", named}));
        // Kept on the server: it prints once the printer is seen to.
        if (st == IPP_JSTATE_STOPPED || st == IPP_JSTATE_HELD) {
            job.why = cat({queue, st == IPP_JSTATE_STOPPED ? " stopped " : " holds ", named});
            return PRINT_FAILED;
        }
        std::string why, name;
        if (queue_state(l, queue, &why, &name) != 0) {
            if (l.timed_out) {
                job.why = cat({why, ": ", named, " on ", queue, " not confirmed"});
                return PRINT_FAILED;
            }
            return cancel(l, queue, id, job, why + ": job cancelled");
        }
        if (std::chrono::steady_clock::now() >= until) {
            job.result = cat({"Sent to ", queue, " as ", named});
            return 0;
        }
        plat_sleep_ms(100);
    }
}

// Whether the queue lists Letter among its media (a queue that lists none
// is taken at its word that it prints what it is given).
bool prints_letter(CupsLink& l, const std::string& queue) {
    ipp_t* req = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    char uri[1024];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     queue.c_str());
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "media-supported");
    ipp_t* resp = cupsDoRequest(on(l), req, "/");
    ipp_attribute_t* media = resp ? ippFindAttribute(resp, "media-supported", IPP_TAG_ZERO) : nullptr;
    bool letter = media == nullptr;
    for (int i = 0; media && i < ippGetCount(media); i++) {
        const char* m = ippGetString(media, i, nullptr);
        letter = letter || (m && (strcasecmp(m, "na_letter_8.5x11in") == 0 || strcasecmp(m, "letter") == 0));
    }
    ippDelete(resp);
    return letter;
}

int send(CupsLink& l, PrintJob& job, const std::string& document, bool is_pdf) {
    std::string queue;
    if (int rc = queue_state(l, job.dest.target, &job.why, &queue); rc != 0) return rc;
    // Checks laid out on check stock (the job's own PDF) print at their size
    // on Letter: a queue's default paper and fitting would move every field.
    const bool on_stock = is_pdf && !job.pdf.empty();
    if (on_stock && !prints_letter(l, queue)) {
        job.why = l.timed_out ? std::string(NOT_ANSWERING) : queue + " cannot print on Letter paper";
        return PRINT_NOT_READY;
    }
    cups_option_t* options = nullptr;
    int n_options = 0;
    if (on_stock) {
        n_options = cupsAddOption("media", "Letter", n_options, &options);
        n_options = cupsAddOption("print-scaling", "none", n_options, &options);
        n_options = cupsAddOption("fit-to-page", "false", n_options, &options);
    }
    // The title names the bank as the books spell it (code page 437); IPP
    // names are UTF-8.
    const std::string title = cp437_text_to_utf8(job.title);
    int id = cupsCreateJob(on(l), queue.c_str(), title.c_str(), n_options, options);
    cupsFreeOptions(n_options, options);
    if (id == 0) {
        job.why = shown_name(job.dest.target) + ": " + last_error(l);
        return l.timed_out ? PRINT_NOT_READY : PRINT_FAILED;
    }
    const char* format = is_pdf ? CUPS_FORMAT_PDF : CUPS_FORMAT_TEXT;
    if (cupsStartDocument(on(l), queue.c_str(), id, job.name.c_str(), format, 1) != HTTP_STATUS_CONTINUE)
        return cancel(l, queue, id, job, queue + ": " + last_error(l));
    if (cupsWriteRequestData(on(l), document.data(), document.size()) != HTTP_STATUS_CONTINUE) {
        if (!l.timed_out) cupsFinishDocument(on(l), queue.c_str());
        return cancel(l, queue, id, job, queue + ": " + last_error(l));
    }
    if (cupsFinishDocument(on(l), queue.c_str()) != IPP_STATUS_OK)
        return cancel(l, queue, id, job, queue + ": " + last_error(l));
    return follow(l, queue, id, job);
}

}  // namespace

int print_cups_status(const std::string& queue, std::string* why) {
    CupsLink l;
    if (!link_open(l, why)) return PRINT_NOT_READY;
    std::string name;
    const int rc = queue_state(l, queue, why, &name);
    link_close(l);
    return rc;
}

int print_cups_send(PrintJob& job, const std::string& document, bool is_pdf) {
    CupsLink l;
    if (!link_open(l, &job.why)) return PRINT_NOT_READY;
    const int rc = send(l, job, document, is_pdf);
    link_close(l);
    return rc;
}

PrintQueues print_cups_queues() {
    PrintQueues q;
    CupsLink l;
    std::string why;
    if (!link_open(l, &why)) return q;
    std::string name;
    if (queue_state(l, "", &why, &name) == 0 || !l.timed_out) {
        if (!name.empty()) q.names[q.count++] = q.default_name = name;
        ipp_t* req = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
        ipp_t* resp = cupsDoRequest(on(l), req, "/");
        for (ipp_attribute_t* a = resp ? ippFindAttribute(resp, "printer-name", IPP_TAG_NAME) : nullptr;
             a && q.count < 32; a = ippFindNextAttribute(resp, "printer-name", IPP_TAG_NAME)) {
            const char* n = ippGetString(a, 0, nullptr);
            if (n && q.default_name != n) q.names[q.count++] = n;
        }
        ippDelete(resp);
    }
    link_close(l);
    return q;
}
