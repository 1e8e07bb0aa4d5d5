// Internal: the engine's use of display pictures and of bound variables.
//
// Every number, date and text a field shows or reads back goes through
// these, so that the screens and the pictures meet in one place.
#pragma once

#include <string>
#include <string_view>

#include "decimal.h"
#include "screen.h"

struct NumLayout {
    const char* row;  // '#' digit, ',' comma, '.' point, '(' ')' '-' sign
    int int_digits;
    int places;
    char sign;        // 0, '(' or '-'
    char fill;        // 0 or the fill character
};

bool fp_is_number(FieldPic p);
bool fp_is_date(FieldPic p);
// The numeric layout of a number picture (nullptr for others).
const NumLayout* fp_layout(FieldPic p);
// Width of a field: the picture's own, or `width` for text (and when given).
int fp_width(FieldPic p, int width);

// The text a picture shows for a value, exactly fp_width characters.
std::string fp_format_dec(FieldPic p, int width, Dec v);
std::string fp_format(FieldPic p, int width, const ScrVar& v);
// Reads field text back through the picture into the variable.
void fp_read(FieldPic p, std::string_view text, const ScrVar& v);
// The numeric value field text stands for (numbers and dates).
Dec fp_read_number(FieldPic p, std::string_view text);
int32_t fp_read_date(std::string_view text);

// Variables.
bool var_is_numeric(const ScrVar& v);
Dec var_get_dec(const ScrVar& v);
void var_set_dec(const ScrVar& v, Dec d);
std::string var_get_text(const ScrVar& v);  // strings as stored (padded)
void var_set_text(const ScrVar& v, std::string_view s);
void var_clear(const ScrVar& v);
// Characters a text field edits for this variable.
int var_text_length(const ScrVar& v, int width);
