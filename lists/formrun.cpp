/*
 * Runs a form as a loop: set the keys, wait for one, let the form's checks judge the field, then
 * act on the outcome they return. Leaving keys are handled first, then keys the form takes itself,
 * and only then the checks. Ctrl-Enter past the entry point checks a run of fields in one go;
 * other keys check just the current one.
 */
#include "formrun.h"

#include "lists_int.h"
#include "screen.h"

namespace {

FormOutcome confirm(const FormDef& d, KeyCode key) {
    if (key == ENTER_KEY || key == CTRL_ENTER_KEY) return {FORM_GOTO, d.write};
    scr_beep();
    return {FORM_GOTO, d.confirm};
}

FormOutcome check(const FormDef& d, void* ctx, int field, KeyCode key) {
    if (d.confirm != 0 && field == d.confirm) return confirm(d, key);
    return d.check(ctx, field, key);
}

// The confirmation is numbered after the write step, so it is the last field when there is one.
int last_field(const FormDef& d) { return d.confirm != 0 ? d.confirm : d.write; }

// Ctrl-Enter: every check from `field` on; a jump forward (a delete's
// confirmation to its write step included) carries the walk along.
FormOutcome walk(const FormDef& d, void* ctx, int field, KeyCode key, int* ended_on) {
    // Takes the whole screen into the variables first, since the checks read those.
    scr_update();
    FormOutcome o{FORM_NEXT};
    for (int f = field; f <= last_field(d);) {
        *ended_on = f;
        // Going from the confirmation to the write step is a jump backward, so the test below
        // allows it by name. A refused confirmation points to itself and ends the walk.
        o = check(d, ctx, f, key);
        if (o.step == FORM_NEXT)
            f++;
        else if (o.step == FORM_GOTO && (o.field > f || (f == d.confirm && o.field == d.write)))
            f = o.field;
        else
            break;
    }
    return o;
}

// Repeated before every accept, because a form opened from a check sets keys of its own. Zero
// marks an unused slot in alerts.
void alert_keys(const FormDef& d) {
    scr_alert();
    scr_alert(CTRL_ENTER_KEY);
    scr_alert(REJECT_KEY);
    if (d.esc_leaves) scr_alert(ESC_KEY);
    for (KeyCode k : d.alerts)
        if (k != 0) scr_alert(k);
}

}  // namespace

FormResult lst_run_form(const FormDef& d, void* ctx) {
    for (;;) {
        if (d.loop_top != nullptr) d.loop_top(ctx);
        alert_keys(d);
        scr_accept();
        const KeyCode key = scr_keycode();
        const int field = scr_field();
        if (key == REJECT_KEY || lst_input_ended() || (d.esc_leaves && key == ESC_KEY)) {
            if (d.on_abandon != nullptr) d.on_abandon(ctx);
            return {FORM_ABANDONED, key};
        }
        if (d.take_key != nullptr && d.take_key(ctx, key, field)) continue;
        if (d.request_message != nullptr) d.request_message(ctx);
        int ended_on = field;
        const FormOutcome o =
            key == CTRL_ENTER_KEY && field != d.entry ? walk(d, ctx, field, key, &ended_on) : check(d, ctx, field, key);
        switch (o.step) {
            case FORM_LEAVE:
                // Leaving counts as done only if the last check run was the write step; Esc on the
                // entry point gives FORM_ABANDONED.
                return {ended_on == d.write ? FORM_DONE : FORM_ABANDONED, key};
            case FORM_GOTO:
                scr_select(o.field);
                break;
            case FORM_RESTART:
                scr_select(d.entry);
                if (d.restart == nullptr || !d.restart(ctx)) return {FORM_DONE, key};
                break;
            default:
                break;
        }
    }
}
