// Shared fixture of the check form and allocation tests: the application
// harness with the current bank set, and register entries and allocation
// lines made by the engine and read back from disk.
#pragma once

#include <string>
#include <vector>

#include "app_fixture.h"
#include "dates.h"
#include "register.h"

namespace checks_test {

// The check tests' name of the screen taken at the end of input.
inline CellBuffer& g_screen = g_last_screen;

// The check form as the register browse calls it.
inline void check_form() { UPD_CHECKS(0, REG.MARK, &REG.ID_NO); }

struct Line {
    int id;
    int64_t cents;
    int acct;
    std::string bank;
    std::string dept = "OUTFLOW";
};

struct Entry {
    int id;
    int32_t date;
    std::string payee;
    int64_t check_cents;
    int64_t deposit_cents = 0;
    std::string memo = "memo";
};

class ChecksTest : public AppTest {
protected:
    const std::string bank = "   First National   ";

    void SetUp() override {
        open_test_dir("cw_checks");
        create_data_files();
        if (HasFatalFailure()) return;
        fs_set(BANK_NAME, bank);
        FORM_FLAGS.MULTI_ADD = 0;  // as the register browse leaves it
    }

    int32_t add_entry(const Entry& e) {
        CLEAR(REGISTER);
        REG.ID_NO = dec_make(e.id, 0);
        REG.DATE = e.date;
        fs_set(REG.PAYEE, e.payee);
        fs_set(REG.REFERENCE, e.memo);
        REG.CHE_AMOUNT = dec_make(e.check_cents, 2);
        REG.DEP_AMOUNT = dec_make(e.deposit_cents, 2);
        fs_set(REG.BANK, bank);
        ADD(REGISTER);
        EXPECT_EQ(err_code(), 0) << "adding entry " << e.id << ": " << err_text();
        return POINTER(REGISTER);
    }

    void add_line(const Line& l) {
        CLEAR(CATEGORY);
        CAT.ID_NO = dec_make(l.id, 0);
        CAT.DATE = date_from_ymd(2024, 1, 2);
        CAT.CHE_AMOUNT = dec_make(l.cents, 2);
        CAT.ACCT = dec_make(l.acct, 0);
        fs_set(CAT.DEPT, l.dept);
        fs_set(CAT.BANK, l.bank.empty() ? bank : l.bank);
        ADD(CATEGORY);
        ASSERT_EQ(err_code(), 0) << "adding line of " << l.id << ": " << err_text();
    }
};

// Every register entry on disk in I.D. order: "id|date|payee|street|memo|check|bank".
inline std::vector<std::string> entries_on_disk() {
    std::vector<std::string> out;
    SET(REG_ID_NO_KEY);
    for (;;) {
        NEXT(REGISTER);
        if (err_code() != 0) break;
        out.push_back(dec_to_text(REG.ID_NO) + "|" + std::to_string(REG.DATE) + "|" + fs_get(REG.PAYEE) + "|" +
                      fs_get(REG.STREET) + "|" + fs_get(REG.REFERENCE) + "|" + dec_to_text(REG.CHE_AMOUNT) + "|" +
                      fs_get(REG.BANK));
    }
    return out;
}

// Every allocation line on disk in record order: "id|amount|acct|dept|tax|payee|bank".
inline std::vector<std::string> lines_on_disk() {
    std::vector<std::string> out;
    SET(CATEGORY);
    for (;;) {
        NEXT(CATEGORY);
        if (err_code() != 0) break;
        out.push_back(dec_to_text(CAT.ID_NO) + "|" + dec_to_text(CAT.CHE_AMOUNT) + "|" + dec_to_text(CAT.ACCT) + "|" +
                      fs_get(CAT.DEPT) + "|" + fs_get(CAT.TAX) + "|" + fs_get(CAT.PAYEE) + "|" + fs_get(CAT.BANK));
    }
    return out;
}

}  // namespace checks_test
