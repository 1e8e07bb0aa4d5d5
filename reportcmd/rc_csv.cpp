// CSV: a header row of column names, then one row per detail line of the
// report (no page headers, footers or totals), quoted as RFC 4180 asks.
#include "rc_int.h"

namespace {

std::string quoted(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char ch : s) {
        if (ch == '"') out += '"';
        out += ch;
    }
    return out + "\"";
}

void add_record(std::string& out, const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); i++) {
        if (i) out += ',';
        out += quoted(fields[i]);
    }
    out += "\r\n";
}

}  // namespace

std::string rc_render_csv(const RcShape& s, const RcTable& t) {
    std::string out;
    std::vector<std::string> names;
    if (s.header_rows) {
        names = {"item", "amount"};
    } else {
        for (const RcColumn& c : s.columns) names.push_back(c.name);
    }
    add_record(out, names);
    for (const RcSection& sec : t.sections)
        for (const std::vector<RcCell>& row : sec.rows) {
            std::vector<std::string> f;
            for (const RcCell& c : row) f.push_back(rc_cell_csv(c));
            add_record(out, f);
        }
    return out;
}
