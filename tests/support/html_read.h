// Reading an HTML page back for a test with a real parser (Python's
// html.parser): the document's headings and paragraphs, and every table
// with its caption and the text of each cell, entities decoded.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tools.h"

struct HtmlTable {
    std::string caption;
    std::vector<std::vector<std::string>> rows;  // <th> and <td> texts, trimmed
};

struct HtmlRead {
    bool ok = false;
    std::string title;                // <title>
    std::vector<std::string> blocks;  // <h1>..<h6> and <p> texts, in order
    std::vector<HtmlTable> tables;
};

namespace html_read_detail {

// One record per line, fields split by a unit separator: "T" title, "B"
// block, "C" caption of a new table, "R" a row's cells.
constexpr const char* SCRIPT = R"PY(
import sys, html.parser
class P(html.parser.HTMLParser):
    def __init__(s):
        super().__init__(convert_charrefs=True)
        s.text = None; s.row = None; s.out = []; s.table = False
    def handle_starttag(s, tag, a):
        if tag in ('title','h1','h2','h3','h4','h5','h6','p','caption','td','th'): s.text = ''
        if tag == 'table': s.out.append(['C', '']); s.table = True
        if tag == 'tr': s.row = []
    def handle_endtag(s, tag):
        t = ' '.join((s.text or '').split())
        if tag == 'title': s.out.append(['T', t])
        elif tag in ('h1','h2','h3','h4','h5','h6','p'): s.out.append(['B', t])
        elif tag == 'caption': s.out[-1][1] = t
        elif tag in ('td','th') and s.row is not None: s.row.append(t)
        elif tag == 'tr' and s.row is not None: s.out.append(['R'] + s.row); s.row = None
        if tag in ('title','h1','h2','h3','h4','h5','h6','p','caption','td','th'): s.text = None
    def handle_data(s, d):
        if s.text is not None: s.text += d
p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read()); p.close()
for r in p.out: sys.stdout.write('\x1f'.join(r) + '\n')
)PY";

}  // namespace html_read_detail

inline HtmlRead html_read(const std::string& page) {
    HtmlRead r;
    if (!require_tool("python3", "python3")) return r;
    char name[] = "/tmp/cw_html_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return r;
    close(fd);
    std::ofstream(name, std::ios::binary) << page;
    const std::string script = std::string(name) + ".py";
    std::ofstream(script) << html_read_detail::SCRIPT;
    FILE* p = popen(("python3 '" + script + "' '" + name + "'").c_str(), "r");
    std::string out;
    if (p) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        r.ok = pclose(p) == 0;
    }
    std::remove(name);
    std::remove(script.c_str());
    size_t at = 0;
    while (at < out.size()) {
        size_t nl = out.find('\n', at);
        if (nl == std::string::npos) nl = out.size();
        std::vector<std::string> f;
        size_t b = at;
        for (size_t i = at; i <= nl; i++)
            if (i == nl || out[i] == '\x1f') {
                f.push_back(out.substr(b, i - b));
                b = i + 1;
            }
        at = nl + 1;
        if (f[0] == "T" && f.size() > 1) r.title = f[1];
        if (f[0] == "B" && f.size() > 1) r.blocks.push_back(f[1]);
        if (f[0] == "C") r.tables.push_back({f.size() > 1 ? f[1] : "", {}});
        if (f[0] == "R" && !r.tables.empty()) r.tables.back().rows.emplace_back(f.begin() + 1, f.end());
    }
    return r;
}
