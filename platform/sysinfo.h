// Facts about the host for the failure dump and for finding our own files.
#pragma once

#include <cstdint>
#include <string>

struct HostInfo {
    bool x86 = false;       // an x86 processor (so 80386 or later)
    unsigned os_major = 0;  // the kernel's release, major.minor
    unsigned os_minor = 0;
};

HostInfo plat_host_info();
// Milliseconds of a clock that is cheap to read and moves in steps of a few
// milliseconds (the system's tick), for deciding how often to look at
// something during long work.
int64_t plat_coarse_ms();
// The directory holding the running program ("" when it cannot be found);
// argv0 is the fallback when the system cannot say.
std::string plat_program_dir(const char* argv0);
