// The small-form loop the routing and heading windows share, on the
// program's one form runner.
//
// Fields: 1 the entry point, 2 .. completion - 1 the entries, `completion`
// the invisible completion step. REJECT_KEY and Esc abandon (Esc takes the
// user back to the entry point, which leaves); Ctrl-Enter takes every field
// from the screen and runs the checks from the current field on.
#pragma once

#include "formrun.h"
#include "keys.h"

struct SmallForm {
    int completion;
    // The check of a field left with `key`: false when it refused (it has
    // beeped and selected the field). nullptr: no checks.
    bool (*check)(int field, KeyCode key) = nullptr;
    KeyCode extra_key = 0;  // ends a field edit and runs on_extra
    void (*on_extra)() = nullptr;
};

// Runs the form on the open window; *ending receives the key that ended it.
// FORM_DONE has set ACTION to 0.
FormEnd rpt_run_form(const SmallForm& f, KeyCode* ending);
// The centring of the heading fields, in place (35 characters).
void rpt_center_field(char (&s)[35]);
