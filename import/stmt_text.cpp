// Amounts, dates, the column map and the identities of statement lines.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "dates.h"
#include "terminal.h"
#include "statement.h"

namespace {

// Turns statement text into the forms the importer stores: whole cents, day numbers, cleaned text
// and a column map. imp_read_statement drives an import: it loads the file, detects the format,
// hands the text to the parser for that format and then gives each line its identity. The parsers
// call back into the helpers here, as imp_parse_qif does for charset, amounts and dates. Failures
// come back as false with a message in a string, or as 0 for a date. Parsing works on local
// copies, so results reach the caller's objects after the last check has passed.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The integer part with its group separators: groups of three after a
// first group of one to three digits.
bool read_grouped(std::string_view s, char sep, int64_t* v) {
    int64_t n = 0;
    int in_group = 0;
    bool grouped = false;
    for (size_t i = 0; i < s.size(); i++) {
        const char c = s[i];
        if (c == sep) {
            // A separator needs digits before it: one to three in the first group, exactly three
            // in later ones. So 12,345 passes, while ,345 and 1234,567 fail.
            if (in_group == 0 || (grouped && in_group != 3) || (!grouped && in_group > 3)) return false;
            grouped = true;
            in_group = 0;
            continue;
        }
        if (!is_digit(c)) return false;
        // Tested before the multiplication, so n ends at no more than 1000000000009 and the caller
        // can still multiply it by 100 within 64 bits.
        if (n > 100000000000LL) return false;
        n = n * 10 + (c - '0');
        in_group++;
    }
    // The last group has no separator after it to trigger the test in the loop, so it is checked
    // here: 1,23 fails, and so does empty text.
    if (in_group == 0 || (grouped && in_group != 3)) return false;
    *v = n;
    return true;
}

// Upper case because imp_parse_date upper-cases the text before comparing; the index plus one is
// the month number.
const char* const MONTHS[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Reads up to max_digits digits at t[*i] and leaves *i on the first character not taken. Returns
// -1 when there is no digit, which keeps a missing number apart from a real 0.
int read_number(std::string_view t, size_t* i, int max_digits) {
    int n = 0, digits = 0;
    while (*i < t.size() && digits < max_digits && is_digit(t[*i])) {
        n = n * 10 + (t[*i] - '0');
        (*i)++;
        digits++;
    }
    return digits == 0 ? -1 : n;
}

uint64_t fnv1a(std::string_view s, uint64_t h = 1469598103934665603ULL) {
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

}  // namespace

// Reduces text to printable ASCII, byte by byte, for messages and for plain fields such as the QIF
// number. A two-byte UTF-8 letter therefore becomes two question marks; imp_book_text is the one
// that converts letters.
std::string imp_clean_text(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
        out.push_back(c >= 32 && c <= 126 ? (char)c : '?');
    }
    return std::string(trim(out));
}

namespace {

// Windows-1252's 0x80-0x9F; 0 where the code page leaves a byte unused.
constexpr uint16_t CP1252_HIGH[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The code point of the UTF-8 sequence at s[*i], moving *i past it; 0 for
// a malformed sequence (one byte passed over).
uint32_t next_utf8(std::string_view s, size_t* i) {
    const auto b = (unsigned char)s[*i];
    // The high bits of the first byte give the length: 110 starts two bytes, 1110 three, 11110
    // four. A continuation byte in first place gives 0 and is malformed.
    const int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // The length is checked against the end of the text before the loop below reads the
    // continuation bytes.
    if (len == 0 || *i + (size_t)len > s.size()) {
        (*i)++;
        return 0;
    }
    // The mask drops the length bits of the first byte. For C3 A9 it is 0x7F >> 2 = 0x1F, leaving
    // 3; the loop then adds six bits, 3 << 6 | 0x29 = 0xE9.
    uint32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len; k++) {
        const auto c = (unsigned char)s[*i + (size_t)k];
        if ((c & 0xC0) != 0x80) {
            (*i)++;
            return 0;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    // The least code point each length may carry. A smaller one is an overlong form, such as C0 80
    // for 0, and is refused along with surrogates and values above 0x10FFFF.
    static constexpr uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        (*i)++;
        return 0;
    }
    *i += (size_t)len;
    return cp;
}

bool valid_utf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        // ASCII is passed over here because next_utf8 returns 0 for a NUL byte too, which would be
        // taken for a malformed sequence.
        if ((unsigned char)s[i] < 0x80) {
            i++;
            continue;
        }
        if (next_utf8(s, &i) == 0) return false;
    }
    return true;
}

std::string upper_ascii(std::string_view s) {
    std::string u;
    // The cast matters: toupper is undefined for negative values other than EOF, which a plain
    // char above 127 may be.
    for (char c : s) u.push_back((char)std::toupper((unsigned char)c));
    return u;
}

}  // namespace

// A charset declared in the first 1024 bytes wins, without a check of the text against it.
// Otherwise the whole text is tested: valid UTF-8 is read as such, and anything else as
// Windows-1252. Pure ASCII counts as UTF-8 and reads the same either way.
ImpCharset imp_statement_charset(std::string_view text) {
    const std::string head = upper_ascii(text.substr(0, 1024));
    for (const char* name : {"ENCODING:UTF-8", "ENCODING=\"UTF-8\"", "ENCODING='UTF-8'", "CHARSET:UTF-8"})
        if (head.find(name) != std::string::npos) return IMP_CS_UTF8;
    // ISO-8859-1 is read as Windows-1252 because the two differ just in 0x80-0x9F, where the
    // former has control codes instead of printable characters. Names added here must be upper
    // case, as head is.
    for (const char* name : {"CHARSET:1252", "CHARSET:ISO-8859-1", "CHARSET:8859-1", "ENCODING=\"ISO-8859-1\"",
                             "ENCODING=\"WINDOWS-1252\""})
        if (head.find(name) != std::string::npos) return IMP_CS_1252;
    return valid_utf8(text) ? IMP_CS_UTF8 : IMP_CS_1252;
}

// Decodes s by cs to code points and stores each as one CP437 byte. A character without a CP437
// equivalent, a malformed UTF-8 byte and an unused Windows-1252 byte each become a question mark,
// so bad text doesn't stop an import.
std::string imp_book_text(std::string_view s, ImpCharset cs) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        const auto b = (unsigned char)s[i];
        uint32_t cp = b;
        if (b < 0x80) {
            i++;
        } else if (cs == IMP_CS_UTF8) {
            cp = next_utf8(s, &i);
        } else {
            // From 0xA0 up a Windows-1252 byte equals its Unicode code point; the table is needed
            // just for the 32 bytes below that.
            cp = b < 0xA0 ? CP1252_HIGH[b - 0x80] : b;
            i++;
        }
        if (cp == '\t' || cp == '\n' || cp == '\r') {
            out.push_back(' ');
            continue;
        }
        const int ch = cp == 0 ? -1 : plat_unicode_to_cp437(cp);
        out.push_back(ch < 0 ? '?' : (char)ch);
    }
    return std::string(trim(out));
}

std::string imp_cents_text(int64_t cents) {
    char buf[40];
    const int64_t a = cents < 0 ? -cents : cents;
    // The sign is written apart from the digits because -5 / 100 is 0 and would lose it: -5 gives
    // -0.05.
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", cents < 0 ? "-" : "", (long long)(a / 100), (long long)(a % 100));
    return buf;
}

// Splits the text at the decimal mark, reads both sides as integers and joins them as cents, so no
// floating point rounds the amount. A thousands of 0 means no group separator is allowed. *cents
// is set on success alone, *why on failure alone. With decimal ',' and thousands '.', 2.500,00
// gives 2500 * 100 + 0 = 250000.
bool imp_parse_amount(std::string_view text, char decimal, char thousands, int64_t* cents, std::string* why) {
    std::string_view s = trim(text);
    const std::string shown = "\"" + imp_clean_text(s) + "\"";
    if (s.empty()) {
        *why = "no amount";
        return false;
    }
    if (s.front() == '(' || s.back() == ')') {
        *why = "amount " + shown + " is in parentheses; write a sign instead";
        return false;
    }
    bool negative = false;
    if (s.front() == '-' || s.front() == '+') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::string_view whole = s, part;
    // Splits at the first decimal mark. A second one lands in part and fails there, by length or
    // as a non-digit. A mark with nothing after it, as in 5., is refused too.
    if (const size_t p = s.find(decimal); p != std::string_view::npos) {
        whole = s.substr(0, p);
        part = s.substr(p + 1);
        if (part.empty() || part.size() > 2) {
            *why = "amount " + shown + " must have one or two places";
            return false;
        }
        for (char c : part)
            if (!is_digit(c)) {
                *why = "amount " + shown + " is not a number";
                return false;
            }
    }
    const char other = decimal == '.' ? ',' : '.';
    // Looked for here to name the separator in the message; read_grouped would refuse these
    // characters as well, but just as not a number.
    if (thousands == 0 && (whole.find(other) != std::string_view::npos || whole.find(' ') != std::string_view::npos ||
                           whole.find('\'') != std::string_view::npos)) {
        *why = "amount " + shown + " has a thousands separator";
        return false;
    }
    int64_t units = 0;
    // Lets .50 through as 50 cents. A lone sign or a lone mark doesn't get here as an amount: the
    // sign fails in read_grouped, the mark in the test of its places.
    if (whole.empty() && !part.empty()) {
        units = 0;
    } else if (!read_grouped(whole, thousands == 0 ? '\x01' : thousands, &units)) {
        *why = "amount " + shown + " is not a number";
        return false;
    }
    int64_t c = units * 100;
    // A single place counts tenths, so 12.5 is 1250 cents and not 1205.
    if (part.size() == 1) c += (int64_t)(part[0] - '0') * 10;
    if (part.size() == 2) c += (int64_t)(part[0] - '0') * 10 + (part[1] - '0');
    *cents = negative ? -c : c;
    return true;
}

// Puts a two-digit year in the hundred years that end 20 years from today. If today is in 2025 the
// window ends in 2045: 45 gives 2045, while 46 gives 2046, past the end, and so becomes 1946. The
// result depends on the clock, so a year at the edge may change century when read later.
int imp_full_year(int two_digit) {
    int year = 2000, month = 1, day = 1;
    date_to_ymd(date_today(), &year, &month, &day);
    const int window_end = year + 20;
    int y = two_digit + window_end - window_end % 100;
    if (y > window_end) y -= 100;
    return y;
}

// Checks a format when the map is read, so that a bad one is reported with its map line and not as
// a failure of each date. The letters accepted here must match those handled in imp_parse_date.
bool imp_date_format_ok(std::string_view f, std::string* why) {
    bool d = false, m = false, y = false;
    for (size_t i = 0; i < f.size(); i++) {
        if (f[i] != '%') continue;
        if (++i >= f.size()) {
            *why = "date format ends in %";
            return false;
        }
        switch (f[i]) {
            case 'd':
                d = true;
                break;
            case 'm':
            case 'b':
                m = true;
                break;
            case 'Y':
            case 'y':
                y = true;
                break;
            case '%':
                break;
            default:
                *why = std::string("unknown date format %") + f[i] + " (use %d %m %b %Y %y)";
                return false;
        }
    }
    // The flags ignore repeats, so a format naming the day twice passes; in imp_parse_date the
    // later value then stands.
    if (!d || !m || !y) {
        *why = "date format needs a day, a month and a year";
        return false;
    }
    return true;
}

// Walks the format and the text side by side and returns 0 when they don't match. Characters
// outside a % pair must appear in the text exactly, blanks included, though blanks around the
// whole text are trimmed first.
int32_t imp_parse_date(std::string_view text, std::string_view f) {
    const std::string_view t = trim(text);
    size_t i = 0;
    int day = -1, month = -1, year = -1;
    for (size_t k = 0; k < f.size(); k++) {
        if (f[k] != '%' || k + 1 >= f.size()) {
            if (i >= t.size() || t[i] != f[k]) return 0;
            i++;
            continue;
        }
        const char c = f[++k];
        switch (c) {
            case 'd':
                // One or two digits are taken, so 1.2.2024 and 01.02.2024 both match %d.%m.%Y.
                day = read_number(t, &i, 2);
                break;
            case 'm':
                month = read_number(t, &i, 2);
                break;
            case 'Y': {
                const size_t at = i;
                year = read_number(t, &i, 4);
                // read_number stops at four digits but accepts fewer, so the distance moved is
                // what enforces exactly four.
                if (i - at != 4) return 0;
                break;
            }
            case 'y': {
                const size_t at = i;
                year = read_number(t, &i, 2);
                if (i - at != 2) return 0;
                year = imp_full_year(year);
                break;
            }
            case 'b': {
                // Three characters must remain before they are read. The names are the English
                // ones in any letter case; an unknown one leaves month at -1 and fails the test
                // after the switch.
                if (i + 3 > t.size()) return 0;
                std::string name;
                for (int n = 0; n < 3; n++) name.push_back((char)std::toupper((unsigned char)t[i + n]));
                month = -1;
                for (int n = 0; n < 12; n++)
                    if (name == MONTHS[n]) month = n + 1;
                i += 3;
                break;
            }
            case '%':
                if (i >= t.size() || t[i] != '%') return 0;
                i++;
                break;
            default:
                return 0;
        }
        if ((c == 'd' && day < 0) || ((c == 'm' || c == 'b') && month < 0) || ((c == 'Y' || c == 'y') && year < 0))
            return 0;
    }
    // Left-over text makes the date invalid. It also catches a wrong format: with %d.%m.%y,
    // 01.02.2024 reads the year as 20 and leaves 24 behind.
    if (i != t.size()) return 0;
    return date_from_ymd(year, month, day);
}

// ---- The column map ----

bool imp_parse_map(std::string_view text, ImpCsvMap* map, std::string* err) {
    ImpCsvMap m;
    // Ties each column name to its field in the local m. A new column needs an entry here and a
    // line in imp_map_text to survive being written and read again.
    std::map<std::string, int*> columns = {{"date", &m.date},     {"amount", &m.amount}, {"debit", &m.debit},
                                           {"credit", &m.credit}, {"payee", &m.payee},   {"number", &m.number},
                                           {"memo", &m.memo}};
    int line_no = 0;
    size_t pos = 0;
    // The <= lets empty text through for one pass, which is skipped as a blank line, so the
    // missing date column is what gets reported. After the last line pos is size + 1, which ends
    // the loop.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        line_no++;
        if (line.empty() || line.front() == '#') continue;
        const std::string where = "line " + std::to_string(line_no) + ": ";
        // The split is at the first =, so the line delimiter = = gives the value = itself.
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            *err = where + "expected \"name = value\"";
            return false;
        }
        const std::string key(trim(line.substr(0, eq)));
        std::string_view value = trim(line.substr(eq + 1));
        // A comment may follow the value after a blank; a value that is
        // itself '#' stays one.
        for (size_t i = 1; i < value.size(); i++)
            if (value[i] == '#' && (value[i - 1] == ' ' || value[i - 1] == '\t')) {
                value = trim(value.substr(0, i));
                break;
            }
        if (auto it = columns.find(key); it != columns.end() || key == "skip") {
            int n = 0;
            size_t i = 0;
            n = read_number(value, &i, 3);
            // Column numbers start at 1 because 0 marks a column the map doesn't name; skip may be
            // 0. At most three digits are read, so 1000 leaves one over and is refused.
            if (n < 0 || i != value.size() || (key != "skip" && n < 1)) {
                *err = where + key + " needs a " + (key == "skip" ? "count of lines" : "column number from 1");
                return false;
            }
            if (key == "skip")
                m.skip = n;
            else
                *it->second = n;
        } else if (key == "date_format") {
            std::string why;
            if (!imp_date_format_ok(value, &why)) {
                *err = where + why;
                return false;
            }
            m.date_format = std::string(value);
        } else if (key == "decimal" || key == "thousands" || key == "delimiter") {
            char c = 0;
            // Tab and space have words because trim has already removed such a character from the
            // value.
            if (value == "tab" && key == "delimiter")
                c = '\t';
            else if (value == "space" && key == "thousands")
                c = ' ';
            else if (value == "none" && key == "thousands")
                c = 0;
            else if (value.size() == 1 && !is_digit(value[0]) && value[0] != '"')
                c = value[0];
            else {
                *err = where + key + " needs one character";
                return false;
            }
            if (key == "decimal") {
                if (c != '.' && c != ',') {
                    *err = where + "decimal must be . or ,";
                    return false;
                }
                m.decimal = c;
            } else if (key == "thousands") {
                m.thousands = c;
            } else {
                m.delimiter = c;
            }
        } else {
            *err = where + "unknown name \"" + imp_clean_text(key) + "\"";
            return false;
        }
    }
    // These checks wait for the end of the text because settings may come in any order and some
    // may keep their defaults.
    if (m.date == 0) {
        *err = "the map names no date column";
        return false;
    }
    // The first half refuses a map with neither kind of amount, and one with amount plus debit or
    // credit. The second refuses debit without credit, or the reverse.
    if ((m.amount == 0) == (m.debit == 0 && m.credit == 0) || (m.amount == 0 && (m.debit == 0 || m.credit == 0))) {
        *err = "the map needs either amount, or both debit and credit";
        return false;
    }
    if (m.thousands != 0 && m.thousands == m.decimal) {
        *err = "thousands and decimal must differ";
        return false;
    }
    *map = m;
    return true;
}

bool imp_read_map(const std::string& path, ImpCsvMap* map, std::string* err) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *err = "cannot read the column map " + path;
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    if (!imp_parse_map(s.str(), map, err)) {
        *err = path + ": " + *err;
        return false;
    }
    return true;
}

// Writes a map in the syntax imp_parse_map reads. Columns at 0 are left out because the parser
// refuses 0 as a column number.
std::string imp_map_text(const ImpCsvMap& m) {
    std::ostringstream o;
    auto col = [&](const char* name, int v) {
        if (v) o << name << " = " << v << "\n";
    };
    col("date", m.date);
    col("amount", m.amount);
    col("debit", m.debit);
    col("credit", m.credit);
    col("payee", m.payee);
    col("number", m.number);
    col("memo", m.memo);
    o << "date_format = " << m.date_format << "\n";
    o << "skip = " << m.skip << "\n";
    o << "decimal = " << m.decimal << "\n";
    if (m.thousands)
        o << "thousands = " << (m.thousands == ' ' ? std::string("space") : std::string(1, m.thousands)) << "\n";
    // A tab is written as a word, since imp_parse_map would trim the character itself away and
    // find no value.
    o << "delimiter = " << (m.delimiter == '\t' ? std::string("tab") : std::string(1, m.delimiter)) << "\n";
    return o.str();
}

// ---- Format, reading, identities ----

ImpFormat imp_detect_format(std::string_view text) {
    std::string_view t = text;
    if (t.size() >= 3 && (unsigned char)t[0] == 0xEF && (unsigned char)t[1] == 0xBB && (unsigned char)t[2] == 0xBF)
        t.remove_prefix(3);
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\r' || t.front() == '\n'))
        t.remove_prefix(1);
    if (t.substr(0, 10) == "OFXHEADER:" || t.substr(0, 5) == "<?xml" || t.substr(0, 5) == "<OFX>") return IMP_FMT_OFX;
    if (t.substr(0, 6) == "!Type:" || t.substr(0, 8) == "!Account" || t.substr(0, 7) == "!Option") return IMP_FMT_QIF;
    return IMP_FMT_CSV;
}

const char* imp_format_name(ImpFormat f) {
    switch (f) {
        case IMP_FMT_OFX:
            return "OFX";
        case IMP_FMT_QIF:
            return "QIF";
        case IMP_FMT_CSV:
            return "CSV";
        default:
            return "unknown";
    }
}

namespace {

// Whether the file could be a CSV at all: some text, and no bytes of a
// binary file (a PDF, a picture, a spreadsheet's own format).
bool reads_as_text(std::string_view text) {
    // A PDF is recognised by its opening because the control-byte test below may not catch one.
    // Bytes from 0x80 up pass that test, as text in UTF-8 or Windows-1252 contains them.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos || text.rfind("%PDF", 0) == 0) return false;
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto b = (unsigned char)c;
        return b < 0x20 && b != '\t' && b != '\r' && b != '\n' && b != '\f';
    });
}

}  // namespace

// Clears *out first and fills it at the very end, so a failure leaves an empty statement and not
// half of one. The map serves CSV alone, and account is passed to the OFX and QIF parsers alone.
bool imp_read_statement(const std::string& path, ImpFormat fmt, const ImpCsvMap* map, ImpStatement* out,
                        std::string* err, const std::string& account) {
    *out = ImpStatement{};
    // Binary mode keeps the bytes as they are on platforms that translate line ends in text mode;
    // the parsers strip carriage returns themselves where needed.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *err = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) {
        *err = "cannot read " + path;
        return false;
    }
    const std::string text = s.str();
    const ImpFormat found = imp_detect_format(text);
    if (fmt == IMP_FMT_UNKNOWN) fmt = found;
    // A format the caller asked for must agree with the one detected, so an OFX or QIF file isn't
    // read as CSV columns by mistake.
    if (fmt != found && !(fmt == IMP_FMT_CSV && found != IMP_FMT_OFX && found != IMP_FMT_QIF)) {
        *err = std::string("line 1: the file is not ") + imp_format_name(fmt) + " (it reads as " +
               imp_format_name(found) + ")";
        return false;
    }
    ImpStatement st;
    bool ok = false;
    switch (fmt) {
        case IMP_FMT_OFX:
            ok = imp_parse_ofx(path, text, &st, err, account);
            break;
        case IMP_FMT_QIF:
            ok = imp_parse_qif(text, &st, err, account);
            break;
        case IMP_FMT_CSV:
            if (map == nullptr) {
                *err = reads_as_text(text) ? "a CSV statement needs a column map (--map)"
                                           : "not a statement: no OFX header, no QIF type line, no map given";
                return false;
            }
            ok = imp_parse_csv(text, *map, &st, err);
            break;
        default:
            break;
    }
    if (!ok) return false;
    st.format = fmt;
    // Done after parsing because the numbering of equal lines depends on the complete list in file
    // order.
    imp_assign_identities(&st);
    *out = std::move(st);
    return true;
}

// Gives each line a key built from its content, so reading the same file again yields the same
// keys. A line with a fitid uses it, hashed if longer than 60 bytes; others use a hash of date,
// cents, number and payee. The prefixes F:, F# and H: keep the three kinds apart. The memo takes
// no part, so lines that differ just there share a hash.
void imp_assign_identities(ImpStatement* st) {
    std::map<std::string, int> seen;
    for (ImpLine& l : st->lines) {
        if (!l.fitid.empty()) {
            l.ident = l.fitid.size() <= 60 ? "F:" + l.fitid : "F#" + std::to_string(fnv1a(l.fitid));
            continue;
        }
        std::string upper;
        for (char c : l.payee) upper.push_back((char)std::toupper((unsigned char)c));
        // The bars keep neighbouring fields apart: without them cents 12 with number 3 would read
        // the same as cents 1 with number 23. The payee is used after its conversion to book text
        // in QIF, so a change to imp_book_text can change keys.
        const std::string basis = std::to_string(l.date) + "|" + std::to_string(l.cents) + "|" + l.number + "|" + upper;
        char hex[20];
        std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)fnv1a(basis));
        // Two equal purchases on one day share a hash, so they get :1 and :2 in file order and
        // both remain distinct. The count starts afresh for each statement.
        const int count = ++seen[hex];
        l.ident = std::string("H:") + hex + ":" + std::to_string(count);
    }
}
