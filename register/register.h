// The register: the browse of checks and deposits, their forms, the
// allocation of checks over accounts and the check lookup list.
//
// The forms take the command by value and the mark and I.D. number by
// reference; in every call they are REG.MARK and REG.ID_NO of the record
// buffer, and the I.D. number may be omitted (nullptr). Command 0 runs the
// form for ACTION (1 add, 2 change, 3 delete) and returns ACTION 0 when the
// request was done; commands 1, 2, 3 toggle, clear or set the mark and
// return at once, opening nothing and writing nothing.
#pragma once

#include <cstdint>

#include "decimal.h"

// Register browses of the current bank (BANK_NAME).
void CHECKS();
void DEPOSITS();

// Check form and its helpers.
void UPD_CHECKS(uint8_t command, uint8_t& mark, Dec* id_no = nullptr);
// With ACTION 3: deletes every allocation line of REG.ID_NO.
void DCHECK();
// "Wrong Edit Mode" notice; returns with ACTION 0.
void WARNING();

// Deposit form.
void UPD_DEPOSITS(uint8_t command, uint8_t& mark, Dec* id_no = nullptr);

// Allocation of the check in the record buffer over expense accounts;
// leaves the total in REG.CHE_AMOUNT.
void ALLOCATE();
void UPD_ALLOCATE();

// The check lookup list (used by check printing).
void LOOK_THEMUP();
