// A fresh, empty directory for one test. The name is random, not derived
// from addresses or counters, because ctest runs test cases in parallel
// processes that would otherwise pick the same name (the sanitizer
// allocator hands out the same addresses in every process).
#pragma once

#include <filesystem>
#include <random>
#include <string>

inline std::filesystem::path cw_make_temp_dir(const std::string& prefix) {
    std::random_device rd;
    std::uniform_int_distribution<unsigned long long> dist;
    for (;;) {
        std::filesystem::path p = std::filesystem::temp_directory_path() / (prefix + "_" + std::to_string(dist(rd)));
        std::error_code ec;
        if (std::filesystem::create_directory(p, ec)) return p;
    }
}
