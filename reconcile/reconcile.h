// The bank reconciliation of the current bank account: the worksheet, its
// read-only lists of deposits in transit and outstanding checks, the print
// menu, and the printed reconciliation and lists.
//
// The worksheet's values live in globals (records.h: AS_OF_DATE,
// BANK_BALANCE, BANK_ADJ_*, BOOK_ADJ_*, TRANSIT_TOTAL, OUTSTANDING_TOTAL,
// ADJ_BANK_BALANCE) for the whole run, so the printed documents and later
// visits see what was typed last. None of these procedures writes a data
// file.
#pragma once

#include "decimal.h"

// The worksheet. Passing its last entry leaves with ACTION 0.
void RECONCILE();
// The lists of open deposits (DIT) and open checks (OS) of the statement.
void DIT();
void OS();
// The print menu: the reconciliation, deposits in transit, outstanding checks.
void CHOOSE();

// The printed documents (straight to the printer, after HEADER).
void PRT_RECON();
void DIT_LIST();
void CHECK_LIST();

// An entry of the REGISTER buffer is open (not yet cleared by the bank on
// the statement): unmarked, of BANK_NAME, dated on or before AS_OF_DATE.
// With no statement date nothing is open.
bool rcn_is_open();
// Sums over every open entry (REG:ID_NO_KEY walk) of REG:DEP_AMOUNT and
// REG:CHE_AMOUNT. The REGISTER buffer is overwritten.
struct RcnTotals {
    Dec transit;
    Dec outstanding;
};
RcnTotals rcn_open_totals();
// The same sums whole, not cut to the worksheet's DECIMAL(9,2): the
// figures a document made of data states.
RcnTotals rcn_open_sums();
// The current bank's balance per books: its beginning balance plus its
// deposits less its checks, every entry counted. The REGISTER buffer is
// overwritten.
Dec rcn_books_balance();
// BANK_BALANCE + transit - outstanding + the two bank adjustments.
Dec rcn_adjusted_bank(Dec transit, Dec outstanding);
// ENDING_BALANCE + the two book adjustments.
Dec rcn_adjusted_book();
