// The tone and clock device: what the speaker and the system timer were.
//
// The clock counts ticks of 18.2 Hz since midnight and wraps at
// PLAT_TICKS_PER_DAY. start_tone/stop_tone bracket a tone; the wait between
// them is the caller's (calc/ polls the clock), so a recording device in
// tests sees every tone with its frequency and a fake clock sees every wait.
#pragma once

#include <cstdint>

constexpr uint32_t PLAT_TICKS_PER_DAY = 0x1800B0;

struct ToneDevice {
    void (*start_tone)(int freq_hz);
    void (*stop_tone)();
    uint32_t (*ticks_now)();  // ticks since midnight
    void (*pause)();          // called between two polls of the clock
};

// The real device: one BEL per tone on the terminal, the local clock.
extern const ToneDevice PLAT_TERMINAL_TONE;
// A silent device for headless runs: the clock is real, tones make no noise.
extern const ToneDevice PLAT_SILENT_TONE;

void plat_set_tone_device(const ToneDevice* dev);
const ToneDevice* plat_tone_device();
// Where BEL goes: the terminal's output descriptor (-1 for none).
void plat_set_bell_fd(int fd);
