// A small program on the real terminal for the pty tests: it draws a frame
// (colours, a double-line box, the pictures of the control bytes) and
// shows each decoded keystroke as text, numbered, with the key code and
// its name, so a test driving it in tmux can read what arrived.
//
//   q   ends normally          F   fatal stop (exit code 255)
//   A   abort()                Ins switches the cursor between block and
//                              underline
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "cells.h"
#include "fatal.h"
#include "keys.h"
#include "terminal.h"

namespace {

CellBuffer g_screen;
int g_count = 0;

void text(int row, int col, const char* s, uint8_t attr) {
    for (int i = 0; s[i]; i++) cb_put(g_screen, row, col + i, (uint8_t)s[i], attr);
}

void clear_row(int row) {
    for (int c = 0; c < SCR_COLS; c++) cb_put(g_screen, row, c, ' ', 0x07);
}

void draw_frame() {
    for (int r = 0; r < SCR_ROWS; r++) clear_row(r);
    for (int c = 0; c < SCR_COLS; c++) cb_put(g_screen, 0, c, ' ', 0x1F);
    text(0, 1, "Cashwright terminal check", 0x1F);
    const char* proto = plat_term_protocol() == TP_KITTY               ? "kitty"
                        : plat_term_protocol() == TP_MODIFY_OTHER_KEYS ? "modifyOtherKeys"
                                                                       : "legacy";
    char line[80];
    std::snprintf(line, sizeof line, "pid=%d protocol=%s", (int)getpid(), proto);
    text(1, 1, line, 0x07);
    // A double-line box holding the control bytes and a blinking word.
    cb_put(g_screen, 2, 1, 0xC9, 0x0E);
    cb_put(g_screen, 2, 40, 0xBB, 0x0E);
    cb_put(g_screen, 4, 1, 0xC8, 0x0E);
    cb_put(g_screen, 4, 40, 0xBC, 0x0E);
    for (int c = 2; c < 40; c++) {
        cb_put(g_screen, 2, c, 0xCD, 0x0E);
        cb_put(g_screen, 4, c, 0xCD, 0x0E);
    }
    cb_put(g_screen, 3, 1, 0xBA, 0x0E);
    cb_put(g_screen, 3, 40, 0xBA, 0x0E);
    for (int i = 1; i < 32; i++) cb_put(g_screen, 3, 2 + i, (uint8_t)i, 0x4F);
    cb_put(g_screen, 3, 34, 0x7F, 0x4F);
    cb_put(g_screen, 3, 35, 0x00, 0x4F);
    text(3, 36, "end", 0x8A);
    text(24, 0, "q quits  F fatal stop  A abort  Ins cursor shape", 0x70);
    g_screen.cursor_row = 6;
    g_screen.cursor_col = 1;
    g_screen.cursor_shape = CURSOR_BLOCK;
}

// Keys scroll up through rows 7..22; the newest is on row 22.
void log_line(const char* s) {
    for (int r = 7; r < 22; r++)
        for (int c = 0; c < SCR_COLS; c++) g_screen.cell[r][c] = g_screen.cell[r + 1][c];
    for (int r = 7; r < 22; r++) g_screen.row_dirty[r] = true;
    clear_row(22);
    text(22, 1, s, 0x07);
}

void show_key(const PcKey& k) {
    char st[4] = "-";
    int n = 0;
    if (k.state & PK_SHIFT) st[n++] = 'S';
    if (k.state & PK_CTRL) st[n++] = 'C';
    if (k.state & PK_ALT) st[n++] = 'A';
    if (n) st[n] = 0;
    char line[80];
    KeyCode code = key_translate(k.scan, k.ch, k.state);
    std::snprintf(line, sizeof line, "#%d sc=%02X ch=%02X st=%s code=%u %s", ++g_count, k.scan, k.ch, st,
                  (unsigned)code, key_name(code));
    log_line(line);
}

}  // namespace

int main() {
    int os_errno = 0;
    if (plat_term_open(&os_errno) != ERR_NONE) {
        std::fprintf(stderr, "termdemo: no terminal (%s)\n", std::strerror(os_errno));
        return 2;
    }
    rt_set_exit_hook(plat_term_close);
    draw_frame();
    plat_term_flush(g_screen);
    const char* end = "done";
    for (;;) {
        PcKey k;
        TermRead r = plat_term_read(-1, &k);
        if (r == TR_HANGUP) {
            end = "hangup";
            break;
        }
        if (r == TR_BREAK) {
            char line[40];
            std::snprintf(line, sizeof line, "#%d BREAK flag=%d", ++g_count, plat_break_take() ? 1 : 0);
            log_line(line);
        } else if (r == TR_KEY) {
            show_key(k);
            if (k.ch == 'q') break;
            if (k.ch == 'F') rt_fatal("termdemo fatal stop", 1000);
            if (k.ch == 'A') std::abort();
            if (k.scan == 0x52 && k.ch == 0xE0)
                g_screen.cursor_shape = g_screen.cursor_shape == CURSOR_BLOCK ? CURSOR_UNDERLINE : CURSOR_BLOCK;
        }
        plat_term_flush(g_screen);
    }
    plat_term_close();
    std::printf("termdemo: %s\n", end);
    return 0;
}
