/*
 * Adds the shared heading and footer rows to a caller's print block and wraps the closing steps,
 * where finishing and cancelling differ only in whether the report file is routed.
 */
#include "register_reports_int.h"

#include <string>

#include "fixstr.h"
#include "records.h"

void rr_heading(PrintBlock& b, const char* title, int title_col, int name_col, int bank_advance) {
    const RptHeading h = rpt_add_heading(b, title, title_col, name_col, 6);
    // The heading gives the bank row one line, so its advance can be changed only after the row
    // exists.
    b.rows[h.bank_row].advance = (uint8_t)bank_advance;
}

void rr_form_feed_row(PrintBlock& b, int advance) { rpt_text(b, rpt_row(b, advance), 1, " \f"); }

void rr_blank_row(PrintBlock& b, int advance) { rpt_text(b, rpt_row(b, advance), 1, " "); }

void rr_page_row(PrintBlock& b, int page_col, int number_col, int advance) {
    const int row = rpt_row(b, advance);
    rpt_text(b, row, page_col, "PAGE");
    rpt_bind_short(b, row, number_col, PIC_ACCOUNT_NUMBER, &PAGE_NO);
}

void rr_trailing_form_feed(PrintBlock& b) { rpt_text(b, rpt_row(b, 0), 1, "\f"); }

void rr_finish(Report& r) {
    // Closing writes out the bytes still held in memory, so it must come before the file is
    // routed.
    CLOSE(r);
    rpt_building_close();
    ROUTE_FILE(fs_get(REPORT_DEVICE));
}

void rr_cancel(Report& r) {
    CLOSE(r);
    rpt_building_close();
}

bool rr_print(Report& r, PrintBlock& b) {
    PRINT(r, b);
    return rpt_poll_after_block();
}
