// The outside programs that tests read the program's output with. Each is
// installed by scripts/deps.sh; a missing one fails the test in one line
// that names its package, never a skip that turns green.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

inline bool tool_on_path(const std::string& command) {
    return std::system(("command -v '" + command + "' >/dev/null 2>&1").c_str()) == 0;
}

// True when `command` runs from PATH (or is an executable path); else a
// failure of the current test naming the Debian package that brings it.
inline bool require_tool(const std::string& command, const std::string& package) {
    if (tool_on_path(command)) return true;
    ADD_FAILURE() << command << " not found: install the Debian package " << package << " (scripts/deps.sh)";
    return false;
}
