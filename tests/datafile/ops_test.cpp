// The file operations with their error codes, stops and fault injection.
#include <set>

#include "df_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class Ops : public DataDir {
protected:
    // Expects no BANKS file yet. CREATE leaves the new file open, so the ADDs fill slots 1 to n in
    // order and record i is named "BANK i".
    void add_banks(int n) {
        CREATE(BANKS);
        for (int i = 1; i <= n; i++) {
            fs_set(BAN.NAME, "BANK " + std::to_string(i));
            ADD(BANKS);
        }
    }
    // Walks from wherever the file stands, so the caller must SET first. It collects record
    // numbers until the first error and leaves that error code set.
    std::vector<int32_t> read_all(bool forward) {
        std::vector<int32_t> out;
        for (;;) {
            forward ? NEXT(BANKS) : PREVIOUS(BANKS);
            if (err_code()) break;
            out.push_back(POINTER(BANKS));
        }
        return out;
    }
};

TEST_F(Ops, ShouldReadInRecordOrderSkippingDeletedSlots) {
    add_banks(5);
    for (int r : {1, 3, 4}) {
        GET(BANKS, r);
        DELETE(BANKS);
    }
    // Of five slots only 2 and 5 are still live. END_OF_FILE turns true with the read of record 5
    // itself, before any NEXT has failed, which lets a loop test it ahead of each read.
    SET(BANKS);
    NEXT(BANKS);
    EXPECT_EQ(POINTER(BANKS), 2);
    EXPECT_FALSE(END_OF_FILE(BANKS));
    NEXT(BANKS);
    EXPECT_EQ(POINTER(BANKS), 5);
    EXPECT_TRUE(END_OF_FILE(BANKS));
    NEXT(BANKS);
    EXPECT_EQ(err_code(), ERR_RECORD_NOT_AVAILABLE);
    // 99 lies past the five slots. SET accepts it and stands at the end, so the backward walk
    // gives 5, then 2.
    SET(BANKS, 99);
    EXPECT_TRUE(END_OF_FILE(BANKS));
    EXPECT_EQ(read_all(false), (std::vector<int32_t>{5, 2}));
    EXPECT_TRUE(BEGINNING_OF_FILE(BANKS));
    // A deleted slot is a valid place to start. Slots 3 and 4 are both deleted, so the walk
    // forward yields only 5.
    SET(BANKS, 3);
    EXPECT_EQ(read_all(true), (std::vector<int32_t>{5}));
}

TEST_F(Ops, ShouldAnswerAnEmptyFileAtOnce) {
    CREATE(BANKS);
    SET(BANKS);
    EXPECT_TRUE(END_OF_FILE(BANKS));
    EXPECT_TRUE(BEGINNING_OF_FILE(BANKS));
    NEXT(BANKS);
    EXPECT_EQ(err_code(), ERR_RECORD_NOT_AVAILABLE);
    GET(BANKS, 1);
    EXPECT_EQ(err_code(), ERR_RECORD_NOT_FOUND);
    EXPECT_EQ(RECORDS(BAN_NAME_KEY), 0);
    NEXT(CONTROL);  // never opened
    EXPECT_EQ(err_code(), ERR_RECORD_NOT_AVAILABLE);
    EXPECT_TRUE(END_OF_FILE(CONTROL));
}

TEST_F(Ops, ShouldReportTheCodesOfDirectReadsAndChanges) {
    add_banks(3);
    GET(BANKS, 2);
    DELETE(BANKS);
    struct Case {
        int32_t n;
        // With three slots and number 2 deleted, 0 and -1 lie below the range, 4 lies one past it
        // and 2 is a deleted slot. Record 3 is the one read that must work.
        int code;
    } cases[] = {{0, 35}, {-1, 35}, {2, 35}, {4, 35}, {3, 0}};
    for (const Case& c : cases) {
        GET(BANKS, c.n);
        EXPECT_EQ(err_code(), c.code) << "GET " << c.n;
        if (c.code) {
            EXPECT_EQ(POINTER(BANKS), 0);
            // A failed GET leaves no current record, though record 3 had been added and 1 and 3
            // are live. PUT and DELETE must therefore refuse instead of changing the record that
            // was current before.
            PUT(BANKS);
            EXPECT_EQ(err_code(), ERR_RECORD_NOT_AVAILABLE) << "PUT after GET " << c.n;
            DELETE(BANKS);
            EXPECT_EQ(err_code(), ERR_RECORD_NOT_AVAILABLE);
        }
    }
    // The first CLOSE is valid and the second finds the file closed. After the fresh OPEN no
    // record has been read, so RELEASE has nothing to let go.
    CLOSE(BANKS);
    CLOSE(BANKS);
    EXPECT_EQ(err_code(), ERR_FILE_NOT_OPEN);
    OPEN(BANKS);
    EXPECT_EQ(err_code(), 0);
    OPEN(BANKS);
    EXPECT_EQ(err_code(), ERR_FILE_ALREADY_OPEN);
    RELEASE(BANKS);
    EXPECT_EQ(err_code(), ERR_RECORD_NOT_AVAILABLE);
}

TEST_F(Ops, ShouldRefuseADuplicateWithoutWritingAnything) {
    CREATE(REGISTER);
    fill_reg(100, "A", 7);
    ADD(REGISTER);
    Bytes before = read_bytes(path("REGISTER.DAT"));
    Bytes k1 = read_bytes(path("REGISTER.K01"));
    Bytes k2 = read_bytes(path("REGISTER.K02"));
    // Date and payee are new and only the id 7 repeats, so the refusal can come only from the
    // unique id key. It has to come before the first write, or the data file or a key would differ
    // from its copy.
    fill_reg(200, "B", 7);
    ADD(REGISTER);
    EXPECT_EQ(err_code(), ERR_DUPLICATE_KEY);
    EXPECT_EQ(read_bytes(path("REGISTER.DAT")), before);
    EXPECT_EQ(read_bytes(path("REGISTER.K01")), k1);
    EXPECT_EQ(read_bytes(path("REGISTER.K02")), k2);
    // Case folding makes these the same account name.
    CREATE(ACCOUNTS);
    fs_set(ACC.NAME, "Rent");
    ACC.ACCT = Dec{201, 0};
    ADD(ACCOUNTS);
    fs_set(ACC.NAME, "RENT");
    // The account numbers differ, 201 and 202, which leaves the name as the only value that can
    // collide.
    ACC.ACCT = Dec{202, 0};
    ADD(ACCOUNTS);
    EXPECT_EQ(err_code(), ERR_DUPLICATE_KEY);
    // PUT onto an existing unique value.
    fill_reg(300, "C", 8);
    ADD(REGISTER);
    // The ADD made the record with id 8 current, so the PUT tries to turn that 8 into the 7 that
    // record 1 already holds.
    REG.ID_NO = Dec{7, 0};
    PUT(REGISTER);
    EXPECT_EQ(err_code(), ERR_DUPLICATE_KEY);
}

TEST_F(Ops, ShouldMoveOnlyTheKeysWhoseValueChanged) {
    CREATE(REGISTER);
    fill_reg(100, "A", 7);
    ADD(REGISTER);
    fill_reg(100, "B", 8);
    ADD(REGISTER);
    Bytes k1 = read_bytes(path("REGISTER.K01"));
    Bytes k3 = read_bytes(path("REGISTER.K03"));
    Bytes k2 = read_bytes(path("REGISTER.K02"));
    // PUT needs a current record, and the last one added was record 2. This GET makes record 1
    // current and loads its fields, so that only the reference differs when it is written back.
    GET(REGISTER, 1);
    fs_set(REG.REFERENCE, "memo only");
    PUT(REGISTER);
    ASSERT_EQ(err_code(), 0);
    EXPECT_EQ(read_bytes(path("REGISTER.K01")), k1);
    EXPECT_EQ(read_bytes(path("REGISTER.K02")), k2);
    EXPECT_EQ(read_bytes(path("REGISTER.K03")), k3);
    Bytes dat = read_bytes(path("REGISTER.DAT"));
    EXPECT_EQ(dat[463], 0x05) << "status: added and changed";
    // Record 1 is still current after the PUT, so no new GET is needed. Its payee goes from A to
    // Z, which must move its entry in K02 and leave the id key in K01 untouched.
    fs_set(REG.PAYEE, "Z");
    PUT(REGISTER);
    EXPECT_EQ(read_bytes(path("REGISTER.K01")), k1);
    EXPECT_NE(read_bytes(path("REGISTER.K02")), k2);
    // Loads just the payee as the search value and clears the rest. Finding record 1 shows that
    // the moved entry can be reached under its new value.
    fill_reg(0, "Z", 0);
    GET(REGISTER, REG_PAYEE_KEY);
    EXPECT_EQ(POINTER(REGISTER), 1);
}

TEST_F(Ops, ShouldReadInKeyOrderBothWaysAndByPosition) {
    CREATE(REGISTER);
    // The ids are added out of order so that key order and record order differ: id 10 is record 2
    // and id 20 is record 4.
    int ids[] = {50, 10, 40, 20, 30};
    for (int id : ids) {
        fill_reg(100, "P", id);
        ADD(REGISTER);
    }
    SET(REG_ID_NO_KEY);
    std::vector<int64_t> got;
    for (NEXT(REGISTER); err_code() == 0; NEXT(REGISTER)) got.push_back(REG.ID_NO.units);
    EXPECT_EQ(got, (std::vector<int64_t>{10, 20, 30, 40, 50}));
    EXPECT_TRUE(END_OF_FILE(REGISTER));

    // No record has id 25, so SET stands between 20 and 30. NEXT takes the first entry above, 30,
    // and PREVIOUS steps back from there to 20. The next PREVIOUS reads 10 and the one after it
    // fails.
    fill_reg(0, "", 25);
    SET(REG_ID_NO_KEY, REG_ID_NO_KEY);
    NEXT(REGISTER);
    EXPECT_EQ(REG.ID_NO.units, 30);
    PREVIOUS(REGISTER);
    EXPECT_EQ(REG.ID_NO.units, 20);
    PREVIOUS(REGISTER);
    PREVIOUS(REGISTER);
    EXPECT_EQ(err_code(), ERR_RECORD_NOT_AVAILABLE);
    EXPECT_TRUE(BEGINNING_OF_FILE(REGISTER));

    // A value above every entry puts the file at its end, from where PREVIOUS still reaches the
    // last entry, 50.
    fill_reg(0, "", 99);
    SET(REG_ID_NO_KEY, REG_ID_NO_KEY);
    EXPECT_TRUE(END_OF_FILE(REGISTER));
    PREVIOUS(REGISTER);
    EXPECT_EQ(REG.ID_NO.units, 50);

    // Positions in a key count from 1 and are not record numbers: position 2 is id 20, although
    // that is record 4. Position 6 is one past the five entries.
    GET(REG_ID_NO_KEY, 2);
    EXPECT_EQ(REG.ID_NO.units, 20);
    EXPECT_EQ(POINTER(REG_ID_NO_KEY), 2);
    GET(REG_ID_NO_KEY, 6);
    EXPECT_EQ(err_code(), ERR_RECORD_NOT_FOUND);
    // SET by position stands before that entry, so NEXT returns the fourth one, 40, and not the
    // fifth.
    SET(REG_ID_NO_KEY, 4);
    NEXT(REGISTER);
    EXPECT_EQ(REG.ID_NO.units, 40);

    SET(REG_ID_NO_KEY);
    // From the start, SKIP passes 10, 20 and 30 and NEXT reads 40. Only 50 is left then, so a SKIP
    // of 10 ends at the end of the file.
    SKIP(REGISTER, 3);
    NEXT(REGISTER);
    EXPECT_EQ(REG.ID_NO.units, 40);
    SKIP(REGISTER, 10);
    EXPECT_TRUE(END_OF_FILE(REGISTER));
}

TEST_F(Ops, ShouldContinueAfterADeletedRecordInBothOrders) {
    CREATE(REGISTER);
    for (int id = 1; id <= 200; id++) {
        fill_reg(id, "P", id);
        ADD(REGISTER);
    }
    SET(REG_DATE_KEY);
    int n = 0;
    // Each DELETE takes out the key entry the walk stands on. If the position were not kept right,
    // the walk would miss or repeat a neighbour and n would not come to 200.
    while (!END_OF_FILE(REGISTER)) {
        NEXT(REGISTER);
        ASSERT_EQ(err_code(), 0);
        n++;
        if (REG.ID_NO.units % 3 == 0) DELETE(REGISTER);  // the walk goes on
    }
    EXPECT_EQ(n, 200);
    // The multiples of 3 up to 200 number 66, which leaves 134 records.
    EXPECT_EQ(RECORDS(REGISTER), 134);
    SET(REGISTER);
    NEXT(REGISTER);
    DELETE(REGISTER);
    NEXT(REGISTER);
    EXPECT_EQ(POINTER(REGISTER), 2);
}

TEST_F(Ops, ShouldKeepTheHeldBitOnDiskUntilReleased) {
    add_banks(2);
    // HOLD applies to the next read. Byte 137 is the status of record 1: 0x01 means added and 0x40
    // held, together 0x41.
    HOLD(BANKS);
    GET(BANKS, 1);
    ASSERT_EQ(err_code(), 0);
    EXPECT_EQ(read_bytes(path("BANKS.DAT"))[137], 0x41);
    GET(BANKS, 2);  // releases record 1
    EXPECT_EQ(read_bytes(path("BANKS.DAT"))[137], 0x01);
    HOLD(BANKS);
    GET(BANKS, 2);
    RELEASE(BANKS);
    // Records are 25 bytes long, so the status of record 2 lies at 137 + 25 = 162.
    EXPECT_EQ(read_bytes(path("BANKS.DAT"))[137 + 25], 0x01);
    HOLD(BANKS);
    GET(BANKS, 2);
    PUT(BANKS);
    EXPECT_EQ(read_bytes(path("BANKS.DAT"))[137 + 25], 0x05) << "PUT writes without the held bit";

    // A bit left by an earlier run: a hold with a limit gives up with 43,
    // a plain read goes through, PUT and DELETE refuse.
    Bytes b = read_bytes(path("BANKS.DAT"));
    CLOSE(BANKS);
    b[137] = 0x41;
    write_bytes(path("BANKS.DAT"), b);
    OPEN(BANKS);
    // A limit of 0 makes the GET give up at once. The hold is used up by that failed GET, which is
    // why the same GET without a new HOLD then reads the record.
    HOLD(BANKS, 0);
    GET(BANKS, 1);
    EXPECT_EQ(err_code(), ERR_RECORD_HELD);
    GET(BANKS, 1);
    EXPECT_EQ(err_code(), 0);
    PUT(BANKS);
    EXPECT_EQ(err_code(), ERR_RECORD_NOT_AVAILABLE);
    DELETE(BANKS);
    EXPECT_EQ(err_code(), ERR_RECORD_NOT_AVAILABLE);
}

TEST_F(Ops, ShouldCheckTheFileAtOpen) {
    CREATE(BANKS);
    CLOSE(BANKS);
    Bytes good = read_bytes(path("BANKS.DAT"));
    // Each case changes one byte of the header, at off. Where stop is true the OPEN must throw
    // with the code, otherwise it returns and the code is in err_code.
    struct Case {
        const char* what;
        int off;
        int value;
        int code;
        bool stop;
    } cases[] = {
        {"signature", 0, 0x44, 36, true},
        {"record length one more", 19, 26, 47, true},
        {"number of keys", 4, 2, 47, true},
        {"reclaim bit", 2, 0x80, 47, true},
        {"not for this program", 2, 0xB0, 27, false},
        {"first record inside the header", 21, 10, 36, true},
    };
    for (const Case& c : cases) {
        // Starts from the sound bytes every time, so that a code belongs to one change alone.
        Bytes b = good;
        b[(size_t)c.off] = (uint8_t)c.value;
        write_bytes(path("BANKS.DAT"), b);
        if (c.stop) {
            EXPECT_STOP(OPEN(BANKS), c.code);
        } else {
            OPEN(BANKS);
            EXPECT_EQ(err_code(), c.code) << c.what;
        }
        // A refused OPEN must leave no state behind, whether it threw or returned, or the next
        // case would meet a file that counts as open.
        EXPECT_EQ(BANKS.st, nullptr) << c.what;
    }
    // The first record would start at byte 137, so a file cut to 40 bytes does not even hold its
    // whole header.
    write_bytes(path("BANKS.DAT"), Bytes(good.begin(), good.begin() + 40));
    EXPECT_STOP(OPEN(BANKS), 36);
    // The data file has to be sound again before the key file is tried, or its own error would
    // come first. A missing key asks for a rebuild, while one of only 20 bytes is reported as
    // invalid.
    write_bytes(path("BANKS.DAT"), good);
    std::filesystem::remove(path("BANKS.K01"));
    OPEN(BANKS);
    EXPECT_EQ(err_code(), ERR_KEY_MUST_BE_REBUILT);
    EXPECT_EQ(BANKS.st, nullptr);
    write_bytes(path("BANKS.K01"), Bytes(20, 0));
    OPEN(BANKS);
    EXPECT_EQ(err_code(), ERR_INVALID_KEY_FILE);
    std::filesystem::remove(path("BANKS.DAT"));
    OPEN(BANKS);
    EXPECT_EQ(err_code(), ERR_FILE_NOT_FOUND);
}

TEST_F(Ops, ShouldRefuseReservedExtensionsAndALogFile) {
    // Borrows the fields and codec of BANKS, so only the name is at fault: .K01 is an extension
    // that key files use. The declaration is static because the DataFile keeps a pointer to it.
    static const FileDecl bad = {"NOTES.K01", "NOT", 0x00A0, 20, BANKS.decl->fields, 1, nullptr, 0, BANKS.decl->codec};
    BanRecord rec{};
    DataFile f = {&bad, &rec, nullptr};
    OPEN(f);
    EXPECT_EQ(err_code(), ERR_INVALID_EXTENSION);
    CREATE(f);
    EXPECT_EQ(err_code(), ERR_INVALID_EXTENSION);
    static const FileDecl no_create = {"NOTES", "NOT", 0x0020,           20, BANKS.decl->fields, 1,
                                       nullptr, 0,     BANKS.decl->codec};
    f.decl = &no_create;
    CREATE(f);
    EXPECT_EQ(err_code(), ERR_NO_CREATE_ATTRIBUTE);
    // The log is an empty file, so its presence alone must make CREATE refuse.
    write_bytes(path("BANKS.LOG"), {});
    CREATE(BANKS);
    EXPECT_EQ(err_code(), ERR_LOGOUT_ACTIVE);
}

// ---- Fault injection through the platform file table ----

PlatFiles g_faulty;
// Counts the writes let through before one fails. With 2, the first two pass and the third returns
// g_fail_code. The count then goes below zero, so the writes that undo the change succeed.
int g_fail_after = 0;
int g_fail_code = 39;

int failing_pwrite(int fd, const void* buf, size_t n, uint64_t off) {
    if (g_fail_after-- == 0) return g_fail_code;  // that one write only
    return PLAT_POSIX_FILES.pwrite(fd, buf, n, off);
}
// Reports success but three bytes fewer than were read, for requests of more than 85 bytes. The
// caller can notice this only by comparing got with the length it asked for.
int short_pread(int fd, void* buf, size_t n, uint64_t off, size_t* got) {
    int e = PLAT_POSIX_FILES.pread(fd, buf, n, off, got);
    if (!e && n > 85 && *got > 3) *got -= 3;
    return e;
}

// A write that fails undoes the whole change and says in the stop which
// file it was to and why; the books stay as they were and the program goes
// on. (Disk full at every write of several changes: crash_test.)
TEST_F(Ops, ShouldUndoAChangeWhoseWriteFailsAndNameTheFileAndTheReason) {
    add_banks(1);
    CLOSE(BANKS);
    // The copies are taken with the file closed, and the comparisons in the loop also follow a
    // CLOSE, so both sides show the files in the same state.
    const std::vector<uint8_t> dat = read_bytes(path("BANKS.DAT")), key = read_bytes(path("BANKS.K01"));
    OPEN(BANKS);
    g_faulty = PLAT_POSIX_FILES;
    g_faulty.pwrite = failing_pwrite;
    g_fail_code = 5;  // access denied
    std::set<std::string> named;
    // Round k fails write k + 1 of the same ADD, so the failure moves through the change one write
    // at a time. The loop ends at the first round where the ADD finishes, and 20 is only an upper
    // bound.
    for (int k = 0; k < 20; k++) {
        SCOPED_TRACE("write " + std::to_string(k) + " fails");
        g_fail_after = k;
        plat_set_files(&g_faulty);
        fs_set(BAN.NAME, "HALF");
        std::string stop;
        try {
            ADD(BANKS);
        } catch (const FatalStop& s) {
            ASSERT_EQ(s.code, PROGRAM_STOP) << s.text;
            stop = s.text;
        }
        // The real table must be back before CLOSE and OPEN, or a count not yet used up would fail
        // one of their writes instead.
        plat_set_files(nullptr);
        if (stop.empty()) {
            EXPECT_GT(k, 2) << "a change writes its journal, record and key";
            break;
        }
        // The stop text is the file name, a colon and the reason. The names gather over all rounds
        // and must come to exactly the journal, the data file and the key.
        named.insert(stop.substr(0, stop.find(':')));
        EXPECT_EQ(stop.substr(stop.find(':')), ": ACCESS DENIED, CHANGE UNDONE");
        CLOSE(BANKS);
        EXPECT_EQ(read_bytes(path("BANKS.DAT")), dat);
        EXPECT_EQ(read_bytes(path("BANKS.K01")), key);
        OPEN(BANKS);
        EXPECT_EQ(RECORDS(BANKS), 1);
    }
    EXPECT_EQ(named, (std::set<std::string>{"CASHWRIGHT.JNL", "BANKS.DAT", "BANKS.K01"}));
    EXPECT_EQ(RECORDS(BANKS), 2) << "with the writes going through, the same ADD works";
}

TEST_F(Ops, ShouldStopWith36OnASlotThatCannotBeReadInFull) {
    CREATE(REGISTER);
    fill_reg(1, "A", 1);
    ADD(REGISTER);
    g_faulty = PLAT_POSIX_FILES;
    g_faulty.pread = short_pread;
    plat_set_files(&g_faulty);
    EXPECT_STOP(GET(REGISTER, 1), ERR_INVALID_DATA_FILE);
    plat_set_files(nullptr);
}

TEST_F(Ops, ShouldSizeBufferAndCacheByTheRules) {
    add_banks(100);
    // Room for 1000 records of 25 bytes. Half of that would hold 500, so the 100 records in the
    // file set the size. A value such as 20 counts records, and 2500 bytes divided by 25 gives 100
    // again.
    df_set_memory_budget(1000 * 25);
    BUFFER(BANKS, 0.5);
    EXPECT_EQ(df_state(BANKS).ra_size, 100);
    BUFFER(BANKS, 20);
    EXPECT_EQ(df_state(BANKS).ra_size, 20);
    BUFFER(BANKS, 2500);  // bytes
    EXPECT_EQ(df_state(BANKS).ra_size, 100);
    BUFFER(BANKS, 0);
    EXPECT_EQ(df_state(BANKS).ra_size, 0);
    // Reading through a buffer and a cache sees the same records, also
    // after changes.
    BUFFER(BANKS, 7);
    CACHE(BANKS, 30);
    GET(BANKS, 10);
    fs_set(BAN.NAME, "CHANGED");
    PUT(BANKS);
    GET(BANKS, 50);
    DELETE(BANKS);
    SET(BANKS);
    std::vector<std::string> names;
    for (NEXT(BANKS); err_code() == 0; NEXT(BANKS)) names.push_back(fs_get(BAN.NAME));
    // Record 10 is at index 9. With record 50 gone, everything after it moves up one, so index 49
    // holds "BANK 51".
    ASSERT_EQ(names.size(), 99u);
    EXPECT_EQ(names[9], "CHANGED");
    EXPECT_EQ(names[49], "BANK 51");
    FLUSH(BANKS);
    GET(BANKS, 10);
    EXPECT_EQ(fs_get(BAN.NAME), "CHANGED");
}

}  // namespace
