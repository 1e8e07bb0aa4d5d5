// The rules inside the report windows: a single line joined to the double
// frame where the windows divide their title or key help from the rest.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.h"

using e2e::run_headless;
using e2e::RunResult;
using e2e::ScratchDir;

namespace {

std::vector<std::string> rows_of(const std::string& screen) {
    std::vector<std::string> rows;
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
}

std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += s;
    return out;
}

}  // namespace

TEST(WindowRules, ShouldDrawSingleRulesInTheReportWindows) {
    struct Window {
        const char* keys;
        const char* marker;  // a text on the window's row marker_row
        int marker_row;
        std::vector<int> rules;  // window rows of single rules
        int width;
    };
    const Window windows[] = {
        {"<Esc>rd<Enter><Ctrl+Enter>", "Send report to:", 3, {5}, 47},
        // PRINTER.TXT is a directory here: the printer is not ready.
        {"<Esc>rd<Enter><Ctrl+Enter><Right><Enter>1<Enter>", "NOT READY", 2, {7}, 37},
        {"<Esc>r<Down><Down><Down><Down><Enter><Enter><Enter>", "PRINT CHECKS", 2, {3, 6}, 24},
        {"<Esc>ur<F7><Enter>", "PRINT BANK RECONCILIATION", 2, {3}, 56},
    };
    ScratchDir dir;
    ASSERT_EQ(run_headless(dir, "<Esc>q").exit_code, 0);
    std::filesystem::create_directory(dir.file("PRINTER.TXT"));
    for (const Window& w : windows) {
        SCOPED_TRACE(w.marker);
        const RunResult r = run_headless(dir, w.keys);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const std::vector<std::string> rows = rows_of(r.screen);
        size_t at = 0;
        while (at < rows.size() && rows[at].find(w.marker) == std::string::npos) at++;
        ASSERT_LT(at, rows.size()) << r.screen;
        const std::string rule = "\u255f" + repeated("\u2500", w.width - 2) + "\u2562";
        for (int row : w.rules) {
            const size_t line = at + (size_t)(row - w.marker_row);
            ASSERT_LT(line, rows.size()) << r.screen;
            EXPECT_NE(rows[line].find(rule), std::string::npos) << "row " << row << ":\n" << r.screen;
        }
    }
}
