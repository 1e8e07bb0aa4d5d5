// Fixture of the cash flow statement tests: the application harness, the
// printer file in the test directory, and a composer of the printed bytes
// the statements are expected to send.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app_fixture.h"
#include "cashflow.h"
#include "dates.h"
#include "printer.h"

namespace cash_test {

// The statements are run to their end: no screen is taken when the keys run out.
inline void ignore_input_end() {}

struct Line {
    const char* dept;
    int acct;
    int32_t date;
    int64_t cents;
    const char* bank;
};

class CashTest : public AppTest {
protected:
    std::filesystem::path printer;

    void SetUp() override {
        open_test_dir("cw_cash");
        printer = dir / "printer.out";
        plat_printer_set_path(printer.string());
        start_screen(ignore_input_end);
        create_data_files();
        if (HasFatalFailure()) return;
        fs_set(BANK_NAME, "FIRST");
    }

    void TearDown() override {
        plat_printer_set_path("");
        AppTest::TearDown();
    }

    // The defaults the period window starts from.
    static void set_defaults(const std::string& name, const std::string& period, int32_t start, int32_t end) {
        add_defaults({"FIRST", name, period, start, end});
    }

    static void add_lines(const std::vector<Line>& lines) {
        int id = 1;
        for (const Line& l : lines)
            add_allocation_line(
                {.id = id++, .date = l.date, .cents = l.cents, .acct = l.acct, .dept = l.dept, .bank = l.bank});
    }

    // Runs a statement: Enter past the printer reminder, Esc out of the
    // period window (which keeps the defaults), then `after` while printing.
    // It stands in for AppTest::run: no screen is taken at the end of input.
    void run(void (*proc)(), const std::vector<KeyCode>& after = {}) {
        start_screen(ignore_input_end);
        hl_push_key(ENTER_KEY);
        hl_push_key(ESC_KEY);
        hl_push_keys(after);
        proc();
    }

    std::string printed() const { return bytes_of(printer); }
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
inline std::string lpad(const std::string& s, size_t n) {
    return std::string(n > s.size() ? n - s.size() : 0, ' ') + s;
}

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
           row({{17, "EXCESS (DEFICIT) OF INCOME OVER OUTFLOW  $"},
                {59, lpad(total, 11)},
                {70, lpad(percent, 8)},
                {78, "%"}}) +
           row({{60, "========== ======"}}) + "\r";
}
inline std::string footer(int body_lines) {
    return "\r" + std::string((size_t)(PAGE_LENGTH - body_lines), '\n') +
           row({{1, "Note - Totals may not add due to rounding."}}) + "\r";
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
            } else
                cur.push_back(c);
            at++;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

}  // namespace cash_test
