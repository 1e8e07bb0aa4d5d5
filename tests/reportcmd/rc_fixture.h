// Fixture of the report command tests: small books made by the engine, the
// menus' report procedures run headless on them, and the command run as
// its own process on the same directory.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "dates.h"
#include "register_reports.h"

namespace rc_test {

inline const std::string BANK_A = "First Federal";
inline const std::string BANK_B = "Savings Bank";

inline int32_t jan(int d) { return date_from_ymd(2026, 1, d); }

struct Entry {
    int id;
    int32_t date;
    std::string payee;
    int64_t dep_cents, che_cents;
    int acct;
    std::string bank;
    uint8_t mark;
    std::string memo;
};

struct Line {
    int id;
    int32_t date;
    int acct;
    int64_t cents;
    std::string bank;
    bool tax;
    std::string payee;
};

// The books: two banks; a check split over two accounts, a deposit, a
// cleared check whose payee holds markup and a code page 437 letter, a
// deposit larger than the register's picture, a check after the period
// and a check of the other bank.
// Functions, not tables: the dates are made at run time, after the
// calendar's own tables exist.
inline std::vector<Entry> entries() {
    return {
        {1001, jan(5), "Office Depot, Inc.", 0, 12550, 0, BANK_A, 0, "toner"},
        {1002, jan(10), "Pay \"Jan\"", 250000, 0, 101, BANK_A, 0, "salary"},
        {1003, jan(15), "Caf\x82 <b>&", 0, 4000, 0, BANK_A, 1, "lunch"},
        {1004, jan(20), "Bonus", 123456789, 0, 101, BANK_A, 0, ""},
        {1005, date_from_ymd(2026, 2, 3), "Later Co", 0, 1000, 0, BANK_A, 0, ""},
        {2001, jan(7), "Other bank", 0, 3300, 0, BANK_B, 0, ""},
    };
}
inline std::vector<Line> lines() {
    return {
        {1001, jan(5), 205, 10000, BANK_A, true, "Office Depot, Inc."},
        {1001, jan(5), 210, 2550, BANK_A, false, "Office Depot, Inc."},
        {1002, jan(10), 101, 250000, BANK_A, false, "Pay \"Jan\""},
        {1003, jan(15), 205, 4000, BANK_A, false, "Caf\x82 <b>&"},
        {1004, jan(20), 101, 123456789, BANK_A, false, "Bonus"},
        {1005, date_from_ymd(2026, 2, 3), 205, 1000, BANK_A, false, "Later Co"},
        {2001, jan(7), 205, 3300, BANK_B, true, "Other bank"},
    };
}

struct CmdResult {
    int status = -1;
    std::string out, err;
};

class ReportCmdTest : public AppTest {
protected:
    void SetUp() override {
        open_test_dir("cw_reportcmd");
        create_data_files();
        fs_set(REPORT_DEVICE, "device.prn");
        make_books();
    }

    static void make_books() {
        add_account("Salary", 101);
        add_account("Office", 205);
        add_account("Rent & Lease", 210);
        add_defaults({str_center(BANK_A, 20), "Home Accounts", "January 2026", jan(1), jan(31)});
        for (const std::string& b : {BANK_A, BANK_B}) add_bank(str_center(b, 20));
        add_balance(str_center(BANK_A, 20), 100000);
        for (const Entry& e : entries())
            add_register_entry({.id = e.id,
                                .date = e.date,
                                .payee = e.payee,
                                .check_cents = e.che_cents,
                                .deposit_cents = e.dep_cents,
                                .bank = str_center(e.bank, 20),
                                .memo = e.memo,
                                .acct = e.acct,
                                .mark = e.mark});
        for (const Line& l : lines())
            add_allocation_line({.id = l.id,
                                 .date = l.date,
                                 .cents = l.cents,
                                 .acct = l.acct,
                                 .dept = l.acct > 199 ? "OUTFLOW" : "INCOME",
                                 .payee = l.payee,
                                 .bank = str_center(l.bank, 20),
                                 .tax = l.tax ? "T" : ""});
        fs_set(BANK_NAME, str_center(BANK_A, 20));
    }

    // The command sees the files as another program would: ours are closed.
    static void close_books() {
        for (DataFile* f : DATA_FILES)
            if (f->st) CLOSE(*f);
    }

    // Runs `cashwright ARGS` with the working directory unchanged.
    CmdResult command(const std::string& args) const {
        const std::string err_file = (dir / "stderr.txt").string();
        const std::string line = std::string(CW_BINARY) + " " + args + " 2>" + err_file;
        CmdResult r;
        FILE* p = popen(line.c_str(), "r");
        if (!p) return r;
        char buf[65536];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
        const int st = pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        r.err = bytes_of(err_file);
        std::filesystem::remove(err_file);
        return r;
    }

    CmdResult report(const std::string& args) const {
        return command("report " + args + " --data-dir " + dir.string());
    }

    // A routed report through the menus: Enter on the reminder, Ctrl-Enter
    // on "Print Report", then `routing` keys (none: the routing menu meets
    // the end of the keys).
    static void run_menu_report(void (*proc)(), const Keys& routing = {}) {
        run(proc, Keys{ENTER_KEY, CTRL_ENTER_KEY} + routing);
    }
};

// Splits CSV text (RFC 4180, CRLF records) into records of fields.
inline std::vector<std::vector<std::string>> parse_csv(const std::string& s) {
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < s.size(); i++) {
        const char c = s[i];
        if (quoted) {
            if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') {
                field += '"';
                i++;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(field);
            field.clear();
        } else if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            rows.back().push_back(field);
            field.clear();
            rows.emplace_back();
            i++;
        } else {
            field += c;
        }
    }
    if (rows.back().empty()) rows.pop_back();
    return rows;
}

}  // namespace rc_test
