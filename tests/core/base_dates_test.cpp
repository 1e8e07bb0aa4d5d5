/*
 * Pins the day numbers that stand for dates, first by known values and refused input, then by
 * walking the whole range from 1801 to 2099 in both directions. Times of day and weekdays are
 * checked at their ends. Day 4 is 1 January 1801, and 0 is the answer for what is no date.
 */
#include <gtest/gtest.h>

#include "dates.h"

namespace {

TEST(Dates, ShouldMatchTheKnownDayNumbers) {
    EXPECT_EQ(date_from_ymd(1801, 1, 1), 4);
    // A hundred years after day 4: 36500 days plus 24 leap days, as 1900 has none, make 36528.
    EXPECT_EQ(date_from_ymd(1901, 1, 1), 36528);
    EXPECT_EQ(date_from_ymd(1990, 1, 5), 69039);
    EXPECT_EQ(date_from_ymd(1999, 12, 31), 72686);
    EXPECT_EQ(date_from_ymd(2099, 12, 31), 109211);
}

TEST(Dates, ShouldRefuseWhatIsNoDate) {
    EXPECT_EQ(date_from_ymd(1800, 12, 31), 0);
    EXPECT_EQ(date_from_ymd(2100, 1, 1), 0);
    EXPECT_EQ(date_from_ymd(1990, 2, 29), 0);
    // 1900 is no leap year, being divisible by 100 but not by 400; 2000 is one.
    EXPECT_EQ(date_from_ymd(1900, 2, 29), 0);
    EXPECT_NE(date_from_ymd(2000, 2, 29), 0);
    EXPECT_EQ(date_from_ymd(1990, 13, 1), 0);
    EXPECT_EQ(date_from_ymd(1990, 4, 31), 0);
    int y, m, d;
    EXPECT_FALSE(date_to_ymd(0, &y, &m, &d));
    // Day 3 is just before the first date, so conversion back fails there as it does past
    // DATE_DISPLAY_MAX.
    EXPECT_FALSE(date_to_ymd(3, &y, &m, &d));
    EXPECT_TRUE(date_to_ymd(DATE_DISPLAY_MAX, &y, &m, &d));
    EXPECT_FALSE(date_to_ymd(DATE_DISPLAY_MAX + 1, &y, &m, &d));
}

// Independent model: walk the calendar one day at a time from 1 January
// 1801 and check both directions for every day up to 31 December 2099.
TEST(Dates, ShouldAgreeWithADayByDayWalk) {
    const int mdays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int32_t n = 4;
    for (int y = 1801; y <= 2099; y++) {
        // Enough for this range, where 1900 is the only century year that is not a leap year.
        bool leap = y % 4 == 0 && y != 1900;
        for (int m = 1; m <= 12; m++) {
            int len = mdays[m - 1] + (m == 2 && leap ? 1 : 0);
            for (int d = 1; d <= len; d++, n++) {
                ASSERT_EQ(date_from_ymd(y, m, d), n) << y << "-" << m << "-" << d;
                int yy, mm, dd;
                ASSERT_TRUE(date_to_ymd(n, &yy, &mm, &dd));
                // Packs the date into one number, so a mismatch prints readably, such as 20000229.
                ASSERT_EQ(yy * 10000 + mm * 100 + dd, y * 10000 + m * 100 + d) << "day " << n;
            }
        }
    }
    // The loop leaves n one past the last day.
    EXPECT_EQ(n - 1, 109211);
}

TEST(Dates, ShouldGiveTimesInHundredthsPlusOne) {
    EXPECT_EQ(time_from_hms(0, 0, 0, 0), 1);
    // A day has 24 * 60 * 60 * 100 = 8640000 hundredths; the last is number 8639999 from zero,
    // plus one.
    EXPECT_EQ(time_from_hms(23, 59, 59, 99), 8640000);
    int32_t t = time_now();
    EXPECT_GE(t, 1);
    EXPECT_LE(t, 8640000);
    EXPECT_GT(date_today(), date_from_ymd(2000, 1, 1));
}

TEST(Dates, ShouldKnowTheWeekday) {
    EXPECT_EQ(date_weekday(date_from_ymd(1801, 1, 1)), 4);    // Thursday
    EXPECT_EQ(date_weekday(date_from_ymd(2026, 12, 20)), 0);  // Sunday
}

}  // namespace
