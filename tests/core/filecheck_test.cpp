// The books after a crash, as the user meets them: a start that mends stale
// keys, --check and --check --repair on the data files' structure, a
// --rebuild-keys that refuses duplicates, and books another copy holds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "books.h"
#include "datafile.h"
#include "e2e.h"
#include "errors.h"
#include "fixstr.h"
#include "records.h"
#include "startup.h"

namespace fs = std::filesystem;
using e2e::ScratchDir;

namespace {

constexpr const char* QUIT_AT_ONCE = "<Esc>q";

struct Ran {
    int rc;
    std::string out;
};

Ran run_tool(const ScratchDir& dir, const std::string& args) {
    const std::string out = dir.path.string() + "/../" + dir.path.filename().string() + ".out";
    // The options after the command words (import FILE takes its own first).
    int rc = e2e::shell(e2e::shell_quote(CW_BINARY) + " " + args + " --data-dir " +
                        e2e::shell_quote(dir.path.string()) + " </dev/null >" + e2e::shell_quote(out) + " 2>&1");
    Ran r{rc, e2e::read_file(out)};
    fs::remove(out);
    return r;
}

// Entries of bank FIRST, which the bank list holds, so that the books
// themselves are sound and only the files' faults a test makes are found.
void with_register(const ScratchDir& dir, int n, int first = 1) {
    records_reset();
    df_set_data_dir(dir.path.string());
    if (first == 1) {
        OPEN(BANKS);
        ASSERT_EQ(err_code(), ERR_NONE) << err_text();
        CLEAR(BANKS);
        fs_set(BAN.NAME, "FIRST");
        ADD(BANKS);
        ASSERT_EQ(err_code(), ERR_NONE) << err_text();
        CLOSE(BANKS);
    }
    OPEN(REGISTER);
    ASSERT_EQ(err_code(), ERR_NONE) << err_text();
    for (int i = first; i < first + n; i++) {
        CLEAR(REGISTER);
        REG.DATE = 9000 + i;
        fs_set(REG.PAYEE, "ACME");
        REG.ID_NO = Dec{i, 0};
        fs_set(REG.BANK, "FIRST");
        ADD(REGISTER);
        ASSERT_EQ(err_code(), ERR_NONE) << err_text();
    }
    CLOSE(REGISTER);
    df_set_data_dir("");
}

std::vector<uint8_t> bytes_of(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void put_bytes(const std::string& p, const std::vector<uint8_t>& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write((const char*)b.data(), (std::streamsize)b.size());
}

// Where record recno's slot starts: the header's offset of slot 1 (at 21)
// and its record length (at 19), both little-endian.
size_t slot_at(const std::vector<uint8_t>& b, uint32_t recno) {
    const uint8_t* h = b.data();
    size_t first = (size_t)h[21] | (size_t)h[22] << 8 | (size_t)h[23] << 16 | (size_t)h[24] << 24;
    size_t length = (size_t)h[19] | (size_t)h[20] << 8;
    return first + (size_t)(recno - 1) * length;
}

// Books of four entries whose I.D. key is as a program killed before the
// fourth one's insertion left it; returns the stale key's bytes.
std::vector<uint8_t> books_with_a_stale_id_key(const ScratchDir& dir) {
    EXPECT_EQ(e2e::run_headless(dir, QUIT_AT_ONCE).exit_code, 0);
    with_register(dir, 3);
    const std::vector<uint8_t> stale = bytes_of(dir.file("REGISTER.K01"));
    with_register(dir, 1, 4);
    put_bytes(dir.file("REGISTER.K01"), stale);
    return stale;
}

TEST(CrashRecovery, ShouldRebuildAStaleKeyFileAtStartAndSaySo) {
    ScratchDir dir;
    books_with_a_stale_id_key(dir);

    const e2e::RunResult r = e2e::run_headless(dir, QUIT_AT_ONCE);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Ran check = run_tool(dir, "--check");
    EXPECT_EQ(check.rc, 0) << check.out;
}

// A start counts the records only of files the last run did not close in
// good order, or that were written since. A stale key planted by hand with
// the clean-close record made again to match is trusted (the price of a
// start that does not grow with the books); the same key written once
// more, byte for byte, is counted and rebuilt.
TEST(CrashRecovery, ShouldCountTheRecordsOnlyOfFilesWrittenSinceAGoodClose) {
    ScratchDir dir;
    const std::vector<uint8_t> stale = books_with_a_stale_id_key(dir);
    records_reset();
    df_set_data_dir(dir.path.string());
    for (DataFile* f : DATA_FILES) OPEN(*f);
    ASSERT_TRUE(df_close_clean(DATA_FILES, N_DATA_FILES));
    df_set_data_dir("");

    ASSERT_EQ(e2e::run_headless(dir, QUIT_AT_ONCE).exit_code, 0);
    EXPECT_EQ(bytes_of(dir.file("REGISTER.K01")), stale) << "rebuilt although the record vouched for it";
    EXPECT_NE(run_tool(dir, "--check").rc, 0) << "--check trusts the record";
    EXPECT_TRUE(fs::exists(dir.file(DF_CLEAN_NAME))) << "the run ended in good order";

    put_bytes(dir.file("REGISTER.K01"), stale);
    ASSERT_EQ(e2e::run_headless(dir, QUIT_AT_ONCE).exit_code, 0);
    EXPECT_NE(bytes_of(dir.file("REGISTER.K01")), stale);
    const Ran check = run_tool(dir, "--check");
    EXPECT_EQ(check.rc, 0) << check.out;
}

namespace {
// Books of two entries and what a program killed in the middle of adding
// a third leaves: the journal with the bytes it replaced, and the file
// changed. Returns the file as it was before.
std::vector<uint8_t> books_killed_in_an_add(const ScratchDir& dir) {
    EXPECT_EQ(e2e::run_headless(dir, QUIT_AT_ONCE).exit_code, 0);
    with_register(dir, 2);
    const std::vector<uint8_t> before = bytes_of(dir.file("REGISTER.DAT"));
    records_reset();
    df_set_data_dir(dir.path.string());
    OPEN(REGISTER);
    df_begin();
    CLEAR(REGISTER);
    REG.ID_NO = Dec{3, 0};
    ADD(REGISTER);
    df_journal_forget();
    df_close_all(REGISTER);
    df_set_data_dir("");
    EXPECT_NE(bytes_of(dir.file("REGISTER.DAT")), before);
    return before;
}
}  // namespace

TEST(CrashRecovery, ShouldSayOnRow25ThatAnUnfinishedChangeWasUndone) {
    ScratchDir dir;
    const std::vector<uint8_t> before = books_killed_in_an_add(dir);
    if (HasFailure()) return;

    // No keys: the run ends at the first key wait, the notice's.
    const e2e::RunResult r = e2e::run_headless(dir, "");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<uint8_t> now = bytes_of(dir.file("REGISTER.DAT"));
    std::vector<uint8_t> was = before;
    std::fill(now.begin() + 75, now.begin() + 83, 0);
    std::fill(was.begin() + 75, was.begin() + 83, 0);
    EXPECT_EQ(now, was);
    const std::vector<std::string> rows = e2e::screen_lines(r.screen);
    ASSERT_EQ(rows.size(), 25u) << r.screen;
    EXPECT_NE(rows[24].find(ROLLED_BACK_MESSAGE), std::string::npos) << r.screen;
    EXPECT_FALSE(fs::exists(dir.file(DF_JOURNAL_NAME)));
}

// A program killed between writing an entry's new slot and the header
// that counts it leaves a file longer than its header says, and the
// journal that undoes it: --check undoes the change first, as a start
// would, rather than calling the file damaged.
TEST(CrashRecovery, ShouldCheckBooksKilledInTheMiddleOfAnAddAsTheChangeUndone) {
    ScratchDir dir;
    const std::vector<uint8_t> before = books_killed_in_an_add(dir);
    if (HasFailure()) return;
    // The new slot written, the header not yet.
    std::vector<uint8_t> half = bytes_of(dir.file("REGISTER.DAT"));
    ASSERT_GT(half.size(), before.size());
    std::copy(before.begin(), before.begin() + (long)slot_at(before, 1), half.begin());
    put_bytes(dir.file("REGISTER.DAT"), half);
    ASSERT_TRUE(fs::exists(dir.file(DF_JOURNAL_NAME)));

    const Ran check = run_tool(dir, "--check");
    EXPECT_EQ(check.rc, 0) << check.out;
    std::vector<uint8_t> now = bytes_of(dir.file("REGISTER.DAT"));
    std::vector<uint8_t> was = before;
    ASSERT_EQ(now.size(), was.size());
    std::fill(now.begin() + 75, now.begin() + 83, 0);
    std::fill(was.begin() + 75, was.begin() + 83, 0);
    EXPECT_EQ(now, was);
    EXPECT_FALSE(fs::exists(dir.file(DF_JOURNAL_NAME)));
}

// IMPORTS.DAT is a file of the books: the check reads it as it reads the
// seven, and a damaged key file of it is no sound book.
TEST(CrashRecovery, ShouldCheckTheRecordOfImportsToo) {
    ScratchDir dir;
    ASSERT_EQ(e2e::run_headless(dir, QUIT_AT_ONCE).exit_code, 0);
    records_reset();
    BooksOpened opened;
    ASSERT_TRUE(books_open(dir.path.string(), BOOKS_IMPORT, &opened)) << opened.why;
    books_close(true);
    ASSERT_TRUE(fs::exists(dir.path / "IMPORTS.DAT"));
    EXPECT_EQ(run_tool(dir, "--check").rc, 0);
    std::vector<uint8_t> key = bytes_of(dir.file("IMPORTS.K01"));
    ASSERT_GT(key.size(), 600u);
    for (size_t i = 512; i < 600; i++) key[i] = 0xEE;  // the root node's entries
    put_bytes(dir.file("IMPORTS.K01"), key);
    const Ran check = run_tool(dir, "--check");
    EXPECT_EQ(check.rc, 1) << check.out;
    EXPECT_NE(check.out.find("IMPORTS"), std::string::npos) << check.out;
}

TEST(CrashRecovery, ShouldCheckAndRepairTheDeletedChainFromTheCommandLine) {
    ScratchDir dir;
    ASSERT_EQ(e2e::run_headless(dir, QUIT_AT_ONCE).exit_code, 0);
    with_register(dir, 4);
    // A DELETE of record 2 that wrote its slot and no more.
    std::vector<uint8_t> b = bytes_of(dir.file("REGISTER.DAT"));
    b[slot_at(b, 2)] = DF_STATUS_ADDED | DF_STATUS_DELETED;
    put_bytes(dir.file("REGISTER.DAT"), b);

    const Ran check = run_tool(dir, "--check");
    EXPECT_EQ(check.rc, 1);
    EXPECT_NE(check.out.find("REGISTER.DAT: the header counts 0 deleted records, the slots hold 1"), std::string::npos)
        << check.out;
    const Ran repair = run_tool(dir, "--check --repair");
    EXPECT_NE(repair.out.find("repair: "), std::string::npos) << repair.out;
    const Ran again = run_tool(dir, "--check");
    EXPECT_EQ(again.rc, 0) << again.out;
}

TEST(CrashRecovery, ShouldRefuseToRebuildAUniqueKeyOverDuplicatesNamingThem) {
    ScratchDir dir;
    ASSERT_EQ(e2e::run_headless(dir, QUIT_AT_ONCE).exit_code, 0);
    with_register(dir, 3);
    std::vector<uint8_t> b = bytes_of(dir.file("REGISTER.DAT"));
    std::copy(b.begin() + (long)slot_at(b, 1), b.begin() + (long)slot_at(b, 2), b.begin() + (long)slot_at(b, 3));
    put_bytes(dir.file("REGISTER.DAT"), b);
    const std::vector<uint8_t> key = bytes_of(dir.file("REGISTER.K01"));

    const Ran check = run_tool(dir, "--check");
    EXPECT_EQ(check.rc, 1);
    EXPECT_NE(check.out.find("REG:ID_NO_KEY must hold each value once; records 1 and 3 share 1"), std::string::npos)
        << check.out;
    const Ran rebuild = run_tool(dir, "--rebuild-keys");
    EXPECT_EQ(rebuild.rc, 1);
    EXPECT_NE(rebuild.out.find("records 1 and 3 share 1"), std::string::npos) << rebuild.out;
    EXPECT_EQ(rebuild.out.find("keys rebuilt"), std::string::npos) << rebuild.out;
    EXPECT_EQ(bytes_of(dir.file("REGISTER.K01")), key) << "the key file was rebuilt over duplicates";
}

TEST(CrashRecovery, ShouldSayInOneLineThatAnotherCopyHasTheBooks) {
    ScratchDir dir;
    ASSERT_EQ(e2e::run_headless(dir, QUIT_AT_ONCE).exit_code, 0);
    records_reset();
    df_set_data_dir(dir.path.string());
    OPEN(CATEGORY);  // held for writing, as a running copy holds it
    ASSERT_EQ(err_code(), ERR_NONE);
    // The same words from every command, naming the holder.
    const std::string held = "the books in " + dir.path.string() + " are open in another copy of Cashwright (process " +
                             std::to_string(getpid()) + ")\n";
    for (const char* args : {"--check --repair", "--rebuild-keys"}) {
        const Ran r = run_tool(dir, args);
        EXPECT_EQ(r.rc, 1) << args;
        EXPECT_EQ(r.out, held) << args;
    }
    // A check that changes nothing reads them between the other copy's
    // changes.
    const Ran check = run_tool(dir, "--check");
    EXPECT_EQ(check.rc, 0) << check.out;
    EXPECT_EQ(check.out, "");
    // The import command writes the books too; it says the same, before
    // any statement line is looked at. A dry run only reads them: it goes on
    // between the other copy's changes.
    std::ofstream(dir.file("s.qif")) << "!Type:Bank\nD01/05/2026\nT-25.00\nN101\nPAcme\n^\n";
    const Ran import = run_tool(dir, "import " + e2e::shell_quote(dir.file("s.qif")));
    EXPECT_EQ(import.rc, 1);
    EXPECT_EQ(import.out, "cashwright import: " + held);
    const Ran dry = run_tool(dir, "import " + e2e::shell_quote(dir.file("s.qif")) + " --dry-run");
    EXPECT_EQ(dry.out.find("are open in another copy"), std::string::npos) << dry.out;
    // It got as far as the books' defaults (these books have no bank).
    EXPECT_NE(dry.out.find("the books have no current bank"), std::string::npos) << dry.out;
    CLOSE(CATEGORY);
    df_set_data_dir("");
}

}  // namespace
