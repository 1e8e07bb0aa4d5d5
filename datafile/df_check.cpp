// Verifying key files against the records, without changing anything and
// without stopping on damage: every finding becomes one line.
#include <algorithm>
#include <cstring>
#include <set>

#include "df_int.h"
#include "errors.h"
#include "files.h"

namespace {

// Limits what one damaged key can add to the caller's list. Findings past the limit are still
// counted in Checker::lines, so they affect the verdict though they are not printed.
constexpr size_t MAX_LINES_PER_KEY = 20;

struct Checker {
    KfState& k;
    KfProblems* out;
    size_t lines = 0;
    // Returns false in every case, so a caller can report and give up in one statement, as in
    // `return c.add(...)`. With 25 findings the caller gets 20 lines and lines ends at 25;
    // check_key treats any value but zero as failure.
    bool add(const std::string& what) {
        if (lines++ < MAX_LINES_PER_KEY) out->push_back(k.path + ": " + what);
        return false;
    }
    // Loads node no into n after checking the number, since a node lies at no * KF_NODE_SIZE and 0
    // stands for "no node" in the links. The entry count is checked last: the callers index
    // entries up to that count, so a damaged count must not get past this point.
    bool read(uint32_t no, KfNode* n) {
        if (no == 0 || no > k.hdr.n_nodes) return add("node " + std::to_string(no) + " out of range");
        size_t got = 0;
        int e = plat_files().pread(k.fd, n->b, KF_NODE_SIZE, (uint64_t)no * KF_NODE_SIZE, &got);
        if (e || got != KF_NODE_SIZE) return add("node " + std::to_string(no) + " cannot be read");
        if (node_count(*n) > k.per_node) return add("node " + std::to_string(no) + " holds more entries than fit");
        return true;
    }
};

// Builds the leaf level as the records say it should be: one entry per live record, sorted and
// laid end to end in the layout of the leaves, so that check_key can compare the two byte for
// byte. The whole key is held in memory while this runs.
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
        // Without KEY_ATTR_BLANKS a key leaves blank values out, so such a record is expected to
        // have no entry.
        if (!(kd.attributes & KEY_ATTR_BLANKS) && kf_value_is_blank(d, kd, v.data())) continue;
        std::vector<uint8_t> e(4 + v.size());
        put32(e.data(), r);
        std::memcpy(e.data() + 4, v.data(), v.size());
        all.push_back(std::move(e));
    }
    size_t klen = (size_t)k.key_len;
    // Values are ordered bytewise and equal values by record number. The number goes through le32
    // because its stored bytes do not sort numerically: low byte first, 256 is 00 01 00 00 and
    // would sort before 1, which is 01 00 00 00.
    std::sort(all.begin(), all.end(), [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int c = std::memcmp(a.data() + 4, b.data() + 4, klen);
        if (c) return c < 0;
        return le32(a.data()) < le32(b.data());
    });
    std::vector<uint8_t> flat;
    for (auto& e : all) flat.insert(flat.end(), e.begin(), e.end());
    return flat;
}

// Walks the tree level by level from the root. For each level it holds the node numbers from left
// to right, the parent each should name and the last value each should end with, all taken from
// the level above. Damage that makes the rest of the walk meaningless returns at once; other
// findings are collected and the walk goes on. The leaves gathered at the end are compared with
// the header and then with the records.
bool check_key(DataFile& f, int key_index, KfProblems* problems) {
    DfState& s = *f.st;
    KfState& k = s.keys[(size_t)key_index];
    Checker c{k, problems};
    const size_t es = (size_t)k.esize;
    std::vector<uint32_t> level{k.hdr.root};
    std::vector<uint32_t> parents{0};
    std::vector<uint8_t> expect_last;  // separators the parent level gave
    // Holds the nodes visited on all levels, so a link leading back up the tree or two parents
    // sharing a child is noticed.
    std::set<uint32_t> seen;
    std::vector<uint8_t> leaf_entries;
    uint32_t last_leaf = 0;
    // Depth counts down to 1, the leaf level. The root starts with parent 0 and no expected
    // separator.
    for (int depth = k.hdr.depth; depth >= 1; depth--) {
        std::vector<uint32_t> next_level, next_parents;
        std::vector<uint8_t> next_expect;
        for (size_t i = 0; i < level.size(); i++) {
            uint32_t no = level[i];
            if (!seen.insert(no).second) return c.add("node " + std::to_string(no) + " is reached twice");
            KfNode n;
            if (!c.read(no, &n)) return false;
            std::string at = "node " + std::to_string(no);
            // Nodes of one level are chained in both directions, with 0 at either end. The order
            // in which the parents list their children decides what the neighbours must be.
            if (node_prev(n) != (i ? level[i - 1] : 0)) c.add(at + " has a wrong left neighbour");
            if (node_next(n) != (i + 1 < level.size() ? level[i + 1] : 0)) c.add(at + " has a wrong right neighbour");
            if (node_parent(n) != parents[i]) c.add(at + " has a wrong parent");
            int cnt = node_count(n);
            // An empty node is allowed in one place, as the root of a tree that is a single leaf,
            // which is how a key without entries looks.
            if (cnt == 0 && !(depth == 1 && no == k.hdr.root)) return c.add(at + " is empty");
            // A parent entry carries the last value of its child. expect_last packs these values
            // without gaps, so the one for node i starts at i * key_len.
            if (!expect_last.empty() && cnt > 0 &&
                std::memcmp(expect_last.data() + i * k.key_len, node_entry(n, k, cnt - 1) + 4, (size_t)k.key_len) != 0)
                c.add(at + ": its separator in the parent is not its last value");
            for (int j = 1; j < cnt; j++) {
                const uint8_t* a = node_entry(n, k, j - 1);
                const uint8_t* b = node_entry(n, k, j);
                int cmp = std::memcmp(a + 4, b + 4, (size_t)k.key_len);
                // In a leaf, equal values must have rising record numbers: value A for record 7
                // followed by A for record 5 is reported. Above the leaves the first four bytes
                // are a child's node number, which has no order to keep, so equal separators pass
                // there. Order across two nodes is not tested here; the comparison with the
                // records covers it.
                if (cmp > 0 || (depth == 1 && cmp == 0 && le32(a) >= le32(b))) c.add(at + ": entries out of order");
            }
            if (depth > 1) {
                for (int j = 0; j < cnt; j++) {
                    // In an inner node the entry's first four bytes name a child. The three lists
                    // are filled in step, so index i means the same child in each of them on the
                    // next pass.
                    next_level.push_back(le32(node_entry(n, k, j)));
                    next_parents.push_back(no);
                    next_expect.insert(next_expect.end(), node_entry(n, k, j) + 4, node_entry(n, k, j) + es);
                }
                // A level cannot have more nodes than the file, so this ends a damaged walk before
                // its lists grow further.
                if (next_level.size() > k.hdr.n_nodes) return c.add("more nodes are linked than exist");
            } else {
                // Leaves are visited from left to right, so their entries join up in key order and
                // last_leaf ends as the rightmost leaf.
                leaf_entries.insert(leaf_entries.end(), node_entry(n, k, 0), node_entry(n, k, cnt));
                last_leaf = no;
            }
        }
        level.swap(next_level);
        parents.swap(next_parents);
        expect_last.swap(next_expect);
    }
    uint32_t n_leaf = (uint32_t)(leaf_entries.size() / es);
    if (n_leaf != k.hdr.n_entries)
        c.add("the header counts " + std::to_string(k.hdr.n_entries) + " entries, the tree holds " +
              std::to_string(n_leaf));
    if (last_leaf != k.hdr.last_leaf) c.add("the header names the wrong last leaf");
    // A key without entries is expected to have 0 for both record numbers.
    uint32_t first_r = n_leaf ? le32(leaf_entries.data()) : 0;
    uint32_t last_r = n_leaf ? le32(leaf_entries.data() + (n_leaf - 1) * es) : 0;
    if (first_r != k.hdr.first_recno || last_r != k.hdr.last_recno)
        c.add("the header's first or last record number is wrong");
    // This comparison also finds what a well-formed tree can hide: missing or surplus entries and
    // values that no longer match their record.
    std::vector<uint8_t> want = expected_entries(f, key_index);
    if (want != leaf_entries) {
        size_t n_want = want.size() / es;
        // Skips the entries both sides share to name the first that differs, counted from 1. With
        // five entries expected, four found and the first three alike, i stops at 3 and the
        // message says "from entry 4 on (5 records, 4 entries)". The records counted are those
        // that should have an entry.
        size_t i = 0;
        while (i < n_want && i < n_leaf && std::memcmp(want.data() + i * es, leaf_entries.data() + i * es, es) == 0)
            i++;
        c.add("the entries differ from the records from entry " + std::to_string(i + 1) + " on (" +
              std::to_string(n_want) + " records, " + std::to_string(n_leaf) + " entries)");
    }
    return c.lines == 0;
}

}  // namespace

// Checks the open keys one after another and carries on after a bad one, so the list covers them
// all. Keys that are not open are passed over and do not affect the result, while a data file that
// is not open counts as a failure.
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

// Judges a data file from its header and length alone, through a descriptor of its own, so it
// needs no opened DataFile. It stops at the first problem and writes that one to problem, which is
// left untouched on success.
bool df_header_sound(const FileDecl& decl, std::string* problem) {
    std::string path = df_file_path(decl);
    const PlatFiles& pf = plat_files();
    int fd = -1;
    if (int e = pf.open(path.c_str(), PLAT_OPEN_READ, &fd); e) {
        *problem = e == PLAT_SYMBOLIC_LINK ? plat_link_refusal(path) : path + ": " + df_write_failure_words(e);
        return false;
    }
    uint8_t b[DF_HEADER_SIZE];
    size_t got = 0;
    uint64_t size = 0;
    // Both calls report through one variable so that the descriptor is closed in one place,
    // whether they succeed or fail.
    int e = pf.pread(fd, b, sizeof b, 0, &got);
    if (!e) e = pf.fsize(fd, &size);
    pf.close(fd);
    if (e) {
        *problem = path + ": " + err_text_of(df_os_code(e));
        return false;
    }
    DfHeader h;
    df_header_unpack(b, &h);
    // Attributes in which file and declaration must agree. A difference in any other attribute bit
    // is ignored.
    const uint16_t matched = DF_ATTR_PROTECTED | DF_ATTR_ENCRYPTED | DF_ATTR_MEMO | DF_ATTR_RECLAIM;
    // The length read is tested first, so a file shorter than a header is refused before the
    // unpacked fields count for anything.
    if (got < sizeof b || h.signature != DF_SIGNATURE || h.first_offset < DF_HEADER_SIZE) {
        *problem = path + ": " + err_text_of(ERR_INVALID_DATA_FILE);
        return false;
    }
    // A stored slot is the declared data plus the slot prefix, so the header's record length is
    // larger than the declaration's by DF_SLOT_PREFIX.
    if (h.rec_length != decl.data_length + DF_SLOT_PREFIX || h.n_keys != decl.n_keys ||
        (h.attributes & matched) != (decl.attributes & matched)) {
        *problem = path + ": " + err_text_of(ERR_INVALID_RECORD_DECL);
        return false;
    }
    // The product is taken in 64 bits: 3,000,000 slots of 2,000 bytes are 6,000,000,000, which
    // would wrap in 32. Together with the next test this demands an exact length, so ten slots of
    // 100 bytes must end 1,000 bytes after first_offset.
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

// ---- The data file's own structure ----

namespace {

// One pass over the slot prefixes, kept in memory so that chain_facts and the relinking can work
// without reading the file again. Slot r is at index r - 1 in both vectors.
struct SlotScan {
    uint64_t size = 0;            // file length
    uint64_t whole = 0;           // complete slots the file holds
    uint64_t partial = 0;         // bytes of a slot cut short at the end
    std::vector<uint8_t> status;  // slots 1..n_slots
    // For a deleted slot, the number of the next one in the deleted chain; 0 ends the chain.
    std::vector<uint32_t> link;
};

// Reads the prefix of every slot the header counts; false when the file
// cannot be read.
bool scan_slots(DfState& s, SlotScan* out, std::string* why) {
    const PlatFiles& pf = plat_files();
    if (int e = pf.fsize(s.fd, &out->size); e) {
        *why = err_text_of(df_os_code(e));
        return false;
    }
    // A file that ends before its first slot gives 0 here instead of wrapping round. With 1,250
    // bytes of data and slots of 100, whole is 12 and partial is 50.
    uint64_t data = out->size > s.hdr.first_offset ? out->size - s.hdr.first_offset : 0;
    out->whole = data / s.hdr.rec_length;
    out->partial = data % s.hdr.rec_length;
    // Reading stops at the header's count or at the last complete slot, whichever comes first.
    // Slots that are counted but not in the file keep the values set below, deleted with link 0,
    // so they never appear as live.
    uint32_t n = (uint32_t)std::min<uint64_t>(s.hdr.n_slots, out->whole);
    out->status.assign(s.hdr.n_slots, DF_STATUS_DELETED);
    out->link.assign(s.hdr.n_slots, 0);
    const size_t sz = df_slot_size(s);
    // Reads about one megabyte at a time, and at least one slot however large it is. Slots of 200
    // bytes come 5,242 to a read.
    const size_t per = std::max<size_t>(1, (1u << 20) / sz);
    std::vector<uint8_t> chunk;
    for (uint32_t r = 1; r <= n;) {
        size_t k = std::min<size_t>(per, (size_t)(n - r + 1));
        chunk.resize(k * sz);
        size_t got = 0;
        // Only slots known to be complete are asked for, so a short read is an error here and not
        // the end of the file.
        if (int e = pf.pread(s.fd, chunk.data(), chunk.size(), df_slot_offset(s, r), &got); e || got != chunk.size()) {
            *why = e ? err_text_of(df_os_code(e)) : "a record slot cannot be read";
            return false;
        }
        for (size_t i = 0; i < k; i++, r++) {
            // The prefix starts with the status byte, followed by the four-byte link. The inner
            // loop advances r, which is why the outer one has no step of its own.
            out->status[r - 1] = chunk[i * sz];
            out->link[r - 1] = le32(chunk.data() + i * sz + 1);
        }
    }
    return true;
}

struct ChainFacts {
    uint32_t deleted = 0;  // slots whose status says deleted
    uint32_t first_live = 0, last_live = 0;
    std::string chain_fault;  // empty when the chain is sound
    uint32_t in_chain = 0;
};

// Derives from the scan what the header ought to say, then follows the deleted chain from the
// header's head. The first fault ends the walk, since links beyond it mean nothing.
ChainFacts chain_facts(const DfState& s, const SlotScan& sc) {
    ChainFacts c;
    for (uint32_t r = 1; r <= s.hdr.n_slots; r++) {
        if (sc.status[r - 1] & DF_STATUS_DELETED) {
            c.deleted++;
        } else {
            if (!c.first_live) c.first_live = r;
            c.last_live = r;
        }
    }
    // One element more than there are slots, so record numbers from 1 can index it directly.
    std::vector<bool> seen(s.hdr.n_slots + 1, false);
    for (uint32_t r = s.hdr.chain_head; r != 0; r = sc.link[r - 1]) {
        std::string at = "record " + std::to_string(r);
        // This has to come before the other tests, because status, link and seen are all indexed
        // by r. The loop's step reads link[r - 1] only after r has passed here.
        if (r > s.hdr.n_slots) {
            c.chain_fault = "the deleted chain leads past the last slot, to " + at;
            break;
        }
        if (!(sc.status[r - 1] & DF_STATUS_DELETED)) {
            c.chain_fault = "the deleted chain runs through live " + at;
            break;
        }
        // Without this test a chain that loops would never end.
        if (seen[r]) {
            c.chain_fault = "the deleted chain comes back to " + at;
            break;
        }
        seen[r] = true;
        c.in_chain++;
    }
    // Asked only after a walk that reached 0. Each slot on it was deleted and counted once, so
    // in_chain cannot exceed deleted and the difference stays positive: 5 deleted with 3 in the
    // chain reports 2.
    if (c.chain_fault.empty() && c.in_chain != c.deleted)
        c.chain_fault = std::to_string(c.deleted - c.in_chain) + " deleted records are not in the deleted chain";
    return c;
}

}  // namespace

// Compares the header with what the slots hold and changes nothing. The result depends on whether
// the list grew, so the caller may pass one that already has lines from other checks.
bool df_check_structure(DataFile& f, KfProblems* problems) {
    if (!f.st) {
        problems->push_back(df_file_path(*f.decl) + ": not open");
        return false;
    }
    DfState& s = *f.st;
    const std::string at = s.path + ": ";
    size_t before = problems->size();
    SlotScan sc;
    std::string why;
    if (!scan_slots(s, &sc, &why)) {
        problems->push_back(at + why);
        return false;
    }
    if (sc.partial)
        problems->push_back(at + "a partial record slot of " + std::to_string(sc.partial) + " bytes ends the file");
    if (sc.whole > s.hdr.n_slots)
        problems->push_back(at + std::to_string(sc.whole - s.hdr.n_slots) +
                            " record slots lie past the header's count of " + std::to_string(s.hdr.n_slots));
    ChainFacts c = chain_facts(s, sc);
    if (c.deleted != s.hdr.n_deleted)
        problems->push_back(at + "the header counts " + std::to_string(s.hdr.n_deleted) +
                            " deleted records, the slots hold " + std::to_string(c.deleted));
    if (c.first_live != s.hdr.first_live || c.last_live != s.hdr.last_live)
        problems->push_back(at + "the header's first or last live record is wrong");
    if (!c.chain_fault.empty()) problems->push_back(at + c.chain_fault);
    return problems->size() == before;
}

// Makes the header and the deleted chain agree with the slots' status bytes, which are taken as
// the truth. Returns 0 or an error code, and adds a line to done for each change. Nothing is
// written when the file is read-only or the scan fails.
int df_repair_structure(DataFile& f, KfProblems* done) {
    err_clear();
    if (!f.st) return ERR_FILE_NOT_OPEN;
    DfState& s = *f.st;
    if (s.read_only) return ERR_READ_ONLY;
    SlotScan sc;
    std::string why;
    if (!scan_slots(s, &sc, &why)) return ERR_INVALID_DATA_FILE;
    const std::string at = s.path + ": ";
    DfGroup group;
    // Where the file should end by the header's count. Cutting there leaves the scan valid,
    // because it covers no slot past that count.
    uint64_t end = (uint64_t)s.hdr.first_offset + (uint64_t)s.hdr.n_slots * s.hdr.rec_length;
    if (sc.size > end) {
        // Slots past the count were being added when the program ended:
        // their records never reached the header or the keys.
        s.writes++;
        jn_truncate(s.fd, s.path, end);
        done->push_back(at + "dropped " + std::to_string(sc.size - end) + " bytes past the last record slot");
    }
    ChainFacts c = chain_facts(s, sc);
    // A wrong count or a wrong first or last live record is enough to relink, even if the chain
    // itself is in order.
    bool relink = !c.chain_fault.empty() || c.deleted != s.hdr.n_deleted || c.first_live != s.hdr.first_live ||
                  c.last_live != s.hdr.last_live;
    if (relink) {
        // Lowest deleted slot at the tail, so the chain hands out the
        // highest first, as a chain grown by deletions in order would.
        uint32_t prev = 0;
        // With slots 2, 5 and 9 deleted, 2 gets link 0, 5 gets 2, 9 gets 5, and the head becomes
        // 9. A prefix that already has the right link is not written again, and the status byte is
        // kept as it was.
        for (uint32_t r = 1; r <= s.hdr.n_slots; r++) {
            if (!(sc.status[r - 1] & DF_STATUS_DELETED)) continue;
            if (sc.link[r - 1] != prev) df_write_prefix(s, r, sc.status[r - 1], prev);
            prev = r;
        }
        // The loop leaves prev at the highest deleted slot, or at 0 if there is none, which is an
        // empty chain.
        s.hdr.chain_head = prev;
        s.hdr.n_deleted = c.deleted;
        s.hdr.first_live = c.first_live;
        s.hdr.last_live = c.last_live;
        df_touch_stamp(s.hdr);
        df_write_header(s);
        done->push_back(at + "relinked the deleted chain (" + std::to_string(c.deleted) + " deleted records)");
    }
    // The unit is ended before the state is reloaded. The reload happens even if ending it failed,
    // and the failure is returned afterwards.
    int e = jn_end_unit();
    df_reload_state(s);
    return e ? ERR_PROGRAM : 0;
}

// ---- Unique keys and stale keys ----

namespace {

// A field's value in words for a message naming a record.
std::string field_text(const FieldDecl& fd, const uint8_t* rec) {
    const uint8_t* p = rec + fd.offset;
    std::string out;
    switch (fd.type) {
        case FT_STRING:
        case FT_GROUP:
            // Bytes outside printable ASCII appear as a question mark, and trailing spaces are
            // dropped as padding.
            for (int i = 0; i < fd.length; i++) out += (p[i] >= 0x20 && p[i] < 0x7F) ? (char)p[i] : '?';
            while (!out.empty() && out.back() == ' ') out.pop_back();
            return "\"" + out + "\"";
        case FT_LONG:
            return std::to_string((int32_t)le32(p));
        case FT_BYTE:
            return std::to_string(p[0]);
        case FT_DECIMAL: {
            // Packed decimal: the top bit of the first byte is the sign, its low half the first
            // digit, and each later byte holds two digits, high half first. With three integer
            // digits and two places, the bytes 81 23 45 give the digits 12345 and the text
            // "-123.45".
            int digits = fd.int_digits + fd.places;
            std::string d;
            for (int i = 0; i < digits; i++) {
                int b = (i + 1) / 2;
                int nib = (i % 2 == 0) ? (p[b] & 0x0F) : (p[b] >> 4);
                // A half byte above 9 is no digit and is shown as 0, so damaged data still yields
                // a readable number.
                d += (char)('0' + (nib > 9 ? 0 : nib));
            }
            std::string ip = d.substr(0, (size_t)fd.int_digits), fp = d.substr((size_t)fd.int_digits);
            // Drops leading zeros but keeps one digit before the point, also when the field has no
            // integer digits at all.
            size_t nz = ip.find_first_not_of('0');
            ip = nz == std::string::npos ? "0" : ip.substr(nz);
            return ((p[0] & 0x80) ? "-" : "") + ip + (fp.empty() ? "" : "." + fp);
        }
    }
    return "?";
}

std::string key_value_text(const FileDecl& d, const KeyDecl& kd, const uint8_t* rec) {
    std::string out;
    for (int c = 0; c < kd.n_components; c++) {
        // Components are field numbers counted from 1. A number outside the declaration is
        // skipped, so it never indexes the field table.
        int fno = kd.components[c];
        if (fno < 1 || fno > d.n_fields) continue;
        if (!out.empty()) out += ", ";
        out += field_text(d.fields[fno - 1], rec);
    }
    return out;
}

// One unique key's values of the live records side by side, in an area
// with room for every slot's, and the record each came from: a rebuild
// checks every record of the largest file before it starts, so there is no
// allocation per value.
struct UniqueValues {
    const KeyDecl* kd = nullptr;
    size_t len = 0;
    std::vector<uint8_t> bytes;
    // Its size is also the number of values kept: value i in bytes belongs to recs[i].
    std::vector<uint32_t> recs;

    // Builds the value straight into the next free place. A blank value the key does not take is
    // not entered in recs, so the following record overwrites it. The area is not grown here and
    // must have been sized for every slot beforehand.
    void add(const FileDecl& d, const uint8_t* rec, uint32_t r) {
        uint8_t* v = bytes.data() + recs.size() * len;
        kf_build_value(d, *kd, rec, v);
        if ((kd->attributes & KEY_ATTR_BLANKS) || !kf_value_is_blank(d, *kd, v)) recs.push_back(r);
    }
    // The argument is a place in the area, not a record number; recs translates between the two.
    const uint8_t* value(uint32_t i) const { return bytes.data() + (size_t)i * len; }
    bool equal(uint32_t a, uint32_t b) const { return std::memcmp(value(a), value(b), len) == 0; }
    // I.D. numbers mostly come in order already: one comparison each tells
    // that no value is there twice.
    bool rising() const {
        // Equal neighbours end it as well, so true proves that all values differ. False proves
        // nothing yet, since the values may merely be out of order.
        for (size_t i = 1; i < recs.size(); i++)
            if (std::memcmp(value((uint32_t)i - 1), value((uint32_t)i), len) >= 0) return false;
        return true;
    }
    // The places in value order, equal values in record order (the order
    // they were collected in).
    std::vector<uint32_t> sorted() const {
        std::vector<uint32_t> order(recs.size());
        for (uint32_t i = 0; i < order.size(); i++) order[i] = i;
        // Sorts places and leaves the values where they are. Comparing places on a tie gives
        // record order, because values are added in rising record number.
        std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
            const int c = std::memcmp(value(a), value(b), len);
            return c < 0 || (c == 0 && a < b);
        });
        return order;
    }
};

// Calls each(record number, record) for every live slot, from the views of
// the file where it can be mapped, else slot by slot; stops at the first
// slot that cannot be read, as a short file ends.
template <typename Each>
void for_each_live_slot(DfState& s, std::vector<uint8_t>& scratch, Each each) {
    const uint32_t n = s.hdr.n_slots;
    const size_t size = df_slot_size(s);
    // The body advances r, by a whole run when a view is available and by one slot otherwise.
    for (uint32_t r = 1; r <= n;) {
        uint32_t run = 0;
        if (const uint8_t* p = df_mapped_slots(s, r, &run); p && run > 0) {
            for (uint32_t i = 0; i < run; i++, p += size)
                if (!(p[0] & DF_STATUS_DELETED)) each(r + i, p + DF_SLOT_PREFIX);
            r += run;
            continue;
        }
        size_t got = 0;
        if (plat_files().pread(s.fd, scratch.data(), size, df_slot_offset(s, r), &got) || got != size) return;
        if (!(scratch[0] & DF_STATUS_DELETED)) each(r, scratch.data() + DF_SLOT_PREFIX);
        r++;
    }
}

}  // namespace

// Collects the values of all unique keys in one pass over the records, then looks for repeats key
// by key, sorting only those not already in rising order. A file that was closed on entry is
// opened for the check and closed again.
bool df_unique_duplicates(DataFile& f, KfProblems* problems) {
    err_clear();
    bool opened_here = false;
    if (!f.st) {
        int c = df_open_file(f, false);
        // Read-only access is enough, as the check writes nothing.
        if (c && c != ERR_READ_ONLY) {
            problems->push_back(df_file_path(*f.decl) + ": " + err_text_of(c));
            return false;
        }
        opened_here = true;
    }
    DfState& s = *f.st;
    const FileDecl& d = *f.decl;
    size_t before = problems->size();
    std::vector<int> unique;
    // A key is unique when it is marked neither as allowing duplicates nor as an index.
    for (int i = 0; i < d.n_keys; i++)
        if (!(d.keys[i].attributes & (KEY_ATTR_DUP | KEY_ATTR_INDEX))) unique.push_back(i);
    if (!unique.empty()) {
        std::vector<UniqueValues> vals(unique.size());
        for (size_t u = 0; u < unique.size(); u++) {
            vals[u].kd = &d.keys[unique[u]];
            vals[u].len = (size_t)kf_key_length(d, *vals[u].kd);
            // The full room is reserved before the pass because UniqueValues::add writes without
            // growing it: 1,000 slots and a value of 8 bytes need 8,000 bytes for this key.
            vals[u].bytes.resize((size_t)s.hdr.n_slots * vals[u].len);
            vals[u].recs.reserve(s.hdr.n_slots);
        }
        std::vector<uint8_t> slot(df_slot_size(s));
        for_each_live_slot(s, slot, [&](uint32_t r, const uint8_t* rec) {
            for (UniqueValues& uv : vals) uv.add(d, rec, r);
        });
        for (UniqueValues& uv : vals) {
            if (uv.rising()) continue;
            const std::vector<uint32_t> order = uv.sorted();
            // Each round takes one run of equal values, from i up to but not including j. For
            // values A B B C the second round has i = 1 and j = 3, reports two records and goes on
            // at 3.
            for (size_t i = 0; i < order.size();) {
                size_t j = i + 1;
                while (j < order.size() && uv.equal(order[j], order[i])) j++;
                if (j - i > 1) {
                    std::string recs;
                    // Joins the numbers as a sentence would: "4, 9 and 12".
                    for (size_t x = i; x < j; x++)
                        recs += (x > i ? (x + 1 == j ? " and " : ", ") : "") + std::to_string(uv.recs[order[x]]);
                    // Only key values were kept, and the message needs the record's fields, so the
                    // first record of the run is read again. The others share its key value.
                    df_read_slot(s, uv.recs[order[i]], slot.data());
                    problems->push_back(s.path + ": " + uv.kd->name + " must hold each value once; records " + recs +
                                        " share " + key_value_text(d, *uv.kd, slot.data() + DF_SLOT_PREFIX));
                }
                i = j;
            }
        }
    }
    if (opened_here) df_close_all(f);
    return problems->size() == before;
}

namespace {

// Slot n as the disk holds it: through a view, else read into scratch.
const uint8_t* disk_slot(DfState& s, uint32_t r, std::vector<uint8_t>& scratch) {
    if (const uint8_t* p = df_mapped_slot(s, r)) return p;
    // From here the result points into scratch, so the next call with the same scratch overwrites
    // it.
    scratch.resize(df_slot_size(s));
    size_t got = 0;
    if (int e = plat_files().pread(s.fd, scratch.data(), scratch.size(), df_slot_offset(s, r), &got); e)
        df_os_stop(s.path, e);
    if (got != scratch.size()) df_stop(s.path, ERR_INVALID_DATA_FILE);
    return scratch.data();
}

// The range is tested first, so record 0 or a number past the last slot is simply not live and is
// never turned into a file position.
bool live_slot(DfState& s, uint32_t r, std::vector<uint8_t>& scratch) {
    return r >= 1 && r <= s.hdr.n_slots && !(disk_slot(s, r, scratch)[0] & DF_STATUS_DELETED);
}

// What the key file's header proves against the data file's without the
// records' count: more entries than slots, a first or last record that is
// not a live one.
bool key_ends_stale(DfState& s, const KfState& k, std::vector<uint8_t>& scratch, std::string* why) {
    const KeyFileHeader& h = k.hdr;
    // A record has at most one entry in a key, so more entries than slots is proof without reading
    // any record.
    if (h.n_entries > s.hdr.n_slots) {
        *why = k.path + ": holds " + std::to_string(h.n_entries) + " entries for at most " +
               std::to_string(s.hdr.n_slots) + " records";
        return true;
    }
    // A key without entries must name record 0 at both ends; otherwise both ends must be live
    // slots.
    const bool ends_ok = h.n_entries == 0 ? h.first_recno == 0 && h.last_recno == 0
                                          : live_slot(s, h.first_recno, scratch) && live_slot(s, h.last_recno, scratch);
    if (!ends_ok) {
        *why = k.path + ": names a first or last record that is not there";
        return true;
    }
    return false;
}

// In a tree of depth 1 the root is the only leaf, so its own count must equal the header's. A
// deeper tree passes untested, as one node cannot tell its total.
bool root_leaf_stale(KfState& k, std::string* why) {
    if (k.hdr.depth != 1) return false;
    KfNode root;
    kf_read_node(k, k.hdr.root, &root);
    if ((uint32_t)node_count(root) == k.hdr.n_entries) return false;
    *why = k.path + ": its root leaf disagrees with its count";
    return true;
}

}  // namespace

// Looks for signs that an open key no longer matches the data file, cheapest tests first: the
// headers, then the root leaf, then a count over the records. With headers_only the pass over the
// records is skipped. True comes with the reason in why; false means that these tests found
// nothing, not that every value was compared.
bool df_keys_stale(DataFile& f, std::string* why, bool headers_only) {
    if (!f.st || !f.st->keys_open) return false;
    DfState& s = *f.st;
    const FileDecl& d = *f.decl;
    std::vector<uint8_t> scratch;
    // What the headers prove needs no pass over the records.
    std::vector<size_t> open_keys;
    for (size_t ki = 0; ki < s.keys.size(); ki++) {
        if (!s.keys[ki].open) continue;
        if (key_ends_stale(s, s.keys[ki], scratch, why)) return true;
        open_keys.push_back(ki);
    }
    if (open_keys.empty()) return false;
    if (headers_only) {
        for (size_t ki : open_keys)
            if (root_leaf_stale(s.keys[ki], why)) return true;
        return false;
    }
    // What one open key should hold, counted during the pass. The blank parts let a record be
    // tested in place, without building its key value.
    struct Counted {
        size_t key;
        bool all;  // the key takes blank values too
        std::vector<KfBlankPart> parts;
        uint64_t entries = 0;
    };
    std::vector<Counted> counted;
    counted.reserve(open_keys.size());
    for (size_t ki : open_keys)
        counted.push_back({ki, (d.keys[ki].attributes & KEY_ATTR_BLANKS) != 0, kf_blank_parts(d, d.keys[ki])});
    for (uint32_t r = 1; r <= s.hdr.n_slots;) {
        uint32_t run = 0;
        // Takes a run of mapped slots where there is one, else a single slot from disk_slot, so
        // the loop below handles both alike.
        const uint8_t* slot = df_mapped_slots(s, r, &run);
        if (!slot) {
            slot = disk_slot(s, r, scratch);
            run = 1;
        }
        const size_t size = df_slot_size(s);
        for (uint32_t i = 0; i < run; i++, r++, slot += size) {
            if (slot[0] & DF_STATUS_DELETED) continue;
            for (Counted& c : counted)
                if (c.all || !kf_record_is_blank(c.parts, slot + DF_SLOT_PREFIX)) c.entries++;
        }
    }
    // Indexed by key number, while counted has an element per open key. With keys 0 and 2 open,
    // counted has two elements but key 2 is still found at count[2].
    std::vector<uint64_t> count(s.keys.size(), 0);
    for (const Counted& c : counted) count[c.key] = c.entries;
    for (size_t ki : open_keys) {
        KfState& k = s.keys[ki];
        // Only the numbers are compared, so a key with the right count but wrong values gets
        // through here; check_key is the test that compares values.
        if (k.hdr.n_entries != count[ki]) {
            *why = k.path + ": holds " + std::to_string(k.hdr.n_entries) + " entries for " + std::to_string(count[ki]) +
                   " records";
            return true;
        }
        if (root_leaf_stale(k, why)) return true;
    }
    return false;
}

bool df_held_elsewhere(const FileDecl& decl) {
    const PlatFiles& pf = plat_files();
    std::string path = df_file_path(decl);
    int fd = -1;
    // A file that cannot be opened is reported as not held. Once it is open, any failure to get
    // the lock counts as held.
    if (pf.open(path.c_str(), PLAT_OPEN_READ, &fd) != 0) return false;
    // Shared, as a reader: refused only while a writer holds the file.
    bool held = pf.lock(fd, false) != 0;
    pf.close(fd);
    return held;
}
