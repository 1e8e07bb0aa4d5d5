// The beginning balance of the current bank.
//
// A bank keeps one beginning balance record: a new balance replaces the
// bank's earlier records, so that the balance typed is the one every
// reader finds (readers keep the bank's last record in key order, which
// among several would be the highest balance, not the newest).
#include "lists.h"

#include <vector>

#include "errors.h"
#include "fixstr.h"
#include "formrun.h"
#include "keys.h"
#include "lists_int.h"

namespace {

// ---- window: 9 x 36, placed by the engine; light grey on black ----
constexpr int16_t SETUP_COLOR = 0x07;
enum { F_ENTRY_POINT = 1, F_BALANCE, F_WRITE };  // then the unused delete confirmation
enum { V_BANK_NAME, V_CURRENT, V_BALANCE, V_COUNT };

constexpr ItemList<32> FORM = [] {
    ItemList<32> l;
    scr_add_frame<36>(l, 1, 1, 9, SETUP_COLOR);
    scr_add_text(l, 2, 10, "Enter Cash Balance");
    l.add({.kind = IT_DISPLAY, .row = 3, .col = 9, .pic = &PIC_TEXT, .width = 20, .var = V_BANK_NAME});
    scr_add_text(l, 5, 4, "Current Balance");
    scr_add_text(l, 5, 21, ":");
    scr_add_text(l, 6, 4, "New Balance");
    scr_add_text(l, 6, 21, ":");
    l.add({.kind = IT_DISPLAY, .row = 5, .col = 23, .pic = &PIC_SIGNED_AMOUNT, .var = V_CURRENT});
    scr_add_text(l, 8, 14, "ESC = Exit");
    scr_add_entry_point(l, 6, 35);
    l.add({.kind = IT_ENTRY, .row = 6, .col = 23, .pic = &PIC_SIGNED_AMOUNT, .var = V_BALANCE, .help = "BANK_BAL"});
    lst_add_write_and_confirm(l, 7, 35);
    return l;
}();

constexpr ScrScreen FORM_SCREEN = {
    .rows = 9, .cols = 36, .color = SETUP_COLOR, .bg = BG_TRANSPARENT, .items = FORM.items, .n_items = FORM.n};

bool same_bank(const char* a, const char* b) { return str_eq(fs_view(a, 20), fs_view(b, 20)); }

// Record numbers of every beginning balance record of `bank`.
std::vector<int32_t> records_of_bank(const char* bank) {
    std::vector<int32_t> found;
    SET(BEG_BANK_KEY);
    for (;;) {
        NEXT(BEG_BAL);
        if (err_code() != ERR_NONE) break;
        if (same_bank(BEG.BANK, bank)) found.push_back(POINTER(BEG_BAL));
    }
    return found;
}

// Replaces the bank's beginning balance: the balance in the buffer is
// added, then the bank's earlier records go. Adding first means a failed add
// leaves the earlier balance in force instead of none. False (after the
// stop dialog) when a file operation failed.
bool replace_balance() {
    const DfGroup one_change;  // the new balance in force and the old gone, or neither
    const BegRecord fresh = BEG;
    const std::vector<int32_t> earlier = records_of_bank(fresh.BANK);
    BEG = fresh;
    ADD(BEG_BAL);
    if (err_code() != ERR_NONE) {
        lst_stop_on_error();
        return false;
    }
    const int32_t added = POINTER(BEG_BAL);
    for (int32_t recno : earlier) {
        GET(BEG_BAL, recno);
        if (err_code() == ERR_NONE) DELETE(BEG_BAL);
        if (err_code() != ERR_NONE) {
            lst_stop_on_error();
            return false;
        }
    }
    // The record added stays the current one, as after a plain add.
    GET(BEG_BAL, added);
    if (err_code() != ERR_NONE) {
        lst_stop_on_error();
        return false;
    }
    return true;
}

// The bank in BANK_NAME has a balance and it is `balance`.
bool is_in_force(Dec balance) {
    const BegRecord typed = BEG;
    const bool has_one = !records_of_bank(BANK_NAME).empty();
    BEG = typed;
    err_clear();
    return has_one && dec_cmp(lst_beginning_balance(BANK_NAME), balance) == 0;
}

struct SetupRun {
    FormFlags saved_flags;
    int16_t entry_action;
    int32_t start_recno;
    int added = 0;
    Dec current;
};

// Every way out: flags back, and ACTION 0 when a balance was recorded.
void finish(SetupRun& run) {
    if (RESTORE_FLAGS) FORM_FLAGS = run.saved_flags;
    ACTION = run.added > 0 ? 0 : run.entry_action;
}

// Esc on the entry point: the record the form started on is read back.
void read_back_start(const SetupRun& run) {
    if (run.start_recno != 0) GET(BEG_BAL, run.start_recno);
}

void clear_for_new() {
    scr_erase();
    BANK_BALANCE = dec_make(0, 2);
    CLEAR(BEG_BAL);
    fs_set(BEG.BANK, fs_view(BANK_NAME));
}

void setup_loop_top(void* ctx) {
    SetupRun& run = *static_cast<SetupRun*>(ctx);
    run.current = lst_beginning_balance(BANK_NAME);
    scr_display();
    fs_set(BEG.BANK, fs_view(BANK_NAME));
    BEG.BEG_BAL = dec_store(BANK_BALANCE, 9, 2);
}

bool setup_take_key(void*, KeyCode key, int) {
    if (key != (KeyCode)COPY_KEY) return false;
    FORM_FLAGS.BLANK_NEW = FORM_FLAGS.BLANK_NEW ? 0 : 1;
    return true;
}

// The write step: the balance as typed replaces the bank's balance; with
// multiple add the form starts again.
FormOutcome write_balance(SetupRun& run) {
    fs_set(BEG.BANK, fs_view(BANK_NAME));
    BEG.BEG_BAL = dec_store(BANK_BALANCE, 9, 2);
    // A balance is only replaced by another one the user typed in this
    // visit: saving the balance in force, or the 0.00 a new form shows
    // without a digit typed, writes nothing.
    if (scr_field_edited(F_BALANCE) && !is_in_force(BEG.BEG_BAL)) {
        if (!replace_balance()) return {FORM_GOTO, F_BALANCE};
        run.added++;
    }
    scr_clear_edited();
    if (FORM_FLAGS.MULTI_ADD == 1) {
        ACTION = 1;
        return {FORM_RESTART};
    }
    return {FORM_LEAVE};
}

FormOutcome setup_check(void* ctx, int field, KeyCode key) {
    SetupRun& run = *static_cast<SetupRun*>(ctx);
    switch (field) {
        case F_ENTRY_POINT:
            if (key == ESC_KEY) {
                // After balances were added the buffer keeps the last one.
                if (run.added == 0) read_back_start(run);
                return {FORM_LEAVE};
            }
            // After a save the form restarts on the balance just saved, the
            // one in force, so that an Enter there changes nothing.
            if (FORM_FLAGS.BLANK_NEW == 1 && run.added == 0) clear_for_new();
            return {FORM_NEXT};
        case F_WRITE:
            return write_balance(run);
        default:
            return {FORM_NEXT};  // the new balance has no check
    }
}

}  // namespace

Dec lst_beginning_balance(const char* bank) {
    const BegRecord saved = BEG;
    Dec balance = dec_make(0, 2);
    SET(BEG_BANK_KEY);
    for (;;) {
        NEXT(BEG_BAL);
        if (err_code() != ERR_NONE) break;
        if (same_bank(BEG.BANK, bank)) balance = BEG.BEG_BAL;
    }
    BEG = saved;
    err_clear();
    return balance;
}

void SETUP() {
    SetupRun run{FORM_FLAGS, ACTION, POINTER(BEG_BAL), 0, dec_make(0, 2)};
    ACTION = 1;
    if (FORM_FLAGS.BLANK_NEW == 1) CLEAR(BEG_BAL);
    const BoundVar vars[V_COUNT] = {scr_var(BANK_NAME), scr_var(run.current, 9, 2), scr_var(BANK_BALANCE, 9, 2)};
    scr_open(FORM_SCREEN, vars);
    scr_set_cursor();
    const FormDef def = {.entry = F_ENTRY_POINT,
                         .write = F_WRITE,
                         .check = setup_check,
                         .alerts = {(KeyCode)COPY_KEY},
                         .loop_top = setup_loop_top,
                         .take_key = setup_take_key,
                         .restart = [](void*) { return true; }};
    lst_run_form(def, &run);
    finish(run);
    scr_close(FORM_SCREEN);
}
