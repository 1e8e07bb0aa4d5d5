// CSV statements, read through libcsv by the column map of the bank.
#include <csv.h>

#include <algorithm>

#include "statement.h"

namespace {

// One row as its raw field bytes; cleaning and character set conversion wait until the columns are
// mapped.
struct CsvRow {
    int line_no = 0;
    std::vector<std::string> fields;
};

// State the libcsv callbacks share through their data pointer. It outlives each csv_parse call, so
// a row whose quoted field runs over several physical lines is still gathered in current.
struct CsvRead {
    std::vector<CsvRow> rows;
    CsvRow current;
    bool in_row = false;
    int line_no = 0;  // the physical line being fed
};

// The first field to arrive fixes the row's line number; later fields that span lines do not move
// it.
void on_field(void* s, size_t len, void* data) {
    CsvRead& r = *(CsvRead*)data;
    if (!r.in_row) {
        r.in_row = true;
        r.current.line_no = r.line_no;
    }
    r.current.fields.emplace_back(s ? (const char*)s : "", s ? len : 0);
}

void on_row_end(int, void* data) {
    CsvRead& r = *(CsvRead*)data;
    if (!r.in_row) return;  // libcsv reports blank lines as no fields
    r.rows.push_back(std::move(r.current));
    r.current = CsvRow{};
    r.in_row = false;
}

// A row of nothing but delimiters, such as ",,,", counts as blank too.
bool blank_row(const CsvRow& row) {
    return std::all_of(row.fields.begin(), row.fields.end(),
                       [](const std::string& f) { return f.find_first_not_of(" \t\r") == std::string::npos; });
}

}  // namespace

bool imp_parse_csv(std::string_view text, const ImpCsvMap& map, ImpStatement* out, std::string* err) {
    // The byte-order mark spreadsheet programs put first is no part of
    // the first field (a quote after it would be misplaced).
    if (text.size() >= 3 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB &&
        (unsigned char)text[2] == 0xBF)
        text.remove_prefix(3);
    const ImpCharset cs = imp_statement_charset(text);
    csv_parser p;
    // The strict flags turn a misplaced quote, or one still open at the end of the text, into an
    // error instead of a guessed field.
    if (csv_init(&p, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0) {
        *err = "out of memory";
        return false;
    }
    csv_set_delim(&p, (unsigned char)map.delimiter);
    CsvRead r;
    size_t pos = 0;
    bool ok = true;
    // Feeding one physical line at a time, newline included, keeps line_no right while the
    // callbacks run.
    while (ok && pos < text.size()) {
        size_t end = text.find('\n', pos);
        end = end == std::string_view::npos ? text.size() : end + 1;
        r.line_no++;
        if (csv_parse(&p, text.data() + pos, end - pos, on_field, on_row_end, &r) != end - pos) ok = false;
        pos = end;
    }
    // Delivers the last row when the text does not end in a newline.
    if (ok && csv_fini(&p, on_field, on_row_end, &r) != 0) ok = false;
    if (!ok) {
        // An unclosed quote may only show at the end of the text, so an open row's own line is
        // named where there is one.
        const int at = r.in_row ? r.current.line_no : std::max(r.line_no, 1);
        *err = "line " + std::to_string(at) + ": " +
               (csv_error(&p) == CSV_EPARSE ? std::string("a quoted field is not closed or a quote is misplaced")
                                            : std::string(csv_strerror(csv_error(&p))));
        csv_free(&p);
        return false;
    }
    csv_free(&p);

    // The highest mapped column: date 1, payee 2 and amount 4 give 4, and a row of three fields is
    // refused before col() can index past its end.
    const int needed = std::max({map.date, map.amount, map.debit, map.credit, map.payee, map.number, map.memo});
    ImpStatement st;
    auto fail = [&](int line, const std::string& why) {
        *err = "line " + std::to_string(line) + ": " + why;
        return false;
    };
    for (const CsvRow& row : r.rows) {
        if (row.line_no <= map.skip || blank_row(row)) continue;
        if ((int)row.fields.size() < needed)
            return fail(row.line_no, "the row has " + std::to_string(row.fields.size()) +
                                         " columns, the map reads column " + std::to_string(needed));
        auto col = [&](int n) -> std::string { return n ? row.fields[n - 1] : std::string(); };
        ImpLine l;
        l.line_no = row.line_no;
        const std::string date = col(map.date);
        l.date = imp_parse_date(date, map.date_format);
        if (l.date == 0)
            return fail(row.line_no,
                        "date \"" + imp_clean_text(date) + "\" does not fit the date format " + map.date_format);
        std::string why;
        // A mapped amount column takes precedence; debit and credit are then not read.
        if (map.amount) {
            if (!imp_parse_amount(col(map.amount), map.decimal, map.thousands, &l.cents, &why))
                return fail(row.line_no, why);
        } else {
            const std::string debit = imp_clean_text(col(map.debit)), credit = imp_clean_text(col(map.credit));
            int64_t d = 0, c = 0;
            if (!debit.empty() && !imp_parse_amount(debit, map.decimal, map.thousands, &d, &why))
                return fail(row.line_no, why);
            if (!credit.empty() && !imp_parse_amount(credit, map.decimal, map.thousands, &c, &why))
                return fail(row.line_no, why);
            // Exactly one side may be nonzero: debit "0.00" beside credit "50.00" passes, while
            // two zero or empty cells are refused.
            if ((d != 0) == (c != 0))
                return fail(row.line_no, d != 0 ? "the row has both a debit and a credit"
                                                : "the row has neither a debit nor a credit");
            // The column decides the sign, not the cell: a debit of 45.00 or -45.00 becomes -4500,
            // a credit of either 4500.
            l.cents = d != 0 ? -(d < 0 ? -d : d) : (c < 0 ? -c : c);
        }
        l.number = imp_clean_text(col(map.number));
        l.payee = imp_book_text(col(map.payee), cs);
        l.memo = imp_book_text(col(map.memo), cs);
        st.lines.push_back(l);
    }
    *out = std::move(st);
    return true;
}
