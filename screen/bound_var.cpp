/*
 * Reads, writes and formats a variable through an untyped pointer whose kind selects the cast, so
 * kind and size must describe what ptr really points at. Dec is the common form: numbers and
 * strings are converted to it on reading and from it on storing, and text reaches a numeric
 * variable by the same path. Formatting skips that step where a picture routine takes the stored
 * type itself. VAR_NONE reads as empty and ignores writes.
 */
#include "bound_var.h"

#include <cstring>

#include "fixstr.h"

// No terminator is added, and out must have room for at least p.width bytes.
void pic_format_var_to(const Picture& p, const BoundVar& v, char* out) {
    if (p.kind == PIC_KIND_STRING && (v.kind == VAR_STRING || v.kind == VAR_NONE)) {
        std::string t = pic_format_text(p, var_get_text(v));
        std::memcpy(out, t.data(), p.width);
        return;
    }
    switch (v.kind) {
        case VAR_DEC:
            pic_format_dec_to(p, *(const Dec*)v.ptr, out);
            return;
        case VAR_LONG:
            // The picture decides here: the same long is a date under a date picture and a plain
            // number otherwise.
            if (p.kind == PIC_KIND_DATE) {
                pic_format_date_to(*(const int32_t*)v.ptr, out);
                return;
            }
            break;
        case VAR_STRING:
        case VAR_NONE:
            pic_format_dec_to(p, var_get_dec(v), out);
            return;
        default:
            break;
    }
    // The last arm reads a single byte, so a new kind that is wider needs its own arm before it.
    std::string t = v.kind == VAR_REAL    ? pic_format_double(p, *(const double*)v.ptr)
                    : v.kind == VAR_LONG  ? pic_format_long(p, *(const int32_t*)v.ptr)
                    : v.kind == VAR_SHORT ? pic_format_long(p, *(const int16_t*)v.ptr)
                                          : pic_format_long(p, *(const uint8_t*)v.ptr);
    std::memcpy(out, t.data(), p.width);
}

std::string pic_format_var(const Picture& p, const BoundVar& v) {
    // Sized in advance because the formatter writes straight into the string's buffer.
    std::string out(p.width, ' ');
    pic_format_var_to(p, v, out.data());
    return out;
}

bool var_is_numeric(const BoundVar& v) { return v.kind != VAR_STRING && v.kind != VAR_NONE; }

Dec var_get_dec(const BoundVar& v) {
    switch (v.kind) {
        case VAR_DEC:
            return *(const Dec*)v.ptr;
        case VAR_LONG:
            return dec_from_long(*(const int32_t*)v.ptr);
        case VAR_SHORT:
            return dec_from_long(*(const int16_t*)v.ptr);
        case VAR_BYTE:
            return dec_from_long(*(const uint8_t*)v.ptr);
        case VAR_REAL:
            return dec_from_double(*(const double*)v.ptr);
        case VAR_STRING:
            return dec_from_text(fs_get((const char*)v.ptr, v.size));
        default:
            return Dec{};
    }
}

void var_set_dec(const BoundVar& v, Dec d) {
    switch (v.kind) {
        case VAR_DEC:
            *(Dec*)v.ptr = dec_store(d, v.digits, v.places);
            break;
        // A double holds each 32-bit integer exactly, so the detour costs whole values in range
        // nothing.
        case VAR_LONG:
            *(int32_t*)v.ptr = store_long(dec_to_double(d));
            break;
        case VAR_SHORT:
            *(int16_t*)v.ptr = store_short(dec_to_double(d));
            break;
        case VAR_BYTE:
            *(uint8_t*)v.ptr = store_byte(dec_to_double(d));
            break;
        case VAR_REAL:
            *(double*)v.ptr = dec_to_double(d);
            break;
        case VAR_STRING:
            fs_set((char*)v.ptr, v.size, dec_to_text(d));
            break;
        default:
            break;
    }
}

// A string comes back at its full buffer size, trailing blanks included.
std::string var_get_text(const BoundVar& v) {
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

// Blanks around the text are trimmed only for a numeric target, before parsing; a string variable
// is given the text as it came.
void var_set_text(const BoundVar& v, std::string_view s) {
    if (v.kind == VAR_STRING)
        fs_set((char*)v.ptr, v.size, s);
    else if (v.kind != VAR_NONE)
        var_set_dec(v, dec_from_text(std::string(str_trim(s))));
}

void var_clear(const BoundVar& v) {
    if (v.kind == VAR_STRING)
        fs_set((char*)v.ptr, v.size, "");
    else if (v.kind != VAR_NONE)
        var_set_dec(v, Dec{});
}

// The width passed in does not limit a string: a 30-byte buffer with width 10 gives 30, a number
// gives 10.
int var_text_length(const BoundVar& v, int width) {
    if (v.kind == VAR_STRING) return v.size;
    return width;
}
