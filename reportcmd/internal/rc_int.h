// Internals of the report command: the report table built from the
// writer's blocks, and its renderers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rc_format.h"
#include "report_writer.h"

// One column of a report's rows: its CSV name, its HTML label, the roles
// of the blocks whose field at `col` fills it, and whether it names the
// HTML table of its group when the group heading has no text of its own.
struct RcColumn {
    const char* name;
    const char* label;
    uint8_t roles;  // bits 1 << RptRole
    uint8_t col;
    bool names_group = false;
    bool right = false;  // figures: aligned right
};

constexpr uint8_t rc_role(RptRole r) { return (uint8_t)(1u << r); }
constexpr uint8_t RC_D = rc_role(RPT_ROLE_DETAIL);
constexpr uint8_t RC_G = rc_role(RPT_ROLE_GROUP);
constexpr uint8_t RC_S = rc_role(RPT_ROLE_SECTION);

// How a report's blocks become rows.
struct RcShape {
    std::vector<RcColumn> columns;
    // The role whose block starts a new HTML table (RPT_ROLE_NONE: one).
    RptRole table_role = RPT_ROLE_NONE;
    // The whole report is its page header (the reconciliation): each row
    // of it with an amount is a row "item, amount".
    bool header_rows = false;
};

// A value with the picture the report shows it through.
struct RcCell {
    RptValue v;
    const Picture* pic = nullptr;
    bool empty() const { return v.type == VAR_NONE; }
};

// A caption and values placed under the table's columns (totals,
// sub-totals, the balance in a heading).
struct RcLine {
    std::string caption;        // code page 437 text
    std::vector<RcCell> cells;  // one per column
};

// A section's rows are written out as they come (CSV into the table's
// text, HTML into the section's), not kept: a register of 99,999 entries
// would otherwise be held twice.
struct RcSection {
    std::vector<RcCell> head;       // one per column: the group's values
    std::vector<RcCell> first_row;  // names the group when its heading has no text
    size_t row_count = 0;
    std::string html_rows;
    std::vector<RcLine> subtotals;
    std::vector<std::vector<RcCell>> rows;  // the "item, amount" rows of a header-only report
};

struct RcTable {
    std::string title;  // the report's title, as printed
    std::vector<RcLine> opening;
    std::vector<RcSection> sections;
    std::vector<RcLine> totals;
    std::string csv_rows;
};

// A figure whose true value the document states instead of the one its
// fixed-size field holds (a total past the field's digits): the field
// bound to `var`, or the free field of the row captioned `caption`.
struct RcExact {
    const void* var = nullptr;
    const char* caption = nullptr;
    Dec value{};
};

// Collects the table while a report runs (an RptObserver's block).
struct RcCollector {
    const RcShape* shape = nullptr;
    RcFormat format = RC_CSV;
    RcTable table;
    std::vector<RcCell> sticky;  // section and group values carried to rows
    std::vector<RcCell> row;     // the row being made, its room kept
    RptValue value;              // the same for one field's value
    std::vector<RcExact> exact;  // true figures beside the fields'
    bool seen_header = false;
};
void rc_collect(void* ctx, const Report& r, const PrintBlock& b, RptBlockKind kind);

// What the page heading said, for the CSV-less formats.
struct RcHeading {
    std::string name, period, bank;  // code page 437, trimmed
    std::string subtitle;            // what the document is beside its title
    int32_t from = 0, to = 0;        // 0: not a period report
    int32_t as_of = 0;               // a reconciliation document's statement date
};

// Cell texts. CSV: plain figures, ISO dates, UTF-8 text, quoted when it
// must be (RFC 4180).
void rc_append_csv(std::string& out, const RcCell& c);
// Display: amounts with thousands separators and a leading "-".
std::string rc_cell_display(const RcCell& c);
// The display text escaped for HTML.
void rc_append_html(std::string& out, const RcCell& c);
// The HTML <td> of a cell, figures aligned right.
void rc_append_td(std::string& out, const RcCell& c);
std::string rc_html_escape(std::string_view s);
bool rc_cell_is_number(const RcCell& c);
std::string rc_utf8(std::string_view cp437);
std::string rc_iso_date(int32_t day);

// The columns an HTML table shows (the others name its caption).
std::vector<size_t> rc_shown_columns(const RcShape& s);
std::string rc_render_csv(const RcShape& s, const RcTable& t, const RcHeading& h);
std::string rc_render_html(const RcShape& s, const RcTable& t, const RcHeading& h);
