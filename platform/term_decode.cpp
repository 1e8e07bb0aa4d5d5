// Terminal input to PC keystrokes.
//
// Two steps. The tokenizer (ECMA-48: C0, ESC prefixes, CSI with parameters,
// SS3, OSC/DCS strings, UTF-8) turns bytes into a Stroke: a key of our own
// numbering plus Shift/Ctrl/Alt. The fallbacks then rewrite the strokes
// that stand for keys a plain terminal cannot send (see terminal.h), and
// bios_encode() gives the scan code and character a PC BIOS reports for
// the stroke. Every form of a key (legacy, kitty, modifyOtherKeys) ends in
// the same Stroke, so the fallbacks hold in every terminal alike.
#include "terminal.h"

namespace {

// Our key numbering: 0x20-0x7E are the main keyboard's ASCII keys (letters
// in lower case when a modifier is reported separately), 0x100 + byte a
// CP437 character that no key produces, then the named keys.
enum KeyId : uint16_t {
    K_NONE = 0,
    K_CHAR = 0x100,
    K_ESC = 0x200,
    K_ENTER,
    K_TAB,
    K_BS,
    // The cursor block, in the order of CURSOR_SCANS.
    K_HOME,
    K_UP,
    K_PGUP,
    K_LEFT,
    K_RIGHT,
    K_END,
    K_DOWN,
    K_PGDN,
    K_INS,
    K_DEL,
    // The same keys on the keypad with NumLock off.
    K_KP_HOME,
    K_KP_UP,
    K_KP_PGUP,
    K_KP_LEFT,
    K_KP_RIGHT,
    K_KP_END,
    K_KP_DOWN,
    K_KP_PGDN,
    K_KP_INS,
    K_KP_DEL,
    K_KP5,
    K_KP_0,  // .. K_KP_0 + 9: keypad digits with NumLock on
    K_KP_DOT = K_KP_0 + 10,
    K_KP_SLASH,
    K_KP_STAR,
    K_KP_MINUS,
    K_KP_PLUS,
    K_KP_ENTER,
    K_F1,  // .. K_F1 + 11
    K_PAUSE = K_F1 + 12,
    K_PRTSC,
};

struct Stroke {
    uint16_t key = K_NONE;
    unsigned mods = 0;  // PK_SHIFT | PK_CTRL | PK_ALT
};

constexpr uint8_t ESC = 0x1B;

// ------------------------------------------------------------ BIOS codes

// Home Up PgUp Left Right End Down PgDn Ins Del: plain, with Ctrl, with Alt.
constexpr uint8_t CURSOR_SCANS[10] = {0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53};
constexpr uint8_t CURSOR_CTRL[10] = {0x77, 0x8D, 0x84, 0x73, 0x74, 0x75, 0x91, 0x76, 0x92, 0x93};
// Keypad digits 0-9 with NumLock on.
constexpr uint8_t KP_DIGIT_SCANS[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};

// The US layout: scan code of each ASCII key 0x20-0x7E (shifted symbols
// share their key's scan code).
constexpr uint8_t ASCII_SCANS[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

bool is_lower(unsigned c) { return c >= 'a' && c <= 'z'; }
bool is_upper(unsigned c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(unsigned c) { return c >= '0' && c <= '9'; }

PcKey pk(uint8_t scan, uint8_t ch, unsigned state) { return PcKey{scan, ch, state}; }

PcKey encode_ascii(unsigned c, unsigned mods) {
    uint8_t scan = ASCII_SCANS[c - 0x20];
    if (c == ' ') return pk(0x39, 0x20, mods);
    if (mods & PK_ALT) {
        if (is_digit(c)) return pk(c == '0' ? 0x81 : (uint8_t)(0x77 + (c - '0')), 0, mods);
        if (c == '-') return pk(0x82, 0, mods);
        if (c == '=') return pk(0x83, 0, mods);
        return pk(scan, 0, mods);
    }
    if (mods & PK_CTRL) {
        if (is_lower(c) || is_upper(c)) return pk(scan, (uint8_t)(c & 0x1F), mods);
        switch (c) {
            case '[':
                return pk(0x1A, 0x1B, mods);
            case ']':
                return pk(0x1B, 0x1D, mods);
            case '\\':
                return pk(0x2B, 0x1C, mods);
            case '-':
            case '_':
                return pk(0x0C, 0x1F, mods);
            case '2':
            case '@':
                return pk(0x03, 0x00, mods);
            case '6':
            case '^':
                return pk(0x07, 0x1E, mods);
            default:
                return pk(scan, 0, mods);
        }
    }
    if ((mods & PK_SHIFT) && is_lower(c)) c -= 32;
    return pk(scan, (uint8_t)c, mods);
}

PcKey encode_fkey(int n, unsigned mods) {  // n = 1..12
    bool low = n <= 10;
    uint8_t scan;
    if (mods & PK_ALT)
        scan = low ? (uint8_t)(0x67 + n) : (uint8_t)(0x8B + n - 11);
    else if (mods & PK_CTRL)
        scan = low ? (uint8_t)(0x5D + n) : (uint8_t)(0x89 + n - 11);
    else if (mods & PK_SHIFT)
        scan = low ? (uint8_t)(0x53 + n) : (uint8_t)(0x87 + n - 11);
    else
        scan = low ? (uint8_t)(0x3A + n) : (uint8_t)(0x85 + n - 11);
    return pk(scan, 0, mods);
}

PcKey encode_cursor(int i, bool grey, unsigned mods) {
    if (mods & PK_ALT) return pk((uint8_t)(CURSOR_SCANS[i] + 0x50), 0, mods);
    uint8_t ch = grey ? 0xE0 : 0x00;
    if (mods & PK_CTRL) return pk(CURSOR_CTRL[i], ch, mods);
    return pk(CURSOR_SCANS[i], ch, mods);
}

// A keypad key with its plain, Ctrl and Alt forms.
PcKey encode_pad(uint8_t scan, uint8_t ch, uint8_t ctrl_scan, uint8_t alt_scan, unsigned mods) {
    if (mods & PK_ALT) return pk(alt_scan, 0, mods);
    if (mods & PK_CTRL) return pk(ctrl_scan, 0, mods);
    return pk(scan, ch, mods);
}

PcKey bios_encode(Stroke s) {
    unsigned m = s.mods;
    bool alt = m & PK_ALT, ctrl = m & PK_CTRL;
    if (s.key >= 0x20 && s.key < 0x7F) return encode_ascii(s.key, m);
    if (s.key >= K_CHAR && s.key < K_CHAR + 0x100) return pk(0, (uint8_t)(s.key - K_CHAR), m);
    if (s.key >= K_HOME && s.key <= K_DEL) return encode_cursor(s.key - K_HOME, true, m);
    if (s.key >= K_KP_HOME && s.key <= K_KP_DEL) return encode_cursor(s.key - K_KP_HOME, false, m);
    if (s.key >= K_F1 && s.key < K_F1 + 12) return encode_fkey(s.key - K_F1 + 1, m);
    if (s.key >= K_KP_0 && s.key < K_KP_0 + 10) {
        int d = s.key - K_KP_0;
        return pk(KP_DIGIT_SCANS[d], (alt || ctrl) ? 0 : (uint8_t)('0' + d), m);
    }
    switch (s.key) {
        case K_ESC:
            return pk(0x01, alt ? 0x00 : 0x1B, m);
        case K_ENTER:
            return pk(0x1C, alt ? 0x00 : ctrl ? 0x0A : 0x0D, m);
        case K_BS:
            return pk(0x0E, alt ? 0x00 : ctrl ? 0x7F : 0x08, m);
        case K_TAB:
            if (alt) return pk(0xA5, 0, m);
            if (ctrl) return pk(0x94, 0, m);
            return pk(0x0F, (m & PK_SHIFT) ? 0x00 : 0x09, m);
        case K_KP5:
            return pk(ctrl ? 0x8F : 0x4C, 0, m);
        case K_KP_DOT:
            return pk(0x53, (alt || ctrl) ? 0 : '.', m);
        case K_KP_SLASH:
            return encode_pad(0xE0, '/', 0x95, 0xA4, m);
        case K_KP_STAR:
            return encode_pad(0x37, '*', 0x96, 0x37, m);
        case K_KP_MINUS:
            return encode_pad(0x4A, '-', 0x8E, 0x4A, m);
        case K_KP_PLUS:
            return encode_pad(0x4E, '+', 0x90, 0x4E, m);
        case K_KP_ENTER:
            if (alt) return pk(0xA6, 0, m);
            return pk(0xE0, ctrl ? 0x0A : 0x0D, m);
        case K_PRTSC:
            return pk(0x72, 0, m);
        default:
            return pk(0, 0, m);
    }
}

// ------------------------------------------------------------- fallbacks

bool is_cursor_move(uint16_t k) {
    switch (k) {
        case K_HOME:
        case K_END:
        case K_PGUP:
        case K_PGDN:
        case K_LEFT:
        case K_RIGHT:
        case K_KP_HOME:
        case K_KP_END:
        case K_KP_PGUP:
        case K_KP_PGDN:
        case K_KP_LEFT:
        case K_KP_RIGHT:
            return true;
        default:
            return false;
    }
}

// Rewrites a stroke by the fallback table of terminal.h and reports it.
DecodeKind finish(Stroke s, DecodeEvent* ev) {
    bool alt = s.mods & PK_ALT, ctrl = s.mods & PK_CTRL;
    if (ctrl && (s.key == '\\' || s.key == '|' || s.key == K_PAUSE)) {
        ev->kind = DK_BREAK;
        return DK_BREAK;
    }
    // The BIOS acts on these itself and reports no key.
    if (s.key == K_PAUSE || (s.key == K_PRTSC && !ctrl) || s.key == K_NONE) {
        ev->kind = DK_NONE;
        return DK_NONE;
    }
    if (alt && !ctrl) {
        if (s.key == K_ENTER || s.key == K_KP_ENTER)
            s = Stroke{K_ENTER, PK_CTRL};
        else if (s.key == 'm' || s.key == 'M')
            s = Stroke{'m', PK_CTRL};
        else if (s.key == '-')
            s = Stroke{K_KP_MINUS, PK_SHIFT};
        else if (s.key == '+' || (s.key == '=' && (s.mods & PK_SHIFT)))
            s = Stroke{K_KP_PLUS, 0};
        else if (s.key == '*' || (s.key == '8' && (s.mods & PK_SHIFT)))
            s = Stroke{K_KP_STAR, 0};
        // First and last page where PgUp and PgDn carry no modifier (GNU
        // screen, the Linux console): Alt+, and Alt+. (also with Shift: < >).
        else if (s.key == ',' || s.key == '<')
            s = Stroke{K_PGUP, PK_CTRL};
        else if (s.key == '.' || s.key == '>')
            s = Stroke{K_PGDN, PK_CTRL};
        else if (s.key == K_ESC)
            s = Stroke{K_ESC, PK_CTRL};
        else if (s.key == '\\')
            s = Stroke{'\\', PK_CTRL};
        else if (is_cursor_move(s.key))
            s.mods = (s.mods & ~PK_ALT) | PK_CTRL;
        else if (is_digit(s.key))
            s = Stroke{(uint16_t)(K_F1 + (s.key == '0' ? 9 : s.key - '1')), 0};
    } else if (ctrl && !alt && (s.key == 'j' || s.key == 'J')) {
        s = Stroke{K_ENTER, PK_CTRL};
    } else if (ctrl && !alt && (s.key == '2' || s.key == '@')) {
        s = Stroke{' ', PK_CTRL};  // what a plain terminal sends for both: 00
    }
    ev->kind = DK_KEY;
    ev->key = bios_encode(s);
    return DK_KEY;
}

// ------------------------------------------------------------ tokenizer

// A key named by a Unicode code point (kitty CSI u, modifyOtherKeys).
Stroke stroke_of_codepoint(uint32_t cp, unsigned mods) {
    switch (cp) {
        case 8:
        case 127:
            return Stroke{K_BS, mods};
        case 9:
            return Stroke{K_TAB, mods};
        case 13:
            return Stroke{K_ENTER, mods};
        case 27:
            return Stroke{K_ESC, mods};
        default:
            break;
    }
    if (cp >= 0x20 && cp < 0x7F) {
        if (is_upper(cp) && (mods & (PK_CTRL | PK_ALT))) return Stroke{(uint16_t)(cp + 32), mods | PK_SHIFT};
        return Stroke{(uint16_t)cp, mods};
    }
    if (cp >= 57399 && cp <= 57408) return Stroke{(uint16_t)(K_KP_0 + (cp - 57399)), mods};
    if (cp >= 57417 && cp <= 57426) {
        // KP_LEFT RIGHT UP DOWN PAGE_UP PAGE_DOWN HOME END INSERT DELETE
        static constexpr uint16_t order[10] = {K_KP_LEFT, K_KP_RIGHT, K_KP_UP,  K_KP_DOWN, K_KP_PGUP,
                                               K_KP_PGDN, K_KP_HOME,  K_KP_END, K_KP_INS,  K_KP_DEL};
        return Stroke{order[cp - 57417], mods};
    }
    switch (cp) {
        case 57409:
            return Stroke{K_KP_DOT, mods};
        case 57410:
            return Stroke{K_KP_SLASH, mods};
        case 57411:
            return Stroke{K_KP_STAR, mods};
        case 57412:
            return Stroke{K_KP_MINUS, mods};
        case 57413:
            return Stroke{K_KP_PLUS, mods};
        case 57414:
            return Stroke{K_KP_ENTER, mods};
        case 57415:
            return Stroke{'=', mods};
        case 57416:
            return Stroke{',', mods};
        case 57427:
            return Stroke{K_KP5, mods};
        case 57361:
            return Stroke{K_PRTSC, mods};
        case 57362:
            return Stroke{K_PAUSE, mods};
        default:
            break;
    }
    if (cp >= 0xA0 && cp < 0xE000) {
        int c = plat_unicode_to_cp437(cp);
        if (c >= 0x80) return Stroke{(uint16_t)(K_CHAR + c), mods};
    }
    return Stroke{K_NONE, mods};  // lock keys, modifiers alone, F13 and up
}

// A modifier parameter (1 + bits) to PK_ bits. The lock bits (64 Caps Lock,
// 128 Num Lock) that some terminals add are dropped; Meta counts as Alt.
unsigned mods_of_param(int p) {
    if (p < 1) return 0;
    unsigned bits = (unsigned)(p - 1) & ~(64u | 128u);
    unsigned m = 0;
    if (bits & 1) m |= PK_SHIFT;
    if (bits & 2) m |= PK_ALT;
    if (bits & 4) m |= PK_CTRL;
    if (bits & (8 | 32)) m |= PK_ALT;
    return m;
}

// The legacy byte of a key typed alone (C0 controls, DEL, printable ASCII).
Stroke stroke_of_byte(uint8_t b) {
    switch (b) {
        case 0x00:
            return Stroke{' ', PK_CTRL};
        case 0x08:
        case 0x7F:
            return Stroke{K_BS, 0};
        case 0x09:
            return Stroke{K_TAB, 0};
        case 0x0D:
            return Stroke{K_ENTER, 0};
        case 0x1B:
            return Stroke{K_ESC, 0};
        case 0x1C:
            return Stroke{'\\', PK_CTRL};
        case 0x1D:
            return Stroke{']', PK_CTRL};
        case 0x1E:
            return Stroke{'6', PK_CTRL};
        case 0x1F:
            return Stroke{'-', PK_CTRL};
        default:
            break;
    }
    if (b < 0x20) return Stroke{(uint16_t)('a' + b - 1), PK_CTRL};
    return Stroke{b, 0};
}

// Length of a UTF-8 sequence from its first byte; 0 for a byte that cannot
// start one.
size_t utf8_len(uint8_t b) {
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

// Decodes one UTF-8 character. Returns its length, 0 when incomplete, or
// (size_t)-1 for a malformed sequence (*cp unset).
size_t utf8_decode(const uint8_t* p, size_t len, uint32_t* cp) {
    size_t n = utf8_len(p[0]);
    if (n == 0) return (size_t)-1;
    if (n == 1) {
        *cp = p[0];
        return 1;
    }
    for (size_t i = 1; i < n; i++) {
        if (i >= len) return 0;
        if ((p[i] & 0xC0) != 0x80) return (size_t)-1;
    }
    uint32_t v = p[0] & (0x7F >> n);
    for (size_t i = 1; i < n; i++) v = (v << 6) | (p[i] & 0x3F);
    static constexpr uint32_t min_of[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < min_of[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return (size_t)-1;
    *cp = v;
    return n;
}

struct Csi {
    uint8_t marker = 0;  // '?', '>', '<', '=' or 0
    uint8_t final = 0;
    int n = 0;      // parameters given
    int p[8] = {};  // first sub-parameter of each; 0 when empty
    // The sub-parameters of the first three parameters (kitty: key, shifted
    // key, base key; modifiers, event type; the text the key typed).
    int sub[3][4] = {};
    int nsub[3] = {};
    bool intermediate = false;
};

int param(const Csi& c, int i, int dflt) { return i < c.n && c.p[i] > 0 ? c.p[i] : dflt; }

// Scans ESC [ ... final. Returns the length, 0 when incomplete, or
// (size_t)-1 when malformed or longer than any key (skip it).
size_t scan_csi(const uint8_t* buf, size_t len, Csi* c) {
    size_t i = 2;
    if (i < len && buf[i] >= 0x3C && buf[i] <= 0x3F) c->marker = buf[i++];
    bool in_sub = false;
    int sub_at = 0;  // index of the sub-parameter being read
    c->n = 0;
    for (; i < len; i++) {
        uint8_t b = buf[i];
        if (i > 64) return (size_t)-1;
        if (is_digit(b)) {
            if (c->n == 0) c->n = 1;
            if (!in_sub && c->n <= 8) {
                int& v = c->p[c->n - 1];
                if (v < 1000000) v = v * 10 + (b - '0');
            }
            if (c->n <= 3 && sub_at < 4) {
                int& v = c->sub[c->n - 1][sub_at];
                if (v < 1000000) v = v * 10 + (b - '0');
                if (c->nsub[c->n - 1] < sub_at + 1) c->nsub[c->n - 1] = sub_at + 1;
            }
        } else if (b == ';') {
            if (c->n == 0) c->n = 1;
            c->n++;
            in_sub = false;
            sub_at = 0;
        } else if (b == ':') {
            if (c->n == 0) c->n = 1;
            in_sub = true;
            sub_at++;
        } else if (b >= 0x20 && b <= 0x2F) {
            c->intermediate = true;
        } else if (b >= 0x40 && b <= 0x7E) {
            c->final = b;
            if (c->n > 8) c->n = 8;
            return i + 1;
        } else {
            return (size_t)-1;  // a control inside: not a sequence we know
        }
    }
    return 0;
}

// The CSI number~ keys.
Stroke stroke_of_tilde(int n, unsigned mods) {
    switch (n) {
        case 1:
        case 7:
            return Stroke{K_HOME, mods};
        case 2:
            return Stroke{K_INS, mods};
        case 3:
            return Stroke{K_DEL, mods};
        case 4:
        case 8:
            return Stroke{K_END, mods};
        case 5:
            return Stroke{K_PGUP, mods};
        case 6:
            return Stroke{K_PGDN, mods};
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return Stroke{(uint16_t)(K_F1 + n - 11), mods};
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return Stroke{(uint16_t)(K_F1 + 5 + n - 17), mods};
        case 23:
        case 24:
            return Stroke{(uint16_t)(K_F1 + 10 + n - 23), mods};
        // Shift+F1..F8 where the terminal has no modifier parameter.
        case 25:
        case 26:
            return Stroke{(uint16_t)(K_F1 + n - 25), mods | PK_SHIFT};
        case 28:
        case 29:
            return Stroke{(uint16_t)(K_F1 + 2 + n - 28), mods | PK_SHIFT};
        case 31:
        case 32:
        case 33:
        case 34:
            return Stroke{(uint16_t)(K_F1 + 4 + n - 31), mods | PK_SHIFT};
        default:
            return Stroke{K_NONE, mods};
    }
}

// CSI or SS3 with a letter final: cursor keys, Home/End, F1-F4.
Stroke stroke_of_letter(uint8_t f, unsigned mods) {
    switch (f) {
        case 'A':
            return Stroke{K_UP, mods};
        case 'B':
            return Stroke{K_DOWN, mods};
        case 'C':
            return Stroke{K_RIGHT, mods};
        case 'D':
            return Stroke{K_LEFT, mods};
        case 'H':
            return Stroke{K_HOME, mods};
        case 'F':
            return Stroke{K_END, mods};
        case 'E':
            return Stroke{K_KP5, mods};
        case 'P':
            return Stroke{K_F1, mods};
        case 'Q':
            return Stroke{K_F1 + 1, mods};
        case 'R':
            return Stroke{K_F1 + 2, mods};
        case 'S':
            return Stroke{K_F1 + 3, mods};
        case 'Z':
            return Stroke{K_TAB, mods | PK_SHIFT};
        default:
            return Stroke{K_NONE, mods};
    }
}

// The keypad in application mode (ESC =): SS3 and a letter.
Stroke stroke_of_ss3(uint8_t f, unsigned mods, const DecodeConfig& cfg) {
    if (f >= 'p' && f <= 'y') return Stroke{(uint16_t)(K_KP_0 + (f - 'p')), mods};
    switch (f) {
        case 'j':
            return Stroke{K_KP_STAR, mods};
        case 'k':
        case 'l':
            return Stroke{K_KP_PLUS, mods};  // the console sends l for keypad +
        case 'm':
            return Stroke{K_KP_MINUS, mods};
        case 'n':
            return Stroke{K_KP_DOT, mods};
        case 'o':
            return Stroke{K_KP_SLASH, mods};
        case 'M':
            return Stroke{K_KP_ENTER, mods};
        case 'X':
            return Stroke{'=', mods};
        // rxvt: Ctrl with the arrows.
        case 'a':
            return Stroke{K_UP, mods | PK_CTRL};
        case 'b':
            return Stroke{K_DOWN, mods | PK_CTRL};
        case 'c':
            return Stroke{K_RIGHT, mods | PK_CTRL};
        case 'd':
            return Stroke{K_LEFT, mods | PK_CTRL};
        default:
            break;
    }
    if (cfg.table == KT_LINUX) {
        // The console's keypad: P..S are NumLock, /, *, - rather than F1-F4.
        switch (f) {
            case 'P':
                return Stroke{K_NONE, mods};
            case 'Q':
                return Stroke{K_KP_SLASH, mods};
            case 'R':
                return Stroke{K_KP_STAR, mods};
            case 'S':
                return Stroke{K_KP_MINUS, mods};
            default:
                break;
        }
    }
    return stroke_of_letter(f, mods);
}

uint32_t us_shifted(uint32_t c) {
    static constexpr char from[] = "`1234567890-=[]\\;',./";
    static constexpr char to[] = "~!@#$%^&*()_+{}|:\"<>?";
    for (size_t i = 0; from[i]; i++)
        if ((uint32_t)(unsigned char)from[i] == c) return (uint32_t)(unsigned char)to[i];
    return 0;
}

bool is_kitty_keypad(uint32_t cp) { return cp >= 57399 && cp <= 57427; }

// A character typed as text (kitty's associated text, or a shifted key),
// with Shift dropped as a plain terminal drops it, except on the space bar.
Stroke stroke_of_text(uint32_t cp, unsigned mods) {
    unsigned m = cp == ' ' ? mods : mods & ~(unsigned)PK_SHIFT;
    if (cp >= 0x20 && cp < 0x7F) return Stroke{(uint16_t)cp, m};
    int c = plat_unicode_to_cp437(cp);
    if (c >= 0x80) return Stroke{(uint16_t)(K_CHAR + c), m};
    return Stroke{K_NONE, m};
}

// CSI key[:shifted[:base]] ; mods[:event] ; text u. We ask for every key
// as an escape code (so the keypad is told from the main keyboard), with
// the text the key types; a key that types text without Ctrl or Alt is
// that text, whatever the keyboard layout.
Stroke stroke_of_kitty(const Csi& c, unsigned extra) {
    uint32_t code = (uint32_t)param(c, 0, 0);
    int mp = param(c, 1, 1);
    if (c.nsub[1] >= 2 && c.sub[1][1] == 3) return Stroke{K_NONE, 0};  // a key released
    unsigned mods = extra | mods_of_param(mp);
    bool caps = mp > 1 && ((unsigned)(mp - 1) & 64u);
    if (!is_kitty_keypad(code) && !(mods & (PK_CTRL | PK_ALT))) {
        if (c.n >= 3 && c.nsub[2] > 0 && c.sub[2][0] >= 0x20) {
            Stroke t = stroke_of_text((uint32_t)c.sub[2][0], mods);
            if (t.key != K_NONE) return t;
        }
        if ((mods & PK_SHIFT) && c.nsub[0] >= 2 && c.sub[0][1] >= 0x20) {
            Stroke t = stroke_of_text((uint32_t)c.sub[0][1], mods);
            if (t.key != K_NONE) return t;
        }
        // A terminal that sends neither text nor the shifted key: the US
        // layout's shifted symbols.
        if ((mods & PK_SHIFT) && code < 0x80 && us_shifted(code)) return stroke_of_text(us_shifted(code), mods);
        if (caps && (is_lower(code) || is_upper(code)))  // Caps Lock, and Shift undoing it
            return stroke_of_text((mods & PK_SHIFT) ? (code | 0x20) : (code & ~0x20u), mods);
    }
    return stroke_of_codepoint(code, mods);
}

DecodeKind report(DecodeEvent* ev, DecodeKind k, int value) {
    ev->kind = k;
    ev->value = value;
    return k;
}

DecodeKind dispatch_csi(const Csi& c, unsigned extra, DecodeState& st, DecodeEvent* ev) {
    if (c.marker == '?') {
        if (c.final == 'u') return report(ev, DK_REPLY_KITTY, param(c, 0, 0));
        if (c.final == 'c') return report(ev, DK_REPLY_DA1, param(c, 0, 0));
        return report(ev, DK_NONE, 0);
    }
    if (c.marker == '>') {
        if (c.final == 'm' && param(c, 0, 0) == 4) return report(ev, DK_REPLY_MODKEYS, param(c, 1, 0));
        return report(ev, DK_NONE, 0);
    }
    if (c.marker != 0 || c.intermediate) return report(ev, DK_NONE, 0);
    unsigned mods = extra;
    switch (c.final) {
        case 'u':
            return finish(stroke_of_kitty(c, mods), ev);
        case '~':
            if (c.n >= 3 && c.p[0] == 27)  // modifyOtherKeys: CSI 27 ; m ; code ~
                return finish(stroke_of_codepoint((uint32_t)c.p[2], mods | mods_of_param(c.p[1])), ev);
            if (c.p[0] == 200) {
                st.in_paste = true;
                st.paste_fresh = true;
                return report(ev, DK_NONE, 0);
            }
            if (c.p[0] == 201) return report(ev, DK_NONE, 0);
            return finish(stroke_of_tilde(c.p[0], mods | mods_of_param(param(c, 1, 1))), ev);
        // rxvt: Ctrl, Shift and both with the tilde keys.
        case '^':
            return finish(stroke_of_tilde(c.p[0], mods | PK_CTRL), ev);
        case '$':
            return finish(stroke_of_tilde(c.p[0], mods | PK_SHIFT), ev);
        case '@':
            return finish(stroke_of_tilde(c.p[0], mods | PK_CTRL | PK_SHIFT), ev);
        default:
            mods |= mods_of_param(param(c, 1, 1));
            return finish(stroke_of_letter(c.final, mods), ev);
    }
}

size_t decode_at(DecodeState& st, const DecodeConfig& cfg, const uint8_t* buf, size_t len, bool at_end, unsigned extra,
                 DecodeEvent* ev);

// A character from the UTF-8 or Latin-1 input.
size_t decode_high(const DecodeConfig& cfg, const uint8_t* buf, size_t len, bool at_end, unsigned extra,
                   DecodeEvent* ev) {
    uint32_t cp = buf[0];
    size_t n = 1;
    if (cfg.utf8) {
        n = utf8_decode(buf, len, &cp);
        if (n == 0 && !at_end) return 0;
        if (n == 0 || n == (size_t)-1) {
            report(ev, DK_NONE, 0);
            return 1;
        }
    }
    int c = plat_unicode_to_cp437(cp);
    if (c < 0) {
        report(ev, DK_NONE, 0);
        return n;
    }
    if (c < 0x80) {
        finish(Stroke{(uint16_t)c, extra}, ev);
        return n;
    }
    finish(Stroke{(uint16_t)(K_CHAR + c), extra}, ev);
    return n;
}

size_t decode_esc(DecodeState& st, const DecodeConfig& cfg, const uint8_t* buf, size_t len, bool at_end, unsigned extra,
                  DecodeEvent* ev) {
    if (len < 2) {
        if (!at_end) return 0;
        finish(Stroke{K_ESC, extra}, ev);
        return 1;
    }
    uint8_t b = buf[1];
    if (b == '[') {
        if (len == 2 && at_end) {
            finish(Stroke{'[', extra | PK_ALT}, ev);
            return 2;
        }
        // An X10 mouse report, ESC [ M and three raw bytes (button, column,
        // row), from a terminal an earlier program left in mouse mode: its
        // bytes would otherwise be typed as text. The SGR (CSI < ... M/m)
        // and urxvt (CSI b;x;y M) forms are CSI sequences of no key.
        if (len >= 3 && buf[2] == 'M') {
            if (len < 6 && !at_end) return 0;
            report(ev, DK_NONE, 0);
            return len < 6 ? len : 6;
        }
        if (len >= 3 && buf[2] == '[') {  // the console's F1-F5: ESC [ [ A..E
            if (len < 4) {
                if (!at_end) return 0;
                report(ev, DK_NONE, 0);
                return 3;
            }
            uint8_t f = buf[3];
            if (f >= 'A' && f <= 'E')
                finish(Stroke{(uint16_t)(K_F1 + (f - 'A')), extra}, ev);
            else
                report(ev, DK_NONE, 0);
            return 4;
        }
        Csi c;
        size_t n = scan_csi(buf, len, &c);
        if (n == 0) {
            if (!at_end) return 0;
            report(ev, DK_NONE, 0);  // a fragment: drop it
            return len;
        }
        if (n == (size_t)-1) {
            report(ev, DK_NONE, 0);
            return 2;
        }
        dispatch_csi(c, extra, st, ev);
        return n;
    }
    if (b == 'O') {
        if (len == 2) {
            if (!at_end) return 0;
            finish(Stroke{'o', extra | PK_ALT | PK_SHIFT}, ev);
            return 2;
        }
        // SS3, optionally with a modifier digit: ESC O 2 m, ESC O 1;5P.
        size_t i = 2;
        int p[2] = {0, 0};
        int np = 0;
        while (i < len && (is_digit(buf[i]) || buf[i] == ';') && i < 12) {
            if (buf[i] == ';') {
                np = 1;
            } else {
                if (p[np] < 1000000) p[np] = p[np] * 10 + (buf[i] - '0');
            }
            i++;
        }
        if (i >= len) {
            if (!at_end) return 0;
            report(ev, DK_NONE, 0);
            return len;
        }
        uint8_t f = buf[i];
        if (f < 0x40 || f > 0x7E) {
            report(ev, DK_NONE, 0);
            return 2;
        }
        unsigned mods = extra | mods_of_param(np ? p[1] : p[0]);
        finish(stroke_of_ss3(f, mods, cfg), ev);
        return i + 1;
    }
    if (b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X') {
        if (len == 2) {
            if (!at_end) return 0;
            finish(
                Stroke{(uint16_t)(is_upper(b) ? b + 32 : b), extra | PK_ALT | (is_upper(b) ? (unsigned)PK_SHIFT : 0u)},
                ev);
            return 2;
        }
        st.in_string = true;
        st.string_len = 0;
        report(ev, DK_NONE, 0);
        return 2;
    }
    if (b == ESC) {
        // Esc Esc is Ctrl+Esc, unless the second Esc starts a sequence
        // (terminals that send Alt as an Esc prefix: ESC ESC [ 5 ~).
        if (len == 2 && !at_end) return 0;
        if (len >= 3 && (buf[2] == '[' || buf[2] == 'O')) {
            size_t n = decode_esc(st, cfg, buf + 1, len - 1, at_end, extra | PK_ALT, ev);
            return n == 0 ? 0 : n + 1;
        }
        finish(Stroke{K_ESC, extra | PK_ALT}, ev);
        return 2;
    }
    if (b == 0x09) {  // the console's Shift+Tab (also Alt+Tab, which has no use)
        finish(Stroke{K_TAB, extra | PK_SHIFT}, ev);
        return 2;
    }
    // Alt with a key typed alone: ESC and the key's bytes.
    size_t n = decode_at(st, cfg, buf + 1, len - 1, at_end, extra | PK_ALT, ev);
    return n == 0 ? 0 : n + 1;
}

// Inside OSC/DCS/APC: skip to BEL or ESC \, or give up at a byte that no
// such string may hold (then that byte is decoded afresh).
size_t skip_string(DecodeState& st, const uint8_t* buf, size_t len, bool at_end, DecodeEvent* ev) {
    report(ev, DK_NONE, 0);
    size_t i = 0;
    for (; i < len; i++) {
        uint8_t b = buf[i];
        if (b == 0x07) {
            st.in_string = false;
            return i + 1;
        }
        if (b == ESC) {
            if (i + 1 >= len && !at_end) break;
            st.in_string = false;
            return (i + 1 < len && buf[i + 1] == '\\') ? i + 2 : i;
        }
        bool allowed = (b >= 0x08 && b <= 0x0D) || b >= 0x20;
        if (!allowed || ++st.string_len > PLAT_STRING_CAP) {
            st.in_string = false;
            return i;
        }
    }
    return i;
}

size_t decode_paste_char(DecodeState& st, const DecodeConfig& cfg, const uint8_t* buf, size_t len, bool at_end,
                         DecodeEvent* ev);

// A bracketed paste: characters only, until ESC [ 201 ~, each marked as
// pasted.
size_t decode_paste(DecodeState& st, const DecodeConfig& cfg, const uint8_t* buf, size_t len, bool at_end,
                    DecodeEvent* ev) {
    size_t n = decode_paste_char(st, cfg, buf, len, at_end, ev);
    if (ev->kind == DK_KEY) {
        ev->key.pasted = true;
        ev->key.paste_start = st.paste_fresh;
        st.paste_fresh = false;
    }
    return n;
}

size_t decode_paste_char(DecodeState& st, const DecodeConfig& cfg, const uint8_t* buf, size_t len, bool at_end,
                         DecodeEvent* ev) {
    static constexpr uint8_t END[] = {ESC, '[', '2', '0', '1', '~'};
    if (buf[0] == ESC) {
        size_t k = 0;
        while (k < sizeof END && k < len && buf[k] == END[k]) k++;
        if (k == sizeof END) {
            st.in_paste = false;
            report(ev, DK_NONE, 0);
            return k;
        }
        if (k == len && !at_end) return 0;
        report(ev, DK_NONE, 0);
        return 1;
    }
    if (buf[0] < 0x20 || buf[0] == 0x7F) {
        report(ev, DK_NONE, 0);
        return 1;
    }
    if (buf[0] < 0x7F) {
        finish(Stroke{buf[0], 0}, ev);
        return 1;
    }
    return decode_high(cfg, buf, len, at_end, 0, ev);
}

size_t decode_at(DecodeState& st, const DecodeConfig& cfg, const uint8_t* buf, size_t len, bool at_end, unsigned extra,
                 DecodeEvent* ev) {
    uint8_t b = buf[0];
    if (b == ESC) return decode_esc(st, cfg, buf, len, at_end, extra, ev);
    if (b >= 0x80) return decode_high(cfg, buf, len, at_end, extra, ev);
    Stroke s = stroke_of_byte(b);
    s.mods |= extra;
    finish(s, ev);
    return 1;
}

}  // namespace

size_t plat_decode(DecodeState& st, const DecodeConfig& cfg, const uint8_t* buf, size_t len, bool at_end,
                   DecodeEvent* ev) {
    *ev = DecodeEvent{};
    if (len == 0) return 0;
    if (st.in_string) {
        // 0 with the string still open: wait for more; 0 with it closed:
        // the string ended before buf[0], which is decoded afresh.
        size_t n = skip_string(st, buf, len, at_end, ev);
        if (n > 0) return n;
        if (st.in_string && !at_end) return 0;
        st.in_string = false;
    }
    if (st.in_paste) return decode_paste(st, cfg, buf, len, at_end, ev);
    return decode_at(st, cfg, buf, len, at_end, 0, ev);
}
