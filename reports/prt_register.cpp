// PRT_REGISTER, the "CHECK REGISTER" report.
#include "register_reports.h"

#include "datafile.h"
#include "errors.h"
#include "fixstr.h"
#include "lists.h"
#include "records.h"
#include "register_reports_int.h"

namespace {

// Takes the heading and period from SEL_CHECKS, builds four print blocks, then walks the register
// and writes one detail line for each entry that passes in_selection. REG is the buffer they all
// share: NEXT fills it, the test reads it, the detail block's bound fields print from it and the
// loop adds its amounts, so an entry must be printed and summed before the next read. The totals
// block is filled once the walk has ended. A cancel at any point leaves through rr_cancel, without
// the totals.
constexpr uint8_t REGISTER_PAGE_LENGTH = 44;

// Each id is an index into the fields of one particular block: begin_balance belongs to header,
// the other three to totals. Storing through an id with the wrong block would reach a different
// field.
struct RegisterLayout {
    PrintBlock header, detail, totals, footer;
    RptFieldId begin_balance = 0, deposit_total = 0, check_total = 0, ending_balance = 0;
};

void build_header(RegisterLayout& l) {
    PrintBlock& b = l.header;
    rr_heading(b, "CHECK REGISTER", 34, 23, 2);
    rpt_text(b, rpt_row(b, 2), 1, "I.D. No.   Date         Description                       Deposits    Checks");
    const int row = rpt_row(b, 2);
    rpt_text(b, row, 36, "Beginning Cash Balance           $");
    l.begin_balance = rpt_free(b, row, 70, 0, &PIC_SIGNED_AMOUNT);
}

void build_detail(PrintBlock& b) {
    const int row = rpt_row(b);
    rpt_bind_dec(b, row, 1, PIC_ID_NUMBER_SPILL, &REG.ID_NO);
    rpt_bind_long(b, row, 12, PIC_DATE, &REG.DATE);
    rpt_bind_string(b, row, 25, 25, REG.PAYEE);
    rpt_bind_dec(b, row, 58, PIC_SIGNED_AMOUNT, &REG.DEP_AMOUNT);
    rpt_bind_dec(b, row, 71, PIC_UNSIGNED_AMOUNT, &REG.CHE_AMOUNT);
}

void build_totals(RegisterLayout& l) {
    PrintBlock& b = l.totals;
    rpt_block_leading(b, 1);
    const int sub = rpt_row(b, 2);
    rpt_text(b, sub, 36, "Sub-totals           $");
    // The two sub-totals use the columns and pictures of the detail amounts (58 and 71), so they
    // line up under the figures they add up; move both together.
    l.deposit_total = rpt_free(b, sub, 58, 0, &PIC_SIGNED_AMOUNT);
    rpt_text(b, sub, 70, "$");
    l.check_total = rpt_free(b, sub, 71, 0, &PIC_UNSIGNED_AMOUNT);
    const int end = rpt_row(b);
    rpt_text(b, end, 36, "Ending Cash Balance              $");
    l.ending_balance = rpt_free(b, end, 70, 0, &PIC_SIGNED_AMOUNT);
}

void build_footer(PrintBlock& b) {
    rr_blank_row(b, 2);
    rr_page_row(b, 34, 39, 2);
    rr_trailing_form_feed(b);
}

void build_layout(RegisterLayout& l) {
    l.detail.role = RPT_ROLE_DETAIL;
    l.totals.role = RPT_ROLE_TOTAL;
    build_header(l);
    build_detail(l.detail);
    build_totals(l);
    build_footer(l.footer);
}

bool in_selection() {
    return fs_view(REG.BANK) == fs_view(BANK_NAME) && REG.DATE >= PERIOD_START && REG.DATE <= PERIOD_END;
}

// Reads on in date order to the next entry of the bank inside the period.
RrFound find_next_entry() {
    for (;;) {
        // A read error ends the walk just as the end of the file does, and the totals then cover
        // the entries read so far.
        if (END_OF_FILE(REGISTER)) return RR_END;
        NEXT(REGISTER);
        if (err_code() != 0) return RR_END;
        // Polled before the selection test, so Esc is noticed even during a long run of entries
        // that are skipped.
        if (rpt_poll_after_read()) return RR_CANCELLED;
        if (in_selection()) return RR_FOUND;
    }
}

// The bank's stored beginning balance, the one the register browse shows,
// so that the report's ending balance agrees with the browse.
void set_begin_balance(RegisterLayout& l) {
    BEGIN_BALANCE = dec_store(lst_beginning_balance(BANK_NAME), 9, 2);
    rpt_set_dec(l.header, l.begin_balance, BEGIN_BALANCE);
}

}  // namespace

void PRT_REGISTER() {
    rpt_job_name("register", "Register");
    PRINT_MESS();
    SEL_CHECKS();
    GET(CONTROL, 1);
    RegisterLayout l;
    build_layout(l);
    // The report keeps pointers to the header and footer inside l, so l must outlive r.
    Report r = rpt_routed(REGISTER_PAGE_LENGTH, &l.header, &l.footer);
    rpt_building_open();
    CLEAR(REGISTER);
    Dec deposits = dec_make(0, 2);
    Dec checks = dec_make(0, 2);
    rpt_pre_step(RPT_TO_REPORT_FILE);
    SET(REG_DATE_KEY);
    df_walk_only(REGISTER, REG.BANK, fs_view(BANK_NAME));
    // Must come before OPEN, which prints the page header: the balance is a free field and would
    // still be blank there.
    set_begin_balance(l);
    RrFound found = find_next_entry();
    if (found == RR_CANCELLED) return rr_cancel(r);
    OPEN(r);
    while (found == RR_FOUND) {
        if (rr_print(r, l.detail)) return rr_cancel(r);
        deposits = dec_store(dec_add(deposits, REG.DEP_AMOUNT), 11, 2);
        checks = dec_store(dec_add(checks, REG.CHE_AMOUNT), 11, 2);
        found = find_next_entry();
        if (found == RR_CANCELLED) return rr_cancel(r);
    }
    rpt_set_dec(l.totals, l.deposit_total, deposits);
    rpt_set_dec(l.totals, l.check_total, checks);
    // For example, a beginning balance of 500.00 with deposits of 125.50 and checks of 80.25 gives
    // 545.25.
    rpt_set_real(l.totals, l.ending_balance,
                 dec_to_double(BEGIN_BALANCE) + dec_to_double(deposits) - dec_to_double(checks));
    if (rr_print(r, l.totals)) return rr_cancel(r);
    rr_finish(r);
}
