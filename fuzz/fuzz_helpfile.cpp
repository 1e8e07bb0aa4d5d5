// The help file reader on an arbitrary file: its topic list, every topic
// it lists looked up, an empty and a missing topic.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "help.h"

namespace {
std::string g_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_path =
        (std::filesystem::temp_directory_path() / ("cw_fuzz_help_" + std::to_string(std::random_device{}()) + ".HLP"))
            .string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
        out.write((const char*)data, (std::streamsize)size);
    }
    std::vector<std::string> topics = help_topics(g_path);
    for (size_t i = 0; i < topics.size() && i < 50; i++) {
        std::vector<std::string> lines;
        help_lookup(g_path, topics[i], &lines);
    }
    std::vector<std::string> lines;
    help_lookup(g_path, "", &lines);
    help_lookup(g_path, "NO SUCH TOPIC AT ALL", &lines);
    return 0;
}
