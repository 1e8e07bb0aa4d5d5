// QIF statements of bank and cash accounts.
//
// A transaction is a run of lines, each one letter then its value, ended by
// a line "^": D date, T (or U) amount, N number, P payee, M memo. Address,
// category and split lines are read past: the amount line holds the total.
#include <cctype>

#include "dates.h"
#include "statement.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// M/D/YYYY, M/D/YY, M/D'YY (the apostrophe marks a year of this century)
// with '/', '-' or '.' between month and day; or YYYY-MM-DD.
int32_t qif_date(std::string_view t) {
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    // The year-first form is recognised by its shape and handed on; everything else is taken as
    // month, day, year.
    if (t.size() == 10 && t[4] == '-' && t[7] == '-') return imp_parse_date(t, "%Y-%m-%d");
    // The loop fills three numbers with their digit counts and the two separators between them; k
    // is the number being read.
    int n[3] = {-1, -1, -1};
    int digits[3] = {0, 0, 0};
    char seps[2] = {0, 0};
    int k = 0;
    for (size_t i = 0; i < t.size(); i++) {
        const char c = t[i];
        if (is_digit(c)) {
            if (digits[k] >= 4) return 0;
            n[k] = (n[k] < 0 ? 0 : n[k]) * 10 + (c - '0');
            digits[k]++;
            continue;
        }
        // Refuses a third separator and an empty part, as in "3//26".
        if (k >= 2 || digits[k] == 0) return 0;
        if (c != '/' && c != '-' && c != '.' && c != '\'') return 0;
        seps[k] = c;
        k++;
    }
    // An apostrophe may stand only before the year, and month and day have at most two digits.
    if (k != 2 || digits[2] == 0 || digits[0] > 2 || digits[1] > 2 || seps[0] == '\'') return 0;
    int year = n[2];
    // "3/12'26" gives 2000 + 26 = 2026, while "3/12/26" leaves the century to imp_full_year. Years
    // of one or three digits, and four digits after an apostrophe, are refused.
    if (digits[2] == 2)
        year = seps[1] == '\'' ? 2000 + year : imp_full_year(year);
    else if (digits[2] != 4 || seps[1] == '\'')
        return 0;
    return date_from_ymd(year, n[0], n[1]);
}

// The transaction being gathered, as raw text. The separate line numbers let a bad date or amount
// be reported on its own line instead of at the start of the record.
struct QifRecord {
    int first_line = 0;
    bool any = false;
    std::string date, amount, number, payee, memo;
    int date_line = 0, amount_line = 0;
};

}  // namespace

bool imp_parse_qif(std::string_view text, ImpStatement* out, std::string* err) {
    ImpStatement st;
    // What the lines now mean. In NONE anything but a header is an error; in ACCOUNT_BLOCK lines
    // are passed over until "^".
    enum { NONE, TRANSACTIONS, ACCOUNT_BLOCK } section = NONE;
    QifRecord rec;
    int line_no = 0;
    size_t pos = 0;
    auto fail = [&](int line, const std::string& why) {
        *err = "line " + std::to_string(line) + ": " + why;
        return false;
    };
    // Turns the gathered record into a statement line and clears it. A lone "^" with nothing
    // gathered is accepted and adds nothing.
    auto finish = [&](int line) -> bool {
        if (!rec.any) return true;
        ImpLine l;
        l.line_no = rec.first_line;
        if (rec.date.empty()) return fail(rec.first_line, "the transaction has no date (D line)");
        if (rec.amount.empty()) return fail(rec.first_line, "the transaction has no amount (T line)");
        l.date = qif_date(rec.date);
        if (l.date == 0) return fail(rec.date_line, "unknown date format \"" + imp_clean_text(rec.date) + "\"");
        std::string why;
        if (!imp_parse_amount(rec.amount, '.', 0, &l.cents, &why)) return fail(rec.amount_line, why);
        l.number = imp_clean_text(rec.number);
        l.payee = imp_clean_text(rec.payee);
        l.memo = imp_clean_text(rec.memo);
        st.lines.push_back(l);
        // Without this reset a transaction lacking, say, a memo would inherit the one before it.
        rec = QifRecord{};
        (void)line;
        return true;
    };
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        line_no++;
        // A UTF-8 byte order mark would otherwise stand before the "!" and hide the first header.
        if (line_no == 1 && line.size() >= 3 && (unsigned char)line[0] == 0xEF && (unsigned char)line[1] == 0xBB &&
            (unsigned char)line[2] == 0xBF)
            line.remove_prefix(3);
        // Removes the carriage return of CRLF files; with it, "!Type:Bank" would not equal the
        // header compared below.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (line.empty()) continue;
        if (line.front() == '!') {
            // A header may not interrupt a transaction, as the half-gathered record would then run
            // on into the next section.
            if (rec.any) return fail(rec.first_line, "the transaction is not ended by a ^ line");
            std::string head;
            for (char c : line) head.push_back((char)std::tolower((unsigned char)c));
            if (head == "!type:bank" || head == "!type:cash") {
                section = TRANSACTIONS;
            } else if (head == "!account") {
                // The lines that follow describe an account and use the same letters as
                // transactions, so they must not be read as such.
                section = ACCOUNT_BLOCK;
            } else if (head.rfind("!option", 0) == 0 || head.rfind("!clear", 0) == 0) {
                // switches of the program that wrote the file: nothing to read
            } else if (head.rfind("!type:", 0) == 0) {
                return fail(line_no, "\"" + imp_clean_text(line.substr(6)) +
                                         "\" is not a bank or cash account; only Bank and Cash statements are read");
            } else {
                return fail(line_no, "unknown header \"" + imp_clean_text(line) + "\"");
            }
            continue;
        }
        if (section == NONE) return fail(line_no, "not a QIF statement: no !Type:Bank or !Type:Cash header");
        if (section == ACCOUNT_BLOCK) {
            // Back to NONE, not to TRANSACTIONS: a new !Type header has to come before any further
            // transaction.
            if (line.front() == '^') section = NONE;
            continue;
        }
        const char code = line.front();
        const std::string_view value = line.substr(1);
        // Handled before rec.any is set, so the end mark itself never starts a record.
        if (code == '^') {
            if (!finish(line_no)) return false;
            continue;
        }
        // Any code starts a record, even one that is read past. A record with only an address line
        // therefore fails for its missing date.
        if (!rec.any) {
            rec.any = true;
            rec.first_line = line_no;
        }
        switch (code) {
            case 'D':
                rec.date = std::string(value);
                rec.date_line = line_no;
                break;
            case 'T':
            case 'U':
                // T wins whichever comes first: it replaces an earlier U, and a U after a filled T
                // is ignored.
                if (rec.amount.empty() || code == 'T') {
                    rec.amount = std::string(value);
                    rec.amount_line = line_no;
                }
                break;
            case 'N':
                rec.number = std::string(value);
                break;
            case 'P':
                rec.payee = std::string(value);
                break;
            case 'M':
                rec.memo = std::string(value);
                break;
            case 'C':
            case 'A':
            case 'L':
            case 'S':
            case 'E':
            case '$':
            case '%':
            case 'F':
            case 'X':
            case 'B':
                break;
            default:
                // An unknown letter stops the read instead of being dropped, since it may mean the
                // file is not what it seems.
                return fail(line_no, std::string("unknown line code \"") + imp_clean_text(std::string(1, code)) + "\"");
        }
    }
    // The last transaction needs its "^" too; one without it is refused, as later lines of it may
    // be lost.
    if (rec.any) return fail(rec.first_line, "the transaction is not ended by a ^ line (the file is cut short)");
    // Catches an empty file and one with only an account block or option headers. A Bank or Cash
    // header without transactions passes and gives a statement with no lines.
    if (section == NONE && st.lines.empty()) return fail(1, "not a QIF statement: no !Type:Bank or !Type:Cash header");
    *out = std::move(st);
    return true;
}
