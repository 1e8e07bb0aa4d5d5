// Record file layer: names, the header, record slots, opening and closing.
#include "df_recfile.h"

#include "df_journal.h"

#include <cctype>
#include <string>

#include "dates.h"
#include "errors.h"
#include "fatal.h"
#include "files.h"
#include "openfiles.h"

void df_read_slot(DfState& s, uint32_t recno, uint8_t* out) {
    size_t got = 0;
    int e = plat_files().pread(s.fd, out, df_slot_size(s), df_slot_offset(s, recno), &got);
    if (e) df_os_stop(s.path, e);
    if (got == df_slot_size(s)) jn_seen(s.fd, out, got, df_slot_offset(s, recno));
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
void write_at(DfState& s, const void* p, size_t n, uint64_t off) {
    s.writes++;
    jn_write(s.fd, s.path, p, n, off);
}
}  // namespace

void df_write_slot(DfState& s, uint32_t recno, const uint8_t* slot) {
    write_at(s, slot, df_slot_size(s), df_slot_offset(s, recno));
}

void df_write_status(DfState& s, uint32_t recno, uint8_t status) { write_at(s, &status, 1, df_slot_offset(s, recno)); }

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
namespace {
int g_lock_wait_ms = DF_DEFAULT_LOCK_WAIT_MS;

// The lock of an open, tried again for a moment while another process
// holds it: a program killed a moment ago may still hold its locks.
bool lock_soon(const PlatFiles& pf, int fd, bool exclusive) {
    for (int waited = 0;; waited += 50) {
        if (pf.lock(fd, exclusive) == 0) return true;
        if (waited >= g_lock_wait_ms) return false;
        plat_sleep_ms(50);
    }
}
}  // namespace

void df_set_lock_wait_ms(int ms) { g_lock_wait_ms = ms; }
int df_lock_wait_ms() { return g_lock_wait_ms; }

int df_open_data(const DataFile& f, const std::string& path, DfState* s) {
    const PlatFiles& pf = plat_files();
    int fd = -1;
    bool read_only = false;
    int e = pf.open(path.c_str(), PLAT_OPEN_RDWR, &fd);
    if (e) {
        int e2 = pf.open(path.c_str(), PLAT_OPEN_READ, &fd);
        if (e2) return df_open_fail(path, e);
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
    if (!lock_soon(pf, fd, !read_only)) {
        pf.close(fd);
        err_set_os(ERR_ACCESS_DENIED, OS_SHARING_VIOLATION);
        return ERR_ACCESS_DENIED;
    }
    if (pf.fstat(fd, &s->stamp) != 0) s->stamp = PlatStat{};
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
