// The record file layer: slots and header of the data file
// (df_recfile.cpp) and the views of it (df_readmap.cpp). A data file's
// state holds its keys' states, which the key file layer keeps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "df_codec.h"
#include "df_keyfile.h"

// ---- Data file state -------------------------------------------------------------

enum SeqKind { SEQ_NONE, SEQ_RECORD, SEQ_KEY };
// Key-order position: a gap between entries. BEFORE: NEXT reads the first
// entry ≥ (value, recno), PREVIOUS the last below it. AT: the position is
// that entry itself (it was read or skipped to).
enum PosKind { POS_EMPTY, POS_START, POS_BEFORE, POS_AT, POS_END };

// A read-only view of part of the data file, through which the records are
// read in key and record order: no system call per record, and every write
// still goes to the file (the view shows it).
struct DfMapWindow {
    const uint8_t* at = nullptr;
    uint64_t off = 0;
    size_t len = 0;
    uint64_t used = 0;
};
constexpr size_t DF_MAP_WINDOW = 1u << 20;
// A walk that passes over the file once (record order, or a key that
// follows it) keeps a few windows; one that comes back to windows it gave
// up (a key whose records lie all over the file, walked value by value)
// keeps up to DF_MAP_WINDOWS.
constexpr size_t DF_MAP_WINDOWS_ONCE = 4;
constexpr size_t DF_MAP_WINDOWS = 16;
// Window size (a multiple of plat_map_granule()) and count; tests make them
// small to walk many windows over a small file. 0, 0 restores the above.
void df_set_view_limits(size_t window_bytes, size_t windows);

struct DfState {
    int fd = -1;
    std::string path;
    PlatStat stamp;  // as KfState's
    bool read_only = false;
    bool keys_open = false;
    DfHeader hdr;
    std::vector<KfState> keys;

    int32_t cur_recno = 0;
    bool cur_valid = false;
    uint8_t cur_status = 0;
    uint32_t cur_link = 0;
    bool held_by_us = false;

    SeqKind seq = SEQ_NONE;
    int seq_key = 0;  // 0-based key index in key order
    PosKind pos = POS_EMPTY;
    int32_t pos_recno = 0;           // record order, and the entry's record in key order
    std::vector<uint8_t> pos_value;  // key order: the entry's value
    KfPos pos_hint;                  // key order: where that entry was
    uint64_t pos_gen = 0;
    bool eof = false;
    bool bof = false;

    bool hold_req = false;
    int32_t hold_secs = -1;

    // Read-ahead buffer (record order) and record cache: slot images.
    std::vector<uint8_t> ra;
    int32_t ra_first = 0;
    int32_t ra_count = 0;
    int32_t ra_size = 0;
    std::vector<uint8_t> cache;
    int32_t cache_count = 0;

    std::vector<DfMapWindow> maps;
    // Window number (offset / window size) to its place in maps plus one, 0
    // for none: a walk in key order finds its window without a search.
    std::vector<uint16_t> map_of;
    uint64_t last_read_window = UINT64_MAX;  // of the last read by number
    std::vector<uint64_t> maps_given_up;     // offsets of the last windows given up
    bool map_sweeps = false;                 // a window given up was needed again
    uint64_t map_clock = 0;
    bool map_failed = false;  // the system gave no view: read as before
    // The window of the last slot found, for the next, which is mostly in
    // it too: its place in maps plus one (0 for none), and the end of the
    // records when it was found.
    size_t hot_window = 0;
    uint64_t hot_records_end = 0;

    // The current record's data as read, from which the saved key values
    // are built when a PUT or DELETE first needs them.
    std::vector<uint8_t> cur_data;
    bool saved_pending = false;

    // The walk's hint (df_walk_only): records whose STRING field at
    // walk_offset is not walk_value (padded to the field with blanks, as
    // str_eq compares) may be passed over; walk_never when no field can be.
    bool walk_only = false;
    bool walk_never = false;
    uint16_t walk_offset = 0;
    uint16_t walk_length = 0;
    std::string walk_value;
    // Notes of which records may be a hint's own: bit r-1 set for record r
    // whose field is the value (or that is deleted). Taken by a walk that
    // hops through the file; good for every walk with the same hint while
    // `writes` has not moved since.
    bool walk_noted = false;        // this walk has taken or found its notes
    uint32_t walk_last = 0;         // the record it looked at last, and how
    uint32_t walk_jumps = 0;        // often it jumped far from the one before,
    uint32_t walk_steps = 0;        // in how many steps
    bool walk_notes_apply = false;  // the notes are of this walk's hint
    bool notes_ok = false;
    uint16_t notes_offset = 0;
    std::string notes_value;
    uint64_t notes_writes = 0;
    uint32_t notes_n = 0;
    std::vector<uint64_t> walk_bits;
    // Writes to the data file through this state.
    uint64_t writes = 0;

    std::vector<uint8_t> slot;   // scratch: one slot image
    std::vector<uint8_t> value;  // scratch: one key value
};

// ---- Record file layer ------------------------------------------------------------

// In line: every record read asks for them.
inline size_t df_slot_size(const DfState& s) { return s.hdr.rec_length; }
inline uint64_t df_slot_offset(const DfState& s, uint32_t recno) {
    return (uint64_t)s.hdr.first_offset + (uint64_t)(recno - 1) * s.hdr.rec_length;
}
// Reads slot n (prefix and data) into out; stops with 36 when it cannot be
// read in full.
void df_read_slot(DfState& s, uint32_t recno, uint8_t* out);
uint8_t df_read_status(DfState& s, uint32_t recno);
// Slot n through a view of the file; nullptr when there is none (the slot
// lies beyond the records, or the system refused the view), and the caller
// reads the slot instead. Valid until the next call.
const uint8_t* df_mapped_slot(DfState& s, uint32_t recno);
// As df_mapped_slot, with *n the slots from recno on that follow it in the
// same view (at least 1 when a view is given). Valid until the next call.
const uint8_t* df_mapped_slots(DfState& s, uint32_t recno, uint32_t* n);
void df_unmap_all(DfState& s);
// Whether a read of slot n by number is worth a view: a view holds it
// already, or the read before it by number fell in the same window (reads
// in an order close to the file's). Reads far apart go by system call, so
// that they do not map a window each.
bool df_view_worth_it(DfState& s, uint32_t recno);
// Asks the processor to fetch slot n when a view holds it: a walk in key
// order names the next record before it is read.
void df_prefetch_slot(DfState& s, uint32_t recno);
void df_write_slot(DfState& s, uint32_t recno, const uint8_t* slot);
void df_write_status(DfState& s, uint32_t recno, uint8_t status);
void df_write_prefix(DfState& s, uint32_t recno, uint8_t status, uint32_t link);
// New change stamp, then the header written at offset 0.
void df_write_header(DfState& s);
void df_touch_stamp(DfHeader& h);
// Opens the data file itself (no keys); fills *out. Returns a code.
[[nodiscard]] int df_open_data(const DataFile& f, const std::string& path, DfState* out);
