#include "printer_text.h"

#include "terminal.h"  // plat_cp437_to_unicode

namespace {

constexpr char LF = 0x0A, CR = 0x0D, FF = 0x0C, CTRL_Z = 0x1A;

void trim_right(std::string& s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
}

struct Reader {
    std::vector<PrintedPage> pages{1};
    std::string line;
    size_t col = 0;
    bool after_page_end = false;  // nothing printed since a page of the report ended

    void put(char c) {
        if (c != ' ') after_page_end = false;
        if (col >= (size_t)PRINTED_LINE_MAX) return;
        if (col >= line.size()) line.resize(col + 1, ' ');
        // A blank struck over a character leaves it, as on paper.
        if (c != ' ') line[col] = c;
        col++;
    }
    void end_line() {
        trim_right(line);
        pages.back().lines.push_back(line);
        line.clear();
        col = 0;
    }
    // The printer ejects the sheet and keeps the print position's column;
    // what is already on the current line belongs to the old sheet.
    void form_feed() {
        if (after_page_end) {
            // The page already ended: the feed only moves to the top.
            pages.back().lines.clear();
            line.assign(col, ' ');
            after_page_end = false;
            return;
        }
        std::string rest(col, ' ');
        end_line();
        pages.emplace_back();
        line = rest;
        col = rest.size();
    }
    static bool blank(const PrintedPage& p) {
        for (const std::string& l : p.lines)
            if (!l.empty()) return false;
        return true;
    }
};

}  // namespace

std::vector<PrintedPage> PRINTED_PAGES(const std::string& job) { return PRINTED_PAGES(job, {}); }

std::vector<PrintedPage> PRINTED_PAGES(const std::string& job, const std::vector<size_t>& page_ends) {
    Reader r;
    size_t next_end = 0;
    for (size_t at = 0; at < job.size(); at++) {
        if (next_end < page_ends.size() && page_ends[next_end] == at) {
            while (next_end < page_ends.size() && page_ends[next_end] == at) next_end++;
            // A line begun on the page that ended goes with it.
            trim_right(r.line);
            if (!r.line.empty()) r.end_line();
            r.line.clear();
            r.pages.emplace_back();
            r.col = 0;
            r.after_page_end = true;
        }
        const char c = job[at];
        if (c == CTRL_Z) break;
        if (c == LF)
            r.end_line();
        else if (c == CR)
            r.col = 0;
        else if (c == FF)
            r.form_feed();
        else if ((unsigned char)c < 0x20)
            continue;
        else
            r.put(c);
    }
    trim_right(r.line);
    if (!r.line.empty()) r.end_line();
    // Blank lines after the last printed one only move the paper.
    for (PrintedPage& p : r.pages)
        while (!p.lines.empty() && p.lines.back().empty()) p.lines.pop_back();
    while (!r.pages.empty() && Reader::blank(r.pages.back())) r.pages.pop_back();
    return r.pages;
}

namespace {

void append_utf8(std::string& out, uint32_t u) {
    if (u < 0x80) {
        out += (char)u;
    } else if (u < 0x800) {
        out += (char)(0xC0 | (u >> 6));
        out += (char)(0x80 | (u & 0x3F));
    } else {
        // Three bytes reach U+FFFF; U+2500 becomes E2 94 80.
        out += (char)(0xE0 | (u >> 12));
        out += (char)(0x80 | ((u >> 6) & 0x3F));
        out += (char)(0x80 | (u & 0x3F));
    }
}

}  // namespace

std::string cp437_text_to_utf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up would compare below 0x20 and be lost.
        unsigned char b = (unsigned char)c;
        if (c == LF || c == CR || c == FF)
            out += c;
        else if (b < 0x20)
            continue;
        else
            append_utf8(out, plat_cp437_to_unicode(b));
    }
    return out;
}
