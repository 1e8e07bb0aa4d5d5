// The lists and forms of the program's files: payees, the chart of
// accounts, the bank accounts, the bank in use, the defaults and the
// beginning balance.
//
// Every list procedure works in two modes, chosen by the global ACTION on
// entry:
//   ACTION != 4  maintenance: the list is shown, Ins/Enter/Del run the
//                update form, Esc leaves; ACTION is unchanged on return.
//   ACTION == 4  picker: the list opens on the entry whose key is in the
//                file's record buffer (or the next one, or the last); Enter
//                leaves with the chosen record in the record buffer and
//                ACTION = 0; Esc leaves with ACTION still 4 (nothing
//                chosen), and a list closed because the file stayed empty
//                with ACTION 1.
// The update forms (UPD_*) take ACTION 1 add, 2 change, 3 delete with the
// record buffer holding the record; on return ACTION is 0 when the file was
// changed and stays unchanged when the user pressed Esc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "decimal.h"
#include "records.h"
#include "winbuild.h"

// Payees (PAYEE.DAT).
void PAYEE_LIST();
void UPD_PAYEE();

// Chart of accounts (ACCOUNTS.DAT).
void CHART();
void UPD_CHART();

// Bank accounts (BANKS.DAT).
void BANK();
void UPD_BANKS();

// Asks which bank account to work with and sets BANK_NAME, centred; leaving
// without entering one keeps the default bank. Run at start-up and from the
// menu.
void ENTER_BANK();

// The defaults (CONTROL.DAT record 1).
void DEFAULT();

// The beginning balance of the bank in BANK_NAME (BEG_BAL.DAT).
void SETUP();

// The beginning balance in force for a bank: the last record of the bank in
// BEG:BANK_KEY order, 0 when the bank has none. bank is a blank-padded
// 20-byte name (a BANK_NAME or BAN:NAME). The BEG buffer is put back as it
// was; the file's position is not. Every reader of a beginning balance goes
// through here.
Dec lst_beginning_balance(const char* bank);

// ---------------------------------------------------------------- form helpers
//
// What every form of the program shares, whichever folder it lives in.

// The invisible write step and delete confirmation that end every form.
template <int N>
constexpr void lst_add_write_and_confirm(ItemList<N>& l, int row, int col) {
    l.add({.kind = IT_ENTRY, .row = (uint8_t)row, .col = (uint8_t)col});
    l.add({.kind = IT_ENTRY, .row = (uint8_t)row, .col = (uint8_t)col, .opts = EO_PAUSE});
}

// ---------------------------------------------------------------- messages

// MESSAGE centred in its 30 characters.
void lst_center_message();
// Sets MESSAGE for the request in ACTION (1 add, 2 change, 3 delete).
void lst_message_for_action();
// Centres a STRING(n) field in place.
void lst_center(char* s, size_t n);
template <size_t N>
void lst_center(char (&s)[N]) {
    lst_center(s, N);
}
// The accept ended because no key will ever come (scripted input ran out):
// every loop leaves as it does for REJECT_KEY.
bool lst_input_ended();

// Duplicate test of a unique key against the record being edited (0 when
// adding): reads the file by key with the value in the buffer; a record
// found at another position is a duplicate. The buffer (what the screen
// holds) is kept and the edited record is current again afterwards. On a
// duplicate MESSAGE is "Creates Duplicate".
bool lst_is_duplicate(DataFile& f, const Key& k, int32_t edited);
// Makes the edited record current again without changing the buffer.
void lst_keep_buffer_on_edited(DataFile& f, int32_t edited);
// Refuses the field: beep, select it again.
bool lst_refuse(int field);
// A key that moves the highlight of a list whose last row is `last`, shown
// `page` rows at a time: Up and Down (the error tone at either end), PgUp,
// PgDn, Home, End, Ctrl+PgUp and Ctrl+PgDn. False for any other key.
bool lst_move_highlight(KeyCode k, int last, int page, int* sel);
// Asks a question of two lines in a small window; true for Y, false for N,
// Esc or the end of input. Other keys sound the error tone.
bool lst_ask_yes(std::string_view line1, std::string_view line2);
// The same in a window of the caller's (its frame, legend and help topic):
// the two lines stand at its second and third rows, from its third column,
// black on grey.
bool lst_ask_yes_in(const ScrScreen& window, std::string_view line1, std::string_view line2);
// Stops with the text of the failed file operation (Program Stop dialog).
void lst_stop_on_error();
