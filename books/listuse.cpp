#include "listuse.h"

#include <string>
#include <vector>

#include "errors.h"
#include "fixstr.h"
#include "records.h"

namespace {

bool same_bank(std::string_view a, std::string_view b) { return str_trim(a) == str_trim(b); }

// Record numbers first, then the writes: no walk runs under its own PUTs.
template <typename Match>
std::vector<int32_t> records_where(DataFile& f, Match match) {
    std::vector<int32_t> out;
    SET(f);
    for (;;) {
        NEXT(f);
        if (err_code() != ERR_NONE) break;
        if (match()) out.push_back(POINTER(f));
    }
    err_clear();
    return out;
}

// Each record of f whose bank field (20 bytes at bank()) is old_name,
// given the name centred.
int rename_in(DataFile& f, char* (*bank)(), std::string_view old_name, const std::string& centred) {
    for (int32_t r : records_where(f, [&] { return same_bank(fs_view(bank(), 20), old_name); })) {
        GET(f, r);
        if (err_code() != ERR_NONE) return err_code();
        fs_set(bank(), 20, centred);
        PUT(f);
        if (err_code() != ERR_NONE) return err_code();
    }
    return 0;
}

int rename_bank(std::string_view old_name, const std::string& centred) {
    if (int c = rename_in(
            REGISTER, [] { return &REG.BANK[0]; }, old_name, centred);
        c)
        return c;
    if (int c = rename_in(
            CATEGORY, [] { return &CAT.BANK[0]; }, old_name, centred);
        c)
        return c;
    if (int c = rename_in(
            BEG_BAL, [] { return &BEG.BANK[0]; }, old_name, centred);
        c)
        return c;
    // CON is the defaults record the program works with; a missing record
    // has only that copy.
    const ConRecord held = CON;
    GET(CONTROL, 1);
    if (err_code() != ERR_NONE) {
        err_clear();
        CON = held;
        if (same_bank(fs_view(CON.BANK), old_name)) fs_set(CON.BANK, centred);
        return 0;
    }
    if (!same_bank(fs_view(CON.BANK), old_name)) return 0;
    fs_set(CON.BANK, centred);
    PUT(CONTROL);
    return err_code();
}

}  // namespace

int32_t books_lines_of_account(Dec acct) {
    const CatRecord keep = CAT;
    int32_t n = 0;
    CLEAR(CATEGORY);
    CAT.ACCT = acct;
    SET(CAT_ACCT_KEY, CAT_ACCT_KEY);
    for (;;) {
        NEXT(CATEGORY);
        if (err_code() != ERR_NONE || dec_cmp(CAT.ACCT, acct) != 0) break;
        n++;
    }
    err_clear();
    CAT = keep;
    return n;
}

int32_t books_entries_of_bank(std::string_view bank) {
    const RegRecord keep = REG;
    const auto n = (int32_t)records_where(REGISTER, [&] { return same_bank(fs_view(REG.BANK), bank); }).size();
    REG = keep;
    return n;
}

int books_rename_bank(std::string_view old_name, std::string_view new_name) {
    // The callers' records stay in their buffers.
    const RegRecord reg = REG;
    const CatRecord cat = CAT;
    const BegRecord beg = BEG;
    const int c = rename_bank(old_name, str_center(new_name, 20));
    REG = reg;
    CAT = cat;
    BEG = beg;
    return c;
}
