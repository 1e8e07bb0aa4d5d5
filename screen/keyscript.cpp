/*
 * Converts key scripts, plain text with special keys written in angle brackets, into key codes and
 * turns codes back into that notation. ks_load reads a file and hands its text to ks_parse, which
 * walks it character by character and passes each bracketed name to ks_key_by_name. That lookup
 * tries the typeahead prefix, then the aliases, then the key table. ks_name_of goes the other way,
 * and no state is kept between calls.
 */
#include "keyscript.h"

#include <fstream>
#include <sstream>

#include "fixstr.h"

namespace {

struct NamedKey {
    const char* name;
    KeyCode code;
};

// Spellings a script may use besides the names of the key table
// (key_from_name); matched without regard to case.
constexpr NamedKey ALIASES[] = {
    {"BS", BS_KEY},
    {"Keypad*", GREY_STAR_KEY},
    {"Keypad-", GREY_MINUS_KEY},
    {"Keypad+", GREY_PLUS_KEY},
    {"Insert", INS_KEY},
    {"Delete", DEL_KEY},
    {"Lt", '<'},
    {"Gt", '>'},
    {"Shift+BS", SHIFT_BS_KEY},
    {"Ctrl+BS", CTRL_BS_KEY},
};

bool ieq(std::string_view a, std::string_view b) { return str_upper(a) == str_upper(b); }

// "Ctrl-M" and "Ctrl+M" name the same key; the rest of the name keeps its
// own "-" ("Shift+Grey-", "Ctrl--").
std::string normalise(std::string_view name) {
    std::string s(name);
    for (const char* mod : {"ctrl", "alt", "shift"}) {
        size_t n = std::string_view(mod).size();
        // Only the separator right after the modifier changes, and only if something follows it:
        // "Ctrl--" becomes "Ctrl+-", while "Shift+Grey-" already has "+" there and stays as it is.
        if (s.size() > n + 1 && ieq(s.substr(0, n), mod) && s[n] == '-') s[n] = '+';
    }
    return s;
}

}  // namespace

constexpr std::string_view TYPEAHEAD_PREFIX = "typeahead ";

KeyCode ks_key_by_name(std::string_view raw) {
    if (raw.size() > TYPEAHEAD_PREFIX.size() && ieq(raw.substr(0, TYPEAHEAD_PREFIX.size()), TYPEAHEAD_PREFIX)) {
        const KeyCode k = ks_key_by_name(raw.substr(TYPEAHEAD_PREFIX.size()));
        // The flag may be applied once only, so a doubled prefix such as "typeahead typeahead a"
        // yields NO_KEY.
        return k == NO_KEY || ks_is_typeahead(k) ? (KeyCode)NO_KEY : (KeyCode)(k | KS_TYPEAHEAD);
    }
    std::string name = normalise(raw);
    for (const NamedKey& k : ALIASES)
        if (ieq(name, k.name)) return k.code;
    return key_from_name(name);
}

std::string ks_name_of(KeyCode k) {
    if (ks_is_typeahead(k)) {
        std::string plain = ks_name_of(ks_key_of(k));
        // Drops the inner brackets so they don't nest: "<Esc>" becomes "Esc", giving "<Typeahead
        // Esc>".
        if (plain.size() > 1 && plain.front() == '<') plain = plain.substr(1, plain.size() - 2);
        return "<Typeahead " + plain + ">";
    }
    if (k == '<') return "<Lt>";
    if (k == '>') return "<Gt>";
    if (k > ' ' && k <= 126) return std::string(1, (char)k);
    const char* name = key_name(k);
    if (*name) return std::string("<") + name + ">";
    return "<" + std::to_string(k) + ">";
}

// Clears out first; on an error it still holds the keys read before the bad spot. error may be
// null.
Err ks_parse(std::string_view script, std::vector<KeyCode>* out, std::string* error) {
    out->clear();
    int line = 1;
    bool line_start = true;
    for (size_t i = 0; i < script.size(); i++) {
        char c = script[i];
        // "#" starts a comment only as the first character of a line; elsewhere it is a keystroke.
        // line_start stays true here, so consecutive comment lines work.
        if (line_start && c == '#') {
            while (i < script.size() && script[i] != '\n') i++;
            line++;
            continue;
        }
        line_start = false;
        if (c == '\n') {
            line++;
            line_start = true;
            continue;
        }
        if (c == '\r') continue;
        if (c != '<') {
            // Going through uint8_t keeps bytes above 127 in 128 to 255 where char is signed.
            out->push_back((KeyCode)(uint8_t)c);
            continue;
        }
        if (i + 1 < script.size() && script[i + 1] == '<') {
            out->push_back('<');
            i++;
            continue;
        }
        // The name ends at the first ">" after at least one character, so
        // "<Ctrl+>>" is not needed: ">" is written <Gt>.
        size_t close = script.find('>', i + 2);
        // A name may not cross a line end, otherwise a stray "<" would pair with a ">" further
        // down.
        size_t nl = script.find('\n', i);
        if (close == std::string_view::npos || (nl != std::string_view::npos && nl < close)) {
            if (error) *error = "line " + std::to_string(line) + ": \"<\" without \">\" (write << for a \"<\")";
            return ERR_INVALID_DATA;
        }
        std::string_view name = script.substr(i + 1, close - i - 1);
        KeyCode k = ks_key_by_name(name);
        if (k == 0) {
            if (error) *error = "line " + std::to_string(line) + ": unknown key <" + std::string(name) + ">";
            return ERR_INVALID_DATA;
        }
        out->push_back(k);
        i = close;
    }
    return ERR_NONE;
}

// If the file cannot be opened, out keeps its old contents, because only ks_parse clears it.
Err ks_load(const std::string& path, std::vector<KeyCode>* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return ERR_FILE_NOT_FOUND;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ks_parse(ss.str(), out, error);
}
