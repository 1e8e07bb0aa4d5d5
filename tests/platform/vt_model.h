// A small model of a terminal for the renderer's tests: it applies the
// sequences the renderer sends (cursor moves absolute and along the row, SGR, clear, scroll region,
// line feed and reverse index at the margins, charset switches; cursor
// shape, visibility and OSC strings are read and ignored) to a grid of
// cells, each holding its text and the SGR in force when it was written.
// Two models fed different byte streams can then be compared cell by cell.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

struct VtModel {
    struct VCell {
        std::string text = " ";
        std::string sgr = "?";  // "?": never written (or scrolled in)
        bool operator==(const VCell& o) const { return text == o.text && sgr == o.sgr; }
    };
    int rows, cols;
    std::vector<std::vector<VCell>> grid;
    int row = 0, col = 0;
    int top = 0, bottom;
    std::string sgr = "0";
    bool dec = false;
    std::string error;  // a sequence the model does not know

    VtModel(int r, int c) : rows(r), cols(c), grid((size_t)r, std::vector<VCell>((size_t)c)), bottom(r - 1) {}

    void scroll_up() {
        grid.erase(grid.begin() + top);
        grid.insert(grid.begin() + bottom, std::vector<VCell>((size_t)cols));
    }
    void scroll_down() {
        grid.erase(grid.begin() + bottom);
        grid.insert(grid.begin() + top, std::vector<VCell>((size_t)cols));
    }
    void put(const std::string& glyph) {
        if (row < rows && col < cols) grid[(size_t)row][(size_t)col] = VCell{glyph, sgr};
        if (col < cols - 1) col++;  // autowrap is off
    }
    std::vector<int> params(const std::string& p) {
        std::vector<int> v;
        int cur = 0;
        bool any = false;
        for (char ch : p) {
            if (ch == ';') {
                v.push_back(any ? cur : 0);
                cur = 0;
                any = false;
            } else if (ch >= '0' && ch <= '9') {
                cur = cur * 10 + (ch - '0');
                any = true;
            }
        }
        if (any || !p.empty()) v.push_back(any ? cur : 0);
        return v;
    }
    void csi(const std::string& p, char final) {
        std::vector<int> v = params(p);
        auto arg = [&](size_t i, int d) { return i < v.size() && v[i] > 0 ? v[i] : d; };
        if (!p.empty() && (p[0] == '?' || p[0] == '>' || p[0] == '<')) return;  // modes
        switch (final) {
            case 'H':
                row = arg(0, 1) - 1;
                col = arg(1, 1) - 1;
                break;
            case 'C':
                col = std::min(cols - 1, col + arg(0, 1));
                break;
            case 'D':
                col = std::max(0, col - arg(0, 1));
                break;
            case 'J':
                for (auto& r : grid)
                    for (auto& c : r) c = VCell{" ", sgr};
                break;
            case 'm':
                sgr = p.empty() ? "0" : p;
                break;
            case 'r':
                top = arg(0, 1) - 1;
                bottom = arg(1, rows) - 1;
                row = col = 0;
                break;
            case 'q':
                break;  // cursor shape
            default:
                error = "CSI " + p + final;
        }
    }
    void feed(const std::string& s) {
        for (size_t i = 0; i < s.size(); i++) {
            unsigned char b = (unsigned char)s[i];
            if (b == 0x1B) {
                char n = i + 1 < s.size() ? s[i + 1] : 0;
                if (n == '[') {
                    size_t j = i + 2;
                    while (j < s.size() && !((unsigned char)s[j] >= 0x40 && (unsigned char)s[j] <= 0x7E)) j++;
                    if (j >= s.size()) return;
                    csi(s.substr(i + 2, j - i - 2), s[j]);
                    i = j;
                } else if (n == ']') {
                    size_t j = s.find('\x07', i);
                    if (j == std::string::npos) return;
                    i = j;
                } else if (n == '(') {
                    dec = i + 2 < s.size() && s[i + 2] == '0';
                    i += 2;
                } else if (n == 'M') {
                    if (row == top)
                        scroll_down();
                    else if (row > 0)
                        row--;
                    i++;
                } else {
                    error = std::string("ESC ") + n;
                    i++;
                }
            } else if (b == '\n') {
                if (row == bottom)
                    scroll_up();
                else if (row < rows - 1)
                    row++;
                col = 0;  // the tty's ONLCR sends CR LF
            } else if (b == '\r') {
                col = 0;
            } else if (b < 0x20) {
                error = "control " + std::to_string(b);
            } else {
                size_t n = 1;
                if (b >= 0xF0)
                    n = 4;
                else if (b >= 0xE0)
                    n = 3;
                else if (b >= 0xC0)
                    n = 2;
                put((dec ? "dec:" : "") + s.substr(i, n));
                i += n - 1;
            }
        }
    }
    std::string text_row(int r) const {
        std::string t;
        for (const VCell& c : grid[(size_t)r]) t += c.text;
        return t;
    }
};
