#include "field_pic.h"

#include <algorithm>
#include <cstring>

#include "dates.h"
#include "fixstr.h"

#include "pictures.h"

namespace {

// The editor's view of each number picture, taken from the shared pictures.
NumLayout layout_of(const Picture& p) {
    char sign = p.sign == PIC_SIGN_PAREN ? '(' : p.sign == PIC_SIGN_MINUS ? '-' : 0;
    return {p.row, p.int_digits, p.places, sign, p.fill};
}
const NumLayout L_SIGNED = layout_of(PIC_SIGNED_AMOUNT);
const NumLayout L_UNSIGNED = layout_of(PIC_UNSIGNED_AMOUNT);
const NumLayout L_CHECK = layout_of(PIC_CHECK_AMOUNT);
const NumLayout L_PERCENT = layout_of(PIC_PERCENTAGE);
const NumLayout L_ID = layout_of(PIC_ID_NUMBER);
const NumLayout L_ID5 = layout_of(PIC_ID_NUMBER_5);
const NumLayout L_ACCT = layout_of(PIC_ACCOUNT_NUMBER);
const NumLayout L_COPIES = layout_of(PIC_COPIES);
const NumLayout L_CALC = layout_of(PIC_CALCULATOR);
const NumLayout L_CALC_LONG = layout_of(PIC_CALCULATOR_LONG);

// The shared picture of a field picture; text pictures take the width.
Picture picture_of(FieldPic p, int width) {
    switch (p) {
        case FP_SIGNED_AMOUNT: return PIC_SIGNED_AMOUNT;
        case FP_UNSIGNED_AMOUNT: return PIC_UNSIGNED_AMOUNT;
        case FP_CHECK_AMOUNT: return PIC_CHECK_AMOUNT;
        case FP_PERCENT: return PIC_PERCENTAGE;
        case FP_ID_NO: return PIC_ID_NUMBER;
        case FP_ID_NO5: return PIC_ID_NUMBER_5;
        case FP_ACCT_NO: return PIC_ACCOUNT_NUMBER;
        case FP_COPIES: return PIC_COPIES;
        case FP_CALC: return PIC_CALCULATOR;
        case FP_CALC_LONG: return PIC_CALCULATOR_LONG;
        case FP_DATE: return PIC_DATE;
        case FP_HUNDREDTHS: return PIC_HUNDREDTHS;
        case FP_MARK: return PIC_MARK;
        case FP_BAR: return PIC_BAR;
        default: return pic_text(width);
    }
}

// The value of a number typed into a text field: a text field of a numeric
// variable takes "e" and "E", so "2.5E2" stands for 250.
Dec text_number(std::string_view text) {
    std::string t(str_trim(text));
    size_t e = t.find_first_of("eE");
    Dec v = dec_from_text(t.substr(0, e));
    if (e == std::string::npos) return v;
    std::string ex = t.substr(e + 1);
    bool neg = !ex.empty() && ex[0] == '-';
    if (!ex.empty() && (ex[0] == '-' || ex[0] == '+')) ex.erase(0, 1);
    int n = 0;
    for (char c : ex) {
        if (c < '0' || c > '9') break;
        n = std::min(n * 10 + (c - '0'), 18);  // further digits only overflow
    }
    int64_t scale = 1;
    for (int i = 0; i < n; i++) scale *= 10;
    return neg ? dec_div(v, dec_from_long(scale)) : dec_mul(v, dec_from_long(scale));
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
        case FP_ID_NO5: return &L_ID5;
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
    return pic_format_dec(picture_of(p, fp_width(p, width)), v);
}

std::string fp_format(FieldPic p, int width, const ScrVar& v) {
    int w = fp_width(p, width);
    if (p == FP_TEXT || p == FP_NONE) {
        if (v.kind == VAR_NONE) return std::string((size_t)w, ' ');
        return pic_format_text(picture_of(p, w), var_get_text(v));
    }
    Picture pic = picture_of(p, w);
    switch (v.kind) {
        case VAR_LONG: return pic_format_long(pic, *(const int32_t*)v.ptr);
        case VAR_SHORT: return pic_format_long(pic, *(const int16_t*)v.ptr);
        case VAR_BYTE: return pic_format_long(pic, *(const uint8_t*)v.ptr);
        case VAR_REAL: return pic_format_double(pic, *(const double*)v.ptr);
        default: return pic_format_dec(pic, var_get_dec(v));
    }
}

Dec fp_read_number(FieldPic p, std::string_view text) {
    if (p == FP_DATE) return dec_from_long(fp_read_date(text));
    if (!fp_layout(p)) return text_number(text);
    return pic_read_number(picture_of(p, 0), text);
}

int32_t fp_read_date(std::string_view text) { return pic_read_date(text); }

void fp_read(FieldPic p, std::string_view text, const ScrVar& v) {
    if (v.kind == VAR_NONE) return;
    if (p == FP_DATE) {
        int32_t previous = v.kind == VAR_LONG ? *(const int32_t*)v.ptr : 0;
        var_set_dec(v, dec_from_long(pic_read_date(text, previous)));
        return;
    }
    if (fp_is_number(p)) {
        var_set_dec(v, fp_read_number(p, text));
        return;
    }
    if (v.kind == VAR_STRING)
        var_set_text(v, text);
    else
        var_set_dec(v, text_number(text));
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
    if (v.kind == VAR_STRING) {
        // A buffer never written holds zeros; they edit and show as blanks.
        std::string t((const char*)v.ptr, v.size);
        for (char& c : t)
            if (c == '\0') c = ' ';
        return t;
    }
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
