// The backup folder, the names of its archives and which of them are kept.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <tuple>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "backup.h"
#include "settings.h"

namespace {

// Turns backup archive names into dates and kinds and back, finds the folder they lie in and picks
// the ones worth keeping. The file name is the only record of when and why a backup was made:
// backup_make_name writes it, backup_parse_name reads it back, and backup_list gathers the names
// of a folder that parse, oldest first. backup_rotation_keep takes such a list with the limits
// from backup_rules and returns the names to keep; it touches no file itself. The clock behind
// backup_now is shared state that backup_set_clock can replace.
constexpr const char* SUFFIX = ".tar.zst";

struct KindName {
    BackupKind kind;
    const char* name;
    // Kept for the days of before_change: made before a change, or asked
    // for by the user (a second one the same day must not take its place).
    bool before_change;
};
// Writing names, parsing them and the before-change rule all go by this table. A kind without a
// row would be written as "daily" and get no extra days.
constexpr KindName KINDS[] = {
    {BACKUP_DAILY, "daily", false},
    {BACKUP_MANUAL, "manual", true},
    {BACKUP_PRE_IMPORT, "pre-import", true},
    {BACKUP_PRE_REPAIR, "pre-repair", true},
    {BACKUP_PRE_RESTORE, "pre-restore", true},
    {BACKUP_PRE_REBUILD, "pre-rebuild", true},
};

time_t system_now() { return std::time(nullptr); }
time_t (*g_now)() = system_now;

// Reads exactly n decimal digits, with no sign or space let through, and leaves *out alone on
// failure. The callers pass at most four digits, so v can't overflow.
bool digits(const std::string& s, size_t at, size_t n, int* out) {
    if (at + n > s.size()) return false;
    int v = 0;
    for (size_t i = at; i < at + n; i++) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    *out = v;
    return true;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t day_number(int y, int m, int d) {
    // The year is counted from March, which puts the leap day at its end: January and February
    // belong to the year before. 1970-01-01 becomes year 1969 with era 4, yoe 369, doy 306 and doe
    // 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Weeks run Monday to Sunday; 1970-01-01 was a Thursday.
int64_t week_number(int64_t day) {
    const int64_t shifted = day + 3;
    // Division in C++ rounds toward zero, so negative values are lowered by 6 first to round down.
    // Sunday 1969-12-28 is day -4, shifted -1, week -1; the Monday after it is day -3, shifted 0,
    // week 0.
    return shifted >= 0 ? shifted / 7 : (shifted - 6) / 7;
}

bool is_before_change(BackupKind k) {
    for (const KindName& r : KINDS)
        if (r.kind == k) return r.before_change;
    return false;
}

// A key that isn't set counts as success and leaves *value at its default. On a bad value *value
// also stays as it was, and *why names the settings line.
bool rule_value(const Settings& s, const char* key, int* value, std::string* why) {
    std::string v;
    if (!settings_get(s, key, &v)) return true;
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    // strtol stops at the first character it can't use, so "7x" fails on *end. An empty value
    // leaves *end at the terminator and needs its own test.
    if (v.empty() || *end != '\0' || n < 0 || n > 1000) {
        *why = s.path + " line " + std::to_string(settings_line_of(s, key)) + ": " + key +
               " must be a number from 0 to 1000";
        return false;
    }
    *value = (int)n;
    return true;
}

// The last part of the data directory's path, spelt for a folder name.
std::string books_name(const std::string& data_dir) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(data_dir.empty() ? "." : data_dir, ec);
    p = p.lexically_normal();
    std::string name = p.filename().string();
    // A path that ends in a slash has an empty last part, so the name is taken from its parent:
    // "/home/x/books/" gives "books".
    if (name.empty()) name = p.parent_path().filename().string();
    std::string out;
    for (char c : name) out += (std::isalnum((unsigned char)c) || c == '-' || c == '_' || c == '.') ? c : '_';
    if (out.empty() || out == "." || out == "..") out = "books";
    return out;
}

}  // namespace

const char* backup_kind_name(BackupKind kind) {
    for (const KindName& r : KINDS)
        if (r.kind == kind) return r.name;
    return "daily";
}

void backup_set_clock(time_t (*now)()) { g_now = now ? now : system_now; }
time_t backup_now() { return g_now(); }

bool backup_folder(const Settings& s, const std::string& data_dir, std::string* folder, std::string* why) {
    // A backup_dir that is set and not empty is used just as written, without the books' name
    // added.
    if (std::string v; settings_get(s, "backup_dir", &v) && !v.empty()) {
        *folder = v;
        return true;
    }
    std::string base;
    // A relative path in either variable is passed over, as the folder would then depend on where
    // the program was started.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/') {
        base = x;
    } else if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
        base = std::string(h) + "/.local/share";
    } else {
        *why = "no folder for backups: set XDG_DATA_HOME or HOME, or backup_dir in the settings";
        return false;
    }
    *folder = base + "/cashwright/backups/" + books_name(data_dir);
    return true;
}

// A bad value doesn't stop the others from being read: its rule keeps the default, and *why holds
// the message of the last bad one.
BackupRules backup_rules(const Settings& s, std::string* why) {
    BackupRules r;
    rule_value(s, "backup_days", &r.days, why);
    rule_value(s, "backup_weeks", &r.weeks, why);
    rule_value(s, "backup_months", &r.months, why);
    rule_value(s, "backup_before_change_days", &r.before_change, why);
    return r;
}

// Accepts only a whole name, such as "2027-01-04_140211.2-daily.tar.zst", and writes *out only
// then. The length test comes first because the fixed positions after it are indexed directly.
bool backup_parse_name(const std::string& f, BackupName* out) {
    BackupName n;
    n.file = f;
    // YYYY-MM-DD_HHMMSS
    if (f.size() < 17 + std::strlen(SUFFIX) || !digits(f, 0, 4, &n.year) || f[4] != '-' || !digits(f, 5, 2, &n.month) ||
        f[7] != '-' || !digits(f, 8, 2, &n.day) || f[10] != '_' || !digits(f, 11, 2, &n.hour) ||
        !digits(f, 13, 2, &n.minute) || !digits(f, 15, 2, &n.second))
        return false;
    if (n.month < 1 || n.month > 12 || n.day < 1 || n.day > 31 || n.hour > 23 || n.minute > 59 || n.second > 60)
        return false;
    size_t at = 17;
    if (at < f.size() && f[at] == '.') {
        // The optional sequence number has one to four digits; a fifth would stand where the '-'
        // is expected and fail the name.
        size_t end = at + 1;
        while (end < f.size() && end < at + 5 && f[end] >= '0' && f[end] <= '9') end++;
        if (end == at + 1 || !digits(f, at + 1, end - at - 1, &n.seq)) return false;
        at = end;
    }
    if (at >= f.size() || f[at] != '-') return false;
    at++;
    for (const KindName& r : KINDS) {
        // Compares all that is left of the name, so anything after the suffix makes it fail.
        if (f.compare(at, std::string::npos, std::string(r.name) + SUFFIX) == 0) {
            n.kind = r.kind;
            *out = n;
            return true;
        }
    }
    return false;
}

std::string backup_make_name(const BackupName& n) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d_%02d%02d%02d", n.year, n.month, n.day, n.hour, n.minute, n.second);
    std::string s = buf;
    // Number 0 is left out of the name.
    if (n.seq > 0) s += "." + std::to_string(n.seq);
    return s + "-" + backup_kind_name(n.kind) + SUFFIX;
}

std::vector<BackupName> backup_list(const std::string& folder) {
    std::vector<BackupName> out;
    std::error_code ec;
    // A folder that can't be opened gives an empty list, and an error on the way ends the list
    // with what was found so far.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        BackupName n;
        if (it->is_regular_file(ec) && backup_parse_name(it->path().filename().string(), &n)) out.push_back(n);
    }
    // Directory order is unspecified. The number is compared as a number, so ".10" comes after
    // ".2", which sorting the text would reverse.
    std::sort(out.begin(), out.end(), [](const BackupName& a, const BackupName& b) {
        return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second, a.seq) <
               std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second, b.seq);
    });
    return out;
}

std::vector<std::string> backup_rotation_keep(const std::vector<BackupName>& all, int y, int m, int d,
                                              const BackupRules& rules) {
    const int64_t today = day_number(y, m, d);
    const int64_t this_week = week_number(today);
    // Months are counted through the years, so January 2027 (24324) is one more than December 2026
    // (24323).
    const int64_t this_month = (int64_t)y * 12 + (m - 1);
    // The newest of each day, week and month: later names win.
    std::map<int64_t, std::string> newest_day, newest_week, newest_month;
    std::set<std::string> keep;
    std::vector<BackupName> sorted = all;
    std::sort(sorted.begin(), sorted.end(), [](const BackupName& a, const BackupName& b) {
        return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second, a.seq) <
               std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second, b.seq);
    });
    for (const BackupName& n : sorted) {
        const int64_t day = day_number(n.year, n.month, n.day);
        // A backup dated after today is kept whatever the rules say, and it stays out of the maps
        // so that it can't take the place of this week's or month's newest.
        if (day > today) {
            keep.insert(n.file);
            continue;
        }
        // Every kind competes here: a manual backup made later in the day replaces the daily one
        // as the day's newest.
        newest_day[day] = n.file;
        newest_week[week_number(day)] = n.file;
        newest_month[(int64_t)n.year * 12 + (n.month - 1)] = n.file;
        if (is_before_change(n.kind) && today - day < rules.before_change) keep.insert(n.file);
    }
    // A limit counts the current period: 7 days means today and the six before, and 0 keeps
    // nothing by that rule. Days without a backup aren't made up for by older ones.
    for (const auto& [day, file] : newest_day)
        if (today - day < rules.days) keep.insert(file);
    for (const auto& [week, file] : newest_week)
        if (this_week - week < rules.weeks) keep.insert(file);
    for (const auto& [month, file] : newest_month)
        if (this_month - month < rules.months) keep.insert(file);
    std::vector<std::string> out;
    // Going through the sorted list returns the names oldest first, and a name picked by several
    // rules still comes out once.
    for (const BackupName& n : sorted)
        if (keep.count(n.file)) out.push_back(n.file);
    return out;
}
