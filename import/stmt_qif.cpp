// QIF statements of bank and cash accounts.
//
// A transaction is a run of lines, each one letter then its value, ended by
// a line "^": D date, T (or U) amount, N number, P payee, M memo. Address,
// category and split lines are read past: the amount line holds the total.
#include <algorithm>
#include <cctype>
#include <vector>

#include "dates.h"
#include "fixstr.h"
#include "statement.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// M/D/YYYY, M/D/YY, M/D'YY (the apostrophe marks a year of this century,
// which the programs that write it also give one digit: 1/ 2' 6) with '/'
// or '-' between month and day; D.M.YYYY and D.M.YY, day first, as
// European programs write dates with dots; or YYYY-MM-DD. Blanks pad the
// numbers and say nothing.
int32_t qif_date(std::string_view text) {
    std::string t;
    for (char c : text)
        if (c != ' ') t.push_back(c);
    if (t.size() == 10 && t[4] == '-' && t[7] == '-') return imp_parse_date(t, "%Y-%m-%d");
    int n[3] = {-1, -1, -1};
    int digits[3] = {0, 0, 0};
    char seps[2] = {0, 0};
    int k = 0;
    for (const char c : t) {
        if (is_digit(c)) {
            if (digits[k] >= 4) return 0;
            n[k] = (n[k] < 0 ? 0 : n[k]) * 10 + (c - '0');
            digits[k]++;
            continue;
        }
        if (k >= 2 || digits[k] == 0) return 0;
        if (c != '/' && c != '-' && c != '.' && c != '\'') return 0;
        seps[k] = c;
        k++;
    }
    if (k != 2 || digits[2] == 0 || digits[0] > 2 || digits[1] > 2 || seps[0] == '\'') return 0;
    const bool day_first = seps[0] == '.';
    if (day_first != (seps[1] == '.' || (seps[1] == '\'' && day_first))) return 0;  // 1.2/26 is no date
    int year = n[2];
    if (seps[1] == '\'' && digits[2] <= 2)
        year = 2000 + year;
    else if (digits[2] == 2)
        year = imp_full_year(year);
    else if (digits[2] != 4 || seps[1] == '\'')
        return 0;
    return day_first ? date_from_ymd(year, n[1], n[0]) : date_from_ymd(year, n[0], n[1]);
}

// An amount as the programs that write QIF write it: 2,500.00 with a group
// separator, 2.500,00 and 12,50 with a decimal comma. Which mark is the
// decimal is read off the amount itself; the groups must be of three.
bool qif_amount(std::string_view v, int64_t* cents, std::string* why) {
    const size_t dot = v.rfind('.'), comma = v.rfind(',');
    char decimal = '.', group = 0;
    if (dot != std::string_view::npos && comma != std::string_view::npos) {
        decimal = dot > comma ? '.' : ',';
        group = dot > comma ? ',' : '.';
    } else if (comma != std::string_view::npos) {
        size_t after = 0;
        while (comma + 1 + after < v.size() && is_digit(v[comma + 1 + after])) after++;
        if (after == 3 && comma + 4 == v.size())
            group = ',';
        else
            decimal = ',';
    } else if (dot != std::string_view::npos && v.find('.') != dot) {
        decimal = ',';
        group = '.';
    }
    return imp_parse_amount(v, decimal, group, cents, why);
}

struct QifRecord {
    int first_line = 0;
    std::string account;  // the !Account block it follows ("" for none)
    bool any = false;
    std::string date, amount, number, payee, memo;
    int date_line = 0, amount_line = 0;
};

}  // namespace

bool imp_parse_qif(std::string_view text, ImpStatement* out, std::string* err, const std::string& account_name) {
    ImpStatement st;
    const ImpCharset cs = imp_statement_charset(text);
    // OTHER: the transactions of an account not asked for, read past.
    enum { NONE, TRANSACTIONS, ACCOUNT_BLOCK, OTHER } section = NONE;
    QifRecord rec;
    std::string account;                    // of the last !Account block
    std::vector<std::string> accounts;      // those with transactions, in file order
    std::vector<std::string> line_account;  // of each line read
    std::vector<int> account_first_line;
    bool found_wanted = false;  // a bank or cash section read (of the account asked for)
    auto wanted = [&](const std::string& a) { return str_upper(str_trim(a)) == str_upper(str_trim(account_name)); };
    int line_no = 0;
    size_t pos = 0;
    auto fail = [&](int line, const std::string& why) {
        *err = "line " + std::to_string(line) + ": " + why;
        return false;
    };
    auto finish = [&](int line) -> bool {
        if (!rec.any) return true;
        ImpLine l;
        l.line_no = rec.first_line;
        if (rec.date.empty()) return fail(rec.first_line, "the transaction has no date (D line)");
        if (rec.amount.empty()) return fail(rec.first_line, "the transaction has no amount (T line)");
        l.date = qif_date(rec.date);
        if (l.date == 0) return fail(rec.date_line, "unknown date format \"" + imp_clean_text(rec.date) + "\"");
        std::string why;
        if (!qif_amount(rec.amount, &l.cents, &why)) return fail(rec.amount_line, why);
        l.number = imp_clean_text(rec.number);
        l.payee = imp_book_text(rec.payee, cs);
        l.memo = imp_book_text(rec.memo, cs);
        st.lines.push_back(l);
        line_account.push_back(account);
        if (std::find(accounts.begin(), accounts.end(), account) == accounts.end()) {
            accounts.push_back(account);
            account_first_line.push_back(rec.first_line);
        }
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
        if (line_no == 1 && line.size() >= 3 && (unsigned char)line[0] == 0xEF && (unsigned char)line[1] == 0xBB &&
            (unsigned char)line[2] == 0xBF)
            line.remove_prefix(3);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (line.empty()) continue;
        if (line.front() == '!') {
            if (rec.any) return fail(rec.first_line, "the transaction is not ended by a ^ line");
            std::string head;
            for (char c : line) head.push_back((char)std::tolower((unsigned char)c));
            const bool skip = !account_name.empty() && !wanted(account);
            if (head == "!type:bank" || head == "!type:cash") {
                section = skip ? OTHER : TRANSACTIONS;
                found_wanted = found_wanted || !skip;
            } else if (head == "!account") {
                section = ACCOUNT_BLOCK;
                account.clear();
            } else if (head.rfind("!option", 0) == 0 || head.rfind("!clear", 0) == 0) {
                // switches of the program that wrote the file: nothing to read
            } else if (head.rfind("!type:", 0) == 0 && (skip || !account.empty())) {
                // Another named account's transactions (a card, an
                // investment): not a bank statement, read past.
                section = OTHER;
                if (account_name.empty() && std::find(accounts.begin(), accounts.end(), account) == accounts.end()) {
                    accounts.push_back(account);
                    account_first_line.push_back(line_no);
                }
            } else if (head.rfind("!type:", 0) == 0) {
                return fail(line_no, "\"" + imp_clean_text(line.substr(6)) +
                                         "\" is not a bank or cash account; only Bank and Cash statements are read");
            } else {
                return fail(line_no, "unknown header \"" + imp_clean_text(line) + "\"");
            }
            continue;
        }
        if (section == NONE) return fail(line_no, "not a QIF statement: no !Type:Bank or !Type:Cash header");
        // An !Account header may list several accounts, each ended by ^;
        // the transactions that follow are the last one's.
        if (section == ACCOUNT_BLOCK) {
            if (line.front() == 'N') account = str_trim(line.substr(1));
            continue;
        }
        if (section == OTHER) continue;
        const char code = line.front();
        const std::string_view value = line.substr(1);
        if (code == '^') {
            if (!finish(line_no)) return false;
            continue;
        }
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
                return fail(line_no, std::string("unknown line code \"") + imp_clean_text(std::string(1, code)) + "\"");
        }
    }
    if (rec.any) return fail(rec.first_line, "the transaction is not ended by a ^ line (the file is cut short)");
    if (!found_wanted && account_name.empty())
        return fail(1, "not a QIF statement: no !Type:Bank or !Type:Cash header");
    // Two accounts' transactions are two statements, as in OFX.
    if (accounts.size() > 1 && account_name.empty()) {
        std::string names;
        for (const std::string& a : accounts) names += (names.empty() ? "" : ", ") + imp_clean_text(a);
        return fail(account_first_line[1], "the file holds the transactions of " + std::to_string(accounts.size()) +
                                               " accounts (" + names +
                                               "); import one account at a time (--account-name)");
    }
    if (!account_name.empty() && !found_wanted)
        return fail(1, "the file has no bank or cash account named \"" + imp_clean_text(account_name) + "\"");
    *out = std::move(st);
    return true;
}
