// The records the tests put into the books before they run a window or a
// report: one builder a record, each clearing the record buffer, filling
// the fields its description names and adding it through the engine. A failed ADD fails
// the test that asked for the record. Fixtures keep their own entry and
// line shapes and map them onto these descriptions.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "datafile.h"
#include "decimal.h"
#include "errors.h"
#include "fixstr.h"
#include "records.h"

// A register entry (REG). Strings are stored as given, blank-padded.
struct RegSpec {
    int id = 0;
    int32_t date = 0;
    std::string payee = "";
    int64_t check_cents = 0;
    int64_t deposit_cents = 0;
    std::string bank = "";
    std::string memo = "";  // REG:REFERENCE
    std::string street = "";
    std::string csz = "";
    int acct = 0;  // a deposit's income account
    uint8_t mark = 0;
};

// Adds the entry; returns its record position.
inline int32_t add_register_entry(const RegSpec& e) {
    CLEAR(REGISTER);
    REG.ID_NO = dec_make(e.id, 0);
    REG.DATE = e.date;
    fs_set(REG.PAYEE, e.payee);
    fs_set(REG.STREET, e.street);
    fs_set(REG.CSZ, e.csz);
    fs_set(REG.REFERENCE, e.memo);
    REG.CHE_AMOUNT = dec_make(e.check_cents, 2);
    REG.DEP_AMOUNT = dec_make(e.deposit_cents, 2);
    REG.ACCT = dec_make(e.acct, 0);
    REG.MARK = e.mark;
    fs_set(REG.BANK, e.bank);
    ADD(REGISTER);
    EXPECT_EQ(err_code(), 0) << "adding entry " << e.id << ": " << err_text();
    return POINTER(REGISTER);
}

// An allocation (or income) line of an entry (CAT).
struct CatSpec {
    int id = 0;
    int32_t date = 0;
    int64_t cents = 0;
    int acct = 0;
    std::string dept = "";
    std::string payee = "";
    std::string bank = "";
    std::string tax = "";
};

// Adds the line; returns its record position.
inline int32_t add_allocation_line(const CatSpec& l) {
    CLEAR(CATEGORY);
    CAT.ID_NO = dec_make(l.id, 0);
    CAT.DATE = l.date;
    CAT.CHE_AMOUNT = dec_make(l.cents, 2);
    CAT.ACCT = dec_make(l.acct, 0);
    fs_set(CAT.DEPT, l.dept);
    fs_set(CAT.PAYEE, l.payee);
    fs_set(CAT.BANK, l.bank);
    fs_set(CAT.TAX, l.tax);
    ADD(CATEGORY);
    EXPECT_EQ(err_code(), 0) << "adding line of " << l.id << ": " << err_text();
    return POINTER(CATEGORY);
}

// The defaults record (CON) the period windows start from.
struct ConSpec {
    std::string bank = "";
    std::string name = "";
    std::string period = "";
    int32_t start = 0;
    int32_t end = 0;
};

inline void add_defaults(const ConSpec& c) {
    CLEAR(CONTROL);
    fs_set(CON.BANK, c.bank);
    fs_set(CON.NAME, c.name);
    fs_set(CON.PERIOD, c.period);
    CON.START_DATE = c.start;
    CON.END_DATE = c.end;
    ADD(CONTROL);
    EXPECT_EQ(err_code(), 0) << "adding the defaults: " << err_text();
}

inline void add_account(const std::string& name, int number) {
    CLEAR(ACCOUNTS);
    fs_set(ACC.NAME, name);
    ACC.ACCT = dec_make(number, 0);
    ADD(ACCOUNTS);
    EXPECT_EQ(err_code(), 0) << "adding account " << name << ": " << err_text();
}

inline void add_payee(const std::string& name, const std::string& address, const std::string& csz = "") {
    CLEAR(PAYEE);
    fs_set(PAY.NAME, name);
    fs_set(PAY.ADDRESS, address);
    fs_set(PAY.CSZ, csz);
    ADD(PAYEE);
    EXPECT_EQ(err_code(), 0) << "adding payee " << name << ": " << err_text();
}

inline void add_bank(const std::string& name) {
    CLEAR(BANKS);
    fs_set(BAN.NAME, name);
    ADD(BANKS);
    EXPECT_EQ(err_code(), 0) << "adding bank " << name << ": " << err_text();
}

inline void add_balance(const std::string& bank, int64_t cents) {
    CLEAR(BEG_BAL);
    fs_set(BEG.BANK, bank);
    BEG.BEG_BAL = dec_make(cents, 2);
    ADD(BEG_BAL);
    EXPECT_EQ(err_code(), 0) << "adding balance of " << bank << ": " << err_text();
}
