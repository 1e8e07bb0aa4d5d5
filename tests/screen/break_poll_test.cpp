// Ctrl-Break at decision points outside a key wait (a wait for a held
// record or a locked file).
#include <string>
#include <vector>

#include "keyscript.h"
#include "fixture.h"
#include "stop.h"

namespace {
std::vector<std::string> g_stops;
void record_stop(const char* m) { g_stops.push_back(m ? m : ""); }
}  // namespace

TEST_F(ScreenTest, ShouldStopOnABreakPolledOutsideAKeyWaitAndKeepOtherKeys) {
    g_stops.clear();
    rt_set_stop_display(record_stop);
    // Keys typed while the program waits elsewhere are read by the poll and
    // come back at the next key wait, in order.
    hl_push_typeahead('a');
    hl_push_typeahead('b');
    scr_poll_break();
    scr_poll_break();
    EXPECT_TRUE(g_stops.empty());
    EXPECT_EQ(scr_get_key(), (KeyCode)'a');
    EXPECT_EQ(scr_get_key(), (KeyCode)'b');
    // A break pressed meanwhile (the back end notes it at its next read)
    // shows the stop and drops what was typed ahead.
    hl_push_typeahead('x');
    hl_push_typeahead('y');
    scr_poll_break();  // reads "x"
    hl_break_before_key(1);
    scr_poll_break();  // the read notes the break
    ASSERT_EQ(g_stops, std::vector<std::string>{"Ctrl-Break"});
    EXPECT_EQ(scr_get_key(), (KeyCode)'y') << "the key typed before the break is dropped";
    scr_rtwin_install();
}
