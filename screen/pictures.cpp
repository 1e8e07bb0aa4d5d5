#include "pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dates.h"

namespace {

constexpr bool all_well_formed() {
    for (const Picture* p : PIC_ALL)
        if (!pic_is_well_formed(*p)) return false;
    return true;
}
static_assert(all_well_formed(), "a picture's row disagrees with its width, digits or places");

// A value as decimal text: sign, integer digits without leading zeros
// (empty for 0) and fraction digits. `not_a_number` marks NaN and
// infinities, which no picture can show.
struct DecimalText {
    bool neg = false;
    std::string whole;
    std::string frac;
    bool not_a_number = false;
};

void strip_leading_zeros(std::string& s) {
    size_t i = 0;
    while (i < s.size() && s[i] == '0') i++;
    s.erase(0, i);
}

bool all_zeros(const std::string& s) { return s.find_first_not_of('0') == std::string::npos; }

DecimalText text_of_plain(const std::string& plain) {
    DecimalText t;
    size_t i = 0;
    if (i < plain.size() && plain[i] == '-') {
        t.neg = true;
        i++;
    }
    size_t dot = plain.find('.', i);
    t.whole = plain.substr(i, dot == std::string::npos ? std::string::npos : dot - i);
    if (dot != std::string::npos) t.frac = plain.substr(dot + 1);
    strip_leading_zeros(t.whole);
    return t;
}

DecimalText text_of_dec(Dec v) { return text_of_plain(dec_to_text(v)); }

DecimalText text_of_long(int64_t v) {
    DecimalText t;
    t.neg = v < 0;
    uint64_t mag = t.neg ? (uint64_t)(-(v + 1)) + 1 : (uint64_t)v;
    t.whole = std::to_string(mag);
    strip_leading_zeros(t.whole);
    return t;
}

// 15 significant digits, as many as a double carries in decimal; that keeps
// 99999.995 from turning into 99999.99499999... before it is rounded.
DecimalText text_of_double(double v) {
    DecimalText t;
    if (!std::isfinite(v)) {
        t.not_a_number = true;
        return t;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", v);  // "-d.dddddddddddddde+XX"
    const char* p = buf;
    if (*p == '-') {
        t.neg = true;
        p++;
    }
    std::string mant;
    for (; *p && *p != 'e'; p++)
        if (*p >= '0' && *p <= '9') mant += *p;
    int exp = *p == 'e' ? std::atoi(p + 1) : 0;
    int point = exp + 1;  // digits of mant left of the point
    if (point <= 0) {
        t.frac = std::string((size_t)-point, '0') + mant;
    } else if (point >= (int)mant.size()) {
        t.whole = mant + std::string((size_t)point - mant.size(), '0');
    } else {
        t.whole = mant.substr(0, (size_t)point);
        t.frac = mant.substr((size_t)point);
    }
    strip_leading_zeros(t.whole);
    return t;
}

std::string plain_text(const DecimalText& t) {
    std::string s = t.neg ? "-" : "";
    s += t.whole.empty() ? "0" : t.whole;
    if (!t.frac.empty() && !all_zeros(t.frac)) {
        std::string f = t.frac;
        while (!f.empty() && f.back() == '0') f.pop_back();
        s += '.' + f;
    }
    return s;
}

std::string stars(const Picture& p) { return std::string(p.width, '*'); }
std::string blanks(const Picture& p) { return std::string(p.width, ' '); }

// Adds one unit of the last digit, carrying; "999" becomes "1000".
void increment_digits(std::string& digits) {
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            digits[i]++;
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

// The picture's row with every digit and sign column blank; the other
// columns keep their character.
std::string empty_row(const Picture& p) {
    std::string out(p.width, ' ');
    for (int i = 0; i < p.width; i++) {
        PicPos k = pic_position(p, i);
        if (k != POS_DIGIT && k != POS_SIGN) out[i] = p.row[i];
    }
    return out;
}

// Puts digits right to left into the digit columns; returns the column of
// the leftmost digit placed, or the width when there was none.
int place_digits(const Picture& p, const std::string& digits, std::string& out) {
    int k = (int)digits.size() - 1;
    int leftmost = p.width;
    for (int i = p.width - 1; i >= 0 && k >= 0; i--) {
        if (pic_position(p, i) != POS_DIGIT) continue;
        out[i] = digits[k--];
        leftmost = i;
    }
    return leftmost;
}

std::string format_numeric(const Picture& p, const DecimalText& t) {
    if (t.not_a_number) return stars(p);
    std::string frac = t.frac;
    bool round_up = frac.size() > p.places && frac[p.places] >= '5';
    frac.resize(p.places, '0');
    std::string mag = t.whole + frac;
    if (round_up) increment_digits(mag);
    std::string whole = mag.substr(0, mag.size() - p.places);
    frac = mag.substr(mag.size() - p.places);
    strip_leading_zeros(whole);
    if ((int)whole.size() > p.int_digits) return stars(p);

    bool zero = whole.empty() && all_zeros(frac);
    if (zero && p.blank_when_zero) return blanks(p);
    bool neg = t.neg && !zero && p.sign != PIC_SIGN_NONE;

    std::string out = empty_row(p);
    std::string digits = (whole.empty() && p.places > 0 ? "0" : whole) + frac;
    int leftmost = place_digits(p, digits, out);
    for (int i = 0; i < leftmost; i++) out[i] = ' ';  // no comma left of the first digit
    if (neg) {
        if (leftmost == 0) return stars(p);  // no column left for the sign
        out[leftmost - 1] = p.sign == PIC_SIGN_PAREN ? '(' : '-';
        if (p.sign == PIC_SIGN_PAREN) out[p.width - 1] = ')';
    }
    if (p.fill != 0) {
        for (int i = 0; i < leftmost; i++)
            if (out[i] == ' ') out[i] = p.fill;
    }
    return out;
}

// Patterns show the integer part only, cut rather than rounded. They have
// no sign column, so a negative value is one they cannot hold and it
// overflows rather than showing a wrong (positive) number.
std::string format_pattern(const Picture& p, const DecimalText& t) {
    if (t.not_a_number) return stars(p);
    const std::string& digits = t.whole;  // already without leading zeros
    if (digits.empty() && p.blank_when_zero) return blanks(p);
    if ((t.neg && !digits.empty()) || (int)digits.size() > pic_digit_columns(p)) return stars(p);
    std::string out = empty_row(p);
    place_digits(p, digits, out);
    int point = pic_point_column(p);
    for (int i = point + 1; point >= 0 && i < p.width; i++)
        if (pic_position(p, i) == POS_DIGIT && out[i] == ' ') out[i] = '0';
    return out;
}

// A date picture given a number: its integer part is the day number.
int32_t day_of(const DecimalText& t) {
    if (t.not_a_number || t.whole.size() > 9) return 0;
    int32_t v = t.whole.empty() ? 0 : (int32_t)std::atol(t.whole.c_str());
    return t.neg ? -v : v;
}

std::string format_any(const Picture& p, const DecimalText& t) {
    switch (p.kind) {
        case PIC_KIND_NUMERIC:
            return format_numeric(p, t);
        case PIC_KIND_PATTERN:
            return format_pattern(p, t);
        case PIC_KIND_DATE:
            return pic_format_date(day_of(t));
        case PIC_KIND_STRING:
            return pic_format_text(p, t.not_a_number ? "" : plain_text(t));
    }
    return blanks(p);
}

constexpr uint64_t POW10U[20] = {1ull,
                                 10ull,
                                 100ull,
                                 1000ull,
                                 10000ull,
                                 100000ull,
                                 1000000ull,
                                 10000000ull,
                                 100000000ull,
                                 1000000000ull,
                                 10000000000ull,
                                 100000000000ull,
                                 1000000000000ull,
                                 10000000000000ull,
                                 100000000000000ull,
                                 1000000000000000ull,
                                 10000000000000000ull,
                                 100000000000000000ull,
                                 1000000000000000000ull,
                                 10000000000000000000ull};

void fill_with(char* out, int width, char c) {
    for (int i = 0; i < width; i++) out[i] = c;
}

// The numeric picture of an exact decimal (magnitude `mag` with `places`
// places) straight into out, without going through text; the same steps
// as format_numeric. False when the magnitude is too large for 64-bit
// scaling, which the text path then takes.
bool numeric_direct(const Picture& p, bool neg, uint64_t mag, int places, char* out) {
    const int P = p.places;
    uint64_t m;
    if (places > P) {
        int d = places - P;
        if (d > 19) return false;
        uint64_t q = mag / POW10U[d], r = mag % POW10U[d];
        m = q + (r / POW10U[d - 1] >= 5 ? 1 : 0);
    } else {
        int d = P - places;
        if (d > 19 || mag > UINT64_MAX / POW10U[d]) return false;
        m = mag * POW10U[d];
    }
    if (p.int_digits > 19) return false;
    // The whole part has more digits than the picture when m has more than
    // they and the places together (m is below 10^20).
    const int D = p.int_digits;
    if (D < 19 && D + P <= 19 && m >= POW10U[D + P]) {
        fill_with(out, p.width, '*');
        return true;
    }
    bool zero = m == 0;
    if (zero && p.blank_when_zero) {
        fill_with(out, p.width, ' ');
        return true;
    }
    neg = neg && !zero && p.sign != PIC_SIGN_NONE;
    // Digits least significant first into the digit columns from the
    // right: the places, then the whole part, or a single 0 before the
    // point when the whole part is 0. The row is the picture's own (a
    // numeric picture's columns are within its width).
    int leftmost = p.width;
    uint64_t x = m;
    int k = 0;  // digits placed
    for (int i = p.width - 1; i >= 0; i--) {
        const PicPos pos = pic_position_of(p.row[i], p.sign);
        if (pos == POS_DIGIT) {
            if (k < P || x > 0 || (k == P && P > 0)) {
                out[i] = (char)('0' + x % 10);
                x /= 10;
                k++;
                leftmost = i;
            } else {
                out[i] = ' ';
            }
        } else {
            out[i] = pos == POS_SIGN ? ' ' : p.row[i];
        }
    }
    for (int i = 0; i < leftmost; i++) out[i] = ' ';  // no comma left of the first digit
    if (neg) {
        if (leftmost == 0) {
            fill_with(out, p.width, '*');
            return true;
        }
        out[leftmost - 1] = p.sign == PIC_SIGN_PAREN ? '(' : '-';
        if (p.sign == PIC_SIGN_PAREN) out[p.width - 1] = ')';
    }
    if (p.fill != 0) {
        for (int i = 0; i < leftmost; i++)
            if (out[i] == ' ') out[i] = p.fill;
    }
    return true;
}

void copy_out(const std::string& s, char* out) {
    for (size_t i = 0; i < s.size(); i++) out[i] = s[i];
}

}  // namespace

namespace {

void format_dec(const Picture& p, Dec v, char* out) {
    if (p.kind == PIC_KIND_NUMERIC && v.places >= 0 && v.places <= DEC_MAX_PLACES) {
        bool neg = v.units < 0;
        uint64_t mag = neg ? (uint64_t)(-(v.units + 1)) + 1 : (uint64_t)v.units;
        if (numeric_direct(p, neg, mag, v.places, out)) return;
    }
    copy_out(format_any(p, text_of_dec(v)), out);
}

// Four digits or fewer stay where the four-digit column has them.
void spill(const Picture& p, char* out) {
    if (&p != &PIC_ID_NUMBER_SPILL || out[0] != ' ') return;
    std::memmove(out, out + 1, 4);
    out[4] = ' ';
}

std::string spilled(const Picture& p, std::string s) {
    if (s.size() == p.width) spill(p, s.data());
    return s;
}

}  // namespace

void pic_format_dec_to(const Picture& p, Dec v, char* out) {
    format_dec(p, v, out);
    spill(p, out);
}

void pic_format_date_to(int32_t day_no, char* out) {
    // A report's lines come in date order, many to a day: the last day's
    // text is kept.
    thread_local int32_t last_day = 0;
    thread_local char last_text[8] = {};
    if (day_no == last_day && last_day != 0) {
        std::memcpy(out, last_text, 8);
        return;
    }
    int y, m, d;
    if (!date_to_ymd(day_no, &y, &m, &d)) {
        copy_out("  /  /  ", out);
        return;
    }
    y %= 100;
    out[0] = m >= 10 ? '1' : ' ';
    out[1] = (char)('0' + m % 10);
    out[2] = '/';
    out[3] = (char)('0' + d / 10);
    out[4] = (char)('0' + d % 10);
    out[5] = '/';
    out[6] = (char)('0' + y / 10);
    out[7] = (char)('0' + y % 10);
    last_day = day_no;
    std::memcpy(last_text, out, 8);
}

Picture pic_text(int width) {
    if (width < 1) width = 1;
    if (width > PIC_MAX_WIDTH) width = PIC_MAX_WIDTH;
    return Picture{"text", PIC_KIND_STRING, (uint8_t)width, nullptr, 0, 0, PIC_SIGN_NONE, 0, false};
}

std::string pic_format_dec(const Picture& p, Dec v) {
    std::string out(p.width, ' ');
    pic_format_dec_to(p, v, out.data());
    return out;
}
std::string pic_format_double(const Picture& p, double v) { return spilled(p, format_any(p, text_of_double(v))); }
std::string pic_format_long(const Picture& p, int64_t v) { return spilled(p, format_any(p, text_of_long(v))); }

std::string pic_format_date(int32_t day_no) {
    std::string out(8, ' ');
    pic_format_date_to(day_no, out.data());
    return out;
}

std::string pic_format_text(const Picture& p, std::string_view text) {
    std::string out(text.substr(0, p.width));
    out.resize(p.width, ' ');
    return out;
}

Dec pic_read_number(const Picture& p, std::string_view text) {
    if (p.row == nullptr) return dec_make(0, 0);
    int64_t units = 0;
    bool neg = false;
    for (int i = 0; i < p.width; i++) {
        char c = i < (int)text.size() ? text[i] : ' ';
        PicPos k = pic_position(p, i);
        if ((c == '-' || c == '(') && (k == POS_DIGIT || k == POS_SIGN || k == POS_COMMA)) neg = true;
        // Every digit column has its weight: a blank or any other character
        // there stands for 0.
        if (k == POS_DIGIT) units = units * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
    }
    if (units == 0) neg = false;
    return dec_make(neg ? -units : units, p.places);
}

int64_t pic_read_long(const Picture& p, std::string_view text) {
    Dec v = pic_read_number(p, text);
    int64_t div = 1;
    for (int i = 0; i < v.places; i++) div *= 10;
    return v.units / div;
}

namespace {
int g_this_year = 0;

int this_year() {
    if (g_this_year) return g_this_year;
    int y, m, d;
    return date_to_ymd(date_today(), &y, &m, &d) ? y : 2000;
}
}  // namespace

int32_t pic_read_date(std::string_view text, int32_t previous) {
    long part[3] = {0, 0, 0};
    int n_parts = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] < '0' || text[i] > '9') {
            i++;
            continue;
        }
        if (n_parts == 3) return 0;  // a fourth number: not a date
        long v = 0;
        int len = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++, len++)
            if (len < 9) v = v * 10 + (text[i] - '0');
        if (len >= 9) return 0;  // far beyond any month, day or year
        part[n_parts++] = v;
    }
    if (n_parts != 3) return 0;
    int month = (int)part[0], day = (int)part[1], year = (int)part[2];
    if (year < 100) {
        int py, pm, pd;
        if (date_to_ymd(previous, &py, &pm, &pd) && py % 100 == year) {
            year += py - py % 100;
        } else {
            // The window never reaches past the last year a date holds.
            const int window_end = std::min(this_year() + 20, 2099);
            year += window_end - window_end % 100;
            if (year > window_end) year -= 100;
        }
    }
    return date_from_ymd(year, month, day);
}

void pic_set_this_year(int year) { g_this_year = year; }

std::string pic_read_text(const Picture& p, std::string_view text) { return std::string(text.substr(0, p.width)); }
