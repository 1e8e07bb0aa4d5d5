// Shared by the screen tests: a fresh headless engine per test, and golden
// screens compared as text with a diff on failure.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fatal.h"
#include "golden.h"
#include "headless.h"
#include "keyscript.h"
#include "pictures.h"
#include "rtwin.h"
#include "screen.h"
#include "terminal.h"
#include "tones.h"

// rt_exit runs the exit hook before it exits; the tests' hook throws this
// instead, so a test can see that the program would have ended.
struct ExitCalled {};
inline void throw_exit() { throw ExitCalled{}; }

inline void test_input_end() {}

struct ScreenTest : testing::Test {
    void SetUp() override {
        hl_install();
        scr_reset();
        scr_alert();
        scr_help("", "");
        scr_set_input_end_handler(test_input_end);
        G_SOUND_ON = true;
        scr_rtwin_install();
        rt_set_exit_hook(throw_exit);
        // Two-digit years fall in 1947 .. 2046 whatever day the tests run.
        pic_set_this_year(2026);
    }
    void TearDown() override {
        scr_reset();
        rt_set_exit_hook(nullptr);
        pic_set_this_year(0);
    }
    // Types a script (key names in angle brackets).
    static void keys(const std::string& script) {
        std::vector<KeyCode> k;
        std::string err;
        ASSERT_EQ(ks_parse(script, &k, &err), ERR_NONE) << script << ": " << err;
        hl_push_keys(k);
    }
    static int beeps() { return (int)hl_tones().size(); }
    static std::string row(int r) { return scr_row_text(scr_buffer(), r); }
    // Cells of row r from column c (1-based), n of them, as UTF-8.
    static std::string at(int r, int c, int n) {
        std::string out;
        for (int i = 0; i < n; i++) out += plat_cp437_utf8(scr_buffer().cell[r - 1][c - 1 + i].ch);
        return out;
    }
};

inline std::vector<std::string> split_lines(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream ss(s);
    std::string line;
    while (std::getline(ss, line)) out.push_back(line);
    return out;
}

// Compares the screen with tests/screen/data/<name>.txt, as it stands.
inline void expect_golden(const std::string& name) {
    EXPECT_TRUE(golden_matches(std::string(CW_TEST_DATA_DIR) + "/" + name + ".txt", scr_screen_text(scr_buffer()),
                               GOLDEN_EXACT));
}
