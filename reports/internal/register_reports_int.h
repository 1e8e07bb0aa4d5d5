// Pieces the register reports share: the common heading rows, the footer
// rows and the steps around building a routed report.
#pragma once

#include "report_writer.h"

// Found by a selection step: an entry to print, the end of the file, or the
// user cancelled while the file was read.
enum RrFound { RR_FOUND, RR_END, RR_CANCELLED };

// Lines 1 to 6 of a period heading (BANK_NAME on line 6), the bank's row
// advancing `bank_advance` lines: the blank lines before the report's own
// rows.
void rr_heading(PrintBlock& b, const char* title, int title_col, int name_col, int bank_advance);
// A blank at column 1 and a form feed at column 2, advancing `advance`.
void rr_form_feed_row(PrintBlock& b, int advance);
// A single blank, advancing `advance`: the first line of a footer that goes
// on to print the page number (a form feed there would give the number a
// sheet of its own; the footer's own last form feed ends the page).
void rr_blank_row(PrintBlock& b, int advance);
// "PAGE" and PAGE_NO (account number picture) on one row.
void rr_page_row(PrintBlock& b, int page_col, int number_col, int advance);
// A form feed that advances no line.
void rr_trailing_form_feed(PrintBlock& b);

// The report is done: close it and the building window, offer the routing.
void rr_finish(Report& r);
// The user cancelled: close the report (its footer is still written) and
// the building window; nothing is routed.
void rr_cancel(Report& r);
// PRINT followed by the cancel poll of a block; true when cancelled.
bool rr_print(Report& r, PrintBlock& b);
