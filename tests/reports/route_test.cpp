// Routing a finished report: the viewer, the printer with copies and its
// status, the disk copy, and the small windows around them.
#include "keyscript.h"
#include "writer_fixture.h"

using namespace rw;

namespace {

// Many scripts here run out on purpose: a window that asks for a key when none is left sets
// g_screen_taken, and its screen is kept for screen_at and find_on_screen, which gives row 0 for
// text that is not there. A routing that ends by itself leaves g_screen_taken false.
class ReportRoute : public WriterTest {};

// Three rows as the writer writes them: LF CR endings, trailing blanks, a
// blank row and a form feed in the footer.
const std::string REPORT = "TITLE   \n\r  line one  \n\n\r\r\x0C\n\r\r";
// What the printer receives for one copy of it: the CRs after the last LF
// are a last, empty line.
const std::string PRINTED = "TITLE\r\n  line one\r\n\r\n\x0C\r\n\r\n";
// Four LFs split REPORT into five lines, the last one empty. The cancel test counts its keys from
// this number.
constexpr int REPORT_LINES = 5;

std::string times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += s;
    return out;
}

// The menu opens on the screen viewer, which a lone Enter picks; the printer is one step to the
// right and the disk two.
const std::vector<KeyCode> TO_PRINTER = {RIGHT_KEY, ENTER_KEY};
const std::vector<KeyCode> TO_DISK = {RIGHT_KEY, RIGHT_KEY, ENTER_KEY};

}  // namespace

// Ctrl-Enter closes the window with the number typed so far. The reject key abandons the window
// but still prints one copy, unlike Esc, which goes back to the menu without printing.
TEST_F(ReportRoute, ShouldPrintTheChosenNumberOfCopies) {
    const struct {
        std::vector<KeyCode> copies_keys;
        int copies;
        const char* what;
    } cases[] = {
        {typed("3") + std::vector<KeyCode>{ENTER_KEY}, 3, "3 Enter"},
        {typed("5") + std::vector<KeyCode>{CTRL_ENTER_KEY}, 5, "Ctrl-Enter with 5"},
        {{ENTER_KEY}, 1, "the copies start at 1"},
        {{REJECT_KEY}, 1, "an abandoned copies window prints one"},
    };
    for (const auto& c : cases) {
        write_report_file(REPORT);
        std::filesystem::remove(printer_file());
        start_keys(TO_PRINTER + c.copies_keys);
        ROUTE_FILE(fs_view(REPORT_DEVICE));
        EXPECT_EQ(read_file(printer_file()), times(PRINTED, c.copies)) << c.what;
        EXPECT_FALSE(g_screen_taken) << c.what << ": the printer ends the routing, no key was waited for";
        EXPECT_EQ(scr_depth(), 0) << c.what;
    }
}

TEST_F(ReportRoute, ShouldBeepAtCopiesOutsideOneToNine) {
    write_report_file(REPORT);
    start_keys(TO_PRINTER + typed("0") + std::vector<KeyCode>{ENTER_KEY} + typed("2") +
               std::vector<KeyCode>{ENTER_KEY});
    ROUTE_FILE(fs_view(REPORT_DEVICE));
    EXPECT_EQ(hl_tones().size(), 1u);
    EXPECT_EQ(read_file(printer_file()), times(PRINTED, 2));
}

TEST_F(ReportRoute, ShouldCancelInTheSecondCopyAndLeaveTheRouting) {
    write_report_file(REPORT);
    // Every line polls the keyboard once, and once more at the end of the
    // file: the first copy reads these keys and throws them away.
    std::vector<KeyCode> keys = TO_PRINTER + typed("3") + std::vector<KeyCode>{ENTER_KEY};
    // Six keys use up the polls of the first copy, 5 lines and the end of the file, so Esc meets
    // the first poll of the second. That poll comes before its line is printed, which is why the
    // cancel mark follows directly on one whole copy. The third copy is not started.
    for (int i = 0; i < REPORT_LINES + 1; i++) keys.push_back(ks_typeahead('x'));
    keys.push_back(ks_typeahead(ESC_KEY));
    start_keys(keys);
    ROUTE_FILE(fs_view(REPORT_DEVICE));
    EXPECT_EQ(read_file(printer_file()), PRINTED + "((Cancelled))\x12\x0C\r\n");
    EXPECT_FALSE(g_screen_taken) << "back to the report procedure, not to the menu";
    EXPECT_EQ(hl_keys_left(), 0u);
}

TEST_F(ReportRoute, ShouldOfferRetryOrCancelWhileThePrinterIsNotReady) {
    write_report_file(REPORT);
    // The directory does not exist, so the printer file cannot be opened; that is what counts as a
    // printer that is not ready.
    plat_printer_set_path((dir / "missing" / "PRINTER.TXT").string());
    // Retry (still not ready: the window stays), then Cancel: back to the menu.
    start_keys(TO_PRINTER + std::vector<KeyCode>{ENTER_KEY, ENTER_KEY});
    ROUTE_FILE(fs_view(REPORT_DEVICE));
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(screen_at(10, 30, 24), "PRINTER (LPT1) NOT READY");
    EXPECT_EQ(screen_at(12, 27, 14), "Select Action:");
    EXPECT_EQ(screen_at(14, 29, 28), "Attempt to print the report ");

    // The first Enter accepts one copy, the next one retries, and Right moves the choice from
    // Retry to Cancel.
    start_keys(TO_PRINTER + std::vector<KeyCode>{ENTER_KEY, RIGHT_KEY, ENTER_KEY});
    ROUTE_FILE(fs_view(REPORT_DEVICE));
    ASSERT_TRUE(g_screen_taken);
    EXPECT_NE(find_on_screen("Send report to:").first, 0) << "Cancel goes back to the menu";
    EXPECT_EQ(find_on_screen("NOT").first, 0);

    start_keys(TO_PRINTER + std::vector<KeyCode>{ENTER_KEY, ESC_KEY});
    ROUTE_FILE(fs_view(REPORT_DEVICE));
    EXPECT_NE(find_on_screen("Send report to:").first, 0) << "Esc cancels as well";
}

TEST_F(ReportRoute, ShouldAnswerReadyWithoutAWindowWhenThePrinterFileOpens) {
    const struct { const char* port; } ports[] = {{"LPT1"}, {"lpt3"}, {"LPT4"}};
    for (const auto& p : ports) {
        fs_set(PRINTER_PORT, p.port);
        // With an empty script a window would set g_screen_taken, so its staying false shows that
        // none was opened.
        start_keys({});
        EXPECT_EQ(PRINTR_READY(), 1) << p.port;
        EXPECT_FALSE(g_screen_taken) << p.port;
    }
    plat_printer_set_path((dir / "missing" / "PRINTER.TXT").string());
    fs_set(PRINTER_PORT, "lpt2");
    start_keys({ESC_KEY});
    EXPECT_EQ(PRINTR_READY(), 0);
    // The script is empty so that the window is still up when the input ends and its text can be
    // read; the answer itself does not matter.
    start_keys({});
    PRINTR_READY();
    EXPECT_EQ(screen_at(10, 38, 6), "(LPT2)") << "the port upper-cased in its field";
}

TEST_F(ReportRoute, ShouldCopyToDiskAndComeBackToTheMenu) {
    // The menu chooses at once: on its letter, and on Down (nothing below).
    const struct {
        std::vector<KeyCode> to_disk;
        const char* what;
    } cases[] = {
        {TO_DISK, "Right Right Enter"},
        {{'d'}, "the letter"},
        {{RIGHT_KEY, RIGHT_KEY, DOWN_KEY}, "Down on Disk"},
    };
    for (const auto& c : cases) {
        write_report_file(REPORT);
        std::filesystem::remove(dir / "copy.txt");
        // The first Enter accepts the name and the second ends the pause of that window; the input
        // then runs out in the menu.
        start_keys(c.to_disk + typed("copy.txt") + std::vector<KeyCode>{ENTER_KEY, ENTER_KEY});
        ROUTE_FILE(fs_view(REPORT_DEVICE));
        EXPECT_EQ(read_file(dir / "copy.txt"), REPORT) << c.what << ": a byte-for-byte copy";
        ASSERT_TRUE(g_screen_taken) << c.what;
        EXPECT_NE(find_on_screen("Send report to:").first, 0) << c.what << ": the menu comes back after Disk";
        EXPECT_FALSE(std::filesystem::exists(printer_file())) << c.what;
    }
}

TEST_F(ReportRoute, ShouldRefuseTheReportFileAndBadNamesForTheDiskCopy) {
    // The first name is the report file itself: a copy onto it could overwrite the text being
    // read, so it is refused just like a wildcard or an inner blank.
    const struct { const char* name; } cases[] = {{"device.prn"}, {"a*b"}, {"bad name"}};
    for (const auto& c : cases) {
        write_report_file(REPORT);
        start_keys(TO_DISK + typed(c.name) + std::vector<KeyCode>{ENTER_KEY});
        ROUTE_FILE(fs_view(REPORT_DEVICE));
        ASSERT_TRUE(g_screen_taken) << c.name;
        EXPECT_EQ(hl_tones().size(), 1u) << c.name;
        EXPECT_NE(find_on_screen("File Name:").first, 0) << c.name << ": the cursor stays in the name field";
        EXPECT_EQ(read_file(report_file()), REPORT) << c.name;
    }
}

TEST_F(ReportRoute, ShouldNeedEnterOnThePauseOfTheFileNameWindow) {
    write_report_file(REPORT);
    start_keys(TO_DISK + typed("out.txt") + std::vector<KeyCode>{ENTER_KEY, 'x', ENTER_KEY});
    ROUTE_FILE(fs_view(REPORT_DEVICE));
    EXPECT_EQ(hl_tones().size(), 1u);
    EXPECT_EQ(read_file(dir / "out.txt"), REPORT);
}

TEST_F(ReportRoute, ShouldShowTheReportInTheViewer) {
    write_report_file(REPORT);
    start_keys({ENTER_KEY});
    ROUTE_FILE(fs_view(REPORT_DEVICE));
    ASSERT_TRUE(g_screen_taken);
    EXPECT_EQ(screen_at(1, 1, 6), "TITLE ");
    EXPECT_EQ(screen_at(2, 1, 11), "  line one ");
    // Row 6 follows from the five lines of REPORT: the form feed and both empty lines take a row
    // each, and the end mark comes right after them.
    EXPECT_EQ(screen_at(6, 1, 13), " End of File ");
    EXPECT_EQ(screen_at(25, 2, 4), "\x18\x19\x1B\x1A");
    EXPECT_EQ(screen_at(25, 7, 6), "Scroll");

    // Esc leaves the viewer; the menu comes back.
    start_keys({ENTER_KEY, DOWN_KEY, ESC_KEY});
    ROUTE_FILE(fs_view(REPORT_DEVICE));
    EXPECT_NE(find_on_screen("Send report to:").first, 0);
    EXPECT_NE(find_on_screen("Send Report to Screen for Viewing").first, 0);
}

TEST_F(ReportRoute, ShouldShowTheErrorWhenTheViewerCannotReadTheFile) {
    start_keys({});
    SHOW_FILE("no-such.prn", 1);
    ASSERT_TRUE(g_screen_taken);
    const auto at = find_on_screen("Error **");
    ASSERT_NE(at.first, 0);
    // The message is held in a field of 40 columns: its 14 characters leave 26 blanks, split 12
    // and 14.
    EXPECT_NE(find_on_screen(std::string(12, ' ') + "FILE NOT FOUND" + std::string(14, ' ')).first, 0);
    EXPECT_NE(find_on_screen("Press any key to continue...").first, 0);
}

TEST_F(ReportRoute, ShouldScrollTheViewerWithinTheText) {
    std::string many;
    for (int i = 1; i <= 60; i++) many += "line " + std::to_string(i) + "\n\r";
    write_report_file(many);
    const struct {
        std::vector<KeyCode> keys;
        const char* top;
    } cases[] = {
        {{}, "line 1 "},
        {{PGDN_KEY}, "line 25"},
        // 60 lines, the empty one after the last LF and " End of File ",
        // in 24 rows.
        {{END_KEY}, "line 39"},
        {{END_KEY, PGDN_KEY, DOWN_KEY}, "line 39"},
        {{PGDN_KEY, HOME_KEY}, "line 1 "},
        {{UP_KEY}, "line 1 "},
    };
    for (const auto& c : cases) {
        start_keys(c.keys);
        SHOWTEXT("device.prn", 1, 1, 24, 80, 7, 0);
        EXPECT_EQ(scr_row_text(g_last_screen, 1).substr(0, 7), c.top) << c.keys.size() << " keys";
    }
}

TEST_F(ReportRoute, ShouldAcceptAndNormaliseFileNames) {
    // Outer blanks are trimmed and a backslash becomes a slash, while the case of the letters is
    // kept. A refused name comes back as it went in, so the returned text does not show the
    // refusal; err_text() does.
    const struct {
        const char* in;
        const char* out;
        bool ok;
    } cases[] = {
        {"  out.txt  ", "out.txt", true},
        {"sub\\REPORT.TXT", "sub/REPORT.TXT", true},
        {"", "", false},
        {"a?b", "a?b", false},
        {"two words", "two words", false},
        {"dir/", "dir/", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FILEVALID(c.in), c.out) << "'" << c.in << "'";
        EXPECT_EQ(err_text().empty(), c.ok) << "'" << c.in << "': " << err_text();
    }
}

TEST_F(ReportRoute, ShouldNeverCancelAReportFromThePrinterReminder) {
    // Esc and the reject key close the reminder just as Enter does; 'x' beeps and leaves the
    // window up.
    const struct {
        std::vector<KeyCode> keys;
        size_t beeps;
    } cases[] = {
        {{ENTER_KEY}, 0}, {{'x', ENTER_KEY}, 1}, {{ESC_KEY}, 0}, {{REJECT_KEY}, 0}, {{CTRL_ENTER_KEY}, 0},
    };
    for (const auto& c : cases) {
        start_keys(c.keys);
        ACTION = 5;
        PRINT_MESS();
        EXPECT_EQ(hl_tones().size(), c.beeps) << c.keys.size() << " keys";
        // The closing key must be used up here: an Esc left waiting would be found by the cancel
        // polls of the report that follows.
        EXPECT_EQ(hl_keys_left(), 0u);
        EXPECT_EQ(scr_depth(), 0);
    }
    start_keys({});
    PRINT_MESS();
    EXPECT_NE(find_on_screen("Make sure your printer is turned on !").first, 0);
    EXPECT_NE(find_on_screen("Press ENTER to Continue").first, 0);
}

TEST_F(ReportRoute, ShouldCancelBuildingOnEscOrRejectAndDiscardOtherKeys) {
    // The keys are typed twice: once before a poll after a record read
    // (one key read), once more before a poll after a block (all read).
    const struct {
        // In the fourth row the read poll takes only 'a' and leaves 2 keys, while the block poll
        // reads them all and cancels although 'b' follows the reject key. The first row shows that
        // neither poll waits for a key.
        std::vector<KeyCode> keys;
        bool after_read;
        size_t left_after_read;
        bool after_block;
    } cases[] = {
        {{}, false, 0, false},
        {{ks_typeahead('a'), ks_typeahead('b')}, false, 1, false},
        {{ks_typeahead(ESC_KEY)}, true, 0, true},
        {{ks_typeahead('a'), ks_typeahead(REJECT_KEY), ks_typeahead('b')}, false, 2, true},
        {{ks_typeahead(REJECT_KEY)}, false, 0, true},  // after a read only Esc cancels
    };
    for (const auto& c : cases) {
        start_keys(c.keys);
        rpt_building_open();
        // The window is looked up in the live buffer, since nothing has waited for a key and so no
        // last screen was kept.
        EXPECT_NE(scr_screen_text(scr_buffer()).find("(Press ESC to Cancel)"), std::string::npos);
        EXPECT_EQ(rpt_poll_after_read(), c.after_read) << c.keys.size() << " keys";
        EXPECT_EQ(hl_keys_left(), c.left_after_read) << c.keys.size() << " keys";
        hl_push_keys(c.keys);
        EXPECT_EQ(rpt_poll_after_block(), c.after_block) << c.keys.size() << " keys";
        EXPECT_EQ(hl_keys_left(), 0u) << "every waiting key is read";
        rpt_building_close();
        EXPECT_EQ(scr_depth(), 0);
    }
}

TEST_F(ReportRoute, ShouldTakeThePrinterFileFromItsOption) {
    const struct {
        std::vector<std::string> args;
        // 1 means taken, 0 that the argument is something else, and -1 that the path is missing or
        // empty. Only a taken option sets the path and moves the index, from 1 to 2, which is the
        // place of the path itself.
        int taken;
        int next;  // index after the option
        std::string path;
    } cases[] = {
        {{"cashwright", "--printer", "/tmp/p.txt"}, 1, 2, "/tmp/p.txt"},
        {{"cashwright", "--headless"}, 0, 1, ""},
        {{"cashwright", "--printer"}, -1, 1, ""},
        {{"cashwright", "--printer", ""}, -1, 1, ""},
    };
    for (const auto& c : cases) {
        // Cleared first, so that a path left by an earlier row cannot pass for one set by this
        // call.
        plat_printer_set_path("");
        std::vector<char*> argv;
        for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
        int i = 1;
        EXPECT_EQ(plat_printer_option((int)argv.size(), argv.data(), &i), c.taken) << c.args.back();
        EXPECT_EQ(i, c.next) << c.args.back();
        EXPECT_EQ(plat_printer_path(), c.path) << c.args.back();
    }
}

TEST_F(ReportRoute, ShouldPrintWhereTheOptionSays) {
    write_report_file(REPORT);
    // This path replaces the printer file of the fixture altogether, so the last check must find
    // nothing at the usual place.
    plat_printer_set_path((dir / "elsewhere.txt").string());
    start_keys(TO_PRINTER + std::vector<KeyCode>{ENTER_KEY});
    ROUTE_FILE(fs_view(REPORT_DEVICE));
    EXPECT_EQ(read_file(dir / "elsewhere.txt"), PRINTED);
    EXPECT_FALSE(std::filesystem::exists(printer_file()));
}

TEST_F(ReportRoute, ShouldLeaveOnEscFromTheMenu) {
    write_report_file(REPORT);
    start_keys({ESC_KEY});
    ROUTE_FILE(fs_view(REPORT_DEVICE));
    EXPECT_FALSE(g_screen_taken);
    EXPECT_EQ(scr_depth(), 0);
    EXPECT_FALSE(std::filesystem::exists(printer_file()));
}

TEST_F(ReportRoute, ShouldComeBackToTheMenuWhenCopiesOrNameAreLeftWithEsc) {
    // Esc in these windows steps back to the menu, whereas Esc in the menu itself ends the
    // routing. The name typed before it is dropped, so no x.txt may appear.
    const struct {
        std::vector<KeyCode> keys;
        const char* what;
    } cases[] = {
        {TO_PRINTER + std::vector<KeyCode>{ESC_KEY}, "Esc in the copies window"},
        {TO_DISK + typed("x.txt") + std::vector<KeyCode>{ESC_KEY}, "Esc in the file name window"},
    };
    for (const auto& c : cases) {
        write_report_file(REPORT);
        start_keys(c.keys);
        ROUTE_FILE(fs_view(REPORT_DEVICE));
        ASSERT_TRUE(g_screen_taken) << c.what;
        EXPECT_NE(find_on_screen("Send report to:").first, 0) << c.what;
        EXPECT_EQ(find_on_screen("How Many Copies?").first, 0) << c.what;
        EXPECT_FALSE(std::filesystem::exists(printer_file())) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir / "x.txt")) << c.what;
    }
}
