// The simple update form: one record added, changed or deleted through an
// entry point, the entry fields with their checks, an invisible write step
// and an invisible delete confirmation.
//
//   field 1 (entry point) --Esc--> leave
//      | add/change                 | delete
//      v                            v
//   entry fields (checked when left)   confirmation --Enter/Ctrl-Enter--+
//      v                               (other keys beep)                |
//   write step: ADD / PUT / DELETE, ACTION 0, close  <-----------------+
//
// Ctrl-Enter on an entry field takes every field from the screen and runs
// the checks from that field to the end; the first refusal ends the walk.
#include "lists_int.h"

#include <vector>

#include "errors.h"
#include "fixstr.h"
#include "formrun.h"
#include "keys.h"
#include "stop.h"

// ---------------------------------------------------------------- helpers

void lst_center(char* s, size_t n) { fs_set(s, n, str_center(fs_view(s, n), (int)n)); }

void lst_center_message() { lst_center(MESSAGE); }

void lst_message_for_action() {
    switch (ACTION) {
        case 1:
            fs_set(MESSAGE, fs_view(MSG_ADDED));
            break;
        case 2:
            fs_set(MESSAGE, fs_view(MSG_CHANGED));
            break;
        case 3:
            fs_set(MESSAGE, fs_view(MSG_DELETE));
            break;
        default:
            break;
    }
}

bool lst_input_ended() { return scr_keycode() == KEY_INPUT_END; }

bool lst_refuse(int field) {
    scr_beep();
    scr_select(field);
    return false;
}

// A write that failed inside a group has undone the group and shown the
// stop dialog already.
void lst_stop_on_error() {
    if (df_in_group() && err_code() == ERR_PROGRAM) return;
    rt_stop(err_text().c_str());
}

// The screen's fields are already in the buffer (taken when completed, or
// by scr_update), so the buffer is kept and the edited record made current
// again under it.
void lst_keep_buffer_on_edited(DataFile& f, int32_t edited) {
    std::vector<uint8_t> bytes(f.decl->data_length);
    df_pack(*f.decl, f.buffer, bytes.data());
    if (edited != 0) GET(f, edited);
    df_unpack(*f.decl, bytes.data(), f.buffer);
}

bool lst_is_duplicate(DataFile& f, const Key& k, int32_t edited) {
    std::vector<uint8_t> bytes(f.decl->data_length);
    df_pack(*f.decl, f.buffer, bytes.data());
    GET(f, k);
    const bool duplicate = err_code() == ERR_NONE && POINTER(f) != edited;
    if (edited != 0) GET(f, edited);
    df_unpack(*f.decl, bytes.data(), f.buffer);
    if (duplicate) fs_set(MESSAGE, fs_view(MSG_DUPLICATE));
    return duplicate;
}

// ---------------------------------------------------------------- the form

namespace {

int write_field(const SimpleFormDef& d) { return d.last_entry + 1; }
int confirm_field(const SimpleFormDef& d) { return d.last_entry + 2; }

// PUT and DELETE act on the record last read, which a duplicate test may
// have moved: the edited record is made current again under the buffer.
// True when the record was written.
bool write_record(const SimpleFormDef& d, int32_t edited) {
    switch (ACTION) {
        case 1:
            ADD(*d.file);
            break;
        case 2:
            lst_keep_buffer_on_edited(*d.file, edited);
            if (err_code() == ERR_NONE) PUT(*d.file);
            break;
        case 3:
            lst_keep_buffer_on_edited(*d.file, edited);
            if (err_code() == ERR_NONE) DELETE(*d.file);
            break;
        default:
            return true;
    }
    if (err_code() == ERR_NONE) return true;
    lst_stop_on_error();
    return false;
}

struct SimpleRun {
    const SimpleFormDef* def;
    int32_t edited;  // 0 adding
};

FormOutcome simple_check(void* ctx, int field, KeyCode key) {
    const SimpleRun& run = *static_cast<const SimpleRun*>(ctx);
    const SimpleFormDef& d = *run.def;
    if (field == 1) {
        if (key == ESC_KEY) return {FORM_LEAVE};
        if (ACTION == 3) return {FORM_GOTO, confirm_field(d)};
        return {FORM_NEXT};
    }
    if (field <= d.last_entry) {
        if (d.check != nullptr && !d.check(field, run.edited)) return {FORM_STOP};
        return {FORM_NEXT};
    }
    // A failed write was shown by the stop dialog; the form stays open on
    // its first entry so that nothing claims success.
    const FormOutcome stay = {FORM_GOTO, ACTION == 3 ? confirm_field(d) : 2};
    if (d.may_write != nullptr && !d.may_write(run.edited)) {
        lst_center_message();
        if (d.message_item >= 0) scr_display_item(d.message_item);
        scr_beep();
        return stay;
    }
    if (d.after_write == nullptr) {
        if (!write_record(d, run.edited)) return stay;
    } else {
        DfGroup group;
        if (!write_record(d, run.edited) || !d.after_write(run.edited)) return stay;
    }
    ACTION = 0;
    return {FORM_LEAVE};
}

void simple_loop_top(void* ctx) {
    const SimpleFormDef& d = *static_cast<const SimpleRun*>(ctx)->def;
    lst_center_message();
    if (d.message_item >= 0) scr_display_item(d.message_item);
}

bool simple_take_key(void* ctx, KeyCode key, int) {
    const SimpleFormDef& d = *static_cast<const SimpleRun*>(ctx)->def;
    if (d.extra_key == 0 || key != d.extra_key) return false;
    d.on_extra_key();
    return true;
}

}  // namespace

void lst_simple_form(const SimpleFormDef& d, const BoundVar* vars) {
    SimpleRun run{&d, ACTION == 1 ? 0 : POINTER(*d.file)};
    const FormDef form = {.entry = 1,
                          .write = write_field(d),
                          .confirm = confirm_field(d),
                          .check = simple_check,
                          .alerts = {d.extra_key},
                          .loop_top = simple_loop_top,
                          .take_key = simple_take_key,
                          .request_message = [](void*) { lst_message_for_action(); }};
    scr_open(*d.screen, vars);
    scr_set_cursor();
    scr_display();
    lst_run_form(form, &run);
    scr_close(*d.screen);
}
