// The settings file as a person edits it: comments, unknown keys and bad
// lines survive a save; bad lines are reported by number; a change lands
// on the key's own line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "settings.h"
#include "tempdir.h"

namespace {

// Each file test writes text to a scratch settings path, or leaves the file missing, loads it into
// a Settings, then checks lookups and reported problems. Where a test changes keys, it saves and
// compares the raw bytes on disk, so a lost blank or reordered line fails it. Loading comes before
// saving because settings_save is given no path of its own. The last two tests need no file: one
// works through environment variables, the other through key escaping.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SettingsFile : public ::testing::Test {
protected:
    // Declared before path, whose initializer reads it. gtest builds a new fixture for each test,
    // so no test sees another's file.
    std::filesystem::path dir = cw_make_temp_dir("cw_settings");
    std::string path = (dir / "cashwright" / "settings").string();
    void TearDown() override { std::filesystem::remove_all(dir); }
    void write(const std::string& text) {
        std::filesystem::create_directories(dir / "cashwright");
        // The stream is a temporary, so the text is flushed and closed by the end of this
        // statement, before a test loads it.
        std::ofstream(path, std::ios::binary) << text;
    }
};

const char* HAND_WRITTEN =
    "# my printer\n"
    "printer = cups:Office\n"
    "\n"
    "  paper=a4  \n"
    "this line has no equals sign\n"
    "sync = full\n"
    "= no key\n"
    "my key = 1\n"
    "paper = letter\n";

TEST_F(SettingsFile, ReadsKeysAndReportsBadLinesByNumber) {
    write(HAND_WRITTEN);
    Settings s;
    ASSERT_EQ(settings_load(path, &s), 0);
    std::string v;
    ASSERT_TRUE(settings_get(s, "printer", &v));
    EXPECT_EQ(v, "cups:Office");
    ASSERT_TRUE(settings_get(s, "paper", &v));
    EXPECT_EQ(v, "letter") << "the last of a key given twice counts";
    ASSERT_TRUE(settings_get(s, "sync", &v)) << "a key this reader does not know is kept for its user";
    EXPECT_EQ(v, "full");
    EXPECT_FALSE(settings_get(s, "missing", &v));
    // Asserted, not expected, because the indexing below needs three entries. Numbers count from 1
    // and include comments and blank lines: 5 has no '=', 7 has no key before it, 8 has a blank
    // inside the key.
    ASSERT_EQ(s.problems.size(), 3u);
    EXPECT_EQ(s.problems[0].line, 5);
    EXPECT_EQ(s.problems[1].line, 7);
    EXPECT_EQ(s.problems[2].line, 8);
    EXPECT_NE(settings_problems_text(s).find("line 5: no '='"), std::string::npos) << settings_problems_text(s);
}

TEST_F(SettingsFile, SavingChangesOnlyTheKeysSet) {
    write(HAND_WRITTEN);
    Settings s;
    ASSERT_EQ(settings_load(path, &s), 0);
    settings_set(s, "paper", "a4");
    settings_set(s, "checks.layout", "top");
    ASSERT_EQ(settings_save(s), 0);
    EXPECT_EQ(slurp(path),
              "# my printer\n"
              "printer = cups:Office\n"
              "\n"
              "  paper=a4  \n"
              "this line has no equals sign\n"
              "sync = full\n"
              "= no key\n"
              "my key = 1\n"
              "paper = a4\n"
              "checks.layout = top\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}

// The README's own lines: a '#' after a blank starts a comment; one inside
// a word is the value's. Saving a key keeps the comment of its line.
TEST_F(SettingsFile, ACommentMayFollowTheValue) {
    write(
        "printer = cups:Office            # the destination, as for --printer\n"
        "paper = letter\t# letter or a4\n"
        "cups.format=pdf#not a comment\n"
        "sync = normal # full, normal or off # as for --sync\n"
        "   # only a comment\n");
    Settings s;
    ASSERT_EQ(settings_load(path, &s), 0);
    EXPECT_TRUE(s.problems.empty());
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"printer", "cups:Office"}, {"paper", "letter"}, {"cups.format", "pdf#not a comment"}, {"sync", "normal"}};
    for (const auto& c : cases) {
        std::string v;
        ASSERT_TRUE(settings_get(s, c.key, &v)) << c.key;
        EXPECT_EQ(v, c.value) << c.key;
    }
    // Keys come in file order, and the line holding only a comment adds none.
    EXPECT_EQ(settings_keys(s), (std::vector<std::string>{"printer", "paper", "cups.format", "sync"}));
    settings_set(s, "printer", "pdf:/tmp");
    ASSERT_EQ(settings_save(s), 0);
    // The blanks before the comment are kept as they were, so the shorter value moves it three
    // columns left.
    EXPECT_EQ(slurp(path).substr(0, slurp(path).find('\n')),
              "printer = pdf:/tmp            # the destination, as for --printer");
}

TEST_F(SettingsFile, AMissingFileIsEmptyAndSavingMakesItsDirectory) {
    Settings s;
    ASSERT_EQ(settings_load(path, &s), 0);
    EXPECT_TRUE(s.lines.empty());
    settings_set(s, "printer", "pdf:/tmp");
    ASSERT_EQ(settings_save(s), 0);
    EXPECT_EQ(slurp(path), "printer = pdf:/tmp\n");
}

TEST(SettingsPath, FollowsXdgConfigHome) {
    const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
    const char* old_home = std::getenv("HOME");
    // Copied because setenv may invalidate what getenv returned; afterwards the old pointers only
    // tell whether a variable was set.
    std::string keep_xdg = old_xdg ? old_xdg : "", keep_home = old_home ? old_home : "";
    setenv("XDG_CONFIG_HOME", "/x/conf", 1);
    setenv("HOME", "/home/me", 1);
    EXPECT_EQ(settings_default_path(), "/x/conf/cashwright/settings");
    setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_EQ(settings_default_path(), "/home/me/.config/cashwright/settings") << "a relative XDG path is ignored";
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(settings_default_path(), "/home/me/.config/cashwright/settings");
    // This variable is already unset here, so only an earlier value needs restoring; HOME still
    // holds the test's value and needs both branches.
    if (old_xdg) setenv("XDG_CONFIG_HOME", keep_xdg.c_str(), 1);
    if (old_home)
        setenv("HOME", keep_home.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST(SettingsKeys, EscapeWhatAKeyCannotHold) {
    EXPECT_EQ(settings_key_escape("cups:Office"), "cups:Office");
    // '%' is itself escaped, to %25, so a literal one cannot be mistaken for the start of an
    // escape.
    EXPECT_EQ(settings_key_escape("|lp -o a=b 100%"), "|lp%20-o%20a%3Db%20100%25");
}

}  // namespace
