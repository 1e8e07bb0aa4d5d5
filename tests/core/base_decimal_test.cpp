/*
 * Checks exact decimal amounts on their way through arithmetic, storing into a field of fixed
 * size, text and packed bytes. Storing rounds half away from zero, then drops integer digits that
 * do not fit, without an error. Hand-picked cases pin each rule, and a seeded sweep compares
 * storing, packing and text with a separate integer model.
 */
#include "seed.h"
#include <gtest/gtest.h>

#include <random>

#include "decimal.h"

namespace {

// The digits count includes the places: (7, 2) leaves five integer digits.
struct StoreCase {
    const char* in;
    int digits, places;
    const char* out;
};

TEST(Decimal, ShouldStoreByTheFieldRules) {
    const StoreCase cases[] = {
        {"1.005", 7, 2, "1.01"},  // half away from zero
        {"-1.005", 7, 2, "-1.01"},
        {"1.004", 7, 2, "1.00"},
        {"-0.004", 7, 2, "0.00"},  // below one unit: positive zero
        {"0.005", 7, 2, "0.01"},
        {"123456.78", 7, 2, "23456.78"},  // keeps the low-order integer digits
        {"-123456.78", 7, 2, "-23456.78"},
        {"100000", 7, 2, "0.00"},
        {"99999.995", 7, 2, "0.00"},  // rounds to 100000.00, then loses the 1
        {"12.5", 3, 0, "13"},
        {"-12.5", 3, 0, "-13"},
        {"1234", 3, 0, "234"},
        {"7", 5, 0, "7"},
        // Places already those of the field: kept while inside it, cut at
        // its limit.
        {"-99999.99", 7, 2, "-99999.99"},
        {"100000.00", 7, 2, "0.00"},
        {"-100001.50", 7, 2, "-1.50"},
    };
    for (const auto& c : cases) {
        Dec v = dec_store(dec_from_text(c.in), c.digits, c.places);
        EXPECT_EQ(dec_to_text(v), c.out) << "store " << c.in << " into (" << c.digits << "," << c.places << ")";
    }
}

TEST(Decimal, ShouldStoreDoublesWithoutBinaryArtefacts) {
    // The double nearest 1.005 lies slightly below it, so rounding its binary value directly would
    // give 1.00. The same holds for 2.675.
    EXPECT_EQ(dec_to_text(dec_store_double(1.005, 7, 2)), "1.01");
    EXPECT_EQ(dec_to_text(dec_store_double(0.1 + 0.2, 7, 2)), "0.30");
    EXPECT_EQ(dec_to_text(dec_store_double(-2.675, 9, 2)), "-2.68");
    EXPECT_EQ(dec_to_text(dec_store_double(1e-12, 9, 2)), "0.00");
}

TEST(Decimal, ShouldComputeExactly) {
    Dec a = dec_from_text("0.10"), b = dec_from_text("0.20");
    EXPECT_EQ(dec_to_text(dec_store(dec_add(a, b), 7, 2)), "0.30");
    EXPECT_EQ(dec_to_text(dec_store(dec_sub(a, b), 7, 2)), "-0.10");
    EXPECT_EQ(dec_to_text(dec_store(dec_mul(dec_from_text("19.99"), dec_from_text("3")), 7, 2)), "59.97");
    EXPECT_EQ(dec_to_text(dec_store(dec_div(dec_from_text("10"), dec_from_text("3")), 7, 2)), "3.33");
    EXPECT_EQ(dec_to_text(dec_store(dec_div(dec_from_text("-2"), dec_from_text("3")), 7, 2)), "-0.67");
    // Division by zero yields zero and raises nothing, so a caller that must tell the two apart
    // has to test the divisor.
    EXPECT_TRUE(dec_is_zero(dec_div(dec_from_text("5"), dec_from_text("0"))));
    // Comparison goes by value, not by the number of places.
    EXPECT_EQ(dec_cmp(dec_from_text("1.5"), dec_from_text("1.50")), 0);
    EXPECT_EQ(dec_cmp(dec_from_text("-1"), dec_from_text("0.01")), -1);
}

TEST(Decimal, ShouldPackAsTheFileFormatSays) {
    uint8_t b[5];
    // 5 integer digits and 2 places in 4 bytes: sign nibble, then 7 digits.
    dec_pack(dec_from_text("12345.67"), 7, 2, b);
    EXPECT_EQ(b[0], 0x01);
    EXPECT_EQ(b[1], 0x23);
    EXPECT_EQ(b[2], 0x45);
    EXPECT_EQ(b[3], 0x67);
    // A negative sign is 8 in the first nibble; the digits 0000550 fill the other seven.
    dec_pack(dec_from_text("-5.50"), 7, 2, b);
    EXPECT_EQ(b[0], 0x80);
    EXPECT_EQ(b[1], 0x00);
    EXPECT_EQ(b[2], 0x05);
    EXPECT_EQ(b[3], 0x50);
    dec_pack(dec_from_text("-0.001"), 7, 2, b);  // rounds to zero: positive
    EXPECT_EQ(b[0], 0x00);
    dec_pack(dec_from_text("42"), 3, 0, b);  // 2 bytes
    EXPECT_EQ(b[0], 0x00);
    EXPECT_EQ(b[1], 0x42);
    // The sign takes one nibble beside the digits, and an odd half byte is filled up: 9 digits
    // make 10 nibbles, so 5 bytes.
    EXPECT_EQ(dec_packed_size(9), 5);
    EXPECT_EQ(dec_packed_size(5), 3);
}

TEST(Decimal, ShouldUnpackDamagedBytesWithinTheField) {
    // A nibble above 9 reads as 9 and the sign nibble F as negative, so damaged bytes still give a
    // value the field can hold.
    const uint8_t junk[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(dec_to_text(dec_unpack(junk, 7, 2)), "-99999.99");
    // A negative sign on zero is dropped, so zero has one form.
    const uint8_t negzero[4] = {0x80, 0, 0, 0};
    EXPECT_EQ(dec_unpack(negzero, 7, 2).units, 0);
}

// Independent model: the store rule written in integer cents of a
// three-place value, checked with a round trip through the packed bytes.
TEST(Decimal, ShouldAgreeWithAModelOverASweepOfAmounts) {
    const unsigned seed = CW_SEEDED();
    // Puts the seed into each failure message, so the same random amounts can be run again.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int64_t> dist(-99999999999LL, 99999999999LL);
    for (int i = 0; i < 300000; i++) {
        // The first 200001 rounds cover every thousandth from -100.000 to 100.000; the rest draw
        // from the wide range.
        int64_t milli = i < 200001 ? (int64_t)i - 100000 : dist(rng);  // dense near 0, then wide
        int64_t mag = milli < 0 ? -milli : milli;
        // Works on the magnitude, so adding 5 rounds halves away from zero for both signs. For
        // 99999.995, (99999995 + 5) / 10 is 10000000, and the remainder leaves 0, as the field
        // rule demands.
        int64_t cents = (mag + 5) / 10 % 10000000;  // 7 digits: 5 integer + 2 places
        int64_t expect = milli < 0 ? -cents : cents;
        Dec v = dec_store(dec_make(milli, 3), 7, 2);
        ASSERT_EQ(v.units, expect) << "milli=" << milli;
        uint8_t b[4];
        dec_pack(v, 7, 2, b);
        ASSERT_EQ(dec_unpack(b, 7, 2).units, expect) << "milli=" << milli;
        ASSERT_EQ(dec_from_text(dec_to_text(v)).units, v.units);
    }
}

TEST(Decimal, ShouldCutIntegerStoresTowardZero) {
    EXPECT_EQ(store_long(2.9), 2);
    EXPECT_EQ(store_long(-2.9), -2);
    // 40000 does not fit 16 signed bits and wraps to -25536. The byte below cuts 257.5 to 257 and
    // keeps the low eight bits, 1.
    EXPECT_EQ(store_short(40000.0), (int16_t)40000);
    EXPECT_EQ(store_byte(257.5), 1);
    EXPECT_EQ(dec_to_long(dec_from_text("-7.99")), -7);
}

}  // namespace
