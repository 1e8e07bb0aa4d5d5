// The journal: transactions taken from the books, then written in the
// syntax of one tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decimal.h"

enum ExSyntax { EX_LEDGER, EX_BEANCOUNT };

// Where a posting goes, before it is named for a tool.
enum ExKind { EX_BANK, EX_INCOME, EX_EXPENSE, EX_OPENING, EX_UNALLOCATED_INCOME, EX_UNALLOCATED_EXPENSE };
struct ExAccount {
    ExKind kind;
    int number = 0;    // chart account number (income, expense)
    std::string name;  // UTF-8: the chart's or the bank's name
    bool operator<(const ExAccount& o) const {
        return kind != o.kind ? kind < o.kind : number != o.number ? number < o.number : name < o.name;
    }
};

struct ExPosting {
    ExAccount account;
    Dec amount;  // 2 places; debit positive
};

struct ExTransaction {
    int32_t date = 0;
    bool cleared = false;
    std::string code;   // the I.D. number; "" for the opening entry
    std::string payee;  // UTF-8
    std::string memo;   // UTF-8
    std::vector<ExPosting> postings;
};

struct Books;
// What the transactions leave out, to be said.
struct ExLeftOut {
    int undated = 0;  // entries without a date: on the opening date
    int shared = 0;   // entries sharing their number and bank: their lines left out
};
// The transactions of the books: the entries of `bank` (every bank when
// empty) and their opening balances, dated the first entry's date (today
// when there is none). Entries without a date go on that date too, so that
// every bank's balance is the program's; an entry whose
// number and bank another entry shares has its lines left out (which line
// is whose is not guessed): its amount goes to its own account or to
// Unallocated.
std::vector<ExTransaction> ex_transactions(const Books& books, const std::string& bank, int32_t today,
                                           ExLeftOut* left_out);
std::string ex_write(ExSyntax syntax, const std::vector<ExTransaction>& txns);
