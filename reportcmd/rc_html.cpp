// HTML: one standalone page with the report's title, name, period and
// bank, a table per section with its sub-totals, and the totals. Every
// text from the books is escaped.
#include "fixstr.h"
#include "rc_int.h"

namespace {

std::string esc(std::string_view s) { return rc_html_escape(s); }

// The classes are those the functions below write: n for figures, balance for the opening lines.
// Totals get their weight from standing in a tfoot.
constexpr const char* STYLE =
    "body{font-family:sans-serif;margin:2em}"
    "h1{font-size:1.3em;margin-bottom:.2em}p{margin:.2em 0}"
    "table{border-collapse:collapse;margin:1.2em 0}"
    "caption{text-align:left;font-weight:bold;padding:.2em 0}"
    "th,td{padding:.15em .6em;border-bottom:1px solid #ccc;text-align:left}"
    ".n{text-align:right;white-space:nowrap}"
    "tfoot td,tr.balance td{font-weight:bold}";

// The figures' columns of the detail rows, aligned right.
std::string column_style(const RcShape& s) {
    // Builds one selector per figures' column. The number is the place among the shown columns,
    // not among all of them, and CSS counts from 1: a figure in the second shown column gives
    // nth-child(2). Balance rows are left out because their caption may span several columns,
    // which shifts the numbers of the cells after it.
    std::string out;
    const std::vector<size_t> cols = rc_shown_columns(s);
    for (size_t k = 0; k < cols.size(); k++)
        if (s.columns[cols[k]].right) {
            const std::string n = std::to_string(k + 1);
            out += "tbody tr:not(.balance) td:nth-child(" + n + "),";
        }
    if (out.empty()) return out;
    // The comma after the last selector has to go, or the browser would drop the whole rule.
    out.pop_back();
    return out + "{text-align:right;white-space:nowrap}";
}

std::string td(const RcCell& c) {
    std::string out;
    rc_append_td(out, c);
    return out;
}

// Writes a caption and its figures as one table row. The cells of a line are numbered by all the
// report's columns, so they are reached through cols. With five shown columns and the first figure
// in the fourth, the caption spans 3 and two cells follow, 5 in all. A line without figures has
// its caption across the whole row.
std::string line_row(const RcLine& l, const std::vector<size_t>& cols, const char* cls, const char* fallback) {
    std::string out = cls ? std::string("<tr class=\"") + cls + "\">" : "<tr>";
    // The caption takes the cells before the first figure.
    size_t first = cols.size();
    for (size_t k = 0; k < cols.size(); k++)
        if (!l.cells[cols[k]].empty()) {
            first = k;
            break;
        }
    const std::string caption = l.caption.empty() ? fallback : rc_utf8(l.caption);
    if (first == 0) {
        first = 1;  // no room before it: the caption shares the first cell's row
        out += "<td>" + esc(caption) + "</td>";
        for (size_t k = 1; k < cols.size(); k++) out += td(l.cells[cols[k]]);
        return out + "</tr>\n";
    }
    out += "<td colspan=\"" + std::to_string(first) + "\">" + esc(caption) + "</td>";
    for (size_t k = first; k < cols.size(); k++) out += td(l.cells[cols[k]]);
    return out + "</tr>\n";
}

// A group's table is named by the group's values the rows do not show,
// or, when its heading has none (the check details), by the first row's.
std::string caption_of(const RcShape& s, const RcSection& sec) {
    std::string text;
    // Joins the texts with single spaces; an empty one adds no space.
    auto add = [&](const RcCell& c) {
        const std::string t = rc_cell_display(c);
        if (t.empty()) return;
        if (!text.empty()) text += ' ';
        text += t;
    };
    // Columns with the detail role already appear in the rows. The size test covers a section
    // whose head was not filled.
    for (size_t i = 0; i < s.columns.size(); i++)
        if (!(s.columns[i].roles & RC_D) && i < sec.head.size()) add(sec.head[i]);
    if (text.empty() && sec.row_count > 0)
        for (size_t i = 0; i < s.columns.size(); i++)
            if (s.columns[i].names_group) add(sec.first_row[i]);
    return text;
}

// Writes one table: the opening lines first, then the section's rows, then its sub-totals and the
// footer's totals. footer may be nullptr, when the totals are placed elsewhere.
void table(std::string& out, const RcShape& s, const RcSection* sec, const std::vector<RcLine>& opening,
           const std::vector<RcLine>* footer) {
    const std::vector<size_t> cols = rc_shown_columns(s);
    out += "<table>\n";
    if (sec && s.table_role != RPT_ROLE_NONE) {
        const std::string cap = caption_of(s, *sec);
        if (!cap.empty()) out += "<caption>" + esc(cap) + "</caption>\n";
    }
    out += "<thead><tr>";
    for (size_t i : cols) {
        const bool n = s.columns[i].right;
        out += std::string(n ? "<th class=\"n\">" : "<th>") + esc(s.columns[i].label) + "</th>";
    }
    out += "</tr></thead>\n<tbody>\n";
    for (const RcLine& l : opening) out += line_row(l, cols, "balance", "");
    // These rows are already markup, made while the report ran; escaping them here would show the
    // tags as text.
    if (sec) out += sec->html_rows;
    out += "</tbody>\n";
    // The foot is gathered first, so that a table without totals gets no empty tfoot.
    std::string foot;
    if (sec)
        for (const RcLine& l : sec->subtotals) foot += line_row(l, cols, nullptr, "Sub-total");
    if (footer)
        for (const RcLine& l : *footer) foot += line_row(l, cols, nullptr, "Total");
    if (!foot.empty()) out += "<tfoot>\n" + foot + "</tfoot>\n";
    out += "</table>\n";
}

// For a report that is all page header: each row must hold two cells, the item and its amount.
std::string key_value_table(const RcTable& t) {
    std::string out = "<table>\n<thead><tr><th>Item</th><th class=\"n\">Amount</th></tr></thead>\n<tbody>\n";
    for (const RcSection& sec : t.sections)
        for (const std::vector<RcCell>& row : sec.rows) {
            out += "<tr><td>" + esc(rc_cell_display(row[0])) + "</td>" + td(row[1]) + "</tr>\n";
        }
    return out + "</tbody>\n</table>\n";
}

}  // namespace

std::string rc_render_html(const RcShape& s, const RcTable& t, const RcHeading& h) {
    const std::string title = rc_utf8(t.title);
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + esc(title) +
                      "</title>\n<style>" + STYLE + column_style(s) + "</style>\n</head>\n<body>\n";
    out += "<h1>" + esc(title) + "</h1>\n";
    if (!h.subtitle.empty()) out += "<h2>" + esc(rc_utf8(h.subtitle)) + "</h2>\n";
    if (!h.name.empty()) out += "<p class=\"name\">" + esc(rc_utf8(h.name)) + "</p>\n";
    std::string period = rc_utf8(h.period);
    // Dates join a period text in brackets, as in March (2024-03-01 to 2024-03-31), and stand
    // alone when there is no text.
    if (h.from || h.to) {
        const std::string dates = rc_iso_date(h.from) + " to " + rc_iso_date(h.to);
        period = period.empty() ? dates : period + " (" + dates + ")";
    }
    if (!period.empty()) out += "<p class=\"period\">" + esc(period) + "</p>\n";
    if (!h.bank.empty()) out += "<p class=\"bank\">Bank account: " + esc(rc_utf8(h.bank)) + "</p>\n";
    if (h.as_of) out += "<p class=\"as-of\">As of " + rc_iso_date(h.as_of) + "</p>\n";
    if (s.header_rows) {
        out += key_value_table(t);
    } else if (s.table_role == RPT_ROLE_NONE) {
        // A report without rows still gets its table, with the column labels, the opening lines
        // and the totals around an empty section.
        const RcSection none;
        table(out, s, t.sections.empty() ? &none : &t.sections.front(), t.opening, &t.totals);
    } else {
        // The opening lines belong to the start of the report, so only the first table has them.
        // The totals cover all sections and therefore follow in a table of their own.
        for (size_t i = 0; i < t.sections.size(); i++)
            table(out, s, &t.sections[i], i == 0 ? t.opening : std::vector<RcLine>{}, nullptr);
        if (!t.totals.empty()) {
            out += "<table class=\"totals\">\n<tbody>\n";
            for (const RcLine& l : t.totals) {
                // Each figure in a cell of its own (the excess: its amount
                // and its share).
                out += "<tr><td>" + esc(l.caption.empty() ? "Total" : rc_utf8(l.caption)) + "</td>";
                // Empty cells are skipped, so the figures here do not line up with the report's
                // columns.
                for (const RcCell& c : l.cells)
                    if (!c.empty()) out += "<td class=\"n\">" + esc(rc_cell_display(c)) + "</td>";
                out += "</tr>\n";
            }
            out += "</tbody>\n</table>\n";
        }
    }
    out += "</body>\n</html>\n";
    return out;
}
