/*
 * Checks the pictures, which turn amounts, numbers, dates and text into strings of fixed width and
 * read them back. Tables pin single examples and edge cases first. Sweeps then compare the library
 * with models written separately here: amounts are built from whole cents by model_amount, and
 * dates come from a calendar counted day by day. The last test sets the DECIMAL path against the
 * REAL path instead of a model. Reading a two-digit year depends on a process-wide current year,
 * so the date tests set it before they read and put it back to 0 at the end.
 */
#include "seed.h"
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "dates.h"
#include "decimal.h"
#include "pictures.h"

namespace {

// Outputs in the tables are written with '_' for a blank, as in
// [______0.00_], so that leading and trailing blanks are visible.
std::string shown(std::string s) {
    // The string is passed by value, so the caller's result keeps its blanks and its length can
    // still be checked.
    for (char& c : s)
        if (c == ' ') c = '_';
    return s;
}

// The kind chooses both how the table's text is parsed and which formatting function gets the
// value. The enum is unscoped, so a failure message can print it as a number.
enum ValueKind { AS_DEC, AS_DOUBLE, AS_LONG, AS_DAY };

// Values are kept as text so that one table can hold an exact 99999.995, which a double cannot,
// beside nan and 1e300.
struct FormatCase {
    const Picture* pic;
    ValueKind kind;
    const char* value;  // decimal text; parsed as the kind says
    const char* want;   // '_' for a blank
};

// AS_DAY calls pic_format_date directly and does not use c.pic for formatting; a date given
// AS_LONG or AS_DOUBLE goes through the general functions with PIC_DATE. Day 69039 appears in both
// ways, so the two routes are held to the same text.
std::string format_case(const FormatCase& c) {
    switch (c.kind) {
        case AS_DEC:
            return pic_format_dec(*c.pic, dec_from_text(c.value));
        case AS_DOUBLE:
            return pic_format_double(*c.pic, std::strtod(c.value, nullptr));
        case AS_LONG:
            return pic_format_long(*c.pic, std::strtoll(c.value, nullptr, 10));
        case AS_DAY:
            return pic_format_date((int32_t)std::strtol(c.value, nullptr, 10));
    }
    // Reached only by a value outside the enum; the empty string then fails the comparison with
    // the wanted text.
    return "";
}

// Rounding comes before the check for room: 99999.995 becomes 100000.00, which needs six whole
// digits, so the field fills with stars, while 99999.994 becomes 99,999.99 and fits. The sign is
// also settled after rounding, so -0.004 shows as a plain 0.00. PIC_HUNDREDTHS differs: it takes
// the whole part of the value and puts the point before its last two digits, so 1234.99 is cut to
// 1234 and shown as 12.34.
TEST(Pictures, ShouldFormatTheDocumentedExamplesAndEdgeCases) {
    const FormatCase cases[] = {
        // signed amount
        {&PIC_SIGNED_AMOUNT, AS_DEC, "0", "______0.00_"},
        {&PIC_SIGNED_AMOUNT, AS_DEC, "1234.5", "__1,234.50_"},
        {&PIC_SIGNED_AMOUNT, AS_DOUBLE, "1234.5", "__1,234.50_"},
        {&PIC_SIGNED_AMOUNT, AS_DEC, "-5.5", "_____(5.50)"},
        {&PIC_SIGNED_AMOUNT, AS_DEC, "-0.5", "_____(0.50)"},
        {&PIC_SIGNED_AMOUNT, AS_DEC, "-12345.67", "(12,345.67)"},
        {&PIC_SIGNED_AMOUNT, AS_DEC, "-1234.5", "_(1,234.50)"},
        {&PIC_SIGNED_AMOUNT, AS_DEC, "123456", "***********"},
        {&PIC_SIGNED_AMOUNT, AS_LONG, "123456", "***********"},
        {&PIC_SIGNED_AMOUNT, AS_DEC, "5", "______5.00_"},
        {&PIC_SIGNED_AMOUNT, AS_DOUBLE, "99999.995", "***********"},
        {&PIC_SIGNED_AMOUNT, AS_DEC, "99999.995", "***********"},
        {&PIC_SIGNED_AMOUNT, AS_DEC, "-99999.995", "***********"},
        {&PIC_SIGNED_AMOUNT, AS_DEC, "99999.994", "_99,999.99_"},
        {&PIC_SIGNED_AMOUNT, AS_DOUBLE, "99.995", "____100.00_"},
        {&PIC_SIGNED_AMOUNT, AS_DOUBLE, "1.005", "______1.01_"},  // the decimal expansion, not the binary one
        {&PIC_SIGNED_AMOUNT, AS_DOUBLE, "-1.005", "_____(1.01)"},
        {&PIC_SIGNED_AMOUNT, AS_DEC, "-0.004", "______0.00_"},  // rounds to zero: no sign
        {&PIC_SIGNED_AMOUNT, AS_DOUBLE, "-0.0", "______0.00_"},
        {&PIC_SIGNED_AMOUNT, AS_DOUBLE, "1e20", "***********"},
        {&PIC_SIGNED_AMOUNT, AS_DOUBLE, "-1e300", "***********"},
        {&PIC_SIGNED_AMOUNT, AS_DOUBLE, "1e-300", "______0.00_"},
        {&PIC_SIGNED_AMOUNT, AS_DOUBLE, "nan", "***********"},
        {&PIC_SIGNED_AMOUNT, AS_DOUBLE, "inf", "***********"},
        // unsigned and check amounts
        {&PIC_UNSIGNED_AMOUNT, AS_DEC, "-5.5", "_____5.50"},
        {&PIC_UNSIGNED_AMOUNT, AS_DEC, "12345.67", "12,345.67"},
        {&PIC_UNSIGNED_AMOUNT, AS_DEC, "100000", "*********"},
        {&PIC_UNSIGNED_AMOUNT, AS_DEC, "999.999", "_1,000.00"},  // the carry adds a comma
        {&PIC_CHECK_AMOUNT, AS_DEC, "12.34", "***12.34"},
        {&PIC_CHECK_AMOUNT, AS_DEC, "0.5", "****0.50"},
        {&PIC_CHECK_AMOUNT, AS_DEC, "-12.34", "***12.34"},
        {&PIC_CHECK_AMOUNT, AS_DEC, "12345.67", "12345.67"},
        {&PIC_CHECK_AMOUNT, AS_DEC, "0", "****0.00"},
        {&PIC_CHECK_AMOUNT, AS_DEC, "123456", "********"},
        // percentage
        {&PIC_PERCENTAGE, AS_DEC, "12.5", "__12.50_"},
        {&PIC_PERCENTAGE, AS_DEC, "-3", "__(3.00)"},
        {&PIC_PERCENTAGE, AS_DOUBLE, "-100", "(100.00)"},
        {&PIC_PERCENTAGE, AS_DOUBLE, "1000", "********"},
        // whole-number pictures
        {&PIC_ID_NUMBER, AS_LONG, "7", "___7"},
        {&PIC_ID_NUMBER, AS_LONG, "0", "____"},
        {&PIC_ID_NUMBER, AS_LONG, "9999", "9999"},
        {&PIC_ID_NUMBER, AS_LONG, "10000", "****"},
        {&PIC_ID_NUMBER, AS_DEC, "6.5", "___7"},
        {&PIC_ID_NUMBER, AS_DEC, "0.4", "____"},
        // four digits where PIC_ID_NUMBER has them, a fifth in the blank after
        {&PIC_ID_NUMBER_SPILL, AS_LONG, "7", "___7_"},
        {&PIC_ID_NUMBER_SPILL, AS_LONG, "0", "_____"},
        {&PIC_ID_NUMBER_SPILL, AS_LONG, "9999", "9999_"},
        {&PIC_ID_NUMBER_SPILL, AS_LONG, "10000", "10000"},
        {&PIC_ID_NUMBER_SPILL, AS_DEC, "101", "_101_"},
        {&PIC_ID_NUMBER_SPILL, AS_DEC, "99999", "99999"},
        {&PIC_ID_NUMBER_SPILL, AS_DOUBLE, "12345", "12345"},
        {&PIC_ID_NUMBER_SPILL, AS_DEC, "100000", "*****"},
        {&PIC_ACCOUNT_NUMBER, AS_LONG, "205", "205"},
        {&PIC_ACCOUNT_NUMBER, AS_LONG, "-5", "__5"},
        {&PIC_COPIES, AS_LONG, "3", "3"},
        {&PIC_COPIES, AS_LONG, "10", "*"},
        // calculator pictures: one comma, and three
        {&PIC_CALCULATOR, AS_DEC, "1234567.5", "_1234,567.50"},
        {&PIC_CALCULATOR, AS_DEC, "-1234567.5", "-1234,567.50"},
        {&PIC_CALCULATOR, AS_DEC, "-0.5", "_______-0.50"},
        {&PIC_CALCULATOR, AS_DEC, "999", "______999.00"},
        {&PIC_CALCULATOR, AS_DOUBLE, "10000000", "************"},
        {&PIC_CALCULATOR_LONG, AS_DEC, "-12345678901.2345", "-12,345,678,901.235"},
        {&PIC_CALCULATOR_LONG, AS_DOUBLE, "1234567.0005", "______1,234,567.001"},
        {&PIC_CALCULATOR_LONG, AS_DOUBLE, "0", "______________0.000"},
        {&PIC_CALCULATOR_LONG, AS_DOUBLE, "100000000000", "*******************"},
        // date
        {&PIC_DATE, AS_DAY, "69039", "_1/05/90"},
        {&PIC_DATE, AS_DAY, "72686", "12/31/99"},
        {&PIC_DATE, AS_DAY, "4", "_1/01/01"},
        {&PIC_DATE, AS_DAY, "109211", "12/31/99"},
        {&PIC_DATE, AS_DAY, "0", "__/__/__"},
        {&PIC_DATE, AS_DAY, "3", "__/__/__"},
        {&PIC_DATE, AS_DAY, "-5", "__/__/__"},
        {&PIC_DATE, AS_DAY, "174748", "__/__/__"},
        {&PIC_DATE, AS_LONG, "69039", "_1/05/90"},
        {&PIC_DATE, AS_DOUBLE, "69039.9", "_1/05/90"},
        // patterns
        {&PIC_HUNDREDTHS, AS_LONG, "1234", "_12.34"},
        {&PIC_HUNDREDTHS, AS_LONG, "5", "___.05"},
        {&PIC_HUNDREDTHS, AS_LONG, "0", "___.00"},
        {&PIC_HUNDREDTHS, AS_LONG, "99999", "999.99"},
        {&PIC_HUNDREDTHS, AS_LONG, "100000", "******"},
        {&PIC_HUNDREDTHS, AS_DOUBLE, "1234.99", "_12.34"},  // cut, not rounded
        {&PIC_HUNDREDTHS, AS_LONG, "-5", "******"},         // no room for a sign
        {&PIC_HUNDREDTHS, AS_DOUBLE, "-0.5", "___.00"},
        {&PIC_MARK, AS_LONG, "0", "_"},
        {&PIC_MARK, AS_LONG, "1", "*"},
        {&PIC_MARK, AS_LONG, "-1", "*"},
        {&PIC_BAR, AS_LONG, "0", "|"},
        {&PIC_BAR, AS_LONG, "7", "*"},
        {&PIC_BAR, AS_DEC, "0.5", "|"},
        // a number in a text picture shows its plain text
        {&PIC_TEXT_20, AS_DEC, "-12.50", "-12.5_______________"},
    };
    for (const FormatCase& c : cases) {
        std::string got = format_case(c);
        EXPECT_EQ(shown(got), c.want) << c.pic->label << " of " << c.value << " (kind " << c.kind << ")";
        // The width must hold even for overflow and blank results, because a screen column relies
        // on a picture filling exactly its own cells.
        EXPECT_EQ((int)got.size(), c.pic->width) << c.pic->label << " of " << c.value;
    }
}

// Text is filled with blanks or cut on the right, and leading blanks stay: " x " in five columns
// becomes a blank, x and three blanks.
TEST(Pictures, ShouldPadOrCutText) {
    struct TextCase {
        const Picture* pic;
        const char* text;
        const char* want;
    };
    // The table keeps the address of w5, so the picture has to outlive the loop that uses it.
    const Picture w5 = pic_text(5);
    const TextCase cases[] = {
        {&PIC_TEXT_3, "ab", "ab_"},
        {&PIC_TEXT_3, "abcd", "abc"},
        {&PIC_TEXT_1, "", "_"},
        {&w5, " x ", "_x___"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(shown(pic_format_text(*c.pic, c.text)), c.want) << c.text;
    // Widths outside the range are pulled to its ends: 0 becomes 1, and 200 becomes PIC_MAX_WIDTH.
    EXPECT_EQ(pic_text(0).width, 1);
    EXPECT_EQ(pic_text(200).width, PIC_MAX_WIDTH);
    // Reading cuts to the width as formatting does, but neither pads a short text nor trims its
    // blanks.
    EXPECT_EQ(pic_read_text(PIC_TEXT_3, "abcdef"), "abc");
    EXPECT_EQ(pic_read_text(PIC_TEXT_20, " a b "), " a b ");
}

// Numbers are read by column, not parsed as free text. In "__1_2__.5__" the five whole-digit
// columns hold blank, 1, 2, blank, blank, which reads as 01200, and the two decimals hold 5 and
// blank, which gives 1200.50. Text that holds no digits reads as zero, not as an error.
TEST(Pictures, ShouldReadNumericEntryTextBack) {
    struct ReadCase {
        const Picture* pic;
        const char* text;  // '_' for a blank
        const char* want;
    };
    const ReadCase cases[] = {
        {&PIC_SIGNED_AMOUNT, "__1,234.50_", "1234.50"},
        {&PIC_SIGNED_AMOUNT, "(12,345.67)", "-12345.67"},
        {&PIC_SIGNED_AMOUNT, "_____(5.50)", "-5.50"},
        {&PIC_SIGNED_AMOUNT, "_____(0.00)", "0.00"},  // no negative zero
        {&PIC_SIGNED_AMOUNT, "***********", "0.00"},  // nothing readable
        {&PIC_SIGNED_AMOUNT, "", "0.00"},
        {&PIC_SIGNED_AMOUNT, "__-___5.00_", "-5.00"},         // '-' in a digit column
        {&PIC_SIGNED_AMOUNT, "___-__5.00_", "-5.00"},         // '-' in the comma column
        {&PIC_SIGNED_AMOUNT, "-_____5.00_", "-5.00"},         // '-' in the sign column
        {&PIC_SIGNED_AMOUNT, "______5-00_", "5.00"},          // '-' in the point column does not count
        {&PIC_SIGNED_AMOUNT, "_00,012.30_", "12.30"},         // leading zeros
        {&PIC_SIGNED_AMOUNT, "__1_2__.5__", "1200.50"},       // a blank is a 0 digit
        {&PIC_SIGNED_AMOUNT, "__1x2__.5__", "1200.50"},       // another character too
        {&PIC_SIGNED_AMOUNT, "__9,999.99_extra", "9999.99"},  // beyond the width
        {&PIC_UNSIGNED_AMOUNT, "_____5.50", "5.50"},
        {&PIC_UNSIGNED_AMOUNT, "-____5.50", "-5.50"},
        {&PIC_CHECK_AMOUNT, "***12.34", "12.34"},
        {&PIC_PERCENTAGE, "__(3.00)", "-3.00"},
        {&PIC_CALCULATOR, "-1234,567.50", "-1234567.50"},
        {&PIC_CALCULATOR_LONG, "-12,345,678,901.235", "-12345678901.235"},
        {&PIC_ID_NUMBER, "____", "0"},
        {&PIC_ID_NUMBER, "___7", "7"},
        {&PIC_ID_NUMBER, "__7", "70"},  // read by column: the missing column is a 0
        {&PIC_ACCOUNT_NUMBER, "205", "205"},
        {&PIC_COPIES, "3", "3"},
    };
    for (const ReadCase& c : cases) {
        std::string text = c.text;
        for (char& ch : text)
            if (ch == '_') ch = ' ';
        Dec got = pic_read_number(*c.pic, text);
        EXPECT_EQ(dec_to_text(got), c.want) << c.pic->label << " reading [" << c.text << "]";
        // The number of places comes from the picture and not from the text, so an empty signed
        // amount is still a zero with two places.
        EXPECT_EQ(got.places, c.pic->places) << c.pic->label << " reading [" << c.text << "]";
    }
    EXPECT_EQ(pic_read_long(PIC_ID_NUMBER, " 123"), 123);
    EXPECT_EQ(pic_read_long(PIC_SIGNED_AMOUNT, "     (5.99)"), -5);  // cut toward zero
}

TEST(Pictures, ShouldReadDatesBack) {
    pic_set_this_year(2026);  // two-digit years fall in 1947 .. 2046
    const int32_t d2005 = date_from_ymd(2005, 1, 5);
    const int32_t d1805 = date_from_ymd(1805, 3, 1);
    struct DateCase {
        const char* text;
        // The date the field held before, as a day number, or 0 for none. It decides the century
        // only when its own two-digit year is typed again: after a date in 1805, "05" stays in
        // 1805 but "06" reads as 2006.
        int32_t previous;
        // Day number expected, with 0 for text that is no date.
        int32_t want;
    };
    // Two-digit years use the window set above, so 46 reads as 2046 and 47 as 1947. Four-digit
    // years ignore the window but must lie in 1801 to 2099: 12/31/1800 and 1/1/2100 both give 0. A
    // date needs exactly three parts, so "1/5" and "1/5/90/4" are refused.
    const DateCase cases[] = {
        {"1/5/90", 0, 69039},
        {"1-5-90", 0, 69039},
        {" 1/05/90", 0, 69039},
        {"1.5.1990", 0, 69039},
        {"12/31/99", 0, 72686},
        {"12/31/2099", 0, 109211},
        {"1/1/01", 0, date_from_ymd(2001, 1, 1)},  // up to twenty years ahead: 20xx
        {"12/31/46", 0, date_from_ymd(2046, 12, 31)},
        {"1/1/47", 0, date_from_ymd(1947, 1, 1)},  // beyond: 19xx
        {"1/1/1801", 0, 4},
        {"2/29/90", 0, 0},
        {"2/29/00", 0, date_from_ymd(2000, 2, 29)},
        {"2/29/1900", 0, 0},  // 1900 is not a leap year
        {"2/29/2000", 0, date_from_ymd(2000, 2, 29)},
        {"13/1/90", 0, 0},
        {"0/1/90", 0, 0},
        {"4/31/90", 0, 0},
        {"12/31/1800", 0, 0},
        {"1/1/2100", 0, 0},
        {"", 0, 0},
        {"        ", 0, 0},
        {"  /  /  ", 0, 0},
        {"1/5", 0, 0},
        {"1/5/90/4", 0, 0},
        {"1/5/0000000000090", 0, 0},  // absurdly long numbers are no date
        // The century of the date the field held is kept for its own
        // two-digit year, so an untouched field keeps 2005 or 1805.
        {" 1/05/05", d2005, d2005},
        {" 3/01/05", d1805, d1805},
        {" 2/07/05", d2005, date_from_ymd(2005, 2, 7)},
        {" 1/05/06", d1805, date_from_ymd(2006, 1, 5)},
        {" 1/05/05", 0, date_from_ymd(2005, 1, 5)},
        {" 1/05/26", 0, date_from_ymd(2026, 1, 5)},
    };
    for (const DateCase& c : cases)
        EXPECT_EQ(pic_read_date(c.text, c.previous), c.want) << "[" << c.text << "] previous " << c.previous;
    pic_set_this_year(0);
}

// Near the end of the calendar the window stops at 2099, the last year a
// date field holds: a two-digit year never reads as 2100 or later.
TEST(Pictures, ShouldKeepTheTwoDigitYearWindowInsideTheCalendar) {
    struct WindowCase {
        int this_year;
        const char* text;
        int want_year;  // 0: no date
    };
    // The window ends twenty years after the current year, or at 2099 if that comes first, and
    // covers the hundred years up to there. In 2078 it runs from 1999 to 2098, so 99 reads as
    // 1999; in 2079 it runs from 2000 to 2099, so 99 reads as 2099.
    const WindowCase cases[] = {
        {2099, "12/31/99", 2099}, {2099, "1/1/00", 2000},  {2099, "6/15/19", 2019}, {2085, "1/1/05", 2005},
        {2085, "1/1/99", 2099},   {2079, "1/1/99", 2099},  {2079, "1/1/00", 2000},  {2078, "1/1/99", 1999},
        {2078, "1/1/98", 2098},   {2027, "1/4/27", 2027},  {2027, "1/4/47", 2047},  {2027, "1/4/48", 1948},
        {2028, "2/29/28", 2028},  {2028, "2/29/48", 2048}, {2028, "2/29/49", 0},  // 1949 is not a leap year
    };
    for (const WindowCase& c : cases) {
        pic_set_this_year(c.this_year);
        const int32_t got = pic_read_date(c.text, 0);
        // y starts at 0 so that a refused text compares equal to a want_year of 0; the month and
        // day are filled in but not compared.
        int y = 0, m, d;
        if (got) {
            ASSERT_TRUE(date_to_ymd(got, &y, &m, &d));
        }
        EXPECT_EQ(y, c.want_year) << "[" << c.text << "] in " << c.this_year;
    }
    pic_set_this_year(0);
}

TEST(Pictures, ShouldDescribeEachColumnForTheEditor) {
    struct RowCase {
        const Picture* pic;
        const char* want;  // D digit, C comma, P point, S sign, L literal, T text
    };
    const RowCase cases[] = {
        {&PIC_SIGNED_AMOUNT, "SDDCDDDPDDS"},
        {&PIC_UNSIGNED_AMOUNT, "DDCDDDPDD"},
        {&PIC_CHECK_AMOUNT, "DDDDDPDD"},
        {&PIC_PERCENTAGE, "SDDDPDDS"},
        {&PIC_ID_NUMBER, "DDDD"},
        {&PIC_CALCULATOR, "SDDDDCDDDPDD"},
        {&PIC_CALCULATOR_LONG, "SDDCDDDCDDDCDDDPDDD"},
        {&PIC_DATE, "DDLDDLDD"},
        {&PIC_HUNDREDTHS, "DDDPDD"},
        {&PIC_MARK, "L"},
        {&PIC_BAR, "L"},
        {&PIC_TEXT_3, "TTT"},
    };
    // The value returned by pic_position is used as the index here, so the letters must stand in
    // the order of the position constants. Changing that order means changing this array with it.
    const char letter[] = {'D', 'C', 'P', 'S', 'L', 'T'};
    for (const RowCase& c : cases) {
        std::string got;
        for (int i = 0; i < c.pic->width; i++) got += letter[pic_position(*c.pic, i)];
        EXPECT_EQ(got, c.want) << c.pic->label;
    }
    // Columns count from 0, so an 11-column picture ends at 10. Positions on either side of it
    // answer POS_TEXT instead of reading outside the pattern.
    EXPECT_EQ(pic_position(PIC_SIGNED_AMOUNT, -1), POS_TEXT);
    EXPECT_EQ(pic_position(PIC_SIGNED_AMOUNT, 11), POS_TEXT);
    // In SDDCDDDPDDS the point is the eighth column, hence 7 counted from 0; a picture without
    // decimals answers -1.
    EXPECT_EQ(pic_point_column(PIC_SIGNED_AMOUNT), 7);
    EXPECT_EQ(pic_point_column(PIC_ID_NUMBER), -1);
    for (const Picture* p : PIC_ALL) EXPECT_TRUE(pic_is_well_formed(*p)) << p->label;
    // The pattern has two marks on each side of the point while the counts given are 3 and 2, so
    // they cannot agree and the check must refuse it.
    const Picture broken = {"broken", PIC_KIND_NUMERIC, 5, "##.##", 3, 2, PIC_SIGN_NONE, 0, false};
    EXPECT_FALSE(pic_is_well_formed(broken));
}

// ---------------------------------------------------------------------------
// Independent model: whole cents printed with snprintf, grouped by hand.

std::string group(const std::string& whole, int max_commas) {
    std::string out;
    int commas = 0;
    for (int i = (int)whole.size(); i > 0; i -= 3) {
        // The leftmost group may be short, so its start is held at 0.
        int from = i - 3 < 0 ? 0 : i - 3;
        std::string chunk = whole.substr(from, i - from);
        bool last = from == 0;
        if (out.empty()) {
            out = chunk;
        } else if (commas < max_commas) {
            out = chunk + "," + out;
            commas++;
        } else {
            out = chunk + out;
        }
        if (last) break;
    }
    return out;
}

std::string right_justify(const std::string& s, int width, char pad = ' ') {
    // A text that is already full is returned uncut, so a model result that is too long shows up
    // as a mismatch. The early return also keeps the unsigned subtraction below from wrapping.
    if ((int)s.size() >= width) return s;
    return std::string(width - s.size(), pad) + s;
}

// cents may be large; %.2f of the exact cent count over 100 stays exact
// below 2^53 / 100.
std::string model_amount(int64_t cents, const char* picture) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", std::fabs((double)cents) / 100.0);
    std::string plain = buf;
    std::string whole = plain.substr(0, plain.find('.'));
    std::string frac = plain.substr(plain.find('.'));
    bool neg = cents < 0;
    std::string name = picture;
    if (name == "signed") {
        // Five whole digits fit, so 9999999 cents is the largest amount shown and 10000000 gives
        // stars. Digits are counted before the commas go in.
        if (whole.size() > 5) return std::string(11, '*');
        std::string body = group(whole, 9) + frac;
        // A positive amount ends in a blank where a negative one has its closing bracket, which
        // keeps the decimal points in line.
        return right_justify(neg ? "(" + body + ")" : body + " ", 11);
    }
    if (name == "unsigned") {
        if (whole.size() > 5) return std::string(9, '*');
        // The sign is dropped, so -550 and 550 cents give the same text; the check picture below
        // does the same.
        return right_justify(group(whole, 9) + frac, 9);
    }
    if (name == "check") {
        if (whole.size() > 5) return std::string(8, '*');
        // Stars are the fill here and not only the sign of overflow: 1234 cents becomes ***12.34,
        // and no comma is used.
        return right_justify(whole + frac, 8, '*');
    }
    if (name == "calculator") {
        if (whole.size() > 7) return std::string(12, '*');
        // The minus is joined to the digits before padding, so it stands right beside them and not
        // in the first column. Seven whole digits with a minus and one comma use exactly the 12
        // columns.
        return right_justify((neg ? "-" : "") + group(whole, 1) + frac, 12);
    }
    // An unknown name gives an empty text, which cannot equal a formatted picture.
    return "";
}

// Checks one amount in four pictures, through a DECIMAL and a double, against the model. A failed
// ASSERT leaves only this function, so the sweep that called it carries on with its next amount.
// The seed is used only in the messages.
void expect_amount(int64_t cents, std::mt19937_64::result_type seed) {
    static const char* names[] = {"signed", "unsigned", "check", "calculator"};
    // Runs parallel to names: the same index must mean the same picture in both arrays.
    static const Picture* pics[] = {&PIC_SIGNED_AMOUNT, &PIC_UNSIGNED_AMOUNT, &PIC_CHECK_AMOUNT, &PIC_CALCULATOR};
    for (int k = 0; k < 4; k++) {
        std::string want = model_amount(cents, names[k]);
        ASSERT_EQ(pic_format_dec(*pics[k], dec_make(cents, 2)), want)
            << names[k] << " cents " << cents << " seed " << seed;
        ASSERT_EQ(pic_format_double(*pics[k], (double)cents / 100.0), want)
            << names[k] << " double cents " << cents << " seed " << seed;
        // What the picture shows reads back as the value, for every value it can show.
        if (want[0] != '*') {
            Dec back = pic_read_number(*pics[k], want);
            // A picture without a sign loses it on display, so -550 cents shown as 5.50 is
            // expected back as 550. Units can be compared with cents directly because these
            // pictures have two places.
            int64_t expect_back = pics[k]->sign == PIC_SIGN_NONE && cents < 0 ? -cents : cents;
            ASSERT_EQ(back.units, expect_back) << names[k] << " read back [" << want << "]";
        }
    }
}

TEST(Pictures, ShouldAgreeWithAnIndependentModelOverASweepOfAmounts) {
    // The seed goes into the trace and the messages, so a failing random amount can be tied to the
    // run that drew it.
    const auto seed = CW_SEEDED();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    // Every cent up to 1,200.00 either way: every digit count up to the first comma.
    for (int64_t cents = -120000; cents <= 120000; cents++) expect_amount(cents, seed);
    // Around the overflow edges of each picture.
    for (int64_t edge : {10000000LL, 1000000000LL}) {
        for (int64_t d = -3000; d <= 3000; d++) {
            expect_amount(edge + d, seed);
            expect_amount(-edge + d, seed);
        }
    }
    std::mt19937_64 rng(seed);
    // The range is about twice what the calculator picture can show, so the draws include amounts
    // that fit it and amounts that overflow.
    std::uniform_int_distribution<int64_t> any(-2000000000LL, 2000000000LL);
    for (int i = 0; i < 50000; i++) expect_amount(any(rng), seed);
}

// Values with a third place: rounding of the dropped digit, halves away
// from zero, through both a DECIMAL and a REAL.
TEST(Pictures, ShouldRoundTheDroppedPlaceHalfAwayFromZero) {
    // A step of 7 shares no factor with 10, so the dropped digit runs through all ten values,
    // exact halves included. The start is a multiple of 7, so the sweep also meets zero.
    for (int64_t milli = -700000; milli <= 700000; milli += 7) {
        int64_t mag = milli < 0 ? -milli : milli;
        // Rounding is done on the magnitude and the sign put back afterwards, so both signs move
        // away from zero: 1005 gives 1010 / 10 = 101 cents, and -1005 gives -101. Adding 5 to a
        // negative number directly would pull its halves the other way.
        int64_t cents = (mag + 5) / 10 * (milli < 0 ? -1 : 1);
        std::string want = model_amount(cents, "signed");
        ASSERT_EQ(pic_format_dec(PIC_SIGNED_AMOUNT, dec_make(milli, 3)), want) << "milli " << milli;
        ASSERT_EQ(pic_format_double(PIC_SIGNED_AMOUNT, (double)milli / 1000.0), want) << "double milli " << milli;
    }
}

// Independent model: a calendar walked one day at a time, printed with
// snprintf.
TEST(Pictures, ShouldFormatAndReadBackEveryDate) {
    const int mdays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    pic_set_this_year(2026);  // two-digit years fall in 1947 .. 2046
    // Day numbers by two-digit year, month and day. Months and days count from 1, so index 0 is
    // unused there.
    int32_t in_window[100][13][32] = {};
    struct Day {
        int y, m, d;
        int32_t n;
    };
    std::vector<Day> days;
    // Day 4 is 1 January 1801, the first date a picture shows; lower numbers come out blank.
    int32_t n = 4;
    for (int y = 1801; n <= DATE_DISPLAY_MAX; y++) {
        // The century rule matters inside this range: 1900 has no 29 February but 2000 has one. A
        // slip here would shift the number of each later day.
        bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
        for (int m = 1; m <= 12 && n <= DATE_DISPLAY_MAX; m++) {
            int len = mdays[m - 1] + (m == 2 && leap ? 1 : 0);
            // Only this innermost loop advances n, so the numbers run on without a gap across
            // months and years. The limit is repeated in each loop so that the walk can stop in
            // the middle of a month.
            for (int d = 1; d <= len && n <= DATE_DISPLAY_MAX; d++, n++) {
                days.push_back({y, m, d, n});
                // The window holds exactly a hundred years, so each two-digit year belongs to one
                // of them and no slot is written twice.
                if (y >= 1947 && y <= 2046) in_window[y % 100][m][d] = n;
            }
        }
    }
    ASSERT_EQ(days.front().n, 4);
    ASSERT_EQ(days.back().n, DATE_DISPLAY_MAX);
    for (const Day& day : days) {
        char want[16];
        std::snprintf(want, sizeof want, "%2d/%02d/%02d", day.m, day.d, day.y % 100);
        std::string got = pic_format_date(day.n);
        ASSERT_EQ(got, want) << "day " << day.n;
        ASSERT_EQ(pic_format_long(PIC_DATE, day.n), want) << "day " << day.n;
        if (day.y > 2099) continue;  // shown but not entered
        // The same text is read twice. With its own date as the previous one it must keep its
        // century; alone it must land in the window. So " 1/05/05" made from 1805 first reads back
        // as 1805 and then as 2005.
        ASSERT_EQ(pic_read_date(got, day.n), day.n) << "[" << got << "] read back with its own century";
        ASSERT_EQ(pic_read_date(got), in_window[day.y % 100][day.m][day.d]) << "[" << got << "] read alone";
        char four[16];
        // Four-digit years must read back without help from the window or a previous date; dashes
        // and unpadded numbers are used here as well.
        std::snprintf(four, sizeof four, "%d-%d-%d", day.m, day.d, day.y);
        ASSERT_EQ(pic_read_date(four), day.n) << four;
    }
    pic_set_this_year(0);
}

}  // namespace

// DECIMALs of any number of places through every numeric picture agree
// with the REAL path, which goes through the value's decimal text: the
// direct formatting of DECIMALs rounds, overflows, signs and fills alike.
TEST(Pictures, ShouldFormatDecimalsOfAnyPlacesLikeTheirDecimalText) {
    // The seed is fixed, so each run tests the same values.
    std::mt19937_64 rng(7);
    for (const Picture* p : PIC_ALL) {
        // Date, text and pattern pictures are left out, since the comparison is about decimal
        // places and whole digits.
        if (p->kind != PIC_KIND_NUMERIC) continue;
        for (int places = 0; places <= 5; places++) {
            int64_t limit = 1;
            // The limit lets values run well past the picture's room: five whole digits and two
            // places give 10^8 units, or 1,000,000.00, ten times the first amount that overflows.
            // It stops growing at 10^13, which keeps the units small enough for a double to hold
            // exactly.
            for (int i = 0; i < p->int_digits + places + 1 && limit < 10000000000000LL; i++) limit *= 10;
            std::uniform_int_distribution<int64_t> any(-limit, limit);
            for (int i = 0; i < 3000; i++) {
                // The first forty values are -20 to 19 units, where amounts round to zero and lose
                // their sign; random draws from so wide a range would seldom land there.
                int64_t units = i < 40 ? i - 20 : any(rng);
                double real = (double)units;
                // Moves the point left once for each place, so 1234 units with two places become
                // about 12.34 as a REAL.
                for (int k = 0; k < places; k++) real /= 10;
                ASSERT_EQ(pic_format_dec(*p, dec_make(units, places)), pic_format_double(*p, real))
                    << p->label << " units " << units << " places " << places;
            }
        }
    }
}
