#include "cashflow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "chart.h"
#include "datafile.h"
#include "decimal.h"
#include "errors.h"
#include "fixstr.h"
#include "keys.h"
#include "pictures.h"
#include "records.h"
#include "report_writer.h"
#include "screen.h"

// The statement prints CATEGORY.DAT's lines in section (DEPT) then account
// order. After every line the line in the buffer (the next one or, at the
// end, the last one in that order) is compared with the group being printed:
//
//   state 0  start or end of the report: section and account groups
//   state 1  a new section: the account group and the section group change
//   state 2  a new account in the same section: only the account group
//
// Account and section lines share the page line with their amounts: the
// account start and one marker per allocation line end in a bare CR, and
// the account amount block is printed over them.

namespace {

constexpr uint8_t CASH_PAGE_LENGTH = 51;

enum CashGroupState : int { GROUP_REPORT = 0, GROUP_SECTION = 1, GROUP_ACCOUNT = 2 };

struct CashLayout {
    PrintBlock header;
    PrintBlock footer;
    PrintBlock section_line;
    PrintBlock account_start;
    RptFieldId account_name = 0;
    PrintBlock line_marker;
    PrintBlock account_amount;
    RptFieldId account_total = 0;
    RptFieldId account_percent = 0;
    // An account whose amount starts a new page: number, name, amount and
    // share on one row of their own.
    PrintBlock account_line;
    RptFieldId line_number = 0;
    RptFieldId line_name = 0;
    RptFieldId line_total = 0;
    RptFieldId line_percent = 0;
    PrintBlock section_total;
    RptFieldId section_sum = 0;
    RptFieldId section_percent = 0;
    PrintBlock excess;
    RptFieldId excess_amount = 0;
    RptFieldId excess_percent = 0;
};

void build_header(PrintBlock& b, bool consolidated) {
    rpt_block_leading(b, 1);
    rpt_text(b, rpt_row(b), 32, "CASH FLOW STATEMENT");
    rpt_bind_string(b, rpt_row(b), 24, 35, HEADING_NAME);
    if (consolidated) {
        rpt_bind_string(b, rpt_row(b, 2), 24, 35, PERIOD_TEXT);
        rpt_text(b, rpt_row(b), 1, "CONSOLIDATED");
    } else {
        rpt_bind_string(b, rpt_row(b), 24, 35, PERIOD_TEXT);
        rpt_bind_string(b, rpt_row(b, 2), 1, 20, BANK_NAME);
    }
    rpt_text(b, rpt_row(b), 62, "AMOUNT   PERCENT");
}

void build_layout(CashLayout& l, bool consolidated) {
    l.section_line.role = RPT_ROLE_SECTION;
    l.account_start.role = RPT_ROLE_GROUP;
    l.account_amount.role = RPT_ROLE_DETAIL;
    l.account_line.role = RPT_ROLE_DETAIL;
    l.section_total.role = RPT_ROLE_SUBTOTAL;
    l.excess.role = RPT_ROLE_TOTAL;
    build_header(l.header, consolidated);
    rpt_text(l.footer, rpt_row(l.footer), 1, "Note - Totals may not add due to rounding.");

    rpt_bind_string(l.section_line, rpt_row(l.section_line), 1, 10, CAT.DEPT);

    const int start = rpt_row(l.account_start, 0);
    rpt_bind_dec(l.account_start, start, 9, PIC_ACCOUNT_NUMBER, &CAT.ACCT);
    l.account_name = rpt_free(l.account_start, start, 15, 25);

    // The line marker has no row: its text is the block's closing CR alone.

    const int amount = rpt_row(l.account_amount);
    l.account_total = rpt_free(l.account_amount, amount, 60, 0, &PIC_UNSIGNED_AMOUNT);
    l.account_percent = rpt_free(l.account_amount, amount, 71, 0, &PIC_HUNDREDTHS);

    const int whole = rpt_row(l.account_line);
    l.line_number = rpt_free(l.account_line, whole, 9, 0, &PIC_ACCOUNT_NUMBER);
    l.line_name = rpt_free(l.account_line, whole, 15, 25);
    l.line_total = rpt_free(l.account_line, whole, 60, 0, &PIC_UNSIGNED_AMOUNT);
    l.line_percent = rpt_free(l.account_line, whole, 71, 0, &PIC_HUNDREDTHS);

    rpt_text(l.section_total, rpt_row(l.section_total), 60, "---------  ------");
    const int sum = rpt_row(l.section_total);
    l.section_sum = rpt_free(l.section_total, sum, 60, 0, &PIC_UNSIGNED_AMOUNT);
    l.section_percent = rpt_free(l.section_total, sum, 71, 0, &PIC_HUNDREDTHS);

    rpt_text(l.excess, rpt_row(l.excess), 60, "---------- ------");
    const int line = rpt_row(l.excess);
    rpt_text(l.excess, line, 17, "EXCESS (DEFICIT) OF INCOME OVER OUTFLOW  $");
    l.excess_amount = rpt_free(l.excess, line, 59, 0, &PIC_SIGNED_AMOUNT);
    l.excess_percent = rpt_free(l.excess, line, 70, 0, &PIC_PERCENTAGE);
    rpt_text(l.excess, line, 78, "%");
    rpt_text(l.excess, rpt_row(l.excess), 60, "========== ======");
}

struct CashRun {
    bool consolidated = false;
    CashLayout layout;
    Report report;
    Dec account_sub = dec_make(0, 2);
    Dec section_sub = dec_make(0, 2);
    char section[10] = {};
    Dec account = dec_make(0, 0);
    bool end_of_data = false;
    bool stopped = false;
    bool account_on_next_page = false;
};

bool in_scope(const CashRun& run) { return run.consolidated || str_eq(fs_view(CAT.BANK), fs_view(BANK_NAME)); }
// Each walk of the lines takes one bank's lines unless consolidated: the
// engine may pass over the other banks' unread.
void take_scope_only(const CashRun& run) {
    if (!run.consolidated) df_walk_only(CATEGORY, CAT.BANK, fs_view(BANK_NAME));
}

void walk_sections(const CashRun& run) {
    SET(CAT_DEPT_KEY);
    take_scope_only(run);
}

void walk_for_sums(const CashRun& run) {
    SET(CATEGORY);
    take_scope_only(run);
}

// A walk in section order ends with its last line in the buffer; a
// statement printed from its groups leaves the buffer as that walk would.
void end_on_last_section_line() {
    const int32_t n = RECORDS(CAT_DEPT_KEY);
    if (n > 0) GET(CAT_DEPT_KEY, n);
}

bool is_dept(const char* dept) { return str_eq(fs_view(CAT.DEPT), dept); }

void print_polled(CashRun& run, PrintBlock& b) {
    PRINT(run.report, b);
    if (rpt_reject_waiting()) run.stopped = true;
}

// Division by a zero divisor gives 0, as all arithmetic of the program does.
double share_of_income(Dec amount, double scale) {
    const double divisor = dec_to_double(CASH_DIVISOR);
    if (divisor == 0) return 0;
    return dec_to_double(amount) / divisor * scale;
}

// An account's or section's share for the hundredths picture, which shows
// no sign: its magnitude, since the amount beside it says which way it goes
// (a share below zero would otherwise fill the field with stars).
double hundredths_share(Dec amount) { return std::fabs(share_of_income(amount, 10000)); }

// One account of one section: the period's lines of the scope in it.
struct CashGroup {
    char dept[sizeof CAT.DEPT];
    Dec acct;
    int32_t recno = 0;  // one of its lines, put in the buffer as the group starts
    int64_t lines = 0;
    Dec sum = dec_make(0, 2);
};

// What one walk of the lines in record order gathers: the sums over all
// dates (the divisor and the excess) and the period's groups. The groups
// stand for the walk in section order as long as they are few (a chart of
// accounts, not the input) and the section key provably holds each of
// them; else `grouped` is false and the statement walks that key.
struct CashSums {
    Dec income = dec_make(0, 2);
    Dec outflow = dec_make(0, 2);
    std::vector<CashGroup> groups;
    std::vector<uint32_t> group_of;  // open addressing: group + 1, 0 empty
    uint32_t last_group = 0;
    bool grouped = true;
};

constexpr size_t CASH_GROUPS_MAX = 4096;

// The section key compares sections with a-z as A-Z and orders equal
// values by record number: a group is named by its key value, and the
// lines of one value must all spell their section alike, or the walk would
// print a group for each change of spelling.
void key_section(const char* dept, char* out) {
    for (size_t i = 0; i < sizeof CAT.DEPT; i++)
        out[i] = dept[i] >= 'a' && dept[i] <= 'z' ? (char)(dept[i] - 'a' + 'A') : dept[i];
}

// A group's name: its section as the key compares it, and its account.
struct GroupName {
    char section[sizeof CAT.DEPT];
    int64_t acct;
    bool operator==(const GroupName& o) const {
        return acct == o.acct && std::memcmp(section, o.section, sizeof section) == 0;
    }
};

GroupName group_name(const char* dept, int64_t acct) {
    GroupName n;
    key_section(dept, n.section);
    n.acct = acct;
    return n;
}

size_t name_hash(const GroupName& n) {
    uint64_t h = (uint64_t)n.acct * 0x9E3779B97F4A7C15ull;
    for (char c : n.section) h = (h ^ (uint8_t)c) * 0x100000001B3ull;
    return (size_t)(h ^ (h >> 29));
}

// The group of that name, its number taken when new (the caller adds it);
// the table has room for twice as many groups as a statement keeps.
uint32_t find_or_add_group(CashSums& s, const GroupName& name, bool* added) {
    constexpr size_t SLOTS = 2 * CASH_GROUPS_MAX;
    if (s.group_of.empty()) s.group_of.assign(SLOTS, 0);
    for (size_t i = name_hash(name) % SLOTS;; i = (i + 1) % SLOTS) {
        const uint32_t g = s.group_of[i];
        if (g == 0) {
            *added = true;
            s.group_of[i] = (uint32_t)s.groups.size() + 1;
            return (uint32_t)s.groups.size();
        }
        const CashGroup& have = s.groups[g - 1];
        if (group_name(have.dept, have.acct.units) == name) {
            *added = false;
            return g - 1;
        }
    }
}

bool is_group_of_buffer(const CashGroup& g) {
    return std::memcmp(g.dept, CAT.DEPT, sizeof g.dept) == 0 && dec_cmp(g.acct, CAT.ACCT) == 0;
}

void add_to_group(CashSums& s) {
    // An account number with places would not name its group by its units.
    if (CAT.ACCT.places != 0) {
        s.grouped = false;
        return;
    }
    uint32_t at = s.last_group;
    if (at >= s.groups.size() || !is_group_of_buffer(s.groups[at])) {
        bool added = false;
        at = find_or_add_group(s, group_name(CAT.DEPT, CAT.ACCT.units), &added);
        if (added) {
            if (s.groups.size() >= CASH_GROUPS_MAX) {
                s.grouped = false;
                return;
            }
            CashGroup g;
            std::memcpy(g.dept, CAT.DEPT, sizeof g.dept);
            g.acct = CAT.ACCT;
            g.recno = POINTER(CATEGORY);
            s.groups.push_back(g);
        } else if (!is_group_of_buffer(s.groups[at])) {
            s.grouped = false;
            return;
        }
        s.last_group = at;
    }
    CashGroup& g = s.groups[at];
    g.lines++;
    g.sum = dec_add(g.sum, CAT.CHE_AMOUNT);
}

bool in_period() { return PERIOD_START <= CAT.DATE && CAT.DATE <= PERIOD_END; }

// Sums exact in any order (integer cents), so the walk is in record order,
// front to back, rather than hopping through the file in section order,
// which is the slow part of a large file.
void sum_the_lines(const CashRun& run, CashSums& s) {
    walk_for_sums(run);
    for (;;) {
        NEXT(CATEGORY);
        if (err_code() != 0) break;
        if (!in_scope(run)) continue;
        if (is_dept(DEPT_INCOME))
            s.income = dec_add(s.income, CAT.CHE_AMOUNT);
        else if (is_dept(DEPT_OUTFLOW))
            s.outflow = dec_add(s.outflow, CAT.CHE_AMOUNT);
        if (s.grouped && in_period()) add_to_group(s);
    }
    s.group_of = {};
}

// Section order is the key's: the section with a-z as A-Z, then the
// account's value. Each group's value is looked up in the key, which must
// give one of its lines: a line the key holds no entry for (a blank section
// and account) would otherwise be printed where the key walk does not print
// it, so then the key is walked instead.
void order_groups(CashSums& s) {
    if (!s.grouped) return;
    std::sort(s.groups.begin(), s.groups.end(), [](const CashGroup& a, const CashGroup& b) {
        char ka[sizeof CAT.DEPT], kb[sizeof CAT.DEPT];
        key_section(a.dept, ka);
        key_section(b.dept, kb);
        const int c = std::memcmp(ka, kb, sizeof ka);
        return c != 0 ? c < 0 : dec_cmp(a.acct, b.acct) < 0;
    });
    for (const CashGroup& g : s.groups) {
        std::memcpy(CAT.DEPT, g.dept, sizeof g.dept);
        CAT.ACCT = g.acct;
        SET(CAT_DEPT_KEY, CAT_DEPT_KEY);
        NEXT(CATEGORY);
        if (err_code() != 0 || !is_group_of_buffer(g)) {
            s.grouped = false;
            return;
        }
    }
}

// The total income of the scope over all dates. The divisor keeps every
// integer digit of the sum: cutting it to the five of its stored form would
// turn the shares of a year's income above 99,999.99 into nonsense.
void compute_divisor(const CashRun& run, CashSums& s) {
    sum_the_lines(run, s);
    order_groups(s);
    CASH_DIVISOR = dec_rescale(s.income, 2);
}

// Leaves the buffer on the next line of the scope and the period; at the end
// the buffer keeps the last line read and end_of_data is set.
void find_next_line(CashRun& run) {
    for (;;) {
        NEXT(CATEGORY);
        if (err_code() != 0) {
            run.end_of_data = true;
            return;
        }
        if (in_scope(run) && in_period()) return;
    }
}

bool fits_on_page(const Report& r, int lines) {
    return !r.is_open || r.page_length == 0 || r.body_lines + lines <= r.page_length;
}

std::string account_name_of(Dec acct) {
    ACC.ACCT = acct;
    GET(ACCOUNTS, ACC_ACCT_KEY);
    if (err_code() != 0) return "";
    return fs_get(ACC.NAME);
}

void start_group(CashRun& run, int state) {
    CashLayout& l = run.layout;
    if (state == GROUP_REPORT || state == GROUP_SECTION) {
        run.section_sub = dec_make(0, 2);
        print_polled(run, l.section_line);
        if (run.stopped) return;
    }
    run.account_sub = dec_make(0, 2);
    const std::string name = account_name_of(CAT.ACCT);
    // The account start shares its line with the amount printed later. When
    // that amount breaks the page, the footer would be struck over the
    // number and name and the amount would stand alone on the new page, so
    // the whole line is printed there instead.
    run.account_on_next_page = !fits_on_page(run.report, rpt_block_lines(l.account_amount));
    if (run.account_on_next_page) {
        rpt_set_dec(l.account_line, l.line_number, CAT.ACCT);
        rpt_set_text(l.account_line, l.line_name, name);
    } else {
        rpt_set_text(l.account_start, l.account_name, name);
        print_polled(run, l.account_start);
        if (run.stopped) return;
    }
    fs_set(run.section, fs_view(CAT.DEPT));
    run.account = CAT.ACCT;
}

void end_group(CashRun& run, int state) {
    CashLayout& l = run.layout;
    const double share = hundredths_share(run.account_sub);
    if (run.account_on_next_page) {
        rpt_set_dec(l.account_line, l.line_total, run.account_sub);
        rpt_set_real(l.account_line, l.line_percent, share);
        print_polled(run, l.account_line);
    } else {
        rpt_set_dec(l.account_amount, l.account_total, run.account_sub);
        rpt_set_real(l.account_amount, l.account_percent, share);
        print_polled(run, l.account_amount);
    }
    if (run.stopped) return;
    if (state == GROUP_REPORT || state == GROUP_SECTION) {
        rpt_set_dec(l.section_total, l.section_sum, run.section_sub);
        rpt_set_real(l.section_total, l.section_percent, hundredths_share(run.section_sub));
        print_polled(run, l.section_total);
    }
}

void change_group(CashRun& run, int state) {
    end_group(run, state);
    if (!run.stopped) start_group(run, state);
}

// After each line the buffer holds the next line of the scope and the
// period in section order or, past the last, the last line of the key.
void compare_with_group(CashRun& run) {
    if (!str_eq(fs_view(CAT.DEPT), fs_view(run.section)))
        change_group(run, GROUP_SECTION);
    else if (dec_cmp(CAT.ACCT, run.account) != 0)
        change_group(run, GROUP_ACCOUNT);
}

void print_lines(CashRun& run) {
    while (!run.end_of_data) {
        print_polled(run, run.layout.line_marker);
        if (run.stopped) return;
        run.account_sub = dec_add(run.account_sub, CAT.CHE_AMOUNT);
        run.section_sub = dec_add(run.section_sub, CAT.CHE_AMOUNT);
        find_next_line(run);
        compare_with_group(run);
        if (run.stopped) return;
    }
}

// The buffer as the walk in section order has it when group i's first line
// is found, or at its end.
void take_group_line(const CashSums& s, size_t i) {
    if (i < s.groups.size())
        GET(CATEGORY, s.groups[i].recno);
    else
        end_on_last_section_line();
}

// The same blocks, in the same order, as print_lines prints.
void print_groups(CashRun& run, const CashSums& s) {
    for (size_t i = 0; i < s.groups.size(); i++) {
        const CashGroup& g = s.groups[i];
        for (int64_t n = 0; n < g.lines; n++) {
            print_polled(run, run.layout.line_marker);
            if (run.stopped) return;
        }
        run.account_sub = dec_add(run.account_sub, g.sum);
        run.section_sub = dec_add(run.section_sub, g.sum);
        take_group_line(s, i + 1);
        compare_with_group(run);
        if (run.stopped) return;
    }
}

// Returns early when REJECT_KEY stops the printing.
void print_statement(CashRun& run, const CashSums& s) {
    if (s.grouped) {
        take_group_line(s, 0);
    } else {
        walk_sections(run);
        find_next_line(run);
    }
    OPEN(run.report);

    start_group(run, GROUP_REPORT);
    if (run.stopped) return;
    if (s.grouped)
        print_groups(run, s);
    else
        print_lines(run);
    if (run.stopped) return;
    end_group(run, GROUP_REPORT);
    if (run.stopped) return;

    // The excess covers every date, like the divisor: income minus outflow
    // of the scope over the whole file. The buffer holds the key's last
    // line, where either way of printing ended.
    CashLayout& l = run.layout;
    const Dec excess = dec_sub(s.income, s.outflow);
    rpt_set_dec(l.excess, l.excess_amount, excess);
    rpt_set_real(l.excess, l.excess_percent, share_of_income(excess, 100));
    print_polled(run, l.excess);
}

void cash_statement(bool consolidated) {
    CashRun run;
    run.consolidated = consolidated;
    build_layout(run.layout, consolidated);
    run.report = rpt_direct(CASH_PAGE_LENGTH, &run.layout.header, &run.layout.footer);

    PRINT_MESS();
    SEL_CHECKS();
    CashSums sums;
    compute_divisor(run, sums);
    CLEAR(CATEGORY);
    rpt_job_begin("cashflow", consolidated ? "Consolidated Cash Flow Statement" : "Cash Flow Statement");
    rpt_pre_step(RPT_TO_PRINTER);
    print_statement(run, sums);
    // Also when stopped: the printer is released and the next statement
    // starts on a page of its own with its header.
    CLOSE(run.report);
    rpt_job_end();
}

}  // namespace

void CASH() { cash_statement(false); }
void CASH2() { cash_statement(true); }
