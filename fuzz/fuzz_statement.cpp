// The statement readers on arbitrary bytes: the format is told from the
// content as the import command does, every reader is tried on the bytes,
// and the CSV reader also under a column map read from the input's first
// line. A statement that is read must hold only what the readers promise.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "statement.h"

namespace {
std::string g_path;

void expect_sound(const ImpStatement& st) {
    for (const ImpLine& l : st.lines)
        if (l.line_no < 1) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_path =
        (std::filesystem::temp_directory_path() / ("cw_fuzz_stmt_" + std::to_string(std::random_device{}()) + ".ofx"))
            .string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text((const char*)data, size);
    std::string err;
    imp_detect_format(text);

    ImpStatement qif;
    if (imp_parse_qif(text, &qif, &err)) expect_sound(qif);

    // "map line \n csv": the map as a person would write it, on one line
    // with ';' for line ends.
    const size_t nl = text.find('\n');
    std::string map_text(text.substr(0, nl == std::string_view::npos ? 0 : nl));
    for (char& c : map_text)
        if (c == ';') c = '\n';
    ImpCsvMap map;
    if (!imp_parse_map(map_text, &map, &err)) map = ImpCsvMap{.date = 1, .amount = 2, .payee = 3};
    ImpStatement csv;
    if (imp_parse_csv(nl == std::string_view::npos ? text : text.substr(nl + 1), map, &csv, &err)) {
        expect_sound(csv);
        imp_assign_identities(&csv);
    }

    // The OFX reader works on a file.
    {
        std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
        out.write((const char*)data, (std::streamsize)size);
    }
    ImpStatement ofx;
    if (imp_parse_ofx(g_path, text, &ofx, &err)) expect_sound(ofx);
    return 0;
}
