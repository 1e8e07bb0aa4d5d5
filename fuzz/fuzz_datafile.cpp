// OPEN of a fuzzed REGISTER.DAT with fuzzed key files, then every record
// read in record order and in the order of every key, both ways.
//
// Input layout: four little-endian 4-byte lengths, then the data file and
// its three key files, one after the other. A stop of the engine (a code
// no procedure handles) is an accepted answer; it is caught here.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "datafile.h"
#include "errors.h"
#include "fatal.h"
#include "records.h"

namespace {

struct Stop {};
void on_fatal(const std::string&, int) { throw Stop{}; }
void on_wait() { throw Stop{}; }

std::string g_dir;

// One of the input's leading lengths, little-endian as the layout says.
uint32_t input_length(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

void put_file(const std::string& name, const uint8_t* p, size_t n) {
    std::ofstream out(g_dir + "/" + name, std::ios::binary | std::ios::trunc);
    out.write((const char*)p, (std::streamsize)n);
}

void read_all() {
    SET(REGISTER);
    for (int i = 0; i < 100000 && !END_OF_FILE(REGISTER); i++) {
        NEXT(REGISTER);
        if (err_code()) break;
    }
    Key keys[] = {REG_ID_NO_KEY, REG_PAYEE_KEY, REG_DATE_KEY};
    for (const Key& k : keys) {
        SET(k);
        for (int i = 0; i < 100000; i++) {
            NEXT(REGISTER);
            if (err_code()) break;
        }
        for (int i = 0; i < 100000; i++) {
            PREVIOUS(REGISTER);
            if (err_code()) break;
        }
        GET(k, 2);
        GET(REGISTER, k);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_dir = (std::filesystem::temp_directory_path() / ("cw_fuzz_datafile_" + std::to_string(std::random_device{}())))
                .string();
    std::filesystem::create_directories(g_dir);
    df_set_data_dir(g_dir);
    df_set_memory_budget(1 << 20);
    rt_set_fatal_intercept(on_fatal);
    df_set_wait_hook(on_wait);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 16) return 0;
    uint32_t len[4];
    for (int i = 0; i < 4; i++) len[i] = input_length(data + 4 * i) % 65536;
    const uint8_t* p = data + 16;
    size_t left = size - 16;
    const char* names[] = {"REGISTER.DAT", "REGISTER.K01", "REGISTER.K02", "REGISTER.K03"};
    for (int i = 0; i < 4; i++) {
        size_t n = std::min<size_t>(len[i], left);
        put_file(names[i], p, n);
        p += n;
        left -= n;
    }
    try {
        OPEN(REGISTER);
        if (err_code() == 0 || err_code() == ERR_READ_ONLY) read_all();
    } catch (const Stop&) {
    }
    df_close_all(REGISTER);
    return 0;
}
