// The report viewer and the check of a file name typed for a disk copy.
#include "report_writer.h"

#include <algorithm>
#include <vector>

#include "datafile.h"
#include "errors.h"
#include "files.h"
#include "fixstr.h"
#include "lists.h"
#include "rpt_int.h"
#include "screen.h"
#include "winbuild.h"

namespace {

// Lines held at most: a report of many thousand lines is shown up to here.
constexpr size_t VIEW_MAX_LINES = 20000;

constexpr int16_t WIN_COLOR = 0x70;

struct View {
    std::vector<std::string> lines;
    // Set when load stops at the line limit; draw then words the end marker differently.
    bool premature = false;
    int top = 0;   // first line shown (0-based)
    int left = 0;  // first column shown (0-based)
};

// Control characters (the form feeds of page footers) show as blanks.
std::string printable(const std::string& s) {
    std::string out = str_trim_right(s);
    // One blank for each control character keeps the columns in place. The cast keeps bytes above
    // 127 from counting as negative, and so as below 32, where char is signed.
    for (char& c : out)
        if ((unsigned char)c < 32) c = ' ';
    return out;
}

// False means the file could not be opened, and the error is left set for SHOW_FILE to display.
bool load(const std::string& path, View& v) {
    TextFile t;
    t.name = path;
    OPEN(t);
    if (err_code() != ERR_NONE) return false;
    SET(t);
    while (!END_OF_FILE(t)) {
        // Tested after END_OF_FILE and before the read, so a file of exactly 20000 lines is
        // complete and only a further line sets the mark.
        if (v.lines.size() >= VIEW_MAX_LINES) {
            v.premature = true;
            break;
        }
        NEXT(t);
        if (err_code() != ERR_NONE) break;
        v.lines.push_back(printable(t.record));
    }
    CLOSE(t);
    // SHOW_FILE takes any error text left after the viewing as a reason to open its error box.
    err_clear();
    return true;
}

// The end marker stands at index lines.size(), one past the last line. With 3 lines, top 0 and 5
// rows, rows 0 to 2 hold text, row 3 the marker and row 4 blanks. The padding wipes what was drawn
// there before.
void draw(const View& v, int top, int left, int rows, int cols) {
    const std::string end_text =
        v.premature ? " PREMATURE END -- File is to large to show on screen " : " End of File ";
    for (int r = 0; r < rows; r++) {
        const size_t i = (size_t)v.top + (size_t)r;
        std::string text;
        if (i < v.lines.size())
            text = (size_t)v.left < v.lines[i].size() ? v.lines[i].substr((size_t)v.left) : "";
        else if (i == v.lines.size())
            text = end_text;
        scr_show_text(top + r, left, str_pad(text, (size_t)cols));
    }
}

// Measured over the whole file, so the sideways limit does not change while the user scrolls up
// and down.
int widest(const View& v) {
    size_t w = 0;
    for (const std::string& s : v.lines) w = std::max(w, s.size());
    return (int)w;
}

// ---- SHOW_FILE's windows
constexpr ItemList<8> SF_ITEMS = [] {
    ItemList<8> l;
    scr_add_text(l, 25, 2, "\x18\x19\x1B\x1A");
    scr_add_text(l, 25, 7, "Scroll   PgUp-Page up   PgDn-Page down   End-bottom   Home-top   Esc-Quit");
    // Needs no removal: the viewer's first draw covers rows 1 to 24, and this box with them.
    scr_add_frame<28>(l, 8, 26, 4, WIN_COLOR);
    scr_add_text(l, 9, 34, "Please Wait");
    scr_add_text(l, 10, 32, "Reading File...");
    return l;
}();
constexpr ScrScreen SF_SCREEN = {.rows = 25,
                                 .cols = 80,
                                 .row = 1,
                                 .col = 1,
                                 .color = 0x07,
                                 .help = "VIEWER",
                                 .items = SF_ITEMS.items,
                                 .n_items = SF_ITEMS.n};

enum { EV_TEXT, EV_COUNT };
constexpr ItemList<8> ERR_ITEMS = [] {
    ItemList<8> l;
    scr_add_frame<45>(l, 1, 1, 9, WIN_COLOR);
    scr_add_text(l, 3, 17, "**");
    scr_add_text(l, 3, 20, "Error **");
    l.add({.kind = IT_DISPLAY, .row = 5, .col = 3, .pic = &PIC_TEXT, .width = 40, .var = EV_TEXT});
    scr_add_text(l, 7, 9, "Press any key to continue...");
    return l;
}();
constexpr ScrScreen ERR_SCREEN = {
    .rows = 9, .cols = 45, .color = WIN_COLOR, .items = ERR_ITEMS.items, .n_items = ERR_ITEMS.n};

}  // namespace

void SHOWTEXT(std::string_view name, int top, int left, int rows, int cols, int fg, int bg) {
    // An error from earlier work would otherwise look to SHOW_FILE like a failure to show this
    // report.
    err_clear();
    View v;
    if (!load(rpt_path(std::string(name)), v)) return;  // the error text says why
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    const int last_top = std::max(0, (int)v.lines.size() + 1 - rows);
    scr_set_colors(fg, bg);
    for (;;) {
        draw(v, top, left, rows, cols);
        const KeyCode k = scr_ask();  // F1 shows the viewer's help
        if (k == ESC_KEY || k == KEY_INPUT_END) break;
        switch (k) {
            case UP_KEY:
                v.top--;
                break;
            case DOWN_KEY:
                v.top++;
                break;
            case PGUP_KEY:
                v.top -= rows;
                break;
            case PGDN_KEY:
                v.top += rows;
                break;
            case HOME_KEY:
                v.top = 0;
                break;
            case END_KEY:
                v.top = last_top;
                break;
            case LEFT_KEY:
                v.left--;
                break;
            case RIGHT_KEY:
                v.left++;
                break;
            default:
                scr_beep();
                break;
        }
        v.top = std::clamp(v.top, 0, last_top);
        // A widest line of 132 in 80 columns allows 52 steps to the right; a report that fits
        // allows none.
        v.left = std::clamp(v.left, 0, std::max(0, widest(v) - cols));
    }
    scr_set_colors();
}

void SHOW_FILE(std::string_view name, uint8_t mode) {
    (void)mode;  // the one mode: full screen
    scr_open(SF_SCREEN);
    scr_set_cursor();
    // Puts the wait box on the terminal before the reading starts.
    scr_flush();
    const int fg = scr_fore_at(1, 1);
    const int bg = scr_back_at(1, 1);
    // 24 rows leave row 25 to the line of keys.
    SHOWTEXT(str_trim(name), 1, 1, 24, 80, fg, bg);
    std::string error = err_text();
    if (!str_trim(error).empty()) {
        // The box holds 40 characters; the bottom row takes the whole line.
        if (error.size() > 40) {
            rpt_print_note(error);
            error = "The report cannot be shown";
        }
        char text[40];
        fs_set(text, str_center(error, 40));
        BoundVar vars[EV_COUNT];
        vars[EV_TEXT] = scr_var(text);
        scr_open(ERR_SCREEN, vars);
        scr_display();
        scr_get_key();
        scr_close(ERR_SCREEN);
    }
    scr_close(SF_SCREEN);
}

// Waits for a key. A text over 40 characters goes to row 25 and the box gets a general sentence;
// in that case the row is taken and "more" is not shown.
void rpt_print_failed(const std::string& why, const std::string& more) {
    std::string text = why.empty() ? "The report was not printed" : why;
    if (text.size() > 40) {
        rpt_print_note("Not printed: " + text);
        text = "The report was not printed";
    } else if (!more.empty()) {
        rpt_print_note(more);
    }
    char shown[40];
    fs_set(shown, str_center(text, 40));
    BoundVar vars[EV_COUNT];
    vars[EV_TEXT] = scr_var(shown);
    scr_open(ERR_SCREEN, vars);
    scr_display();
    scr_get_key();
    scr_close(ERR_SCREEN);
}

// The cleaned name comes back even when it is refused, so the caller must look at the error, not
// at the result.
std::string FILEVALID(const std::string& name) {
    err_clear();
    std::string n = str_trim(name);
    std::replace(n.begin(), n.end(), '\\', '/');
    bool ok = !n.empty() && n.back() != '/' && plat_name_acceptable(n.c_str());
    // The blanks at the ends are gone by now, so a blank met here is inside the name: MY FILE.TXT
    // is refused.
    for (unsigned char c : n)
        if (c < 33 || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|' || c > 126) ok = false;
    if (!ok) err_set(ERR_INVALID_FILENAME);
    return n;
}
