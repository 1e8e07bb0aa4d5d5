// The scheme the check form and the deposit form share: one run of a form
// (add, change or delete of a register entry, with multiple add), its entry
// point, its write and its ways out. Each form keeps its own fields, its
// own lines in the allocation file and its own detour to the other register.
//
// Both forms number their fields alike: 1 the entry point, 2 the I.D.
// number, then the entries, the write step and the delete confirmation.
#pragma once

#include <cstdint>
#include <vector>

#include "decimal.h"
#include "formrun.h"
#include "keys.h"
#include "records.h"
#include "screen.h"

struct RegFormRun {
    FormFlags saved_flags;   // FORM_FLAGS at the call, put back on the way out
    Dec* id_no = nullptr;    // the I.D. number parameter, nullptr when omitted
    Dec saved_id;            // what it held at the call, plus the entries added
    int added = 0;           // entries added by multiple add in this run
    int32_t start = 0;       // record Esc goes back to
    int32_t edited = 0;      // entry being changed or deleted, 0 when adding
    int32_t last_added = 0;  // record of the last entry added
    int16_t request = 0;     // the request the entry on screen began with
    Dec stored_id;           // I.D. number of the edited entry as it is on disk
    // Another entry of the bank carries the edited entry's number, so that
    // their lines cannot be told apart: the entry keeps none of them.
    bool shared = false;
};

// The run begins: flags and the I.D. number kept, a blank entry for an add
// when BLANK_NEW asks for one, the message cleared. Then the form opens.
void reg_form_begin(RegFormRun& run, Dec* id_no);
// Every way out of the form: the flags put back when RESTORE_FLAGS asks,
// then the form closed.
void reg_form_end(const RegFormRun& run, const ScrScreen& screen);

// The request starts (or restarts after an add): the entry shown, start the
// record Esc returns to, the entry being edited noted, the request and the
// stored I.D. number kept.
void reg_begin_request(RegFormRun& run, int32_t start);

// Field 1. Esc leaves on the last entry added, or on the record the form
// started on; a delete goes to its confirmation; an add blanks the entry
// with blank_entry when BLANK_NEW asks, and proposes the saved I.D. number.
FormOutcome reg_entry_point(RegFormRun& run, KeyCode key, int confirm_field, void (*blank_entry)());

// The form runner's hooks common to both forms; ctx is the RegFormRun.
// MESSAGE for the request in ACTION, told apart for multiple add.
void reg_request_message(void* ctx);
// Reject or the end of input: ACTION 0 when multiple add added an entry.
void reg_form_abandoned(void* ctx);
// COPY_KEY flips BLANK_NEW and the user stays on the field.
bool reg_take_copy_key(void* ctx, KeyCode key, int field);

// A changed entry given a new number takes no stored line of that number
// (a line left over by an older program, which its form never showed): a
// number that has such lines in the current bank is refused, with the
// reason in MESSAGE and `field` selected. True when the number may be used.
bool reg_new_number_free(const RegFormRun& run, int field);
// An entry is stamped with the current bank; with none chosen (no defaults
// record, none typed) it would belong to no bank's register. False after a
// beep with the reason in MESSAGE and `field` selected.
bool reg_bank_chosen(int field);
// Adding or changing an entry (ACTION 1 or 2) with no bank account chosen:
// says so in a notice, before a field is typed, and sets ACTION to 0. True
// when it refused; the form is then not opened.
bool reg_refused_without_bank();
// ADD, PUT or DELETE of the register entry; a delete also deletes its
// allocation lines. An entry whose number and bank another entry shares is
// deleted or renumbered only when the user says so to the question that
// names the other entry; its lines stay where they are then. PUT and DELETE act on the current record, which the
// duplicate test may have moved: the edited entry is made current again
// under the buffer. False after the stop dialog when a write failed.
bool reg_write_entry(const RegFormRun& run);
// After the entry (and the form's lines) were written for request: an add
// is listed in ADDED_ENTRIES; multiple add counts it, moves the I.D. number
// on and restarts with ACTION 1; otherwise the form leaves with ACTION 0.
FormOutcome reg_entry_written(RegFormRun& run, int16_t request);
