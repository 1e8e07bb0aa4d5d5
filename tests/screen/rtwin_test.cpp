// The run-time windows: Program Stop, Program Halt, the critical-error prompt.
#include "errors.h"
#include "fixture.h"
#include "fixstr.h"
#include "stop.h"

#include <cstring>

// Drives the stop, halt and critical-error windows with scripted keys and checks texts, frames and
// answers against the screen cells. Where a window is gone once its call returns, the test copies
// the buffer while the window waits for a key, from the input-end handler or a back end of its
// own, and puts the copy back before reading it with at(). The halt window stays up after its
// call, so it is read directly, then acknowledged. A fresh hl_install or scr_reset between cases
// keeps leftover keys and beeps out of the next one.
TEST_F(ScreenTest, ShouldPlaceTheProgramStopTextsByRowAndColumn) {
    static CellBuffer snap;
    // No keys are queued in this test, so the handler runs while the dialog is still up. The
    // lambda has to be captureless to pass as a plain function pointer, hence the static snap.
    scr_set_input_end_handler([] { snap = scr_buffer(); });
    struct Case {
        const char* message;
        const char* shown;
        // The text is centred in the 50 columns from 16, an odd spare blank going to the left: 12
        // characters leave 38, so 16 + 19 = 35; 15 leave 35, so 18 go left and the text starts at
        // 34.
        int col;
    } cases[] = {
        {"Ctrl-Break", "'Ctrl-Break'", 35},
        {nullptr, "NO REASON GIVEN", 34},
        // The first 46 characters, both quotes reaching into the margins.
        {"123456789012345678901234567890123456789012345678901234567890",
         "'1234567890123456789012345678901234567890123456'", 17},
        // Cut first, then the blanks at the cut's end go as well.
        {"123456789012345678901234567890123456789012345 7890", "'123456789012345678901234567890123456789012345'", 18},
        {"ends in blanks    ", "'ends in blanks'", 33},
    };
    for (const Case& c : cases) {
        hl_install();
        scr_stop(c.message);
        // scr_stop has already restored the screen, so the copy goes back into the live buffer for
        // at() to read.
        scr_buffer() = snap;
        const int width = (int)std::strlen(c.shown);
        EXPECT_EQ(at(13, c.col, width), c.shown) << (c.message ? c.message : "(none)");
        // The neighbours are blanks unless the text touches the frame at columns 16 and 65. The
        // 48-character text fills 17 to 64 and meets both sides; the 47-character one starts at 18
        // and meets the right side alone.
        const std::string left = c.col - 1 == 16 ? "║" : " ", right = c.col + width == 65 ? "║" : " ";
        EXPECT_EQ(at(13, c.col - 1, 1) + at(13, c.col + width, 1), left + right)
            << (c.message ? c.message : "(none)") << ": nothing else on the row, the frame intact";
        EXPECT_EQ(at(15, 19, 44), "Press Esc to quit program, Enter to continue");
        EXPECT_EQ(at(10, 16, 1), "╔");
        EXPECT_EQ(at(16, 65, 1), "╝") << "50 columns by 7 rows from row 10, column 16";
    }
    hl_install();
    std::string before = scr_screen_text(scr_buffer());
    scr_stop("Disk full");
    EXPECT_EQ(scr_screen_text(scr_buffer()), before) << "the screen comes back after the dialog";
    // The golden screen is the dialog for "Disk full", the last one the handler copied.
    scr_buffer() = snap;
    expect_golden("program_stop");
}

TEST_F(ScreenTest, ShouldEndTheProgramFromTheStopDialogWithEsc) {
    // The x shows that a key without a meaning does not close the dialog: it goes on waiting and
    // takes the Esc behind it.
    for (const char* k : {"<Esc>", "<Ctrl+Esc>", "<Ctrl+Q>", "x<Esc>"}) {
        hl_install();
        keys(k);
        EXPECT_THROW(scr_stop("why"), ExitCalled) << k;
    }
    hl_install();
    // Ctrl+Enter continues like Enter, so scr_stop returns instead of throwing; the one beep is
    // for the refused x.
    keys("x<Ctrl+Enter>");
    scr_stop("why");
    EXPECT_EQ(beeps(), 1);
}

TEST_F(ScreenTest, ShouldWriteTheHaltReportIntoItsWindowAndPauseEveryEightLines) {
    std::string report = rt_format_report("C:\\DATA\\REGISTER.DAT", 36, 36, 2024, 3, 7, 13, 5);
    // Text enters at the bottom row and moves up, so a report of four lines takes rows 14 to 17
    // and leaves the rows above blank.
    scr_halt_window(report);
    EXPECT_EQ(at(8, 10, 1), "╔");
    EXPECT_EQ(at(19, 72, 1), "╝") << "63 columns by 12 rows from row 8, column 10";
    EXPECT_EQ(at(8, 34, 14), " Program Halt ");
    // Four lines, the last one at the bottom of the text area (row 17).
    EXPECT_EQ(at(17, 12, 13), "DOS ERROR :0 ");
    EXPECT_EQ(at(16, 12, 31), "ERROR CODE:36 INVALID DATA FILE");
    EXPECT_EQ(at(15, 12, 20), "C:\\DATA\\REGISTER.DAT");
    EXPECT_EQ(at(14, 12, 27), "VELQUIN Version 2.0 Release");
    expect_golden("program_halt");
    scr_halt_acknowledge();

    // Ten lines and a line longer than the text width: one pause on the way.
    scr_reset();
    hl_install();
    // One Enter is for the pause, the other for scr_halt_acknowledge.
    keys("<Enter><Enter>");
    std::string many;
    for (int i = 1; i <= 9; i++) many += "line " + std::to_string(i) + "\r\n";
    // 61 characters in a text area 59 wide take two rows, so the ten lines make eleven rows: a
    // pause after the eighth, then three more, which end on rows 15 to 17.
    many += std::string(59, 'x') + "yz\r\n";
    scr_halt_window(many);
    EXPECT_EQ(hl_keys_left(), 1u) << "one pause after eight lines";
    EXPECT_EQ(at(17, 12, 2), "yz") << "a line longer than the window goes on on the next";
    EXPECT_EQ(at(16, 12, 59), std::string(59, 'x'));
    EXPECT_EQ(at(15, 12, 6), "line 9");
    scr_halt_acknowledge();
    EXPECT_EQ(hl_keys_left(), 0u) << "the last page waits for a key on the way out";
}

TEST_F(ScreenTest, ShouldKeepTheLastPageOfTheHaltReportUpUntilAKeyOnTheWayOut) {
    // One pause before every ninth line; the last page, a full one too,
    // always waits for its own key on the way out.
    for (int n : {1, 4, 8, 9, 16, 17}) {
        scr_reset();
        hl_install();
        // Whole division puts the pause before the ninth line, not after the eighth: 8 lines give
        // 7 / 8 = 0, 9 give 1, 16 still 1, and 17 give 2.
        const int pauses = (n - 1) / 8;
        std::string keys_in;
        // The loop runs to pauses inclusive, one Enter more than the pauses need, so exactly one
        // must be left for the acknowledgement.
        for (int i = 0; i <= pauses; i++) keys_in += "<Enter>";
        keys(keys_in.c_str());
        std::string report;
        for (int i = 1; i <= n; i++) report += "line " + std::to_string(i) + "\r\n";
        scr_halt_window(report);
        EXPECT_EQ(hl_keys_left(), 1u) << n << " lines: pauses on the way";
        const std::string last = "line " + std::to_string(n);
        // The line end closing the report must not scroll the window, or the last line would stand
        // on row 16.
        EXPECT_EQ(at(17, 12, (int)last.size()), last) << n << " lines: the last one at the bottom";
        scr_halt_acknowledge();
        EXPECT_EQ(hl_keys_left(), 0u) << n << " lines: the last page waits for a key on the way out";
    }
    // While it waits, the prompt is centred on the row below the text area.
    static CellBuffer seen;
    // The first function is the key read: it copies the screen at the moment the window waits,
    // then answers Enter. A one-line report has no pause, so the copy shows the closing prompt.
    static const ScrBackend CAPTURE = {[](int) -> int {
                                           seen = scr_buffer();
                                           return ENTER_KEY;
                                       },
                                       [](CellBuffer&) {}, [] {}, [] { return false; }, nullptr};
    scr_reset();
    scr_set_backend(&CAPTURE);
    scr_halt_window("one line\r\n");
    scr_halt_acknowledge();
    scr_buffer() = seen;
    EXPECT_EQ(at(18, 12, 59), str_center("Press any key to continue", 59));
    EXPECT_EQ(at(18, 10, 2) + at(18, 71, 2), "║  ║") << "the frame and its margins";
}

TEST_F(ScreenTest, ShouldAskAbortRetryIgnoreForAFailedDevice) {
    static CellBuffer snap;
    CritError printer;
    printer.kind = CRIT_NOT_READY;
    // Neither x nor Enter is an answer, so each beeps and the prompt stays: there is no default
    // choice to accept by accident.
    keys("x<Enter>r");
    EXPECT_EQ(scr_critical_prompt(printer), CRIT_RETRY);
    EXPECT_EQ(beeps(), 2);
    hl_install();
    keys("I");
    EXPECT_EQ(scr_critical_prompt(printer), CRIT_IGNORE);
    hl_install();
    keys("a");
    EXPECT_EQ(scr_critical_prompt(printer), CRIT_ABORT);
    CritError disk;
    disk.is_disk = true;
    disk.drive = 'C';
    disk.is_write = true;
    disk.kind = CRIT_SECTOR_NOT_FOUND;
    hl_install();
    // For a disk the i is refused with a beep, and the capital A then answers; letters count in
    // either case.
    keys("iA");
    EXPECT_EQ(scr_critical_prompt(disk), CRIT_ABORT) << "no Ignore for a disk";
    EXPECT_EQ(beeps(), 1);
    // Through the platform hook, as a failing device asks.
    hl_install();
    CritError paper;
    paper.kind = CRIT_OUT_OF_PAPER;
    keys("r");
    std::string before = scr_screen_text(scr_buffer());
    EXPECT_EQ(plat_critical_error(paper), CRIT_RETRY);
    EXPECT_EQ(scr_screen_text(scr_buffer()), before) << "the screen comes back";
}

TEST_F(ScreenTest, ShouldShowTheCriticalErrorLinesInTheirPlaces) {
    struct Case {
        CritError e;
        const char* line0;  // row 9
        const char* line1;
        const char* line2;
        bool ignore;
    };
    CritError prn;
    prn.kind = CRIT_GENERAL;
    CritError lpt2;
    // The device name is a field of eight characters filled with blanks, and the blanks show up in
    // the expected line too.
    std::snprintf(lpt2.device, sizeof lpt2.device, "LPT2    ");
    lpt2.kind = CRIT_NOT_READY;
    CritError disk;
    disk.is_disk = true;
    disk.drive = 'A';
    disk.kind = CRIT_WRITE_PROTECT;
    CritError fat;
    fat.is_disk = true;
    fat.fat_image = true;
    fat.kind = CRIT_GENERAL;
    // The same CRIT_GENERAL reads "Printer off-line" for the printer and "General failure" for a
    // disk. The disk line says "read" because is_write is left unset, whatever the kind of error.
    const Case cases[] = {
        {prn, "", "Error on Printer ", "Printer off-line", true},
        {lpt2, "", "Error on LPT2    ", "Device not ready", true},
        {disk, "", "Error on disk A: during read", "Write to write-protected disk", false},
        {fat, "File allocation table", "Memory image corrupt", "General failure", false},
    };
    // A back end that keeps the screen as the prompt shows it, then answers.
    static CellBuffer seen;
    // The answer is 'a' because Abort is offered for devices and disks alike; 'i' would be refused
    // in the two disk cases.
    static const ScrBackend CAPTURE = {[](int) -> int {
                                           seen = scr_buffer();
                                           return 'a';
                                       },
                                       [](CellBuffer&) {}, [] {}, [] { return false; }, nullptr};
    for (const Case& c : cases) {
        scr_set_backend(&CAPTURE);
        scr_critical_prompt(c.e);
        scr_buffer() = seen;
        // Padding to 21, the length of "File allocation table", makes the cases with an empty
        // line0 check that the row is blank.
        EXPECT_EQ(at(9, 14, 21), str_pad(c.line0, 21)) << c.line1;
        EXPECT_EQ(at(10, 14, (int)std::strlen(c.line1)), c.line1);
        EXPECT_EQ(at(11, 14, (int)std::strlen(c.line2)), c.line2) << c.line1;
        EXPECT_EQ(at(12, 14, 7), "Action:");
        EXPECT_EQ(at(12, 30, 33), "(R)etry  - After Correcting Error");
        EXPECT_EQ(at(13, 30, 28), "(A)bort  - End This Program!");
        // Where Ignore is not allowed its row must be blank, not merely refuse the key.
        EXPECT_EQ(at(14, 30, 33), c.ignore ? "(I)gnore - Error is not Important" : std::string(33, ' '));
        EXPECT_EQ(at(8, 12, 1), "╔");
        EXPECT_EQ(at(15, 65, 1), "╝") << "54 columns by 8 rows from row 8, column 12";
        scr_reset();
    }
}
