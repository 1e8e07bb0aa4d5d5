// The register browse shared by CHECKS and DEPOSITS: the bank's entries in
// date order with the totals underneath, the forms behind Ins, Enter and
// Del, and the reconciliation marks written back through the forms' mark
// service. The two browses differ only by the table below.
#pragma once

#include <cstdint>

#include "decimal.h"

// A register form: UPD_CHECKS or UPD_DEPOSITS.
using RegForm = void (*)(uint8_t command, uint8_t& mark, Dec* id_no);

struct BrowseDef {
    const char* mode_text;  // "Edit Mode: Check", "Edit Mode: Deposit"
    RegForm form;
    bool publishes_balances;  // BEGIN_BALANCE and ENDING_BALANCE
    // True when the entry in the REGISTER buffer is of the other kind: the
    // form answers it with "Wrong Edit Mode" and runs the other browse.
    bool (*is_other_kind)();
};

// Commands of a register form.
enum : uint8_t { FORM_RUN = 0, MARK_TOGGLE = 1, MARK_CLEAR = 2, MARK_SET = 3 };

// Geometry of the browse, screen rows and columns (1-based).
constexpr int BRW_PAGE = 13;
constexpr int BRW_FIRST_ROW = 7;
constexpr int BRW_LIST_COL = 2;
constexpr int BRW_LIST_WIDTH = 78;

void reg_browse(const BrowseDef& d);
