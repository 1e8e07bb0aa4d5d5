// What the maintenance of the lists does to the books: a bank renamed in
// everything that names it, and how much of the books names an account or
// a bank, so that a list entry in use is not changed under its users.
#pragma once

#include <cstdint>
#include <string_view>

#include "decimal.h"

// Allocation lines on account acct.
int32_t books_lines_of_account(Dec acct);
// Register entries of the bank (compared without the blanks around it).
int32_t books_entries_of_bank(std::string_view bank);
// The bank old_name renamed new_name in the register entries, their lines,
// the beginning balances and the defaults, as one change; the bank list
// record itself is the caller's (written inside the same group). The
// entries, lines, balances and defaults carry the new name centred in its
// 20 characters, as the bank question leaves it. 0, or the code of the
// failed write (nothing is changed then).
int books_rename_bank(std::string_view old_name, std::string_view new_name);
