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

#include "decimal.h"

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
