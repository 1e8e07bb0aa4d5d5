#include "e2e.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#ifndef CW_BINARY
#error "CW_BINARY names the program under test"
#endif

namespace e2e {

namespace fs = std::filesystem;

namespace {
// Test processes run side by side; their scratch names must not meet.
std::string unique_suffix() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    return std::to_string(rd()) + "-" + std::to_string(counter++);
}
}  // namespace

const std::vector<std::string> DATA_FILE_SET = {"REGISTER.DAT", "PAYEE.DAT", "ACCOUNTS.DAT", "BEG_BAL.DAT",
                                                 "CATEGORY.DAT", "BANKS.DAT",  "CONTROL.DAT"};
const std::vector<std::string> KEY_FILE_SET = {"REGISTER.K01", "REGISTER.K02", "REGISTER.K03", "PAYEE.K01",
                                                "ACCOUNTS.K01", "ACCOUNTS.K02", "BEG_BAL.K01",  "CATEGORY.K01",
                                                "CATEGORY.K02", "CATEGORY.K03", "CATEGORY.K04", "CATEGORY.K05",
                                                "BANKS.K01"};

ScratchDir::ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "cw-core-";
    if (info) name += std::string(info->test_suite_name()) + "-" + info->name() + "-";
    for (char& c : name)
        if (c == '/') c = '_';
    name += unique_suffix();
    path = fs::temp_directory_path() / name;
    fs::remove_all(path);
    fs::create_directories(path);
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

std::vector<std::string> screen_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

::testing::AssertionResult screen_matches(const std::string& golden_name, const std::string& screen) {
    const std::string path = std::string(CW_TEST_DATA_DIR) + "/" + golden_name;
    if (!fs::exists(path)) return ::testing::AssertionFailure() << "golden screen missing: " << path;
    const std::vector<std::string> want = screen_lines(read_file(path));
    const std::vector<std::string> got = screen_lines(screen);
    if (want == got) return ::testing::AssertionSuccess();
    size_t row = 0;
    while (row < want.size() && row < got.size() && want[row] == got[row]) row++;
    auto failure = ::testing::AssertionFailure();
    failure << "screen differs from " << golden_name << " first at row " << row + 1 << "\n  want: "
            << (row < want.size() ? want[row] : "<none>") << "\n  got:  " << (row < got.size() ? got[row] : "<none>")
            << "\n--- whole screen ---\n";
    for (const std::string& l : got) failure << l << "\n";
    return failure;
}

}  // namespace e2e
