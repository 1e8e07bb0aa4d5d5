// IMPORTS.DAT, prefix IMP: what statement import has done, beside the
// seven files of the books (which it leaves unchanged in layout).
//
// One record per statement line taken into the books (KIND "M" matched to
// an entry, "A" added as a new entry), keyed by the bank and the line's
// identity, so that importing the same or an overlapping statement again
// never marks or adds twice; one record per statement's closing balance
// (KIND "S"), which the reconciliation offers; and one record per bank with
// the bank's account number of its OFX statements (KIND "N").
//
// A line's record is written with STATE 0 before the register is touched
// and set to 1 when its entry is marked or added: a run cut short leaves
// STATE 0 records, which the next import finishes (imp_finish_pending).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "datafile.h"
#include "decimal.h"

struct ImpRecord {
    char BANK[20];
    char IDENT[64];  // identity of the line, "S:<date>" or "N:" for the others
    char KIND[1];    // "M", "A", "S", "N"
    uint8_t STATE;   // 0 being written, 1 done
    Dec ID_NO;       // DECIMAL(5,0): the register entry marked or added
    int32_t DATE;    // the line's date, the statement's date
    Dec AMOUNT;      // DECIMAL(9,2), signed: the line's amount, the balance
    int32_t FILED;   // the day the record was written
    char TEXT[25];   // the bank's account number (KIND "N")
};
extern ImpRecord IMP;
extern DataFile IMPORTS;
extern Key IMP_IDENT_KEY;  // BANK then IDENT, unique, letter case kept

constexpr uint8_t IMP_PENDING = 0;
constexpr uint8_t IMP_DONE = 1;

// The file is opened with the books (books.h: books_open_imports).
// Reads the record of bank and ident into IMP; false when there is none.
bool imp_store_find(std::string_view bank, std::string_view ident);
