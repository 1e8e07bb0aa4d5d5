// Fixture of the register report tests: the list fixture's empty data files
// and headless screen, register entries, allocation lines and accounts made
// by the engine, the report file read back, and the expected bytes built row
// by row from columns.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "../lists/lists_fixture.h"
#include "dates.h"
#include "register_reports.h"

// The reports test program holds other engineers' fixtures too.
namespace regrep_test {

inline const std::string BANK_A = "First National";
inline const std::string BANK_B = "Second Savings";

inline int32_t jan(int d) { return date_from_ymd(2026, 1, d); }

struct Entry {
    int id;
    int32_t date;
    const char* payee;
    int64_t dep_cents;
    int64_t che_cents;
    int acct = 0;
    std::string bank = BANK_A;
};

inline void add_entry(const Entry& e) {
    add_register_entry({.id = e.id,
                        .date = e.date,
                        .payee = e.payee,
                        .check_cents = e.che_cents,
                        .deposit_cents = e.dep_cents,
                        .bank = e.bank,
                        .memo = "memo " + std::to_string(e.id),
                        .acct = e.acct});
}

struct Line {
    int id;
    int32_t date;
    int acct;
    int64_t cents;
    std::string bank = BANK_A;
};

inline void add_line(const Line& l) {
    add_allocation_line({.id = l.id,
                         .date = l.date,
                         .cents = l.cents,
                         .acct = l.acct,
                         .dept = l.acct > 199 ? "OUTFLOW" : "INCOME",
                         .bank = l.bank});
}

// A row of text with each piece at its 1-based column, blanks between.
inline std::string cols(std::initializer_list<std::pair<int, std::string>> pieces) {
    std::string row;
    for (const auto& [col, text] : pieces) {
        if (row.size() < (size_t)col - 1) row.resize(col - 1, ' ');
        row.replace(col - 1, text.size(), text);
    }
    return row;
}

// A row as the report file holds it: its text, one LF per line it
// advances, a CR. A block closes with one more CR after its last row.
inline std::string row(const std::string& text, int advance = 1) { return text + std::string(advance, '\n') + "\r"; }
// The CR and padding LFs before a page footer.
inline std::string padding(int lines) { return "\r" + std::string(lines, '\n'); }

inline std::string pad(const std::string& s, size_t n) {
    std::string r = s;
    r.resize(n, ' ');
    return r;
}

// Heading rows 1 to 4 of every period report; name and period as the
// defaults hold them unless given.
inline std::string heading(int title_col, const std::string& title, int name_col,
                           const std::string& name = pad("Home Accounts", 35),
                           const std::string& period = pad("January 2026", 35)) {
    return "\n\r" + row(cols({{title_col, title}})) + row(cols({{name_col, name}})) +
           row(cols({{name_col, period}}), 2);
}

class RegReportTest : public ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        fs_set(REPORT_DEVICE, "device.prn");
        fs_set(BANK_NAME, BANK_A);
        add_defaults({BANK_A, "Home Accounts", "January 2026", jan(1), jan(31)});
    }

    // Runs a report through the reminder (Enter) and "Print Report" (Esc),
    // then `more` keys; the routing menu then meets the end of the input.
    void run_report(void (*proc)(), const std::vector<KeyCode>& more = {}) {
        run(proc, std::vector<KeyCode>{ENTER_KEY, ESC_KEY} + more);
    }

    std::string report_file() const { return bytes_of(dir / "device.prn"); }

    // Whether the routing menu was offered: it is the one window still
    // waiting for a key when the script runs out.
    bool routed() const {
        return g_screen_taken && scr_screen_text(g_last_screen).find("Send report to:") != std::string::npos;
    }
};

// Where two report texts first differ, for failure messages.
inline std::string first_difference(const std::string& got, const std::string& want) {
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) i++;
    auto show = [](const std::string& s, size_t at) {
        std::string out;
        for (size_t j = at; j < s.size() && j < at + 60; j++) {
            char c = s[j];
            out += c == '\n'   ? std::string("\\n")
                   : c == '\r' ? std::string("\\r")
                   : c == '\f' ? std::string("\\f")
                               : std::string(1, c);
        }
        return out;
    };
    return "at byte " + std::to_string(i) + "\n got: " + show(got, i) + "\nwant: " + show(want, i);
}

}  // namespace regrep_test
