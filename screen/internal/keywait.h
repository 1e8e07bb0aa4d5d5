// Internal: the one key wait of the engine, under every key wait and
// keyboard poll (scr_get_key, scr_ask, scr_key_waiting, scr_poll_break,
// and the raw waits of the help and run-time windows).
#pragma once

#include "keys.h"

// next_key's flags.
enum : unsigned {
    // A Ctrl-Break pressed meanwhile empties the keyboard and shows the
    // Program Stop dialog "Ctrl-Break"; the wait goes on when the user
    // chooses to go on. (Without this or NK_BREAK_RETURN a break is left
    // noted for the next wait that takes it.)
    NK_BREAK_DIALOG = 1,
    // A Ctrl-Break ends the wait with KEY_BREAK: windows that are themselves
    // part of the stop, help and error dialogs answer it their own way.
    NK_BREAK_RETURN = 2,
    // A poll that keeps the key it reads for the next wait instead of
    // returning it (a decision point outside a key wait).
    NK_KEEP = 4,
};

// next_key's timeouts.
constexpr int NK_NO_WAIT = 0;   // a poll: read what the terminal has sent, never wait
constexpr int NK_FOREVER = -1;  // a key wait

// What next_key gives for a Ctrl-Break under NK_BREAK_RETURN. Outside every
// key range, like KEY_INPUT_END.
constexpr KeyCode KEY_BREAK = 0xFFFE;

// The next key, keys kept by earlier polls first, the run's translations
// (scr_translate_key) applied; 0 when none came within timeout_ms.
//
// A wait (timeout not 0) sends the screen to the terminal first and gives
// KEY_INPUT_END when scripted input has run out, after the end handler
// (scr_set_input_end_handler) had its turn. A poll gives 0 then (the end is
// reported again at the next wait), and sends the screen only when a
// window opened or closed since it was last sent, or at least every
// SCREEN_SEND_MS, so that long work shows its window and stays visible.
KeyCode next_key(int timeout_ms, unsigned flags);

constexpr int SCREEN_SEND_MS = 100;
