// Shared fixture of the list tests: the seven data files created empty in a
// temporary directory, the headless screen, and the screen as it stood when
// the scripted keys ran out (the procedures are still open then).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "datafile.h"
#include "tempdir.h"
#include "errors.h"
#include "fatal.h"
#include "fixstr.h"
#include "headless.h"
#include "keys.h"
#include "keyscript.h"
#include "lists.h"
#include "records.h"
#include "screen.h"
#include "stop.h"

inline CellBuffer g_last_screen;
inline bool g_screen_taken = false;
inline std::vector<std::string> g_stops;

inline void take_screen() {
    g_last_screen = scr_buffer();
    g_screen_taken = true;
}

inline void record_stop(const char* message) { g_stops.push_back(message ? message : "NO REASON GIVEN"); }

[[noreturn]] inline void fatal_in_test(const std::string& text, int code) {
    throw std::runtime_error("fatal stop: " + text + " code " + std::to_string(code));
}

// Characters of the screen taken at the end of input, row and col 1-based.
inline std::string screen_at(int row, int col, int n) {
    std::string s;
    for (int i = 0; i < n; i++) s.push_back((char)g_last_screen.cell[row - 1][col - 1 + i].ch);
    return s;
}
inline uint8_t attr_at(int row, int col) { return g_last_screen.cell[row - 1][col - 1].attr; }

class ListsTest : public ::testing::Test {
protected:
    std::filesystem::path dir;

    void SetUp() override {
        dir = cw_make_temp_dir("cw_lists");
        df_set_data_dir(dir.string() + "/");
        records_reset();
        rt_set_fatal_intercept(fatal_in_test);
        rt_set_stop_display(record_stop);
        scr_reset();
        hl_install();
        scr_set_input_end_handler(take_screen);
        g_screen_taken = false;
        g_stops.clear();
        for (DataFile* f : DATA_FILES) {
            CREATE(*f);
            ASSERT_EQ(err_code(), 0) << "creating " << f->decl->name << ": " << err_text();
        }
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
    void run(void (*proc)(), const std::vector<KeyCode>& keys) {
        g_screen_taken = false;
        scr_reset();
        hl_install();
        scr_set_input_end_handler(take_screen);
        hl_push_keys(keys);
        proc();
    }

    // Closes and opens a file again so that what follows reads the disk.
    static void reopen(DataFile& f) {
        CLOSE(f);
        OPEN(f);
        ASSERT_EQ(err_code(), 0) << f.decl->name << ": " << err_text();
    }
};

// Text typed as key codes, one per character.
inline std::vector<KeyCode> typed(std::string_view s) {
    std::vector<KeyCode> k;
    for (char c : s) k.push_back((KeyCode)(unsigned char)c);
    return k;
}
inline std::vector<KeyCode> operator+(std::vector<KeyCode> a, const std::vector<KeyCode>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline void add_payee(const std::string& name, const std::string& address, const std::string& csz = "") {
    CLEAR(PAYEE);
    fs_set(PAY.NAME, name);
    fs_set(PAY.ADDRESS, address);
    fs_set(PAY.CSZ, csz);
    ADD(PAYEE);
    ASSERT_EQ(err_code(), 0) << "adding payee " << name << ": " << err_text();
}

inline void add_account(const std::string& name, int number) {
    CLEAR(ACCOUNTS);
    fs_set(ACC.NAME, name);
    ACC.ACCT = dec_make(number, 0);
    ADD(ACCOUNTS);
    ASSERT_EQ(err_code(), 0) << "adding account " << name << ": " << err_text();
}

inline void add_bank(const std::string& name) {
    CLEAR(BANKS);
    fs_set(BAN.NAME, name);
    ADD(BANKS);
    ASSERT_EQ(err_code(), 0) << "adding bank " << name << ": " << err_text();
}

inline void add_balance(const std::string& bank, int64_t cents) {
    CLEAR(BEG_BAL);
    fs_set(BEG.BANK, bank);
    BEG.BEG_BAL = dec_make(cents, 2);
    ADD(BEG_BAL);
    ASSERT_EQ(err_code(), 0) << "adding balance of " << bank << ": " << err_text();
}

// Every record of a file in the order of a key, each as text made by `show`.
template <typename F>
std::vector<std::string> read_by_key(const Key& k, F show) {
    std::vector<std::string> out;
    SET(k);
    for (;;) {
        NEXT(*k.file);
        if (err_code() != 0) break;
        out.push_back(show());
    }
    return out;
}

inline std::vector<std::string> payees_on_disk() {
    return read_by_key(PAY_COMBO_KEY, [] { return fs_get(PAY.NAME) + "|" + fs_get(PAY.ADDRESS) + "|" + fs_get(PAY.CSZ); });
}
inline std::vector<std::string> accounts_on_disk() {
    return read_by_key(ACC_NAME_KEY, [] { return fs_get(ACC.NAME) + "|" + dec_to_text(ACC.ACCT); });
}
inline std::vector<std::string> banks_on_disk() {
    return read_by_key(BAN_NAME_KEY, [] { return std::string(fs_view(BAN.NAME)); });
}
inline std::vector<std::string> balances_on_disk() {
    return read_by_key(BEG_BANK_KEY, [] { return std::string(fs_view(BEG.BANK)) + "|" + dec_to_text(BEG.BEG_BAL); });
}
