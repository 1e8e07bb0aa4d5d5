// CUPS destinations through libcups. The server is the one the
// environment names (CUPS_SERVER) or the system's; each call asks it
// afresh, so Retry sees a queue that was started meanwhile.
#include <cups/cups.h>

#include <chrono>
#include <cstring>

#include "files.h"
#include "print_int.h"
#include "print_job.h"

namespace {

// Forgets a server looked up before, so the environment is read again.
void fresh_server() { cupsSetServer(nullptr); }

const char* queue_or_default(const std::string& queue) { return queue.empty() ? nullptr : queue.c_str(); }

std::string last_error() {
    const char* s = cupsLastErrorString();
    return s && *s ? s : "the CUPS server did not answer";
}

std::string shown_name(const std::string& queue) { return queue.empty() ? "the default CUPS printer" : queue; }

// 0 ready; PRINT_NOT_READY with *why; *name gets the queue's real name.
int queue_state(const std::string& queue, std::string* why, std::string* name) {
    fresh_server();
    cups_dest_t* d = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue_or_default(queue), nullptr);
    if (!d) {
        *why = queue.empty() ? "no default CUPS printer" : "no CUPS printer " + queue;
        return PRINT_NOT_READY;
    }
    *name = d->name;
    // Both options arrive as text and may be absent, which does not count against the queue. State
    // "5" is IPP's stopped; it is tested first, so a stopped queue that also refuses jobs is
    // reported as stopped.
    const char* state = cupsGetOption("printer-state", d->num_options, d->options);
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", d->num_options, d->options);
    int rc = 0;
    if (state && std::strcmp(state, "5") == 0) {
        *why = *name + " is stopped";
        rc = PRINT_NOT_READY;
    } else if (accepting && std::strcmp(accepting, "true") != 0) {
        *why = *name + " accepts no jobs";
        rc = PRINT_NOT_READY;
    }
    cupsFreeDests(1, d);
    return rc;
}

// The job's state on the server, 0 when it is not listed.
ipp_jstate_t job_state(const std::string& queue, int id) {
    cups_job_t* jobs = nullptr;
    // Finished jobs must be listed too, or follow could not see a job complete. On an error n is
    // -1, the loop is skipped and the answer is 0, which follow takes as not finished yet.
    int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
    ipp_jstate_t st = (ipp_jstate_t)0;
    for (int i = 0; i < n; i++)
        if (jobs[i].id == id) st = jobs[i].state;
    cupsFreeJobs(n, jobs);
    return st;
}

// Always returns PRINT_FAILED, so callers can return its result directly. They build why before
// the call, so the cancel request cannot overwrite a last_error() in it.
int cancel(const std::string& queue, int id, PrintJob& job, const std::string& why) {
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), id, 0);
    job.why = why;
    return PRINT_FAILED;
}

// Follows the job until it has printed, failed, or the waiting time is
// over with the printer still working on it.
int follow(const std::string& queue, int id, PrintJob& job) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(print_config().wait_ms);
    for (;;) {
        ipp_jstate_t st = job_state(queue, id);
        if (st == IPP_JSTATE_COMPLETED) {
            job.result = "Printed on " + queue + " (job " + std::to_string(id) + ")";
            return 0;
        }
        if (st == IPP_JSTATE_ABORTED || st == IPP_JSTATE_CANCELED)
            return cancel(queue, id, job, queue + " did not print job " + std::to_string(id));
        std::string why, name;
        // A queue that stops or vanishes midway ends the wait at once. The job is cancelled so
        // that it does not print later, after a failure was reported.
        if (queue_state(queue, &why, &name) != 0) return cancel(queue, id, job, why + ": job cancelled");
        // Running out of time with a healthy queue counts as success, and the job stays with the
        // server. The test comes after the state look, so a wait_ms of 0 still looks once.
        if (std::chrono::steady_clock::now() >= until) {
            job.result = "Sent to " + queue + " as job " + std::to_string(id);
            return 0;
        }
        plat_sleep_ms(100);
    }
}

}  // namespace

int print_cups_status(const std::string& queue, std::string* why) {
    std::string name;
    return queue_state(queue, why, &name);
}

int print_cups_send(PrintJob& job, const std::string& document, bool is_pdf) {
    std::string queue;
    // queue gets the real name, so with an empty target the later calls all go to one queue.
    // PRINT_NOT_READY comes from here alone, before a job exists, so a repeat leaves no duplicate
    // on the server.
    if (int rc = queue_state(job.dest.target, &job.why, &queue); rc != 0) return rc;
    int id = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), job.title.c_str(), 0, nullptr);
    if (id == 0) {
        job.why = shown_name(job.dest.target) + ": " + last_error();
        return PRINT_FAILED;
    }
    const char* format = is_pdf ? CUPS_FORMAT_PDF : CUPS_FORMAT_TEXT;
    // The final 1 marks this as the job's last document. From here on a job exists on the server,
    // so each failure has to cancel it.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), id, job.name.c_str(), format, 1) != HTTP_STATUS_CONTINUE)
        return cancel(queue, id, job, queue + ": " + last_error());
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, document.data(), document.size()) != HTTP_STATUS_CONTINUE) {
        cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str());
        return cancel(queue, id, job, queue + ": " + last_error());
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str()) != IPP_STATUS_OK)
        return cancel(queue, id, job, queue + ": " + last_error());
    return follow(queue, id, job);
}

PrintQueues print_cups_queues() {
    fresh_server();
    PrintQueues q;
    cups_dest_t* dests = nullptr;
    int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < n; i++) {
        // Instances are saved option sets of a queue under the same name; skipping them keeps a
        // queue from showing up twice.
        if (dests[i].instance) continue;
        if (dests[i].is_default) q.default_name = dests[i].name;
    }
    if (!q.default_name.empty()) q.names[q.count++] = q.default_name;
    // The default already holds slot 0, so it is passed over here. The bound of 32 is the size of
    // names; further queues are left out.
    for (int i = 0; i < n && q.count < 32; i++)
        if (!dests[i].instance && q.default_name != dests[i].name) q.names[q.count++] = dests[i].name;
    cupsFreeDests(n, dests);
    return q;
}
