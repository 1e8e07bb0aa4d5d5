// The check lookup table: the register entries of the current bank in
// order of I.D. number, read only. Check printing opens it to look up the
// numbers of the checks to print.
//
// The list is a memory table of (record position, I.D. number) built from
// the whole register; a page shows six of its entries, each read back by
// its position. An entry that can no longer be read (deleted meanwhile)
// rebuilds the table.
#include "register.h"

#include <algorithm>
#include <iterator>

#include "errors.h"
#include "fixstr.h"
#include "keys.h"
#include "lists.h"
#include "memtable.h"
#include "pagecursor.h"
#include "records.h"
#include "screen.h"
#include "winbuild.h"

namespace {

// ---- window: 14 x 64, placed next to the current field; light grey on magenta ----
constexpr int16_t LOOK_COLOR = 0x57;
constexpr int16_t LOOK_BRIGHT = 0x5F;
constexpr int PAGE = 6;
constexpr int BAR_FIELD = 2;  // field 1 is the entry point
constexpr int READ_AHEAD_RECORDS = 100;
enum { V_INDEX, V_ID, V_DATE, V_PAYEE, V_AMOUNT, V_COUNT };

// Rules across the table: left edge, runs of lines between the column
// separators (columns 14, 25 and 53), right edge.
#define LOOK_RULE(joint) "\xC7\xFF\xC4\x0C" joint "\xFF\xC4\x0A" joint "\xFF\xC4\x1B" joint "\xFF\xC4\x0A\xB6"
constexpr char RULE_TOP[] = LOOK_RULE("\xC2");
constexpr char RULE_MID[] = LOOK_RULE("\xC5");
constexpr char RULE_BOTTOM[] = LOOK_RULE("\xC1");
#undef LOOK_RULE
constexpr char SEPARATOR_COLUMN[] = "\xFF\xB3\x08";  // rows 4 to 11

struct LookItems {
    ItemList<40> l;
    int id, date, payee, amount;
};

constexpr LookItems LOOK = [] {
    LookItems r;
    auto& l = r.l;
    scr_add_frame<64>(l, 1, 1, 14, LOOK_COLOR);
    scr_add_text(l, 2, 24, "Check Lookup Table", LOOK_BRIGHT);
    for (int col : {14, 25, 53})
        l.add({.kind = IT_LITERAL, .row = 4, .col = (uint8_t)col, .rows = 8, .cols = 1, .text = SEPARATOR_COLUMN});
    scr_add_text(l, 3, 1, RULE_TOP);
    scr_add_text(l, 5, 1, RULE_MID);
    scr_add_text(l, 12, 1, RULE_BOTTOM);
    scr_add_text(l, 4, 4, "I.D. No.");
    scr_add_text(l, 4, 18, "Date");
    scr_add_text(l, 4, 34, "Reference");
    scr_add_text(l, 4, 56, "Amount");
    scr_add_text(l, 13, 5, "ESC=");
    scr_add_text(l, 13, 9, "Exit");
    scr_add_entry_point(l, 6, 3);
    l.add(
        {.kind = IT_REPEAT, .row = 6, .col = 3, .rows = PAGE, .cols = 1, .row_step = 1, .members = 5, .var = V_INDEX});
    r.id = l.add({.kind = IT_DISPLAY, .row = 6, .col = 3, .pic = &PIC_ID_NUMBER_5, .var = V_ID});
    r.date = l.add({.kind = IT_DISPLAY, .row = 6, .col = 15, .pic = &PIC_DATE, .var = V_DATE});
    r.payee = l.add({.kind = IT_DISPLAY, .row = 6, .col = 27, .pic = &PIC_TEXT, .width = 25, .var = V_PAYEE});
    r.amount = l.add({.kind = IT_DISPLAY, .row = 6, .col = 54, .pic = &PIC_UNSIGNED_AMOUNT, .var = V_AMOUNT});
    l.add({.kind = IT_BAR, .row = 6, .col = 3, .rows = 1, .cols = 61});
    return r;
}();

constexpr ScrScreen LOOK_SCREEN = {
    .rows = 14, .cols = 64, .color = LOOK_COLOR, .bg = BG_CLEAR, .items = LOOK.l.items, .n_items = LOOK.l.n};
constexpr int ROW_ITEMS[] = {LOOK.id, LOOK.date, LOOK.payee, LOOK.amount};

// Where the entry point and the list rows start in the window, and the
// cells of one row.
constexpr int LIST_ROW = 6, LIST_COL = 3;
struct RowCell {
    int col, width;
};
constexpr RowCell ROW_CELLS[] = {{3, 5}, {15, 8}, {27, 25}, {54, 9}};

struct LookEntry {
    int32_t recno;
    Dec id_no;
};

struct Row {
    Dec ID_NO;
    int32_t DATE;
    char PAYEE[25];
    Dec CHE_AMOUNT;
};

struct LookState {
    MemTable<LookEntry> table;
    int32_t top = 1;  // table position shown in row 1
    int filled = 0;   // rows holding an entry
    int16_t bar = 1;  // row under the bar
};

Row row;
int16_t row_index = 1;

int32_t entries(const LookState& st) { return (int32_t)mt_count(st.table); }

// The entries of BANK_NAME in record order, then sorted by I.D. number
// (stable: equal numbers keep their record order).
void build_table(LookState& st) {
    mt_free(st.table);
    BUFFER(REGISTER, READ_AHEAD_RECORDS);
    SET(REGISTER);
    for (;;) {
        NEXT(REGISTER);
        if (err_code() != ERR_NONE) break;
        if (!str_eq(fs_view(REG.BANK), fs_view(BANK_NAME))) continue;
        mt_append(st.table, LookEntry{POINTER(REGISTER), REG.ID_NO});
    }
    BUFFER(REGISTER, 0);
    mt_sort(st.table, [](const LookEntry& a, const LookEntry& b) { return dec_cmp(a.id_no, b.id_no) < 0; });
}

// Rows past the end of a short list are blanked, not shown as an empty
// date and 0.00; the column rules between the cells stay.
void blank_row(int r) {
    const int top = scr_row(1) - (LIST_ROW - 1), left = scr_col(1) - (LIST_COL - 1);
    for (const RowCell& c : ROW_CELLS) scr_blank(top + LIST_ROW + r - 2, left + c.col - 1, 1, c.width);
}

void draw_row(int r, bool blank) {
    row_index = (int16_t)r;
    if (blank) {
        blank_row(r);
        return;
    } else {
        row.ID_NO = REG.ID_NO;
        row.DATE = REG.DATE;
        fs_set(row.PAYEE, fs_view(REG.PAYEE));
        row.CHE_AMOUNT = REG.CHE_AMOUNT;
    }
    for (int item : ROW_ITEMS) scr_display_item(item);
}

// Shows the page whose row 1 is table position `from`, kept so that a page
// is as full as the table allows. False when an entry could not be read:
// MESSAGE holds the error text.
bool fill_page(LookState& st, int32_t from) {
    const int32_t n = entries(st);
    st.top = std::clamp<int32_t>(from, 1, std::max<int32_t>(1, n - PAGE + 1));
    st.filled = 0;
    for (int r = 1; r <= PAGE; r++) {
        const LookEntry* e = mt_get(st.table, (size_t)(st.top + r - 1));
        if (e == nullptr) {
            draw_row(r, true);
            continue;
        }
        GET(REGISTER, e->recno);
        if (err_code() != ERR_NONE) {
            fs_set(MESSAGE, err_text());
            return false;
        }
        st.filled = r;
        draw_row(r, false);
    }
    st.bar = (int16_t)std::clamp<int>(st.bar, 1, std::max(st.filled, 1));
    row_index = st.bar;
    return true;
}

// Builds the table and shows its first page; an entry that cannot be read
// on the way builds it again (it is then no longer in the register).
void rebuild(LookState& st) {
    for (int attempt = 0; attempt < 2; attempt++) {
        build_table(st);
        st.bar = 1;
        if (fill_page(st, 1)) return;
        scr_beep();
    }
}

// Shows the page from `from`; rebuilds the list when an entry has gone.
void show_page(LookState& st, int32_t from) {
    if (!fill_page(st, from)) rebuild(st);
}

// Keys that end the wait on the list. On a short page the moves that would
// put the bar on a blank row are taken here.
void alert_keys(const LookState& st) {
    scr_alert();
    scr_alert(REJECT_KEY);
    scr_alert(CTRL_ENTER_KEY);
    if (st.filled < PAGE) {
        scr_alert(DOWN_KEY);
        scr_alert(TAB_KEY);
        scr_alert(END_KEY);
    }
}

void read_selected(LookState& st) {
    const LookEntry* e = mt_get(st.table, (size_t)(st.top + st.bar - 1));
    if (e == nullptr) return;
    GET(REGISTER, e->recno);
    if (err_code() == ERR_NONE) return;
    fs_set(MESSAGE, err_text());
    scr_beep();
    rebuild(st);
}

void move(LookState& st, KeyCode key) {
    const PageMove m = page_move(key, st.top, st.bar, entries(st), PAGE);
    if (m.redraw == PAGE_NOT_A_MOVE) return;
    st.bar = (int16_t)m.bar;
    if (m.redraw != PAGE_BAR) show_page(st, m.top);
}

}  // namespace

void LOOK_THEMUP() {
    const int16_t saved_action = ACTION;
    LookState st;
    const BoundVar vars[V_COUNT] = {scr_var(row_index), scr_var(row.ID_NO, 5, 0), scr_var(row.DATE), scr_var(row.PAYEE),
                                    scr_var(row.CHE_AMOUNT, 7, 2)};
    scr_open(LOOK_SCREEN, vars);
    scr_set_cursor();
    rebuild(st);
    while (entries(st) > 0) {
        ACTION = saved_action;
        alert_keys(st);
        scr_select(BAR_FIELD);
        row_index = st.bar;
        scr_accept();
        const KeyCode key = scr_keycode();
        // Esc on the bar moves back to the entry point, which ends the accept.
        if (scr_field() != BAR_FIELD || key == ESC_KEY || key == REJECT_KEY || lst_input_ended()) break;
        fs_set(MESSAGE, "");
        st.bar = (int16_t)std::clamp<int>(row_index, 1, std::max(st.filled, 1));
        switch (key) {
            case ENTER_KEY:
            case CTRL_ENTER_KEY:
            case DEL_KEY:
                read_selected(st);
                break;
            case INS_KEY:
                CLEAR(REGISTER);
                break;
            default:
                move(st, key);
                break;
        }
    }
    ACTION = saved_action;
    mt_free(st.table);
    scr_close(LOOK_SCREEN);
}
