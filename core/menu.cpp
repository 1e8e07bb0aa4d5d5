#include "menu.h"

#include <array>
#include <cstdint>
#include <iterator>

#include "backup.h"
#include "cashflow.h"
#include "checks.h"
#include "fixstr.h"
#include "import.h"
#include "print_settings.h"
#include "print_setup.h"
#include "keys.h"
#include "lists.h"
#include "reconcile.h"
#include "records.h"
#include "register.h"
#include "register_reports.h"
#include "screen.h"
#include "startup.h"
#include "winbuild.h"

namespace {

// ---------------------------------------------------------------- screen text

constexpr uint8_t ATTR_NORMAL = 0x07;  // light grey on black
constexpr uint8_t ATTR_HILITE = 0x70;  // black on light grey

// The row where the double box round the bar item meets the single box of
// the items: both share the left edge; the double box ends inside.
struct JoinRow {
    char s[9];
};
constexpr JoinRow join_row(int n_inner, int n_outer) {
    return {{DBL_V_SGL_RIGHT, SCR_RUN, SGL_H, (char)n_inner, SGL_H_DBL_UP, SCR_RUN, SGL_H, (char)n_outer, SGL_TR}};
}

constexpr int text_len(const char* s) {
    int n = 0;
    while (s[n]) n++;
    return n;
}

// ---------------------------------------------------------------- the bar

constexpr int HELP_LINE_WIDTH = 75;
// One help text covers the bar and its pull-downs.
constexpr const char* MENU_HELP_TOPIC = "START";
constexpr int N_BAR_ITEMS = 5;
constexpr int BAR_ROW = 4;

struct BarEntry {
    const char* text;
    uint8_t col;
    const char* help;
};

constexpr BarEntry BAR_ENTRIES[N_BAR_ITEMS] = {
    {" Enter ", 4, " Enter Checks and Deposits in the Register"},
    {" Reports ", 13, " Print Checks and Cashwright Reports"},
    {" Maint ", 23, " Maintain Payee List, Chart of Accounts, and Bank List"},
    {" Utilities ", 32, " Reconcile, Setup Cash Balance, Select Bank, and Set Defaults "},
    {" Quit ", 45, " Quit to DOS"},
};

constexpr ScrRule BAR_TOP = scr_rule(DBL_TL, DBL_H, SCR_COLS - 2, DBL_TR);
constexpr ScrRule BAR_SIDES = scr_rule(DBL_V, ' ', SCR_COLS - 2, DBL_V);
constexpr ScrRule BAR_RULE = scr_rule(DBL_LT, DBL_H, SCR_COLS - 2, DBL_RT);
constexpr ScrRule BAR_BOTTOM = scr_rule(DBL_BL, DBL_H, SCR_COLS - 2, DBL_BR);

// The title block, each line centred in 80 columns.
constexpr const char* TITLE_LINES[] = {
    "Main Menu",
    "CASHWRIGHT (Version 2.06)",
    "Check register and bookkeeping",
    "Copyright (C) the Cashwright developers",
    "Free software, provided without any warranty",
};
constexpr int TITLE_FIRST_ROW = 12;
constexpr int N_TITLE_LINES = (int)std::size(TITLE_LINES);

constexpr uint8_t centered_col(const char* s) { return (uint8_t)((SCR_COLS - text_len(s) + 1) / 2 + 1); }

enum { V_BAR_HELP, V_BAR_COUNT };

constexpr int N_BAR_SCREEN_ITEMS = 25 /* frame rows */ + N_TITLE_LINES + 1 /* F1 */ + 1 /* menu */ + N_BAR_ITEMS;

constexpr std::array<ScrItem, N_BAR_SCREEN_ITEMS> make_bar_items() {
    std::array<ScrItem, N_BAR_SCREEN_ITEMS> items{};
    int n = 0;
    for (int row = 1; row <= SCR_ROWS; row++) {
        const char* text = row == 1 ? BAR_TOP.s : row == 3 ? BAR_RULE.s : row == SCR_ROWS ? BAR_BOTTOM.s : BAR_SIDES.s;
        items[n++] = ScrItem{.kind = IT_LITERAL, .row = (uint8_t)row, .col = 1, .text = text};
    }
    for (int i = 0; i < N_TITLE_LINES; i++)
        items[n++] = ScrItem{.kind = IT_LITERAL,
                             .row = (uint8_t)(TITLE_FIRST_ROW + i),
                             .col = centered_col(TITLE_LINES[i]),
                             .text = TITLE_LINES[i]};
    items[n++] = ScrItem{.kind = IT_LITERAL, .row = 23, .col = 5, .text = "Help = F1"};
    items[n++] = ScrItem{
        .kind = IT_MENU, .row = 2, .col = 4, .members = N_BAR_ITEMS, .width = HELP_LINE_WIDTH, .var = V_BAR_HELP};
    for (const BarEntry& e : BAR_ENTRIES)
        items[n++] = ScrItem{.kind = IT_MENU_ITEM,
                             .row = BAR_ROW,
                             .col = e.col,
                             .color = ATTR_NORMAL,
                             .width = (uint8_t)text_len(e.text),
                             .text = e.text,
                             .help = e.help,
                             .hilite = ATTR_HILITE};
    return items;
}

constexpr std::array<ScrItem, N_BAR_SCREEN_ITEMS> BAR_ITEMS = make_bar_items();

constexpr ScrScreen BAR_SCREEN = {.color = ATTR_NORMAL,
                                  .bg = BG_CLEAR,
                                  .opts = SO_SAVE_UNDER,
                                  .help = MENU_HELP_TOPIC,
                                  .items = BAR_ITEMS.data(),
                                  .n_items = N_BAR_SCREEN_ITEMS};

constexpr int BAR_MENU_FIELD = 1;

// ---------------------------------------------------------------- pull-downs

// An item of a pull-down. A null proc marks an item whose procedure is not
// part of the program yet: choosing it sounds the error tone.
struct PullItem {
    const char* text;
    const char* help;
    void (*proc)();
};

constexpr int PULL_HELP_COL = 3;
constexpr int PULL_FIRST_ITEM_ROW = 6;
constexpr int PULL_MAX_ITEMS = 9;

// Everything a pull-down window shows, laid out from its bar item and items.
struct PullLayout {
    int bar;               // BarItem
    uint8_t left;          // box's left column: one left of the bar item
    uint8_t right;         // box's right column: items plus the two sides
    uint8_t double_right;  // right side of the double box round the bar item
    uint8_t bottom;        // bottom row of the single box
    int n_items;
    ScrRule dbl_top, dbl_middle, side, single_bottom;
    JoinRow join;
};

constexpr PullLayout pull_layout(int bar, int item_width, int n_items) {
    const BarEntry& e = BAR_ENTRIES[bar - 1];
    const int bar_width = text_len(e.text);
    PullLayout p{};
    p.bar = bar;
    p.left = (uint8_t)(e.col - 1);
    p.right = (uint8_t)(p.left + item_width + 1);
    p.double_right = (uint8_t)(p.left + bar_width + 1);
    p.bottom = (uint8_t)(PULL_FIRST_ITEM_ROW + n_items);
    p.n_items = n_items;
    p.dbl_top = scr_rule(DBL_TL, DBL_H, bar_width, DBL_TR);
    p.dbl_middle = scr_rule(DBL_V, ' ', bar_width, DBL_V);
    p.side = scr_rule(SGL_V, ' ', item_width, SGL_V);
    p.single_bottom = scr_rule(SGL_BL, SGL_H, item_width, SGL_BR);
    p.join = join_row(bar_width, p.right - p.double_right - 1);
    return p;
}

enum { V_PULL_HELP, V_PULL_COUNT };

// Two boxes, three rows round the bar item, the join, the side rows, the
// bottom, the bar item highlighted, the menu and its items.
constexpr int pull_screen_items(int n_items) { return 2 + 3 + n_items + 1 + 1 + 1 + n_items; }
constexpr int PULL_SCREEN_MAX_ITEMS = pull_screen_items(PULL_MAX_ITEMS);

struct PullScreen {
    std::array<ScrItem, PULL_SCREEN_MAX_ITEMS> items;
    ScrScreen screen;
};

template <size_t N>
constexpr PullScreen make_pull_screen(const PullLayout& p, const PullItem (&entries)[N]) {
    static_assert(N <= PULL_MAX_ITEMS);
    const BarEntry& e = BAR_ENTRIES[p.bar - 1];
    PullScreen ps{};
    int n = 0;
    // Blanks under the double box round the bar item, then under the items'
    // box; the frame and the bar beside the double box stay visible.
    ps.items[n++] = ScrItem{.kind = IT_BOX,
                            .row = 3,
                            .col = p.left,
                            .color = ATTR_NORMAL,
                            .rows = 2,
                            .cols = (uint8_t)(p.double_right - p.left + 1)};
    ps.items[n++] = ScrItem{.kind = IT_BOX,
                            .row = 5,
                            .col = p.left,
                            .color = ATTR_NORMAL,
                            .rows = (uint8_t)(p.bottom - 4),
                            .cols = (uint8_t)(p.right - p.left + 1)};
    ps.items[n++] = ScrItem{.kind = IT_LITERAL, .row = 3, .col = p.left, .text = p.dbl_top.s};
    ps.items[n++] = ScrItem{.kind = IT_LITERAL, .row = BAR_ROW, .col = p.left, .text = p.dbl_middle.s};
    ps.items[n++] = ScrItem{.kind = IT_LITERAL, .row = 5, .col = p.left, .text = p.join.s};
    for (int i = 0; i < (int)N; i++)
        ps.items[n++] =
            ScrItem{.kind = IT_LITERAL, .row = (uint8_t)(PULL_FIRST_ITEM_ROW + i), .col = p.left, .text = p.side.s};
    ps.items[n++] = ScrItem{.kind = IT_LITERAL, .row = p.bottom, .col = p.left, .text = p.single_bottom.s};
    ps.items[n++] = ScrItem{.kind = IT_LITERAL, .row = BAR_ROW, .col = e.col, .color = ATTR_HILITE, .text = e.text};
    ps.items[n++] = ScrItem{.kind = IT_MENU,
                            .row = 2,
                            .col = PULL_HELP_COL,
                            .members = (uint8_t)N,
                            .width = HELP_LINE_WIDTH,
                            .var = V_PULL_HELP};
    for (int i = 0; i < (int)N; i++)
        ps.items[n++] = ScrItem{.kind = IT_MENU_ITEM,
                                .row = (uint8_t)(PULL_FIRST_ITEM_ROW + i),
                                .col = (uint8_t)(p.left + 1),
                                .color = ATTR_NORMAL,
                                .width = (uint8_t)text_len(entries[i].text),
                                .text = entries[i].text,
                                .help = entries[i].help,
                                .hilite = ATTR_HILITE};
    // The window reaches two rows below the box, as far as a shadow would.
    ps.screen = ScrScreen{.rows = (uint8_t)(p.bottom + 2),
                          .cols = SCR_COLS,
                          .row = 1,
                          .col = 1,
                          .color = ATTR_NORMAL,
                          .bg = BG_TRANSPARENT,
                          .opts = SO_SAVE_UNDER,
                          .help = MENU_HELP_TOPIC,
                          .n_items = n};
    return ps;
}

// Items with a null procedure (any still to
// come) sound the error tone and do nothing else.
constexpr PullItem ENTER_ITEMS[] = {
    {" Checks   ", "  Enter checks ", CHECKS},
    {" Deposits ", "  Enter Deposits and Other Cash Transactions", DEPOSITS},
};

constexpr PullItem REPORTS_ITEMS[] = {
    {" Register            ", "  Print Register (A Summary of all Activity in the Register)", PRT_REGISTER},
    {" Deposit Details     ", "  Print Deposit Details   ", DEPOSIT_DETA},
    {" Check Details       ", "  Print Check Details (Displays distribution of each Check)", CHECK_DETAIL},
    {" Check Distribution  ", "  Print Check Distribution (Displays Checks by Expense Category)", DISTRIBUTION},
    {" Checks              ", "  Print Checks on your Printer", PRT_MYCHECKS},
    {" Cash Flow (Acct)    ", "  Print Cash Flow Statement (A Summary of Income and Disbursements)", CASH},
    {" Cash Flow (Consol)  ", "  Consolidated Cash Flow", CASH2},
    {" Payee History       ", "  Print total payments by Payee", PAY_HIST},
    {" Tax Information     ", "  Information for tax return", TAX},
};

constexpr PullItem MAINT_ITEMS[] = {
    {" Payee List ", "  Maintain (Add, Edit, Delete) Payee List", PAYEE_LIST},
    {" Chart      ", "  Maintain (Add, Edit, Delete) Chart of Accounts", CHART},
    {" Bank List  ", "  Update Bank List", BANK},
};

constexpr PullItem UTILITIES_ITEMS[] = {
    {" Select Acct  ", "  Select Bank Account", ENTER_BANK},
    {" Reconcile    ", "  Prepare and Print Bank Reconciliation", RECONCILE},
    {" Setup        ", "  Enter Beginning Bank Balance", SETUP},
    {" Defaults     ", "  Set default values for bank, etc.", DEFAULT},
    {" Import       ", "  Import a bank statement (OFX, QFX, QIF or CSV)", IMPORT_STATEMENT},
    {" Backups      ", "  List the backups of the books and restore one", BACKUPS},
    {" Printer      ", "  Printer Setup: printer, paper, check stock and alignment", PRINT_SETUP},
};

constexpr PullLayout ENTER_LAYOUT = pull_layout(BAR_ENTER, 10, (int)std::size(ENTER_ITEMS));
constexpr PullLayout REPORTS_LAYOUT = pull_layout(BAR_REPORTS, 21, (int)std::size(REPORTS_ITEMS));
constexpr PullLayout MAINT_LAYOUT = pull_layout(BAR_MAINT, 12, (int)std::size(MAINT_ITEMS));
constexpr PullLayout UTILITIES_LAYOUT = pull_layout(BAR_UTILITIES, 14, (int)std::size(UTILITIES_ITEMS));

constexpr PullScreen ENTER_SCREEN = make_pull_screen(ENTER_LAYOUT, ENTER_ITEMS);
constexpr PullScreen REPORTS_SCREEN = make_pull_screen(REPORTS_LAYOUT, REPORTS_ITEMS);
constexpr PullScreen MAINT_SCREEN = make_pull_screen(MAINT_LAYOUT, MAINT_ITEMS);
constexpr PullScreen UTILITIES_SCREEN = make_pull_screen(UTILITIES_LAYOUT, UTILITIES_ITEMS);

constexpr int PULL_MENU_FIELD = 1;

// The screen record with its items pointer set; a constexpr PullScreen
// cannot point into itself.
ScrScreen screen_of(const PullScreen& ps) {
    ScrScreen s = ps.screen;
    s.items = ps.items.data();
    return s;
}

void run_pulldown(const PullScreen& ps, const PullItem* entries) {
    char help[80];
    fs_set(help, "");
    BoundVar vars[V_PULL_COUNT] = {scr_var(help)};
    const ScrScreen screen = screen_of(ps);
    scr_open(screen, vars);
    scr_alert(ESC_KEY);
    scr_alert(LEFT_KEY);
    scr_alert(RIGHT_KEY);
    for (;;) {
        scr_select(PULL_MENU_FIELD);
        scr_accept();
        const KeyCode key = scr_keycode();
        if (key == ESC_KEY || key == KEY_INPUT_END) break;
        if (key == LEFT_KEY || key == RIGHT_KEY) {
            MENU_LEVEL = key == LEFT_KEY ? 1 : 2;
            break;
        }
        const int chosen = scr_choice();
        if (chosen < 1) continue;
        if (entries[chosen - 1].proc)
            entries[chosen - 1].proc();
        else
            scr_beep();
        scr_menu_highlight(PULL_MENU_FIELD, chosen);
    }
    scr_close(screen);
}

// The bar keeps the highlight of the item last chosen on it; when Left or
// Right lead on to another pull-down without the bar being asked again,
// that item is shown plain, so that only the open pull-down's bar item is
// highlighted.
void show_bar_item_plain(int item) {
    const BarEntry& e = BAR_ENTRIES[item - 1];
    scr_set_colors(ATTR_NORMAL & 0x0F, ATTR_NORMAL >> 4);
    scr_show_text(BAR_ROW, e.col, e.text);
    scr_set_colors();
}

}  // namespace

int menu_next_pulldown(int from, int direction) {
    constexpr int N_PULLDOWNS = BAR_UTILITIES;
    if (from < BAR_ENTER || from > BAR_UTILITIES) return from;
    if (direction == 1) return from == BAR_ENTER ? BAR_UTILITIES : from - 1;
    if (direction == 2) return from % N_PULLDOWNS + 1;
    return from;
}

void ENTER() { run_pulldown(ENTER_SCREEN, ENTER_ITEMS); }
void REPORTS() { run_pulldown(REPORTS_SCREEN, REPORTS_ITEMS); }
void MAINT() { run_pulldown(MAINT_SCREEN, MAINT_ITEMS); }
void UTILITIES() { run_pulldown(UTILITIES_SCREEN, UTILITIES_ITEMS); }

void BACKUPS() {
    BackupWindowHooks hooks;
    hooks.check = CHECK_FILE_STRUCTURE;
    hooks.close_books = G_CLOSEFILES;
    hooks.open_books = G_OPENFILES;
    hooks.settings_path = print_settings().path;
    BACKUPS_WINDOW(hooks);
}

void PULLDNTK() {
    GET(CONTROL, 1);  // a missing defaults record leaves the buffer blank
    ENTER_BANK();

    char help[80];
    fs_set(help, "");
    BoundVar vars[V_BAR_COUNT] = {scr_var(help)};
    scr_open(BAR_SCREEN, vars);
    scr_alert(CTRL_ESC_KEY);
    // Ctrl+Q, which every terminal sends, stands in for Ctrl+Esc here as it
    // does in every field.
    scr_alert(CTRL_Q_KEY);
    for (;;) {
        scr_select(BAR_MENU_FIELD);
        scr_accept();
        if (scr_keycode() == KEY_INPUT_END) break;
        int chosen = scr_keycode() == CTRL_ESC_KEY || scr_keycode() == CTRL_Q_KEY ? BAR_QUIT : scr_choice();
        if (chosen == BAR_QUIT) break;
        while (chosen != BAR_NONE) {
            switch (chosen) {
                case BAR_ENTER:
                    ENTER();
                    break;
                case BAR_REPORTS:
                    REPORTS();
                    break;
                case BAR_MAINT:
                    MAINT();
                    break;
                case BAR_UTILITIES:
                    UTILITIES();
                    break;
            }
            const int direction = MENU_LEVEL;
            MENU_LEVEL = 0;
            const int next = menu_next_pulldown(chosen, direction);
            scr_menu_highlight(BAR_MENU_FIELD, next);
            if (next != chosen) show_bar_item_plain(chosen);
            chosen = next == chosen ? BAR_NONE : next;
        }
    }
    scr_close(BAR_SCREEN);
}
