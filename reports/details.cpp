// DEPOSIT_DETA, CHECK_DETAIL and DISTRIBUTION: the period's deposits, and
// its expense allocation lines grouped by check or by account.
#include "register_reports.h"

#include "chart.h"
#include "datafile.h"
#include "errors.h"
#include "fixstr.h"
#include "records.h"
#include "register_reports_int.h"

namespace {

// Builds three routed reports by walking a file in key order and printing one detail row per
// selected record. A layout is built once per run, its bound fields pointing into the global
// record buffers, so a row must be printed before the next read replaces its values. Deposits run
// through a plain loop with one total. The two check reports share one loop, driven by a layout
// that names the sort key, the group field and the blocks. A cancel at a read or a print leaves
// through rr_cancel, and a completed run ends in rr_finish.
constexpr uint8_t DEPOSIT_PAGE_LENGTH = 49;
constexpr uint8_t CHECK_DETAIL_PAGE_LENGTH = 48;
constexpr uint8_t DISTRIBUTION_PAGE_LENGTH = 50;

// Both ends count: with PERIOD_START equal to PERIOD_END, entries of that single day are selected.
bool in_period(int32_t date) { return date >= PERIOD_START && date <= PERIOD_END; }

// ---------------------------------------------------------------- deposits

struct DepositLayout {
    PrintBlock header, detail, total, footer;
    // Handle of a free field in the total block. Unlike the bound detail fields it has no variable
    // behind it, so the sum must be set before the block is printed.
    RptFieldId total_amount = 0;
};

void build_deposit_layout(DepositLayout& l) {
    l.detail.role = RPT_ROLE_DETAIL;
    l.total.role = RPT_ROLE_TOTAL;
    rr_heading(l.header, "DEPOSIT DETAILS", 34, 24, 2);
    rpt_text(l.header, rpt_row(l.header, 2), 2,
             "I.D.       Date                Reference              Account     Amount");

    const int row = rpt_row(l.detail);
    // Bound by address: the loop sets no detail field itself, it only moves REG to the next entry.
    rpt_bind_dec(l.detail, row, 1, PIC_ID_NUMBER_SPILL, &REG.ID_NO);
    rpt_bind_long(l.detail, row, 12, PIC_DATE, &REG.DATE);
    rpt_bind_string(l.detail, row, 27, 25, REG.PAYEE);
    rpt_bind_dec(l.detail, row, 58, PIC_ACCOUNT_NUMBER, &REG.ACCT);
    rpt_bind_dec(l.detail, row, 66, PIC_SIGNED_AMOUNT, &REG.DEP_AMOUNT);

    rpt_block_leading(l.total, 1);
    const int total = rpt_row(l.total);
    rpt_text(l.total, total, 47, "TOTAL DEPOSITS   $");
    l.total_amount = rpt_free(l.total, total, 66, 0, &PIC_SIGNED_AMOUNT);

    rr_form_feed_row(l.footer, 1);
}

bool is_selected_deposit() {
    // An entry with a zero deposit amount is passed over. The test is for zero, not for sign, so a
    // negative deposit is listed and lowers the total.
    return fs_view(REG.BANK) == fs_view(BANK_NAME) && !dec_is_zero(REG.DEP_AMOUNT) && in_period(REG.DATE);
}

RrFound find_next_deposit() {
    for (;;) {
        if (END_OF_FILE(REGISTER)) return RR_END;
        NEXT(REGISTER);
        // A failed read ends the walk like the end of the file: the report is completed with what
        // was found so far, not cancelled.
        if (err_code() != 0) return RR_END;
        if (rpt_poll_after_read()) return RR_CANCELLED;
        if (is_selected_deposit()) return RR_FOUND;
    }
}

// ---------------------------------------------------------------- allocation lines

// What tells the two check reports apart: the key they read the lines in,
// the field that groups them and the blocks they print.
struct CheckLayout {
    // Must be set by a build function before the run, which dereferences it without a test.
    const Key* order = nullptr;
    // Points into the live CAT buffer, so its value changes with each line read; the group being
    // printed keeps its own copy in Group.
    Dec* group_field = nullptr;  // CAT.ID_NO or CAT.ACCT
    uint8_t page_length = 0;
    bool headed_groups = false;  // distribution: a heading with the account name
    PrintBlock header, group_start, detail, sub_total, total, footer;
    RptFieldId date = 0, payee = 0, memo = 0, account_name = 0, sub_amount = 0, total_amount = 0;
};

void set_check_roles(CheckLayout& l) {
    l.group_start.role = RPT_ROLE_GROUP;
    l.detail.role = RPT_ROLE_DETAIL;
    l.sub_total.role = RPT_ROLE_SUBTOTAL;
    l.total.role = RPT_ROLE_TOTAL;
}

void build_check_detail_layout(CheckLayout& l) {
    set_check_roles(l);
    l.order = &CAT_ID_NO_KEY;
    l.group_field = &CAT.ID_NO;
    l.page_length = CHECK_DETAIL_PAGE_LENGTH;
    rr_heading(l.header, "CHECK DETAILS", 35, 24, 2);
    rpt_text(l.header, rpt_row(l.header, 2), 1,
             "I.D.    Date            Payeee                     Memo            Acct  Amount");

    // The group start is a lone CR.

    const int row = rpt_row(l.detail);
    rpt_bind_dec(l.detail, row, 1, PIC_ID_NUMBER_SPILL, &CAT.ID_NO);
    // Date, payee and memo are free fields because they come from a REGISTER lookup made for each
    // line, while the number, account and amount are bound to the allocation line itself.
    l.date = rpt_free(l.detail, row, 6, 0, &PIC_DATE);
    l.payee = rpt_free(l.detail, row, 15, 25);
    l.memo = rpt_free(l.detail, row, 41, 25);
    rpt_bind_dec(l.detail, row, 67, PIC_ACCOUNT_NUMBER, &CAT.ACCT);
    rpt_bind_dec(l.detail, row, 71, PIC_SIGNED_AMOUNT, &CAT.CHE_AMOUNT);

    const int sub = rpt_row(l.sub_total);
    rpt_text(l.sub_total, sub, 70, "*");
    l.sub_amount = rpt_free(l.sub_total, sub, 72, 0, &PIC_UNSIGNED_AMOUNT);

    rpt_block_leading(l.total, 1);
    const int total = rpt_row(l.total);
    rpt_text(l.total, total, 56, "TOTAL CHECKS  $");
    l.total_amount = rpt_free(l.total, total, 72, 0, &PIC_UNSIGNED_AMOUNT);

    rr_blank_row(l.footer, 1);
    rr_page_row(l.footer, 37, 42, 1);
    rr_trailing_form_feed(l.footer);
}

void build_distribution_layout(CheckLayout& l) {
    set_check_roles(l);
    l.order = &CAT_ACCT_KEY;
    l.group_field = &CAT.ACCT;
    l.page_length = DISTRIBUTION_PAGE_LENGTH;
    l.headed_groups = true;
    rr_heading(l.header, "CHECK DISTRIBUTION", 33, 24, 3);

    const int head = rpt_row(l.group_start);
    rpt_bind_dec(l.group_start, head, 1, PIC_ACCOUNT_NUMBER, &CAT.ACCT);
    // Filled by start_group, and only because headed_groups is set; the account number beside it
    // is bound and needs no step.
    l.account_name = rpt_free(l.group_start, head, 7, 25);

    const int row = rpt_row(l.detail);
    rpt_bind_dec(l.detail, row, 1, PIC_ID_NUMBER_SPILL, &CAT.ID_NO);
    l.date = rpt_free(l.detail, row, 7, 0, &PIC_DATE);
    l.payee = rpt_free(l.detail, row, 18, 25);
    l.memo = rpt_free(l.detail, row, 45, 25);
    rpt_bind_dec(l.detail, row, 71, PIC_SIGNED_AMOUNT, &CAT.CHE_AMOUNT);

    const int sub = rpt_row(l.sub_total);
    rpt_text(l.sub_total, sub, 69, "*");
    l.sub_amount = rpt_free(l.sub_total, sub, 71, 0, &PIC_SIGNED_AMOUNT);

    rpt_block_leading(l.total, 1);
    const int total = rpt_row(l.total);
    rpt_text(l.total, total, 53, "TOTAL CHECKS    $");
    l.total_amount = rpt_free(l.total, total, 71, 0, &PIC_SIGNED_AMOUNT);

    rr_form_feed_row(l.footer, 1);
}

bool is_selected_line() {
    // The account must be an expense account, so income lines under the same key are skipped. No
    // test is made on the amount.
    return fs_view(CAT.BANK) == fs_view(BANK_NAME) && in_period(CAT.DATE) && acct_is_expense(CAT.ACCT);
}

// The check's date, payee and memo from its register entry; blank when
// the entry is gone.
void take_check_entry(CheckLayout& l) {
    CLEAR(REGISTER);
    REG.ID_NO = CAT.ID_NO;
    GET(REGISTER, REG_ID_NO_KEY);
    // Without this clear, a line whose register entry can't be read would not be sure to print
    // blank date, payee and memo.
    if (err_code() != 0) CLEAR(REGISTER);
    rpt_set_long(l.detail, l.date, REG.DATE);
    rpt_set_text(l.detail, l.payee, fs_view(REG.PAYEE));
    rpt_set_text(l.detail, l.memo, fs_view(REG.REFERENCE));
}

RrFound find_next_line(CheckLayout& l) {
    for (;;) {
        if (END_OF_FILE(CATEGORY)) return RR_END;
        NEXT(CATEGORY);
        if (err_code() != 0) return RR_END;
        if (rpt_poll_after_read()) return RR_CANCELLED;
        if (is_selected_line()) break;
    }
    // Done only for a selected line, so passed-over lines cost no register lookup. It overwrites
    // REG, while the walk itself goes on in CATEGORY.
    take_check_entry(l);
    return RR_FOUND;
}

// The chart's name of the account in the allocation buffer, blank when the
// chart has none.
void take_account_name(CheckLayout& l) {
    CLEAR(ACCOUNTS);
    ACC.ACCT = CAT.ACCT;
    GET(ACCOUNTS, ACC_ACCT_KEY);
    if (err_code() != 0) CLEAR(ACCOUNTS);
    rpt_set_text(l.group_start, l.account_name, fs_view(ACC.NAME));
}

// The group being printed.
struct Group {
    // Copy of the group field taken when the group starts, to compare with the buffer after the
    // next read.
    Dec key;
    Dec sub_total = dec_make(0, 2);
};

// Starts the group of the line in the buffer; true when cancelled.
bool start_group(Report& r, CheckLayout& l, Group& g) {
    g.sub_total = dec_make(0, 2);
    // The name has to be looked up before the block is printed, from the line that opens the
    // group.
    if (l.headed_groups) take_account_name(l);
    if (rr_print(r, l.group_start)) return true;
    g.key = *l.group_field;
    return false;
}

bool end_group(Report& r, CheckLayout& l, const Group& g) {
    // The sum comes from Group, not from the buffer, which by now may already hold a line of the
    // next group.
    rpt_set_dec(l.sub_total, l.sub_amount, g.sub_total);
    return rr_print(r, l.sub_total);
}

Dec add_amount(Dec total, Dec amount) { return dec_store(dec_add(total, amount), 11, 2); }

// The loop both check reports share: lines in the layout's key order, a
// group closed whenever the buffer's group key changes.
void run_check_report(CheckLayout& l) {
    PRINT_MESS();
    GET(CONTROL, 1);
    SEL_CHECKS();
    Report r = rpt_routed(l.page_length, &l.header, &l.footer);
    rpt_building_open();
    CLEAR(CATEGORY);
    Dec total = dec_make(0, 2);
    rpt_pre_step(RPT_TO_REPORT_FILE);
    SET(*l.order);
    df_walk_only(CATEGORY, CAT.BANK, fs_view(BANK_NAME));
    // The first line is read before the report is opened, since the first group start prints from
    // it. When nothing is selected, a group start, a sub-total and a total of 0.00 are still
    // printed.
    RrFound found = find_next_line(l);
    if (found == RR_CANCELLED) return rr_cancel(r);
    OPEN(r);
    Group g;
    if (start_group(r, l, g)) return rr_cancel(r);
    while (found == RR_FOUND) {
        if (rr_print(r, l.detail)) return rr_cancel(r);
        // Add before the next read, which replaces CAT.CHE_AMOUNT. Lines of 5.00 and 7.00 for one
        // account and 3.00 for the next give sub-totals of 12.00 and 3.00 and a total of 15.00.
        g.sub_total = add_amount(g.sub_total, CAT.CHE_AMOUNT);
        total = add_amount(total, CAT.CHE_AMOUNT);
        found = find_next_line(l);
        if (found == RR_CANCELLED) return rr_cancel(r);
        if (dec_cmp(*l.group_field, g.key) != 0) {
            // The old group must close first, because start_group resets the sub-total and key. A
            // cancel in end_group skips the new start.
            if (end_group(r, l, g) || start_group(r, l, g)) return rr_cancel(r);
        }
    }
    if (end_group(r, l, g)) return rr_cancel(r);
    rpt_set_dec(l.total, l.total_amount, total);
    if (rr_print(r, l.total)) return rr_cancel(r);
    rr_finish(r);
}

}  // namespace

void DEPOSIT_DETA() {
    rpt_job_name("deposits", "Deposit Details");
    PRINT_MESS();
    GET(CONTROL, 1);
    SEL_CHECKS();
    DepositLayout l;
    build_deposit_layout(l);
    Report r = rpt_routed(DEPOSIT_PAGE_LENGTH, &l.header, &l.footer);
    rpt_building_open();
    CLEAR(REGISTER);
    Dec total = dec_make(0, 2);
    rpt_pre_step(RPT_TO_REPORT_FILE);
    SET(REG_DATE_KEY);
    df_walk_only(REGISTER, REG.BANK, fs_view(BANK_NAME));
    RrFound found = find_next_deposit();
    if (found == RR_CANCELLED) return rr_cancel(r);
    OPEN(r);
    while (found == RR_FOUND) {
        if (rr_print(r, l.detail)) return rr_cancel(r);
        // The amount is taken while the printed entry is still in REG; the search below moves the
        // buffer on.
        total = add_amount(total, REG.DEP_AMOUNT);
        found = find_next_deposit();
        if (found == RR_CANCELLED) return rr_cancel(r);
    }
    rpt_set_dec(l.total, l.total_amount, total);
    if (rr_print(r, l.total)) return rr_cancel(r);
    rr_finish(r);
}

void CHECK_DETAIL() {
    rpt_job_name("check-details", "Check Details");
    CheckLayout l;
    // The builder supplies everything the shared loop needs: order, group field, page length and
    // blocks. The layout outlives the run, as the report holds pointers to its header and footer.
    build_check_detail_layout(l);
    run_check_report(l);
}

void DISTRIBUTION() {
    rpt_job_name("distribution", "Check Distribution");
    CheckLayout l;
    build_distribution_layout(l);
    run_check_report(l);
}
