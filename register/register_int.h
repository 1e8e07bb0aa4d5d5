// Internals shared by the register procedures.
#pragma once

#include <cstdint>

// CAT:DEPT of an allocation line: a check's lines and a deposit's line.
inline constexpr const char* REG_DEPT_OUTFLOW = "OUTFLOW";
inline constexpr const char* REG_DEPT_INCOME = "INCOME";

// The mark service of the check and deposit forms: command 1 toggles the
// mark between 0 and 1, 2 clears it, 3 sets it. False for any other command
// (the mark is left alone).
bool reg_mark_service(uint8_t command, uint8_t& mark);
