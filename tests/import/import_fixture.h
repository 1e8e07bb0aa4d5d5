// Books for the import tests and the statements the tests write
// themselves: OFX 1 (SGML), OFX 2 (XML), QFX, QIF and CSV in three bank
// styles, all from one list of transactions.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "dates.h"
#include "import.h"
#include "books.h"
#include "imports.h"

namespace imptest {

// Turns one list of transactions into statement text in several bank formats, and runs such text
// through the import against small books built for the test. A test adds entries with add_check or
// add_deposit, gives a list of Txn to a statement writer, saves the text with write_statement and
// hands the path to import_file, whose plan it then checks. In the lists, money out is below zero.
// The record buffers REG and CAT are shared, so a lookup here replaces what they held. A CSV
// statement must be read with the csv_map of the same style.
constexpr const char* BANK = "First National";
// The bank as the forms store it: centred in its 20 characters.
inline std::string stored(const std::string& bank) { return str_center(bank, 20); }

// A transaction as a bank writes it.
struct Txn {
    // A day count from date_from_ymd, so tests shift it by plain addition: d + 7 is a week later.
    int32_t date;
    int64_t cents;  // below zero: money out
    // The check number; empty means the line names no check, and the OFX and QIF writers then
    // leave the field out.
    std::string number;
    std::string payee;
    std::string memo;
    // Written to OFX only; the QIF and CSV writers drop it, so their lines carry no identity from
    // the bank.
    std::string fitid;
};

inline int32_t day(int y, int m, int d) { return date_from_ymd(y, m, d); }

inline std::string ymd(int32_t date) {
    int y = 0, m = 0, d = 0;
    date_to_ymd(date, &y, &m, &d);
    char b[16];
    std::snprintf(b, sizeof b, "%04d%02d%02d", y, m, d);
    return b;
}
// For 10 November 2026, mdy gives 11/10/2026, iso 2026-11-10, dmy. 10.11.2026 and qif 11/10'26.
inline std::string fmt_date(int32_t date, const char* pattern) {  // pattern takes m, d, y in some order
    int y = 0, m = 0, d = 0;
    date_to_ymd(date, &y, &m, &d);
    char b[32];
    if (std::string(pattern) == "mdy") std::snprintf(b, sizeof b, "%02d/%02d/%04d", m, d, y);
    if (std::string(pattern) == "iso") std::snprintf(b, sizeof b, "%04d-%02d-%02d", y, m, d);
    if (std::string(pattern) == "dmy.") std::snprintf(b, sizeof b, "%02d.%02d.%04d", d, m, y);
    if (std::string(pattern) == "qif") std::snprintf(b, sizeof b, "%d/%d'%02d", m, d, y % 100);
    return b;
}
inline std::string money(int64_t cents, char decimal = '.') {
    std::string s = imp_cents_text(cents);
    if (decimal != '.') s[s.find('.')] = decimal;
    return s;
}

inline std::string ofx_transactions(const std::vector<Txn>& txns, bool xml) {
    std::string s;
    // In SGML a value ends with its line; only XML gets the closing tag. The enclosing STMTTRN is
    // closed in both.
    auto leaf = [&](const char* tag, const std::string& v) {
        s += std::string("<") + tag + ">" + v + (xml ? std::string("</") + tag + ">" : "") + "\n";
    };
    for (const Txn& t : txns) {
        s += "<STMTTRN>\n";
        // A number makes the line a CHECK whatever its sign; without one the sign decides, and
        // zero counts as CREDIT.
        leaf("TRNTYPE", t.number.empty() ? (t.cents < 0 ? "DEBIT" : "CREDIT") : "CHECK");
        // Carries a time and zone after the eight digits of the date, unlike the bare dates in the
        // rest of the statement, so the reader meets both forms.
        leaf("DTPOSTED", ymd(t.date) + "120000[-5:EST]");
        leaf("TRNAMT", imp_cents_text(t.cents));
        leaf("FITID", t.fitid);
        if (!t.number.empty()) leaf("CHECKNUM", t.number);
        if (!t.payee.empty()) leaf("NAME", t.payee);
        if (!t.memo.empty()) leaf("MEMO", t.memo);
        s += "</STMTTRN>\n";
    }
    return s;
}

// An OFX statement: SGML (version 1) or XML (version 2); qfx adds the
// Intuit sign-on element that QFX files carry.
inline std::string ofx_statement(const std::vector<Txn>& txns, int64_t balance, int32_t as_of, bool xml,
                                 bool qfx = false, const std::string& acctid = "123456789") {
    auto leaf = [&](const char* tag, const std::string& v) {
        return std::string("<") + tag + ">" + v + (xml ? std::string("</") + tag + ">" : "") + "\n";
    };
    std::string s;
    if (xml)
        s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
            "<?OFX OFXHEADER=\"200\" VERSION=\"211\" SECURITY=\"NONE\" OLDFILEUID=\"NONE\" NEWFILEUID=\"NONE\"?>\n";
    else
        s = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
            "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n";
    s += "<OFX>\n<SIGNONMSGSRSV1>\n<SONRS>\n<STATUS>\n" + leaf("CODE", "0") + leaf("SEVERITY", "INFO") + "</STATUS>\n" +
         leaf("DTSERVER", ymd(as_of)) + leaf("LANGUAGE", "ENG");
    if (qfx) s += "<FI>\n" + leaf("ORG", "B1") + leaf("FID", "10898") + "</FI>\n" + leaf("INTU.BID", "10898");
    // DTSTART is the date of the first transaction in the list, which need not be the earliest; an
    // empty list uses as_of, so the statement still has a valid range.
    s += "</SONRS>\n</SIGNONMSGSRSV1>\n<BANKMSGSRSV1>\n<STMTTRNRS>\n" + leaf("TRNUID", "1") + "<STATUS>\n" +
         leaf("CODE", "0") + leaf("SEVERITY", "INFO") + "</STATUS>\n<STMTRS>\n" + leaf("CURDEF", "USD") +
         "<BANKACCTFROM>\n" + leaf("BANKID", "121000248") + leaf("ACCTID", acctid) + leaf("ACCTTYPE", "CHECKING") +
         "</BANKACCTFROM>\n<BANKTRANLIST>\n" + leaf("DTSTART", ymd(txns.empty() ? as_of : txns.front().date)) +
         leaf("DTEND", ymd(as_of)) + ofx_transactions(txns, xml) + "</BANKTRANLIST>\n<LEDGERBAL>\n" +
         leaf("BALAMT", imp_cents_text(balance)) + leaf("DTASOF", ymd(as_of)) +
         "</LEDGERBAL>\n</STMTRS>\n</STMTTRNRS>\n</BANKMSGSRSV1>\n</OFX>\n";
    return s;
}

// QIF has no field for fitid, so two equal payments on one day come out as identical records.
// Tests use that to check how repeats are told apart.
inline std::string qif_statement(const std::vector<Txn>& txns, const char* type = "Bank") {
    std::string s = std::string("!Type:") + type + "\n";
    for (const Txn& t : txns) {
        s += "D" + fmt_date(t.date, "qif") + "\nT" + imp_cents_text(t.cents) + "\n";
        if (!t.number.empty()) s += "N" + t.number + "\n";
        if (!t.payee.empty()) s += "P" + t.payee + "\n";
        if (!t.memo.empty()) s += "M" + t.memo + "\n";
        s += "LGroceries\n^\n";
    }
    return s;
}

// Three banks' CSV: a signed amount with US dates; debit and credit columns
// with ISO dates and quoted fields; semicolons, decimal commas and dotted
// European dates.
enum CsvStyle { CSV_SIGNED, CSV_DEBIT_CREDIT, CSV_EUROPEAN };

inline std::string csv_statement(const std::vector<Txn>& txns, CsvStyle style) {
    std::string s;
    switch (style) {
        case CSV_SIGNED:
            s = "Date,Description,Check,Amount,Memo\n";
            // Fields are written without quotes here, so a comma in a payee or memo would shift
            // the columns after it.
            for (const Txn& t : txns)
                s += fmt_date(t.date, "mdy") + "," + t.payee + "," + t.number + "," + money(t.cents) + "," + t.memo +
                     "\n";
            break;
        case CSV_DEBIT_CREDIT:
            s = "\"Posted\",\"Ref\",\"Payee\",\"Memo\",\"Debit\",\"Credit\"\r\n";
            // The column carries the sign and both amounts are positive: -4512 cents fills Debit
            // and leaves Credit empty. A zero amount leaves both empty.
            for (const Txn& t : txns)
                s += "\"" + fmt_date(t.date, "iso") + "\",\"" + t.number + "\",\"" + t.payee + "\",\"" + t.memo +
                     "\",\"" + (t.cents < 0 ? money(-t.cents) : "") + "\",\"" + (t.cents > 0 ? money(t.cents) : "") +
                     "\"\r\n";
            break;
        case CSV_EUROPEAN:
            // A title line stands above the headings, which is why csv_map skips two lines for
            // this style and one for the others.
            s = "Kontoauszug\nBuchung;Empfaenger;Betrag;Verwendung;Nr\n";
            for (const Txn& t : txns)
                s += fmt_date(t.date, "dmy.") + ";" + t.payee + ";" + money(t.cents, ',') + ";" + t.memo + ";" +
                     t.number + "\n";
            break;
    }
    return s;
}

// Columns count from 1 and follow the order csv_statement writes; a column moved there must be
// moved here too.
inline std::string csv_map(CsvStyle style) {
    switch (style) {
        case CSV_SIGNED:
            return "# signed amounts\ndate = 1\npayee = 2\nnumber = 3\namount = 4\nmemo = 5\nskip = 1\n";
        case CSV_DEBIT_CREDIT:
            return "date = 1\nnumber = 2\npayee = 3\nmemo = 4\ndebit = 5\ncredit = 6\ndate_format = %Y-%m-%d\nskip = "
                   "1\n";
        case CSV_EUROPEAN:
            return "date = 1\npayee = 2\namount = 3\nmemo = 4\nnumber = 5\ndate_format = %d.%m.%Y\nskip = 2\n"
                   "decimal = ,\ndelimiter = ;\n";
    }
    return "";
}

// Binary mode keeps line ends as the writers made them, so "\r\n" and "\n" reach the reader
// unchanged on every platform.
inline void write_text(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Books with one bank, a small chart and entries added as the forms add
// them: a register entry and its allocation (or income) line.
class ImportTest : public AppTest {
protected:
    // Tests also call this directly to start fresh books in mid-test, after closing the data files
    // and removing the directory.
    void SetUp() override {
        // The books a test builds need not wait for the disk; the program
        // the command tests run keeps its own setting.
        df_set_sync(DF_SYNC_OFF);
        open_test_dir("cw-import");
        create_data_files();
        add_bank(stored(BANK));
        add_bank(stored("Savings"));
        add_defaults({.bank = stored(BANK)});
        add_account("Salary", 101);
        add_account("Interest", 150);
        add_account("Groceries", 210);
        add_account("Utilities", 220);
        add_account("Rent", 230);
    }
    void TearDown() override {
        // The imports file is closed by its own call, and before the base class takes down the
        // rest.
        books_close_imports();
        AppTest::TearDown();
        df_set_sync(DF_SYNC_NORMAL);
    }

    // The sign of cents picks the side: -900 becomes a check of 900 with an OUTFLOW line, 900 a
    // deposit with an INCOME line. The allocation amount is positive either way, and the register
    // entry holds the account only for a deposit.
    static void add_entry(int id, int32_t date, int64_t cents, const std::string& payee, int account,
                          const std::string& bank = BANK, uint8_t mark = 0) {
        add_register_entry({.id = id,
                            .date = date,
                            .payee = payee,
                            .check_cents = cents < 0 ? -cents : 0,
                            .deposit_cents = cents > 0 ? cents : 0,
                            .bank = stored(bank),
                            .memo = "memo",
                            .acct = cents > 0 ? account : 0,
                            .mark = mark});
        add_allocation_line({.id = id,
                             .date = date,
                             .cents = cents < 0 ? -cents : cents,
                             .acct = account,
                             .dept = cents < 0 ? "OUTFLOW" : "INCOME",
                             .payee = payee,
                             .bank = stored(bank)});
    }
    static void add_check(int id, int32_t date, int64_t cents, const std::string& payee, int account = 210,
                          const std::string& bank = BANK) {
        add_entry(id, date, -cents, payee, account, bank);
    }
    static void add_deposit(int id, int32_t date, int64_t cents, const std::string& payee, int account = 101) {
        add_entry(id, date, cents, payee, account);
    }

    // The register entry of an I.D. number; false when there is none.
    static bool entry(int id, RegRecord* out = nullptr) {
        // A hit leaves the record in REG, so a test can change a field and PUT it, or DELETE it,
        // straight after the call.
        CLEAR(REGISTER);
        REG.ID_NO = dec_make(id, 0);
        GET(REGISTER, REG_ID_NO_KEY);
        if (err_code() != 0) return false;
        if (out) *out = REG;
        return true;
    }
    // Returns -1 for a missing entry, so it can't be taken for an unmarked one, which gives 0.
    static int mark_of(int id) {
        RegRecord r;
        return entry(id, &r) ? r.MARK : -1;
    }
    // Walks the whole file and compares the I.D. number alone, so lines of another bank under the
    // same number are counted too.
    static std::vector<CatRecord> lines_of(int id) {
        std::vector<CatRecord> v;
        SET(CATEGORY);
        while (!END_OF_FILE(CATEGORY)) {
            NEXT(CATEGORY);
            if (err_code() != 0) break;
            if (dec_to_long(CAT.ID_NO) == id) v.push_back(CAT);
        }
        return v;
    }

    std::string write_statement(const std::string& name, const std::string& text) const {
        const std::filesystem::path p = dir / name;
        write_text(p, text);
        return p.string();
    }

    // Reads, plans and (unless dry) writes one statement, as the command does.
    ImpPlan import_file(const std::string& path, ImpOptions opt = {}, const ImpCsvMap* map = nullptr,
                        bool dry = false) {
        if (opt.bank.empty()) opt.bank = BANK;
        ImpStatement st;
        std::string err;
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value; the later steps run even after a failure.
        EXPECT_TRUE(imp_read_statement(path, IMP_FMT_UNKNOWN, map, &st, &err)) << err;
        EXPECT_TRUE(books_open_imports(&err)) << err;
        // Comes before planning, so that what an interrupted run left is settled before lines are
        // matched. The result is a count, or below zero on failure.
        const int finished = imp_finish_pending(&err);
        EXPECT_GE(finished, 0) << err;
        ImpPlan plan;
        EXPECT_TRUE(imp_make_plan(st, opt, &plan, &err)) << err;
        plan.finished = finished;
        // A dry run skips this step alone: it has still opened the imports and finished pending
        // records.
        if (!dry) {
            EXPECT_TRUE(imp_apply_plan(st, plan, &err)) << err;
        }
        return plan;
    }
};

}  // namespace imptest
