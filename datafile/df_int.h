// Engine internals shared by the layers of the data-file engine:
//   byte codec (df_codec.cpp) -> record file (df_recfile.cpp) ->
//   key file: node codec and cache (kf_node.cpp), tree operations
//   (kf_tree.cpp), cursor (kf_cursor.cpp) -> rebuild (df_build.cpp);
// the file operations (df_ops.cpp) sit on top and are the only place that
// sets the last-error state.
//
// Data file header (85 bytes at offset 0), little-endian:
//   OFF SIZE DESCRIPTION
//    0   2   signature 0x3343
//    2   2   attributes
//    4   1   number of keys
//    5   4   number of record slots (live and deleted)
//    9   4   number of deleted records
//   13   2   number of fields
//   15   2   number of pictures
//   17   2   number of arrays
//   19   2   record length (data + 5)
//   21   4   offset of record slot 1
//   25   4   last live record
//   29   4   first live record
//   33   4   head of the deleted chain
//   37  12   record name, blank-padded
//   49  12   memo name, blank-padded
//   61   3   file prefix
//   64   3   record prefix
//   67   2   memo length
//   69   2   memo width
//   71   4   transaction marker (non-zero: another program is mid-change)
//   75   4   time of last change (hundredths since midnight + 1)
//   79   4   date of last change (day number)
//   83   2   header checksum
// Record slot: status byte, 4-byte link (next deleted record), data.
//
// Key file: 512-byte blocks; block 0 the header (35 bytes used):
//    0 root, 4 entries, 8 nodes, 12 last leaf, 16 last record number,
//   20 first record number, 24 zero, 28 attributes, 29 entries per node,
//   30 components, 31 entry size (2), 33 depth (2).
// Node n at n * 512: 0 count, 1 next, 5 previous, 9 parent, 13 entries of
// (4-byte record or child number, key value).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "datafile.h"
#include "keyfile.h"

// ---- Byte codec --------------------------------------------------------------

inline uint16_t le16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
inline uint32_t le32(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
inline void put16(uint8_t* p, uint16_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

struct DfHeader {
    uint16_t signature = DF_SIGNATURE;
    uint16_t attributes = 0;
    uint8_t n_keys = 0;
    uint32_t n_slots = 0;
    uint32_t n_deleted = 0;
    uint16_t n_fields = 0;
    uint16_t n_pictures = 0;
    uint16_t n_arrays = 0;
    uint16_t rec_length = 0;
    uint32_t first_offset = 0;
    uint32_t last_live = 0;
    uint32_t first_live = 0;
    uint32_t chain_head = 0;
    char record_name[12];
    char memo_name[12];
    char file_prefix[3];
    char record_prefix[3];
    uint16_t memo_length = 0;
    uint16_t memo_width = 0;
    uint32_t transaction = 0;
    uint32_t time = 0;
    uint32_t date = 0;
    uint16_t checksum = 0;
};

void df_header_pack(const DfHeader& h, uint8_t out[DF_HEADER_SIZE]);
void df_header_unpack(const uint8_t in[DF_HEADER_SIZE], DfHeader* h);
// The header image of a new file of this declaration (counts zero).
DfHeader df_header_for(const FileDecl& decl);
// Field descriptors then key descriptors, as CREATE writes them.
std::vector<uint8_t> df_descriptor_area(const FileDecl& decl);
// Offsets of each key descriptor's end inside the area (CREATE creates the
// key file right after its descriptor).
std::vector<size_t> df_key_descriptor_ends(const FileDecl& decl);

void kf_header_pack(const KeyFileHeader& h, uint8_t out[KF_HEADER_USED]);
void kf_header_unpack(const uint8_t in[KF_HEADER_USED], KeyFileHeader* h);

int kf_key_length(const FileDecl& decl, const KeyDecl& key);
// Key value from record data; out receives kf_key_length bytes.
void kf_build_value(const FileDecl& decl, const KeyDecl& key, const uint8_t* rec, uint8_t* out);
bool kf_value_is_blank(const FileDecl& decl, const KeyDecl& key, const uint8_t* value);
// What kf_value_is_blank says of the value built from record data, decided
// from the record's key fields without building the value: the parts of
// the record whose bytes must all be their blank.
struct KfBlankPart {
    uint16_t offset, length;
    uint8_t blank;
};
std::vector<KfBlankPart> kf_blank_parts(const FileDecl& decl, const KeyDecl& key);
inline bool kf_record_is_blank(const std::vector<KfBlankPart>& parts, const uint8_t* rec) {
    for (const KfBlankPart& p : parts)
        for (int i = 0; i < p.length; i++)
            if (rec[p.offset + i] != p.blank) return false;
    return true;
}

// ---- Stops -------------------------------------------------------------------

// The code that an operating-system error number stands for: itself up to
// 18, "unknown" beyond.
[[nodiscard]] int df_os_code(int dos);
// An operating-system failure on an open file: path " :" number.
[[noreturn]] void df_os_stop(const std::string& path, int dos);
[[noreturn]] void df_stop(const std::string& text, int code);

// ---- Key file state ------------------------------------------------------------

struct KfNode {
    uint8_t b[KF_NODE_SIZE];
};

inline int node_count(const KfNode& n) { return n.b[0]; }
inline uint32_t node_next(const KfNode& n) { return le32(n.b + 1); }
inline uint32_t node_prev(const KfNode& n) { return le32(n.b + 5); }
inline uint32_t node_parent(const KfNode& n) { return le32(n.b + 9); }
inline void node_set_count(KfNode& n, int c) { n.b[0] = (uint8_t)c; }
inline void node_set_next(KfNode& n, uint32_t v) { put32(n.b + 1, v); }
inline void node_set_prev(KfNode& n, uint32_t v) { put32(n.b + 5, v); }
inline void node_set_parent(KfNode& n, uint32_t v) { put32(n.b + 9, v); }

// Where a search ends: an entry of a leaf, or past the end.
struct KfPos {
    uint32_t leaf = 0;
    int idx = 0;
    bool past_end = true;
};

struct KfState {
    int fd = -1;
    std::string path;
    const KeyDecl* decl = nullptr;
    KeyFileHeader hdr;
    int key_len = 0;
    int esize = 0;
    int per_node = 0;
    bool open = false;
    // Nodes read or written so far; every write also goes to disk at once.
    std::vector<std::unique_ptr<KfNode>> cache;
    size_t cached = 0;
    // Bumped by every change of the tree, so a cursor knows when its
    // remembered (leaf, index) may have moved.
    uint64_t gen = 0;
    // The key value of the current record as it was read or written.
    std::vector<uint8_t> saved;
    bool saved_blank = true;
};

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
    int32_t pos_recno = 0;            // record order, and the entry's record in key order
    std::vector<uint8_t> pos_value;   // key order: the entry's value
    KfPos pos_hint;                   // key order: where that entry was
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
    std::vector<uint64_t> maps_given_up;  // offsets of the last windows given up
    bool map_sweeps = false;              // a window given up was needed again
    uint64_t map_clock = 0;
    bool map_failed = false;  // the system gave no view: read as before

    // The current record's data as read, from which the saved key values
    // are built when a PUT or DELETE first needs them.
    std::vector<uint8_t> cur_data;
    bool saved_pending = false;

    std::vector<uint8_t> slot;   // scratch: one slot image
    std::vector<uint8_t> value;  // scratch: one key value
};

// ---- Record file layer ------------------------------------------------------------

size_t df_slot_size(const DfState& s);
uint64_t df_slot_offset(const DfState& s, uint32_t recno);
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
// Asks the processor to fetch slot n when a view holds it: a walk in key
// order names the next record before it is read.
void df_prefetch_slot(const DfState& s, uint32_t recno);
void df_write_slot(DfState& s, uint32_t recno, const uint8_t* slot);
void df_write_status(DfState& s, uint32_t recno, uint8_t status);
void df_write_prefix(DfState& s, uint32_t recno, uint8_t status, uint32_t link);
// New change stamp, then the header written at offset 0.
void df_write_header(DfState& s);
void df_touch_stamp(DfHeader& h);
// Opens the data file itself (no keys); fills *out. Returns a code.
[[nodiscard]] int df_open_data(const DataFile& f, const std::string& path, DfState* out);
void df_close_all(DataFile& f);
// Whether the file at path is in the table of open files, under this
// spelling or another one of the same file. A file about to be created or
// overwritten must not be, or its owner would lose what it holds.
bool df_path_in_use(const std::string& path);
// Whether two paths name one existing file.
bool df_same_file(const std::string& a, const std::string& b);
bool df_path_has_extension(const std::string& path, const char* ext);
std::string df_replace_extension(const std::string& path, const std::string& ext);

// ---- Key file layer -----------------------------------------------------------------

[[nodiscard]] int kf_open(KfState& k, const FileDecl& decl, const KeyDecl& key, const std::string& path, bool read_only);
void kf_close(KfState& k);
void kf_init_state(KfState& k, const FileDecl& decl, const KeyDecl& key);
// Creates (truncates) an empty key file: header and an empty root leaf.
[[nodiscard]] int kf_create_empty(const std::string& path, const FileDecl& decl, const KeyDecl& key);
KeyFileHeader kf_empty_header(const FileDecl& decl, const KeyDecl& key);

// Copies node n into *out; stops with 38 for a number out of range, a node
// that cannot be read in full or a count above the bound.
void kf_read_node(KfState& k, uint32_t node_no, KfNode* out);
// Node n where the cache holds it, for reading without a copy. Valid until
// the next kf_node, kf_read_node or kf_write_node of the key.
const KfNode& kf_node(KfState& k, uint32_t node_no);
void kf_write_node(KfState& k, uint32_t node_no, const KfNode& n);
void kf_write_header(KfState& k);
uint32_t kf_alloc_node(KfState& k);

inline uint8_t* node_entry(KfNode& n, const KfState& k, int i) { return n.b + KF_NODE_HEADER + i * k.esize; }
inline const uint8_t* node_entry(const KfNode& n, const KfState& k, int i) {
    return n.b + KF_NODE_HEADER + i * k.esize;
}

// (value, recno) against an entry: <0, 0, >0.
int kf_cmp_entry(const KfState& k, const uint8_t* value, uint32_t recno, const uint8_t* entry);
int kf_cmp_value(const KfState& k, const uint8_t* value, const uint8_t* entry);

// Tree operations.
// First entry with value ≥ v (and, with use_recno, not (= v and recno < r)).
KfPos kf_find(KfState& k, const uint8_t* v, uint32_t r, bool use_recno);
bool kf_contains(KfState& k, const uint8_t* v);
void kf_insert(KfState& k, uint32_t r, const uint8_t* v);
void kf_remove(KfState& k, uint32_t r, const uint8_t* v);
// Cursor steps; false past the end / before the beginning.
bool kf_first(KfState& k, KfPos* p);
bool kf_last(KfState& k, KfPos* p);
bool kf_step_next(KfState& k, KfPos* p);
bool kf_step_prev(KfState& k, KfPos* p);
uint32_t kf_pos_recno(KfState& k, const KfPos& p);
// The entry at p: its record number, then its value. It points into the
// key's node cache: valid until the next kf_node, kf_read_node or
// kf_write_node of the key.
struct KfEntry {
    const uint8_t* at;
    uint32_t recno() const { return le32(at); }
    const uint8_t* value() const { return at + 4; }
};
KfEntry kf_pos_entry(KfState& k, const KfPos& p);
// n-th entry (1-based); false when n is out of range.
bool kf_nth(KfState& k, uint32_t n, KfPos* p);
// 1-based position of record r in key order, 0 if absent.
uint32_t kf_position_of(KfState& k, uint32_t r);

// ---- Journal (df_journal.cpp) ---------------------------------------------------------
//
// Every write to a data or key file goes through jn_write and reaches the
// file at the end of its operation (jn_end_unit), after its original bytes
// are in the journal. Reads inside an operation see the queued writes.

void jn_write(int fd, const std::string& path, const void* p, size_t n, uint64_t off);
void jn_truncate(int fd, const std::string& path, uint64_t size);
void jn_overlay(int fd, void* buf, size_t n, uint64_t off);
// Whether queued writes cover every byte of the region (one read past the
// end of the file may be of bytes not yet written).
bool jn_covers(int fd, uint64_t off, size_t n);
// At the start of a changing operation: true (with the error set) when its
// group already failed and was undone, so nothing more of it is written.
bool jn_refused();
// Journal, then the files; outside a group also the commit. A failure
// undoes the group, shows the stop dialog and returns the system code with
// the last error set to the message.
[[nodiscard]] int jn_end_unit();
// Rolls back a journal left by a program that ended inside a group. 0, or
// 65 when it cannot be done.
[[nodiscard]] int jn_recover();
void jn_state_opened(DfState* s);
void jn_state_closed(DfState* s);
// A failed write in words: "DISK FULL", "DISK IS READ-ONLY", or the
// system's own text of the error.
std::string df_write_failure_words(int dos);
// Headers read again and every copy dropped, after the files were put
// back under the engine's feet.
void df_reload_state(DfState& s);

// ---- Rebuild -------------------------------------------------------------------------

void df_build_key(DataFile& f, int key_index);

// ---- Shared helpers of the operations ------------------------------------------------

DfState& df_state(const DataFile& f);
void df_save_key_values(DataFile& f, const uint8_t* data);
// OPEN's work; with_keys false is the rebuild's open of the records only.
// Returns the code (67: open read-only).
[[nodiscard]] int df_open_file(DataFile& f, bool with_keys);
