/*
 * Checks page_move, which turns a key and the state of a paged list into the new top entry, the
 * new bar row and the kind of redraw needed. Top and bar both count from 1, so the chosen entry is
 * top + bar - 1. Each table row holds one starting state and the expected result.
 */
#include "pagecursor.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    KeyCode key;
    int32_t top;
    int bar;
    int32_t count;
    int page;
    PageMove want;
};

// A page of 5; 12 entries make the pages 1-5, 6-10 and the last full page
// 8-12; 3 entries make one short page.
const Case CASES[] = {
    {"down moves the bar within the page", DOWN_KEY, 1, 2, 12, 5, {1, 3, PAGE_BAR}},
    {"down on the bottom row scrolls one entry", DOWN_KEY, 1, 5, 12, 5, {2, 5, PAGE_SCROLL_DOWN}},
    {"down on the last entry stays", DOWN_KEY, 8, 5, 12, 5, {8, 5, PAGE_BAR}},
    {"down on a short page stays on the last entry", DOWN_KEY, 1, 3, 3, 5, {1, 3, PAGE_BAR}},
    {"tab on the bottom row does not scroll", TAB_KEY, 1, 5, 12, 5, {1, 5, PAGE_BAR}},
    {"up moves the bar within the page", UP_KEY, 6, 3, 12, 5, {6, 2, PAGE_BAR}},
    {"up on the top row scrolls back one entry", UP_KEY, 6, 1, 12, 5, {5, 1, PAGE_SCROLL_UP}},
    {"up on the first entry stays", UP_KEY, 1, 1, 12, 5, {1, 1, PAGE_BAR}},
    {"end goes to the last row of the page", END_KEY, 6, 1, 12, 5, {6, 5, PAGE_BAR}},
    {"end on a short page goes to its last entry", END_KEY, 1, 1, 3, 5, {1, 3, PAGE_BAR}},
    {"pgdn shows the next page, bar kept", PGDN_KEY, 1, 2, 12, 5, {6, 2, PAGE_NEW}},
    {"pgdn near the end shows the last full page", PGDN_KEY, 6, 2, 12, 5, {8, 2, PAGE_NEW}},
    {"pgdn on the last page goes to the last entry", PGDN_KEY, 8, 2, 12, 5, {8, 5, PAGE_BAR}},
    {"pgup shows the page before, bar kept", PGUP_KEY, 8, 4, 12, 5, {3, 4, PAGE_NEW}},
    {"pgup near the start shows the first page", PGUP_KEY, 3, 4, 12, 5, {1, 4, PAGE_NEW}},
    {"pgup on the first page goes to the first entry", PGUP_KEY, 1, 4, 12, 5, {1, 1, PAGE_BAR}},
    {"ctrl-pgdn goes to the last entry", CTRL_PGDN_KEY, 1, 2, 12, 5, {8, 5, PAGE_NEW}},
    {"ctrl-pgdn on the last page only moves the bar", CTRL_PGDN_KEY, 8, 1, 12, 5, {8, 5, PAGE_BAR}},
    {"ctrl-pgup goes to the first entry", CTRL_PGUP_KEY, 8, 4, 12, 5, {1, 1, PAGE_NEW}},
    {"a top past the last full page is brought back", CTRL_PGUP_KEY, 1, 9, 3, 5, {1, 1, PAGE_BAR}},
    {"an empty list keeps the bar on row 1", DOWN_KEY, 1, 1, 0, 5, {1, 1, PAGE_BAR}},
    {"another key changes nothing", ENTER_KEY, 6, 3, 12, 5, {6, 3, PAGE_NOT_A_MOVE}},
    {"another key still reports the page as it can be", ENTER_KEY, 11, 4, 12, 5, {8, 4, PAGE_NOT_A_MOVE}},
};

// The top may go no further than count - page + 1, or 1 for a short list. PgDn from top 6 with 12
// entries and a page of 5 would reach 11, so it stops at 12 - 5 + 1 = 8.
TEST(PageCursor, ShouldMoveTheBarAndThePageAsTheListKeysSay) {
    for (const Case& c : CASES) {
        const PageMove m = page_move(c.key, c.top, c.bar, c.count, c.page);
        EXPECT_EQ(m.top, c.want.top) << c.name;
        EXPECT_EQ(m.bar, c.want.bar) << c.name;
        // The redraw kind matters as much as the position: in the table PAGE_BAR goes with an
        // unchanged top and PAGE_NEW with a changed one. PAGE_NOT_A_MOVE can still come with a
        // corrected top, as 11 becomes 8 for Enter.
        EXPECT_EQ(m.redraw, c.want.redraw) << c.name;
    }
}

}  // namespace
