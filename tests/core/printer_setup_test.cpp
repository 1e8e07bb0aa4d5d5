// The Printer Setup window: what it saves, what it refuses, and the
// alignment page it prints.
#include <cstdlib>

#include "app_fixture.h"
#include "menu.h"
#include "pdf_read.h"
#include "print_settings.h"
#include "print_setup.h"
#include "printer.h"
#include "report_writer.h"

namespace {

// Every case runs against a scratch XDG_CONFIG_HOME, so the settings file it writes or looks for
// lies under the test directory. Printer path, print configuration, check stock and settings are
// process-wide, so TearDown resets them; otherwise one case's choices would show up in the next.
class PrinterSetup : public AppTest {
protected:
    std::string keep_xdg;
    // Tells an unset variable from one set to empty text, since keep_xdg is empty in both cases
    // and TearDown must unset only the first.
    bool had_xdg = false;
    void SetUp() override {
        open_test_dir("cw_prn_setup");
        create_data_files();
        if (const char* x = std::getenv("XDG_CONFIG_HOME")) {
            had_xdg = true;
            // Copied into a string because the pointer from getenv may no longer hold the old
            // value after the setenv below.
            keep_xdg = x;
        }
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        // An ofstream creates no directories, so the folder has to exist before write_settings.
        // The settings file itself is not created, which lets a case prove that nothing was saved.
        std::filesystem::create_directories(dir / "config" / "cashwright");
        std::filesystem::create_directory(dir / "pdfs");
        plat_printer_set_path("");
        print_config() = PrintConfig{};
    }
    void TearDown() override {
        if (had_xdg)
            setenv("XDG_CONFIG_HOME", keep_xdg.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        plat_printer_set_path("");
        print_config() = PrintConfig{};
        print_set_check_stock(STOCK_CONTINUOUS);
        print_settings() = Settings{};
        AppTest::TearDown();
    }
    std::string settings_path() const { return (dir / "config" / "cashwright" / "settings").string(); }
    // The temporary stream is flushed and closed at the end of the statement, so the text is on
    // disk before print_settings_load reads it. Earlier content is overwritten.
    void write_settings(const std::string& text) { std::ofstream(settings_path()) << text; }
};

// Ctrl+Home comes first so that the text takes the place of the field's present value instead of
// being typed into it; Enter then goes on to the next field.
Keys replace(const std::string& text) { return Keys{CTRL_HOME_KEY} + typed(text) + Keys{ENTER_KEY}; }

TEST_F(PrinterSetup, SavesTheChoicesKeepsOtherKeysAndPrintsTheAlignmentPage) {
    write_settings("# mine\nsync = full\n");
    ASSERT_EQ(print_settings_load(settings_path()), 0);
    const std::string dest = "pdf:" + (dir / "pdfs").string();
    // Keys follow the field order: destination, paper, CUPS format, check stock, the two offsets,
    // then the answer for the alignment page.
    run(PRINT_SETUP, replace(dest) + replace("a4") + replace("pdf") + replace("top") + typed("3.5") + Keys{ENTER_KEY} +
                         typed("-1.25") + Keys{ENTER_KEY} + replace("y") + Keys{ENTER_KEY});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_TRUE(on_screen("Printer Setup"));
    EXPECT_TRUE(on_screen("alignment page was sent")) << screen_text();
    // Comparing the whole file shows that the comment and the foreign key stay untouched at the
    // top. Offsets are filed under their destination and written with two decimals: 3.5 becomes
    // 3.50.
    EXPECT_EQ(bytes_of(settings_path()), "# mine\nsync = full\nchecks.offset." + dest + " = 3.50 -1.25\nprinter = " +
                                             dest + "\npaper = a4\ncups.format = pdf\nchecks.layout = top\n");
    EXPECT_EQ(print_check_stock(), STOCK_TOP);
    EXPECT_EQ(print_dest_text(rpt_printer_dest()), dest) << "in use at once";

    std::vector<std::filesystem::path> made;
    for (const auto& e : std::filesystem::directory_iterator(dir / "pdfs")) made.push_back(e.path());
    // Must stop the test here when no file was made, as made[0] is read next.
    ASSERT_EQ(made.size(), 1u);
    // rfind from position 0 can match only at the start, so 0 means the name begins with the
    // prefix.
    EXPECT_EQ(made[0].filename().string().rfind("alignment-", 0), 0u);
    std::string all;
    for (const std::string& l : pdf_sheet_lines(pdf_read(made[0].string()), 1)) all += l + "\n";
    EXPECT_NE(all.find("ALIGNMENT top"), std::string::npos) << all;
    EXPECT_NE(all.find("+3.50 pt right"), std::string::npos) << all;
}

TEST_F(PrinterSetup, RefusesWhatCannotBeUsedAndSaysWhy) {
    const struct {
        Keys keys;
        const char* message;
    } cases[] = {
        {replace("pdf:"), "'pdf:' needs a directory"},
        {Keys{ENTER_KEY} + replace("legal"), "The paper is LETTER or A4"},
        {Keys{ENTER_KEY, ENTER_KEY, ENTER_KEY} + replace("wide"), "The check stock is CONTINUOUS"},
    };
    for (const auto& c : cases) {
        run(PRINT_SETUP, c.keys);
        ASSERT_TRUE(g_screen_taken);
        EXPECT_TRUE(on_screen(c.message)) << c.message << "\n" << screen_text();
        // Expecting exactly one tone in each round also relies on run starting with an empty tone
        // record.
        EXPECT_EQ(hl_tones().size(), 1u) << c.message << ": the error tone, once";
        EXPECT_FALSE(std::filesystem::exists(settings_path())) << "nothing saved";
    }
}

// A destination longer than the field shows is kept whole when it is not
// changed; the offsets shown and saved are those of the destination shown.
TEST_F(PrinterSetup, KeepsTheWholeDestinationAndItsOwnOffsets) {
    const std::string deep = (dir / "pdfs" / std::string(60, 'd')).string();
    std::filesystem::create_directories(deep);
    // Guards the premise: a path that fitted the field would not test truncation.
    ASSERT_GT(deep.size(), 60u);
    write_settings("printer = pdf:" + deep + "\n");
    ASSERT_EQ(print_settings_load(settings_path()), 0);
    run(PRINT_SETUP, Keys{CTRL_ENTER_KEY});
    EXPECT_NE(bytes_of(settings_path()).find("printer = pdf:" + deep + "\n"), std::string::npos)
        << bytes_of(settings_path());

    const std::string a = "pdf:/srv/a", b = "pdf:/srv/b";
    write_settings("printer = " + a + "\nchecks.offset." + a + " = 1.00 2.00\nchecks.offset." + b + " = 5.00 6.00\n");
    ASSERT_EQ(print_settings_load(settings_path()), 0);
    // The Enter inside replace leaves the destination field, which brings up b's offsets. Were a's
    // 1.00 2.00 carried over, the save would overwrite b's 5.00 6.00.
    run(PRINT_SETUP, replace(b) + Keys{CTRL_ENTER_KEY});
    const std::string saved = bytes_of(settings_path());
    EXPECT_NE(saved.find("checks.offset." + b + " = 5.00 6.00"), std::string::npos) << saved;
    EXPECT_NE(saved.find("printer = " + b + "\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("checks.offset." + a + " = 1.00 2.00"), std::string::npos) << saved;
}

// A message about a value is gone once the value is put right.
TEST_F(PrinterSetup, ClearsTheMessageOnceTheValueIsCorrected) {
    // The refused value keeps the cursor in the destination field, so the second replace corrects
    // that same field.
    run(PRINT_SETUP, replace("pdf:") + replace("pdf:" + (dir / "pdfs").string()));
    ASSERT_TRUE(g_screen_taken);
    EXPECT_FALSE(on_screen("needs a directory")) << screen_text();
}

TEST_F(PrinterSetup, EscLeavesWithoutSaving) {
    // No Enter after the text: Esc arrives while the destination is still being edited.
    run(PRINT_SETUP, Keys{CTRL_HOME_KEY} + typed("pdf:/elsewhere") + Keys{ESC_KEY});
    EXPECT_EQ(scr_depth(), 0) << "the window closed";
    EXPECT_FALSE(std::filesystem::exists(settings_path()));
    EXPECT_NE(print_dest_text(rpt_printer_dest()), "pdf:/elsewhere");
}

TEST_F(PrinterSetup, IsTheLastItemOfTheUtilitiesPullDown) {
    run(UTILITIES, {});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_TRUE(on_screen(" Import       ")) << screen_text();
    const size_t import_at = screen_text().find(" Import ");
    const size_t printer_at = screen_text().find(" Printer ");
    ASSERT_NE(printer_at, std::string::npos) << screen_text();
    // The screen text runs from top to bottom, so a larger offset means a lower row.
    EXPECT_GT(printer_at, import_at);
}

}  // namespace

// ---- In a real terminal ----

#include "e2e.h"

namespace {

// A macro, so that a timed-out ASSERT returns from the test itself rather than from a helper.
#define PTY_WAIT_FOR(tm, text, pane) \
    ASSERT_TRUE((tm).wait_for(text, &(pane))) << "waiting for '" << (text) << "':\n" << (pane)

// A settings file with a bad line and an unknown CUPS queue: the program
// starts all the same, and the Printer Setup window shows both.
TEST(PtyPrinterSetup, StartsWithABadSettingsFileAndShowsItInTheWindow) {
    e2e::ScratchDir dir;
    std::filesystem::create_directories(dir.path / "config" / "cashwright");
    std::ofstream(dir.path / "config" / "cashwright" / "settings") << "printer = cups:Nowhere\nthis is no setting\n";
    const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
    const char* old_cups = std::getenv("CUPS_SERVER");
    const std::string keep_xdg = old_xdg ? old_xdg : "", keep_cups = old_cups ? old_cups : "";
    // The tmux server takes this environment: the machine's own CUPS is
    // never asked.
    setenv("XDG_CONFIG_HOME", (dir.path / "config").c_str(), 1);
    // Nothing creates this socket, so the queue list stays empty and cups:Nowhere remains unknown.
    setenv("CUPS_SERVER", (dir.path / "no-cups.sock").c_str(), 1);
    {
        // The inner block ends the tmux server before the environment is restored.
        e2e::TmuxServer tm(dir);
        std::string pane;
        ASSERT_TRUE(tm.start_program());
        ASSERT_TRUE(e2e::leave_bank_question(tm, &pane));
        tm.keys("u");
        PTY_WAIT_FOR(tm, " Printer ", pane);
        tm.keys("p");
        PTY_WAIT_FOR(tm, "Printer Setup", pane);
        EXPECT_TRUE(e2e::pane_has(pane, "cups:Nowhere")) << pane;
        EXPECT_TRUE(e2e::pane_has(pane, "Settings line 2: no '='")) << pane;
        EXPECT_TRUE(e2e::pane_has(pane, "No CUPS queues are listed")) << pane;
        tm.keys("Escape");
        // Waiting between the two Esc keys matters: sent quickly together they would be read as
        // Ctrl+Esc.
        ASSERT_TRUE(tm.wait_gone("Ctrl+Enter = Save", &pane)) << pane;
        tm.keys("Escape");
        PTY_WAIT_FOR(tm, "Main Menu", pane);
        tm.keys("q");
        EXPECT_EQ(tm.wait_exit(&pane), 0) << pane;
    }
    if (old_xdg)
        setenv("XDG_CONFIG_HOME", keep_xdg.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    if (old_cups)
        setenv("CUPS_SERVER", keep_cups.c_str(), 1);
    else
        unsetenv("CUPS_SERVER");
}

}  // namespace
