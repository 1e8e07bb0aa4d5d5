// The check form, its mark service, the deletion of a check's allocation
// lines and the "Wrong Edit Mode" notice.
//
// Fields of the form, in the order the accept walks them:
//
//   1 entry point --Esc--> read back, leave
//     | add/change               | delete
//     v                          v
//   2 I.D. (duplicate test, date reset when adding)   9 confirmation
//   3 date (allocation window: the amount)              | Enter/Ctrl-Enter
//   4 payee, 5 street, 6 city-state-zip (F2: payees)    |
//   7 memo                                              |
//   8 write step: ADD / PUT / DELETE + lines  <---------+
//     | multiple add: count, next I.D., restart on field 1
//     v
//   leave with ACTION 0
//
// The fields edit the REG buffer directly, so a field completed is already
// in the buffer; what an alerted key left on screen comes in by scr_update.
#include "register.h"

#include <iterator>
#include <vector>

#include "entry.h"
#include "errors.h"
#include "fixstr.h"
#include "formrun.h"
#include "keys.h"
#include "lists.h"
#include "dates.h"
#include "register_int.h"
#include "regform.h"
#include "stop.h"
#include "winbuild.h"

namespace {

// ---- the form: a transparent full screen, so that the register browse
// stays visible around the 12 x 57 window at row 8, column 11 ----
constexpr int16_t FORM_COLOR = 0x70;
constexpr int16_t FORM_BRIGHT = 0x7F;
constexpr int16_t FIELD_HILITE = 0x4F;
constexpr int16_t SHADOW_COLOR = 0x08;

enum Field {
    F_ENTRY = 1,
    F_ID,
    F_DATE,
    F_PAYEE,
    F_STREET,
    F_CSZ,
    F_MEMO,
    F_WRITE,
    F_CONFIRM,
};
enum { V_MESSAGE, V_BANK, V_ID, V_DATE, V_AMOUNT, V_PAYEE, V_STREET, V_CSZ, V_MEMO, V_COUNT };

constexpr char SHADOW_SIDE[] = "\xFF\xB1\x16";    // 2 x 11 cells
constexpr char SHADOW_BOTTOM[] = "\xFF\xB1\x38";  // 56 cells
constexpr char PAYEE_TOP[] = "\xDA\xC4\xFF\x00\x19\xC4\xBF";
constexpr char PAYEE_BOTTOM[] = "\xC0\xC4\xFF\x00\x19\xC4\xD9";
constexpr char PAYEE_SIDE[] = "\xB3\xFF\x00\x1B\xB3";

struct FormItems {
    ItemList<48> l;
    int message, bank, amount;
};

constexpr FormItems FORM = [] {
    FormItems r;
    auto& l = r.l;
    l.add({.kind = IT_BOX, .row = 8, .col = 11, .color = FORM_COLOR, .rows = 12, .cols = 57});
    l.add({.kind = IT_LITERAL, .row = 8, .col = 12, .opts = LO_FRAME_SINGLE, .rows = 12, .cols = 55});
    l.add({.kind = IT_LITERAL, .row = 9, .col = 68, .color = SHADOW_COLOR, .rows = 11, .cols = 2, .text = SHADOW_SIDE});
    l.add({.kind = IT_LITERAL,
           .row = 20,
           .col = 14,
           .color = SHADOW_COLOR,
           .rows = 1,
           .cols = 56,
           .text = SHADOW_BOTTOM});
    scr_add_text(l, 9, 36, "C H E C K", FORM_BRIGHT);
    r.message = l.add({.kind = IT_DISPLAY, .row = 10, .col = 25, .pic = &PIC_TEXT, .width = 30, .var = V_MESSAGE});
    r.bank = l.add(
        {.kind = IT_DISPLAY, .row = 11, .col = 30, .color = FORM_BRIGHT, .pic = &PIC_TEXT, .width = 20, .var = V_BANK});
    scr_add_text(l, 12, 13, "   I.D. No: ");
    scr_add_text(l, 12, 29, "     Date: ");
    scr_add_text(l, 12, 48, "    $ ");
    r.amount = l.add({.kind = IT_DISPLAY, .row = 12, .col = 54, .pic = &PIC_UNSIGNED_AMOUNT, .var = V_AMOUNT});
    l.add({.kind = IT_LITERAL, .row = 13, .col = 27, .rows = 1, .cols = 29, .text = PAYEE_TOP});
    for (int row = 14; row <= 16; row++)
        l.add({.kind = IT_LITERAL, .row = (uint8_t)row, .col = 27, .rows = 1, .cols = 29, .text = PAYEE_SIDE});
    l.add({.kind = IT_LITERAL, .row = 17, .col = 27, .rows = 1, .cols = 29, .text = PAYEE_BOTTOM});
    scr_add_text(l, 14, 13, "   Pay to the ");
    scr_add_text(l, 15, 13, "   Order of:  ");
    scr_add_text(l, 18, 13, "   Memo:");
    scr_add_entry_point(l, 12, 63);
    l.add({.kind = IT_ENTRY,
           .row = 12,
           .col = 24,
           .pic = &PIC_ID_NUMBER_5,
           .var = V_ID,
           .help = "ID_NO",
           .hilite = FIELD_HILITE});
    l.add({.kind = IT_ENTRY,
           .row = 12,
           .col = 40,
           .pic = &PIC_DATE,
           .var = V_DATE,
           .help = "DATE",
           .hilite = FIELD_HILITE});
    l.add({.kind = IT_ENTRY,
           .row = 14,
           .col = 29,
           .pic = &PIC_TEXT,
           .width = 25,
           .var = V_PAYEE,
           .help = "PAY_NAME",
           .hilite = FIELD_HILITE});
    l.add({.kind = IT_ENTRY,
           .row = 15,
           .col = 29,
           .pic = &PIC_TEXT,
           .width = 25,
           .var = V_STREET,
           .help = "PAY_ADD",
           .hilite = FIELD_HILITE});
    l.add({.kind = IT_ENTRY,
           .row = 16,
           .col = 29,
           .pic = &PIC_TEXT,
           .width = 25,
           .var = V_CSZ,
           .help = "PAY_CSZ",
           .hilite = FIELD_HILITE});
    l.add({.kind = IT_ENTRY,
           .row = 18,
           .col = 21,
           .pic = &PIC_TEXT,
           .width = 25,
           .var = V_MEMO,
           .help = "MEMO",
           .hilite = FIELD_HILITE});
    lst_add_write_and_confirm(l, 18, 46);
    return r;
}();

constexpr ScrScreen FORM_SCREEN = {
    .color = FORM_COLOR, .bg = BG_TRANSPARENT, .help = "UPD_CHEC", .items = FORM.l.items, .n_items = FORM.l.n};

// ---- the notice: 4 x 32, placed by the engine ----
constexpr ItemList<8> NOTICE = [] {
    ItemList<8> l;
    scr_add_frame<32>(l, 1, 1, 4, 0x70);
    scr_add_text(l, 2, 9, "Wrong Edit Mode");
    scr_add_text(l, 3, 2, "  Press ENTER then Re-select  ");
    return l;
}();

constexpr ScrScreen NOTICE_SCREEN = {
    .rows = 4, .cols = 32, .color = 0x70, .help = "WARNING", .items = NOTICE.items, .n_items = NOTICE.n};

// ---- one run of the form ----

bool dec_positive(Dec v) { return dec_cmp(v, dec_make(0, 0)) > 0; }

// The deposit register runs on top of this form and reads REGISTER, so the
// entry is read again from its record afterwards (it may have been changed
// or deleted there). True when the entry still exists.
bool detour_to_deposits(int32_t recno) {
    const RegRecord saved = REG;
    scr_beep();
    WARNING();
    DEPOSITS();
    ACTION = 0;
    GET(REGISTER, recno);
    if (err_code() == ERR_NONE) return true;
    REG = saved;
    err_clear();
    return false;
}

// ---- field checks ----

// A blank check for an add starts on an erased form.
void blank_check() {
    scr_erase();
    CLEAR(REGISTER);
}

FormOutcome check_id(const RegFormRun& run, int16_t request) {
    if (lst_is_duplicate(REGISTER, REG_ID_NO_KEY, run.edited)) {
        lst_refuse(F_ID);
        return {FORM_STOP};
    }
    if (!reg_new_number_free(run, F_ID)) return {FORM_STOP};
    LAST_ID_NO = REG.ID_NO;
    // A new check takes the lines its number already has in this bank
    // until the user has worked on its lines; a changed check keeps its
    // own lines, which follow it to a new number.
    if (request == 1 && !reg_unit_touched() && dec_cmp(REG.ID_NO, reg_unit_id()) != 0)
        reg_unit_begin(REG.ID_NO, BANK_NAME, UNIT_NEW);
    if (request != 2) {
        REG.DATE = date_today();
        scr_display();
    }
    if (dec_is_zero(REG.ID_NO)) {
        lst_refuse(F_ID);
        return {FORM_STOP};
    }
    return {FORM_NEXT};
}

FormOutcome check_date() {
    if (REG.DATE == 0) {
        lst_refuse(F_DATE);
        return {FORM_STOP};
    }
    fs_set(MESSAGE, "");
    ALLOCATE();
    return {FORM_NEXT};
}

// The field's text and its component of the payee record.
struct PayeePart {
    char* reg;
    char* pay;
};

PayeePart payee_part(int field) {
    switch (field) {
        case F_PAYEE:
            return {REG.PAYEE, PAY.NAME};
        case F_STREET:
            return {REG.STREET, PAY.ADDRESS};
        default:
            return {REG.CSZ, PAY.CSZ};
    }
}

// F2: the payee list as a picker, positioned on what the field holds; only
// this field's component of the picked payee is copied back.
void pick_payee(int field) {
    scr_update();
    const PayeePart part = payee_part(field);
    fs_set(part.pay, 25, fs_view(part.reg, 25));
    GET(PAYEE, PAY_COMBO_KEY);
    const int16_t saved_action = ACTION;
    ACTION = 4;
    PAYEE_LIST();
    if (ACTION != 0) {
        scr_select(field);
    } else {
        fs_set(part.reg, 25, fs_view(part.pay, 25));
        scr_display(field, field);
    }
    ACTION = saved_action;
    err_clear();
}

FormOutcome check_payee_field(int field, KeyCode key) {
    if (key == F2_KEY) pick_payee(field);
    if (field == F_PAYEE && str_trim(fs_view(REG.PAYEE)).empty()) {
        lst_refuse(F_PAYEE);
        return {FORM_STOP};
    }
    return {FORM_NEXT};
}

FormOutcome check_memo() {
    if (str_trim(fs_view(REG.REFERENCE)).empty()) {
        lst_refuse(F_MEMO);
        return {FORM_STOP};
    }
    return {FORM_NEXT};
}

FormOutcome write_step(RegFormRun& run) {
    const int16_t request = ACTION;
    // A failed write was shown by the stop dialog; the form stays open so
    // that nothing claims success.
    // The check and its lines are one unit, written as one change: its
    // amount follows the lines it is written with once they were changed.
    DfGroup group;
    if ((request == 1 || request == 2) && !reg_bank_chosen(F_ID)) return {FORM_STOP};
    if (request == 1 || request == 2) REG.CHE_AMOUNT = reg_unit_amount();
    if (!reg_write_entry(run)) return {FORM_GOTO, request == 3 ? (int)F_CONFIRM : (int)F_ID};
    if ((request == 1 || request == 2) && !reg_unit_write()) return {FORM_GOTO, F_ID};
    return reg_entry_written(run, request);
}

FormOutcome check_field(void* ctx, int field, KeyCode key) {
    RegFormRun& run = *static_cast<RegFormRun*>(ctx);
    switch (field) {
        case F_ENTRY:
            return reg_entry_point(run, key, F_CONFIRM, blank_check);
        case F_ID:
            return check_id(run, run.request);
        case F_DATE:
            return check_date();
        case F_PAYEE:
        case F_STREET:
        case F_CSZ:
            return check_payee_field(field, key);
        case F_MEMO:
            return check_memo();
        default:
            return write_step(run);
    }
}

// The restart point: a deposit opened here goes to the deposit register;
// then the entry on screen and the run's positions. False when the form
// has nothing left to do.
bool start_entry(RegFormRun& run) {
    if ((ACTION == 2 || ACTION == 3) && dec_positive(REG.DEP_AMOUNT)) {
        const int16_t request = ACTION;
        const int32_t recno = POINTER(REGISTER);
        const bool exists = detour_to_deposits(recno);
        // The entry was worked on in the deposit register; a deposit still
        // there after a delete request stays listed (the request was not
        // done here).
        if (exists && request == 3) ACTION = 3;
        return false;
    }
    reg_begin_request(run, POINTER(REGISTER));
    if (ACTION == 1)
        reg_unit_begin(REG.ID_NO, BANK_NAME, UNIT_NEW);
    else
        reg_unit_begin(REG.ID_NO, REG.BANK, POINTER(REGISTER));
    return true;
}

bool restart(void* ctx) { return start_entry(*static_cast<RegFormRun*>(ctx)); }

void loop_top(void*) {
    fs_set(REG.BANK, fs_view(BANK_NAME));
    scr_display_item(FORM.bank);
    scr_display_item(FORM.amount);
    scr_display_item(FORM.message);
}

// COPY_KEY is a setting, so the form is described when it opens.
FormDef form_def() {
    return {.entry = F_ENTRY,
            .write = F_WRITE,
            .confirm = F_CONFIRM,
            .check = check_field,
            .alerts = {(KeyCode)COPY_KEY, F2_KEY},
            .loop_top = loop_top,
            .take_key = reg_take_copy_key,
            .request_message = reg_request_message,
            .on_abandon = reg_form_abandoned,
            .restart = restart};
}

}  // namespace

void UPD_CHECKS(uint8_t command, uint8_t& mark, Dec* id_no) {
    if (command != 0) {
        reg_mark_service(command, mark);
        return;
    }
    if (reg_refused_without_bank()) return;
    RegFormRun run;
    reg_form_begin(run, id_no);
    const BoundVar vars[V_COUNT] = {scr_var(MESSAGE),
                                    scr_var(BANK_NAME),
                                    scr_var(REG.ID_NO, 5, 0),
                                    scr_var(REG.DATE),
                                    scr_var(REG.CHE_AMOUNT, 7, 2),
                                    scr_var(REG.PAYEE),
                                    scr_var(REG.STREET),
                                    scr_var(REG.CSZ),
                                    scr_var(REG.REFERENCE)};
    scr_open(FORM_SCREEN, vars);
    scr_set_cursor();
    if (start_entry(run)) lst_run_form(form_def(), &run);
    reg_unit_end();
    reg_form_end(run, FORM_SCREEN);
}

void DCHECK() {
    if (ACTION == 3 && !entry_shared(REG.ID_NO, fs_view(REG.BANK), POINTER(REGISTER)))
        entry_remove_lines(REG.ID_NO, fs_view(REG.BANK));
}

void WARNING() {
    scr_open(NOTICE_SCREEN);
    scr_set_cursor();
    for (;;) {
        const KeyCode key = scr_ask();
        if (key == ENTER_KEY || key == CTRL_ENTER_KEY) {
            scr_beep();
            break;
        }
        if (key == REJECT_KEY || key == KEY_INPUT_END) break;
        scr_beep();
        scr_beep();
    }
    scr_close(NOTICE_SCREEN);
    ACTION = 0;
}
