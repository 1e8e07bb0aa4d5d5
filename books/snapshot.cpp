/*
 * Copies five data files into a Books value, after which the other functions work on that copy
 * alone and touch no file. books_read_snapshot comes first. The line indices that
 * books_entry_lines returns point into the same Books and hold only while its lines stay in place.
 */
#include "snapshot.h"

#include <unordered_map>

#include "entry.h"
#include "errors.h"
#include "fixstr.h"

namespace {

// buffer must be f's own record buffer: NEXT fills it, and each record is copied from there with
// its number. Both end codes finish the read normally; another error stops it and stays the last
// error.
template <typename Rec>
bool read_all(DataFile& f, Rec& buffer, std::vector<std::pair<int32_t, Rec>>* out, std::string* why) {
    SET(f);
    for (;;) {
        NEXT(f);
        if (err_code() == ERR_END_OF_FILE || err_code() == ERR_RECORD_NOT_AVAILABLE) break;
        if (err_code() != ERR_NONE) {
            *why = df_file_path(*f.decl) + ": " + err_text();
            return false;
        }
        out->push_back({POINTER(f), buffer});
    }
    err_clear();
    return true;
}

}  // namespace

bool books_read_snapshot(Books* books, std::string* why) {
    *books = Books{};
    std::vector<std::pair<int32_t, RegRecord>> regs;
    std::vector<std::pair<int32_t, CatRecord>> cats;
    std::vector<std::pair<int32_t, BanRecord>> bans;
    std::vector<std::pair<int32_t, AccRecord>> accs;
    if (!read_all(REGISTER, REG, &regs, why) || !read_all(CATEGORY, CAT, &cats, why) ||
        !read_all(BANKS, BAN, &bans, why) || !read_all(ACCOUNTS, ACC, &accs, why))
        return false;
    for (auto& [recno, r] : regs) books->entries.push_back({recno, r});
    for (auto& [recno, c] : cats) books->lines.push_back({recno, c});
    for (auto& [recno, b] : bans) books->banks.push_back(b);
    for (auto& [recno, a] : accs) books->accounts.push_back(a);
    // Read by key, not in record order, because books_beginning_balance lets the last match win.
    SET(BEG_BANK_KEY);
    for (;;) {
        NEXT(BEG_BAL);
        if (err_code() == ERR_END_OF_FILE || err_code() == ERR_RECORD_NOT_AVAILABLE) break;
        if (err_code() != ERR_NONE) {
            *why = df_file_path(*BEG_BAL.decl) + ": " + err_text();
            return false;
        }
        books->balances.push_back({POINTER(BEG_BAL), BEG});
    }
    err_clear();
    return true;
}

// All 20 bank bytes go into the key, blanks included, so the same name padded differently gives
// another key.
EntryKey books_entry_key(Dec id, const char (&bank)[20]) { return {dec_to_text(id), std::string(bank, 20)}; }

BooksEntryLines books_entry_lines(const Books& b) {
    BooksEntryLines r;
    r.lines_of.resize(b.entries.size());
    r.shared.resize(b.entries.size());
    // Entries by number first (at most one each but for 0 and damage), then
    // told apart by bank.
    std::unordered_map<int32_t, std::vector<size_t>> by_number;
    by_number.reserve(b.entries.size());
    // Entries numbered 12, 0, 0 give 12 -> [0] and 0 -> [1, 2]; the last two become shared only if
    // their banks match too.
    for (size_t i = 0; i < b.entries.size(); i++) by_number[dec_to_long(b.entries[i].reg.ID_NO)].push_back(i);
    auto same_entry = [&](size_t x, size_t y) {
        return str_eq(fs_view(b.entries[x].reg.BANK), fs_view(b.entries[y].reg.BANK));
    };
    for (const auto& [number, entries] : by_number)
        for (size_t i = 0; i < entries.size(); i++)
            for (size_t k = 0; k < entries.size(); k++)
                if (k != i && same_entry(entries[i], entries[k])) r.shared[entries[i]] = true;
    for (size_t l = 0; l < b.lines.size(); l++) {
        const CatRecord& line = b.lines[l].cat;
        const auto it = by_number.find(dec_to_long(line.ID_NO));
        // A line whose number no entry carries is left out of every list.
        if (it == by_number.end()) continue;
        for (size_t i : it->second) {
            if (r.shared[i] || !line_of_entry(line, b.entries[i].reg.ID_NO, fs_view(b.entries[i].reg.BANK))) continue;
            r.lines_of[i].push_back(l);
            // One match is enough: a second entry matching the line would have made both shared,
            // and those are skipped.
            break;
        }
    }
    return r;
}

Dec books_beginning_balance(const Books& b, const char (&bank)[20]) {
    Dec balance = dec_make(0, 2);
    // No early exit: balances of 100.00 and then 250.00 for one bank give 250.00.
    for (const BkBalance& bal : b.balances)
        if (str_eq(fs_view(bal.beg.BANK), fs_view(bank))) balance = bal.beg.BEG_BAL;
    return balance;
}
