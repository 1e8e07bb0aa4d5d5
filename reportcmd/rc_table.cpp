// The report table: rows, groups and totals taken from the blocks the
// writer prints, with the values the report procedures stored in them.
#include <cmath>
#include <cstdio>

#include "dates.h"
#include "fixstr.h"
#include "headless.h"
#include "rc_int.h"

namespace {

bool is_numeric(const RptValue& v) { return v.type != RPT_VAR_NONE && v.type != RPT_VAR_STRING; }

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
        if (c.col <= f.col + f.width - 1 && (best < 0 || c.col > s.columns[(size_t)best].col)) best = (int)i;
    }
    return best;
}

// The texts of a row, joined; rules and the "$" and "*" marks left out.
std::string row_caption(const PrintBlock& b, size_t row) {
    std::string out;
    for (const RptField& f : b.fields) {
        if (f.row != row) continue;
        std::string t;
        if (f.kind == RPT_LITERAL)
            t = b.rows[row].chars.substr(f.col - 1, f.width);
        else if (rpt_field_value(f).type == RPT_VAR_STRING)
            t = rpt_field_value(f).text;
        std::string kept;
        for (char ch : t)
            if (ch != '$' && ch != '*') kept.push_back(ch);
        kept = str_trim(kept);
        if (kept.empty() || kept.find_first_not_of("-=") == std::string::npos) continue;
        if (!out.empty()) out += ' ';
        out += kept;
    }
    return out;
}

// A figure per row of the block, placed under its column.
std::vector<RcLine> lines_of(const RcShape& s, const PrintBlock& b) {
    std::vector<RcLine> out;
    for (size_t row = 0; row < b.rows.size(); row++) {
        RcLine line;
        line.cells.resize(s.columns.size());
        bool any = false;
        for (const RptField& f : b.fields) {
            if (f.row != row || f.kind == RPT_LITERAL) continue;
            RptValue v = rpt_field_value(f);
            if (!is_numeric(v)) continue;
            int c = column_under(s, f);
            if (c < 0) continue;
            line.cells[(size_t)c] = RcCell{v, f.pic};
            any = true;
        }
        if (!any) continue;
        line.caption = row_caption(b, row);
        out.push_back(line);
    }
    return out;
}

// The whole document as "item, amount" rows (the reconciliation).
void header_rows(RcCollector& c, const PrintBlock& b) {
    if (c.table.sections.empty()) c.table.sections.emplace_back();
    for (size_t row = 0; row < b.rows.size(); row++) {
        for (const RptField& f : b.fields) {
            if (f.row != row || f.kind == RPT_LITERAL) continue;
            RptValue v = rpt_field_value(f);
            if (!is_numeric(v)) continue;
            std::vector<RcCell> cells(2);
            cells[0].v.type = RPT_VAR_STRING;
            cells[0].v.text = row_caption(b, row);
            // An adjustment line left without its text.
            if (cells[0].v.text.empty()) cells[0].v.text = "Adjustment";
            cells[1] = RcCell{v, f.pic};
            c.table.sections.back().rows.push_back(cells);
        }
    }
}

std::string first_text(const PrintBlock& b) {
    for (const RptField& f : b.fields)
        if (f.kind == RPT_LITERAL && f.row < b.rows.size()) return str_trim(b.rows[f.row].chars.substr(f.col - 1, f.width));
    return "";
}

void fill(RcCollector& c, const PrintBlock& b, std::vector<RcCell>& cells) {
    for (const RptField& f : b.fields) {
        if (f.kind == RPT_LITERAL) continue;
        const int i = find_column(*c.shape, b.role, f.col);
        if (i >= 0) cells[(size_t)i] = RcCell{rpt_field_value(f), f.pic};
    }
}

void new_section(RcCollector& c) {
    c.table.sections.emplace_back();
    c.table.sections.back().head = c.sticky;
}

RcSection& current(RcCollector& c) {
    if (c.table.sections.empty()) new_section(c);
    return c.table.sections.back();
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
        case RPT_ROLE_DETAIL: {
            std::vector<RcCell> row = c.sticky;
            fill(c, b, row);
            current(c).rows.push_back(row);
            break;
        }
        case RPT_ROLE_SUBTOTAL:
            for (RcLine& l : lines_of(s, b)) current(c).subtotals.push_back(l);
            break;
        case RPT_ROLE_TOTAL:
            for (RcLine& l : lines_of(s, b)) c.table.totals.push_back(l);
            break;
        default: break;
    }
}

// ---------------------------------------------------------------- cell texts

std::string rc_utf8(std::string_view cp437) {
    std::string out;
    for (unsigned char ch : str_trim_right(cp437)) out += cp437_utf8(ch);
    return out;
}

std::string rc_iso_date(int32_t day) {
    int y = 0, m = 0, d = 0;
    if (!date_to_ymd(day, &y, &m, &d)) return "";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

namespace {

// The figure a numeric cell stands for, as the picture means it: the
// hundredths picture shows the integer part of a share counted in
// hundredths of a percent; every other picture its value at its places.
Dec figure(const RcCell& c) {
    const int places = c.pic ? c.pic->places : 2;
    switch (c.v.type) {
        case RPT_VAR_DEC: return c.v.dec;
        case RPT_VAR_REAL:
            if (c.pic == &PIC_HUNDREDTHS) return dec_make((int64_t)std::trunc(c.v.real), 2);
            return dec_store_double(c.v.real, 18, places);
        default: return dec_from_long(c.v.num);
    }
}

bool is_date(const RcCell& c) { return c.pic && c.pic->kind == PIC_KIND_DATE; }

std::string with_separators(const std::string& plain) {
    const bool neg = !plain.empty() && plain[0] == '-';
    std::string digits = neg ? plain.substr(1) : plain;
    const size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    const std::string rest = point == std::string::npos ? "" : digits.substr(point);
    std::string grouped;
    for (size_t i = 0; i < whole.size(); i++) {
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped.push_back(',');
        grouped.push_back(whole[i]);
    }
    std::string out = neg ? "-" : "";
    out.append(grouped);
    out.append(rest);
    return out;
}

}  // namespace

bool rc_cell_is_number(const RcCell& c) { return is_numeric(c.v) && !is_date(c); }

std::string rc_cell_csv(const RcCell& c) {
    if (c.empty()) return "";
    if (c.v.type == RPT_VAR_STRING) return rc_utf8(str_trim(c.v.text));
    if (is_date(c)) return rc_iso_date((int32_t)c.v.num);
    return dec_to_text(figure(c));
}

std::string rc_cell_display(const RcCell& c) {
    if (rc_cell_is_number(c)) {
        const bool counts = c.pic == &PIC_ID_NUMBER || c.pic == &PIC_ACCOUNT_NUMBER;
        return counts ? rc_cell_csv(c) : with_separators(rc_cell_csv(c));
    }
    return rc_cell_csv(c);
}
