// An entry of the register with its allocation lines: the one place that
// says which lines are an entry's, and the one place that writes them.
//
// A line belongs to the entry whose I.D. number and bank it carries
// (CAT:ID_NO and CAT:BANK against REG:ID_NO and REG:BANK, the bank as
// stored). The number is unique in the register, except 0, which the key
// leaves out: two entries numbered 0 in one bank share their lines, and
// which line is whose is not guessed (entry_shared says so).
//
// Every line written here is stamped with its entry's number, date, payee
// and bank, so that the reports that read the lines alone agree with the
// register.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "records.h"

struct EntryLine {
    int32_t recno;  // 0 for a line not written yet
    CatRecord line;
};

// Whether the line is one of the entry's by the rule above.
bool line_of_entry(const CatRecord& line, Dec id, std::string_view bank);
// The lines of the entry numbered id in bank, in CAT:ID_NO_KEY order
// (record order for 0, which the key leaves out). Found first and returned,
// so that no caller depends on a key sequence surviving writes under it.
// Leaves the CAT buffer on the last line read and no error behind.
std::vector<EntryLine> entry_lines(Dec id, std::string_view bank);
// Whether an entry of the register other than record `recno` carries the
// same number and bank: then the lines cannot be told apart. The REG buffer
// and the current record are as they were.
bool entry_shared(Dec id, std::string_view bank, int32_t recno);
// The record of such another entry, 0 when there is none; the same
// promises about the REG buffer.
int32_t entry_sharer(Dec id, std::string_view bank, int32_t recno);

// The line made one of entry's: its number, date, payee and bank.
void entry_stamp(CatRecord& line, const RegRecord& entry);
// Writes one line of entry, stamped: added when l.recno is 0 (or its record
// is gone), rewritten when it differs from what is stored. l takes the
// record number and the line as written. 0, or the code of the failed write
// (left as the last error).
int entry_put_line(EntryLine& l, const RegRecord& entry);
// Deletes the line stored at recno; a line already gone is no error. 0, or
// the code of the failed delete.
int entry_remove_line(int32_t recno);
// Deletes the entry's lines (only those of department dept, when given). A
// line that cannot be deleted is released and the rest are still deleted;
// no error is left behind.
void entry_remove_lines(Dec id, std::string_view bank, const char* dept = nullptr);

// The entry in the REG buffer added with its lines, stamped, as one change.
// 0, or the code of the failed write (nothing of the entry is left then).
int entry_add(const std::vector<CatRecord>& lines);
// The current register record deleted with its lines, as one change; the
// lines stay when another entry carries the same number and bank (they may
// be its). 0, or the code of the failed delete of the entry.
int entry_delete();
