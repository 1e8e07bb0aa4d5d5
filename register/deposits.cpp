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

#include "dates.h"
#include "errors.h"
#include "fixstr.h"
#include "keys.h"
#include "lists.h"
#include "lists_int.h"
#include "records.h"
#include "register_int.h"
#include "regform.h"
#include "screen.h"

namespace {

// ---- form: rows 6 to 16, columns 20 to 63; black on light grey ----
constexpr int16_t FORM_COLOR = 0x70;
constexpr int16_t FORM_BRIGHT = 0x7F;
constexpr int16_t FIELD_HILITE = 0x4F;  // bright white on red
constexpr int16_t SHADOW_COLOR = 0x08;
constexpr int MAX_INCOME_ACCT = 199;

enum { F_ENTRY = 1, F_ID, F_DATE, F_PAYEE, F_AMOUNT, F_ACCT, F_WRITE, F_CONFIRM };
enum { V_MESSAGE, V_BANK, V_ACCT, V_ID, V_DATE, V_PAYEE, V_AMOUNT, V_COUNT };

struct FormItems {
    ItemList<40> l;
    int message, bank, acct, date;
};

constexpr ScrItem entry(int row, int col, FieldPic pic, int var, const char* help, int width = 0) {
    return {.kind = IT_ENTRY, .row = (uint8_t)row, .col = (uint8_t)col, .color = FORM_COLOR, .pic = pic,
            .width = (uint8_t)width, .var = (int8_t)var, .help = help, .hilite = FIELD_HILITE};
}

constexpr FormItems FORM = [] {
    FormItems r;
    auto& l = r.l;
    l.add({.kind = IT_BOX, .row = 1, .col = 2, .color = FORM_COLOR, .rows = 10, .cols = 40});
    l.add({.kind = IT_LITERAL, .row = 1, .col = 2, .opts = LO_FRAME_SINGLE, .rows = 10, .cols = 40});
    l.add({.kind = IT_LITERAL, .row = 2, .col = 43, .color = SHADOW_COLOR, .rows = 9, .cols = 2,
           .text = "\xFF\xB1\x12"});
    l.add({.kind = IT_LITERAL, .row = 11, .col = 3, .color = SHADOW_COLOR, .rows = 1, .cols = 42,
           .text = "\xFF\xB1\x2A"});
    lst_add_text(l, 2, 15, "Other Cash Form", FORM_BRIGHT);
    r.message = l.add({.kind = IT_DISPLAY, .row = 3, .col = 8, .pic = FP_TEXT, .width = 30, .var = V_MESSAGE});
    r.bank = l.add({.kind = IT_DISPLAY, .row = 4, .col = 13, .color = FORM_BRIGHT, .pic = FP_TEXT, .width = 20,
                    .var = V_BANK});
    lst_add_text(l, 5, 4, "I.D No.   :");
    lst_add_text(l, 6, 4, "Date      :");
    lst_add_text(l, 7, 4, "Recv From :");
    lst_add_text(l, 8, 4, "Amount    :");
    lst_add_text(l, 9, 4, "Account   :");
    r.acct = l.add({.kind = IT_DISPLAY, .row = 9, .col = 15, .pic = FP_ACCT_NO, .var = V_ACCT});
    lst_add_entry_point(l, 4, 33);
    l.add(entry(5, 15, FP_ID_NO, V_ID, "ID_NO"));
    r.date = l.add(entry(6, 15, FP_DATE, V_DATE, "DATE"));
    l.add(entry(7, 15, FP_TEXT, V_PAYEE, "PAY_NAME", 25));
    l.add(entry(8, 15, FP_SIGNED_AMOUNT, V_AMOUNT, "DEP_AMOU"));
    l.add({.kind = IT_ENTRY, .row = 9, .col = 15});  // account: opens the chart
    lst_add_write_and_confirm(l, 9, 18);
    return r;
}();

constexpr ScrScreen FORM_SCREEN = {.rows = 11, .cols = 44, .row = 6, .col = 20, .color = FORM_COLOR,
                                   .bg = BG_TRANSPARENT, .help = "UPD_DEPO", .items = FORM.l.items,
                                   .n_items = FORM.l.n};

// One run of the form.
struct FormRun {
    RegFormRun form;
    Dec stored_id;  // I.D. number of the edited entry as it is on disk
};

bool is_check() { return dec_cmp(REG.CHE_AMOUNT, Dec{}) > 0; }

// A check opened on this form: the notice, then the check register, which
// runs on top of this form and may change or delete the entry; the entry is
// read again afterwards. The form then shows it and writes nothing
// (ACTION 0).
void check_detour() {
    if ((ACTION != 2 && ACTION != 3) || !is_check()) return;
    if (ACTION == 3) ACTION = 0;
    const RegRecord kept = REG;
    const int32_t recno = POINTER(REGISTER);
    scr_beep();
    WARNING();
    CHECKS();
    ACTION = 0;
    GET(REGISTER, recno);
    if (err_code() != ERR_NONE) {
        // The entry went in the other register: show it as it was, and
        // leave no error for the form's own checks to trip over.
        REG = kept;
        err_clear();
    }
}

// Entry steps 4 and 5; also the restart point of multiple add.
void begin_request(FormRun& run) {
    check_detour();
    if (ACTION == 1) REG.DATE = date_today();
    reg_begin_request(run.form, run.form.last_added != 0 ? run.form.last_added : POINTER(REGISTER));
    run.stored_id = REG.ID_NO;
}

void show_loop_top() {
    lst_center_message();
    scr_display_item(FORM.message);
    scr_display_item(FORM.bank);
    scr_display_item(FORM.acct);
    fs_set(REG.BANK, fs_view(BANK_NAME));
}

RegOutcome refuse(int field) {
    lst_refuse(field);
    return {STEP_STOP};
}

// A blank deposit for an add is dated today.
void blank_deposit() {
    CLEAR(REGISTER);
    REG.DATE = date_today();
}

RegOutcome check_id(const FormRun& run) {
    if (lst_is_duplicate(REGISTER, REG_ID_NO_KEY, run.form.edited)) return refuse(F_ID);
    if (dec_is_zero(REG.ID_NO)) return refuse(F_ID);
    if (ACTION != 2) {
        REG.DATE = date_today();
        scr_display_item(FORM.date);
    }
    return {STEP_NEXT};
}

bool is_income_acct(Dec acct) {
    return dec_cmp(acct, dec_make(1, 0)) >= 0 && dec_cmp(acct, dec_make(MAX_INCOME_ACCT, 0)) <= 0;
}

// The chart as a picker, positioned at the deposit's account. Leaving it
// without a pick goes back to the amount; an expense account opens it again.
RegOutcome check_account() {
    CLEAR(ACCOUNTS);
    ACC.ACCT = REG.ACCT;
    GET(ACCOUNTS, ACC_ACCT_KEY);
    const int16_t saved_action = ACTION;
    ACTION = 4;
    CHART();
    if (ACTION != 0) {
        ACTION = saved_action;
        scr_select(F_AMOUNT);
        return {STEP_STOP};
    }
    REG.ACCT = ACC.ACCT;
    scr_display_item(FORM.acct);
    ACTION = saved_action;
    if (!is_income_acct(REG.ACCT)) return refuse(F_ACCT);
    return {STEP_NEXT};
}

// Removes the income lines filed under I.D. number `id`. The lines are
// found first and deleted after, so that the walk does not depend on a key
// sequence surviving the deletes under it. A line that cannot be deleted is
// released and the rest are still deleted.
void remove_income_lines(Dec id) {
    std::vector<int32_t> lines;
    CLEAR(CATEGORY);
    CAT.ID_NO = id;
    SET(CAT_ID_NO_KEY, CAT_ID_NO_KEY);
    for (;;) {
        NEXT(CATEGORY);
        if (err_code() != ERR_NONE || dec_cmp(CAT.ID_NO, id) != 0) break;
        if (str_eq(fs_view(CAT.DEPT), REG_DEPT_INCOME)) lines.push_back(POINTER(CATEGORY));
    }
    for (int32_t recno : lines) {
        GET(CATEGORY, recno);
        if (err_code() == ERR_NONE) DELETE(CATEGORY);
        if (err_code() != ERR_NONE) RELEASE(CATEGORY);
    }
}

// The deposit's one income line, from the register entry just written.
// replaced is the I.D. number the deposit was filed under before.
void write_income_line(Dec replaced) {
    remove_income_lines(replaced);
    if (dec_cmp(replaced, REG.ID_NO) != 0) remove_income_lines(REG.ID_NO);
    CLEAR(CATEGORY);
    CAT.ID_NO = REG.ID_NO;
    CAT.DATE = REG.DATE;
    CAT.CHE_AMOUNT = dec_store(REG.DEP_AMOUNT, 9, 2);
    CAT.ACCT = REG.ACCT;
    fs_set(CAT.DEPT, REG_DEPT_INCOME);
    fs_set(CAT.PAYEE, fs_view(REG.PAYEE));
    fs_set(CAT.BANK, fs_view(BANK_NAME));
    fs_set(CAT.TAX, "");
    ADD(CATEGORY);
    if (err_code() != ERR_NONE) lst_stop_on_error();
}

RegOutcome write_step(FormRun& run) {
    // A failed write was shown by the stop dialog; the form stays open so
    // that nothing claims success.
    if (!reg_write_entry(run.form)) return {STEP_GOTO, ACTION == 3 ? F_CONFIRM : F_ID};
    if (ACTION == 1 || ACTION == 2) write_income_line(ACTION == 2 ? run.stored_id : REG.ID_NO);
    return reg_entry_written(run.form, ACTION);
}

RegOutcome check_field(FormRun& run, int field, KeyCode key) {
    switch (field) {
    case F_ENTRY: return reg_entry_point(run.form, key, F_CONFIRM, blank_deposit);
    case F_ID: return check_id(run);
    case F_DATE:
        if (REG.DATE == 0) return refuse(F_DATE);
        return {STEP_NEXT};
    case F_PAYEE:
        if (str_trim(fs_view(REG.PAYEE)).empty()) return refuse(F_PAYEE);
        return {STEP_NEXT};
    case F_AMOUNT:
        if (dec_cmp(REG.DEP_AMOUNT, Dec{}) <= 0) return refuse(F_AMOUNT);
        return {STEP_NEXT};
    case F_ACCT: return check_account();
    case F_WRITE: return write_step(run);
    default:
        if (key == ENTER_KEY || key == CTRL_ENTER_KEY) return {STEP_GOTO, F_WRITE};
        scr_beep();
        return {STEP_GOTO, F_CONFIRM};
    }
}

// Ctrl-Enter: the checks from the current field to the end; the first
// refusal ends the walk.
RegOutcome walk_to_end(FormRun& run, int from, KeyCode key) {
    for (int f = from; f <= F_CONFIRM;) {
        const RegOutcome o = check_field(run, f, key);
        if (o.step == STEP_NEXT)
            f++;
        else if (o.step == STEP_GOTO && o.field > f)
            f = o.field;
        else
            return o;
    }
    return {STEP_STOP};
}

void edit(FormRun& run) {
    begin_request(run);
    for (;;) {
        show_loop_top();
        scr_alert();
        scr_alert(CTRL_ENTER_KEY);
        scr_alert(REJECT_KEY);
        scr_alert(COPY_KEY);
        scr_accept();
        const KeyCode key = scr_keycode();
        const int field = scr_field();
        if (reg_form_rejected(run.form, key)) return;
        if (key == (KeyCode)COPY_KEY) {
            FORM_FLAGS.BLANK_NEW = FORM_FLAGS.BLANK_NEW == 1 ? 0 : 1;
            scr_select(field);
            continue;
        }
        reg_request_message();
        RegOutcome o;
        if (key == CTRL_ENTER_KEY && field != F_ENTRY) {
            scr_update();
            o = walk_to_end(run, field, key);
        } else {
            o = check_field(run, field, key);
        }
        if (o.step == STEP_LEAVE) return;
        if (o.step == STEP_RESTART) {
            scr_select(F_ENTRY);
            begin_request(run);
        } else if (o.step == STEP_GOTO) {
            scr_select(o.field);
        }
    }
}

}  // namespace

void UPD_DEPOSITS(uint8_t command, uint8_t& mark, Dec* id_no) {
    if (command != 0) {
        reg_mark_service(command, mark);
        return;
    }
    FormRun run;
    reg_form_begin(run.form, id_no);
    const ScrVar vars[V_COUNT] = {scr_var(MESSAGE),       scr_var(BANK_NAME), scr_var(REG.ACCT, 3, 0),
                                  scr_var(REG.ID_NO, 5, 0), scr_var(REG.DATE),  scr_var(REG.PAYEE),
                                  scr_var(REG.DEP_AMOUNT, 9, 2)};
    scr_open(FORM_SCREEN, vars);
    scr_set_cursor();
    edit(run);
    reg_form_end(run.form, FORM_SCREEN);
}
