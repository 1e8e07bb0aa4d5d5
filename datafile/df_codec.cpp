// Byte codec: headers, descriptors and key values.
#include "df_int.h"

#include <cstring>

static_assert(DF_HEADER_SIZE == 85);
static_assert(DF_FIELD_DESC_SIZE == 27);
static_assert(DF_KEY_DESC_SIZE == 19 && DF_KEY_COMP_SIZE == 6);
static_assert(KF_NODE_HEADER == 13 && KF_HEADER_USED == 35);

namespace {
void put_padded(uint8_t* out, size_t n, const char* s) {
    size_t len = s ? std::strlen(s) : 0;
    for (size_t i = 0; i < n; i++) out[i] = i < len ? (uint8_t)s[i] : ' ';
}
}  // namespace

void df_header_pack(const DfHeader& h, uint8_t out[DF_HEADER_SIZE]) {
    std::memset(out, 0, DF_HEADER_SIZE);
    put16(out + 0, h.signature);
    put16(out + 2, h.attributes);
    out[4] = h.n_keys;
    put32(out + 5, h.n_slots);
    put32(out + 9, h.n_deleted);
    put16(out + 13, h.n_fields);
    put16(out + 15, h.n_pictures);
    put16(out + 17, h.n_arrays);
    put16(out + 19, h.rec_length);
    put32(out + 21, h.first_offset);
    put32(out + 25, h.last_live);
    put32(out + 29, h.first_live);
    put32(out + 33, h.chain_head);
    std::memcpy(out + 37, h.record_name, 12);
    std::memcpy(out + 49, h.memo_name, 12);
    std::memcpy(out + 61, h.file_prefix, 3);
    std::memcpy(out + 64, h.record_prefix, 3);
    put16(out + 67, h.memo_length);
    put16(out + 69, h.memo_width);
    put32(out + 71, h.transaction);
    put32(out + 75, h.time);
    put32(out + 79, h.date);
    put16(out + 83, h.checksum);
}

void df_header_unpack(const uint8_t in[DF_HEADER_SIZE], DfHeader* h) {
    h->signature = le16(in + 0);
    h->attributes = le16(in + 2);
    h->n_keys = in[4];
    h->n_slots = le32(in + 5);
    h->n_deleted = le32(in + 9);
    h->n_fields = le16(in + 13);
    h->n_pictures = le16(in + 15);
    h->n_arrays = le16(in + 17);
    h->rec_length = le16(in + 19);
    h->first_offset = le32(in + 21);
    h->last_live = le32(in + 25);
    h->first_live = le32(in + 29);
    h->chain_head = le32(in + 33);
    std::memcpy(h->record_name, in + 37, 12);
    std::memcpy(h->memo_name, in + 49, 12);
    std::memcpy(h->file_prefix, in + 61, 3);
    std::memcpy(h->record_prefix, in + 64, 3);
    h->memo_length = le16(in + 67);
    h->memo_width = le16(in + 69);
    h->transaction = le32(in + 71);
    h->time = le32(in + 75);
    h->date = le32(in + 79);
    h->checksum = le16(in + 83);
}

std::vector<uint8_t> df_descriptor_area(const FileDecl& d) {
    std::vector<uint8_t> out;
    for (int i = 0; i < d.n_fields; i++) {
        const FieldDecl& f = d.fields[i];
        uint8_t b[DF_FIELD_DESC_SIZE] = {};
        b[0] = f.type;
        put_padded(b + 1, 16, f.name);
        put16(b + 17, f.offset);
        put16(b + 19, f.length);
        b[21] = f.type == FT_DECIMAL ? f.int_digits : 0;
        b[22] = f.type == FT_DECIMAL ? f.places : 0;
        out.insert(out.end(), b, b + sizeof b);
    }
    for (int i = 0; i < d.n_keys; i++) {
        const KeyDecl& k = d.keys[i];
        uint8_t b[DF_KEY_DESC_SIZE] = {};
        b[0] = k.n_components;
        put_padded(b + 1, 16, k.name);
        b[17] = k.attributes;
        b[18] = (uint8_t)kf_key_length(d, k);
        out.insert(out.end(), b, b + sizeof b);
        for (int c = 0; c < k.n_components; c++) {
            const FieldDecl& f = d.fields[k.components[c] - 1];
            uint8_t cb[DF_KEY_COMP_SIZE] = {};
            cb[0] = f.type;
            put16(cb + 1, k.components[c]);
            put16(cb + 3, f.offset);
            cb[5] = (uint8_t)f.length;
            out.insert(out.end(), cb, cb + sizeof cb);
        }
    }
    return out;
}

std::vector<size_t> df_key_descriptor_ends(const FileDecl& d) {
    std::vector<size_t> ends;
    size_t off = (size_t)d.n_fields * DF_FIELD_DESC_SIZE;
    for (int i = 0; i < d.n_keys; i++) {
        off += DF_KEY_DESC_SIZE + (size_t)d.keys[i].n_components * DF_KEY_COMP_SIZE;
        ends.push_back(off);
    }
    return ends;
}

DfHeader df_header_for(const FileDecl& d) {
    DfHeader h;
    h.attributes = d.attributes;
    h.n_keys = (uint8_t)d.n_keys;
    h.n_fields = (uint16_t)d.n_fields;
    h.rec_length = (uint16_t)(d.data_length + DF_SLOT_PREFIX);
    h.first_offset = (uint32_t)(DF_HEADER_SIZE + df_descriptor_area(d).size());
    put_padded((uint8_t*)h.record_name, 12, "RECORD");
    put_padded((uint8_t*)h.memo_name, 12, "");
    put_padded((uint8_t*)h.file_prefix, 3, d.prefix);
    put_padded((uint8_t*)h.record_prefix, 3, "");
    return h;
}

void kf_header_pack(const KeyFileHeader& h, uint8_t out[KF_HEADER_USED]) {
    std::memset(out, 0, KF_HEADER_USED);
    put32(out + 0, h.root);
    put32(out + 4, h.n_entries);
    put32(out + 8, h.n_nodes);
    put32(out + 12, h.last_leaf);
    put32(out + 16, h.last_recno);
    put32(out + 20, h.first_recno);
    out[28] = h.attributes;
    out[29] = h.per_node;
    out[30] = h.n_components;
    put16(out + 31, h.entry_size);
    put16(out + 33, h.depth);
}

void kf_header_unpack(const uint8_t in[KF_HEADER_USED], KeyFileHeader* h) {
    h->root = le32(in + 0);
    h->n_entries = le32(in + 4);
    h->n_nodes = le32(in + 8);
    h->last_leaf = le32(in + 12);
    h->last_recno = le32(in + 16);
    h->first_recno = le32(in + 20);
    h->attributes = in[28];
    h->per_node = in[29];
    h->n_components = in[30];
    h->entry_size = le16(in + 31);
    h->depth = le16(in + 33);
}

int kf_key_length(const FileDecl& d, const KeyDecl& k) {
    int len = 0;
    for (int c = 0; c < k.n_components; c++) len += d.fields[k.components[c] - 1].length;
    return len;
}

// Each component is turned into bytes whose unsigned order is the order of
// the field values: integers high byte first with the sign bit flipped,
// packed decimals with negatives inverted.
void kf_build_value(const FileDecl& d, const KeyDecl& k, const uint8_t* rec, uint8_t* out) {
    for (int c = 0; c < k.n_components; c++) {
        const FieldDecl& f = d.fields[k.components[c] - 1];
        const uint8_t* src = rec + f.offset;
        switch (f.type) {
            case FT_STRING:
            case FT_GROUP:
                for (int i = 0; i < f.length; i++) {
                    uint8_t ch = src[i];
                    if ((k.attributes & KEY_ATTR_NOCASE) && ch >= 'a' && ch <= 'z') ch = (uint8_t)(ch - 'a' + 'A');
                    out[i] = ch;
                }
                break;
            case FT_BYTE:
                out[0] = src[0];
                break;
            case FT_LONG: {
                uint32_t v = le32(src) ^ 0x80000000u;
                out[0] = (uint8_t)(v >> 24);
                out[1] = (uint8_t)(v >> 16);
                out[2] = (uint8_t)(v >> 8);
                out[3] = (uint8_t)v;
                break;
            }
            case FT_DECIMAL:
                if (src[0] & 0x80) {
                    for (int i = 0; i < f.length; i++) out[i] = (uint8_t)~src[i];
                } else {
                    std::memcpy(out, src, f.length);
                    out[0] |= 0x80;
                }
                break;
        }
        out += f.length;
    }
}

bool kf_value_is_blank(const FileDecl& d, const KeyDecl& k, const uint8_t* v) {
    for (int c = 0; c < k.n_components; c++) {
        const FieldDecl& f = d.fields[k.components[c] - 1];
        for (int i = 0; i < f.length; i++) {
            uint8_t want = 0;
            if (f.type == FT_STRING || f.type == FT_GROUP) want = ' ';
            if ((f.type == FT_LONG || f.type == FT_DECIMAL) && i == 0) want = 0x80;
            if (v[i] != want) return false;
        }
        v += f.length;
    }
    return true;
}
