// The "Print Report" period window and the reconciliation heading window.
#include "writer_fixture.h"

#include <cstring>

#include "dates.h"

using namespace rw;

namespace {

class ReportPeriod : public WriterTest {
protected:
    // This member hides the global function of the same name, so the leading :: is needed for the
    // call to reach it. The bank is fixed here; only name, period and dates vary between tests.
    static void add_defaults(const std::string& name, const std::string& period, int32_t start, int32_t end) {
        ::add_defaults({"FIRST BANK", name, period, start, end});
    }
};

std::string centred(const std::string& s) { return rpt_center35(s); }

}  // namespace

TEST_F(ReportPeriod, ShouldTakeTheDefaultsAndCentreNameAndPeriod) {
    add_defaults("  ABC  ", "Year 1991", 69000, 69364);
    const struct {
        std::vector<KeyCode> keys;
        const char* what;
    } cases[] = {
        {{CTRL_ENTER_KEY}, "Ctrl-Enter runs every check"},
        {{ENTER_KEY, ENTER_KEY, ENTER_KEY, ENTER_KEY}, "Enter through every field"},
    };
    for (const auto& c : cases) {
        // Text left here on purpose shows that each pass loads the name afresh and does not keep
        // what the pass before produced.
        fs_set(HEADING_NAME, "left over");
        start_keys(c.keys);
        // Starting from a nonzero value makes the 0 checked below show that the window was
        // completed.
        ACTION = 7;
        SEL_CHECKS();
        // The name loses its own blanks before it is centred: 35 - 3 leaves 32, so 16 go on either
        // side. fs_get drops trailing blanks, hence the next check on all 35 bytes.
        EXPECT_EQ(fs_get(HEADING_NAME), str_trim_right(std::string(16, ' ') + "ABC")) << c.what;
        EXPECT_EQ(std::string(HEADING_NAME, 35), std::string(16, ' ') + "ABC" + std::string(16, ' ')) << c.what;
        EXPECT_EQ(std::string(PERIOD_TEXT, 35), centred("Year 1991")) << c.what;
        EXPECT_EQ(PERIOD_START, 69000) << c.what;
        EXPECT_EQ(PERIOD_END, 69364) << c.what;
        EXPECT_EQ(ACTION, 0) << c.what;
        // The scripted keys were enough: the window closed without waiting for another one.
        EXPECT_FALSE(g_screen_taken) << c.what;
    }
    // The defaults on disk stay as they were.
    CLEAR(CONTROL);
    // Reading record 1 into a cleared buffer makes the values below come from the file, not from
    // what the window left in memory.
    GET(CONTROL, 1);
    EXPECT_EQ(fs_get(CON.NAME), "  ABC");
    EXPECT_EQ(fs_get(CON.PERIOD), "Year 1991");
}

TEST_F(ReportPeriod, ShouldLeaveOnEscWithTheValuesAsTheyStand) {
    add_defaults(std::string(24, 'N'), "Q1", 69000, 69090);
    // Name completed (centred), then Esc on the period field.
    start_keys({ENTER_KEY, ESC_KEY});
    ACTION = 7;
    SEL_CHECKS();
    // An odd remainder puts the extra blank on the left: 35 - 24 is 11, which gives 6 before and 5
    // after.
    EXPECT_EQ(std::string(HEADING_NAME, 35), std::string(6, ' ') + std::string(24, 'N') + std::string(5, ' '));
    EXPECT_EQ(fs_get(PERIOD_TEXT), "Q1") << "the period field was not left: not centred";
    EXPECT_EQ(ACTION, 7) << "an abandoned window leaves ACTION";
    EXPECT_EQ(scr_depth(), 0);
}

TEST_F(ReportPeriod, ShouldKeepTheBufferWhenThereAreNoDefaults) {
    // No defaults record is added, so the name set straight in the record buffer is what the
    // window starts from.
    fs_set(CON.NAME, "IN BUFFER");
    start_keys({CTRL_ENTER_KEY});
    SEL_CHECKS();
    EXPECT_EQ(str_trim(fs_get(HEADING_NAME)), "IN BUFFER");
}

TEST_F(ReportPeriod, ShouldLayTheWindowOutAndOpenTheBalanceFormOnF2) {
    add_defaults("ACME", "1991", 69000, 69364);
    // With no keys scripted, the window is caught as first drawn, before any field has been left
    // and centred.
    start_keys({});
    SEL_CHECKS();
    ASSERT_TRUE(g_screen_taken);
    const auto title = find_on_screen(" Print Report");
    ASSERT_NE(title.first, 0);
    // Window row 2, column 22 holds the title: everything else relative to it.
    const int top = title.first - 1, left = title.second - 21;
    const struct {
        int row, col;
        const char* text;
    } texts[] = {
        {3, 3, " Name:"},
        {4, 4, "Report Period:"},
        {5, 4, "First Date:"},
        {5, 34, "Last Date:"},
        {7, 4, "F2 Key = Change Beginning Cash Balance"},
        {3, 19, "ACME"},
        {4, 19, "1991"},
    };
    // Table positions count from 1 inside the window, so {3, 19} is read at top + 2, left + 18.
    for (const auto& t : texts)
        EXPECT_EQ(screen_at(top + t.row - 1, left + t.col - 1, (int)std::strlen(t.text)), t.text) << t.text;
    EXPECT_EQ(screen_at(top + 4, left + 15, 8), pic_format_date(69000));
    EXPECT_EQ(screen_at(top + 4, left + 44, 8), pic_format_date(69364));
    // 0xC9 and 0xBC are the double-line top left and bottom right corners of code page 437, so the
    // pair fixes both the place and the size of the window.
    EXPECT_EQ((uint8_t)screen_at(top, left, 1)[0], 0xC9) << "double-line frame";
    EXPECT_EQ((uint8_t)screen_at(top + 7, left + 54, 1)[0], 0xBC) << "8 rows by 55 columns";

    start_keys({F2_KEY});
    ACTION = 3;
    SEL_CHECKS();
    ASSERT_TRUE(g_screen_taken);
    EXPECT_NE(find_on_screen("Enter Cash Balance").first, 0) << "F2 opens the beginning balance form";
}

TEST_F(ReportPeriod, ShouldFillTheReconciliationHeadingWithoutReloadingThePeriod) {
    add_defaults("ABC", "Year 1991", 69000, 69364);
    // Blanked first, so that a period copied from the defaults, "Year 1991", would show up in the
    // check below.
    fs_set(PERIOD_TEXT, "");
    start_keys({CTRL_ENTER_KEY});
    ACTION = 2;
    HEADER();
    EXPECT_EQ(std::string(HEADING_NAME, 35), centred("ABC"));
    EXPECT_EQ(fs_get(PERIOD_TEXT), "") << "\"As of\" starts blank after program start";
    EXPECT_EQ(ACTION, 0);

    fs_set(PERIOD_TEXT, "  June 30  ");
    start_keys({CTRL_ENTER_KEY});
    HEADER();
    EXPECT_EQ(std::string(PERIOD_TEXT, 35), centred("June 30")) << "what the last report left, centred";

    start_keys({});
    HEADER();
    ASSERT_TRUE(g_screen_taken);
    const auto title = find_on_screen("PRINT BANK RECONCILIATION");
    ASSERT_NE(title.first, 0);
    const int top = title.first - 1, left = title.second - 16;
    EXPECT_EQ(screen_at(top + 3, left + 3, 5), "Name:");
    EXPECT_EQ(screen_at(top + 4, left + 3, 6), "As of:");
    // The call before left ABC centred, yet it stands at the left here: HEADER loads the name
    // again from the defaults each time.
    EXPECT_EQ(screen_at(top + 3, left + 12, 35), str_pad("ABC", 35)) << "centred only when the field is left";
    EXPECT_EQ((uint8_t)screen_at(top + 2, left, 1)[0], 0xC7) << "a single rule on row 3";
    EXPECT_EQ((uint8_t)screen_at(top + 5, left + 55, 1)[0], 0xBC) << "6 rows by 56 columns";
}
