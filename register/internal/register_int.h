// Internals shared by the register procedures.
#pragma once

#include <cstdint>

#include "decimal.h"

// The mark service of the check and deposit forms: command 1 toggles the
// mark between 0 and 1, 2 clears it, 3 sets it. False for any other command
// (the mark is left alone).
bool reg_mark_service(uint8_t command, uint8_t& mark);

// The check's unit: the allocation lines of the check on the check form,
// as the allocation window shows them, held until the check is written.
// Begins with the stored lines of the entry (I.D. number id in bank, a
// blank-padded 20-byte name) and the amount in the REG buffer; the window
// adds, changes and removes lines in it only. recno is the stored entry's
// record, UNIT_NEW for a check being added: a stored check whose number
// and bank another entry shares begins with no lines.
constexpr int32_t UNIT_NEW = 0;
void reg_unit_begin(Dec id, const char* bank, int32_t recno);
// A line was added, changed or removed since the unit began or was written.
bool reg_unit_touched();
// The check's amount: the total of the lines for a new check or once a
// line was added, changed or removed; else the amount it began with.
Dec reg_unit_amount();
// The I.D. number the unit's lines were read for.
Dec reg_unit_id();
// Writes the unit with the check in the REG buffer: removed lines
// deleted, every line stamped with the check's I.D. number, date, payee
// and bank, changed lines rewritten and new ones added. False after the
// stop dialog when a write failed.
bool reg_unit_write();
// The unit is dropped, written or not.
void reg_unit_end();
