// The keyed page list: a window of page_size entries of a file in the order
// of one key, with a selection bar, paging and scrolling, and the update
// form behind Ins, Enter and Del.
//
// The page is addressed by key order: `top` is the place in key order
// (1-based) of the entry in row 1, and a page is always as full as the key
// allows (a short tail is shown as the last full page).
#include "lists_int.h"

#include <algorithm>

#include "errors.h"
#include "keys.h"
#include "pagecursor.h"

namespace {

struct PageState {
    int32_t top = 1;                       // key place of row 1
    int filled = 0;                        // rows holding an entry
    int16_t bar = 1;                       // row under the bar
    int32_t recno[LST_MAX_PAGE + 1] = {};  // record of each row, 1-based
    int32_t find = 0;                      // record the next fill selects
};

int32_t entries(const PageListDef& d) { return RECORDS(*d.key); }

void draw_row(const PageListDef& d, int16_t* index, int row, bool blank) {
    *index = (int16_t)row;
    d.load_row(blank);
    for (int i = 0; i < d.n_row_items; i++) scr_display_item(d.row_items[i]);
}

// Fills the page from key place `from`, or from the last full page when
// fewer than a page of entries remain.
void fill_page(const PageListDef& d, PageState& st, int16_t* index, int32_t from) {
    int32_t n = entries(d);
    if (n - from + 1 < d.page_size) from = n - d.page_size + 1;
    from = std::max<int32_t>(from, 1);
    st.top = from;
    st.filled = 0;
    if (n > 0) {
        SET(*d.key, from);
        while (st.filled < d.page_size) {
            NEXT(*d.file);
            if (err_code() != ERR_NONE) break;
            st.filled++;
            st.recno[st.filled] = POINTER(*d.file);
            if (st.find != 0 && st.recno[st.filled] == st.find) st.bar = (int16_t)st.filled;
            draw_row(d, index, st.filled, false);
        }
    }
    for (int r = st.filled + 1; r <= d.page_size; r++) {
        st.recno[r] = 0;
        draw_row(d, index, r, true);
    }
    st.bar = (int16_t)std::clamp<int>(st.bar, 1, std::max(st.filled, 1));
    *index = st.bar;
}

// The key place of record `recno`: read it, position the key at its value
// and walk the entries of equal value up to it.
int32_t place_of(const PageListDef& d, int32_t recno) {
    GET(*d.file, recno);
    if (err_code() != ERR_NONE) return 1;
    SET(*d.key, *d.key);
    for (;;) {
        NEXT(*d.file);
        if (err_code() != ERR_NONE) return 1;
        if (POINTER(*d.file) == recno) return POINTER(*d.key);
    }
}

// Refills the page starting at the record just written and selects it.
void show_written(const PageListDef& d, PageState& st, int16_t* index) {
    st.find = POINTER(*d.file);
    fill_page(d, st, index, place_of(d, st.find));
}

// Picker mode: the page around the value the caller put into the buffer,
// or around the last entry when the value lies beyond it.
void first_fill_picker(const PageListDef& d, PageState& st, int16_t* index) {
    SET(*d.key, *d.key);
    NEXT(*d.file);
    if (err_code() != ERR_NONE) GET(*d.key, entries(d));
    st.find = POINTER(*d.file);
    fill_page(d, st, index, POINTER(*d.key));
}

// The keys that end the wait on the list. On a page with blank rows (a
// file smaller than a page) the moves that the bar would make onto them are
// taken here, so the bar only ever selects an entry.
void alert_list_keys(const PageListDef& d, const PageState& st) {
    scr_alert();
    scr_alert(REJECT_KEY);
    scr_alert(CTRL_ENTER_KEY);
    if (st.filled < d.page_size) {
        scr_alert(DOWN_KEY);
        scr_alert(TAB_KEY);
        scr_alert(END_KEY);
    }
}

void read_selected(const PageListDef& d, const PageState& st) { GET(*d.file, st.recno[st.bar]); }

// Runs the update form for `request` on the selected entry (or a cleared
// buffer for an add). True when the form wrote.
bool run_form(const PageListDef& d, const PageState& st, int16_t request) {
    if (request == 1)
        CLEAR(*d.file);
    else
        read_selected(d, st);
    ACTION = request;
    d.update_form();
    return ACTION == 0;
}

// The list keys: the bar and the page as the paged-list cursor moves them.
void move(const PageListDef& d, PageState& st, int16_t* index, KeyCode key) {
    const PageMove m = page_move(key, st.top, st.bar, entries(d), d.page_size);
    if (m.redraw == PAGE_NOT_A_MOVE) return;
    st.bar = (int16_t)m.bar;
    if (m.redraw != PAGE_BAR) fill_page(d, st, index, m.top);
}

}  // namespace

void lst_page_list(const PageListDef& d, const BoundVar* vars, int16_t* index) {
    const int16_t saved_action = ACTION;
    PageState st;
    bool closed_empty = false;
    scr_open(*d.screen, vars);
    scr_set_cursor();
    if (entries(d) > 0) {
        if (saved_action == 4)
            first_fill_picker(d, st, index);
        else
            fill_page(d, st, index, 1);
    }
    for (;;) {
        ACTION = saved_action;
        st.find = 0;
        if (entries(d) == 0) {
            CLEAR(*d.file);
            ACTION = 1;
            d.update_form();
            if (entries(d) == 0) {
                closed_empty = true;
                break;
            }
            ACTION = saved_action;
            st.bar = 1;
            fill_page(d, st, index, 1);
        }
        alert_list_keys(d, st);
        scr_select(LST_LIST_BAR_FIELD);
        *index = st.bar;
        scr_accept();
        const KeyCode key = scr_keycode();
        // Esc on the bar moves back to the entry point, which ends the accept.
        if (scr_field() != LST_LIST_BAR_FIELD || key == ESC_KEY || key == REJECT_KEY || lst_input_ended()) break;
        st.bar = (int16_t)std::clamp<int>(*index, 1, std::max(st.filled, 1));
        switch (key) {
            case ENTER_KEY:
                if (saved_action == 4) {
                    read_selected(d, st);
                    ACTION = 0;
                    scr_close(*d.screen);
                    return;
                }
                [[fallthrough]];
            case CTRL_ENTER_KEY:
                if (run_form(d, st, 2)) show_written(d, st, index);
                break;
            case INS_KEY:
                if (run_form(d, st, 1)) show_written(d, st, index);
                break;
            case DEL_KEY:
                if (run_form(d, st, 3)) fill_page(d, st, index, st.top);
                break;
            default:
                move(d, st, index, key);
                break;
        }
    }
    // A picker closed on an empty file reports the add form's request (not
    // 0: nothing was picked); every other way out restores the request.
    if (!(closed_empty && saved_action == 4)) ACTION = saved_action;
    scr_close(*d.screen);
}
