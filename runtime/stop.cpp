#include "stop.h"

#include <cstdio>

#include "fatal.h"

namespace {
StopDisplay g_stop = nullptr;
}

void rt_set_stop_display(StopDisplay f) { g_stop = f; }

void rt_stop(const char* message) {
    rt_flush_output();
    if (g_stop) {
        g_stop(message);
        return;
    }
    // Without a screen there is no one to ask whether to go on.
    std::fprintf(stderr, "Program Stop: %s\n", message ? message : "NO REASON GIVEN");
    rt_exit(0);
}
