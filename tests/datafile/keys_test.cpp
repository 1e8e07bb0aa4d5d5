// Key values and the B+ tree: node boundaries, splits, removal, order.
#include "seed.h"
#include <map>
#include <set>

#include "df_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Holds a key file as it was on disk when loaded, with its header unpacked from the same bytes. An
// ADD or DELETE made afterwards does not show here, so the tests load again after a change.
struct KeyFile {
    KeyFileHeader h;
    Bytes raw;
    // Nodes count from 1 and each takes 512 bytes; the header sits at offset 0, so node 1 starts
    // at 512 and node 3 at 1536. The pointer leads into raw and dies with this KeyFile, and n must
    // be a node the file has.
    const uint8_t* node(uint32_t n) const { return raw.data() + n * 512; }
};

KeyFile load_key(const std::string& p) {
    KeyFile k;
    k.raw = read_bytes(p);
    kf_header_unpack(k.raw.data(), &k.h);
    return k;
}

// The tests that need real files on disk use this fixture; those on key values and names work in
// memory and do without it.
class Keys : public DataDir {};

// The stale-key check at start-up decides "blank" from the record's key
// fields; it must agree with the built value for every key of every file,
// one byte off blank at a time.
TEST(KeyValue, ShouldTellABlankKeyFromTheRecordAsFromItsValue) {
    // 0x00 and the space are each blank for one kind of field and not for the other, so both
    // answers occur for every key byte.
    const uint8_t probes[] = {0x00, ' ', 'a', 'A', 0x01, 0x7F, 0x80, 0xFF};
    for (const DataFile* f : DATA_FILES) {
        const FileDecl& d = *f->decl;
        for (int ki = 0; ki < d.n_keys; ki++) {
            const KeyDecl& kd = d.keys[ki];
            // Every byte outside the key's own fields stays 0xEE, so a blank check that strayed
            // beyond them would answer "not blank" and fail.
            Bytes rec(d.data_length, 0xEE);
            for (int c = 0; c < kd.n_components; c++) {
                // Components are field numbers that count from 1, while the fields array counts
                // from 0.
                const FieldDecl& fd = d.fields[kd.components[c] - 1];
                const bool text = fd.type == FT_STRING || fd.type == FT_GROUP;
                std::fill_n(rec.begin() + fd.offset, fd.length, text ? ' ' : 0);
            }
            // rec is captured by reference: each call judges the record as it stands then, once
            // directly and once through the key value built from it.
            auto agree = [&](const std::string& what) {
                Bytes v((size_t)kf_key_length(d, kd));
                kf_build_value(d, kd, rec.data(), v.data());
                EXPECT_EQ(kf_record_is_blank(kf_blank_parts(d, kd), rec.data()), kf_value_is_blank(d, kd, v.data()))
                    << kd.name << " " << what;
            };
            // agree alone would pass if both functions wrongly said "not blank", so the blank
            // record is also checked outright.
            EXPECT_TRUE(kf_record_is_blank(kf_blank_parts(d, kd), rec.data())) << kd.name;
            agree("blank");
            for (int c = 0; c < kd.n_components; c++) {
                const FieldDecl& fd = d.fields[kd.components[c] - 1];
                for (int i = 0; i < fd.length; i++) {
                    const uint8_t was = rec[fd.offset + i];
                    for (uint8_t b : probes) {
                        rec[fd.offset + i] = b;
                        agree(std::string(fd.name) + " byte " + std::to_string(i) + " = " + std::to_string(b));
                    }
                    // Put back before the next byte is tried; otherwise the changes would pile up
                    // and one missed byte would hide behind another.
                    rec[fd.offset + i] = was;
                }
            }
        }
    }
}

TEST(KeyValue, ShouldOrderLongsDecimalsAndFoldedText) {
    // CATEGORY:ACCT_KEY2 is ACCT (DECIMAL 3,0) then ID_NO; DATE_KEY has a LONG.
    const FileDecl& d = *CATEGORY.decl;
    // Builds the value of one key from a fresh CATEGORY record. The key argument is an index from
    // 0 into d.keys, unlike the key numbers from 1 in file names. The reset keeps fields of an
    // earlier call out of the record.
    auto value = [&](int key, int64_t acct, int64_t id, int32_t date) {
        records_reset();
        CAT.ACCT = Dec{acct, 0};
        CAT.ID_NO = Dec{id, 0};
        CAT.DATE = date;
        uint8_t rec[70];
        df_pack(*CATEGORY.decl, &CAT, rec);
        Bytes v((size_t)kf_key_length(d, d.keys[key]));
        kf_build_value(d, d.keys[key], rec, v.data());
        return v;
    };
    // A decimal holds two digits a byte, with the top bit set for zero and above: 201 becomes 02
    // 01, then 82 01. The ID_NO of 0 behind it is 80 00 00.
    EXPECT_EQ(value(4, 201, 0, 0), (Bytes{0x82, 0x01, 0x80, 0x00, 0x00}));
    // A negative decimal is the complement of the positive form: 1 is 80 01, so -1 is 7F FE. In
    // the same way -5 gives 7F FA, which sorts below -1 in a plain byte comparison.
    EXPECT_EQ(value(4, -1, 0, 0), (Bytes{0x7F, 0xFE, 0x80, 0x00, 0x00}));
    EXPECT_LT(value(4, -5, 0, 0), value(4, -1, 0, 0));
    EXPECT_LT(value(4, -1, 0, 0), value(4, 0, 0, 0));
    EXPECT_LT(value(4, 0, 0, 0), value(4, 1, 0, 0));
    // A LONG is stored high byte first with its sign bit flipped. -1 is FF FF FF FF and turns into
    // 7F FF FF FF; 66000 is 00 01 01 D0 and turns into 80 01 01 D0.
    EXPECT_EQ(value(3, 0, 7, -1), (Bytes{0x80, 0x00, 0x07, 0x7F, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(value(3, 0, 7, 66000), (Bytes{0x80, 0x00, 0x07, 0x80, 0x01, 0x01, 0xD0}));
    // Zero counts as blank although its bytes are 80 00 and not 00 00. One component that differs
    // from zero is enough to make the whole value not blank.
    EXPECT_TRUE(kf_value_is_blank(d, d.keys[4], value(4, 0, 0, 0).data()));
    EXPECT_FALSE(kf_value_is_blank(d, d.keys[4], value(4, 0, 1, 0).data()));

    const FileDecl& p = *PAYEE.decl;
    records_reset();
    // The last byte lies outside ASCII: folding raises a to z and must leave 0xE4 as it is. The
    // comparison covers 13 bytes, the twelve of the name and this one.
    fs_set(PAY.NAME, "smith & sons\xE4");
    uint8_t rec[75];
    df_pack(*PAYEE.decl, &PAY, rec);
    Bytes v(75);
    kf_build_value(p, p.keys[0], rec, v.data());
    EXPECT_EQ(std::string((const char*)v.data(), 13), "SMITH & SONS\xE4");
}

TEST(KeyFileName, ShouldUseTwoBaseThirtySixDigits) {
    EXPECT_EQ(kf_file_name("d/REGISTER.DAT", 1, false), "d/REGISTER.K01");
    EXPECT_EQ(kf_file_name("d/REGISTER.DAT", 3, false), "d/REGISTER.K03");
    // 37 is 1 * 36 + 1, hence "11"; 35 is the last single digit, Z, padded to "0Z". The flag
    // changes the letter in front from K to I.
    EXPECT_EQ(kf_file_name("REGISTER.DAT", 37, false), "REGISTER.K11");
    EXPECT_EQ(kf_file_name("REGISTER.DAT", 35, true), "REGISTER.I0Z");
}

TEST_F(Keys, ShouldHoldAnExactlyFullRootAndSplitOnTheNextEntry) {
    CREATE(REGISTER);
    std::string kp = path("REGISTER.K01");
    // Ids go up by one in a new file, so record number and id are equal, and each entry is
    // appended behind the last.
    for (int id = 1; id <= 71; id++) {
        fill_reg(1000, "P", id);
        ADD(REGISTER);
        ASSERT_EQ(err_code(), 0);
    }
    KeyFile k = load_key(kp);
    EXPECT_EQ(k.h.depth, 1);
    EXPECT_EQ(k.h.n_nodes, 1u);
    // Byte 0 of a node is its entry count. Entries start at byte 13 and take 7 bytes here, 4 for
    // the number and 3 for the value: 71 of them end at 510, and one more would pass 512.
    EXPECT_EQ(k.node(1)[0], 71);
    fill_reg(1000, "P", 72);
    ADD(REGISTER);
    k = load_key(kp);
    EXPECT_EQ(k.h.depth, 2);
    // The new leaf takes number 2 first and the root above both leaves takes 3, so the root is not
    // the lowest node.
    EXPECT_EQ(k.h.root, 3u);
    EXPECT_EQ(k.h.n_nodes, 3u);
    EXPECT_EQ(k.h.last_leaf, 2u);
    EXPECT_EQ(k.h.n_entries, 72u);
    EXPECT_EQ(k.h.first_recno, 1u);
    EXPECT_EQ(k.h.last_recno, 72u);
    const uint8_t* root = k.node(3);
    // A root entry is a child's node number followed by the last value in that child. The second
    // entry therefore begins at 13 + 7 = 20.
    EXPECT_EQ(root[0], 2);
    EXPECT_EQ(le32(root + 13), 1u);
    EXPECT_EQ(Bytes(root + 17, root + 20), (Bytes{0x80, 0x00, 0x71}));  // 71
    EXPECT_EQ(le32(root + 20), 2u);
    EXPECT_EQ(Bytes(root + 24, root + 27), (Bytes{0x80, 0x00, 0x72}));  // 72
    // The full leaf keeps all its entries and only the new one goes to node 2; an even split would
    // leave about 36 in each.
    EXPECT_EQ(k.node(1)[0], 71);
    EXPECT_EQ(le32(k.node(1) + 1), 2u);  // next
    EXPECT_EQ(le32(k.node(1) + 9), 3u);  // parent
    EXPECT_EQ(k.node(2)[0], 1);
    EXPECT_EQ(le32(k.node(2) + 5), 1u);  // previous
    KfProblems problems;
    EXPECT_TRUE(df_check_keys(REGISTER, &problems)) << (problems.empty() ? "" : problems[0]);
}

TEST_F(Keys, ShouldShiftIntoALeftNeighbourWithRoomBeforeSplitting) {
    CREATE(REGISTER);
    for (int id = 1; id <= 72; id++) {
        // Steps of ten leave gaps, so that later ids such as 715 can fall between two entries.
        fill_reg(1000, "P", id * 10);
        ADD(REGISTER);
    }
    // Leaves: node 1 (71 entries, full), node 2 (1 entry). Room left of node
    // 1? No: it is the first leaf. Empty one slot in node 1, then insert
    // into it: it has room, no shift.
    GET(REGISTER, 5);
    DELETE(REGISTER);
    fill_reg(1000, "P", 715);  // between 710 and 720: goes to node 2, in front
    ADD(REGISTER);
    KeyFile k = load_key(path("REGISTER.K01"));
    // Node 1 has room but gets nothing yet: 715 is above its last value, 710, and node 2 is not
    // full. The shift to the left happens only when the target leaf has no room.
    EXPECT_EQ(k.node(1)[0], 70);
    EXPECT_EQ(k.node(2)[0], 2);
    // Fill node 2 up to 71, then an insert at its front moves its first
    // entry into node 1, which has room.
    for (int i = 0; i < 69; i++) {
        // 800 to 868 all lie above 720, so they go to the end of node 2: 2 + 69 = 71.
        fill_reg(1000, "P", 800 + i);
        ADD(REGISTER);
    }
    k = load_key(path("REGISTER.K01"));
    ASSERT_EQ(k.node(2)[0], 71);
    // 716 belongs between 715 and 720 in the full node 2. Moving 715 out and putting 716 in leaves
    // that node at 71, while node 1 goes from 70 to 71.
    fill_reg(1000, "P", 716);
    ADD(REGISTER);
    k = load_key(path("REGISTER.K01"));
    EXPECT_EQ(k.h.n_nodes, 3u) << "no split";
    EXPECT_EQ(k.node(1)[0], 71);
    EXPECT_EQ(k.node(2)[0], 71);
    // The moved entry (715) is node 1's new last value and its separator.
    const uint8_t* root = k.node(3);
    // The separator was 710 and must rise with the move; if it stayed, a search for 715 would be
    // led to node 2 and miss it.
    EXPECT_EQ(Bytes(root + 17, root + 20), (Bytes{0x80, 0x07, 0x15}));
    KfProblems problems;
    EXPECT_TRUE(df_check_keys(REGISTER, &problems)) << (problems.empty() ? "" : problems[0]);
}

TEST_F(Keys, ShouldLeaveNoEntryForABlankValue) {
    CREATE(REGISTER);
    // An id of 0 is blank, so this record gets entries under payee and date but none under ID_NO.
    fill_reg(1000, "P", 0);
    ADD(REGISTER);
    ASSERT_EQ(err_code(), 0);
    fill_reg(1000, "", 0);
    REG.DATE = 0;
    ADD(REGISTER);  // blank in all three keys
    EXPECT_EQ(RECORDS(REG_ID_NO_KEY), 0);
    EXPECT_EQ(RECORDS(REG_PAYEE_KEY), 1);
    EXPECT_EQ(RECORDS(REG_DATE_KEY), 1);
    EXPECT_EQ(RECORDS(REGISTER), 2);
    // The record with id 0 exists, yet a search for the blank value must fail because no entry
    // stands for it.
    fill_reg(1000, "P", 0);
    GET(REGISTER, REG_ID_NO_KEY);
    EXPECT_EQ(err_code(), ERR_RECORD_NOT_FOUND);
    // By record number the record can still be reached, and DELETE must accept that none of its
    // keys holds an entry to remove.
    GET(REGISTER, 2);
    DELETE(REGISTER);
    EXPECT_EQ(err_code(), 0);
    fill_reg(1000, "Q", 0);
    ADD(REGISTER);  // a second blank I.D. is no duplicate
    EXPECT_EQ(err_code(), 0);
}

TEST_F(Keys, ShouldReturnToAnEmptyRootLeafWhenEverythingIsDeleted) {
    CREATE(REGISTER);
    for (int id = 1; id <= 300; id++) {
        // Ids are unique, dates repeat every seven records and the payee is the same throughout,
        // so the three trees cover distinct, grouped and fully equal values.
        fill_reg(1000 + id % 7, "P", id);
        ADD(REGISTER);
    }
    uint32_t nodes = load_key(path("REGISTER.K01")).h.n_nodes;
    // Four leaves hold at most 4 * 71 = 284 entries, so 300 need five, plus a root.
    EXPECT_GT(nodes, 4u);
    // Even records go first, from the end, which thins out every leaf; the odd ones then go from
    // the front and empty the leaves one after another.
    for (int r = 300; r >= 1; r -= 2) {
        GET(REGISTER, r);
        DELETE(REGISTER);
    }
    for (int r = 1; r <= 300; r += 2) {
        GET(REGISTER, r);
        DELETE(REGISTER);
    }
    for (int key = 1; key <= 3; key++) {
        KeyFile k = load_key(kf_file_name(path("REGISTER.DAT"), key, false));
        EXPECT_EQ(k.h.n_entries, 0u) << "key " << key;
        EXPECT_EQ(k.h.depth, 1) << "key " << key;
        EXPECT_EQ(k.h.first_recno, 0u);
        EXPECT_EQ(k.h.last_recno, 0u);
        // The leaf that remains need not be node 1, so it is looked up through the root.
        EXPECT_EQ(k.h.last_leaf, k.h.root);
        EXPECT_EQ(k.node(k.h.root)[0], 0);
        if (key == 1) {
            EXPECT_EQ(k.h.n_nodes, nodes) << "node numbers are never reused";
        }
    }
    SET(REG_DATE_KEY);
    EXPECT_TRUE(END_OF_FILE(REGISTER));
    NEXT(REGISTER);
    EXPECT_EQ(err_code(), ERR_RECORD_NOT_AVAILABLE);
}

// A random mix of ADD, PUT and DELETE against a model of every key; the
// check verifies entries, order and links after each round.
TEST_F(Keys, ShouldKeepEveryKeyEqualToTheRecordsUnderRandomChanges) {
    const unsigned seed = CW_SEEDED();
    // Puts the seed into each failure message, so that a failing run can be repeated.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    CREATE(REGISTER);
    std::map<int32_t, int64_t> live;  // record -> id
    // Holds only ids other than 0, as a blank id can occur in many records without being a
    // duplicate.
    std::set<int64_t> ids;
    const char* payees[] = {"alpha", "Beta", "GAMMA", "delta", "", "epsilon co"};
    for (int round = 0; round < 6; round++) {
        for (int op = 0; op < 400; op++) {
            // 0 to 5 adds, 6 and 7 change, 8 and 9 delete, so the file grows over the rounds. With
            // no live record an ADD is forced.
            int what = (int)(rng() % 10);
            if (what < 6 || live.empty()) {
                // Up to 2400 operations draw from 3000 ids, so duplicates do turn up; the 50 dates
                // include 0, which is blank.
                int64_t id = (int64_t)(rng() % 3000);
                fill_reg((int32_t)(rng() % 50), payees[rng() % 6], id);
                ADD(REGISTER);
                bool dup = id != 0 && ids.count(id);
                ASSERT_EQ(err_code(), dup ? ERR_DUPLICATE_KEY : 0) << "id " << id;
                if (!dup) {
                    // ADD may reuse a deleted slot, so the record number is asked for and not
                    // counted along.
                    live[POINTER(REGISTER)] = id;
                    if (id) ids.insert(id);
                }
            } else {
                auto it = live.begin();
                std::advance(it, (long)(rng() % live.size()));
                GET(REGISTER, it->first);
                ASSERT_EQ(err_code(), 0);
                if (what < 8) {
                    int64_t id = (int64_t)(rng() % 3000);
                    REG.ID_NO = Dec{id, 0};
                    fs_set(REG.PAYEE, payees[rng() % 6]);
                    REG.DATE = (int32_t)(rng() % 50);
                    PUT(REGISTER);
                    // A record may keep its own id; only an id that belongs to another record is a
                    // duplicate.
                    bool dup = id != 0 && id != it->second && ids.count(id);
                    ASSERT_EQ(err_code(), dup ? ERR_DUPLICATE_KEY : 0);
                    if (!dup) {
                        // Erased before the insert: if the new id equals the old one, the other
                        // order would drop it from the set while the record still has it.
                        ids.erase(it->second);
                        if (id) ids.insert(id);
                        it->second = id;
                    }
                } else {
                    DELETE(REGISTER);
                    ASSERT_EQ(err_code(), 0);
                    // The id is read through the iterator before live.erase makes that iterator
                    // invalid.
                    ids.erase(it->second);
                    live.erase(it);
                }
            }
        }
        KfProblems problems;
        // The message is evaluated only when the check fails, so problems[0] is not touched while
        // the list is empty.
        ASSERT_TRUE(df_check_keys(REGISTER, &problems)) << "round " << round << ": " << problems[0];
        EXPECT_EQ(RECORDS(REGISTER), (int32_t)live.size());
    }
    // Reading in key order gives ascending values, equal ones by record.
    SET(REG_PAYEE_KEY);
    std::string prev_payee;
    int32_t prev_rec = 0, n = 0;
    while (!END_OF_FILE(REGISTER)) {
        NEXT(REGISTER);
        ASSERT_EQ(err_code(), 0);
        // The key orders by folded text, so the comparison folds too; unfolded, "GAMMA" would sort
        // before "alpha".
        std::string p = str_upper(fs_get(REG.PAYEE));
        ASSERT_TRUE(p > prev_payee || (p == prev_payee && POINTER(REGISTER) > prev_rec));
        prev_payee = p;
        prev_rec = POINTER(REGISTER);
        n++;
    }
    // Records with a blank payee are not met in this walk, so the count is compared with the key's
    // entries and not with the file's records.
    EXPECT_EQ(n, RECORDS(REG_PAYEE_KEY));
}

TEST_F(Keys, ShouldKeepEqualValuesInRecordOrderAcrossSlotReuse) {
    CREATE(REGISTER);
    for (int id = 1; id <= 4; id++) {
        fill_reg(1000, "SAME", id);
        ADD(REGISTER);
    }
    GET(REGISTER, 2);
    DELETE(REGISTER);
    // Lower case folds to the same value as the other three, so only the record number can decide
    // the place.
    fill_reg(1000, "same", 9);
    ADD(REGISTER);  // reuses slot 2
    ASSERT_EQ(POINTER(REGISTER), 2);
    SET(REG_PAYEE_KEY);
    std::vector<int32_t> order;
    // The loop ends with the first NEXT that fails, and POINTER is read only after one that
    // worked.
    for (NEXT(REGISTER); err_code() == 0; NEXT(REGISTER)) order.push_back(POINTER(REGISTER));
    // Record 2 was added last but comes second: equal values follow the record number, not the
    // time of adding.
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3, 4}));
}

}  // namespace
