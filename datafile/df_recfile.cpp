// Record file layer: names, the header, record slots, opening and closing.
#include "df_int.h"

#include <cctype>
#include <string>

#include "dates.h"
#include "errors.h"
#include "fatal.h"
#include "files.h"
#include "openfiles.h"

int df_os_code(int dos) { return dos >= 1 && dos <= 18 ? dos : ERR_UNKNOWN_DOS_ERROR; }

void df_os_stop(const std::string& path, int dos) {
    err_set_os(df_os_code(dos), dos);
    rt_fatal(path + " :" + std::to_string(dos), df_os_code(dos));
}

void df_stop(const std::string& text, int code) {
    err_set(code);
    rt_fatal(text, code);
}

bool df_same_file(const std::string& a, const std::string& b) {
    if (a == b) return true;
    PlatStat sa, sb;
    if (plat_files().stat(a.c_str(), &sa) != 0 || plat_files().stat(b.c_str(), &sb) != 0) return false;
    return sa.exists && sb.exists && sa.device == sb.device && sa.inode == sb.inode;
}

bool df_path_in_use(const std::string& path) {
    if (rt_open_has_path(path)) return true;
    for (const OpenFileEntry& e : G_OPEN_FILES)
        if (df_same_file(e.path, path)) return true;
    return false;
}

bool df_path_has_extension(const std::string& path, const char* ext) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string e = path.substr(dot);
    if (e.size() != std::strlen(ext)) return false;
    for (size_t i = 0; i < e.size(); i++)
        if (std::toupper((unsigned char)e[i]) != std::toupper((unsigned char)ext[i])) return false;
    return true;
}

std::string df_replace_extension(const std::string& path, const std::string& ext) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
    return path.substr(0, dot) + ext;
}

size_t df_slot_size(const DfState& s) { return s.hdr.rec_length; }

uint64_t df_slot_offset(const DfState& s, uint32_t recno) {
    return (uint64_t)s.hdr.first_offset + (uint64_t)(recno - 1) * s.hdr.rec_length;
}

void df_read_slot(DfState& s, uint32_t recno, uint8_t* out) {
    size_t got = 0;
    int e = plat_files().pread(s.fd, out, df_slot_size(s), df_slot_offset(s, recno), &got);
    if (e) df_os_stop(s.path, e);
    jn_overlay(s.fd, out, df_slot_size(s), df_slot_offset(s, recno));
    if (got != df_slot_size(s) && !jn_covers(s.fd, df_slot_offset(s, recno) + got, df_slot_size(s) - got))
        df_stop(s.path, ERR_INVALID_DATA_FILE);
}

uint8_t df_read_status(DfState& s, uint32_t recno) {
    uint8_t b = 0;
    size_t got = 0;
    int e = plat_files().pread(s.fd, &b, 1, df_slot_offset(s, recno), &got);
    if (e) df_os_stop(s.path, e);
    jn_overlay(s.fd, &b, 1, df_slot_offset(s, recno));
    if (got != 1 && !jn_covers(s.fd, df_slot_offset(s, recno), 1)) df_stop(s.path, ERR_INVALID_DATA_FILE);
    return b;
}

namespace {
void write_at(DfState& s, const void* p, size_t n, uint64_t off) { jn_write(s.fd, s.path, p, n, off); }
}  // namespace

void df_write_slot(DfState& s, uint32_t recno, const uint8_t* slot) {
    write_at(s, slot, df_slot_size(s), df_slot_offset(s, recno));
}

void df_write_status(DfState& s, uint32_t recno, uint8_t status) {
    write_at(s, &status, 1, df_slot_offset(s, recno));
}

void df_write_prefix(DfState& s, uint32_t recno, uint8_t status, uint32_t link) {
    uint8_t b[DF_SLOT_PREFIX];
    b[0] = status;
    put32(b + 1, link);
    write_at(s, b, sizeof b, df_slot_offset(s, recno));
}

// The stamp is the clock's, moved on by one hundredth only when it would
// repeat the stamp held, so that two successive changes differ. Going on
// from the held stamp instead would run ahead of the clock by one hundredth
// per change in a burst (25 seconds after 2,500 quick ADDs).
void df_touch_stamp(DfHeader& h) {
    uint32_t t = (uint32_t)time_now();
    uint32_t d = (uint32_t)date_today();
    if (t == h.time && d == h.date) t = h.time + 1;
    h.time = t;
    h.date = d;
}

void df_write_header(DfState& s) {
    uint8_t b[DF_HEADER_SIZE];
    df_header_pack(s.hdr, b);
    write_at(s, b, sizeof b, 0);
}

int df_open_data(const DataFile& f, const std::string& path, DfState* s) {
    const PlatFiles& pf = plat_files();
    int fd = -1;
    bool read_only = false;
    int e = pf.open(path.c_str(), PLAT_OPEN_RDWR, &fd);
    if (e) {
        int e2 = pf.open(path.c_str(), PLAT_OPEN_READ, &fd);
        if (e2) {
            err_set_os(df_os_code(e), e);
            return df_os_code(e);
        }
        read_only = true;
    }
    if (df_path_in_use(path)) {
        pf.close(fd);
        err_set(ERR_FILE_ALREADY_OPEN);
        return ERR_FILE_ALREADY_OPEN;
    }
    // A writer holds the file alone: a second program is refused, whether
    // it would write or only read (stricter than "others may read", so a
    // reader never sees a record half written). Read-only opens share.
    if (int le = pf.lock(fd, !read_only); le) {
        pf.close(fd);
        err_set_os(ERR_ACCESS_DENIED, OS_SHARING_VIOLATION);
        return ERR_ACCESS_DENIED;
    }
    OpenFileEntry entry;
    entry.handle = fd;
    entry.path = path;
    entry.kind = OPEN_FILE;
    entry.read_only = read_only;
    rt_open_add(entry);
    s->fd = fd;
    s->path = path;
    s->read_only = read_only;
    jn_state_opened(s);
    (void)f;
    return 0;
}

void df_close_all(DataFile& f) {
    if (!f.st) return;
    std::unique_ptr<DfState> s(f.st);
    f.st = nullptr;
    jn_state_closed(s.get());
    for (auto& k : s->keys) kf_close(k);
    df_unmap_all(*s);
    if (s->fd >= 0) {
        rt_open_remove(s->fd);
        plat_files().close(s->fd);
    }
}

void df_reload_state(DfState& s) {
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
