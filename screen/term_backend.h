// The terminal back end: the platform terminal's keystrokes as key codes,
// the cell buffer drawn on it, Ctrl-Break from its flag, the bell as tone.
#pragma once

#include "screen.h"

extern const ScrBackend SCR_TERMINAL_BACKEND;
// Opens the terminal (raw mode, alternate screen); false when there is none.
bool scr_terminal_open();
void scr_terminal_close();
