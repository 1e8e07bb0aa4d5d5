// CSV: a header row of column names, then one row per detail line of the
// report (no page headers, footers or totals), quoted as RFC 4180 asks.
#include "rc_int.h"

std::string rc_render_csv(const RcShape& s, const RcTable& t, const RcHeading& h) {
    std::string out;
    if (s.header_rows) {
        out = "item,amount\r\n";
        // The statement the document reconciles: its date and its bank.
        if (h.as_of) out += "Statement date," + rc_iso_date(h.as_of) + "\r\n";
        if (!h.bank.empty()) {
            RcCell bank;
            bank.v.type = VAR_STRING;
            bank.v.text = h.bank;
            out += "Bank account,";
            rc_append_csv(out, bank);
            out += "\r\n";
        }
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
