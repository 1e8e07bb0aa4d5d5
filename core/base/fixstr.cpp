/*
 * Compares, trims, pads and moves text that is held at a fixed width with blanks filling the tail.
 * Trailing blanks carry no meaning here: comparison treats a missing tail as blanks, and reading a
 * field back strips them. Functions that build text return a new string, while the field setter
 * writes straight into the caller's buffer, which must have room for n bytes.
 */
#include "fixstr.h"

#include <algorithm>
#include <cstring>

int str_cmp(std::string_view a, std::string_view b) {
    // Fields of one length (the usual case: a field against its own kind)
    // compare as bytes; memcmp's order is that of unsigned char.
    if (a.size() == b.size()) {
        // An empty view may hold a null data pointer, which memcmp must not be given even for zero
        // bytes.
        const int c = a.empty() ? 0 : std::memcmp(a.data(), b.data(), a.size());
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    // With unequal lengths the shorter side reads as blanks past its end, so "AB" equals "AB  "
    // but sorts above "AB" followed by a tab, since 9 is below 32.
    size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; i++) {
        unsigned char ca = i < a.size() ? (unsigned char)a[i] : ' ';
        unsigned char cb = i < b.size() ? (unsigned char)b[i] : ' ';
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return 0;
}

bool str_eq(std::string_view a, std::string_view b) { return str_cmp(a, b) == 0; }

std::string str_join(std::string_view a, std::string_view b) {
    std::string out(a.substr(0, STR_JOIN_MAX));
    size_t room = STR_JOIN_MAX - out.size();
    out += b.substr(0, room);
    return out;
}

std::string str_trim_right(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && s[e - 1] == ' ') e--;
    return std::string(s.substr(0, e));
}

std::string str_trim(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && s[b] == ' ') b++;
    return str_trim_right(s.substr(b));
}

std::string str_pad(std::string_view s, size_t width) {
    std::string out(s.substr(0, width));
    out.resize(width, ' ');
    return out;
}

std::string str_center(std::string_view s, int width) {
    if (width <= 0) return std::string();
    std::string t = str_trim(s);
    if ((int)t.size() >= width) return t.substr(0, width);
    // The odd blank goes in front: "abc" in width 10 gets (10 - 3 + 1) / 2 = 4 before and 3 after.
    int before = (width - (int)t.size() + 1) / 2;
    std::string out(before, ' ');
    out += t;
    out.resize(width, ' ');
    return out;
}

std::string str_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    return out;
}

void fs_set(char* dst, size_t n, std::string_view src) {
    size_t k = std::min(n, src.size());
    std::copy_n(src.data(), k, dst);
    std::fill(dst + k, dst + n, ' ');
}

std::string fs_get(const char* src, size_t n) { return str_trim_right(std::string_view(src, n)); }
