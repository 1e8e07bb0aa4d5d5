#include "field_pic.h"

#include <cstring>

#include "dates.h"
#include "fixstr.h"

namespace {

constexpr NumLayout L_SIGNED = {"(##,###.##)", 5, 2, '(', 0};
constexpr NumLayout L_UNSIGNED = {"##,###.##", 5, 2, 0, 0};
constexpr NumLayout L_CHECK = {"#####.##", 5, 2, 0, '*'};
constexpr NumLayout L_PERCENT = {"(###.##)", 3, 2, '(', 0};
constexpr NumLayout L_ID = {"####", 4, 0, 0, 0};
constexpr NumLayout L_ACCT = {"###", 3, 0, 0, 0};
constexpr NumLayout L_COPIES = {"#", 1, 0, 0, 0};
constexpr NumLayout L_CALC = {"-####,###.##", 7, 2, '-', 0};
constexpr NumLayout L_CALC_LONG = {"-##,###,###,###.###", 11, 3, '-', 0};

int64_t pow10(int n) {
    int64_t r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

std::string format_numeric(const NumLayout& L, Dec v) {
    const int w = (int)std::strlen(L.row);
    Dec r = dec_rescale(v, L.places);
    bool neg = r.units < 0;
    uint64_t mag = neg ? (uint64_t)(-(r.units + 1)) + 1 : (uint64_t)r.units;
    uint64_t int_part = mag / (uint64_t)pow10(L.places);
    if (int_part >= (uint64_t)pow10(L.int_digits)) return std::string((size_t)w, '*');
    if (mag == 0) neg = false;

    std::string out(L.row);
    for (char& c : out)
        if (c == '#' || c == '(' || c == ')' || c == '-') c = ' ';
    // Digits right to left; fraction digits first.
    std::string digits = std::to_string(mag);
    if ((int)digits.size() < L.places + 1 && (int_part == 0) && L.places > 0)
        digits = std::string((size_t)(L.places + 1 - (int)digits.size()), '0') + digits;
    if (mag == 0 && L.places == 0) digits.clear();
    int leftmost = w;  // position of the leftmost digit placed
    int di = (int)digits.size() - 1;
    for (int pos = w - 1; pos >= 0 && di >= 0; pos--) {
        if (L.row[pos] != '#') continue;
        out[(size_t)pos] = digits[(size_t)di--];
        leftmost = pos;
    }
    for (int pos = 0; pos < leftmost; pos++) out[(size_t)pos] = ' ';
    if (neg && L.sign) {
        if (leftmost > 0) out[(size_t)(leftmost - 1)] = L.sign;
        if (L.sign == '(') out[(size_t)(w - 1)] = ')';
    }
    if (L.fill)
        for (int pos = 0; pos < leftmost; pos++)
            if (out[(size_t)pos] == ' ') out[(size_t)pos] = L.fill;
    return out;
}

std::string format_date(int32_t day_no) {
    int y, m, d;
    if (!date_to_ymd(day_no, &y, &m, &d)) return "  /  /  ";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%2d/%02d/%02d", m, d, y % 100);
    return buf;
}

std::string format_pattern(FieldPic p, Dec v) {
    int64_t n = v.units;
    for (int i = 0; i < v.places; i++) n /= 10;  // fraction dropped
    if (n < 0) n = -n;
    if (p == FP_MARK) return n != 0 ? "*" : " ";
    if (p == FP_BAR) return n != 0 ? "*" : "|";
    // hundredths: ###.##
    if (n > 99999) return "******";
    std::string out = "   .  ";
    std::string digits = std::to_string(n);
    const int pos_of[5] = {5, 4, 2, 1, 0};
    for (int i = 0; i < 5; i++) {
        int di = (int)digits.size() - 1 - i;
        char c = di >= 0 ? digits[(size_t)di] : (i < 2 ? '0' : ' ');
        out[(size_t)pos_of[i]] = c;
    }
    return out;
}

}  // namespace

bool fp_is_number(FieldPic p) { return fp_layout(p) != nullptr; }
bool fp_is_date(FieldPic p) { return p == FP_DATE; }

const NumLayout* fp_layout(FieldPic p) {
    switch (p) {
        case FP_SIGNED_AMOUNT: return &L_SIGNED;
        case FP_UNSIGNED_AMOUNT: return &L_UNSIGNED;
        case FP_CHECK_AMOUNT: return &L_CHECK;
        case FP_PERCENT: return &L_PERCENT;
        case FP_ID_NO: return &L_ID;
        case FP_ACCT_NO: return &L_ACCT;
        case FP_COPIES: return &L_COPIES;
        case FP_CALC: return &L_CALC;
        case FP_CALC_LONG: return &L_CALC_LONG;
        default: return nullptr;
    }
}

int fp_width(FieldPic p, int width) {
    if (const NumLayout* L = fp_layout(p)) return (int)std::strlen(L->row);
    switch (p) {
        case FP_DATE: return 8;
        case FP_HUNDREDTHS: return 6;
        case FP_MARK:
        case FP_BAR: return 1;
        default: return width;
    }
}

std::string fp_format_dec(FieldPic p, int width, Dec v) {
    if (const NumLayout* L = fp_layout(p)) return format_numeric(*L, v);
    switch (p) {
        case FP_DATE: return format_date(dec_to_long(v));
        case FP_HUNDREDTHS:
        case FP_MARK:
        case FP_BAR: return format_pattern(p, v);
        default: return str_pad(dec_to_text(v), (size_t)width);
    }
}

std::string fp_format(FieldPic p, int width, const ScrVar& v) {
    if (p == FP_TEXT || p == FP_NONE) {
        int w = fp_width(p, width);
        if (v.kind == VAR_STRING) return str_pad(var_get_text(v), (size_t)w);
        if (v.kind == VAR_NONE) return std::string((size_t)w, ' ');
        return str_pad(var_get_text(v), (size_t)w);
    }
    return fp_format_dec(p, width, var_get_dec(v));
}

Dec fp_read_number(FieldPic p, std::string_view text) {
    if (p == FP_DATE) return dec_from_long(fp_read_date(text));
    const NumLayout* L = fp_layout(p);
    if (!L) return dec_from_text(std::string(str_trim(text)));
    bool neg = false;
    int64_t units = 0;
    int n = (int)std::strlen(L->row);
    for (int i = 0; i < n && i < (int)text.size(); i++) {
        char pc = L->row[i], c = text[(size_t)i];
        if (pc == '.') continue;
        if (c == '-' || c == '(') neg = true;
        if (pc != '#') continue;
        int d = (c >= '0' && c <= '9') ? c - '0' : 0;
        units = units * 10 + d;
    }
    Dec v = dec_make(neg ? -units : units, L->places);
    return v;
}

int32_t fp_read_date(std::string_view text) {
    int nums[3] = {0, 0, 0};
    int count = 0;
    bool in_num = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (!in_num) {
                if (count == 3) return 0;
                count++;
                in_num = true;
            }
            int& n = nums[count - 1];
            if (n < 100000) n = n * 10 + (c - '0');
        } else {
            in_num = false;
        }
    }
    if (count != 3) return 0;
    int year = nums[2] < 100 ? 1900 + nums[2] : nums[2];
    return date_from_ymd(year, nums[0], nums[1]);
}

void fp_read(FieldPic p, std::string_view text, const ScrVar& v) {
    if (v.kind == VAR_NONE) return;
    if (fp_is_number(p) || p == FP_DATE) {
        var_set_dec(v, fp_read_number(p, text));
        return;
    }
    if (v.kind == VAR_STRING)
        var_set_text(v, text);
    else
        var_set_dec(v, dec_from_text(std::string(str_trim(text))));
}

bool var_is_numeric(const ScrVar& v) { return v.kind != VAR_STRING && v.kind != VAR_NONE; }

Dec var_get_dec(const ScrVar& v) {
    switch (v.kind) {
        case VAR_DEC: return *(const Dec*)v.ptr;
        case VAR_LONG: return dec_from_long(*(const int32_t*)v.ptr);
        case VAR_SHORT: return dec_from_long(*(const int16_t*)v.ptr);
        case VAR_BYTE: return dec_from_long(*(const uint8_t*)v.ptr);
        case VAR_REAL: return dec_from_double(*(const double*)v.ptr);
        case VAR_STRING: return dec_from_text(fs_get((const char*)v.ptr, v.size));
        default: return Dec{};
    }
}

void var_set_dec(const ScrVar& v, Dec d) {
    switch (v.kind) {
        case VAR_DEC: *(Dec*)v.ptr = dec_store(d, v.digits, v.places); break;
        case VAR_LONG: *(int32_t*)v.ptr = store_long(dec_to_double(d)); break;
        case VAR_SHORT: *(int16_t*)v.ptr = store_short(dec_to_double(d)); break;
        case VAR_BYTE: *(uint8_t*)v.ptr = store_byte(dec_to_double(d)); break;
        case VAR_REAL: *(double*)v.ptr = dec_to_double(d); break;
        case VAR_STRING: fs_set((char*)v.ptr, v.size, dec_to_text(d)); break;
        default: break;
    }
}

std::string var_get_text(const ScrVar& v) {
    if (v.kind == VAR_STRING) return std::string((const char*)v.ptr, v.size);
    if (v.kind == VAR_NONE) return "";
    Dec d = var_get_dec(v);
    if (v.kind == VAR_REAL) return dec_to_text(dec_from_double(*(const double*)v.ptr));
    return dec_to_text(d);
}

void var_set_text(const ScrVar& v, std::string_view s) {
    if (v.kind == VAR_STRING)
        fs_set((char*)v.ptr, v.size, s);
    else if (v.kind != VAR_NONE)
        var_set_dec(v, dec_from_text(std::string(str_trim(s))));
}

void var_clear(const ScrVar& v) {
    if (v.kind == VAR_STRING)
        fs_set((char*)v.ptr, v.size, "");
    else if (v.kind != VAR_NONE)
        var_set_dec(v, Dec{});
}

int var_text_length(const ScrVar& v, int width) {
    if (v.kind == VAR_STRING) return v.size;
    return width;
}
