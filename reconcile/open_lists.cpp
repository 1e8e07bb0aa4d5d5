// The read-only lists of the statement's open deposits (DIT) and open
// checks (OS), opened over the worksheet's right-hand panel. One design,
// two layouts: the list keeps the open entries with an amount of its kind,
// in I.D. number order, and shows the total of its kind underneath.
#include "reconcile.h"

#include <algorithm>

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

constexpr int16_t LIST_COLOR = 0x70;
// The box covers rows 5 to 23 and columns 52 to 78. A list row starts at column 53 and is 25 wide,
// so it ends at 77 and leaves the frame whole when it is blanked.
constexpr int BOX_ROW = 5, BOX_COL = 52, BOX_ROWS = 19, BOX_COLS = 27;
constexpr int ROW_COL = 53, ROW_WIDTH = 25;

// Positions in the vars array of run_list, which must keep this order.
enum { V_INDEX, V_ID, V_DATE, V_AMOUNT, V_TOTAL, V_COUNT };

// What differs between the two lists. first_row and page belong together: 9 with 11 rows and 8
// with 12 rows both end on row 19, above the line on row 20 and the total on row 21.
struct Layout {
    const char* title;
    int title_col;
    int first_row;
    int page;
    int date_col;
    int amount_col;
    const Picture* amount_pic;
    const char* total_text;
    int total_col;
    bool dashed_line;
    bool deposits;  // REG:DEP_AMOUNT; else REG:CHE_AMOUNT
};

constexpr Layout DIT_LAYOUT = {"Deposits in Transit", 56,         9,  11,   58,  67,
                               &PIC_SIGNED_AMOUNT,    "Total  $", 66, true, true};
constexpr Layout OS_LAYOUT = {"Outstanding Checks", 57,           8,  12,    59,   69,
                              &PIC_UNSIGNED_AMOUNT, "Total    $", 68, false, false};

constexpr char DASHES_25[] = {'\xFF', '-', ROW_WIDTH, 0};

// The items with the positions l.add returned for those drawn singly: the three columns of a row,
// and the total. scr_display_item is called with them.
struct ListItems {
    ItemList<16> l;
    int row_items[3];
    int total;
};

constexpr ListItems make_items(const Layout& d) {
    ListItems r;
    auto& l = r.l;
    scr_add_frame<BOX_COLS>(l, BOX_ROW, BOX_COL, BOX_ROWS, LIST_COLOR);
    scr_add_text(l, 6, d.title_col, d.title);
    if (d.dashed_line) scr_add_text(l, 20, ROW_COL, DASHES_25);
    scr_add_text(l, 21, 57, d.total_text);
    r.total = l.add({.kind = IT_DISPLAY, .row = 21, .col = (uint8_t)d.total_col, .pic = d.amount_pic, .var = V_TOTAL});
    scr_add_entry_point(l, d.first_row, ROW_COL);
    // The four members are the three columns and the bar added right after it, all placed on the
    // first row; V_INDEX says which repetition is meant. An item added among them changes the
    // count.
    l.add({.kind = IT_REPEAT,
           .row = (uint8_t)d.first_row,
           .col = ROW_COL,
           .rows = (uint8_t)d.page,
           .cols = 1,
           .row_step = 1,
           .members = 4,
           .var = V_INDEX});
    r.row_items[0] = l.add(
        {.kind = IT_DISPLAY, .row = (uint8_t)d.first_row, .col = ROW_COL, .pic = &PIC_ID_NUMBER_SPILL, .var = V_ID});
    r.row_items[1] = l.add(
        {.kind = IT_DISPLAY, .row = (uint8_t)d.first_row, .col = (uint8_t)d.date_col, .pic = &PIC_DATE, .var = V_DATE});
    r.row_items[2] = l.add({.kind = IT_DISPLAY,
                            .row = (uint8_t)d.first_row,
                            .col = (uint8_t)d.amount_col,
                            .pic = d.amount_pic,
                            .var = V_AMOUNT});
    l.add({.kind = IT_BAR, .row = (uint8_t)d.first_row, .col = ROW_COL, .rows = 1, .cols = ROW_WIDTH});
    return r;
}

constexpr ListItems DIT_ITEMS = make_items(DIT_LAYOUT);
constexpr ListItems OS_ITEMS = make_items(OS_LAYOUT);

// The screen is the whole display, transparent, so that item positions
// are the screen's own and the worksheet shows around the box.
constexpr ScrScreen DIT_SCREEN = {
    .color = LIST_COLOR, .bg = BG_TRANSPARENT, .help = "DIT", .items = DIT_ITEMS.l.items, .n_items = DIT_ITEMS.l.n};
constexpr ScrScreen OS_SCREEN = {
    .color = LIST_COLOR, .bg = BG_TRANSPARENT, .help = "OS", .items = OS_ITEMS.l.items, .n_items = OS_ITEMS.l.n};
// The entry point is field 1, so the bar comes second.
constexpr int BAR_FIELD = 2;

// Holds only what sorting and finding again need; date and amount are read afresh from the
// register whenever a row is drawn.
struct Entry {
    int32_t recno;
    Dec id;
};

// top is the table position, from 1, of the first row shown, and bar the row on the page, also
// from 1. id, date and amount are the screen's variables for one row at a time, with index telling
// which row.
struct OpenList {
    const Layout* d = nullptr;
    const ListItems* items = nullptr;
    MemTable<Entry> table;
    int32_t top = 1;
    int16_t bar = 1;
    int filled = 0;
    int16_t index = 1;
    Dec id, amount, total;
    int32_t date = 0;
};

// Reads the current register record, so a NEXT or GET must have succeeded just before.
Dec amount_of_kind(const Layout& d) { return d.deposits ? REG.DEP_AMOUNT : REG.CHE_AMOUNT; }

// Walks the register in record order and sorts afterwards, so entries numbered 0 are listed too,
// ahead of the others. The error that NEXT sets at the end stops the loop and is then cleared.
void build(OpenList& o) {
    mt_free(o.table);
    SET(REGISTER);
    for (;;) {
        NEXT(REGISTER);
        if (err_code() != ERR_NONE) break;
        if (rcn_is_open() && !dec_is_zero(amount_of_kind(*o.d)))
            mt_append(o.table, Entry{POINTER(REGISTER), REG.ID_NO});
    }
    err_clear();
    mt_sort(o.table, [](const Entry& a, const Entry& b) { return dec_cmp(a.id, b.id) < 0; });
    o.top = 1;
    o.bar = 1;
}

// False when the entry could not be read; MESSAGE then holds the reason.
bool draw_row(OpenList& o, int r, const Entry* e) {
    // Must be set before the items are displayed, since it decides the row they land on.
    o.index = (int16_t)r;
    const int screen_row = o.d->first_row + r - 1;
    // Past the last entry the row is blanked, or a shorter page would keep old text.
    if (e == nullptr) {
        scr_blank(screen_row, ROW_COL, 1, ROW_WIDTH);
        return true;
    }
    GET(REGISTER, e->recno);
    if (err_code() != ERR_NONE) {
        // The text is copied before err_clear, which ends the error it describes.
        fs_set(MESSAGE, err_text());
        err_clear();
        return false;
    }
    o.id = REG.ID_NO;
    o.date = REG.DATE;
    o.amount = amount_of_kind(*o.d);
    for (int item : o.items->row_items) scr_display_item(item);
    return true;
}

void redraw(OpenList& o) {
    // A row that is gone (deleted meanwhile) rebuilds the table once;
    // a second failure shows what could be read.
    for (int attempt = 0; attempt < 2; attempt++) {
        const int32_t n = (int32_t)mt_count(o.table);
        // Keeps the last page full where it can: 30 entries on a page of 11 let top go up to 20,
        // showing 20 to 30. With 5 entries top stays 1, filled is 5 and rows 6 to 11 are blanked.
        o.top = std::clamp<int32_t>(o.top, 1, std::max<int32_t>(1, n - o.d->page + 1));
        o.filled = (int)std::clamp<int32_t>(n - o.top + 1, 0, o.d->page);
        bool all_read = true;
        // draw_row stands before the && so that it runs for each row, even after one has failed.
        for (int r = 1; r <= o.d->page; r++)
            all_read = draw_row(o, r, r <= o.filled ? mt_get(o.table, (size_t)(o.top + r - 1)) : nullptr) && all_read;
        if (all_read) break;
        build(o);
    }
    // The page may hold fewer rows than before, so the bar moves up to the last filled one. It
    // stays at 1 when there are none.
    o.bar = (int16_t)std::clamp<int>(o.bar, 1, std::max(o.filled, 1));
    o.index = o.bar;
}

void show_total(OpenList& o) {
    // The total comes from the reconciliation's own figures, not from adding up the table.
    const RcnTotals t = rcn_open_totals();
    o.total = o.d->deposits ? t.transit : t.outstanding;
    scr_display_item(o.items->total);
}

// The moves of the allocation window.
void move(OpenList& o, KeyCode key) {
    // Dropped here, before page_move could take them as moves.
    if (key == TAB_KEY || key == END_KEY) return;  // the field's own keys here
    const PageMove m = page_move(key, o.top, o.bar, (int32_t)mt_count(o.table), o.d->page);
    if (m.redraw == PAGE_NOT_A_MOVE) return;
    o.top = m.top;
    o.bar = (int16_t)m.bar;
    redraw(o);
}

void run_list(const Layout& d, const ListItems& items, const ScrScreen& screen) {
    OpenList o;
    o.d = &d;
    o.items = &items;
    const BoundVar vars[V_COUNT] = {scr_var(o.index), scr_var(o.id, 5, 0), scr_var(o.date), scr_var(o.amount, 9, 2),
                                    scr_var(o.total, 9, 2)};
    build(o);
    // With nothing to list the window is never opened, so there is nothing to close either.
    if (mt_count(o.table) == 0) return;
    scr_open(screen, vars);
    scr_set_cursor();
    scr_display();
    // scr_display comes first; the rows are then read and drawn one by one over it.
    redraw(o);
    for (;;) {
        show_total(o);
        scr_alert();
        scr_alert(REJECT_KEY);
        scr_alert(CTRL_ENTER_KEY);
        scr_alert(UP_KEY);
        scr_alert(DOWN_KEY);
        scr_alert(PGUP_KEY);
        scr_alert(PGDN_KEY);
        scr_alert(CTRL_PGUP_KEY);
        scr_alert(CTRL_PGDN_KEY);
        scr_select(BAR_FIELD);
        // Drawing rows leaves index on another row, so it is set back to the bar before the
        // keyboard is read.
        o.index = o.bar;
        scr_accept();
        const KeyCode key = scr_keycode();
        // A reason that draw_row left in MESSAGE lasts until this next key.
        fs_set(MESSAGE, "");
        if (key == ESC_KEY || key == REJECT_KEY || lst_input_ended()) break;
        if (scr_field() != BAR_FIELD) continue;
        move(o, key);
        // A move may rebuild the table when an entry is gone; if none is left, the list closes.
        if (mt_count(o.table) == 0) break;
    }
    mt_free(o.table);
    scr_close(screen);
}

}  // namespace

void DIT() { run_list(DIT_LAYOUT, DIT_ITEMS, DIT_SCREEN); }
void OS() { run_list(OS_LAYOUT, OS_ITEMS, OS_SCREEN); }
