// The statement's lines against a snapshot of the books.
#include "match.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "chart.h"
#include "errors.h"
#include "fixstr.h"
#include "imports.h"

namespace {

constexpr int MATCH_DAYS = 7;
// The entries of one amount within a line's window that it is paired
// with, nearest first: more of one amount within two weeks is not a
// bookkeeper's register, and the bound keeps the pairing n log n.
constexpr size_t NEAREST_PER_LINE = 32;
// How long a chain of lines handing their entries on may grow while a
// line left over looks for an entry.
constexpr int LONGEST_CHAIN = 1000;

struct Entry {
    int32_t recno;
    int32_t id_no;
    int32_t date;
    bool check;
    int64_t cents;  // the amount of the entry, positive
};

int64_t cents_of(Dec v) { return dec_rescale(v, 2).units; }
int32_t id_of(Dec v) { return dec_to_long(v); }
std::string upper_trim(std::string_view s) { return str_upper(str_trim(s)); }
int64_t magnitude(int64_t cents) { return cents < 0 ? -cents : cents; }

// The number of a check as the statement writes it, zeros in front aside;
// 0 for none or one no I.D. number can be.
int32_t check_number(const std::string& s) {
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
    const size_t first = s.find_first_not_of('0');
    if (first == std::string::npos || s.size() - first > 9) return 0;
    const long n = std::stol(s.substr(first));
    return n <= max_id_no() ? (int32_t)n : 0;
}

// 'F' for the bank's own identity of a line, 'H' for a hash.
char identity_kind(const std::string& ident) { return ident.empty() ? 'H' : ident[0]; }

struct LastAccount {
    int32_t date = 0;
    int32_t id_no = 0;
    int account = 0;
};
using PayeeAccounts = std::map<std::string, LastAccount>;

struct Chart {
    std::map<int, bool> has;
    int first_expense = 0;
    int first_income = 0;
};

Chart chart_of(const Books& books) {
    Chart c;
    for (const AccRecord& a : books.accounts) c.has[dec_to_long(a.ACCT)] = true;
    for (const auto& [n, _] : c.has) {
        if (acct_is_expense(n) && c.first_expense == 0) c.first_expense = n;
        if (acct_is_income(n) && c.first_income == 0) c.first_income = n;
    }
    return c;
}

// The account each payee's most recent line (by date, then I.D. number)
// went to, for checks and for deposits.
void payee_accounts_of(const Books& books, PayeeAccounts* checks, PayeeAccounts* deposits) {
    for (const BkLine& bl : books.lines) {
        const CatRecord& l = bl.cat;
        PayeeAccounts* into = dept_is(l.DEPT, DEPT_OUTFLOW)  ? checks
                              : dept_is(l.DEPT, DEPT_INCOME) ? deposits
                                                             : nullptr;
        if (!into) continue;
        LastAccount& a = (*into)[upper_trim(fs_view(l.PAYEE))];
        const int32_t id = id_of(l.ID_NO);
        if (l.DATE > a.date || (l.DATE == a.date && id >= a.id_no)) a = {l.DATE, id, dec_to_long(l.ACCT)};
    }
}

int account_for(const std::string& payee, bool check, const PayeeAccounts& checks, const PayeeAccounts& deposits,
                const Chart& chart, const ImpOptions& opt) {
    const PayeeAccounts& m = check ? checks : deposits;
    if (auto it = m.find(upper_trim(payee)); it != m.end() && chart.has.count(it->second.account)) {
        const int a = it->second.account;
        if (check ? acct_is_expense(a) : acct_is_income(a)) return a;
    }
    if (check) return opt.check_account ? opt.check_account : chart.first_expense;
    return opt.income_account ? opt.income_account : chart.first_income;
}

// The bank of the list named `typed`: the same letters, or the only one of
// other letter case; "" for none.
std::string bank_of(const Books& books, const std::string& typed) {
    const std::string want = str_trim(typed);
    std::string folded;
    int folded_count = 0;
    for (const BanRecord& b : books.banks) {
        const std::string name = str_trim(fs_view(b.NAME));
        if (name == want) return std::string(fs_view(b.NAME));
        if (str_upper(name) == str_upper(want) && name != str_trim(folded)) {
            folded = std::string(fs_view(b.NAME));
            folded_count++;
        }
    }
    return folded_count == 1 ? folded : "";
}

// Pairs the waiting lines with entries of their kind and amount within the
// window: the nearest pairs first (then the lower I.D. number, then the
// earlier line), and then every line left over that can still be matched
// by handing entries on along a chain of lines is. got[line] takes the
// entry's index; used marks the entries taken.
void pair_by_amount(const std::vector<ImpLine>& lines, const std::vector<size_t>& waiting,
                    const std::vector<Entry>& entries, std::vector<bool>& used, std::vector<int>& got) {
    // The free entries of each kind and amount, by date.
    std::map<std::pair<bool, int64_t>, std::vector<size_t>> groups;
    for (size_t e = 0; e < entries.size(); e++)
        if (!used[e]) groups[{entries[e].check, entries[e].cents}].push_back(e);
    for (auto& [_, g] : groups)
        std::sort(g.begin(), g.end(), [&](size_t a, size_t b) {
            return std::pair(entries[a].date, entries[a].id_no) < std::pair(entries[b].date, entries[b].id_no);
        });

    struct Pair {
        int dist;
        int32_t id_no;
        size_t pos;  // the line's place in waiting
        size_t entry;
    };
    std::vector<Pair> pairs;
    std::vector<std::vector<size_t>> near(waiting.size());  // each line's entries, nearest first
    for (size_t pos = 0; pos < waiting.size(); pos++) {
        const ImpLine& l = lines[waiting[pos]];
        const auto it = groups.find({l.cents < 0, magnitude(l.cents)});
        if (it == groups.end()) continue;
        const std::vector<size_t>& g = it->second;
        auto right = std::lower_bound(g.begin(), g.end(), l.date,
                                      [&](size_t e, int32_t date) { return entries[e].date < date; });
        auto left = right;
        while (near[pos].size() < NEAREST_PER_LINE) {
            const bool can_left = left != g.begin() && l.date - entries[*(left - 1)].date <= MATCH_DAYS;
            const bool can_right = right != g.end() && entries[*right].date - l.date <= MATCH_DAYS;
            if (!can_left && !can_right) break;
            const bool take_left =
                can_left && (!can_right || l.date - entries[*(left - 1)].date <= entries[*right].date - l.date);
            const size_t e = take_left ? *--left : *right++;
            near[pos].push_back(e);
            pairs.push_back({std::abs(entries[e].date - l.date), entries[e].id_no, pos, e});
        }
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        return std::tie(a.dist, a.id_no, a.pos) < std::tie(b.dist, b.id_no, b.pos);
    });
    std::vector<int> line_of(entries.size(), -1);  // entry -> its line's place in waiting
    std::vector<int> entry_of(waiting.size(), -1);
    for (const Pair& p : pairs) {
        if (entry_of[p.pos] >= 0 || line_of[p.entry] >= 0) continue;
        entry_of[p.pos] = (int)p.entry;
        line_of[p.entry] = (int)p.pos;
    }

    // A line left over takes an entry another line can give up for one
    // of its own other entries, and so on to a free one. Only where its
    // amount still has a free entry: without one no chain can end.
    std::map<std::pair<bool, int64_t>, size_t> free_left;
    for (const auto& [key, g] : groups)
        for (size_t e : g) free_left[key] += line_of[e] < 0;
    std::vector<size_t> seen(entries.size(), 0);
    size_t stamp = 0;
    std::function<bool(size_t, int)> reach = [&](size_t pos, int depth) {
        if (depth > LONGEST_CHAIN) return false;
        for (size_t e : near[pos]) {
            if (seen[e] == stamp) continue;
            seen[e] = stamp;
            if (line_of[e] < 0 || reach((size_t)line_of[e], depth + 1)) {
                line_of[e] = (int)pos;
                entry_of[pos] = (int)e;
                return true;
            }
        }
        return false;
    };
    for (size_t pos = 0; pos < waiting.size(); pos++) {
        if (entry_of[pos] >= 0 || near[pos].empty()) continue;
        const ImpLine& l = lines[waiting[pos]];
        size_t& left = free_left[{l.cents < 0, magnitude(l.cents)}];
        if (left == 0) continue;
        stamp++;
        if (reach(pos, 0)) left--;
    }
    for (size_t pos = 0; pos < waiting.size(); pos++) {
        if (entry_of[pos] < 0) continue;
        used[(size_t)entry_of[pos]] = true;
        got[waiting[pos]] = entry_of[pos];
    }
}

}  // namespace

std::string imp_money_text(int64_t cents) {
    const int64_t m = magnitude(cents);
    std::string whole = std::to_string(m / 100);
    for (int i = (int)whole.size() - 3; i > 0; i -= 3) whole.insert((size_t)i, ",");
    char frac[8];
    std::snprintf(frac, sizeof frac, ".%02d", (int)(m % 100));
    return (cents < 0 ? "-" : "") + whole + frac;
}

ImpKnown imp_known_read(const std::string& bank) {
    ImpKnown k;
    if (!IMPORTS.st) return k;
    SET(IMPORTS);
    for (;;) {
        NEXT(IMPORTS);
        if (err_code() != ERR_NONE) break;
        // Records an earlier version wrote under the name without its
        // centring blanks are the same bank's.
        if (str_trim(fs_view(IMP.BANK)) != str_trim(bank)) continue;
        const char kind = IMP.KIND[0];
        const std::string ident = fs_get(IMP.IDENT);
        const int32_t id = id_of(IMP.ID_NO);
        if (kind == 'M' || kind == 'A') {
            k.taken[ident] = id;
            k.entries[id] = identity_kind(ident);
        }
        if (kind == 'A') k.reserved_id = std::max(k.reserved_id, id);
        if (kind == 'N') {
            k.has_account = true;
            k.account = fs_get(IMP.TEXT);
        }
    }
    err_clear();
    return k;
}

bool imp_plan_books(const Books& books, const ImpKnown& known, const ImpStatement& st, const ImpOptions& opt,
                    ImpPlan* plan, std::string* err) {
    *plan = ImpPlan{};
    plan->bank = bank_of(books, opt.bank);
    const std::string& bank = plan->bank;
    if (bank.empty()) {
        *err = "there is no bank account \"" + str_trim(opt.bank) + "\" in the bank list";
        return false;
    }
    if (!st.account.empty() && known.has_account && known.account != st.account.substr(0, 25) && !opt.accept_account) {
        *err = "the statement is of account " + st.account + ", but " + str_trim(bank) + " imports account " +
               known.account + " (--accept-account takes it for this bank)";
        return false;
    }
    const Chart chart = chart_of(books);
    for (const auto& [given, check] : {std::pair{opt.check_account, true}, std::pair{opt.income_account, false}}) {
        if (given == 0) continue;
        if (!chart.has.count(given) || (check ? !acct_is_expense(given) : !acct_is_income(given))) {
            *err = "account " + std::to_string(given) + " is not an " + (check ? "expense" : "income") +
                   " account of the chart";
            return false;
        }
    }

    // The bank's entries not yet marked and those marked, and the highest
    // I.D. number of all.
    std::vector<Entry> open, marked;
    int32_t max_id = 0;
    for (const BkEntry& be : books.entries) {
        const RegRecord& r = be.reg;
        max_id = std::max(max_id, id_of(r.ID_NO));
        if (str_trim(fs_view(r.BANK)) != str_trim(bank)) continue;
        const int64_t che = cents_of(r.CHE_AMOUNT), dep = cents_of(r.DEP_AMOUNT);
        if (che == 0 && dep == 0) continue;
        (r.MARK != 0 ? marked : open).push_back({be.recno, id_of(r.ID_NO), r.DATE, dep == 0, dep == 0 ? che : dep});
    }
    plan->lines.resize(st.lines.size());

    std::unordered_map<std::string, int> first_with;  // identity -> its first line
    std::vector<bool> candidate(st.lines.size(), false);
    for (size_t i = 0; i < st.lines.size(); i++) {
        const ImpLine& l = st.lines[i];
        ImpPlanLine& p = plan->lines[i];
        p.check = l.cents < 0;
        if (const auto [it, fresh] = first_with.emplace(l.ident, l.line_no); !fresh) {
            p.why = "the bank gave it the identity of line " + std::to_string(it->second);
            continue;
        }
        if (const auto t = known.taken.find(l.ident); t != known.taken.end()) {
            p.outcome = IMP_ALREADY;
            p.id_no = t->second;
        } else if (l.cents == 0) {
            p.why = "no amount";
        } else {
            p.outcome = IMP_UNMATCHED;
            p.why = "no entry of this amount within 7 days";
            candidate[i] = true;
        }
    }
    auto waiting = [&](size_t i) { return candidate[i] && plan->lines[i].outcome == IMP_UNMATCHED; };
    std::vector<bool> used(open.size(), false);
    auto take = [&](size_t line, size_t entry) {
        used[entry] = true;
        plan->lines[line].outcome = IMP_MATCHED;
        plan->lines[line].recno = open[entry].recno;
        plan->lines[line].id_no = open[entry].id_no;
    };

    // A check the line names by number comes first, for every line, so
    // that a line matched by date alone never takes it. Of another amount
    // it is the bank's word against the books': nothing is marked.
    std::unordered_map<int32_t, size_t> open_check;
    for (size_t e = 0; e < open.size(); e++)
        if (open[e].check && open[e].id_no != 0) open_check.emplace(open[e].id_no, e);
    for (size_t i = 0; i < st.lines.size(); i++) {
        const ImpLine& l = st.lines[i];
        const int32_t number = l.cents < 0 ? check_number(l.number) : 0;
        if (!waiting(i) || number == 0) continue;
        const auto it = open_check.find(number);
        if (it == open_check.end() || used[it->second]) continue;
        if (open[it->second].cents == -l.cents) {
            take(i, it->second);
        } else {
            plan->lines[i].why = "check " + std::to_string(number) + " is " + imp_money_text(open[it->second].cents) +
                                 " in the books; the statement says " + imp_money_text(-l.cents);
            candidate[i] = false;
        }
    }
    // Else entries of the same kind and amount within the window.
    std::vector<int> got(st.lines.size(), -1);
    std::vector<size_t> left;
    for (size_t i = 0; i < st.lines.size(); i++)
        if (waiting(i)) left.push_back(i);
    pair_by_amount(st.lines, left, open, used, got);
    for (size_t i : left)
        if (got[i] >= 0) take(i, (size_t)got[i]);

    // A line left over that an entry marked by hand (or by the import of
    // another file of the same transactions) answers by the same rules is
    // that entry: it is neither marked again nor added as a second entry.
    // An entry an import took for a line of the same kind of identity is
    // that line's, and a line of another identity is another transaction.
    std::vector<bool> marked_used(marked.size(), false);
    auto already = [&](size_t i, size_t e) {
        marked_used[e] = true;
        plan->lines[i].outcome = IMP_ALREADY;
        plan->lines[i].marked_before = true;
        plan->lines[i].id_no = marked[e].id_no;
    };
    for (const char kind : {'F', 'H'}) {
        std::vector<bool> taken = marked_used;
        for (size_t e = 0; e < marked.size(); e++)
            if (const auto k = known.entries.find(marked[e].id_no); k != known.entries.end() && k->second == kind)
                taken[e] = true;
        std::unordered_map<int32_t, size_t> marked_check;
        for (size_t e = 0; e < marked.size(); e++)
            if (!taken[e] && marked[e].check && marked[e].id_no != 0) marked_check.emplace(marked[e].id_no, e);
        left.clear();
        for (size_t i = 0; i < st.lines.size(); i++) {
            if (!waiting(i) || (identity_kind(st.lines[i].ident) == 'F') != (kind == 'F')) continue;
            const ImpLine& l = st.lines[i];
            const int32_t number = l.cents < 0 ? check_number(l.number) : 0;
            if (const auto it = marked_check.find(number);
                number != 0 && it != marked_check.end() && !taken[it->second] && marked[it->second].cents == -l.cents) {
                taken[it->second] = true;
                already(i, it->second);
            } else {
                left.push_back(i);
            }
        }
        pair_by_amount(st.lines, left, marked, taken, got);
        for (size_t i : left)
            if (got[i] >= 0) already(i, (size_t)got[i]);
    }

    if (opt.add_missing) {
        PayeeAccounts checks, deposits;
        payee_accounts_of(books, &checks, &deposits);
        // An I.D. number a run cut short had reserved is not free.
        int32_t next_id = std::max(max_id, known.reserved_id);
        for (size_t i = 0; i < st.lines.size(); i++) {
            const ImpLine& l = st.lines[i];
            ImpPlanLine& p = plan->lines[i];
            if (!waiting(i)) continue;
            if (magnitude(l.cents) > (p.check ? max_check_cents() : max_deposit_cents())) {
                p.why = std::string("too large for a ") + (p.check ? "check" : "deposit");
                continue;
            }
            if (next_id >= max_id_no()) {
                p.why = "no free I.D. number";
                continue;
            }
            p.payee = str_trim(l.payee.empty() ? (l.memo.empty() ? "Bank statement" : l.memo) : l.payee).substr(0, 25);
            p.memo = str_trim(l.memo.empty() ? (l.number.empty() ? "Statement import" : "No. " + l.number) : l.memo)
                         .substr(0, 25);
            p.account = account_for(p.payee, p.check, checks, deposits, chart, opt);
            if (p.account == 0) {
                p.why = std::string("the chart has no ") + (p.check ? "expense" : "income") + " account";
                continue;
            }
            p.outcome = IMP_ADD;
            p.id_no = ++next_id;
        }
    }

    if (st.has_balance) {
        plan->has_balance = true;
        plan->balance_cents = st.balance_cents;
        plan->balance_date = st.balance_date;
    } else if (opt.have_balance) {
        plan->has_balance = true;
        plan->balance_cents = opt.balance_cents;
        plan->balance_date = opt.balance_date;
    }
    return true;
}
