#include "rc_run.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "datafile.h"
#include "dates.h"
#include "errors.h"
#include "fixstr.h"
#include "lists.h"
#include "pictures.h"
#include "rc_int.h"
#include "reconcile.h"
#include "terminal.h"
#include "records.h"
#include "report_writer.h"

namespace {

struct RunSink {
    RcCollector collector;
    std::string bytes;
    std::vector<size_t> page_ends;  // PDF: where each page of the report ends in bytes
};

void sink_output(void* ctx, std::string_view b) { static_cast<RunSink*>(ctx)->bytes.append(b); }
// The formats made of rows do not need the text as well.
void sink_discard(void*, std::string_view) {}
void sink_reset(void* ctx) {
    static_cast<RunSink*>(ctx)->bytes.clear();
    static_cast<RunSink*>(ctx)->page_ends.clear();
}
// A page ends with its footer (observed once its bytes are out): the PDF
// puts the next page on a sheet of its own though the text has no form
// feed between them.
void sink_page_end(void* ctx, const Report&, const PrintBlock&, RptBlockKind kind) {
    RunSink& s = *static_cast<RunSink*>(ctx);
    if (kind == RPT_PAGE_FOOTER) s.page_ends.push_back(s.bytes.size());
}

// The book balance as the register browse shows it: the stored beginning
// balance plus every deposit less every check of the bank, of all dates;
// whole (18 digits) or cut to the worksheet's field.
Dec book_balance(int digits = 9) {
    double sum = dec_to_double(lst_beginning_balance(BANK_NAME));
    SET(REG_DATE_KEY);
    for (;;) {
        NEXT(REGISTER);
        if (err_code() != ERR_NONE) break;
        if (!str_eq(fs_view(REG.BANK), fs_view(BANK_NAME))) continue;
        sum += dec_to_double(REG.DEP_AMOUNT) - dec_to_double(REG.CHE_AMOUNT);
    }
    err_clear();
    return dec_store_double(sum, digits, 2);
}

// The reconciliation's figures whole: the worksheet's fields keep nine
// digits (and print asterisks past them); CSV and HTML state the truth.
std::vector<RcExact> exact_statement() {
    const RcnTotals sums = rcn_open_sums();
    const Dec books = book_balance(18);
    Dec bank = dec_sub(dec_add(BANK_BALANCE, sums.transit), sums.outstanding);
    bank = dec_add(dec_add(bank, BANK_ADJ_AMOUNT1), BANK_ADJ_AMOUNT2);
    const Dec book = dec_add(dec_add(books, BOOK_ADJ_AMOUNT1), BOOK_ADJ_AMOUNT2);
    return {{&TRANSIT_TOTAL, nullptr, sums.transit},
            {&OUTSTANDING_TOTAL, nullptr, sums.outstanding},
            {&ENDING_BALANCE, nullptr, books},
            {nullptr, "ADJUSTED BANK BALANCE", bank},
            {nullptr, "ADJUSTED BOOK BALANCE", book}};
}

// What the reconciliation worksheet would hold for this statement with no
// adjustments typed.
void set_statement(const RcRequest& req) {
    AS_OF_DATE = req.statement_date;
    BANK_BALANCE = req.statement_balance;
    fs_set(BANK_ADJ_TEXT1, "");
    fs_set(BANK_ADJ_TEXT2, "");
    fs_set(BOOK_ADJ_TEXT1, "");
    fs_set(BOOK_ADJ_TEXT2, "");
    BANK_ADJ_AMOUNT1 = BANK_ADJ_AMOUNT2 = BOOK_ADJ_AMOUNT1 = BOOK_ADJ_AMOUNT2 = dec_make(0, 2);
    const RcnTotals t = rcn_open_totals();
    TRANSIT_TOTAL = t.transit;
    OUTSTANDING_TOTAL = t.outstanding;
    ENDING_BALANCE = book_balance();
    // The call receives just the two totals, so the bank balance and the zeroed adjustments are
    // put in their globals before it.
    ADJ_BANK_BALANCE = rcn_adjusted_bank(t.transit, t.outstanding);
}

RcHeading heading_of(const RcReportDef& d) {
    RcHeading h;
    h.name = str_trim(fs_view(HEADING_NAME));
    h.period = str_trim(fs_view(PERIOD_TEXT));
    if (!(d.kind & RC_ALL_BANKS)) h.bank = str_trim(fs_view(BANK_NAME));
    if (d.kind & RC_PERIOD) {
        h.from = PERIOD_START;
        h.to = PERIOD_END;
    }
    if (d.kind & RC_STATEMENT) h.as_of = AS_OF_DATE;
    if (d.subtitle) h.subtitle = d.subtitle;
    return h;
}

// Runs the procedure with the windows answered by `u` and the writer's
// output and blocks caught.
// The rows are only collected for the formats made of them.
void run_caught(const RcReportDef& d, RcFormat format, const RptUnattended& u, RunSink* sink) {
    RptObserver obs;
    obs.ctx = sink;
    const bool rows = format == RC_CSV || format == RC_HTML;
    if (rows) obs.block = rc_collect;
    if (format == RC_PDF) obs.block = sink_page_end;
    obs.output = rows ? sink_discard : sink_output;
    obs.output_reset = sink_reset;
    const RptUnattended* was_unattended = rpt_unattended();
    rpt_set_unattended(&u);
    rpt_set_observer(&obs);
    d.run();
    rpt_set_observer(nullptr);
    rpt_set_unattended(was_unattended);
}

bool render(const RcReportDef& d, RcFormat format, const std::string& paper, const RcShape& shape, RunSink& sink,
            std::string* out, std::string* why) {
    switch (format) {
        case RC_TEXT:
            *out = std::move(sink.bytes);
            return true;
        case RC_CSV:
            *out = rc_render_csv(shape, sink.collector.table, heading_of(d));
            return true;
        case RC_HTML:
            *out = rc_render_html(shape, sink.collector.table, heading_of(d));
            return true;
        case RC_PDF:
            return rc_pdf_of_pages(sink.bytes, sink.page_ends, paper, out, why);
    }
    return false;
}

}  // namespace

void rc_read_defaults() {
    GET(CONTROL, 1);
    // Missing defaults are no failure: the record is blanked and the error dropped.
    if (err_code() != ERR_NONE) CLEAR(CONTROL);
    err_clear();
}

bool rc_build(const RcRequest& req, std::string* out, std::string* why) {
    const RcReportDef& d = *req.report;
    fs_set(REPORT_DEVICE, "device.prn");
    fs_set(BANK_NAME, str_center(req.bank, 20));
    RptUnattended u;
    fs_set(u.heading, rpt_center35(req.heading));
    fs_set(u.period, rpt_center35(req.period));
    u.start = req.from;
    u.end = req.to;
    // No cache of the whole files: the engine's views of the data file make
    // reads in key order as cheap, and no report holds its whole input in
    // memory.
    err_clear();
    if (d.kind & RC_STATEMENT) set_statement(req);
    const RcShape shape = d.shape();
    RunSink sink;
    sink.collector.shape = &shape;
    sink.collector.format = req.format;
    if (shape.header_rows) sink.collector.exact = exact_statement();
    run_caught(d, req.format, u, &sink);
    return render(d, req.format, req.paper, shape, sink, out, why);
}

bool rc_rebuild_as(const RcReportDef& d, RcFormat format, std::string* out, std::string* why) {
    RptUnattended u;
    fs_set(u.heading, fs_view(HEADING_NAME));
    fs_set(u.period, fs_view(PERIOD_TEXT));
    u.start = PERIOD_START;
    u.end = PERIOD_END;
    const RcShape shape = d.shape();
    RunSink sink;
    sink.collector.shape = &shape;
    sink.collector.format = format;
    if (shape.header_rows) sink.collector.exact = exact_statement();
    run_caught(d, format, u, &sink);
    return render(d, format, "", shape, sink, out, why);
}

int32_t rc_parse_date(const std::string& text) {
    int y = 0, m = 0, d = 0;
    char tail = 0;
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        // The extra %c catches a leftover character: a count other than 3 means the text is not
        // purely a date.
        if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return 0;
        // sscanf lets blanks and signs pass as part of a number, so "2024- 1- 5" would get through
        // without this check of each digit position.
        for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
            if (!std::isdigit((unsigned char)text[i])) return 0;
        return date_from_ymd(y, m, d);
    }
    // m/d/yy or m/d/yyyy: one or two digits, one or two, two or four.
    size_t a = text.find('/'), b = text.rfind('/');
    // There must be two slashes. With three, as in "1/2/3/99", the middle part becomes "2/3" and
    // fails the digit test.
    if (a == std::string::npos || a == b) return 0;
    const std::string ms = text.substr(0, a), ds = text.substr(a + 1, b - a - 1), ys = text.substr(b + 1);
    auto digits = [](const std::string& s, size_t lo, size_t hi) {
        if (s.size() < lo || s.size() > hi) return false;
        for (char c : s)
            if (!std::isdigit((unsigned char)c)) return false;
        return true;
    };
    if (!digits(ms, 1, 2) || !digits(ds, 1, 2) || !(digits(ys, 2, 2) || digits(ys, 4, 4))) return 0;
    // A four-digit year is taken literally; a two-digit one goes to pic_read_date, which settles
    // the century as the date fields do.
    if (ys.size() == 4) return date_from_ymd(std::stoi(ys), std::stoi(ms), std::stoi(ds));
    return pic_read_date(text);
}
