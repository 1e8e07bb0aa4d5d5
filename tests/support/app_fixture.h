// The harness every headless application test stands on: the seven data
// files created empty in a random temporary directory, the run-time's fatal
// stops turned into test exceptions, Program Stops recorded (a test fails if
// one happened), the headless back end with the screen taken when the
// scripted keys run out, and helpers to read what the screen and the files
// hold afterwards. The fixtures of the folders derive from AppTest and keep
// only their own records and layouts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "datafile.h"
#include "errors.h"
#include "fatal.h"
#include "fixstr.h"
#include "headless.h"
#include "keys.h"
#include "record_builders.h"
#include "records.h"
#include "screen.h"
#include "stop.h"
#include "tempdir.h"

using Keys = std::vector<KeyCode>;

inline CellBuffer g_last_screen;
inline bool g_screen_taken = false;
inline std::vector<std::string> g_stops;

inline void take_screen() {
    g_last_screen = scr_buffer();
    g_screen_taken = true;
}

inline void record_stop(const char* message) { g_stops.push_back(message ? message : "NO REASON GIVEN"); }

[[noreturn]] inline void fatal_in_test(const std::string& text, int code) {
    throw std::runtime_error("fatal stop: " + text + " code " + std::to_string(code));
}

// Characters of the screen taken at the end of input, row and col 1-based.
inline std::string screen_at(int row, int col, int n) {
    std::string s;
    for (int i = 0; i < n; i++) s.push_back((char)g_last_screen.cell[row - 1][col - 1 + i].ch);
    return s;
}
inline uint8_t attr_at(int row, int col) { return g_last_screen.cell[row - 1][col - 1].attr; }
inline std::string screen_text() { return scr_screen_text(g_last_screen); }
inline bool on_screen(const std::string& text) { return screen_text().find(text) != std::string::npos; }

// Text typed as key codes, one per character.
inline Keys typed(std::string_view s) {
    Keys k;
    for (char c : s) k.push_back((KeyCode)(unsigned char)c);
    return k;
}
inline Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A file's bytes as they stand on disk; empty when there is no such file.
inline std::string bytes_of(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class AppTest : public ::testing::Test {
protected:
    std::filesystem::path dir;

    // A fresh data directory named from `prefix`, the engine's records
    // cleared and the run-time's stops caught. Nothing is created yet, so
    // that a fixture can set what must precede the files.
    void open_test_dir(const std::string& prefix) {
        dir = cw_make_temp_dir(prefix);
        df_set_data_dir(dir.string() + "/");
        records_reset();
        rt_set_fatal_intercept(fatal_in_test);
        rt_set_stop_display(record_stop);
        g_stops.clear();
    }

    static void create_data_files() {
        for (DataFile* f : DATA_FILES) {
            CREATE(*f);
            ASSERT_EQ(err_code(), 0) << "creating " << f->decl->name << ": " << err_text();
        }
    }

    void TearDown() override {
        EXPECT_TRUE(g_stops.empty()) << "program stop: " << (g_stops.empty() ? "" : g_stops[0]);
        for (DataFile* f : DATA_FILES)
            if (f->st) CLOSE(*f);
        scr_reset();
        std::filesystem::remove_all(dir);
    }

    // A fresh headless screen; `on_input_end` runs when the keys run out.
    static void start_screen(void (*on_input_end)()) {
        scr_reset();
        hl_install();
        scr_set_input_end_handler(on_input_end);
    }

    // A fresh headless screen with these keys queued; the screen is taken
    // when they run out.
    static void start_keys(const Keys& keys) {
        g_screen_taken = false;
        start_screen(take_screen);
        hl_push_keys(keys);
    }

    // Runs a procedure on a script of keys; the screen is taken when the
    // keys run out (if the procedure still waits then).
    static void run(void (*proc)(), const Keys& keys) {
        start_keys(keys);
        proc();
    }

    // Closes and opens a file again so that what follows reads the disk.
    static void reopen(DataFile& f) {
        CLOSE(f);
        OPEN(f);
        ASSERT_EQ(err_code(), 0) << f.decl->name << ": " << err_text();
    }
};
