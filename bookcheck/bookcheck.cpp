/*
 * Compares the entries, lines, banks, accounts and balances of one snapshot and, on request,
 * repairs what can be settled without a person. bk_find_problems groups entries and lines by their
 * common key, runs three passes that append to one list, and sorts it. Each problem carries its
 * fix with the record numbers or amount the fix needs. bk_check_books closes the files, has a copy
 * saved, hands fixable problems one by one to apply, then reads the books anew for the final
 * count. apply works through the engine's shared record buffers and error code, so its steps
 * depend on their order.
 */
#include "bookcheck.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "chart.h"
#include "dates.h"
#include "entry.h"
#include "errors.h"
#include "filecheck.h"
#include "fixstr.h"

namespace {

// file_rank compares these by address, not by spelling, so a BkProblem must be given one of these
// constants as its file; the same name from elsewhere could sort as a balance.
constexpr const char* REGISTER_FILE = "REGISTER.DAT";
constexpr const char* CATEGORY_FILE = "CATEGORY.DAT";
constexpr const char* BEG_BAL_FILE = "BEG_BAL.DAT";

// Text from the books as it may reach a terminal: control and non-ASCII
// bytes are shown as '?'.
std::string printable(std::string_view s) {
    std::string out(s);
    // The casts matter where char is signed: a byte such as 0xE9 would otherwise be negative. Tabs
    // and line ends become '?' too, which keeps a name on one line of the report.
    for (char& c : out)
        if ((unsigned char)c < 0x20 || (unsigned char)c >= 0x7F) c = '?';
    return out;
}

std::string quoted(std::string_view s) { return "\"" + printable(str_trim(s)) + "\""; }

// A day that is no calendar date still gets a readable text: 0 gives "no date", other values give
// "day " and the number. The longest usual form, "12/31/2024", takes 10 characters and the NUL.
std::string date_text(int32_t day) {
    int y, m, d;
    if (!date_to_ymd(day, &y, &m, &d)) return day == 0 ? "no date" : "day " + std::to_string(day);
    char b[16];
    std::snprintf(b, sizeof b, "%d/%02d/%04d", m, d, y);
    return b;
}

std::string amount_text(Dec v) { return dec_to_text(dec_store(v, 11, 2)); }

bool same(Dec a, Dec b) { return dec_cmp(a, b) == 0; }
bool positive(Dec v) { return dec_cmp(v, dec_make(0, 2)) > 0; }

// The key of an entry and of its lines, as the entry unit says.
EntryKey key_of(Dec id, const char (&bank)[20]) { return books_entry_key(id, bank); }

// Sort order of the report: register first, then allocation lines, then balances.
int file_rank(const char* file) {
    if (file == REGISTER_FILE) return 0;
    if (file == CATEGORY_FILE) return 1;
    return 2;
}

// Builds a problem of an entry or a line, which has an I.D. number. It starts as report-only; a
// caller that knows a certain repair sets fix and its operand afterwards.
BkProblem problem(const char* file, int32_t recno, Dec id, std::string text) {
    return BkProblem{file, recno, id, true, std::move(text), BK_REPORT_ONLY, 0, Dec{}};
}

// A line of the income kind: the income department on an income account.
// Either half of a check's kind makes it no deposit's line, and the other
// way round.
bool income_kind(const CatRecord& l) { return dept_is(l.DEPT, DEPT_INCOME) && acct_is_income(l.ACCT); }
bool check_kind(const CatRecord& l) { return dept_is(l.DEPT, DEPT_OUTFLOW) && acct_is_expense(l.ACCT); }

std::string kind_text(const CatRecord& l) {
    return std::string(str_trim(fs_view(l.DEPT))) + " on account " + dec_to_text(l.ACCT);
}

// Checks each entry by itself and against the lines that share its key. A positive deposit amount
// makes it a deposit, which needs exactly one income line of its account and amount; anything else
// is held to the rules for checks, whose lines may be many.
void check_entries(const Books& b, const std::map<EntryKey, std::vector<size_t>>& lines_of,
                   const std::map<EntryKey, std::vector<size_t>>& entries_of, std::vector<BkProblem>* out) {
    std::map<std::string, int32_t> first_with_id;
    for (const BkEntry& e : b.entries) {
        const Dec id = e.reg.ID_NO;
        // emplace keeps the first record seen with a number, and banks play no part. If records 2,
        // 5 and 9 share one number, 5 and 9 are each reported as repeating record 2.
        const auto [seen, fresh] = first_with_id.emplace(dec_to_text(id), e.recno);
        if (!fresh)
            out->push_back(
                problem(REGISTER_FILE, e.recno, id, "I.D. number also used by record " + std::to_string(seen->second)));

        // Every reader compares bank names letter for letter: an entry of
        // "harbor savings" is in no register of "Harbor Savings".
        const auto bank_known = std::any_of(b.banks.begin(), b.banks.end(), [&](const BanRecord& ban) {
            return str_trim(fs_view(ban.NAME)) == str_trim(fs_view(e.reg.BANK));
        });
        if (!bank_known)
            out->push_back(
                problem(REGISTER_FILE, e.recno, id, "bank " + quoted(fs_view(e.reg.BANK)) + " is not in BANKS.DAT"));

        // at() below cannot throw, because entries_of was built from these same entries. lines_of
        // may lack the key, and the entry then works with the empty vector.
        const EntryKey k = key_of(id, e.reg.BANK);
        const auto found = lines_of.find(k);
        const std::vector<size_t> none;
        const std::vector<size_t>& mine = found != lines_of.end() ? found->second : none;
        const bool alone = entries_of.at(k).size() == 1;
        Dec total = dec_make(0, 2);
        // A line holds its amount in CHE_AMOUNT whether its entry is a check or a deposit, so one
        // sum serves both branches.
        for (size_t i : mine) total = dec_add(total, b.lines[i].cat.CHE_AMOUNT);

        if (positive(e.reg.DEP_AMOUNT)) {
            if (mine.size() != 1) {
                out->push_back(problem(
                    REGISTER_FILE, e.recno, id,
                    "deposit has " + std::to_string(mine.size()) + " allocation lines, not exactly one income line"));
            } else {
                // With exactly one line, total is that line's own amount. A wrong kind hides a
                // wrong account, since the account is compared only once the line is known to be
                // an income line.
                const CatRecord& line = b.lines[mine[0]].cat;
                if (!same(total, e.reg.DEP_AMOUNT))
                    out->push_back(problem(REGISTER_FILE, e.recno, id,
                                           "deposit amount " + amount_text(e.reg.DEP_AMOUNT) +
                                               " but its income line says " + amount_text(total)));
                // Such a deposit shows in the check distribution as an
                // expense, or under another account than its own.
                if (!income_kind(line))
                    out->push_back(problem(REGISTER_FILE, e.recno, id,
                                           "deposit's line is no income line (" + kind_text(line) +
                                               ", CATEGORY.DAT record " + std::to_string(b.lines[mine[0]].recno) +
                                               ")"));
                else if (!same(line.ACCT, e.reg.ACCT))
                    out->push_back(problem(REGISTER_FILE, e.recno, id,
                                           "deposit of account " + dec_to_text(e.reg.ACCT) +
                                               " but its income line is on account " + dec_to_text(line.ACCT)));
            }
            // The rules below are for checks; a deposit's income line would fail check_kind.
            continue;
        }
        // The kind is checked before the amounts, so a wrong line is reported even when the total
        // agrees. The problem goes under the line's own record, not the entry's.
        for (size_t i : mine)
            if (!check_kind(b.lines[i].cat))
                out->push_back(problem(CATEGORY_FILE, b.lines[i].recno, id,
                                       "line of a check is no check line (" + kind_text(b.lines[i].cat) + ")"));
        // A check of 0.00 with no lines is allowed; an amount no line
        // accounts for is in no distribution.
        if (mine.empty()) {
            if (positive(e.reg.CHE_AMOUNT))
                out->push_back(problem(REGISTER_FILE, e.recno, id,
                                       "check amount " + amount_text(e.reg.CHE_AMOUNT) + " has no allocation lines"));
            continue;
        }
        // Lines that several entries may own are named line by line.
        if (!alone || same(total, e.reg.CHE_AMOUNT)) continue;
        // Reached only when the key has one entry and at least one line, so the total can belong
        // to no other entry.
        BkProblem p =
            problem(REGISTER_FILE, e.recno, id,
                    "check amount " + amount_text(e.reg.CHE_AMOUNT) + " but its lines total " + amount_text(total));
        // The bank has paid a marked check: its amount is what the bank
        // says, not the lines'.
        if (e.reg.MARK != 0)
            p.text += " (marked as returned by the bank: for a person to decide)";
        else if (dec_cmp(total, dec_make(0, 2)) >= 0 && dec_cmp(total, dec_make(max_check_cents(), 2)) <= 0) {
            // Example: an unmarked check of 105.25 with lines of 100.00 and 50.25 gets 150.25,
            // provided that is within max_check_cents(). A negative total or one above that limit
            // stays report-only.
            p.fix = BK_SET_AMOUNT;
            p.amount = dec_store(total, 7, 2);
        }
        out->push_back(p);
    }
}

// Checks from the side of the lines. The number of entries with a line's key decides the case:
// none leaves it without an owner, several leave the owner undecided, and exactly one lets date
// and payee be compared.
void check_lines(const Books& b, const std::map<EntryKey, std::vector<size_t>>& entries_of,
                 std::vector<BkProblem>* out) {
    std::set<std::string> with_number;
    // Numbers are collected without their banks, so that a missing number can be told from a
    // number used in another bank.
    for (const BkEntry& e : b.entries) with_number.insert(dec_to_text(e.reg.ID_NO));
    for (const BkLine& l : b.lines) {
        const Dec id = l.cat.ID_NO;
        const auto found = entries_of.find(key_of(id, l.cat.BANK));
        if (found == entries_of.end()) {
            // No entry has this key, so check_entries did not count the line in any total, and
            // removing it cannot upset an amount repaired in the same run.
            BkProblem p = problem(CATEGORY_FILE, l.recno, id,
                                  "line belongs to no register entry of bank " + quoted(fs_view(l.cat.BANK)));
            // Only the line of a number no entry has is surely left over
            // (by a deleted or abandoned entry); with an entry of that
            // number in another bank, whose line it is needs a person.
            if (with_number.count(dec_to_text(id)) == 0)
                p.fix = BK_REMOVE_LINE;
            else
                p.text += " (an entry of that number is in another bank)";
            out->push_back(p);
        } else if (found->second.size() > 1) {
            std::string records;
            // The stored values are positions in b.entries; the report needs the record numbers,
            // as in "3 and 8".
            for (size_t i : found->second) {
                if (!records.empty()) records += " and ";
                records += std::to_string(b.entries[i].recno);
            }
            out->push_back(problem(
                CATEGORY_FILE, l.recno, id,
                "line's entry is not told apart: REGISTER.DAT records " + records + " share its number and bank"));
        } else {
            // Only date and payee are copied data to be compared here; amounts, kinds and a
            // deposit's account are judged in check_entries.
            const BkEntry& e = b.entries[found->second[0]];
            std::string differs;
            if (l.cat.DATE != e.reg.DATE)
                differs = "date " + date_text(l.cat.DATE) + " (its entry's is " + date_text(e.reg.DATE) + ")";
            if (!str_eq(fs_view(l.cat.PAYEE), fs_view(e.reg.PAYEE))) {
                if (!differs.empty()) differs += ", ";
                differs +=
                    "payee " + quoted(fs_view(l.cat.PAYEE)) + " (its entry's is " + quoted(fs_view(e.reg.PAYEE)) + ")";
            }
            if (!differs.empty()) {
                BkProblem p = problem(CATEGORY_FILE, l.recno, id, "line disagrees with its entry: " + differs);
                p.fix = BK_STAMP_LINE;
                // This is the record number, not the position in b.entries, because apply fetches
                // the entry from the file with it.
                p.entry = e.recno;
                out->push_back(p);
            }
        }
        // Runs for every line, whichever case it fell into above, so one line can be reported both
        // for its entry and for its account.
        const bool known = std::any_of(b.accounts.begin(), b.accounts.end(),
                                       [&](const AccRecord& a) { return same(a.ACCT, l.cat.ACCT); });
        if (!known)
            out->push_back(
                problem(CATEGORY_FILE, l.recno, id, "account " + dec_to_text(l.cat.ACCT) + " is not in ACCOUNTS.DAT"));
    }
}

// Every reader takes a bank's last balance in key order; the others are
// never seen.
void check_balances(const Books& b, std::vector<BkProblem>* out) {
    for (const BkBalance& bal : b.balances) {
        const bool bank_known = std::any_of(b.banks.begin(), b.banks.end(), [&](const BanRecord& ban) {
            return str_trim(fs_view(ban.NAME)) == str_trim(fs_view(bal.beg.BANK));
        });
        if (!bank_known)
            out->push_back({BEG_BAL_FILE, bal.recno, Dec{}, false,
                            "beginning balance of bank " + quoted(fs_view(bal.beg.BANK)) + " is not in BANKS.DAT",
                            BK_REPORT_ONLY, 0, Dec{}});
    }
    // Each assignment overwrites the one before, so the bank's last balance in snapshot order
    // stays. For one bank with records 4, 1 and 7 in that order, 7 is in force and 4 and 1 are
    // reported.
    std::map<std::string, int32_t> in_force;
    for (const BkBalance& bal : b.balances) in_force[std::string(bal.beg.BANK, 20)] = bal.recno;
    // This needs a second pass: which balance is last is known only once the first has seen them
    // all. The key is the full 20 bytes of the name, untrimmed, in both passes.
    for (const BkBalance& bal : b.balances) {
        const int32_t kept = in_force[std::string(bal.beg.BANK, 20)];
        if (bal.recno == kept) continue;
        BkProblem p{BEG_BAL_FILE,
                    bal.recno,
                    Dec{},
                    false,
                    "another beginning balance of bank " + quoted(fs_view(bal.beg.BANK)) + " (" +
                        amount_text(bal.beg.BEG_BAL) + "; the one in force is record " + std::to_string(kept) + ")",
                    BK_REMOVE_BALANCE,
                    0,
                    Dec{}};
        out->push_back(p);
    }
}

// One repair; false (with the reason) when the file operation failed.
bool apply(const BkProblem& p, std::string* why) {
    // Each case leaves its outcome in the engine's error code, which is read once after the
    // switch. A break after a failed GET therefore skips the write and still reports the failure.
    switch (p.fix) {
        case BK_REMOVE_LINE:
            (void)entry_remove_line(p.recno);
            break;
        case BK_STAMP_LINE: {
            GET(REGISTER, p.entry);
            if (err_code() != ERR_NONE) break;
            // The entry is copied out of the shared REG buffer and passed on by value of that
            // moment, after its GET is known to have worked.
            const RegRecord entry = REG;
            GET(CATEGORY, p.recno);
            if (err_code() != ERR_NONE) break;
            // The line is taken as it now stands in the file, not from the snapshot, so a change
            // made by an earlier repair is not written over.
            EntryLine line{p.recno, CAT};
            (void)entry_put_line(line, entry);
            break;
        }
        case BK_SET_AMOUNT:
            GET(REGISTER, p.recno);
            if (err_code() != ERR_NONE) break;
            // PUT writes the whole record, so it must follow the GET of the same record; only the
            // amount differs from what was read.
            REG.CHE_AMOUNT = p.amount;
            PUT(REGISTER);
            break;
        case BK_REMOVE_BALANCE:
            GET(BEG_BAL, p.recno);
            if (err_code() == ERR_NONE) DELETE(BEG_BAL);
            break;
        case BK_REPORT_ONLY:
            return true;
    }
    if (err_code() == ERR_NONE) return true;
    *why = err_text();
    // Cleared after the text has been taken, and before the next repair, which would otherwise
    // find this error still set and count as failed.
    err_clear();
    return false;
}

const char* fix_text(const BkProblem& p) {
    switch (p.fix) {
        case BK_REMOVE_LINE:
            return "line removed";
        case BK_STAMP_LINE:
            return "line given its entry's date and payee";
        case BK_SET_AMOUNT:
            return "check amount set to the total of its lines";
        case BK_REMOVE_BALANCE:
            return "balance removed";
        default:
            return "";
    }
}

void close_all() {
    for (DataFile* f : DATA_FILES)
        if (f->st) CLOSE(*f);
}

// The number of problems printed is also the result of the whole check.
int print_problems(const std::vector<BkProblem>& problems, FILE* out) {
    for (const BkProblem& p : problems) std::fprintf(out, "%s\n", bk_problem_line(p).c_str());
    return (int)problems.size();
}

}  // namespace

// Works on the snapshot alone. The maps hold positions in b.entries and b.lines, and both must be
// complete before the checks run, since an entry may be matched with lines anywhere in the file.
std::vector<BkProblem> bk_find_problems(const Books& b) {
    std::map<EntryKey, std::vector<size_t>> entries_of, lines_of;
    for (size_t i = 0; i < b.entries.size(); i++)
        entries_of[key_of(b.entries[i].reg.ID_NO, b.entries[i].reg.BANK)].push_back(i);
    for (size_t i = 0; i < b.lines.size(); i++)
        lines_of[key_of(b.lines[i].cat.ID_NO, b.lines[i].cat.BANK)].push_back(i);
    std::vector<BkProblem> out;
    check_entries(b, lines_of, entries_of, &out);
    check_lines(b, entries_of, &out);
    check_balances(b, &out);
    // Stable, so several problems of one record keep the order in which they were found: a line's
    // wrong kind, from check_entries, comes before its unknown account, from check_lines.
    std::stable_sort(out.begin(), out.end(), [](const BkProblem& x, const BkProblem& y) {
        const int rx = file_rank(x.file), ry = file_rank(y.file);
        return rx != ry ? rx < ry : x.recno < y.recno;
    });
    return out;
}

std::string bk_problem_line(const BkProblem& p) {
    std::string s = std::string(p.file) + " record " + std::to_string(p.recno);
    if (p.has_id) s += ", I.D. " + dec_to_text(p.id);
    return s + ": " + p.text;
}

// Returns 1 when the books cannot be read, before or after the repairs, so a result of 1 does not
// by itself mean one problem.
int bk_check_books(bool repair, FILE* out) {
    Books books;
    std::string why;
    if (!books_read_snapshot(&books, &why)) {
        std::fprintf(out, "%s\n", printable(why).c_str());
        close_all();
        return 1;
    }
    std::vector<BkProblem> problems = bk_find_problems(books);
    const bool fixable =
        std::any_of(problems.begin(), problems.end(), [](const BkProblem& p) { return p.fix != BK_REPORT_ONLY; });
    // With nothing to fix, a repair run ends like a plain check and saves no copy.
    if (!repair || !fixable) {
        close_all();
        return print_problems(problems, out);
    }
    close_all();
    // Without a saved copy nothing is changed; the problems are listed as they were found.
    if (!fc_save_copy_once(out)) {
        print_problems(problems, out);
        return (int)problems.size();
    }
    // Each repair is one change of the books.
    for (const BkProblem& p : problems) {
        // Lives for one turn of the loop, so each repair has a group of its own and a failed one
        // does not stop those after it.
        DfGroup group;
        if (p.fix == BK_REPORT_ONLY) continue;
        if (apply(p, &why))
            std::fprintf(out, "repaired %s: %s\n", bk_problem_line(p).c_str(), fix_text(p));
        else
            std::fprintf(out, "not repaired %s: %s\n", bk_problem_line(p).c_str(), printable(why).c_str());
    }
    // What is left is found by checking again, not by subtracting the repairs, so failed repairs
    // and report-only problems are listed once more and counted in the result.
    if (!books_read_snapshot(&books, &why)) {
        std::fprintf(out, "%s\n", printable(why).c_str());
        close_all();
        return 1;
    }
    problems = bk_find_problems(books);
    close_all();
    return print_problems(problems, out);
}
