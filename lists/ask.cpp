// The question of two lines answered Y or N, in a small window over the
// form that asks it; the keys that move a list's highlight.
#include <algorithm>
#include <string>

#include "fixstr.h"
#include "keys.h"
#include "lists.h"
#include "winbuild.h"

namespace {

constexpr int16_t ASK_COLOR = 0x70;
constexpr int16_t ASK_BRIGHT = 0x7F;
constexpr int ASK_ROW = 9;
constexpr int ASK_COL = 11;
constexpr int ASK_COLS = 60;
// Two columns are kept free on each side, the same margin lst_ask_yes_in takes from its window: 60
// - 4 leaves 56 characters.
constexpr size_t TEXT_WIDTH = ASK_COLS - 4;

constexpr ItemList<8> ASK = [] {
    ItemList<8> l;
    scr_add_frame<ASK_COLS>(l, 1, 1, 6, ASK_COLOR);
    scr_add_text(l, 5, 22, "Y = Yes    N = No", ASK_BRIGHT);
    return l;
}();
constexpr ScrScreen ASK_SCREEN = {.rows = 6,
                                  .cols = ASK_COLS,
                                  .row = ASK_ROW,
                                  .col = ASK_COL,
                                  .color = ASK_COLOR,
                                  .bg = BG_TRANSPARENT,
                                  .help = "WARNING",
                                  .items = ASK.items,
                                  .n_items = ASK.n};

// Names from the books reach the terminal: no control or non-ASCII bytes.
std::string shown(std::string_view s) {
    std::string out(s.substr(0, std::min(s.size(), TEXT_WIDTH)));
    for (char& c : out)
        if ((unsigned char)c < 0x20 || (unsigned char)c >= 0x7F) c = '?';
    return out;
}

}  // namespace

// The text is placed from window.row and window.col, so the window must carry its own position:
// with ASK_SCREEN at 9, 11 the lines go to rows 10 and 11, column 13. It must also be at least 4
// columns wide, because the width is unsigned.
bool lst_ask_yes_in(const ScrScreen& window, std::string_view line1, std::string_view line2) {
    const size_t width = (size_t)window.cols - 4;
    scr_open(window);
    scr_set_colors(0, 7);
    scr_show_text(window.row + 1, window.col + 2, str_pad(line1, width));
    scr_show_text(window.row + 2, window.col + 2, str_pad(line2, width));
    scr_set_colors();
    bool yes = false;
    for (;;) {
        const KeyCode k = scr_ask();
        if (k == 'y' || k == 'Y') {
            yes = true;
            break;
        }
        // The end of input counts as a no, so the loop ends without an answer and nothing is
        // agreed to by default. Other keys beep and ask again.
        if (k == 'n' || k == 'N' || k == ESC_KEY || k == REJECT_KEY || k == KEY_INPUT_END) break;
        scr_beep();
    }
    scr_close(window);
    return yes;
}

bool lst_ask_yes(std::string_view line1, std::string_view line2) {
    return lst_ask_yes_in(ASK_SCREEN, shown(line1), shown(line2));
}

// The highlight runs from 0 to last, so an empty list (last = -1) is for the caller to handle.
// True means the key was a movement key, even if the highlight could not move.
bool lst_move_highlight(KeyCode k, int last, int page, int* sel) {
    switch (k) {
        case DOWN_KEY:
            if (*sel < last)
                (*sel)++;
            else
                scr_beep();
            return true;
        case UP_KEY:
            if (*sel > 0)
                (*sel)--;
            else
                scr_beep();
            return true;
        // Page moves stop at the ends without a beep: with last 9 and page 4, 7 goes to 9 on PgDn
        // and 2 goes to 0 on PgUp.
        case PGDN_KEY:
            *sel = std::min(last, *sel + page);
            return true;
        case PGUP_KEY:
            *sel = std::max(0, *sel - page);
            return true;
        case CTRL_PGDN_KEY:
        case END_KEY:
            *sel = last;
            return true;
        case CTRL_PGUP_KEY:
        case HOME_KEY:
            *sel = 0;
            return true;
        default:
            return false;
    }
}
