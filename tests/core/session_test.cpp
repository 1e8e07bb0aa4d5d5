/*
 * Checks how the command line fills the global G_SESSION, how a scripted run ends, and how a bad
 * script is refused. The options say where the keys come from and where the screen goes;
 * session_start then acts on them, so they must be set before it. G_SESSION outlives a test, so
 * each test sets it afresh first and clears it at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tempdir.h"
#include "headless.h"
#include "screen.h"
#include "fixstr.h"
#include "session.h"

namespace fs = std::filesystem;

namespace {
// A final newline adds no empty row, so 25 newline-ended rows count as 25.
std::vector<std::string> split_lines(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream ss(s);
    std::string line;
    while (std::getline(ss, line)) out.push_back(line);
    return out;
}

// Exactly the entry's 20 columns; the entry reaches it through var 0, its index in the array given
// to scr_open.
char g_name[20];
constexpr ScrItem ITEMS[] = {
    {.kind = IT_LITERAL, .row = 2, .col = 3, .text = "Name:"},
    {.kind = IT_ENTRY, .row = 2, .col = 9, .pic = &PIC_TEXT, .width = 20, .var = 0},
};
constexpr ScrScreen FORM = {.items = ITEMS, .n_items = 2};
}  // namespace

TEST(Session, ShouldTakeItsOwnOptionsOnly) {
    const char* args[] = {"cashwright", "--keys",   "k.txt", "--data-dir", "d",
                          "--headless", "--screen", "s.txt", "--keys"};
    char** argv = const_cast<char**>(args);
    int argc = 9;
    G_SESSION = SessionOptions{};
    // An option with a value leaves i on that value: from 1 to 2 here, so the caller's own
    // increment passes it.
    int i = 1;
    EXPECT_EQ(session_parse(argc, argv, &i), 1);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(G_SESSION.keys_file, "k.txt");
    i = 3;
    EXPECT_EQ(session_parse(argc, argv, &i), 0) << "--data-dir is not ours";
    i = 5;
    EXPECT_EQ(session_parse(argc, argv, &i), 1);
    EXPECT_TRUE(G_SESSION.headless);
    i = 6;
    EXPECT_EQ(session_parse(argc, argv, &i), 1);
    EXPECT_EQ(G_SESSION.screen_file, "s.txt");
    // The last argument, so no value follows.
    i = 8;
    EXPECT_EQ(session_parse(argc, argv, &i), -1) << "--keys without a file";
    G_SESSION = SessionOptions{};
}

// The run ends as Quit would when the script runs out at a key wait, and
// the screen file shows the screen at that moment, typing included.
TEST(SessionDeathTest, ShouldWriteTheScreenAndEndWhenTheScriptRunsOut) {
    fs::path dir = cw_make_temp_dir("cw_session");
    std::string keys = (dir / "keys.txt").string(), screen = (dir / "screen.txt").string();
    std::ofstream(keys) << "# type a name\nMa<Ins>r<Ins>y\n";
    fs::remove(screen);
    G_SESSION = SessionOptions{};
    G_SESSION.keys_file = keys;
    G_SESSION.screen_file = screen;
    G_SESSION.headless = true;
    // The body runs in a child process, which inherits G_SESSION; the screen file is what brings
    // its result back. Exit code 3 tells a failed start from a normal end.
    EXPECT_EXIT(
        {
            if (!session_start("cashwright")) std::exit(3);
            BoundVar vars[1] = {scr_var(g_name)};
            scr_open(FORM, vars);
            for (;;) scr_accept();  // never returns: the script ends the run
        },
        testing::ExitedWithCode(0), "");
    std::ifstream in(screen, std::ios::binary);
    ASSERT_TRUE(in) << screen;
    std::stringstream ss;
    ss << in.rdbuf();
    std::vector<std::string> rows = split_lines(ss.str());
    ASSERT_EQ(rows.size(), 25u);
    // Rows and columns count from 1: row 2 is rows[1], and column 9 puts "Mary" at offset 8.
    EXPECT_EQ(rows[1].substr(0, 30), "  Name: Mary                  ");
    G_SESSION = SessionOptions{};
    fs::remove_all(dir);
}

TEST(Session, ShouldRefuseAScriptThatDoesNotParse) {
    fs::path dir = cw_make_temp_dir("cw_session_bad");
    std::string keys = (dir / "keys.txt").string();
    std::ofstream(keys) << "<NoSuchKey>";
    G_SESSION = SessionOptions{};
    G_SESSION.keys_file = keys;
    G_SESSION.headless = true;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(session_start("cashwright"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("unknown key <NoSuchKey>"), std::string::npos);
    G_SESSION = SessionOptions{};
    fs::remove_all(dir);
}
