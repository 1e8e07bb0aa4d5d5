// The entry unit: which lines are an entry's, and how they are written.
#include <gtest/gtest.h>

#include <filesystem>

#include "entry.h"
#include "fixstr.h"
#include "record_builders.h"
#include "records.h"
#include "tempdir.h"

namespace {

// Tests the functions that treat a register entry and its allocation lines as one unit, tied
// together by I.D. number and bank. Each test starts from empty files in a directory of its own.
// The functions work on the shared record buffers: entry_add takes the entry from REG, and
// entry_delete removes the record last read, so a test must fill or read REGISTER before it calls
// them.
struct EntryUnit : ::testing::Test {
    std::filesystem::path dir = cw_make_temp_dir("cw_entry");
    void SetUp() override {
        records_reset();
        df_set_data_dir(dir.string() + "/");
        for (DataFile* f : DATA_FILES) {
            CREATE(*f);
            ASSERT_EQ(err_code(), 0) << err_text();
        }
    }
    void TearDown() override {
        for (DataFile* f : DATA_FILES)
            if (f->st) CLOSE(*f);
        df_set_data_dir("");
        std::filesystem::remove_all(dir);
    }
    // Keeps the order of the lines, so a comparison with it tests the order as well.
    static std::vector<int32_t> recnos(const std::vector<EntryLine>& lines) {
        std::vector<int32_t> v;
        v.reserve(lines.size());
        for (const EntryLine& l : lines) v.push_back(l.recno);
        return v;
    }
};

TEST_F(EntryUnit, LinesAreThoseOfTheNumberAndTheBankNumberZeroIncluded) {
    const int32_t a0 = add_allocation_line({.id = 0, .date = 10, .cents = 100, .acct = 210, .bank = "First"});
    add_allocation_line({.id = 0, .date = 10, .cents = 200, .acct = 210, .bank = "Second"});
    const int32_t a7 = add_allocation_line({.id = 7, .date = 10, .cents = 300, .acct = 210, .bank = "First"});
    add_allocation_line({.id = 7, .date = 10, .cents = 400, .acct = 210, .bank = "Second"});
    const int32_t b0 = add_allocation_line({.id = 0, .date = 11, .cents = 500, .acct = 220, .bank = "First"});
    // The line of bank Second added between a0 and b0 has the same number 0 and must be passed
    // over.
    EXPECT_EQ(recnos(entry_lines(dec_make(0, 0), "First")), (std::vector<int32_t>{a0, b0}));
    EXPECT_EQ(recnos(entry_lines(dec_make(7, 0), "First")), (std::vector<int32_t>{a7}));
    EXPECT_TRUE(entry_lines(dec_make(8, 0), "First").empty());
    // Finding no lines, as for number 8, must not leave an error code behind for the caller.
    EXPECT_EQ(err_code(), 0);
}

TEST_F(EntryUnit, TwoEntriesOfOneNumberAndBankAreSaidNotGuessed) {
    const int32_t first = add_register_entry({.id = 0, .date = 10, .payee = "Acme", .check_cents = 100, .bank = "A"});
    const int32_t second = add_register_entry({.id = 0, .date = 11, .payee = "Bolt", .check_cents = 200, .bank = "A"});
    const int32_t other = add_register_entry({.id = 0, .date = 12, .payee = "Cord", .check_cents = 300, .bank = "B"});
    const int32_t five = add_register_entry({.id = 5, .date = 13, .payee = "Dent", .check_cents = 400, .bank = "A"});
    // entry_shared has to look through REGISTER itself, so a record is made current first and its
    // packed bytes are kept, to show that position and buffer are both put back.
    GET(REGISTER, second);
    std::vector<uint8_t> shown(REGISTER.decl->data_length), now(shown.size());
    df_pack(*REGISTER.decl, &REG, shown.data());
    // The last argument is the entry asked about, which does not count as its own double: the
    // answer is true because of first. Entry five, alone with its number in bank A, gives false
    // below.
    EXPECT_TRUE(entry_shared(dec_make(0, 0), "A", second));
    EXPECT_EQ(POINTER(REGISTER), second) << "the current record stays";
    df_pack(*REGISTER.decl, &REG, now.data());
    EXPECT_EQ(now, shown) << "the buffer stays";
    EXPECT_TRUE(entry_shared(dec_make(0, 0), "A", first));
    EXPECT_FALSE(entry_shared(dec_make(0, 0), "B", other));
    EXPECT_FALSE(entry_shared(dec_make(5, 0), "A", five));
    EXPECT_FALSE(entry_shared(dec_make(6, 0), "A", 0));
}

TEST_F(EntryUnit, AnEntryIsAddedAndDeletedWithItsLinesStampedFromIt) {
    add_allocation_line({.id = 9, .date = 1, .cents = 50, .acct = 210, .bank = "Other"});  // not its line
    CLEAR(REGISTER);
    REG.ID_NO = dec_make(9, 0);
    REG.DATE = 400;
    fs_set(REG.PAYEE, "Acme");
    fs_set(REG.BANK, "First");
    REG.CHE_AMOUNT = dec_make(300, 2);
    CLEAR(CATEGORY);
    // Neither copy is given a number, bank or date. That entry_lines finds both under 9 and First
    // afterwards shows entry_add stamped them from REG.
    CatRecord a = CAT, b = CAT;
    a.CHE_AMOUNT = dec_make(100, 2);
    a.ACCT = dec_make(210, 0);
    b.CHE_AMOUNT = dec_make(200, 2);
    b.ACCT = dec_make(220, 0);
    fs_set(a.PAYEE, "stale");  // what it carries is overwritten
    ASSERT_EQ(entry_add({a, b}), 0);
    // After entry_add the new entry is the current record; its number is kept so that it can be
    // read again before the delete.
    const int32_t recno = POINTER(REGISTER);
    const std::vector<EntryLine> lines = entry_lines(dec_make(9, 0), "First");
    // Stops the test here if the count is wrong, since lines[0] is used further down.
    ASSERT_EQ(lines.size(), 2u);
    for (const EntryLine& l : lines) {
        EXPECT_EQ(l.line.DATE, 400);
        EXPECT_EQ(fs_get(l.line.PAYEE), "Acme");
    }
    // A line unchanged is not written again; a changed one is.
    EntryLine same = lines[0];
    const int32_t before = RECORDS(CATEGORY);
    // REG still holds the entry the line was stamped from, so there is nothing to change and both
    // record number and count must stay.
    ASSERT_EQ(entry_put_line(same, REG), 0);
    EXPECT_EQ(same.recno, lines[0].recno);
    EXPECT_EQ(RECORDS(CATEGORY), before);

    // entry_delete works on the current record, so the entry is read again first.
    GET(REGISTER, recno);
    ASSERT_EQ(entry_delete(), 0);
    EXPECT_EQ(RECORDS(REGISTER), 0);
    EXPECT_TRUE(entry_lines(dec_make(9, 0), "First").empty());
    EXPECT_EQ(entry_lines(dec_make(9, 0), "Other").size(), 1u) << "another bank's line stays";
}

TEST_F(EntryUnit, DeletingOneOfTwoEntriesOfANumberAndBankLeavesTheirLines) {
    add_register_entry({.id = 0, .date = 10, .payee = "Acme", .check_cents = 100, .bank = "A"});
    const int32_t second = add_register_entry({.id = 0, .date = 11, .payee = "Bolt", .check_cents = 200, .bank = "A"});
    add_allocation_line({.id = 0, .date = 10, .cents = 100, .acct = 210, .bank = "A"});
    add_allocation_line({.id = 0, .date = 11, .cents = 200, .acct = 210, .bank = "A"});
    GET(REGISTER, second);
    // The first entry still has number 0 and bank A, so both lines stay, even the one dated 11
    // like the deleted entry.
    ASSERT_EQ(entry_delete(), 0);
    EXPECT_EQ(RECORDS(REGISTER), 1);
    EXPECT_EQ(entry_lines(dec_make(0, 0), "A").size(), 2u) << "which line was whose is not guessed";
    // The last entry of the number takes its lines with it.
    SET(REGISTER);
    // Reads the one entry left. Nothing shares its number and bank any more, so this delete
    // removes both lines.
    NEXT(REGISTER);
    ASSERT_EQ(entry_delete(), 0);
    EXPECT_TRUE(entry_lines(dec_make(0, 0), "A").empty());
}

}  // namespace
