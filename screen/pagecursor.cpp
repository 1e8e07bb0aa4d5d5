/*
 * Works out where a list key moves the page and its bar, by arithmetic alone with no stored state.
 * The incoming position is pulled into range, the key applied, then the redraw chosen and the bar
 * clamped again. The caller keeps the returned position for its next call.
 */
#include "pagecursor.h"

#include <algorithm>

namespace {

// With 25 entries and 10 rows this is 16; a list shorter than the page gives 1.
int32_t last_top(int32_t count, int page) { return std::max<int32_t>(1, count - page + 1); }

// An empty list has no filled rows, yet the bar stays at 1.
int clamp_bar(int bar, int32_t top, int32_t count, int page) {
    return std::clamp(bar, 1, std::max(page_filled(top, count, page), 1));
}

}  // namespace

int page_filled(int32_t top, int32_t count, int page) { return (int)std::clamp<int32_t>(count - top + 1, 0, page); }

PageMove page_move(KeyCode key, int32_t top, int bar, int32_t count, int page) {
    top = std::clamp(top, 1, last_top(count, page));
    bar = clamp_bar(bar, top, count, page);
    const int filled = page_filled(top, count, page);
    const int32_t was_top = top;
    PageRedraw redraw = PAGE_BAR;
    switch (key) {
        case DOWN_KEY:
        case TAB_KEY:
            if (bar < filled) {
                bar++;
            } else if (key == DOWN_KEY && top + filled - 1 < count) {
                top++;
                redraw = PAGE_SCROLL_DOWN;
            }
            break;
        case UP_KEY:
            if (bar > 1) {
                bar--;
            } else if (top > 1) {
                top--;
                redraw = PAGE_SCROLL_UP;
            }
            break;
        case END_KEY:
            bar = filled;
            break;
        // With 25 entries and 10 rows, top 11 goes to 16, not 21, and the bar keeps its row.
        case PGDN_KEY:
            // On the last page PgDn moves the bar to the last entry instead.
            if (top + page - 1 >= count)
                bar = filled;
            else
                top = std::min(top + page, last_top(count, page));
            break;
        case PGUP_KEY:
            if (top == 1)
                bar = 1;
            else
                top = std::max<int32_t>(top - page, 1);
            break;
        case CTRL_PGDN_KEY:
            top = last_top(count, page);
            bar = page_filled(top, count, page);
            break;
        case CTRL_PGUP_KEY:
            top = 1;
            bar = 1;
            break;
        default:
            return {top, bar, PAGE_NOT_A_MOVE};
    }
    // Scrolls keep their own code; a jump that leaves top unchanged stays PAGE_BAR.
    if (redraw == PAGE_BAR && top != was_top) redraw = PAGE_NEW;
    return {top, clamp_bar(bar, top, count, page), redraw};
}
