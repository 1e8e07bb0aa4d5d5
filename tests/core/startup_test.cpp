// Start-up as a user meets it: the built program run headless on scratch
// data directories, its data files read back through the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "datafile.h"
#include "e2e.h"
#include "errors.h"
#include "fixstr.h"
#include "records.h"
#include "settings.h"
#include "startup.h"
#include "tempdir.h"

namespace fs = std::filesystem;
using e2e::run_headless;
using e2e::RunResult;
using e2e::ScratchDir;

namespace {

// Leaves the bank question with Esc, then quits from the bar.
constexpr const char* QUIT_AT_ONCE = "<Esc>q";

// Opens every data file of dir through the engine, as the program does,
// and checks that it opens cleanly with sound keys; the record counts in
// opening order.
std::vector<int> read_back_all(const ScratchDir& dir) {
    records_reset();
    df_set_data_dir(dir.path.string());
    std::vector<int> counts;
    for (int i = 0; i < N_DATA_FILES; i++) {
        DataFile& f = *DATA_FILES[i];
        OPEN(f);
        EXPECT_EQ(err_code(), ERR_NONE) << DATA_FILE_NAMES[i] << ": " << err_text();
        if (err_code() != ERR_NONE) {
            counts.push_back(-1);
            continue;
        }
        KfProblems problems;
        EXPECT_TRUE(df_check_keys(f, &problems)) << DATA_FILE_NAMES[i] << ": " << ::testing::PrintToString(problems);
        counts.push_back(RECORDS(f));
        CLOSE(f);
    }
    return counts;
}

void add_payees(const ScratchDir& dir, const std::vector<std::string>& names) {
    records_reset();
    df_set_data_dir(dir.path.string());
    OPEN(PAYEE);
    ASSERT_EQ(err_code(), ERR_NONE) << err_text();
    for (const std::string& n : names) {
        CLEAR(PAYEE);
        fs_set(PAY.NAME, n);
        fs_set(PAY.ADDRESS, "1 Main St");
        ADD(PAYEE);
        ASSERT_EQ(err_code(), ERR_NONE) << n << ": " << err_text();
    }
    CLOSE(PAYEE);
}

std::vector<std::string> payees_in_key_order(const ScratchDir& dir) {
    records_reset();
    df_set_data_dir(dir.path.string());
    std::vector<std::string> names;
    OPEN(PAYEE);
    EXPECT_EQ(err_code(), ERR_NONE) << err_text();
    SET(PAY_COMBO_KEY);
    for (;;) {
        NEXT(PAYEE);
        if (err_code() != ERR_NONE) break;
        names.push_back(fs_get(PAY.NAME));
    }
    CLOSE(PAYEE);
    return names;
}

}  // namespace

TEST(Startup, ShouldCreateEveryFileAndKeyFileInAnEmptyDirectory) {
    ScratchDir dir;
    const RunResult r = run_headless(dir, QUIT_AT_ONCE);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const auto& set : {e2e::DATA_FILE_SET, e2e::KEY_FILE_SET})
        for (const std::string& name : set) EXPECT_TRUE(fs::exists(dir.path / name)) << name << " was not created";
    EXPECT_EQ(read_back_all(dir), std::vector<int>(N_DATA_FILES, 0));
    // Nothing else but the record of a run that ended in good order: no
    // stray temporary run file of a rebuild, no dump.
    EXPECT_TRUE(fs::exists(dir.path / DF_CLEAN_NAME));
    int n_files = 0;
    for (const auto& e : fs::directory_iterator(dir.path)) {
        (void)e;
        n_files++;
    }
    EXPECT_EQ(n_files, (int)(e2e::DATA_FILE_SET.size() + e2e::KEY_FILE_SET.size() + 1));
}

// Two copies started at once on an empty folder: the first takes the books
// and creates them, the second waits for it or says they are held; neither
// halts, and the books it leaves are sound.
TEST(Startup, ShouldLetTwoCopiesStartedTogetherOnAnEmptyFolderNeverHalt) {
    for (int round = 0; round < 40; round++) {
        ScratchDir dir;
        e2e::write_file(dir.file("quit.keys"), "<Esc>q");
        const std::string d = e2e::shell_quote(dir.path.string());
        const std::string one = e2e::shell_quote(CW_BINARY) + " --data-dir " + d + " --headless --keys " +
                                e2e::shell_quote(dir.file("quit.keys")) + " </dev/null >/dev/null 2>&1";
        ASSERT_EQ(
            e2e::shell("(" + one + "; echo $? > " + d + "/one.rc) & (" + one + "; echo $? > " + d + "/two.rc) & wait"),
            0);
        for (const char* rc : {"one.rc", "two.rc"}) {
            const std::string code = e2e::read_file(dir.file(rc));
            EXPECT_TRUE(code == "0\n" || code == "1\n") << "round " << round << ": " << rc << " exit " << code;
        }
        EXPECT_EQ(e2e::shell(e2e::shell_quote(CW_BINARY) + " --data-dir " + d + " --check >/dev/null 2>&1"), 0)
            << "round " << round;
    }
}

TEST(Startup, ShouldOpenExistingFilesWithoutChangingTheirRecords) {
    ScratchDir dir;
    ASSERT_EQ(run_headless(dir, QUIT_AT_ONCE).exit_code, 0);
    add_payees(dir, {"Zeta Gas", "Alpha Water"});
    const RunResult r = run_headless(dir, QUIT_AT_ONCE);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(payees_in_key_order(dir), (std::vector<std::string>{"Alpha Water", "Zeta Gas"}));
}

TEST(Startup, ShouldRebuildADeletedKeyFileAndKeepTheData) {
    ScratchDir dir;
    ASSERT_EQ(run_headless(dir, QUIT_AT_ONCE).exit_code, 0);
    add_payees(dir, {"Mike's Garage", "alpha water", "Zeta Gas", "Beta Phone"});
    ASSERT_TRUE(fs::remove(dir.path / "PAYEE.K01"));

    const RunResult r = run_headless(dir, QUIT_AT_ONCE);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir.path / "PAYEE.K01"));
    EXPECT_FALSE(fs::exists(dir.path / "PAYEE.KTP")) << "the rebuild's run file was left behind";
    const std::vector<int> counts = read_back_all(dir);
    ASSERT_EQ(counts.size(), (size_t)N_DATA_FILES);
    EXPECT_EQ(counts[1], 4) << "PAYEE records after the rebuild";
    // The key is case-insensitive: "alpha water" sorts as ALPHA WATER.
    EXPECT_EQ(payees_in_key_order(dir),
              (std::vector<std::string>{"alpha water", "Beta Phone", "Mike's Garage", "Zeta Gas"}));
}

TEST(Startup, ShouldStopWithTheFileNameAndKeepStoppingOnAnInvalidKeyFile) {
    ScratchDir dir;
    ASSERT_EQ(run_headless(dir, QUIT_AT_ONCE).exit_code, 0);
    // A key file that is there but is no key file; and two later files
    // missing, to see that the program gets no further than CATEGORY.
    e2e::write_file(dir.file("CATEGORY.K02"), std::string(1024, '\x5A'));
    ASSERT_TRUE(fs::remove(dir.path / "BANKS.DAT"));
    ASSERT_TRUE(fs::remove(dir.path / "CONTROL.DAT"));

    // Enter asks to go on, twice; the stop comes back each time.
    const RunResult r = run_headless(dir, "<Enter><Enter>");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string expected = std::string("CATEGORY: ") + err_text_of(ERR_INVALID_KEY_FILE);
    EXPECT_NE(r.screen.find(expected), std::string::npos) << "no '" << expected << "' on\n" << r.screen;
    EXPECT_NE(r.screen.find("Program Stop"), std::string::npos) << r.screen;
    // Row 25 still names the file being opened, centred in 80 columns.
    const std::vector<std::string> rows = e2e::screen_lines(r.screen);
    ASSERT_EQ(rows.size(), 25u) << r.screen;
    EXPECT_EQ(rows[24], str_trim_right(str_center("Opening File: CATEGORY", 80)));
    EXPECT_FALSE(fs::exists(dir.path / "BANKS.DAT")) << "a file after the failing one was opened";
    EXPECT_FALSE(fs::exists(dir.path / "CONTROL.DAT"));
}

TEST(Startup, ShouldCentreTheFormMessagesInTheirOwnWidths) {
    records_reset();
    cw_center_form_messages();
    struct Case {
        const char* name;
        std::string got;
        const char* want;
    };
    const Case cases[] = {
        {"MSG_ADDED", std::string(fs_view(MSG_ADDED)), "     Record will be Added     "},
        {"MSG_CHANGED", std::string(fs_view(MSG_CHANGED)), "    Record will be Changed    "},
        {"MSG_DELETE", std::string(fs_view(MSG_DELETE)), "     Press Enter to Delete    "},
        {"MSG_BLANK", std::string(fs_view(MSG_BLANK)), " "},
        {"MSG_VIEW_ONLY", std::string(fs_view(MSG_VIEW_ONLY)), "       View record ONLY       "},
        {"MSG_MULTI_ADD", std::string(fs_view(MSG_MULTI_ADD)), "     Add Multiple Records     "},
        {"MSG_DUPLICATE", std::string(fs_view(MSG_DUPLICATE)), "       Creates Duplicate      "},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
    // Centring twice changes nothing: the text is trimmed first.
    cw_center_form_messages();
    EXPECT_EQ(std::string(fs_view(MSG_ADDED)), cases[0].want);
}

TEST(CommandLine, ShouldRefuseWhatItCannotRunWithoutTouchingAnyFile) {
    ScratchDir dir;
    struct Case {
        std::string args;
        int exit_code;
        const char* says;
    };
    const Case cases[] = {
        {"--data-dir " + dir.file("missing"), 2, "is not a directory"},
        {"--data-dir " + dir.file("missing") + " --check", 2, "is not a directory"},
        {"--data-dir", 2, "--data-dir needs a directory"},
        {"--bogus", 2, "unknown option '--bogus'"},
        {"--keys", 2, "needs a file name"},
        {"--sync", 2, "--sync needs full, normal or off"},
        {"--sync always --check", 2, "--sync needs full, normal or off"},
        {"--repair", 2, "--repair goes with --check"},
        // Refused as the settings file and Printer Setup refuse them, never
        // taken for a file of that name.
        {"--printer 'cups:Office Printer'", 2, "--printer: 'Office Printer' is no CUPS queue name"},
        {"--printer pdf:", 2, "--printer: 'pdf:' needs a directory"},
        {"--printer '| '", 2, "--printer: '|' needs a command"},
        {"--help", 0, nullptr},
        {"--version", 0, nullptr},
    };
    for (const Case& c : cases) {
        const std::string err = dir.file("err.txt");
        const int rc = e2e::shell("cd " + e2e::shell_quote(dir.path.string()) + " && " + e2e::shell_quote(CW_BINARY) +
                                  " " + c.args + " </dev/null >/dev/null 2>" + e2e::shell_quote(err));
        EXPECT_EQ(rc, c.exit_code) << c.args;
        if (c.says) {
            EXPECT_NE(e2e::read_file(err).find(c.says), std::string::npos) << c.args << ": " << e2e::read_file(err);
        }
        fs::remove(err);
    }
    EXPECT_TRUE(fs::is_empty(dir.path)) << "a refused command line left files behind";
}

// The settings file's durability: each mode taken, another value refused
// with its line and the mode left as it was, a file without the key no error.
TEST(SyncSetting, ShouldTakeTheModeOfTheSettingsFileAndRefuseAnyOther) {
    const std::filesystem::path dir = cw_make_temp_dir("cw_sync_setting");
    struct Case {
        const char* text;
        bool ok;
        DfSync after;
    } cases[] = {
        {"printer = PRINTER.TXT\nsync = off\n", true, DF_SYNC_OFF},
        {"sync = full\n", true, DF_SYNC_FULL},
        {"sync = normal\n", true, DF_SYNC_NORMAL},
        {"# none\n", true, DF_SYNC_FULL},
        {"paper = a4\nsync = sometimes\n", false, DF_SYNC_FULL},
    };
    // Each case starts from full, so that a mode left as it was shows.
    for (const Case& c : cases) {
        df_set_sync(DF_SYNC_FULL);
        std::ofstream((dir / "settings").string(), std::ios::trunc) << c.text;
        Settings s;
        ASSERT_EQ(settings_load((dir / "settings").string(), &s), 0);
        std::string why;
        EXPECT_EQ(startup_apply_sync_setting(s, &why), c.ok) << c.text;
        EXPECT_EQ(df_sync(), c.after) << c.text;
        if (!c.ok) {
            EXPECT_NE(why.find("line 2: sync must be full, normal or off"), std::string::npos) << why;
        }
    }
    df_set_sync(DF_SYNC_NORMAL);
    std::filesystem::remove_all(dir);
}
