// What row 25 tells the user while the data files open: the program run
// in-process on a back end that keeps row 25 as it stood at every flush to
// the terminal, so that a message the user never gets to see is caught.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "datafile.h"
#include "e2e.h"
#include "fixstr.h"
#include "headless.h"
#include "keyscript.h"
#include "records.h"
#include "screen.h"
#include "startup.h"

namespace {

struct StatusRow {
    std::string text;
    uint8_t attr;  // of its first cell
};
std::vector<StatusRow> g_rows;

void keep_row_25(CellBuffer& b) {
    StatusRow r{scr_row_text(b, 25), b.cell[24][0].attr};
    if (g_rows.empty() || g_rows.back().text != r.text || g_rows.back().attr != r.attr) g_rows.push_back(r);
}

const ScrBackend ROW_25_KEEPER = {hl_next_key, keep_row_25, nullptr, nullptr, nullptr};

void run_in_process(const e2e::ScratchDir& dir, const std::string& script) {
    std::vector<KeyCode> keys;
    std::string error;
    ASSERT_EQ(ks_parse(script, &keys, &error), ERR_NONE) << script << ": " << error;
    records_reset();
    df_set_data_dir(dir.path.string());
    scr_reset();
    hl_install();
    scr_set_backend(&ROW_25_KEEPER);
    hl_push_keys(keys);
    scr_set_input_end_handler([] {});
    g_rows.clear();
    QUARTZEL();
    for (DataFile* f : DATA_FILES)
        if (f->st) CLOSE(*f);
    scr_reset();
}

}  // namespace

TEST(Startup, ShouldShowEachFileAndTheRebuildOnRow25WhileItWorks) {
    e2e::ScratchDir dir;
    run_in_process(dir, "<Esc>q");
    ASSERT_TRUE(std::filesystem::remove(dir.path / "PAYEE.K01"));
    run_in_process(dir, "<Esc>q");

    const uint8_t GREY_ON_BLACK = 0x07, BLACK_ON_GREY = 0x70;
    std::vector<StatusRow> want;
    for (const char* name : {"REGISTER", "PAYEE"})
        want.push_back({std::string("Opening File: ") + name, GREY_ON_BLACK});
    want.push_back({"REBUILDING KEY FILES FOR PAYEE", BLACK_ON_GREY});
    for (const char* name : {"ACCOUNTS", "BEG_BAL", "CATEGORY", "BANKS", "CONTROL"})
        want.push_back({std::string("Opening File: ") + name, GREY_ON_BLACK});
    want.push_back({"", GREY_ON_BLACK});  // all open: the screen is blanked
    for (StatusRow& w : want) w.text = str_center(w.text, 80);

    ASSERT_GE(g_rows.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(g_rows[i].text, want[i].text) << "row 25, state " << i + 1;
        EXPECT_EQ(g_rows[i].attr, want[i].attr) << want[i].text;
    }
}
