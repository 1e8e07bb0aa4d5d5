// The clean-close record: written only when nothing is half done, taken
// (and removed) at a start, vouching for a file only while each of its
// files stands exactly as written down, and worth nothing when malformed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "datafile.h"
#include "errors.h"
#include "fatal.h"
#include "fixstr.h"
#include "records.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

// Read as raw bytes, so that nothing in the record or a key file is translated; a file that cannot
// be opened reads as an empty string.
std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// Cuts the file to nothing and writes it anew. The stream is closed at the return, so a time set
// on the file afterwards is not overwritten by a late flush.
void write_text(const fs::path& p, const std::string& s) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << s;
}

// The record's end line for a body, computed here on its own.
std::string with_sum(const std::string& body) {
    // The 32-bit FNV-1a hash over every byte of the body, its last newline included. The bytes are
    // taken as unsigned, since a negative char would spread its sign over the upper bits.
    uint32_t h = 2166136261u;
    for (unsigned char c : body) h = (h ^ c) * 16777619u;
    char end[32];
    std::snprintf(end, sizeof end, "END %08x\n", (unsigned)h);
    return body + end;
}
// Cuts at the last "END ", so the newline before it stays in the body and with_sum can add a new
// end line directly.
std::string body_of(const std::string& record) { return record.substr(0, record.rfind("END ")); }

// Throwing keeps the noreturn promise and lets gtest report the stop, with its code and text, as a
// failure of the running test.
[[noreturn]] void stop_on_fatal(const std::string& text, int code) {
    throw std::runtime_error("stop " + std::to_string(code) + ": " + text);
}

// Each test starts with every data file created and still open in a fresh directory, and three
// entries in REGISTER. The data directory, sync mode and intercept outlive a test, so TearDown
// sets them again.
class CleanClose : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = cw_make_temp_dir("cw_df_clean");
        df_set_data_dir(dir.string());
        df_set_sync(DF_SYNC_OFF);
        rt_set_fatal_intercept(stop_on_fatal);
        records_reset();
        for (DataFile* f : DATA_FILES) {
            CREATE(*f);
            ASSERT_EQ(err_code(), ERR_NONE) << f->decl->name << ": " << err_text();
        }
        for (int i = 1; i <= 3; i++) add_entry(i);
    }
    void TearDown() override {
        // A test may end with its files closed by df_close_clean or still open after a refusal, so
        // only those with a state are closed, before their directory goes.
        for (DataFile* f : DATA_FILES)
            if (f->st) CLOSE(*f);
        rt_set_fatal_intercept(nullptr);
        df_set_sync(DF_SYNC_NORMAL);
        df_set_data_dir("");
        fs::remove_all(dir);
    }
    // Needs REGISTER open. SetUp uses 1 to 3, so a test adds from 4 on; 4 gives the date 9004.
    void add_entry(int id) {
        CLEAR(REGISTER);
        REG.DATE = 9000 + id;
        fs_set(REG.PAYEE, "ACME");
        REG.ID_NO = Dec{id, 0};
        ADD(REGISTER);
        ASSERT_EQ(err_code(), ERR_NONE) << err_text();
    }
    fs::path record() const { return dir / DF_CLEAN_NAME; }
};

}  // namespace

TEST_F(CleanClose, ShouldVouchForEachFileUntilOneOfItsFilesIsWritten) {
    ASSERT_TRUE(df_close_clean(DATA_FILES, N_DATA_FILES));
    for (DataFile* f : DATA_FILES) EXPECT_EQ(f->st, nullptr) << f->decl->name << " left open";
    ASSERT_TRUE(fs::exists(record()));
    EXPECT_FALSE(fs::exists(dir / (std::string(DF_CLEAN_NAME) + DF_BUILD_TEMP_SUFFIX)));

    df_clean_take();
    EXPECT_FALSE(fs::exists(record())) << "a record left behind would vouch for what this run writes";
    for (DataFile* f : DATA_FILES) EXPECT_TRUE(df_clean_matches(*f)) << f->decl->name;

    // A key file written again with the very same bytes and its time set
    // back by hand (a copy put back) is a written file all the same.
    const fs::path k02 = dir / "REGISTER.K02";
    const auto stamp = fs::last_write_time(k02);
    write_text(k02, read_text(k02));
    // Size, contents and modification time are now as before, so a comparison of those alone would
    // still vouch for REGISTER.
    fs::last_write_time(k02, stamp);
    EXPECT_FALSE(df_clean_matches(REGISTER));
    EXPECT_TRUE(df_clean_matches(PAYEE));
    // A change through the engine.
    OPEN(PAYEE);
    CLEAR(PAYEE);
    fs_set(PAY.NAME, "ZETA GAS");
    ADD(PAYEE);
    ASSERT_EQ(err_code(), ERR_NONE) << err_text();
    CLOSE(PAYEE);
    EXPECT_FALSE(df_clean_matches(PAYEE));
    EXPECT_TRUE(df_clean_matches(BANKS));

    // Taken once: a second start of the same run finds nothing.
    df_clean_take();
    // BANKS matched just above and was not touched since, so only the second take can have changed
    // the answer.
    EXPECT_FALSE(df_clean_matches(BANKS));
}

TEST_F(CleanClose, ShouldWriteNothingWhileAChangeIsHalfDoneOrItsJournalIsLeft) {
    df_begin();
    add_entry(4);
    EXPECT_FALSE(df_close_clean(DATA_FILES, N_DATA_FILES));
    // The refusal has to come before REGISTER is closed, because the group is still open and
    // df_commit follows.
    EXPECT_NE(REGISTER.st, nullptr) << "closed inside a group: its half would stay";
    df_commit();
    EXPECT_FALSE(fs::exists(record()));

    // What a program killed inside a group leaves: its journal.
    df_begin();
    add_entry(5);
    // Drops the group without a commit while its journal stays on disk; the refused close must
    // leave that file there too.
    df_journal_forget();
    EXPECT_FALSE(df_close_clean(DATA_FILES, N_DATA_FILES));
    EXPECT_TRUE(fs::exists(df_journal_path()));
    EXPECT_FALSE(fs::exists(record()));
}

TEST_F(CleanClose, ShouldTakeAMalformedRecordAsNone) {
    ASSERT_TRUE(df_close_clean(DATA_FILES, N_DATA_FILES));
    const std::string good = read_text(record());
    const std::string body = body_of(good);
    const size_t line2 = body.find('\n') + 1;  // the first file's line
    const std::string first = body.substr(line2, body.find('\n', line2) - line2);
    // Swaps the first file's line and sums the result again, so that a case fails for its line and
    // not for its checksum.
    auto first_line_as = [&](const std::string& line) {
        return with_sum(body.substr(0, line2) + line + body.substr(line2 + first.size()));
    };
    std::string big = body;
    while (big.size() <= 16 * 1024) big += "X.DAT 1 2 3 4 5\n" + std::to_string(big.size()) + ".K01 1 2 3 4 5\n";
    std::string no_register = body;
    // The extra 1 takes the newline along; otherwise an empty line would stay and the record would
    // be malformed, not just incomplete.
    no_register.erase(line2, first.size() + 1);
    // The text between the first two blanks: "X.DAT 12 3" would give "12".
    std::string size_field = first.substr(first.find(' ') + 1);
    size_field.resize(size_field.find(' '));
    // Changes the first match only, so " " doubles just the blank after the name. The text must
    // occur in the line, or replace throws out_of_range.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string l = first;
        l.replace(l.find(from), from.size(), to);
        return first_line_as(l);
    };
    struct Case {
        const char* what;
        std::string text;
        bool vouches;  // for REGISTER
    } cases[] = {
        {"the record as written", good, true},
        {"empty", "", false},
        {"cut short", good.substr(0, good.size() / 2), false},
        {"a wrong checksum", body + "END 00000000\n", false},
        {"another format", with_sum("CWCLEAN2" + body.substr(8)), false},
        {"bytes after the end", good + "x", false},
        {"no newline at the end", good.substr(0, good.size() - 1), false},
        {"a path in a name", replaced("REGISTER.DAT", "../REGISTER.DAT"), false},
        {"a field missing", first_line_as(first.substr(0, first.rfind(' '))), false},
        {"a field more", first_line_as(first + " 7"), false},
        {"two blanks", replaced(" ", "  "), false},
        {"a signed size", replaced(" " + size_field + " ", " -" + size_field + " "), false},
        {"a size past 64 bits", replaced(" " + size_field + " ", " 99999999999999999999999 "), false},
        {"a name twice", with_sum(body + first + "\n"), false},
        {"larger than any record", with_sum(big), false},
        // Sound, but silent on one of REGISTER's files.
        {"a file left out", with_sum(no_register), false},
    };
    // The data files stay untouched throughout, so the answer depends on the record's text alone.
    // The sound record comes first: a later case that kept anything from it would still vouch.
    for (const Case& c : cases) {
        write_text(record(), c.text);
        df_clean_take();
        EXPECT_FALSE(fs::exists(record())) << c.what;
        EXPECT_EQ(df_clean_matches(REGISTER), c.vouches) << c.what;
    }
}

// The record vouches only for files as this run left them: a key file
// copied over (the same inode, other bytes) or moved in (another inode)
// while the program had the books open is not vouched for, and the next
// start counts that file's records; the others keep their record.
TEST_F(CleanClose, ShouldVouchOnlyForFilesAsThisRunLeftThem) {
    struct Case {
        const char* what;
        void (*put_in)(const fs::path& key, const std::string& old_bytes);
    };
    const Case cases[] = {
        {"copied over", [](const fs::path& key, const std::string& old) { write_text(key, old); }},
        {"moved in",
         [](const fs::path& key, const std::string& old) {
             write_text(key.string() + ".copy", old);
             fs::rename(key.string() + ".copy", key);
         }},
    };
    int id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (DataFile* f : DATA_FILES)
            if (!f->st) OPEN(*f);
        const fs::path k02 = dir / "REGISTER.K02";
        const std::string stale = read_text(k02);
        add_entry(id++);
        ASSERT_NE(read_text(k02), stale);
        // Past the clock's grain: what the run wrote and the copy differ in
        // their times, not only in their bytes.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        c.put_in(k02, stale);
        ASSERT_TRUE(df_close_clean(DATA_FILES, N_DATA_FILES));
        df_clean_take();
        EXPECT_FALSE(df_clean_matches(REGISTER));
        EXPECT_TRUE(df_clean_matches(PAYEE));
        EXPECT_TRUE(df_clean_matches(BANKS));
    }
}
