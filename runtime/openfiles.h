// The table of open files, in the order of opening.
//
// Every file the data-file engine opens through its file operations has one
// entry here, so that the failure dump can list them and so that opening a
// path twice can be refused. It lives in runtime/ because the dump reads it
// and the engine writes it.
#pragma once

#include <string>
#include <vector>

enum OpenKind { OPEN_FILE, OPEN_KEY, OPEN_INDX, OPEN_MEMO, OPEN_DOS, OPEN_RPT, OPEN_OTHR };

struct OpenFileEntry {
    int handle = -1;
    std::string path;  // full path
    OpenKind kind = OPEN_OTHR;
    // Data files only: the three status letters of the dump.
    bool is_open = true;
    bool shared = false;
    bool locked = false;
    bool read_only = false;
};

extern std::vector<OpenFileEntry> G_OPEN_FILES;

void rt_open_add(const OpenFileEntry& e);
void rt_open_remove(int handle);
bool rt_open_has_path(const std::string& path);
