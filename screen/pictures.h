// Display pictures: the fixed-width layouts every number, date and text on
// a screen or in a report goes through, and the reading of entry text back
// against the same layout.
//
// A picture is constant data. Numeric, date and pattern pictures carry a
// position row, one character per output column:
//   '#'            digit position
//   ','            grouping comma (shown only between digits)
//   '.'            decimal point
//   '(' ')' '-'    sign positions of a numeric picture with that sign style
//   anything else  a literal, shown as itself
// String pictures have no row; their text is copied left-aligned.
//
// Invariants (checked at compile time for the pictures below): the row is
// exactly `width` long, a numeric picture has int_digits + places digit
// positions with `places` of them right of the point, and the row holds no
// more than 18 digit positions so every value fits in 64-bit units.
//
// Output is always exactly `width` characters. A value the picture cannot
// hold (too many integer digits, not a number) fills the field with '*'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "decimal.h"

enum PicKind : uint8_t { PIC_KIND_NUMERIC, PIC_KIND_DATE, PIC_KIND_PATTERN, PIC_KIND_STRING };

// Where the sign of a negative numeric value goes: nowhere (the magnitude is
// shown), "(" left of the first digit with ")" in the last column, or "-"
// left of the first digit.
enum PicSign : uint8_t { PIC_SIGN_NONE, PIC_SIGN_PAREN, PIC_SIGN_MINUS };

// What one column of a picture is; the calculator-style editor walks these.
enum PicPos : uint8_t { POS_DIGIT, POS_COMMA, POS_POINT, POS_SIGN, POS_LITERAL, POS_TEXT };

struct Picture {
    const char* label;  // the name the screens and reports use
    PicKind kind;
    uint8_t width;    // 1 .. 80
    const char* row;  // position row; nullptr for string pictures
    uint8_t int_digits;
    uint8_t places;
    PicSign sign;
    char fill;  // fill for leading blanks left of the first digit; 0 for none
    bool blank_when_zero;
};

constexpr int PIC_MAX_WIDTH = 80;
constexpr int PIC_MAX_DIGITS = 18;

// clang-format off
inline constexpr Picture PIC_SIGNED_AMOUNT   = {"signed amount",   PIC_KIND_NUMERIC, 11, "(##,###.##)",          5, 2, PIC_SIGN_PAREN, 0,   false};
inline constexpr Picture PIC_UNSIGNED_AMOUNT = {"unsigned amount", PIC_KIND_NUMERIC,  9, "##,###.##",            5, 2, PIC_SIGN_NONE,  0,   false};
inline constexpr Picture PIC_CHECK_AMOUNT    = {"check amount",    PIC_KIND_NUMERIC,  8, "#####.##",             5, 2, PIC_SIGN_NONE,  '*', false};
inline constexpr Picture PIC_PERCENTAGE      = {"percentage",      PIC_KIND_NUMERIC,  8, "(###.##)",             3, 2, PIC_SIGN_PAREN, 0,   false};
inline constexpr Picture PIC_ID_NUMBER       = {"I.D. number",     PIC_KIND_NUMERIC,  4, "####",                 4, 0, PIC_SIGN_NONE,  0,   false};
inline constexpr Picture PIC_ACCOUNT_NUMBER  = {"account number",  PIC_KIND_NUMERIC,  3, "###",                  3, 0, PIC_SIGN_NONE,  0,   false};
inline constexpr Picture PIC_COPIES          = {"copies",          PIC_KIND_NUMERIC,  1, "#",                    1, 0, PIC_SIGN_NONE,  0,   false};
inline constexpr Picture PIC_CALCULATOR      = {"calculator",      PIC_KIND_NUMERIC, 12, "-####,###.##",         7, 2, PIC_SIGN_MINUS, 0,   false};
inline constexpr Picture PIC_CALCULATOR_LONG = {"calculator long", PIC_KIND_NUMERIC, 19, "-##,###,###,###.###",  11, 3, PIC_SIGN_MINUS, 0,  false};
inline constexpr Picture PIC_DATE            = {"date",            PIC_KIND_DATE,     8, "##/##/##",             0, 0, PIC_SIGN_NONE,  0,   false};
inline constexpr Picture PIC_HUNDREDTHS      = {"hundredths",      PIC_KIND_PATTERN,  6, "###.##",               0, 0, PIC_SIGN_NONE,  0,   false};
inline constexpr Picture PIC_MARK            = {"mark",            PIC_KIND_PATTERN,  1, "*",                    0, 0, PIC_SIGN_NONE,  0,   true};
inline constexpr Picture PIC_BAR             = {"bar",             PIC_KIND_PATTERN,  1, "|",                    0, 0, PIC_SIGN_NONE,  0,   false};
inline constexpr Picture PIC_TEXT_1          = {"text 1",          PIC_KIND_STRING,   1, nullptr, 0, 0, PIC_SIGN_NONE, 0, false};
inline constexpr Picture PIC_TEXT_3          = {"text 3",          PIC_KIND_STRING,   3, nullptr, 0, 0, PIC_SIGN_NONE, 0, false};
inline constexpr Picture PIC_TEXT_20         = {"text 20",         PIC_KIND_STRING,  20, nullptr, 0, 0, PIC_SIGN_NONE, 0, false};
inline constexpr Picture PIC_TEXT_25         = {"text 25",         PIC_KIND_STRING,  25, nullptr, 0, 0, PIC_SIGN_NONE, 0, false};
inline constexpr Picture PIC_TEXT_28         = {"text 28",         PIC_KIND_STRING,  28, nullptr, 0, 0, PIC_SIGN_NONE, 0, false};
inline constexpr Picture PIC_TEXT_30         = {"text 30",         PIC_KIND_STRING,  30, nullptr, 0, 0, PIC_SIGN_NONE, 0, false};
inline constexpr Picture PIC_TEXT_35         = {"text 35",         PIC_KIND_STRING,  35, nullptr, 0, 0, PIC_SIGN_NONE, 0, false};
inline constexpr Picture PIC_TEXT_75         = {"text 75",         PIC_KIND_STRING,  75, nullptr, 0, 0, PIC_SIGN_NONE, 0, false};
// clang-format on

// The I.D. number with the fifth digit REG:ID_NO holds, where a screen or a
// printed check has room for it. Not one of the pictures the reports name.
inline constexpr Picture PIC_ID_NUMBER_5 = {
    "I.D. number 5", PIC_KIND_NUMERIC, 5, "#####", 5, 0, PIC_SIGN_NONE, 0, false};

// The I.D. number in a column laid out for four digits with a blank after
// it: up to four digits right-aligned in the four columns as PIC_ID_NUMBER
// shows them, a fifth digit taking the blank. Not one of the pictures the
// reports name.
inline constexpr Picture PIC_ID_NUMBER_SPILL = {
    "I.D. number spill", PIC_KIND_NUMERIC, 5, "#####", 5, 0, PIC_SIGN_NONE, 0, false};

// A screen's text field: a string picture as wide as its item says.
// Not a picture a report names, and no width of its own.
inline constexpr Picture PIC_TEXT = {"text", PIC_KIND_STRING, 0, nullptr, 0, 0, PIC_SIGN_NONE, 0, false};

// Every picture above, for tables and tests that walk them all.
inline constexpr const Picture* PIC_ALL[] = {
    &PIC_SIGNED_AMOUNT, &PIC_UNSIGNED_AMOUNT, &PIC_CHECK_AMOUNT,
    &PIC_PERCENTAGE,    &PIC_ID_NUMBER,       &PIC_ACCOUNT_NUMBER,
    &PIC_COPIES,        &PIC_CALCULATOR,      &PIC_CALCULATOR_LONG,
    &PIC_DATE,          &PIC_HUNDREDTHS,      &PIC_MARK,
    &PIC_BAR,           &PIC_TEXT_1,          &PIC_TEXT_3,
    &PIC_TEXT_20,       &PIC_TEXT_25,         &PIC_TEXT_28,
    &PIC_TEXT_30,       &PIC_TEXT_35,         &PIC_TEXT_75,
};

// A string picture of any width (clamped to 1 .. PIC_MAX_WIDTH).
Picture pic_text(int width);

// The kind of a column showing c in a picture's row, the sign that of a
// numeric picture (PIC_SIGN_NONE for the others).
constexpr PicPos pic_position_of(char c, PicSign numeric_sign) {
    if (c == '#') return POS_DIGIT;
    if (c == ',') return POS_COMMA;
    if (c == '.') return POS_POINT;
    if (numeric_sign == PIC_SIGN_PAREN && (c == '(' || c == ')')) return POS_SIGN;
    if (numeric_sign == PIC_SIGN_MINUS && c == '-') return POS_SIGN;
    return POS_LITERAL;
}
// The kind of column i (0-based); POS_TEXT for string pictures and for
// columns outside the picture.
constexpr PicPos pic_position(const Picture& p, int i) {
    if (p.row == nullptr || i < 0 || i >= p.width) return POS_TEXT;
    return pic_position_of(p.row[i], p.kind == PIC_KIND_NUMERIC ? p.sign : PIC_SIGN_NONE);
}

// Column of the decimal point, or -1.
constexpr int pic_point_column(const Picture& p) {
    for (int i = 0; i < p.width; i++)
        if (pic_position(p, i) == POS_POINT) return i;
    return -1;
}

constexpr int pic_digit_columns(const Picture& p) {
    int n = 0;
    for (int i = 0; i < p.width; i++) n += pic_position(p, i) == POS_DIGIT;
    return n;
}

constexpr bool pic_is_well_formed(const Picture& p) {
    if (p.width < 1 || p.width > PIC_MAX_WIDTH) return false;
    if (p.kind == PIC_KIND_STRING) return p.row == nullptr;
    if (p.row == nullptr) return false;
    int len = 0;
    while (p.row[len]) len++;
    if (len != p.width || pic_digit_columns(p) > PIC_MAX_DIGITS) return false;
    if (p.kind != PIC_KIND_NUMERIC) return true;
    int point = pic_point_column(p);
    int right = 0;
    for (int i = point + 1; point >= 0 && i < p.width; i++) right += pic_position(p, i) == POS_DIGIT;
    return pic_digit_columns(p) == p.int_digits + p.places && right == p.places && (p.places == 0) == (point < 0);
}

// Formatting. Each dispatches on the picture's kind: a numeric picture shows
// the value as a number, a date picture as a day number (fraction cut), a
// pattern picture shows its integer part (fraction cut), a string picture
// the value's plain decimal text.
std::string pic_format_dec(const Picture& p, Dec v);
// A REAL goes through its decimal expansion to 15 significant digits, which
// is what a double holds; NaN and infinities overflow to '*'.
std::string pic_format_double(const Picture& p, double v);
std::string pic_format_long(const Picture& p, int64_t v);
// The date picture: " 1/05/90"; an invalid day number gives "  /  /  ".
std::string pic_format_date(int32_t day_no);
// The same straight into a line: exactly the picture's width (8 for the
// date) characters at out, no terminator.
void pic_format_dec_to(const Picture& p, Dec v, char* out);
void pic_format_date_to(int32_t day_no, char* out);
// Left-aligned, padded with blanks or cut to the width (any picture kind).
std::string pic_format_text(const Picture& p, std::string_view text);

// Reading entry text back; the text is aligned with the picture column by
// column (shorter text is read as if padded with blanks, columns beyond the
// width are ignored).
//
// Numeric: digits in digit columns count, a blank there counts as 0, other
// characters are ignored; a '-' or '(' in a digit, sign or comma column makes
// the value negative. The result has the picture's places; nothing readable
// gives 0 (positive).
Dec pic_read_number(const Picture& p, std::string_view text);
int64_t pic_read_long(const Picture& p, std::string_view text);  // places cut
// Date: month, day and year as three numbers separated by non-digits; 0 for
// anything that is not a date of 1801 .. 2099. `previous` is the day number
// the field held before: when the typed two-digit year is the year of
// `previous`, its century is kept, so a date field of 2005 or 1805 that is
// left unchanged keeps its date. Any other two-digit year is taken in the
// hundred years that end twenty years after the current year (in 2026:
// 1947 .. 2046), so "12/01/26" typed today is this December, not 1926.
// The window ends at 2099 at the latest (in 2085: 2000 .. 2099).
int32_t pic_read_date(std::string_view text, int32_t previous = 0);
// The current year for that window; 0 (the default) reads the clock. Tests
// fix it so that their results do not move with the calendar.
void pic_set_this_year(int year);
// String: the text as typed, cut to the width.
std::string pic_read_text(const Picture& p, std::string_view text);
