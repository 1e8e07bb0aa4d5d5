/*
 * Reads, changes and rewrites a line-based settings text while keeping what it does not
 * understand. Loading splits the file into Settings::lines, and those raw lines are the only
 * store: lookups and edits parse them again through parse(), so there is no separate key table to
 * keep in step. Edits stay in memory until settings_save writes every line back to the path that
 * settings_load recorded.
 */
#include "settings.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "files.h"

namespace {

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    // A non-blank character exists here, so the second search cannot fail: "  ab " gives b = 2,
    // last = 3, length 2.
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

bool key_char(unsigned char c) { return c > ' ' && c < 0x7F && c != '='; }

bool blank(char c) { return c == ' ' || c == '\t'; }

// Where the line's comment starts: a '#' that opens the line or follows a
// blank; one inside a word belongs to the value.
size_t comment_at(const std::string& line) {
    for (size_t i = 0; i < line.size(); i++)
        if (line[i] == '#' && (i == 0 || blank(line[i - 1]))) return i;
    // The line's length means no comment: parse then takes the whole line, and comment_tail
    // returns nothing.
    return line.size();
}

// The comment with the blanks before it, kept when the value is set anew.
std::string comment_tail(const std::string& line) {
    size_t at = comment_at(line);
    if (at == line.size()) return "";
    while (at > 0 && blank(line[at - 1])) at--;
    return line.substr(at);
}

struct Parsed {
    std::string key, value;
};

// The key and value of a line, nothing for a blank or comment line, and
// *why for a line of another shape.
std::optional<Parsed> parse(const std::string& line, std::string* why) {
    // Callers reuse one string for many lines, and an empty *why is what tells a blank or comment
    // line from a malformed one.
    why->clear();
    std::string t = trim(line.substr(0, comment_at(line)));
    if (t.empty()) return std::nullopt;
    // Only the first '=' divides, so "a = b=c" gives the value "b=c"; an empty value is accepted,
    // an empty key is not.
    size_t eq = t.find('=');
    if (eq == std::string::npos) {
        *why = "no '=' in \"" + t + "\"";
        return std::nullopt;
    }
    Parsed p{trim(t.substr(0, eq)), trim(t.substr(eq + 1))};
    if (p.key.empty()) {
        *why = "no key before '='";
        return std::nullopt;
    }
    for (unsigned char c : p.key)
        if (!key_char(c)) {
            *why = "the key \"" + p.key + "\" has a blank or a control character";
            return std::nullopt;
        }
    return p;
}

}  // namespace

std::string settings_default_path() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.config";
    }
    return base + "/cashwright/settings";
}

int settings_load(const std::string& path, Settings* s) {
    *s = Settings{};
    // Set before the file is opened, so settings for a missing file can still be filled and saved.
    s->path = path;
    const PlatFiles& f = plat_files();
    int fd = -1;
    int rc = f.open_followed(path.c_str(), PLAT_OPEN_READ, &fd);
    if (plat_missing(rc)) return 0;  // no file yet: nothing set
    if (rc != 0) return rc;
    std::string text;
    char buf[4096];
    // A read may return less than the buffer, so the offset advances by what came, until a read
    // gives 0 bytes.
    for (uint64_t off = 0;;) {
        size_t got = 0;
        rc = f.pread(fd, buf, sizeof buf, off, &got);
        if (rc != 0 || got == 0) break;
        text.append(buf, got);
        off += got;
    }
    f.close(fd);
    if (rc != 0) return rc;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        // The last line may lack its newline: "a\nb" and "a\nb\n" both give two lines.
        if (nl == std::string::npos) nl = text.size();
        s->lines.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    std::string why;
    for (size_t i = 0; i < s->lines.size(); i++) {
        parse(s->lines[i], &why);
        if (!why.empty()) s->problems.push_back({(int)i + 1, why});
    }
    return 0;
}

int settings_line_of(const Settings& s, const std::string& key) {
    int at = 0;
    std::string why;
    // Runs to the end without stopping at a match, so the last duplicate wins.
    for (size_t i = 0; i < s.lines.size(); i++) {
        std::optional<Parsed> p = parse(s.lines[i], &why);
        if (p && p->key == key) at = (int)i + 1;
    }
    return at;
}

bool settings_get(const Settings& s, const std::string& key, std::string* value) {
    // A line number found here has already parsed with this key, so the second parse below surely
    // holds a value.
    int at = settings_line_of(s, key);
    if (at == 0) return false;
    std::string why;
    *value = parse(s.lines[(size_t)at - 1], &why)->value;
    return true;
}

std::vector<std::string> settings_keys(const Settings& s) {
    std::vector<std::string> keys;
    std::string why;
    for (const std::string& l : s.lines) {
        std::optional<Parsed> p = parse(l, &why);
        if (!p) continue;
        bool seen = false;
        for (const std::string& k : keys) seen = seen || k == p->key;
        if (!seen) keys.push_back(p->key);
    }
    return keys;
}

void settings_set(Settings& s, const std::string& key, const std::string& value) {
    std::string line = key + " = " + value;
    std::string why;
    // Searching backwards changes the line settings_get reads; earlier duplicates stay untouched.
    for (size_t i = s.lines.size(); i-- > 0;) {
        std::optional<Parsed> p = parse(s.lines[i], &why);
        if (p && p->key == key) {
            // The tail is taken from the old line: setting paper to a4 turns "paper = letter  #
            // tray" into "paper = a4  # tray".
            s.lines[i] = line + comment_tail(s.lines[i]);
            return;
        }
    }
    s.lines.push_back(line);
}

int settings_save(const Settings& s) {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::path(s.path).parent_path();
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    std::string text;
    for (const std::string& l : s.lines) text += l + "\n";
    const PlatFiles& f = plat_files();
    std::string tmp = s.path + ".new";
    int fd = -1;
    int rc = f.create_followed(tmp.c_str(), &fd);
    if (rc != 0) return rc;
    rc = f.pwrite(fd, text.data(), text.size(), 0);
    // The data is flushed before the rename, so the settings name is not moved onto unwritten
    // contents.
    if (rc == 0) rc = f.fsync(fd);
    // Closed even after a failed write, but the first error is the one returned.
    int rc_close = f.close(fd);
    if (rc == 0) rc = rc_close;
    if (rc == 0) rc = f.rename_followed(tmp.c_str(), s.path.c_str());
    if (rc != 0) f.unlink(tmp.c_str());
    return rc;
}

std::string settings_problems_text(const Settings& s) {
    std::string out;
    for (const SettingsProblem& p : s.problems) out += "line " + std::to_string(p.line) + ": " + p.text + "\n";
    return out;
}

std::string settings_key_escape(const std::string& text) {
    static const char* HEX = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // '%' is escaped too, so different texts cannot give the same key: "a b%" becomes
        // "a%20b%25".
        if (key_char(c) && c != '%') {
            out += (char)c;
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}
