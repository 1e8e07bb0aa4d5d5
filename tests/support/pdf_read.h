// Reading a PDF back for a test: the words with their boxes, as
// `pdftotext -bbox` (poppler) locates them, sheet by sheet.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools.h"

struct PdfWord {
    int page = 0;                                       // 1-based
    double x_min = 0, y_min = 0, x_max = 0, y_max = 0;  // points, y down
    std::string text;                                   // UTF-8, entities decoded
};

struct PdfSheet {
    double width = 0, height = 0;
};

struct PdfRead {
    bool ok = false;
    std::vector<PdfSheet> sheets;
    std::vector<PdfWord> words;
};

namespace pdf_read_detail {

inline std::string attr(const std::string& tag, const char* name) {
    std::string key = std::string(" ") + name + "=\"";
    size_t at = tag.find(key);
    if (at == std::string::npos) return "";
    at += key.size();
    return tag.substr(at, tag.find('"', at) - at);
}

inline std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        size_t semi = s.find(';', i);
        std::string ent = s.substr(i, semi - i + 1);
        if (ent == "&amp;")
            out += '&';
        else if (ent == "&lt;")
            out += '<';
        else if (ent == "&gt;")
            out += '>';
        else if (ent == "&quot;")
            out += '"';
        else if (ent == "&apos;")
            out += '\'';
        else
            out += ent;
        i = semi;
    }
    return out;
}

}  // namespace pdf_read_detail

// The path must not need shell quoting beyond single quotes (test paths).
inline PdfRead pdf_read(const std::string& path) {
    PdfRead r;
    if (!require_tool("pdftotext", "poppler-utils")) return r;
    std::string cmd = "pdftotext -bbox '" + path + "' - 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::string html;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) html.append(buf, n);
    r.ok = pclose(p) == 0;
    using namespace pdf_read_detail;
    size_t at = 0;
    while ((at = html.find('<', at)) != std::string::npos) {
        size_t end = html.find('>', at);
        std::string tag = html.substr(at, end - at + 1);
        if (tag.rfind("<page ", 0) == 0) {
            r.sheets.push_back({std::atof(attr(tag, "width").c_str()), std::atof(attr(tag, "height").c_str())});
        } else if (tag.rfind("<word ", 0) == 0) {
            PdfWord w;
            w.page = (int)r.sheets.size();
            w.x_min = std::atof(attr(tag, "xMin").c_str());
            w.y_min = std::atof(attr(tag, "yMin").c_str());
            w.x_max = std::atof(attr(tag, "xMax").c_str());
            w.y_max = std::atof(attr(tag, "yMax").c_str());
            size_t close = html.find("</word>", end);
            w.text = unescape(html.substr(end + 1, close - end - 1));
            r.words.push_back(w);
        }
        at = end;
    }
    return r;
}

// The words of one sheet joined by single blanks, line breaks where the
// baseline moves: what a reader sees on it.
inline std::vector<std::string> pdf_sheet_lines(const PdfRead& r, int page) {
    std::vector<std::string> lines;
    double y = -1;
    for (const PdfWord& w : r.words) {
        if (w.page != page) continue;
        if (lines.empty() || w.y_max - y > 0.5 || y - w.y_max > 0.5) {
            lines.emplace_back(w.text);
            y = w.y_max;
        } else {
            lines.back() += " " + w.text;
        }
    }
    return lines;
}

// The same lines in the order of the sheet, whatever order the reader
// found the words in: top to bottom, each line left to right.
inline std::vector<std::string> pdf_sheet_rows(const PdfRead& r, int page) {
    std::vector<PdfWord> words;
    for (const PdfWord& w : r.words)
        if (w.page == page) words.push_back(w);
    std::stable_sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
        if (a.y_max < b.y_max - 0.5 || a.y_max > b.y_max + 0.5) return a.y_max < b.y_max;
        return a.x_min < b.x_min;
    });
    PdfRead sorted;
    sorted.words = words;
    return pdf_sheet_lines(sorted, page);
}
