#include "rtwin.h"

#include <cstring>

#include "dump.h"
#include "errors.h"
#include "fatal.h"
#include "fixstr.h"
#include "screen.h"
#include "screen_int.h"
#include "stop.h"
#include "tones.h"

namespace {

constexpr uint8_t WIN_ATTR = 0x70;  // black on light grey, as the pop-ups
constexpr uint8_t KEY_ATTR = 0x7F;  // the highlighted letter of a choice
constexpr const char* VERSION_TEXT = "Version 2.0 Release 2009";
constexpr const char* PRESS_ANY_KEY = "Press any key to continue";

bool g_in_stop = false;
bool g_halt_unacknowledged = false;

struct SavedRect {
    int top, left, rows, cols;
    std::vector<Cell> cells;
    int cur_row, cur_col;
    CursorShape shape;
};

SavedRect save(int top, int left, int rows, int cols) {
    CellBuffer& b = scr_buffer();
    return {top, left, rows, cols, eng_save_rect(top, left, rows, cols), b.cursor_row, b.cursor_col, b.cursor_shape};
}

void restore(const SavedRect& r) {
    eng_restore_rect(r.top, r.left, r.rows, r.cols, r.cells);
    CellBuffer& b = scr_buffer();
    b.cursor_row = r.cur_row;
    b.cursor_col = r.cur_col;
    b.cursor_shape = r.shape;
    scr_flush();
}

void window(int top, int left, int rows, int cols, const std::string& title) {
    for (int r = 0; r < rows; r++) eng_put_text(top + r, left, std::string((size_t)cols, ' '), WIN_ATTR);
    eng_frame(top, left, rows, cols, true, WIN_ATTR);
    if (!title.empty()) {
        std::string t = " " + title + " ";
        if ((int)t.size() > cols - 2) t.resize((size_t)(cols - 2));
        eng_put_text(top, left + (cols - (int)t.size()) / 2, t, WIN_ATTR);
    }
    scr_buffer().cursor_shape = CURSOR_HIDDEN;
}

void stop_display(const char* message) { scr_stop(message); }

void dump_writer(const std::string& report) { rt_dump_write(report); }

}  // namespace

// ---------------------------------------------------------------- Program Halt

namespace {
constexpr int HALT_TOP = 8, HALT_LEFT = 10, HALT_ROWS = 12, HALT_COLS = 63;
constexpr int HALT_TEXT_COL = 12, HALT_TEXT_WIDTH = 59;  // columns 12 to 70
constexpr int HALT_TEXT_TOP = 10, HALT_TEXT_ROWS = 8;    // rows 10 to 17
constexpr int HALT_PROMPT_ROW = 18;

void halt_new_line() {
    scr_scroll(HALT_TEXT_TOP, HALT_TEXT_COL, HALT_TEXT_ROWS, HALT_TEXT_WIDTH, 1);
    eng_put_text(HALT_TEXT_TOP + HALT_TEXT_ROWS - 1, HALT_TEXT_COL, std::string(HALT_TEXT_WIDTH, ' '), WIN_ATTR);
}

void halt_pause() {
    std::string p = str_center(PRESS_ANY_KEY, HALT_TEXT_WIDTH);
    eng_put_text(HALT_PROMPT_ROW, HALT_TEXT_COL, p, WIN_ATTR);
    bool brk;
    eng_raw_key(&brk);
    eng_put_text(HALT_PROMPT_ROW, HALT_TEXT_COL, std::string(HALT_TEXT_WIDTH, ' '), WIN_ATTR);
}
}  // namespace

void scr_halt_window(const std::string& report) {
    bool saved_override = G_ENG.override_on;
    G_ENG.override_on = true;
    uint8_t saved_attr = G_ENG.override_attr;
    G_ENG.override_attr = WIN_ATTR;  // scrolled-in lines take the window's colour
    window(HALT_TOP, HALT_LEFT, HALT_ROWS, HALT_COLS, "Program Halt");
    int lines = 0, col = 0;
    bool line_open = false;
    auto start_line = [&]() {
        if (lines > 0 && lines % HALT_TEXT_ROWS == 0) halt_pause();
        halt_new_line();
        lines++;
        col = 0;
        line_open = true;
    };
    for (char c : report) {
        if (c == '\r') continue;
        if (c == '\n') {
            if (!line_open) start_line();
            line_open = false;
            continue;
        }
        if (!line_open || col >= HALT_TEXT_WIDTH) start_line();
        cb_put(scr_buffer(), HALT_TEXT_TOP + HALT_TEXT_ROWS - 2, HALT_TEXT_COL - 1 + col, (uint8_t)c, WIN_ATTR);
        col++;
    }
    scr_flush();
    // A pause only ever comes before a further line, so the last page is
    // never acknowledged here, not even a full one: it waits on the way out
    // (scr_halt_acknowledge), after the dump, and stays up until the end.
    g_halt_unacknowledged = true;
    G_ENG.override_on = saved_override;
    G_ENG.override_attr = saved_attr;
}

void scr_halt_acknowledge() {
    if (!g_halt_unacknowledged) return;
    g_halt_unacknowledged = false;
    halt_pause();
    scr_flush();
}

// ---------------------------------------------------------------- Program Stop

namespace {
constexpr int STOP_TEXT_COL = 18, STOP_TEXT_W = 46;

// What the dialog shows for a stop's message: at most 46 characters of it,
// without trailing blanks, in single quotes.
std::string stop_text(const char* message) {
    if (!message) return "NO REASON GIVEN";
    return "'" + str_trim_right(std::string(message).substr(0, STOP_TEXT_W)) + "'";
}

// Centred in the 46 columns from column 18, the odd blank to the left; the
// quotes round a full 46 characters reach one column further each side,
// which the frame's inner width still holds.
int stop_text_col(const std::string& text) {
    const int spare = STOP_TEXT_W - (int)text.size() + 1;
    return STOP_TEXT_COL + (spare >= 0 ? spare / 2 : -((1 - spare) / 2));
}
}  // namespace

void scr_stop(const char* message) {
    constexpr int TOP = 10, LEFT = 16, ROWS = 7, COLS = 50;
    if (g_in_stop) rt_exit(0);  // a further Ctrl-Break while the dialog is open
    const std::string msg = stop_text(message);
    g_in_stop = true;
    SavedRect under = save(TOP, LEFT, ROWS, COLS);
    window(TOP, LEFT, ROWS, COLS, std::string("Program Stop  ") + VERSION_TEXT);
    eng_put_text(13, stop_text_col(msg), msg, WIN_ATTR);
    eng_put_text(15, STOP_TEXT_COL, str_center("Press Esc to quit program, Enter to continue", STOP_TEXT_W), WIN_ATTR);
    for (;;) {
        bool brk;
        KeyCode k = eng_raw_key(&brk);
        if (brk || k == ESC_KEY || k == CTRL_ESC_KEY || k == CTRL_Q_KEY) {
            g_in_stop = false;
            rt_exit(0);
        }
        // Scripted input ran out here (the wait gave the end handler its turn).
        if (k == KEY_INPUT_END) break;
        if (k == ENTER_KEY || k == CTRL_ENTER_KEY) break;
        BEEP();
    }
    restore(under);
    g_in_stop = false;
}

// ---------------------------------------------------------------- critical error

namespace {
const char* crit_reason(const CritError& e, bool printer) {
    switch (e.kind) {
        case CRIT_WRITE_PROTECT:
            return "Write to write-protected disk";
        case CRIT_NOT_READY:
            return printer ? "Printer off-line" : "Device not ready";
        case CRIT_CRC:
            return "CRC data error";
        case CRIT_SECTOR_NOT_FOUND:
            return "Sector not found";
        case CRIT_OUT_OF_PAPER:
            return "Printer out of paper";
        default:
            return printer ? "Printer off-line" : "General failure";
    }
}

void put_choice(int row, const char* text) {
    eng_put_text(row, 30, text, WIN_ATTR);
    cb_put(scr_buffer(), row - 1, 30, (uint8_t)text[1], KEY_ATTR);  // the letter in "(R)"
}
}  // namespace

CritAnswer scr_critical_prompt(const CritError& e) {
    constexpr int TOP = 8, LEFT = 12, ROWS = 8, COLS = 54;
    static const char* RETRY = "(R)etry  - After Correcting Error";
    static const char* ABORT = "(A)bort  - End This Program!";
    static const char* IGNORE = "(I)gnore - Error is not Important";
    SavedRect under = save(TOP, LEFT, ROWS, COLS);
    window(TOP, LEFT, ROWS, COLS, "");
    bool printer = !e.is_disk && std::strncmp(e.device, "PRN", 3) == 0 && (e.device[3] == ' ' || e.device[3] == '\0');
    if (e.is_disk && e.fat_image) {
        eng_put_text(9, 14, "File allocation table", WIN_ATTR);
        eng_put_text(10, 14, "Memory image corrupt", WIN_ATTR);
    } else {
        std::string first;
        if (e.is_disk) {
            first = std::string("Error on disk ") + e.drive + ":" + " during " + (e.is_write ? "write" : "read");
        } else {
            first = std::string("Error on ") + (printer ? std::string("Printer ") : str_pad(e.device, 8));
        }
        eng_put_text(10, 14, first, WIN_ATTR);
    }
    // The kind of error is told in every case, below the one or two lines
    // that say where it happened.
    eng_put_text(11, 14, crit_reason(e, printer), WIN_ATTR);
    eng_put_text(12, 14, "Action:", WIN_ATTR);
    put_choice(12, RETRY);
    put_choice(13, ABORT);
    if (!e.is_disk) put_choice(14, IGNORE);
    CritAnswer answer = CRIT_ABORT;
    const char* line = ABORT;
    for (;;) {
        bool brk;
        KeyCode k = eng_raw_key(&brk);
        if (brk) continue;
        if (k == KEY_INPUT_END) break;  // nobody to answer: abort
        if (k == 'r' || k == 'R') {
            answer = CRIT_RETRY;
            line = RETRY;
            break;
        }
        if (k == 'a' || k == 'A') break;
        if (!e.is_disk && (k == 'i' || k == 'I')) {
            answer = CRIT_IGNORE;
            line = IGNORE;
            break;
        }
        BEEP();
    }
    for (int r = 12; r <= 14; r++) eng_put_text(r, 22, std::string(COLS - 12, ' '), WIN_ATTR);
    eng_put_text(12, 30, line, WIN_ATTR);
    scr_flush();
    restore(under);
    return answer;
}

// ---------------------------------------------------------------- hooks

void scr_rtwin_install() {
    rt_set_halt_display(scr_halt_window);
    rt_set_dump_writer(dump_writer);
    rt_set_stop_display(stop_display);
    plat_set_critical_handler(scr_critical_prompt);
}
