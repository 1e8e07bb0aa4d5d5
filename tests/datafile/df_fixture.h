// Test support of the data-file engine: a fresh data directory per test and
// a fatal-stop intercept that throws, so a test can assert the stop code.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "dates.h"
#include "datafile.h"
#include "df_int.h"
#include "errors.h"
#include "fatal.h"
#include "files.h"
#include "fixstr.h"
#include "openfiles.h"
#include "records.h"
#include "stop.h"
#include "tempdir.h"

struct FatalStop {
    std::string text;
    int code;
};

inline void throw_on_fatal(const std::string& text, int code) { throw FatalStop{text, code}; }

// A wait for a held record or a locked file ends the test's operation, as
// Ctrl-Break and Esc would end the program.
constexpr int WAIT_STOP = -1;
inline void throw_on_wait() { throw FatalStop{"waiting", WAIT_STOP}; }

// A program stop no test asked for ends the test's operation too: without a
// screen the stop would end the whole test program.
constexpr int PROGRAM_STOP = -2;
inline void throw_on_stop(const char* message) { throw FatalStop{message ? message : "", PROGRAM_STOP}; }

inline std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write((const char*)b.data(), (std::streamsize)b.size());
}

class DataDir : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = cw_make_temp_dir("cw_df_" + std::string(info->test_suite_name()) + "_" + info->name()).string();
        df_set_data_dir(dir);
        df_set_memory_budget(DF_DEFAULT_MEMORY);
        df_set_build_threads(0);
        rt_set_fatal_intercept(throw_on_fatal);
        rt_set_stop_display(throw_on_stop);
        df_set_wait_hook(throw_on_wait);
        plat_set_files(nullptr);
        // The engine's own logic does not depend on flushing; the tests
        // of durability set the mode they are about.
        df_set_sync(DF_SYNC_OFF);
        records_reset();
    }
    void TearDown() override {
        plat_set_files(nullptr);
        for (DataFile* f : DATA_FILES)
            if (f->st) df_close_all(*f);
        rt_set_fatal_intercept(nullptr);
        rt_set_stop_display(nullptr);
        df_set_wait_hook(nullptr);
        df_set_sync(DF_SYNC_NORMAL);
        std::filesystem::remove_all(dir);
        df_set_data_dir("");
        EXPECT_TRUE(G_OPEN_FILES.empty()) << "files left in the table of open files";
        G_OPEN_FILES.clear();
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
};

// A register entry with the fields that keys use.
inline void fill_reg(int32_t date, const char* payee, int64_t id, int64_t cents = 100) {
    CLEAR(REGISTER);
    REG.DATE = date;
    fs_set(REG.PAYEE, payee);
    REG.ID_NO = Dec{id, 0};
    REG.CHE_AMOUNT = Dec{cents, 2};
    fs_set(REG.BANK, "FIRST NATIONAL");
}

// Expects stmt to stop the program with code.
#define EXPECT_STOP(stmt, want_code)                                     \
    do {                                                                 \
        bool stopped_ = false;                                           \
        try {                                                            \
            stmt;                                                        \
        } catch (const FatalStop& s_) {                                  \
            stopped_ = true;                                             \
            EXPECT_EQ(s_.code, (want_code)) << "stop text: " << s_.text; \
        }                                                                \
        EXPECT_TRUE(stopped_) << #stmt " did not stop";                  \
    } while (0)
