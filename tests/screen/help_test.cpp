/*
 * Checks the help file and its lookup from three sides: the shipped file must hold a text for the
 * topics the program names, the file must be found in a fixed order of directories, and F1 in an
 * entry field must show the right window. The lookup tests go through help_lookup directly. The
 * window test runs a small screen on a scripted back end, which copies the screen while help is
 * up, and searches that copy for text. The current directory, PATH and the help program directory
 * belong to the whole process, so TempDir puts them back after use.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "tempdir.h"
#include "fixture.h"
#include "fixstr.h"
#include "help.h"

namespace fs = std::filesystem;

namespace {

// The path climbs from the test data to the root of the source tree, so the tests read the help
// file kept with the sources and not an installed copy.
const std::string SHIPPED = std::string(CW_TEST_DATA_DIR) + "/../../../screen/help/QUARTZEL.HLP";

// Every help topic the screens name.
const char* const TOPICS[] = {
    "START",    "CHECKS",   "UPD_CHEC", "UPD_DEPO", "ID_NO",    "DATE",     "PAY_NAME", "PAY_ADD",  "PAY_CSZ",
    "MEMO",     "DEP_AMOU", "ALLOCATE", "UPD_ALLO", "CAT_AMT",  "PAY_LIST", "UPD_PAYE", "CHART",    "UPD_CHAR",
    "ACC_NAME", "ACC_NUMB", "BANK",     "UPD_BANK", "ENTER_BA", "BANK_BAL", "ROUTE",    "QUARTZEL", "PRNT_ERR",
    "SEL_CHEC", "NAME",     "PERIOD",   "START_DA", "END_DATE", "START_NU", "STOP_NUM", "RECON",    "REC_DATE",
    "ADJ",      "BANK_AMT", "ADJ2",     "BANK_AM2", "BK_ADJ",   "BK_AMT",   "BK_ADJ2",  "BK_AMT2",  "WARNING",
};

// Members are initialised in the order they are declared, so the old directory and PATH are saved
// before the constructor body moves into cwd.
struct TempDir {
    fs::path path;
    fs::path old_cwd = fs::current_path();
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    explicit TempDir(const char* name) : path(cw_make_temp_dir(name)) {
        fs::create_directories(path / "cwd");
        fs::create_directories(path / "bin");
        fs::create_directories(path / "prog");
        fs::current_path(path / "cwd");
    }
    // The process must leave the tree before remove_all deletes it, since its current directory
    // lies inside.
    ~TempDir() {
        fs::current_path(old_cwd);
        setenv("PATH", old_path.c_str(), 1);
        help_set_program_dir("");
        fs::remove_all(path);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next lookup. Binary mode keeps a written \r\n as it stands.
    void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
};

}  // namespace

const std::string SOURCE_ROOT = std::string(CW_TEST_DATA_DIR) + "/../../..";

// Every topic a screen, an entry field or a bar of the program names as
// it stands in the sources: `.help = "NAME"` (menu items' .help is their
// message, never topic-shaped) and the `..._TOPIC = "NAME"` constants.
static std::set<std::string> topics_named_in_the_sources() {
    // Group 1 takes one to eight characters up to the closing quote, so "PAY_NAME" matches while a
    // message with blanks or small letters does not. The re delimiter is needed because the
    // pattern itself contains a parenthesis followed by a quote.
    const std::regex named(R"re((?:\.help\s*=|_TOPIC\s*=)\s*"([A-Z][A-Z0-9_]{0,7})")re");
    std::set<std::string> found;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(SOURCE_ROOT)) {
        const std::string top = fs::relative(e.path(), SOURCE_ROOT).begin()->string();
        // The walk still descends into a skipped directory; what lies below is rejected one entry
        // at a time, because its path starts with the same first part.
        if (top == "tests" || top == "build" || top == "bench" || top == "fuzz" || top.starts_with(".")) continue;
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string src = text.str();
        // The iterator points into src, so the text must stay in a named string while the matches
        // are read.
        for (std::sregex_iterator m(src.begin(), src.end(), named), end; m != end; ++m) found.insert((*m)[1]);
    }
    return found;
}

TEST(Help, ShouldShipATextForEveryTopicTheScreensName) {
    std::vector<std::string> have = help_topics(SHIPPED);
    ASSERT_FALSE(have.empty()) << SHIPPED;
    // Topics handed through helpers (entry(..., "DEP_AMOU")) are in TOPICS.
    const std::set<std::string> in_sources = topics_named_in_the_sources();
    // Guards against a walk that matches little or nothing: without it the test would quietly fall
    // back to the TOPICS table alone.
    EXPECT_GT(in_sources.size(), 30u) << "the walk of the sources found too little: " << SOURCE_ROOT;
    std::vector<std::string> wanted(std::begin(TOPICS), std::end(TOPICS));
    wanted.insert(wanted.end(), in_sources.begin(), in_sources.end());
    for (const std::string& t : wanted) {
        std::vector<std::string> lines;
        ASSERT_EQ(help_lookup(SHIPPED, t, &lines), HELP_FOUND) << t;
        EXPECT_GE(lines.size(), 2u) << t << " has hardly any text";
        for (const std::string& l : lines) EXPECT_LE(l.size(), 74u) << t << ": " << l;
    }
    for (size_t i = 0; i < have.size(); i++)
        for (size_t j = i + 1; j < have.size(); j++) EXPECT_NE(have[i], have[j]) << "topic twice";
}

// Each step adds a file in a place searched before the previous one and leaves the earlier files
// where they are. The text that comes back therefore proves the order, not just that a file was
// found. Asking for "x" against "@X" also shows that topic names match in any case.
TEST(Help, ShouldLookForTheFileByNameThenBareNameInCwdPathProgramAndDataDir) {
    TempDir d("cw_help_lookup");
    const std::string dos_name = "C:\\VELQUIN\\QUARTZEL\\QUARTZEL.HLP";
    EXPECT_EQ(help_find_file(dos_name), "") << "nowhere yet";
    std::vector<std::string> lines;
    // An installed program: bin/cashwright and share/cashwright/QUARTZEL.HLP.
    fs::create_directories(d.path / "prog" / "share" / "cashwright");
    d.write(d.path / "prog" / "share" / "cashwright" / "QUARTZEL.HLP", "@X\ninstalled\n");
    help_set_program_dir((d.path / "prog" / "bin").string());
    ASSERT_EQ(help_lookup(dos_name, "x", &lines), HELP_FOUND);
    EXPECT_EQ(lines, std::vector<std::string>{"installed"}) << "the data directory beside bin/";
    d.write(d.path / "prog" / "QUARTZEL.HLP", "@X\nprog\n");
    help_set_program_dir((d.path / "prog").string());
    // PATH mixes both separators and starts with a missing directory. The file put in bin later is
    // found only if the list is split at ';' as well as ':' and the missing entry is passed over.
    setenv("PATH", ("/nonexistent;" + (d.path / "bin").string() + ":/usr/bin").c_str(), 1);
    ASSERT_EQ(help_lookup(dos_name, "x", &lines), HELP_FOUND);
    EXPECT_EQ(lines, std::vector<std::string>{"prog"}) << "the program's own directory comes last";
    d.write(d.path / "bin" / "quartzel.hlp", "@X\npath\n");
    ASSERT_EQ(help_lookup(dos_name, "x", &lines), HELP_FOUND);
    EXPECT_EQ(lines, std::vector<std::string>{"path"}) << "PATH before the program directory, any case";
    d.write(d.path / "cwd" / "Quartzel.Hlp", "@X\ncwd\n");
    ASSERT_EQ(help_lookup(dos_name, "x", &lines), HELP_FOUND);
    EXPECT_EQ(lines, std::vector<std::string>{"cwd"}) << "the current directory before PATH";
    std::string given = (d.path / "given.hlp").string();
    // The expected result is the single line "given": the \r and the blank line before the next
    // topic must both be dropped.
    d.write(given, "@X\r\ngiven\r\n\r\n@Y\r\nother\r\n");
    ASSERT_EQ(help_lookup(given, "x", &lines), HELP_FOUND);
    EXPECT_EQ(lines, std::vector<std::string>{"given"}) << "the name as given first";
    // The three failures stay distinct: a file without the topic, a file name found nowhere, and
    // no file name at all.
    EXPECT_EQ(help_lookup(given, "Z", &lines), HELP_NO_TOPIC);
    EXPECT_EQ(help_lookup((d.path / "none.hlp").string(), "X", &lines), HELP_NO_FILE);
    EXPECT_EQ(help_lookup("", "X", &lines), HELP_NONE);
}

namespace {
char g_field[10];
CellBuffer g_seen;
std::string help_window_text() { return scr_screen_text(g_seen); }
}  // namespace

TEST_F(ScreenTest, ShouldShowHelpOnF1AndTheThreeMessages) {
    static constexpr ScrItem ITEMS[] = {
        {.kind = IT_ENTRY, .row = 3, .col = 3, .pic = &PIC_TEXT, .width = 10, .var = 0, .help = "PAY_NAME"},
    };
    static constexpr ScrScreen S = {.help = "UPD_PAYE", .items = ITEMS, .n_items = 1};
    BoundVar vars[1] = {scr_var(g_field)};
    // A back end that keeps the screen as the help window shows it.
    static int key_no;
    // Each call of the first function is one key wait, and key_no picks the answer: F1 opens help,
    // Esc closes it, 'a' is typed and Enter accepts. A further wait gets the end of input, so a
    // screen that keeps asking cannot loop on the same key.
    static const ScrBackend SEEING = {[](int) -> int {
                                          key_no++;
                                          if (key_no == 2) g_seen = scr_buffer();  // the wait inside the help window
                                          if (key_no == 1) return F1_KEY;
                                          if (key_no == 2) return ESC_KEY;
                                          if (key_no == 3) return 'a';
                                          if (key_no == 4) return ENTER_KEY;
                                          return BE_INPUT_END;
                                      },
                                      [](CellBuffer&) {}, [] {}, [] { return false; }, nullptr};
    struct Case {
        std::string file;
        const char* want;
    } cases[] = {
        {SHIPPED, "The name of the person or company the check is written to"},
        {"/nonexistent/QUARTZEL.XYZ", "Help file cannot be found"},
        {"", "No help is available"},
    };
    for (const Case& c : cases) {
        scr_reset();
        scr_help(c.file.c_str(), nullptr);
        fs_set(g_field, "");
        scr_open(S, vars);
        std::string before = scr_screen_text(scr_buffer());
        // The counter is static and must restart for each case, or the next screen would receive
        // only the end of input.
        key_no = 0;
        scr_set_backend(&SEEING);
        scr_accept();
        // g_seen is not cleared between cases, but the wanted texts differ, so a window left from
        // the case before cannot pass for this one.
        EXPECT_NE(help_window_text().find(c.want), std::string::npos) << c.file << "\n" << help_window_text();
        EXPECT_EQ(fs_get(g_field), "a") << "editing went on after the help";
        scr_close(S);
    }
    // A topic the file does not have.
    static constexpr ScrItem ODD[] = {
        {.kind = IT_ENTRY, .row = 3, .col = 3, .pic = &PIC_TEXT, .width = 10, .var = 0, .help = "NOSUCH"},
    };
    static constexpr ScrScreen SO = {.items = ODD, .n_items = 1};
    scr_reset();
    scr_help(SHIPPED.c_str(), nullptr);
    scr_open(SO, vars);
    key_no = 0;
    scr_set_backend(&SEEING);
    scr_accept();
    EXPECT_NE(help_window_text().find("No help for this topic can be found"), std::string::npos);
    scr_close(SO);
    // No topic anywhere: F1 is an ordinary key (an error tone in a text field).
    static constexpr ScrItem BARE[] = {{.kind = IT_ENTRY, .row = 3, .col = 3, .pic = &PIC_TEXT, .width = 10, .var = 0}};
    static constexpr ScrScreen SB = {.items = BARE, .n_items = 1};
    scr_reset();
    // The cases above put SEEING in place; the headless engine must be back before keys() pushes
    // its script and beeps() counts tones.
    hl_install();
    scr_help(SHIPPED.c_str(), "");
    scr_open(SB, vars);
    keys("<F1><Enter>");
    scr_accept();
    EXPECT_EQ(beeps(), 1);
    scr_close(SB);
}
