#include "decimal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int64_t POW10[] = {1,
                             10,
                             100,
                             1000,
                             10000,
                             100000,
                             1000000,
                             10000000,
                             100000000,
                             1000000000,
                             10000000000LL,
                             100000000000LL,
                             1000000000000LL,
                             10000000000000LL,
                             100000000000000LL,
                             1000000000000000LL,
                             10000000000000000LL,
                             100000000000000000LL,
                             1000000000000000000LL};

int clamp_places(int p) { return p < 0 ? 0 : (p > DEC_MAX_PLACES ? DEC_MAX_PLACES : p); }

// Round a 128-bit magnitude-signed count down by 10^drop, halves away from zero.
__int128 round_drop(__int128 units, int drop) {
    if (drop <= 0) return units;
    __int128 div = 1;
    for (int i = 0; i < drop; i++) div *= 10;
    bool neg = units < 0;
    __int128 mag = neg ? -units : units;
    mag = (mag + div / 2) / div;
    return neg ? -mag : mag;
}

__int128 scale_up(__int128 units, int by) {
    for (int i = 0; i < by; i++) units *= 10;
    return units;
}

// Bring a 128-bit count at some scale into a Dec, losing the low places when
// it would not fit in 64 bits.
Dec from_wide(__int128 units, int places) {
    const __int128 lim = (__int128)POW10[18];
    while ((units >= lim || units <= -lim) && places > 0) {
        units = round_drop(units, 1);
        places--;
    }
    if (units >= lim || units <= -lim) {
        // Beyond 18 digits: keep the low-order digits, as a store would.
        bool neg = units < 0;
        __int128 mag = neg ? -units : units;
        mag %= lim;
        units = neg ? -mag : mag;
    }
    return Dec{(int64_t)units, places};
}

}  // namespace

Dec dec_from_long(int64_t v) { return Dec{v, 0}; }

Dec dec_make(int64_t units, int places) { return Dec{units, clamp_places(places)}; }

Dec dec_from_text(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') i++;
    bool neg = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        neg = text[i] == '-';
        i++;
    }
    __int128 units = 0;
    int places = -1;
    bool any = false;
    int kept = 0;
    for (; i < text.size(); i++) {
        char c = text[i];
        if (c == '.' && places < 0) {
            places = 0;
            continue;
        }
        if (c < '0' || c > '9') break;
        any = true;
        if (places >= 0) {
            if (places >= DEC_MAX_PLACES) continue;  // further places are dropped
            places++;
        }
        if (kept < 30) {
            units = units * 10 + (c - '0');
            if (units != 0) kept++;
        }
    }
    if (!any) return Dec{};
    if (places < 0) places = 0;
    return from_wide(neg ? -units : units, places);
}

Dec dec_from_double(double v) {
    if (!std::isfinite(v)) return Dec{};
    char buf[64];
    // 15 significant digits is what a double holds exactly in decimal.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    // %g may use an exponent; rebuild a plain decimal text.
    double mag = std::fabs(v);
    if (mag != 0 && (mag >= 1e15 || mag < 1e-9 || std::strchr(buf, 'e'))) {
        std::snprintf(buf, sizeof buf, "%.9f", v);
    }
    return dec_from_text(buf);
}

double dec_to_double(Dec v) { return (double)v.units / (double)POW10[clamp_places(v.places)]; }

std::string dec_to_text(Dec v) {
    bool neg = v.units < 0;
    uint64_t mag = neg ? (uint64_t)(-(v.units + 1)) + 1 : (uint64_t)v.units;
    std::string digits = std::to_string(mag);
    int p = clamp_places(v.places);
    while ((int)digits.size() <= p) digits.insert(digits.begin(), '0');
    std::string out = neg ? "-" : "";
    out += digits.substr(0, digits.size() - p);
    if (p > 0) {
        out += '.';
        out += digits.substr(digits.size() - p);
    }
    return out;
}

Dec dec_rescale(Dec v, int places) {
    places = clamp_places(places);
    if (places >= v.places) return from_wide(scale_up(v.units, places - v.places), places);
    return from_wide(round_drop(v.units, v.places - places), places);
}

Dec dec_store(Dec v, int digits, int places) {
    places = clamp_places(places);
    int int_digits = digits - places;
    if (int_digits < 0) int_digits = 0;
    // The usual store (a running total, once per line): the places already
    // right and the value inside the field, which keeps it as it is.
    if (places == v.places && int_digits + places <= 18 && v.units > -POW10[int_digits + places] &&
        v.units < POW10[int_digits + places])
        return v;
    __int128 units = v.units;
    if (places >= v.places)
        units = scale_up(units, places - v.places);
    else
        units = round_drop(units, v.places - places);
    // Keep only the low-order digits the field holds.
    __int128 lim = 1;
    for (int i = 0; i < int_digits + places; i++) lim *= 10;
    bool neg = units < 0;
    __int128 mag = neg ? -units : units;
    mag %= lim;
    if (mag == 0) neg = false;  // never a negative zero
    return Dec{(int64_t)(neg ? -mag : mag), places};
}

Dec dec_store_double(double v, int digits, int places) { return dec_store(dec_from_double(v), digits, places); }

Dec dec_add(Dec a, Dec b) {
    int p = a.places > b.places ? a.places : b.places;
    __int128 x = scale_up(a.units, p - a.places) + scale_up(b.units, p - b.places);
    return from_wide(x, p);
}

Dec dec_neg(Dec a) { return Dec{-a.units, a.places}; }

Dec dec_sub(Dec a, Dec b) { return dec_add(a, dec_neg(b)); }

Dec dec_mul(Dec a, Dec b) {
    __int128 x = (__int128)a.units * (__int128)b.units;
    int p = a.places + b.places;
    if (p > DEC_MAX_PLACES) {
        x = round_drop(x, p - DEC_MAX_PLACES);
        p = DEC_MAX_PLACES;
    }
    return from_wide(x, p);
}

Dec dec_div(Dec a, Dec b) {
    if (b.units == 0) return Dec{};
    // a/b at DEC_MAX_PLACES places, rounded half away from zero.
    int shift = DEC_MAX_PLACES + b.places - a.places;
    __int128 num = a.units;
    __int128 den = b.units;
    if (shift >= 0)
        num = scale_up(num, shift);
    else
        den = scale_up(den, -shift);
    bool neg = (num < 0) != (den < 0);
    if (num < 0) num = -num;
    if (den < 0) den = -den;
    __int128 q = (num * 2 + den) / (den * 2);
    return from_wide(neg ? -q : q, DEC_MAX_PLACES);
}

int dec_cmp(Dec a, Dec b) {
    Dec d = dec_sub(a, b);
    return d.units < 0 ? -1 : (d.units > 0 ? 1 : 0);
}

bool dec_is_zero(Dec v) { return v.units == 0; }

int dec_packed_size(int digits) { return (digits + 2) / 2; }

void dec_pack(Dec v, int digits, int places, uint8_t* out) {
    Dec s = dec_store(v, digits, places);
    bool neg = s.units < 0;
    uint64_t mag = neg ? (uint64_t)(-s.units) : (uint64_t)s.units;
    int n = dec_packed_size(digits);
    // Nibble positions: 0 is the sign, 1 .. 2n-1 hold digits; the last digit
    // is the least significant. With an odd digit count they fill exactly.
    int nibbles = 2 * n;
    uint8_t nib[40] = {0};
    for (int i = nibbles - 1; i >= 1; i--) {
        nib[i] = (uint8_t)(mag % 10);
        mag /= 10;
    }
    nib[0] = neg ? 8 : 0;
    for (int i = 0; i < n; i++) out[i] = (uint8_t)((nib[2 * (size_t)i] << 4) | nib[2 * (size_t)i + 1]);
}

// A byte of two digits as their value, a nibble above 9 read as 9: every
// record read decodes its decimals, so a table rather than two tests.
struct DigitPairs {
    uint8_t v[256];
    constexpr DigitPairs() : v() {
        for (int b = 0; b < 256; b++) {
            const int hi = b >> 4, lo = b & 0x0F;
            v[b] = (uint8_t)((hi > 9 ? 9 : hi) * 10 + (lo > 9 ? 9 : lo));
        }
    }
};
constexpr DigitPairs DIGIT_PAIRS;

Dec dec_unpack(const uint8_t* in, int digits, int places) {
    int n = dec_packed_size(digits);
    int64_t mag = 0;
    // Up to 17 digits no guard against overflow is needed: a byte at a time.
    if (2 * n - 1 <= 17) {
        mag = DIGIT_PAIRS.v[in[0] & 0x0F];
        for (int i = 1; i < n; i++) mag = mag * 100 + DIGIT_PAIRS.v[in[i]];
        bool neg = (in[0] & 0x80) != 0 && mag != 0;
        return Dec{neg ? -mag : mag, clamp_places(places)};
    }
    for (int i = 1; i < 2 * n; i++) {
        int nib = (i % 2) ? (in[i / 2] & 0x0F) : (in[i / 2] >> 4);
        if (nib > 9) nib = 9;
        if (mag < POW10[17]) mag = mag * 10 + nib;
    }
    bool neg = (in[0] & 0x80) != 0 && mag != 0;
    return Dec{neg ? -mag : mag, clamp_places(places)};
}

int32_t store_long(double v) {
    if (!std::isfinite(v)) return 0;
    double t = std::trunc(v);
    // Out-of-range values wrap the way a 32-bit store keeps its low bits.
    if (t >= 9.2e18 || t <= -9.2e18) return 0;
    return (int32_t)(uint32_t)(int64_t)t;
}

int16_t store_short(double v) { return (int16_t)(uint16_t)(uint32_t)store_long(v); }

uint8_t store_byte(double v) { return (uint8_t)(uint32_t)store_long(v); }

int32_t dec_to_long(Dec v) {
    int64_t q = v.units / POW10[clamp_places(v.places)];  // C++ division cuts toward zero
    return (int32_t)(uint32_t)q;
}
