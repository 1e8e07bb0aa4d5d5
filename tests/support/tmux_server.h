// The tests' pseudo-terminal: a scratch directory, shell helpers and one
// tmux server per test driving a pane of 80 columns, for the program's own
// terminal tests and for the terminal layer's demo alike.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "tempdir.h"
#include "tools.h"

#ifndef CW_BINARY
#error "CW_BINARY names the program under test"
#endif

namespace pty {

namespace fs = std::filesystem;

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

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);
std::string shell_quote(const std::string& s);
// Runs a shell command; its exit code.
int shell(const std::string& command);
// What a shell command prints; "" when it could not run.
std::string output_of(const std::string& command);

// ---- The program on a pseudo-terminal ----
// One tmux server of its own, on a socket no other test uses, with one
// pane of 80 columns by `rows` (25 unless set); killed with everything in
// it when the value goes out of scope. Typing goes through send-keys, reading through capture-pane; every
// wait polls the pane against a deadline.
struct TmuxServer {
    std::string socket_base;
    std::string socket;  // of the current run: a server that was killed
                         // may still hold its socket for a moment
    int runs = 0;
    int rows = 25;            // of the pane; set before start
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
// ---------------------------------------------------------------- the code

inline ScratchDir::ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "cw-core";
    if (info) name += "-" + std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    path = cw_make_temp_dir(name);
}

inline ScratchDir::~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

// Test processes run side by side; their scratch names must not meet.
inline std::string unique_suffix() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    return std::to_string(rd()) + "-" + std::to_string(counter++);
}

inline int shell(const std::string& command) {
    // The shell reports the exit code in a file, which keeps the wait
    // status macros out of the tests.
    const fs::path rc = fs::temp_directory_path() / ("cw-rc-" + unique_suffix());
    const std::string full = "{ " + command + " ; } ; echo $? > " + shell_quote(rc.string());
    if (std::system(full.c_str()) == -1) return -1;
    const std::string text = read_file(rc.string());
    std::error_code ec;
    fs::remove(rc, ec);
    return text.empty() ? -1 : std::atoi(text.c_str());
}

// ---------------------------------------------------------------- tmux

using Clock = std::chrono::steady_clock;
// Generous: a sanitizer build under a loaded machine starts slowly.
inline constexpr auto DEADLINE = std::chrono::seconds(20);
inline constexpr auto POLL_EVERY = std::chrono::milliseconds(20);
inline constexpr const char* EXIT_MARK = "cashwright-exit=";

// What a shell command prints; "" when it could not run.
inline std::string output_of(const std::string& command) {
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (!p) return "";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Socket paths are length-limited: a hash of the scratch directory's
// unique name.
inline TmuxServer::TmuxServer(const ScratchDir& d)
    : socket_base("cwcore-" + std::to_string(std::hash<std::string>{}(d.path.string()))), dir(d) {}

inline TmuxServer::~TmuxServer() { stop(); }

// The pane's shell is /bin/sh, not the login shell: a user whose login
// shell is not a shell (nologin) still runs the tests.
inline std::string TmuxServer::tmux(const std::string& args) const {
    return "SHELL=/bin/sh tmux -L " + shell_quote(socket) + " " + args;
}

inline bool TmuxServer::start(const std::string& command) {
    if (!socket.empty()) stop();
    if (!require_tool("tmux", "tmux")) return false;
    socket = socket_base + "-" + std::to_string(runs++);
    // No user configuration; a short escape-time so that a lone Esc
    // reaches the program as Esc.
    if (shell(tmux("-f /dev/null new-session -d -x 80 -y " + std::to_string(rows) + " " + shell_quote(command)) +
              " && " + tmux("set -s escape-time 10")) != 0)
        return false;
    socket_path = output_of(tmux("display-message -p '#{socket_path}'"));
    while (!socket_path.empty() && socket_path.back() == '\n') socket_path.pop_back();
    return true;
}

inline bool TmuxServer::start_program(const std::string& extra_args) {
    const std::string d = shell_quote(dir.path.string());
    return start("cd " + d + " && " + shell_quote(CW_BINARY) + " --data-dir " + d + " " + extra_args + "; echo " +
                 EXIT_MARK + "$?; exec cat");
}

inline void TmuxServer::stop() const {
    if (socket.empty()) return;
    shell(tmux("kill-server") + " >/dev/null 2>&1");
    std::error_code ec;
    if (!socket_path.empty()) fs::remove(socket_path, ec);
}

inline std::string TmuxServer::capture() const { return output_of(tmux("capture-pane -p -t 0")); }

inline bool TmuxServer::wait_until(const std::function<bool(const std::string&)>& ready, std::string* pane) const {
    const auto until = Clock::now() + DEADLINE;
    for (;;) {
        *pane = capture();
        if (ready(*pane)) return true;
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(POLL_EVERY);
    }
}

inline bool TmuxServer::wait_for(const std::string& text, std::string* pane) const {
    return wait_until([&](const std::string& p) { return pane_has(p, text); }, pane);
}

inline bool TmuxServer::wait_gone(const std::string& text, std::string* pane) const {
    // An empty capture is a pane not read, not a pane without the text.
    return wait_until([&](const std::string& p) { return !p.empty() && !pane_has(p, text); }, pane);
}

inline int TmuxServer::wait_exit(std::string* pane) const {
    if (!wait_for(EXIT_MARK, pane)) return -1;
    return std::atoi(pane->c_str() + pane->find(EXIT_MARK) + std::string(EXIT_MARK).size());
}

inline void TmuxServer::keys(const std::string& names) const { shell(tmux("send-keys -t 0 " + names)); }

inline void TmuxServer::type(const std::string& text) const {
    shell(tmux("send-keys -t 0 -l -- " + shell_quote(text)));
}

inline bool pane_has(const std::string& pane, const std::string& text) { return pane.find(text) != std::string::npos; }

inline std::string pane_cells(const std::string& pane, int row, int col, int width) {
    std::istringstream in(pane);
    std::string line;
    for (int r = 1; r <= row; r++)
        if (!std::getline(in, line)) return "";
    // One column per code point: find where column col starts and where
    // col + width starts.
    auto byte_of_column = [&](int column) {
        size_t at = 0;
        for (int c = 1; c < column && at < line.size(); c++) {
            at++;
            while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) at++;
        }
        return at;
    };
    const size_t from = byte_of_column(col);
    const size_t to = byte_of_column(col + width);
    std::string cells = line.substr(from, to - from);
    // capture-pane drops trailing blanks; the width is the caller's.
    int have = 0;
    for (unsigned char ch : cells)
        if ((ch & 0xC0) != 0x80) have++;
    return cells + std::string((size_t)std::max(0, width - have), ' ');
}

}  // namespace pty
