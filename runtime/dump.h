// The failure dump: every fatal error appends one block to "VELQUIN.DMP".
//
// Block: the four-line fatal report, "Computer  :", "Oper. Sys.:", the open
// files (only when there are any) and a line of 19 hyphens; lines end in
// CR LF. Each part opens, appends and closes the file on its own, so what
// was written survives a failure of the next step; failures to open or
// write are ignored.
#pragma once

#include <string>
#include <vector>

#include "openfiles.h"

constexpr const char* DUMP_FILE_NAME = "VELQUIN.DMP";

struct DumpSystem {
    unsigned model_byte = 0xFC;  // BIOS machine model byte
    unsigned cpu = 386;          // 86, 186, 286 or 386
    bool coprocessor = true;
    unsigned os_major = 0, os_minor = 0;
};

// The directory of the dump ("" = the current directory).
void rt_dump_set_dir(const std::string& dir);
std::string rt_dump_path();

// "PC-AT", "PC-JR", "PC-XT", "PC" or "IBM comp(?)".
const char* rt_machine_type(unsigned model_byte);
// One open-file line (1-based entry number), without line end.
std::string rt_dump_file_line(int entry_no, const OpenFileEntry& e);
// Lines 2-5 of the block, each ending in CR LF.
std::string rt_dump_system_section(const DumpSystem& sys, const std::vector<OpenFileEntry>& files);
// What this host reports (see the values chosen in dump.cpp).
DumpSystem rt_dump_host_system();

// Both, in order: the dump writer rt_fatal calls.
void rt_dump_write(const std::string& report);
