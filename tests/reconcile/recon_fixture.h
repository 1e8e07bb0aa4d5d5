// Fixture of the reconciliation tests: the list fixture's files and
// headless screen, register entries of two banks made by the engine, and
// the worksheet's values read back from the screen.
#pragma once

#include "../lists/lists_fixture.h"
#include "dates.h"
#include "pictures.h"
#include "reconcile.h"

// Names of the reconciliation tests' own; the test program is shared.
namespace recon_test {

inline const std::string BANK_A = "First National";
inline const std::string BANK_B = "Second Savings";

struct Entry {
    int id;
    int32_t date;
    int64_t dep_cents;
    int64_t che_cents;
    uint8_t mark = 0;
    std::string bank = BANK_A;
};

inline int32_t day(int month, int d) { return date_from_ymd(2026, month, d); }

inline int32_t add_entry(const Entry& e) {
    return add_register_entry({.id = e.id,
                               .date = e.date,
                               .payee = "Payee " + std::to_string(e.id),
                               .check_cents = e.che_cents,
                               .deposit_cents = e.dep_cents,
                               .bank = e.bank,
                               .mark = e.mark});
}

inline void add_entries(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) add_entry(e);
}

// Screen places of the worksheet's values (row, column, width).
struct Place {
    int row, col, width;
};
constexpr Place AS_OF = {3, 70, 8};
constexpr Place STATEMENT = {7, 38, 11};
constexpr Place TRANSIT = {8, 39, 9};
constexpr Place OUTSTANDING = {9, 39, 9};
constexpr Place BANK_ADJ1 = {11, 38, 11};
constexpr Place ADJ_BANK = {14, 38, 11};
constexpr Place BOOKS = {17, 38, 11};
constexpr Place BOOK_ADJ1 = {19, 38, 11};
constexpr Place ADJ_BOOK = {22, 38, 11};

inline std::string shown(Place p) { return str_trim(screen_at(p.row, p.col, p.width)); }

inline Dec cents(int64_t c) { return dec_make(c, 2); }

class ReconTest : public ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        fs_set(BANK_NAME, BANK_A);
    }
};

}  // namespace recon_test
