// The check register and the deposit register: one browse, two tables.
#include "register.h"

#include "browse_int.h"
#include "records.h"

namespace {

// Both registers run through one browse routine, reg_browse, and differ in the BrowseDef handed to
// it: each names its form and a test that spots the other kind's records by an amount above zero.
bool is_deposit() { return dec_cmp(REG.DEP_AMOUNT, dec_make(0, 2)) > 0; }
bool is_check() { return dec_cmp(REG.CHE_AMOUNT, dec_make(0, 2)) > 0; }

constexpr BrowseDef CHECK_BROWSE = {
    .mode_text = "Edit Mode: Check", .form = UPD_CHECKS, .publishes_balances = true, .is_other_kind = is_deposit};
constexpr BrowseDef DEPOSIT_BROWSE = {
    .mode_text = "Edit Mode: Deposit", .form = UPD_DEPOSITS, .publishes_balances = false, .is_other_kind = is_check};

}  // namespace

void CHECKS() { reg_browse(CHECK_BROWSE); }
void DEPOSITS() { reg_browse(DEPOSIT_BROWSE); }
