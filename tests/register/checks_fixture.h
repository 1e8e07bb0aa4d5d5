// Shared fixture of the check form and allocation tests: the seven data
// files created empty in a temporary directory, the headless screen, and
// the screen as it stood when the scripted keys ran out.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "dates.h"
#include "datafile.h"
#include "errors.h"
#include "fatal.h"
#include "fixstr.h"
#include "headless.h"
#include "keys.h"
#include "records.h"
#include "register.h"
#include "screen.h"
#include "stop.h"
#include "tempdir.h"

namespace checks_test {

using Keys = std::vector<KeyCode>;

inline CellBuffer g_screen;
inline bool g_screen_taken = false;
inline std::vector<std::string> g_stops;

inline void take_screen() {
    g_screen = scr_buffer();
    g_screen_taken = true;
}
inline void record_stop(const char* message) { g_stops.push_back(message ? message : "NO REASON GIVEN"); }
[[noreturn]] inline void fatal_in_test(const std::string& text, int code) {
    throw std::runtime_error("fatal stop: " + text + " code " + std::to_string(code));
}

// Characters of the screen taken at the end of input, row and col 1-based.
inline std::string screen_at(int row, int col, int n) {
    std::string s;
    for (int i = 0; i < n; i++) s.push_back((char)g_screen.cell[row - 1][col - 1 + i].ch);
    return s;
}
inline std::string screen_text() { return scr_screen_text(g_screen); }
inline bool on_screen(const std::string& text) { return screen_text().find(text) != std::string::npos; }

inline Keys typed(std::string_view s) {
    Keys k;
    for (char c : s) k.push_back((KeyCode)(unsigned char)c);
    return k;
}
inline Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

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

class ChecksTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    const std::string bank = "   First National   ";

    void SetUp() override {
        dir = cw_make_temp_dir("cw_checks");
        df_set_data_dir(dir.string() + "/");
        records_reset();
        rt_set_fatal_intercept(fatal_in_test);
        rt_set_stop_display(record_stop);
        g_stops.clear();
        for (DataFile* f : DATA_FILES) {
            CREATE(*f);
            ASSERT_EQ(err_code(), 0) << "creating " << f->decl->name << ": " << err_text();
        }
        fs_set(BANK_NAME, bank);
        FORM_FLAGS.MULTI_ADD = 0;  // as the register browse leaves it
    }

    void TearDown() override {
        EXPECT_TRUE(g_stops.empty()) << "program stop: " << (g_stops.empty() ? "" : g_stops[0]);
        for (DataFile* f : DATA_FILES)
            if (f->st) CLOSE(*f);
        scr_reset();
        std::filesystem::remove_all(dir);
    }

    // Runs a procedure on a script of keys; the screen is taken when the
    // keys run out (if the procedure still waits then).
    void run(void (*proc)(), const Keys& keys) {
        g_screen_taken = false;
        scr_reset();
        hl_install();
        scr_set_input_end_handler(take_screen);
        hl_push_keys(keys);
        proc();
    }

    static void reopen(DataFile& f) {
        CLOSE(f);
        OPEN(f);
        ASSERT_EQ(err_code(), 0) << f.decl->name << ": " << err_text();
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

    static void add_account(const std::string& name, int number) {
        CLEAR(ACCOUNTS);
        fs_set(ACC.NAME, name);
        ACC.ACCT = dec_make(number, 0);
        ADD(ACCOUNTS);
        ASSERT_EQ(err_code(), 0) << "adding account " << name << ": " << err_text();
    }

    static void add_payee(const std::string& name, const std::string& address, const std::string& csz) {
        CLEAR(PAYEE);
        fs_set(PAY.NAME, name);
        fs_set(PAY.ADDRESS, address);
        fs_set(PAY.CSZ, csz);
        ADD(PAYEE);
        ASSERT_EQ(err_code(), 0) << "adding payee " << name << ": " << err_text();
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
