// Statement import: a bank statement read from a file (statement.h) is
// matched against the current bank's entries not yet marked as returned;
// the matched entries get their mark, the lines no entry matches may become
// new entries, and every line taken into the books is remembered in
// IMPORTS.DAT so that no later import marks or adds it again.
//
// The work is done in two steps: a plan that reads the books and decides
// every line (what the review list and the command's report show), and the
// writing of that plan. Nothing is written before the plan is complete.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "statement.h"

enum ImpOutcome {
    IMP_MATCHED,    // an entry of the books gets its returned mark
    IMP_ADD,        // a new entry is added (with --add-missing)
    IMP_UNMATCHED,  // nothing in the books; listed only
    IMP_ALREADY,    // imported before, or its entry was marked before: nothing to do
};

struct ImpPlanLine {
    ImpOutcome outcome = IMP_UNMATCHED;
    bool check = false;  // money out: a check; otherwise a deposit
    int32_t recno = 0;   // the entry matched (IMP_MATCHED)
    int32_t id_no = 0;   // its I.D. number, or the new entry's, or the one imported before
    int account = 0;     // allocation or income account of a new entry
    std::string payee;   // of a new entry, as it will be written
    std::string memo;
    std::string why;             // why a line stays unmatched
    bool marked_before = false;  // IMP_ALREADY: the entry was marked, not by an import of this line
};

struct ImpOptions {
    std::string bank;  // the bank account whose entries are matched, as typed (any letter case, blanks aside)
    bool add_missing = false;
    int check_account = 0;        // account for new checks of unknown payees (0: the chart's first expense account)
    int income_account = 0;       // the same for deposits (0: the chart's first income account)
    bool accept_account = false;  // an OFX account number other than the one this bank imported before
    bool have_balance = false;    // closing balance typed by the user (QIF, CSV)
    int64_t balance_cents = 0;
    int32_t balance_date = 0;
};

struct ImpPlan {
    std::string bank;                // the bank as the books spell it (BAN:NAME as stored)
    std::vector<ImpPlanLine> lines;  // one per statement line, in statement order
    int finished = 0;                // lines of a run cut short that were finished first
    bool has_balance = false;        // what will be offered to the reconciliation
    int64_t balance_cents = 0;
    int32_t balance_date = 0;
};

// The bank account as the books store it (the list's spelling, centred as
// the forms write it) of a name typed in any letter case; "" when the bank
// list has no such bank.
std::string imp_bank_spelling(const std::string& typed);

// Finishes what a run cut short left: marks or entries of STATE 0 records.
// Returns the number of lines finished; -1 with *err on a failure.
int imp_finish_pending(std::string* err);

// Decides every line of st against the books. False with *err when the
// bank is unknown, the statement is of another account, or an account
// given in opt is not in the chart.
bool imp_make_plan(const ImpStatement& st, const ImpOptions& opt, ImpPlan* plan, std::string* err);

// Writes the plan: marks, new entries with their allocation or income
// line, the identities, the closing balance. False with *err when a write
// failed (what was written stays consistent: a rerun finishes it).
bool imp_apply_plan(const ImpStatement& st, const ImpPlan& plan, std::string* err);

// One line of the report: "line 12  12/03/2026  -45.00  ACME: matched check 1234".
std::string imp_report_line(const ImpLine& l, const ImpPlanLine& p);
// "6 lines: 3 matched, 1 added, 1 unmatched, 1 already imported".
std::string imp_report_summary(const ImpPlan& plan);
std::string imp_date_text(int32_t day);  // MM/DD/YYYY

// Where a column map named by the user is kept: a bare name beside the
// books, anything with a '/' as given.
std::string imp_map_path(const std::string& name);

// The command `cashwright import FILE ...`; argv[0] is the program, argv[1]
// "import". Returns the exit status: 0 done, 1 the books or the file cannot
// be read, 2 usage.
int IMPORT_COMMAND(int argc, char** argv);
// The import window of the Utilities pull-down.
void IMPORT_STATEMENT();
