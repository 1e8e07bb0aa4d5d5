// The bytes on disk: headers, descriptors, slots and the deleted chain.
#include "df_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

void append(Bytes& b, std::initializer_list<int> v) {
    for (int x : v) b.push_back((uint8_t)x);
}
// Writes exactly n bytes without a terminator: a shorter text is filled up with spaces and a
// longer one is cut, as the fixed-width names in the header and descriptors need.
void append_text(Bytes& b, const char* s, size_t n) {
    for (size_t i = 0; i < n; i++) b.push_back(i < std::strlen(s) ? (uint8_t)s[i] : ' ');
}

class Format : public DataDir {};

// With no records, a data file ends where its first slot would begin, so its size must equal the
// offset stored at byte 21. For BANKS that is 85 header bytes + 27 for one field + 25 for one key
// = 137. A new key file is two blocks of 512 bytes, the header and an empty root. The name after
// the last key must not exist, which for CONTROL means no key file at all.
TEST_F(Format, ShouldCreateEveryFileWithItsDescriptorAreaAndEmptyKeys) {
    struct Case {
        DataFile* f;
        const char* name;
        uint32_t first;
        int keys;
    } cases[] = {
        {&REGISTER, "REGISTER", 463, 3}, {&PAYEE, "PAYEE", 230, 1},       {&ACCOUNTS, "ACCOUNTS", 189, 2},
        {&BEG_BAL, "BEG_BAL", 170, 1},   {&CATEGORY, "CATEGORY", 444, 5}, {&BANKS, "BANKS", 137, 1},
        {&CONTROL, "CONTROL", 220, 0},
    };
    for (const Case& c : cases) {
        CREATE(*c.f);
        ASSERT_EQ(err_code(), 0) << c.name;
        Bytes b = read_bytes(path(std::string(c.name) + ".DAT"));
        EXPECT_EQ(b.size(), c.first) << c.name;
        ASSERT_GE(b.size(), 85u);
        EXPECT_EQ(le32(b.data() + 21), c.first) << c.name;
        EXPECT_EQ(le16(b.data() + 2), 0x00A0) << c.name;
        for (int k = 1; k <= c.keys; k++) {
            Bytes kb = read_bytes(kf_file_name(path(std::string(c.name) + ".DAT"), k, false));
            EXPECT_EQ(kb.size(), 1024u) << c.name << " key " << k;
        }
        EXPECT_FALSE(std::filesystem::exists(kf_file_name(path(std::string(c.name) + ".DAT"), c.keys + 1, false)));
    }
}

TEST_F(Format, ShouldWriteTheBanksFileByteForByte) {
    CREATE(BANKS);
    ASSERT_EQ(err_code(), 0);
    Bytes want;
    append(want, {0x43, 0x33, 0xA0, 0x00, 1});           // signature, attributes, keys
    append(want, {0, 0, 0, 0, 0, 0, 0, 0});              // slots, deleted
    append(want, {1, 0, 0, 0, 0, 0});                    // fields, pictures, arrays
    append(want, {25, 0, 137, 0, 0, 0});                 // record length, first record
    append(want, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // last, first live, chain
    append_text(want, "RECORD", 12);
    append_text(want, "", 12);
    append_text(want, "BAN", 3);
    append_text(want, "", 3);
    append(want, {0, 0, 0, 0, 0, 0, 0, 0});  // memo length, width, transaction
    append(want, {0, 0, 0, 0, 0, 0, 0, 0});  // stamp: compared apart
    append(want, {0, 0});                    // checksum
    append(want, {3});
    append_text(want, "BAN:NAME", 16);
    // Offset 0, length 20, no digits before or after the decimal point, no array and no picture,
    // the two-byte numbers low byte first.
    append(want, {0, 0, 20, 0, 0, 0, 0, 0, 0, 0});
    append(want, {1});
    append_text(want, "BAN:NAME_KEY", 16);
    append(want, {0x30, 20});
    // One component: type 3, field number 1 counted from one, offset 0, and the length 20 in a
    // single byte.
    append(want, {3, 1, 0, 0, 0, 20});
    Bytes got = read_bytes(path("BANKS.DAT"));
    ASSERT_EQ(got.size(), want.size());
    // The date has to be looked at before the stamp is cleared for the comparison below.
    EXPECT_NE(le32(got.data() + 79), 0u) << "date of last change";
    std::fill(got.begin() + 75, got.begin() + 83, 0);
    EXPECT_EQ(got, want);

    Bytes key = read_bytes(path("BANKS.K01"));
    // One header block and one node block. The node stays all zero because an empty root leaf has
    // no entries, no neighbours and no parent.
    Bytes kwant(1024, 0);
    kwant[0] = 1;   // root
    kwant[8] = 1;   // nodes
    kwant[12] = 1;  // last leaf
    kwant[28] = 0x30;
    // An entry is the 20-byte name plus a 4-byte record number. A node has 512 - 13 = 499 bytes
    // for entries, so 499 / 24 gives 20 per node.
    kwant[29] = 499 / 24;
    kwant[30] = 1;
    kwant[31] = 24;
    kwant[33] = 1;  // depth
    EXPECT_EQ(key, kwant);
}

TEST_F(Format, ShouldDescribeDecimalsAndMultiPartKeysOfTheRegister) {
    CREATE(REGISTER);
    Bytes b = read_bytes(path("REGISTER.DAT"));
    // A field descriptor takes 27 bytes: type, 16 bytes of name and 10 bytes of numbers. Five of
    // them are skipped after the 85-byte header.
    const uint8_t* che = b.data() + 85 + 5 * 27;  // sixth field
    EXPECT_EQ(che[0], 8);
    EXPECT_EQ(std::string((const char*)che + 1, 16), "REG:CHE_AMOUNT  ");
    EXPECT_EQ(le16(che + 17), 104);
    EXPECT_EQ(le16(che + 19), 4);
    EXPECT_EQ(che[21], 5);
    EXPECT_EQ(che[22], 2);
    // Skips the 11 fields and the two keys before it. Each of those keys has one component and so
    // takes 19 + 6 = 25 bytes.
    const uint8_t* date_key = b.data() + 85 + 11 * 27 + 25 + 25;
    EXPECT_EQ(date_key[0], 2);
    EXPECT_EQ(std::string((const char*)date_key + 1, 16), "REG:DATE_KEY    ");
    EXPECT_EQ(date_key[17], 0x30);
    EXPECT_EQ(date_key[18], 7);
    // Two components of six bytes each: the long at offset 0 (field 1) and the three-byte decimal
    // at offset 116 (field 10). Their lengths add up to the 7 checked above.
    const uint8_t want_comps[] = {1, 1, 0, 0, 0, 4, 8, 10, 0, 116, 0, 3};
    EXPECT_EQ(Bytes(date_key + 19, date_key + 31), Bytes(std::begin(want_comps), std::end(want_comps)));
}

TEST_F(Format, ShouldStoreARegisterRecordInItsDeclaredBytes) {
    CREATE(REGISTER);
    fill_reg(date_from_ymd(1990, 1, 5), "Acme", 12345, 9999999);
    REG.DEP_AMOUNT = Dec{-500, 2};
    REG.ACCT = Dec{201, 0};
    REG.MARK = 1;
    ADD(REGISTER);
    ASSERT_EQ(err_code(), 0);
    Bytes b = read_bytes(path("REGISTER.DAT"));
    // A slot is 5 bytes of status and link followed by the 139 data bytes, 144 together.
    ASSERT_EQ(b.size(), 463u + 144u);
    const uint8_t* slot = b.data() + 463;
    EXPECT_EQ(slot[0], 0x01);
    EXPECT_EQ(le32(slot + 1), 0u);
    const uint8_t* d = slot + 5;
    EXPECT_EQ((int32_t)le32(d), date_from_ymd(1990, 1, 5));
    EXPECT_EQ(std::string((const char*)d + 4, 25), "Acme                     ");
    // Seven digits and a leading sign nibble fill four bytes: 0 for plus, then 9999999.
    EXPECT_EQ(Bytes(d + 104, d + 108), (Bytes{0x09, 0x99, 0x99, 0x99}));
    // The sign nibble is 8 for a negative amount, and 500 stands right-aligned in the nine digits
    // after it.
    EXPECT_EQ(Bytes(d + 108, d + 113), (Bytes{0x80, 0x00, 0x00, 0x05, 0x00}));
    EXPECT_EQ(d[113], 1);
    EXPECT_EQ(Bytes(d + 114, d + 116), (Bytes{0x02, 0x01}));
    EXPECT_EQ(Bytes(d + 116, d + 119), (Bytes{0x01, 0x23, 0x45}));
    EXPECT_EQ(std::string((const char*)d + 119, 20), "FIRST NATIONAL      ");
    EXPECT_EQ(le32(b.data() + 5), 1u);   // slots
    EXPECT_EQ(le32(b.data() + 25), 1u);  // last live
    EXPECT_EQ(le32(b.data() + 29), 1u);  // first live
    // Read back through the codec.
    records_reset();
    GET(REGISTER, 1);
    ASSERT_EQ(err_code(), 0);
    EXPECT_EQ(REG.ID_NO.units, 12345);
    EXPECT_EQ(REG.CHE_AMOUNT.units, 9999999);
    EXPECT_EQ(REG.DEP_AMOUNT.units, -500);
    EXPECT_EQ(fs_get(REG.PAYEE), "Acme");
}

// Deleting 3 and then 5 makes the chain 5, 3, end. The next two ADDs must take slots 5 and 3 in
// that order, and only the third, with the chain empty, makes the file grow to slot 6.
TEST_F(Format, ShouldChainDeletedSlotsAndReuseThemNewestFirst) {
    CREATE(BANKS);
    for (int i = 1; i <= 5; i++) {
        fs_set(BAN.NAME, "BANK " + std::to_string(i));
        ADD(BANKS);
    }
    GET(BANKS, 3);
    DELETE(BANKS);
    GET(BANKS, 5);
    DELETE(BANKS);
    ASSERT_EQ(err_code(), 0);
    Bytes b = read_bytes(path("BANKS.DAT"));
    // Slots are numbered from 1 and are 5 + 20 bytes long here. The pointer goes into the current
    // contents of b, so it must not be kept across the second read of the file.
    auto slot = [&](int n) { return b.data() + 137 + (n - 1) * 25; };
    EXPECT_EQ(le32(b.data() + 33), 5u) << "chain head";
    EXPECT_EQ(le32(b.data() + 9), 2u) << "deleted count";
    EXPECT_EQ(slot(5)[0], 0x11);
    EXPECT_EQ(le32(slot(5) + 1), 3u);
    EXPECT_EQ(le32(slot(3) + 1), 0u);
    EXPECT_EQ(std::string((const char*)slot(5) + 5, 6), "BANK 5") << "data stays";
    EXPECT_EQ(le32(b.data() + 25), 4u) << "last live moved down";
    EXPECT_EQ(RECORDS(BANKS), 3);

    fs_set(BAN.NAME, "NEW A");
    ADD(BANKS);
    EXPECT_EQ(POINTER(BANKS), 5);
    fs_set(BAN.NAME, "NEW B");
    ADD(BANKS);
    EXPECT_EQ(POINTER(BANKS), 3);
    fs_set(BAN.NAME, "NEW C");
    ADD(BANKS);
    EXPECT_EQ(POINTER(BANKS), 6);
    b = read_bytes(path("BANKS.DAT"));
    EXPECT_EQ(b.size(), 137u + 6 * 25);
    EXPECT_EQ(le32(b.data() + 33), 0u);
    EXPECT_EQ(le32(b.data() + 9), 0u);
    EXPECT_EQ(le32(b.data() + 25), 6u);
}

TEST_F(Format, ShouldMoveFirstAndLastLiveRecordPastDeletedSlots) {
    CREATE(BANKS);
    for (int i = 1; i <= 4; i++) {
        fs_set(BAN.NAME, "B" + std::to_string(i));
        ADD(BANKS);
    }
    // Reads the file again on each call, so each check sees the header as the last DELETE left it
    // on disk.
    auto header = [&](int off) { return le32(read_bytes(path("BANKS.DAT")).data() + off); };
    GET(BANKS, 1);
    DELETE(BANKS);
    GET(BANKS, 2);
    DELETE(BANKS);
    // Records 1 and 2 are gone, so the first live one is 3. Deleting 4 then brings the last live
    // one down to 3 as well, and deleting 3 leaves none, shown as 0 in both places.
    EXPECT_EQ(header(29), 3u);
    GET(BANKS, 4);
    DELETE(BANKS);
    EXPECT_EQ(header(25), 3u);
    GET(BANKS, 3);
    DELETE(BANKS);
    EXPECT_EQ(header(25), 0u);
    EXPECT_EQ(header(29), 0u);
    EXPECT_EQ(RECORDS(BANKS), 0);
}

// The ADDs follow each other quickly, so the clock alone could give two of them the same time.
// Each stamp, time and date together, is compared with the one before it. The repeated name is
// accepted because the key allows duplicates.
TEST_F(Format, ShouldNeverRepeatAChangeStamp) {
    CREATE(BANKS);
    uint32_t prev_time = 0, prev_date = 0;
    for (int i = 0; i < 20; i++) {
        fs_set(BAN.NAME, "X");
        ADD(BANKS);
        Bytes b = read_bytes(path("BANKS.DAT"));
        uint32_t t = le32(b.data() + 75), d = le32(b.data() + 79);
        EXPECT_TRUE(d != prev_date || t != prev_time) << "change " << i;
        prev_time = t;
        prev_date = d;
    }
}

TEST(DfHeader, ShouldPackAndUnpackEveryField) {
    DfHeader h = df_header_for(*CATEGORY.decl);
    // Four different bytes, so that a wrong byte order shows up in b[5] and b[8].
    h.n_slots = 0x01020304;
    h.n_deleted = 7;
    h.last_live = 9;
    h.first_live = 2;
    h.chain_head = 5;
    h.transaction = 1;
    h.time = 123456;
    h.date = 70000;
    uint8_t b[DF_HEADER_SIZE];
    df_header_pack(h, b);
    EXPECT_EQ(b[5], 0x04);
    EXPECT_EQ(b[8], 0x01);
    EXPECT_EQ(le16(b + 19), 75);
    EXPECT_EQ(le32(b + 21), 444u);
    EXPECT_EQ(std::string((const char*)b + 61, 3), "CAT");
    DfHeader back;
    df_header_unpack(b, &back);
    uint8_t b2[DF_HEADER_SIZE];
    // Packing the unpacked header again compares the two as bytes, which covers the fields that
    // have no check of their own above.
    df_header_pack(back, b2);
    EXPECT_EQ(0, std::memcmp(b, b2, sizeof b));
}

}  // namespace
