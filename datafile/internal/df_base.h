// The bottom of the data-file engine, below every layer: little-endian
// bytes, the stops, and the helpers of paths and the table of open files.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// ---- Bytes -------------------------------------------------------------------

inline uint16_t le16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
inline uint32_t le32(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
inline void put16(uint8_t* p, uint16_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

// Short runs of bytes compared without a call: key values and fields are a
// few to a few dozen bytes, where a call costs more than the comparison.
// Never reads outside the n bytes.
inline uint32_t df_load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline uint64_t df_load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
// The n (1 to 8) bytes at p as a number, the first byte highest.
inline uint64_t big_endian_at(const uint8_t* p, size_t n) {
    if (n == 8) return __builtin_bswap64(df_load64(p));
    if (n >= 4) {  // two overlapping loads
        const unsigned low = 8 * (unsigned)(n - 4);
        return ((uint64_t)__builtin_bswap32(df_load32(p)) << low) |
               (__builtin_bswap32(df_load32(p + n - 4)) & ((1ull << low) - 1));
    }
    uint64_t v = 0;
    for (size_t i = 0; i < n; i++) v = v << 8 | p[i];
    return v;
}
// memcmp's sign.
inline int df_compare_bytes(const uint8_t* a, const uint8_t* b, size_t n) {
    for (size_t i = 0; i < n; i += 8) {
        const size_t k = n - i < 8 ? n - i : 8;
        const uint64_t x = big_endian_at(a + i, k), y = big_endian_at(b + i, k);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}
inline bool df_same_bytes(const uint8_t* a, const uint8_t* b, size_t n) {
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8)
            if (df_load64(a + i) != df_load64(b + i)) return false;
        return df_load64(a + n - 8) == df_load64(b + n - 8);
    }
    if (n >= 4) return df_load32(a) == df_load32(b) && df_load32(a + n - 4) == df_load32(b + n - 4);
    for (size_t i = 0; i < n; i++)
        if (a[i] != b[i]) return false;
    return true;
}

// ---- Stops -------------------------------------------------------------------

// The code that an operating-system error number stands for: itself up to
// 18, "unknown" beyond.
[[nodiscard]] int df_os_code(int dos);
// An operating-system failure on a file, set as the last error: the
// table's code where its message says it ("ACCESS DENIED"), else 999 in
// words that name the file ("REGISTER.K01: DISK FULL", "REGISTER.K01:
// Input/output error", the one line of a symbolic link refused). Returns
// the code set.
int df_os_fail(const std::string& path, int dos);
// A file that did not open: 2 or 3 for one that is missing (its caller
// creates it), else as df_os_fail.
int df_open_fail(const std::string& path, int dos);
// The same failure as a stop.
[[noreturn]] void df_os_stop(const std::string& path, int dos);
[[noreturn]] void df_stop(const std::string& text, int code);

// ---- Paths -------------------------------------------------------------------

// Whether the file at path is in the table of open files, under this
// spelling or another one of the same file. A file about to be created or
// overwritten must not be, or its owner would lose what it holds.
bool df_path_in_use(const std::string& path);
// Whether two paths name one existing file.
bool df_same_file(const std::string& a, const std::string& b);
bool df_path_has_extension(const std::string& path, const char* ext);
std::string df_replace_extension(const std::string& path, const std::string& ext);
