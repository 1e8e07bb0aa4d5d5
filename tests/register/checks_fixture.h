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
        return add_register_entry({.id = e.id,
                                   .date = e.date,
                                   .payee = e.payee,
                                   .check_cents = e.check_cents,
                                   .deposit_cents = e.deposit_cents,
                                   .bank = bank,
                                   .memo = e.memo});
    }

    void add_line(const Line& l) {
        add_allocation_line({.id = l.id,
                             .date = date_from_ymd(2024, 1, 2),
                             .cents = l.cents,
                             .acct = l.acct,
                             .dept = l.dept,
                             .bank = l.bank.empty() ? bank : l.bank});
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
