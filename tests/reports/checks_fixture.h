// Shared fixture of the check printing, payee history and tax tests: the
// application harness with the current bank and report device set, the
// printer and report files read back as bytes, and the layouts' rows.
#pragma once

#include <string>
#include <vector>

#include "app_fixture.h"
#include "checks.h"
#include "dates.h"

namespace rep_checks_fixture {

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

class ReportsTest : public AppTest {
protected:
    const std::string bank = "First National";

    void SetUp() override {
        open_test_dir("cw_rep_checks");
        create_data_files();
        if (HasFatalFailure()) return;
        fs_set(BANK_NAME, bank);
        fs_set(REPORT_DEVICE, "device.prn");  // as start-up sets it
    }

    std::string file_bytes(const std::string& name) const { return bytes_of(dir / name); }
    std::string printed() const { return file_bytes("PRINTER.TXT"); }
    std::string report_file() const { return file_bytes("device.prn"); }

    void add_entry(const Entry& e) {
        add_register_entry({.id = e.id,
                            .date = e.date,
                            .payee = e.payee,
                            .check_cents = e.check_cents,
                            .deposit_cents = e.deposit_cents,
                            .bank = e.bank.empty() ? bank : e.bank,
                            .memo = e.memo,
                            .street = e.street,
                            .csz = e.csz});
    }

    void add_line(const Line& l) {
        add_allocation_line({.id = l.id,
                             .date = l.date,
                             .cents = l.cents,
                             .acct = l.acct,
                             .dept = "OUTFLOW",
                             .payee = l.payee,
                             .bank = l.bank.empty() ? bank : l.bank,
                             .tax = l.tax});
    }

    // The defaults record that the period window starts from.
    static void set_defaults(const std::string& name, const std::string& period, int32_t start, int32_t end) {
        add_defaults({.name = name, .period = period, .start = start, .end = end});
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
