// The chart of accounts and its form.
#include "lists.h"

#include <iterator>
#include <string>

#include "errors.h"
#include "fixstr.h"
#include "listuse.h"
#include "lists_int.h"

namespace {

// ---- list window: row 8, column 3, 16 x 37; light grey on brown ----
constexpr int16_t LIST_COLOR = 0x67;
constexpr int16_t LIST_BRIGHT = 0x6F;
constexpr int PAGE = 8;
// These are slots in the array bound by CHART, so both must keep the same order.
enum { V_INDEX, V_NAME, V_ACCT, V_COUNT };

// name and acct keep the item indexes that add returned, which ROW_ITEMS later hands to the list
// engine.
struct ListItems {
    ItemList<48> l;
    int name, acct;
};

constexpr ListItems LIST = [] {
    ListItems r;
    auto& l = r.l;
    scr_add_frame<34>(l, 1, 2, 16, LIST_COLOR);
    l.add({.kind = IT_LITERAL, .row = 13, .col = 2, .text = FRAME_SEPARATOR<34>.s});
    scr_add_text(l, 3, 10, "Chart of Accounts ", LIST_BRIGHT);
    scr_add_text(l, 14, 5, "Ins = Add        Enter = Edit");
    scr_add_text(l, 15, 5, "Del= Delete");
    scr_add_text(l, 15, 22, "ESC = Exit");
    scr_add_entry_point(l, 5, 3);
    // The group's three members are the items added right after it: name, number and bar. An item
    // put between them needs a new count. Eight entries from row 5 end on row 12, just above the
    // separator on row 13, so a larger PAGE needs the lower rows moved too.
    l.add(
        {.kind = IT_REPEAT, .row = 5, .col = 3, .rows = PAGE, .cols = 1, .row_step = 1, .members = 3, .var = V_INDEX});
    r.name = l.add(
        {.kind = IT_DISPLAY, .row = 5, .col = 4, .color = LIST_BRIGHT, .pic = &PIC_TEXT, .width = 25, .var = V_NAME});
    r.acct = l.add(
        {.kind = IT_DISPLAY, .row = 5, .col = 31, .color = LIST_BRIGHT, .pic = &PIC_ACCOUNT_NUMBER, .var = V_ACCT});
    // The bar has to stay the first field after the entry point, because the engine expects it as
    // field 2 (LST_LIST_BAR_FIELD).
    l.add({.kind = IT_BAR, .row = 5, .col = 3, .rows = 1, .cols = 32});
    return r;
}();

constexpr ScrScreen LIST_SCREEN = {.rows = 16,
                                   .cols = 37,
                                   .row = 8,
                                   .col = 3,
                                   .color = LIST_COLOR,
                                   .bg = BG_TRANSPARENT,
                                   .help = "CHART",
                                   .items = LIST.l.items,
                                   .n_items = LIST.l.n};
constexpr int ROW_ITEMS[] = {LIST.name, LIST.acct};

struct Row {
    char NAME[25];
    Dec ACCT;
};
// The screen shows this copy and not ACC itself, so the record buffer can move on while load_row
// fills one entry after another.
Row row;
int16_t row_index = 1;

void load_row(bool blank) {
    fs_set(row.NAME, blank ? "" : fs_view(ACC.NAME));
    // A blank row shows nothing in the number column either.
    row.ACCT = blank ? Dec{} : ACC.ACCT;
}

constexpr PageListDef LIST_DEF = {.file = &ACCOUNTS,
                                  .key = &ACC_NAME_KEY,
                                  .page_size = PAGE,
                                  .screen = &LIST_SCREEN,
                                  .row_items = ROW_ITEMS,
                                  .n_row_items = (int)std::size(ROW_ITEMS),
                                  .load_row = load_row,
                                  .update_form = UPD_CHART};

// ---- form: 8 x 36, placed by the engine ----
enum { F_NAME = 2, F_ACCT };
// The order must match the array in UPD_CHART.
enum { FV_MESSAGE, FV_NAME, FV_ACCT, FV_COUNT };

struct FormItems {
    ItemList<32> l;
    int message;
};

// Fields are numbered in the order they are added: entry point 1, name 2, number 3, then the write
// step 4 and the confirmation 5. F_NAME, F_ACCT and last_entry rest on that order.
constexpr FormItems FORM = [] {
    FormItems r;
    auto& l = r.l;
    scr_add_frame<36>(l, 1, 1, 8, 0x70);
    scr_add_text(l, 2, 7, "Update Chart of Accounts");
    r.message = l.add({.kind = IT_DISPLAY, .row = 3, .col = 4, .pic = &PIC_TEXT, .width = 30, .var = FV_MESSAGE});
    scr_add_text(l, 5, 4, "Name:");
    scr_add_text(l, 6, 4, "Acct:");
    scr_add_entry_point(l, 5, 35);
    l.add({.kind = IT_ENTRY, .row = 5, .col = 9, .pic = &PIC_TEXT, .width = 25, .var = FV_NAME, .help = "ACC_NAME"});
    l.add({.kind = IT_ENTRY, .row = 6, .col = 9, .pic = &PIC_ACCOUNT_NUMBER, .var = FV_ACCT, .help = "ACC_NUMB"});
    lst_add_write_and_confirm(l, 7, 35);
    return r;
}();

constexpr ScrScreen FORM_SCREEN = {.rows = 8,
                                   .cols = 36,
                                   .color = 0x70,
                                   .bg = BG_TRANSPARENT,
                                   .help = "UPD_CHAR",
                                   .items = FORM.l.items,
                                   .n_items = FORM.l.n};

// The number the edited account has on disk; the buffer is kept.
Dec stored_number(int32_t edited) {
    // The form's fields are bound to ACC, so GET overwrites what the user typed; the copy puts it
    // back. If the read fails, the typed number is returned, and check_field then sees no change
    // of number.
    const AccRecord typed = ACC;
    GET(ACCOUNTS, edited);
    const Dec n = err_code() == ERR_NONE ? ACC.ACCT : typed.ACCT;
    err_clear();
    ACC = typed;
    return n;
}

// Lines keep the number of their account: an account in use keeps its
// number and stays in the chart. True when no line uses it.
bool unused(Dec acct) {
    // A count other than 0 refuses, and MESSAGE gives the reason, such as "Account used by 1 line"
    // or "Account used by 3 lines".
    const int32_t lines = books_lines_of_account(acct);
    if (lines == 0) return true;
    fs_set(MESSAGE, "Account used by " + std::to_string(lines) + (lines == 1 ? " line" : " lines"));
    return false;
}

// ACTION 3 is the delete request; adds and changes pass without a read. The lookup uses the number
// on disk, since that is the one the lines carry.
bool may_delete(int32_t edited) { return ACTION != 3 || unused(stored_number(edited)); }

bool check_field(int field, int32_t edited) {
    switch (field) {
        case F_NAME:
            // The name is trimmed first, so a field of blanks is refused as empty.
            if (str_trim(fs_view(ACC.NAME)).empty()) return lst_refuse(F_NAME);
            if (lst_is_duplicate(ACCOUNTS, ACC_NAME_KEY, edited)) return lst_refuse(F_NAME);
            return true;
        case F_ACCT:
            // Zero stands for no number here, so it is refused before the search for duplicates.
            if (dec_is_zero(ACC.ACCT)) return lst_refuse(F_ACCT);
            if (lst_is_duplicate(ACCOUNTS, ACC_ACCT_KEY, edited)) return lst_refuse(F_ACCT);
            // An added account (edited 0) has no earlier number to protect. For a change, the old
            // number is the one looked up in the lines: going from 410 to 420 is refused while
            // lines use 410, and an unchanged number skips the count.
            if (edited != 0) {
                const Dec was = stored_number(edited);
                if (dec_cmp(was, ACC.ACCT) != 0 && !unused(was)) return lst_refuse(F_ACCT);
            }
            return true;
        default:
            return true;
    }
}

// may_write guards deletion alone; a change of number has already been settled by check_field when
// the field was left.
constexpr SimpleFormDef FORM_DEF = {.file = &ACCOUNTS,
                                    .screen = &FORM_SCREEN,
                                    .message_item = FORM.message,
                                    .last_entry = F_ACCT,
                                    .check = check_field,
                                    .may_write = may_delete};

}  // namespace

void CHART() {
    const BoundVar vars[V_COUNT] = {scr_var(row_index), scr_var(row.NAME), scr_var(row.ACCT, 3, 0)};
    lst_page_list(LIST_DEF, vars, &row_index);
}

// Name and number are bound straight to the record buffer, so the checks read the typed values
// from ACC.
void UPD_CHART() {
    const BoundVar vars[FV_COUNT] = {scr_var(MESSAGE), scr_var(ACC.NAME), scr_var(ACC.ACCT, 3, 0)};
    lst_simple_form(FORM_DEF, vars);
}
