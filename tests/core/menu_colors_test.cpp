// The menu's highlights, which a text screen cannot show: the program run
// in-process on the headless back end, the cell attributes read at the
// moment the script runs out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafile.h"
#include "e2e.h"
#include "headless.h"
#include "keyscript.h"
#include "records.h"
#include "screen.h"
#include "startup.h"

namespace {

CellBuffer g_seen;
bool g_captured = false;

void capture_screen() {
    if (g_captured) return;
    g_seen = scr_buffer();
    g_captured = true;
}

// Runs the whole program on dir with the keys; the screen as it stood when
// the keys ran out.
CellBuffer run_in_process(const e2e::ScratchDir& dir, const std::string& script) {
    std::vector<KeyCode> keys;
    std::string error;
    EXPECT_EQ(ks_parse(script, &keys, &error), ERR_NONE) << script << ": " << error;
    records_reset();
    df_set_data_dir(dir.path.string());
    scr_reset();
    hl_install();
    hl_push_keys(keys);
    g_captured = false;
    scr_set_input_end_handler(capture_screen);
    QUARTZEL();
    for (DataFile* f : DATA_FILES)
        if (f->st) CLOSE(*f);
    scr_reset();
    EXPECT_TRUE(g_captured) << script << ": the program ended before the keys ran out";
    return g_seen;
}

struct Span {
    int row, col, width;  // 1-based
    uint8_t attr;
};

}  // namespace

TEST(MainMenu, ShouldShowTheHighlightBlackOnLightGreyAndTheRestLightGreyOnBlack) {
    struct Case {
        const char* keys;
        std::vector<Span> spans;
    };
    const Case cases[] = {
        {"<Esc>", {{4, 4, 7, 0x70}, {4, 13, 9, 0x07}, {2, 4, 42, 0x07}, {12, 37, 9, 0x07}}},
        {"<Esc><Left>", {{4, 45, 6, 0x70}, {4, 4, 7, 0x07}}},
        // In a pull-down its bar item is redrawn highlighted, and so is
        // the item under the cursor, over the whole width of the item.
        {"<Esc>r", {{4, 13, 9, 0x70}, {6, 13, 21, 0x70}, {7, 13, 21, 0x07}, {4, 4, 7, 0x07}}},
        {"<Esc>u<Down><Down><Down>", {{4, 32, 11, 0x70}, {9, 32, 14, 0x70}, {6, 32, 14, 0x07}}},
        {"<Esc>m<Down>", {{4, 23, 7, 0x70}, {7, 23, 12, 0x70}, {6, 23, 12, 0x07}}},
        // Led on by Right to the next pull-down, the bar item left behind
        // is plain: only the open pull-down's item is highlighted.
        {"<Esc><Enter><Right>", {{4, 13, 9, 0x70}, {4, 4, 7, 0x07}}},
        {"<Esc>u<Right><Right>", {{4, 13, 9, 0x70}, {4, 32, 11, 0x07}, {4, 4, 7, 0x07}}},
        // Back on the bar, the pull-down's item stays highlighted there.
        {"<Esc>u<Esc>", {{4, 32, 11, 0x70}, {4, 4, 7, 0x07}, {6, 32, 14, 0x07}}},
    };
    e2e::ScratchDir dir;
    for (const Case& c : cases) {
        const CellBuffer seen = run_in_process(dir, c.keys);
        for (const Span& s : c.spans)
            for (int i = 0; i < s.width; i++)
                EXPECT_EQ(seen.cell[s.row - 1][s.col - 1 + i].attr, s.attr)
                    << "keys " << c.keys << " row " << s.row << " column " << s.col + i;
    }
}
