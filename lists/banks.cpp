// The bank accounts: their list and form, and the choice of the current one.
#include "lists.h"

#include <iterator>
#include <string>

#include "errors.h"
#include "fixstr.h"
#include "formrun.h"
#include "keys.h"
#include "listuse.h"
#include "lists_int.h"

namespace {

constexpr int16_t POPUP_COLOR = 0x70;

// ---- list window: 15 x 26, placed by the engine ----
constexpr int PAGE = 8;
// These number the slots of the vars array in BANK(): the .var of a screen item is an index into
// it. Add or reorder names here and there together, with V_COUNT last because it sizes the array.
enum { V_INDEX, V_NAME, V_COUNT };

// `name` keeps what add() returned for the name column, so ROW_ITEMS can point at that item
// without counting the items by hand.
struct ListItems {
    ItemList<48> l;
    int name;
};

constexpr ListItems LIST = [] {
    ListItems r;
    auto& l = r.l;
    scr_add_frame<26>(l, 1, 1, 15, POPUP_COLOR);
    l.add({.kind = IT_LITERAL, .row = 12, .col = 1, .text = FRAME_SEPARATOR<26>.s});
    scr_add_text(l, 2, 6, "List of Accounts");
    scr_add_text(l, 13, 3, "Ins=Add Enter=Edit");
    scr_add_text(l, 14, 3, "Del=Delete F1=Help");
    scr_add_entry_point(l, 4, 3);
    // PAGE rows starting at row 4 fill rows 4 to 11, which ends just above the separator in row
    // 12. members = 2 matches the display and the bar added next, so another column means raising
    // it.
    l.add(
        {.kind = IT_REPEAT, .row = 4, .col = 3, .rows = PAGE, .cols = 1, .row_step = 1, .members = 2, .var = V_INDEX});
    r.name = l.add({.kind = IT_DISPLAY, .row = 4, .col = 4, .pic = &PIC_TEXT, .width = 20, .var = V_NAME});
    l.add({.kind = IT_BAR, .row = 4, .col = 3, .rows = 1, .cols = 22});
    return r;
}();

constexpr ScrScreen LIST_SCREEN = {.rows = 15,
                                   .cols = 26,
                                   .color = POPUP_COLOR,
                                   .bg = BG_TRANSPARENT,
                                   .help = "BANK",
                                   .items = LIST.l.items,
                                   .n_items = LIST.l.n};
constexpr int ROW_ITEMS[] = {LIST.name};

// Holds one row at a time: load_row fills it and the name column shows it through V_NAME. Its 20
// characters match the width of that column.
char row_name[20];
int16_t row_index = 1;

// Copies the name out of the current BANKS record, or clears the row when `blank` is true, so that
// no earlier name stays in the buffer.
void load_row(bool blank) { fs_set(row_name, blank ? "" : fs_view(BAN.NAME)); }

constexpr PageListDef LIST_DEF = {.file = &BANKS,
                                  .key = &BAN_NAME_KEY,
                                  .page_size = PAGE,
                                  .screen = &LIST_SCREEN,
                                  .row_items = ROW_ITEMS,
                                  .n_row_items = (int)std::size(ROW_ITEMS),
                                  .load_row = load_row,
                                  .update_form = UPD_BANKS};

// ---- form: 7 x 36, placed by the engine ----
enum { F_DESC = 2 };
// Slots of the vars array in UPD_BANKS(), a separate numbering from the field numbers: the
// description is field F_DESC (2) but variable FV_NAME (1).
enum { FV_MESSAGE, FV_NAME, FV_COUNT };

struct FormItems {
    ItemList<24> l;
    int message;
};

constexpr FormItems FORM = [] {
    FormItems r;
    auto& l = r.l;
    scr_add_frame<36>(l, 1, 1, 7, POPUP_COLOR);
    scr_add_text(l, 2, 9, "Update Bank Accounts");
    r.message = l.add({.kind = IT_DISPLAY, .row = 3, .col = 4, .pic = &PIC_TEXT, .width = 30, .var = FV_MESSAGE});
    scr_add_text(l, 4, 4, "Desc:");
    scr_add_text(l, 6, 13, "F1 Key = Help");
    scr_add_entry_point(l, 4, 35);
    // Entries are numbered in the order they are added. The entry point is field 1, so this one is
    // F_DESC = 2; an entry put before it would shift that number.
    l.add({.kind = IT_ENTRY, .row = 4, .col = 9, .pic = &PIC_TEXT, .width = 20, .var = FV_NAME});
    lst_add_write_and_confirm(l, 5, 35);
    return r;
}();

constexpr ScrScreen FORM_SCREEN = {.rows = 7,
                                   .cols = 36,
                                   .color = POPUP_COLOR,
                                   .bg = BG_TRANSPARENT,
                                   .help = "UPD_BANK",
                                   .items = FORM.l.items,
                                   .n_items = FORM.l.n};

// The description is the bank's key: a blank one would never be listed,
// picked or deleted.
// A bank renamed to another bank's name would make the two banks' entries
// one bank's. (Two banks added under one name are kept, as they always were.)
bool name_taken(int32_t edited) {
    const BanRecord typed = BAN;
    const std::string name = str_trim(fs_view(typed.NAME));
    bool taken = false;
    SET(BANKS);
    for (;;) {
        NEXT(BANKS);
        if (err_code() != ERR_NONE) break;
        if (POINTER(BANKS) != edited && str_trim(fs_view(BAN.NAME)) == name) {
            taken = true;
            break;
        }
    }
    err_clear();
    if (edited != 0) GET(BANKS, edited);
    err_clear();
    BAN = typed;
    return taken;
}

bool check_form_field(int field, int32_t edited) {
    if (field != F_DESC) return true;
    if (str_trim(fs_view(BAN.NAME)).empty()) return lst_refuse(F_DESC);
    if (edited != 0 && name_taken(edited)) {
        fs_set(MESSAGE, "Bank already in the list");
        return lst_refuse(F_DESC);
    }
    return true;
}

// A bank renamed in the list is renamed in everything that names it, as
// one change with the list record, or not at all: entries left under the
// old name would be in no register.
std::string g_renamed;  // the old name while a rename is under way

bool may_rename(int32_t edited) {
    g_renamed.clear();
    if (ACTION != 2) return true;
    const BanRecord typed = BAN;
    GET(BANKS, edited);
    const std::string old_name = err_code() == ERR_NONE ? str_trim(fs_view(BAN.NAME)) : std::string();
    err_clear();
    BAN = typed;
    if (old_name.empty() || old_name == str_trim(fs_view(BAN.NAME))) return true;
    const int32_t entries = books_entries_of_bank(old_name);
    if (entries > 0 && !lst_ask_yes("\"" + old_name + "\" becomes \"" + str_trim(fs_view(BAN.NAME)) + "\".",
                                    "Rename in " + std::to_string(entries) + " entries?")) {
        fs_set(MESSAGE, "Bank not renamed");
        return false;
    }
    g_renamed = old_name;
    return true;
}

bool rename_everywhere(int32_t) {
    if (g_renamed.empty()) return true;
    const std::string new_name = str_trim(fs_view(BAN.NAME));
    if (books_rename_bank(g_renamed, new_name) != ERR_NONE) {
        lst_stop_on_error();
        return false;
    }
    if (str_trim(fs_view(BANK_NAME)) == g_renamed) {
        fs_set(BANK_NAME, new_name);
        lst_center(BANK_NAME);
    }
    g_renamed.clear();
    return true;
}

constexpr SimpleFormDef FORM_DEF = {.file = &BANKS,
                                    .screen = &FORM_SCREEN,
                                    .message_item = FORM.message,
                                    .last_entry = F_DESC,
                                    .check = check_form_field,
                                    .may_write = may_rename,
                                    .after_write = rename_everywhere};

// ---- bank selection: 8 x 26, placed by the engine ----
enum { S_ENTRY_POINT = 1, S_DESC, S_DONE };
enum { SV_BANK_NAME, SV_COUNT };

// The three entries become fields 1 to 3 in the order they are added, which has to match
// S_ENTRY_POINT, S_DESC and S_DONE.
constexpr ItemList<24> SELECT = [] {
    ItemList<24> l;
    scr_add_frame<26>(l, 1, 1, 8, POPUP_COLOR);
    scr_add_text(l, 2, 7, "Enter Acct Desc");
    scr_add_text(l, 6, 8, "F2 Key = List");
    scr_add_entry_point(l, 4, 25);
    l.add({.kind = IT_ENTRY, .row = 4, .col = 4, .pic = &PIC_TEXT, .width = 20, .var = SV_BANK_NAME});
    // Has neither picture nor variable, so there is nothing to type here: it is the completion
    // step S_DONE, reached once the description has passed.
    l.add({.kind = IT_ENTRY, .row = 7, .col = 25});
    return l;
}();

constexpr ScrScreen SELECT_SCREEN = {.rows = 8,
                                     .cols = 26,
                                     .color = POPUP_COLOR,
                                     .bg = BG_TRANSPARENT,
                                     .help = "ENTER_BA",
                                     .items = SELECT.items,
                                     .n_items = SELECT.n};

// F2 on the description: the bank list as a picker, positioned at what was
// typed. True when a bank was picked into BANK_NAME.
bool pick_bank() {
    // The typed text goes into the key field of BAN first, because GET looks the record up by what
    // that field holds. No error is tested afterwards, so a part of a name still opens the list.
    fs_set(BAN.NAME, fs_view(BANK_NAME));
    GET(BANKS, BAN_NAME_KEY);
    // ACTION is shared by all the forms, so the caller's value is put back below. In between, 4
    // goes in and BANK() answers through the same variable: 0 means a bank was picked, and its
    // record is then in BAN. Without a pick BANK_NAME keeps the typed text.
    const int16_t saved = ACTION;
    ACTION = 4;
    BANK();
    const bool picked = ACTION == 0;
    if (picked) fs_set(BANK_NAME, fs_view(BAN.NAME));
    ACTION = saved;
    return picked;
}

// A bank typed in another letter case is the bank the list holds: every
// register, report and reconciliation compares names exactly, so the
// entries must carry the list's spelling. An exact match wins over another
// spelling of the same letters.
void take_list_spelling() {
    const BanRecord saved = BAN;
    const std::string typed(str_trim(fs_view(BANK_NAME)));
    std::string spelling;
    SET(BAN_NAME_KEY);
    for (;;) {
        NEXT(BANKS);
        if (err_code() != ERR_NONE) break;
        const std::string name(str_trim(fs_view(BAN.NAME)));
        if (name == typed) {
            spelling.clear();
            break;
        }
        if (spelling.empty() && str_upper(name) == str_upper(typed)) spelling = name;
    }
    err_clear();
    BAN = saved;
    if (!spelling.empty()) {
        fs_set(BANK_NAME, spelling);
        lst_center(BANK_NAME);
    }
}

// A bank the list does not hold would file entries that no list shows:
// the user adds it to the list or types another. True when it is listed.
bool bank_listed_or_added() {
    const BanRecord saved = BAN;
    const std::string name = str_trim(fs_view(BANK_NAME));
    bool listed = false;
    SET(BAN_NAME_KEY);
    for (;;) {
        NEXT(BANKS);
        if (err_code() != ERR_NONE) break;
        if (str_trim(fs_view(BAN.NAME)) == name) {
            listed = true;
            break;
        }
    }
    err_clear();
    BAN = saved;
    if (listed) return true;
    if (!lst_ask_yes("Add bank " + name + "? Y/N", "")) return false;
    CLEAR(BANKS);
    fs_set(BAN.NAME, name);
    ADD(BANKS);
    const bool added = err_code() == ERR_NONE;
    if (!added) lst_stop_on_error();
    BAN = saved;
    return added;
}

// The description's check. False when the user stays on the field.
bool check_description(KeyCode key) {
    if (key == PICK_KEY) {
        scr_update();
        if (pick_bank())
            scr_display();
        else
            scr_select(S_DESC);
    }
    if (str_trim(fs_view(BANK_NAME)).empty()) return lst_refuse(S_DESC);
    lst_center(BANK_NAME);
    take_list_spelling();
    scr_display();
    if (key == PICK_KEY) return false;
    if (!bank_listed_or_added()) return lst_refuse(S_DESC);
    return true;
}

// Leaving without entering a bank keeps the default bank, also when an F2
// look-up has already taken the typed text into BANK_NAME.
void keep_default_bank(void*) { fs_set(BANK_NAME, fs_view(CON.BANK)); }

FormOutcome select_check(void*, int field, KeyCode key) {
    switch (field) {
        case S_ENTRY_POINT:
            if (key != ESC_KEY) return {FORM_NEXT};
            // lst_run_form calls on_abandon for REJECT_KEY or the end of input, but not when a
            // check returns FORM_LEAVE, so this path restores the default itself.
            keep_default_bank(nullptr);
            return {FORM_LEAVE};
        case S_DESC:
            return check_description(key) ? FormOutcome{FORM_NEXT} : FormOutcome{FORM_STOP};
        default:
            // The completion step: ACTION = 0 tells the caller that a bank was entered. The Esc
            // path above leaves ACTION as it was.
            ACTION = 0;
            return {FORM_LEAVE};
    }
}

// PICK_KEY is alerted so that F2 ends the edit and reaches check_description. esc_leaves stays
// false, so Esc leaves through the entry point's check only.
constexpr FormDef SELECT_DEF = {.entry = S_ENTRY_POINT,
                                .write = S_DONE,
                                .check = select_check,
                                .alerts = {PICK_KEY},
                                .on_abandon = keep_default_bank};

}  // namespace

// The order of vars follows V_INDEX, V_NAME. row_index is both bound to the screen and passed by
// address, so the list engine and the window work on the same value.
void BANK() {
    const BoundVar vars[V_COUNT] = {scr_var(row_index), scr_var(row_name)};
    lst_page_list(LIST_DEF, vars, &row_index);
}

void UPD_BANKS() {
    // Only when adding (ACTION 1) is BANK_NAME set back to the default bank; the other actions
    // leave it alone. The form edits BAN.NAME directly, which is also what check_form_field reads.
    if (ACTION == 1) fs_set(BANK_NAME, fs_view(CON.BANK));
    const BoundVar vars[FV_COUNT] = {scr_var(MESSAGE), scr_var(BAN.NAME)};
    lst_simple_form(FORM_DEF, vars);
}

void ENTER_BANK() {
    const BoundVar vars[SV_COUNT] = {scr_var(BANK_NAME)};
    scr_open(SELECT_SCREEN, vars);
    // Loaded before the first display, so the field opens with the default bank and Enter can
    // accept it as it stands. The result of lst_run_form is not used: callers learn the outcome
    // from BANK_NAME and ACTION.
    fs_set(BANK_NAME, fs_view(CON.BANK));
    scr_display();
    lst_run_form(SELECT_DEF, nullptr);
    scr_close(SELECT_SCREEN);
}
