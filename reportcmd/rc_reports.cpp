// The reports of the command line: their names, the procedures that build
// them and the columns of their rows.
#include "rc_reports.h"

#include <cstring>

#include "cashflow.h"
#include "checks.h"
#include "rc_int.h"
#include "reconcile.h"
#include "register_reports.h"

namespace {

// The number after the roles is the print column. rc_collect files a field under the entry with
// the same role and exactly the same column, so a field moved on the printed form drops out of the
// rows until its number here is changed too.
RcShape register_shape() {
    // Totals are matched by reach instead: a figure 12 wide at column 58 ends at 69, so it goes
    // under the deposits (58) and not the checks (71).
    return {{{"id", "I.D. No.", RC_D, 1},
             {"date", "Date", RC_D, 12},
             {"description", "Description", RC_D, 25},
             {"deposit", "Deposits", RC_D, 58, false, true},
             {"check", "Checks", RC_D, 71, false, true}}};
}

RcShape deposits_shape() {
    return {{{"id", "I.D.", RC_D, 1},
             {"date", "Date", RC_D, 12},
             {"reference", "Reference", RC_D, 27},
             {"account", "Account", RC_D, 58},
             {"amount", "Amount", RC_D, 66, false, true}}};
}

RcShape checks_shape() {
    // The closing role names the block that opens a new section of rows, here each group heading.
    return {{{"id", "I.D.", RC_D, 1, true},
             {"date", "Date", RC_D, 6},
             {"payee", "Payee", RC_D, 15, true},
             {"memo", "Memo", RC_D, 41},
             {"account", "Acct", RC_D, 67},
             {"amount", "Amount", RC_D, 71, false, true}},
            RPT_ROLE_GROUP};
}

// Account and I.D. both sit at print column 1; their roles keep them apart. Group values are
// carried into each detail row, so CSV repeats the account on every line, while HTML rows write
// just the RC_D columns.
RcShape distribution_shape() {
    return {{{"account", "Account", RC_G, 1},
             {"account_name", "Account name", RC_G, 7},
             {"id", "I.D.", RC_D, 1},
             {"date", "Date", RC_D, 7},
             {"payee", "Payee", RC_D, 18},
             {"memo", "Memo", RC_D, 45},
             {"amount", "Amount", RC_D, 71, false, true}},
            RPT_ROLE_GROUP};
}

RcShape cashflow_shape() {
    // Account and name may come from a group or a detail block; a detail row starts with the
    // group's values and overwrites those it prints itself. The names "amount" and "percent" are
    // looked up by sign_share, which leaves shares unsigned if either is renamed.
    return {{{"section", "Section", RC_S, 1},
             {"account", "Account", RC_G | RC_D, 9},
             {"account_name", "Name", RC_G | RC_D, 15},
             {"amount", "Amount", RC_D, 60, false, true},
             {"percent", "Percent", RC_D, 71, false, true}},
            RPT_ROLE_SECTION};
}

RcShape payees_shape() {
    return {{{"payee", "Payee", RC_G, 1},
             {"id", "I.D.", RC_D, 1},
             {"date", "Date", RC_D, 12},
             {"memo", "Memo", RC_D, 27},
             {"amount", "Amount", RC_D, 59, false, true}},
            RPT_ROLE_GROUP};
}

RcShape tax_shape() {
    return {{{"account", "Account", RC_G, 1},
             {"account_name", "Account name", RC_G, 6},
             {"id", "I.D.", RC_D, 1},
             {"date", "Date", RC_D, 7},
             {"payee", "Payee", RC_D, 17},
             {"memo", "Memo", RC_D, 44},
             {"amount", "Amount", RC_D, 70, false, true}},
            RPT_ROLE_GROUP};
}

// No columns: the flag has the page header's figures taken as item and amount rows, and has the
// exact statement figures computed before the run.
RcShape reconcile_shape() {
    RcShape s;
    s.header_rows = true;
    return s;
}

RcShape outstanding_shape() {
    return {{{"id", "I.D.", RC_D, 1}, {"date", "Date", RC_D, 10}, {"amount", "Amount", RC_D, 22, false, true}}};
}

// Differs from the outstanding checks in the date's print column, 9 against 10, so the two can't
// share a shape.
RcShape in_transit_shape() {
    return {{{"id", "I.D.", RC_D, 1}, {"date", "Date", RC_D, 9}, {"amount", "Amount", RC_D, 22, false, true}}};
}

// The kind steers the run: RC_STATEMENT fills the reconciliation globals first, and RC_ALL_BANKS
// leaves the bank out of the heading. Names and file titles must stay unique, since lookups return
// the first match.
const RcReportDef DEFS[] = {
    {"register", "the check register: every entry of the period with the balances", PRT_REGISTER, register_shape,
     RC_PERIOD, "CHECK REGISTER"},
    {"deposits", "deposit details: every deposit of the period", DEPOSIT_DETA, deposits_shape, RC_PERIOD,
     "DEPOSIT DETAILS"},
    {"checks", "check details: the expense lines of the period's checks, by check", CHECK_DETAIL, checks_shape,
     RC_PERIOD, "CHECK DETAILS"},
    {"distribution", "check distribution: the same lines by expense account", DISTRIBUTION, distribution_shape,
     RC_PERIOD, "CHECK DISTRIBUTION"},
    {"cashflow", "cash flow statement of the bank account", CASH, cashflow_shape, RC_PERIOD, nullptr},
    {"cashflow-all", "cash flow statement consolidated over every bank account", CASH2, cashflow_shape,
     RC_PERIOD | RC_ALL_BANKS, nullptr, "CONSOLIDATED"},
    {"payees", "payee history: the period's checks by payee", PAY_HIST, payees_shape, RC_PERIOD, "PAYEE HISTORY"},
    {"tax", "tax return information: the period's tax items of every bank, by account", TAX, tax_shape,
     RC_PERIOD | RC_ALL_BANKS, "TAX RETURN INFORMATION"},
    {"reconcile", "the bank reconciliation (--statement-date, --statement-balance)", PRT_RECON, reconcile_shape,
     RC_STATEMENT, nullptr},
    {"outstanding", "outstanding checks at the statement date", CHECK_LIST, outstanding_shape, RC_STATEMENT, nullptr,
     "Outstanding Check List"},
    {"in-transit", "deposits in transit at the statement date", DIT_LIST, in_transit_shape, RC_STATEMENT, nullptr,
     "LIST OF DEPOSITS IN TRANSIT"},
};

}  // namespace

// Matches the whole name, case included. The result points into the static table, so it is never
// freed; nullptr means no such report.
const RcReportDef* rc_find_report(std::string_view name) {
    for (const RcReportDef& d : DEFS)
        if (name == d.name) return &d;
    return nullptr;
}

const RcReportDef* rc_report_of_file_title(std::string_view title) {
    // The null test must come first: a string_view can't be compared with a null pointer.
    for (const RcReportDef& d : DEFS)
        if (d.file_title && title == d.file_title) return &d;
    return nullptr;
}

const RcReportDef* rc_reports_begin() { return DEFS; }
// One past the last entry, computed from the array's size, so a new report needs no count changed.
const RcReportDef* rc_reports_end() { return DEFS + sizeof DEFS / sizeof DEFS[0]; }
