// Exact decimal values: the DECIMAL(d,p) field type and its packed form.
//
// A Dec is a signed count of units of 10^-places. Storage never uses binary
// floating point; arithmetic that the program defines in double precision
// (multiply, divide) is done here in integers where it fits, otherwise in
// long double, and the result is always stored back through dec_store(),
// which applies the field rules:
//   - round to the field's places, halves away from zero;
//   - a magnitude below one unit of the last place becomes positive zero;
//   - a magnitude with more integer digits than the field holds keeps only
//     its low-order integer digits.
#pragma once

#include <cstdint>  // int64_t, uint8_t
#include <string>

constexpr int DEC_MAX_PLACES = 9;

struct Dec {
    int64_t units = 0;  // value = units / 10^places
    int places = 0;     // 0 .. DEC_MAX_PLACES
};

Dec dec_from_long(int64_t v);
Dec dec_make(int64_t units, int places);
// Parses "-123.45" style text; anything unreadable gives 0.
Dec dec_from_text(const std::string& text);
// A double through its shortest decimal expansion (15 significant digits),
// so that 1.005 stays 1.005 rather than 1.00499999...
Dec dec_from_double(double v);
double dec_to_double(Dec v);
// Exact text: "-12.50" with exactly v.places places.
std::string dec_to_text(Dec v);

// The store rule of a DECIMAL(digits, places) field; digits counts both the
// integer digits and the places.
Dec dec_store(Dec v, int digits, int places);
Dec dec_store_double(double v, int digits, int places);

// Same value at a finer or coarser scale (coarser rounds half away from zero).
Dec dec_rescale(Dec v, int places);

Dec dec_add(Dec a, Dec b);
Dec dec_sub(Dec a, Dec b);
Dec dec_neg(Dec a);
// Products and quotients carry up to DEC_MAX_PLACES places; store them.
Dec dec_mul(Dec a, Dec b);
Dec dec_div(Dec a, Dec b);  // division by zero gives 0
int dec_cmp(Dec a, Dec b);  // -1, 0, 1
bool dec_is_zero(Dec v);

// Packed bytes: (digits + 2) / 2 bytes. High nibble of byte 0 is the sign
// (0 positive, 8 negative); the first digit sits in the low nibble of byte 0,
// the others two per byte, high nibble first. All-zero digits are positive.
int dec_packed_size(int digits);
void dec_pack(Dec v, int digits, int places, uint8_t* out);
// Nibbles above 9 read as 9 so that damaged bytes never give a value the
// field could not hold.
Dec dec_unpack(const uint8_t* in, int digits, int places);

// Integer stores cut toward zero, as LONG, SHORT and BYTE fields do.
int32_t store_long(double v);
int16_t store_short(double v);
uint8_t store_byte(double v);
int32_t dec_to_long(Dec v);  // cut toward zero
