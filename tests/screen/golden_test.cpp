// Whole screens compared with golden text files: a menu bar under a
// pull-down, and a transparent form with its shadow over a list.
#include "fixture.h"
#include "fixstr.h"

namespace {

// The two text buffers are as long as their entries on the form are wide, 25 characters, so keep
// those numbers equal.
char g_bar_help[80], g_pull_help[80], g_payee[25], g_memo[25];
int32_t g_id, g_date;

// 0xFF starts a run: the next byte is the character and the one after it the count. 0x4E is 78, so
// with the two end pieces the line fills 80 cells, the full width of the frame.
constexpr char FRAME_JOIN[] = "\xCC\xFF\xCD\x4E\xB9";  // ╠ 78 x ═ ╣

// The line at row 3 comes after the frame, so that its end pieces replace the frame's sides at
// columns 1 and 80. The menu's members count of 5 matches the five items after it and has to
// change with them.
constexpr ScrItem BAR_ITEMS[] = {
    {.kind = IT_LITERAL, .row = 1, .col = 1, .opts = LO_FRAME_DOUBLE, .rows = 25, .cols = 80},
    {.kind = IT_LITERAL, .row = 3, .col = 1, .text = FRAME_JOIN},
    {.kind = IT_LITERAL, .row = 12, .col = 36, .text = "Main Menu"},
    {.kind = IT_LITERAL, .row = 23, .col = 5, .text = "Help = F1"},
    {.kind = IT_MENU, .row = 2, .col = 4, .members = 5, .width = 75, .var = 0},
    {.kind = IT_MENU_ITEM, .row = 4, .col = 4, .text = " Enter ", .help = " Enter Checks and Deposits in the Register"},
    {.kind = IT_MENU_ITEM, .row = 4, .col = 13, .text = " Reports ", .help = " Print Checks and Cashwright Reports"},
    {.kind = IT_MENU_ITEM,
     .row = 4,
     .col = 23,
     .text = " Maint ",
     .help = " Maintain Payee List, Chart of Accounts, and Bank List"},
    {.kind = IT_MENU_ITEM, .row = 4, .col = 32, .text = " Utilities "},
    {.kind = IT_MENU_ITEM, .row = 4, .col = 45, .text = " Quit ", .help = " Quit to DOS"},
};
constexpr ScrScreen BAR = {.color = 0x07, .help = "START", .items = BAR_ITEMS, .n_items = std::size(BAR_ITEMS)};

// Box and frame cover the same rectangle, rows 3 to 9 and columns 22 to 35. Each item text is
// padded to 12 characters from column 23, so it ends at column 34, just inside the frame.
constexpr ScrItem PULL_ITEMS[] = {
    {.kind = IT_BOX, .row = 3, .col = 22, .color = 0x07, .rows = 7, .cols = 14},
    {.kind = IT_LITERAL, .row = 3, .col = 22, .opts = LO_FRAME_SINGLE, .rows = 7, .cols = 14},
    {.kind = IT_MENU, .row = 2, .col = 3, .members = 3, .width = 75, .var = 0},
    {.kind = IT_MENU_ITEM,
     .row = 6,
     .col = 23,
     .text = " Payee List ",
     .help = "  Maintain (Add, Edit, Delete) Payee List"},
    {.kind = IT_MENU_ITEM,
     .row = 7,
     .col = 23,
     .text = " Chart      ",
     .help = "  Maintain (Add, Edit, Delete) Chart of Accounts"},
    {.kind = IT_MENU_ITEM, .row = 8, .col = 23, .text = " Bank List  ", .help = "  Update Bank List"},
};
constexpr ScrScreen PULL = {.bg = BG_TRANSPARENT, .items = PULL_ITEMS, .n_items = std::size(PULL_ITEMS)};

}  // namespace

// The second accept gets one Down and no Enter, so it is still waiting in the pull-down when the
// keys run out. That is the moment the golden file pictures.
TEST_F(ScreenTest, ShouldDrawAMenuBarAndAPullDownAsGiven) {
    BoundVar bar_vars[1] = {scr_var(g_bar_help)};
    BoundVar pull_vars[1] = {scr_var(g_pull_help)};
    scr_open(BAR, bar_vars);
    keys("<Right><Right><Down>");
    scr_accept();
    EXPECT_EQ(scr_choice(), 3);
    scr_open(PULL, pull_vars);
    // Static because the handler lambda captures nothing and could not reach an ordinary local.
    static CellBuffer seen;
    scr_set_input_end_handler([] { seen = scr_buffer(); });
    keys("<Down>");
    scr_accept();
    // expect_golden reads the live buffer, so the captured screen is put back there first.
    scr_buffer() = seen;
    expect_golden("menu_maint");
    // Indexes count from 0: this is row 7, column 23, the second item, where the Down moved the
    // highlight from row 6.
    EXPECT_EQ(seen.cell[6][22].attr, 0x70) << "the highlighted item is reversed";
}

namespace {
// A list under a transparent form with a shadow, as the register and its
// check form are laid out.
constexpr ScrItem LIST_ITEMS[] = {
    {.kind = IT_LITERAL, .row = 1, .col = 1, .opts = LO_FRAME_DOUBLE, .rows = 24, .cols = 80},
    {.kind = IT_LITERAL, .row = 2, .col = 36, .text = "CASHWRIGHT"},
    {.kind = IT_REPEAT, .row = 7, .col = 2, .rows = 13, .cols = 1, .row_step = 1, .members = 1},
    {.kind = IT_LITERAL, .row = 7, .col = 3, .text = "....|........|"},
};
constexpr ScrScreen LIST = {.color = 0x07, .items = LIST_ITEMS, .n_items = std::size(LIST_ITEMS)};

// The form covers columns 11 to 67 of rows 8 to 19, and its shadow lies one row down and to the
// right. The run counts must equal the shadow areas: 0x16 is 22 for 11 rows of 2 cells, and 0x38
// is 56 for the single bottom row.
constexpr ScrItem FORM_ITEMS[] = {
    {.kind = IT_BOX, .row = 8, .col = 11, .color = 0x70, .rows = 12, .cols = 57},
    {.kind = IT_BOX, .row = 9, .col = 68, .color = 0x08, .rows = 11, .cols = 2},
    {.kind = IT_BOX, .row = 20, .col = 14, .color = 0x08, .rows = 1, .cols = 56},
    {.kind = IT_LITERAL, .row = 8, .col = 12, .opts = LO_FRAME_SINGLE, .rows = 12, .cols = 55},
    {.kind = IT_LITERAL, .row = 9, .col = 68, .rows = 11, .cols = 2, .text = "\xFF\xB1\x16"},
    {.kind = IT_LITERAL, .row = 20, .col = 14, .text = "\xFF\xB1\x38"},
    {.kind = IT_LITERAL, .row = 9, .col = 36, .color = 0x7F, .text = "C H E C K"},
    {.kind = IT_ENTRY, .row = 12, .col = 63},
    {.kind = IT_LITERAL, .row = 12, .col = 13, .text = "   I.D. No: "},
    {.kind = IT_ENTRY, .row = 12, .col = 25, .pic = &PIC_ID_NUMBER, .var = 0, .help = "ID_NO", .hilite = 0x4F},
    {.kind = IT_LITERAL, .row = 12, .col = 29, .text = "     Date: "},
    {.kind = IT_ENTRY, .row = 12, .col = 40, .pic = &PIC_DATE, .var = 1, .help = "DATE", .hilite = 0x4F},
    {.kind = IT_LITERAL, .row = 14, .col = 13, .text = "   Pay to the "},
    {.kind = IT_ENTRY,
     .row = 14,
     .col = 29,
     .pic = &PIC_TEXT,
     .width = 25,
     .var = 2,
     .help = "PAY_NAME",
     .hilite = 0x4F},
    {.kind = IT_LITERAL, .row = 18, .col = 13, .text = "   Memo:"},
    {.kind = IT_ENTRY, .row = 18, .col = 21, .pic = &PIC_TEXT, .width = 25, .var = 3, .help = "MEMO", .hilite = 0x4F},
};
constexpr ScrScreen FORM = {
    .color = 0x70, .bg = BG_TRANSPARENT, .help = "UPD_CHEC", .items = FORM_ITEMS, .n_items = std::size(FORM_ITEMS)};
}  // namespace

TEST_F(ScreenTest, ShouldDrawATransparentFormWithItsShadowOverTheList) {
    scr_open(LIST);
    g_id = 17;
    g_date = 69039;
    fs_set(g_payee, "Acme Hardware");
    fs_set(g_memo, "");
    BoundVar vars[4] = {scr_var(g_id), scr_var(g_date), scr_var(g_payee), scr_var(g_memo)};
    scr_open(FORM, vars);
    scr_accept();  // field 1, of no width, completes at once
    EXPECT_EQ(scr_field(), 1);
    static CellBuffer seen;
    scr_set_input_end_handler([] { seen = scr_buffer(); });
    // The Enter ends the I.D. entry in the next accept. The date has no Enter after it, so the
    // accept after that runs out of keys with the date still being edited.
    keys("18<Enter>2/3/90");
    scr_accept();
    EXPECT_EQ(g_id, 18);
    scr_accept();
    scr_buffer() = seen;
    expect_golden("check_form");
    EXPECT_EQ(seen.cell[11][39].attr, 0x4F) << "the date being typed in its highlight";
    EXPECT_EQ(seen.cell[9][67].attr, 0x08) << "shadow";
    // Row 19, column 3 lies in the last of the list's 13 rows, 7 to 19, and left of the form.
    EXPECT_EQ(seen.cell[18][2].ch, '.') << "the list shows around the form";
    scr_close(FORM);
    scr_close(LIST);
}
