// The settings file reader and writer on arbitrary bytes: every key read
// back must be the one found, a value set must read back, and saving then
// loading again must give the same keys and values.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "settings.h"

namespace {
std::string g_path;

void write_file(const uint8_t* data, size_t size) {
    std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
    out.write((const char*)data, (std::streamsize)size);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_path = (std::filesystem::temp_directory_path() / ("cw_fuzz_settings_" + std::to_string(std::random_device{}())))
                 .string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    write_file(data, size);
    Settings s;
    if (settings_load(g_path, &s) != 0) return 0;
    settings_problems_text(s);
    const std::vector<std::string> keys = settings_keys(s);
    for (const std::string& k : keys) {
        std::string v;
        if (!settings_get(s, k, &v)) std::abort();
        settings_line_of(s, k);
    }
    settings_set(s, "printer", "pdf:/tmp/out dir");
    std::string got;
    if (!settings_get(s, "printer", &got) || got != "pdf:/tmp/out dir") std::abort();
    if (settings_save(s) != 0) return 0;
    Settings again;
    if (settings_load(g_path, &again) != 0) std::abort();
    for (const std::string& k : settings_keys(s)) {
        std::string a, b;
        settings_get(s, k, &a);
        if (!settings_get(again, k, &b) || a != b) std::abort();
    }
    return 0;
}
