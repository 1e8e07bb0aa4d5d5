// The books read whole into memory, each record with its number: what the
// check of the books and the export work from, as pure functions of it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "records.h"

struct BkEntry {
    int32_t recno;
    RegRecord reg;
};
struct BkLine {
    int32_t recno;
    CatRecord cat;
};
struct BkBalance {
    int32_t recno;
    BegRecord beg;
};
struct Books {
    std::vector<BkEntry> entries;  // in record order
    std::vector<BkLine> lines;     // in record order
    std::vector<BanRecord> banks;
    std::vector<AccRecord> accounts;
    std::vector<BkBalance> balances;  // in BEG:BANK_KEY order
};

// Reads the books from the open (or openable) data files. False with the
// reason when a file cannot be read through.
bool books_read_snapshot(Books* books, std::string* why);

// The key an entry and its lines share (entry.h): I.D. number and bank, as
// stored.
using EntryKey = std::pair<std::string, std::string>;
EntryKey books_entry_key(Dec id, const char (&bank)[20]);

// Each entry's lines by the entry unit's rule: lines_of[i] the indices in
// books.lines of entry i's lines, in record order. shared[i] when another
// entry carries the same number and bank: its lines are not told apart
// (lines_of[i] is then empty).
struct BooksEntryLines {
    std::vector<std::vector<size_t>> lines_of;
    std::vector<bool> shared;
};
BooksEntryLines books_entry_lines(const Books& books);

// The beginning balance of bank as the register finds it: the last record
// of the bank in BEG:BANK_KEY order, 0.00 when it has none.
Dec books_beginning_balance(const Books& books, const char (&bank)[20]);
