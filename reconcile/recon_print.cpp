// The printed reconciliation and its two lists, straight to the printer.
//
// Each document: the "PRINT BANK RECONCILIATION" heading window, a single
// CR to the printer, then the report over the open entries. The
// reconciliation itself is all page header; its detail blocks are single
// CRs that advance no line. The keyboard is polled after every block and
// REJECT_KEY stops the document; the report is closed then too, so that
// the printer is released and the next document starts on a fresh page.
#include "reconcile.h"

#include "errors.h"
#include "fixstr.h"
#include "keys.h"
#include "pictures.h"
#include "records.h"
#include "report_writer.h"
#include "screen.h"

namespace {

constexpr uint8_t RECON_PAGE_LENGTH = 18;
constexpr uint8_t LIST_PAGE_LENGTH = 49;

// Line 1 blank, line 2 the document's common title.
void add_common_title(PrintBlock& b) {
    rpt_block_leading(b, 1);
    rpt_text(b, rpt_row(b), 32, "BANK RECONCILIATION");
}

// Bound by address, so one footer block serves all pages and prints PAGE_NO as it stands at that
// time.
PrintBlock page_number_footer() {
    PrintBlock f;
    rpt_bind_short(f, rpt_row(f), 40, PIC_ACCOUNT_NUMBER, &PAGE_NO);
    return f;
}

// ---------------------------------------------------------------- the reconciliation

struct ReconHeader {
    // The two adjusted balances have no variable to bind to. Their field numbers are kept so that
    // set_balances can fill them in.
    PrintBlock b;
    RptFieldId adj_bank = 0, adj_book = 0;
};

// A row with a text at `col` and a signed amount at column 58.
int amount_row(PrintBlock& b, int advance, int col, const char* text, const Dec* amount) {
    const int r = rpt_row(b, advance);
    rpt_text(b, r, col, text);
    rpt_bind_dec(b, r, 58, PIC_SIGNED_AMOUNT, amount);
    return r;
}

// The array reference accepts only texts of exactly 30 characters, the width bound below. These
// rows start at column 12, set in from the captions at column 10.
int adjustment_row(PrintBlock& b, const char (&text)[30], const Dec* amount) {
    const int r = rpt_row(b, 2);
    rpt_bind_string(b, r, 12, 30, text);
    rpt_bind_dec(b, r, 58, PIC_SIGNED_AMOUNT, amount);
    return r;
}

ReconHeader recon_header() {
    ReconHeader h;
    PrintBlock& b = h.b;
    add_common_title(b);
    rpt_bind_string(b, rpt_row(b), 24, 35, HEADING_NAME);
    rpt_bind_string(b, rpt_row(b, 2), 24, 35, PERIOD_TEXT);
    rpt_text(b, rpt_row(b, 2), 8, "Adjusted Bank Balance:");
    amount_row(b, 2, 10, "Balance per bank statement                    $", &BANK_BALANCE);
    amount_row(b, 2, 10, "Add - Deposits in transit (List)", &TRANSIT_TOTAL);
    // Not an amount_row, since that one fixes column 58 and the signed picture; this amount is
    // unsigned and starts at column 59.
    const int outstanding = rpt_row(b, 2);
    rpt_text(b, outstanding, 10, "Less - Outstanding checks (List)");
    rpt_bind_dec(b, outstanding, 59, PIC_UNSIGNED_AMOUNT, &OUTSTANDING_TOTAL);
    rpt_text(b, rpt_row(b, 2), 10, "Adjustments:");
    adjustment_row(b, BANK_ADJ_TEXT1, &BANK_ADJ_AMOUNT1);
    adjustment_row(b, BANK_ADJ_TEXT2, &BANK_ADJ_AMOUNT2);
    rpt_text(b, rpt_row(b), 58, "-------------");
    const int bank_total = rpt_row(b);
    rpt_text(b, bank_total, 14, "ADJUSTED BANK BALANCE                     $");
    h.adj_bank = rpt_free(b, bank_total, 58, 0, &PIC_SIGNED_AMOUNT);
    rpt_text(b, rpt_row(b, 3), 58, "=============");
    rpt_text(b, rpt_row(b, 2), 8, "Adjusted Book Balance:");
    amount_row(b, 2, 10, "Balance per books                             $", &ENDING_BALANCE);
    rpt_text(b, rpt_row(b, 2), 10, "Adjustments:");
    adjustment_row(b, BOOK_ADJ_TEXT1, &BOOK_ADJ_AMOUNT1);
    adjustment_row(b, BOOK_ADJ_TEXT2, &BOOK_ADJ_AMOUNT2);
    rpt_text(b, rpt_row(b), 58, "-------------");
    const int book_total = rpt_row(b);
    rpt_text(b, book_total, 14, "ADJUSTED BOOK BALANCE                     $");
    h.adj_book = rpt_free(b, book_total, 58, 0, &PIC_SIGNED_AMOUNT);
    rpt_text(b, rpt_row(b, 4), 58, "=============");
    return h;
}

// The balances as the worksheet last left its totals.
void set_balances(ReconHeader& h) {
    // The bank side needs the two list totals as arguments, the book side takes none.
    rpt_set_dec(h.b, h.adj_bank, rcn_adjusted_bank(TRANSIT_TOTAL, OUTSTANDING_TOTAL));
    rpt_set_dec(h.b, h.adj_book, rcn_adjusted_book());
}

// ---------------------------------------------------------------- the lists

enum EntryKind { OPEN_ANY, OPEN_CHECK, OPEN_DEPOSIT };

// Tests the entry now in REG, so it must follow a read. An open entry without an amount of the
// wanted kind is passed over.
bool is_wanted(EntryKind kind) {
    if (!rcn_is_open()) return false;
    if (kind == OPEN_CHECK) return !dec_is_zero(REG.CHE_AMOUNT);
    if (kind == OPEN_DEPOSIT) return !dec_is_zero(REG.DEP_AMOUNT);
    return true;
}

// The next entry of the kind in the sequence set; false at the end.
bool find_next(EntryKind kind) {
    // On true the entry stays in REG, where the bound fields of the blocks pick it up. A read
    // error counts as the end of the list and is cleared, so it does not show up in a later check.
    for (;;) {
        if (END_OF_FILE(REGISTER)) return false;
        NEXT(REGISTER);
        if (err_code() != ERR_NONE) {
            err_clear();
            return false;
        }
        if (is_wanted(kind)) return true;
    }
}

bool find_next_numbered_0(EntryKind kind) {
    while (find_next(kind))
        if (dec_is_zero(REG.ID_NO)) return true;
    return false;
}

// What differs between the two lists. The order key decides the sequence on paper: checks come by
// date, deposits by number. The rules are 9 characters long for checks and 11 for deposits, whose
// amounts print with the signed picture.
struct ListLayout {
    const char* title;
    int title_col;
    EntryKind kind;
    const Key* order;
    int date_col;
    const Picture* amount_pic;
    const char* rule;           // the line over the total
    const char* double_rule;    // the line under it
    const char* total_caption;  // nullptr: none
};

const ListLayout CHECK_LAYOUT = {"Outstanding Check List", 30,          OPEN_CHECK,  &REG_DATE_KEY,        10,
                                 &PIC_UNSIGNED_AMOUNT,     "---------", "=========", " TOTAL            $"};
const ListLayout DEPOSIT_LAYOUT = {"LIST OF DEPOSITS IN TRANSIT",
                                   28,
                                   OPEN_DEPOSIT,
                                   &REG_ID_NO_KEY,
                                   9,
                                   &PIC_SIGNED_AMOUNT,
                                   "-----------",
                                   "===========",
                                   nullptr};

PrintBlock list_header(const ListLayout& d) {
    PrintBlock b;
    add_common_title(b);
    rpt_text(b, rpt_row(b), d.title_col, d.title);
    rpt_bind_string(b, rpt_row(b), 24, 35, HEADING_NAME);
    rpt_bind_string(b, rpt_row(b, 2), 24, 35, PERIOD_TEXT);
    const int account = rpt_row(b, 3);
    rpt_text(b, account, 1, "ACCOUNT:");
    // Bound to the record and not copied, so the account printed is that of the entry in REG when
    // the header prints.
    rpt_bind_string(b, account, 10, 20, REG.BANK);
    return b;
}

// Points into REG, so the value behind it changes with each find_next.
const Dec* amount_of(const ListLayout& d) { return d.kind == OPEN_CHECK ? &REG.CHE_AMOUNT : &REG.DEP_AMOUNT; }

PrintBlock list_detail(const ListLayout& d) {
    PrintBlock b;
    b.role = RPT_ROLE_DETAIL;
    const int r = rpt_row(b);
    rpt_bind_dec(b, r, 1, PIC_ID_NUMBER_SPILL, &REG.ID_NO);
    rpt_bind_long(b, r, d.date_col, PIC_DATE, &REG.DATE);
    rpt_bind_dec(b, r, 22, *d.amount_pic, amount_of(d));
    return b;
}

struct TotalBlock {
    PrintBlock b;
    RptFieldId total = 0;
};

// The total is a free field because the sum is known only after the last entry. It stands in
// column 22 like the amounts above it.
TotalBlock list_total(const ListLayout& d) {
    TotalBlock t;
    PrintBlock& b = t.b;
    b.role = RPT_ROLE_TOTAL;
    rpt_block_leading(b, 1);
    rpt_text(b, rpt_row(b), 22, d.rule);
    const int r = rpt_row(b);
    if (d.total_caption != nullptr) rpt_text(b, r, 1, d.total_caption);
    t.total = rpt_free(b, r, 22, 0, d.amount_pic);
    rpt_text(b, rpt_row(b), 22, d.double_rule);
    return t;
}

void print_list(const ListLayout& d) {
    HEADER();
    CLEAR(REGISTER);
    rpt_pre_step(RPT_TO_PRINTER);
    PrintBlock header = list_header(d);
    PrintBlock footer = page_number_footer();
    PrintBlock detail = list_detail(d);
    TotalBlock total = list_total(d);
    Report report = rpt_direct(LIST_PAGE_LENGTH, &header, &footer);
    Dec sum = dec_make(0, 2);
    rpt_set_dec(total.b, total.total, sum);
    // The I.D. key holds no entry numbered 0: those come first, as they
    // would in I.D. order, from a walk in record order, then the key's.
    bool zeros = d.order == &REG_ID_NO_KEY;
    if (zeros)
        SET(REGISTER);
    else
        SET(*d.order);
    auto next = [&] {
        if (zeros) {
            if (find_next_numbered_0(d.kind)) return true;
            zeros = false;
            SET(*d.order);
        }
        return find_next(d.kind);
    };
    bool found = next();
    OPEN(report);
    while (found) {
        PRINT(report, detail);
        if (rpt_reject_waiting()) {
            CLOSE(report);
            return;
        }
        sum = dec_add(sum, *amount_of(d));
        found = next();
    }
    rpt_set_dec(total.b, total.total, sum);
    PRINT(report, total.b);
    rpt_reject_waiting();
    CLOSE(report);
}

// The open entries add nothing to the figures, which come from the worksheet's variables; each
// entry only causes one CR block and one look at the keyboard.
void print_recon() {
    HEADER();
    CLEAR(REGISTER);
    rpt_pre_step(RPT_TO_PRINTER);
    ReconHeader header = recon_header();
    PrintBlock footer = page_number_footer();
    PrintBlock cr;
    Report report = rpt_direct(RECON_PAGE_LENGTH, &header.b, &footer);
    // Before OPEN, so the header has its balances by the time it can first print.
    set_balances(header);
    SET(REG_DATE_KEY);
    bool found = find_next(OPEN_ANY);
    OPEN(report);
    while (found) {
        PRINT(report, cr);
        if (rpt_reject_waiting()) {
            CLOSE(report);
            return;
        }
        // Set again for each entry, so a header printed on a later page carries the totals of that
        // moment.
        set_balances(header);
        found = find_next(OPEN_ANY);
    }
    // Printed also when no entry is open, so the report has at least one block.
    PRINT(report, cr);
    rpt_reject_waiting();
    CLOSE(report);
}

}  // namespace

// The job is opened and ended around print_recon, so a document stopped by the user, which returns
// early there, still has its job ended. The two lists work the same way.
void PRT_RECON() {
    rpt_job_begin("reconcile", "Bank Reconciliation");
    print_recon();
    rpt_job_end();
}

void CHECK_LIST() {
    rpt_job_begin("outstanding", "Outstanding Checks");
    print_list(CHECK_LAYOUT);
    rpt_job_end();
}

void DIT_LIST() {
    rpt_job_begin("in-transit", "Deposits in Transit");
    print_list(DEPOSIT_LAYOUT);
    rpt_job_end();
}
