// Internal: the engine's use of display pictures and of bound variables.
//
// Every number, date and text a field shows or reads back goes through
// these, so that the screens and the pictures meet in one place. A field
// names its picture (nullptr: none); a string picture takes the item's
// width.
#pragma once

#include <string>
#include <string_view>

#include "bound_var.h"
#include "decimal.h"
#include "pictures.h"

bool fp_is_number(const Picture* p);
bool fp_is_date(const Picture* p);
// Width of a field: the picture's own, or `width` for text (and when given).
int fp_width(const Picture* p, int width);

// The text a picture shows for a value, exactly fp_width characters.
std::string fp_format_dec(const Picture* p, int width, Dec v);
std::string fp_format(const Picture* p, int width, const BoundVar& v);
// Reads field text back through the picture into the variable.
void fp_read(const Picture* p, std::string_view text, const BoundVar& v);
// The numeric value field text stands for (numbers and dates).
Dec fp_read_number(const Picture* p, std::string_view text);
int32_t fp_read_date(std::string_view text);
