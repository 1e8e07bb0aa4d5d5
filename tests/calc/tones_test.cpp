#include <gtest/gtest.h>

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
    void TearDown() override { plat_set_tone_device(nullptr); }
};

TEST_F(Tones, ShouldRoundDurationsToTicks) {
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

TEST_F(Tones, ShouldWaitAcrossMidnight) {
    g_rec.clock = PLAT_TICKS_PER_DAY - 3;
    WAIT_TICKS(10);
    EXPECT_EQ(g_rec.polls, 10);
    EXPECT_EQ(g_rec.clock, 7u);
    EXPECT_EQ(tone_target(PLAT_TICKS_PER_DAY - 3, 10), 7u);
}

}  // namespace
