// Generated books: a check register over several bank accounts with its
// allocation lines, chart of accounts, payees, banks, beginning balances
// and defaults, the same every time for the same seed.
//
// The entries are dated in the order they were written, as a register is
// kept (a few days of jitter), with a mix of checks and deposits; a check
// has one or two outflow lines that add up to its amount, a deposit its one
// income line on its own account. The default bank is the first.
//
// bg_generate builds the set in memory so that a peer can load the same
// transactions; bg_write stores it as the seven data files in the engine's
// data directory (records written without keys, then every key built,
// nothing flushed to the disk on the way).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BgSpec {
    int entries = 99999;  // I.D. numbers 1 .. entries (at most 99,999)
    int banks = 3;
    uint32_t seed = 20261220;
    int first_year = 2016;
    int years = 10;
};

struct BgEntry {
    int id;
    int32_t date;
    int bank;   // index into BgBooks::banks
    int payee;  // index into BgBooks::payees
    int64_t dep_cents;
    int64_t che_cents;
    int acct;  // account of its first line
};

struct BgLine {
    int id;
    int32_t date;
    int64_t cents;
    int acct;
    bool income;
    int bank;
    int payee;
};

struct BgAccount {
    int number;
    std::string name;
};

struct BgBooks {
    std::vector<std::string> banks;
    std::vector<std::string> payees;
    std::vector<BgAccount> accounts;
    std::vector<int64_t> beginning_cents;  // per bank
    std::vector<BgEntry> entries;
    std::vector<BgLine> lines;
    int32_t period_start = 0, period_end = 0;
    std::string heading_name = "Generated Books";
    std::string period_text;
};

BgBooks bg_generate(const BgSpec& want);
// A bank as the books hold it in REG:BANK, CAT:BANK, BEG:BANK, CON:BANK
// and BANK_NAME: centred in 20 characters, as the bank selection stores it.
std::string bg_bank_field(const BgBooks& books, int bank);
// Creates the seven files (replacing any there) and fills them. 0 or the
// engine's error code, with *where saying which file and why.
int bg_write(const BgBooks& books, std::string* where);
