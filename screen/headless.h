// The headless back end: key codes in from a queue, the cell buffer kept
// as it is, tones recorded with a clock that never waits.
//
// Used by the tests and by `--headless`. When the queue is empty the next
// key wait reports the end of input (BE_INPUT_END), so a script that stops
// early ends the run instead of hanging. A poll (timeout 0) takes only a
// key pushed as typed while the program works (hl_push_typeahead, or
// <Typeahead NAME> in a script); other keys wait for a key wait.
#pragma once

#include <string>
#include <vector>

#include "keys.h"
#include "screen.h"

struct HeadlessTone {
    int freq_hz;
    int ticks;  // clock ticks between start and stop
};

// Installs the headless back end (and its tone device) and empties its state.
void hl_install();
// The queue's next key, as the back end's next_key gives it.
int hl_next_key(int timeout_ms);
void hl_push_key(KeyCode k);
// A key typed while the program works: the next poll reads it.
void hl_push_typeahead(KeyCode k);
void hl_push_keys(const std::vector<KeyCode>& keys);
size_t hl_keys_left();
// Ctrl-Break arrives just before the n-th next key is read (1 = the next).
void hl_break_before_key(int n);
const std::vector<HeadlessTone>& hl_tones();
void hl_clear_tones();
int hl_flushes();

// The screen as 25 lines of text, CP437 mapped to UTF-8 (box drawing,
// shades and symbols as their Unicode characters; code 0 as a blank).
std::string scr_screen_text(const CellBuffer& b);
// One row (1-based) as UTF-8, trailing blanks kept.
std::string scr_row_text(const CellBuffer& b, int row);
