// OFX 1.x (SGML), 2.x (XML) and QFX statements, read through libofx.
//
// The library reads the values; a scan of our own over the same text finds
// the line each transaction starts on, notices a file that is cut short or
// has a transaction without its date, amount or identity, and keeps the
// posting day as the bank wrote it (the library turns dates into instants
// of time, which a time zone can move to the next or previous day).
#include <algorithm>
#include <libofx/libofx.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "statement.h"

namespace {

struct ScanTrn {
    int line_no = 0;
    std::string dtposted, trnamt, fitid;
    bool closed = false;
    int statement = 0;  // of the file's statements, from 0
};

// The closing balance of one statement.
struct ScanBalance {
    std::string balamt, dtasof;
    int balamt_line = 0;
};

struct OfxScan {
    std::vector<ScanTrn> trns;
    std::vector<std::string> accounts;  // ACCTID of each statement
    std::vector<ScanBalance> balances;  // of each statement
    int n_statements = 0;
    bool ofx_closed = false;
    bool saw_ofx = false;
};

// Decodes in a single pass, so "&amp;lt;" becomes "&lt;" and is not decoded again. An entity
// outside the table stays as written.
std::string decode_entities(std::string_view v) {
    std::string out;
    for (size_t i = 0; i < v.size(); i++) {
        if (v[i] == '&') {
            static const std::pair<const char*, char> ents[] = {{"&amp;", '&'},  {"&lt;", '<'},    {"&gt;", '>'},
                                                                {"&quot;", '"'}, {"&apos;", '\''}, {"&nbsp;", ' '}};
            bool done = false;
            for (auto& e : ents) {
                const size_t n = std::char_traits<char>::length(e.first);
                if (v.substr(i, n) == e.first) {
                    out.push_back(e.second);
                    // The loop's own i++ steps over the last character of the entity.
                    i += n - 1;
                    done = true;
                    break;
                }
            }
            if (done) continue;
        }
        out.push_back(v[i]);
    }
    return out;
}

// Trims before decoding, so a space that was written as an entity at either end is kept. SGML
// values usually run up to the newline before the next tag, which is why the trim is needed.
std::string trimmed(std::string_view v) {
    while (!v.empty() && std::isspace((unsigned char)v.front())) v.remove_prefix(1);
    while (!v.empty() && std::isspace((unsigned char)v.back())) v.remove_suffix(1);
    return decode_entities(v);
}

// The elements of the file in order, with the value that follows a start
// tag up to the next tag.
constexpr size_t OFX_MAX_DEPTH = 64;

bool scan_ofx(std::string_view t, OfxScan* s, std::string* err) {
    int line = 1;
    size_t i = 0;
    bool in_trn = false, in_ledger = false, in_acctfrom = false;
    std::vector<std::string> open;  // the aggregates around the tag
    auto count_lines = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && k < t.size(); k++)
            if (t[k] == '\n') line++;
    };
    while (i < t.size()) {
        const size_t lt = t.find('<', i);
        if (lt == std::string_view::npos) break;
        count_lines(i, lt);
        const size_t gt = t.find('>', lt);
        if (gt == std::string_view::npos) {
            *err = "line " + std::to_string(line) + ": a tag is not closed (the file is cut short)";
            return false;
        }
        std::string_view tag = t.substr(lt + 1, gt - lt - 1);
        const int tag_line = line;
        count_lines(lt, gt);
        i = gt + 1;
        if (tag.empty() || tag[0] == '?' || tag[0] == '!') continue;
        const bool closing = tag[0] == '/';
        if (closing) tag.remove_prefix(1);
        const size_t space = tag.find_first_of(" \t\r\n/");
        if (space != std::string_view::npos) tag = tag.substr(0, space);
        std::string name;
        for (char c : tag) name.push_back((char)std::toupper((unsigned char)c));
        const size_t next = t.find('<', i);
        const std::string value = trimmed(t.substr(i, (next == std::string_view::npos ? t.size() : next) - i));
        // How deep the aggregates go: an element with a value is a leaf (its
        // end tag optional in OFX 1), one without opens an aggregate, and an
        // end tag closes up to its own aggregate. No bank nests deeper than
        // a few levels; the statement library reads a deep file for minutes.
        if (closing) {
            auto at = std::find(open.rbegin(), open.rend(), name);
            if (at != open.rend()) open.erase(std::prev(at.base()), open.end());
        } else if (value.empty() && t[gt - 1] != '/') {
            open.push_back(name);
            if (open.size() > OFX_MAX_DEPTH) {
                *err = "line " + std::to_string(tag_line) + ": the statement is nested deeper than " +
                       std::to_string(OFX_MAX_DEPTH) + " levels, as no bank writes one; it is not read";
                return false;
            }
        }
        if (closing) {
            if (name == "STMTTRN" && in_trn) {
                s->trns.back().closed = true;
                in_trn = false;
            }
            if (name == "LEDGERBAL") in_ledger = false;
            if (name == "BANKACCTFROM" || name == "CCACCTFROM") in_acctfrom = false;
            if (name == "OFX") s->ofx_closed = true;
            continue;
        }
        if (name == "OFX") s->saw_ofx = true;
        if (name == "STMTTRN") {
            if (in_trn) {
                *err =
                    "line " + std::to_string(s->trns.back().line_no) + ": the transaction is not closed by </STMTTRN>";
                return false;
            }
            in_trn = true;
            s->trns.push_back(ScanTrn{tag_line, "", "", "", false, std::max(0, s->n_statements - 1)});
        } else if (name == "STMTRS" || name == "CCSTMTRS") {
            s->n_statements++;
            s->accounts.resize((size_t)s->n_statements);
            s->balances.resize((size_t)s->n_statements);
        } else if (name == "LEDGERBAL") {
            in_ledger = true;
        } else if (name == "BANKACCTFROM" || name == "CCACCTFROM") {
            in_acctfrom = true;
        } else if (name == "ACCTID" && in_acctfrom && s->n_statements > 0) {
            s->accounts.back() = value;
        } else if (in_trn) {
            ScanTrn& tr = s->trns.back();
            if (name == "DTPOSTED") tr.dtposted = value;
            if (name == "TRNAMT") tr.trnamt = value;
            if (name == "FITID") tr.fitid = value;
        } else if (in_ledger && s->n_statements > 0) {
            if (name == "BALAMT") {
                s->balances.back().balamt = value;
                s->balances.back().balamt_line = tag_line;
            }
            if (name == "DTASOF") s->balances.back().dtasof = value;
        }
    }
    if (in_trn) {
        *err = "line " + std::to_string(s->trns.back().line_no) +
               ": the transaction is not closed by </STMTTRN> (the file is cut short)";
        return false;
    }
    if (!s->saw_ofx) {
        *err = "line 1: no <OFX> element: not an OFX statement";
        return false;
    }
    if (!s->ofx_closed) {
        *err = "line " + std::to_string(line) + ": the file ends before </OFX> (it is cut short)";
        return false;
    }
    return true;
}

// Uses only the first eight digits and ignores time and zone: "20260312235959[-5:EST]" stays 12
// March 2026. Returns 0 for text such as "2026-03-12", where the fifth character is no digit.
int32_t ofx_day(const std::string& v) {
    if (v.size() < 8) return 0;
    for (int k = 0; k < 8; k++)
        if (!std::isdigit((unsigned char)v[k])) return 0;
    // After the day only a time, a fraction or a zone may follow; "20260312T10" is refused.
    if (v.size() > 8 && std::isdigit((unsigned char)v[8]) == 0 && v[8] != '[' && v[8] != '.') return 0;
    return imp_parse_date(v.substr(0, 8), "%Y%m%d");
}

// Collects what libofx reports through its callbacks, in the order in which it calls them.
struct OfxRead {
    std::vector<OfxTransactionData> trns;
    std::vector<std::string> accounts;
    bool has_balance = false;
    double balance = 0;
};

// The struct is copied because it is examined only after the context has been freed. Just its
// validity flags, amount and text fields are used then.
int on_transaction(const OfxTransactionData data, void* p) {
    ((OfxRead*)p)->trns.push_back(data);
    return 0;
}

int on_account(const OfxAccountData data, void* p) {
    if (data.account_number_valid) ((OfxRead*)p)->accounts.push_back(data.account_number);
    return 0;
}

int on_statement(const OfxStatementData data, void* p) {
    OfxRead& r = *(OfxRead*)p;
    if (data.ledger_balance_valid) {
        r.has_balance = true;
        r.balance = data.ledger_balance;
    }
    return 0;
}

// The folder of the library's document type files: where OFX_DTD_PATH
// names it, else the places the library was built to look in. "" when
// none holds them; the library cannot read SGML without them.
std::string find_dtd_dir() {
    // The folder from the environment is tried first and so wins over the fixed places; an empty
    // variable is ignored.
    std::vector<std::string> dirs;
    if (const char* env = std::getenv("OFX_DTD_PATH"); env && *env) dirs.push_back(env);
    for (const char* d : {"/usr/share/libofx7/libofx/dtd", "/usr/local/share/libofx/dtd", "/usr/share/libofx/dtd"})
        dirs.push_back(d);
    // With an error code, exists() answers false for a folder it cannot look into instead of
    // throwing.
    std::error_code ec;
    for (const std::string& d : dirs)
        if (std::filesystem::exists(std::filesystem::path(d) / "ofx160.dtd", ec)) return d;
    return "";
}

// An OFX amount: a decimal point, or the decimal comma of the banks whose
// language writes one (-12,50); no group separators.
bool ofx_amount(std::string_view v, int64_t* cents, std::string* why) {
    const bool comma =
        v.find(',') != std::string_view::npos && v.find('.') == std::string_view::npos && v.find(',') == v.rfind(',');
    return imp_parse_amount(v, comma ? ',' : '.', 0, cents, why);
}

// The text with every '&' that starts no character reference written as
// "&amp;": banks write AT&T as it is, which the library's parser refuses.
// False when there is none (the file goes to the library as it is).
bool escape_bare_ampersands(std::string_view text, std::string* out) {
    auto is_alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto is_alnum = [&](char c) { return is_alpha(c) || (c >= '0' && c <= '9'); };
    auto reference_at = [&](size_t i) {  // text[i] == '&'
        size_t k = i + 1;
        if (k < text.size() && text[k] == '#') {
            k++;
            const bool hex = k < text.size() && (text[k] == 'x' || text[k] == 'X');
            if (hex) k++;
            const size_t first = k;
            while (k < text.size() &&
                   (hex ? std::isxdigit((unsigned char)text[k]) != 0 : std::isdigit((unsigned char)text[k]) != 0))
                k++;
            return k > first && k < text.size() && text[k] == ';';
        }
        if (k >= text.size() || !is_alpha(text[k])) return false;
        while (k < text.size() && is_alnum(text[k])) k++;
        return k < text.size() && text[k] == ';';
    };
    bool any = false;
    out->clear();
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '&' && !reference_at(i)) {
            out->append("&amp;");
            any = true;
        } else {
            out->push_back(text[i]);
        }
    }
    return any;
}

// A file of the program's own, removed when it goes out of scope.
struct ScratchFile {
    std::string path;
    ~ScratchFile() {
        if (!path.empty()) std::remove(path.c_str());
    }
};

bool write_scratch(const std::string& bytes, ScratchFile* f, std::string* err) {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "cw-ofx-XXXXXX").string();
    if (ec) pattern = "/tmp/cw-ofx-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        *err = "cannot write a scratch copy of the statement: " + std::string(std::strerror(errno));
        return false;
    }
    f->path = pattern;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            *err = "cannot write a scratch copy of the statement: " + std::string(std::strerror(errno));
            return false;
        }
        done += (size_t)n;
    }
    ::close(fd);
    return true;
}

// Rounds to the nearest cent, halves away from zero. 0.29 * 100 is slightly below 29 in binary and
// a plain cast would give 28; adding 0.5 first gives 29. Negative values need the half subtracted.
int64_t to_cents(double v) { return (int64_t)(v < 0 ? v * 100 - 0.5 : v * 100 + 0.5); }

}  // namespace

bool imp_parse_ofx(const std::string& path, std::string_view text, ImpStatement* out, std::string* err,
                   const std::string& acctid) {
    OfxScan scan;
    if (!scan_ofx(text, &scan, err)) return false;
    if (scan.n_statements == 0) {
        *err = "the file holds no bank or credit card statement (STMTRS)";
        return false;
    }
    int chosen = 0;  // the statement read
    if (!acctid.empty()) {
        const auto it = std::find(scan.accounts.begin(), scan.accounts.end(), acctid);
        if (it == scan.accounts.end()) {
            *err = "the file holds no statement of account " + imp_clean_text(acctid);
            return false;
        }
        chosen = (int)(it - scan.accounts.begin());
    } else if (scan.n_statements > 1) {
        std::string ids;
        for (const std::string& a : scan.accounts) ids += (ids.empty() ? "" : ", ") + imp_clean_text(a);
        *err = "the file holds the statements of " + std::to_string(scan.n_statements) + " accounts (" + ids +
               "); import one account's statement at a time (--acctid)";
        return false;
    }
    const ScanBalance& bal = scan.balances[(size_t)chosen];
    std::vector<int64_t> scan_cents;
    for (const ScanTrn& t : scan.trns) {
        const std::string where = "line " + std::to_string(t.line_no) + ": ";
        if (t.dtposted.empty() || t.trnamt.empty()) {
            *err = where + "the transaction has no " + (t.dtposted.empty() ? "DTPOSTED" : "TRNAMT");
            return false;
        }
        if (ofx_day(t.dtposted) == 0) {
            *err = where + "unknown date \"" + imp_clean_text(t.dtposted) + "\"";
            return false;
        }
        int64_t c = 0;
        std::string why;
        if (!ofx_amount(t.trnamt, &c, &why)) {
            *err = where + why;
            return false;
        }
        scan_cents.push_back(c);
    }
    int64_t balance_cents = 0;
    if (!bal.balamt.empty()) {
        std::string why;
        if (!ofx_amount(bal.balamt, &balance_cents, &why)) {
            *err = "line " + std::to_string(bal.balamt_line) + ": closing balance: " + why;
            return false;
        }
    }

    const std::string dtd = find_dtd_dir();
    if (dtd.empty()) {
        *err = "the OFX reader's document type files (ofx160.dtd) are not installed; set OFX_DTD_PATH to their folder";
        return false;
    }
    ofx_PARSER_msg = ofx_DEBUG_msg = ofx_DEBUG1_msg = ofx_DEBUG2_msg = ofx_DEBUG3_msg = ofx_DEBUG4_msg =
        ofx_DEBUG5_msg = ofx_STATUS_msg = ofx_INFO_msg = ofx_WARNING_msg = ofx_ERROR_msg = 0;
    LibofxContextPtr ctx = libofx_get_new_context();
    libofx_set_dtd_dir(ctx, (dtd + "/").c_str());
    OfxRead r;
    ofx_set_transaction_cb(ctx, on_transaction, &r);
    ofx_set_account_cb(ctx, on_account, &r);
    ofx_set_statement_cb(ctx, on_statement, &r);
    ScratchFile scratch;
    std::string escaped;
    if (escape_bare_ampersands(text, &escaped) && !write_scratch(escaped, &scratch, err)) {
        libofx_free_context(ctx);
        return false;
    }
    const int rc = libofx_proc_file(ctx, (scratch.path.empty() ? path : scratch.path).c_str(), OFX);
    libofx_free_context(ctx);
    if (rc != 0 || r.trns.size() != scan.trns.size()) {
        *err = "the OFX reader could not read the file as a whole (" + std::to_string(r.trns.size()) + " of " +
               std::to_string(scan.trns.size()) + " transactions read)";
        return false;
    }

    ImpStatement st;
    if (!scan.accounts[(size_t)chosen].empty())
        st.account = imp_clean_text(scan.accounts[(size_t)chosen]);
    else if (scan.n_statements == 1 && !r.accounts.empty())
        st.account = imp_clean_text(r.accounts.front());
    for (size_t k = 0; k < r.trns.size(); k++) {
        const OfxTransactionData& d = r.trns[k];
        const ScanTrn& t = scan.trns[k];
        const std::string where = "line " + std::to_string(t.line_no) + ": ";
        if (!d.amount_valid || to_cents(d.amount) != scan_cents[k]) {
            *err = where + "the OFX reader read another amount than \"" + imp_clean_text(t.trnamt) + "\"";
            return false;
        }
        if (t.statement != chosen) continue;  // another account's
        ImpLine l;
        l.line_no = t.line_no;
        l.date = ofx_day(t.dtposted);
        l.cents = scan_cents[k];
        if (d.fi_id_valid) l.fitid = imp_clean_text(d.fi_id);
        if (l.fitid.empty()) {
            *err = where + "the transaction has no FITID";
            return false;
        }
        if (d.check_number_valid) l.number = imp_clean_text(d.check_number);
        // The library hands its text over in UTF-8, converted from the
        // character set the file declares; what does not read as UTF-8 is
        // taken as the file's own bytes.
        if (d.name_valid) l.payee = imp_book_text(d.name, imp_statement_charset(d.name));
        if (d.memo_valid) l.memo = imp_book_text(d.memo, imp_statement_charset(d.memo));
        st.lines.push_back(l);
    }
    if (r.has_balance && !bal.balamt.empty()) {
        st.has_balance = true;
        st.balance_cents = balance_cents;
        st.balance_date = ofx_day(bal.dtasof);
        if (st.balance_date == 0) {
            *err = "line " + std::to_string(bal.balamt_line) + ": the closing balance has no readable DTASOF";
            return false;
        }
    }
    *out = std::move(st);
    return true;
}
