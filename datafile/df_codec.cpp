// Byte codec: records and headers from their rows, descriptors and key
// values.
#include "df_codec.h"

#include <cstddef>
#include <cstring>

// Moves data between its in-memory form and the fixed byte layouts of data and key files. Tables
// of field rows become step lists that one pack loop and one unpack loop run, for records through
// the codec of their declaration and for the two headers through constants built here. The
// descriptor area is laid out by hand from the declaration, and its size decides where the first
// record slot starts. Key values are built from packed record bytes, not from the program's
// buffer, so a record has to be packed before its keys can be made.
static_assert(DF_HEADER_SIZE == 85);
static_assert(DF_FIELD_DESC_SIZE == 27);
static_assert(DF_KEY_DESC_SIZE == 19 && DF_KEY_COMP_SIZE == 6);
static_assert(KF_NODE_HEADER == 13 && KF_HEADER_USED == 35);

namespace {
// A null name gives all blanks, a longer one is cut at n, and no terminating zero is written: "AB"
// with n = 3 becomes 'A', 'B', ' '.
void put_padded(uint8_t* out, size_t n, const char* s) {
    size_t len = s ? std::strlen(s) : 0;
    for (size_t i = 0; i < n; i++) out[i] = i < len ? (uint8_t)s[i] : ' ';
}
}  // namespace

// ---- Rows: the one codec of records and headers --------------------------------

namespace {

// Writes only the bytes its steps cover. A gap between steps keeps what out held before, so a
// caller whose layout has gaps clears out first.
void codec_pack(const DfCodec& c, const void* buffer, uint8_t* out) {
    const uint8_t* b = (const uint8_t*)buffer;
    for (int i = 0; i < c.n; i++) {
        const DfCodecStep& st = c.steps[i];
        const uint8_t* m = b + st.member;
        uint8_t* p = out + st.offset;
        switch (st.kind) {
            case DC_COPY:
                std::memcpy(p, m, st.length);
                break;
            case DC_INT32: {
                uint32_t v;
                // The member is reached through a byte pointer that need not be aligned for its
                // type, so the value goes through a local copy instead of a cast.
                std::memcpy(&v, m, 4);
                put32(p, v);
                break;
            }
            case DC_INT16: {
                uint16_t v;
                std::memcpy(&v, m, 2);
                put16(p, v);
                break;
            }
            case DC_DECIMAL: {
                Dec v;
                std::memcpy(&v, m, sizeof v);
                dec_pack(v, st.digits, st.places, p);
                break;
            }
        }
    }
}

void codec_unpack(const DfCodec& c, const uint8_t* in, void* buffer) {
    uint8_t* b = (uint8_t*)buffer;
    for (int i = 0; i < c.n; i++) {
        const DfCodecStep& st = c.steps[i];
        uint8_t* m = b + st.member;
        const uint8_t* p = in + st.offset;
        switch (st.kind) {
            case DC_COPY:
                // Copies exactly the declared length and adds no terminating zero.
                std::memcpy(m, p, st.length);
                break;
            case DC_INT32: {
                const uint32_t v = le32(p);
                std::memcpy(m, &v, 4);
                break;
            }
            case DC_INT16: {
                const uint16_t v = le16(p);
                std::memcpy(m, &v, 2);
                break;
            }
            case DC_DECIMAL: {
                const Dec v = dec_unpack(p, st.digits, st.places);
                std::memcpy(m, &v, sizeof v);
                break;
            }
        }
    }
}

#define HDR(member, type, offset, length) DF_FIELD(DfHeader, member, type, "HDR:" #member, offset, length, 0, 0)
// Each row gives the place and width in the file, which need not be the member's place in
// DfHeader. The rows follow on without a gap, as record_name at 37 with 12 bytes ends where
// memo_name starts at 49, and the last one ends at 83 + 2 = 85, the header size.
constexpr FieldDecl DF_HEADER_ROWS[] = {
    HDR(signature, FT_LONG, 0, 2),      HDR(attributes, FT_LONG, 2, 2),       HDR(n_keys, FT_BYTE, 4, 1),
    HDR(n_slots, FT_LONG, 5, 4),        HDR(n_deleted, FT_LONG, 9, 4),        HDR(n_fields, FT_LONG, 13, 2),
    HDR(n_pictures, FT_LONG, 15, 2),    HDR(n_arrays, FT_LONG, 17, 2),        HDR(rec_length, FT_LONG, 19, 2),
    HDR(first_offset, FT_LONG, 21, 4),  HDR(last_live, FT_LONG, 25, 4),       HDR(first_live, FT_LONG, 29, 4),
    HDR(chain_head, FT_LONG, 33, 4),    HDR(record_name, FT_STRING, 37, 12),  HDR(memo_name, FT_STRING, 49, 12),
    HDR(file_prefix, FT_STRING, 61, 3), HDR(record_prefix, FT_STRING, 64, 3), HDR(memo_length, FT_LONG, 67, 2),
    HDR(memo_width, FT_LONG, 69, 2),    HDR(transaction, FT_LONG, 71, 4),     HDR(time, FT_LONG, 75, 4),
    HDR(date, FT_LONG, 79, 4),          HDR(checksum, FT_LONG, 83, 2),
};
#undef HDR
static_assert(df_layout_exact(DF_HEADER_ROWS, DF_HEADER_SIZE));
constexpr DfCodec DF_HEADER_CODEC = df_codec_of(DF_HEADER_ROWS);

// Bytes 24..27 of the key file header are zero.
#define KFH(member, type, offset, length) DF_FIELD(KeyFileHeader, member, type, "KFH:" #member, offset, length, 0, 0)
constexpr FieldDecl KF_HEADER_ROWS[] = {
    KFH(root, FT_LONG, 0, 4),        KFH(n_entries, FT_LONG, 4, 4),   KFH(n_nodes, FT_LONG, 8, 4),
    KFH(last_leaf, FT_LONG, 12, 4),  KFH(last_recno, FT_LONG, 16, 4), KFH(first_recno, FT_LONG, 20, 4),
    KFH(attributes, FT_BYTE, 28, 1), KFH(per_node, FT_BYTE, 29, 1),   KFH(n_components, FT_BYTE, 30, 1),
    KFH(entry_size, FT_LONG, 31, 2), KFH(depth, FT_LONG, 33, 2),
};
#undef KFH
constexpr DfCodec KF_HEADER_CODEC = df_codec_of(KF_HEADER_ROWS);

}  // namespace

// Leaves bytes of out that no step covers as they were. The declaration must have its codec set,
// since it is dereferenced unchecked.
void df_pack(const FileDecl& d, const void* buffer, uint8_t* out) { codec_pack(*d.codec, buffer, out); }
void df_unpack(const FileDecl& d, const uint8_t* in, void* buffer) { codec_unpack(*d.codec, in, buffer); }

// Signature and checksum go out just as h holds them. Nothing here computes or compares them, on
// packing or unpacking, so that is up to the caller.
void df_header_pack(const DfHeader& h, uint8_t out[DF_HEADER_SIZE]) {
    std::memset(out, 0, DF_HEADER_SIZE);
    codec_pack(DF_HEADER_CODEC, &h, out);
}
void df_header_unpack(const uint8_t in[DF_HEADER_SIZE], DfHeader* h) { codec_unpack(DF_HEADER_CODEC, in, h); }

// All field descriptors come first, then each key's descriptor directly followed by those of its
// components. Three fields and one key of two components take 3 * 27 + 19 + 2 * 6 = 112 bytes.
// df_key_descriptor_ends counts through the same order, so the two must change together.
std::vector<uint8_t> df_descriptor_area(const FileDecl& d) {
    std::vector<uint8_t> out;
    for (int i = 0; i < d.n_fields; i++) {
        const FieldDecl& f = d.fields[i];
        // Bytes 23 to 26 are never set below and stay zero through this initialiser.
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
        // The length is stored in one byte, so it can express at most 255.
        b[18] = (uint8_t)kf_key_length(d, k);
        out.insert(out.end(), b, b + sizeof b);
        for (int c = 0; c < k.n_components; c++) {
            // Component numbers count from 1, hence the - 1 for the array. The number written to
            // the descriptor below stays 1-based.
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

// Entry i is the offset just past key i and its components, counted from the start of the
// descriptor area, not of the file. With three fields and keys of two and one components the ends
// are 81 + 31 = 112 and 112 + 25 = 137.
std::vector<size_t> df_key_descriptor_ends(const FileDecl& d) {
    std::vector<size_t> ends;
    size_t off = (size_t)d.n_fields * DF_FIELD_DESC_SIZE;
    for (int i = 0; i < d.n_keys; i++) {
        off += DF_KEY_DESC_SIZE + (size_t)d.keys[i].n_components * DF_KEY_COMP_SIZE;
        ends.push_back(off);
    }
    return ends;
}

// Fills in only what follows from the declaration; the other members stay as DfHeader's
// construction leaves them.
DfHeader df_header_for(const FileDecl& d) {
    DfHeader h;
    h.attributes = d.attributes;
    h.n_keys = (uint8_t)d.n_keys;
    h.n_fields = (uint16_t)d.n_fields;
    h.rec_length = (uint16_t)(d.data_length + DF_SLOT_PREFIX);
    // Slots begin right after the header and descriptors: a descriptor area of 112 bytes puts the
    // first one at 85 + 112 = 197.
    h.first_offset = (uint32_t)(DF_HEADER_SIZE + df_descriptor_area(d).size());
    put_padded((uint8_t*)h.record_name, 12, "RECORD");
    put_padded((uint8_t*)h.memo_name, 12, "");
    put_padded((uint8_t*)h.file_prefix, 3, d.prefix);
    put_padded((uint8_t*)h.record_prefix, 3, "");
    return h;
}

void kf_header_pack(const KeyFileHeader& h, uint8_t out[KF_HEADER_USED]) {
    // No row covers bytes 24 to 27, so without this clearing they would carry whatever out held.
    std::memset(out, 0, KF_HEADER_USED);
    codec_pack(KF_HEADER_CODEC, &h, out);
}
void kf_header_unpack(const uint8_t in[KF_HEADER_USED], KeyFileHeader* h) { codec_unpack(KF_HEADER_CODEC, in, h); }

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
        // f.offset is a place in the packed record, so rec must be packed bytes.
        const uint8_t* src = rec + f.offset;
        switch (f.type) {
            case FT_STRING:
            case FT_GROUP:
                for (int i = 0; i < f.length; i++) {
                    uint8_t ch = src[i];
                    // Only a to z are folded; other bytes, accented letters included, keep their
                    // value and sort by it.
                    if ((k.attributes & KEY_ATTR_NOCASE) && ch >= 'a' && ch <= 'z') ch = (uint8_t)(ch - 'a' + 'A');
                    out[i] = ch;
                }
                break;
            case FT_BYTE:
                out[0] = src[0];
                break;
            case FT_LONG:
                kf_long_key_bytes(src, out);
                // By the rule above, 1 becomes 80 00 00 01 and -1 becomes 7F FF FF FF, so a plain
                // byte comparison puts -1 first.
                break;
            case FT_DECIMAL:
                kf_decimal_key_bytes(src, f.length, out);
                break;
        }
        // Components lie end to end at fixed widths with no separator, so an earlier one decides
        // the order and a later one only breaks ties.
        out += f.length;
    }
}

// Expects a value made by kf_build_value for the same key. One component that is not blank is
// enough to make the whole value not blank.
bool kf_value_is_blank(const FileDecl& d, const KeyDecl& k, const uint8_t* v) {
    for (int c = 0; c < k.n_components; c++) {
        const FieldDecl& f = d.fields[k.components[c] - 1];
        for (int i = 0; i < f.length; i++) {
            uint8_t want = 0;
            if (f.type == FT_STRING || f.type == FT_GROUP) want = ' ';
            // Zero has its sign bit flipped in key form, so its first byte is 0x80, not 0.
            if ((f.type == FT_LONG || f.type == FT_DECIMAL) && i == 0) want = 0x80;
            if (v[i] != want) return false;
        }
        v += f.length;
    }
    return true;
}

// The value built from a field is blank exactly when the field's own bytes
// are: blanks for text (upper-casing leaves a blank a blank), zeros for
// numbers (a packed decimal with its sign bit set is never blank once
// built, and zero bytes build to the blank 0x80 0 ...).
std::vector<KfBlankPart> kf_blank_parts(const FileDecl& d, const KeyDecl& k) {
    std::vector<KfBlankPart> parts;
    for (int c = 0; c < k.n_components; c++) {
        const FieldDecl& f = d.fields[k.components[c] - 1];
        // The fill byte is for the field's packed bytes, so a number uses 0 throughout, without
        // the leading 0x80 that kf_value_is_blank expects in the built value.
        parts.push_back({f.offset, f.length, (uint8_t)(f.type == FT_STRING || f.type == FT_GROUP ? ' ' : 0)});
    }
    return parts;
}
