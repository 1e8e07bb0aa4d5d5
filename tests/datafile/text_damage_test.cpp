// Sequential text files, and damaged files that must give codes or a clean
// stop, never a crash or an endless walk.
#include "seed.h"
#include "df_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class TextFiles : public DataDir {};

TEST_F(TextFiles, ShouldReadLinesWithOverstrikeAndStopAtCtrlZ) {
    std::string p = path("report.prn");
    // The hex escape for Ctrl-Z ends at the t, which is no hex digit. Text starting with a digit
    // or a letter from a to f would be drawn into the escape.
    std::string content = "first\r\nabcdef\rXY\nthis line is longer than ten\n\nlast\x1Atrailing";
    write_bytes(p, Bytes(content.begin(), content.end()));
    TextFile t;
    t.name = p;
    t.width = 10;
    OPEN(t);
    ASSERT_EQ(err_code(), 0);
    NEXT(t);
    EXPECT_EQ(err_code(), ERR_RECORD_NOT_AVAILABLE) << "no position set";
    SET(t);
    struct Want {
        const char* record;
        // A short line is padded to the width of 10 and a long one is cut, not carried into the
        // next record. A carriage return alone goes back to the first column, so XY replaces ab
        // and cdef stays. The text after Ctrl-Z never shows, and end of file is already true with
        // "last".
        bool eof;
    } want[] = {{"first     ", false},
                {"XYcdef    ", false},
                {"this line ", false},
                {"          ", false},
                {"last      ", true}};
    for (const Want& w : want) {
        NEXT(t);
        EXPECT_EQ(err_code(), 0);
        EXPECT_EQ(t.record, w.record);
        EXPECT_EQ(END_OF_FILE(t), w.eof) << w.record;
    }
    NEXT(t);
    EXPECT_EQ(err_code(), ERR_END_OF_FILE);
    // Offsets count from 1. "first" and its line end take bytes 1 to 7, so the second line starts
    // at 8. An offset past the end is reported by SET itself.
    SET(t, 8);
    NEXT(t);
    EXPECT_EQ(t.record, "XYcdef    ");
    SET(t, 1000);
    EXPECT_EQ(err_code(), ERR_END_OF_FILE);
    OPEN(t);
    EXPECT_EQ(err_code(), ERR_FILE_ALREADY_OPEN);
    CLOSE(t);
}

TEST_F(TextFiles, ShouldWriteLinesAndCopyTheFile) {
    TextFile t;
    t.name = path("device.prn");
    t.width = 8;
    CREATE(t);
    ASSERT_EQ(err_code(), 0);
    // Without a length the trailing spaces are dropped and the inner ones stay, so a blank record
    // becomes an empty line.
    t.record = "ab  c   ";
    ADD(t);
    t.record = "        ";
    ADD(t);
    t.record = "xyz     ";
    // A length of 5 keeps the two spaces after xyz. This ADD and the one with length 0 write a
    // single line end between them.
    ADD(t, 5);
    ADD(t, 0);
    CLOSE(t);
    Bytes b = read_bytes(t.name);
    EXPECT_EQ(std::string(b.begin(), b.end()), "ab  c\r\n\r\nxyz  \r\n");
    COPY(t, path("copy.txt"));
    EXPECT_EQ(err_code(), 0);
    EXPECT_EQ(read_bytes(path("copy.txt")), b);
    std::filesystem::create_directories(path("sub"));
    // When the target is a directory, the copy goes into it under the file's own name.
    COPY(t, path("sub"));
    EXPECT_EQ(read_bytes(path("sub/device.prn")), b);
    COPY(t, "  ");
    EXPECT_EQ(err_code(), ERR_FILE_NOT_FOUND);
    TextFile bad;
    bad.name = "a*b";
    OPEN(bad);
    EXPECT_EQ(err_code(), ERR_INVALID_DATA);
}

class Damage : public DataDir {};

// Reads everything the way the program can: record order, every key both
// ways, by key value and by position.
void read_everything() {
    for (int pass = 0; pass < 2; pass++) {
        SET(REGISTER);
        // Errors do not end this walk, only end of file or the cap. The cap of 2000 is well above
        // the 400 records, so a damaged file cannot keep it running forever.
        for (int i = 0; i < 2000 && !END_OF_FILE(REGISTER); i++) NEXT(REGISTER);
    }
    Key keys[] = {REG_ID_NO_KEY, REG_PAYEE_KEY, REG_DATE_KEY};
    for (const Key& k : keys) {
        SET(k);
        for (int i = 0; i < 2000; i++) {
            NEXT(REGISTER);
            if (err_code()) break;
        }
        for (int i = 0; i < 2000; i++) {
            PREVIOUS(REGISTER);
            if (err_code()) break;
        }
        // The codes are ignored here, since only a stop or a crash matters. If the read by
        // position works, it also loads the fields that the next GET uses as its search value.
        GET(k, 3);
        GET(REGISTER, k);
        POINTER(k);
    }
}

TEST_F(Damage, ShouldAnswerRandomDamageWithCodesOrAStop) {
    const unsigned seed = CW_SEEDED();
    // Prints the seed with any failure, so that the same damage can be produced again.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    CREATE(REGISTER);
    for (int i = 1; i <= 400; i++) {
        // The ids are unique, but there are only 37 dates and two payees, so the other two keys
        // hold long runs of equal values.
        fill_reg(i % 37, i % 3 ? "SMITH" : "JONES", i);
        ADD(REGISTER);
    }
    CLOSE(REGISTER);
    std::vector<std::string> names = {"REGISTER.DAT", "REGISTER.K01", "REGISTER.K02", "REGISTER.K03"};
    std::vector<Bytes> good;
    for (auto& n : names) good.push_back(read_bytes(path(n)));
    int stops = 0, codes = 0;
    for (int iter = 0; iter < 300; iter++) {
        size_t which = rng() % names.size();
        Bytes b = good[which];
        int kind = (int)(rng() % 4);
        if (kind == 0) {
            // Cuts the file to anything from 0 bytes to one less than its full length.
            b.resize(rng() % b.size());
        } else {
            int n = 1 + (int)(rng() % 8);
            for (int i = 0; i < n; i++) {
                // Aim at headers and node headers most of the time.
                size_t off = kind == 1   ? rng() % 64
                             : kind == 2 ? (rng() % (b.size() / 512 + 1)) * 512 + rng() % 13
                                         : rng() % b.size();
                // The chosen offset can lie past the end: 2560 bytes give block numbers 0 to 5,
                // and block 5 would start at 2560. The random byte can also equal the old one, so
                // a round may change nothing.
                if (off < b.size()) b[off] = (uint8_t)rng();
            }
        }
        write_bytes(path(names[which]), b);
        try {
            OPEN(REGISTER);
            if (err_code() == 0) {
                read_everything();
                fill_reg(5, "NEW", 5000 + iter);
                ADD(REGISTER);
                GET(REGISTER, 7);
                if (err_code() == 0) DELETE(REGISTER);
            } else {
                codes++;
            }
        } catch (const FatalStop& s) {
            stops++;
            EXPECT_TRUE(s.code == 36 || s.code == 38 || s.code == 46 || s.code == 47 || s.code == WAIT_STOP)
                << "code " << s.code << " " << s.text;
        }
        // A stop can leave the file open. It has to be closed before its bytes are put back and
        // before the next OPEN.
        df_close_all(REGISTER);
        write_bytes(path(names[which]), good[which]);
    }
    EXPECT_GT(stops + codes, 0);
}

TEST_F(Damage, ShouldStopOnAKeyWhoseLeavesFormACycle) {
    CREATE(REGISTER);
    for (int i = 1; i <= 200; i++) {
        fill_reg(i, "P", i);
        ADD(REGISTER);
    }
    CLOSE(REGISTER);
    Bytes b = read_bytes(path("REGISTER.K01"));
    KeyFileHeader h;
    kf_header_unpack(b.data(), &h);
    ASSERT_GE(h.n_nodes, 3u);
    // The last leaf points back to the first one.
    put32(b.data() + h.last_leaf * 512 + 1, 1);
    write_bytes(path("REGISTER.K01"), b);
    OPEN(REGISTER);
    ASSERT_EQ(err_code(), 0);
    SET(REG_ID_NO_KEY);
    // 1000 reads over 200 entries would go round the leaves about five times, so the loop is sure
    // to pass the false link.
    EXPECT_STOP(for (int i = 0; i < 1000; i++) NEXT(REGISTER), ERR_INVALID_KEY_FILE);
    // A count above the node bound.
    df_close_all(REGISTER);
    // Sets the entry count of node 1, the first leaf, so the walk meets the damage at its start.
    b[1 * 512] = 200;
    write_bytes(path("REGISTER.K01"), b);
    OPEN(REGISTER);
    SET(REG_ID_NO_KEY);
    EXPECT_STOP(for (int i = 0; i < 1000; i++) NEXT(REGISTER), ERR_INVALID_KEY_FILE);
}

}  // namespace
