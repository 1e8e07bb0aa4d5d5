// Fixture of the cash flow statement tests: the seven data files created
// empty in a temporary directory, the headless screen, the printer file in
// the same directory, and a composer of the printed bytes the statements
// are expected to send.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cashflow.h"
#include "datafile.h"
#include "dates.h"
#include "errors.h"
#include "fatal.h"
#include "fixstr.h"
#include "headless.h"
#include "keys.h"
#include "printer.h"
#include "records.h"
#include "screen.h"
#include "stop.h"
#include "tempdir.h"

namespace cash_test {

inline std::vector<std::string> g_stops;

inline void record_stop(const char* message) { g_stops.push_back(message ? message : "NO REASON GIVEN"); }

[[noreturn]] inline void fatal_in_test(const std::string& text, int code) {
    throw std::runtime_error("fatal stop: " + text + " code " + std::to_string(code));
}

inline void ignore_input_end() {}

struct Line {
    const char* dept;
    int acct;
    int32_t date;
    int64_t cents;
    const char* bank;
};

class CashTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::filesystem::path printer;

    void SetUp() override {
        dir = cw_make_temp_dir("cw_cash");
        printer = dir / "printer.out";
        df_set_data_dir(dir.string() + "/");
        plat_printer_set_path(printer.string());
        records_reset();
        rt_set_fatal_intercept(fatal_in_test);
        rt_set_stop_display(record_stop);
        g_stops.clear();
        scr_reset();
        hl_install();
        scr_set_input_end_handler(ignore_input_end);
        for (DataFile* f : DATA_FILES) {
            CREATE(*f);
            ASSERT_EQ(err_code(), 0) << "creating " << f->decl->name << ": " << err_text();
        }
        fs_set(BANK_NAME, "FIRST");
    }

    void TearDown() override {
        EXPECT_TRUE(g_stops.empty()) << "program stop: " << (g_stops.empty() ? "" : g_stops[0]);
        for (DataFile* f : DATA_FILES)
            if (f->st) CLOSE(*f);
        plat_printer_set_path("");
        scr_reset();
        std::filesystem::remove_all(dir);
    }

    // The defaults the period window starts from.
    static void set_defaults(const std::string& name, const std::string& period, int32_t start, int32_t end) {
        CLEAR(CONTROL);
        fs_set(CON.BANK, "FIRST");
        fs_set(CON.NAME, name);
        fs_set(CON.PERIOD, period);
        CON.START_DATE = start;
        CON.END_DATE = end;
        ADD(CONTROL);
        ASSERT_EQ(err_code(), 0) << "adding the defaults: " << err_text();
    }

    static void add_account(const std::string& name, int number) {
        CLEAR(ACCOUNTS);
        fs_set(ACC.NAME, name);
        ACC.ACCT = dec_make(number, 0);
        ADD(ACCOUNTS);
        ASSERT_EQ(err_code(), 0) << "adding account " << name << ": " << err_text();
    }

    static void add_lines(const std::vector<Line>& lines) {
        int id = 1;
        for (const Line& l : lines) {
            CLEAR(CATEGORY);
            CAT.ID_NO = dec_make(id++, 0);
            CAT.DATE = l.date;
            CAT.CHE_AMOUNT = dec_make(l.cents, 2);
            CAT.ACCT = dec_make(l.acct, 0);
            fs_set(CAT.DEPT, l.dept);
            fs_set(CAT.BANK, l.bank);
            ADD(CATEGORY);
            ASSERT_EQ(err_code(), 0) << "adding line of account " << l.acct << ": " << err_text();
        }
    }

    // Runs a statement: Enter past the printer reminder, Esc out of the
    // period window (which keeps the defaults), then `after` while printing.
    void run(void (*proc)(), const std::vector<KeyCode>& after = {}) {
        scr_reset();
        hl_install();
        scr_set_input_end_handler(ignore_input_end);
        hl_push_key(ENTER_KEY);
        hl_push_key(ESC_KEY);
        hl_push_keys(after);
        proc();
    }

    std::string printed() const {
        std::ifstream in(printer, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// ---- the printed bytes, composed from the layout's columns

// One row: texts at 1-based columns, blanks between, then `advance` LFs and
// a CR.
inline std::string row(const std::vector<std::pair<int, std::string>>& texts, int advance = 1) {
    std::string r;
    for (const auto& [col, text] : texts) {
        if (r.size() < (size_t)col - 1) r.append((size_t)col - 1 - r.size(), ' ');
        r.replace((size_t)col - 1, text.size(), text);
    }
    return r + std::string((size_t)advance, '\n') + "\r";
}
inline std::string pad(const std::string& s, size_t n) { return s + std::string(n > s.size() ? n - s.size() : 0, ' '); }
inline std::string lpad(const std::string& s, size_t n) { return std::string(n > s.size() ? n - s.size() : 0, ' ') + s; }

constexpr int PAGE_LENGTH = 51;

inline std::string pre_step() { return "\r"; }

// bank "" = the consolidated header.
inline std::string header(const std::string& name, const std::string& period, const std::string& bank) {
    std::string h = "\n\r" + row({{32, "CASH FLOW STATEMENT"}}) + row({{24, pad(name, 35)}});
    if (bank.empty())
        h += row({{24, pad(period, 35)}}, 2) + row({{1, "CONSOLIDATED"}});
    else
        h += row({{24, pad(period, 35)}}) + row({{1, pad(bank, 20)}}, 2);
    return h + row({{62, "AMOUNT   PERCENT"}}) + "\r";
}
inline std::string section(const std::string& dept) { return row({{1, pad(dept, 10)}}) + "\r"; }
inline std::string account(const std::string& acct, const std::string& name) {
    return row({{9, lpad(acct, 3)}, {15, pad(name, 25)}}, 0) + "\r";
}
inline std::string markers(int n) { return std::string((size_t)n, '\r'); }
inline std::string amount(const std::string& total, const std::string& percent) {
    return row({{60, lpad(total, 9)}, {71, lpad(percent, 6)}}) + "\r";
}
inline std::string section_total(const std::string& total, const std::string& percent) {
    return row({{60, "---------  ------"}}) + row({{60, lpad(total, 9)}, {71, lpad(percent, 6)}}) + "\r";
}
inline std::string excess(const std::string& total, const std::string& percent) {
    return row({{60, "---------- ------"}}) +
           row({{17, "EXCESS (DEFICIT) OF INCOME OVER OUTFLOW  $"}, {59, lpad(total, 11)}, {70, lpad(percent, 8)}, {78, "%"}}) +
           row({{60, "========== ======"}}) + "\r";
}
inline std::string footer(int body_lines) {
    return "\r" + std::string((size_t)(PAGE_LENGTH - body_lines), '\n') + row({{1, "Note - Totals may not add due to rounding."}}) +
           "\r";
}

// The statement as paper shows it: CR returns to the start of the line and
// later characters are struck over earlier ones; LF ends the line.
inline std::vector<std::string> paper_lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string cur;
    size_t at = 0;
    for (char c : bytes) {
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
            at = 0;
        } else if (c == '\r') {
            at = 0;
        } else {
            if (at < cur.size()) {
                if (c != ' ') cur[at] = c;  // a blank strikes nothing over what is there
            }
            else
                cur.push_back(c);
            at++;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

}  // namespace cash_test
