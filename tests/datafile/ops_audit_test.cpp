// The file operations at their edges: the order of OPEN's checks, the
// sequencing rules, holding, stops for wrong arguments and failed opens,
// and the text files' guards against overwriting what is in use.
#include <chrono>
#include <thread>

#include "df_fixture.h"
#include "stop.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Offsets are counted from 0. A slot here is 25 bytes, the status byte first and the record's data
// last, so the tests can poke or read one status byte in the raw file.
constexpr size_t BAN_FIRST = 137;  // slot 1 of BANKS.DAT
constexpr size_t BAN_SLOT = 25;

// Record numbers start at 1: record 1 is at 137 and record 2 at 137 + 25 = 162. Passing 0 would
// point in front of the slots.
size_t ban_status_at(int recno) { return BAN_FIRST + (size_t)(recno - 1) * BAN_SLOT; }

class OpsAudit : public DataDir {
protected:
    // Leaves BANKS created and open, with names[0] as record 1, names[1] as record 2 and so on;
    // the tests below count on these numbers. An ASSERT that fails in here ends only this helper,
    // and the calling test still runs on.
    void add_banks(const std::vector<std::string>& names) {
        CREATE(BANKS);
        ASSERT_EQ(err_code(), 0);
        for (const std::string& n : names) {
            fs_set(BAN.NAME, n);
            ADD(BANKS);
            ASSERT_EQ(err_code(), 0) << "ADD " << n;
        }
    }
};

// ---- OPEN: each check, and which one wins when several apply ----

PlatFiles g_files;
// Refuses only the read-write mode, so an engine that then tries another mode reaches the real
// file. That is how the tests get a file opened read-only without touching its permissions.
int rdwr_refused(const char* path, PlatOpenMode mode, int* fd) {
    if (mode == PLAT_OPEN_RDWR) return ERR_ACCESS_DENIED;
    return PLAT_POSIX_FILES.open(path, mode, fd);
}

// Cases with two faults show which check comes first, because the code expected is that of the
// earlier one. Together they fix the order: signature (36), not for this program (27), declaration
// (47), missing key (46), read-only (67).
TEST_F(OpsAudit, ShouldApplyOpensChecksInTheirOrder) {
    CREATE(BANKS);
    fs_set(BAN.NAME, "ONE");
    ADD(BANKS);
    CLOSE(BANKS);
    // Both images are taken after CLOSE, and each case starts again from them, so the damage of
    // one case cannot reach the next.
    const Bytes good = read_bytes(path("BANKS.DAT"));
    const Bytes key = read_bytes(path("BANKS.K01"));
    struct Case {
        const char* what;
        // Offset in the file and new value. Offset 0 is in the signature, 2 in the attributes, and
        // 19 is the low byte of the record length, where 26 disagrees with the declared slot of
        // 25.
        std::vector<std::pair<size_t, uint8_t>> pokes;  // header bytes to change
        bool key_missing;
        bool read_only;
        int code;
        // True where the failure is a fatal stop, which arrives as a thrown FatalStop; false where
        // OPEN returns and leaves the code in err_code().
        bool stop;
        // Read-only is the one case that reports an error and still leaves a usable open file.
        bool stays_open;
    } cases[] = {
        {"signature wins over not-for-this-program", {{0, 0x44}, {2, 0xB0}}, false, false, 36, true, false},
        {"not-for-this-program wins over a declaration mismatch",
         {{2, 0xB0}, {19, 26}},
         false,
         false,
         27,
         false,
         false},
        {"not-for-this-program wins over a missing key", {{2, 0xB0}}, true, false, 27, false, false},
        {"a declaration mismatch wins over a missing key", {{19, 26}}, true, false, 47, true, false},
        {"a missing key wins over read-only", {}, true, true, 46, false, false},
        {"read-only alone leaves the file open", {}, false, true, 67, false, true},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        for (auto [off, v] : c.pokes) b[off] = v;
        write_bytes(path("BANKS.DAT"), b);
        // The key file is written back when it is not meant to be missing, since an earlier case
        // may have removed it.
        if (c.key_missing)
            std::filesystem::remove(path("BANKS.K01"));
        else
            write_bytes(path("BANKS.K01"), key);
        g_files = PLAT_POSIX_FILES;
        g_files.open = rdwr_refused;
        if (c.read_only) plat_set_files(&g_files);
        if (c.stop) {
            EXPECT_STOP(OPEN(BANKS), c.code);
        } else {
            OPEN(BANKS);
            EXPECT_EQ(err_code(), c.code) << c.what;
        }
        // The real table comes back before the checks, so the close below and the next case do not
        // run through the refusing open.
        plat_set_files(nullptr);
        EXPECT_EQ(BANKS.st != nullptr, c.stays_open) << c.what;
        // A refused open must take its entries out of the table again, including that of a data
        // file opened before its key was found missing.
        size_t want_entries = c.stays_open ? 2 : 0;  // data file and its key
        EXPECT_EQ(G_OPEN_FILES.size(), want_entries) << c.what;
        if (BANKS.st) df_close_all(BANKS);
    }
}

// Three open attempts where the state of the program, not of the disk, decides the answer: a name
// that cannot be used, a file already open, and a path held by a text file.
TEST_F(OpsAudit, ShouldCheckTheNameAndTheOpenStateBeforeTheDisk) {
    // A name part too long for the file system: 45 although no such file exists.
    static const std::string long_name(300, 'N');
    // Borrows the fields and codec of BANKS so that only the name is at fault. The string is
    // static because the declaration keeps just its character pointer.
    static const FileDecl too_long = {long_name.c_str(), "NOT", 0x00A0,           20, BANKS.decl->fields, 1,
                                      nullptr,           0,     BANKS.decl->codec};
    BanRecord rec{};
    DataFile f = {&too_long, &rec, nullptr};
    OPEN(f);
    EXPECT_EQ(err_code(), ERR_INVALID_FILENAME);
    CREATE(f);
    EXPECT_EQ(err_code(), ERR_INVALID_FILENAME);
    EXPECT_EQ(f.st, nullptr);

    // Already open wins even when the files have gone from the disk since.
    CREATE(BANKS);
    // Removing the names of open files is allowed on POSIX systems; the descriptors stay valid, so
    // the CLOSE further down still has something to close.
    std::filesystem::remove(path("BANKS.DAT"));
    std::filesystem::remove(path("BANKS.K01"));
    OPEN(BANKS);
    EXPECT_EQ(err_code(), ERR_FILE_ALREADY_OPEN);
    EXPECT_NE(BANKS.st, nullptr);
    CLOSE(BANKS);
    // The same call after CLOSE has no open state to find, so now the disk decides and the answer
    // changes to file not found.
    OPEN(BANKS);
    EXPECT_EQ(err_code(), ERR_FILE_NOT_FOUND);

    // A path that something else has open is refused and left alone.
    CREATE(BANKS);
    CLOSE(BANKS);
    TextFile t;
    t.name = path("BANKS.DAT");
    OPEN(t);
    ASSERT_EQ(err_code(), 0);
    OPEN(BANKS);
    EXPECT_EQ(err_code(), ERR_FILE_ALREADY_OPEN);
    EXPECT_EQ(BANKS.st, nullptr);
    // The one entry left is that of the text file; the refused OPEN added none and took none away.
    EXPECT_EQ(G_OPEN_FILES.size(), 1u);
    CLOSE(t);
}

TEST_F(OpsAudit, ShouldReadAFileOpenedReadOnlyAndStopOnAWrite) {
    add_banks({"A", "B"});
    CLOSE(BANKS);
    g_files = PLAT_POSIX_FILES;
    g_files.open = rdwr_refused;
    plat_set_files(&g_files);
    OPEN(BANKS);
    EXPECT_EQ(err_code(), ERR_READ_ONLY);
    ASSERT_NE(BANKS.st, nullptr);
    // The refusal matters only while opening. From here on the entry's read_only mark carries the
    // state, which is what the next line asserts.
    plat_set_files(nullptr);
    ASSERT_TRUE(G_OPEN_FILES[0].read_only);
    SET(BAN_NAME_KEY);
    NEXT(BANKS);
    EXPECT_EQ(fs_get(BAN.NAME), "A");
    EXPECT_EQ(err_code(), 0);
    fs_set(BAN.NAME, "C");
    // The write is refused with a word of why; the file stays as it was
    // and the program goes on.
    static std::string stop_message;
    // Replaces the throwing hook of the fixture, so that ADD returns to the test and its error
    // code can be read. The hook is a plain function pointer, so the lambda can capture nothing
    // and the message has to be static.
    rt_set_stop_display([](const char* m) { stop_message = m; });
    const std::vector<uint8_t> before = read_bytes(path("BANKS.DAT"));
    ADD(BANKS);
    rt_set_stop_display(nullptr);
    EXPECT_EQ(err_code(), ERR_PROGRAM);
    EXPECT_EQ(stop_message, "BANKS.DAT: FILE OPENED READ-ONLY, NOT CHANGED");
    EXPECT_EQ(read_bytes(path("BANKS.DAT")), before);
    // The refused ADD must not count in memory either: A and B remain, and no third record.
    EXPECT_EQ(RECORDS(BANKS), 2);
}

// ---- Arguments of the wrong kind and automatic opens that fail ----

TEST_F(OpsAudit, ShouldStopWith47OnAnArgumentOfTheWrongKind) {
    CREATE(BANKS);
    CREATE(REGISTER);
    // BANKS has a single key, numbered 1, so 2 lies just past the valid range and 0 just before
    // it.
    const Key no_key = {&BANKS, 2};
    const Key zero_key = {&BANKS, 0};
    // Both keys are real but belong to REGISTER under different numbers; a SET by value needs the
    // same key twice. The next line pairs a file with a key of another file.
    EXPECT_STOP(SET(REG_ID_NO_KEY, REG_PAYEE_KEY), ERR_INVALID_RECORD_DECL);
    EXPECT_STOP(GET(BANKS, REG_ID_NO_KEY), ERR_INVALID_RECORD_DECL);
    EXPECT_STOP(SET(no_key), ERR_INVALID_RECORD_DECL);
    EXPECT_STOP(GET(zero_key, 1), ERR_INVALID_RECORD_DECL);
    EXPECT_STOP(SET(no_key, 1), ERR_INVALID_RECORD_DECL);
    // Without a declaration there is no name to open, so this must stop before the disk is asked.
    DataFile undeclared = {nullptr, nullptr, nullptr};
    EXPECT_STOP(OPEN(undeclared), ERR_INVALID_RECORD_DECL);
    EXPECT_STOP(SET(undeclared), ERR_INVALID_RECORD_DECL);
    EXPECT_EQ(RECORDS(no_key), 0) << "anything but a key counts nothing";
}

// No BANKS file is created at first, so the open that each operation does on its own fails with
// file not found. The stop has to carry the text of the operation the program called.
TEST_F(OpsAudit, ShouldStopWithTheOperationsTextWhenAnAutomaticOpenFails) {
    struct Case {
        const char* text;
        void (*op)();
    } cases[] = {
        {"ERROR IN SET", [] { SET(BANKS); }},           {"ERROR IN SET", [] { SET(BAN_NAME_KEY); }},
        {"ERROR FROM GET", [] { GET(BANKS, 1); }},      {"ERROR FROM GET", [] { GET(BAN_NAME_KEY, 1); }},
        {"ERROR IN ADD", [] { ADD(BANKS); }},           {"ERROR IN HOLD", [] { HOLD(BANKS); }},
        {"ERROR IN BUFFER", [] { BUFFER(BANKS, 10); }}, {"ERROR IN CACHE", [] { CACHE(BANKS, 10); }},
    };
    for (const Case& c : cases) {
        // Written out instead of using EXPECT_STOP because the text is compared as well as the
        // code.
        try {
            c.op();
            ADD_FAILURE() << c.text << ": no stop on a missing file";
        } catch (const FatalStop& s) {
            EXPECT_EQ(s.text, c.text);
            EXPECT_EQ(s.code, ERR_FILE_NOT_FOUND) << c.text;
        }
        EXPECT_EQ(BANKS.st, nullptr) << c.text;
    }
    // The queries of a closed file answer without opening it.
    EXPECT_TRUE(END_OF_FILE(BANKS));
    EXPECT_TRUE(BEGINNING_OF_FILE(BANKS));
    EXPECT_EQ(POINTER(BANKS), 0);
    EXPECT_EQ(POINTER(BAN_NAME_KEY), 0);
    // SKIP on a closed file does nothing and reports no error, while PUT, DELETE and RELEASE need
    // a current record and report that there is none.
    SKIP(BANKS, 3);
    EXPECT_EQ(err_code(), 0);
    PUT(BANKS);
    EXPECT_EQ(err_code(), ERR_RECORD_NOT_AVAILABLE);
    DELETE(BANKS);
    EXPECT_EQ(err_code(), ERR_RECORD_NOT_AVAILABLE);
    RELEASE(BANKS);
    EXPECT_EQ(err_code(), ERR_RECORD_NOT_AVAILABLE);
    // Counting a key's entries opens its file.
    CREATE(BANKS);
    fs_set(BAN.NAME, "ONE");
    ADD(BANKS);
    CLOSE(BANKS);
    EXPECT_EQ(RECORDS(BAN_NAME_KEY), 1);
    EXPECT_NE(BANKS.st, nullptr);
}

// ---- Sequencing ----

// What each read returns after a positioning, in record order and in key
// order with equal values: the position is a gap, NEXT reads the entry to
// its right and PREVIOUS the one to its left.
TEST_F(OpsAudit, ShouldReadFromTheGapASetLeavesInEitherDirection) {
    // Records 1..6; the names give equal values in the key.
    add_banks({"B", "A", "B", "C", "B", "A"});
    // Slot 4 stays in the file as a deleted one, so the cases can also position on a record number
    // that is no longer live.
    GET(BANKS, 4);
    DELETE(BANKS);  // live: 1 B, 2 A, 3 B, 5 B, 6 A
    // Name order: A2 A6 B1 B3 B5.
    struct Case {
        const char* what;
        void (*set)();
        bool forward;
        // Record numbers in the order read. For example SET K,4 puts the gap before the fourth
        // entry of A2 A6 B1 B3 B5: forward gives 3, 5 and backward 1, 6, 2.
        std::vector<int32_t> want;
    } cases[] = {
        {"SET F", [] { SET(BANKS); }, true, {1, 2, 3, 5, 6}},
        {"SET F backwards", [] { SET(BANKS); }, false, {}},
        {"SET F,3", [] { SET(BANKS, 3); }, true, {3, 5, 6}},
        {"SET F,3 backwards", [] { SET(BANKS, 3); }, false, {2, 1}},
        {"SET F,4 (deleted)", [] { SET(BANKS, 4); }, true, {5, 6}},
        {"SET F,0", [] { SET(BANKS, 0); }, true, {1, 2, 3, 5, 6}},
        {"SET F,7 backwards", [] { SET(BANKS, 7); }, false, {6, 5, 3, 2, 1}},
        {"SET F,7", [] { SET(BANKS, 7); }, true, {}},
        {"SET K", [] { SET(BAN_NAME_KEY); }, true, {2, 6, 1, 3, 5}},
        {"SET K,K on B",
         [] {
             // Lower case on purpose: the key finds the B entries whatever the case of the value
             // in the buffer.
             fs_set(BAN.NAME, "b");
             SET(BAN_NAME_KEY, BAN_NAME_KEY);
         },
         true,
         {1, 3, 5}},
        {"SET K,K on B backwards",
         [] {
             fs_set(BAN.NAME, "B");
             SET(BAN_NAME_KEY, BAN_NAME_KEY);
         },
         false,
         {6, 2}},
        {"SET K,K beyond",
         [] {
             fs_set(BAN.NAME, "Z");
             SET(BAN_NAME_KEY, BAN_NAME_KEY);
         },
         false,
         {5, 3, 1, 6, 2}},
        {"SET K,4", [] { SET(BAN_NAME_KEY, 4); }, true, {3, 5}},
        {"SET K,4 backwards", [] { SET(BAN_NAME_KEY, 4); }, false, {1, 6, 2}},
    };
    for (const Case& c : cases) {
        c.set();
        std::vector<int32_t> got;
        // Ten is more than the five live records, so a walk that never ended would leave the loop
        // with no error set and fail the check of err_code() below.
        for (int i = 0; i < 10; i++) {
            c.forward ? NEXT(BANKS) : PREVIOUS(BANKS);
            if (err_code()) break;
            got.push_back(POINTER(BANKS));
            bool end = c.forward ? END_OF_FILE(BANKS) : BEGINNING_OF_FILE(BANKS);
            // The end flag must turn true with the last record and not before. For SET F,3 forward
            // it is false after 3 and 5 and true after 6.
            EXPECT_EQ(end, got.size() == c.want.size()) << c.what << " after reading " << got.back();
        }
        EXPECT_EQ(err_code(), ERR_RECORD_NOT_AVAILABLE) << c.what;
        EXPECT_EQ(got, c.want) << c.what;
        EXPECT_EQ(POINTER(BANKS), 0) << c.what << ": a failed read leaves no current record";
    }
}

TEST_F(OpsAudit, ShouldContinueTheSequenceAcrossChanges) {
    add_banks({"A", "C", "E", "G"});
    // ADD does not move the position.
    SET(BAN_NAME_KEY);
    NEXT(BANKS);  // A
    fs_set(BAN.NAME, "B");
    ADD(BANKS);
    // The new record becomes the current one although the sequence still stands after A; the two
    // are kept apart. That is why the next NEXT reads B, which now sorts right after A.
    EXPECT_EQ(POINTER(BANKS), 5);
    NEXT(BANKS);
    EXPECT_EQ(fs_get(BAN.NAME), "B");
    // PUT moves the current record and the position with it.
    NEXT(BANKS);  // C
    // Renaming C to F makes the order A B E F G. The position goes along with the record, so NEXT
    // reads G and E is passed over.
    fs_set(BAN.NAME, "F");
    PUT(BANKS);
    ASSERT_EQ(err_code(), 0);
    NEXT(BANKS);
    EXPECT_EQ(fs_get(BAN.NAME), "G");
    EXPECT_TRUE(END_OF_FILE(BANKS));
    PREVIOUS(BANKS);
    EXPECT_EQ(fs_get(BAN.NAME), "F");
    // Moved to the end: end of file is true for its new place.
    fs_set(BAN.NAME, "Z");
    // The order is now A B E G Z with the position on Z, so there is nothing to the right.
    PUT(BANKS);
    EXPECT_TRUE(END_OF_FILE(BANKS));
    NEXT(BANKS);
    EXPECT_EQ(err_code(), ERR_RECORD_NOT_AVAILABLE);
    // DELETE of the last one read in each direction: the walk goes on.
    SET(BAN_NAME_KEY);
    NEXT(BANKS);
    NEXT(BANKS);  // B
    // Deleting leaves a gap where B was: PREVIOUS finds A on its left. Once A is deleted too, NEXT
    // finds E on the right.
    DELETE(BANKS);
    PREVIOUS(BANKS);
    EXPECT_EQ(fs_get(BAN.NAME), "A");
    DELETE(BANKS);
    NEXT(BANKS);
    EXPECT_EQ(fs_get(BAN.NAME), "E");
    // E, G and Z are left.
    EXPECT_EQ(RECORDS(BAN_NAME_KEY), 3);
}

// SKIP counts live records only and stops at either end without an error. The record it lands on
// counts as read, so NEXT gives the one after it.
TEST_F(OpsAudit, ShouldSkipLiveRecordsAndFlagWhereItLands) {
    add_banks({"A", "B", "C", "D", "E"});
    GET(BANKS, 3);
    DELETE(BANKS);  // live 1 2 4 5
    struct Case {
        const char* what;
        void (*set)();
        int32_t n;
        bool eof, bof;
        // From SET 5, going back 3 passes 4 and 2 and lands on 1, so NEXT reads 2. Skipping 0
        // leaves the gap of SET 4 alone, and NEXT reads 4 itself.
        int32_t next;  // what NEXT reads afterwards, 0 for 33
    } cases[] = {
        {"two from the start", [] { SET(BANKS); }, 2, false, false, 4},
        {"onto the last", [] { SET(BANKS); }, 4, true, false, 0},
        {"past the last", [] { SET(BANKS); }, 9, true, false, 0},
        {"back onto the first", [] { SET(BANKS, 5); }, -3, false, true, 2},
        {"back past the first", [] { SET(BANKS, 5); }, -9, false, true, 2},
        {"nothing", [] { SET(BANKS, 4); }, 0, false, false, 4},
        {"in key order", [] { SET(BAN_NAME_KEY); }, 3, false, false, 5},
    };
    for (const Case& c : cases) {
        c.set();
        SKIP(BANKS, c.n);
        EXPECT_EQ(err_code(), 0) << c.what;
        EXPECT_EQ(END_OF_FILE(BANKS), c.eof) << c.what;
        EXPECT_EQ(BEGINNING_OF_FILE(BANKS), c.bof) << c.what;
        // SKIP moves the position without reading, so no record is current until the NEXT below.
        EXPECT_EQ(POINTER(BANKS), 0) << c.what;
        NEXT(BANKS);
        EXPECT_EQ(POINTER(BANKS), c.next) << c.what;
        EXPECT_EQ(err_code(), c.next ? 0 : ERR_RECORD_NOT_AVAILABLE) << c.what;
    }
}

// The key order is A2 B1 B3 B5 C4. The sequence is left after A2, and none of the direct reads,
// found or not, may move it.
TEST_F(OpsAudit, ShouldGetDirectlyWithoutMovingTheSequence) {
    add_banks({"B", "A", "B", "C", "B"});
    SET(BAN_NAME_KEY);
    NEXT(BANKS);  // A2
    struct Case {
        const char* what;
        const char* name;  // the value in the buffer
        void (*get)();
        int code;
        // GET K,n counts entries of the key, not slots: entry 5 is C, which is record 4. A failed
        // GET leaves 0, no current record.
        int32_t recno;
    } cases[] = {
        {"GET F,K: lowest record of equal values", "b", [] { GET(BANKS, BAN_NAME_KEY); }, 0, 1},
        {"GET F,K: no such value", "BB", [] { GET(BANKS, BAN_NAME_KEY); }, 35, 0},
        {"GET F,K: blank value", "", [] { GET(BANKS, BAN_NAME_KEY); }, 35, 0},
        {"GET K,n", "x", [] { GET(BAN_NAME_KEY, 5); }, 0, 4},
        {"GET K,n past the end", "x", [] { GET(BAN_NAME_KEY, 6); }, 35, 0},
        {"GET K,0", "x", [] { GET(BAN_NAME_KEY, 0); }, 35, 0},
        {"GET F,n past the slots", "x", [] { GET(BANKS, 6); }, 35, 0},
    };
    for (const Case& c : cases) {
        // The value is the search value for GET by key. For the other forms it is a marker that
        // shows whether a failed read touched the buffer.
        fs_set(BAN.NAME, c.name);
        c.get();
        EXPECT_EQ(err_code(), c.code) << c.what;
        EXPECT_EQ(POINTER(BANKS), c.recno) << c.what;
        if (c.code) {
            EXPECT_EQ(fs_get(BAN.NAME), c.name) << c.what << ": the buffer is unchanged";
        }
    }
    NEXT(BANKS);
    EXPECT_EQ(POINTER(BANKS), 1) << "the sequence goes on after A2";
    GET(BANKS, 1);
    DELETE(BANKS);
    fs_set(BAN.NAME, "B");
    GET(BANKS, BAN_NAME_KEY);
    // With record 1 deleted, the lowest record number among the remaining B entries is 3.
    EXPECT_EQ(POINTER(BANKS), 3);
}

// ---- Holding ----

TEST_F(OpsAudit, ShouldWaitWithoutLimitForARecordLeftHeld) {
    add_banks({"A", "B"});
    CLOSE(BANKS);
    Bytes b = read_bytes(path("BANKS.DAT"));
    // Setting the bit in the closed file leaves a hold that this program did not take, as if its
    // owner had gone without releasing it.
    b[ban_status_at(2)] |= DF_STATUS_HELD;
    write_bytes(path("BANKS.DAT"), b);
    OPEN(BANKS);
    struct Case {
        const char* what;
        void (*read)();
    } cases[] = {
        {"GET F,n", [] { GET(BANKS, 2); }},
        {"GET K,n", [] { GET(BAN_NAME_KEY, 2); }},
        {"NEXT",
         [] {
             SET(BANKS, 2);
             NEXT(BANKS);
         }},
        {"PREVIOUS",
         [] {
             SET(BAN_NAME_KEY, 3);
             PREVIOUS(BANKS);
         }},
    };
    for (const Case& c : cases) {
        // The request covers the next read only, so it is made again for each case; -1 asks for a
        // wait without limit.
        HOLD(BANKS, -1);
        // The wait hook stands for Ctrl-Break and Esc: it is reached only
        // when the engine waits.
        EXPECT_STOP(c.read(), WAIT_STOP);
        EXPECT_EQ(POINTER(BANKS), 0) << c.what;
        c.read();  // without a hold request the read goes through
        EXPECT_EQ(err_code(), 0) << c.what;
        EXPECT_EQ(POINTER(BANKS), 2) << c.what;
    }
    // Our own reads do not wait for records this program holds.
    HOLD(BANKS);
    // The second HOLD and GET meet a held bit on record 1 that this program set itself. Treating
    // it as foreign would make the program wait for itself.
    GET(BANKS, 1);
    HOLD(BANKS);
    GET(BANKS, 1);
    EXPECT_EQ(err_code(), 0);
}

TEST_F(OpsAudit, ShouldReleaseAHeldRecordWhenAnotherIsAdded) {
    add_banks({"A"});
    HOLD(BANKS);
    GET(BANKS, 1);
    ASSERT_EQ(read_bytes(path("BANKS.DAT"))[ban_status_at(1)] & DF_STATUS_HELD, DF_STATUS_HELD);
    fs_set(BAN.NAME, "B");
    // Adding makes another record current, so the hold on record 1 has to be cleared on disk at
    // this point.
    ADD(BANKS);
    EXPECT_EQ(read_bytes(path("BANKS.DAT"))[ban_status_at(1)] & DF_STATUS_HELD, 0)
        << "a hold this program no longer tracks would lock the record against itself";
    GET(BANKS, 1);
    fs_set(BAN.NAME, "A2");
    PUT(BANKS);
    EXPECT_EQ(err_code(), 0);
}

TEST_F(OpsAudit, ShouldReleaseAHeldRecordWhenTheFileIsClosed) {
    add_banks({"A"});
    HOLD(BANKS);
    GET(BANKS, 1);
    CLOSE(BANKS);
    // Compared with the whole byte, so no other status bit may remain either.
    EXPECT_EQ(read_bytes(path("BANKS.DAT"))[ban_status_at(1)], DF_STATUS_ADDED);
    OPEN(BANKS);
    HOLD(BANKS, -1);
    GET(BANKS, 1);  // would wait for ever on a bit left behind
    EXPECT_EQ(err_code(), 0);
}

TEST_F(OpsAudit, ShouldKeepHoldStateAcrossPositioningAndRefuseAfterDelete) {
    add_banks({"A", "B", "C"});
    HOLD(BANKS);
    GET(BANKS, 2);
    SET(BANKS);  // no current record, but the hold is still ours
    EXPECT_EQ(read_bytes(path("BANKS.DAT"))[ban_status_at(2)], DF_STATUS_ADDED | DF_STATUS_HELD);
    NEXT(BANKS);  // releases record 2
    EXPECT_EQ(read_bytes(path("BANKS.DAT"))[ban_status_at(2)], DF_STATUS_ADDED);
    HOLD(BANKS);
    // The position is after record 1, so this reads record 2 and holds it for the DELETE.
    NEXT(BANKS);
    EXPECT_EQ(POINTER(BANKS), 2);
    DELETE(BANKS);
    EXPECT_EQ(err_code(), 0) << "DELETE of a record this program holds";
    // The deletion clears the held bit in the same byte. There is then no current record, which is
    // why RELEASE and a second DELETE are refused.
    EXPECT_EQ(read_bytes(path("BANKS.DAT"))[ban_status_at(2)], DF_STATUS_ADDED | DF_STATUS_DELETED);
    RELEASE(BANKS);
    EXPECT_EQ(err_code(), ERR_RECORD_NOT_AVAILABLE);
    DELETE(BANKS);
    EXPECT_EQ(err_code(), ERR_RECORD_NOT_AVAILABLE);
}

// ---- Changes ----

TEST_F(OpsAudit, ShouldRewriteTheHeaderButNoKeyOnANonKeyChange) {
    // Key files are compared whole before and after a PUT that changes only the amount, so even a
    // rewritten key header would show.
    CREATE(REGISTER);
    fill_reg(100, "A", 7);
    ADD(REGISTER);
    const std::vector<std::string> keys = {"REGISTER.K01", "REGISTER.K02", "REGISTER.K03"};
    std::vector<Bytes> before;
    for (const auto& k : keys) before.push_back(read_bytes(path(k)));
    Bytes dat = read_bytes(path("REGISTER.DAT"));
    GET(REGISTER, 1);
    REG.CHE_AMOUNT = Dec{999, 2};
    PUT(REGISTER);
    ASSERT_EQ(err_code(), 0);
    Bytes after = read_bytes(path("REGISTER.DAT"));
    // Bytes 75 to 82 hold the time and date of the change. All the bytes before them, with the
    // counts and the transaction marker at 71, must come out as they were.
    EXPECT_NE(Bytes(after.begin() + 75, after.begin() + 83), Bytes(dat.begin() + 75, dat.begin() + 83))
        << "the change stamp";
    EXPECT_EQ(Bytes(after.begin(), after.begin() + 75), Bytes(dat.begin(), dat.begin() + 75));
    for (size_t i = 0; i < keys.size(); i++) EXPECT_EQ(read_bytes(path(keys[i])), before[i]) << keys[i];
}

PlatFiles g_write_fails;
// Only a write at offset 0, the header, fails; 39 is the system code whose words are DISK FULL.
int header_write_fails(int fd, const void* buf, size_t n, uint64_t off) {
    if (off == 0) return 39;
    return PLAT_POSIX_FILES.pwrite(fd, buf, n, off);
}

// A full disk is said in words and leaves no half-made file behind that
// the next start would take for a damaged one.
TEST_F(OpsAudit, ShouldSayTheDiskIsFullWhenCreateCannotWriteTheFile) {
    g_write_fails = PLAT_POSIX_FILES;
    g_write_fails.pwrite = header_write_fails;
    plat_set_files(&g_write_fails);
    CREATE(BANKS);
    plat_set_files(nullptr);
    EXPECT_EQ(err_code(), ERR_PROGRAM);
    EXPECT_EQ(err_text(), "DISK FULL");
    EXPECT_EQ(BANKS.st, nullptr);
    EXPECT_FALSE(std::filesystem::exists(path("BANKS.DAT")));
}

int key_create_fails(const char* path, int* fd) {
    std::string p = path;
    // The key file, or the scratch name it is written under.
    if (p.find(".K01") != std::string::npos) return ERR_ACCESS_DENIED;
    return PLAT_POSIX_FILES.create(path, fd);
}
int data_create_fails(const char* path, int* fd) {
    (void)path;
    (void)fd;
    return ERR_ACCESS_DENIED;
}

TEST_F(OpsAudit, ShouldReturnTheSystemCodeOrWordsWhenCreateCannotMakeAFile) {
    // The same table serves both halves. First the data file itself cannot be created; then the
    // data file is made and its key file fails, so there is something to take away again.
    g_write_fails = PLAT_POSIX_FILES;
    g_write_fails.create = data_create_fails;
    plat_set_files(&g_write_fails);
    CREATE(BANKS);
    EXPECT_EQ(err_code(), ERR_ACCESS_DENIED) << "the data file itself: a code";
    EXPECT_EQ(BANKS.st, nullptr);
    g_write_fails.create = key_create_fails;
    CREATE(BANKS);
    EXPECT_EQ(err_code(), ERR_PROGRAM) << "a key file that cannot be made: the system's words";
    EXPECT_EQ(err_text(), err_text_of(ERR_ACCESS_DENIED));
    plat_set_files(nullptr);
    EXPECT_EQ(BANKS.st, nullptr);
    EXPECT_FALSE(std::filesystem::exists(path("BANKS.DAT"))) << "the data file stayed without its key file";
    EXPECT_TRUE(G_OPEN_FILES.empty());
}

TEST_F(OpsAudit, ShouldWaitWhileTheHeaderSaysLockedOrMidChange) {
    CREATE(BANKS);
    CLOSE(BANKS);
    const Bytes good = read_bytes(path("BANKS.DAT"));
    struct Case {
        const char* what;
        size_t off;
        // The first poke sets the lowest bit of the attribute byte, the second makes the
        // transaction marker non-zero. Both mean that somebody is at work on the file, so OPEN
        // waits instead of failing.
        uint8_t value;
    } cases[] = {{"locked by another program", 2, 0xA1}, {"transaction marker", 71, 1}};
    for (const Case& c : cases) {
        Bytes b = good;
        b[c.off] = c.value;
        write_bytes(path("BANKS.DAT"), b);
        EXPECT_STOP(OPEN(BANKS), WAIT_STOP);
        // The wait hook throws out of the middle of OPEN, and the half-opened file must still be
        // gone from both its state and the table.
        EXPECT_EQ(BANKS.st, nullptr) << c.what;
        EXPECT_TRUE(G_OPEN_FILES.empty()) << c.what;
    }
}

TEST_F(OpsAudit, ShouldRefuseAFileAnotherProgramHolds) {
    CREATE(BANKS);
    CLOSE(BANKS);
    // A second open of the file stands for another program: its lock is
    // its own, as another process's would be.
    int other = -1;
    ASSERT_EQ(PLAT_POSIX_FILES.open(path("BANKS.DAT").c_str(), PLAT_OPEN_RDWR, &other), 0);
    ASSERT_EQ(PLAT_POSIX_FILES.lock(other, true), 0);
    df_set_lock_wait_ms(100);  // a lock that stays is refused after the wait
    OPEN(BANKS);
    // The fixture does not reset this setting, so it is put back here, before anything is checked.
    df_set_lock_wait_ms(DF_DEFAULT_LOCK_WAIT_MS);
    EXPECT_EQ(err_code(), ERR_ACCESS_DENIED);
    EXPECT_EQ(G_LASTERROR.os_errno, OS_SHARING_VIOLATION);
    EXPECT_EQ(BANKS.st, nullptr);
    EXPECT_TRUE(G_OPEN_FILES.empty());
    // Closing the descriptor drops its lock, so the same OPEN now succeeds.
    PLAT_POSIX_FILES.close(other);
    OPEN(BANKS);
    EXPECT_EQ(err_code(), 0);
}

// A program killed a moment ago may still hold its locks: the open waits
// for them to go, for up to two seconds, instead of saying ACCESS DENIED.
TEST_F(OpsAudit, ShouldOpenAFileWhoseLockIsLetGoWithinTheWait) {
    CREATE(BANKS);
    CLOSE(BANKS);
    int other = -1;
    ASSERT_EQ(PLAT_POSIX_FILES.open(path("BANKS.DAT").c_str(), PLAT_OPEN_RDWR, &other), 0);
    ASSERT_EQ(PLAT_POSIX_FILES.lock(other, true), 0);
    // Lets go after 300 ms, well within the two seconds, so OPEN must first meet the lock and then
    // get it.
    std::thread goes([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        PLAT_POSIX_FILES.close(other);
    });
    const auto from = std::chrono::steady_clock::now();
    OPEN(BANKS);
    const auto waited = std::chrono::steady_clock::now() - from;
    // Joined before the checks: a std::thread destroyed while still joinable would end the whole
    // test program.
    goes.join();
    EXPECT_EQ(err_code(), 0) << err_text();
    // The clock starts after the thread does, so part of the 300 ms may already have passed; 250
    // leaves room for that.
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_NE(BANKS.st, nullptr);
}

// ---- Text files ----

class TextAudit : public DataDir {};

TEST_F(TextAudit, ShouldNotTruncateAFileThatIsInUse) {
    const std::string content = "keep me\r\n";
    write_bytes(path("in_use.txt"), Bytes(content.begin(), content.end()));
    TextFile reader;
    reader.name = path("in_use.txt");
    OPEN(reader);
    ASSERT_EQ(err_code(), 0);
    // A second TextFile on the same path. The table of open files has to be consulted before the
    // file is created, because creating it would already empty it.
    TextFile writer;
    writer.name = reader.name;
    CREATE(writer);
    EXPECT_EQ(err_code(), ERR_FILE_ALREADY_OPEN);
    EXPECT_EQ(writer.st, nullptr);
    EXPECT_EQ(read_bytes(reader.name).size(), content.size());
    CLOSE(reader);

    CREATE(BANKS);
    fs_set(BAN.NAME, "KEEP");
    ADD(BANKS);
    const Bytes dat = read_bytes(path("BANKS.DAT"));
    // The same guard covers files opened by the data-file engine, since text and data files share
    // one table.
    writer.name = path("BANKS.DAT");
    CREATE(writer);
    EXPECT_EQ(err_code(), ERR_FILE_ALREADY_OPEN);
    EXPECT_EQ(read_bytes(path("BANKS.DAT")), dat);
}

TEST_F(TextAudit, ShouldLeaveAFileCopiedOntoItselfUnderAnotherSpelling) {
    const std::string content = "line one\r\nline two\r\n";
    std::filesystem::create_directories(path("sub"));
    TextFile t;
    t.name = path("sub/report.prn");
    write_bytes(t.name, Bytes(content.begin(), content.end()));
    // The first three name the file itself in different ways. The last three name its folder,
    // where the copy would get the same name and so land on the source.
    const std::string spellings[] = {
        path("sub/report.prn"), path("sub/./report.prn"), path("sub/../sub/report.prn"), path("sub"), path("sub/"),
        path("./sub"),
    };
    for (const std::string& dest : spellings) {
        COPY(t, dest);
        EXPECT_EQ(err_code(), 0) << dest;
        // Read back after each spelling, because opening the destination for writing would have
        // emptied the source before a byte was copied.
        Bytes b = read_bytes(t.name);
        EXPECT_EQ(std::string(b.begin(), b.end()), content) << "copied onto " << dest;
    }
    COPY(t, path("other.prn"));
    EXPECT_EQ(read_bytes(path("other.prn")).size(), content.size());
    TextFile open_dest;
    open_dest.name = path("other.prn");
    OPEN(open_dest);
    // The destination exists and is open elsewhere, so a copy that is otherwise allowed is
    // refused.
    COPY(t, path("other.prn"));
    EXPECT_EQ(err_code(), ERR_FILE_ALREADY_OPEN);
    CLOSE(open_dest);
}

TEST_F(TextAudit, ShouldAnswerOperationsOnAClosedOrUnpositionedFile) {
    TextFile t;
    t.name = path("missing.txt");
    OPEN(t);
    EXPECT_EQ(err_code(), ERR_FILE_NOT_FOUND);
    EXPECT_TRUE(END_OF_FILE(t));
    NEXT(t);
    EXPECT_EQ(err_code(), ERR_RECORD_NOT_AVAILABLE);
    TextFile empty;
    empty.name = path("empty.txt");
    write_bytes(empty.name, {});
    OPEN(empty);
    ASSERT_EQ(err_code(), 0);
    EXPECT_TRUE(END_OF_FILE(empty)) << "an empty file is at its end at once";
    // An open file with nothing in it reports end of file, while the file that could not be opened
    // reports that no record is available.
    SET(empty);
    EXPECT_EQ(err_code(), ERR_END_OF_FILE);
    NEXT(empty);
    EXPECT_EQ(err_code(), ERR_END_OF_FILE);
    CLOSE(empty);
}

}  // namespace
