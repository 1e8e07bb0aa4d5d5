// The chart's rule at its edges, and the limits as the layouts give them.
#include <gtest/gtest.h>

#include "chart.h"
#include "fixstr.h"

namespace {

// Checks the account split, the amount limits and the department compare at their edges: 1 and 199
// are income, 200 and 999 expense, 0 and negative numbers neither.
TEST(Chart, IncomeAndExpenseAccountsSplitAt200) {
    const struct {
        int n;
        bool income, expense;
    } cases[] = {{0, false, false},  {1, true, false},   {199, true, false},
                 {200, false, true}, {999, false, true}, {-5, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(acct_is_income(c.n), c.income) << c.n;
        EXPECT_EQ(acct_is_expense(c.n), c.expense) << c.n;
        EXPECT_EQ(acct_is_income(dec_make(c.n, 0)), c.income) << c.n;
        EXPECT_EQ(acct_is_expense(dec_make(c.n, 0)), c.expense) << c.n;
    }
}

// Limits are in cents: 9999999 is 99,999.99 for a check, while deposits and lines have room for
// two more digits.
TEST(Chart, LimitsAreTheLargestValuesTheFieldsHold) {
    EXPECT_EQ(max_check_cents(), 9999999);      // 99,999.99
    EXPECT_EQ(max_deposit_cents(), 999999999);  // 9,999,999.99
    EXPECT_EQ(max_line_cents(), 999999999);
    EXPECT_EQ(max_id_no(), 99999);
}

TEST(Chart, DepartmentsAreComparedAsStoredBlankPadded) {
    // INCOME takes six of the ten bytes; blanks fill the rest.
    char dept[10];
    fs_set(dept, "INCOME");
    EXPECT_TRUE(dept_is(dept, DEPT_INCOME));
    EXPECT_FALSE(dept_is(dept, DEPT_OUTFLOW));
}

}  // namespace
