// Fixture of the report writer, routing and heading tests: the data files
// created empty in a temporary directory (also the data directory, where
// device.prn goes), the printer file PRINTER.TXT there, the headless screen
// and the screen as it stood when the scripted keys ran out.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "critical.h"
#include "datafile.h"
#include "errors.h"
#include "fatal.h"
#include "files.h"
#include "fixstr.h"
#include "headless.h"
#include "keys.h"
#include "openfiles.h"
#include "printer.h"
#include "records.h"
#include "report_writer.h"
#include "rtwin.h"
#include "screen.h"
#include "stop.h"
#include "tempdir.h"

namespace rw {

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

// Raw characters of the taken screen, row and col 1-based.
inline std::string screen_at(int row, int col, int n) {
    std::string s;
    for (int i = 0; i < n; i++) s.push_back((char)g_last_screen.cell[row - 1][col - 1 + i].ch);
    return s;
}

// Where text stands on the taken screen: {row, col} 1-based, {0, 0} if nowhere.
inline std::pair<int, int> find_on_screen(const std::string& text) {
    for (int r = 1; r <= 25; r++)
        for (int c = 1; c + (int)text.size() - 1 <= 80; c++)
            if (screen_at(r, c, (int)text.size()) == text) return {r, c};
    return {0, 0};
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<KeyCode> typed(std::string_view s) {
    std::vector<KeyCode> k;
    for (char c : s) k.push_back((KeyCode)(unsigned char)c);
    return k;
}
inline std::vector<KeyCode> operator+(std::vector<KeyCode> a, const std::vector<KeyCode>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class WriterTest : public ::testing::Test {
protected:
    std::filesystem::path dir;

    std::filesystem::path printer_file() const { return dir / "PRINTER.TXT"; }
    std::filesystem::path report_file() const { return dir / "device.prn"; }

    void SetUp() override {
        dir = cw_make_temp_dir("cw_reports");
        df_set_data_dir(dir.string() + "/");
        records_reset();
        fs_set(REPORT_DEVICE, "device.prn");
        plat_printer_set_path("");
        rt_set_fatal_intercept(fatal_in_test);
        rt_set_stop_display(record_stop);
        plat_set_critical_handler(scr_critical_prompt);
        start_keys({});
        g_stops.clear();
        for (DataFile* f : DATA_FILES) {
            CREATE(*f);
            ASSERT_EQ(err_code(), 0) << "creating " << f->decl->name << ": " << err_text();
        }
    }

    void TearDown() override {
        EXPECT_TRUE(g_stops.empty()) << "program stop: " << (g_stops.empty() ? "" : g_stops[0]);
        for (DataFile* f : DATA_FILES)
            if (f->st) CLOSE(*f);
        plat_printer_set_path("");
        plat_set_critical_handler(nullptr);
        scr_reset();
        std::filesystem::remove_all(dir);
    }

    // A fresh headless screen with these keys queued.
    void start_keys(const std::vector<KeyCode>& keys) {
        g_screen_taken = false;
        scr_reset();
        hl_install();
        scr_set_input_end_handler(take_screen);
        hl_push_keys(keys);
    }

    void write_report_file(const std::string& bytes) {
        std::ofstream out(report_file(), std::ios::binary);
        out << bytes;
    }
};

}  // namespace rw
