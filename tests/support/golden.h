// Whole screens compared with golden text files, for the headless cell
// buffer and for a pseudo-terminal's pane alike. A missing golden file
// fails (CW_UPDATE_GOLDEN=1 writes the screen as it stands instead); a
// difference names the first row that differs and shows every differing
// row with the whole screen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// How rows are compared: as they stand, or without their trailing blanks
// (a pane read through tmux drops them, and a golden file of it cannot
// show them).
enum GoldenRows { GOLDEN_EXACT, GOLDEN_TRIM_BLANKS };

// The rows of a screen text; trimmed, without trailing blanks, CRs and
// blank rows at the end.
inline std::vector<std::string> golden_rows(const std::string& text, GoldenRows how = GOLDEN_TRIM_BLANKS) {
    std::vector<std::string> rows;
    std::istringstream in(text);
    std::string row;
    while (std::getline(in, row)) {
        if (how == GOLDEN_TRIM_BLANKS) {
            if (!row.empty() && row.back() == '\r') row.pop_back();
            while (!row.empty() && row.back() == ' ') row.pop_back();
        }
        rows.push_back(row);
    }
    if (how == GOLDEN_TRIM_BLANKS)
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

inline ::testing::AssertionResult golden_matches(const std::filesystem::path& path, const std::string& screen,
                                                 GoldenRows how) {
    if (std::getenv("CW_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << screen;
        return ::testing::AssertionSuccess();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ::testing::AssertionFailure() << "golden screen missing: " << path.string() << "\nscreen:\n" << screen;
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string expected = ss.str();
    if (how == GOLDEN_EXACT ? expected == screen : golden_rows(expected) == golden_rows(screen))
        return ::testing::AssertionSuccess();
    const std::vector<std::string> want = golden_rows(expected, how), got = golden_rows(screen, how);
    auto failure = ::testing::AssertionFailure();
    failure << "screen differs from " << path.string();
    bool first = true;
    for (size_t i = 0; i < std::max(want.size(), got.size()); i++) {
        const std::string w = i < want.size() ? want[i] : "<none>", g = i < got.size() ? got[i] : "<none>";
        if (w == g) continue;
        failure << (first ? " first at row " : "row ") << i + 1 << "\n  want: " << w << "\n  got:  " << g << "\n";
        first = false;
    }
    failure << "--- whole screen ---\n";
    for (const std::string& r : got) failure << r << "\n";
    return failure;
}
