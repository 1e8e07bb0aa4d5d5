/*
 * Converts between bound variables and field text, choosing the route by picture: no picture or a
 * string picture means text, and the rest go to the pic_ functions with the picture itself.
 * Formatting a text field builds a temporary text picture of the settled width; reading ends in
 * var_set_dec or var_set_text. No state is kept between calls.
 */
#include "field_pic.h"

#include <algorithm>

#include "dates.h"
#include "fixstr.h"

namespace {

bool is_text(const Picture* p) { return p == nullptr || p->kind == PIC_KIND_STRING; }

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
    // With n at most 18 the largest scale is 10^18, which still fits int64_t. For "5e-3" n is 3
    // and neg is set, so 5 is divided by 1000.
    int64_t scale = 1;
    for (int i = 0; i < n; i++) scale *= 10;
    return neg ? dec_div(v, dec_from_long(scale)) : dec_mul(v, dec_from_long(scale));
}

}  // namespace

bool fp_is_number(const Picture* p) { return p && p->kind == PIC_KIND_NUMERIC; }
bool fp_is_date(const Picture* p) { return p && p->kind == PIC_KIND_DATE; }

int fp_width(const Picture* p, int width) {
    // Without a picture the caller's width is returned even when it is 0, as there is no p->width
    // to fall back on.
    if (is_text(p)) return width > 0 || !p ? width : p->width;
    return p->width;
}

std::string fp_format_dec(const Picture* p, int width, Dec v) {
    return pic_format_dec(is_text(p) ? pic_text(fp_width(p, width)) : *p, v);
}

std::string fp_format(const Picture* p, int width, const BoundVar& v) {
    int w = fp_width(p, width);
    if (is_text(p)) {
        if (v.kind == VAR_NONE) return std::string((size_t)w, ' ');
        // A text field shows a number as it edits it: its stored text.
        return pic_format_text(pic_text(w), var_get_text(v));
    }
    return pic_format_var(*p, v);
}

Dec fp_read_number(const Picture* p, std::string_view text) {
    if (fp_is_date(p)) return dec_from_long(fp_read_date(text));
    if (!fp_is_number(p)) return text_number(text);
    return pic_read_number(*p, text);
}

int32_t fp_read_date(std::string_view text) { return pic_read_date(text); }

void fp_read(const Picture* p, std::string_view text, const BoundVar& v) {
    if (v.kind == VAR_NONE) return;
    if (fp_is_date(p)) {
        // Only a VAR_LONG is read through ptr as int32_t; other kinds pass 0 as the earlier date.
        int32_t previous = v.kind == VAR_LONG ? *(const int32_t*)v.ptr : 0;
        var_set_dec(v, dec_from_long(pic_read_date(text, previous)));
        return;
    }
    if (fp_is_number(p)) {
        var_set_dec(v, fp_read_number(p, text));
        return;
    }
    // A text field may sit on a numeric variable, so the variable's kind decides: "1e3" goes to a
    // string as text, to a number as 1000.
    if (v.kind == VAR_STRING)
        var_set_text(v, text);
    else
        var_set_dec(v, text_number(text));
}
