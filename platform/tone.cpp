/*
 * Routes tones and clock reads through a replaceable table of function pointers, silent until
 * another is installed; both built-in tables share one wall clock and one pause.
 */
#include "tone.h"

#include <time.h>
#include <unistd.h>

namespace {
int g_bell_fd = -1;
const ToneDevice* g_device = &PLAT_SILENT_TONE;

uint32_t local_ticks() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    time_t t = ts.tv_sec;
    tm lt{};
    localtime_r(&t, &lt);
    // Noon is 43200 s and gives tick 786520; the modulo brings a leap second at 23:59:60 back to
    // tick 0.
    double secs = lt.tm_hour * 3600.0 + lt.tm_min * 60.0 + lt.tm_sec + ts.tv_nsec / 1e9;
    // 0x1800B0 ticks make one day, as the PC clock counts them.
    return (uint32_t)(secs * ((double)PLAT_TICKS_PER_DAY / 86400.0)) % PLAT_TICKS_PER_DAY;
}

void short_pause() {
    timespec ts{0, 5L * 1000 * 1000};
    nanosleep(&ts, nullptr);
}

void bell(int) {
    if (g_bell_fd >= 0) {
        ssize_t n = write(g_bell_fd, "\a", 1);
        (void)n;  // a lost bell is not worth a failure
    }
}
void no_tone(int) {}
void no_stop() {}
}  // namespace

const ToneDevice PLAT_TERMINAL_TONE = {bell, no_stop, local_ticks, short_pause};
const ToneDevice PLAT_SILENT_TONE = {no_tone, no_stop, local_ticks, short_pause};

// Only the pointer is kept, so the device must outlive its use; null brings back the silent one.
void plat_set_tone_device(const ToneDevice* dev) { g_device = dev ? dev : &PLAT_SILENT_TONE; }
const ToneDevice* plat_tone_device() { return g_device; }
void plat_set_bell_fd(int fd) { g_bell_fd = fd; }
