/*
 * Decodes the data and key files from their raw bytes and checks them against a table of
 * declarations and layout arithmetic kept here. A check starts with ir_read_data_file, which takes
 * the header, descriptors and slots apart; ir_expected_entries then works out from the live slots
 * what a key must hold, and ir_check_key_file walks the tree and compares. In the other direction,
 * ir_rebuilt_key_file turns sorted entries into the bytes of a packed key file. Findings about
 * file contents are added to a list of problems, while an unknown name or a value too wide for its
 * field throws. Records, keys, fields and nodes are numbered from 1, and 0 stands for none.
 */
#include "indep_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>

namespace {

// ---- Little-endian access ----

uint16_t get16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
// The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit a
// signed int.
uint32_t get32(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
void put16(IrBytes& b, uint16_t v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}
void put32(IrBytes& b, uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back((uint8_t)(v >> (8 * i)));
}
// Fixed-width text without a terminator: padded with spaces, cut at n.
void put_text(IrBytes& b, const char* s, size_t n) {
    size_t len = std::strlen(s);
    for (size_t i = 0; i < n; i++) b.push_back(i < len ? (uint8_t)s[i] : (uint8_t)' ');
}

std::string hex(unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%02X", v);
    return buf;
}

// ---- The declarations ----

IrField S(const char* n, uint16_t off, uint16_t len) { return {IR_STRING, n, off, len, 0, 0}; }
IrField L(const char* n, uint16_t off) { return {IR_LONG, n, off, 4, 0, 0}; }
IrField B(const char* n, uint16_t off) { return {IR_BYTE, n, off, 1, 0, 0}; }
// One nibble for the sign and one per digit, two to a byte: 7 digits take 7 / 2 + 1 = 4 bytes and
// 9 take 5. The digit counts in the table are odd, so the nibbles fill the bytes exactly, which
// ir_set_decimal relies on.
IrField D(const char* n, uint16_t off, int digits, int places) {
    return {IR_DECIMAL, n, off, (uint16_t)(digits / 2 + 1), (uint8_t)(digits - places), (uint8_t)places};
}

// For each file: name, prefix, data length, offset of the first slot, fields, keys. The numbers of
// a key are field numbers counted from 1 in the order of the list, so inserting a field shifts
// them. The first offset must stay 85 + 27 per field + 19 per key + 6 per component; PAYEE has 85
// + 108 + 19 + 18 = 230. The group PAY:PAYEE covers the same 75 bytes as the three strings after
// it, which is why its key starts at field 2.
std::vector<IrFile> make_files() {
    // Both values contain the bit 0x20, which makes ir_key_value fold letters to upper case. They
    // differ in 0x10, and neither has 0x40, so blank keys get no entry.
    constexpr uint8_t UNIQUE = 0x20, DUPS = 0x30;
    return {
        {"REGISTER.DAT",
         "REG",
         139,
         463,
         {L("REG:DATE", 0), S("REG:PAYEE", 4, 25), S("REG:STREET", 29, 25), S("REG:CSZ", 54, 25),
          S("REG:REFERENCE", 79, 25), D("REG:CHE_AMOUNT", 104, 7, 2), D("REG:DEP_AMOUNT", 108, 9, 2),
          B("REG:MARK", 113), D("REG:ACCT", 114, 3, 0), D("REG:ID_NO", 116, 5, 0), S("REG:BANK", 119, 20)},
         {{"REG:ID_NO_KEY", UNIQUE, {10}}, {"REG:PAYEE_KEY", DUPS, {2}}, {"REG:DATE_KEY", DUPS, {1, 10}}}},
        {"PAYEE.DAT",
         "PAY",
         75,
         230,
         {{IR_GROUP, "PAY:PAYEE", 0, 75, 0, 0}, S("PAY:NAME", 0, 25), S("PAY:ADDRESS", 25, 25), S("PAY:CSZ", 50, 25)},
         {{"PAY:COMBO_KEY", DUPS, {2, 3, 4}}}},
        {"ACCOUNTS.DAT",
         "ACC",
         27,
         189,
         {S("ACC:NAME", 0, 25), D("ACC:ACCT", 25, 3, 0)},
         {{"ACC:NAME_KEY", UNIQUE, {1}}, {"ACC:ACCT_KEY", UNIQUE, {2}}}},
        {"BEG_BAL.DAT",
         "BEG",
         25,
         170,
         {D("BEG:BEG_BAL", 0, 9, 2), S("BEG:BANK", 5, 20)},
         {{"BEG:BANK_KEY", DUPS, {2, 1}}}},
        {"CATEGORY.DAT",
         "CAT",
         70,
         444,
         {D("CAT:ID_NO", 0, 5, 0), L("CAT:DATE", 3), D("CAT:CHE_AMOUNT", 7, 9, 2), D("CAT:ACCT", 12, 3, 0),
          S("CAT:DEPT", 14, 10), S("CAT:PAYEE", 24, 25), S("CAT:BANK", 49, 20), S("CAT:TAX", 69, 1)},
         {{"CAT:ACCT_KEY", DUPS, {4}},
          {"CAT:ID_NO_KEY", DUPS, {1}},
          {"CAT:DEPT_KEY", DUPS, {5, 4}},
          {"CAT:DATE_KEY", DUPS, {1, 2}},
          {"CAT:ACCT_KEY2", DUPS, {4, 1}}}},
        {"BANKS.DAT", "BAN", 20, 137, {S("BAN:NAME", 0, 20)}, {{"BAN:NAME_KEY", DUPS, {1}}}},
        {"CONTROL.DAT",
         "CON",
         88,
         220,
         {S("CON:BANK", 0, 20), S("CON:NAME", 20, 25), S("CON:PERIOD", 45, 35), L("CON:START_DATE", 80),
          L("CON:END_DATE", 84)},
         {}},
    };
}

// Turns the field number counted from 1 into an index. The at() calls throw on a component or
// field that does not exist.
const IrField& comp_field(const IrFile& f, const IrKey& k, size_t i) { return f.fields.at(k.components.at(i) - 1); }

// ---- Key values ----

bool field_blank(const IrField& fd, const uint8_t* p) {
    switch (fd.type) {
        case IR_STRING:
        case IR_GROUP:
            for (int i = 0; i < fd.length; i++)
                if (p[i] != ' ') return false;
            return true;
        // A number of zero is therefore blank: a record with I.D. number 0 has no entry in a key
        // made of that field alone.
        default:  // LONG, BYTE, DECIMAL: all stored bytes zero
            for (int i = 0; i < fd.length; i++)
                if (p[i] != 0) return false;
            return true;
    }
}

// Appends the field in a form that sorts correctly when compared byte by byte as unsigned values,
// so ir_entry_less needs no knowledge of types. The length stays that of the stored field, which
// ir_key_length counts on.
void append_component(IrBytes& out, const IrField& fd, const uint8_t* p, bool fold) {
    switch (fd.type) {
        case IR_STRING:
        case IR_GROUP:
            for (int i = 0; i < fd.length; i++) {
                uint8_t c = p[i];
                if (fold && c >= 'a' && c <= 'z') c = (uint8_t)(c - 'a' + 'A');
                out.push_back(c);
            }
            break;
        case IR_BYTE:
            out.push_back(p[0]);
            break;
        case IR_LONG:
            // Highest byte first, with the sign bit flipped so that negative values come before
            // positive ones: -1 becomes 7F FF FF FF, 0 becomes 80 00 00 00 and 1 becomes 80 00 00
            // 01.
            out.push_back((uint8_t)(p[3] ^ 0x80));
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
            break;
        case IR_DECIMAL:
            // Inverting the bytes clears the top bit and reverses the order of the magnitudes, so
            // a larger negative amount sorts lower. -500 in five bytes, 80 00 00 05 00, becomes 7F
            // FF FF FA FF, and -1000 becomes 7F FF FF EF FF, which is below it.
            if (p[0] & 0x80) {
                for (int i = 0; i < fd.length; i++) out.push_back((uint8_t)~p[i]);
            } else {
                // The top bit puts zero and positive values above the inverted negative ones; the
                // digits already sort as they are.
                out.push_back((uint8_t)(p[0] | 0x80));
                for (int i = 1; i < fd.length; i++) out.push_back(p[i]);
            }
            break;
        default:
            throw std::runtime_error("component type not used by the seven files");
    }
}

// ---- Key file pieces ----

IrBytes key_header_block(const IrFile& f, const IrKey& k, const IrKeyHeader& h) {
    // Root, counts, record numbers and depth come from h. Attributes, entries per node, components
    // and entry size are worked out from the declaration, so what h holds for those is ignored.
    IrBytes b;
    put32(b, h.root);
    put32(b, h.n_entries);
    put32(b, h.n_nodes);
    put32(b, h.last_leaf);
    put32(b, h.last_recno);
    put32(b, h.first_recno);
    put32(b, 0);
    b.push_back(k.attributes);
    b.push_back((uint8_t)ir_per_node(f, k));
    b.push_back((uint8_t)k.components.size());
    put16(b, (uint16_t)ir_entry_size(f, k));
    put16(b, h.depth);
    // The fields end at byte 35; the rest of the block is zero, as ir_check_key_file expects.
    b.resize(512, 0);
    return b;
}

// The count byte is taken from n.count and not from the list, so the caller must keep the two
// equal. It must also stay within ir_per_node, since the final resize would cut off what goes past
// 512 bytes.
IrBytes node_block(const IrNode& n) {
    IrBytes b;
    b.push_back(n.count);
    put32(b, n.next);
    put32(b, n.prev);
    put32(b, n.parent);
    for (const IrEntry& e : n.entries) {
        put32(b, e.recno);
        b.insert(b.end(), e.value.begin(), e.value.end());
    }
    b.resize(512, 0);
    return b;
}

std::string key_label(const IrFile& f, int key_no) {
    return ir_key_file_name(f.name, key_no) + " (" + f.keys.at(key_no - 1).name + ")";
}

}  // namespace

// ---- Declarations ----

const std::vector<IrFile>& ir_files() {
    // Built on the first call and kept until the program ends, so references handed out by ir_file
    // and ir_field stay valid.
    static const std::vector<IrFile> files = make_files();
    return files;
}

// The name must match exactly, with its extension, as in "BANKS.DAT".
const IrFile& ir_file(const std::string& name) {
    for (const IrFile& f : ir_files())
        if (name == f.name) return f;
    throw std::runtime_error("no file " + name);
}

const IrField& ir_field(const IrFile& f, const std::string& field_name) {
    for (const IrField& fd : f.fields)
        if (field_name == fd.name) return fd;
    throw std::runtime_error("no field " + field_name);
}

// The stored lengths of the components added up: REG:DATE_KEY has 4 + 3 = 7.
int ir_key_length(const IrFile& f, const IrKey& k) {
    int n = 0;
    for (size_t i = 0; i < k.components.size(); i++) n += comp_field(f, k, i).length;
    return n;
}
// The 4 bytes hold the record number, or in an inner node the number of the child.
int ir_entry_size(const IrFile& f, const IrKey& k) { return ir_key_length(f, k) + 4; }
// 499 is the 512-byte node less its 13-byte head. With 11-byte entries, 45 fit and 4 bytes stay
// unused.
int ir_per_node(const IrFile& f, const IrKey& k) { return 499 / ir_entry_size(f, k); }

// The key number becomes two digits in base 36: key 1 gives K01, key 10 gives K0A and key 36 gives
// K10.
std::string ir_key_file_name(const std::string& data_name, int key_no) {
    const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string base = data_name.substr(0, data_name.rfind('.'));
    return base + ".K" + digits[key_no / 36] + digits[key_no % 36];
}

// ---- Record images ----

IrBytes ir_blank_record(const IrFile& f) {
    IrBytes r(f.data_length, 0);
    // Only strings are filled with spaces. A group shares its bytes with the strings inside it,
    // and numbers stay zero, which is what field_blank takes for blank.
    for (const IrField& fd : f.fields)
        if (fd.type == IR_STRING) std::memset(r.data() + fd.offset, ' ', fd.length);
    return r;
}

// Stores the low byte first. Like the other setters it does not look at the field's type, so the
// caller must name a fitting field of a record that has the full data length.
void ir_set_long(IrBytes& rec, const IrFile& f, const char* field, int32_t v) {
    const IrField& fd = ir_field(f, field);
    for (int i = 0; i < 4; i++) rec[fd.offset + i] = (uint8_t)((uint32_t)v >> (8 * i));
}

void ir_set_byte(IrBytes& rec, const IrFile& f, const char* field, uint8_t v) { rec[ir_field(f, field).offset] = v; }

// Overwrites the whole field: a shorter text is padded, so nothing of the old value remains, and a
// longer one is cut without a problem being raised.
void ir_set_string(IrBytes& rec, const IrFile& f, const char* field, const std::string& v) {
    const IrField& fd = ir_field(f, field);
    for (int i = 0; i < fd.length; i++) rec[fd.offset + i] = i < (int)v.size() ? (uint8_t)v[i] : (uint8_t)' ';
}

// The value is given in units of the last decimal place, so 50000 in a field with two places means
// 500.00.
void ir_set_decimal(IrBytes& rec, const IrFile& f, const char* field, int64_t units) {
    const IrField& fd = ir_field(f, field);
    int digits = fd.int_digits + fd.places;
    bool negative = units < 0;
    uint64_t mag = negative ? (uint64_t)(-units) : (uint64_t)units;
    // Nibbles: sign, then the digits most significant first.
    std::vector<uint8_t> nib(1 + digits, 0);
    // Fills from the last digit backwards: 12345 in five digits gives the nibbles 0 1 2 3 4 5 and
    // so the bytes 01 23 45.
    for (int i = digits; i >= 1; i--) {
        nib[i] = (uint8_t)(mag % 10);
        mag /= 10;
    }
    // Whatever is left after the last digit did not fit: 100000 in five digits leaves 1. The
    // record has not been touched yet when this throws.
    if (mag != 0) throw std::runtime_error(std::string("value too wide for ") + field);
    bool all_zero = std::all_of(nib.begin() + 1, nib.end(), [](uint8_t d) { return d == 0; });
    // Zero is stored without a minus sign, so its bytes are all zero and it counts as blank.
    nib[0] = (negative && !all_zero) ? 8 : 0;
    for (int i = 0; i < fd.length; i++) rec[fd.offset + i] = (uint8_t)((nib[2 * i] << 4) | nib[2 * i + 1]);
}

// ---- Data files ----

IrHeader ir_decode_header(const uint8_t* b) {
    // The numbers stand unaligned and low byte first, so each is put together from its bytes. The
    // caller must have at least 85 bytes. Text keeps its trailing spaces, and check_header
    // compares it in that form.
    IrHeader h;
    h.signature = get16(b + 0);
    h.attributes = get16(b + 2);
    h.n_keys = b[4];
    h.n_slots = get32(b + 5);
    h.n_deleted = get32(b + 9);
    h.n_fields = get16(b + 13);
    h.n_pictures = get16(b + 15);
    h.n_arrays = get16(b + 17);
    h.record_length = get16(b + 19);
    h.first_record = get32(b + 21);
    h.last_live = get32(b + 25);
    h.first_live = get32(b + 29);
    h.chain_head = get32(b + 33);
    h.record_name.assign((const char*)b + 37, 12);
    h.memo_name.assign((const char*)b + 49, 12);
    h.file_prefix.assign((const char*)b + 61, 3);
    h.record_prefix.assign((const char*)b + 64, 3);
    h.memo_length = get16(b + 67);
    h.memo_width = get16(b + 69);
    h.transaction = get32(b + 71);
    h.time = get32(b + 75);
    h.date = get32(b + 79);
    h.checksum = get16(b + 83);
    return h;
}

// Builds the bytes that must stand between the header and the first slot: 27 for a field, 19 for a
// key and 6 for each of its components. The BANKS file gives 27 + 19 + 6 = 52, and 85 + 52 is its
// first offset 137.
IrBytes ir_descriptor_area(const IrFile& f) {
    IrBytes b;
    for (const IrField& fd : f.fields) {
        b.push_back(fd.type);
        put_text(b, fd.name, 16);
        put16(b, fd.offset);
        put16(b, fd.length);
        b.push_back(fd.int_digits);
        b.push_back(fd.places);
        put16(b, 0);  // array
        put16(b, 0);  // picture
    }
    for (const IrKey& k : f.keys) {
        b.push_back((uint8_t)k.components.size());
        put_text(b, k.name, 16);
        b.push_back(k.attributes);
        b.push_back((uint8_t)ir_key_length(f, k));
        for (size_t i = 0; i < k.components.size(); i++) {
            const IrField& fd = comp_field(f, k, i);
            b.push_back(fd.type);
            put16(b, (uint16_t)k.components[i]);
            put16(b, fd.offset);
            // The length takes one byte here but two in the field descriptor above.
            b.push_back((uint8_t)fd.length);
        }
    }
    return b;
}

namespace {

// Each value that differs is reported by itself and the checks go on, so one run shows everything
// wrong with the header.
void check_header(const IrHeader& h, const IrFile& f, IrProblems* p) {
    auto want = [&](const char* what, uint64_t got, uint64_t expected) {
        if (got != expected)
            p->push_back(std::string(f.name) + ": header " + what + " is " + std::to_string(got) + ", expected " +
                         std::to_string(expected));
    };
    auto want_text = [&](const char* what, const std::string& got, const std::string& expected) {
        if (got != expected)
            p->push_back(std::string(f.name) + ": header " + what + " is \"" + got + "\", expected \"" + expected +
                         "\"");
    };
    want("signature", h.signature, 0x3343);
    want("attributes", h.attributes, 0x00A0);
    want("number of keys", h.n_keys, f.keys.size());
    want("number of fields", h.n_fields, f.fields.size());
    want("number of pictures", h.n_pictures, 0);
    want("number of arrays", h.n_arrays, 0);
    // The 5 bytes are the status byte and the four-byte link in front of the data of each slot.
    want("record length", h.record_length, f.data_length + 5u);
    want("first record offset", h.first_record, f.first_record);
    want_text("record name", h.record_name, "RECORD      ");
    want_text("memo name", h.memo_name, std::string(12, ' '));
    want_text("file prefix", h.file_prefix, f.prefix);
    want_text("record prefix", h.record_prefix, "   ");
    want("memo length", h.memo_length, 0);
    want("memo width", h.memo_width, 0);
    want("transaction marker", h.transaction, 0);
    want("checksum", h.checksum, 0);
    if (h.n_deleted > h.n_slots) want("deleted count (above the slot count)", h.n_deleted, h.n_slots);
}

// Works out the first live, last live and deleted figures from the slots themselves and compares
// them with the header, then follows the chain of deleted slots.
void check_slots(const IrDataFile& d, const IrFile& f, IrProblems* p) {
    const std::string name = f.name;
    const uint32_t n = (uint32_t)d.slots.size();
    uint32_t lowest = 0, highest = 0, deleted = 0;
    for (uint32_t r = 1; r <= n; r++) {
        uint8_t st = d.slots[r - 1].status;
        // Bit 0x01 must be set and no bit outside the four named ones may be: 0x11 passes as a
        // deleted record, while 0x10 alone and 0x03 are reported.
        if ((st & ~(0x01 | 0x04 | 0x10 | 0x40)) != 0 || (st & 0x01) == 0)
            p->push_back(name + ": record " + std::to_string(r) + " has status " + hex(st));
        if (st & 0x10) {
            deleted++;
            if (st & 0x40) p->push_back(name + ": deleted record " + std::to_string(r) + " is still held");
            continue;
        }
        // Records count from 1, so 0 can mean that no live one has been met. If it stays that way,
        // 0 is also what the header must show.
        if (lowest == 0) lowest = r;
        highest = r;
    }
    if (d.h.first_live != lowest)
        p->push_back(name + ": first live record is " + std::to_string(d.h.first_live) + ", expected " +
                     std::to_string(lowest));
    if (d.h.last_live != highest)
        p->push_back(name + ": last live record is " + std::to_string(d.h.last_live) + ", expected " +
                     std::to_string(highest));
    if (d.h.n_deleted != deleted)
        p->push_back(name + ": deleted count is " + std::to_string(d.h.n_deleted) + ", slots marked deleted " +
                     std::to_string(deleted));
    // The chain must name every deleted slot exactly once and nothing else.
    std::set<uint32_t> seen;
    uint32_t r = d.h.chain_head;
    while (r != 0) {
        // The range comes first because r is used as an index below.
        if (r > n) {
            p->push_back(name + ": deleted chain reaches record " + std::to_string(r) + " beyond the slots");
            break;
        }
        // A record met a second time would send the walk round for ever, so it ends here.
        if (!seen.insert(r).second) {
            p->push_back(name + ": deleted chain loops at record " + std::to_string(r));
            break;
        }
        if (!(d.slots[r - 1].status & 0x10))
            p->push_back(name + ": deleted chain holds live record " + std::to_string(r));
        r = d.slots[r - 1].link;
    }
    // Together with the check for live records in the loop, equal counts mean that no deleted slot
    // is missing. A walk that was broken off usually shows up here as well.
    if (seen.size() != deleted)
        p->push_back(name + ": deleted chain has " + std::to_string(seen.size()) + " records, " +
                     std::to_string(deleted) + " slots are deleted");
}

}  // namespace

// Returns false only when the bytes are too few to read. True means that out is filled, not that
// the file is sound: the caller must look at the problems too.
bool ir_read_data_file(const IrBytes& b, const IrFile& f, IrDataFile* out, IrProblems* p) {
    const std::string name = f.name;
    if (b.size() < 85) {
        p->push_back(name + ": " + std::to_string(b.size()) + " bytes, shorter than the header");
        return false;
    }
    out->h = ir_decode_header(b.data());
    check_header(out->h, f, p);
    IrBytes area = ir_descriptor_area(f);
    if (b.size() < 85 + area.size()) {
        p->push_back(name + ": " + std::to_string(b.size()) + " bytes, shorter than the descriptor area");
        return false;
    }
    IrBytes got(b.begin() + 85, b.begin() + 85 + (long)area.size());
    // The offsets in the message count from the start of the descriptor area, hence the 85 + n in
    // the text.
    std::string diff = ir_first_difference(area, got);
    if (!diff.empty()) p->push_back(name + ": descriptor area (file offset 85 + n): " + diff);

    const uint32_t reclen = f.data_length + 5u;
    // Worked out in 64 bits, since the slot count comes from the file and may be any 32-bit
    // number.
    const uint64_t want_size = (uint64_t)f.first_record + (uint64_t)out->h.n_slots * reclen;
    if (b.size() != want_size) {
        p->push_back(name + ": file is " + std::to_string(b.size()) + " bytes, header says " +
                     std::to_string(out->h.n_slots) + " slots of " + std::to_string(reclen) + " from " +
                     std::to_string(f.first_record) + " = " + std::to_string(want_size));
        // Extra bytes at the end are reported but the slots can still be read. With too few, the
        // loop below would run past the buffer.
        if (b.size() < want_size) return false;
    }
    out->slots.clear();
    for (uint32_t r = 1; r <= out->h.n_slots; r++) {
        // Starts at the declared offset and not at the one in the header, so a wrong header value
        // is reported without spoiling the slots.
        const uint8_t* s = b.data() + f.first_record + (size_t)(r - 1) * reclen;
        out->slots.push_back({s[0], get32(s + 1), IrBytes(s + 5, s + reclen)});
    }
    check_slots(*out, f, p);
    return true;
}

// ---- Key values ----

IrBytes ir_key_value(const IrFile& f, const IrKey& k, const uint8_t* data) {
    // The parts are joined without separators. As each has a fixed length, comparing whole values
    // compares the first component first and later ones only when the earlier are equal.
    IrBytes v;
    bool fold = (k.attributes & 0x20) != 0;
    for (size_t i = 0; i < k.components.size(); i++) {
        const IrField& fd = comp_field(f, k, i);
        append_component(v, fd, data + fd.offset, fold);
    }
    return v;
}

// One component with a value is enough to make the key not blank: for REG:DATE_KEY, date 0 with
// I.D. number 5 still gets an entry.
bool ir_key_blank(const IrFile& f, const IrKey& k, const uint8_t* data) {
    for (size_t i = 0; i < k.components.size(); i++) {
        const IrField& fd = comp_field(f, k, i);
        if (!field_blank(fd, data + fd.offset)) return false;
    }
    return true;
}

// Equal values are put in order of record number. Since a record occurs once per key, no two
// entries tie and the expected order is unique.
bool ir_entry_less(const IrEntry& a, const IrEntry& b) {
    int c = std::memcmp(a.value.data(), b.value.data(), std::min(a.value.size(), b.value.size()));
    if (c != 0) return c < 0;
    return a.recno < b.recno;
}

// Gives the entries a sound key file must hold, in key order, from the slots alone. Its result is
// the list that ir_check_key_file and ir_rebuilt_key_file take.
std::vector<IrEntry> ir_expected_entries(const IrFile& f, int key_no, const IrDataFile& d) {
    const IrKey& k = f.keys.at(key_no - 1);
    std::vector<IrEntry> out;
    for (uint32_t r = 1; r <= d.slots.size(); r++) {
        const IrSlot& s = d.slots[r - 1];
        // A deleted slot keeps its old data, so without this its value would be expected in the
        // key.
        if (s.status & 0x10) continue;
        if (!(k.attributes & 0x40) && ir_key_blank(f, k, s.data.data())) continue;
        out.push_back({r, ir_key_value(f, k, s.data.data())});
    }
    std::sort(out.begin(), out.end(), ir_entry_less);
    return out;
}

// ---- Key files ----

IrKeyHeader ir_decode_key_header(const uint8_t* b) {
    // The node count leaves out the header block itself. The caller must have at least 35 bytes.
    IrKeyHeader h;
    h.root = get32(b + 0);
    h.n_entries = get32(b + 4);
    h.n_nodes = get32(b + 8);
    h.last_leaf = get32(b + 12);
    h.last_recno = get32(b + 16);
    h.first_recno = get32(b + 20);
    h.zero = get32(b + 24);
    h.attributes = b[28];
    h.per_node = b[29];
    h.n_components = b[30];
    h.entry_size = get16(b + 31);
    h.depth = get16(b + 33);
    return h;
}

IrNode ir_decode_node(const uint8_t* b, int entry_size) {
    IrNode n;
    n.count = b[0];
    n.next = get32(b + 1);
    n.prev = get32(b + 5);
    n.parent = get32(b + 9);
    // A damaged count may be as high as 255, so the loop also stops at what the node can hold. The
    // count itself is kept as read, and the tree walk reports it.
    int room = (512 - 13) / entry_size;
    for (int i = 0; i < n.count && i < room; i++) {
        const uint8_t* e = b + 13 + i * entry_size;
        n.entries.push_back({get32(e), IrBytes(e + 4, e + entry_size)});
    }
    return n;
}

namespace {

// State of one walk through a key file. The members down to label are given by the caller, in this
// order, and the last three start empty and are filled by visit. It holds references, so the file
// bytes and the declaration must outlive it.
struct TreeWalk {
    const IrBytes& kf;
    const IrFile& f;
    int key_no;
    int entry_size;
    int per_node;
    uint32_t n_nodes;
    IrProblems* p;
    std::string label;
    std::set<uint32_t> visited;
    std::vector<std::vector<uint32_t>> levels;  // levels[0] is the root level
    std::vector<IrEntry> leaf_entries;

    void problem(uint32_t node, const std::string& what) {
        p->push_back(label + ": node " + std::to_string(node) + ": " + what);
    }

    // Block 0 is the header, so node n starts at n * 512. The caller must have checked that n lies
    // within the file.
    IrNode node(uint32_t n) { return ir_decode_node(kf.data() + (size_t)n * 512, entry_size); }

    // Visits node n at depth level (0 = root) with the parent expected in its
    // header; returns the node's last key value.
    bool visit(uint32_t n, uint32_t parent, size_t level, size_t depth, IrBytes* last_value) {
        // The number comes from the file and must be checked before the node is read. The problem
        // is put down to the parent, which holds the bad number.
        if (n == 0 || n > n_nodes) {
            problem(parent, "points to node " + std::to_string(n) + " outside 1.." + std::to_string(n_nodes));
            return false;
        }
        // In a tree each node has one parent. Stopping here also keeps a damaged file from sending
        // the recursion in circles.
        if (!visited.insert(n).second) {
            problem(n, "reached twice");
            return false;
        }
        if (levels.size() <= level) levels.resize(level + 1);
        levels[level].push_back(n);
        IrNode nd = node(n);
        if (nd.parent != parent)
            problem(n, "parent is " + std::to_string(nd.parent) + ", expected " + std::to_string(parent));
        // The decoded list may have been cut short for such a node, so the walk ends instead of
        // comparing half of it.
        if (nd.count > per_node) {
            problem(n, "holds " + std::to_string(nd.count) + " entries, more than " + std::to_string(per_node));
            return false;
        }
        const uint8_t* raw = kf.data() + (size_t)n * 512;
        for (size_t i = 13 + (size_t)nd.count * entry_size; i < 512; i++)
            if (raw[i] != 0) {
                problem(n, "byte " + std::to_string(i) + " after the entries is " + hex(raw[i]));
                break;
            }
        // Nodes carry no mark for leaves; the depth in the header alone decides whether the
        // numbers in the entries are records or children.
        bool leaf = level + 1 == depth;
        // An empty node is allowed in one case, a key without entries, where the root is also the
        // leaf.
        if (nd.count == 0 && !(leaf && level == 0)) problem(n, "is empty");
        if (leaf) {
            leaf_entries.insert(leaf_entries.end(), nd.entries.begin(), nd.entries.end());
        } else {
            for (size_t i = 0; i < nd.entries.size(); i++) {
                IrBytes child_last;
                if (!visit(nd.entries[i].recno, n, level + 1, depth, &child_last)) return false;
                // An inner entry repeats the highest value of its child: if a leaf ends with "M",
                // its entry in the parent must say "M" exactly. A value left too high or too low
                // after a change is found here.
                if (child_last != nd.entries[i].value)
                    problem(n, "separator " + std::to_string(i + 1) + " for node " +
                                   std::to_string(nd.entries[i].recno) + " differs from the highest value below it: " +
                                   ir_first_difference(child_last, nd.entries[i].value));
            }
        }
        if (!nd.entries.empty()) *last_value = nd.entries.back().value;
        return true;
    }

    // Visiting children from left to right has put the nodes of each level in key order, so
    // neighbours in the list must name each other and the two ends must hold 0. Needs a walk that
    // visit has completed.
    void check_level_links() {
        for (size_t l = 0; l < levels.size(); l++) {
            const std::vector<uint32_t>& lv = levels[l];
            for (size_t i = 0; i < lv.size(); i++) {
                IrNode nd = node(lv[i]);
                uint32_t want_prev = i == 0 ? 0 : lv[i - 1];
                uint32_t want_next = i + 1 == lv.size() ? 0 : lv[i + 1];
                if (nd.prev != want_prev)
                    problem(lv[i],
                            "previous is " + std::to_string(nd.prev) + ", expected " + std::to_string(want_prev));
                if (nd.next != want_next)
                    problem(lv[i], "next is " + std::to_string(nd.next) + ", expected " + std::to_string(want_next));
            }
        }
    }
};

}  // namespace

void ir_check_key_file(const IrBytes& kf, const IrFile& f, int key_no, const std::vector<IrEntry>& want,
                       IrProblems* p) {
    const IrKey& k = f.keys.at(key_no - 1);
    const std::string label = key_label(f, key_no);
    // The smallest file is the header and one node, 1024 bytes.
    if (kf.size() < 1024 || kf.size() % 512 != 0) {
        p->push_back(label + ": " + std::to_string(kf.size()) + " bytes, not a whole number of nodes after the header");
        return;
    }
    IrKeyHeader h = ir_decode_key_header(kf.data());
    auto want_field = [&](const char* what, uint64_t got, uint64_t expected) {
        if (got != expected)
            p->push_back(label + ": header " + what + " is " + std::to_string(got) + ", expected " +
                         std::to_string(expected));
    };
    want_field("number of entries", h.n_entries, want.size());
    want_field("zero field", h.zero, 0);
    want_field("attributes", h.attributes, k.attributes);
    want_field("entries per node", h.per_node, ir_per_node(f, k));
    want_field("components", h.n_components, k.components.size());
    want_field("entry size", h.entry_size, ir_entry_size(f, k));
    want_field("first record number", h.first_recno, want.empty() ? 0 : want.front().recno);
    want_field("last record number", h.last_recno, want.empty() ? 0 : want.back().recno);
    for (size_t i = 35; i < 512; i++)
        if (kf[i] != 0) {
            p->push_back(label + ": header byte " + std::to_string(i) + " is " + hex(kf[i]) + ", expected 0");
            break;
        }
    want_field("number of nodes (file size)", h.n_nodes, kf.size() / 512 - 1);
    // The walk uses these three to stay inside the file and to find the entries. If one is wrong,
    // more messages would only follow from that, so it stops with those already given.
    if (h.n_nodes != kf.size() / 512 - 1 || h.entry_size != ir_entry_size(f, k) || h.depth == 0) return;

    // Filled by position, so the order must match the members of TreeWalk.
    TreeWalk w{kf, f, key_no, ir_entry_size(f, k), ir_per_node(f, k), h.n_nodes, p, label, {}, {}, {}};
    IrBytes root_last;
    if (h.root == 0 || h.root > h.n_nodes) {
        p->push_back(label + ": root " + std::to_string(h.root) + " outside 1.." + std::to_string(h.n_nodes));
        return;
    }
    // After a walk that was broken off, the levels and leaf entries are incomplete and comparing
    // them would give false problems.
    if (!w.visit(h.root, 0, 0, h.depth, &root_last)) return;
    w.check_level_links();
    if (w.levels.size() != h.depth) want_field("depth (levels found)", h.depth, w.levels.size());
    if (!w.levels.empty()) want_field("last leaf", h.last_leaf, w.levels.back().back());

    // The leaves, read left to right, must be exactly the entries wanted.
    if (w.leaf_entries.size() != want.size()) {
        p->push_back(label + ": leaves hold " + std::to_string(w.leaf_entries.size()) + " entries, expected " +
                     std::to_string(want.size()));
    }
    // Only the first difference is reported, because one missing or extra entry moves those behind
    // it.
    for (size_t i = 0; i < std::min(want.size(), w.leaf_entries.size()); i++) {
        const IrEntry& a = w.leaf_entries[i];
        if (a.recno != want[i].recno || a.value != want[i].value) {
            p->push_back(
                label + ": entry " + std::to_string(i + 1) + " in key order is record " + std::to_string(a.recno) +
                ", expected record " + std::to_string(want[i].recno) +
                (a.value != want[i].value ? " (value: " + ir_first_difference(want[i].value, a.value) + ")" : ""));
            break;
        }
    }
    // Abandoned nodes are written as zero nodes and never reused.
    for (uint32_t n = 1; n <= h.n_nodes; n++) {
        if (w.visited.count(n)) continue;
        const uint8_t* raw = kf.data() + (size_t)n * 512;
        if (std::any_of(raw, raw + 512, [](uint8_t c) { return c != 0; }))
            p->push_back(label + ": node " + std::to_string(n) + " is not in the tree but not zero");
    }
}

// Node n of the file is the n-th of the list. Counts and links are written as passed, without a
// check, so a test can lay out a tree of its own.
IrBytes ir_key_file_bytes(const IrFile& f, int key_no, const IrKeyHeader& h, const std::vector<IrNode>& nodes) {
    IrBytes out = key_header_block(f, f.keys.at(key_no - 1), h);
    for (const IrNode& n : nodes) {
        IrBytes blk = node_block(n);
        out.insert(out.end(), blk.begin(), blk.end());
    }
    return out;
}

IrBytes ir_empty_key_file(const IrFile& f, int key_no) { return ir_rebuilt_key_file(f, key_no, {}); }

// Packs the entries into full nodes, level by level. They must come sorted as ir_expected_entries
// leaves them; nothing is sorted here. The root is node 1 and the leaves have the highest numbers.
IrBytes ir_rebuilt_key_file(const IrFile& f, int key_no, const std::vector<IrEntry>& entries) {
    const IrKey& k = f.keys.at(key_no - 1);
    const uint32_t P = (uint32_t)ir_per_node(f, k);
    const uint32_t E = (uint32_t)entries.size();

    // Level sizes bottom-up, then numbered top-down with the root as node 1.
    std::vector<uint32_t> sizes;  // sizes[0] = leaves
    // Rounds up, and keeps one leaf for an empty key. With 20 to a node, 45 entries need 3 leaves
    // and these one root, so sizes becomes 3, 1.
    uint32_t n = E == 0 ? 1 : (E + P - 1) / P;
    sizes.push_back(n);
    // Ends because more than one entry fits in a node; the widest key of the table, 75 bytes,
    // still has 6.
    while (n > 1) {
        n = (n + P - 1) / P;
        sizes.push_back(n);
    }
    uint32_t total = 0;
    for (uint32_t s : sizes) total += s;
    std::vector<uint32_t> first(sizes.size());  // first node number of each level
    uint32_t at_and_below = 0;
    for (size_t l = 0; l < sizes.size(); l++) {
        at_and_below += sizes[l];
        // In the example of 45 entries total is 4: the leaves start at 4 - 3 + 1 = 2 and the root
        // at 4 - 4 + 1 = 1.
        first[l] = total - at_and_below + 1;
    }

    IrBytes out(512 * (size_t)(total + 1), 0);
    // Entries of each level: the leaves hold the records, each higher level
    // one (child, child's last value) per node of the level below.
    std::vector<IrEntry> level_entries = entries;
    for (size_t l = 0; l < sizes.size(); l++) {
        const bool top = l + 1 == sizes.size();
        std::vector<IrEntry> up;
        for (uint32_t i = 0; i < sizes[l]; i++) {
            IrNode nd{};
            size_t from = (size_t)i * P;
            // The last node takes what is left: of 45 entries the third leaf gets those from index
            // 40 to 44.
            size_t to = std::min(level_entries.size(), from + P);
            nd.entries.assign(level_entries.begin() + (long)std::min(from, level_entries.size()),
                              level_entries.begin() + (long)to);
            nd.count = (uint8_t)nd.entries.size();
            uint32_t num = first[l] + i;
            // The top level is a single node, whose links stay 0 from the initialisation.
            if (!top) {
                nd.next = i + 1 == sizes[l] ? 0 : num + 1;
                nd.prev = i == 0 ? 0 : num - 1;
                // Each P nodes in a row share a parent: with 20 to a node, the nodes at index 0 to
                // 19 go to the first one above and index 20 starts the second.
                nd.parent = first[l + 1] + i / P;
            }
            IrBytes blk = node_block(nd);
            std::copy(blk.begin(), blk.end(), out.begin() + (long)num * 512);
            // Only the sole leaf of an empty key has no entries, and it has no level above that
            // would need one.
            if (!nd.entries.empty()) up.push_back({num, nd.entries.back().value});
        }
        level_entries = up;
    }
    IrKeyHeader h{};
    h.root = 1;
    h.n_entries = E;
    h.n_nodes = total;
    // Leaves are numbered last, so the last leaf is also the last node.
    h.last_leaf = total;
    h.last_recno = E ? entries.back().recno : 0;
    h.first_recno = E ? entries.front().recno : 0;
    h.depth = (uint16_t)sizes.size();
    IrBytes hb = key_header_block(f, k, h);
    std::copy(hb.begin(), hb.end(), out.begin());
    return out;
}

// Describes the first byte that differs, or the lengths if one is the beginning of the other. An
// empty string means equal, which ir_read_data_file tests for.
std::string ir_first_difference(const IrBytes& want, const IrBytes& got) {
    size_t n = std::min(want.size(), got.size());
    for (size_t i = 0; i < n; i++)
        if (want[i] != got[i])
            return "offset " + std::to_string(i) + ": expected " + hex(want[i]) + ", got " + hex(got[i]);
    if (want.size() != got.size())
        return "length " + std::to_string(got.size()) + ", expected " + std::to_string(want.size());
    return "";
}
