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

// ---- Stops -------------------------------------------------------------------

// The code that an operating-system error number stands for: itself up to
// 18, "unknown" beyond.
[[nodiscard]] int df_os_code(int dos);
// An operating-system failure on an open file: path " :" number.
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
