// Reading through views of the data file, and the rebuild's sort, on
// generated books: what a walk in key or record order reads is what a read
// of each record by number gives, also while the file is written and grows,
// with windows far smaller than the file.
#include "bookgen.h"
#include "df_fixture.h"

namespace {

class Views : public DataDir {
protected:
    BgBooks books;
    void SetUp() override {
        DataDir::SetUp();
        BgSpec want;
        want.entries = 3000;
        books = bg_generate(want);
        std::string where;
        ASSERT_EQ(bg_write(books, &where), 0) << where;
        // Windows of one page, three of them, over a file of about 100
        // pages: every walk maps and gives up windows all the time.
        df_set_view_limits(plat_map_granule(), 3);
    }
    void TearDown() override {
        df_set_view_limits(0, 0);
        DataDir::TearDown();
    }
};

struct Seen {
    int32_t recno;
    std::vector<uint8_t> data;
};

std::vector<uint8_t> buffer_bytes(DataFile& f) {
    std::vector<uint8_t> b(f.decl->data_length);
    df_pack(*f.decl, f.buffer, b.data());
    return b;
}

// The records in the order the walk gives them, then each slot read from
// the file by a system call, not through a view.
void expect_walk_matches_direct_reads(DataFile& f, const Key* k, size_t expected) {
    std::vector<Seen> walk;
    if (k)
        SET(*k);
    else
        SET(f);
    for (NEXT(f); err_code() == 0; NEXT(f)) walk.push_back({POINTER(f), buffer_bytes(f)});
    ASSERT_EQ(walk.size(), expected);
    std::vector<uint8_t> slot(df_slot_size(*f.st));
    for (const Seen& s : walk) {
        df_read_slot(*f.st, (uint32_t)s.recno, slot.data());
        ASSERT_EQ(std::vector<uint8_t>(slot.begin() + DF_SLOT_PREFIX, slot.end()), s.data) << "record " << s.recno;
    }
}

TEST_F(Views, ShouldReadInKeyAndRecordOrderWhatEachRecordHolds) {
    OPEN(CATEGORY);
    OPEN(REGISTER);
    expect_walk_matches_direct_reads(CATEGORY, &CAT_DEPT_KEY, books.lines.size());
    expect_walk_matches_direct_reads(CATEGORY, nullptr, books.lines.size());
    expect_walk_matches_direct_reads(REGISTER, &REG_PAYEE_KEY, books.entries.size());
    // Backwards in key order too.
    SET(REG_DATE_KEY);
    size_t n = 0;
    for (NEXT(REGISTER); err_code() == 0 && !END_OF_FILE(REGISTER); NEXT(REGISTER)) n++;
    for (PREVIOUS(REGISTER); err_code() == 0; PREVIOUS(REGISTER)) {
        std::vector<uint8_t> seen = buffer_bytes(REGISTER);
        int32_t r = POINTER(REGISTER);
        GET(REGISTER, r);
        ASSERT_EQ(buffer_bytes(REGISTER), seen) << "record " << r;
        n--;
    }
    EXPECT_EQ(n, 0u);
}

// A walk's records with their bytes, from the position SET left, forwards
// or backwards; *last_bytes is the buffer after the walk's end.
std::vector<Seen> walk_all(DataFile& f, int dir, std::vector<uint8_t>* last_bytes) {
    std::vector<Seen> seen;
    for (dir > 0 ? NEXT(f) : PREVIOUS(f); err_code() == 0; dir > 0 ? NEXT(f) : PREVIOUS(f))
        seen.push_back({POINTER(f), buffer_bytes(f)});
    *last_bytes = buffer_bytes(f);
    return seen;
}

TEST_F(Views, ShouldPassOverOnlyTheRecordsAHintRulesOutAndEndOnTheWalksLastRecord) {
    OPEN(CATEGORY);
    OPEN(REGISTER);
    const std::string bank = bg_bank_field(books, 1);
    struct Walk {
        const char* name;
        DataFile& file;
        const Key* key;  // nullptr: record order
        int dir;
        const void* member;
        const char* bank;  // the member's bytes in a record
    } walks[] = {
        {"lines by section", CATEGORY, &CAT_DEPT_KEY, +1, CAT.BANK, CAT.BANK},
        {"lines in record order", CATEGORY, nullptr, +1, CAT.BANK, CAT.BANK},
        {"entries by date, backwards", REGISTER, &REG_DATE_KEY, -1, REG.BANK, REG.BANK},
    };
    for (const Walk& w : walks) {
        SCOPED_TRACE(w.name);
        auto start = [&] {
            if (w.key)
                SET(*w.key);
            else
                SET(w.file);
            if (w.dir < 0) {  // from the end
                while (NEXT(w.file), err_code() == 0) {
                }
            }
        };
        std::vector<uint8_t> plain_end, hinted_end;
        start();
        const std::vector<Seen> all = walk_all(w.file, w.dir, &plain_end);
        start();
        ASSERT_TRUE(df_walk_only(w.file, w.member, bank));
        const std::vector<Seen> hinted = walk_all(w.file, w.dir, &hinted_end);
        // The bank's records in the same order, and the walk's last record
        // whatever its bank, so that the buffer ends as it does unhinted.
        std::vector<int32_t> want, got;
        const size_t bank_at = (size_t)((const uint8_t*)w.bank - (const uint8_t*)w.file.buffer);
        for (size_t i = 0; i < all.size(); i++) {
            GET(w.file, all[i].recno);
            const bool of_bank = std::string((const char*)w.file.buffer + bank_at, bank.size()) == bank;
            if (of_bank || i + 1 == all.size()) want.push_back(all[i].recno);
        }
        for (const Seen& s : hinted) got.push_back(s.recno);
        EXPECT_EQ(got, want);
        EXPECT_LT(got.size(), all.size() / 2) << "the other banks' records are passed over";
        EXPECT_EQ(hinted_end, plain_end);
        // A second hinted walk, for another bank, starts afresh: none of
        // the first one's notes.
        const std::string other = bg_bank_field(books, 2);
        std::vector<int32_t> want_other, got_other;
        for (size_t i = 0; i < all.size(); i++) {
            GET(w.file, all[i].recno);
            const bool of_other = std::string((const char*)w.file.buffer + bank_at, other.size()) == other;
            if (of_other || i + 1 == all.size()) want_other.push_back(all[i].recno);
        }
        start();
        ASSERT_TRUE(df_walk_only(w.file, w.member, other));
        for (const Seen& s : walk_all(w.file, w.dir, &hinted_end)) got_other.push_back(s.recno);
        EXPECT_EQ(got_other, want_other);
        // A value is read as str_eq reads it: blanks after it are the
        // field's; more than the field holds matches no record.
        const std::string trimmed = str_trim_right(bank);
        for (const auto& [value, expect] :
             {std::pair{trimmed, want}, std::pair{bank + "X", std::vector{all.back().recno}}}) {
            start();
            ASSERT_TRUE(df_walk_only(w.file, w.member, value));
            std::vector<int32_t> seen;
            for (const Seen& s : walk_all(w.file, w.dir, &hinted_end)) seen.push_back(s.recno);
            EXPECT_EQ(seen, expect) << "'" << value << "'";
        }
        // The next SET ends the hint.
        start();
        EXPECT_EQ(walk_all(w.file, w.dir, &hinted_end).size(), all.size());
    }
    EXPECT_FALSE(df_walk_only(CATEGORY, &CAT.ACCT, bank)) << "no STRING field";
}

// Two entries of a leaf out of order stop a hinted walk that passes over
// them as they stop a walk that reads each, whatever the records' bank.
TEST_F(Views, ShouldStopAHintedWalkAtEntriesOutOfOrderAsAWalkThatReadsEach) {
    const std::string bank = bg_bank_field(books, 0);
    const std::string name = path("REGISTER.K03");
    std::vector<uint8_t> b = read_bytes(name);
    KeyFileHeader h;
    kf_header_unpack(b.data(), &h);
    const size_t es = h.entry_size;
    OPEN(REGISTER);
    // Two neighbours inside the first leaf, neither of the walk's bank.
    uint32_t node = h.root;
    for (int d = 1; d < h.depth; d++) node = le32(b.data() + (size_t)node * KF_NODE_SIZE + KF_NODE_HEADER);
    uint8_t* leaf = b.data() + (size_t)node * KF_NODE_SIZE;
    auto entry = [&](int i) { return leaf + KF_NODE_HEADER + (size_t)i * es; };
    auto of_bank = [&](int i) {
        GET(REGISTER, (int32_t)le32(entry(i)));
        return std::string(REG.BANK, bank.size()) == bank;
    };
    int at = 1;
    while (at + 1 < leaf[0] && (of_bank(at) || of_bank(at + 1))) at++;
    ASSERT_LT(at + 1, (int)leaf[0]);
    CLOSE(REGISTER);
    std::vector<uint8_t> first(entry(at), entry(at) + es);
    std::memcpy(entry(at), entry(at + 1), es);
    std::memcpy(entry(at + 1), first.data(), es);
    write_bytes(name, b);
    for (bool hinted : {false, true}) {
        SCOPED_TRACE(hinted ? "hinted" : "reading each");
        OPEN(REGISTER);
        SET(REG_DATE_KEY);
        if (hinted) {
            ASSERT_TRUE(df_walk_only(REGISTER, REG.BANK, bank));
        }
        auto walk = [] {
            for (NEXT(REGISTER); err_code() == 0;) NEXT(REGISTER);
        };
        EXPECT_STOP(walk(), ERR_INVALID_KEY_FILE);
        df_close_all(REGISTER);
    }
}

// A hinted walk in key order notes once which records are of the bank; a
// record changed to the bank after that is still given to the walk.
TEST_F(Views, ShouldGiveAHintedWalkARecordChangedToItsValueOnTheWay) {
    OPEN(CATEGORY);
    const std::string bank = bg_bank_field(books, 1);
    const std::string other = bg_bank_field(books, 2);
    // The walk's order, to pick a line of another bank far ahead.
    std::vector<int32_t> order;
    SET(CAT_DEPT_KEY);
    for (NEXT(CATEGORY); err_code() == 0; NEXT(CATEGORY)) order.push_back(POINTER(CATEGORY));
    int32_t ahead = 0;
    for (size_t i = order.size() * 3 / 4; i + 1 < order.size() && !ahead; i++) {
        GET(CATEGORY, order[i]);
        if (str_eq(fs_view(CAT.BANK), other)) ahead = order[i];
    }
    ASSERT_NE(ahead, 0);
    SET(CAT_DEPT_KEY);
    ASSERT_TRUE(df_walk_only(CATEGORY, CAT.BANK, bank));
    // Far enough for the walk to have taken its notes.
    for (int i = 0; i < 100; i++) {
        NEXT(CATEGORY);
        ASSERT_EQ(err_code(), 0);
        ASSERT_NE(POINTER(CATEGORY), ahead);
    }
    GET(CATEGORY, ahead);
    fs_set(CAT.BANK, bank);
    PUT(CATEGORY);
    ASSERT_EQ(err_code(), 0);
    bool seen = false;
    for (NEXT(CATEGORY); err_code() == 0; NEXT(CATEGORY)) seen = seen || POINTER(CATEGORY) == ahead;
    EXPECT_TRUE(seen) << "record " << ahead << " changed to the bank during the walk";
    // Later walks with the same hint, in key and in record order, do not go
    // by notes taken before the change either.
    for (bool keyed : {true, false}) {
        if (keyed)
            SET(CAT_DEPT_KEY);
        else
            SET(CATEGORY);
        ASSERT_TRUE(df_walk_only(CATEGORY, CAT.BANK, bank));
        seen = false;
        for (NEXT(CATEGORY); err_code() == 0; NEXT(CATEGORY)) seen = seen || POINTER(CATEGORY) == ahead;
        EXPECT_TRUE(seen) << (keyed ? "in key order" : "in record order");
    }
}

TEST_F(Views, ShouldShowChangesAndNewRecordsToAWalkUnderWay) {
    OPEN(CATEGORY);
    SET(CATEGORY);
    // Change every third line as the walk passes it; add lines, which land
    // beyond the end the views were made for.
    int added = 0;
    std::vector<int32_t> changed;
    for (NEXT(CATEGORY); err_code() == 0; NEXT(CATEGORY)) {
        int32_t r = POINTER(CATEGORY);
        if (r > (int32_t)books.lines.size()) {
            EXPECT_EQ(fs_get(CAT.PAYEE), "Added") << "the walk reads the lines added meanwhile";
            continue;
        }
        if (r % 3 == 0) {
            fs_set(CAT.PAYEE, "Changed " + std::to_string(r));
            PUT(CATEGORY);
            ASSERT_EQ(err_code(), 0);
            changed.push_back(r);
        }
        if (r % 500 == 0 && added < 5) {
            fs_set(CAT.PAYEE, "Added");
            ADD(CATEGORY);
            added++;
            GET(CATEGORY, r);  // back to where the walk was
            SET(CATEGORY, r + 1);
        }
    }
    EXPECT_EQ(added, 5);
    std::vector<std::string> walked;
    SET(CATEGORY);
    for (NEXT(CATEGORY); err_code() == 0; NEXT(CATEGORY)) walked.push_back(fs_get(CAT.PAYEE));
    ASSERT_EQ(walked.size(), books.lines.size() + 5);
    for (int32_t r : changed) EXPECT_EQ(walked[(size_t)r - 1], "Changed " + std::to_string(r));
    for (size_t i = books.lines.size(); i < walked.size(); i++) EXPECT_EQ(walked[i], "Added");
    // A DELETE after a walk read its record removes the entries the record
    // had when it was read.
    SET(CAT_ACCT_KEY);
    NEXT(CATEGORY);
    DELETE(CATEGORY);
    ASSERT_EQ(err_code(), 0);
    KfProblems p;
    EXPECT_TRUE(df_check_keys(CATEGORY, &p)) << (p.empty() ? "" : p[0]);
}

TEST_F(Views, ShouldRebuildTheSameKeysInMemoryAndInRuns) {
    OPEN(CATEGORY);
    // Deleted slots reused by lines of other dates and accounts, so no key
    // comes in record order.
    for (int32_t r = 5; r <= 3000; r += 7) {
        GET(CATEGORY, r);
        DELETE(CATEGORY);
    }
    for (int i = 0; i < 300; i++) {
        CLEAR(CATEGORY);
        CAT.ID_NO = Dec{(int64_t)(i * 37 % 3000 + 1), 0};
        CAT.DATE = books.period_start + i * 11 % 3000;
        CAT.ACCT = Dec{(int64_t)(200 + i % 40), 0};
        CAT.CHE_AMOUNT = Dec{(int64_t)i * 13 - 1000, 2};
        fs_set(CAT.DEPT, i % 2 ? "outflow" : "INCOME");
        fs_set(CAT.BANK, bg_bank_field(books, i % 3));
        ADD(CATEGORY);
    }
    BUILD(CATEGORY);
    KfProblems p;
    ASSERT_TRUE(df_check_keys(CATEGORY, &p)) << p[0];
    std::vector<std::vector<uint8_t>> in_memory;
    for (int k = 1; k <= 5; k++) in_memory.push_back(read_bytes(kf_file_name(path("CATEGORY.DAT"), k, false)));
    df_set_memory_budget(700 * (16 + 8) + 12);  // runs of at most 700 entries of the longest key
    BUILD(CATEGORY);
    for (int k = 1; k <= 5; k++)
        EXPECT_EQ(read_bytes(kf_file_name(path("CATEGORY.DAT"), k, false)), in_memory[(size_t)k - 1]) << "key " << k;
}

}  // namespace
