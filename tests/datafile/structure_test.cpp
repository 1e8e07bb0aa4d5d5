// The data file's own structure: what a program killed between a slot and
// its header left behind, found by df_check_structure and mended by
// df_repair_structure; unique keys over duplicate values; stale keys; a
// rebuild killed half way.
#include "df_fixture.h"

namespace {

struct Layout {
    uint32_t first_offset, rec_length;
};

Layout layout_of(const std::vector<uint8_t>& b) { return {le32(b.data() + 21), le16(b.data() + 19)}; }
size_t slot_at(const Layout& l, uint32_t recno) { return l.first_offset + (size_t)(recno - 1) * l.rec_length; }

class Structure : public DataDir {
protected:
    // Ten entries, 3 and 7 deleted (the chain: 7 then 3).
    void make_register() {
        CREATE(REGISTER);
        for (int i = 1; i <= 10; i++) {
            fill_reg(9000 + i, "ACME", i);
            ADD(REGISTER);
        }
        for (int r : {3, 7}) {
            GET(REGISTER, r);
            DELETE(REGISTER);
        }
        CLOSE(REGISTER);
    }
    std::string reg() const { return path("REGISTER.DAT"); }
};

TEST_F(Structure, ShouldFindAndMendWhatAKillBetweenSlotAndHeaderLeaves) {
    struct Case {
        const char* name;
        void (*damage)(std::vector<uint8_t>& b);
        const char* finding;
    };
    const Case cases[] = {
        // An ADD into slot 7 wrote the slot, not the header: the chain head
        // names a live record.
        {"chain through a live slot", [](std::vector<uint8_t>& b) { b[slot_at(layout_of(b), 7)] = DF_STATUS_ADDED; },
         "the deleted chain runs through live record 7"},
        // A DELETE of 5 wrote the slot, not the header.
        {"deleted slot outside the chain",
         [](std::vector<uint8_t>& b) { b[slot_at(layout_of(b), 5)] = DF_STATUS_ADDED | DF_STATUS_DELETED; },
         "the header counts 2 deleted records, the slots hold 3"},
        {"partial slot at the end",
         [](std::vector<uint8_t>& b) { b.insert(b.end(), layout_of(b).rec_length / 2, 'x'); },
         "a partial record slot of"},
        // An ADD that grew the file wrote its slot, not the header.
        {"slot past the count",
         [](std::vector<uint8_t>& b) {
             std::vector<uint8_t> s(b.begin() + (long)slot_at(layout_of(b), 1),
                                    b.begin() + (long)slot_at(layout_of(b), 2));
             b.insert(b.end(), s.begin(), s.end());
         },
         "1 record slots lie past the header's count of 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make_register();
        std::vector<uint8_t> b = read_bytes(reg());
        c.damage(b);
        write_bytes(reg(), b);
        OPEN(REGISTER);
        ASSERT_EQ(err_code(), 0) << err_text();
        KfProblems found;
        EXPECT_FALSE(df_check_structure(REGISTER, &found));
        bool named = false;
        for (const std::string& l : found) named |= l.find(c.finding) != std::string::npos;
        EXPECT_TRUE(named) << ::testing::PrintToString(found);

        KfProblems done;
        EXPECT_EQ(df_repair_structure(REGISTER, &done), 0);
        EXPECT_FALSE(done.empty());
        KfProblems after;
        EXPECT_TRUE(df_check_structure(REGISTER, &after)) << ::testing::PrintToString(after);
        // Every deleted slot is handed out again before the file grows.
        const uint32_t slots = df_state(REGISTER).hdr.n_slots;
        const uint32_t deleted = df_state(REGISTER).hdr.n_deleted;
        for (uint32_t i = 0; i < deleted; i++) {
            fill_reg(9500, "NEW", 100 + i);
            ADD(REGISTER);
            ASSERT_EQ(err_code(), 0) << err_text();
        }
        EXPECT_EQ(df_state(REGISTER).hdr.n_slots, slots);
        EXPECT_TRUE(df_check_structure(REGISTER, &after)) << ::testing::PrintToString(after);
        CLOSE(REGISTER);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
}

TEST_F(Structure, ShouldNameTheRecordsThatShareAUniqueValue) {
    make_register();
    // Record 9 becomes a copy of record 2: I.D. 2 twice.
    std::vector<uint8_t> b = read_bytes(reg());
    Layout l = layout_of(b);
    std::copy(b.begin() + (long)slot_at(l, 2), b.begin() + (long)slot_at(l, 3), b.begin() + (long)slot_at(l, 9));
    write_bytes(reg(), b);
    KfProblems dups;
    EXPECT_FALSE(df_unique_duplicates(REGISTER, &dups));
    ASSERT_EQ(dups.size(), 1u) << ::testing::PrintToString(dups);
    EXPECT_NE(dups[0].find("REG:ID_NO_KEY must hold each value once; records 2 and 9 share 2"), std::string::npos)
        << dups[0];
    EXPECT_EQ(REGISTER.st, nullptr) << "the scan left the file open";
    // A sound file has nothing to say.
    make_register();
    KfProblems none;
    EXPECT_TRUE(df_unique_duplicates(REGISTER, &none)) << ::testing::PrintToString(none);
}

namespace {
PlatFiles g_counted;
long g_preads = 0;
int counted_pread(int fd, void* buf, size_t n, uint64_t off, size_t* got) {
    g_preads++;
    return PLAT_POSIX_FILES.pread(fd, buf, n, off, got);
}
int failing_map(int, uint64_t, size_t, const uint8_t**) { return 5; }
}  // namespace

// A rebuild checks every record of the largest file before it starts: the
// check reads the file through its views, not a read per slot, and finds
// the same values twice (out of order, three times) when the file cannot
// be mapped and it reads slot by slot.
TEST_F(Structure, ShouldFindSharedValuesThroughTheViewsOrSlotBySlot) {
    CREATE(REGISTER);
    for (int i = 1; i <= 300; i++) {
        fill_reg(9000 + i, "ACME", i);
        ADD(REGISTER);
    }
    CLOSE(REGISTER);
    std::vector<uint8_t> b = read_bytes(reg());
    const Layout l = layout_of(b);
    auto copy_slot = [&](uint32_t from, uint32_t to) {
        std::copy(b.begin() + (long)slot_at(l, from), b.begin() + (long)slot_at(l, from + 1),
                  b.begin() + (long)slot_at(l, to));
    };
    copy_slot(200, 40);
    copy_slot(200, 150);
    copy_slot(2, 9);
    write_bytes(reg(), b);
    for (bool views : {true, false}) {
        SCOPED_TRACE(views ? "through the views" : "slot by slot");
        g_counted = PLAT_POSIX_FILES;
        g_counted.pread = counted_pread;
        if (!views) g_counted.map = failing_map;
        g_preads = 0;
        plat_set_files(&g_counted);
        KfProblems dups;
        const bool sound = df_unique_duplicates(REGISTER, &dups);
        plat_set_files(nullptr);
        EXPECT_FALSE(sound);
        ASSERT_EQ(dups.size(), 2u) << ::testing::PrintToString(dups);
        EXPECT_NE(dups[0].find("REG:ID_NO_KEY must hold each value once; records 2 and 9 share 2"), std::string::npos)
            << dups[0];
        EXPECT_NE(dups[1].find("REG:ID_NO_KEY must hold each value once; records 40, 150 and 200 share 200"),
                  std::string::npos)
            << dups[1];
        if (views) {
            EXPECT_LT(g_preads, 30) << "a read per slot";
        }
    }
}

TEST_F(Structure, ShouldTellStaleKeysFromSoundOnes) {
    make_register();
    const std::vector<uint8_t> old_key = read_bytes(path("REGISTER.K02"));
    OPEN(REGISTER);
    std::string why;
    EXPECT_FALSE(df_keys_stale(REGISTER, &why)) << why;
    fill_reg(9100, "LATER", 50);
    ADD(REGISTER);
    CLOSE(REGISTER);
    // The payee key as it was before the ADD: one entry short.
    write_bytes(path("REGISTER.K02"), old_key);
    OPEN(REGISTER);
    ASSERT_EQ(err_code(), 0);
    EXPECT_TRUE(df_keys_stale(REGISTER, &why));
    EXPECT_NE(why.find("REGISTER.K02: holds 8 entries for 9 records"), std::string::npos) << why;
    BUILD(REGISTER);
    EXPECT_FALSE(df_keys_stale(REGISTER, &why)) << why;
}

// What the key headers prove is found without a pass over the records; a
// record with a blank key field belongs in no entry of that key.
TEST_F(Structure, ShouldFindStaleKeysFromTheHeadersAndCountBlankFieldsOut) {
    struct Case {
        const char* what;
        bool empty;                            // no records at all
        void (*patch)(std::vector<uint8_t>&);  // the payee key file's bytes
        const char* finding;                   // nullptr: sound
    };
    const Case cases[] = {
        {"sound", false, nullptr, nullptr},
        {"sound and empty", true, nullptr, nullptr},
        {"more entries than slots", false, [](std::vector<uint8_t>& k) { put32(k.data() + 4, 500); },
         "REGISTER.K02: holds 500 entries for at most 10 records"},
        {"entries in an empty file", true, [](std::vector<uint8_t>& k) { put32(k.data() + 4, 1); },
         "REGISTER.K02: holds 1 entries for at most 0 records"},
        {"last record past the slots", false, [](std::vector<uint8_t>& k) { put32(k.data() + 16, 99); },
         "REGISTER.K02: names a first or last record that is not there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e.path());
        if (c.empty) {
            CREATE(REGISTER);
            CLOSE(REGISTER);
        } else {
            make_register();
            OPEN(REGISTER);
            fill_reg(9100, "", 50);  // blank payee: no entry in the payee key
            ADD(REGISTER);
            CLOSE(REGISTER);
        }
        if (c.patch) {
            std::vector<uint8_t> k = read_bytes(path("REGISTER.K02"));
            c.patch(k);
            write_bytes(path("REGISTER.K02"), k);
        }
        OPEN(REGISTER);
        ASSERT_EQ(err_code(), 0);
        std::string why;
        EXPECT_EQ(df_keys_stale(REGISTER, &why), c.finding != nullptr) << why;
        if (c.finding) {
            EXPECT_NE(why.find(c.finding), std::string::npos) << why;
        }
        CLOSE(REGISTER);
    }
}

struct Killed {};
int g_writes = 0, g_kill_at = 0;
PlatFiles g_table;
int kill_pwrite(int fd, const void* b, size_t n, uint64_t off) {
    if (++g_writes == g_kill_at) {
        PLAT_POSIX_FILES.pwrite(fd, b, n / 2, off);
        throw Killed{};
    }
    return PLAT_POSIX_FILES.pwrite(fd, b, n, off);
}
int kill_rename(const char* a, const char* b) {
    if (++g_writes == g_kill_at) throw Killed{};
    return PLAT_POSIX_FILES.rename(a, b);
}

TEST_F(Structure, ShouldLeaveTheOldKeyFileOrTheNewOneWhenARebuildIsKilled) {
    make_register();
    g_table = PLAT_POSIX_FILES;
    g_table.pwrite = kill_pwrite;
    g_table.rename = kill_rename;
    for (g_kill_at = 1;; g_kill_at++) {
        SCOPED_TRACE("killed at write " + std::to_string(g_kill_at));
        g_writes = 0;
        plat_set_files(&g_table);
        bool killed = false;
        try {
            BUILD(REGISTER);
        } catch (const Killed&) {
            killed = true;
        }
        plat_set_files(nullptr);
        df_journal_forget();
        if (REGISTER.st) df_close_all(REGISTER);
        // What a killed rebuild leaves besides: its unfinished new file.
        if (killed) write_bytes(path("REGISTER.K02.NEW"), std::vector<uint8_t>(100, 7));
        OPEN(REGISTER);
        ASSERT_EQ(err_code(), 0) << err_text();
        EXPECT_FALSE(std::filesystem::exists(path("REGISTER.K02.NEW")));
        KfProblems p;
        EXPECT_TRUE(df_check_keys(REGISTER, &p)) << ::testing::PrintToString(p);
        CLOSE(REGISTER);
        if (!killed) break;
    }
    EXPECT_GT(g_kill_at, 3);
}

}  // namespace
