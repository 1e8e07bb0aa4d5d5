/*
 * Keeps one process-wide list of open files; an entry joins at the back and leaves by its handle,
 * so the rest stay in order of opening.
 */
#include "openfiles.h"

#include <algorithm>

std::vector<OpenFileEntry> G_OPEN_FILES;

void rt_open_add(const OpenFileEntry& e) { G_OPEN_FILES.push_back(e); }

void rt_open_remove(int handle) {
    auto it = std::find_if(G_OPEN_FILES.begin(), G_OPEN_FILES.end(),
                           [&](const OpenFileEntry& e) { return e.handle == handle; });
    // An unknown handle changes nothing.
    if (it != G_OPEN_FILES.end()) G_OPEN_FILES.erase(it);
}

bool rt_open_has_path(const std::string& path) {
    return std::any_of(G_OPEN_FILES.begin(), G_OPEN_FILES.end(),
                       [&](const OpenFileEntry& e) { return e.path == path; });
}
