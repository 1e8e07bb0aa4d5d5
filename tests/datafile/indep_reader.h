// A second reader of the data and key file formats, written apart from the
// engine and sharing none of its code, so that a fault in the engine's
// layout or tree code cannot hide behind the same fault in its own checker.
//
// It knows the seven files of the program from their declarations alone,
// decodes raw bytes (header, descriptor area, slots, key file header and
// nodes), checks what the format requires of them, and computes the exact
// bytes a key rebuild must produce. Everything reports problems as lines of
// text naming the file, the offset or node, and what was expected.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using IrBytes = std::vector<uint8_t>;
using IrProblems = std::vector<std::string>;

// ---- Declarations of the seven files ----------------------------------------

constexpr uint8_t IR_LONG = 1, IR_STRING = 3, IR_BYTE = 5, IR_GROUP = 7, IR_DECIMAL = 8;

struct IrField {
    uint8_t type;
    const char* name;
    uint16_t offset;
    uint16_t length;
    uint8_t int_digits;  // DECIMAL only
    uint8_t places;      // DECIMAL only
};

struct IrKey {
    const char* name;
    uint8_t attributes;
    std::vector<int> components;  // 1-based field numbers
};

struct IrFile {
    const char* name;  // "REGISTER.DAT"
    const char* prefix;
    uint16_t data_length;
    uint32_t first_record;  // the offset the declaration fixes
    std::vector<IrField> fields;
    std::vector<IrKey> keys;
};

// In start-up order: REGISTER, PAYEE, ACCOUNTS, BEG_BAL, CATEGORY, BANKS,
// CONTROL.
const std::vector<IrFile>& ir_files();
const IrFile& ir_file(const std::string& name);
const IrField& ir_field(const IrFile& f, const std::string& field_name);
int ir_key_length(const IrFile& f, const IrKey& k);
int ir_entry_size(const IrFile& f, const IrKey& k);
int ir_per_node(const IrFile& f, const IrKey& k);
// "REGISTER.DAT", 1 -> "REGISTER.K01" (two base-36 digits).
std::string ir_key_file_name(const std::string& data_name, int key_no);

// ---- Record images --------------------------------------------------------

IrBytes ir_blank_record(const IrFile& f);  // strings blank, numbers zero
void ir_set_long(IrBytes& rec, const IrFile& f, const char* field, int32_t v);
void ir_set_byte(IrBytes& rec, const IrFile& f, const char* field, uint8_t v);
void ir_set_string(IrBytes& rec, const IrFile& f, const char* field, const std::string& v);
// v in units of the field's last place.
void ir_set_decimal(IrBytes& rec, const IrFile& f, const char* field, int64_t units);

// ---- Data files -------------------------------------------------------------

struct IrHeader {
    uint16_t signature, attributes;
    uint8_t n_keys;
    uint32_t n_slots, n_deleted;
    uint16_t n_fields, n_pictures, n_arrays, record_length;
    uint32_t first_record, last_live, first_live, chain_head;
    std::string record_name, memo_name, file_prefix, record_prefix;
    uint16_t memo_length, memo_width;
    uint32_t transaction, time, date;
    uint16_t checksum;
};

struct IrSlot {
    uint8_t status;
    uint32_t link;
    IrBytes data;
};

struct IrDataFile {
    IrHeader h{};
    std::vector<IrSlot> slots;  // slots[0] is record 1
};

IrHeader ir_decode_header(const uint8_t* b);  // 85 bytes
// The descriptor area the declaration prescribes.
IrBytes ir_descriptor_area(const IrFile& f);
// Decodes and checks everything the format fixes: the header against the
// declaration, the descriptor area byte for byte, the size, the slots, the
// deleted chain and the first and last live record. False when the bytes
// could not be decoded at all.
bool ir_read_data_file(const IrBytes& b, const IrFile& f, IrDataFile* out, IrProblems* problems);

// ---- Key values -------------------------------------------------------------

IrBytes ir_key_value(const IrFile& f, const IrKey& k, const uint8_t* data);
bool ir_key_blank(const IrFile& f, const IrKey& k, const uint8_t* data);

struct IrEntry {
    uint32_t recno;
    IrBytes value;
};
bool ir_entry_less(const IrEntry& a, const IrEntry& b);
// The entries a key must hold: every live record with a non-blank value, in
// key order, equal values by ascending record number.
std::vector<IrEntry> ir_expected_entries(const IrFile& f, int key_no, const IrDataFile& d);

// ---- Key files --------------------------------------------------------------

struct IrKeyHeader {
    uint32_t root, n_entries, n_nodes, last_leaf, last_recno, first_recno, zero;
    uint8_t attributes, per_node, n_components;
    uint16_t entry_size, depth;
};

struct IrNode {
    uint8_t count;
    uint32_t next, prev, parent;
    std::vector<IrEntry> entries;  // recno holds the child node in an inner node
};

IrKeyHeader ir_decode_key_header(const uint8_t* b);
IrNode ir_decode_node(const uint8_t* b, int entry_size);
// Checks the key file of key key_no against the entries it must hold:
// header fields, node bounds and zero tails, parent and neighbour links on
// every level, separators equal to the highest value below them, leaves on
// one level holding exactly want in order, abandoned nodes all zero.
void ir_check_key_file(const IrBytes& kf, const IrFile& f, int key_no, const std::vector<IrEntry>& want,
                       IrProblems* problems);

// A key file image from its header and nodes (nodes[0] is node 1); the
// fields the key's declaration fixes (attributes, entries per node,
// components, entry size) are taken from the declaration.
IrBytes ir_key_file_bytes(const IrFile& f, int key_no, const IrKeyHeader& h, const std::vector<IrNode>& nodes);

// The bytes of a freshly created, empty key file.
IrBytes ir_empty_key_file(const IrFile& f, int key_no);
// The bytes a rebuild must write for these entries (already in key order):
// a packed tree, root node 1, levels top-down, leaves last.
IrBytes ir_rebuilt_key_file(const IrFile& f, int key_no, const std::vector<IrEntry>& entries);

// First difference of two byte strings, worded for a failure message
// ("" when equal).
std::string ir_first_difference(const IrBytes& want, const IrBytes& got);
