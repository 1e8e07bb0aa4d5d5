// Verifying key files against the records, without changing anything and
// without stopping on damage: every finding becomes one line.
#include <algorithm>
#include <set>

#include "df_int.h"
#include "errors.h"
#include "files.h"

namespace {

constexpr size_t MAX_LINES_PER_KEY = 20;

struct Checker {
    KfState& k;
    KfProblems* out;
    size_t lines = 0;
    bool add(const std::string& what) {
        if (lines++ < MAX_LINES_PER_KEY) out->push_back(k.path + ": " + what);
        return false;
    }
    bool read(uint32_t no, KfNode* n) {
        if (no == 0 || no > k.hdr.n_nodes) return add("node " + std::to_string(no) + " out of range");
        size_t got = 0;
        int e = plat_files().pread(k.fd, n->b, KF_NODE_SIZE, (uint64_t)no * KF_NODE_SIZE, &got);
        if (e || got != KF_NODE_SIZE) return add("node " + std::to_string(no) + " cannot be read");
        if (node_count(*n) > k.per_node) return add("node " + std::to_string(no) + " holds more entries than fit");
        return true;
    }
};

std::vector<uint8_t> expected_entries(DataFile& f, int key_index) {
    DfState& s = *f.st;
    const FileDecl& d = *f.decl;
    const KeyDecl& kd = d.keys[key_index];
    const KfState& k = s.keys[(size_t)key_index];
    std::vector<uint8_t> slot(df_slot_size(s));
    std::vector<uint8_t> v((size_t)k.key_len);
    std::vector<std::vector<uint8_t>> all;
    for (uint32_t r = 1; r <= s.hdr.n_slots; r++) {
        df_read_slot(s, r, slot.data());
        if (slot[0] & DF_STATUS_DELETED) continue;
        kf_build_value(d, kd, slot.data() + DF_SLOT_PREFIX, v.data());
        if (!(kd.attributes & KEY_ATTR_BLANKS) && kf_value_is_blank(d, kd, v.data())) continue;
        std::vector<uint8_t> e(4 + v.size());
        put32(e.data(), r);
        std::memcpy(e.data() + 4, v.data(), v.size());
        all.push_back(std::move(e));
    }
    size_t klen = (size_t)k.key_len;
    std::sort(all.begin(), all.end(), [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int c = std::memcmp(a.data() + 4, b.data() + 4, klen);
        if (c) return c < 0;
        return le32(a.data()) < le32(b.data());
    });
    std::vector<uint8_t> flat;
    for (auto& e : all) flat.insert(flat.end(), e.begin(), e.end());
    return flat;
}

bool check_key(DataFile& f, int key_index, KfProblems* problems) {
    DfState& s = *f.st;
    KfState& k = s.keys[(size_t)key_index];
    Checker c{k, problems};
    const size_t es = (size_t)k.esize;
    std::vector<uint32_t> level{k.hdr.root};
    std::vector<uint32_t> parents{0};
    std::vector<uint8_t> expect_last;  // separators the parent level gave
    std::set<uint32_t> seen;
    std::vector<uint8_t> leaf_entries;
    uint32_t last_leaf = 0;
    for (int depth = k.hdr.depth; depth >= 1; depth--) {
        std::vector<uint32_t> next_level, next_parents;
        std::vector<uint8_t> next_expect;
        for (size_t i = 0; i < level.size(); i++) {
            uint32_t no = level[i];
            if (!seen.insert(no).second) return c.add("node " + std::to_string(no) + " is reached twice");
            KfNode n;
            if (!c.read(no, &n)) return false;
            std::string at = "node " + std::to_string(no);
            if (node_prev(n) != (i ? level[i - 1] : 0)) c.add(at + " has a wrong left neighbour");
            if (node_next(n) != (i + 1 < level.size() ? level[i + 1] : 0)) c.add(at + " has a wrong right neighbour");
            if (node_parent(n) != parents[i]) c.add(at + " has a wrong parent");
            int cnt = node_count(n);
            if (cnt == 0 && !(depth == 1 && no == k.hdr.root)) return c.add(at + " is empty");
            if (!expect_last.empty() && cnt > 0 &&
                std::memcmp(expect_last.data() + i * k.key_len, node_entry(n, k, cnt - 1) + 4, (size_t)k.key_len) != 0)
                c.add(at + ": its separator in the parent is not its last value");
            for (int j = 1; j < cnt; j++) {
                const uint8_t* a = node_entry(n, k, j - 1);
                const uint8_t* b = node_entry(n, k, j);
                int cmp = std::memcmp(a + 4, b + 4, (size_t)k.key_len);
                if (cmp > 0 || (depth == 1 && cmp == 0 && le32(a) >= le32(b))) c.add(at + ": entries out of order");
            }
            if (depth > 1) {
                for (int j = 0; j < cnt; j++) {
                    next_level.push_back(le32(node_entry(n, k, j)));
                    next_parents.push_back(no);
                    next_expect.insert(next_expect.end(), node_entry(n, k, j) + 4, node_entry(n, k, j) + es);
                }
                if (next_level.size() > k.hdr.n_nodes) return c.add("more nodes are linked than exist");
            } else {
                leaf_entries.insert(leaf_entries.end(), node_entry(n, k, 0), node_entry(n, k, cnt));
                last_leaf = no;
            }
        }
        level.swap(next_level);
        parents.swap(next_parents);
        expect_last.swap(next_expect);
    }
    uint32_t n_leaf = (uint32_t)(leaf_entries.size() / es);
    if (n_leaf != k.hdr.n_entries) c.add("the header counts " + std::to_string(k.hdr.n_entries) + " entries, the tree holds " + std::to_string(n_leaf));
    if (last_leaf != k.hdr.last_leaf) c.add("the header names the wrong last leaf");
    uint32_t first_r = n_leaf ? le32(leaf_entries.data()) : 0;
    uint32_t last_r = n_leaf ? le32(leaf_entries.data() + (n_leaf - 1) * es) : 0;
    if (first_r != k.hdr.first_recno || last_r != k.hdr.last_recno) c.add("the header's first or last record number is wrong");
    std::vector<uint8_t> want = expected_entries(f, key_index);
    if (want != leaf_entries) {
        size_t n_want = want.size() / es;
        size_t i = 0;
        while (i < n_want && i < n_leaf && std::memcmp(want.data() + i * es, leaf_entries.data() + i * es, es) == 0) i++;
        c.add("the entries differ from the records from entry " + std::to_string(i + 1) + " on (" +
              std::to_string(n_want) + " records, " + std::to_string(n_leaf) + " entries)");
    }
    return c.lines == 0;
}

}  // namespace

bool df_check_keys(DataFile& f, KfProblems* problems) {
    err_clear();
    if (!f.st) {
        problems->push_back(df_file_path(*f.decl) + ": not open");
        return false;
    }
    bool ok = true;
    for (int i = 0; i < f.decl->n_keys; i++) {
        if (!f.st->keys[(size_t)i].open) continue;
        if (!check_key(f, i, problems)) ok = false;
    }
    return ok;
}

bool df_header_sound(const FileDecl& decl, std::string* problem) {
    std::string path = df_file_path(decl);
    const PlatFiles& pf = plat_files();
    int fd = -1;
    if (int e = pf.open(path.c_str(), PLAT_OPEN_READ, &fd); e) {
        *problem = path + ": " + err_text_of(df_os_code(e));
        return false;
    }
    uint8_t b[DF_HEADER_SIZE];
    size_t got = 0;
    uint64_t size = 0;
    int e = pf.pread(fd, b, sizeof b, 0, &got);
    if (!e) e = pf.fsize(fd, &size);
    pf.close(fd);
    if (e) {
        *problem = path + ": " + err_text_of(df_os_code(e));
        return false;
    }
    DfHeader h;
    df_header_unpack(b, &h);
    const uint16_t matched = DF_ATTR_PROTECTED | DF_ATTR_ENCRYPTED | DF_ATTR_MEMO | DF_ATTR_RECLAIM;
    if (got < sizeof b || h.signature != DF_SIGNATURE || h.first_offset < DF_HEADER_SIZE) {
        *problem = path + ": " + err_text_of(ERR_INVALID_DATA_FILE);
        return false;
    }
    if (h.rec_length != decl.data_length + DF_SLOT_PREFIX || h.n_keys != decl.n_keys ||
        (h.attributes & matched) != (decl.attributes & matched)) {
        *problem = path + ": " + err_text_of(ERR_INVALID_RECORD_DECL);
        return false;
    }
    if ((uint64_t)h.first_offset + (uint64_t)h.n_slots * h.rec_length > size) {
        *problem = path + ": the header counts more record slots than the file holds";
        return false;
    }
    // Bytes past the last slot are none of the file's: something else was
    // written into it (a report sent to it as a printer, for one).
    if ((uint64_t)h.first_offset + (uint64_t)h.n_slots * h.rec_length < size) {
        *problem = path + ": the file is longer than the record slots its header counts";
        return false;
    }
    return true;
}
