// Bound variables: a program variable a screen field or a report field
// shows through a picture, named by its kind and address.
//
// Screens and reports bind the same variables (a REG:AMOUNT, a STRING(n)
// global, a day number), so they share this one record, its accessors and
// the one formatting step from a variable through a picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "decimal.h"
#include "pictures.h"

enum VarKind : uint8_t {
    VAR_NONE = 0,
    VAR_STRING,  // char[size], blank padded, no terminator
    VAR_DEC,     // Dec, stored back with dec_store(digits, places)
    VAR_LONG,    // int32_t (dates are LONG day numbers)
    VAR_SHORT,   // int16_t
    VAR_BYTE,    // uint8_t
    VAR_REAL,    // double
};

// A screen edits through ptr; a report only reads it.
struct BoundVar {
    VarKind kind = VAR_NONE;
    void* ptr = nullptr;
    uint16_t size = 0;   // VAR_STRING: characters
    uint8_t digits = 0;  // VAR_DEC
    uint8_t places = 0;  // VAR_DEC
};

// A variable a report reads and never stores into.
inline BoundVar bind_var_ro(VarKind kind, const void* p, size_t n = 0) {
    return {kind, const_cast<void*>(p), (uint16_t)n, 0, 0};
}

// The text a picture shows for a variable, exactly the picture's width:
// a string variable through a string picture as stored (zeros as blanks),
// every other through the picture's formatting of its kind (a string read
// as a number). A DECIMAL and a day number in the date picture go straight
// into the place without allocating, the report line's fast path;
// pic_format_var_to writes p.width characters at out.
void pic_format_var_to(const Picture& p, const BoundVar& v, char* out);
std::string pic_format_var(const Picture& p, const BoundVar& v);

bool var_is_numeric(const BoundVar& v);
Dec var_get_dec(const BoundVar& v);
void var_set_dec(const BoundVar& v, Dec d);
std::string var_get_text(const BoundVar& v);  // strings as stored (padded)
void var_set_text(const BoundVar& v, std::string_view s);
void var_clear(const BoundVar& v);
// Characters a text field edits for this variable.
int var_text_length(const BoundVar& v, int width);
