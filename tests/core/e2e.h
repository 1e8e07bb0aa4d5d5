// Running the built program on a scratch data directory, and reading back
// what it left: the --screen text and the data files through the engine.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the value goes out of scope.
struct ScratchDir {
    std::filesystem::path path;
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string file(const std::string& name) const { return (path / name).string(); }
};

struct RunResult {
    int exit_code = -1;
    std::string screen;  // the --screen file, "" when none was written
    std::string err;     // standard error
};

// Runs the program headless in dir with the key script, data files in dir.
RunResult run_headless(const ScratchDir& dir, const std::string& script);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);
std::string shell_quote(const std::string& s);
// Runs a shell command; its exit code.
int shell(const std::string& command);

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
