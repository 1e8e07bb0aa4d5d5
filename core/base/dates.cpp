/*
 * Converts between calendar dates and day numbers by arithmetic on 400-year cycles, without tables
 * of years. Both directions go through a count of days from 1 March of year 0, and EPOCH shifts
 * that count to the program's own numbering. The clock functions feed local time into the same
 * conversions.
 */
#include "dates.h"

#include <chrono>
#include <ctime>

bool date_is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int date_month_length(int year, int month) {
    static const int LEN[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && date_is_leap(year) ? 29 : LEN[month - 1];
}

namespace {

// Days from 1 March of year 0 (proleptic Gregorian) to the given date.
int64_t days_from_civil(int64_t y, int m, int d) {
    // January and February count with the year before, which puts the leap day at the very end of
    // a year.
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    // Days before the month, counted from March: April gives 155 / 5 = 31, May 308 / 5 = 61.
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

const int64_t EPOCH = days_from_civil(1801, 1, 1) - DATE_FIRST_DAY;

}  // namespace

int32_t date_from_ymd_unchecked(int year, int month, int day) {
    if (year < DATE_FIRST_YEAR || month < 1 || month > 12 || day < 1 || day > date_month_length(year, month)) return 0;
    return (int32_t)(days_from_civil(year, month, day) - EPOCH);
}

int32_t date_from_ymd(int year, int month, int day) {
    if (year > DATE_LAST_YEAR) return 0;
    return date_from_ymd_unchecked(year, month, day);
}

bool date_to_ymd(int32_t day_no, int* year, int* month, int* day) {
    *year = *month = *day = 0;
    if (day_no < DATE_FIRST_DAY || day_no > DATE_DISPLAY_MAX) return false;
    int64_t z = day_no + EPOCH;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing. The last day of a cycle, 146096, becomes 145999 and
    // gives year 399; undivided by this correction it would give 400.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Undoes the month formula above, with 0 for March and 11 for February: day 31 gives 1, the
    // first of April.
    int64_t mp = (5 * doy + 2) / 153;
    int d = (int)(doy - (153 * mp + 2) / 5 + 1);
    int m = (int)(mp < 10 ? mp + 3 : mp - 9);
    *year = (int)(yoe + era * 400 + (m <= 2));
    *month = m;
    *day = d;
    return true;
}

int date_weekday(int32_t day_no) {
    // Day 4 (1 January 1801) was a Thursday.
    int64_t w = ((int64_t)day_no - DATE_FIRST_DAY + 4) % 7;
    // A C++ remainder keeps the sign of a negative day number: -1 becomes 6.
    return (int)(w < 0 ? w + 7 : w);
}

namespace {
std::tm local_now(int* hundredths) {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    // Taken from the same clock reading as the seconds, so the two cannot disagree.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    if (hundredths) *hundredths = (int)(ms / 10);
    return tm;
}
}  // namespace

int32_t date_today() {
    std::tm tm = local_now(nullptr);
    return date_from_ymd_unchecked(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// Midnight gives 1 and 23:59:59.99 gives 8640000.
int32_t time_from_hms(int hour, int minute, int second, int hundredths) {
    return ((hour * 60 + minute) * 60 + second) * 100 + hundredths + 1;
}

int32_t time_now() {
    int cs = 0;
    std::tm tm = local_now(&cs);
    return time_from_hms(tm.tm_hour, tm.tm_min, tm.tm_sec, cs);
}
