// The one key wait under every way of reading the keyboard: what polls
// send to the terminal during long work, and that every read translates
// keys alike.
#include <chrono>
#include <thread>

#include "fixture.h"
#include "keyscript.h"
#include "keywait.h"
#include "screen_int.h"

namespace {
constexpr ScrItem ITEMS[] = {{.kind = IT_LITERAL, .row = 2, .col = 2, .text = "Working ...."}};
constexpr ScrScreen WORK = {.rows = 4, .cols = 20, .row = 5, .col = 5, .items = ITEMS, .n_items = 1};
}  // namespace

// Polls during work send the screen when a window opened or closed since it
// was last sent, and at least every 100 ms; a wait always sends it.
TEST_F(ScreenTest, ShouldSendTheScreenFromPollsWhenAWindowChangesAndEveryHundredMs) {
    scr_flush();
    const int start = hl_flushes();
    EXPECT_EQ(scr_key_waiting(), 0);
    EXPECT_EQ(hl_flushes(), start) << "nothing changed since the screen was sent";
    scr_open(WORK);
    EXPECT_EQ(scr_key_waiting(), 0);
    EXPECT_EQ(hl_flushes(), start + 1) << "the window that opened before the work";
    std::this_thread::sleep_for(std::chrono::milliseconds(SCREEN_SEND_MS + 20));
    scr_poll_break();
    EXPECT_EQ(hl_flushes(), start + 2) << "a poll after 100 ms of work";
    scr_close(WORK);
    scr_key_waiting();
    EXPECT_EQ(hl_flushes(), start + 3) << "the window that closed";
    hl_push_key('x');
    EXPECT_EQ(scr_get_key(), (KeyCode)'x');
    EXPECT_EQ(hl_flushes(), start + 4) << "a key wait";
}

// A translation in force applies to every read: a key wait, a poll, the
// raw wait of the help and stop windows, a key kept by a poll.
TEST_F(ScreenTest, ShouldTranslateKeysAlikeInEveryWaitAndPoll) {
    scr_translate_key(GREY_STAR_KEY, (KeyCode)'*');
    hl_push_key(GREY_STAR_KEY);
    EXPECT_EQ(scr_get_key(), (KeyCode)'*');
    hl_push_typeahead(GREY_STAR_KEY);
    EXPECT_EQ(scr_key_waiting(), (KeyCode)'*');
    hl_push_key(GREY_STAR_KEY);
    bool brk = true;
    EXPECT_EQ(eng_raw_key(&brk), (KeyCode)'*');
    EXPECT_FALSE(brk);
    hl_push_typeahead(GREY_STAR_KEY);
    scr_poll_break();
    EXPECT_EQ(eng_raw_key(&brk), (KeyCode)'*');
}

// A poll takes only what was typed while the program works; the script's
// other keys wait for the next key wait.
TEST_F(ScreenTest, ShouldGivePollsOnlyKeysTypedAhead) {
    hl_push_key('a');
    hl_push_typeahead(ESC_KEY);
    EXPECT_EQ(scr_key_waiting(), 0);
    EXPECT_EQ(hl_keys_left(), 2u);
    EXPECT_EQ(scr_get_key(), (KeyCode)'a');
    EXPECT_EQ(scr_key_waiting(), ESC_KEY);
    hl_push_typeahead('b');
    EXPECT_EQ(scr_get_key(), (KeyCode)'b') << "typed ahead and never polled: the next wait reads it";
}
