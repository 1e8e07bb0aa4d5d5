// The defaults: record 1 of the control file.
#include "lists.h"

#include "errors.h"
#include "fixstr.h"
#include "lists_int.h"

namespace {

constexpr int16_t POPUP_COLOR = 0x70;

// ---- window: 9 x 48, placed by the engine ----
enum { F_BANK = 2, F_NAME, F_PERIOD, F_START, F_END };
// The order must match the array in DEFAULT.
enum { V_BANK, V_NAME, V_PERIOD, V_START, V_END, V_COUNT };

// The five entries must be added in the order of F_BANK to F_END, fields 2 to 6, because
// check_field picks the text to centre by field number.
constexpr ItemList<32> FORM = [] {
    ItemList<32> l;
    scr_add_frame<48>(l, 1, 1, 9, POPUP_COLOR);
    scr_add_text(l, 2, 15, "Set Default Values");
    scr_add_text(l, 4, 4, "Bank Acct:");
    scr_add_text(l, 5, 4, "Name:");
    scr_add_text(l, 6, 4, "Period:");
    scr_add_text(l, 7, 4, "Start Date:");
    scr_add_text(l, 7, 26, "End Date:");
    scr_add_entry_point(l, 4, 47);
    l.add({.kind = IT_ENTRY, .row = 4, .col = 14, .pic = &PIC_TEXT, .width = 20, .var = V_BANK});
    l.add({.kind = IT_ENTRY, .row = 5, .col = 9, .pic = &PIC_TEXT, .width = 25, .var = V_NAME});
    l.add({.kind = IT_ENTRY, .row = 6, .col = 11, .pic = &PIC_TEXT, .width = 35, .var = V_PERIOD});
    l.add({.kind = IT_ENTRY, .row = 7, .col = 16, .pic = &PIC_DATE, .var = V_START});
    l.add({.kind = IT_ENTRY, .row = 7, .col = 35, .pic = &PIC_DATE, .var = V_END});
    lst_add_write_and_confirm(l, 8, 47);
    return l;
}();

constexpr ScrScreen FORM_SCREEN = {.rows = 9,
                                   .cols = 48,
                                   .color = POPUP_COLOR,
                                   .bg = BG_TRANSPARENT,
                                   .help = "DEFAULTS",
                                   .items = FORM.items,
                                   .n_items = FORM.n};

// The text fields are kept centred, as the report headings show them.
bool check_field(int field, int32_t) {
    // No field is refused here: a text is centred in place in CON, and the dates return at once
    // with nothing to redraw.
    switch (field) {
        case F_BANK:
            lst_center(CON.BANK);
            break;
        case F_NAME:
            lst_center(CON.NAME);
            break;
        case F_PERIOD:
            lst_center(CON.PERIOD);
            break;
        default:
            return true;
    }
    // Centring changed the variable after the user left the field, so that one field is drawn
    // again.
    scr_display(field, field);
    return true;
}

// F2: the bank list to look a description up; nothing is copied back.
void look_up_banks() {
    // BANK and the forms it opens work with ACTION too, while this form still needs its own 1 or 2
    // for the write. 0 opens the list for plain use, where pick_bank sets 4 to choose a bank.
    const int16_t saved = ACTION;
    ACTION = 0;
    BANK();
    ACTION = saved;
}

// The window has no message line, hence -1.
constexpr SimpleFormDef FORM_DEF = {.file = &CONTROL,
                                    .screen = &FORM_SCREEN,
                                    .message_item = -1,
                                    .last_entry = F_END,
                                    .check = check_field,
                                    .extra_key = PICK_KEY,
                                    .on_extra_key = look_up_banks};

}  // namespace

void DEFAULT() {
    // ACTION belongs to the caller and is borrowed below to tell the form what to do.
    const int16_t entry_action = ACTION;
    GET(CONTROL, 1);
    // Without a record 1 the form adds it (1); otherwise it changes the one just read (2).
    ACTION = err_code() == ERR_RECORD_NOT_FOUND ? 1 : 2;
    const BoundVar vars[V_COUNT] = {scr_var(CON.BANK), scr_var(CON.NAME), scr_var(CON.PERIOD), scr_var(CON.START_DATE),
                                    scr_var(CON.END_DATE)};
    lst_simple_form(FORM_DEF, vars);
    // A 0 left by the form is passed on to the caller; another value gives way to the one that
    // came in. Entered with 3 and left at 2, ACTION goes back to 3.
    if (ACTION != 0) ACTION = entry_action;
}
