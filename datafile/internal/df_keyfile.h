// The key file layer: node cache (kf_node.cpp) and B+ tree (kf_tree.cpp).
// Its writes go through the journal (df_journal.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "df_codec.h"
#include "files.h"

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
    // The file as this run last left it: at its opening and after each
    // write of its own (df_stamp). Only a file still standing so at the end
    // is vouched for by the clean-close record.
    PlatStat stamp;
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

// ---- Key file layer -----------------------------------------------------------------

// The key file's path for the data file's path: the extension replaced by
// ".K" (".I" for an index) and two base-36 digits of the key number.
std::string kf_file_name(const std::string& data_path, int key_no, bool index);

[[nodiscard]] int kf_open(KfState& k, const FileDecl& decl, const KeyDecl& key, const std::string& path,
                          bool read_only);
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
// The node when the cache holds it, else nullptr; reads nothing.
const KfNode* kf_cached_node(const KfState& k, uint32_t node_no);
void kf_write_node(KfState& k, uint32_t node_no, const KfNode& n);
void kf_write_header(KfState& k);
uint32_t kf_alloc_node(KfState& k);

inline uint8_t* node_entry(KfNode& n, const KfState& k, int i) { return n.b + KF_NODE_HEADER + (ptrdiff_t)i * k.esize; }
inline const uint8_t* node_entry(const KfNode& n, const KfState& k, int i) {
    return n.b + KF_NODE_HEADER + (ptrdiff_t)i * k.esize;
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
