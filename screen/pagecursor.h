// The cursor of every paged list: which entry is in the first row (`top`,
// 1-based in the list's order) and which row the selection bar is on
// (`bar`, 1-based on the page), moved by the list keys. A page is always
// as full as the list allows: a short tail is shown as the last full page,
// and the bar is only ever on an entry.
#pragma once

#include <cstdint>

#include "keys.h"

enum PageRedraw {
    PAGE_NOT_A_MOVE,   // not a list key: nothing changed
    PAGE_BAR,          // the same page; only the bar may have moved
    PAGE_SCROLL_DOWN,  // the page moved on by one entry (a new bottom row)
    PAGE_SCROLL_UP,    // the page moved back by one entry (a new top row)
    PAGE_NEW,          // another page: draw every row
};

struct PageMove {
    int32_t top;
    int bar;
    PageRedraw redraw;
};

// Rows holding an entry on the page starting at `top`.
int page_filled(int32_t top, int32_t count, int page);

// The cursor after `key` on a list of `count` entries shown `page` at a
// time. Down, Tab, Up, End, PgDn, PgUp, Ctrl-PgDn and Ctrl-PgUp are the
// list keys; Down past the bottom row and Up past the top row scroll.
PageMove page_move(KeyCode key, int32_t top, int bar, int32_t count, int page);
