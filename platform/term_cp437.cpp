// Code page 437 to Unicode and back, and the 7-bit fallback.
//
// Our own table rather than iconv: iconv maps 0x01-0x1F and 0x7F to control
// characters, and a control character must never reach the terminal from a
// cell. Here every byte has a printable glyph, and 0 is a blank.
#include "terminal.h"

#include <array>

namespace {

constexpr uint16_t UNI[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// 7-bit stand-ins. Upper case letters in the second string mark bytes
// drawn from the DEC special graphics set; the first string holds the byte.
// Row by row as above, for 0x00-0x1F then 0x7F-0xFF.
constexpr char LOW_ASCII[33] = " oo*`**~#o#*****><|!PS_|^v><L-^v";
constexpr char LOW_DEC[33] = "    D  D                        ";
constexpr char HIGH_ASCII[130] =
    "^"                 // 7F
    "CueaaaaceeeiiiAA"  // 80
    "EaAooouuyOUc}YPf"  // 90
    "aiounNao?--?"
    "?!<>"               // A0
    "aaaxuuukkuxkjjjk"   // B0
    "mvwtqnttmlvwtqnv"   // C0
    "vwwmmllnnjlaaaaa"   // D0
    "aBG{SsutFOOd8oen"   // E0
    "=gzy()/~f~~vn2# ";  // F0
constexpr char HIGH_DEC[130] =
    " "
    "                "
    "            D   "
    "                "
    "DDDDDDDDDDDDDDDD"
    "DDDDDDDDDDDDDDDD"
    "DDDDDDDDDDDDDDDD"
    "   D            "
    " DDD    DDD     ";

// Each glyph's UTF-8 bytes, made from the table above (every code point of
// it is below U+10000: three bytes at most), so that text in UTF-8 and the
// terminal's cells never disagree.
struct Utf8Glyph {
    char bytes[4];
};
constexpr std::array<Utf8Glyph, 256> utf8_glyphs() {
    std::array<Utf8Glyph, 256> t{};
    for (int i = 0; i < 256; i++) {
        const uint32_t u = UNI[i];
        char* b = t[i].bytes;
        if (u < 0x80) {
            b[0] = (char)u;
        } else if (u < 0x800) {
            b[0] = (char)(0xC0 | (u >> 6));
            b[1] = (char)(0x80 | (u & 0x3F));
        } else {
            b[0] = (char)(0xE0 | (u >> 12));
            b[1] = (char)(0x80 | ((u >> 6) & 0x3F));
            b[2] = (char)(0x80 | (u & 0x3F));
        }
    }
    return t;
}
constexpr std::array<Utf8Glyph, 256> UTF8 = utf8_glyphs();

struct Alias {
    uint32_t cp;
    uint8_t ch;
};
// Look-alike code points that keyboards and pastes produce for the same glyph.
constexpr Alias ALIASES[] = {
    {0x03B2, 0xE1},  // beta for sharp s
    {0x03BC, 0xE6},  // mu for micro sign
    {0x2126, 0xEA},  // ohm sign
    {0x2208, 0xEE},  // element of
    {0x03D5, 0xED},  // phi symbol
    {0x2211, 0xE4},  // n-ary sum
    {0x2205, 0xED},  // empty set
    {0x00A6, 0x7C},  // broken bar
    {0x2013, 0x2D},  // en dash
    {0x2018, 0x27}, {0x2019, 0x27}, {0x201C, 0x22}, {0x201D, 0x22},
};

}  // namespace

uint32_t plat_cp437_to_unicode(uint8_t ch) { return UNI[ch]; }

const char* plat_cp437_utf8(uint8_t ch) { return UTF8[ch].bytes; }

int plat_unicode_to_cp437(uint32_t cp) {
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return -1;
    if (cp < 0x7F) return (int)cp;
    for (int i = 0x80; i < 256; i++)
        if (UNI[i] == cp) return i;
    for (const Alias& a : ALIASES)
        if (a.cp == cp) return a.ch;
    return -1;
}

char plat_cp437_to_ascii(uint8_t ch, bool* dec) {
    if (ch >= 0x20 && ch < 0x7F) {
        *dec = false;
        return (char)ch;
    }
    if (ch < 0x20) {
        *dec = LOW_DEC[ch] == 'D';
        return LOW_ASCII[ch];
    }
    *dec = HIGH_DEC[ch - 0x7F] == 'D';
    return HIGH_ASCII[ch - 0x7F];
}

bool plat_utf8_to_cp437(const std::string& utf8, std::string* cp437) {
    cp437->clear();
    for (size_t i = 0; i < utf8.size();) {
        const auto b = (unsigned char)utf8[i];
        const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || i + (size_t)extra >= utf8.size()) return false;
        uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; k++) {
            const auto c = (unsigned char)utf8[i + (size_t)k];
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms and surrogates are no text.
        static const uint32_t LEAST[] = {0, 0x80, 0x800, 0x10000};
        if (cp < LEAST[extra] || (cp >= 0xD800 && cp < 0xE000)) return false;
        const int ch = plat_unicode_to_cp437(cp);
        if (ch < 0) return false;
        *cp437 += (char)ch;
        i += (size_t)extra + 1;
    }
    return true;
}
