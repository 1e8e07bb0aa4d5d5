// Windows, colours, placement, selection bars, menus, alerts, Ctrl-Break
// and the end of scripted input.
#include "fixture.h"
#include "fixstr.h"
#include "stop.h"

namespace {

// The current repetition of a group, counted from 1. Tests set it to place the bar and read it
// back to see where the keys took it.
int32_t g_row_idx;
char g_help_line[80];
char g_text[10];
std::string g_snapshot;
CellBuffer g_snap_buf;
// Copies both the characters and the cells. The highlight is gone once the accept returns, so its
// colours can be tested just from this copy.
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
// n_items is written by hand and must match the number of entries in the item array.
constexpr ScrScreen LIST = {.color = 0x07, .items = LIST_ITEMS, .n_items = 3};

}  // namespace

TEST_F(ScreenTest, ShouldReturnTheZeroWidthFieldFirstAndEndTheBarAtItsEdges) {
    BoundVar vars[1] = {scr_var(g_row_idx)};
    g_row_idx = 1;
    scr_open(LIST, vars);
    // Field 1 has no width and so completes without reading a key, which leaves the key code at 0.
    scr_accept();
    EXPECT_EQ(scr_field(), 1) << "the first accept passes the field of no width";
    EXPECT_EQ(scr_keycode(), 0);
    // The screen stays open over the cases: once field 1 is passed, each accept starts on the bar.
    // Arrows move until the edge, then end the accept with the row unchanged, so Down from 13
    // returns DOWN_KEY and 13. Enter, page keys, Ins, Del, Backspace and letters end it where the
    // bar stands, as in <Up><Up><PgDn>, which goes from 5 to 3 and returns PGDN_KEY. F5 beeps and
    // is ignored.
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
        {7, "<BS>", 7, BS_KEY},
        {7, "<PgUp>", 7, PGUP_KEY},
        {7, "<Ctrl+PgDn>", 7, CTRL_PGDN_KEY},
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
        EXPECT_EQ(beeps(), std::string(c.keys).find("<F5>") != std::string::npos ? 1 : 0) << c.keys;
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
    BoundVar vars[1] = {scr_var(g_row_idx)};
    g_row_idx = 3;
    scr_open(LIST, vars);
    scr_select(2);
    scr_set_input_end_handler(snapshot_handler);
    keys("<Down>");
    // The script runs out after the Down, so the handler sees the bar still lit on row 4. The
    // group starts on screen row 7, which makes that row 10, cell index 9; the 78 columns from
    // column 2 are indexes 1 to 78.
    scr_accept();
    EXPECT_EQ(g_snap_buf.cell[9][1].attr, 0x70) << "row 4 of the list (screen row 10) under the bar";
    EXPECT_EQ(g_snap_buf.cell[9][78].attr, 0x70);
    EXPECT_EQ(g_snap_buf.cell[8][1].attr, 0x07) << "the bar left row 3";
    EXPECT_EQ(scr_buffer().cell[9][1].attr, 0x07) << "after the accept the row has its own colour";
    scr_close(LIST);
}

TEST_F(ScreenTest, ShouldWrapTheBarWhenTheGroupWraps) {
    static constexpr ScrItem ITEMS[] = {
        {.kind = IT_REPEAT,
         .row = 2,
         .col = 2,
         .opts = RO_WRAP,
         .rows = 3,
         .cols = 1,
         .row_step = 1,
         .members = 1,
         .var = 0},
        {.kind = IT_BAR, .row = 2, .col = 2, .rows = 1, .cols = 10},
    };
    static constexpr ScrScreen S = {.items = ITEMS, .n_items = 2};
    BoundVar vars[1] = {scr_var(g_row_idx)};
    g_row_idx = 3;
    scr_open(S, vars);
    // Down from row 3 goes round to row 1 and the accept goes on to the Enter. Without RO_WRAP the
    // arrow at the edge would itself end the accept.
    keys("<Down><Enter>");
    scr_accept();
    EXPECT_EQ(g_row_idx, 1);
    keys("<Up><Enter>");
    scr_accept();
    EXPECT_EQ(g_row_idx, 3);
    scr_close(S);
}

namespace {
// The menu head claims the next three items through members. Its own row, column and width are
// those of the help line, and its variable receives the help text of the highlighted item.
constexpr ScrItem PULL_ITEMS[] = {
    {.kind = IT_MENU, .row = 2, .col = 3, .members = 3, .width = 40, .var = 0},
    {.kind = IT_MENU_ITEM, .row = 6, .col = 23, .text = " Payee List ", .help = "  Maintain Payee List"},
    {.kind = IT_MENU_ITEM, .row = 7, .col = 23, .text = " Chart      ", .help = "  Maintain Chart of Accounts"},
    {.kind = IT_MENU_ITEM, .row = 8, .col = 23, .text = " Bank List  ", .help = "  Update Bank List"},
};
constexpr ScrScreen PULL = {.bg = BG_TRANSPARENT, .items = PULL_ITEMS, .n_items = 4};

// The same kind of menu laid out on one row, without help texts, so Left and Right are the keys
// that move.
constexpr ScrItem BAR_ITEMS[] = {
    {.kind = IT_MENU, .row = 2, .col = 4, .members = 3, .var = 0},
    {.kind = IT_MENU_ITEM, .row = 4, .col = 4, .text = " Enter "},
    {.kind = IT_MENU_ITEM, .row = 4, .col = 13, .text = " Reports "},
    {.kind = IT_MENU_ITEM, .row = 4, .col = 45, .text = " Quit "},
};
constexpr ScrScreen BAR = {.items = BAR_ITEMS, .n_items = 4};
}  // namespace

TEST_F(ScreenTest, ShouldChooseMenuItemsByLetterArrowsAndEdges) {
    BoundVar vars[1] = {scr_var(g_help_line)};
    scr_open(PULL, vars);
    // A letter goes to the item that starts with it and chooses it, in either case: c gives 2 and
    // B gives 3. An unknown letter beeps. Leaving with Esc or upwards gives choice 0. Scripts that
    // depend on the position begin with Home or End, which sets the highlight to a known item
    // whatever the case before left behind.
    struct Case {
        const char* keys;
        int want_choice;
        int want_beeps;
    } cases[] = {
        {"c", 2, 0},           {"x<Esc>", 0, 1}, {"<Home>B", 3, 0}, {"<Home><Down><Enter>", 2, 0},
        {"<End><Down>", 3, 0},  // nothing below: chooses at the edge
        {"<Home><Up>", 0, 0},   // nothing above: leaves backwards
        {"<Home>p", 1, 0},      // from Payee List, round to Payee List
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
    // The items share one row, so nothing lies below and Down chooses the highlighted one, as at
    // the edge of the upright menu.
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
    // The window's corner is at row 9, column 5, so its text at row 2, column 9 comes out at 10,
    // 13. No opts are given, which means that saving what lies beneath is the default.
    static constexpr ScrScreen POP = {
        .rows = 4, .cols = 32, .row = 9, .col = 5, .color = 0x70, .items = ITEMS, .n_items = 2};
    scr_open(POP);
    EXPECT_EQ(at(10, 13, 15), "Wrong Edit Mode");
    EXPECT_EQ(scr_back_at(10, 13), 7);
    scr_close(POP);
    EXPECT_EQ(scr_screen_text(scr_buffer()), before);
    for (int r = 0; r < 25; r++)
        for (int c = 0; c < 80; c++)
            ASSERT_EQ(scr_buffer().cell[r][c].attr, before_buf.cell[r][c].attr) << r << "," << c;
}

TEST_F(ScreenTest, ShouldPlaceWindowsWithoutAPositionByTheCurrentItem) {
    // A given row or column of 0 means none was given. Case one goes below row 10 and starts at
    // column 20 + 5 = 25. In case two, five rows do not fit under row 23, so the window takes 18
    // to 22; 30 columns from 70 would pass column 80, so it ends at column 60 and starts at 31.
    // Centring 24 rows of 25 gives row 1, and 78 columns of 80 gives column 2.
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
        {20, 70, 5, 5, 20, 0, 75, 21, 56},  // given column only: ends there
        {1, 1, 0, 10, 20, 24, 0, 13, 1},    // given row too low: just above it
    };
    for (const Case& c : cases) {
        scr_reset();
        // The text shown becomes the current item that placement works from; a width of 0 shows an
        // empty string.
        scr_show_text(c.cur_row, c.cur_col, std::string((size_t)c.cur_width, 'x'));
        // The one field sits in the window's corner, so scr_row(1) and scr_col(1) give its
        // position on the screen. Both tables are locals and must stay in scope until scr_close.
        ScrItem items[] = {{.kind = IT_ENTRY, .row = 1, .col = 1}};
        ScrScreen pop = {
            .rows = c.rows, .cols = c.cols, .row = c.given_row, .col = c.given_col, .items = items, .n_items = 1};
        scr_open(pop);
        EXPECT_EQ(scr_row(1), c.want_top)
            << "current " << c.cur_row << "," << c.cur_col << " window " << (int)c.rows << "x" << (int)c.cols;
        EXPECT_EQ(scr_col(1), c.want_left)
            << "current " << c.cur_row << "," << c.cur_col << " window " << (int)c.rows << "x" << (int)c.cols;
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
    // cols states the length of the literal, because a C string would end at its first zero cell.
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
    // A foreground above 15 means blinking: 20 is 16 + 4, stored as the blink bit 0x80, background
    // 1 and foreground 4, together 0x94, and scr_fore_at gives the 20 back.
    scr_set_colors(20, 1);
    scr_show_text(5, 3, "blink");
    EXPECT_EQ(scr_buffer().cell[4][2].attr, 0x94);
    EXPECT_EQ(scr_fore_at(5, 3), 20);
    scr_set_colors();
    // Scrolls rows 3 to 5, columns 3 to 9, up by one: "plain" moves from row 4 to row 3 and the
    // bottom row is left blank.
    scr_scroll(3, 3, 3, 7, 1);
    EXPECT_EQ(at(3, 3, 5), "plain");
    EXPECT_EQ(at(5, 3, 7), "       ");
}

TEST_F(ScreenTest, ShouldEndAcceptOnAlertedKeysOnlyWhileTheyAreAlerted) {
    static constexpr ScrItem ITEMS[] = {
        {.kind = IT_ENTRY, .row = 2, .col = 2, .pic = &PIC_TEXT, .width = 10, .var = 0},
        {.kind = IT_ENTRY, .row = 3, .col = 2, .pic = &PIC_TEXT, .width = 10, .var = 0},
    };
    static constexpr ScrScreen S = {.items = ITEMS, .n_items = 2};
    fs_set(g_text, "");
    BoundVar vars[1] = {scr_var(g_text)};
    scr_open(S, vars);
    scr_alert(CTRL_ENTER_KEY);
    scr_alert(F2_KEY, F4_KEY);
    keys("ab<F3>");
    scr_accept();
    EXPECT_EQ(scr_keycode(), F3_KEY);
    EXPECT_EQ(fs_get(g_text), "") << "an alerted key leaves the variable alone";
    scr_update();
    EXPECT_EQ(fs_get(g_text), "ab") << "update() takes what the field holds";
    // The cursor starts before the "ab", so the field now holds "cab". The alerted key ends the
    // accept again, and the text waits in the field until the next accept stores it.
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
    static constexpr ScrItem ITEMS[] = {
        {.kind = IT_ENTRY, .row = 2, .col = 2, .pic = &PIC_TEXT, .width = 10, .var = 0}};
    static constexpr ScrScreen S = {.items = ITEMS, .n_items = 1};
    fs_set(g_text, "kept");
    BoundVar vars[1] = {scr_var(g_text)};
    scr_open(S, vars);
    // Static because a lambda without captures, which converts to a plain function pointer, cannot
    // use an ordinary local. The assignment below it is needed when the test runs more than once
    // in a process.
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
    static constexpr ScrItem ITEMS[] = {
        {.kind = IT_ENTRY, .row = 2, .col = 2, .pic = &PIC_TEXT, .width = 10, .var = 0}};
    static constexpr ScrScreen S = {.items = ITEMS, .n_items = 1};
    fs_set(g_text, "");
    BoundVar vars[1] = {scr_var(g_text)};
    scr_open(S, vars);
    std::string before = scr_screen_text(scr_buffer());
    // The break comes after the a and before the second key. The stop dialog then takes F5 and
    // Enter, and the field goes on with b and the last Enter.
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
    // Replaces the stop display with one that notes the message and returns, so the test goes on
    // after an accept with no screen open.
    rt_set_stop_display([](const char* m) { stopped = std::string(m) == "NO OPEN SCREEN"; });
    scr_accept();
    EXPECT_TRUE(stopped);
    rt_set_stop_display(nullptr);
}

namespace {
struct OpenCase {
    ScrBackground bg;
    uint8_t want_corner_attr;  // the window's top-left cell, which no item paints
    uint8_t want_plain_attr;   // a literal of no colour where no box lies
};
}  // namespace

TEST_F(ScreenTest, ShouldOpenEachBackgroundModeOverTheColourMap) {
    // A literal listed before a box still takes the box's colour: boxes
    // are drawn first.
    static constexpr ScrItem ITEMS[] = {
        {.kind = IT_LITERAL, .row = 2, .col = 2, .text = "AB"},
        {.kind = IT_BOX, .row = 2, .col = 2, .color = 0x2A, .rows = 1, .cols = 2},
        {.kind = IT_LITERAL, .row = 3, .col = 2, .text = "CD"},
    };
    // The ground is 0x4F with the word "under" in the window's corner. BG_CLEAR wipes the text and
    // paints 0x1E. BG_PAINT leaves the corner as it was, but its uncoloured literals take 0x1E.
    // BG_TRANSPARENT leaves the corner too, and such literals take the 0x4F beneath. The literal
    // over the box is 0x2A in each mode.
    const OpenCase cases[] = {
        {BG_CLEAR, 0x1E, 0x1E},
        {BG_PAINT, 0x4F, 0x1E},
        {BG_TRANSPARENT, 0x4F, 0x4F},
    };
    for (const OpenCase& c : cases) {
        scr_reset();
        scr_set_colors(15, 4);
        scr_blank();
        scr_show_text(5, 5, "under");
        scr_set_colors();
        ScrScreen w = {
            .rows = 3, .cols = 10, .row = 5, .col = 5, .color = 0x1E, .bg = c.bg, .items = ITEMS, .n_items = 3};
        scr_open(w);
        EXPECT_EQ(at(5, 5, 1), c.bg == BG_CLEAR ? " " : "u") << "mode " << c.bg;
        EXPECT_EQ(scr_buffer().cell[4][4].attr, c.want_corner_attr) << "mode " << c.bg;
        EXPECT_EQ(at(6, 6, 2), "AB") << "mode " << c.bg;
        EXPECT_EQ(scr_buffer().cell[5][5].attr, 0x2A) << "mode " << c.bg;
        EXPECT_EQ(at(7, 6, 2), "CD") << "mode " << c.bg;
        EXPECT_EQ(scr_buffer().cell[6][5].attr, c.want_plain_attr) << "mode " << c.bg;
        scr_close(w);
    }
    // A window may take the colour of the one opened before it.
    scr_reset();
    ScrScreen first = {.rows = 3, .cols = 10, .row = 5, .col = 5, .color = 0x1E};
    // Its own 0x70 is set aside by SO_INHERIT_COLOR, so the corner cell shows the first window's
    // 0x1E.
    ScrScreen second = {
        .rows = 2, .cols = 4, .row = 10, .col = 10, .color = 0x70, .opts = SO_SAVE_UNDER | SO_INHERIT_COLOR};
    scr_open(first);
    scr_open(second);
    EXPECT_EQ(scr_buffer().cell[9][9].attr, 0x1E);
}

TEST_F(ScreenTest, ShouldHighlightByReversingTheNormalColourWithoutIntensity) {
    // Foreground and background change places, and the intensity and blink bits are dropped: 0x1F
    // is 15 on 1, which becomes 1 on 7, or 0x71. In 0xCE the blink bit goes as well, leaving 6 on
    // 4 to become 4 on 6, 0x64.
    struct Case {
        uint8_t normal, want;
    } cases[] = {{0x07, 0x70}, {0x1F, 0x71}, {0xCE, 0x64}, {0x70, 0x07}};
    static char text[5];
    for (const Case& c : cases) {
        scr_reset();
        hl_install();
        ScrItem items[] = {{.kind = IT_ENTRY, .row = 1, .col = 1, .pic = &PIC_TEXT, .width = 4, .var = 0}};
        ScrScreen w = {.rows = 1, .cols = 4, .row = 2, .col = 2, .color = c.normal, .items = items, .n_items = 1};
        BoundVar vars[1] = {scr_var(text)};
        scr_open(w, vars);
        scr_set_input_end_handler(snapshot_handler);
        keys("a");
        scr_accept();
        EXPECT_EQ(g_snap_buf.cell[1][1].attr, c.want) << "normal " << std::hex << (int)c.normal;
        EXPECT_EQ(scr_buffer().cell[1][1].attr, c.normal) << "after the edit, normal " << std::hex << (int)c.normal;
        scr_close(w);
    }
}

TEST_F(ScreenTest, ShouldDrawEveryRowOfARepeatGroupInTheGroupsColour) {
    // A box gives column 20 its own colour; the group's members still all
    // take the group's colour, and display fields show on every row.
    static constexpr ScrItem ITEMS[] = {
        {.kind = IT_BOX, .row = 1, .col = 20, .color = 0x4F, .rows = 3, .cols = 5},
        {.kind = IT_REPEAT,
         .row = 1,
         .col = 2,
         .color = 0x1E,
         .rows = 3,
         .cols = 1,
         .row_step = 1,
         .members = 2,
         .var = 0},
        {.kind = IT_LITERAL, .row = 1, .col = 2, .text = "row"},
        {.kind = IT_DISPLAY, .row = 1, .col = 20, .pic = &PIC_TEXT, .width = 5, .var = 1},
    };
    static constexpr ScrScreen S = {.color = 0x07, .items = ITEMS, .n_items = 4};
    static char name[5];
    fs_set(name, "abc");
    g_row_idx = 1;
    BoundVar vars[2] = {scr_var(g_row_idx), scr_var(name)};
    scr_open(S, vars);
    // The current row is 1, yet rows 2 and 3 must show the literal and the name as well. Column 20
    // lies in the box, and its cells still have 0x1E, not the box's 0x4F.
    for (int r = 1; r <= 3; r++) {
        EXPECT_EQ(at(r, 2, 3), "row") << "row " << r;
        EXPECT_EQ(scr_buffer().cell[r - 1][1].attr, 0x1E) << "row " << r;
        EXPECT_EQ(at(r, 20, 5), "abc  ") << "row " << r;
        EXPECT_EQ(scr_buffer().cell[r - 1][19].attr, 0x1E) << "row " << r;
    }
    scr_close(S);
}

TEST_F(ScreenTest, ShouldStartTheNextAcceptWhereSelectSays) {
    static constexpr ScrItem ITEMS[] = {
        {.kind = IT_ENTRY, .row = 2, .col = 2, .pic = &PIC_TEXT, .width = 5, .var = 0},
        {.kind = IT_ENTRY, .row = 3, .col = 2, .pic = &PIC_TEXT, .width = 5, .var = 0},
        {.kind = IT_ENTRY, .row = 4, .col = 2, .pic = &PIC_TEXT, .width = 5, .var = 0},
    };
    static constexpr ScrScreen S = {.items = ITEMS, .n_items = 3};
    // A select of -2 marks a case that does not call scr_select at all. After two completed fields
    // the current one is 2, so SELECT_PREVIOUS starts on 1; a positive number names the field
    // itself.
    struct Case {
        int accepts_before;  // fields completed with Enter first
        int select;
        int want_field;
    } cases[] = {
        {0, -2, 1},  // nothing selected: the first field after opening
        {1, -2, 2},  // nothing selected: the field after the one completed
        {1, SELECT_CURRENT, 1},
        {2, SELECT_CURRENT, 2},
        {2, SELECT_PREVIOUS, 1},
        {0, 3, 3},
    };
    fs_set(g_text, "");
    BoundVar vars[1] = {scr_var(g_text)};
    for (const Case& c : cases) {
        scr_reset();
        hl_install();
        scr_open(S, vars);
        for (int i = 0; i < c.accepts_before; i++) {
            keys("<Enter>");
            scr_accept();
        }
        if (c.select != -2) scr_select(c.select);
        keys("<Enter>");
        scr_accept();
        EXPECT_EQ(scr_field(), c.want_field) << "after " << c.accepts_before << " accepts, select " << c.select;
        scr_close(S);
    }
}

TEST_F(ScreenTest, ShouldMoveTheBarAcrossTheColumnsOfAGroup) {
    // Three rows down, two columns across: repetitions 1-3 left, 4-6 right.
    static constexpr ScrItem ITEMS[] = {
        {.kind = IT_REPEAT,
         .row = 2,
         .col = 2,
         .rows = 3,
         .cols = 2,
         .row_step = 1,
         .col_step = 20,
         .members = 1,
         .var = 0},
        {.kind = IT_BAR, .row = 2, .col = 2, .rows = 1, .cols = 10},
    };
    static constexpr ScrScreen S = {.items = ITEMS, .n_items = 2};
    // Repetitions run down first, so a step across is 3: Right takes 2 to 5 and Left takes it
    // back. At the side edges the arrow beeps and the bar stays, whereas at the top or bottom of a
    // column it ends the accept, even from 3, where repetition 4 follows in the next column.
    struct Case {
        int start;
        const char* keys;
        int want_row;
        KeyCode want_key;
        int want_beeps;
    } cases[] = {
        {2, "<Right><Enter>", 5, ENTER_KEY, 0},
        {5, "<Right><Enter>", 5, ENTER_KEY, 1},
        {5, "<Left><Enter>", 2, ENTER_KEY, 0},
        {2, "<Left><Enter>", 2, ENTER_KEY, 1},
        {3, "<Down>", 3, DOWN_KEY, 0},  // the bottom of the left column ends the field
        {4, "<Up>", 4, UP_KEY, 0},
        {2, "<End><Enter>", 6, ENTER_KEY, 0},
    };
    BoundVar vars[1] = {scr_var(g_row_idx)};
    scr_open(S, vars);
    for (const Case& c : cases) {
        hl_install();
        g_row_idx = c.start;
        keys(c.keys);
        scr_accept();
        EXPECT_EQ(g_row_idx, c.want_row) << "from " << c.start << ", keys " << c.keys;
        EXPECT_EQ(scr_keycode(), c.want_key) << "from " << c.start << ", keys " << c.keys;
        EXPECT_EQ(beeps(), c.want_beeps) << "from " << c.start << ", keys " << c.keys;
    }
    scr_close(S);
}

TEST_F(ScreenTest, ShouldShowBlankAndScrollInTheCurrentColours) {
    static constexpr ScrScreen S = {.color = 0x1E};
    scr_open(S);
    Dec v = dec_from_text("-5.5");
    scr_show(3, 10, scr_var(v, 7, 2), &PIC_SIGNED_AMOUNT);
    EXPECT_EQ(at(3, 10, 11), "     (5.50)");
    EXPECT_EQ(scr_buffer().cell[2][9].attr, 0x1E) << "the window's colour";
    for (int r = 5; r <= 8; r++) scr_show_text(r, 1, std::string(1, (char)('0' + r)));
    // A negative count moves the lines down: row 5 becomes blank and the 8 drops off the bottom.
    scr_scroll(5, 1, 4, 1, -1);  // down one
    EXPECT_EQ(at(5, 1, 1) + at(6, 1, 1) + at(7, 1, 1) + at(8, 1, 1), " 567");
    scr_scroll(5, 1, 4, 1, 2);  // up two
    EXPECT_EQ(at(5, 1, 1) + at(6, 1, 1) + at(7, 1, 1) + at(8, 1, 1), "67  ");
    scr_set_colors(2, 5);
    // Blanks columns 15 to 17, which hold "(5.", and leaves "50)". The cells take 0x52, foreground
    // 2 on background 5.
    scr_blank(3, 15, 1, 3);
    EXPECT_EQ(at(3, 10, 11), "        50)");
    EXPECT_EQ(scr_buffer().cell[2][14].attr, 0x52);
    EXPECT_EQ(scr_buffer().cell[2][17].attr, 0x1E) << "only the area given";
    scr_blank();
    EXPECT_EQ(scr_screen_text(scr_buffer()).find_first_not_of(" \n"), std::string::npos);
    EXPECT_EQ(scr_back_at(25, 80), 5);
    scr_set_colors();
    scr_close(S);
}

TEST_F(ScreenTest, ShouldBeepWithTheErrorToneForOmittedArguments) {
    struct Case {
        int freq, dur;  // -2: the argument left out
        int want_hz, want_ticks;
    } cases[] = {
        {-2, -2, 150, 2},
        {400, -2, 400, 2},
        {440, 55, 440, 10},
    };
    for (const Case& c : cases) {
        hl_install();
        // Defaults apply just to arguments left out, so each form needs its own call. With none
        // given, the tone is 150 Hz for 2 ticks; a duration of 55 comes out as 10 ticks.
        if (c.freq == -2)
            scr_beep();
        else if (c.dur == -2)
            scr_beep(c.freq);
        else
            scr_beep(c.freq, c.dur);
        ASSERT_EQ(hl_tones().size(), 1u) << c.freq << "," << c.dur;
        EXPECT_EQ(hl_tones()[0].freq_hz, c.want_hz) << c.freq << "," << c.dur;
        EXPECT_EQ(hl_tones()[0].ticks, c.want_ticks) << c.freq << "," << c.dur;
    }
    hl_install();
    // A frequency of -1 works the sound switch and makes no tone itself: 0 turns sound off, 1
    // turns it on. That is why one tone is counted at the end.
    scr_beep(-1, 0);
    scr_beep();
    EXPECT_TRUE(hl_tones().empty()) << "the sound switch is off";
    scr_beep(-1, 1);
    scr_beep();
    EXPECT_EQ(hl_tones().size(), 1u) << "and on again";
}
