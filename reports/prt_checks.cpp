// Check printing on continuous check forms.
//
// Every check is one 21-line form: 17 lines of the check block, then the
// footer pads the form to its end, so the next check starts at the top of
// the next form. Header and footer advance no line; they only return the
// carriage.
#include "checks.h"

#include <string>
#include <vector>

#include "check_layout.h"
#include "entry.h"
#include "print_settings.h"

#include "errors.h"
#include "fixstr.h"
#include "keys.h"
#include "lists.h"
#include "pictures.h"
#include "records.h"
#include "register.h"
#include "regform.h"
#include "report_writer.h"
#include "rpt_forms.h"
#include "winbuild.h"

namespace {

// ---- THOSE_CHECKS: 8 x 24, double-line frame, separators on rows 3 and 6 ----
constexpr int16_t RANGE_COLOR = 0x07;
enum { F_ENTRY_POINT = 1, F_FIRST, F_LAST, F_DONE };
enum { V_FIRST, V_LAST, V_COUNT };

constexpr ItemList<16> RANGE = [] {
    ItemList<16> l;
    scr_add_frame<24>(l, 1, 1, 8, RANGE_COLOR);
    scr_add_text(l, 3, 1, JOINED_RULE<24>.s);
    scr_add_text(l, 6, 1, JOINED_RULE<24>.s);
    scr_add_text(l, 2, 2, "     PRINT CHECKS     ");
    scr_add_text(l, 4, 2, "    First #   ");
    scr_add_text(l, 5, 2, "    last  #   ");
    scr_add_text(l, 7, 2, "  F2 Key to View List ");
    scr_add_entry_point(l, 7, 24);
    l.add({.kind = IT_ENTRY, .row = 4, .col = 15, .pic = &PIC_ID_NUMBER_5, .var = V_FIRST, .help = "START_NU"});
    l.add({.kind = IT_ENTRY, .row = 5, .col = 15, .pic = &PIC_ID_NUMBER_5, .var = V_LAST, .help = "STOP_NUM"});
    l.add({.kind = IT_ENTRY, .row = 5, .col = 20});
    return l;
}();

constexpr ScrScreen RANGE_SCREEN = {
    .rows = 8, .cols = 24, .color = RANGE_COLOR, .bg = BG_TRANSPARENT, .items = RANGE.items, .n_items = RANGE.n};

// Neither end of the range may be 0.
bool check_range_field(int field, KeyCode) {
    const Dec& v = field == F_FIRST ? FIRST_CHECK : LAST_CHECK;
    if ((field != F_FIRST && field != F_LAST) || !dec_is_zero(v)) return true;
    scr_beep();
    scr_select(field);
    return false;
}

// ---- the check form ----
// Rows of the check block and the lines each advances (the blank lines
// below a row belong to it).
struct CheckForm {
    PrintBlock check;
    PrintBlock carriage_return;  // header, footer and end block: CR, no line
    RptFieldId words = 0;
    RptFieldId field[CF_STUB_PAYEE] = {};  // each field of the check on laser stock
};

constexpr int CHECK_FORM_LINES = 21;
constexpr int WORDS_SHOWN = 70;

CheckForm make_check_form() {
    CheckForm f;
    PrintBlock& b = f.check;
    rpt_block_leading(b, 5);
    const int words = rpt_row(b, 5);
    f.words = rpt_free(b, words, 6, WORDS_SHOWN);
    f.field[CF_WORDS] = f.words;
    const int payee = rpt_row(b, 1);
    f.field[CF_PAYEE] = rpt_bind_string(b, payee, 6, 25, REG.PAYEE);
    // Five digits ending where four did, so that a four-digit number
    // prints in the same columns.
    f.field[CF_ID] = rpt_bind_dec(b, payee, 45, PIC_ID_NUMBER_5, &REG.ID_NO);
    f.field[CF_DATE] = rpt_bind_long(b, payee, 57, PIC_DATE, &REG.DATE);
    f.field[CF_AMOUNT] = rpt_bind_dec(b, payee, 72, PIC_UNSIGNED_AMOUNT, &REG.CHE_AMOUNT);
    const int street = rpt_row(b, 1);
    f.field[CF_STREET] = rpt_bind_string(b, street, 6, 25, REG.STREET);
    const int csz = rpt_row(b, 3);
    f.field[CF_CSZ] = rpt_bind_string(b, csz, 6, 25, REG.CSZ);
    const int memo = rpt_row(b, 2);
    f.field[CF_MEMO] = rpt_bind_string(b, memo, 6, 25, REG.REFERENCE);
    return f;
}

// The next check of the range in I.D. order; the words line is filled for
// every entry read, as the form shows the words of the entry it prints.
bool find_next_check(CheckForm& f) {
    for (;;) {
        if (END_OF_FILE(REGISTER)) return false;
        NEXT(REGISTER);
        if (err_code() != ERR_NONE) return false;
        rpt_set_text(f.check, f.words, CKWORDS().substr(0, WORDS_SHOWN));
        if (str_eq(fs_view(REG.BANK), fs_view(BANK_NAME)) && dec_cmp(FIRST_CHECK, REG.ID_NO) <= 0 &&
            dec_cmp(REG.ID_NO, LAST_CHECK) <= 0 && dec_cmp(REG.CHE_AMOUNT, dec_make(0, 2)) > 0)
            return true;
    }
}

// The stub's allocation lines of the check in the buffer: account name
// and amount, as the check distribution names them. More lines than the
// stub's room: the last row of the room says how many more there are and
// what they come to, so the stub always adds up to the check.
std::vector<std::string> stub_lines(int room) {
    std::vector<std::string> lines;
    const RegRecord keep = REG;
    const std::vector<EntryLine> entry = entry_lines(REG.ID_NO, fs_view(REG.BANK));
    const size_t shown = room > 0 && entry.size() > (size_t)room ? (size_t)room - 1 : entry.size();
    Dec rest = dec_make(0, 2);
    for (size_t i = 0; i < entry.size(); i++) {
        const EntryLine& l = entry[i];
        if (i >= shown) {
            rest = dec_add(rest, l.line.CHE_AMOUNT);
            continue;
        }
        CLEAR(ACCOUNTS);
        ACC.ACCT = l.line.ACCT;
        GET(ACCOUNTS, ACC_ACCT_KEY);
        std::string name = err_code() == 0 ? fs_get(ACC.NAME) : "";
        lines.push_back(pic_format_dec(PIC_ACCOUNT_NUMBER, l.line.ACCT) + "  " + str_pad(name, 25) + "  " +
                        pic_format_dec(PIC_UNSIGNED_AMOUNT, l.line.CHE_AMOUNT));
    }
    if (shown < entry.size()) {
        const std::string amount = pic_format_dec(PIC_UNSIGNED_AMOUNT, rest);
        const size_t before = pic_format_dec(PIC_ACCOUNT_NUMBER, dec_make(0, 0)).size() + 2 + 25 + 2;
        lines.push_back(str_pad("... " + std::to_string(entry.size() - shown) + " more lines", before) + amount);
    }
    err_clear();
    REG = keep;
    return lines;
}

CheckPrint check_print(CheckForm& f, CheckStock stock) {
    rpt_refresh(f.check);
    CheckPrint c;
    for (int i = CF_WORDS; i < CF_STUB_PAYEE; i++) c.field[i] = rpt_field_text(f.check, f.field[i]);
    c.lines = stub_lines(check_stub_room(stock));
    return c;
}

// The checks of the range laid out on laser check stock: one PDF for the
// run, delivered as the job. A run stopped with REJECT_KEY prints nothing.
void print_checks_on_stock(CheckStock stock) {
    CheckForm f = make_check_form();
    std::vector<CheckPrint> checks;
    SET(REG_ID_NO_KEY);
    for (bool found = find_next_check(f); found; found = find_next_check(f)) {
        checks.push_back(check_print(f, stock));
        if (rpt_reject_waiting()) return;
    }
    if (checks.empty()) return;
    std::string pdf;
    if (PDF_RENDER_CHECKS(checks, stock, print_offsets_for(rpt_printer_dest()), &pdf) != 0) {
        rpt_print_failed("The checks PDF could not be made");
        return;
    }
    rpt_printer_send_pdf(pdf);
}

// The checks of the range on continuous forms, after the CR that starts
// the printer at the beginning of a line.
void print_checks() {
    if (print_check_stock() != STOCK_CONTINUOUS) return print_checks_on_stock(print_check_stock());
    rpt_pre_step(RPT_TO_PRINTER);
    CheckForm f = make_check_form();
    Report r = rpt_direct(CHECK_FORM_LINES, &f.carriage_return, &f.carriage_return);
    SET(REG_ID_NO_KEY);
    bool found = find_next_check(f);
    OPEN(r);
    while (found) {
        PRINT(r, f.check);
        // A stopped run still ends its form, so that the next run starts
        // on a fresh form.
        if (rpt_reject_waiting()) {
            CLOSE(r);
            return;
        }
        found = find_next_check(f);
    }
    PRINT(r, f.carriage_return);
    rpt_reject_waiting();  // keys typed meanwhile are read; the report ends either way
    CLOSE(r);
}

}  // namespace

void THOSE_CHECKS() {
    const BoundVar vars[V_COUNT] = {scr_var(FIRST_CHECK, 5, 0), scr_var(LAST_CHECK, 5, 0)};
    scr_open(RANGE_SCREEN, vars);
    scr_set_cursor();
    scr_display();
    const SmallForm form = {
        .completion = F_DONE, .check = check_range_field, .extra_key = F2_KEY, .on_extra = LOOK_THEMUP};
    KeyCode ending = 0;
    rpt_run_form(form, &ending);
    scr_close(RANGE_SCREEN);
}

// Whether the range holds a check to print; the REGISTER buffer is left
// cleared.
static bool any_check_in_range() {
    CheckForm f = make_check_form();
    SET(REG_ID_NO_KEY);
    const bool found = find_next_check(f);
    CLEAR(REGISTER);
    return found;
}

void PRT_MYCHECKS() {
    PRINT_MESS();
    GET(CONTROL, 1);
    err_clear();
    PRINT_MESS();
    THOSE_CHECKS();

    CLEAR(REGISTER);
    // Said alike for every printer and stock, before anything reaches one.
    if (!any_check_in_range()) {
        rpt_print_failed("No checks in range");
        return;
    }
    rpt_job_begin("checks", "Checks");
    print_checks();
    rpt_job_end();
}
