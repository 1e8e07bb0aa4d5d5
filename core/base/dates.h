// Day numbers and times of day.
//
// A date is a LONG day number: day 4 is 1 January 1801, each later day one
// more, 0 means no date. Entry accepts years 1801 to 2099; display accepts
// day numbers 4 to DATE_DISPLAY_MAX. Leap years follow the Gregorian rule
// (so 1900 is not one, 2000 is).
// A time is hundredths of a second since midnight plus 1 (0 means no time).
#pragma once

#include <cstdint>

constexpr int32_t DATE_FIRST_DAY = 4;         // 1 January 1801
constexpr int32_t DATE_DISPLAY_MAX = 174747;  // last day number shown
constexpr int DATE_FIRST_YEAR = 1801;
constexpr int DATE_LAST_YEAR = 2099;

bool date_is_leap(int year);
int date_month_length(int year, int month);
// 0 unless month, day and year form a date of 1801 .. 2099.
int32_t date_from_ymd(int year, int month, int day);
// Any year from 1801 on, without the entry range check (used for display).
int32_t date_from_ymd_unchecked(int year, int month, int day);
// False (and zeros) for a day number outside 4 .. DATE_DISPLAY_MAX.
bool date_to_ymd(int32_t day_no, int* year, int* month, int* day);
int date_weekday(int32_t day_no);  // 0 Sunday .. 6 Saturday

int32_t date_today();  // from the platform clock, local time
int32_t time_now();    // hundredths since midnight + 1
int32_t time_from_hms(int hour, int minute, int second, int hundredths);
