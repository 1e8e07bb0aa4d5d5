#include "keyscript.h"

#include <fstream>
#include <sstream>

#include "fixstr.h"

namespace {

struct NamedKey {
    const char* name;
    KeyCode code;
};

// Names as the help writes them; matched without regard to case. The first
// name of a code is the one ks_name_of gives.
constexpr NamedKey NAMED[] = {
    {"Esc", ESC_KEY},
    {"Enter", ENTER_KEY},
    {"Backspace", BS_KEY},
    {"BS", BS_KEY},
    {"Tab", TAB_KEY},
    {"Grey*", GREY_STAR_KEY},
    {"Keypad*", GREY_STAR_KEY},
    {"Home", HOME_KEY},
    {"Up", UP_KEY},
    {"PgUp", PGUP_KEY},
    {"Grey-", GREY_MINUS_KEY},
    {"Keypad-", GREY_MINUS_KEY},
    {"Left", LEFT_KEY},
    {"Right", RIGHT_KEY},
    {"Grey+", GREY_PLUS_KEY},
    {"Keypad+", GREY_PLUS_KEY},
    {"End", END_KEY},
    {"Down", DOWN_KEY},
    {"PgDn", PGDN_KEY},
    {"Ins", INS_KEY},
    {"Insert", INS_KEY},
    {"Del", DEL_KEY},
    {"Delete", DEL_KEY},
    {"Space", ' '},
    {"Lt", '<'},
    {"Gt", '>'},
    {"Shift+Esc", SHIFT_ESC_KEY},
    {"Shift+Enter", SHIFT_ENTER_KEY},
    {"Shift+Backspace", SHIFT_BS_KEY},
    {"Shift+BS", SHIFT_BS_KEY},
    {"Shift+Tab", SHIFT_TAB_KEY},
    {"Shift+Grey-", SHIFT_GREY_MINUS_KEY},
    {"Shift+Grey+", SHIFT_GREY_PLUS_KEY},
    {"Shift+Space", SHIFT_SPACE_KEY},
    {"Ctrl+Esc", CTRL_ESC_KEY},
    {"Ctrl+Enter", CTRL_ENTER_KEY},
    {"Ctrl+Backspace", CTRL_BS_KEY},
    {"Ctrl+BS", CTRL_BS_KEY},
    {"Ctrl+PrtSc", CTRL_PRTSC_KEY},
    {"Ctrl+Home", CTRL_HOME_KEY},
    {"Ctrl+PgUp", CTRL_PGUP_KEY},
    {"Ctrl+Left", CTRL_LEFT_KEY},
    {"Ctrl+Right", CTRL_RIGHT_KEY},
    {"Ctrl+End", CTRL_END_KEY},
    {"Ctrl+PgDn", CTRL_PGDN_KEY},
    {"Ctrl+Space", CTRL_SPACE_KEY},
    {"Ctrl+2", CTRL_BASE + '2'},
    {"Ctrl+6", CTRL_BASE + '6'},
    {"Ctrl+-", CTRL_BASE + '-'},
    {"Ctrl+[", CTRL_BASE + '['},
    {"Ctrl+\\", CTRL_BASE + '\\'},
    {"Ctrl+]", CTRL_BASE + ']'},
    {"Alt+-", ALT_BASE + '-'},
    {"Alt+=", ALT_BASE + '='},
};

bool ieq(std::string_view a, std::string_view b) { return str_upper(a) == str_upper(b); }

// "Ctrl-M" and "Ctrl+M" name the same key; the rest of the name keeps its
// own "-" ("Shift+Grey-", "Ctrl--").
std::string normalise(std::string_view name) {
    std::string s(name);
    for (const char* mod : {"ctrl", "alt", "shift"}) {
        size_t n = std::string_view(mod).size();
        if (s.size() > n + 1 && ieq(s.substr(0, n), mod) && s[n] == '-') s[n] = '+';
    }
    return s;
}

KeyCode function_key(std::string_view rest, KeyCode base) {
    if (rest.size() < 2 || (rest[0] != 'F' && rest[0] != 'f')) return 0;
    int n = 0;
    for (size_t i = 1; i < rest.size(); i++) {
        if (rest[i] < '0' || rest[i] > '9') return 0;
        n = n * 10 + (rest[i] - '0');
    }
    return n >= 1 && n <= 12 ? (KeyCode)(base + n) : 0;
}

}  // namespace

KeyCode ks_key_by_name(std::string_view raw) {
    std::string name = normalise(raw);
    for (const NamedKey& k : NAMED)
        if (ieq(name, k.name)) return k.code;
    std::string up = str_upper(name);
    if (KeyCode f = function_key(up, F_BASE)) return f;
    struct Mod {
        const char* prefix;
        KeyCode fbase;
    };
    for (Mod m : {Mod{"CTRL+", CTRL_F_BASE}, Mod{"ALT+", ALT_F_BASE}, Mod{"SHIFT+", SHIFT_F_BASE}}) {
        std::string_view p = m.prefix;
        if (up.compare(0, p.size(), p) != 0) continue;
        std::string rest = up.substr(p.size());
        if (KeyCode f = function_key(rest, m.fbase)) return f;
        if (rest.size() != 1) return 0;
        char c = rest[0];
        if (p == "CTRL+" && c >= 'A' && c <= 'Z') return key_ctrl(c);
        if (p == "ALT+" && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return key_alt(c);
        return 0;
    }
    return 0;
}

std::string ks_name_of(KeyCode k) {
    if (k >= 32 && k <= 126 && k != '<' && k != '>') return std::string(1, (char)k);
    for (const NamedKey& n : NAMED)
        if (n.code == k) return std::string("<") + n.name + ">";
    if (k >= F_BASE + 1 && k <= F_BASE + 12) return "<F" + std::to_string(k - F_BASE) + ">";
    if (k >= CTRL_F_BASE + 1 && k <= CTRL_F_BASE + 12) return "<Ctrl+F" + std::to_string(k - CTRL_F_BASE) + ">";
    if (k >= ALT_F_BASE + 1 && k <= ALT_F_BASE + 12) return "<Alt+F" + std::to_string(k - ALT_F_BASE) + ">";
    if (k >= SHIFT_F_BASE + 1 && k <= SHIFT_F_BASE + 12) return "<Shift+F" + std::to_string(k - SHIFT_F_BASE) + ">";
    if (k >= CTRL_BASE + 'A' && k <= CTRL_BASE + 'Z') return std::string("<Ctrl+") + (char)(k - CTRL_BASE) + ">";
    if (k >= ALT_BASE + '0' && k <= ALT_BASE + 'Z') return std::string("<Alt+") + (char)(k - ALT_BASE) + ">";
    return "<" + std::to_string(k) + ">";
}

Err ks_parse(std::string_view script, std::vector<KeyCode>* out, std::string* error) {
    out->clear();
    int line = 1;
    bool line_start = true;
    for (size_t i = 0; i < script.size(); i++) {
        char c = script[i];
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
