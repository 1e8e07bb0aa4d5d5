// Rebuild: key files recreated from the records.
//
// Phases of one key:
//   collect  - read every slot once, keep (key value, record number) of the
//              live records whose value is not blank;
//   runs     - when the sort area is full, sort it and append it as a run to
//              the ".KTP" file;
//   merge    - with runs, merge them (smallest head first); without, the
//              sorted area is the sequence;
//   pack     - write the leaves left to right, full except the last, then
//              each level above from the last values of the level below;
//              the root is node 1, the leaves take the highest numbers;
//   replace  - header, close, rename over the old key file, remove the run
//              file, open the new key file.
#include "df_int.h"

#include <algorithm>
#include <queue>

#include "errors.h"
#include "files.h"

namespace {

constexpr size_t READ_CHUNK = 1u << 20;
constexpr size_t MERGE_BUFFER_MAX = 65520;

struct Collector {
    int esize = 0;
    int key_len = 0;
    size_t capacity = 0;
    std::vector<uint8_t> cmp;  // entries as value + big-endian recno
    size_t count = 0;
};

// The order of n fixed-size entries compared as unsigned bytes: a stable
// least-significant-byte-first radix sort over an index, one pass per byte
// column, the columns every entry has alike passed over. The entries stay
// where they are; the two index arrays take the 8 bytes per entry that the
// sort area sets aside beside each entry.
void radix_order(const uint8_t* base, size_t n, size_t es, std::vector<uint32_t>* order) {
    order->resize(n);
    for (size_t i = 0; i < n; i++) (*order)[i] = (uint32_t)i;
    if (n < 2) return;
    // Records are mostly added in the order of their I.D. numbers and dates,
    // so those keys often come in sorted already.
    size_t i = 1;
    while (i < n && std::memcmp(base + (i - 1) * es, base + i * es, es) < 0) i++;
    if (i == n) return;
    std::vector<uint32_t> counts(es * 256, 0);
    for (size_t i = 0; i < n; i++) {
        const uint8_t* e = base + i * es;
        for (size_t c = 0; c < es; c++) counts[c * 256 + e[c]]++;
    }
    std::vector<uint32_t> other(n);
    for (size_t c = es; c-- > 0;) {
        uint32_t* cnt = counts.data() + c * 256;
        if (cnt[base[c]] == n) continue;  // one value in this column
        uint32_t at = 0;
        for (int v = 0; v < 256; v++) {
            uint32_t k = cnt[v];
            cnt[v] = at;
            at += k;
        }
        const uint32_t* from = order->data();
        uint32_t* to = other.data();
        for (size_t i = 0; i < n; i++) {
            uint32_t idx = from[i];
            to[cnt[base[(size_t)idx * es + c]]++] = idx;
        }
        order->swap(other);
    }
}

// Sorts the collected entries and hands them out in node-entry form
// (record number little-endian, then the value).
void sorted_entries(Collector& c, std::vector<uint8_t>* out) {
    size_t es = (size_t)c.esize;
    const uint8_t* base = c.cmp.data();
    std::vector<uint32_t> order;
    radix_order(base, c.count, es, &order);
    out->resize(c.count * es);
    size_t klen = (size_t)c.key_len;
    for (size_t i = 0; i < c.count; i++) {
        const uint8_t* e = base + (size_t)order[i] * es;
        uint8_t* o = out->data() + i * es;
        uint32_t r =
            ((uint32_t)e[klen] << 24) | ((uint32_t)e[klen + 1] << 16) | ((uint32_t)e[klen + 2] << 8) | e[klen + 3];
        put32(o, r);
        std::memcpy(o + 4, e, klen);
    }
}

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

void write_run(RunFile& rf, const std::vector<uint8_t>& entries, size_t n, size_t es) {
    const PlatFiles& pf = plat_files();
    if (rf.fd < 0) {
        if (int e = pf.create(rf.path.c_str(), &rf.fd); e) df_os_stop(rf.path, e);
    }
    if (pf.pwrite(rf.fd, entries.data(), n * es, rf.size) != 0) df_stop(rf.path, ERR_INVALID_KEY_DECL);
    rf.runs.push_back({rf.size, n});
    rf.size += n * es;
}

// The sequence of sorted entries, from memory or merged from runs.
struct Source {
    size_t es = 0;
    size_t key_len = 0;
    // In memory
    // In memory: the collected entries (value, big-endian record number)
    // in the order the sort gave.
    const uint8_t* mem = nullptr;
    const uint32_t* mem_order = nullptr;
    size_t mem_pos = 0, mem_n = 0;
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
    // Copies the next entry to out; false at the end.
    bool next(uint8_t* out) {
        if (mem) {
            if (mem_pos >= mem_n) return false;
            const uint8_t* e = mem + (size_t)mem_order[mem_pos++] * es;
            put32(out, ((uint32_t)e[key_len] << 24) | ((uint32_t)e[key_len + 1] << 16) |
                           ((uint32_t)e[key_len + 2] << 8) | e[key_len + 3]);
            std::memcpy(out + 4, e, key_len);
            return true;
        }
        if (heap.empty()) return false;
        size_t i = heap_pop();
        std::memcpy(out, runs[i].buf.data() + runs[i].pos * es, es);
        runs[i].pos++;
        if (fill(i)) heap_push(i);
        return true;
    }
};

struct NodeWriter {
    KfState* k;
    int fd;
    std::vector<uint8_t> buf;
    uint64_t buf_off = 0;
    void put(uint32_t node_no, const KfNode& n) {
        uint64_t off = (uint64_t)node_no * KF_NODE_SIZE;
        if (!buf.empty() && buf_off + buf.size() != off) flush();
        if (buf.empty()) buf_off = off;
        buf.insert(buf.end(), n.b, n.b + KF_NODE_SIZE);
        if (buf.size() >= READ_CHUNK) flush();
    }
    void flush() {
        if (buf.empty()) return;
        if (int e = plat_files().pwrite(fd, buf.data(), buf.size(), buf_off); e) df_os_stop(k->path, e);
        buf.clear();
    }
};

uint32_t ceil_div(uint64_t a, uint64_t b) { return (uint32_t)((a + b - 1) / b); }

// Writes the packed tree of E sorted entries and fills the header.
void pack_tree(KfState& k, int fd, Source& src, uint64_t n_entries) {
    const uint32_t P = (uint32_t)k.per_node;
    const size_t es = (size_t)k.esize;
    std::vector<uint32_t> level_nodes;  // bottom-up
    if (n_entries == 0) {
        level_nodes.push_back(1);
    } else {
        uint64_t n = ceil_div(n_entries, P);
        level_nodes.push_back((uint32_t)n);
        while (n > 1) {
            n = ceil_div(n, P);
            level_nodes.push_back((uint32_t)n);
        }
    }
    uint64_t total = 0;
    for (uint32_t c : level_nodes) total += c;
    if (total > UINT32_MAX / KF_NODE_SIZE) df_stop(k.path, ERR_INSUFFICIENT_MEMORY);
    std::vector<uint32_t> first(level_nodes.size());
    uint64_t below = 0;
    for (size_t l = 0; l < level_nodes.size(); l++) {
        below += level_nodes[l];
        first[l] = (uint32_t)(total - below + 1);
    }
    NodeWriter w{&k, fd, {}, 0};
    bool single = level_nodes.size() == 1;
    // Leaves.
    std::vector<uint8_t> last_values;  // one key value per node of the level
    std::vector<uint8_t> e(es);
    uint32_t first_recno = 0, last_recno = 0;
    uint64_t emitted = 0;
    for (uint32_t i = 0; i < level_nodes[0]; i++) {
        KfNode n{};
        uint32_t cnt = 0;
        while (cnt < P && emitted < n_entries) {
            if (!src.next(e.data())) df_stop(k.path, ERR_INVALID_KEY_DECL);
            std::memcpy(node_entry(n, k, (int)cnt), e.data(), es);
            if (emitted == 0) first_recno = le32(e.data());
            last_recno = le32(e.data());
            cnt++;
            emitted++;
        }
        node_set_count(n, (int)cnt);
        uint32_t no = first[0] + i;
        if (!single) {
            node_set_next(n, i + 1 < level_nodes[0] ? no + 1 : 0);
            node_set_prev(n, i > 0 ? no - 1 : 0);
            node_set_parent(n, first[1] + i / P);
        }
        if (cnt)
            last_values.insert(last_values.end(), node_entry(n, k, (int)cnt - 1) + 4,
                               node_entry(n, k, (int)cnt - 1) + es);
        w.put(no, n);
    }
    w.flush();
    // Levels above.
    for (size_t l = 1; l < level_nodes.size(); l++) {
        std::vector<uint8_t> next_values;
        uint32_t children = level_nodes[l - 1];
        bool root = l + 1 == level_nodes.size();
        for (uint32_t i = 0; i < level_nodes[l]; i++) {
            KfNode n{};
            uint32_t cnt = 0;
            for (; cnt < P && (uint64_t)i * P + cnt < children; cnt++) {
                uint32_t child = (uint32_t)((uint64_t)i * P + cnt);
                uint8_t* at = node_entry(n, k, (int)cnt);
                put32(at, first[l - 1] + child);
                std::memcpy(at + 4, last_values.data() + (size_t)child * k.key_len, (size_t)k.key_len);
            }
            node_set_count(n, (int)cnt);
            uint32_t no = first[l] + i;
            if (!root) {
                node_set_next(n, i + 1 < level_nodes[l] ? no + 1 : 0);
                node_set_prev(n, i > 0 ? no - 1 : 0);
                node_set_parent(n, first[l + 1] + i / P);
            }
            next_values.insert(next_values.end(), node_entry(n, k, (int)cnt - 1) + 4,
                               node_entry(n, k, (int)cnt - 1) + es);
            w.put(no, n);
        }
        w.flush();
        last_values.swap(next_values);
    }
    k.hdr.root = 1;
    k.hdr.n_entries = (uint32_t)n_entries;
    k.hdr.n_nodes = (uint32_t)total;
    k.hdr.last_leaf = (uint32_t)total;
    k.hdr.first_recno = first_recno;
    k.hdr.last_recno = last_recno;
    k.hdr.depth = (uint16_t)level_nodes.size();
    uint8_t hb[KF_NODE_SIZE] = {};
    kf_header_pack(k.hdr, hb);
    if (int err = plat_files().pwrite(fd, hb, sizeof hb, 0); err) df_os_stop(k.path, err);
}

}  // namespace

void df_build_key(DataFile& f, int key_index) {
    DfState& s = *f.st;
    const FileDecl& d = *f.decl;
    const KeyDecl& kd = d.keys[key_index];
    KfState& k = s.keys[(size_t)key_index];
    kf_close(k);
    kf_init_state(k, d, kd);
    std::string kpath = kf_file_name(s.path, key_index + 1, (kd.attributes & KEY_ATTR_INDEX) != 0);
    k.path = kpath;
    const PlatFiles& pf = plat_files();
    // The new tree is written beside the old key file and renamed over it,
    // so a program killed here leaves one or the other, never half of one.
    const std::string tpath = kpath + DF_BUILD_TEMP_SUFFIX;
    int fd = -1;
    if (int e = pf.create(tpath.c_str(), &fd); e) df_os_stop(tpath, e);
    struct FdGuard {
        int fd;
        std::string path;
        ~FdGuard() {
            if (fd >= 0) plat_files().close(fd);
            if (!path.empty()) plat_files().unlink(path.c_str());
        }
    } fd_guard{fd, tpath};

    Collector c;
    c.esize = k.esize;
    c.key_len = k.key_len;
    size_t memory = df_memory_budget();
    c.capacity = memory > 12 ? (memory - 12) / (size_t)(k.esize + 8) : 0;
    if (c.capacity < 2) c.capacity = 2;
    RunFile rf;
    rf.path = df_replace_extension(s.path, ".KTP");
    rf.fd = -1;
    std::vector<uint8_t> sorted;
    uint64_t n_entries = 0;

    const size_t slot_size = df_slot_size(s);
    const size_t es = (size_t)k.esize;
    const bool keep_blanks = (kd.attributes & KEY_ATTR_BLANKS) != 0;
    std::vector<uint8_t> chunk;
    std::vector<uint8_t> value((size_t)k.key_len);
    const uint64_t live = s.hdr.n_deleted < s.hdr.n_slots ? s.hdr.n_slots - s.hdr.n_deleted : 0;
    c.cmp.resize((size_t)std::min<uint64_t>(c.capacity, std::max<uint64_t>(live, 1)) * es);
    size_t per_chunk = std::max<size_t>(1, READ_CHUNK / slot_size);
    for (uint32_t r = 1; r <= s.hdr.n_slots;) {
        size_t n = (size_t)std::min<uint64_t>(per_chunk, (uint64_t)s.hdr.n_slots - r + 1);
        chunk.resize(n * slot_size);
        size_t got = 0;
        if (int e = pf.pread(s.fd, chunk.data(), chunk.size(), df_slot_offset(s, r), &got); e) df_os_stop(s.path, e);
        if (got != chunk.size()) df_stop(s.path, ERR_INVALID_DATA_FILE);
        for (size_t i = 0; i < n; i++, r++) {
            const uint8_t* slot = chunk.data() + i * slot_size;
            if (slot[0] & DF_STATUS_DELETED) continue;
            // The value is built in its place in the sort area; only when
            // the area is full does it wait aside until the run is out.
            const bool full = c.count == c.capacity;
            if (!full && c.cmp.size() < (c.count + 1) * es)
                c.cmp.resize(std::min(c.capacity, std::max<size_t>(1024, c.count * 2)) * es);
            uint8_t* o = full ? value.data() : c.cmp.data() + c.count * es;
            kf_build_value(d, kd, slot + DF_SLOT_PREFIX, o);
            if (!keep_blanks && kf_value_is_blank(d, kd, o)) continue;
            if (full) {
                sorted_entries(c, &sorted);
                write_run(rf, sorted, c.count, es);
                c.count = 0;
                o = c.cmp.data();
                std::memcpy(o, value.data(), value.size());
            }
            o[k.key_len] = (uint8_t)(r >> 24);
            o[k.key_len + 1] = (uint8_t)(r >> 16);
            o[k.key_len + 2] = (uint8_t)(r >> 8);
            o[k.key_len + 3] = (uint8_t)r;
            c.count++;
            n_entries++;
        }
    }
    std::vector<uint8_t>().swap(chunk);
    Source src;
    src.es = es;
    src.key_len = (size_t)k.key_len;
    std::vector<uint32_t> order;
    if (!rf.runs.empty()) {
        sorted_entries(c, &sorted);
        write_run(rf, sorted, c.count, es);
        std::vector<uint8_t>().swap(sorted);
        std::vector<uint8_t>().swap(c.cmp);
        src.rf = &rf;
        src.start_merge(memory);
    } else {
        radix_order(c.cmp.data(), c.count, es, &order);
        src.mem = c.cmp.data();
        src.mem_order = order.data();
        src.mem_n = c.count;
    }
    k.hdr = kf_empty_header(d, kd);
    pack_tree(k, fd, src, n_entries);
    if (df_sync() != DF_SYNC_OFF) {
        if (int e = pf.fsync(fd); e) df_os_stop(tpath, e);
    }
    pf.close(fd);
    fd_guard.fd = -1;
    if (int e = pf.rename(tpath.c_str(), kpath.c_str()); e) df_os_stop(kpath, e);
    fd_guard.path.clear();
    // The run file goes with rf's destructor, also on a stop.
    int c2 = kf_open(k, d, kd, kpath, s.read_only);
    if (c2) df_stop(kpath, c2);
}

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
    for (int i = 0; i < f.decl->n_keys; i++)
        if (!(f.decl->keys[i].attributes & KEY_ATTR_INDEX)) df_build_key(f, i);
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
