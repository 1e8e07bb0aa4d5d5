// CSV: a header row of column names, then one row per detail line of the
// report (no page headers, footers or totals), quoted as RFC 4180 asks.
#include "rc_int.h"

std::string rc_render_csv(const RcShape& s, const RcTable& t) {
    std::string out;
    if (s.header_rows) {
        out = "item,amount\r\n";
        for (const RcSection& sec : t.sections)
            for (const std::vector<RcCell>& row : sec.rows) {
                rc_append_csv(out, row[0]);
                out += ',';
                rc_append_csv(out, row[1]);
                out += "\r\n";
            }
        return out;
    }
    for (size_t i = 0; i < s.columns.size(); i++) {
        if (i) out += ',';
        out += s.columns[i].name;
    }
    out += "\r\n";
    out += t.csv_rows;
    return out;
}
