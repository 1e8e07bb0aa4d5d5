// The register browse engine.
//
// The list is a memory table of (record number, date, I.D.) of the current
// bank's entries, sorted by date and by I.D. within a date; every other
// column is read from the file when its row is drawn. `top` is the table
// position (1-based) of the entry in row 1 and `bar` the row under the
// selection bar. The totals are summed once when the list is loaded and
// afterwards change only by the amounts of the entries added, changed or
// deleted here.
//
// States: loading (at the start, and again after a failed read), browsing
// (the accept on the list), in a form, in the calculator.
#include "browse_int.h"

#include <algorithm>
#include <iterator>

#include "calculator.h"
#include "dates.h"
#include "errors.h"
#include "fixstr.h"
#include "lists.h"
#include "memtable.h"
#include "pagecursor.h"
#include "reconcile.h"
#include "records.h"
#include "screen.h"
#include "winbuild.h"

namespace {

// ---------------------------------------------------------------- screen

constexpr int16_t NORMAL = 0x07;  // light grey on black
constexpr int16_t BRIGHT = 0x0F;  // the titles
constexpr int F_ENTRY_POINT = 1, F_LIST = 2;

enum {
    V_MODE,
    V_BANK,
    V_TODAY,
    V_BEG,
    V_DEP,
    V_CHE,
    V_END,
    V_INDEX,
    V_ID,
    V_SEP,
    V_DATE,
    V_PAYEE,
    V_RETD,
    V_DEP_AMT,
    V_CHE_AMT,
    V_COUNT
};

struct BrowseItems {
    ItemList<48> l;
    int totals[4];  // beginning balance, deposits, checks, ending balance
    int head[3];    // mode, bank, today
    int row[11];    // the display fields of one list row
};

constexpr uint8_t u8(int v) { return (uint8_t)v; }

constexpr BrowseItems ITEMS = [] {
    BrowseItems r;
    auto& l = r.l;
    l.add({.kind = IT_LITERAL, .row = 1, .col = 1, .opts = LO_FRAME_DOUBLE, .rows = 24, .cols = 80});
    l.add({.kind = IT_LITERAL, .row = 6, .col = 1, .text = JOINED_RULE<80>.s});
    l.add({.kind = IT_LITERAL, .row = 20, .col = 1, .text = JOINED_RULE<80>.s});
    scr_add_text(l, 2, 36, "CASHWRIGHT", BRIGHT);
    scr_add_text(l, 3, 37, "Register", BRIGHT);
    r.head[0] = l.add({.kind = IT_DISPLAY, .row = 4, .col = 3, .pic = &PIC_TEXT, .width = 18, .var = V_MODE});
    r.head[1] = l.add({.kind = IT_DISPLAY, .row = 4, .col = 31, .pic = &PIC_TEXT, .width = 20, .var = V_BANK});
    r.head[2] = l.add({.kind = IT_DISPLAY, .row = 4, .col = 70, .pic = &PIC_DATE, .var = V_TODAY});
    scr_add_text(l, 5, 3, "I.D. |   Date    |        Description        | Retd  | Deposits  |  Checks");
    scr_add_text(l, 21, 3, "F1 = Help   Ins = Add   Home = Multiple Add   Enter = Edit   Del = Delete");
    scr_add_text(l, 22, 3, "F6 = Reconcile  F9 = Calc  Ctrl+Space = Mark  ESC = Exit");
    scr_add_text(l, 23, 3, "Beg Bal:$");
    scr_add_text(l, 23, 25, "Dep:$");
    scr_add_text(l, 23, 43, "Cks:$");
    scr_add_text(l, 23, 58, "End Bal:$");
    r.totals[0] = l.add({.kind = IT_DISPLAY, .row = 23, .col = 12, .pic = &PIC_SIGNED_AMOUNT, .var = V_BEG});
    r.totals[1] = l.add({.kind = IT_DISPLAY, .row = 23, .col = 30, .pic = &PIC_SIGNED_AMOUNT, .var = V_DEP});
    r.totals[2] = l.add({.kind = IT_DISPLAY, .row = 23, .col = 48, .pic = &PIC_UNSIGNED_AMOUNT, .var = V_CHE});
    r.totals[3] = l.add({.kind = IT_DISPLAY, .row = 23, .col = 67, .pic = &PIC_SIGNED_AMOUNT, .var = V_END});
    scr_add_entry_point(l, 23, 78);
    l.add({.kind = IT_REPEAT,
           .row = u8(BRW_FIRST_ROW),
           .col = u8(BRW_LIST_COL),
           .rows = u8(BRW_PAGE),
           .cols = 1,
           .row_step = 1,
           .members = 12,
           .var = V_INDEX});
    const int R = BRW_FIRST_ROW;
    int n = 0;
    r.row[n++] = l.add({.kind = IT_DISPLAY, .row = u8(R), .col = 2, .pic = &PIC_ID_NUMBER_5, .var = V_ID});
    r.row[n++] = l.add({.kind = IT_DISPLAY, .row = u8(R), .col = 8, .pic = &PIC_BAR, .var = V_SEP});
    r.row[n++] = l.add({.kind = IT_DISPLAY, .row = u8(R), .col = 10, .pic = &PIC_DATE, .var = V_DATE});
    r.row[n++] = l.add({.kind = IT_DISPLAY, .row = u8(R), .col = 20, .pic = &PIC_BAR, .var = V_SEP});
    r.row[n++] = l.add({.kind = IT_DISPLAY, .row = u8(R), .col = 22, .pic = &PIC_TEXT, .width = 25, .var = V_PAYEE});
    r.row[n++] = l.add({.kind = IT_DISPLAY, .row = u8(R), .col = 48, .pic = &PIC_BAR, .var = V_SEP});
    r.row[n++] = l.add({.kind = IT_DISPLAY, .row = u8(R), .col = 51, .pic = &PIC_TEXT, .width = 3, .var = V_RETD});
    r.row[n++] = l.add({.kind = IT_DISPLAY, .row = u8(R), .col = 56, .pic = &PIC_BAR, .var = V_SEP});
    r.row[n++] = l.add({.kind = IT_DISPLAY, .row = u8(R), .col = 57, .pic = &PIC_SIGNED_AMOUNT, .var = V_DEP_AMT});
    r.row[n++] = l.add({.kind = IT_DISPLAY, .row = u8(R), .col = 68, .pic = &PIC_BAR, .var = V_SEP});
    r.row[n++] = l.add({.kind = IT_DISPLAY, .row = u8(R), .col = 70, .pic = &PIC_UNSIGNED_AMOUNT, .var = V_CHE_AMT});
    l.add({.kind = IT_BAR, .row = u8(R), .col = u8(BRW_LIST_COL), .rows = 1, .cols = u8(BRW_LIST_WIDTH)});
    return r;
}();

constexpr ScrScreen SCREEN = {.color = NORMAL,
                              .bg = BG_CLEAR,
                              .opts = SO_SAVE_UNDER,
                              .help = "CHECKS",
                              .items = ITEMS.l.items,
                              .n_items = ITEMS.l.n};

// ---------------------------------------------------------------- state

struct Entry {
    int32_t RECNO;
    int32_t DATE;
    Dec ID_NO;
};

bool entry_before(const Entry& a, const Entry& b) {
    if (a.DATE != b.DATE) return a.DATE < b.DATE;
    return dec_cmp(a.ID_NO, b.ID_NO) < 0;
}

// What the screen shows; the slots of V_* point here.
struct Shown {
    char mode[18];
    char bank[20];
    int32_t today = 0;
    double beg = 0, dep = 0, che = 0, end = 0;
    int16_t index = 1;
    Dec id;
    uint8_t sep = 0;
    int32_t date = 0;
    char payee[25];
    char retd[3];
    Dec dep_amt, che_amt;
};

// One run of a browse. Runs nest (the forms open the other browse on top
// of this one), so nothing of a run is static.
struct Run {
    const BrowseDef* d;
    MemTable<Entry> list;
    double deposits = 0, checks = 0;
    int32_t top = 1;
    int bar = 1;
    bool empty = false;
    Shown shown;
};

int32_t count(const Run& r) { return (int32_t)mt_count(r.list); }

// Rows of the page that hold an entry.
int filled(const Run& r) { return (int)std::clamp<int32_t>(count(r) - r.top + 1, 0, BRW_PAGE); }

int32_t highlighted(const Run& r) {
    const Entry* e = mt_get(r.list, (size_t)(r.top + r.bar - 1));
    return e ? e->RECNO : 0;
}

bool of_current_bank() { return str_eq(fs_view(REG.BANK), fs_view(BANK_NAME)); }

// ---------------------------------------------------------------- drawing

void draw_row(Run& r, int row) {
    Shown& s = r.shown;
    const Entry* e = mt_get(r.list, (size_t)(r.top + row - 1));
    if (e) GET(REGISTER, e->RECNO);
    if (!e || err_code() != ERR_NONE) {
        scr_blank(BRW_FIRST_ROW + row - 1, BRW_LIST_COL, 1, BRW_LIST_WIDTH);
        return;
    }
    s.id = REG.ID_NO;
    s.date = REG.DATE;
    std::copy(std::begin(REG.PAYEE), std::end(REG.PAYEE), s.payee);
    const int marked = std::min<int>(REG.MARK, 1) * 3;
    fs_set(s.retd, fs_view(FORM_FLAGS.MARK_SYMBOL).substr(0, (size_t)marked));
    s.dep_amt = REG.DEP_AMOUNT;
    s.che_amt = REG.CHE_AMOUNT;
    s.index = (int16_t)row;
    for (int item : ITEMS.row) scr_display_item(item);
}

void draw_page(Run& r) {
    for (int row = 1; row <= BRW_PAGE; row++) draw_row(r, row);
    r.shown.index = (int16_t)r.bar;
}

// Brings `top` within the list and the bar onto an entry; with `find` the
// page moves (as little as it must) to show that record under the bar.
void redraw(Run& r, int32_t find = 0) {
    const int32_t n = count(r);
    const size_t p = find ? mt_find(r.list, [find](const Entry& e) { return e.RECNO == find; }) : 0;
    if (p) {
        if ((int32_t)p < r.top) r.top = (int32_t)p;
        if ((int32_t)p > r.top + BRW_PAGE - 1) r.top = (int32_t)p - BRW_PAGE + 1;
    }
    r.top = std::max<int32_t>(std::min<int32_t>(r.top, n - BRW_PAGE + 1), 1);
    if (p) r.bar = (int)((int32_t)p - r.top + 1);
    r.bar = std::clamp(r.bar, 1, std::max(filled(r), 1));
    draw_page(r);
}

void sort_keeping(Run& r, int32_t recno) {
    mt_sort(r.list, entry_before);
    redraw(r, recno);
}

void show_totals(Run& r) {
    Shown& s = r.shown;
    const std::string bank = str_center(fs_view(BANK_NAME), 20);
    fs_set(s.bank, bank);
    s.today = date_today();
    s.dep = r.deposits;
    s.che = r.checks;
    s.beg = dec_to_double(lst_beginning_balance(BANK_NAME));
    s.end = s.beg + s.dep - s.che;
    if (r.d->publishes_balances) {
        BEGIN_BALANCE = dec_store_double(s.beg, 9, 2);
        ENDING_BALANCE = dec_store_double(s.end, 9, 2);
    }
    for (int item : ITEMS.head) scr_display_item(item);
    for (int item : ITEMS.totals) scr_display_item(item);
}

// ---------------------------------------------------------------- the list

// Adds the entry in the REGISTER buffer to the table and its amounts to
// the totals.
void add_entry(Run& r) {
    mt_append(r.list, Entry{POINTER(REGISTER), REG.DATE, REG.ID_NO});
    r.deposits += dec_to_double(REG.DEP_AMOUNT);
    r.checks += dec_to_double(REG.CHE_AMOUNT);
}

void subtract_amounts(Run& r, Dec dep, Dec che) {
    r.deposits -= dec_to_double(dep);
    r.checks -= dec_to_double(che);
}

void remove_entry(Run& r, int32_t recno) {
    mt_delete(r.list, mt_find(r.list, [recno](const Entry& e) { return e.RECNO == recno; }));
}

// Reads the bank's entries from the file; the page opens on `keep` when it
// is still listed, else at the top.
void load(Run& r, int32_t keep = 0) {
    mt_free(r.list);
    CLEAR(REGISTER);
    r.deposits = r.checks = 0;
    BUFFER(REGISTER, 1000);
    SET(REGISTER);
    for (;;) {
        NEXT(REGISTER);
        if (err_code() != ERR_NONE) break;
        if (of_current_bank()) add_entry(r);
    }
    BUFFER(REGISTER, 0);
    err_clear();
    mt_sort(r.list, entry_before);
    r.top = 1;
    r.bar = 1;
    redraw(r, keep);
}

// The entries the form added; an entry of another bank is left out.
void insert_added(Run& r) {
    int32_t last = highlighted(r);
    for (const AddedEntry& a : ADDED_ENTRIES.rows) {
        GET(REGISTER, a.RECNO);
        if (err_code() != ERR_NONE || !of_current_bank()) continue;
        add_entry(r);
        last = a.RECNO;
    }
    mt_free(ADDED_ENTRIES);
    sort_keeping(r, last);
}

// Reads the highlighted entry into the buffer. A failed read puts its text
// into MESSAGE, sounds the error tone and rebuilds the list from the file.
bool read_highlighted(Run& r) {
    const int32_t recno = highlighted(r);
    GET(REGISTER, recno);
    if (recno != 0 && err_code() == ERR_NONE) return true;
    fs_set(MESSAGE, err_text());
    scr_beep();
    load(r, recno);
    return false;
}

// ---------------------------------------------------------------- actions

void run_form(Run& r, int16_t request) {
    ACTION = request;
    r.d->form(FORM_RUN, REG.MARK, &REG.ID_NO);
}

void add(Run& r, bool multiple, uint8_t multi_restore) {
    if (multiple) FORM_FLAGS.MULTI_ADD = 1;
    if (FORM_FLAGS.BLANK_NEW == 1 || count(r) == 0)
        CLEAR(REGISTER);
    else if (!read_highlighted(r))
        return;
    mt_free(ADDED_ENTRIES);
    run_form(r, 1);
    if (ACTION == 0) insert_added(r);
    FORM_FLAGS.MULTI_ADD = multi_restore;
}

// Change (2) or delete (3) of the highlighted entry.
void change_or_delete(Run& r, int16_t request) {
    if (!read_highlighted(r)) return;
    const int32_t recno = POINTER(REGISTER);
    // An entry of the other kind is worked on in the other browse, which the
    // form opens on top of this one; anything may have changed there.
    const bool detour = r.d->is_other_kind();
    const Dec dep = REG.DEP_AMOUNT, che = REG.CHE_AMOUNT;
    run_form(r, request);
    if (detour) {
        load(r, recno);
        return;
    }
    if (ACTION != 0) return;
    subtract_amounts(r, dep, che);
    remove_entry(r, recno);
    if (request == 2) {
        GET(REGISTER, recno);
        if (err_code() == ERR_NONE && of_current_bank()) add_entry(r);
        sort_keeping(r, recno);
    } else {
        redraw(r);
    }
}

// Writes a mark set by the form's mark service back to the file.
void put_mark() {
    PUT(REGISTER);
    if (err_code() == ERR_NONE) return;
    fs_set(MESSAGE, err_text());
    scr_beep();
}

void mark_highlighted(Run& r) {
    if (!read_highlighted(r)) return;
    r.d->form(MARK_TOGGLE, REG.MARK, &REG.ID_NO);
    put_mark();
    draw_row(r, r.bar);
}

void mark_all(Run& r, uint8_t command) {
    const DfGroup one_change;  // every entry marked, or none
    for (const Entry& e : r.list.rows) {
        GET(REGISTER, e.RECNO);
        if (err_code() != ERR_NONE) {
            fs_set(MESSAGE, err_text());
            scr_beep();
            continue;
        }
        r.d->form(command, REG.MARK, &REG.ID_NO);
        put_mark();
    }
    redraw(r);
}

// Keys of the list that move the bar or the page. A move by one entry
// scrolls the rows on the screen and draws only the new one.
void move(Run& r, KeyCode key) {
    const PageMove m = page_move(key, r.top, r.bar, count(r), BRW_PAGE);
    r.bar = m.bar;
    switch (m.redraw) {
        case PAGE_NOT_A_MOVE:
        case PAGE_BAR:
            return;
        case PAGE_SCROLL_DOWN:
            scr_scroll(BRW_FIRST_ROW, BRW_LIST_COL, BRW_PAGE, BRW_LIST_WIDTH, 1);
            r.top = m.top;
            draw_row(r, BRW_PAGE);
            return;
        case PAGE_SCROLL_UP:
            r.top = m.top;
            scr_scroll(BRW_FIRST_ROW, BRW_LIST_COL, BRW_PAGE, BRW_LIST_WIDTH, -1);
            draw_row(r, 1);
            return;
        case PAGE_NEW:
            r.top = m.top;
            redraw(r);
            return;
    }
}

void alert_keys(const Run& r) {
    scr_alert();
    for (int k : {(int)REJECT_KEY, (int)CTRL_ENTER_KEY, (int)MULTI_ADD_KEY, (int)COPY_KEY, (int)MARK_KEY,
                  (int)UNMARK_ALL_KEY, (int)MARK_ALL_KEY, (int)TOGGLE_ALL_KEY, (int)F9_KEY, (int)F6_KEY})
        scr_alert(k);
    if (filled(r) < BRW_PAGE) {
        scr_alert(DOWN_KEY);
        scr_alert(TAB_KEY);
        scr_alert(END_KEY);
    }
}

// The register has no entries: the add form opens at once. False when it
// still has none (the browse then leaves).
bool add_to_empty(Run& r, uint8_t multi_restore) {
    CLEAR(REGISTER);
    mt_free(ADDED_ENTRIES);
    run_form(r, 1);
    if (ACTION == 0) insert_added(r);
    FORM_FLAGS.MULTI_ADD = multi_restore;
    return count(r) > 0;
}

// One key on the list.
void on_list_key(Run& r, KeyCode key, uint8_t multi_restore) {
    if (key == ENTER_KEY || key == CTRL_ENTER_KEY)
        change_or_delete(r, 2);
    else if (key == DEL_KEY)
        change_or_delete(r, 3);
    else if (key == INS_KEY || key == (KeyCode)MULTI_ADD_KEY)
        add(r, key == (KeyCode)MULTI_ADD_KEY, multi_restore);
    else if (key == (KeyCode)MARK_KEY)
        mark_highlighted(r);
    else if (key == (KeyCode)TOGGLE_ALL_KEY)
        mark_all(r, MARK_TOGGLE);
    else if (key == (KeyCode)UNMARK_ALL_KEY)
        mark_all(r, MARK_CLEAR);
    else if (key == (KeyCode)MARK_ALL_KEY)
        mark_all(r, MARK_SET);
    else
        move(r, key);
}

}  // namespace

void reg_browse(const BrowseDef& d) {
    const FormFlags saved_flags = FORM_FLAGS;
    FORM_FLAGS.BLANK_NEW = 1;
    const int16_t saved_action = ACTION;
    Run r;
    r.d = &d;
    Shown& s = r.shown;
    fs_set(s.mode, d.mode_text);
    const BoundVar vars[V_COUNT] = {
        scr_var(s.mode), scr_var(s.bank),  scr_var(s.today), scr_var(s.beg),           scr_var(s.dep),
        scr_var(s.che),  scr_var(s.end),   scr_var(s.index), scr_var(s.id, 5, 0),      scr_var(s.sep),
        scr_var(s.date), scr_var(s.payee), scr_var(s.retd),  scr_var(s.dep_amt, 9, 2), scr_var(s.che_amt, 7, 2)};
    scr_open(SCREEN, vars);
    scr_set_cursor();
    FORM_FLAGS.MULTI_ADD = 0;
    const uint8_t multi_restore = FORM_FLAGS.MULTI_ADD;
    CACHE(REGISTER, 999);
    for (;;) {
        ACTION = saved_action;
        show_totals(r);
        alert_keys(r);
        s.index = (int16_t)r.bar;
        scr_accept();
        const KeyCode key = scr_keycode();
        const int field = scr_field();
        fs_set(MESSAGE, "");
        if (key == REJECT_KEY || key == ESC_KEY || lst_input_ended()) break;
        if (key == F9_KEY || key == F6_KEY) {
            if (field == F_LIST) {
                sort_keeping(r, highlighted(r));
                if (!read_highlighted(r)) continue;
            }
            if (key == F6_KEY)
                RECONCILE();
            else
                CALC_IT();
            redraw(r);
            continue;
        }
        if (key == (KeyCode)COPY_KEY) {
            FORM_FLAGS.BLANK_NEW = FORM_FLAGS.BLANK_NEW ? 0 : 1;
            scr_select(field);
            continue;
        }
        if (field == F_ENTRY_POINT) {
            if (r.empty) break;
            load(r);
        } else {
            r.bar = std::clamp<int>(s.index, 1, std::max(filled(r), 1));
            on_list_key(r, key, multi_restore);
        }
        if (count(r) == 0 && !add_to_empty(r, multi_restore)) {
            r.empty = true;
            break;
        }
        scr_select(F_LIST);
    }
    if (RESTORE_FLAGS) FORM_FLAGS = saved_flags;
    ACTION = saved_action;
    mt_free(r.list);
    scr_close(SCREEN);
}
