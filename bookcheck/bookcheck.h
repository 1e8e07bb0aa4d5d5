// The check of the books themselves, above the data-file engine: that the
// register entries, their allocation lines, the banks, the chart of
// accounts and the beginning balances agree with one another. The files'
// own soundness (headers, keys) is checked before this runs.
//
// What belongs together: an allocation line is a line of the register
// entry with the same I.D. number and the same bank.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "records.h"
#include "snapshot.h"

// What a repair does about a problem; BK_REPORT_ONLY where any fix would be
// a guess.
enum BkFix {
    BK_REPORT_ONLY,
    BK_REMOVE_LINE,     // a line of no entry
    BK_STAMP_LINE,      // the line takes its entry's date and payee
    BK_SET_AMOUNT,      // the check's amount becomes the total of its lines
    BK_REMOVE_BALANCE,  // a bank's balance that no reader finds
};

struct BkProblem {
    const char* file;  // "REGISTER.DAT", ...
    int32_t recno;
    Dec id;  // the I.D. number (entries and lines)
    bool has_id;
    std::string text;
    BkFix fix = BK_REPORT_ONLY;
    int32_t entry = 0;  // BK_STAMP_LINE: the entry's record number
    Dec amount;         // BK_SET_AMOUNT
};

// Every problem of the books, in file and record order.
std::vector<BkProblem> bk_find_problems(const Books& books);
// "REGISTER.DAT record 3, I.D. 101: ..." with every byte printable.
std::string bk_problem_line(const BkProblem& p);

// Checks the books of the data directory set in the engine, printing one
// line per problem to out. With repair, first saves a copy of the data
// directory (unless this run has saved one already), then fixes what can be fixed without guessing, prints each
// change, and checks again. Returns the number of problems left.
int bk_check_books(bool repair, FILE* out);
