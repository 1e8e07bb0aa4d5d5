// The plan of an import as a pure function of the books: a snapshot of
// them and what earlier imports of the bank left in IMPORTS.DAT, read once
// before the statement's lines are decided.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "import.h"
#include "snapshot.h"

// What IMPORTS.DAT says of one bank.
struct ImpKnown {
    std::map<std::string, int32_t> taken;  // identity of a line taken before -> the I.D. number it marked or added
    // Entries an import marked or added -> the kind of the identity that
    // took them: 'F' the bank's own, 'H' a hash of a file without one.
    std::map<int32_t, char> entries;
    int32_t reserved_id = 0;   // the highest I.D. number an import added (or a run cut short reserved)
    bool has_account = false;  // the account number of the bank's OFX statements
    std::string account;
};

// The records of bank (as the books spell it) in the open IMPORTS.DAT;
// nothing when it is not open.
ImpKnown imp_known_read(const std::string& bank);

// Decides every line of st against books and known, as imp_make_plan does.
bool imp_plan_books(const Books& books, const ImpKnown& known, const ImpStatement& st, const ImpOptions& opt,
                    ImpPlan* plan, std::string* err);

// "1,250.00": an amount of the books as a message shows it.
std::string imp_money_text(int64_t cents);
