// The clean-close record: what lets a start trust the key files' counts
// without reading every record.
//
// A program that ends in good order (every file closed, no group open, no
// journal left) writes DF_CLEAN_NAME in the data directory, one line per
// data file and key file with what any write to it changes: its length,
// its modification and change times to the nanosecond, its device and
// inode. Only a file the run opened, standing at the end exactly as the
// run's own writes left it, gets its lines. A start takes the record (reads it and removes it, so that a run
// that dies leaves none) and trusts a file only while every one of its
// files still stands exactly as written down. A kill, an older program, a
// file copied in or edited by hand each leave a file that no longer
// matches, and the full check runs as before.
//
// Record (text, at most MAX_RECORD bytes):
//   CWCLEAN1
//   NAME SIZE DEVICE INODE MTIME_NS CTIME_NS      one line per file
//   END CHECKSUM                                  FNV-1a of the lines before, hex
// Anything else in it (a torn or edited record, a name with a path in it,
// a number out of range, a name twice) makes the whole record count as
// missing.
#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

#include "datafile.h"
#include "df_keyfile.h"
#include "df_recfile.h"
#include "errors.h"
#include "files.h"

namespace {

constexpr std::string_view MAGIC = "CWCLEAN1";
constexpr size_t MAX_RECORD = size_t{16} * 1024;
constexpr size_t MAX_NAME = 64;

struct CleanEntry {
    std::string name;
    PlatStat st;
};

// What the last run left, taken at this start; empty when there was none
// or it was not sound.
std::vector<CleanEntry> g_taken;
// Why the last record was not written, when a link stood in its way.
std::string g_refusal;

uint32_t fnv1a(std::string_view s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

std::string dir_path(const std::string& name) {
    const std::string& dir = df_data_dir();
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string base_name(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The data file and each key file OPEN opens with it.
std::vector<std::string> paths_of(const FileDecl& d) {
    std::vector<std::string> out{df_file_path(d)};
    for (int i = 0; i < d.n_keys; i++)
        if (!(d.keys[i].attributes & KEY_ATTR_INDEX)) out.push_back(kf_file_name(out[0], i + 1, false));
    return out;
}

bool same_stamp(const PlatStat& a, const PlatStat& b) {
    return a.exists && b.exists && !a.is_dir && !b.is_dir && a.size == b.size && a.device == b.device &&
           a.inode == b.inode && a.mtime_ns == b.mtime_ns && a.ctime_ns == b.ctime_ns;
}

bool name_acceptable(std::string_view n) {
    if (n.empty() || n.size() > MAX_NAME || n == "." || n == "..") return false;
    for (char c : n)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-'))
            return false;
    return true;
}

template <typename T>
bool number(std::string_view tok, T* out) {
    auto [end, ec] = std::from_chars(tok.data(), tok.data() + tok.size(), *out);
    return !tok.empty() && ec == std::errc() && end == tok.data() + tok.size();
}

// NAME and five numbers, one blank between each.
bool parse_line(std::string_view line, CleanEntry* e) {
    std::string_view tok[6];
    size_t n = 0;
    for (size_t at = 0; n < 6; n++) {
        size_t sp = line.find(' ', at);
        tok[n] = line.substr(at, sp == std::string_view::npos ? std::string_view::npos : sp - at);
        if (sp == std::string_view::npos) {
            n++;
            break;
        }
        at = sp + 1;
        if (n == 5) return false;  // more than six
    }
    if (n != 6 || !name_acceptable(tok[0])) return false;
    e->name = std::string(tok[0]);
    e->st.exists = true;
    return number(tok[1], &e->st.size) && number(tok[2], &e->st.device) && number(tok[3], &e->st.inode) &&
           number(tok[4], &e->st.mtime_ns) && number(tok[5], &e->st.ctime_ns);
}

// The entries of a record, or false for anything not exactly as written.
bool parse_record(std::string_view text, std::vector<CleanEntry>* out) {
    if (text.size() > MAX_RECORD || text.empty() || text.back() != '\n') return false;
    size_t end_at = text.rfind("\nEND ");
    if (end_at == std::string_view::npos) return false;
    std::string_view body = text.substr(0, end_at + 1);
    std::string_view sum = text.substr(end_at + 5, text.size() - end_at - 6);
    uint32_t want = 0;
    auto [p, ec] = std::from_chars(sum.data(), sum.data() + sum.size(), want, 16);
    if (sum.empty() || sum.size() > 8 || ec != std::errc() || p != sum.data() + sum.size() || fnv1a(body) != want)
        return false;
    size_t nl = body.find('\n');
    if (body.substr(0, nl) != MAGIC) return false;
    std::vector<CleanEntry> entries;
    for (size_t at = nl + 1; at < body.size();) {
        size_t eol = body.find('\n', at);
        CleanEntry e;
        if (!parse_line(body.substr(at, eol - at), &e)) return false;
        for (const CleanEntry& x : entries)
            if (x.name == e.name) return false;
        entries.push_back(std::move(e));
        at = eol + 1;
    }
    *out = std::move(entries);
    return true;
}

// The record's bytes, at most MAX_RECORD + 1 of them (one more than a
// sound record holds, so that an oversized one is seen as such).
bool read_record(const std::string& path, std::string* out) {
    const PlatFiles& pf = plat_files();
    int fd = -1;
    if (pf.open(path.c_str(), PLAT_OPEN_READ, &fd) != 0) return false;
    out->assign(MAX_RECORD + 1, '\0');
    size_t got = 0;
    int e = pf.pread(fd, out->data(), out->size(), 0, &got);
    pf.close(fd);
    if (e) return false;
    out->resize(got);
    return true;
}

std::string format_record(const std::vector<CleanEntry>& entries) {
    std::string body = std::string(MAGIC) + "\n";
    for (const CleanEntry& e : entries) {
        char line[MAX_NAME + 128];
        std::snprintf(line, sizeof line, "%s %llu %llu %llu %lld %lld\n", e.name.c_str(), (unsigned long long)e.st.size,
                      (unsigned long long)e.st.device, (unsigned long long)e.st.inode, (long long)e.st.mtime_ns,
                      (long long)e.st.ctime_ns);
        body += line;
    }
    char end[32];
    std::snprintf(end, sizeof end, "END %08x\n", (unsigned)fnv1a(body));
    return body + end;
}

// Temporary name, flushed as the durability asks, renamed: a kill leaves
// the whole record or none.
int write_record(const std::string& text) {
    const PlatFiles& pf = plat_files();
    const std::string path = dir_path(DF_CLEAN_NAME);
    const std::string temp = path + DF_BUILD_TEMP_SUFFIX;
    int fd = -1;
    if (int e = pf.create(temp.c_str(), &fd); e) {
        if (e == PLAT_SYMBOLIC_LINK) g_refusal = plat_link_refusal(temp);
        return e;
    }
    int e = pf.pwrite(fd, text.data(), text.size(), 0);
    if (!e && df_sync() != DF_SYNC_OFF) e = pf.fsync(fd);
    pf.close(fd);
    if (!e) e = pf.rename(temp.c_str(), path.c_str());
    if (e == PLAT_SYMBOLIC_LINK) g_refusal = plat_link_refusal(path);
    if (e) pf.unlink(temp.c_str());
    return e;
}

}  // namespace

void df_clean_take() {
    g_taken.clear();
    const PlatFiles& pf = plat_files();
    const std::string path = dir_path(DF_CLEAN_NAME);
    std::string text;
    if (!read_record(path, &text)) return;
    std::vector<CleanEntry> entries;
    bool sound = parse_record(text, &entries);
    // A record that stayed behind would speak for files this run changes.
    if (pf.unlink(path.c_str()) != 0) return;
    if (sound) g_taken = std::move(entries);
}

bool df_clean_matches(const DataFile& f) {
    if (g_taken.empty() || !f.decl) return false;
    for (const std::string& p : paths_of(*f.decl)) {
        const std::string name = base_name(p);
        const CleanEntry* e = nullptr;
        for (const CleanEntry& x : g_taken)
            if (x.name == name) e = &x;
        PlatStat now;
        if (!e || plat_files().stat(p.c_str(), &now) != 0 || !same_stamp(e->st, now)) return false;
    }
    return true;
}

namespace {

// The file the run opened, as its own writes left it: the descriptor still
// holds exactly that (no one else wrote to it since), and the name still
// names it (nothing was copied or moved in over it). *out receives what
// the record would say of each of its files.
bool stands_as_left(const DataFile& f, std::vector<CleanEntry>* out) {
    const PlatFiles& pf = plat_files();
    const DfState& s = *f.st;
    auto own = [&](int fd, const std::string& path, const PlatStat& stamp) {
        PlatStat held, named;
        if (fd < 0 || !stamp.exists || pf.fstat(fd, &held) != 0 || !same_stamp(held, stamp)) return false;
        if (pf.stat(path.c_str(), &named) != 0 || named.is_link || !same_stamp(named, stamp)) return false;
        out->push_back({base_name(path), stamp});
        return true;
    };
    if (!own(s.fd, s.path, s.stamp)) return false;
    for (int i = 0; i < f.decl->n_keys; i++) {
        if (f.decl->keys[i].attributes & KEY_ATTR_INDEX) continue;
        const KfState& k = s.keys[(size_t)i];
        if (!k.open || !own(k.fd, k.path, k.stamp)) return false;
    }
    return true;
}

}  // namespace

const std::string& df_clean_refusal() { return g_refusal; }

bool df_close_clean(DataFile* const* files, int n) {
    // Closing inside a group would make its half stay; left open, the
    // journal undoes it at the next start. After a halt nothing vouches
    // for the files.
    g_refusal.clear();
    if (df_in_group() || G_LASTERROR.fatal_in_progress) return false;
    // Only files this run opened, as it left them, are vouched for: a key
    // file copied in while the program ran matches nothing the run holds.
    std::vector<std::vector<CleanEntry>> own((size_t)n);
    for (int i = 0; i < n; i++)
        if (files[i]->st && !stands_as_left(*files[i], &own[(size_t)i])) own[(size_t)i].clear();
    for (int i = 0; i < n; i++)
        if (files[i]->st) CLOSE(*files[i]);
    const PlatFiles& pf = plat_files();
    PlatStat journal;
    if (pf.stat(df_journal_path().c_str(), &journal) != 0 || journal.exists) return false;
    std::vector<CleanEntry> entries;
    for (const std::vector<CleanEntry>& file : own) {
        bool still = true;
        for (const CleanEntry& e : file) {
            PlatStat now;
            still = still && pf.stat(dir_path(e.name).c_str(), &now) == 0 && same_stamp(now, e.st);
        }
        if (still) entries.insert(entries.end(), file.begin(), file.end());
    }
    return write_record(format_record(entries)) == 0;
}
