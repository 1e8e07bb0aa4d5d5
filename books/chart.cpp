#include "chart.h"

#include <cstddef>

#include "fixstr.h"
#include "records.h"

namespace {

// The DECIMAL field of f's record buffer at member: its digits and places
// as the declaration has them, as the largest count of its smallest unit.
int64_t max_units(const DataFile& f, const void* member) {
    const size_t at = (size_t)((const char*)member - (const char*)f.buffer);
    for (int i = 0; i < f.decl->n_fields; i++) {
        const FieldDecl& d = f.decl->fields[i];
        if (d.type != FT_DECIMAL || d.member != at) continue;
        int64_t m = 1;
        for (int k = 0; k < d.int_digits + d.places; k++) m *= 10;
        return m - 1;
    }
    return 0;
}

}  // namespace

bool acct_is_income(Dec n) { return acct_is_income((int)dec_to_long(n)); }
bool acct_is_expense(Dec n) { return acct_is_expense((int)dec_to_long(n)); }

bool dept_is(const char (&dept)[10], const char* name) { return str_eq(fs_view(dept), name); }

int64_t max_check_cents() { return max_units(REGISTER, &REG.CHE_AMOUNT); }
int64_t max_deposit_cents() { return max_units(REGISTER, &REG.DEP_AMOUNT); }
int64_t max_line_cents() { return max_units(CATEGORY, &CAT.CHE_AMOUNT); }
int32_t max_id_no() { return (int32_t)max_units(REGISTER, &REG.ID_NO); }
