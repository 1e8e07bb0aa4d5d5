// Shared fixture of the check printing, payee history and tax tests: the
// seven data files created empty in a temporary directory, the headless
// screen, and the printer and report files read back as bytes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "checks.h"
#include "dates.h"
#include "datafile.h"
#include "errors.h"
#include "fatal.h"
#include "fixstr.h"
#include "headless.h"
#include "keys.h"
#include "records.h"
#include "screen.h"
#include "stop.h"
#include "tempdir.h"

namespace rep_checks_fixture {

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

inline std::string screen_text() { return scr_screen_text(g_screen); }

inline Keys typed(std::string_view s) {
    Keys k;
    for (char c : s) k.push_back((KeyCode)(unsigned char)c);
    return k;
}
inline Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Bytes shown with their control characters spelled out, for failure
// messages that can be read.
inline std::string visible(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\n')
            out += "<LF>\n";
        else if (c == '\r')
            out += "<CR>";
        else if (c == '\f')
            out += "<FF>";
        else
            out.push_back(c);
    }
    return out;
}

struct Entry {
    int id;
    int32_t date;
    std::string payee;
    int64_t check_cents;
    int64_t deposit_cents = 0;
    std::string bank = "";  // blank: the current bank
    std::string street = "";
    std::string csz = "";
    std::string memo = "";
};

struct Line {
    int id;
    int32_t date;
    int acct;
    int64_t cents;
    std::string payee;
    const char* tax = "T";
    std::string bank = "";
};

class ReportsTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    const std::string bank = "First National";

    void SetUp() override {
        dir = cw_make_temp_dir("cw_rep_checks");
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
        fs_set(REPORT_DEVICE, "device.prn");  // as start-up sets it
    }

    void TearDown() override {
        EXPECT_TRUE(g_stops.empty()) << "program stop: " << (g_stops.empty() ? "" : g_stops[0]);
        for (DataFile* f : DATA_FILES)
            if (f->st) CLOSE(*f);
        scr_reset();
        std::filesystem::remove_all(dir);
    }

    void run(void (*proc)(), const Keys& keys) {
        g_screen_taken = false;
        scr_reset();
        hl_install();
        scr_set_input_end_handler(take_screen);
        hl_push_keys(keys);
        proc();
    }

    std::string file_bytes(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string printed() const { return file_bytes("PRINTER.TXT"); }
    std::string report_file() const { return file_bytes("device.prn"); }

    void add_entry(const Entry& e) {
        CLEAR(REGISTER);
        REG.ID_NO = dec_make(e.id, 0);
        REG.DATE = e.date;
        fs_set(REG.PAYEE, e.payee);
        fs_set(REG.STREET, e.street);
        fs_set(REG.CSZ, e.csz);
        fs_set(REG.REFERENCE, e.memo);
        REG.CHE_AMOUNT = dec_make(e.check_cents, 2);
        REG.DEP_AMOUNT = dec_make(e.deposit_cents, 2);
        fs_set(REG.BANK, e.bank.empty() ? bank : e.bank);
        ADD(REGISTER);
        ASSERT_EQ(err_code(), 0) << "adding entry " << e.id << ": " << err_text();
    }

    void add_line(const Line& l) {
        CLEAR(CATEGORY);
        CAT.ID_NO = dec_make(l.id, 0);
        CAT.DATE = l.date;
        CAT.ACCT = dec_make(l.acct, 0);
        CAT.CHE_AMOUNT = dec_make(l.cents, 2);
        fs_set(CAT.DEPT, "OUTFLOW");
        fs_set(CAT.PAYEE, l.payee);
        fs_set(CAT.BANK, l.bank.empty() ? bank : l.bank);
        fs_set(CAT.TAX, l.tax);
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

    // The defaults record that the period window starts from.
    static void set_defaults(const std::string& name, const std::string& period, int32_t start, int32_t end) {
        CLEAR(CONTROL);
        fs_set(CON.NAME, name);
        fs_set(CON.PERIOD, period);
        CON.START_DATE = start;
        CON.END_DATE = end;
        ADD(CONTROL);
        ASSERT_EQ(err_code(), 0) << "adding defaults: " << err_text();
    }
};

// A text placed at 1-based columns of a row, the row padded to its last
// column: the way the layouts are written down.
struct Place {
    int col;
    std::string text;
};
inline std::string row_of(std::initializer_list<Place> places) {
    std::string row;
    for (const Place& p : places) {
        const size_t end = (size_t)p.col - 1 + p.text.size();
        if (row.size() < end) row.resize(end, ' ');
        row.replace((size_t)p.col - 1, p.text.size(), p.text);
    }
    return row;
}
inline std::string pad(const std::string& s, size_t n) {
    std::string r = s;
    r.resize(n, ' ');
    return r;
}

}  // namespace rep_checks_fixture
