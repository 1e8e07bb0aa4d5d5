// What the books' numbers mean, said once: the chart's split of account
// numbers into income and expense, the departments of an allocation line,
// and the largest value each bounded field holds.
#pragma once

#include <cstdint>

#include "decimal.h"

// Income accounts are numbered 1 to 199, expense accounts 200 to 999.
constexpr int ACCT_FIRST_INCOME = 1;
constexpr int ACCT_LAST_INCOME = 199;
constexpr int ACCT_FIRST_EXPENSE = 200;
constexpr int ACCT_LAST_EXPENSE = 999;
constexpr bool acct_is_income(int n) { return n >= ACCT_FIRST_INCOME && n <= ACCT_LAST_INCOME; }
constexpr bool acct_is_expense(int n) { return n >= ACCT_FIRST_EXPENSE && n <= ACCT_LAST_EXPENSE; }
bool acct_is_income(Dec n);
bool acct_is_expense(Dec n);

// CAT:DEPT of a check's lines and of a deposit's line.
constexpr const char* DEPT_OUTFLOW = "OUTFLOW";
constexpr const char* DEPT_INCOME = "INCOME";
// Whether a line's CAT:DEPT (10 blank-padded bytes) names the department.
bool dept_is(const char (&dept)[10], const char* name);

// The largest values the fields hold, read off the record declarations:
// REG:CHE_AMOUNT and REG:DEP_AMOUNT in cents, CAT:CHE_AMOUNT in cents,
// the I.D. number.
int64_t max_check_cents();
int64_t max_deposit_cents();
int64_t max_line_cents();
int32_t max_id_no();
