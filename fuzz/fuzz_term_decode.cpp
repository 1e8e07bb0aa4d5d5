// The terminal input decoder on arbitrary bytes, in arbitrary pieces, under
// both key tables and both encodings: every call consumes at least one byte
// when told the input is at its end, and never reads past what it is given.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "terminal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    DecodeConfig cfg;
    cfg.table = (data[0] & 1) ? KT_LINUX : KT_XTERM;
    cfg.utf8 = (data[0] & 2) != 0;
    const bool chop = (data[0] & 4) != 0;
    std::vector<uint8_t> buf(data + 1, data + size);
    DecodeState st;
    size_t at = 0;
    while (at < buf.size()) {
        // Pieces as a slow link delivers them: first without the end flag.
        size_t len = chop ? std::min<size_t>(buf.size() - at, 1 + (buf[at] % 7)) : buf.size() - at;
        DecodeEvent ev;
        size_t used = plat_decode(st, cfg, buf.data() + at, len, false, &ev);
        if (used == 0) used = plat_decode(st, cfg, buf.data() + at, len, true, &ev);
        if (used == 0 || used > len) std::abort();
        at += used;
    }
    return 0;
}
