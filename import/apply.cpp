// The plan of an import and its writing.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "books.h"
#include "chart.h"
#include "dates.h"
#include "entry.h"
#include "errors.h"
#include "fixstr.h"
#include "import.h"
#include "imports.h"
#include "match.h"
#include "records.h"
#include "terminal.h"

namespace {

// At two places the decimal's units are cents, so 12.5 becomes 1250 and amounts compare as whole
// numbers.
int64_t cents_of(Dec v) { return dec_rescale(v, 2).units; }
int32_t id_of(Dec v) { return dec_to_long(v); }

// The form in which payees are used as map keys: case and outer blanks make no difference.
std::string upper_trim(std::string_view s) { return str_upper(str_trim(s)); }

// The latest allocation of each payee: the account its most recent line
// (by date, then I.D. number) went to, for checks and for deposits.
struct LastAccount {
    int32_t date = 0;
    int32_t id_no = 0;
    int account = 0;
};
using PayeeAccounts = std::map<std::string, LastAccount>;

void read_payee_accounts(PayeeAccounts* checks, PayeeAccounts* deposits) {
    SET(CATEGORY);
    while (!END_OF_FILE(CATEGORY)) {
        NEXT(CATEGORY);
        if (err_code() != ERR_NONE) break;
        const std::string dept = upper_trim(fs_view(CAT.DEPT));
        PayeeAccounts* into = dept == DEPT_OUTFLOW ? checks : dept == DEPT_INCOME ? deposits : nullptr;
        if (!into) continue;
        LastAccount& a = (*into)[upper_trim(fs_view(CAT.PAYEE))];
        const int32_t id = id_of(CAT.ID_NO);
        if (CAT.DATE > a.date || (CAT.DATE == a.date && id >= a.id_no)) a = {CAT.DATE, id, dec_to_long(CAT.ACCT)};
    }
}

// Accounts of the chart: whether a number is there, and the first expense
// and income accounts.
struct Chart {
    std::map<int, std::string> names;
    int first_expense = 0;
    int first_income = 0;
};

Chart read_chart() {
    Chart c;
    SET(ACCOUNTS);
    while (!END_OF_FILE(ACCOUNTS)) {
        NEXT(ACCOUNTS);
        if (err_code() != ERR_NONE) break;
        const int n = dec_to_long(ACC.ACCT);
        c.names[n] = fs_get(ACC.NAME);
    }
    for (const auto& [n, name] : c.names) {
        if (n >= ACCT_FIRST_EXPENSE && c.first_expense == 0) c.first_expense = n;
        if (acct_is_income(n) && c.first_income == 0) c.first_income = n;
    }
    return c;
}

// Text of the books (code page 437) as plain ASCII for a report that goes
// to a terminal or a file of unknown character set: ä as a, no byte above
// 126 (some terminals take them for controls).
std::string ascii_of(std::string_view cp437) {
    std::string out;
    for (const char c : cp437) {
        bool dec = false;
        const char a = plat_cp437_to_ascii((uint8_t)c, &dec);
        out.push_back(dec ? '?' : a);
    }
    return out;
}

// Whether an entry's bank (as stored) is this bank: the forms store the
// name centred, other programs may not, and blanks around it say nothing.
bool same_bank(std::string_view stored, const std::string& bank) { return str_trim(stored) == str_trim(bank); }

// The identity of the one record per bank that remembers which account its statements belong to.
std::string account_ident() { return "N:"; }
// The identity of a closing balance, one per bank and date; day 77 gives "S:000077".
std::string statement_ident(int32_t date) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "S:%06d", (int)date);
    return buf;
}

// Fills the IMPORTS buffer but writes nothing; the caller adds or puts it. The state starts as
// pending, so a caller with no further step to make must set it to done before writing. The buffer
// is cleared first, which also empties the account text.
void fill_store_record(const std::string& bank, const std::string& ident, char kind, int32_t id_no, int32_t date,
                       int64_t cents) {
    CLEAR(IMPORTS);
    fs_set(IMP.BANK, bank);
    fs_set(IMP.IDENT, ident);
    IMP.KIND[0] = kind;
    IMP.STATE = IMP_PENDING;
    IMP.ID_NO = dec_make(id_no, 0);
    IMP.DATE = date;
    IMP.AMOUNT = dec_make(cents, 2);
    IMP.FILED = date_today();
}

// Looks at the engine's current error code, so it must come right after the operation it checks,
// before another one replaces that code. True means failure, with *err filled.
bool failed(std::string* err, const std::string& what) {
    if (err_code() == ERR_NONE) return false;
    *err = what + ": " + err_text();
    return true;
}

// The check or deposit and its one allocation (or income) line, written
// together: the line first names the entry, so an entry is never left
// without its line by this program once it is in the register.
bool add_entry(const std::string& bank, const ImpLine& l, const ImpPlanLine& p, std::string* err) {
    CLEAR(REGISTER);
    REG.DATE = l.date;
    fs_set(REG.PAYEE, p.payee);
    fs_set(REG.REFERENCE, p.memo);
    const int64_t amount = l.cents < 0 ? -l.cents : l.cents;
    if (p.check) {
        REG.CHE_AMOUNT = dec_make(amount, 2);
        REG.DEP_AMOUNT = dec_make(0, 2);
        REG.ACCT = dec_make(0, 0);
    } else {
        REG.CHE_AMOUNT = dec_make(0, 2);
        REG.DEP_AMOUNT = dec_make(amount, 2);
        REG.ACCT = dec_make(p.account, 0);
    }
    REG.MARK = 1;  // the bank returned it: it is on the statement
    REG.ID_NO = dec_make(p.id_no, 0);
    fs_set(REG.BANK, bank);
    CLEAR(CATEGORY);
    CatRecord line = CAT;
    line.CHE_AMOUNT = dec_make(amount, 2);
    line.ACCT = dec_make(p.account, 0);
    fs_set(line.DEPT, p.check ? DEPT_OUTFLOW : DEPT_INCOME);
    fs_set(line.TAX, "");
    entry_add({line});
    return !failed(err, "REGISTER.DAT");
}

// The entry in the REG buffer has its lines.
bool has_lines() { return !entry_lines(REG.ID_NO, fs_view(REG.BANK)).empty(); }

// On success REG holds the entry found, and callers go on to read or change it there. The number
// alone does not prove it is the entry meant, so they compare the bank as well.
bool find_entry(int32_t id_no) {
    CLEAR(REGISTER);
    REG.ID_NO = dec_make(id_no, 0);
    GET(REGISTER, REG_ID_NO_KEY);
    return err_code() == ERR_NONE;
}

// The account a new entry of this payee is allocated to.
int account_for(const std::string& payee, bool check, const PayeeAccounts& checks, const PayeeAccounts& deposits,
                const Chart& chart, const ImpOptions& opt) {
    const PayeeAccounts& m = check ? checks : deposits;
    if (auto it = m.find(upper_trim(payee)); it != m.end() && chart.names.count(it->second.account)) {
        const int a = it->second.account;
        if (check ? a >= ACCT_FIRST_EXPENSE : acct_is_income(a)) return a;
    }
    if (check) return opt.check_account ? opt.check_account : chart.first_expense;
    return opt.income_account ? opt.income_account : chart.first_income;
}

}  // namespace

std::string imp_bank_spelling(const std::string& typed) {
    std::string name, why;
    if (!books_bank_named(typed, &name, &why)) return "";
    const BanRecord saved = BAN;
    std::string stored;
    SET(BANKS);
    while (stored.empty() && !END_OF_FILE(BANKS)) {
        NEXT(BANKS);
        if (err_code() != ERR_NONE) break;
        if (str_trim(fs_view(BAN.NAME)) == name) stored = std::string(fs_view(BAN.NAME));
    }
    err_clear();
    BAN = saved;
    return stored;
}

std::string imp_date_text(int32_t day) {
    int y = 0, m = 0, d = 0;
    // The blank form is ten characters wide like a real date, so the columns of the report stay
    // aligned.
    if (!date_to_ymd(day, &y, &m, &d)) return "  /  /    ";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", m, d, y);
    return buf;
}

int imp_finish_pending(std::string* err) {
    if (!IMPORTS.st) return 0;
    // The records to finish first, then each one on its own: finishing
    // reads other files and the IMPORTS buffer is shared.
    std::vector<int32_t> pending;
    SET(IMPORTS);
    while (!END_OF_FILE(IMPORTS)) {
        NEXT(IMPORTS);
        if (err_code() != ERR_NONE) break;
        if (IMP.STATE == IMP_PENDING) pending.push_back(POINTER(IMPORTS));
    }
    PayeeAccounts checks, deposits;
    bool accounts_read = false;
    Chart chart;
    int finished = 0;
    for (int32_t recno : pending) {
        DfGroup group;
        GET(IMPORTS, recno);
        if (failed(err, "IMPORTS.DAT")) return -1;
        const ImpRecord rec = IMP;
        const int32_t id = id_of(rec.ID_NO);
        const std::string bank = fs_get(rec.BANK);
        bool keep = true;
        if (rec.KIND[0] == 'M') {
            if (find_entry(id) && same_bank(fs_view(REG.BANK), bank)) {
                if (REG.MARK != 1) {
                    REG.MARK = 1;
                    PUT(REGISTER);
                    if (failed(err, "REGISTER.DAT")) return -1;
                }
            } else {
                keep = false;  // the entry is gone: the line is decided afresh
            }
        } else if (rec.KIND[0] == 'A') {
            const int64_t amount = cents_of(rec.AMOUNT) < 0 ? -cents_of(rec.AMOUNT) : cents_of(rec.AMOUNT);
            const bool ours = find_entry(id) && REG.DATE == rec.DATE && same_bank(fs_view(REG.BANK), bank) &&
                              cents_of(dec_add(REG.CHE_AMOUNT, REG.DEP_AMOUNT)) == amount;
            if (!ours) {
                keep = false;  // the entry was never written
            } else if (!has_lines()) {
                find_entry(id);
                const RegRecord entry = REG;
                if (!accounts_read) {
                    read_payee_accounts(&checks, &deposits);
                    chart = read_chart();
                    accounts_read = true;
                }
                ImpLine l;
                l.date = entry.DATE;
                l.cents = cents_of(rec.AMOUNT);
                ImpPlanLine p;
                p.check = l.cents < 0;
                p.id_no = id;
                p.payee = fs_get(entry.PAYEE);
                p.account = p.check ? account_for(p.payee, true, checks, deposits, chart, ImpOptions{})
                                    : dec_to_long(entry.ACCT);
                CLEAR(CATEGORY);
                EntryLine line{0, CAT};
                line.line.CHE_AMOUNT = dec_make(amount, 2);
                line.line.ACCT = dec_make(p.account, 0);
                fs_set(line.line.DEPT, p.check ? DEPT_OUTFLOW : DEPT_INCOME);
                fs_set(line.line.TAX, "");
                entry_put_line(line, entry);
                if (failed(err, "CATEGORY.DAT")) return -1;
            }
        }
        GET(IMPORTS, recno);
        if (failed(err, "IMPORTS.DAT")) return -1;
        if (keep) {
            IMP.STATE = IMP_DONE;
            PUT(IMPORTS);
        } else {
            DELETE(IMPORTS);
        }
        if (failed(err, "IMPORTS.DAT")) return -1;
        finished++;
    }
    return finished;
}

bool imp_make_plan(const ImpStatement& st, const ImpOptions& opt, ImpPlan* plan, std::string* err) {
    Books books;
    std::string why;
    if (!books_read_snapshot(&books, &why)) {
        *err = why;
        return false;
    }
    const std::string bank = imp_bank_spelling(opt.bank);
    return imp_plan_books(books, imp_known_read(bank), st, opt, plan, err);
}

bool imp_apply_plan(const ImpStatement& st, const ImpPlan& plan, std::string* err) {
    if (!books_open_imports(err)) return false;
    // Lines are committed in batches: each commit waits for the disk, and a
    // batch undone by a kill is done again by the next run.
    constexpr size_t LINES_PER_COMMIT = 200;
    bool batch_open = false;
    struct BatchEnd {
        bool* open;
        ~BatchEnd() {
            if (*open) df_commit();
        }
    } batch_end{&batch_open};
    for (size_t i = 0; i < st.lines.size(); i++) {
        if (i % LINES_PER_COMMIT == 0) {
            if (batch_open) df_commit();
            df_begin();
            batch_open = true;
        }
        const ImpLine& l = st.lines[i];
        const ImpPlanLine& p = plan.lines[i];
        if (p.outcome != IMP_MATCHED && p.outcome != IMP_ADD) continue;
        // A line is one change of the engine: a run killed part way leaves
        // each line either wholly written or not at all. Inside it the
        // identity still goes first, as not yet done, so that a run that
        // stops between the steps (a failed write) is finished by the next.
        DfGroup group;
        fill_store_record(plan.bank, l.ident, p.outcome == IMP_MATCHED ? 'M' : 'A', p.id_no, l.date, l.cents);
        ADD(IMPORTS);
        if (failed(err, "IMPORTS.DAT")) return false;
        const int32_t store_recno = POINTER(IMPORTS);
        if (p.outcome == IMP_MATCHED) {
            GET(REGISTER, p.recno);
            if (failed(err, "REGISTER.DAT")) return false;
            REG.MARK = 1;
            PUT(REGISTER);
            if (failed(err, "REGISTER.DAT")) return false;
        } else if (!add_entry(plan.bank, l, p, err)) {
            return false;
        }
        GET(IMPORTS, store_recno);
        if (failed(err, "IMPORTS.DAT")) return false;
        IMP.STATE = IMP_DONE;
        PUT(IMPORTS);
        if (failed(err, "IMPORTS.DAT")) return false;
    }
    if (!st.account.empty()) {
        const bool known = imp_store_find(plan.bank, account_ident());
        if (!known) fill_store_record(plan.bank, account_ident(), 'N', 0, 0, 0);
        fs_set(IMP.TEXT, st.account);
        IMP.STATE = IMP_DONE;
        if (known)
            PUT(IMPORTS);
        else
            ADD(IMPORTS);
        if (failed(err, "IMPORTS.DAT")) return false;
    }
    if (plan.has_balance) {
        const std::string ident = statement_ident(plan.balance_date);
        const bool known = imp_store_find(plan.bank, ident);
        fill_store_record(plan.bank, ident, 'S', 0, plan.balance_date, plan.balance_cents);
        IMP.STATE = IMP_DONE;
        if (known)
            PUT(IMPORTS);
        else
            ADD(IMPORTS);
        if (failed(err, "IMPORTS.DAT")) return false;
    }
    return true;
}

std::string imp_report_line(const ImpLine& l, const ImpPlanLine& p) {
    char head[80];
    std::snprintf(head, sizeof head, "line %-5d %s %12s  ", l.line_no, imp_date_text(l.date).c_str(),
                  imp_cents_text(l.cents).c_str());
    std::string s = head;
    std::string who = ascii_of(l.payee.empty() ? l.memo : l.payee);
    if (!l.number.empty()) who = "#" + l.number + (who.empty() ? "" : " " + who);
    s += who.substr(0, 32) + ": ";
    const char* kind = p.check ? "check" : "deposit";
    switch (p.outcome) {
        case IMP_MATCHED:
            s += std::string("matched ") + kind + " " + std::to_string(p.id_no);
            break;
        case IMP_ADD:
            s += std::string("added ") + kind + " " + std::to_string(p.id_no) + " (account " +
                 std::to_string(p.account) + ")";
            break;
        case IMP_UNMATCHED:
            s += "unmatched (" + p.why + ")";
            break;
        case IMP_ALREADY:
            s += std::string(p.marked_before ? "already marked (" : "already imported (") + kind + " " +
                 std::to_string(p.id_no) + ")";
            break;
    }
    return s;
}

std::string imp_report_summary(const ImpPlan& plan) {
    // Indexed by the outcome itself, so a new outcome needs a larger array and its own part in the
    // text.
    int n[4] = {0, 0, 0, 0};
    for (const ImpPlanLine& p : plan.lines) n[p.outcome]++;
    // Lines whose entry had been marked before count under "already imported" here, though their
    // own report lines tell them apart.
    return std::to_string(plan.lines.size()) + " lines: " + std::to_string(n[IMP_MATCHED]) + " matched, " +
           std::to_string(n[IMP_ADD]) + " added, " + std::to_string(n[IMP_UNMATCHED]) + " unmatched, " +
           std::to_string(n[IMP_ALREADY]) + " already imported";
}
