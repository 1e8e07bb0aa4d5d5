// Fixture of the register browse tests: the list fixture's files and
// headless screen, register entries made by the engine, and the browse's
// screen read back row by row.
#pragma once

#include "../lists/lists_fixture.h"
#include "browse_int.h"
#include "dates.h"
#include "register.h"

// The register test program holds other fixtures too; these names are the
// browse tests' own.
namespace browse_test {

// Screen places of the browse.
constexpr int BRW_ID_COL = 3, BRW_DATE_COL = 10, BRW_PAYEE_COL = 22, BRW_RETD_COL = 51, BRW_DEP_COL = 57,
              BRW_CHE_COL = 70;
constexpr int BRW_TOTALS_ROW = 23, BRW_BEG_COL = 12, BRW_TOT_DEP_COL = 30, BRW_TOT_CHE_COL = 48, BRW_END_COL = 67;
constexpr uint8_t BRW_BAR_ATTR = 0x70;

inline const std::string BANK_A = "First National";
inline const std::string BANK_B = "Second Savings";

struct EntrySpec {
    int id;
    int32_t date;
    const char* payee;
    int64_t dep_cents;
    int64_t che_cents;
    std::string bank = BANK_A;
    uint8_t mark = 0;
};

inline int32_t day(int month, int d) { return date_from_ymd(2026, month, d); }

// Adds a register entry; returns its record number.
inline int32_t add_entry(const EntrySpec& e) {
    return add_register_entry({.id = e.id,
                               .date = e.date,
                               .payee = e.payee,
                               .check_cents = e.che_cents,
                               .deposit_cents = e.dep_cents,
                               .bank = e.bank,
                               .memo = "memo",
                               .mark = e.mark});
}

inline std::string list_cell(int row, int col, int width) {
    return str_trim(screen_at(BRW_FIRST_ROW + row - 1, col, width));
}
inline std::string row_id(int row) { return list_cell(row, BRW_ID_COL, 4); }

// The I.D. numbers shown, top to bottom, up to the first blank row.
inline std::vector<std::string> listed_ids() {
    std::vector<std::string> ids;
    for (int row = 1; row <= BRW_PAGE && !row_id(row).empty(); row++) ids.push_back(row_id(row));
    return ids;
}

// The row under the selection bar, 0 when none is highlighted.
inline int bar_row() {
    for (int row = 1; row <= BRW_PAGE; row++)
        if (attr_at(BRW_FIRST_ROW + row - 1, BRW_LIST_COL + 1) == BRW_BAR_ATTR) return row;
    return 0;
}

inline std::string total_at(int col, int width) { return str_trim(screen_at(BRW_TOTALS_ROW, col, width)); }

inline std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += (s.empty() ? "" : ",") + x;
    return s;
}

class BrowseTest : public ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        fs_set(BANK_NAME, BANK_A);
    }
};

}  // namespace browse_test
