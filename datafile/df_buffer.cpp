// Buffering: the read-ahead buffer and the record cache, their copies of
// the slots kept in step with every write, and BUFFER, CACHE, FLUSH.
#include "df_int.h"
#include "df_ops_int.h"

#include <algorithm>

#include "errors.h"
#include "fatal.h"
#include "files.h"

using namespace dfo;

namespace dfo {

// ---- Buffer and cache copies ----

bool cached_slot(DfState& s, uint32_t recno, uint8_t** at) {
    size_t sz = df_slot_size(s);
    // The cache holds slots 1 to cache_count without gaps, so recno - 1 is the index. Record
    // number 0 is never found.
    if (recno >= 1 && (int64_t)recno <= s.cache_count) {
        *at = s.cache.data() + (recno - 1) * sz;
        return true;
    }
    // With ra_first 11 and ra_count 5 this matches records 11 to 15. The 64-bit sum cannot
    // overflow.
    if (s.ra_count > 0 && (int64_t)recno >= s.ra_first && (int64_t)recno < (int64_t)s.ra_first + s.ra_count) {
        *at = s.ra.data() + (size_t)((int64_t)recno - s.ra_first) * sz;
        return true;
    }
    return false;
}

// Reads a window that starts at recno going forward or ends there going backward: with ra_size 10,
// record 25 loads 25 to 34 or 16 to 25. The window is cut to the file's slots.
void refill_buffer(DfState& s, uint32_t recno, int dir) {
    int32_t count = s.ra_size;
    int32_t first = dir >= 0 ? (int32_t)recno : (int32_t)recno - count + 1;
    if (first < 1) first = 1;
    if (first + count - 1 > (int32_t)s.hdr.n_slots) count = (int32_t)s.hdr.n_slots - first + 1;
    // A recno past the last slot leaves nothing to read, and the old buffer stays as it was.
    if (count <= 0) return;
    size_t sz = df_slot_size(s);
    s.ra.resize((size_t)count * sz);
    size_t total = (size_t)count * sz;
    // Pieces are whole slots: 100-byte slots go 655 at a time, 65500 bytes. A slot over 65520
    // bytes is read alone.
    size_t piece_slots = std::max<size_t>(1, 65520 / sz);
    for (size_t done = 0; done < total;) {
        size_t n = std::min(total - done, piece_slots * sz);
        size_t got = 0;
        int e = plat_files().pread(s.fd, s.ra.data() + done, n, df_slot_offset(s, (uint32_t)first) + done, &got);
        if (e) df_os_stop(s.path, e);
        // A short read means the header counts more slots than the file holds.
        if (got != n) df_stop(s.path, ERR_INVALID_DATA_FILE);
        done += n;
    }
    s.ra_first = first;
    s.ra_count = count;
}

// Slot n into s.slot: from the cache or buffer when they hold it; dir != 0
// (reading in record order) refills a read-ahead buffer. Reading in record
// or key order (in_order) goes through a view of the file rather than a
// system call per record.
void fetch_slot(DfState& s, uint32_t recno, int dir, bool in_order) {
    uint8_t* at = nullptr;
    if (!cached_slot(s, recno, &at) && dir != 0 && s.ra_size > 0) refill_buffer(s, recno, dir);
    if (cached_slot(s, recno, &at)) {
        std::memcpy(s.slot.data(), at, df_slot_size(s));
        return;
    }
    if (in_order || dir != 0 || df_view_worth_it(s, recno)) {
        if (const uint8_t* m = df_mapped_slot(s, recno)) {
            std::memcpy(s.slot.data(), m, df_slot_size(s));
            // The overlay goes onto the copy in s.slot, since the view itself is read-only here.
            jn_overlay(s.fd, s.slot.data(), df_slot_size(s), df_slot_offset(s, recno));
            return;
        }
    }
    df_read_slot(s, recno, s.slot.data());
}

// Takes the same route as fetch_slot for the status byte alone, leaving s.slot untouched.
uint8_t fetch_status(DfState& s, uint32_t recno, int dir) {
    uint8_t* at = nullptr;
    if (!cached_slot(s, recno, &at) && dir != 0 && s.ra_size > 0) refill_buffer(s, recno, dir);
    if (cached_slot(s, recno, &at)) return at[0];
    if (dir != 0) {
        if (const uint8_t* m = df_mapped_slot(s, recno)) {
            uint8_t st = m[0];
            jn_overlay(s.fd, &st, 1, df_slot_offset(s, recno));
            return st;
        }
    }
    return df_read_status(s, recno);
}

// Needed with every slot write: fetch_slot looks in these copies before the file and would
// otherwise return the old bytes.
void update_copies(DfState& s, uint32_t recno, const uint8_t* slot) {
    uint8_t* at = nullptr;
    if (cached_slot(s, recno, &at)) std::memcpy(at, slot, df_slot_size(s));
}

// Changes only the status byte and the link after it; the record's data in the copy stays.
void update_copy_prefix(DfState& s, uint32_t recno, uint8_t status, uint32_t link) {
    uint8_t* at = nullptr;
    if (!cached_slot(s, recno, &at)) return;
    at[0] = status;
    put32(at + 1, link);
}

}  // namespace dfo

// ---- Buffer and cache ----

namespace {
// x is a share of the memory budget up to 1, a record count up to 1000, and bytes above that. With
// 200-byte records and a budget of 1000000, 0.5 gives 2500 records, 500 gives 500 and 50000 gives
// 250, if the file has that many slots.
int32_t sized_count(const DfState& s, double x) {
    const auto whole_records = df_memory_budget() / s.hdr.rec_length;
    double m = (double)whole_records;
    double w;
    if (x <= 0)
        w = 0;
    else if (x <= 1)
        w = x * m;
    else if (x <= 1000)
        w = x;
    else
        w = x / s.hdr.rec_length;
    double c = std::min({m, w, (double)s.hdr.n_slots});
    return c < 1 ? 0 : (int32_t)c;
}
}  // namespace

// Only sets the size; the first read with a direction fills the buffer.
void BUFFER(DataFile& f, double x) {
    err_clear();
    DfState& s = open_on_demand(f, "ERROR IN BUFFER");
    s.ra.clear();
    s.ra_count = 0;
    s.ra_size = live_count(s) ? sized_count(s, x) : 0;
}

// Unlike BUFFER, reads its records at once, from slot 1 on.
void CACHE(DataFile& f, double x) {
    err_clear();
    DfState& s = open_on_demand(f, "ERROR IN CACHE");
    s.cache.clear();
    s.cache_count = 0;
    int32_t n = live_count(s) ? sized_count(s, x) : 0;
    if (n == 0) return;
    // Filled through the read-ahead path: pieces of at most 65520 bytes.
    int32_t keep_size = s.ra_size;
    std::vector<uint8_t> keep_ra;
    keep_ra.swap(s.ra);
    int32_t keep_first = s.ra_first, keep_count = s.ra_count;
    // refill_buffer works on the read-ahead fields, so they are lent to the cache here and put
    // back afterwards.
    s.ra_size = n;
    s.ra_count = 0;
    refill_buffer(s, 1, 1);
    s.cache.swap(s.ra);
    s.cache_count = s.ra_count;
    s.ra.swap(keep_ra);
    s.ra_size = keep_size;
    s.ra_first = keep_first;
    s.ra_count = keep_count;
}

void FLUSH(DataFile& f) {
    err_clear();
    if (!f.st) return;
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<uint8_t>().swap(f.st->ra);
    std::vector<uint8_t>().swap(f.st->cache);
    // A zero ra_size also turns read-ahead off until BUFFER sets it again.
    f.st->ra_size = f.st->ra_count = f.st->cache_count = 0;
}
