// Running the built program on a scratch data directory, and reading back
// what it left: the --screen text and the data files through the engine.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tmux_server.h"

namespace e2e {

using pty::output_of;
using pty::pane_cells;
using pty::pane_has;
using pty::read_file;
using pty::ScratchDir;
using pty::shell;
using pty::shell_quote;
using pty::TmuxServer;
using pty::write_file;

struct RunResult {
    int exit_code = -1;
    std::string screen;  // the --screen file, "" when none was written
    std::string err;     // standard error
};

// Runs the program headless in dir with the key script, data files in dir.
RunResult run_headless(const ScratchDir& dir, const std::string& script);

// On a program just started in tm: answers the bank question with Esc
// (the default bank) and waits for the main menu; *pane is what it saw last.
::testing::AssertionResult leave_bank_question(const TmuxServer& tm, std::string* pane);

// The lines of a screen text with trailing blanks removed (a golden file
// cannot show them).
std::vector<std::string> screen_lines(const std::string& text);
// The golden screen under tests/core/data; a missing file fails the test.
// The result names the first differing row and shows both screens.
::testing::AssertionResult screen_matches(const std::string& golden_name, const std::string& screen);

// The thirteen key files and seven data files a complete set consists of.
extern const std::vector<std::string> DATA_FILE_SET;
extern const std::vector<std::string> KEY_FILE_SET;

}  // namespace e2e
