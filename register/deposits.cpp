// The deposit form ("Other Cash Form"): one deposit of the current bank
// added, changed or deleted, and the mark service of the deposit register.
//
//   field 1 (entry point) --Esc--> leave
//      | add / change                        | delete
//      v                                     v
//   2 I.D. number (unique over the register)  8 confirmation
//   3 date  4 received from  5 amount          | Enter / Ctrl-Enter
//   6 account: the chart as a picker,          |
//     income accounts (1..199) only            |
//      v                                     v
//   7 write step: the register entry, then the deposit's one income line
//      multiple add: count, next I.D. number, back to the restart point
//
// A deposit is not split: it has exactly one allocation line, department
// "INCOME", carrying its I.D. number, date, payer, amount, account and
// bank. The line is written together with the register entry, replacing
// the income line the deposit had, so that an abandoned form leaves no line
// behind and going over the account field twice does not count the deposit
// twice in the reports.
#include "register.h"

#include <iterator>
#include <vector>

#include "chart.h"
#include "dates.h"
#include "entry.h"
#include "errors.h"
#include "fixstr.h"
#include "formrun.h"
#include "keys.h"
#include "lists.h"
#include "records.h"
#include "register_int.h"
#include "regform.h"
#include "screen.h"
#include "winbuild.h"

namespace {

// ---- form: rows 6 to 16, columns 20 to 63; black on light grey ----
constexpr int16_t FORM_COLOR = 0x70;
constexpr int16_t FORM_BRIGHT = 0x7F;
constexpr int16_t FIELD_HILITE = 0x4F;  // bright white on red
constexpr int16_t SHADOW_COLOR = 0x08;

enum { F_ENTRY = 1, F_ID, F_DATE, F_PAYEE, F_AMOUNT, F_ACCT, F_WRITE, F_CONFIRM };
enum { V_MESSAGE, V_BANK, V_ACCT, V_ID, V_DATE, V_PAYEE, V_AMOUNT, V_COUNT };

struct FormItems {
    ItemList<40> l;
    int message, bank, acct, date;
};

constexpr ScrItem entry(int row, int col, const Picture* pic, int var, const char* help, int width = 0) {
    return {.kind = IT_ENTRY,
            .row = (uint8_t)row,
            .col = (uint8_t)col,
            .color = FORM_COLOR,
            .pic = pic,
            .width = (uint8_t)width,
            .var = (int8_t)var,
            .help = help,
            .hilite = FIELD_HILITE};
}

constexpr FormItems FORM = [] {
    FormItems r;
    auto& l = r.l;
    l.add({.kind = IT_BOX, .row = 1, .col = 2, .color = FORM_COLOR, .rows = 10, .cols = 40});
    l.add({.kind = IT_LITERAL, .row = 1, .col = 2, .opts = LO_FRAME_SINGLE, .rows = 10, .cols = 40});
    l.add(
        {.kind = IT_LITERAL, .row = 2, .col = 43, .color = SHADOW_COLOR, .rows = 9, .cols = 2, .text = "\xFF\xB1\x12"});
    l.add({.kind = IT_LITERAL,
           .row = 11,
           .col = 3,
           .color = SHADOW_COLOR,
           .rows = 1,
           .cols = 42,
           .text = "\xFF\xB1\x2A"});
    scr_add_text(l, 2, 15, "Other Cash Form", FORM_BRIGHT);
    r.message = l.add({.kind = IT_DISPLAY, .row = 3, .col = 8, .pic = &PIC_TEXT, .width = 30, .var = V_MESSAGE});
    r.bank = l.add(
        {.kind = IT_DISPLAY, .row = 4, .col = 13, .color = FORM_BRIGHT, .pic = &PIC_TEXT, .width = 20, .var = V_BANK});
    scr_add_text(l, 5, 4, "I.D No.   :");
    scr_add_text(l, 6, 4, "Date      :");
    scr_add_text(l, 7, 4, "Recv From :");
    scr_add_text(l, 8, 4, "Amount    :");
    scr_add_text(l, 9, 4, "Account   :");
    r.acct = l.add({.kind = IT_DISPLAY, .row = 9, .col = 15, .pic = &PIC_ACCOUNT_NUMBER, .var = V_ACCT});
    scr_add_entry_point(l, 4, 33);
    l.add(entry(5, 15, &PIC_ID_NUMBER_5, V_ID, "ID_NO"));
    r.date = l.add(entry(6, 15, &PIC_DATE, V_DATE, "DATE"));
    l.add(entry(7, 15, &PIC_TEXT, V_PAYEE, "PAY_NAME", 25));
    l.add(entry(8, 15, &PIC_SIGNED_AMOUNT, V_AMOUNT, "DEP_AMOU"));
    l.add({.kind = IT_ENTRY, .row = 9, .col = 15});  // account: opens the chart
    lst_add_write_and_confirm(l, 9, 18);
    return r;
}();

constexpr ScrScreen FORM_SCREEN = {.rows = 11,
                                   .cols = 44,
                                   .row = 6,
                                   .col = 20,
                                   .color = FORM_COLOR,
                                   .bg = BG_TRANSPARENT,
                                   .help = "UPD_DEPO",
                                   .items = FORM.l.items,
                                   .n_items = FORM.l.n};

bool is_check() { return dec_cmp(REG.CHE_AMOUNT, Dec{}) > 0; }

// A check opened on this form: the notice, then the check register, which
// runs on top of this form and may change or delete the entry. The form
// then leaves at once, as the check form does after its own detour; the
// entry is read again from its record. False after such a detour.
bool check_detour() {
    if ((ACTION != 2 && ACTION != 3) || !is_check()) return true;
    const int16_t request = ACTION;
    const RegRecord kept = REG;
    const int32_t recno = POINTER(REGISTER);
    scr_beep();
    WARNING();
    CHECKS();
    ACTION = 0;
    GET(REGISTER, recno);
    if (err_code() != ERR_NONE) {
        // The entry went in the other register: leave it as it was shown,
        // and no error behind.
        REG = kept;
        err_clear();
    } else if (request == 3) {
        // Still there after a delete request: not done here.
        ACTION = 3;
    }
    return false;
}

// Entry steps 4 and 5; also the restart point of multiple add. False when
// the form has nothing left to do.
bool begin_request(RegFormRun& run) {
    if (!check_detour()) return false;
    if (ACTION == 1) REG.DATE = date_today();
    reg_begin_request(run, run.last_added != 0 ? run.last_added : POINTER(REGISTER));
    return true;
}

void show_loop_top(void*) {
    lst_center_message();
    scr_display_item(FORM.message);
    scr_display_item(FORM.bank);
    scr_display_item(FORM.acct);
    fs_set(REG.BANK, fs_view(BANK_NAME));
}

FormOutcome refuse(int field) {
    lst_refuse(field);
    return {FORM_STOP};
}

// A blank deposit for an add is dated today.
void blank_deposit() {
    CLEAR(REGISTER);
    REG.DATE = date_today();
}

FormOutcome check_id(const RegFormRun& run) {
    if (lst_is_duplicate(REGISTER, REG_ID_NO_KEY, run.edited)) return refuse(F_ID);
    if (dec_is_zero(REG.ID_NO)) return refuse(F_ID);
    if (!reg_new_number_free(run, F_ID)) return {FORM_STOP};
    if (ACTION != 2) {
        REG.DATE = date_today();
        scr_display_item(FORM.date);
    }
    return {FORM_NEXT};
}

bool is_income_acct(Dec acct) { return acct_is_income(acct); }

// The chart as a picker, positioned at the deposit's account. Leaving it
// without a pick goes back to the amount; an expense account opens it again.
FormOutcome check_account() {
    CLEAR(ACCOUNTS);
    ACC.ACCT = REG.ACCT;
    GET(ACCOUNTS, ACC_ACCT_KEY);
    const int16_t saved_action = ACTION;
    ACTION = 4;
    CHART();
    if (ACTION != 0) {
        ACTION = saved_action;
        scr_select(F_AMOUNT);
        return {FORM_STOP};
    }
    REG.ACCT = ACC.ACCT;
    scr_display_item(FORM.acct);
    ACTION = saved_action;
    if (!is_income_acct(REG.ACCT)) return refuse(F_ACCT);
    return {FORM_NEXT};
}

// The deposit's one income line, from the register entry just written.
// replaced is the I.D. number the deposit was filed under before: its
// income lines in this bank go (a line that cannot be deleted is released
// and the rest still go).
void write_income_line(Dec replaced) {
    entry_remove_lines(replaced, fs_view(BANK_NAME), DEPT_INCOME);
    if (dec_cmp(replaced, REG.ID_NO) != 0) entry_remove_lines(REG.ID_NO, fs_view(BANK_NAME), DEPT_INCOME);
    RegRecord entry = REG;
    fs_set(entry.BANK, fs_view(BANK_NAME));
    EntryLine income{0, CatRecord{}};
    CLEAR(CATEGORY);
    income.line = CAT;
    income.line.CHE_AMOUNT = dec_store(REG.DEP_AMOUNT, 9, 2);
    income.line.ACCT = REG.ACCT;
    fs_set(income.line.DEPT, DEPT_INCOME);
    fs_set(income.line.TAX, "");
    if (entry_put_line(income, entry) != ERR_NONE) lst_stop_on_error();
}

FormOutcome write_step(RegFormRun& run) {
    if ((ACTION == 1 || ACTION == 2) && !reg_bank_chosen(F_ID)) return {FORM_STOP};
    // The entry and its income line are written as one change.
    DfGroup group;
    // A failed write was shown by the stop dialog; the form stays open so
    // that nothing claims success.
    if (!reg_write_entry(run)) return {FORM_GOTO, ACTION == 3 ? F_CONFIRM : F_ID};
    // A deposit whose number another entry shares leaves the lines of that
    // number alone: they are not told apart.
    const bool renumbered = dec_cmp(REG.ID_NO, run.stored_id) != 0;
    if (ACTION == 1 || (ACTION == 2 && !run.shared))
        write_income_line(ACTION == 2 ? run.stored_id : REG.ID_NO);
    else if (ACTION == 2 && renumbered)
        write_income_line(REG.ID_NO);
    return reg_entry_written(run, ACTION);
}

FormOutcome check_field(void* ctx, int field, KeyCode key) {
    RegFormRun& run = *static_cast<RegFormRun*>(ctx);
    switch (field) {
        case F_ENTRY:
            return reg_entry_point(run, key, F_CONFIRM, blank_deposit);
        case F_ID:
            return check_id(run);
        case F_DATE:
            if (REG.DATE == 0) return refuse(F_DATE);
            return {FORM_NEXT};
        case F_PAYEE:
            if (str_trim(fs_view(REG.PAYEE)).empty()) return refuse(F_PAYEE);
            return {FORM_NEXT};
        case F_AMOUNT:
            if (dec_cmp(REG.DEP_AMOUNT, Dec{}) <= 0) return refuse(F_AMOUNT);
            return {FORM_NEXT};
        case F_ACCT:
            return check_account();
        default:
            return write_step(run);
    }
}

bool restart(void* ctx) { return begin_request(*static_cast<RegFormRun*>(ctx)); }

// COPY_KEY is a setting, so the form is described when it opens.
FormDef form_def() {
    return {.entry = F_ENTRY,
            .write = F_WRITE,
            .confirm = F_CONFIRM,
            .check = check_field,
            .alerts = {(KeyCode)COPY_KEY},
            .loop_top = show_loop_top,
            .take_key = reg_take_copy_key,
            .request_message = reg_request_message,
            .on_abandon = reg_form_abandoned,
            .restart = restart};
}

}  // namespace

void UPD_DEPOSITS(uint8_t command, uint8_t& mark, Dec* id_no) {
    if (command != 0) {
        reg_mark_service(command, mark);
        return;
    }
    if (reg_refused_without_bank()) return;
    RegFormRun run;
    reg_form_begin(run, id_no);
    const BoundVar vars[V_COUNT] = {
        scr_var(MESSAGE),  scr_var(BANK_NAME), scr_var(REG.ACCT, 3, 0),      scr_var(REG.ID_NO, 5, 0),
        scr_var(REG.DATE), scr_var(REG.PAYEE), scr_var(REG.DEP_AMOUNT, 9, 2)};
    scr_open(FORM_SCREEN, vars);
    scr_set_cursor();
    if (begin_request(run)) lst_run_form(form_def(), &run);
    reg_form_end(run, FORM_SCREEN);
}
