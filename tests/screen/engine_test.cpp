// Windows, colours, placement, selection bars, menus, alerts, Ctrl-Break
// and the end of scripted input.
#include "fixture.h"
#include "fixstr.h"
#include "stop.h"

namespace {

int32_t g_row_idx;
char g_help_line[80];
char g_text[10];
std::string g_snapshot;
CellBuffer g_snap_buf;
void snapshot_handler() {
    g_snapshot = scr_screen_text(scr_buffer());
    g_snap_buf = scr_buffer();
}

// A list like the register browse: field 1 of no width, field 2 a bar over
// a 13-row repeat group.
constexpr ScrItem LIST_ITEMS[] = {
    {.kind = IT_ENTRY, .row = 23, .col = 78},
    {.kind = IT_REPEAT, .row = 7, .col = 2, .rows = 13, .cols = 1, .row_step = 1, .members = 1, .var = 0},
    {.kind = IT_BAR, .row = 7, .col = 2, .rows = 1, .cols = 78, .hilite = 0x70},
};
constexpr ScrScreen LIST = {.color = 0x07, .items = LIST_ITEMS, .n_items = 3};

}  // namespace

TEST_F(ScreenTest, ShouldReturnTheZeroWidthFieldFirstAndEndTheBarAtItsEdges) {
    ScrVar vars[1] = {scr_var(g_row_idx)};
    g_row_idx = 1;
    scr_open(LIST, vars);
    scr_accept();
    EXPECT_EQ(scr_field(), 1) << "the first accept passes the field of no width";
    EXPECT_EQ(scr_keycode(), 0);
    struct Case {
        int start;
        const char* keys;
        int want_row;
        KeyCode want_key;
    } cases[] = {
        {13, "<Down>", 13, DOWN_KEY},
        {5, "<Down><Enter>", 6, ENTER_KEY},
        {1, "<Up>", 1, UP_KEY},
        {5, "<Up><Up><PgDn>", 3, PGDN_KEY},
        {5, "<End><Ins>", 13, INS_KEY},
        {5, "<Home><Del>", 1, DEL_KEY},
        {5, "<Tab><Tab><Shift+Tab><Ctrl+PgUp>", 6, CTRL_PGUP_KEY},
        {7, "s", 7, 's'},
        {7, "<F5><Enter>", 7, ENTER_KEY},
    };
    for (const Case& c : cases) {
        hl_install();
        g_row_idx = c.start;
        keys(c.keys);
        scr_accept();
        EXPECT_EQ(scr_field(), 2) << c.keys;
        EXPECT_EQ(scr_keycode(), c.want_key) << c.keys;
        EXPECT_EQ(g_row_idx, c.want_row) << c.keys;
        EXPECT_EQ(scr_choice(), c.want_row) << c.keys;
    }
    // Esc in the list goes back to field 1, which ends the accept with Esc.
    hl_install();
    keys("<Esc>");
    scr_accept();
    EXPECT_EQ(scr_field(), 1);
    EXPECT_EQ(scr_keycode(), ESC_KEY);
    scr_close(LIST);
}

TEST_F(ScreenTest, ShouldHighlightTheBarRowOnlyWhileTheListIsEdited) {
    ScrVar vars[1] = {scr_var(g_row_idx)};
    g_row_idx = 3;
    scr_open(LIST, vars);
    scr_select(2);
    scr_set_input_end_handler(snapshot_handler);
    keys("<Down>");
    scr_accept();
    EXPECT_EQ(g_snap_buf.cell[9][1].attr, 0x70) << "row 4 of the list (screen row 10) under the bar";
    EXPECT_EQ(g_snap_buf.cell[9][78].attr, 0x70);
    EXPECT_EQ(g_snap_buf.cell[8][1].attr, 0x07) << "the bar left row 3";
    EXPECT_EQ(scr_buffer().cell[9][1].attr, 0x07) << "after the accept the row has its own colour";
    scr_close(LIST);
}

TEST_F(ScreenTest, ShouldWrapTheBarWhenTheGroupWraps) {
    static constexpr ScrItem ITEMS[] = {
        {.kind = IT_REPEAT, .row = 2, .col = 2, .opts = RO_WRAP, .rows = 3, .cols = 1, .row_step = 1,
         .members = 1, .var = 0},
        {.kind = IT_BAR, .row = 2, .col = 2, .rows = 1, .cols = 10},
    };
    static constexpr ScrScreen S = {.items = ITEMS, .n_items = 2};
    ScrVar vars[1] = {scr_var(g_row_idx)};
    g_row_idx = 3;
    scr_open(S, vars);
    keys("<Down><Enter>");
    scr_accept();
    EXPECT_EQ(g_row_idx, 1);
    keys("<Up><Enter>");
    scr_accept();
    EXPECT_EQ(g_row_idx, 3);
    scr_close(S);
}

namespace {
constexpr ScrItem PULL_ITEMS[] = {
    {.kind = IT_MENU, .row = 2, .col = 3, .opts = MO_EDGE_CHOOSE | MO_LETTER_CHOOSE, .members = 3, .width = 40, .var = 0},
    {.kind = IT_MENU_ITEM, .row = 6, .col = 23, .text = " Payee List ", .help = "  Maintain Payee List"},
    {.kind = IT_MENU_ITEM, .row = 7, .col = 23, .text = " Chart      ", .help = "  Maintain Chart of Accounts"},
    {.kind = IT_MENU_ITEM, .row = 8, .col = 23, .text = " Bank List  ", .help = "  Update Bank List"},
};
constexpr ScrScreen PULL = {.bg = BG_TRANSPARENT, .items = PULL_ITEMS, .n_items = 4};

constexpr ScrItem BAR_ITEMS[] = {
    {.kind = IT_MENU, .row = 2, .col = 4, .opts = MO_EDGE_CHOOSE | MO_LETTER_CHOOSE, .members = 3, .var = 0},
    {.kind = IT_MENU_ITEM, .row = 4, .col = 4, .text = " Enter "},
    {.kind = IT_MENU_ITEM, .row = 4, .col = 13, .text = " Reports "},
    {.kind = IT_MENU_ITEM, .row = 4, .col = 45, .text = " Quit "},
};
constexpr ScrScreen BAR = {.items = BAR_ITEMS, .n_items = 4};
}  // namespace

TEST_F(ScreenTest, ShouldChooseMenuItemsByLetterArrowsAndEdges) {
    ScrVar vars[1] = {scr_var(g_help_line)};
    scr_open(PULL, vars);
    struct Case {
        const char* keys;
        int want_choice;
        int want_beeps;
    } cases[] = {
        {"c", 2, 0},
        {"x<Esc>", 0, 1},
        {"<Home>B", 3, 0},
        {"<Home><Down><Enter>", 2, 0},
        {"<End><Down>", 3, 0},      // nothing below: chooses at the edge
        {"<Home><Up>", 0, 0},       // nothing above: leaves backwards
        {"<Home>p", 1, 0},          // from Payee List, round to Payee List
    };
    for (const Case& c : cases) {
        hl_install();
        keys(c.keys);
        scr_accept();
        EXPECT_EQ(scr_choice(), c.want_choice) << c.keys;
        EXPECT_EQ(beeps(), c.want_beeps) << c.keys;
    }
    EXPECT_EQ(at(2, 3, 22), "  Maintain Payee List ") << "the highlighted item's help on the help line";
    EXPECT_EQ(fs_get(g_help_line), "  Maintain Payee List");
    scr_close(PULL);

    scr_open(BAR, vars);
    hl_install();
    keys("<Right><Right><Right><Enter>");
    scr_accept();
    EXPECT_EQ(scr_choice(), 1) << "Right wraps from the last item to the first";
    hl_install();
    keys("<Left><Down>");
    scr_accept();
    EXPECT_EQ(scr_choice(), 3) << "Left wraps to the last; Down chooses on a bar";
    scr_close(BAR);
}

TEST_F(ScreenTest, ShouldPutBackWhatASavingWindowCovered) {
    scr_set_colors(7, 1);
    scr_blank();
    scr_show_text(10, 10, "underneath");
    scr_set_colors();
    std::string before = scr_screen_text(scr_buffer());
    CellBuffer before_buf = scr_buffer();
    static constexpr ScrItem ITEMS[] = {
        {.kind = IT_LITERAL, .row = 1, .col = 1, .opts = LO_FRAME_DOUBLE, .rows = 4, .cols = 32},
        {.kind = IT_LITERAL, .row = 2, .col = 9, .text = "Wrong Edit Mode"},
    };
    static constexpr ScrScreen POP = {.rows = 4, .cols = 32, .row = 9, .col = 5, .color = 0x70, .items = ITEMS, .n_items = 2};
    scr_open(POP);
    EXPECT_EQ(at(10, 13, 15), "Wrong Edit Mode");
    EXPECT_EQ(scr_back_at(10, 13), 7);
    scr_close(POP);
    EXPECT_EQ(scr_screen_text(scr_buffer()), before);
    for (int r = 0; r < 25; r++)
        for (int c = 0; c < 80; c++) ASSERT_EQ(scr_buffer().cell[r][c].attr, before_buf.cell[r][c].attr) << r << "," << c;
}

TEST_F(ScreenTest, ShouldPlaceWindowsWithoutAPositionByTheCurrentItem) {
    struct Case {
        int cur_row, cur_col, cur_width;
        uint8_t rows, cols, given_row, given_col;
        int want_top, want_left;
    } cases[] = {
        {10, 20, 5, 4, 32, 0, 0, 11, 25},   // below, right after the item
        {23, 60, 10, 5, 30, 0, 0, 18, 31},  // above, ending at the item's column
        {3, 5, 0, 24, 70, 0, 0, 1, 5},      // too tall either way: centred
        {3, 10, 2, 4, 78, 0, 0, 4, 2},      // too wide either way: centred
        {20, 20, 5, 12, 57, 8, 11, 8, 11},  // given position: exactly there
        {20, 70, 5, 5, 20, 3, 0, 3, 51},    // given row only
    };
    for (const Case& c : cases) {
        scr_reset();
        scr_show_text(c.cur_row, c.cur_col, std::string((size_t)c.cur_width, 'x'));
        ScrItem items[] = {{.kind = IT_ENTRY, .row = 1, .col = 1}};
        ScrScreen pop = {.rows = c.rows, .cols = c.cols, .row = c.given_row, .col = c.given_col, .items = items,
                         .n_items = 1};
        scr_open(pop);
        EXPECT_EQ(scr_row(1), c.want_top) << "current " << c.cur_row << "," << c.cur_col << " window " << (int)c.rows
                                          << "x" << (int)c.cols;
        EXPECT_EQ(scr_col(1), c.want_left) << "current " << c.cur_row << "," << c.cur_col << " window "
                                           << (int)c.rows << "x" << (int)c.cols;
        scr_close(pop);
    }
}

TEST_F(ScreenTest, ShouldDrawTransparentWindowsOverWhatIsBeneath) {
    scr_set_colors(15, 4);
    scr_blank(5, 1, 3, 80);
    scr_set_colors();
    // A literal with code-0 cells keeps what is beneath; its colour is the
    // colour map's, which a transparent window takes from the screen.
    static constexpr char TEXT[] = "A\0\0B";
    static constexpr ScrItem ITEMS[] = {
        {.kind = IT_LITERAL, .row = 6, .col = 10, .cols = 4, .text = TEXT},
        {.kind = IT_BOX, .row = 7, .col = 10, .color = 0x1E, .rows = 1, .cols = 3},
        {.kind = IT_BOX, .row = 5, .col = 30, .opts = BO_KEEP, .rows = 1, .cols = 3},
    };
    static constexpr ScrScreen S = {.color = 0x07, .bg = BG_TRANSPARENT, .items = ITEMS, .n_items = 3};
    scr_show_text(6, 11, "xy");  // will show through the zero cells
    scr_open(S);
    EXPECT_EQ(at(6, 10, 4), "AxyB");
    EXPECT_EQ(scr_buffer().cell[5][9].attr, 0x4F) << "literal takes the colour beneath";
    EXPECT_EQ(scr_buffer().cell[6][9].attr, 0x1E) << "a box with a colour paints";
    EXPECT_EQ(scr_buffer().cell[4][29].attr, 0x4F) << "a keeping box without colour is a hole";
    scr_close(S);
}

TEST_F(ScreenTest, ShouldUseTheColourOverrideUntilItIsSwitchedOff) {
    scr_set_colors(0, 7, -1);
    scr_show_text(3, 3, "on grey");
    EXPECT_EQ(scr_fore_at(3, 3), 0);
    EXPECT_EQ(scr_back_at(3, 3), 7);
    scr_set_colors(-1, -1, -1);
    scr_show_text(4, 3, "plain");
    EXPECT_EQ(scr_buffer().cell[3][2].attr, 0x07);
    scr_set_colors(20, 1);
    scr_show_text(5, 3, "blink");
    EXPECT_EQ(scr_buffer().cell[4][2].attr, 0x94);
    EXPECT_EQ(scr_fore_at(5, 3), 20);
    scr_set_colors();
    scr_scroll(3, 3, 3, 7, 1);
    EXPECT_EQ(at(3, 3, 5), "plain");
    EXPECT_EQ(at(5, 3, 7), "       ");
}

TEST_F(ScreenTest, ShouldEndAcceptOnAlertedKeysOnlyWhileTheyAreAlerted) {
    static constexpr ScrItem ITEMS[] = {
        {.kind = IT_ENTRY, .row = 2, .col = 2, .pic = FP_TEXT, .width = 10, .var = 0},
        {.kind = IT_ENTRY, .row = 3, .col = 2, .pic = FP_TEXT, .width = 10, .var = 0},
    };
    static constexpr ScrScreen S = {.items = ITEMS, .n_items = 2};
    fs_set(g_text, "");
    ScrVar vars[1] = {scr_var(g_text)};
    scr_open(S, vars);
    scr_alert(CTRL_ENTER_KEY);
    scr_alert(F2_KEY, F4_KEY);
    keys("ab<F3>");
    scr_accept();
    EXPECT_EQ(scr_keycode(), F3_KEY);
    EXPECT_EQ(fs_get(g_text), "") << "an alerted key leaves the variable alone";
    scr_update();
    EXPECT_EQ(fs_get(g_text), "ab") << "update() takes what the field holds";
    keys("c<Ctrl+Enter>");
    scr_accept();
    EXPECT_EQ(scr_field(), 1) << "the accept starts again on the field it ended on";
    EXPECT_EQ(scr_keycode(), CTRL_ENTER_KEY);
    scr_alert(-1, -1);
    keys("<Ctrl+Enter>");
    scr_accept();
    EXPECT_EQ(scr_keycode(), CTRL_ENTER_KEY);
    EXPECT_EQ(fs_get(g_text), "cab") << "without the alert Ctrl+Enter completes the field";
    scr_close(S);
}

TEST_F(ScreenTest, ShouldEndTheAcceptCleanlyWhenScriptedInputRunsOut) {
    static constexpr ScrItem ITEMS[] = {{.kind = IT_ENTRY, .row = 2, .col = 2, .pic = FP_TEXT, .width = 10, .var = 0}};
    static constexpr ScrScreen S = {.items = ITEMS, .n_items = 1};
    fs_set(g_text, "kept");
    ScrVar vars[1] = {scr_var(g_text)};
    scr_open(S, vars);
    static int calls;
    calls = 0;
    scr_set_input_end_handler([] { calls++; });
    keys("typed");
    scr_accept();
    EXPECT_EQ(scr_keycode(), KEY_INPUT_END);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fs_get(g_text), "kept");
    scr_accept();
    EXPECT_EQ(scr_keycode(), KEY_INPUT_END) << "later accepts return at once";
    EXPECT_EQ(scr_get_key(), KEY_INPUT_END);
    EXPECT_EQ(calls, 1) << "the handler runs once";
    scr_close(S);
}

TEST_F(ScreenTest, ShouldStopOnCtrlBreakAndResumeWithEnter) {
    static constexpr ScrItem ITEMS[] = {{.kind = IT_ENTRY, .row = 2, .col = 2, .pic = FP_TEXT, .width = 10, .var = 0}};
    static constexpr ScrScreen S = {.items = ITEMS, .n_items = 1};
    fs_set(g_text, "");
    ScrVar vars[1] = {scr_var(g_text)};
    scr_open(S, vars);
    std::string before = scr_screen_text(scr_buffer());
    hl_break_before_key(2);
    keys("a<F5><Enter>b<Enter>");  // F5 in the dialog beeps, Enter resumes
    scr_accept();
    EXPECT_EQ(fs_get(g_text), "ab");
    EXPECT_EQ(beeps(), 1);
    scr_close(S);
}

TEST_F(ScreenTest, ShouldStopWithNoOpenScreenError) {
    static bool stopped;
    stopped = false;
    rt_set_stop_display([](const char* m) { stopped = std::string(m) == "NO OPEN SCREEN"; });
    scr_accept();
    EXPECT_TRUE(stopped);
    rt_set_stop_display(nullptr);
}
