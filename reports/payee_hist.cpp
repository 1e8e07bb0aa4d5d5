// Payee history and tax information: two routed reports of groups, each
// group opened by its key's heading and closed by its sub-total.
//
// The group key is compared after every search with the record then in
// the buffer, which at the end of the file is the last record read even
// when it was not selected: entries read after the last selected one can
// open a last group with a sub-total of 0.00, as in the other group
// reports.
#include "checks.h"

#include "errors.h"
#include "fixstr.h"
#include "pictures.h"
#include "records.h"
#include "report_writer.h"

namespace {

// ---- shared steps of a routed group report ----

// The report being built; cancelled once the user pressed Esc.
struct Run {
    Report report;
    bool cancelled = false;
};

// After a block: Esc or REJECT_KEY cancels.
bool print_and_check(Run& run, PrintBlock& b) {
    PRINT(run.report, b);
    if (rpt_poll_after_block()) run.cancelled = true;
    return !run.cancelled;
}

// Cancel: the report is closed (its last footer is still written) and
// not routed.
void cancel(Run& run) {
    CLOSE(run.report);
    rpt_building_close();
}

void finish(Run& run) {
    CLOSE(run.report);
    rpt_building_close();
    ROUTE_FILE(fs_view(REPORT_DEVICE));
}

bool in_period(int32_t date) { return PERIOD_START <= date && date <= PERIOD_END; }

Dec add_cents(Dec a, Dec b) { return dec_store(dec_add(a, b), 11, 2); }

// The page footer of both reports: the page number.
PrintBlock page_footer() {
    PrintBlock b;
    rpt_bind_short(b, rpt_row(b, 1), 40, PIC_ACCOUNT_NUMBER, &PAGE_NO);
    return b;
}

// ---- PAYEE HISTORY ----

constexpr int HIST_PAGE_LENGTH = 51;

struct HistBlocks {
    PrintBlock header, heading, detail, subtotal, total, footer;
    RptFieldId subtotal_field = 0, total_field = 0;
};

HistBlocks make_hist_blocks() {
    HistBlocks h;
    h.heading.role = RPT_ROLE_GROUP;
    h.detail.role = RPT_ROLE_DETAIL;
    h.subtotal.role = RPT_ROLE_SUBTOTAL;
    h.total.role = RPT_ROLE_TOTAL;
    rpt_block_leading(h.header, 1);
    rpt_text(h.header, rpt_row(h.header, 1), 35, "PAYEE HISTORY");
    rpt_bind_string(h.header, rpt_row(h.header, 1), 24, 35, HEADING_NAME);
    rpt_bind_string(h.header, rpt_row(h.header, 1), 24, 35, PERIOD_TEXT);
    rpt_bind_string(h.header, rpt_row(h.header, 3), 1, 20, BANK_NAME);

    const int heading = rpt_row(h.heading, 1);
    rpt_bind_string(h.heading, heading, 1, 25, REG.PAYEE);
    rpt_text(h.heading, heading, 26, ":");

    const int detail = rpt_row(h.detail, 1);
    rpt_bind_dec(h.detail, detail, 1, PIC_ID_NUMBER_SPILL, &REG.ID_NO);
    rpt_bind_long(h.detail, detail, 12, PIC_DATE, &REG.DATE);
    rpt_bind_string(h.detail, detail, 27, 25, REG.REFERENCE);
    rpt_bind_dec(h.detail, detail, 59, PIC_UNSIGNED_AMOUNT, &REG.CHE_AMOUNT);

    const int sub = rpt_row(h.subtotal, 1);
    rpt_text(h.subtotal, sub, 57, "*");
    h.subtotal_field = rpt_free(h.subtotal, sub, 59, 0, &PIC_UNSIGNED_AMOUNT);

    rpt_text(h.total, rpt_row(h.total, 1), 59, "---------");
    const int total = rpt_row(h.total, 1);
    rpt_text(h.total, total, 36, "TOTAL CHECKS");
    h.total_field = rpt_free(h.total, total, 59, 0, &PIC_UNSIGNED_AMOUNT);
    rpt_text(h.total, rpt_row(h.total, 1), 59, "=========");

    h.footer = page_footer();
    return h;
}

// The next check of the current bank in the period, in payee order.
// False at the end of the file, or when the user cancelled.
bool find_next_payment(Run& run) {
    for (;;) {
        if (END_OF_FILE(REGISTER)) return false;
        NEXT(REGISTER);
        if (err_code() != ERR_NONE) return false;
        if (rpt_poll_after_read()) {
            run.cancelled = true;
            return false;
        }
        if (str_eq(fs_view(REG.BANK), fs_view(BANK_NAME)) && in_period(REG.DATE) &&
            dec_cmp(REG.CHE_AMOUNT, dec_make(0, 2)) > 0)
            return true;
    }
}

}  // namespace

void PAY_HIST() {
    rpt_job_name("payees", "Payee History");
    PRINT_MESS();
    SEL_CHECKS();
    rpt_building_open();
    CLEAR(REGISTER);
    Dec total = dec_make(0, 2);
    rpt_pre_step(RPT_TO_REPORT_FILE, 1);

    HistBlocks h = make_hist_blocks();
    Run run{rpt_routed(HIST_PAGE_LENGTH, &h.header, &h.footer)};
    SET(REG_PAYEE_KEY);
    df_walk_only(REGISTER, REG.BANK, fs_view(BANK_NAME));
    bool found = find_next_payment(run);
    if (run.cancelled) return cancel(run);
    OPEN(run.report);

    Dec subtotal = dec_make(0, 2);
    char group_payee[sizeof REG.PAYEE];
    auto start_group = [&] {
        subtotal = dec_make(0, 2);
        fs_set(group_payee, fs_view(REG.PAYEE));
        return print_and_check(run, h.heading);
    };
    auto end_group = [&] {
        rpt_set_dec(h.subtotal, h.subtotal_field, subtotal);
        return print_and_check(run, h.subtotal);
    };

    if (!start_group()) return cancel(run);
    while (found) {
        if (!print_and_check(run, h.detail)) return cancel(run);
        subtotal = add_cents(subtotal, REG.CHE_AMOUNT);
        total = add_cents(total, REG.CHE_AMOUNT);
        found = find_next_payment(run);
        if (run.cancelled) return cancel(run);
        // Letter case counts here, although the key order ignores it.
        if (fs_view(REG.PAYEE) != fs_view(group_payee)) {
            if (!end_group() || !start_group()) return cancel(run);
        }
    }
    if (!end_group()) return cancel(run);
    rpt_set_dec(h.total, h.total_field, total);
    if (!print_and_check(run, h.total)) return cancel(run);
    finish(run);
}

namespace {

// ---- TAX RETURN INFORMATION ----

constexpr int TAX_PAGE_LENGTH = 52;

struct TaxBlocks {
    PrintBlock header, heading, detail, subtotal, closing, footer;
    RptFieldId name_field = 0, memo_field = 0, subtotal_field = 0;
};

TaxBlocks make_tax_blocks() {
    TaxBlocks t;
    t.heading.role = RPT_ROLE_GROUP;
    t.detail.role = RPT_ROLE_DETAIL;
    t.subtotal.role = RPT_ROLE_SUBTOTAL;
    rpt_block_leading(t.header, 1);
    rpt_text(t.header, rpt_row(t.header, 1), 30, "TAX RETURN INFORMATION");
    rpt_bind_string(t.header, rpt_row(t.header, 1), 24, 35, HEADING_NAME);
    rpt_bind_string(t.header, rpt_row(t.header, 3), 24, 35, PERIOD_TEXT);

    const int heading = rpt_row(t.heading, 1);
    rpt_bind_dec(t.heading, heading, 1, PIC_ACCOUNT_NUMBER, &CAT.ACCT);
    t.name_field = rpt_free(t.heading, heading, 6, 25);

    const int detail = rpt_row(t.detail, 1);
    rpt_bind_dec(t.detail, detail, 1, PIC_ID_NUMBER_SPILL, &CAT.ID_NO);
    rpt_bind_long(t.detail, detail, 7, PIC_DATE, &CAT.DATE);
    rpt_bind_string(t.detail, detail, 17, 25, CAT.PAYEE);
    t.memo_field = rpt_free(t.detail, detail, 44, 25);
    rpt_bind_dec(t.detail, detail, 70, PIC_SIGNED_AMOUNT, &CAT.CHE_AMOUNT);

    const int sub = rpt_row(t.subtotal, 1);
    rpt_text(t.subtotal, sub, 70, "*");
    t.subtotal_field = rpt_free(t.subtotal, sub, 71, 0, &PIC_UNSIGNED_AMOUNT);

    t.footer = page_footer();
    return t;
}

// The name of the account of the line in the buffer; blank when the chart
// no longer has it.
std::string account_name() {
    ACC.ACCT = CAT.ACCT;
    GET(ACCOUNTS, ACC_ACCT_KEY);
    if (err_code() != ERR_NONE) {
        err_clear();
        return "";
    }
    return std::string(fs_view(ACC.NAME));
}

// The memo of the check the line belongs to; blank when it was deleted.
std::string memo_of_line() {
    REG.ID_NO = CAT.ID_NO;
    GET(REGISTER, REG_ID_NO_KEY);
    if (err_code() != ERR_NONE) {
        err_clear();
        CLEAR(REGISTER);
    }
    return std::string(fs_view(REG.REFERENCE));
}

// The next tax item of the period (any bank), in account order.
bool find_next_tax_item(Run& run, TaxBlocks& t) {
    for (;;) {
        if (END_OF_FILE(CATEGORY)) return false;
        NEXT(CATEGORY);
        if (err_code() != ERR_NONE) return false;
        if (rpt_poll_after_read()) {
            run.cancelled = true;
            return false;
        }
        if (in_period(CAT.DATE) && CAT.TAX[0] == 'T') {
            rpt_set_text(t.detail, t.memo_field, memo_of_line());
            return true;
        }
    }
}

}  // namespace

void TAX() {
    rpt_job_name("tax", "Tax Information");
    PRINT_MESS();
    SEL_CHECKS();
    rpt_building_open();
    CLEAR(CATEGORY);
    rpt_pre_step(RPT_TO_REPORT_FILE, 1);

    TaxBlocks t = make_tax_blocks();
    Run run{rpt_routed(TAX_PAGE_LENGTH, &t.header, &t.footer)};
    SET(CAT_ACCT_KEY2);
    bool found = find_next_tax_item(run, t);
    if (run.cancelled) return cancel(run);
    OPEN(run.report);

    Dec subtotal = dec_make(0, 2);
    Dec group_acct = dec_make(0, 0);
    auto start_group = [&] {
        subtotal = dec_make(0, 2);
        rpt_set_text(t.heading, t.name_field, account_name());
        group_acct = CAT.ACCT;
        return print_and_check(run, t.heading);
    };
    auto end_group = [&] {
        rpt_set_dec(t.subtotal, t.subtotal_field, subtotal);
        return print_and_check(run, t.subtotal);
    };

    if (!start_group()) return cancel(run);
    while (found) {
        if (!print_and_check(run, t.detail)) return cancel(run);
        subtotal = add_cents(subtotal, CAT.CHE_AMOUNT);
        found = find_next_tax_item(run, t);
        if (run.cancelled) return cancel(run);
        if (dec_cmp(CAT.ACCT, group_acct) != 0) {
            if (!end_group() || !start_group()) return cancel(run);
        }
    }
    if (!end_group()) return cancel(run);
    if (!print_and_check(run, t.closing)) return cancel(run);
    finish(run);
}
