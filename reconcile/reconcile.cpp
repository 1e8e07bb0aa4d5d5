// The reconciliation worksheet. Every pass recomputes the open totals from
// the register, so marks set in the register browse and a new statement
// date count as soon as the user is back on the screen.
//
// Fields: 1 entry point (Esc leaves), 2 statement date, 3 statement
// balance, 4..7 the bank adjustments (text, amount, text, amount), 8..11 the
// book adjustments. Passing field 11 leaves with ACTION 0. No entry is
// checked: a reconciliation in progress may hold anything.
#include "reconcile.h"

#include <iterator>

#include "books.h"
#include "errors.h"
#include "fixstr.h"
#include "keys.h"
#include "lists.h"
#include "records.h"
#include "screen.h"
#include "winbuild.h"

// ---------------------------------------------------------------- helpers

bool rcn_is_open() {
    return AS_OF_DATE != 0 && REG.MARK == 0 && REG.DATE <= AS_OF_DATE && str_eq(fs_view(REG.BANK), fs_view(BANK_NAME));
}

RcnTotals rcn_open_totals() {
    const RcnTotals t = rcn_open_sums();
    return {dec_store(t.transit, 9, 2), dec_store(t.outstanding, 9, 2)};
}

RcnTotals rcn_open_sums() {
    Dec transit = dec_make(0, 2);
    Dec outstanding = dec_make(0, 2);
    // In record order: the I.D. key holds no entry numbered 0, and the
    // totals count every entry the lists and the balance per books count.
    SET(REGISTER);
    df_walk_only(REGISTER, REG.BANK, fs_view(BANK_NAME));
    for (;;) {
        NEXT(REGISTER);
        if (err_code() != ERR_NONE) break;
        if (!rcn_is_open()) continue;
        transit = dec_add(transit, REG.DEP_AMOUNT);
        outstanding = dec_add(outstanding, REG.CHE_AMOUNT);
    }
    err_clear();
    return {transit, outstanding};
}

Dec rcn_books_balance() {
    // In double precision and over every entry of the bank, as the
    // register browse computes its ending balance.
    double balance = dec_to_double(lst_beginning_balance(BANK_NAME));
    SET(REGISTER);
    df_walk_only(REGISTER, REG.BANK, fs_view(BANK_NAME));
    for (;;) {
        NEXT(REGISTER);
        if (err_code() != ERR_NONE) break;
        if (!str_eq(fs_view(REG.BANK), fs_view(BANK_NAME))) continue;
        balance += dec_to_double(REG.DEP_AMOUNT) - dec_to_double(REG.CHE_AMOUNT);
    }
    err_clear();
    return dec_store_double(balance, 9, 2);
}

Dec rcn_adjusted_bank(Dec transit, Dec outstanding) {
    Dec v = dec_sub(dec_add(BANK_BALANCE, transit), outstanding);
    v = dec_add(dec_add(v, BANK_ADJ_AMOUNT1), BANK_ADJ_AMOUNT2);
    return dec_store(v, 9, 2);
}

Dec rcn_adjusted_book() {
    return dec_store(dec_add(dec_add(ENDING_BALANCE, BOOK_ADJ_AMOUNT1), BOOK_ADJ_AMOUNT2), 9, 2);
}

// ---------------------------------------------------------------- screen

namespace {

constexpr int16_t SCREEN_COLOR = 0x70;
constexpr int PANEL_LEFT = 51;
constexpr int PANEL_WIDTH = 29;

enum {
    F_ENTRY_POINT = 1,
    F_AS_OF,
    F_BANK_BALANCE,
    F_BANK_TEXT1,
    F_BANK_AMOUNT1,
    F_BANK_TEXT2,
    F_BANK_AMOUNT2,
    F_BOOK_TEXT1,
    F_BOOK_AMOUNT1,
    F_BOOK_TEXT2,
    F_BOOK_AMOUNT2,
    F_LAST = F_BOOK_AMOUNT2,
};

enum {
    V_AS_OF,
    V_BANK_BALANCE,
    V_BANK_TEXT1,
    V_BANK_AMOUNT1,
    V_BANK_TEXT2,
    V_BANK_AMOUNT2,
    V_BOOK_TEXT1,
    V_BOOK_AMOUNT1,
    V_BOOK_TEXT2,
    V_BOOK_AMOUNT2,
    V_TRANSIT,
    V_OUTSTANDING,
    V_ADJ_BANK,
    V_BOOKS,
    V_ADJ_BOOK,
    V_COUNT
};

constexpr int text_length(const char* s) {
    int n = 0;
    while (s[n] != 0) n++;
    return n;
}

constexpr uint8_t panel_col(const char* s) { return (uint8_t)(PANEL_LEFT + (PANEL_WIDTH - text_length(s) + 1) / 2); }

constexpr const char* PANEL_TEXT[] = {"Deposits in transit", "(F2 Key)", "and",
                                      "Outstanding checks",  "(F4 Key)", "are displayed here"};

// The right-hand panel meets the outer frame at its top right and bottom
// left corners.
constexpr char PANEL_TOP_JOIN[] = {'\xB9', 0};
constexpr char PANEL_BOTTOM_JOIN[] = {'\xCA', 0};
constexpr char DASHES_22[] = {'\xFF', '-', 22, 0};

struct ScreenItems {
    ItemList<64> l;
    int results[5];  // transit, outstanding, adjusted bank, books, adjusted book
};

template <int N>
constexpr void add_adjustment(ItemList<N>& l, int row, int text_var, const char* text_help, int amount_var,
                              const char* amount_help) {
    l.add({.kind = IT_ENTRY,
           .row = (uint8_t)row,
           .col = 5,
           .pic = &PIC_TEXT,
           .width = 30,
           .var = (int8_t)text_var,
           .help = text_help});
    l.add({.kind = IT_ENTRY,
           .row = (uint8_t)row,
           .col = 38,
           .pic = &PIC_SIGNED_AMOUNT,
           .var = (int8_t)amount_var,
           .help = amount_help});
}

constexpr ScreenItems ITEMS = [] {
    ScreenItems r;
    auto& l = r.l;
    scr_add_frame<80>(l, 1, 1, 25, SCREEN_COLOR);
    l.add({.kind = IT_LITERAL, .row = 4, .col = 50, .opts = LO_FRAME_DOUBLE, .rows = 22, .cols = 31});
    scr_add_text(l, 4, 80, PANEL_TOP_JOIN);
    scr_add_text(l, 25, 50, PANEL_BOTTOM_JOIN);
    scr_add_text(l, 2, 33, "Talbrook Software");
    scr_add_text(l, 3, 32, "Bank Reconciliation");
    scr_add_text(l, 3, 63, "As of: ");
    scr_add_text(l, 5, 3, "Adjusted Bank Balance:");
    scr_add_text(l, 6, 3, DASHES_22);
    scr_add_text(l, 7, 5, "Balance per bank statement");
    scr_add_text(l, 7, 35, "$");
    scr_add_text(l, 8, 5, "Add - Deposits in transit");
    scr_add_text(l, 9, 5, "Less - Outstanding checks");
    scr_add_text(l, 10, 5, "Adjustments (Enter):");
    scr_add_text(l, 13, 35, "--");
    scr_add_text(l, 14, 12, "Adjusted Bank Balance");
    scr_add_text(l, 14, 35, "$");
    scr_add_text(l, 15, 3, "Adjusted Book Balance:");
    scr_add_text(l, 16, 3, DASHES_22);
    scr_add_text(l, 17, 5, "Balance per books");
    scr_add_text(l, 17, 35, "$");
    scr_add_text(l, 18, 5, "Adjustments (Enter):");
    scr_add_text(l, 22, 12, "Adjusted Book Balance  $");
    scr_add_text(l, 24, 4, "F1 = Help");
    scr_add_text(l, 24, 17, "F7 = Print");
    scr_add_text(l, 24, 29, "ESC = Exit");
    for (int i = 0; i < (int)std::size(PANEL_TEXT); i++)
        scr_add_text(l, 11 + i, panel_col(PANEL_TEXT[i]), PANEL_TEXT[i]);
    r.results[0] = l.add({.kind = IT_DISPLAY, .row = 8, .col = 39, .pic = &PIC_UNSIGNED_AMOUNT, .var = V_TRANSIT});
    r.results[1] = l.add({.kind = IT_DISPLAY, .row = 9, .col = 39, .pic = &PIC_UNSIGNED_AMOUNT, .var = V_OUTSTANDING});
    r.results[2] = l.add({.kind = IT_DISPLAY, .row = 14, .col = 38, .pic = &PIC_SIGNED_AMOUNT, .var = V_ADJ_BANK});
    r.results[3] = l.add({.kind = IT_DISPLAY, .row = 17, .col = 38, .pic = &PIC_SIGNED_AMOUNT, .var = V_BOOKS});
    r.results[4] = l.add({.kind = IT_DISPLAY, .row = 22, .col = 38, .pic = &PIC_SIGNED_AMOUNT, .var = V_ADJ_BOOK});
    scr_add_entry_point(l, 3, 79);
    l.add({.kind = IT_ENTRY, .row = 3, .col = 70, .pic = &PIC_DATE, .var = V_AS_OF, .help = "REC_DATE"});
    l.add(
        {.kind = IT_ENTRY, .row = 7, .col = 38, .pic = &PIC_SIGNED_AMOUNT, .var = V_BANK_BALANCE, .help = "BANK_BAL"});
    add_adjustment(l, 11, V_BANK_TEXT1, "ADJ", V_BANK_AMOUNT1, "BANK_AMT");
    add_adjustment(l, 12, V_BANK_TEXT2, "ADJ2", V_BANK_AMOUNT2, "BANK_AM2");
    add_adjustment(l, 19, V_BOOK_TEXT1, "BK_ADJ", V_BOOK_AMOUNT1, "BK_AMT");
    add_adjustment(l, 20, V_BOOK_TEXT2, "BK_ADJ2", V_BOOK_AMOUNT2, "BK_AMT2");
    return r;
}();

constexpr ScrScreen SCREEN = {
    .color = SCREEN_COLOR, .bg = BG_CLEAR, .help = "RECON", .items = ITEMS.l.items, .n_items = ITEMS.l.n};

struct Results {
    Dec transit, outstanding, adj_bank, adj_book;
};

void recompute(Results& r) {
    // The books' balance is the current bank's own, whichever register
    // was opened last (or none).
    ENDING_BALANCE = rcn_books_balance();
    const RcnTotals t = rcn_open_totals();
    r.transit = t.transit;
    r.outstanding = t.outstanding;
    r.adj_bank = rcn_adjusted_bank(t.transit, t.outstanding);
    r.adj_book = rcn_adjusted_book();
    TRANSIT_TOTAL = r.transit;
    // Kept at the width of the other totals: the printed reconciliation
    // adds it up again, and a sum over 99,999.99 cut to its low digits
    // would print a wrong adjusted balance instead of a full field.
    OUTSTANDING_TOTAL = r.outstanding;
    ADJ_BANK_BALANCE = r.adj_bank;
    for (int item : ITEMS.results) scr_display_item(item);
}

// The register buffer and its current record belong to the browse that
// may have called us.
struct SavedRegister {
    RegRecord buffer;
    int32_t recno;
};

SavedRegister save_register() { return {REG, POINTER(REGISTER)}; }

void restore_register(const SavedRegister& s) {
    if (s.recno != 0) GET(REGISTER, s.recno);
    REG = s.buffer;
    err_clear();
}

}  // namespace

void RECONCILE() {
    // A statement imported for this bank brings its closing date and
    // balance, until the user types a statement of their own.
    if (AS_OF_DATE == 0 && dec_is_zero(BANK_BALANCE)) {
        int32_t date = 0;
        Dec balance{0, 2};
        if (books_last_statement(fs_view(BANK_NAME), &date, &balance)) {
            AS_OF_DATE = date;
            BANK_BALANCE = dec_store(balance, 9, 2);
        }
    }
    const SavedRegister saved = save_register();
    const int16_t entry_action = ACTION;
    Results res{};
    const BoundVar vars[V_COUNT] = {scr_var(AS_OF_DATE),         scr_var(BANK_BALANCE, 9, 2),
                                    scr_var(BANK_ADJ_TEXT1),     scr_var(BANK_ADJ_AMOUNT1, 9, 2),
                                    scr_var(BANK_ADJ_TEXT2),     scr_var(BANK_ADJ_AMOUNT2, 9, 2),
                                    scr_var(BOOK_ADJ_TEXT1),     scr_var(BOOK_ADJ_AMOUNT1, 9, 2),
                                    scr_var(BOOK_ADJ_TEXT2),     scr_var(BOOK_ADJ_AMOUNT2, 9, 2),
                                    scr_var(res.transit, 9, 2),  scr_var(res.outstanding, 9, 2),
                                    scr_var(res.adj_bank, 9, 2), scr_var(ENDING_BALANCE, 9, 2),
                                    scr_var(res.adj_book, 9, 2)};
    scr_open(SCREEN, vars);
    scr_set_cursor();
    scr_display();
    for (;;) {
        recompute(res);
        scr_alert(CTRL_ENTER_KEY);
        scr_alert(REJECT_KEY);
        scr_alert(F2_KEY);
        scr_alert(F4_KEY);
        scr_alert(F7_KEY);
        scr_accept();
        const KeyCode key = scr_keycode();
        const int field = scr_field();
        if (key == REJECT_KEY || lst_input_ended()) break;
        if (key == F2_KEY || key == F4_KEY || key == F7_KEY) {
            if (key == F2_KEY)
                DIT();
            else if (key == F4_KEY)
                OS();
            else
                CHOOSE();
            scr_select(field);
            continue;
        }
        if (key == CTRL_ENTER_KEY) {
            scr_update();
            scr_select(field);
            continue;
        }
        if (field == F_ENTRY_POINT && key == ESC_KEY) break;
        if (field == F_LAST) {
            ACTION = 0;
            scr_close(SCREEN);
            restore_register(saved);
            return;
        }
    }
    ACTION = entry_action;
    scr_close(SCREEN);
    restore_register(saved);
}
