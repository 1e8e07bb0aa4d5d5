/*
 * Runs the steps that register entry forms share around their own fields: opening a run, starting
 * each request, handling the entry point and the copy key, writing the entry and deciding what
 * follows. The state of one run lives in RegFormRun, while ACTION carries the request (1 add, 2
 * change, 3 delete) and becomes 0 once the work is done. reg_form_begin comes first, then
 * reg_begin_request while the REG buffer still holds the stored entry, since later steps compare
 * against the number it notes. After reg_write_entry succeeds, reg_entry_written either restarts
 * the form for another add or lets it leave.
 */
#include "regform.h"

#include <string>

#include "entry.h"
#include "errors.h"
#include "fixstr.h"
#include "lists.h"
#include "pictures.h"
#include "register.h"
#include "register_int.h"

namespace {

void propose_saved_id(const RegFormRun& run) {
    if (run.id_no != nullptr) *run.id_no = run.saved_id;
}

// The other entry of the edited entry's number and bank, as the question
// names it: "3/01/2024 Acme 10.00".
std::string sharer_text(const RegFormRun& run) {
    // The lookup reads the other entry into the same REG buffer the user is editing, so the typed
    // values and the record position are kept first.
    const RegRecord keep = REG;
    const int32_t current = POINTER(REGISTER);
    std::string text;
    const int32_t other = entry_sharer(run.stored_id, fs_view(keep.BANK), run.edited);
    GET(REGISTER, other);
    if (other != 0 && err_code() == ERR_NONE) {
        const bool deposit = dec_cmp(REG.DEP_AMOUNT, dec_make(0, 2)) > 0;
        text = str_trim(pic_format_date(REG.DATE)) + " " + std::string(str_trim(fs_view(REG.PAYEE))) + " " +
               dec_to_text(dec_store(deposit ? REG.DEP_AMOUNT : REG.CHE_AMOUNT, 9, 2));
    }
    err_clear();
    // Order matters: the reread brings back the position but also the stored values, so the typed
    // ones are put back after it.
    if (current != 0) GET(REGISTER, current);
    err_clear();
    REG = keep;
    return text;
}

// A delete or a renumber of an entry that shares its number: the user is
// told which entry the lines stay with and says whether to go on.
bool shared_entry_confirmed(const RegFormRun& run) {
    // Changing number 12 to 15 asks the question; changing only the date of number 12 does not.
    const bool renumbered = ACTION == 2 && dec_cmp(REG.ID_NO, run.stored_id) != 0;
    if (!run.shared || (ACTION != 3 && !renumbered)) return true;
    const std::string first = "I.D. " + dec_to_text(run.stored_id) + " is also " + sharer_text(run);
    const bool yes = lst_ask_yes(first, ACTION == 3 ? "Delete this one, leaving all the lines to that one?"
                                                    : "Renumber this one, leaving all the lines to that one?");
    if (!yes) {
        fs_set(MESSAGE, "Lines of the number not told apart");
        lst_center_message();
    }
    return yes;
}

}  // namespace

// Toggling turns a mark of 1 into 0 and any other value into 1.
bool reg_mark_service(uint8_t command, uint8_t& mark) {
    switch (command) {
        case 1:
            mark = mark == 1 ? 0 : 1;
            return true;
        case 2:
            mark = 0;
            return true;
        case 3:
            mark = 1;
            return true;
        default:
            return false;
    }
}

namespace {

// ---- the notice: 4 x 36, placed by the engine ----
constexpr ItemList<8> NO_BANK = [] {
    ItemList<8> l;
    scr_add_frame<36>(l, 1, 1, 4, 0x70);
    scr_add_text(l, 2, 5, "Select a bank account first");
    scr_add_text(l, 3, 7, "Press ENTER to Continue");
    return l;
}();

constexpr ScrScreen NO_BANK_SCREEN = {
    .rows = 4, .cols = 36, .color = 0x70, .help = "NO_BANK", .items = NO_BANK.items, .n_items = NO_BANK.n};

}  // namespace

// A delete passes without a bank; only an add or a change is turned away, with ACTION set to 0.
// The end of input also closes the notice, or the loop would go on asking.
bool reg_refused_without_bank() {
    if (ACTION != 1 && ACTION != 2) return false;
    if (!str_trim(fs_view(BANK_NAME)).empty()) return false;
    scr_beep();
    scr_open(NO_BANK_SCREEN);
    scr_set_cursor();
    for (;;) {
        const KeyCode key = scr_ask();
        if (key == ENTER_KEY || key == CTRL_ENTER_KEY || key == ESC_KEY || key == REJECT_KEY || key == KEY_INPUT_END)
            break;
        scr_beep();
    }
    scr_close(NO_BANK_SCREEN);
    ACTION = 0;
    return true;
}

void reg_form_begin(RegFormRun& run, Dec* id_no) {
    run.saved_flags = FORM_FLAGS;
    run.id_no = id_no;
    if (id_no != nullptr) run.saved_id = *id_no;
    if (ACTION == 1 && FORM_FLAGS.BLANK_NEW == 1) {
        CLEAR(REGISTER);
        propose_saved_id(run);
    }
    fs_set(MESSAGE, "");
}

void reg_form_end(const RegFormRun& run, const ScrScreen& screen) {
    // Without RESTORE_FLAGS, a BLANK_NEW setting switched with the copy key during the run stays
    // in force.
    if (RESTORE_FLAGS != 0) FORM_FLAGS = run.saved_flags;
    scr_close(screen);
}

void reg_begin_request(RegFormRun& run, int32_t start) {
    scr_display();
    run.start = start;
    // An add has no record yet, so edited is 0 and shared stays false.
    run.edited = ACTION == 1 ? 0 : POINTER(REGISTER);
    run.request = ACTION;
    run.stored_id = REG.ID_NO;
    run.shared = run.edited != 0 && entry_shared(REG.ID_NO, fs_view(REG.BANK), run.edited);
}

// Esc after at least one multiple add rereads the last entry added and reports success through
// ACTION 0; otherwise the starting entry is read back and ACTION is left alone. The proposed
// number is set after the blanking, so that clearing the buffer cannot wipe it.
FormOutcome reg_entry_point(RegFormRun& run, KeyCode key, int confirm_field, void (*blank_entry)()) {
    if (key == ESC_KEY) {
        if (FORM_FLAGS.MULTI_ADD == 1 && run.added > 0) {
            GET(REGISTER, run.last_added);
            ACTION = 0;
        } else if (run.start != 0) {
            GET(REGISTER, run.start);
        }
        return {FORM_LEAVE};
    }
    if (ACTION == 3) return {FORM_GOTO, confirm_field};
    if (ACTION == 1) {
        if (FORM_FLAGS.BLANK_NEW == 1) blank_entry();
        propose_saved_id(run);
        scr_display();
    }
    return {FORM_NEXT};
}

void reg_request_message(void*) {
    if (ACTION == 1 && FORM_FLAGS.MULTI_ADD == 1)
        fs_set(MESSAGE, fs_view(MSG_MULTI_ADD));
    else
        lst_message_for_action();
}

// Entries added before the abandoned one are already written, so the run still ends as done.
void reg_form_abandoned(void* ctx) {
    const RegFormRun& run = *static_cast<const RegFormRun*>(ctx);
    if (FORM_FLAGS.MULTI_ADD == 1 && run.added > 0) ACTION = 0;
}

bool reg_take_copy_key(void*, KeyCode key, int field) {
    if (key != COPY_KEY) return false;
    FORM_FLAGS.BLANK_NEW = FORM_FLAGS.BLANK_NEW == 1 ? 0 : 1;
    scr_select(field);
    return true;
}

// Applies only when a change gives the entry another number: going from 12 to 15 is refused if
// lines are already filed under 15 in this bank, as they would mix with this entry's own.
bool reg_new_number_free(const RegFormRun& run, int field) {
    if (run.request != 2 || dec_cmp(REG.ID_NO, run.stored_id) == 0) return true;
    if (entry_lines(REG.ID_NO, fs_view(BANK_NAME)).empty()) return true;
    fs_set(MESSAGE, "Number has lines of no entry");
    lst_center_message();
    lst_refuse(field);
    return false;
}

bool reg_bank_chosen(int field) {
    if (!str_trim(fs_view(BANK_NAME)).empty()) return true;
    fs_set(MESSAGE, "Select a bank account first");
    lst_refuse(field);
    return false;
}

// The question about a shared number comes before anything is written, so a "no" leaves the record
// as it was.
bool reg_write_entry(const RegFormRun& run) {
    if (!shared_entry_confirmed(run)) {
        scr_beep();
        return false;
    }
    switch (ACTION) {
        case 1:
            ADD(REGISTER);
            break;
        case 2:
            // The buffer must stand on the edited record before PUT or the delete; if that fails,
            // the write is skipped and the error is reported below.
            lst_keep_buffer_on_edited(REGISTER, run.edited);
            if (err_code() == ERR_NONE) PUT(REGISTER);
            break;
        case 3:
            lst_keep_buffer_on_edited(REGISTER, run.edited);
            // The entry goes with its lines, as one change.
            if (err_code() == ERR_NONE) (void)entry_delete();
            break;
        default:
            return true;
    }
    if (err_code() == ERR_NONE) return true;
    lst_stop_on_error();
    return false;
}

FormOutcome reg_entry_written(RegFormRun& run, int16_t request) {
    if (request == 1) {
        // Taken right after the ADD, while the new record is still the current one.
        run.last_added = POINTER(REGISTER);
        mt_append(ADDED_ENTRIES, AddedEntry{run.last_added, 0, 0});
        if (FORM_FLAGS.MULTI_ADD == 1) {
            ACTION = 1;
            run.added++;
            // The next proposal is one higher, 1041 giving 1042; without id_no, saved_id was never
            // set and is not touched.
            if (run.id_no != nullptr) run.saved_id = dec_store(dec_add(run.saved_id, dec_make(1, 0)), 5, 0);
            return {FORM_RESTART};
        }
    }
    ACTION = 0;
    return {FORM_LEAVE};
}
