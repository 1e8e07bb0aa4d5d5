/*
 * Adapts a SmallForm to the general form runner. The runner calls back into small_check when a
 * field is left and into small_take_key for the extra key; both find the form through ctx, a
 * SmallRun on rpt_run_form's stack.
 */
#include "rpt_forms.h"

#include "fixstr.h"
#include "formrun.h"
#include "lists.h"
#include "records.h"
#include "report_writer.h"
#include "screen.h"

std::string rpt_center35(std::string_view s) { return str_center(s, 35); }

void rpt_center_field(char (&s)[35]) { fs_set(s, rpt_center35(fs_view(s))); }

namespace {

struct SmallRun {
    const SmallForm* form;
};

FormOutcome small_check(void* ctx, int field, KeyCode key) {
    const SmallForm& form = *static_cast<const SmallRun*>(ctx)->form;
    if (field == 1) return {FORM_NEXT};
    if (field >= form.completion) {
        // Reaching the completion step is what finishes the form; form.check is not called for it.
        ACTION = 0;
        return {FORM_LEAVE};
    }
    if (form.check && !form.check(field, key)) return {FORM_STOP};
    return {FORM_NEXT};
}

bool small_take_key(void* ctx, KeyCode key, int field) {
    const SmallForm& form = *static_cast<const SmallRun*>(ctx)->form;
    // An extra_key of 0 means none, so key code 0 must not match it.
    if (form.extra_key == 0 || key != form.extra_key) return false;
    scr_update(field, field);
    if (form.on_extra) form.on_extra();
    scr_select(field);
    return true;
}

}  // namespace

FormEnd rpt_run_form(const SmallForm& form, KeyCode* ending) {
    SmallRun run{&form};
    const FormDef def = {.entry = 1,
                         .write = form.completion,
                         .check = small_check,
                         .alerts = {form.extra_key},
                         .esc_leaves = true,
                         .take_key = small_take_key};
    const FormResult r = lst_run_form(def, &run);
    *ending = r.key;
    // Callers see two outcomes, whatever else the runner reports.
    return r.end == FORM_DONE ? FORM_DONE : FORM_ABANDONED;
}
