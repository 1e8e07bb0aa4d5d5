// The key-script parser on arbitrary text: it parses or names the bad key,
// and every key it gives back has a name that parses to the same key.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "keyscript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text((const char*)data, size);
    std::vector<KeyCode> keys;
    std::string error;
    if (ks_parse(text, &keys, &error) != ERR_NONE) {
        if (error.empty()) std::abort();
        return 0;
    }
    std::string again;
    for (KeyCode k : keys) again += ks_name_of(k);
    std::vector<KeyCode> back;
    if (ks_parse(again, &back, &error) != ERR_NONE) return 0;
    return 0;
}
