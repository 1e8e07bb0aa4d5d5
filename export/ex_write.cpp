// Writing the journal in a tool's syntax, with names made safe for it.
#include <cctype>
#include <cstdio>
#include <map>
#include <set>

#include "dates.h"
#include "ex_journal.h"

namespace {

constexpr const char* CURRENCY = "USD";

// Text of the books on one line of a journal: control bytes dropped, runs
// of blanks made one (two blanks end an account or a payee in ledger).
std::string one_line(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F) c = ' ';
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out.push_back((char)c);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// One component of a ledger/hledger account: no ':' (the separator), no
// brackets or parentheses (virtual postings), no ';' (a comment), no '|'
// (hledger's payee and note), no doubled blank.
std::string ledger_component(const std::string& name) {
    std::string s = one_line(name);
    for (char& c : s)
        if (c == ':' || c == '(' || c == ')' || c == '[' || c == ']' || c == ';' || c == '|' || c == '@' || c == '=' ||
            c == '*' || c == '!' || c == '#' || c == '%')
            c = '-';
    return s.empty() ? "Unnamed" : s;
}

// One component of a beancount account: an upper-case letter or a digit,
// then letters, digits and dashes.
std::string beancount_component(const std::string& name) {
    std::string s;
    for (unsigned char c : name) {
        if (std::isalnum(c) && c < 0x80)
            s.push_back((char)c);
        else if (!s.empty() && s.back() != '-')
            s.push_back('-');
    }
    while (!s.empty() && s.back() == '-') s.pop_back();
    if (s.empty()) return "Unnamed";
    s[0] = (char)std::toupper((unsigned char)s[0]);
    if (!std::isupper((unsigned char)s[0]) && !std::isdigit((unsigned char)s[0])) s.insert(0, "X");
    return s;
}

const char* root_of(ExKind k) {
    switch (k) {
        case EX_BANK:
            return "Assets:Bank";
        case EX_INCOME:
        case EX_UNALLOCATED_INCOME:
            return "Income";
        case EX_EXPENSE:
        case EX_UNALLOCATED_EXPENSE:
            return "Expenses";
        case EX_OPENING:
            return "Equity";
    }
    return "Equity";
}

// The account names of one journal: each account of the books gets its own
// name; two that would read the same are told apart by the chart number
// (or a count for banks).
struct Namer {
    ExSyntax syntax;
    std::map<ExAccount, std::string> names;
    std::set<std::string> taken;

    const std::string& operator()(const ExAccount& a) {
        auto it = names.find(a);
        if (it != names.end()) return it->second;
        auto comp = [&](const std::string& s) {
            return syntax == EX_LEDGER ? ledger_component(s) : beancount_component(s);
        };
        const std::string base = std::string(root_of(a.kind)) + ":" + comp(a.name);
        std::string n = base;
        for (int i = 2; taken.count(n); i++)
            n = base + (syntax == EX_LEDGER ? " " : "-") + (a.number ? std::to_string(a.number) : std::to_string(i)) +
                (a.number && i > 2 ? "-" + std::to_string(i) : "");
        taken.insert(n);
        return names.emplace(a, n).first->second;
    }
};

std::string amount_text(Dec v) { return dec_to_text(dec_rescale(v, 2)) + " " + CURRENCY; }

std::string date_text(int32_t day, char sep) {
    int y = 0, m = 0, d = 0;
    date_to_ymd(day, &y, &m, &d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%c%02d%c%02d", y, sep, m, sep, d);
    return buf;
}

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : one_line(s)) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

// Accounts and the currency are declared, so that hledger's strict check
// passes too.
std::string ledger_journal(const std::vector<ExTransaction>& txns) {
    Namer name{EX_LEDGER, {}, {}};
    std::string out;
    std::set<std::string> accounts;
    for (const ExTransaction& t : txns) {
        std::string payee = one_line(t.payee);
        for (char& c : payee)
            if (c == '|' || c == ';') c = ',';
        out += date_text(t.date, '/') + (t.cleared ? " *" : "") + (t.code.empty() ? "" : " (" + t.code + ")") + " " +
               (payee.empty() ? "(no payee)" : payee) + "\n";
        if (!one_line(t.memo).empty()) out += "    ; " + one_line(t.memo) + "\n";
        for (const ExPosting& p : t.postings) {
            accounts.insert(name(p.account));
            out += "    " + name(p.account) + "  " + amount_text(p.amount) + "\n";
        }
        out += "\n";
    }
    std::string head =
        "; Cashwright books, exported for ledger and hledger\n\ncommodity " + std::string(CURRENCY) + "\n";
    for (const std::string& a : accounts) head += "account " + a + "\n";
    return head + "\n" + out;
}

std::string beancount_journal(const std::vector<ExTransaction>& txns) {
    Namer name{EX_BEANCOUNT, {}, {}};
    std::string body;
    std::map<std::string, int32_t> opened;  // account, first date
    for (const ExTransaction& t : txns) {
        body += date_text(t.date, '-') + (t.cleared ? " * " : " ! ") + quoted(t.payee) + " " + quoted(t.memo) + "\n";
        if (!t.code.empty()) body += "  code: " + quoted(t.code) + "\n";
        for (const ExPosting& p : t.postings) {
            const std::string& n = name(p.account);
            auto it = opened.find(n);
            if (it == opened.end() || t.date < it->second) opened[n] = t.date;
            body += "  " + n + "  " + amount_text(p.amount) + "\n";
        }
        body += "\n";
    }
    std::string out = "; Cashwright books, exported for beancount\n\noption \"operating_currency\" \"" +
                      std::string(CURRENCY) + "\"\n\n";
    for (const auto& [n, date] : opened) out += date_text(date, '-') + " open " + n + "\n";
    return out + "\n" + body;
}

}  // namespace

std::string ex_write(ExSyntax syntax, const std::vector<ExTransaction>& txns) {
    return syntax == EX_LEDGER ? ledger_journal(txns) : beancount_journal(txns);
}
