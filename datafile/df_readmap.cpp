// Views of the data file for reading records in order: windows of
// DF_MAP_WINDOW bytes, a few for a walk that passes once, more for one that
// sweeps the file again and again, never the whole of a large file.
#include "df_recfile.h"

#include "df_journal.h"

#include <algorithm>

#include "files.h"

namespace {

size_t g_window = DF_MAP_WINDOW;
int g_window_shift = __builtin_ctzll(DF_MAP_WINDOW);
size_t g_windows = DF_MAP_WINDOWS;

uint64_t records_end(const DfState& s) {
    return (uint64_t)s.hdr.first_offset + (uint64_t)s.hdr.n_slots * s.hdr.rec_length;
}

constexpr size_t GIVEN_UP_KEPT = 64;

void reindex(DfState& s) {
    s.hot_window = 0;
    std::fill(s.map_of.begin(), s.map_of.end(), 0);
    for (size_t i = 0; i < s.maps.size(); i++) {
        const size_t n = (size_t)(s.maps[i].off >> g_window_shift);
        if (n >= s.map_of.size()) s.map_of.resize(n + 1, 0);
        s.map_of[n] = (uint16_t)(i + 1);
    }
}

// The window holding the slot at off, found by its number; nullptr when
// none does (or the index is of another window size), and the caller looks
// through the windows.
DfMapWindow* indexed_window(DfState& s, uint64_t off, size_t size) {
    const uint64_t end = records_end(s);
    if (s.hot_window && s.hot_records_end == end) {
        DfMapWindow& w = s.maps[s.hot_window - 1];
        if (off >= w.off && off + size <= w.off + w.len) return &w;
    }
    // Window sizes are powers of two (a megabyte, or a page in the tests):
    // no division on the way of every record read.
    const uint64_t from = off & ~(uint64_t)(g_window - 1);
    const size_t n = (size_t)(from >> g_window_shift);
    if (n >= s.map_of.size() || s.map_of[n] == 0) return nullptr;
    DfMapWindow& w = s.maps[s.map_of[n] - 1u];
    if (w.off != from || off + size > w.off + w.len || w.off + w.len > end) return nullptr;
    s.hot_window = s.map_of[n];
    s.hot_records_end = end;
    return &w;
}

void drop(DfState& s, size_t i) {
    plat_files().unmap(s.maps[i].at, s.maps[i].len);
    s.maps.erase(s.maps.begin() + (long)i);
    reindex(s);
}

void give_up(DfState& s, size_t i) {
    if (s.maps_given_up.size() >= GIVEN_UP_KEPT) s.maps_given_up.erase(s.maps_given_up.begin());
    s.maps_given_up.push_back(s.maps[i].off);
    drop(s, i);
}

}  // namespace

void df_set_view_limits(size_t window_bytes, size_t windows) {
    g_window = window_bytes ? window_bytes : DF_MAP_WINDOW;
    // Rounded down to a power of two: a window is a whole number of pages.
    g_window = (size_t)1 << (63 - __builtin_clzll(g_window));
    g_window_shift = __builtin_ctzll(g_window);
    g_windows = windows ? windows : DF_MAP_WINDOWS;
}

bool df_view_worth_it(DfState& s, uint32_t recno) {
    if (s.map_failed || recno < 1 || recno > s.hdr.n_slots) return false;
    const uint64_t off = df_slot_offset(s, recno);
    const uint64_t window = off >> g_window_shift;
    const bool near = window == s.last_read_window;
    s.last_read_window = window;
    return near || indexed_window(s, off, df_slot_size(s)) != nullptr;
}

void df_unmap_all(DfState& s) {
    while (!s.maps.empty()) drop(s, s.maps.size() - 1);
}

void df_prefetch_slot(DfState& s, uint32_t recno) {
    if (recno < 1 || recno > s.hdr.n_slots) return;
    const uint64_t off = df_slot_offset(s, recno);
    const size_t size = df_slot_size(s);
    if (const DfMapWindow* w = indexed_window(s, off, size)) {
        // Every cache line of the slot: a slot of 75 bytes may touch three.
        const uint8_t* at = w->at + (off - w->off);
        const uint8_t* line = at - ((uintptr_t)at & 63);
        for (; line < at + size; line += 64) __builtin_prefetch(line);
    }
}

const uint8_t* df_mapped_slot(DfState& s, uint32_t recno) {
    if (s.map_failed || recno < 1 || recno > s.hdr.n_slots) return nullptr;
    const uint64_t off = df_slot_offset(s, recno);
    const size_t size = df_slot_size(s);
    const uint64_t end = records_end(s);
    if (DfMapWindow* w = indexed_window(s, off, size)) {
        w->used = ++s.map_clock;
        return w->at + (off - w->off);
    }
    for (size_t i = 0; i < s.maps.size(); i++) {
        DfMapWindow& w = s.maps[i];
        // A view reaching past the records (the file was cut back) is
        // given up before it is read.
        if (w.off + w.len > end) {
            drop(s, i--);
            continue;
        }
        if (off >= w.off && off + size <= w.off + w.len) {
            w.used = ++s.map_clock;
            return w.at + (off - w.off);
        }
    }
    // A window starts on a multiple of its size and runs one slot further,
    // so every slot that starts in it ends in it.
    const uint64_t from = off - off % g_window;
    const size_t len = (size_t)std::min<uint64_t>(g_window + size + plat_map_granule(), end - from);
    if (from % plat_map_granule() != 0) {
        s.map_failed = true;
        return nullptr;
    }
    for (size_t i = 0; i < s.maps.size(); i++)
        if (s.maps[i].off == from) drop(s, i--);  // shorter, from before the file grew
    if (!s.map_sweeps)
        for (uint64_t o : s.maps_given_up)
            if (o == from) s.map_sweeps = true;
    // A walk once over the file gives up its oldest window. A walk in key
    // order over records spread through the file sweeps it front to back
    // once per key value: giving up the oldest window would lose every
    // window before it is needed again, so it gives up the one used last
    // and keeps all but one for the next sweep.
    if (s.maps.size() >= (s.map_sweeps ? g_windows : std::min(g_windows, DF_MAP_WINDOWS_ONCE))) {
        size_t pick = 0;
        for (size_t i = 1; i < s.maps.size(); i++)
            if (s.map_sweeps ? s.maps[i].used > s.maps[pick].used : s.maps[i].used < s.maps[pick].used) pick = i;
        give_up(s, pick);
    }
    DfMapWindow w;
    if (plat_files().map(s.fd, from, len, &w.at) != 0) {
        s.map_failed = true;
        return nullptr;
    }
    w.off = from;
    w.len = len;
    w.used = ++s.map_clock;
    s.maps.push_back(w);
    reindex(s);
    return w.at + (off - from);
}

const uint8_t* df_mapped_slots(DfState& s, uint32_t recno, uint32_t* n) {
    *n = 0;
    const uint8_t* p = df_mapped_slot(s, recno);
    if (!p) return nullptr;
    for (const DfMapWindow& w : s.maps)
        if (w.used == s.map_clock) {
            const uint64_t left = (w.off + w.len - df_slot_offset(s, recno)) / df_slot_size(s);
            *n = (uint32_t)std::min<uint64_t>(left, (uint64_t)s.hdr.n_slots - recno + 1);
            break;
        }
    return p;
}
