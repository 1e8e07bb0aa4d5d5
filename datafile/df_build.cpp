// Rebuild: key files recreated from the records.
//
// Phases:
//   collect  - read every slot once, keep (key value, record number) of the
//              live records whose value is not blank. When every key of
//              the file fits in the sort area together, one pass over the
//              records serves them all; otherwise each key has its own
//              pass;
//   runs     - when a key's sort area is full, sort it and append it as a
//              run to the ".KTP" file;
//   merge    - with runs, merge them (smallest head first); without, the
//              sorted area is the sequence;
//   pack     - write the leaves left to right, full except the last, then
//              each level above from the last values of the level below;
//              the root is node 1, the leaves take the highest numbers;
//   replace  - header, flush, close, rename over the old key file, remove
//              the run file, open the new key file.
// A large file whose keys all fit has them built side by side, a thread
// per key from collect to rename (see build_side_by_side).
// Values are collected in record order, so entries of equal values are in
// record order already and the sort need only order the values, keeping
// that order among equals.
#include "df_int.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "errors.h"
#include "files.h"

namespace {

constexpr size_t READ_CHUNK = 1u << 20;
constexpr size_t WRITE_CHUNK = 256u << 10;
constexpr size_t MERGE_BUFFER_MAX = 65520;
constexpr size_t RUN_WRITE = 64u << 10;
constexpr size_t COLLECT_BLOCK = 256;

// A few bytes, copied without a call: two overlapping moves of a fixed
// width (n at least 1).
inline void copy_small(uint8_t* to, const uint8_t* from, size_t n) {
    if (n >= 8 && n <= 16) {
        uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4 && n < 8) {
        uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + n - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + n - 4, &b, 4);
    } else if (n >= 1 && n < 4) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    } else if (n > 16 && n <= 32) {
        uint64_t a[2], b[2];
        std::memcpy(a, from, 16);
        std::memcpy(b, from + n - 16, 16);
        std::memcpy(to, a, 16);
        std::memcpy(to + n - 16, b, 16);
    } else {
        std::memcpy(to, from, n);
    }
}

// Bytes that are written before they are read: no zeroing on the way.
// Eight bytes more than asked, so that a value at the very end can be read
// eight bytes at a time.
struct ByteArea {
    std::unique_ptr<uint8_t[]> p;
    size_t size = 0;
    uint8_t* data() { return p.get(); }
    const uint8_t* data() const { return p.get(); }
    // At least n bytes, keeping the first keep.
    void reserve(size_t n, size_t keep = 0) {
        if (n <= size) return;
        std::unique_ptr<uint8_t[]> q(new uint8_t[n + 8]);
        if (keep) std::memcpy(q.get(), p.get(), keep);
        p = std::move(q);
        size = n;
    }
    void release() {
        p.reset();
        size = 0;
    }
};

// ---- Sorting the collected entries ----

// One entry in the sort: eight bytes of its value from some column on,
// high byte first, and its place in the collection.
struct SortItem {
    uint64_t prefix;
    uint32_t idx;
};
// The sort's own memory beside each collected entry at most: the items,
// the scratch the passes move them to, and the order handed out.
constexpr size_t SORT_BYTES_PER_ENTRY = 2 * sizeof(SortItem) + sizeof(uint32_t);
// Below this many, equal prefixes are put in order by comparing.
constexpr size_t SMALL_RANGE = 24;

// The n (1 to 8) bytes at v, high byte first, as the high bytes of the
// number; reads eight bytes whatever n is.
inline uint64_t prefix_at(const uint8_t* v, size_t n) {
    uint64_t p;
    std::memcpy(&p, v, 8);
    p = __builtin_bswap64(p);
    return n >= 8 ? p : p & (~0ull << (8 * (8 - n)));
}

// memcmp's sign, eight bytes at a time (reads up to seven bytes past n,
// which the collected entries leave room for; df_compare_bytes reads none
// and costs the sort a tenth more).
inline int compare_bytes(const uint8_t* a, const uint8_t* b, size_t n) {
    for (size_t i = 0; i < n; i += 8) {
        uint64_t x = prefix_at(a + i, n - i), y = prefix_at(b + i, n - i);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// Stable order of the items by prefix: least significant byte first, one
// counting pass per byte, bytes that all items share passed over.
// Only the high `bytes` bytes of the prefixes can differ.
void radix_by_prefix(SortItem* a, SortItem* tmp, size_t n, int bytes) {
    const int low = 8 - bytes;
    uint32_t counts[8][256];
    std::memset(counts[low], 0, sizeof counts[0] * (size_t)bytes);
    for (size_t i = 0; i < n; i++) {
        uint64_t p = a[i].prefix;
        for (int b = low; b < 8; b++) counts[b][(p >> (8 * b)) & 0xFF]++;
    }
    SortItem* from = a;
    SortItem* to = tmp;
    for (int b = low; b < 8; b++) {
        uint32_t* cnt = counts[b];
        if (cnt[(from[0].prefix >> (8 * b)) & 0xFF] == n) continue;
        uint32_t at = 0;
        for (int v = 0; v < 256; v++) {
            uint32_t k = cnt[v];
            cnt[v] = at;
            at += k;
        }
        for (size_t i = 0; i < n; i++) to[cnt[(from[i].prefix >> (8 * b)) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != a) std::copy(from, from + n, a);
}

// Entries of es bytes, the value from byte 4 on.
struct EntrySort {
    const uint8_t* ents;
    size_t es;
    size_t klen;
    const uint8_t* value(const SortItem& x) const { return ents + (size_t)x.idx * es + 4; }
    // Compares from column col on, equal values by their place.
    bool less(const SortItem& x, const SortItem& y, size_t col) const {
        int c = compare_bytes(value(x) + col, value(y) + col, klen - col);
        return c ? c < 0 : x.idx < y.idx;
    }
    void small(SortItem* a, size_t n, size_t col) const {
        for (size_t i = 1; i < n; i++) {
            SortItem x = a[i];
            size_t j = i;
            for (; j > 0 && less(x, a[j - 1], col); j--) a[j] = a[j - 1];
            a[j] = x;
        }
    }
    // Items in the order of their values from column col, in place order
    // among equals (the items come in place order).
    void range(SortItem* a, SortItem* tmp, size_t n, size_t col) const {
        if (n < 2) return;
        if (n < SMALL_RANGE) {
            small(a, n, col);
            return;
        }
        // Entries whose bytes so far are equal are often equal to the end
        // (one payee's entries): then they are in order already.
        if (col > 0) {
            const uint8_t* first = value(a[0]) + col;
            size_t i = 1;
            while (i < n && compare_bytes(value(a[i]) + col, first, klen - col) == 0) i++;
            if (i == n) return;
        }
        const size_t take = std::min<size_t>(8, klen - col);
        for (size_t i = 0; i < n; i++) a[i].prefix = prefix_at(value(a[i]) + col, take);
        radix_by_prefix(a, tmp, n, (int)take);
        if (col + 8 >= klen) return;
        for (size_t i = 0; i < n;) {
            size_t j = i + 1;
            while (j < n && a[j].prefix == a[i].prefix) j++;
            if (j - i > 1) range(a + i, tmp + i, j - i, col + 8);
            i = j;
        }
    }
};

// The sort's memory, kept from key to key so that each sort does not pay
// for fresh pages.
struct SortScratch {
    std::unique_ptr<SortItem[]> items, tmp;
    size_t items_size = 0;
    std::unique_ptr<uint32_t[]> order, group;
    size_t order_size = 0, group_size = 0;
    SortItem* get_items(size_t n) {
        if (n > items_size) {
            items.reset(new SortItem[n]);
            tmp.reset(new SortItem[n]);
            items_size = n;
        }
        return items.get();
    }
    uint32_t* get_order(size_t n) {
        if (n > order_size) {
            order.reset(new uint32_t[n]);
            order_size = n;
        }
        return order.get();
    }
    uint32_t* get_group(size_t n) {
        if (n > group_size) {
            group.reset(new uint32_t[n]);
            group_size = n;
        }
        return group.get();
    }
    std::unique_ptr<uint32_t[]> spare;
    size_t spare_size = 0;
    uint32_t* get_spare(size_t n) {
        if (n > spare_size) {
            spare.reset(new uint32_t[n]);
            spare_size = n;
        }
        return spare.get();
    }
};

inline uint64_t hash_bytes(const uint8_t* v, size_t n) {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    if (n < 8) {
        h ^= prefix_at(v, n);
        h *= 0xFF51AFD7ED558CCDull;
    } else {
        // Eight bytes at a time as they lie, the last eight overlapping.
        for (size_t i = 0; i + 8 < n; i += 8) h = (h ^ df_load64(v + i)) * 0xFF51AFD7ED558CCDull;
        h = (h ^ df_load64(v + n - 8)) * 0xFF51AFD7ED558CCDull;
    }
    h ^= h >> 33;
    // Every bit of the value reaches the low bits the table uses (a short
    // value sits in the high bits).
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

// Most keys hold few distinct values (payees, accounts, dates): the
// distinct values are found by hashing, sorted among themselves, and the
// entries dealt out by the place of their value, in their own order among
// equals. False, leaving the sort to the radix, when more than a quarter
// of the values are distinct.
bool order_by_distinct(const uint8_t* ents, size_t n, size_t es, size_t klen, SortScratch& sc, uint32_t* order) {
    const size_t cap = n / 4;
    if (cap < 16) return false;
    auto value = [&](size_t i) { return ents + i * es + 4; };
    uint32_t* group = sc.get_group(n);
    std::vector<uint32_t> reps;  // first entry of each distinct value
    constexpr uint32_t EMPTY = UINT32_MAX;
    std::vector<uint32_t> table(1024, EMPTY);
    size_t mask = table.size() - 1;
    for (size_t i = 0; i < n; i++) {
        const uint8_t* v = value(i);
        size_t h = (size_t)hash_bytes(v, klen) & mask;
        uint32_t g;
        for (;;) {
            g = table[h];
            if (g == EMPTY || df_same_bytes(value(reps[g]), v, klen)) break;
            h = (h + 1) & mask;
        }
        if (g == EMPTY) {
            if (reps.size() == cap) return false;
            g = (uint32_t)reps.size();
            reps.push_back((uint32_t)i);
            table[h] = g;
            if (reps.size() * 2 > table.size()) {
                table.assign(table.size() * 2, EMPTY);
                mask = table.size() - 1;
                for (uint32_t x = 0; x < reps.size(); x++) {
                    size_t y = (size_t)hash_bytes(value(reps[x]), klen) & mask;
                    while (table[y] != EMPTY) y = (y + 1) & mask;
                    table[y] = x;
                }
            }
        }
        group[i] = g;
    }
    // The distinct values in order (each once: no ties).
    const size_t nd = reps.size();
    std::vector<SortItem> items(nd), tmp(nd);
    for (size_t g = 0; g < nd; g++) items[g].idx = reps[g];
    EntrySort{ents, es, klen}.range(items.data(), tmp.data(), nd, 0);
    // Where each value's entries begin in the order.
    std::vector<uint32_t> start(nd);
    for (size_t i = 0; i < n; i++) start[group[i]]++;
    uint32_t at = 0;
    for (size_t r = 0; r < nd; r++) {
        uint32_t g = group[items[r].idx];  // a value's first entry names its group
        uint32_t k = start[g];
        start[g] = at;
        at += k;
    }
    for (size_t i = 0; i < n; i++) order[start[group[i]]++] = (uint32_t)i;
    return true;
}

// Values of at most four bytes (an account, a date) among many entries:
// counted into their places, sixteen bits at a time, the low half first;
// each pass keeps the order among equals.
constexpr size_t COUNTING_MIN_ENTRIES = 4096;
void order_by_counting(const uint8_t* ents, size_t n, size_t es, size_t klen, SortScratch& sc, uint32_t* order) {
    uint32_t* key = sc.get_group(n);
    for (size_t i = 0; i < n; i++) key[i] = (uint32_t)big_endian_at(ents + i * es + 4, klen);
    std::vector<uint32_t> count(65536);
    auto deal = [&](const uint32_t* from, uint32_t* to, int shift) {
        std::fill(count.begin(), count.end(), 0);
        for (size_t j = 0; j < n; j++) count[(from ? key[from[j]] : key[j]) >> shift & 0xFFFF]++;
        uint32_t at = 0;
        for (uint32_t& c : count) {
            const uint32_t k = c;
            c = at;
            at += k;
        }
        for (size_t j = 0; j < n; j++) {
            const uint32_t i = from ? from[j] : (uint32_t)j;
            to[count[key[i] >> shift & 0xFFFF]++] = i;
        }
    };
    if (klen <= 2) {
        deal(nullptr, order, 0);
        return;
    }
    uint32_t* low_first = sc.get_spare(n);
    deal(nullptr, low_first, 0);
    deal(low_first, order, 16);
}

// Whether the entries' values from column col on come in order.
bool in_order_from(const uint8_t* ents, size_t n, size_t es, size_t col) {
    const size_t len = es - 4 - col;
    for (size_t i = 1; i < n; i++)
        if (compare_bytes(ents + (i - 1) * es + 4 + col, ents + i * es + 4 + col, len) > 0) return false;
    return true;
}

// The order of the n collected entries (the places in the collection):
// nullptr when they are in order already (I.D. numbers and dates mostly
// are, costing one comparison each). parts are where the value's later
// components start: when the components from one of them on come in
// order already (a date then the I.D. number), only the bytes before it
// need sorting, equal ones keeping their order.
const uint32_t* order_entries(const uint8_t* ents, size_t n, size_t es, const std::vector<size_t>& parts,
                              SortScratch& sc) {
    size_t klen = es - 4;
    if (in_order_from(ents, n, es, 0)) return nullptr;
    for (size_t col : parts)
        if (in_order_from(ents, n, es, col)) {
            klen = col;
            break;
        }
    uint32_t* order = sc.get_order(n);
    if (klen <= 4 && n >= COUNTING_MIN_ENTRIES) {
        order_by_counting(ents, n, es, klen, sc, order);
        return order;
    }
    if (order_by_distinct(ents, n, es, klen, sc, order)) return order;
    SortItem* items = sc.get_items(n);
    for (size_t j = 0; j < n; j++) items[j].idx = (uint32_t)j;
    EntrySort{ents, es, klen}.range(items, sc.tmp.get(), n, 0);
    for (size_t j = 0; j < n; j++) order[j] = items[j].idx;
    return order;
}

// ---- Key values straight from the record ----

// a-z as A-Z in eight bytes at once; every other byte as it is.
inline uint64_t upper8(uint64_t x) {
    constexpr uint64_t ONES = 0x0101010101010101ull, HIGH = 0x8080808080808080ull;
    const uint64_t low7 = x & ~HIGH;
    const uint64_t from_a = low7 + (0x80 - 'a') * ONES;      // high bit: at least 'a'
    const uint64_t past_z = low7 + (0x80 - 'z' - 1) * ONES;  // high bit: past 'z'
    const uint64_t lower = from_a & ~past_z & ~x & HIGH;     // and not a byte from 0x80 up
    return x ^ (lower >> 2);                                 // 0x20 off each
}

// n bytes upper-cased; eight at a time where there are eight (the last
// eight overlapping, upper-casing twice changing nothing).
inline void copy_upper(uint8_t* to, const uint8_t* from, size_t n) {
    if (n < 8) {
        for (size_t i = 0; i < n; i++) {
            uint8_t ch = from[i];
            to[i] = (uint8_t)(ch - ((uint8_t)(ch - 'a') < 26 ? 'a' - 'A' : 0));
        }
        return;
    }
    for (size_t i = 0;; i += 8) {
        if (i + 8 > n) i = n - 8;
        uint64_t x;
        std::memcpy(&x, from + i, 8);
        x = upper8(x);
        std::memcpy(to + i, &x, 8);
        if (i + 8 == n) return;
    }
}

// kf_build_value compiled for one key: a step per component.
enum ValueKind : uint8_t { VK_COPY, VK_UPPER, VK_LONG, VK_DECIMAL };
struct ValueStep {
    ValueKind kind;
    uint8_t blank;  // the field's blank byte
    uint16_t from;  // in the record
    uint16_t length;
};
struct ValueBuilder {
    std::vector<ValueStep> steps;
    bool general = false;  // a layout the steps do not cover: kf_build_value
    std::vector<KfBlankPart> blank;
    // Builds the value into out; whether it is blank (every field's bytes
    // their blank), decided on the way.
    bool build(const FileDecl& d, const KeyDecl& kd, const uint8_t* rec, uint8_t* out) const {
        if (general) {
            kf_build_value(d, kd, rec, out);
            return kf_record_is_blank(blank, rec);
        }
        bool filled = false;
        for (const ValueStep& st : steps) {
            const uint8_t* src = rec + st.from;
            for (int i = 0; !filled && i < st.length; i++) filled = src[i] != st.blank;
            switch (st.kind) {
                case VK_COPY:
                    copy_small(out, src, st.length);
                    break;
                case VK_UPPER:
                    copy_upper(out, src, st.length);
                    break;
                case VK_LONG:
                    kf_long_key_bytes(src, out);
                    break;
                case VK_DECIMAL:
                    kf_decimal_key_bytes(src, st.length, out);
                    break;
            }
            out += st.length;
        }
        return !filled;
    }
};

ValueBuilder compile_value(const FileDecl& d, const KeyDecl& kd) {
    ValueBuilder b;
    b.blank = kf_blank_parts(d, kd);
    const bool nocase = (kd.attributes & KEY_ATTR_NOCASE) != 0;
    for (int c = 0; c < kd.n_components; c++) {
        const FieldDecl& f = d.fields[kd.components[c] - 1];
        const bool text = f.type == FT_STRING || f.type == FT_GROUP;
        ValueStep st{VK_COPY, (uint8_t)(text ? ' ' : 0), f.offset, f.length};
        switch (f.type) {
            case FT_STRING:
            case FT_GROUP:
                st.kind = nocase ? VK_UPPER : VK_COPY;
                break;
            case FT_BYTE:
                b.general |= f.length != 1;
                break;
            case FT_LONG:
                st.kind = VK_LONG;
                b.general |= f.length != 4;
                break;
            case FT_DECIMAL:
                st.kind = VK_DECIMAL;
                b.general |= f.length == 0;
                break;
        }
        b.steps.push_back(st);
    }
    return b;
}

// ---- Collecting ----

struct RunFile {
    std::string path;
    int fd = -1;
    uint64_t size = 0;
    std::vector<std::pair<uint64_t, uint64_t>> runs;  // offset, entries
    ~RunFile() {
        if (fd >= 0) plat_files().close(fd);
        if (!path.empty() && fd != -2) plat_files().unlink(path.c_str());
    }
};

// One key being built.
struct KeyBuild {
    int index = 0;
    const KeyDecl* kd = nullptr;
    size_t klen = 0;
    size_t es = 0;  // entry: record number and value
    bool keep_blanks = false;
    ValueBuilder value;
    std::vector<size_t> parts;  // where the value's second and later components start
    size_t capacity = 0;        // entries the sort area holds
    size_t room = 0;            // entries ents holds now (up to capacity)
    ByteArea ents;              // entries as a node holds them, in record order
    size_t count = 0;
    uint64_t n_entries = 0;
    RunFile rf;
};

void init_build(KeyBuild& b, const DfState& s, const FileDecl& d, int index) {
    b.index = index;
    b.kd = &d.keys[index];
    b.klen = (size_t)kf_key_length(d, *b.kd);
    b.es = b.klen + 4;
    b.keep_blanks = (b.kd->attributes & KEY_ATTR_BLANKS) != 0;
    b.value = compile_value(d, *b.kd);
    size_t at = 0;
    for (int c = 0; c + 1 < b.kd->n_components; c++) {
        at += d.fields[b.kd->components[c] - 1].length;
        b.parts.push_back(at);
    }
    b.rf.path = df_replace_extension(s.path, ".KTP");
}

// The sorted area to the run file, a piece at a time.
void write_run(KeyBuild& b, SortScratch& sc) {
    const PlatFiles& pf = plat_files();
    RunFile& rf = b.rf;
    if (rf.fd < 0) {
        if (int e = pf.create(rf.path.c_str(), &rf.fd); e) df_os_stop(rf.path, e);
    }
    const uint32_t* order = order_entries(b.ents.data(), b.count, b.es, b.parts, sc);
    std::vector<uint8_t> out(std::max<size_t>(RUN_WRITE / b.es, 1) * b.es);
    uint64_t at = rf.size;
    size_t used = 0;
    for (size_t i = 0; i < b.count; i++) {
        const size_t idx = order ? order[i] : i;
        copy_small(out.data() + used, b.ents.data() + idx * b.es, b.es);
        used += b.es;
        if (used + b.es > out.size() || i + 1 == b.count) {
            if (pf.pwrite(rf.fd, out.data(), used, at) != 0) df_stop(rf.path, ERR_INVALID_KEY_DECL);
            at += used;
            used = 0;
        }
    }
    rf.runs.push_back({rf.size, b.count});
    rf.size = at;
    b.count = 0;
}

// Room for one more entry: the area grown up to its capacity, or, full,
// written out as a run.
void make_room(KeyBuild& b, SortScratch& sc) {
    if (b.count == b.capacity) {
        write_run(b, sc);
        return;
    }
    b.room = std::min(b.capacity, std::max<size_t>(1024, b.count * 2));
    b.ents.reserve(b.room * b.es, b.count * b.es);
}

inline void take_value(KeyBuild& b, const FileDecl& d, const uint8_t* rec, uint32_t r, SortScratch& sc) {
    if (b.count == b.room) make_room(b, sc);
    uint8_t* e = b.ents.data() + b.count * b.es;
    put32(e, r);
    // Built in its place; a blank value is left there to be overwritten.
    if (b.value.build(d, *b.kd, rec, e + 4) && !b.keep_blanks) return;
    b.count++;
    b.n_entries++;
}

// One pass over the records for every key in keys.
// Room in b's area, before a pass over the records, for as many entries as
// the file has live records (up to the area's capacity).
void make_first_room(KeyBuild& b, const DfState& s) {
    const uint64_t live = s.hdr.n_deleted < s.hdr.n_slots ? s.hdr.n_slots - s.hdr.n_deleted : 0;
    b.room = (size_t)std::min<uint64_t>(b.capacity, std::max<uint64_t>(live, 1));
    b.ents.reserve(b.room * b.es);
}

void collect(DfState& s, const FileDecl& d, std::vector<KeyBuild*>& keys, SortScratch& sc) {
    const PlatFiles& pf = plat_files();
    const size_t slot_size = df_slot_size(s);
    for (KeyBuild* b : keys) make_first_room(*b, s);
    const size_t per_chunk = std::max<size_t>(1, READ_CHUNK / slot_size);
    ByteArea chunk;
    for (uint32_t r = 1; r <= s.hdr.n_slots;) {
        // Through the file's views where it can be mapped (no copy), else
        // read a piece at a time.
        uint32_t mapped = 0;
        const uint8_t* slot = df_mapped_slots(s, r, &mapped);
        size_t n = mapped;
        if (!slot || !mapped) {
            n = (size_t)std::min<uint64_t>(per_chunk, (uint64_t)s.hdr.n_slots - r + 1);
            chunk.reserve(per_chunk * slot_size);
            size_t got = 0;
            if (int e = pf.pread(s.fd, chunk.data(), n * slot_size, df_slot_offset(s, r), &got); e)
                df_os_stop(s.path, e);
            if (got != n * slot_size) df_stop(s.path, ERR_INVALID_DATA_FILE);
            slot = chunk.data();
        }
        // A block of slots at a time, key by key: the block stays in the
        // cache while each key takes its values from it.
        for (size_t done = 0; done < n;) {
            const size_t block = std::min<size_t>(COLLECT_BLOCK, n - done);
            for (KeyBuild* b : keys) {
                const uint8_t* p = slot;
                for (size_t i = 0; i < block; i++, p += slot_size)
                    if (!(p[0] & DF_STATUS_DELETED)) take_value(*b, d, p + DF_SLOT_PREFIX, r + (uint32_t)i, sc);
            }
            done += block;
            r += (uint32_t)block;
            slot += block * slot_size;
        }
    }
}

// ---- The sorted sequence ----

// The entries in order, from memory or merged from runs.
struct Source {
    size_t es = 0;
    size_t key_len = 0;
    // In memory: the collected entries and their order.
    const uint8_t* ents = nullptr;
    const uint32_t* order = nullptr;  // none: the entries are in order
    size_t mem_pos = 0, mem_n = 0;
    bool in_memory = false;
    // Runs
    RunFile* rf = nullptr;
    struct Run {
        uint64_t off, left;
        std::vector<uint8_t> buf;
        size_t pos = 0, n = 0;
    };
    std::vector<Run> runs;
    std::vector<size_t> heap;

    bool run_less(size_t x, size_t y) const {
        const uint8_t* ex = runs[x].buf.data() + runs[x].pos * es;
        const uint8_t* ey = runs[y].buf.data() + runs[y].pos * es;
        int c = std::memcmp(ex + 4, ey + 4, key_len);
        if (c) return c < 0;
        return le32(ex) < le32(ey);
    }
    bool fill(size_t i) {
        Run& r = runs[i];
        if (r.pos < r.n) return true;
        if (r.left == 0) return false;
        size_t per = r.buf.size() / es;
        size_t n = (size_t)std::min<uint64_t>(per, r.left);
        size_t got = 0;
        int e = plat_files().pread(rf->fd, r.buf.data(), n * es, r.off, &got);
        if (e || got != n * es) df_stop(rf->path, ERR_INVALID_KEY_DECL);
        r.off += n * es;
        r.left -= n;
        r.pos = 0;
        r.n = n;
        return true;
    }
    void heap_push(size_t i) {
        heap.push_back(i);
        std::push_heap(heap.begin(), heap.end(), [&](size_t x, size_t y) { return run_less(y, x); });
    }
    size_t heap_pop() {
        std::pop_heap(heap.begin(), heap.end(), [&](size_t x, size_t y) { return run_less(y, x); });
        size_t i = heap.back();
        heap.pop_back();
        return i;
    }
    void start_merge(size_t memory) {
        size_t share = std::min(MERGE_BUFFER_MAX, memory / std::max<size_t>(1, rf->runs.size()));
        share = std::max(share / es, (size_t)1) * es;
        for (auto& [off, n] : rf->runs) {
            Run r;
            r.off = off;
            r.left = n;
            r.buf.resize(share);
            runs.push_back(std::move(r));
        }
        for (size_t i = 0; i < runs.size(); i++)
            if (fill(i)) heap_push(i);
    }
    // Up to n entries in order into out; how many.
    size_t take(uint8_t* out, size_t n) {
        if (in_memory) {
            n = std::min(n, mem_n - mem_pos);
            if (n == 0) return 0;
            if (!order) {
                std::memcpy(out, ents + mem_pos * es, n * es);
            } else {
                for (size_t i = 0; i < n; i++) copy_small(out + i * es, ents + (size_t)order[mem_pos + i] * es, es);
            }
            mem_pos += n;
            return n;
        }
        size_t got = 0;
        for (; got < n && !heap.empty(); got++) {
            size_t i = heap_pop();
            copy_small(out + got * es, runs[i].buf.data() + runs[i].pos * es, es);
            runs[i].pos++;
            if (fill(i)) heap_push(i);
        }
        return got;
    }
};

// ---- Writing the tree ----

// Nodes in numbered order into one buffer, written a large piece at a
// time. The first failed write is kept and nothing is written after it.
struct NodeWriter {
    int fd;
    ByteArea& buf;  // WRITE_CHUNK bytes
    uint64_t buf_off = 0;
    size_t used = 0;
    int os_error = 0;
    // Node node_no, its header zeroed, to be filled in place until the
    // next call (end() zeroes what its entries leave).
    KfNode& node(uint32_t node_no) {
        uint64_t off = (uint64_t)node_no * KF_NODE_SIZE;
        if (used && (buf_off + used != off || used + KF_NODE_SIZE > buf.size)) flush();
        if (!used) buf_off = off;
        uint8_t* at = buf.data() + used;
        std::memset(at, 0, KF_NODE_HEADER);
        used += KF_NODE_SIZE;
        return *reinterpret_cast<KfNode*>(at);
    }
    static void end(KfNode& n, size_t entry_bytes) {
        std::memset(n.b + KF_NODE_HEADER + entry_bytes, 0, KF_NODE_SIZE - KF_NODE_HEADER - entry_bytes);
    }
    void write(const uint8_t* p, size_t n, uint64_t off) {
        if (!os_error) os_error = plat_files().pwrite(fd, p, n, off);
    }
    void flush() {
        if (!used) return;
        write(buf.data(), used, buf_off);
        used = 0;
    }
};

uint32_t ceil_div(uint64_t a, uint64_t b) { return (uint32_t)((a + b - 1) / b); }

// How many nodes each level of the packed tree has, bottom-up, and the
// number of its first node.
struct TreeShape {
    std::vector<uint32_t> level_nodes;
    std::vector<uint32_t> first;
    uint64_t total = 0;
};

// ERR_INSUFFICIENT_MEMORY when the tree would outgrow a key file's node
// numbers.
int tree_shape(uint64_t n_entries, uint32_t per_node, TreeShape* t) {
    if (n_entries == 0) {
        t->level_nodes.push_back(1);
    } else {
        uint64_t n = ceil_div(n_entries, per_node);
        t->level_nodes.push_back((uint32_t)n);
        while (n > 1) {
            n = ceil_div(n, per_node);
            t->level_nodes.push_back((uint32_t)n);
        }
    }
    for (uint32_t c : t->level_nodes) t->total += c;
    if (t->total > UINT32_MAX / KF_NODE_SIZE) return ERR_INSUFFICIENT_MEMORY;
    t->first.resize(t->level_nodes.size());
    uint64_t below = 0;
    for (size_t l = 0; l < t->level_nodes.size(); l++) {
        below += t->level_nodes[l];
        t->first[l] = (uint32_t)(t->total - below + 1);
    }
    return 0;
}

// Writes the packed tree of the sorted entries and fills the header;
// ERR_INVALID_KEY_DECL when the source gives fewer entries than counted
// (a failed write is the writer's).
[[nodiscard]] int pack_tree(KfState& k, NodeWriter& w, Source& src, uint64_t n_entries, const TreeShape& t) {
    const uint32_t P = (uint32_t)k.per_node;
    const size_t es = (size_t)k.esize;
    const size_t klen = (size_t)k.key_len;
    const std::vector<uint32_t>& level_nodes = t.level_nodes;
    const std::vector<uint32_t>& first = t.first;
    bool single = level_nodes.size() == 1;
    // Leaves.
    std::vector<uint8_t> last_values;  // one key value per node of the level
    last_values.reserve((size_t)level_nodes[0] * klen);
    uint32_t first_recno = 0, last_recno = 0;
    uint64_t emitted = 0;
    for (uint32_t i = 0; i < level_nodes[0]; i++) {
        uint32_t no = first[0] + i;
        KfNode& n = w.node(no);
        const uint32_t want = (uint32_t)std::min<uint64_t>(P, n_entries - emitted);
        uint8_t* at = node_entry(n, k, 0);
        const uint32_t cnt = (uint32_t)src.take(at, want);
        if (cnt != want) return ERR_INVALID_KEY_DECL;
        if (cnt) {
            if (emitted == 0) first_recno = le32(at);
            last_recno = le32(at + (cnt - 1) * es);
        }
        emitted += cnt;
        at += cnt * es;
        node_set_count(n, (int)cnt);
        NodeWriter::end(n, cnt * es);
        if (!single) {
            node_set_next(n, i + 1 < level_nodes[0] ? no + 1 : 0);
            node_set_prev(n, i > 0 ? no - 1 : 0);
            node_set_parent(n, first[1] + i / P);
        }
        if (cnt) last_values.insert(last_values.end(), at - es + 4, at);
    }
    w.flush();
    // Levels above.
    for (size_t l = 1; l < level_nodes.size(); l++) {
        std::vector<uint8_t> next_values;
        uint32_t children = level_nodes[l - 1];
        bool root = l + 1 == level_nodes.size();
        for (uint32_t i = 0; i < level_nodes[l]; i++) {
            uint32_t no = first[l] + i;
            KfNode& n = w.node(no);
            uint32_t cnt = 0;
            for (; cnt < P && (uint64_t)i * P + cnt < children; cnt++) {
                uint32_t child = (uint32_t)((uint64_t)i * P + cnt);
                uint8_t* at = node_entry(n, k, (int)cnt);
                put32(at, first[l - 1] + child);
                std::memcpy(at + 4, last_values.data() + (size_t)child * klen, klen);
            }
            node_set_count(n, (int)cnt);
            NodeWriter::end(n, cnt * es);
            if (!root) {
                node_set_next(n, i + 1 < level_nodes[l] ? no + 1 : 0);
                node_set_prev(n, i > 0 ? no - 1 : 0);
                node_set_parent(n, first[l + 1] + i / P);
            }
            next_values.insert(next_values.end(), node_entry(n, k, (int)cnt - 1) + 4,
                               node_entry(n, k, (int)cnt - 1) + es);
        }
        w.flush();
        last_values.swap(next_values);
    }
    k.hdr.root = 1;
    k.hdr.n_entries = (uint32_t)n_entries;
    k.hdr.n_nodes = (uint32_t)t.total;
    k.hdr.last_leaf = (uint32_t)t.total;
    k.hdr.first_recno = first_recno;
    k.hdr.last_recno = last_recno;
    k.hdr.depth = (uint16_t)level_nodes.size();
    uint8_t hb[KF_NODE_SIZE] = {};
    kf_header_pack(k.hdr, hb);
    w.write(hb, sizeof hb, 0);
    return 0;
}

// What one BUILD keeps from key to key: the sort's items and the write
// buffer, so that each key does not pay for fresh pages again.
struct BuildMemory {
    SortScratch sort;
    ByteArea out;
};

// A new key file written under its temporary name and not yet put in
// force; removed when it never is (a stop on the way).
struct NewKeyFile {
    int fd = -1;
    std::string path;  // the temporary name
    std::string final_path;
    NewKeyFile() = default;
    NewKeyFile(const NewKeyFile&) = delete;
    NewKeyFile& operator=(const NewKeyFile&) = delete;
    ~NewKeyFile() {
        if (fd >= 0) plat_files().close(fd);
        if (!path.empty()) plat_files().unlink(path.c_str());
    }
};

// The old key file closed and the new one created empty beside it.
void start_key_file(DataFile& f, const KeyBuild& b, NewKeyFile& nk) {
    DfState& s = *f.st;
    const FileDecl& d = *f.decl;
    KfState& k = s.keys[(size_t)b.index];
    kf_close(k);
    kf_init_state(k, d, *b.kd);
    k.path = kf_file_name(s.path, b.index + 1, (b.kd->attributes & KEY_ATTR_INDEX) != 0);
    k.hdr = kf_empty_header(d, *b.kd);
    // The new tree is written beside the old key file and renamed over it,
    // so a program killed here leaves one or the other, never half of one.
    nk.final_path = k.path;
    const std::string tpath = k.path + DF_BUILD_TEMP_SUFFIX;
    if (int e = plat_files().create(tpath.c_str(), &nk.fd); e) df_os_stop(tpath, e);
    nk.path = tpath;
}

// How a step of the build failed: an OS error of the file at where, or
// an engine code.
struct Failure {
    int code = 0;
    int os_error = 0;
    std::string where;
    explicit operator bool() const { return code || os_error; }
};

[[noreturn]] void stop_with(const Failure& e) {
    if (e.os_error) df_os_stop(e.where, e.os_error);
    df_stop(e.where, e.code);
}

// The collected entries of b, sorted in memory.
void order_in_memory(KeyBuild& b, SortScratch& sc, Source& src) {
    src.in_memory = true;
    src.ents = b.ents.data();
    src.mem_n = b.count;
    src.order = order_entries(b.ents.data(), b.count, b.es, b.parts, sc);
}

// The sorted entries packed into the new key file's tree, its area then
// given back.
[[nodiscard]] Failure write_tree(KeyBuild& b, KfState& k, Source& src, int fd, ByteArea& out) {
    TreeShape shape;
    if (int c = tree_shape(b.n_entries, (uint32_t)k.per_node, &shape); c) return {c, 0, k.path};
    out.reserve(WRITE_CHUNK);
    NodeWriter w{fd, out};
    const int c = pack_tree(k, w, src, b.n_entries, shape);
    b.ents.release();
    if (w.os_error || c) return {c, w.os_error, k.path};
    return {};
}

// The collected key sorted and written as a new key file beside the old
// one, its writing to disk started.
void write_key_file(DataFile& f, KeyBuild& b, size_t memory, BuildMemory& m, NewKeyFile& nk) {
    start_key_file(f, b, nk);
    Source src;
    src.es = b.es;
    src.key_len = b.klen;
    if (!b.rf.runs.empty()) {
        if (b.count) write_run(b, m.sort);
        b.ents.release();
        src.rf = &b.rf;
        src.start_merge(memory);
    } else {
        order_in_memory(b, m.sort, src);
    }
    if (Failure e = write_tree(b, f.st->keys[(size_t)b.index], src, nk.fd, m.out)) stop_with(e);
    if (df_sync() != DF_SYNC_OFF) plat_start_writeback(nk.fd);
}

// Closed and renamed over the old key file; flushed first by the caller.
[[nodiscard]] Failure rename_over(NewKeyFile& nk) {
    const PlatFiles& pf = plat_files();
    pf.close(nk.fd);
    nk.fd = -1;
    if (int e = pf.rename(nk.path.c_str(), nk.final_path.c_str()); e) return {0, e, nk.final_path};
    nk.path.clear();
    return {};
}

// The new key file, in force, opened.
[[nodiscard]] Failure open_new(DataFile& f, const KeyBuild& b, const NewKeyFile& nk) {
    DfState& s = *f.st;
    if (int c = kf_open(s.keys[(size_t)b.index], *f.decl, *b.kd, nk.final_path, s.read_only); c)
        return {c, 0, nk.final_path};
    return {};
}

// Flushed, closed, renamed over the old key file, opened.
void put_in_force(DataFile& f, const KeyBuild& b, NewKeyFile& nk) {
    if (df_sync() != DF_SYNC_OFF) {
        if (int e = plat_files().fsync(nk.fd); e) df_os_stop(nk.path, e);
    }
    if (Failure e = rename_over(nk)) stop_with(e);
    if (Failure e = open_new(f, b, nk)) stop_with(e);
}

size_t entry_memory(const KeyBuild& b) { return b.es + SORT_BYTES_PER_ENTRY; }

// ---- A file's keys built side by side ----
//
// Each key is collected, sorted, packed, written, flushed and renamed over
// its old key file by a worker thread, reading the records through one
// view of them all; this thread opens the new key files. Each key file is
// still either the old one or the whole new one, whenever the program
// stops, and a failure stops the build as one key after the other would
// (the first in key order).

// Below this many slots a file's keys are built faster than threads start.
constexpr uint32_t SIDE_BY_SIDE_MIN_SLOTS = 4096;

// How one key's worker ended.
struct KeyOutcome {
    Failure failure;
    std::exception_ptr thrown;
    bool done = false;
};

struct SideBySide {
    DfState* s = nullptr;
    const FileDecl* d = nullptr;
    std::vector<KeyBuild>* builds = nullptr;
    std::vector<std::unique_ptr<NewKeyFile>>* made = nullptr;
    const uint8_t* slots = nullptr;  // slot 1 in the view
    std::vector<KeyOutcome> outcomes;
    std::vector<size_t> order;  // of the keys taken, the largest entries first
    std::atomic<size_t> next{0};
    std::atomic<bool> abandon{false};
    std::mutex mu;
    std::condition_variable finished;
};

// Key b collected, sorted and written to its new file, flushed as a
// build one after the other flushes it, and put in place of the old.
[[nodiscard]] Failure build_one(SideBySide& job, KeyBuild& b, NewKeyFile& nk, BuildMemory& m) {
    DfState& s = *job.s;
    const size_t slot_size = df_slot_size(s);
    make_first_room(b, s);
    const uint8_t* p = job.slots;
    for (uint32_t r = 1; r <= s.hdr.n_slots; r++, p += slot_size)
        if (!(p[0] & DF_STATUS_DELETED)) take_value(b, *job.d, p + DF_SLOT_PREFIX, r, m.sort);
    Source src;
    src.es = b.es;
    src.key_len = b.klen;
    order_in_memory(b, m.sort, src);
    if (Failure e = write_tree(b, s.keys[(size_t)b.index], src, nk.fd, m.out)) return e;
    if (df_sync() != DF_SYNC_OFF) {
        plat_start_writeback(nk.fd);
        if (int e = plat_files().fsync(nk.fd); e) return {0, e, nk.path};
    }
    return rename_over(nk);
}

void crew_work(SideBySide& job) {
    BuildMemory m;
    for (;;) {
        if (job.abandon.load()) return;
        const size_t n = job.next.fetch_add(1);
        if (n >= job.order.size()) return;
        const size_t i = job.order[n];
        KeyOutcome& out = job.outcomes[i];
        try {
            out.failure = build_one(job, (*job.builds)[i], *(*job.made)[i], m);
        } catch (...) {
            out.thrown = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> g(job.mu);
            out.done = true;
        }
        job.finished.notify_all();
    }
}

// The workers; gone (told to take no more keys and waited for) however
// the scope that started them is left.
struct Crew {
    SideBySide& job;
    std::vector<std::thread> threads;
    Crew(SideBySide& j, size_t n) : job(j) {
        for (size_t i = 0; i < n; i++) {
            try {
                threads.emplace_back(crew_work, std::ref(job));
            } catch (const std::system_error&) {
                break;  // as many as the system gives
            }
        }
        if (threads.empty()) crew_work(job);
    }
    KeyOutcome& wait(size_t i) {
        std::unique_lock<std::mutex> g(job.mu);
        job.finished.wait(g, [&] { return job.outcomes[i].done; });
        return job.outcomes[i];
    }
    ~Crew() {
        job.abandon = true;
        for (std::thread& t : threads) t.join();
    }
};

size_t g_build_threads = 0;

// How many workers build the keys side by side: none when the machine has
// one core, the file is small, or the budget cannot hold the entries and
// sort of two workers together.
size_t side_by_side_workers(const DfState& s, const std::vector<KeyBuild>& builds, size_t memory) {
    const size_t cores = g_build_threads ? g_build_threads : std::thread::hardware_concurrency();
    if (cores < 2 || builds.size() < 2 || s.hdr.n_slots < SIDE_BY_SIDE_MIN_SLOTS) return 0;
    uint64_t per_worker = 0;
    for (const KeyBuild& b : builds)
        per_worker = std::max<uint64_t>(per_worker, (uint64_t)s.hdr.n_slots * entry_memory(b) + WRITE_CHUNK);
    const uint64_t n = std::min<uint64_t>({cores, builds.size(), memory / per_worker});
    return n < 2 ? 0 : (size_t)n;
}

// False, having done nothing, when the records cannot be seen in one view.
bool build_side_by_side(DataFile& f, std::vector<KeyBuild>& builds, size_t workers) {
    DfState& s = *f.st;
    const PlatFiles& pf = plat_files();
    const uint64_t end = df_slot_offset(s, s.hdr.n_slots) + df_slot_size(s);
    uint64_t size = 0;
    const uint8_t* view = nullptr;
    if (pf.fsize(s.fd, &size) || size < end || pf.map(s.fd, 0, (size_t)end, &view)) return false;
    struct Unmap {
        const uint8_t* at;
        size_t len;
        ~Unmap() { plat_files().unmap(at, len); }
    } unmap{view, (size_t)end};
    std::vector<std::unique_ptr<NewKeyFile>> made;
    for (KeyBuild& b : builds) {
        b.capacity = std::max<size_t>(s.hdr.n_slots, 2);
        made.push_back(std::make_unique<NewKeyFile>());
        start_key_file(f, b, *made.back());
    }
    SideBySide job;
    job.s = &s;
    job.d = f.decl;
    job.builds = &builds;
    job.made = &made;
    job.slots = view + df_slot_offset(s, 1);
    job.outcomes = std::vector<KeyOutcome>(builds.size());
    // The keys that take longest first, so that no long one is left for
    // the end when there are more keys than workers.
    for (size_t i = 0; i < builds.size(); i++) job.order.push_back(i);
    std::stable_sort(job.order.begin(), job.order.end(),
                     [&](size_t x, size_t y) { return builds[x].es > builds[y].es; });
    // A failure is raised once the workers are gone: the first in key
    // order, as one after the other would meet it.
    std::exception_ptr thrown;
    Failure failure;
    {
        Crew crew(job, workers);
        for (size_t i = 0; i < builds.size() && !thrown && !failure; i++) {
            KeyOutcome& out = crew.wait(i);
            thrown = out.thrown;
            failure = out.failure;
            if (!thrown && !failure) failure = open_new(f, builds[i], *made[i]);
        }
    }
    if (thrown) std::rethrow_exception(thrown);
    if (failure) stop_with(failure);
    return true;
}

// Every key in wanted: in one pass when the sort area holds them all for
// every slot of the file, else each with its own pass (and runs when its
// own area is full).
void build_keys(DataFile& f, const std::vector<int>& wanted) {
    DfState& s = *f.st;
    const FileDecl& d = *f.decl;
    const size_t memory = df_memory_budget();
    std::vector<KeyBuild> builds(wanted.size());
    BuildMemory m;
    // The keys are sorted one after the other, each area freed once its
    // key file is written: the sort's own bytes are needed once.
    size_t per_slot = SORT_BYTES_PER_ENTRY;
    for (size_t i = 0; i < wanted.size(); i++) {
        init_build(builds[i], s, d, wanted[i]);
        per_slot += builds[i].es;
    }
    if (builds.size() > 1 && (uint64_t)s.hdr.n_slots * per_slot + 12 <= memory) {
        if (size_t n = side_by_side_workers(s, builds, memory); n && build_side_by_side(f, builds, n)) return;
        // Each slot gives a key one entry at most: no area fills.
        std::vector<KeyBuild*> all;
        for (KeyBuild& b : builds) {
            b.capacity = std::max<size_t>(s.hdr.n_slots, 2);
            all.push_back(&b);
        }
        collect(s, d, all, m.sort);
        // Every key file is written before the first is waited for, so
        // the disk works on one while the next is sorted.
        std::vector<std::unique_ptr<NewKeyFile>> made;
        for (KeyBuild& b : builds) {
            made.push_back(std::make_unique<NewKeyFile>());
            write_key_file(f, b, memory, m, *made.back());
        }
        for (size_t i = 0; i < builds.size(); i++) put_in_force(f, builds[i], *made[i]);
        return;
    }
    for (KeyBuild& b : builds) {
        b.capacity = memory > 12 ? (memory - 12) / entry_memory(b) : 0;
        if (b.capacity < 2) b.capacity = 2;
        std::vector<KeyBuild*> one{&b};
        collect(s, d, one, m.sort);
        NewKeyFile nk;
        write_key_file(f, b, memory, m, nk);
        put_in_force(f, b, nk);
    }
}

}  // namespace

void df_set_build_threads(size_t n) { g_build_threads = n; }

void df_build_key(DataFile& f, int key_index) { build_keys(f, {key_index}); }

void BUILD(DataFile& f) {
    err_clear();
    if (!f.decl) df_stop("ERROR IN BUILD", ERR_INVALID_RECORD_DECL);
    if (!f.st) {
        int c = df_open_file(f, false);
        if (c && c != ERR_READ_ONLY) df_stop("ERROR IN BUILD", c);
    }
    DfState& s = *f.st;
    PlatStat st;
    if (plat_files().stat(df_replace_extension(s.path, ".LOG").c_str(), &st) == 0 && st.exists)
        df_stop("ERROR IN BUILD", ERR_LOGOUT_ACTIVE);
    std::vector<int> keys;
    for (int i = 0; i < f.decl->n_keys; i++)
        if (!(f.decl->keys[i].attributes & KEY_ATTR_INDEX)) keys.push_back(i);
    build_keys(f, keys);
    s.keys_open = true;
    s.cur_valid = false;
    s.seq = SEQ_NONE;
    s.pos = POS_EMPTY;
    err_clear();
}

void BUILD(const Key& k) {
    err_clear();
    if (!k.file || !k.file->decl || k.key_no < 1 || k.key_no > k.file->decl->n_keys)
        df_stop("ERROR IN BUILD", ERR_INVALID_RECORD_DECL);
    DataFile& f = *k.file;
    if (!f.st) {
        int c = df_open_file(f, false);
        if (c && c != ERR_READ_ONLY) df_stop("ERROR IN BUILD", c);
    }
    PlatStat st;
    if (plat_files().stat(df_replace_extension(f.st->path, ".LOG").c_str(), &st) == 0 && st.exists)
        df_stop("ERROR IN BUILD", ERR_LOGOUT_ACTIVE);
    df_build_key(f, k.key_no - 1);
    f.st->cur_valid = false;
    err_clear();
}
