// Rollback journal: every change all or nothing.
//
// The writes of one operation are queued (reads inside the operation see
// them through jn_overlay). At the end of the operation the original bytes
// of every region about to change, and the length of every file before its
// first change in the group, go to the journal (bytes past that length and
// bytes the group saved already need nothing; the original bytes come from
// what this run last wrote or read there when it knows, else from a read
// back), in one write; the journal is made durable
// (sync normal or full); only then do the queued writes reach the files. A
// group is committed by syncing the files it changed (normal, full) and
// emptying the journal. A journal found with records at OPEN belongs to a
// program that ended inside a group: its regions are written back, newest
// first, and the files cut to their old lengths, which is exactly the state
// before that group.
//
// Journal file (in the data directory):
//   16 bytes  "CWJNL001" and the group number (8, little-endian); all
//             zero once the group is complete
//   records   magic (4) group (8) kind (1) name length (2)
//             offset or old length (8) byte count (4) name, bytes,
//             checksum (4) of all the record's bytes before it
// A record that is cut short or fails its checksum ends the journal: it was
// being written when the program ended, and its region was not yet changed.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "df_int.h"
#include "errors.h"
#include "fatal.h"
#include "files.h"
#include "stop.h"

namespace {

constexpr char FILE_MAGIC[8] = {'C', 'W', 'J', 'N', 'L', '0', '0', '1'};
constexpr size_t FILE_HEADER = 16;
constexpr uint32_t REC_MAGIC = 0x4A52574Eu;
constexpr size_t REC_FIXED = 4 + 8 + 1 + 2 + 8 + 4;
constexpr uint8_t REC_REGION = 1;
constexpr uint8_t REC_LENGTH = 2;

struct Pending {
    int fd;
    std::string path;
    uint64_t off;
    bool truncate;  // cut the file to off instead of writing
    std::vector<uint8_t> bytes;
};

// What a group changed, kept in memory too so that a failure can undo it
// without reading the journal back.
struct Before {
    int fd;
    uint8_t kind;
    uint64_t off;  // REC_LENGTH: the old length
    std::vector<uint8_t> bytes;
};

struct Journal {
    DfSync sync = DF_SYNC_NORMAL;
    int depth = 0;
    bool failed = false;  // undone after a failure; the rest of the group is refused
    std::string failed_text;
    uint64_t group = 1;
    int fd = -1;
    std::string path;   // of the open journal
    uint64_t size = 0;  // bytes of the current group in the journal
    std::vector<Pending> pending;
    std::vector<Before> befores;
    std::map<int, std::map<uint64_t, uint64_t>> covered;  // fd: start -> end
    std::map<int, uint64_t> sized;                        // fd: its length when the group began
    std::set<int> touched;
    std::vector<DfState*> states;
    // What the files hold where this run last wrote them, and their
    // lengths, as of the last group: a before-image or an old length is
    // taken from here instead of being read back. Sound because the writer
    // holds every file it writes locked, every write goes through the
    // journal, and an undo, an open or a close forgets it all.
    std::map<int, std::map<uint64_t, std::vector<uint8_t>>> image;
    size_t image_bytes = 0;
    std::map<int, uint64_t> known_len;
    bool notice = false;
    std::string fail_path;  // the file whose write failed
    int fail_fd = -1;
};

Journal J;

uint32_t checksum(const uint8_t* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 16777619u;
    return h;
}

void put64(uint8_t* p, uint64_t v) {
    put32(p, (uint32_t)v);
    put32(p + 4, (uint32_t)(v >> 32));
}
uint64_t le64(const uint8_t* p) { return (uint64_t)le32(p) | ((uint64_t)le32(p + 4) << 32); }

std::string base_name(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void append_record(std::vector<uint8_t>& out, uint8_t kind, const std::string& path, uint64_t off, const uint8_t* bytes,
                   size_t n) {
    std::string name = base_name(path);
    size_t at = out.size();
    out.resize(at + REC_FIXED + name.size() + n + 4);
    uint8_t* p = out.data() + at;
    put32(p, REC_MAGIC);
    put64(p + 4, J.group);
    p[12] = kind;
    put16(p + 13, (uint16_t)name.size());
    put64(p + 15, off);
    put32(p + 23, (uint32_t)n);
    // The record gives the name's length; no NUL ends it.
    std::memcpy(p + REC_FIXED, name.data(), name.size());  // NOLINT(bugprone-not-null-terminated-result)
    if (n) std::memcpy(p + REC_FIXED + name.size(), bytes, n);
    size_t body = REC_FIXED + name.size() + n;
    put32(p + body, checksum(p, body));
}

void cover(std::map<uint64_t, uint64_t>& m, uint64_t off, uint64_t end) {
    auto it = m.upper_bound(off);
    if (it != m.begin()) {
        auto prev = std::prev(it);
        if (prev->second >= off) {
            off = prev->first;
            end = std::max(end, prev->second);
            it = m.erase(prev);
        }
    }
    while (it != m.end() && it->first <= end) {
        end = std::max(end, it->second);
        it = m.erase(it);
    }
    m[off] = end;
}

constexpr size_t IMAGE_LIMIT = 8u << 20;
constexpr size_t IMAGE_ENTRY_COST = 96;  // a map node and a vector beside the bytes

void forget_images() {
    J.image.clear();
    J.image_bytes = 0;
    J.known_len.clear();
}

// Entries of the image of fd that meet [off, end) are dropped.
void image_cut(std::map<uint64_t, std::vector<uint8_t>>& m, uint64_t off, uint64_t end) {
    auto it = m.lower_bound(off);
    if (it != m.begin()) {
        auto prev = std::prev(it);
        if (prev->first + prev->second.size() > off) it = prev;
    }
    while (it != m.end() && it->first < end) {
        J.image_bytes -= it->second.size() + IMAGE_ENTRY_COST;
        it = m.erase(it);
    }
}

void image_put(int fd, uint64_t off, const uint8_t* p, size_t n) {
    auto& m = J.image[fd];
    image_cut(m, off, off + n);
    if (J.image_bytes + n + IMAGE_ENTRY_COST > IMAGE_LIMIT) {
        // Full: started afresh rather than kept in order of use, which
        // costs one read of each region written again.
        for (auto& [f, im] : J.image) im.clear();
        J.image_bytes = 0;
    }
    m.emplace(off, std::vector<uint8_t>(p, p + n));
    J.image_bytes += n + IMAGE_ENTRY_COST;
}

// A write that reached the file, remembered.
void image_note(const Pending& w) {
    auto lit = J.known_len.find(w.fd);
    auto& m = J.image[w.fd];
    if (w.truncate) {
        image_cut(m, w.off, UINT64_MAX);
        if (lit != J.known_len.end()) lit->second = w.off;
        return;
    }
    const uint64_t end = w.off + w.bytes.size();
    if (lit != J.known_len.end()) lit->second = std::max(lit->second, end);
    image_put(w.fd, w.off, w.bytes.data(), w.bytes.size());
}

// The bytes [off, end) of fd from the image, when one entry holds them.
bool image_get(int fd, uint64_t off, uint64_t end, std::vector<uint8_t>* out) {
    auto fit = J.image.find(fd);
    if (fit == J.image.end()) return false;
    auto it = fit->second.upper_bound(off);
    if (it == fit->second.begin()) return false;
    --it;
    if (it->first + it->second.size() < end) return false;
    const uint8_t* p = it->second.data() + (off - it->first);
    out->assign(p, p + (end - off));
    return true;
}

const DfState* state_of_fd(int fd) {
    for (const DfState* s : J.states) {
        if (fd >= 0 && s->fd == fd) return s;
        for (const KfState& k : s->keys)
            if (fd >= 0 && k.fd == fd) return s;
    }
    return nullptr;
}

const std::string& path_of_fd(int fd) {
    static const std::string none;
    for (DfState* s : J.states) {
        if (s->fd == fd) return s->path;
        for (const KfState& k : s->keys)
            if (k.fd == fd) return k.path;
    }
    return none;
}

// What this run's own writes left of a file: the clean-close record
// vouches for nothing else.
void restamp(int fd) {
    for (DfState* s : J.states) {
        if (s->fd == fd && plat_files().fstat(fd, &s->stamp) != 0) s->stamp = PlatStat{};
        for (KfState& k : s->keys)
            if (k.fd == fd && plat_files().fstat(fd, &k.stamp) != 0) k.stamp = PlatStat{};
    }
}

void close_journal();

// A program that ends in good order leaves no journal behind.
void at_exit() {
    if (J.fd >= 0 && J.size == 0) close_journal();
}

[[nodiscard]] int open_journal() {
    if (J.fd >= 0) return 0;
    static bool exit_hooked = false;
    if (!exit_hooked) {
        std::atexit(at_exit);
        exit_hooked = true;
    }
    const PlatFiles& pf = plat_files();
    std::string path = df_journal_path();
    int fd = -1;
    int e = pf.open(path.c_str(), PLAT_OPEN_RDWR, &fd);
    if (e == ERR_FILE_NOT_FOUND) e = pf.create(path.c_str(), &fd);
    if (e) {
        J.fail_path = path;
        return e;
    }
    if (int le = pf.lock(fd, true); le) {
        pf.close(fd);
        J.fail_path = path;
        return le;
    }
    // Whatever it held was rolled back at OPEN or belongs to no group.
    if (int te = pf.ftruncate(fd, 0); te) {
        pf.close(fd);
        J.fail_path = path;
        return te;
    }
    J.fd = fd;
    J.path = path;
    J.size = 0;
    return 0;
}

void reset_group() {
    J.befores.clear();
    J.covered.clear();
    J.sized.clear();
    J.touched.clear();
    J.size = 0;
    J.group++;
}

// The journal goes, the files stay.
void close_journal() {
    if (J.fd < 0) return;
    const PlatFiles& pf = plat_files();
    // Nothing of a group in it (J.size 0: emptied or invalidated).
    bool clean = J.size == 0;
    pf.close(J.fd);
    if (clean) pf.unlink(J.path.c_str());
    J.fd = -1;
}

// The parts of [off, end) that m does not hold yet.
std::vector<std::pair<uint64_t, uint64_t>> gaps(const std::map<uint64_t, uint64_t>* m, uint64_t off, uint64_t end) {
    std::vector<std::pair<uint64_t, uint64_t>> out;
    if (!m) {
        out.emplace_back(off, end);
        return out;
    }
    auto it = m->upper_bound(off);
    if (it != m->begin()) {
        auto prev = std::prev(it);
        if (prev->second > off) off = std::min(end, prev->second);
    }
    for (; off < end && it != m->end() && it->first < end; ++it) {
        if (it->first > off) out.emplace_back(off, it->first);
        off = std::max(off, it->second);
    }
    if (off < end) out.emplace_back(off, end);
    return out;
}

const std::map<uint64_t, uint64_t>* cover_of(const std::map<int, std::map<uint64_t, uint64_t>>& all, int fd) {
    auto it = all.find(fd);
    return it == all.end() ? nullptr : &it->second;
}

// A queued write that a later one of the same place and size replaces
// never needs to reach the file.
std::vector<bool> overwritten(const std::vector<Pending>& pending) {
    std::vector<bool> skip(pending.size(), false);
    std::map<std::pair<int, uint64_t>, size_t> last;  // (fd, offset) -> size of the latest write there
    for (size_t i = pending.size(); i-- > 0;) {
        const Pending& w = pending[i];
        if (w.truncate) {
            last.clear();
            continue;
        }
        auto [it, fresh] = last.try_emplace({w.fd, w.off}, w.bytes.size());
        if (!fresh && it->second >= w.bytes.size())
            skip[i] = true;
        else
            it->second = std::max(it->second, w.bytes.size());
    }
    return skip;
}

// Journal, then files. 0 or the failing system code (J.fail_path says
// which file). Only bytes that the file held when the group began and that
// the group has not saved already go to the journal: whatever lies past
// the old length is cut by the length record, and a region saved once
// holds its state before the group however often it is written after.
[[nodiscard]] int flush_pending() {
    if (J.pending.empty()) return 0;
    const PlatFiles& pf = plat_files();
    // A file opened read-only is refused before anything is written.
    for (const Pending& w : J.pending) {
        if (const DfState* s = state_of_fd(w.fd); s && s->read_only) {
            J.fail_path = w.path;
            J.fail_fd = w.fd;
            return ERR_ACCESS_DENIED;
        }
    }
    if (int e = open_journal(); e) return e;
    std::vector<uint8_t> out;
    std::vector<Before> added;
    std::map<int, std::map<uint64_t, uint64_t>> new_cover;
    std::map<int, uint64_t> new_sized;
    if (J.size == 0) {
        out.resize(FILE_HEADER);
        std::memcpy(out.data(), FILE_MAGIC, sizeof FILE_MAGIC);
        put64(out.data() + 8, J.group);
    }
    for (const Pending& w : J.pending) {
        uint64_t old_len = 0;
        if (auto sit = J.sized.find(w.fd); sit != J.sized.end()) {
            old_len = sit->second;
        } else if (auto nit = new_sized.find(w.fd); nit != new_sized.end()) {
            old_len = nit->second;
        } else {
            if (auto kit = J.known_len.find(w.fd); kit != J.known_len.end()) {
                old_len = kit->second;
            } else if (int e = pf.fsize(w.fd, &old_len); e) {
                J.fail_path = w.path;
                J.fail_fd = w.fd;
                return e;
            }
            append_record(out, REC_LENGTH, w.path, old_len, nullptr, 0);
            added.push_back({w.fd, REC_LENGTH, old_len, {}});
            new_sized[w.fd] = old_len;
        }
        // A cut loses the bytes from its length to the old end; a write
        // changes its own; neither touches what lies past the old end.
        const uint64_t off = w.off;
        const uint64_t end = std::min(old_len, w.truncate ? old_len : w.off + w.bytes.size());
        if (end <= off) continue;
        for (auto [a, b] : gaps(cover_of(J.covered, w.fd), off, end)) {
            for (auto [c, d] : gaps(cover_of(new_cover, w.fd), a, b)) {
                std::vector<uint8_t> before;
                size_t got = (size_t)(d - c);
                if (!image_get(w.fd, c, d, &before)) {
                    before.resize(got);
                    if (int e = pf.pread(w.fd, before.data(), before.size(), c, &got); e) {
                        J.fail_path = w.path;
                        J.fail_fd = w.fd;
                        return e;
                    }
                    before.resize(got);
                }
                if (got) append_record(out, REC_REGION, w.path, c, before.data(), got);
                cover(new_cover[w.fd], c, d);
                if (got) added.push_back({w.fd, REC_REGION, c, std::move(before)});
            }
        }
    }
    if (out.size() > (J.size == 0 ? FILE_HEADER : 0)) {
        if (int e = pf.pwrite(J.fd, out.data(), out.size(), J.size); e) {
            J.fail_path = J.path;
            return e;
        }
        J.size += out.size();
        for (Before& b : added) J.befores.push_back(std::move(b));
        for (auto& [fd, m] : new_cover)
            for (auto& [a, b] : m) cover(J.covered[fd], a, b);
        J.sized.insert(new_sized.begin(), new_sized.end());
        if (J.sync != DF_SYNC_OFF) {
            if (int e = pf.fsync(J.fd); e) {
                J.fail_path = J.path;
                return e;
            }
        }
    }
    // Lengths as the group found them, for the groups after it.
    for (auto [fd, len] : new_sized) J.known_len.emplace(fd, len);
    const std::vector<bool> skip = overwritten(J.pending);
    for (size_t i = 0; i < J.pending.size(); i++) {
        const Pending& w = J.pending[i];
        J.touched.insert(w.fd);
        if (skip[i]) continue;
        int e = w.truncate ? pf.ftruncate(w.fd, w.off) : pf.pwrite(w.fd, w.bytes.data(), w.bytes.size(), w.off);
        if (e) {
            J.fail_path = w.path;
            J.fail_fd = w.fd;
            return e;
        }
        image_note(w);
    }
    J.pending.clear();
    return 0;
}

// Every file the group changed flushed: the writing of all of them is
// started first, so that the disk takes their bytes together and each
// flush after it waits mostly for its own barrier. (Flushes from threads
// of their own would overlap the barriers too, but a program killed then
// lingers until they end, and holds the books' locks while it does.)
[[nodiscard]] int sync_touched() {
    const PlatFiles& pf = plat_files();
    if (J.touched.size() > 1)
        for (int fd : J.touched) plat_start_writeback(fd);
    for (int fd : J.touched) {
        if (int e = pf.fsync(fd); e) {
            J.fail_path = path_of_fd(fd);
            return e;
        }
    }
    return 0;
}

[[nodiscard]] int finish_group() {
    const PlatFiles& pf = plat_files();
    if (J.sync != DF_SYNC_OFF) {
        if (int e = sync_touched(); e) return e;
    }
    if (J.fd >= 0 && J.size > 0) {
        // Invalidated by its header rather than cut: one write in place is
        // far cheaper than changing the file's length after every change,
        // and the next group's records, which carry their group number,
        // are never mistaken for this one's. The file goes at the end.
        const uint8_t blank[FILE_HEADER] = {};
        if (int e = pf.pwrite(J.fd, blank, sizeof blank, 0); e) {
            J.fail_path = J.path;
            return e;
        }
        if (J.sync == DF_SYNC_FULL) pf.fsync(J.fd);
    }
    // Once per group, not per operation inside it: a stamp left behind by
    // an unfinished group only costs the next start a check.
    for (int fd : J.touched) restamp(fd);
    reset_group();
    return 0;
}

// Words for a write that failed, short enough for the stop dialog.
std::string failure_text(int dos) {
    std::string name = base_name(J.fail_path);
    if (name.empty()) name = "DATA FILE";
    if (dos == PLAT_SYMBOLIC_LINK) return plat_link_refusal(name);
    if (const DfState* s = state_of_fd(J.fail_fd); s && s->read_only)
        return name + ": " + err_text_of(ERR_READ_ONLY) + ", NOT CHANGED";
    return name + ": " + df_write_failure_words(dos) + ", CHANGE UNDONE";
}

// Undoes the group from memory; a failure here leaves the journal for the
// next start.
void undo_group() {
    const PlatFiles& pf = plat_files();
    J.pending.clear();
    forget_images();
    for (auto it = J.befores.rbegin(); it != J.befores.rend(); ++it) {
        int e = it->kind == REC_REGION ? pf.pwrite(it->fd, it->bytes.data(), it->bytes.size(), it->off)
                                       : pf.ftruncate(it->fd, it->off);
        if (e) {
            err_set_os(df_os_code(e), e);
            rt_fatal(path_of_fd(it->fd), ERR_UNABLE_TO_ROLLBACK);
        }
    }
    if (J.sync != DF_SYNC_OFF)
        for (int fd : J.touched) pf.fsync(fd);
    for (int fd : J.touched) restamp(fd);
    if (J.fd >= 0) {
        pf.ftruncate(J.fd, 0);
        if (J.sync == DF_SYNC_FULL) pf.fsync(J.fd);
    }
    for (DfState* s : J.states) df_reload_state(*s);
    reset_group();
}

void fail(int dos) {
    std::string text = failure_text(dos);
    J.fail_fd = -1;
    undo_group();
    if (J.depth > 0) {
        J.failed = true;
        J.failed_text = text;
    }
    rt_stop(text.c_str());
    err_set_program(text);
}

struct FileIo {
    int fd = -1;
    std::string name;
};

}  // namespace

// ---- The engine's side ----

std::string df_write_failure_words(int dos) {
    int en = plat_last_errno();
    bool errno_fits = en != 0 && plat_dos_error(en) == dos;
    if (dos == PLAT_SYMBOLIC_LINK) return "A SYMBOLIC LINK, NOT FOLLOWED";
    if (dos == 39 || (errno_fits && (en == ENOSPC || en == EDQUOT || en == EFBIG))) return "DISK FULL";
    if (errno_fits && en == EROFS) return "DISK IS READ-ONLY";
    // The table's own words where it has them (ACCESS DENIED, TOO MANY
    // OPEN FILES), else the system's.
    if (dos >= 1 && dos <= 18 && *err_table_message(dos)) return err_table_message(dos);
    if (errno_fits) return std::strerror(en);
    return err_text_of(df_os_code(dos));
}

void jn_write(int fd, const std::string& path, const void* p, size_t n, uint64_t off) {
    Pending w{fd, path, off, false, {}};
    w.bytes.assign((const uint8_t*)p, (const uint8_t*)p + n);
    J.pending.push_back(std::move(w));
}

void jn_truncate(int fd, const std::string& path, uint64_t size) { J.pending.push_back({fd, path, size, true, {}}); }

void jn_overlay(int fd, void* buf, size_t n, uint64_t off) {
    for (const Pending& w : J.pending) {
        if (w.fd != fd || w.truncate) continue;
        uint64_t a = std::max(off, w.off);
        uint64_t b = std::min(off + n, w.off + w.bytes.size());
        if (a < b) std::memcpy((uint8_t*)buf + (a - off), w.bytes.data() + (a - w.off), (size_t)(b - a));
    }
}

bool jn_idle() { return J.pending.empty(); }

bool jn_covers(int fd, uint64_t off, size_t n) {
    std::vector<bool> hit(n, false);
    for (const Pending& w : J.pending) {
        if (w.fd != fd || w.truncate) continue;
        uint64_t a = std::max(off, w.off);
        uint64_t b = std::min(off + n, w.off + w.bytes.size());
        for (uint64_t i = a; i < b; i++) hit[(size_t)(i - off)] = true;
    }
    return std::all_of(hit.begin(), hit.end(), [](bool h) { return h; });
}

bool jn_refused() {
    // Left over only when a stop was intercepted in the middle of an
    // operation: those writes never reached the files and never will.
    J.pending.clear();
    if (!J.failed) return false;
    err_set_program(J.failed_text);
    return true;
}

int jn_end_unit() {
    int e = flush_pending();
    if (!e && J.depth == 0) e = finish_group();
    if (e) {
        fail(e);
        return e;
    }
    return 0;
}

void jn_state_opened(DfState* s) {
    forget_images();
    J.states.push_back(s);
}

void jn_files_changed() { forget_images(); }

void jn_seen(int fd, const void* p, size_t n, uint64_t off) {
    // Only what a change may write next is worth keeping: a read by a
    // report leaves the image as it is.
    if (J.states.empty()) return;
    image_put(fd, off, (const uint8_t*)p, n);
}

void jn_state_closed(DfState* s) {
    forget_images();
    J.states.erase(std::remove(J.states.begin(), J.states.end(), s), J.states.end());
    // Its descriptors are about to go: what the group did to them is
    // made to stay, as it can no longer be undone through them.
    auto drop = [&](int fd) {
        if (fd < 0 || !J.touched.count(fd)) return;
        if (J.sync != DF_SYNC_OFF) plat_files().fsync(fd);
        J.touched.erase(fd);
        J.covered.erase(fd);
        J.sized.erase(fd);
        J.befores.erase(std::remove_if(J.befores.begin(), J.befores.end(), [&](const Before& b) { return b.fd == fd; }),
                        J.befores.end());
    };
    drop(s->fd);
    for (KfState& k : s->keys) drop(k.fd);
    if (J.states.empty()) {
        J.pending.clear();
        if (J.fd >= 0 && J.size > 0 && J.befores.empty()) {
            plat_files().ftruncate(J.fd, 0);
            J.size = 0;
        }
        close_journal();
        reset_group();
        J.depth = 0;
        J.failed = false;
    }
}

std::string df_journal_path() {
    const std::string& dir = df_data_dir();
    if (dir.empty()) return DF_JOURNAL_NAME;
    return dir.back() == '/' ? dir + DF_JOURNAL_NAME : dir + "/" + DF_JOURNAL_NAME;
}

namespace {

struct JnRecord {
    uint8_t kind;
    std::string name;
    uint64_t off;
    size_t at, n;
    uint64_t limit = UINT64_MAX;  // REC_REGION: the length it is undone to (bytes past it go anyway)
};

// The records of the group a journal holds. A record cut short or failing
// its checksum ends them: it was being written when the program ended,
// and its region was not yet changed.
std::vector<JnRecord> journal_records(const std::vector<uint8_t>& b) {
    std::vector<JnRecord> recs;
    if (b.size() < FILE_HEADER || std::memcmp(b.data(), FILE_MAGIC, sizeof FILE_MAGIC) != 0) return recs;
    uint64_t group = le64(b.data() + 8);
    size_t at = FILE_HEADER;
    while (b.size() - at >= REC_FIXED + 4) {
        const uint8_t* p = b.data() + at;
        if (le32(p) != REC_MAGIC || le64(p + 4) != group) break;
        size_t name_len = le16(p + 13);
        size_t n = le32(p + 23);
        if (name_len == 0 || b.size() - at < REC_FIXED + name_len + 4 || b.size() - at - REC_FIXED - name_len - 4 < n)
            break;
        size_t body = REC_FIXED + name_len + n;
        if (le32(p + body) != checksum(p, body)) break;
        recs.push_back(
            {p[12], std::string((const char*)p + REC_FIXED, name_len), le64(p + 15), at + REC_FIXED + name_len, n});
        at += body + 4;
    }
    return recs;
}

// The names the engine writes: a data file's or one of its key files',
// letters, digits and . _ - only.
bool plain_name(const std::string& n) {
    if (n.empty() || n.size() > 64 || n == "." || n == "..") return false;
    for (char c : n)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-'))
            return false;
    return true;
}

// A regular file of the engine's own, by what it holds: a data file
// carries the signature at its start; a key file (.Knn, .Inn) sits
// beside such a data file. *size is the file's length; *missing when
// there is no file by the name (nothing to undo there).
bool books_file(const std::string& dir, const std::string& name, uint64_t* size, bool* missing) {
    const PlatFiles& pf = plat_files();
    *missing = false;
    auto signed_file = [&](const std::string& n, uint64_t* len) {
        int fd = -1;
        int e = pf.open((dir + n).c_str(), PLAT_OPEN_READ, &fd);
        if (e) return e == ERR_FILE_NOT_FOUND ? 2 : 1;
        uint8_t h[2] = {};
        size_t got = 0;
        bool ok =
            pf.pread(fd, h, sizeof h, 0, &got) == 0 && got == 2 && le16(h) == DF_SIGNATURE && pf.fsize(fd, len) == 0;
        pf.close(fd);
        return ok ? 0 : 1;
    };
    const size_t dot = name.find_last_of('.');
    const bool key_name =
        dot != std::string::npos && name.size() - dot == 4 &&
        (name[dot + 1] == 'K' || name[dot + 1] == 'I' || name[dot + 1] == 'k' || name[dot + 1] == 'i');
    if (!key_name) {
        int r = signed_file(name, size);
        *missing = r == 2;
        return r != 1;
    }
    uint64_t data_len = 0;
    if (signed_file(name.substr(0, dot) + ".DAT", &data_len) != 0) return false;
    int fd = -1;
    int e = pf.open((dir + name).c_str(), PLAT_OPEN_READ, &fd);
    if (e) {
        *missing = e == ERR_FILE_NOT_FOUND;
        return *missing;
    }
    bool ok = pf.fsize(fd, size) == 0;
    pf.close(fd);
    return ok;
}

// Why the records are not the books' own to replay ("" when they are):
// every name one of the books' files, every file's length recorded before
// its regions, no length beyond what the file and the journal's bytes for
// it make up. Regions get the length they are undone to.
std::string journal_refusal(const std::string& dir, std::vector<JnRecord>* recs) {
    struct Seen {
        bool missing = false;
        uint64_t size = 0, recorded = 0, limit = UINT64_MAX;
        bool sized = false;
    };
    std::map<std::string, Seen> files;
    for (JnRecord& r : *recs) {
        if ((r.kind != REC_REGION && r.kind != REC_LENGTH) || !plain_name(r.name))
            return "a name no file of the books has";
        auto [it, fresh] = files.try_emplace(r.name);
        Seen& f = it->second;
        if (fresh && !books_file(dir, r.name, &f.size, &f.missing)) return r.name;
        if (r.kind == REC_LENGTH) {
            f.sized = true;
            f.limit = r.off;
            continue;
        }
        if (!f.sized || r.off > (1ull << 48)) return r.name;
        r.limit = f.limit;
        f.recorded += r.n;
    }
    for (const JnRecord& r : *recs) {
        const Seen& f = files[r.name];
        if (r.kind == REC_LENGTH && !f.missing && r.off > f.size + f.recorded) return r.name;
    }
    return "";
}

bool g_refused = false;

}  // namespace

int jn_recover() {
    if (J.fd >= 0) return 0;
    g_refused = false;
    const PlatFiles& pf = plat_files();
    std::string path = df_journal_path();
    PlatStat st;
    if (pf.stat(path.c_str(), &st) != 0 || !st.exists) return 0;
    if (st.is_link) {
        g_refused = true;
        err_set_program(plat_link_refusal(path) + "; `cashwright --check --repair` sets it aside");
        return ERR_PROGRAM;
    }
    if (st.size == 0) return 0;
    int fd = -1;
    // A reader that may not write (a report from the command line) still
    // needs to know whether the books are half changed.
    bool can_write = true;
    if (pf.open(path.c_str(), PLAT_OPEN_RDWR, &fd) != 0) {
        can_write = false;
        if (int e = pf.open(path.c_str(), PLAT_OPEN_READ, &fd); e) {
            err_set_os(df_os_code(e), e);
            return ERR_UNABLE_TO_ROLLBACK;
        }
    }
    struct Closer {
        int fd;
        ~Closer() { plat_files().close(fd); }
    } closer{fd};
    // Another copy of the program is inside a group of its own: its
    // journal is not ours to undo (and its files are locked to us anyway).
    if (pf.lock(fd, can_write) != 0) return 0;
    std::vector<uint8_t> b(st.size);
    size_t got = 0;
    if (int e = pf.pread(fd, b.data(), b.size(), 0, &got); e) {
        err_set_os(df_os_code(e), e);
        return ERR_UNABLE_TO_ROLLBACK;
    }
    b.resize(got);
    std::vector<JnRecord> recs = journal_records(b);
    std::string dir = df_data_dir();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    // Books handed over by someone else may come with a journal made to
    // write elsewhere: it is replayed only when it speaks of nothing but
    // the books' own files and the bytes inside them.
    if (std::string bad = journal_refusal(dir, &recs); !bad.empty()) {
        g_refused = true;
        err_set_program(std::string(DF_JOURNAL_NAME) + " is no journal of these books (" + bad +
                        "); it is not replayed: `cashwright --check --repair` sets it aside");
        return ERR_PROGRAM;
    }
    if (!can_write) {
        if (recs.empty()) return 0;
        // A reader (report, export) cannot undo it and must not read half
        // of a change: it says what the user can do.
        err_set_program("a change to the books was cut short (" + std::string(DF_JOURNAL_NAME) +
                        " holds it); `cashwright --check` or the program undoes it");
        return ERR_PROGRAM;
    }
    // The files change under any descriptor this run holds on them.
    forget_images();
    std::vector<FileIo> files;
    auto file_fd = [&](const std::string& name) -> int {
        for (FileIo& f : files)
            if (f.name == name) return f.fd;
        int ffd = -1;
        std::string p = dir + name;
        if (int e = pf.open(p.c_str(), PLAT_OPEN_RDWR, &ffd); e) {
            err_set_os(df_os_code(e), e);
            return -1;
        }
        files.push_back({ffd, name});
        return ffd;
    };
    int result = 0;
    for (auto it = recs.rbegin(); it != recs.rend() && !result; ++it) {
        // Bytes past the length the file goes back to are cut anyway.
        if (it->kind == REC_REGION && it->off >= it->limit) continue;
        int ffd = file_fd(it->name);
        // A file that is gone has nothing left to undo.
        if (ffd < 0) {
            if (G_LASTERROR.os_errno == ERR_FILE_NOT_FOUND) continue;
            result = ERR_UNABLE_TO_ROLLBACK;
            break;
        }
        const size_t n = it->kind == REC_REGION ? (size_t)std::min<uint64_t>(it->n, it->limit - it->off) : 0;
        int e = it->kind == REC_REGION ? pf.pwrite(ffd, b.data() + it->at, n, it->off) : pf.ftruncate(ffd, it->off);
        if (e) {
            err_set_os(df_os_code(e), e);
            result = ERR_UNABLE_TO_ROLLBACK;
        }
    }
    for (FileIo& f : files) {
        if (!result && J.sync != DF_SYNC_OFF) pf.fsync(f.fd);
        pf.close(f.fd);
    }
    if (result) return result;
    if (int e = pf.ftruncate(fd, 0); e) {
        err_set_os(df_os_code(e), e);
        return ERR_UNABLE_TO_ROLLBACK;
    }
    if (J.sync != DF_SYNC_OFF) pf.fsync(fd);
    pf.unlink(path.c_str());
    if (!recs.empty()) J.notice = true;
    return 0;
}

bool df_journal_refused() { return g_refused; }

int df_set_aside_journal(std::string* where) {
    const PlatFiles& pf = plat_files();
    const std::string path = df_journal_path();
    for (int i = 1; i < 1000; i++) {
        std::string to = path + ".REFUSED" + (i > 1 ? "-" + std::to_string(i) : "");
        PlatStat st;
        if (int e = pf.stat(to.c_str(), &st); e) return e;
        if (st.exists) continue;
        if (int e = pf.rename(path.c_str(), to.c_str()); e) return e;
        *where = to;
        g_refused = false;
        return 0;
    }
    return 80;
}

// ---- Public ----

int df_undo_unfinished_change() { return jn_recover(); }

void df_set_sync(DfSync mode) { J.sync = mode; }
DfSync df_sync() { return J.sync; }

bool df_sync_from_name(const char* name, DfSync* out) {
    if (!name) return false;
    if (std::strcmp(name, "full") == 0)
        *out = DF_SYNC_FULL;
    else if (std::strcmp(name, "normal") == 0)
        *out = DF_SYNC_NORMAL;
    else if (std::strcmp(name, "off") == 0)
        *out = DF_SYNC_OFF;
    else
        return false;
    return true;
}

void df_begin() { J.depth++; }

void df_commit() {
    if (J.depth == 0) return;
    if (--J.depth > 0) return;
    if (J.failed) {
        J.failed = false;
        J.failed_text.clear();
        return;
    }
    int e = flush_pending();
    if (!e) e = finish_group();
    if (e) fail(e);
}

bool df_in_group() { return J.depth > 0; }

void df_abandon() {
    J.pending.clear();
    if (J.depth > 0) J.depth--;
}

bool df_take_rollback_notice() {
    bool n = J.notice;
    J.notice = false;
    return n;
}

void df_journal_forget() {
    // A program that ends here leaves its journal and its files as they
    // are on disk; nothing is written, synced or undone.
    if (J.fd >= 0) plat_files().close(J.fd);
    J.fd = -1;
    J.pending.clear();
    J.befores.clear();
    J.covered.clear();
    J.sized.clear();
    J.touched.clear();
    J.states.clear();
    forget_images();
    J.size = 0;
    J.depth = 0;
    J.failed = false;
}

void df_reload_state(DfState& s) {
    forget_images();
    uint8_t b[DF_HEADER_SIZE];
    size_t got = 0;
    if (int e = plat_files().pread(s.fd, b, sizeof b, 0, &got); e) df_os_stop(s.path, e);
    if (got < sizeof b) df_stop(s.path, ERR_INVALID_DATA_FILE);
    df_header_unpack(b, &s.hdr);
    for (KfState& k : s.keys) {
        if (!k.open) continue;
        uint8_t kb[KF_HEADER_USED];
        if (int e = plat_files().pread(k.fd, kb, sizeof kb, 0, &got); e) df_os_stop(k.path, e);
        if (got < sizeof kb) df_stop(k.path, ERR_INVALID_KEY_FILE);
        kf_header_unpack(kb, &k.hdr);
        k.cache.clear();
        k.cached = 0;
        k.gen++;
    }
    s.ra.clear();
    s.ra_count = 0;
    s.cache.clear();
    s.cache_count = 0;
    df_unmap_all(s);
    s.cur_valid = false;
    s.held_by_us = false;
    s.pos_gen = 0;
}
