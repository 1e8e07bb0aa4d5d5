// The cursor in a real xterm with its default colours (black on white),
// under a virtual X display: the screen is read back as pixels, and the
// cursor's cell must stand out from the cells of the same field beside
// it. xterm draws a cursor whose colour is its own background in its
// foreground colour instead, which hid a white cursor on dark fields.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e.h"

using e2e::ScratchDir;
using e2e::shell_quote;
using e2e::TmuxServer;

namespace {

using Clock = std::chrono::steady_clock;

// The program's cursor on the bank question, which every start shows: a
// dark field. Read from tmux, which draws the same 80x25 screen.
bool cursor_cell(const ScratchDir& dir, int* row, int* col) {
    TmuxServer tm(dir);
    const std::string d = shell_quote(dir.path.string());
    if (!tm.start("cd " + d + " && LC_ALL=C.UTF-8 " + shell_quote(CW_BINARY) + " --data-dir " + d)) return false;
    std::string pane;
    if (!tm.wait_for("Enter Acct Desc", &pane)) return false;
    const std::string at = e2e::output_of(tm.tmux("display-message -p -t 0 '#{cursor_y} #{cursor_x}'"));
    return std::sscanf(at.c_str(), "%d %d", row, col) == 2;
}

// A process of the test's own, killed and reaped at the end.
struct Child {
    pid_t pid = -1;
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

struct Rgb {
    int r = 0, g = 0, b = 0;
    int luma() const { return (299 * r + 587 * g + 114 * b) / 1000; }
};

// A screenshot in X's window dump format (xwd), 24 or 32 bits a pixel.
struct Shot {
    int width = 0, height = 0, bytes_per_line = 0, bits_per_pixel = 0;
    bool lsb_first = true;
    uint32_t masks[3] = {};
    std::string pixels;

    static uint32_t be32(const std::string& d, size_t at) {
        return (uint32_t)(uint8_t)d[at] << 24 | (uint32_t)(uint8_t)d[at + 1] << 16 | (uint32_t)(uint8_t)d[at + 2] << 8 |
               (uint32_t)(uint8_t)d[at + 3];
    }
    static std::optional<Shot> read(const std::string& d) {
        if (d.size() < 100) return std::nullopt;
        Shot s;
        // The header's fields by number, four bytes each.
        auto field = [&](size_t n) { return be32(d, n * 4); };
        const uint32_t header = field(0), ncolors = field(19);
        s.width = (int)field(4);
        s.height = (int)field(5);
        s.lsb_first = field(7) == 0;
        s.bits_per_pixel = (int)field(11);
        s.bytes_per_line = (int)field(12);
        for (size_t i = 0; i < 3; i++) s.masks[i] = field(14 + i);
        const size_t from = header + (size_t)ncolors * 12;
        if (s.bits_per_pixel != 32 || d.size() < from + (size_t)s.bytes_per_line * (size_t)s.height)
            return std::nullopt;
        s.pixels = d.substr(from);
        return s;
    }
    Rgb at(int x, int y) const {
        const size_t p = (size_t)y * (size_t)bytes_per_line + (size_t)x * 4;
        uint32_t v = 0;
        for (int i = 0; i < 4; i++) {
            const uint32_t byte = (uint8_t)pixels[p + (size_t)i];
            v |= lsb_first ? byte << (8 * i) : byte << (8 * (3 - i));
        }
        auto channel = [&](uint32_t mask) {
            int shift = 0;
            while (mask && !(mask & 1)) {
                mask >>= 1;
                shift++;
            }
            return (int)((v >> shift) & mask);
        };
        return {channel(masks[0]), channel(masks[1]), channel(masks[2])};
    }
};

// xterm's "fixed" font is 6 by 13 pixels; the text starts after its inner
// border (2) and the window's own border (1).
constexpr int CELL_W = 6, CELL_H = 13, BORDER = 3;

// The mean lightness of a cell of the xterm window at the top left.
int cell_luma(const Shot& s, int row, int col) {
    long sum = 0;
    int n = 0;
    for (int y = BORDER + row * CELL_H; y < BORDER + (row + 1) * CELL_H; y++)
        for (int x = BORDER + col * CELL_W; x < BORDER + (col + 1) * CELL_W; x++, n++) sum += s.at(x, y).luma();
    return (int)(sum / n);
}

bool have(const char* program) { return e2e::shell(std::string("command -v ") + program + " >/dev/null 2>&1") == 0; }

}  // namespace

TEST(XtermCursor, ShouldShowTheCursorOnADarkFieldInXtermsDefaultColours) {
    for (const char* p : {"Xvfb", "xterm", "xwd"})
        ASSERT_TRUE(have(p)) << p << " is missing: install xvfb, xterm and x11-apps (scripts/deps.sh)";
    ScratchDir dir;
    int row = 0, col = 0;
    ASSERT_TRUE(cursor_cell(dir, &row, &col));
    ASSERT_LT(col + 1, 80);

    // A display of our own: Xvfb picks a free number and writes it to a pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    Child xvfb;
    xvfb.pid = fork();
    if (xvfb.pid == 0) {
        dup2(fds[1], 3);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp", (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    const std::string display = ":" + number;

    // xterm as installed: no user resources, its default black on white.
    Child xterm;
    xterm.pid = fork();
    if (xterm.pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("XENVIRONMENT", "/dev/null", 1);
        setenv("XUSERFILESEARCHPATH", "/nonexistent", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        const std::string run = "cd " + shell_quote(dir.path.string()) + " && exec " + shell_quote(CW_BINARY) +
                                " --data-dir " + shell_quote(dir.path.string());
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("xterm", "xterm", "-fn", "fixed", "-geometry", "80x25+0+0", "-e", "sh", "-c", run.c_str(),
               (char*)nullptr);
        _exit(127);
    }

    // Wait for the question's window: its title row light, the field dark.
    const std::string shot_file = dir.file("shot.xwd");
    const std::string take = "DISPLAY=" + display + " xwd -root -silent > " + shell_quote(shot_file);
    std::optional<Shot> shot;
    // Generous: a sanitizer build on a machine running the whole suite in
    // parallel may take many seconds to reach its first screen.
    const auto until = Clock::now() + std::chrono::seconds(60);
    for (;;) {
        shot.reset();
        if (e2e::shell(take) == 0) shot = Shot::read(e2e::read_file(shot_file));
        if (shot && cell_luma(*shot, row - 2, col) > 160 && cell_luma(*shot, row, col + 1) < 60) break;
        ASSERT_LT(Clock::now(), until) << "xterm never showed the bank question";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The cursor colour comes in the frame's write; give xterm a moment to
    // draw it, but no more: a cursor that never shows fails.
    int cursor = 0, beside = 0;
    const auto drawn_by = Clock::now() + std::chrono::seconds(3);
    for (;;) {
        cursor = cell_luma(*shot, row, col);
        beside = cell_luma(*shot, row, col + 1);
        if (cursor - beside > 128 || Clock::now() > drawn_by) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        shot.reset();
        if (e2e::shell(take) == 0) shot = Shot::read(e2e::read_file(shot_file));
        ASSERT_TRUE(shot);
    }
    EXPECT_GT(cursor - beside, 128) << "the cursor cell (lightness " << cursor << ") hardly differs from the field ("
                                    << beside << ")";
}
