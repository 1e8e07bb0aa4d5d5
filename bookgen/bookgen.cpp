/*
 * Builds a reproducible set of check-register books in memory and stores it through the data file
 * engine. bg_generate takes its random values from one seeded generator, first for the banks'
 * opening balances and then entry by entry, so the order of the draws is part of the result.
 * bg_write fills the small lists first, then the register, then the allocation lines, which it
 * checks against their entries. It works through the engine's shared record buffers and error
 * state, and stops at the first record that fails.
 */
#include "bookgen.h"

#include <random>

#include "chart.h"
#include "books.h"
#include "datafile.h"
#include "entry.h"
#include "dates.h"
#include "decimal.h"
#include "errors.h"
#include "fixstr.h"
#include "records.h"

namespace {

constexpr int INCOME_ACCOUNTS = 10;   // 100 .. 109
constexpr int OUTFLOW_ACCOUNTS = 40;  // 200 .. 239
constexpr int PAYEES = 500;
const char* const BANK_NAMES[] = {"FIRST NATIONAL", "SECOND SAVINGS", "THIRD CREDIT UNION", "FOURTH TRUST",
                                  "FIFTH FEDERAL"};

// Draws in [lo, hi].
int64_t draw(std::mt19937& rng, int64_t lo, int64_t hi) { return lo + (int64_t)(rng() % (uint64_t)(hi - lo + 1)); }

void make_lists(BgBooks& b, const BgSpec& want, std::mt19937& rng) {
    // At least one bank must exist: bg_generate takes a remainder by the bank count, and bg_write
    // uses bank 0 as the default. Five is the length of BANK_NAMES.
    int nb = want.banks < 1 ? 1 : want.banks > 5 ? 5 : want.banks;
    for (int i = 0; i < nb; i++) {
        b.banks.push_back(BANK_NAMES[i]);
        b.beginning_cents.push_back(draw(rng, 100000, 2500000));
    }
    // 7919 shares no factor with 9000, so the 500 numbers are all different and look shuffled:
    // 1000, 8919, 7838 and so on.
    for (int i = 0; i < PAYEES; i++) b.payees.push_back("Payee " + std::to_string(1000 + i * 7919 % 9000));
    for (int i = 0; i < INCOME_ACCOUNTS; i++) b.accounts.push_back({100 + i, "Income source " + std::to_string(i + 1)});
    for (int i = 0; i < OUTFLOW_ACCOUNTS; i++) b.accounts.push_back({200 + i, "Expense " + std::to_string(i + 1)});
}

}  // namespace

std::string bg_bank_field(const BgBooks& b, int bank) { return str_center(b.banks[(size_t)bank], 20); }

BgBooks bg_generate(const BgSpec& want) {
    BgBooks b;
    // The standard fixes the output of mt19937 but not that of its distributions, hence the plain
    // remainders. Adding, removing or moving a draw changes everything generated after it.
    std::mt19937 rng(want.seed);
    make_lists(b, want, rng);
    int n = want.entries < 0 ? 0 : want.entries > 99999 ? 99999 : want.entries;
    b.period_start = date_from_ymd(want.first_year, 1, 1);
    b.period_end = date_from_ymd(want.first_year + want.years - 1, 12, 31);
    b.period_text = std::to_string(want.first_year) + " - " + std::to_string(want.first_year + want.years - 1);
    // Three days are held back for the jitter: i * span / n stays below span, so even with 3 added
    // no date passes period_end.
    int64_t span = b.period_end - b.period_start - 3;
    b.entries.reserve((size_t)n);
    // About 1.39 lines come out per entry (0.15 for deposits, 0.85 * 1.46 for checks), so this
    // normally avoids regrowth.
    b.lines.reserve((size_t)n * 3 / 2);
    for (int i = 0; i < n; i++) {
        BgEntry e;
        e.id = i + 1;
        e.date = (int32_t)(b.period_start + (int64_t)i * span / (n ? n : 1) + draw(rng, 0, 3));
        e.bank = (int)(rng() % b.banks.size());
        e.payee = (int)(rng() % PAYEES);
        bool deposit = rng() % 100 < 15;
        int64_t cents = deposit ? draw(rng, 10000, 500000) : draw(rng, 500, 200000);
        e.dep_cents = deposit ? cents : 0;
        e.che_cents = deposit ? 0 : cents;
        int n_lines = rng() % 100 < 54 ? 1 : 2;
        int64_t left = cents;
        e.acct = 0;
        for (int l = 0; l < n_lines; l++) {
            BgLine line;
            line.id = e.id;
            line.date = e.date;
            line.income = deposit;
            line.acct = deposit ? 100 + (int)(rng() % INCOME_ACCOUNTS) : 200 + (int)(rng() % OUTFLOW_ACCOUNTS);
            // The last line takes whatever is left, so an odd cent is never lost: 1001 splits into
            // 500 and 501.
            line.cents = l + 1 == n_lines ? left : left / 2;
            left -= line.cents;
            line.bank = e.bank;
            line.payee = e.payee;
            if (l == 0) e.acct = line.acct;
            // A deposit has its one income line, as the deposit form writes
            // it; the draws stay the same so the rest of the set does too.
            if (deposit && l > 0)
                b.lines.back().cents += line.cents;
            else
                b.lines.push_back(line);
        }
        b.entries.push_back(e);
    }
    return b;
}

namespace {

std::string* g_where = nullptr;

// Returns the engine's pending error code, or 0, and puts the file name and error text in the
// caller's string if one was given.
int failed(const char* what) {
    if (err_code() == 0) return 0;
    if (g_where) *g_where = std::string(what) + ": " + err_text();
    return err_code();
}

// The register record of a generated entry.
RegRecord entry_record(const BgBooks& b, const BgEntry& e) {
    // Fills the shared REG buffer and returns its contents by value, so each call overwrites
    // whatever REG held.
    CLEAR(REGISTER);
    REG.ID_NO = dec_make(e.id, 0);
    REG.DATE = e.date;
    fs_set(REG.PAYEE, b.payees[(size_t)e.payee]);
    fs_set(REG.STREET, "12 Main Street");
    fs_set(REG.CSZ, "Springfield");
    fs_set(REG.REFERENCE, "Invoice " + std::to_string(e.id));
    REG.CHE_AMOUNT = dec_make(e.che_cents, 2);
    REG.DEP_AMOUNT = dec_make(e.dep_cents, 2);
    REG.ACCT = dec_make(e.acct, 0);
    fs_set(REG.BANK, bg_bank_field(b, e.bank));
    return REG;
}

}  // namespace

int bg_write(const BgBooks& b, std::string* where) {
    g_where = where;
    // Generated books are made again when lost: no flush after each record.
    struct SyncBack {
        // Read when sync_back is constructed, so it must be declared before syncing is switched
        // off; the destructor then restores the mode on every return path.
        DfSync mode = df_sync();
        ~SyncBack() { df_set_sync(mode); }
    } sync_back;
    df_set_sync(DF_SYNC_OFF);
    if (int c = books_create_empty(g_where); c) return c;
    for (size_t i = 0; i < b.banks.size(); i++) {
        CLEAR(BANKS);
        fs_set(BAN.NAME, b.banks[i]);
        ADD(BANKS);
        if (int c = failed("BANKS"); c) return c;
        CLEAR(BEG_BAL);
        fs_set(BEG.BANK, bg_bank_field(b, (int)i));
        BEG.BEG_BAL = dec_make(b.beginning_cents[i], 2);
        ADD(BEG_BAL);
        if (int c = failed("BEG_BAL"); c) return c;
    }
    for (const std::string& p : b.payees) {
        CLEAR(PAYEE);
        fs_set(PAY.NAME, p);
        fs_set(PAY.ADDRESS, "12 Main Street");
        fs_set(PAY.CSZ, "Springfield");
        ADD(PAYEE);
        if (int c = failed("PAYEE"); c) return c;
    }
    for (const BgAccount& a : b.accounts) {
        CLEAR(ACCOUNTS);
        fs_set(ACC.NAME, a.name);
        ACC.ACCT = dec_make(a.number, 0);
        ADD(ACCOUNTS);
        if (int c = failed("ACCOUNTS"); c) return c;
    }
    CLEAR(CONTROL);
    fs_set(CON.BANK, bg_bank_field(b, 0));
    fs_set(CON.NAME, b.heading_name);
    fs_set(CON.PERIOD, b.period_text);
    CON.START_DATE = b.period_start;
    CON.END_DATE = b.period_end;
    ADD(CONTROL);
    if (int c = failed("CONTROL"); c) return c;

    if (int c = books_load_records_only(REGISTER); c) return c;
    for (const BgEntry& e : b.entries) {
        REG = entry_record(b, e);
        ADD(REGISTER);
        if (int c = failed("REGISTER"); c) return c;
    }
    books_load_keys(REGISTER);
    if (int c = books_load_records_only(CATEGORY); c) return c;
    // Entry i + 1 is the i-th; a line takes its number, date, payee and bank
    // from its entry, as the register's forms write them.
    for (const BgLine& l : b.lines) {
        // The range test has to come first, as it guards the indexing: a line with id 7 must find
        // id 7 in entries[6].
        if (l.id < 1 || (size_t)l.id > b.entries.size() || b.entries[(size_t)l.id - 1].id != l.id) {
            if (g_where) *g_where = "CATEGORY: a line of no entry";
            return ERR_RECORD_NOT_FOUND;
        }
        const RegRecord entry = entry_record(b, b.entries[(size_t)l.id - 1]);
        CLEAR(CATEGORY);
        EntryLine line{0, CAT};
        line.line.CHE_AMOUNT = dec_make(l.cents, 2);
        line.line.ACCT = dec_make(l.acct, 0);
        fs_set(line.line.DEPT, l.income ? DEPT_INCOME : DEPT_OUTFLOW);
        // The flag depends on the account number alone and uses no draw: 102 and 201 give Y, 100
        // gives N.
        fs_set(line.line.TAX, l.acct % 3 == 0 ? "Y" : "N");
        entry_put_line(line, entry);
        if (int c = failed("CATEGORY"); c) return c;
    }
    books_load_keys(CATEGORY);
    // With false no clean-close record is made.
    books_close(false);
    err_clear();
    return 0;
}
