// Internals shared by the list procedures: the keyed page list and the
// simple update form. Each list and form is a table (PageListDef,
// SimpleFormDef) handed to one of the two engines here.
#pragma once

#include <cstdint>

#include "lists.h"
#include "records.h"
#include "screen.h"

// ---------------------------------------------------------------- page list

constexpr int LST_MAX_PAGE = 16;
constexpr int LST_LIST_BAR_FIELD = 2;  // field 1 is the entry point

struct PageListDef {
    DataFile* file;
    const Key* key;  // the order of the list
    int page_size;   // entries shown at once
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
    // Before the write of the request in ACTION (edited as for check):
    // false when the record is not to be written (the user said no, or it
    // is in use); it has said why in MESSAGE. nullptr: always written.
    bool (*may_write)(int32_t edited) = nullptr;
    // After the record was written, inside the same change: the rest of
    // the books brought along. False after the stop dialog when a write
    // failed (the whole change is undone then). nullptr: nothing more.
    bool (*after_write)(int32_t edited) = nullptr;
};

void lst_simple_form(const SimpleFormDef& d, const BoundVar* vars);
