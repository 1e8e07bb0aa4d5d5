// Tones and timed waits: the one sound primitive of the program.
//
// BEEP(frequency, duration), duration in hundredths of a second:
//   frequency < 0     sound switch on when duration != 0, off when 0
//   frequency 0..99   wait the duration in silence, whatever the switch
//   frequency >= 100  the tone for the duration when the switch is on,
//                     otherwise return at once
// Durations run in whole ticks of the 18.2 Hz clock: (duration * 10) / 55.
#pragma once

#include <cstdint>

constexpr int ERROR_TONE_HZ = 150;
constexpr int ERROR_TONE_HUNDREDTHS = 16;

extern bool G_SOUND_ON;

void BEEP(int frequency = ERROR_TONE_HZ, int duration = ERROR_TONE_HUNDREDTHS);
int tone_ticks(int hundredths);
// The tick count at which a wait of `ticks` from `now` ends, across midnight.
uint32_t tone_target(uint32_t now, int ticks);
// Polls the clock until `ticks` have passed.
void WAIT_TICKS(int ticks);
