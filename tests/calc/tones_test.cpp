/*
 * Checks BEEP, WAIT_TICKS and the tick arithmetic against a recording device instead of real sound
 * and time. The device notes each tone and stop, and its clock moves only when it is polled, so
 * the number of polls is the length of a wait in ticks. The recorder and the sound switch are
 * global, so both are set again before each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tone.h"
#include "tones.h"

namespace {

// A recording device with a fake clock that moves one tick per poll.
struct Recorder {
    std::vector<int> tones;
    int stops = 0;
    uint32_t clock = 0;
    int polls = 0;
};
Recorder g_rec;

// The entries set a tone, stop it, read the clock and idle. The idle entry must advance the clock,
// or a wait would never reach its target; it wraps at the end of the day as the real tick count
// does.
const ToneDevice RECORDING = {
    [](int hz) { g_rec.tones.push_back(hz); },
    [] { g_rec.stops++; },
    [] { return g_rec.clock; },
    [] {
        g_rec.polls++;
        g_rec.clock = (g_rec.clock + 1) % PLAT_TICKS_PER_DAY;
    },
};

struct Tones : testing::Test {
    void SetUp() override {
        g_rec = Recorder{};
        plat_set_tone_device(&RECORDING);
        G_SOUND_ON = true;
    }
    // Detaches the recorder, so that later tests do not sound into it.
    void TearDown() override { plat_set_tone_device(nullptr); }
};

TEST_F(Tones, ShouldRoundDurationsToTicks) {
    // A tick is about 1/18.2 second and a part of a tick is dropped: 16 hundredths are 2.9 ticks
    // and give 2, 5 hundredths are 0.91 and give 0. Negative durations give 0.
    const int cases[][2] = {{16, 2}, {9, 1}, {5, 0}, {1, 0}, {0, 0}, {100, 18}, {-3, 0}};
    for (auto& c : cases) EXPECT_EQ(tone_ticks(c[0]), c[1]) << c[0] << " hundredths";
}

TEST_F(Tones, ShouldSoundTheErrorToneByDefault) {
    BEEP();
    ASSERT_EQ(g_rec.tones.size(), 1u);
    EXPECT_EQ(g_rec.tones[0], 150);
    EXPECT_EQ(g_rec.stops, 1);
    EXPECT_EQ(g_rec.polls, 2);  // 16 hundredths = 2 ticks
}

TEST_F(Tones, ShouldObeyTheSoundSwitch) {
    // With a negative frequency the duration is the switch: 0 turns sound off, another value turns
    // it on.
    BEEP(-1, 0);
    EXPECT_FALSE(G_SOUND_ON);
    BEEP();
    EXPECT_TRUE(g_rec.tones.empty());
    EXPECT_EQ(g_rec.polls, 0);  // returns at once
    BEEP(50, 100);              // a silent wait still waits
    EXPECT_EQ(g_rec.polls, 18);
    BEEP(-1, 1);
    EXPECT_TRUE(G_SOUND_ON);
    BEEP(440, 5);  // 0 ticks: nothing heard
    EXPECT_TRUE(g_rec.tones.empty());
}

TEST_F(Tones, ShouldSoundWaitOrSwitchByFrequency) {
    // The frequency picks the action: 100 and up sounds a tone, 0 to 99 waits silently, below 0
    // sets the switch. The rows sit on both sides of these limits.
    struct Case {
        bool sound_before;
        int frequency, duration;
        std::vector<int> tones;
        int ticks;  // how long the call waited
        bool sound_after;
    } cases[] = {
        {true, 100, 16, {100}, 2, true},                                    // the lowest tone
        {true, 99, 16, {}, 2, true},                                        // the highest silent wait
        {true, 0, 9, {}, 1, true},        {false, 99, 100, {}, 18, false},  // waits whatever the switch
        {false, 150, 16, {}, 0, false},                                     // switched off: returns at once
        {true, 1000, 5, {}, 0, true},                                       // 5 hundredths make no tick
        {true, 1000, 6, {1000}, 1, true}, {true, -1, 0, {}, 0, false},
        {false, -7, 3, {}, 0, true},  // any negative frequency sets the switch
        {true, -1, 1, {}, 0, true},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each row keeps tones and polls from adding up across rows.
        g_rec = Recorder{};
        G_SOUND_ON = c.sound_before;
        BEEP(c.frequency, c.duration);
        const std::string what = "BEEP(" + std::to_string(c.frequency) + ", " + std::to_string(c.duration) +
                                 ") with sound " + (c.sound_before ? "on" : "off");
        EXPECT_EQ(g_rec.tones, c.tones) << what;
        EXPECT_EQ(g_rec.stops, (int)c.tones.size()) << what << ": every tone is stopped";
        EXPECT_EQ(g_rec.polls, c.ticks) << what;
        EXPECT_EQ(G_SOUND_ON, c.sound_after) << what;
    }
}

TEST_F(Tones, ShouldWaitAcrossMidnight) {
    // Three ticks reach midnight, where the clock returns to 0, and seven more end at 7. Exactly
    // 10 polls show that the wait neither stops at the wrap nor runs on for another day.
    g_rec.clock = PLAT_TICKS_PER_DAY - 3;
    WAIT_TICKS(10);
    EXPECT_EQ(g_rec.polls, 10);
    EXPECT_EQ(g_rec.clock, 7u);
    EXPECT_EQ(tone_target(PLAT_TICKS_PER_DAY - 3, 10), 7u);
}

}  // namespace
