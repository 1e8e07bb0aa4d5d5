// Blank-padded fixed-width strings, the STRING(n) field type.
//
// Record buffers hold STRING(n) fields as char[n] with no terminator; these
// helpers are the only way the program reads and writes them, so padding is
// always blanks and nothing ever reads past n.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t STR_JOIN_MAX = 255;

// Comparison with the shorter string padded with blanks: -1, 0, 1.
int str_cmp(std::string_view a, std::string_view b);
bool str_eq(std::string_view a, std::string_view b);
// a followed by b, at most 255 characters.
std::string str_join(std::string_view a, std::string_view b);
// Leading and trailing blanks removed, then (width - len + 1) / 2 blanks
// before and the rest after; text longer than width is cut.
std::string str_center(std::string_view s, int width);
// a to z only; every other byte stays.
std::string str_upper(std::string_view s);
std::string str_trim_right(std::string_view s);
std::string str_trim(std::string_view s);
// Cut or blank-padded to exactly width.
std::string str_pad(std::string_view s, size_t width);

// STRING(n) fields.
void fs_set(char* dst, size_t n, std::string_view src);
inline std::string_view fs_view(const char* src, size_t n) { return std::string_view(src, n); }
std::string fs_get(const char* src, size_t n);  // trailing blanks removed

template <size_t N>
void fs_set(char (&dst)[N], std::string_view src) {
    fs_set(dst, N, src);
}
template <size_t N>
std::string_view fs_view(const char (&src)[N]) {
    return std::string_view(src, N);
}
template <size_t N>
std::string fs_get(const char (&src)[N]) {
    return fs_get(src, N);
}
