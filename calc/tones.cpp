#include "tones.h"

#include "tone.h"

bool G_SOUND_ON = true;

int tone_ticks(int hundredths) { return hundredths <= 0 ? 0 : (hundredths * 10) / 55; }

uint32_t tone_target(uint32_t now, int ticks) { return (now + (uint32_t)ticks) % PLAT_TICKS_PER_DAY; }

void WAIT_TICKS(int ticks) {
    if (ticks <= 0) return;
    const ToneDevice* dev = plat_tone_device();
    uint32_t start = dev->ticks_now();
    // Count elapsed ticks rather than compare with the target, so a wait
    // that crosses midnight (where the count restarts at 0) ends on time.
    for (;;) {
        uint32_t now = dev->ticks_now();
        uint32_t elapsed = now >= start ? now - start : now + PLAT_TICKS_PER_DAY - start;
        if (elapsed >= (uint32_t)ticks) return;
        dev->pause();
    }
}

void BEEP(int frequency, int duration) {
    if (frequency < 0) {
        G_SOUND_ON = duration != 0;
        return;
    }
    int ticks = tone_ticks(duration);
    if (frequency < 100) {
        WAIT_TICKS(ticks);
        return;
    }
    if (!G_SOUND_ON) return;
    // A tone of no ticks is not heard at all.
    if (ticks == 0) return;
    const ToneDevice* dev = plat_tone_device();
    dev->start_tone(frequency);
    WAIT_TICKS(ticks);
    dev->stop_tone();
}
