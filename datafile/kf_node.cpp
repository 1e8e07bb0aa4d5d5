// Key file layer, bottom: the header, nodes and the node cache.
#include "df_keyfile.h"

#include "df_journal.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "errors.h"
#include "files.h"
#include "openfiles.h"

namespace {
constexpr uint16_t KF_MAX_DEPTH = 32;

size_t cache_limit() {
    size_t n = df_memory_budget() / KF_NODE_SIZE;
    return n < 1024 ? 1024 : n;
}
}  // namespace

std::string kf_file_name(const std::string& data_path, int key_no, bool index) {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string ext = index ? ".I" : ".K";
    ext += digits[(key_no / 36) % 36];
    ext += digits[key_no % 36];
    return df_replace_extension(data_path, ext);
}

void kf_init_state(KfState& k, const FileDecl& decl, const KeyDecl& key) {
    k.decl = &key;
    k.key_len = kf_key_length(decl, key);
    k.esize = k.key_len + 4;
    k.per_node = 499 / k.esize;
    k.saved.assign((size_t)k.key_len, 0);
    k.saved_blank = true;
}

KeyFileHeader kf_empty_header(const FileDecl& decl, const KeyDecl& key) {
    KeyFileHeader h;
    int len = kf_key_length(decl, key);
    h.attributes = key.attributes;
    h.per_node = (uint8_t)(499 / (len + 4));
    h.n_components = key.n_components;
    h.entry_size = (uint16_t)(len + 4);
    return h;
}

// Written under a scratch name and renamed into place whole: a program
// killed while it creates the file leaves no key file or a sound one.
int kf_create_empty(const std::string& path, const FileDecl& decl, const KeyDecl& key) {
    const PlatFiles& pf = plat_files();
    const std::string scratch = path + ".NEW";
    int fd = -1;
    if (int e = pf.create(scratch.c_str(), &fd); e) return e;
    uint8_t b[2 * KF_NODE_SIZE] = {};
    kf_header_pack(kf_empty_header(decl, key), b);
    int e = pf.pwrite(fd, b, sizeof b, 0);
    if (!e && df_sync() != DF_SYNC_OFF) e = pf.fsync(fd);
    pf.close(fd);
    if (!e) e = pf.rename(scratch.c_str(), path.c_str());
    if (e) pf.unlink(scratch.c_str());
    return e;
}

int kf_open(KfState& k, const FileDecl& decl, const KeyDecl& key, const std::string& path, bool read_only) {
    const PlatFiles& pf = plat_files();
    kf_init_state(k, decl, key);
    k.path = path;
    int fd = -1;
    if (int e = pf.open(path.c_str(), read_only ? PLAT_OPEN_READ : PLAT_OPEN_RDWR, &fd); e) {
        if (e == ERR_FILE_NOT_FOUND) return ERR_KEY_MUST_BE_REBUILT;
        return df_open_fail(path, e);
    }
    uint8_t b[KF_HEADER_USED];
    size_t got = 0;
    int e = pf.pread(fd, b, sizeof b, 0, &got);
    uint64_t size = 0;
    if (!e) e = pf.fsize(fd, &size);
    if (e) {
        pf.close(fd);
        err_set_os(df_os_code(e), e);
        return df_os_code(e);
    }
    KeyFileHeader h;
    kf_header_unpack(b, &h);
    // Beyond the entry size, a header that would send the engine outside
    // the file or past a node's bytes is refused here rather than at the
    // first read.
    bool bad = got < sizeof b || h.entry_size != k.esize || h.per_node != k.per_node || h.n_nodes == 0 || h.root == 0 ||
               h.root > h.n_nodes || h.last_leaf == 0 || h.last_leaf > h.n_nodes || h.depth == 0 ||
               h.depth > KF_MAX_DEPTH ||
               (uint64_t)(h.n_nodes) + 1 > size / KF_NODE_SIZE + (size % KF_NODE_SIZE ? 1 : 0);
    if (bad) {
        pf.close(fd);
        return ERR_INVALID_KEY_FILE;
    }
    jn_files_changed();
    k.fd = fd;
    k.hdr = h;
    k.cache.clear();
    k.cached = 0;
    k.open = true;
    if (pf.fstat(fd, &k.stamp) != 0) k.stamp = PlatStat{};
    OpenFileEntry entry;
    entry.handle = fd;
    entry.path = path;
    entry.kind = OPEN_KEY;
    rt_open_add(entry);
    return 0;
}

void kf_close(KfState& k) {
    jn_files_changed();
    if (k.fd >= 0) {
        rt_open_remove(k.fd);
        plat_files().close(k.fd);
    }
    k.fd = -1;
    k.open = false;
    k.cache.clear();
    k.cached = 0;
}

namespace {

// Node node_no from bytes read at its place (got of them), with the
// journal's queued writes over them; nullptr when they make no node.
std::unique_ptr<KfNode> node_from(KfState& k, uint32_t node_no, const uint8_t* bytes, size_t got) {
    auto n = std::make_unique<KfNode>();
    const uint64_t off = (uint64_t)node_no * KF_NODE_SIZE;
    std::memcpy(n->b, bytes, std::min<size_t>(got, KF_NODE_SIZE));
    jn_overlay(k.fd, n->b, KF_NODE_SIZE, off);
    if (got < KF_NODE_SIZE && jn_covers(k.fd, off + got, KF_NODE_SIZE - got)) got = KF_NODE_SIZE;
    if (got < KF_NODE_SIZE || node_count(*n) > k.per_node) return nullptr;
    return n;
}

void put_in_cache(KfState& k, uint32_t node_no, std::unique_ptr<KfNode> n) {
    if (node_no >= k.cache.size()) k.cache.resize((size_t)node_no + 1);
    k.cache[node_no] = std::move(n);
    k.cached++;
}

// A full cache starts over.
void cache_node(KfState& k, uint32_t node_no, std::unique_ptr<KfNode> n) {
    if (k.cached >= cache_limit()) {
        k.cache.clear();
        k.cached = 0;
    }
    put_in_cache(k, node_no, std::move(n));
}

// A rebuilt key file holds its leaves in key order, so a walk reads node
// after node: a miss reads the nodes that follow it too, in one read.
constexpr uint32_t NODES_READ_AHEAD = 32;

}  // namespace

const KfNode& kf_node(KfState& k, uint32_t node_no) {
    if (node_no == 0 || node_no > k.hdr.n_nodes) df_stop(k.path, ERR_INVALID_KEY_FILE);
    if (node_no < k.cache.size() && k.cache[node_no]) return *k.cache[node_no];
    const uint32_t count = std::min<uint32_t>(NODES_READ_AHEAD, k.hdr.n_nodes - node_no + 1);
    uint8_t bytes[NODES_READ_AHEAD * KF_NODE_SIZE];
    size_t got = 0;
    int e = plat_files().pread(k.fd, bytes, (size_t)count * KF_NODE_SIZE, (uint64_t)node_no * KF_NODE_SIZE, &got);
    if (e) df_os_stop(k.path, e);
    if (got >= KF_NODE_SIZE) jn_seen(k.fd, bytes, KF_NODE_SIZE, (uint64_t)node_no * KF_NODE_SIZE);
    std::unique_ptr<KfNode> wanted = node_from(k, node_no, bytes, got);
    if (!wanted) df_stop(k.path, ERR_INVALID_KEY_FILE);
    cache_node(k, node_no, std::move(wanted));
    KfNode& first = *k.cache[node_no];
    // The nodes after it are kept only when read in full and not cached
    // already (a cached node may hold what the file does not yet).
    for (uint32_t i = 1; i < count && (size_t)(i + 1) * KF_NODE_SIZE <= got; i++) {
        const uint32_t m = node_no + i;
        if (m < k.cache.size() && k.cache[m]) continue;
        if (k.cached + 1 >= cache_limit()) break;
        std::unique_ptr<KfNode> n = node_from(k, m, bytes + (size_t)i * KF_NODE_SIZE, KF_NODE_SIZE);
        if (!n) continue;  // a node in use is read, and judged, when asked for
        put_in_cache(k, m, std::move(n));
    }
    return first;
}

const KfNode* kf_cached_node(const KfState& k, uint32_t node_no) {
    return node_no != 0 && node_no < k.cache.size() ? k.cache[node_no].get() : nullptr;
}

void kf_read_node(KfState& k, uint32_t node_no, KfNode* out) { *out = kf_node(k, node_no); }

void kf_write_node(KfState& k, uint32_t node_no, const KfNode& n) {
    if (node_no == 0 || node_no > k.hdr.n_nodes) df_stop(k.path, ERR_INVALID_KEY_FILE);
    jn_write(k.fd, k.path, n.b, KF_NODE_SIZE, (uint64_t)node_no * KF_NODE_SIZE);
    k.gen++;
    if (node_no < k.cache.size() && k.cache[node_no]) {
        *k.cache[node_no] = n;
        return;
    }
    cache_node(k, node_no, std::make_unique<KfNode>(n));
}

void kf_write_header(KfState& k) {
    uint8_t b[KF_HEADER_USED];
    kf_header_pack(k.hdr, b);
    jn_write(k.fd, k.path, b, sizeof b, 0);
    k.gen++;
}

uint32_t kf_alloc_node(KfState& k) {
    if (k.hdr.n_nodes == UINT32_MAX / KF_NODE_SIZE) df_stop(k.path, ERR_INVALID_KEY_FILE);
    return ++k.hdr.n_nodes;
}

int kf_cmp_value(const KfState& k, const uint8_t* value, const uint8_t* entry) {
    return std::memcmp(value, entry + 4, (size_t)k.key_len);
}

int kf_cmp_entry(const KfState& k, const uint8_t* value, uint32_t recno, const uint8_t* entry) {
    int c = df_compare_bytes(value, entry + 4, (size_t)k.key_len);
    if (c) return c;
    uint32_t r = le32(entry);
    return recno < r ? -1 : recno > r ? 1 : 0;
}
