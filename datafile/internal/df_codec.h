// The byte codec of the data-file engine: headers, descriptors, record
// buffers (datafile.h) and key values.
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
#include <vector>

#include "datafile.h"
#include "df_base.h"
#include "keyfile.h"

// ---- Byte codec --------------------------------------------------------------

constexpr int KF_NODE_SIZE = 512;
constexpr int KF_NODE_HEADER = 13;  // count, next, previous, parent
constexpr int KF_HEADER_USED = 35;  // bytes of block 0 that carry fields

// What the key file header says, decoded.
struct KeyFileHeader {
    uint32_t root = 1;
    uint32_t n_entries = 0;
    uint32_t n_nodes = 1;
    uint32_t last_leaf = 1;
    uint32_t last_recno = 0;
    uint32_t first_recno = 0;
    uint8_t attributes = 0;
    uint8_t per_node = 0;  // 499 / entry size
    uint8_t n_components = 0;
    uint16_t entry_size = 0;  // key length + 4
    uint16_t depth = 1;
};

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
// A LONG's and a DECIMAL's bytes in a key value: sorted as bytes they sort
// as numbers (the sign bit turned over; a negative decimal's bytes
// complemented).
inline void kf_long_key_bytes(const uint8_t* src, uint8_t* out) {
    const uint32_t v =
        ((uint32_t)src[0] | (uint32_t)src[1] << 8 | (uint32_t)src[2] << 16 | (uint32_t)src[3] << 24) ^ 0x80000000u;
    out[0] = (uint8_t)(v >> 24);
    out[1] = (uint8_t)(v >> 16);
    out[2] = (uint8_t)(v >> 8);
    out[3] = (uint8_t)v;
}
inline void kf_decimal_key_bytes(const uint8_t* src, int length, uint8_t* out) {
    if (src[0] & 0x80) {
        for (int i = 0; i < length; i++) out[i] = (uint8_t)~src[i];
        return;
    }
    for (int i = 0; i < length; i++) out[i] = src[i];
    out[0] |= 0x80;
}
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
