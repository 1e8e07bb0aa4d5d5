#include "e2e.h"
#include "golden.h"
#include "tempdir.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#ifndef CW_BINARY
#error "CW_BINARY names the program under test"
#endif

namespace e2e {

namespace fs = std::filesystem;


const std::vector<std::string> DATA_FILE_SET = {"REGISTER.DAT", "PAYEE.DAT", "ACCOUNTS.DAT", "BEG_BAL.DAT",
                                                 "CATEGORY.DAT", "BANKS.DAT",  "CONTROL.DAT"};
const std::vector<std::string> KEY_FILE_SET = {"REGISTER.K01", "REGISTER.K02", "REGISTER.K03", "PAYEE.K01",
                                                "ACCOUNTS.K01", "ACCOUNTS.K02", "BEG_BAL.K01",  "CATEGORY.K01",
                                                "CATEGORY.K02", "CATEGORY.K03", "CATEGORY.K04", "CATEGORY.K05",
                                                "BANKS.K01"};

ScratchDir::ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "cw-core";
    if (info) name += "-" + std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    path = cw_make_temp_dir(name);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

namespace {
// Test processes run side by side; their scratch names must not meet.
std::string unique_suffix() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    return std::to_string(rd()) + "-" + std::to_string(counter++);
}
}  // namespace

int shell(const std::string& command) {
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

RunResult run_headless(const ScratchDir& dir, const std::string& script) {
    const std::string keys = dir.file("test.keys");
    const std::string screen = dir.file("test.screen");
    const std::string err = dir.file("test.err");
    write_file(keys, script);
    std::error_code ec;
    fs::remove(screen, ec);
    const std::string cmd = "cd " + shell_quote(dir.path.string()) + " && " + shell_quote(CW_BINARY) +
                            " --data-dir " + shell_quote(dir.path.string()) + " --headless --keys " +
                            shell_quote(keys) + " --screen " + shell_quote(screen) + " </dev/null >/dev/null 2>" +
                            shell_quote(err);
    RunResult r;
    r.exit_code = shell(cmd);
    r.screen = read_file(screen);
    r.err = read_file(err);
    fs::remove(keys, ec);
    fs::remove(screen, ec);
    fs::remove(err, ec);
    return r;
}

// ---------------------------------------------------------------- tmux

namespace {
using Clock = std::chrono::steady_clock;
// Generous: a sanitizer build under a loaded machine starts slowly.
constexpr auto DEADLINE = std::chrono::seconds(20);
constexpr auto POLL_EVERY = std::chrono::milliseconds(20);
constexpr const char* EXIT_MARK = "cashwright-exit=";

// What a shell command prints; "" when it could not run.
std::string output_of(const std::string& command) {
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (!p) return "";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}
}  // namespace

// Socket paths are length-limited: a hash of the scratch directory's
// unique name.
TmuxServer::TmuxServer(const ScratchDir& d)
    : socket_base("cwcore-" + std::to_string(std::hash<std::string>{}(d.path.string()))), dir(d) {}

TmuxServer::~TmuxServer() { stop(); }

// The pane's shell is /bin/sh, not the login shell: a user whose login
// shell is not a shell (nologin) still runs the tests.
std::string TmuxServer::tmux(const std::string& args) const {
    return "SHELL=/bin/sh tmux -L " + shell_quote(socket) + " " + args;
}

bool TmuxServer::start(const std::string& command) {
    if (!socket.empty()) stop();
    socket = socket_base + "-" + std::to_string(runs++);
    // No user configuration; a short escape-time so that a lone Esc
    // reaches the program as Esc.
    if (shell(tmux("-f /dev/null new-session -d -x 80 -y " + std::to_string(rows) + " " + shell_quote(command)) +
              " && " +
              tmux("set -s escape-time 10")) != 0)
        return false;
    socket_path = output_of(tmux("display-message -p '#{socket_path}'"));
    while (!socket_path.empty() && socket_path.back() == '\n') socket_path.pop_back();
    return true;
}

bool TmuxServer::start_program(const std::string& extra_args) {
    const std::string d = shell_quote(dir.path.string());
    return start("cd " + d + " && " + shell_quote(CW_BINARY) + " --data-dir " + d + " " + extra_args + "; echo " +
                 EXIT_MARK + "$?; exec cat");
}

void TmuxServer::stop() const {
    if (socket.empty()) return;
    shell(tmux("kill-server") + " >/dev/null 2>&1");
    std::error_code ec;
    if (!socket_path.empty()) fs::remove(socket_path, ec);
}

std::string TmuxServer::capture() const { return output_of(tmux("capture-pane -p -t 0")); }

bool TmuxServer::wait_until(const std::function<bool(const std::string&)>& ready, std::string* pane) const {
    const auto until = Clock::now() + DEADLINE;
    for (;;) {
        *pane = capture();
        if (ready(*pane)) return true;
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(POLL_EVERY);
    }
}

bool TmuxServer::wait_for(const std::string& text, std::string* pane) const {
    return wait_until([&](const std::string& p) { return pane_has(p, text); }, pane);
}

bool TmuxServer::wait_gone(const std::string& text, std::string* pane) const {
    // An empty capture is a pane not read, not a pane without the text.
    return wait_until([&](const std::string& p) { return !p.empty() && !pane_has(p, text); }, pane);
}

int TmuxServer::wait_exit(std::string* pane) const {
    if (!wait_for(EXIT_MARK, pane)) return -1;
    return std::atoi(pane->c_str() + pane->find(EXIT_MARK) + std::string(EXIT_MARK).size());
}

void TmuxServer::keys(const std::string& names) const { shell(tmux("send-keys -t 0 " + names)); }

void TmuxServer::type(const std::string& text) const { shell(tmux("send-keys -t 0 -l -- " + shell_quote(text))); }

bool pane_has(const std::string& pane, const std::string& text) { return pane.find(text) != std::string::npos; }

std::string pane_cells(const std::string& pane, int row, int col, int width) {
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

std::vector<std::string> screen_lines(const std::string& text) { return golden_rows(text); }

::testing::AssertionResult screen_matches(const std::string& golden_name, const std::string& screen) {
    return golden_matches(std::string(CW_TEST_DATA_DIR) + "/" + golden_name, screen, GOLDEN_TRIM_BLANKS);
}

}  // namespace e2e
