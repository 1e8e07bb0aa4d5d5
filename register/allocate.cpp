// The allocation of a check over expense accounts: the window that lists
// the check's lines with the running total, and the one-line form that adds,
// changes or deletes a line.
//
// The check's amount is never typed: it is the sum of the check's lines
// once the user has changed them (or for a new check); a stored check whose
// lines were not changed keeps its amount, so that a check stored without
// lines is not made 0.00 by a look at its window. The lines are held
// with the check (the check's unit below) and reach the file only when the
// check form writes the check, so a check abandoned on its form leaves its
// entry and its lines exactly as they were.
//
// Line form fields:
//   1 entry point --Esc--> leave         (delete: 6 confirmation)
//   2 account: the chart as a picker; no pick leaves; below 200 opens it again
//   3 tax flag, 4 amount (above 0, check total at most 99,999.99)
//   5 write step: the line added, changed or removed in the check's unit
#include "register.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "chart.h"
#include "entry.h"
#include "errors.h"
#include "fixstr.h"
#include "formrun.h"
#include "keys.h"
#include "lists.h"
#include "pagecursor.h"
#include "register_int.h"
#include "regform.h"
#include "winbuild.h"

namespace {

constexpr int16_t WIN_COLOR = 0x70;
constexpr int16_t WIN_BRIGHT = 0x7F;
constexpr int PAGE = 3;
constexpr int LIST_TOP_ROW = 5;
constexpr const char* MSG_CHECK_TOO_LARGE = "Check total over 99,999.99";

template <int N>
constexpr void add_heads(ItemList<N>& l, int row) {
    scr_add_text(l, row, 3, "I.D.");
    scr_add_text(l, row, 11, "Date");
    scr_add_text(l, row, 19, "Acct#");
    scr_add_text(l, row, 31, "Description");
    scr_add_text(l, row, 49, "Tax");
    scr_add_text(l, row, 55, "Amount");
}

// ---- allocation window: full transparent screen, frame 11 x 65 at (1, 1) ----
enum { AV_MESSAGE, AV_INDEX, AV_ID, AV_DATE, AV_ACCT, AV_DESC, AV_TAX, AV_AMOUNT, AV_TOTAL, AV_COUNT };

struct WinItems {
    ItemList<40> l;
    int message, total, form_amount;
    int row_items[6];
};

constexpr WinItems WIN = [] {
    WinItems r;
    auto& l = r.l;
    scr_add_frame<65>(l, 1, 1, 11, WIN_COLOR);
    l.add({.kind = IT_LITERAL, .row = 8, .col = 1, .text = FRAME_SEPARATOR<65>.s});
    scr_add_text(l, 2, 19, "      Check Allocation Form     ");
    r.message = l.add({.kind = IT_DISPLAY,
                       .row = 3,
                       .col = 20,
                       .color = WIN_BRIGHT,
                       .pic = &PIC_TEXT,
                       .width = 30,
                       .var = AV_MESSAGE});
    add_heads(l, 4);
    scr_add_text(l, 9, 38, "  Check Total:");
    r.total = l.add({.kind = IT_DISPLAY, .row = 9, .col = 53, .pic = &PIC_SIGNED_AMOUNT, .var = AV_TOTAL});
    scr_add_text(l, 10, 2, " Ins=Add  Enter=Edit  T=Tax Item  ESC=Done");
    r.form_amount = l.add({.kind = IT_DISPLAY, .row = 12, .col = 54, .pic = &PIC_UNSIGNED_AMOUNT, .var = AV_TOTAL});
    scr_add_entry_point(l, 5, 3);
    l.add(
        {.kind = IT_REPEAT, .row = 5, .col = 3, .rows = PAGE, .cols = 1, .row_step = 1, .members = 7, .var = AV_INDEX});
    r.row_items[0] = l.add({.kind = IT_DISPLAY, .row = 5, .col = 2, .pic = &PIC_ID_NUMBER_5, .var = AV_ID});
    r.row_items[1] = l.add({.kind = IT_DISPLAY, .row = 5, .col = 9, .pic = &PIC_DATE, .var = AV_DATE});
    r.row_items[2] = l.add({.kind = IT_DISPLAY, .row = 5, .col = 19, .pic = &PIC_ACCOUNT_NUMBER, .var = AV_ACCT});
    r.row_items[3] = l.add({.kind = IT_DISPLAY, .row = 5, .col = 24, .pic = &PIC_TEXT, .width = 25, .var = AV_DESC});
    r.row_items[4] = l.add({.kind = IT_DISPLAY, .row = 5, .col = 50, .pic = &PIC_TEXT, .width = 1, .var = AV_TAX});
    r.row_items[5] = l.add({.kind = IT_DISPLAY, .row = 5, .col = 53, .pic = &PIC_SIGNED_AMOUNT, .var = AV_AMOUNT});
    l.add({.kind = IT_BAR, .row = 5, .col = 3, .rows = 1, .cols = 61});
    return r;
}();

constexpr ScrScreen WIN_SCREEN = {
    .color = WIN_COLOR, .bg = BG_TRANSPARENT, .help = "ALLOCATE", .items = WIN.l.items, .n_items = WIN.l.n};
constexpr int BAR_FIELD = 2;

// ---- line form: the same 65 columns over rows 1 to 8 ----
enum LineField { LF_ENTRY = 1, LF_ACCT, LF_TAX, LF_AMOUNT, LF_WRITE, LF_CONFIRM };
enum { LV_MESSAGE, LV_ID, LV_DATE, LV_ACCT, LV_DESC, LV_TAX, LV_AMOUNT, LV_BANK, LV_COUNT };

constexpr ItemList<32> LINE = [] {
    ItemList<32> l;
    scr_add_frame<65>(l, 1, 1, 8, WIN_COLOR);
    l.add({.kind = IT_LITERAL, .row = 8, .col = 1, .text = FRAME_SEPARATOR<65>.s});
    l.add({.kind = IT_DISPLAY,
           .row = 3,
           .col = 19,
           .color = WIN_BRIGHT,
           .pic = &PIC_TEXT,
           .width = 30,
           .var = LV_MESSAGE});
    add_heads(l, 4);
    l.add({.kind = IT_DISPLAY, .row = 5, .col = 2, .pic = &PIC_ID_NUMBER_5, .var = LV_ID});
    l.add({.kind = IT_DISPLAY, .row = 5, .col = 9, .pic = &PIC_DATE, .var = LV_DATE});
    l.add({.kind = IT_DISPLAY, .row = 5, .col = 19, .pic = &PIC_ACCOUNT_NUMBER, .var = LV_ACCT});
    l.add({.kind = IT_DISPLAY, .row = 5, .col = 24, .pic = &PIC_TEXT, .width = 25, .var = LV_DESC});
    // Grey on grey: it only carries the bank into the line.
    l.add({.kind = IT_DISPLAY, .row = 6, .col = 25, .color = 0x77, .pic = &PIC_TEXT, .width = 20, .var = LV_BANK});
    scr_add_entry_point(l, 5, 64);
    l.add({.kind = IT_ENTRY, .row = 5, .col = 19});  // the account: the chart
    l.add({.kind = IT_ENTRY, .row = 5, .col = 50, .opts = EO_UPPER, .pic = &PIC_TEXT, .width = 1, .var = LV_TAX});
    l.add({.kind = IT_ENTRY, .row = 5, .col = 53, .pic = &PIC_SIGNED_AMOUNT, .var = LV_AMOUNT, .help = "CAT_AMT"});
    lst_add_write_and_confirm(l, 7, 64);
    return l;
}();

constexpr ScrScreen LINE_SCREEN = {
    .color = WIN_COLOR, .bg = BG_TRANSPARENT, .help = "UPD_ALLO", .items = LINE.items, .n_items = LINE.n};

// ---- helpers ----

// The name of account `acct`, blank when the chart has no such account.
void account_name(Dec acct, char (&name)[25]) {
    CLEAR(ACCOUNTS);
    ACC.ACCT = acct;
    GET(ACCOUNTS, ACC_ACCT_KEY);
    fs_set(name, err_code() == ERR_NONE ? fs_view(ACC.NAME) : "");
    err_clear();
}

// ---- the check's unit: its lines as they will be ----

struct UnitLine {
    int32_t recno;  // where it is stored, 0 for a line not yet written
    CatRecord line;
    bool gone = false;
};

struct CheckUnit {
    bool open = false;
    bool touched = false;  // a line was added, changed or removed
    bool follows = true;   // the amount is the lines' total even untouched
    bool shared = false;   // another entry has the number: no line was read
    Dec id;                // the I.D. number the lines were read for
    Dec amount;            // the check's amount when the unit began
    // Slots never move, so the window's list can keep pointing at them.
    std::vector<UnitLine> lines;
    std::vector<int32_t> removed;  // stored lines to delete
};

CheckUnit g_unit;
// The slot the line form works on (-1 adding) and the slot it wrote.
int g_line_slot = -1;
int g_written_slot = -1;

// Sum of the unit's lines, leaving out slot `skip`.
Dec lines_total(int skip) {
    Dec total = dec_make(0, 2);
    for (size_t i = 0; i < g_unit.lines.size(); i++)
        if (!g_unit.lines[i].gone && (int)i != skip) total = dec_add(total, g_unit.lines[i].line.CHE_AMOUNT);
    return dec_store(total, 9, 2);
}

// ---- the line form ----

struct LineRun {
    int slot = -1;  // -1 adding
    char desc[25];
};

void stamp_line() {
    CAT.ID_NO = LAST_ID_NO;
    CAT.DATE = REG.DATE;
    fs_set(CAT.BANK, fs_view(BANK_NAME));
}

void line_message(void*) {
    switch (ACTION) {
        case 1:
            fs_set(MESSAGE, "   Enter a Check Allocation  ");
            break;
        case 2:
            fs_set(MESSAGE, "  Changing a Check Allocation");
            break;
        case 3:
            fs_set(MESSAGE, "    Press Enter to Delete    ");
            break;
        default:
            break;
    }
    lst_center_message();
}

FormOutcome leave_line() {
    scr_blank(25, 1, 1, 80);
    return {FORM_LEAVE};
}

FormOutcome check_account() {
    CLEAR(ACCOUNTS);
    ACC.ACCT = CAT.ACCT;
    GET(ACCOUNTS, ACC_ACCT_KEY);
    const int16_t saved_action = ACTION;
    ACTION = 4;
    CHART();
    const bool picked = ACTION == 0;
    ACTION = saved_action;
    err_clear();
    // Leaving the chart without a pick leaves the line form, as Esc on its
    // entry point does.
    if (!picked) return leave_line();
    CAT.ACCT = ACC.ACCT;
    fs_set(CAT.DEPT, DEPT_OUTFLOW);
    scr_display();
    if (!acct_is_expense(CAT.ACCT)) {
        lst_refuse(LF_ACCT);
        return {FORM_STOP};
    }
    return {FORM_NEXT};
}

// The amount must be above 0, and the check's total must stay within what
// the register entry's amount holds (99,999.99): a larger total would be
// stored cut to its low-order digits.
FormOutcome check_amount(const LineRun& run) {
    const Dec amount = dec_store(CAT.CHE_AMOUNT, 9, 2);
    if (dec_cmp(amount, dec_make(0, 2)) <= 0) {
        lst_refuse(LF_AMOUNT);
        return {FORM_STOP};
    }
    const Dec total = dec_add(lines_total(run.slot), amount);
    if (dec_cmp(total, dec_make(max_check_cents(), 2)) > 0) {
        fs_set(MESSAGE, MSG_CHECK_TOO_LARGE);
        lst_center_message();
        lst_refuse(LF_AMOUNT);
        return {FORM_STOP};
    }
    fs_set(CAT.PAYEE, fs_view(REG.PAYEE));
    return {FORM_NEXT};
}

// The line goes into the check's unit; the file is written with the check.
FormOutcome write_line(LineRun& run) {
    stamp_line();
    switch (ACTION) {
        case 1:
            g_unit.lines.push_back({0, CAT});
            g_written_slot = (int)g_unit.lines.size() - 1;
            break;
        case 2:
            g_unit.lines[(size_t)run.slot].line = CAT;
            g_written_slot = run.slot;
            break;
        case 3: {
            UnitLine& l = g_unit.lines[(size_t)run.slot];
            l.gone = true;
            if (l.recno != 0) g_unit.removed.push_back(l.recno);
            break;
        }
        default:
            break;
    }
    g_unit.touched = true;
    ACTION = 0;
    return {FORM_LEAVE};
}

FormOutcome line_check(void* ctx, int field, KeyCode key) {
    LineRun& run = *static_cast<LineRun*>(ctx);
    switch (field) {
        case LF_ENTRY:
            if (key == ESC_KEY) return leave_line();
            if (ACTION == 3) return {FORM_GOTO, LF_CONFIRM};
            return {FORM_NEXT};
        case LF_ACCT:
            return check_account();
        case LF_TAX:
            return {FORM_NEXT};
        case LF_AMOUNT:
            return check_amount(run);
        default:
            return write_line(run);
    }
}

void line_loop_top(void* ctx) {
    LineRun& run = *static_cast<LineRun*>(ctx);
    scr_update();
    account_name(CAT.ACCT, run.desc);
    stamp_line();
    scr_display();
}

constexpr FormDef LINE_DEF = {.entry = LF_ENTRY,
                              .write = LF_WRITE,
                              .confirm = LF_CONFIRM,
                              .check = line_check,
                              .loop_top = line_loop_top,
                              .request_message = line_message};

// ---- the allocation window's list ----

struct ListEntry {
    int slot;  // in the check's unit
    Dec id;
    int32_t date;
};

bool entry_less(const ListEntry& a, const ListEntry& b) {
    const int c = dec_cmp(a.id, b.id);
    return c != 0 ? c < 0 : a.date < b.date;
}

struct Row {
    Dec id, acct, amount;
    int32_t date = 0;
    char desc[25];
    char tax[1];
};

struct AllocList {
    MemTable<ListEntry> table;
    Dec id;           // the check's I.D. number
    int32_t top = 1;  // table position of row 1
    int16_t bar = 1;  // row under the bar
    int filled = 0;
    Row row;
    int16_t index = 1;
    Dec total;
};

void build_list(AllocList& a) {
    mt_free(a.table);
    for (size_t i = 0; i < g_unit.lines.size(); i++) {
        const UnitLine& l = g_unit.lines[i];
        if (!l.gone) mt_append(a.table, ListEntry{(int)i, l.line.ID_NO, l.line.DATE});
    }
    mt_sort(a.table, entry_less);
    a.top = 1;
    a.bar = 1;
}

// Rows past the end of a short list are blanked rather than shown as
// zeros.
void draw_row(AllocList& a, int r, const ListEntry* e) {
    a.index = (int16_t)r;
    if (e == nullptr) {
        scr_blank(LIST_TOP_ROW + r - 1, 3, 1, 61);
        return;
    }
    a.row = Row{};
    fs_set(a.row.desc, "");
    fs_set(a.row.tax, "");
    // Shown as it will be written: under the check's number and date.
    const CatRecord& line = g_unit.lines[(size_t)e->slot].line;
    a.row.id = a.id;
    a.row.date = REG.DATE;
    a.row.acct = line.ACCT;
    a.row.amount = line.CHE_AMOUNT;
    fs_set(a.row.tax, fs_view(line.TAX));
    account_name(line.ACCT, a.row.desc);
    for (int item : WIN.row_items) scr_display_item(item);
}

void redraw(AllocList& a) {
    const int32_t n = (int32_t)mt_count(a.table);
    a.top = std::clamp<int32_t>(a.top, 1, std::max<int32_t>(1, n - PAGE + 1));
    a.filled = (int)std::clamp<int32_t>(n - a.top + 1, 0, PAGE);
    for (int r = 1; r <= PAGE; r++) draw_row(a, r, r <= a.filled ? mt_get(a.table, (size_t)(a.top + r - 1)) : nullptr);
    a.bar = (int16_t)std::clamp<int>(a.bar, 1, std::max(a.filled, 1));
    a.index = a.bar;
}

// Puts the line just written into the list (replacing `replaced`, 0 for
// none), sorts, and moves the bar onto it.
void insert_written(AllocList& a, size_t replaced) {
    if (replaced != 0) mt_delete(a.table, replaced);
    const int slot = g_written_slot;
    mt_append(a.table, ListEntry{slot, CAT.ID_NO, CAT.DATE});
    mt_sort(a.table, entry_less);
    const int32_t pos = (int32_t)mt_find(a.table, [&](const ListEntry& e) { return e.slot == slot; });
    if (pos < a.top) a.top = pos;
    if (pos > a.top + PAGE - 1) a.top = pos - PAGE + 1;
    a.top = std::max<int32_t>(a.top, 1);
    a.bar = (int16_t)(pos - a.top + 1);
    redraw(a);
    a.bar = (int16_t)std::clamp<int32_t>(pos - a.top + 1, 1, std::max(a.filled, 1));
}

size_t selected(const AllocList& a) { return (size_t)(a.top + a.bar - 1); }

// The selected line into the CAT buffer, and the line form told which
// slot it works on. False when the list is empty.
bool read_selected(AllocList& a) {
    const ListEntry* e = mt_get(a.table, selected(a));
    if (e == nullptr) return false;
    CAT = g_unit.lines[(size_t)e->slot].line;
    g_line_slot = e->slot;
    return true;
}

void show_total(AllocList& a) {
    a.total = lines_total(-1);
    REG.CHE_AMOUNT = reg_unit_amount();
    scr_display_item(WIN.total);
    scr_display_item(WIN.form_amount);
}

bool run_line_form(int16_t request) {
    ACTION = request;
    if (request == 1) g_line_slot = -1;
    UPD_ALLOCATE();
    return ACTION == 0;
}

// The keys that end the wait on the list; on a short page the moves the
// bar would make onto blank rows are taken here.
void alert_list_keys(const AllocList& a) {
    scr_alert();
    scr_alert(REJECT_KEY);
    scr_alert(CTRL_ENTER_KEY);
    if (a.filled < PAGE) {
        scr_alert(DOWN_KEY);
        scr_alert(TAB_KEY);
        scr_alert(END_KEY);
    }
}

// Moves of the bar and the page. False for a key that is not one.
bool move(AllocList& a, KeyCode key) {
    const PageMove m = page_move(key, a.top, a.bar, (int32_t)mt_count(a.table), PAGE);
    if (m.redraw == PAGE_NOT_A_MOVE) return false;
    a.top = m.top;
    a.bar = (int16_t)m.bar;
    redraw(a);
    return true;
}

}  // namespace

void ALLOCATE() {
    const int16_t entry_action = ACTION;
    // On its own, outside the check form, the window is its own unit: its
    // lines are written as it closes.
    const bool own_unit = !g_unit.open;
    if (own_unit) reg_unit_begin(REG.ID_NO, BANK_NAME, UNIT_NEW);
    AllocList a;
    a.id = REG.ID_NO;
    const BoundVar vars[AV_COUNT] = {
        scr_var(MESSAGE),          scr_var(a.index),    scr_var(a.row.id, 5, 0), scr_var(a.row.date),
        scr_var(a.row.acct, 3, 0), scr_var(a.row.desc), scr_var(a.row.tax),      scr_var(a.row.amount, 9, 2),
        scr_var(a.total, 9, 2)};
    scr_open(WIN_SCREEN, vars);
    scr_set_cursor();
    build_list(a);
    redraw(a);
    for (;;) {
        ACTION = entry_action;
        show_total(a);
        if (mt_count(a.table) == 0) {
            CLEAR(CATEGORY);
            if (run_line_form(1)) insert_written(a, 0);
            ACTION = entry_action;
            show_total(a);
            if (mt_count(a.table) == 0 || lst_input_ended()) break;
        }
        scr_display_item(WIN.message);
        alert_list_keys(a);
        scr_select(BAR_FIELD);
        a.index = a.bar;
        scr_accept();
        const KeyCode key = scr_keycode();
        fs_set(MESSAGE, "");
        if (scr_field() != BAR_FIELD || key == ESC_KEY || key == REJECT_KEY || lst_input_ended()) break;
        a.bar = (int16_t)std::clamp<int>(a.index, 1, std::max(a.filled, 1));
        switch (key) {
            case INS_KEY:
                CLEAR(CATEGORY);
                if (run_line_form(1)) insert_written(a, 0);
                break;
            case ENTER_KEY:
            case CTRL_ENTER_KEY:
                if (read_selected(a) && run_line_form(2)) insert_written(a, selected(a));
                break;
            case DEL_KEY:
                if (read_selected(a) && run_line_form(3)) {
                    mt_delete(a.table, selected(a));
                    redraw(a);
                }
                break;
            default:
                move(a, key);
                break;
        }
    }
    mt_free(a.table);
    ACTION = entry_action;
    scr_close(WIN_SCREEN);
    if (own_unit) {
        reg_unit_write();
        reg_unit_end();
    }
}

void UPD_ALLOCATE() {
    LineRun run;
    run.slot = ACTION == 1 ? -1 : g_line_slot;
    // Only a line of the check's unit can be changed or deleted.
    if (ACTION != 1 && (run.slot < 0 || (size_t)run.slot >= g_unit.lines.size())) return;
    fs_set(run.desc, "");
    const BoundVar vars[LV_COUNT] = {
        scr_var(MESSAGE), scr_var(LAST_ID_NO, 5, 0),     scr_var(REG.DATE), scr_var(CAT.ACCT, 3, 0), scr_var(run.desc),
        scr_var(CAT.TAX), scr_var(CAT.CHE_AMOUNT, 9, 2), scr_var(BANK_NAME)};
    scr_open(LINE_SCREEN, vars);
    scr_set_cursor();
    scr_display();
    lst_run_form(LINE_DEF, &run);
    scr_close(LINE_SCREEN);
}

void reg_unit_begin(Dec id, const char* bank, int32_t recno) {
    g_unit = CheckUnit{};
    g_unit.open = true;
    g_unit.id = id;
    g_unit.amount = dec_store(REG.CHE_AMOUNT, 7, 2);
    g_unit.follows = recno == UNIT_NEW;
    // Whose the lines of a shared number are is not guessed: the window
    // shows none, and the entry takes none with it.
    g_unit.shared = recno != UNIT_NEW && entry_shared(id, fs_view(bank, 20), recno);
    if (g_unit.shared) return;
    for (const EntryLine& l : entry_lines(id, fs_view(bank, 20))) g_unit.lines.push_back({l.recno, l.line});
}

bool reg_unit_touched() { return g_unit.open && g_unit.touched; }

Dec reg_unit_amount() {
    if (g_unit.follows || g_unit.touched) return dec_store(lines_total(-1), 7, 2);
    return g_unit.amount;
}

Dec reg_unit_id() { return g_unit.id; }

bool reg_unit_write() {
    if (!g_unit.open) return true;
    for (int32_t recno : g_unit.removed) {
        if (entry_remove_line(recno) != ERR_NONE) {
            lst_stop_on_error();
            return false;
        }
    }
    g_unit.removed.clear();
    // The lines belong to the check in the buffer, in the current bank.
    RegRecord entry = REG;
    fs_set(entry.BANK, fs_view(BANK_NAME));
    for (UnitLine& l : g_unit.lines) {
        if (l.gone) continue;
        EntryLine written{l.recno, l.line};
        if (entry_put_line(written, entry) != ERR_NONE) {
            lst_stop_on_error();
            return false;
        }
        l.recno = written.recno;
        l.line = written.line;
    }
    g_unit.touched = false;
    return true;
}

void reg_unit_end() {
    g_unit = CheckUnit{};
    g_line_slot = -1;
    g_written_slot = -1;
}
