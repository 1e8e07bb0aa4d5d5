// The payee list and its form.
#include "lists.h"

#include <iterator>

#include "fixstr.h"
#include "lists_int.h"

namespace {

// ---- list window: row 8, column 4, 17 x 35; light grey on red ----
constexpr int16_t LIST_COLOR = 0x47;
constexpr int16_t LIST_BRIGHT = 0x4F;
// Entries shown at once. It feeds both the repeat group's rows and page_size in LIST_DEF, which
// have to agree, and it must stay within LST_MAX_PAGE because the engine keeps one record number
// per row.
constexpr int PAGE = 3;
// Screen lines one entry takes: entry 1 uses rows 5 to 7, entry 2 rows 8 to 10 and entry 3 rows 11
// to 13, just above the separator on row 14.
constexpr int ROWS_PER_ENTRY = 3;
// Slots of the vars array in PAYEE_LIST, which must list its variables in this order.
enum { V_INDEX, V_NAME, V_ADDRESS, V_CSZ, V_COUNT };

struct ListItems {
    ItemList<48> l;
    int name, address, csz;
};

constexpr ListItems LIST = [] {
    ListItems r;
    auto& l = r.l;
    scr_add_frame<29>(l, 1, 3, 17, LIST_COLOR);
    l.add({.kind = IT_LITERAL, .row = 14, .col = 3, .text = FRAME_SEPARATOR<29>.s});
    scr_add_text(l, 3, 12, "Payee List", LIST_BRIGHT);
    scr_add_text(l, 15, 5, "Ins = Add    Enter = Edit");
    scr_add_text(l, 16, 5, "Del = Delete   ESC = E");
    // These 22 characters start at column 5 and end at column 26, so the next item carries on the
    // same line at column 27.
    scr_add_text(l, 16, 27, "xit");
    // Has to be added before the bar: fields are numbered in the order of adding, and the engine
    // expects the bar to be field 2.
    scr_add_entry_point(l, 5, 4);
    // members = 4 takes in the next four items, the three display fields and the bar, so nothing
    // may be added between them.
    l.add({.kind = IT_REPEAT,
           .row = 5,
           .col = 4,
           .rows = PAGE,
           .cols = 1,
           .row_step = ROWS_PER_ENTRY,
           .members = 4,
           .var = V_INDEX});
    r.name = l.add(
        {.kind = IT_DISPLAY, .row = 5, .col = 5, .color = LIST_BRIGHT, .pic = &PIC_TEXT, .width = 25, .var = V_NAME});
    r.address = l.add({.kind = IT_DISPLAY,
                       .row = 6,
                       .col = 5,
                       .color = LIST_BRIGHT,
                       .pic = &PIC_TEXT,
                       .width = 25,
                       .var = V_ADDRESS});
    r.csz = l.add(
        {.kind = IT_DISPLAY, .row = 7, .col = 5, .color = LIST_BRIGHT, .pic = &PIC_TEXT, .width = 25, .var = V_CSZ});
    l.add({.kind = IT_BAR, .row = 5, .col = 4, .rows = ROWS_PER_ENTRY, .cols = 27});
    return r;
}();

constexpr ScrScreen LIST_SCREEN = {.rows = 17,
                                   .cols = 35,
                                   .row = 8,
                                   .col = 4,
                                   .color = LIST_COLOR,
                                   .bg = BG_TRANSPARENT,
                                   .help = "PAY_LIST",
                                   .items = LIST.l.items,
                                   .n_items = LIST.l.n};
constexpr int ROW_ITEMS[] = {LIST.name, LIST.address, LIST.csz};

struct Row {
    char NAME[25], ADDRESS[25], CSZ[25];
};
// One entry's worth of text, reused for each row as the page is drawn. After a fill it holds the
// last row drawn, not the selected one; the engine rereads the selected record by its number.
Row row;
int16_t row_index = 1;

// Relies on the engine having just read the entry into PAY. For rows past the last entry PAY still
// holds other data, so blank ignores it.
void load_row(bool blank) {
    fs_set(row.NAME, blank ? "" : fs_view(PAY.NAME));
    fs_set(row.ADDRESS, blank ? "" : fs_view(PAY.ADDRESS));
    fs_set(row.CSZ, blank ? "" : fs_view(PAY.CSZ));
}

constexpr PageListDef LIST_DEF = {.file = &PAYEE,
                                  .key = &PAY_COMBO_KEY,
                                  .page_size = PAGE,
                                  .screen = &LIST_SCREEN,
                                  .row_items = ROW_ITEMS,
                                  .n_row_items = (int)std::size(ROW_ITEMS),
                                  .load_row = load_row,
                                  .update_form = UPD_PAYEE};

// ---- form: 9 x 39, placed by the engine ----
enum { F_NAME = 2, F_ADDRESS, F_CSZ };
// Slots of the vars array in UPD_PAYEE, in the same order.
enum { FV_MESSAGE, FV_NAME, FV_ADDRESS, FV_CSZ, FV_COUNT };

struct FormItems {
    ItemList<32> l;
    int message;
};

constexpr FormItems FORM = [] {
    FormItems r;
    auto& l = r.l;
    scr_add_frame<39>(l, 1, 1, 9, 0x70);
    scr_add_text(l, 2, 12, "Update Payee List");
    r.message = l.add({.kind = IT_DISPLAY, .row = 3, .col = 6, .pic = &PIC_TEXT, .width = 30, .var = FV_MESSAGE});
    scr_add_text(l, 5, 4, "Name   :");
    scr_add_text(l, 6, 4, "Address:");
    scr_add_text(l, 7, 4, "CSZ    :");
    scr_add_entry_point(l, 5, 37);
    l.add({.kind = IT_ENTRY, .row = 5, .col = 12, .pic = &PIC_TEXT, .width = 25, .var = FV_NAME, .help = "PAY_NAME"});
    l.add({.kind = IT_ENTRY, .row = 6, .col = 12, .pic = &PIC_TEXT, .width = 25, .var = FV_ADDRESS, .help = "PAY_ADD"});
    l.add({.kind = IT_ENTRY, .row = 7, .col = 12, .pic = &PIC_TEXT, .width = 25, .var = FV_CSZ, .help = "PAY_CSZ"});
    // These become fields 5 and 6, directly after F_CSZ (4), where the form engine looks for them.
    lst_add_write_and_confirm(l, 8, 37);
    return r;
}();

constexpr ScrScreen FORM_SCREEN = {.rows = 9,
                                   .cols = 39,
                                   .color = 0x70,
                                   .bg = BG_TRANSPARENT,
                                   .help = "UPD_PAYE",
                                   .items = FORM.l.items,
                                   .n_items = FORM.l.n};

// A payee without a name has no place in the list's order: it would never
// be listed, picked or deleted.
bool check_field(int field, int32_t) {
    // Trimming makes a name of only spaces count as empty. Address and CSZ may stay blank.
    if (field == F_NAME && str_trim(fs_view(PAY.NAME)).empty()) return lst_refuse(F_NAME);
    return true;
}

constexpr SimpleFormDef FORM_DEF = {
    .file = &PAYEE, .screen = &FORM_SCREEN, .message_item = FORM.message, .last_entry = F_CSZ, .check = check_field};

}  // namespace

void PAYEE_LIST() {
    const BoundVar vars[V_COUNT] = {scr_var(row_index), scr_var(row.NAME), scr_var(row.ADDRESS), scr_var(row.CSZ)};
    lst_page_list(LIST_DEF, vars, &row_index);
}

// The entries are bound to the PAY buffer itself, so check_field sees what was typed, and the
// caller must have loaded or cleared the buffer and set ACTION first.
void UPD_PAYEE() {
    const BoundVar vars[FV_COUNT] = {scr_var(MESSAGE), scr_var(PAY.NAME), scr_var(PAY.ADDRESS), scr_var(PAY.CSZ)};
    lst_simple_form(FORM_DEF, vars);
}
