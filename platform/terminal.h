// The terminal: raw input decoded to PC keystrokes, the cell buffer drawn.
//
// The decoder turns terminal input (kitty keyboard protocol, xterm
// modifyOtherKeys, legacy xterm/VTE/tmux/Linux-console sequences and the
// fallbacks for keys a plain terminal cannot send) into what a PC keyboard
// would have reported: a scan code, a character and the Shift/Ctrl/Alt
// state. The screen engine turns that into a key code.
#pragma once

#include <cstdint>

#include "cells.h"

// Same bit values as the screen engine's keyboard state bits.
enum : unsigned { PK_SHIFT = 1, PK_CTRL = 2, PK_ALT = 4 };

struct PcKey {
    uint8_t scan = 0;
    uint8_t ch = 0;
    unsigned state = 0;
};
