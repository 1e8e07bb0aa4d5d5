// Running the built program on a scratch data directory, and reading back
// what it left: the --screen text and the data files through the engine.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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

// ---- The program on a pseudo-terminal ----
// One tmux server of its own, on a socket no other test uses, with one
// pane of 80 columns by `rows` (25 unless set); killed with everything in it when the value goes out of
// scope. Typing goes through send-keys, reading through capture-pane; every
// wait polls the pane against a deadline.
struct TmuxServer {
    std::string socket_base;
    std::string socket;  // of the current run: a server that was killed
                         // may still hold its socket for a moment
    int runs = 0;
    int rows = 25;  // of the pane; set before start
    std::string socket_path;  // kill-server leaves the socket file behind
    const ScratchDir& dir;

    explicit TmuxServer(const ScratchDir& d);
    ~TmuxServer();
    TmuxServer(const TmuxServer&) = delete;
    TmuxServer& operator=(const TmuxServer&) = delete;

    std::string tmux(const std::string& args) const;
    // Runs command (a shell command line) in a new pane. False when tmux
    // could not start it.
    bool start(const std::string& command);
    // Runs the program on dir's data files, in dir. When the program ends
    // the pane shows "cashwright-exit=N" and keeps its screen.
    bool start_program(const std::string& extra_args = "");
    // Ends the server and the program in it, so that start can run again.
    void stop() const;

    std::string capture() const;
    // Polls the pane until ready(pane) holds; *pane is the pane as last seen.
    bool wait_until(const std::function<bool(const std::string&)>& ready, std::string* pane) const;
    bool wait_for(const std::string& text, std::string* pane) const;
    bool wait_gone(const std::string& text, std::string* pane) const;
    // Waits for the program's end; its exit code, -1 when it did not end.
    int wait_exit(std::string* pane) const;

    // Named tmux keys ("Enter", "Escape", "C-j", "F2", "M--", "IC", "DC").
    void keys(const std::string& names) const;
    // Text typed as it stands.
    void type(const std::string& text) const;
};

bool pane_has(const std::string& pane, const std::string& text);
// The characters of pane row `row` (1-based) from column `col` (1-based),
// `width` columns, as UTF-8: the frame characters take one column each.
std::string pane_cells(const std::string& pane, int row, int col, int width);

// The thirteen key files and seven data files a complete set consists of.
extern const std::vector<std::string> DATA_FILE_SET;
extern const std::vector<std::string> KEY_FILE_SET;

}  // namespace e2e
