// The transactions of the books: register entries with their allocation
// lines, and one opening entry per bank with a beginning balance.
#include <algorithm>
#include <map>
#include <set>

#include "chart.h"
#include "dates.h"
#include "errors.h"
#include "ex_journal.h"
#include "fixstr.h"
#include "lists.h"
#include "records.h"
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

std::map<int, std::string> read_chart() {
    std::map<int, std::string> chart;
    SET(ACC_ACCT_KEY);
    for (;;) {
        NEXT(ACCOUNTS);
        if (err_code() != ERR_NONE) break;
        chart[dec_to_long(ACC.ACCT)] = utf8(fs_view(ACC.NAME));
    }
    err_clear();
    return chart;
}

std::map<int, std::vector<LineOf>> read_lines() {
    std::map<int, std::vector<LineOf>> lines;
    SET(CAT_ID_NO_KEY);
    for (;;) {
        NEXT(CATEGORY);
        if (err_code() != ERR_NONE) break;
        lines[dec_to_long(CAT.ID_NO)].push_back(
            {dec_to_long(CAT.ACCT), CAT.CHE_AMOUNT, std::string(fs_view(CAT.BANK))});
    }
    err_clear();
    return lines;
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

std::vector<ExTransaction> ex_read_books(const std::string& bank, int* undated) {
    *undated = 0;
    const std::map<int, std::string> chart = read_chart();
    const std::map<int, std::vector<LineOf>> lines = read_lines();
    const std::string want = bank.empty() ? "" : str_center(bank, 20);
    std::vector<ExTransaction> out;
    std::set<std::string> banks;  // as stored
    int32_t first_date = 0;
    SET(REG_DATE_KEY);
    for (;;) {
        NEXT(REGISTER);
        if (err_code() != ERR_NONE) break;
        const std::string stored(fs_view(REG.BANK));
        if (!want.empty() && stored != want) continue;
        banks.insert(stored);
        if (dec_is_zero(REG.CHE_AMOUNT) && dec_is_zero(REG.DEP_AMOUNT)) continue;
        if (REG.DATE <= 0) {
            ++*undated;
            continue;
        }
        if (!first_date) first_date = REG.DATE;
        ExTransaction t;
        t.date = REG.DATE;
        t.cleared = REG.MARK != 0;
        t.code = dec_to_text(REG.ID_NO);
        t.payee = utf8(fs_view(REG.PAYEE));
        t.memo = utf8(fs_view(REG.REFERENCE));
        const auto it = lines.find(dec_to_long(REG.ID_NO));
        std::vector<LineOf> mine;
        if (it != lines.end())
            for (const LineOf& l : it->second)
                if (l.bank == stored) mine.push_back(l);
        const int own = dec_to_long(REG.ACCT);
        post_side(t, REG.CHE_AMOUNT, +1, false, mine, own, chart);
        post_side(t, REG.DEP_AMOUNT, -1, true, mine, own, chart);
        t.postings.push_back({bank_account(stored), dec_sub(REG.DEP_AMOUNT, REG.CHE_AMOUNT)});
        out.push_back(t);
    }
    err_clear();
    // Every bank of the list has its opening entry, also one with no entries.
    if (want.empty()) {
        SET(BAN_NAME_KEY);
        for (;;) {
            NEXT(BANKS);
            if (err_code() != ERR_NONE) break;
            banks.insert(str_pad(str_center(fs_view(BAN.NAME), 20), 20));
        }
        err_clear();
    } else {
        banks.insert(want);
    }
    if (!first_date) first_date = date_today();
    std::vector<ExTransaction> opening;
    for (const std::string& b : banks) {
        char name[20];
        fs_set(name, b);
        const Dec balance = lst_beginning_balance(name);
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
