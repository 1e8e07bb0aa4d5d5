// The transactions of the books: register entries with their allocation
// lines, and one opening entry per bank with a beginning balance.
#include <algorithm>
#include <map>
#include <set>

#include "chart.h"
#include "ex_journal.h"
#include "fixstr.h"
#include "records.h"
#include "snapshot.h"
#include "terminal.h"

namespace {

std::string utf8(std::string_view cp437) {
    std::string out;
    for (unsigned char ch : str_trim(cp437)) out += plat_cp437_utf8(ch);
    return out;
}

struct LineOf {
    int acct;
    Dec amount;
    std::string bank;  // as stored
};

std::map<int, std::string> chart_of(const Books& books) {
    std::map<int, std::string> chart;
    for (const AccRecord& a : books.accounts) chart[dec_to_long(a.ACCT)] = utf8(fs_view(a.NAME));
    return chart;
}

ExAccount chart_account(int number, const std::map<int, std::string>& chart) {
    ExAccount a;
    a.kind = acct_is_expense(number) ? EX_EXPENSE : EX_INCOME;
    a.number = number;
    const auto it = chart.find(number);
    a.name = it != chart.end() && !it->second.empty() ? it->second : "Account " + std::to_string(number);
    return a;
}

ExAccount bank_account(std::string_view stored) {
    ExAccount a;
    a.kind = EX_BANK;
    a.name = utf8(stored);
    return a;
}

// The lines of one side of an entry (expense lines for its check amount,
// income lines for its deposit), the rest of the amount to the entry's own
// account or to Unallocated. `sign` +1 debits the accounts (a check), -1
// credits them (a deposit).
void post_side(ExTransaction& t, Dec amount, int sign, bool income, const std::vector<LineOf>& lines, int own_acct,
               const std::map<int, std::string>& chart) {
    if (dec_is_zero(amount)) return;
    Dec rest = amount;
    bool any = false;
    for (const LineOf& l : lines) {
        if (acct_is_expense(l.acct) == income || dec_is_zero(l.amount)) continue;
        t.postings.push_back({chart_account(l.acct, chart), sign > 0 ? l.amount : dec_neg(l.amount)});
        rest = dec_sub(rest, l.amount);
        any = true;
    }
    if (dec_is_zero(rest)) return;
    ExAccount a;
    if (!any && own_acct > 0) {
        a = chart_account(own_acct, chart);
    } else {
        a.kind = income ? EX_UNALLOCATED_INCOME : EX_UNALLOCATED_EXPENSE;
        a.name = "Unallocated";
    }
    t.postings.push_back({a, sign > 0 ? rest : dec_neg(rest)});
}

}  // namespace

std::vector<ExTransaction> ex_transactions(const Books& books, const std::string& bank, int32_t today,
                                           ExLeftOut* left_out) {
    *left_out = ExLeftOut{};
    const std::map<int, std::string> chart = chart_of(books);
    const BooksEntryLines lines = books_entry_lines(books);
    const std::string want = bank.empty() ? "" : str_center(bank, 20);
    // In REG:DATE_KEY order: by date, then I.D. number.
    std::vector<size_t> order(books.entries.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        const RegRecord& a = books.entries[x].reg;
        const RegRecord& b = books.entries[y].reg;
        if (a.DATE != b.DATE) return a.DATE < b.DATE;
        return dec_cmp(a.ID_NO, b.ID_NO) < 0;
    });
    std::vector<ExTransaction> out;
    std::set<std::string> banks;  // as stored
    // The opening balances and the entries without a date (which the
    // register lists before every dated one) go on the first entry's date.
    int32_t first_date = 0;
    for (size_t i : order) {
        const RegRecord& reg = books.entries[i].reg;
        if (reg.DATE <= 0 || (!want.empty() && std::string(fs_view(reg.BANK)) != want)) continue;
        if (dec_is_zero(reg.CHE_AMOUNT) && dec_is_zero(reg.DEP_AMOUNT)) continue;
        first_date = reg.DATE;
        break;
    }
    if (!first_date) first_date = today;
    for (size_t i : order) {
        const RegRecord& reg = books.entries[i].reg;
        const std::string stored(fs_view(reg.BANK));
        if (!want.empty() && stored != want) continue;
        banks.insert(stored);
        if (dec_is_zero(reg.CHE_AMOUNT) && dec_is_zero(reg.DEP_AMOUNT)) continue;
        if (reg.DATE <= 0) left_out->undated++;
        ExTransaction t;
        t.date = reg.DATE > 0 ? reg.DATE : first_date;
        t.cleared = reg.MARK != 0;
        t.code = dec_to_text(reg.ID_NO);
        t.payee = utf8(fs_view(reg.PAYEE));
        t.memo = utf8(fs_view(reg.REFERENCE));
        std::vector<LineOf> mine;
        for (size_t l : lines.lines_of[i]) {
            const CatRecord& c = books.lines[l].cat;
            mine.push_back({dec_to_long(c.ACCT), c.CHE_AMOUNT, std::string(fs_view(c.BANK))});
        }
        if (lines.shared[i]) left_out->shared++;
        const int own = dec_to_long(reg.ACCT);
        post_side(t, reg.CHE_AMOUNT, +1, false, mine, own, chart);
        post_side(t, reg.DEP_AMOUNT, -1, true, mine, own, chart);
        t.postings.push_back({bank_account(stored), dec_sub(reg.DEP_AMOUNT, reg.CHE_AMOUNT)});
        out.push_back(t);
    }
    // Every bank of the list has its opening entry, also one with no entries.
    if (want.empty()) {
        for (const BanRecord& ban : books.banks) banks.insert(str_pad(str_center(fs_view(ban.NAME), 20), 20));
    } else {
        banks.insert(want);
    }
    std::vector<ExTransaction> opening;
    for (const std::string& b : banks) {
        char name[20];
        fs_set(name, b);
        const Dec balance = books_beginning_balance(books, name);
        if (dec_is_zero(balance)) continue;
        ExTransaction t;
        t.date = first_date;
        t.cleared = true;
        t.payee = "Opening balance";
        ExAccount equity;
        equity.kind = EX_OPENING;
        equity.name = "Opening Balances";
        t.postings.push_back({bank_account(b), balance});
        t.postings.push_back({equity, dec_neg(balance)});
        opening.push_back(t);
    }
    opening.insert(opening.end(), out.begin(), out.end());
    return opening;
}
