// Internals shared by the list procedures: the window builder, the keyed
// page list and the simple update form. Each list and form is a table
// (PageListDef, SimpleFormDef) handed to one of the two engines here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records.h"
#include "screen.h"

// ---------------------------------------------------------------- windows

// A separator row across a double-line frame W columns wide (run-length
// screen text).
template <int W>
inline constexpr char FRAME_SEPARATOR[] = {'\xCC', '\xFF', '\xCD', char(W - 2), '\xB9', 0};

// A window's items built at compile time; the order of add() calls is the
// drawing order and so the field numbering.
template <int N>
struct ItemList {
    ScrItem items[N] = {};
    int n = 0;
    constexpr int add(const ScrItem& it) {
        items[n] = it;
        return n++;
    }
};

// A box of colour `color` covered by a double-line frame, rows x W cells
// from (row, col) of the window.
template <int W, int N>
constexpr void lst_add_frame(ItemList<N>& l, int row, int col, int rows, int16_t color) {
    l.add({.kind = IT_BOX, .row = (uint8_t)row, .col = (uint8_t)col, .color = color, .rows = (uint8_t)rows,
           .cols = (uint8_t)W});
    l.add({.kind = IT_LITERAL, .row = (uint8_t)row, .col = (uint8_t)col, .opts = LO_FRAME_DOUBLE,
           .rows = (uint8_t)rows, .cols = (uint8_t)W});
}

template <int N>
constexpr int lst_add_text(ItemList<N>& l, int row, int col, const char* text, int16_t color = COLOR_UNSET) {
    return l.add({.kind = IT_LITERAL, .row = (uint8_t)row, .col = (uint8_t)col, .color = color, .text = text});
}

// Field 1 of every list and form: takes no input, completes at once.
template <int N>
constexpr int lst_add_entry_point(ItemList<N>& l, int row, int col) {
    return l.add({.kind = IT_ENTRY, .row = (uint8_t)row, .col = (uint8_t)col});
}

// The invisible write step and delete confirmation that end every form.
template <int N>
constexpr void lst_add_write_and_confirm(ItemList<N>& l, int row, int col) {
    l.add({.kind = IT_ENTRY, .row = (uint8_t)row, .col = (uint8_t)col});
    l.add({.kind = IT_ENTRY, .row = (uint8_t)row, .col = (uint8_t)col, .opts = EO_PAUSE});
}

// ---------------------------------------------------------------- messages

// MESSAGE centred in its 30 characters.
void lst_center_message();
// Sets MESSAGE for the request in ACTION (1 add, 2 change, 3 delete).
void lst_message_for_action();
// Centres a STRING(n) field in place.
void lst_center(char* s, size_t n);
template <size_t N>
void lst_center(char (&s)[N]) {
    lst_center(s, N);
}
// The accept ended because no key will ever come (scripted input ran out):
// every loop leaves as it does for REJECT_KEY.
bool lst_input_ended();

// ---------------------------------------------------------------- page list

constexpr int LST_MAX_PAGE = 16;
constexpr int LST_LIST_BAR_FIELD = 2;  // field 1 is the entry point

struct PageListDef {
    DataFile* file;
    const Key* key;        // the order of the list
    int page_size;         // entries shown at once
    const ScrScreen* screen;
    const int* row_items;  // item indexes of the display fields of one entry
    int n_row_items;
    // Copies the record buffer into the row variables; blank: blanks them.
    void (*load_row)(bool blank);
    void (*update_form)();
};

// Runs the list. vars are the screen's variable slots; index is the
// repeat group's index variable (the bar's row).
void lst_page_list(const PageListDef& d, const BoundVar* vars, int16_t* index);

// ---------------------------------------------------------------- simple form

// Fields: 1 entry point, 2 .. last_entry the entries, last_entry + 1 the
// write step, last_entry + 2 the delete confirmation.
struct SimpleFormDef {
    DataFile* file;
    const ScrScreen* screen;
    int message_item;  // item index of the message line, -1 for none
    int last_entry;
    // The check of entry field `field` when it is left. Returns false when
    // it refused: it has beeped and selected the field to go back to.
    // edited is the record being changed (0 when adding). nullptr: no checks.
    bool (*check)(int field, int32_t edited);
    // A key that runs `on_extra_key` wherever the user is, who then stays
    // on the field (0: none).
    KeyCode extra_key = 0;
    void (*on_extra_key)() = nullptr;
};

void lst_simple_form(const SimpleFormDef& d, const BoundVar* vars);

// Duplicate test of a unique key against the record being edited (0 when
// adding): reads the file by key with the value in the buffer; a record
// found at another position is a duplicate. The buffer (what the screen
// holds) is kept and the edited record is current again afterwards. On a
// duplicate MESSAGE is "Creates Duplicate".
bool lst_is_duplicate(DataFile& f, const Key& k, int32_t edited);
// Makes the edited record current again without changing the buffer.
void lst_keep_buffer_on_edited(DataFile& f, int32_t edited);
// Refuses the field: beep, select it again.
bool lst_refuse(int field);
// Stops with the text of the failed file operation (Program Stop dialog).
void lst_stop_on_error();
