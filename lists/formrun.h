// The one form scheme every form of the program runs on: an entry point,
// entry fields each with its own check, an invisible write (or completion)
// step and, for forms that delete, an invisible confirmation.
//
//   entry point --Esc--> leave
//      | add / change                | delete
//      v                             v
//   entry fields (checked when left)   confirmation --Enter/Ctrl-Enter--+
//      v                               (other keys beep)               |
//   write step --> leave, or restart (multiple add)  <-----------------+
//
// Ctrl-Enter on any field but the entry point takes every field from the
// screen and runs the checks from that field to the end, in field order;
// the first refusal ends the walk, so nothing after it runs or is written.
// The walk goes on from the confirmation to the write step.
#pragma once

#include "keys.h"

enum FormStep {
    FORM_NEXT,     // on to the next field
    FORM_STOP,     // refused: the check has beeped and selected a field
    FORM_LEAVE,    // the form closes
    FORM_GOTO,     // go to `field`
    FORM_RESTART,  // the write step began the next entry (multiple add)
};

struct FormOutcome {
    FormStep step;
    int field = 0;  // FORM_GOTO
};

inline constexpr int FORM_MAX_ALERTS = 4;

struct FormDef {
    int entry = 1;    // the entry point
    int write = 0;    // the write (or completion) step
    int confirm = 0;  // the delete confirmation, 0 when the form has none
    // The check of `field` (the entry point, an entry field or the write
    // step) passed with `key`; ctx is the form's own run.
    FormOutcome (*check)(void* ctx, int field, KeyCode key) = nullptr;
    // Keys that end a field edit besides Ctrl-Enter and REJECT_KEY.
    KeyCode alerts[FORM_MAX_ALERTS] = {};
    // Esc on any field abandons the form (the small windows).
    bool esc_leaves = false;
    // Before every accept: what the form shows at its loop top.
    void (*loop_top)(void* ctx) = nullptr;
    // A key the form takes before any check (a flag flip, a look-up); true
    // when it took it, and the user stays on the field.
    bool (*take_key)(void* ctx, KeyCode key, int field) = nullptr;
    // After a key that leads to a check: MESSAGE for the request.
    void (*request_message)(void* ctx) = nullptr;
    // REJECT_KEY, Esc when it leaves, or the end of scripted input: the
    // form's last word before it closes.
    void (*on_abandon)(void* ctx) = nullptr;
    // FORM_RESTART: the next entry begins on the entry point; false when
    // the form has nothing left to do.
    bool (*restart)(void* ctx) = nullptr;
};

enum FormEnd { FORM_DONE, FORM_ABANDONED };

struct FormResult {
    FormEnd end;
    KeyCode key;  // the key that ended the form
};

// Runs the form on the open window until it leaves. FORM_DONE when it left
// from its write step (or a restart found nothing left to do).
FormResult lst_run_form(const FormDef& d, void* ctx);
