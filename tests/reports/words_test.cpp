// The amount in words printed on checks.
#include <gtest/gtest.h>

#include <string>

#include "checks.h"
#include "decimal.h"
#include "records.h"

namespace words_test {

// The spelling of a number of dollars below 100000, built from whole
// numbers rather than from picture characters.
static std::string below_hundred(int n) {
    static const char* small[] = {"",         "One",     "Two",     "Three",     "Four",     "Five",    "Six",
                                  "Seven",    "Eight",   "Nine",    "Ten",       "Eleven",   "Twelve",  "Thirteen",
                                  "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
    static const char* decades[] = {"",      "",      "Twenty",  "Thirty", "Forty",
                                    "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};
    if (n < 20) return small[n];
    std::string s = decades[n / 10];
    if (n % 10) s += std::string("-") + small[n % 10];
    return s;
}

static std::string model_words(int64_t cents) {
    const int64_t dollars = cents / 100;
    std::string parts;
    auto add = [&parts](const std::string& p) {
        if (p.empty()) return;
        if (!parts.empty()) parts += " ";
        parts += p;
    };
    if (dollars / 1000) add(below_hundred((int)(dollars / 1000)) + " Thousand");
    if (dollars / 100 % 10) add(below_hundred((int)(dollars / 100 % 10)) + " Hundred");
    add(below_hundred((int)(dollars % 100)));
    const std::string c = std::to_string(cents % 100 / 10) + std::to_string(cents % 10);
    std::string text = parts.empty() ? c + "/100" : parts + " and " + c + "/100";
    text += std::string(64, '*');
    // The text is cut at 80 while it still has its leading blank when it
    // starts below a thousand dollars.
    const size_t limit = dollars >= 1000 || dollars == 0 ? 80 : 79;
    if (text.size() > limit) text.resize(limit);
    text.resize(80, ' ');
    return text;
}

TEST(CheckWords, ShouldSpellTheAmountsOfTheCheckForm) {
    const struct {
        int64_t cents;
        const char* words;
    } cases[] = {
        {123456, "One Thousand Two Hundred Thirty-Four and 56/100"},
        {1500, "Fifteen and 00/100"},
        {56, "56/100"},
        {10000, "One Hundred and 00/100"},
        {2000000, "Twenty Thousand and 00/100"},
        {1100000, "Eleven Thousand and 00/100"},
        {9009, "Ninety and 09/100"},
        {9999999, "Ninety-Nine Thousand Nine Hundred Ninety-Nine and 99/100"},
        {100000, "One Thousand and 00/100"},
        {1000, "Ten and 00/100"},
        {1901, "Nineteen and 01/100"},
        {1, "01/100"},
        {700, "Seven and 00/100"},
        {4000000, "Forty Thousand and 00/100"},
        {1001700, "Ten Thousand Seventeen and 00/100"},
        {8000500, "Eighty Thousand Five and 00/100"},
        {30000, "Three Hundred and 00/100"},
    };
    for (const auto& c : cases) {
        const std::string got = ck_words(dec_make(c.cents, 2));
        ASSERT_EQ(got.size(), 80u) << c.cents;
        EXPECT_EQ(got.substr(0, 70), (c.words + std::string(70, '*')).substr(0, 70)) << "cents " << c.cents;
    }
}

TEST(CheckWords, ShouldCutTheTextAtEightyWithItsLeadingBlank) {
    // 99999.99 spells 56 characters; 64 asterisks take it past 80.
    EXPECT_EQ(ck_words(dec_make(9999999, 2)),
              std::string("Ninety-Nine Thousand Nine Hundred Ninety-Nine and 99/100") + std::string(24, '*'));
    // Below a thousand the text starts with a blank when it is cut, so one
    // character fewer is kept and a blank closes it.
    const std::string hundreds = "Seven Hundred Seventy-Seven and 77/100";
    EXPECT_EQ(ck_words(dec_make(77777, 2)), hundreds + std::string(79 - hundreds.size(), '*') + " ");
}

TEST(CheckWords, ShouldGiveBlanksForZeroAndSpellTheMagnitudeOfANegativeAmount) {
    EXPECT_EQ(ck_words(dec_make(0, 2)), std::string(80, ' '));
    EXPECT_EQ(ck_words(dec_make(-1500, 2)), ck_words(dec_make(1500, 2)));
}

TEST(CheckWords, ShouldReadTheAmountOfTheRecordBuffer) {
    REG.CHE_AMOUNT = dec_make(2500, 2);
    EXPECT_EQ(CKWORDS(), ck_words(dec_make(2500, 2)));
}

// Every cent amount up to 100000.00 in steps that visit every digit in
// every position, against the whole-number model above.
TEST(CheckWords, ShouldAgreeWithAWholeNumberSpellingOverTheRange) {
    for (int64_t cents = 1; cents < 10000000; cents += (cents < 200000 ? 1 : 997)) {
        const std::string got = ck_words(dec_make(cents, 2));
        const std::string want = model_words(cents);
        if (got != want) {
            ADD_FAILURE() << "cents " << cents << "\n got  [" << got << "]\n want [" << want << "]";
            return;
        }
    }
}

}  // namespace words_test
