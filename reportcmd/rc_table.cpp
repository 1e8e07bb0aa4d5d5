// The report table: rows, groups and totals taken from the blocks the
// writer prints, with the values the report procedures stored in them.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dates.h"
#include "fixstr.h"
#include "rc_int.h"
#include "records.h"
#include "reportcmd.h"
#include "terminal.h"

namespace {

// Dates pass as numeric too, as they are held as day numbers; rc_cell_is_number sets them apart.
bool is_numeric(const RptValue& v) { return v.type != VAR_NONE && v.type != VAR_STRING; }

// Both the role and the exact position must agree, because a shape may use one position for a
// group value and a row value. The result is -1 for a field the table does not keep.
int find_column(const RcShape& s, RptRole role, int col) {
    for (size_t i = 0; i < s.columns.size(); i++)
        if ((s.columns[i].roles & rc_role(role)) && s.columns[i].col == col) return (int)i;
    return -1;
}

// The column a total's figure stands under: the last row column that
// starts within the figure's place.
int column_under(const RcShape& s, const RptField& f) {
    int best = -1;
    for (size_t i = 0; i < s.columns.size(); i++) {
        const RcColumn& c = s.columns[i];
        if (!(c.roles & RC_D)) continue;
        // Totals may be printed wider than the rows' figures and so start further left. In the
        // register, a total at 50 with width 18 ends at 67: "deposit" at 58 starts within reach,
        // "check" at 71 does not, so the figure goes under "deposit".
        if (c.col <= f.col + f.width - 1 && (best < 0 || c.col > s.columns[(size_t)best].col)) best = (int)i;
    }
    return best;
}

// The texts of a row, joined; rules and the "$" and "*" marks left out.
std::string row_caption(const PrintBlock& b, size_t row) {
    std::string out;
    RptValue v;
    for (const RptField& f : b.fields) {
        if (f.row != row) continue;
        std::string t;
        if (f.kind == RPT_LITERAL) {
            // Field positions count from 1, string offsets from 0.
            t = b.rows[row].chars.substr(f.col - 1, f.width);
        } else {
            rpt_field_value(f, &v);
            // Numeric fields add nothing to the caption; they become cells instead.
            if (v.type == VAR_STRING) t = v.text;
        }
        std::string kept;
        for (char ch : t)
            if (ch != '$' && ch != '*') kept.push_back(ch);
        kept = str_trim(kept);
        // A piece made only of dashes or equal signs is a ruled line. "Total", "$" and "-----" on
        // one row therefore leave the caption "Total".
        if (kept.empty() || kept.find_first_not_of("-=") == std::string::npos) continue;
        if (!out.empty()) out += ' ';
        out += kept;
    }
    return out;
}

int column_named(const RcShape& s, const char* name) {
    for (size_t i = 0; i < s.columns.size(); i++)
        if (std::strcmp(s.columns[i].name, name) == 0) return (int)i;
    return -1;
}

// The cash flow's hundredths field holds a share's magnitude (the paper
// shows no sign); its sign is the amount's over the income's, the
// divisor the statement computed it by.
void sign_share(const RcShape& s, std::vector<RcCell>& cells) {
    const int amount = column_named(s, "amount"), share = column_named(s, "percent");
    if (amount < 0 || share < 0 || (size_t)share >= cells.size()) return;
    RcCell& p = cells[(size_t)share];
    const RcCell& a = cells[(size_t)amount];
    if (p.pic != &PIC_HUNDREDTHS || p.v.type != VAR_REAL || a.v.type != VAR_DEC) return;
    const bool below = (a.v.dec.units < 0) != (CASH_DIVISOR.units < 0);
    p.v.real = below ? -std::fabs(p.v.real) : std::fabs(p.v.real);
}

// A figure per row of the block, placed under its column.
std::vector<RcLine> lines_of(const RcShape& s, const PrintBlock& b) {
    std::vector<RcLine> out;
    RptValue v;
    for (size_t row = 0; row < b.rows.size(); row++) {
        RcLine line;
        line.cells.resize(s.columns.size());
        bool any = false;
        for (const RptField& f : b.fields) {
            if (f.row != row || f.kind == RPT_LITERAL) continue;
            rpt_field_value(f, &v);
            if (!is_numeric(v)) continue;
            const int c = column_under(s, f);
            if (c < 0) continue;
            line.cells[(size_t)c] = RcCell{v, f.pic};
            any = true;
        }
        if (!any) continue;
        sign_share(s, line.cells);
        line.caption = row_caption(b, row);
        out.push_back(line);
    }
    return out;
}

// The true figure of the field, when the collector was given one.
void take_exact(const RcCollector& c, const RptField& f, const std::string& caption, RptValue* v) {
    for (const RcExact& e : c.exact)
        if ((e.var && e.var == f.var.ptr) || (!e.var && e.caption && caption == e.caption)) {
            v->type = VAR_DEC;
            v->dec = e.value;
            return;
        }
}

// The whole document as "item, amount" rows (the reconciliation).
void header_rows(RcCollector& c, const PrintBlock& b) {
    if (c.table.sections.empty()) c.table.sections.emplace_back();
    RptValue v;
    for (size_t row = 0; row < b.rows.size(); row++) {
        for (const RptField& f : b.fields) {
            if (f.row != row || f.kind == RPT_LITERAL) continue;
            rpt_field_value(f, &v);
            if (!is_numeric(v)) continue;
            std::vector<RcCell> cells(2);
            cells[0].v.type = VAR_STRING;
            cells[0].v.text = row_caption(b, row);
            take_exact(c, f, cells[0].v.text, &v);
            // An adjustment line left without its text.
            if (cells[0].v.text.empty()) cells[0].v.text = "Adjustment";
            cells[1] = RcCell{v, f.pic};
            c.table.sections.back().rows.push_back(cells);
        }
    }
}

// Gives the first literal of the block, trimmed, which serves as the document's title; without a
// literal it is empty.
std::string first_text(const PrintBlock& b) {
    for (const RptField& f : b.fields)
        if (f.kind == RPT_LITERAL && f.row < b.rows.size())
            return str_trim(b.rows[f.row].chars.substr(f.col - 1, f.width));
    return "";
}

// Cells without a matching field are left as they were. That lets group values persist in the
// sticky cells and lets a detail line override just what it prints.
void fill(RcCollector& c, const PrintBlock& b, std::vector<RcCell>& cells) {
    for (const RptField& f : b.fields) {
        if (f.kind == RPT_LITERAL) continue;
        const int i = find_column(*c.shape, b.role, f.col);
        if (i < 0) continue;
        rpt_field_value(f, &cells[(size_t)i].v);
        cells[(size_t)i].pic = f.pic;
    }
}

// The head is a copy, so later group blocks can change the sticky cells without touching earlier
// sections.
void new_section(RcCollector& c) {
    c.table.sections.emplace_back();
    c.table.sections.back().head = c.sticky;
}

// Opens a section on demand for reports that print rows before any block has opened one. The
// reference holds only until another section is added.
RcSection& current(RcCollector& c) {
    if (c.table.sections.empty()) new_section(c);
    return c.table.sections.back();
}

// Rows are turned into text at once rather than kept as cells, so memory holds the output and just
// the first row of each section. CSV rows go into one string for the whole table, HTML rows into
// their section.
void emit_row(RcCollector& c) {
    RcSection& sec = current(c);
    if (sec.row_count++ == 0) sec.first_row = c.row;
    if (c.format == RC_CSV) {
        std::string& out = c.table.csv_rows;
        // CSV writes every column, group values included, so each line is complete by itself; the
        // HTML branch leaves out columns without RC_D.
        for (size_t i = 0; i < c.row.size(); i++) {
            if (i) out += ',';
            rc_append_csv(out, c.row[i]);
        }
        out += "\r\n";
    } else {
        std::string& out = sec.html_rows;
        out += "<tr>";
        // The figures' columns are aligned by the page's style: a row is
        // written 99,999 times.
        for (size_t i = 0; i < c.shape->columns.size(); i++)
            if (c.shape->columns[i].roles & RC_D) {
                out += "<td>";
                rc_append_html(out, c.row[i]);
                out += "</td>";
            }
        out += "</tr>\n";
    }
}

}  // namespace

void rc_collect(void* ctx, const Report&, const PrintBlock& b, RptBlockKind kind) {
    RcCollector& c = *static_cast<RcCollector*>(ctx);
    const RcShape& s = *c.shape;
    if (c.sticky.size() != s.columns.size()) c.sticky.assign(s.columns.size(), RcCell{});
    if (kind == RPT_PAGE_HEADER) {
        if (c.seen_header) return;
        c.seen_header = true;
        c.table.title = first_text(b);
        if (s.header_rows)
            header_rows(c, b);
        else
            c.table.opening = lines_of(s, b);
        return;
    }
    if (kind != RPT_BODY) return;
    switch (b.role) {
        case RPT_ROLE_SECTION:
        case RPT_ROLE_GROUP:
            fill(c, b, c.sticky);
            if (b.role == s.table_role) new_section(c);
            break;
        case RPT_ROLE_DETAIL:
            // Group values are carried over; a row's own columns start
            // empty (the text keeps its room).
            c.row.resize(c.sticky.size());
            for (size_t i = 0; i < c.sticky.size(); i++) {
                if (!(s.columns[i].roles & (RC_G | RC_S))) {
                    c.row[i].v.type = VAR_NONE;
                    continue;
                }
                c.row[i].pic = c.sticky[i].pic;
                c.row[i].v.type = c.sticky[i].v.type;
                c.row[i].v.dec = c.sticky[i].v.dec;
                c.row[i].v.num = c.sticky[i].v.num;
                c.row[i].v.real = c.sticky[i].v.real;
                c.row[i].v.text.assign(c.sticky[i].v.text);
            }
            fill(c, b, c.row);
            sign_share(s, c.row);
            emit_row(c);
            break;
        case RPT_ROLE_SUBTOTAL:
            for (RcLine& l : lines_of(s, b)) current(c).subtotals.push_back(l);
            break;
        case RPT_ROLE_TOTAL:
            for (RcLine& l : lines_of(s, b)) c.table.totals.push_back(l);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------- cell texts

std::string rc_utf8(std::string_view cp437) {
    std::string out;
    for (unsigned char ch : str_trim_right(cp437)) out += plat_cp437_utf8(ch);
    return out;
}

std::string rc_iso_date(int32_t day) {
    int y = 0, m = 0, d = 0;
    // A day number that is no date gives an empty text.
    if (!date_to_ymd(day, &y, &m, &d)) return "";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

namespace {

bool g_csv_guard = true;

// The figure a numeric cell stands for, as the picture means it: the
// hundredths picture shows the integer part of a share counted in
// hundredths of a percent; every other picture its value at its places.
Dec figure(const RcCell& c) {
    const int places = c.pic ? c.pic->places : 2;
    switch (c.v.type) {
        case VAR_DEC:
            return c.v.dec;
        case VAR_REAL:
            // The picture is recognised by its address. A stored 1234.56 is cut to 1234 and given
            // two places, which reads 12.34; rounding would make it 12.35.
            if (c.pic == &PIC_HUNDREDTHS) return dec_make((int64_t)std::trunc(c.v.real), 2);
            return dec_store_double(c.v.real, 18, places);
        default:
            return dec_from_long(c.v.num);
    }
}

bool is_date(const RcCell& c) { return c.pic && c.pic->kind == PIC_KIND_DATE; }

// A figure as plain text, with a thousands separator when asked.
void append_figure(std::string& out, Dec v, bool separators) {
    char digits[24];
    const bool neg = v.units < 0;
    // Negating the smallest 64-bit value directly would overflow, so one is added before the
    // negation and again after it.
    uint64_t mag = neg ? (uint64_t)(-(v.units + 1)) + 1 : (uint64_t)v.units;
    int places = v.places < 0 ? 0 : v.places;
    int n = 0;
    do {
        digits[n++] = (char)('0' + mag % 10);
        // The loop goes on until a digit stands before the point: 5 units at two places become the
        // digits 005, written 0.05.
        mag /= 10;
    } while (mag > 0 || n <= places);
    if (neg) out += '-';
    const int whole = n - places;
    for (int i = n - 1; i >= 0; i--) {
        const int pos = n - 1 - i;  // 0-based from the left
        if (pos == whole) out += '.';
        // Commas are counted back from the decimal point. For 1234567 at two places, whole is 5,
        // so one comma falls at position 2 and the result is 12,345.67.
        if (separators && pos > 0 && pos < whole && (whole - pos) % 3 == 0) out += ',';
        out += digits[i];
    }
}

// Rows come in date order often enough that the last date is kept.
void append_date(std::string& out, int32_t day) {
    // The day and its text are updated together, and each thread has its own pair, so no lock is
    // needed.
    thread_local int32_t last_day = -1;
    thread_local char last[10];
    if (day == last_day) {
        out.append(last, sizeof last);
        return;
    }
    int y = 0, m = 0, d = 0;
    if (!date_to_ymd(day, &y, &m, &d)) return;
    // Exactly ten characters without a terminating zero, which is why the copies below go by size.
    const char s[] = {(char)('0' + y / 1000),
                      (char)('0' + y / 100 % 10),
                      (char)('0' + y / 10 % 10),
                      (char)('0' + y % 10),
                      '-',
                      (char)('0' + m / 10),
                      (char)('0' + m % 10),
                      '-',
                      (char)('0' + d / 10),
                      (char)('0' + d % 10)};
    static_assert(sizeof s == sizeof last);
    std::memcpy(last, s, sizeof s);
    last_day = day;
    out.append(s, sizeof s);
}

// The result is a view into the argument and must not outlive it. Only spaces are cut, not tabs or
// line ends.
std::string_view trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') a++;
    while (b > a && s[b - 1] == ' ') b--;
    return std::string_view(s).substr(a, b - a);
}

// Plain ASCII that needs nothing done to it in CSV, or in HTML.
bool plain_ascii(std::string_view s, bool html) {
    // Printable ASCII has the same bytes in code page 437 and in UTF-8, so text that passes can be
    // copied without conversion. The quote is refused for both formats, the comma for CSV alone.
    for (unsigned char ch : s) {
        if (ch < 0x20 || ch >= 0x7F || ch == '"') return false;
        if (html ? (ch == '&' || ch == '<' || ch == '>' || ch == '\'') : ch == ',') return false;
    }
    return true;
}

void append_utf8(std::string& out, std::string_view cp437) {
    for (unsigned char ch : cp437) out += plat_cp437_utf8(ch);
}

// Text a spreadsheet would take for a formula: a payee read from a bank's
// statement may be "=HYPERLINK(...)". A plain number ("-5") stays as it is.
bool formula_like(std::string_view s) {
    if (s.empty() || std::string_view("=+-@\t\r").find(s[0]) == std::string_view::npos) return false;
    size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    size_t digits = 0, dots = 0;
    for (; i < s.size(); i++) {
        if (s[i] >= '0' && s[i] <= '9')
            digits++;
        else if (s[i] == '.' && dots++ == 0)
            continue;
        else
            return true;
    }
    return digits == 0;
}

void append_text_csv(std::string& out, std::string_view s) {
    // Shown as text by every spreadsheet: the usual leading apostrophe.
    // (A tab or CR of the books is written as its code page glyph, which no
    // spreadsheet evaluates; the test is of the text as written.)
    if (plain_ascii(s, false)) {
        if (g_csv_guard && formula_like(s)) out += '\'';
        out.append(s);
        return;
    }
    std::string u;
    append_utf8(u, s);
    if (g_csv_guard && formula_like(u)) u.insert(0, 1, '\'');
    if (u.find_first_of(",\"\r\n") == std::string::npos) {
        out += u;
        return;
    }
    out += '"';
    for (char ch : u) {
        if (ch == '"') out += '"';
        out += ch;
    }
    out += '"';
}

// Works byte by byte on UTF-8, where the bytes of these five characters do not occur inside a
// longer sequence.
void append_escaped(std::string& out, std::string_view s) {
    for (char ch : s) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += ch;
        }
    }
}

}  // namespace

bool rc_cell_is_number(const RcCell& c) { return is_numeric(c.v) && !is_date(c); }

void rc_append_csv(std::string& out, const RcCell& c) {
    // An empty cell adds nothing, but emit_row still writes its comma, so later columns keep their
    // places.
    if (c.empty()) return;
    if (c.v.type == VAR_STRING)
        append_text_csv(out, trimmed(c.v.text));
    else if (is_date(c))
        append_date(out, (int32_t)c.v.num);
    else
        append_figure(out, figure(c), false);
}

void rc_set_csv_guard(bool on) { g_csv_guard = on; }

void rc_append_html(std::string& out, const RcCell& c) {
    if (c.empty()) return;
    if (c.v.type == VAR_STRING) {
        const std::string_view t = trimmed(c.v.text);
        if (plain_ascii(t, true)) {
            out.append(t);
        } else {
            std::string u;
            append_utf8(u, t);
            append_escaped(out, u);
        }
    } else if (is_date(c)) {
        append_date(out, (int32_t)c.v.num);
    } else {
        const bool counts = c.pic == &PIC_ID_NUMBER || c.pic == &PIC_ID_NUMBER_SPILL || c.pic == &PIC_ACCOUNT_NUMBER;
        append_figure(out, figure(c), !counts);
    }
}

void rc_append_td(std::string& out, const RcCell& c) {
    out += rc_cell_is_number(c) ? "<td class=\"n\">" : "<td>";
    rc_append_html(out, c);
    out += "</td>";
}

std::string rc_cell_display(const RcCell& c) {
    std::string out;
    if (c.empty()) return out;
    if (c.v.type == VAR_STRING) {
        append_utf8(out, trimmed(c.v.text));
    } else if (is_date(c)) {
        append_date(out, (int32_t)c.v.num);
    } else {
        const bool counts = c.pic == &PIC_ID_NUMBER || c.pic == &PIC_ID_NUMBER_SPILL || c.pic == &PIC_ACCOUNT_NUMBER;
        append_figure(out, figure(c), !counts);
    }
    return out;
}

std::string rc_html_escape(std::string_view s) {
    std::string out;
    append_escaped(out, s);
    return out;
}

// Uses the same test and order as the HTML rows of emit_row, so headings built from these indexes
// line up with the cells.
std::vector<size_t> rc_shown_columns(const RcShape& s) {
    std::vector<size_t> out;
    for (size_t i = 0; i < s.columns.size(); i++)
        if (s.columns[i].roles & RC_D) out.push_back(i);
    return out;
}
