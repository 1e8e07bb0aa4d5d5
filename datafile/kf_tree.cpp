// Key file layer, middle: the B+ tree operations and the cursor steps.
//
// Navigation goes down from the root for exactly depth - 1 levels, so a
// damaged tree can send a search to a wrong node but never round in
// circles; walks along a level are bounded by the node count. Upward
// changes follow the parent fields, bounded by the depth.
#include "df_keyfile.h"

#include "df_journal.h"

#include "errors.h"

namespace {

// Leaf and inner entries share one layout: a 4-byte number, then the value. In an inner node the
// number is the child's node number and the value is the separator, the greatest value found below
// that child.
uint32_t child_of(const KfState& k, const KfNode& n, int i) { return le32(node_entry(n, k, i)); }

// First index whose entry is ≥ (v, r) in a leaf; first separator ≥ v when
// inner (r ignored there: separators carry values only).
int lower_idx(const KfState& k, const KfNode& n, const uint8_t* v, uint32_t r, bool inner) {
    // Entries before lo are smaller than what is sought, entries from hi on are not. If no entry
    // qualifies the result is node_count(n), one past the last. In an inner node with values 10,
    // 20, 20, 30, looking for 20 gives 1 and looking for 35 gives 4.
    int lo = 0, hi = node_count(n);
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        const uint8_t* e = node_entry(n, k, mid);
        int c = inner ? kf_cmp_value(k, v, e) : kf_cmp_entry(k, v, r, e);
        if (c > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The node needs a free slot and idx must lie in 0..count, so callers test the count or make room
// first. This changes the caller's copy alone; nothing reaches the cache or the journal until
// kf_write_node.
void insert_entry(KfState& k, KfNode& n, int idx, const uint8_t* e) {
    int c = node_count(n);
    uint8_t* at = node_entry(n, k, idx);
    std::memmove(at + k.esize, at, (size_t)(c - idx) * k.esize);
    std::memcpy(at, e, (size_t)k.esize);
    node_set_count(n, c + 1);
}

void remove_entry(KfState& k, KfNode& n, int idx) {
    int c = node_count(n);
    uint8_t* at = node_entry(n, k, idx);
    std::memmove(at, at + k.esize, (size_t)(c - idx - 1) * k.esize);
    // The slot freed at the end is cleared, so no stale entry stays behind the count.
    std::memset(node_entry(n, k, c - 1), 0, (size_t)k.esize);
    node_set_count(n, c - 1);
}

// The search goes by node number, not by value: equal values can fill several children, whose
// separators are then the same.
int find_child(KfState& k, const KfNode& parent, uint32_t child) {
    for (int i = 0; i < node_count(parent); i++)
        if (child_of(k, parent, i) == child) return i;
    df_stop(k.path, ERR_INVALID_KEY_FILE);
}

// Writes the child's cached node. A copy of that child read earlier by a caller still holds the
// old parent, and writing that copy back later would undo the change.
void set_parent(KfState& k, uint32_t child, uint32_t parent) {
    KfNode c;
    kf_read_node(k, child, &c);
    if (node_parent(c) == parent) return;
    node_set_parent(c, parent);
    kf_write_node(k, child, c);
}

// The separator of child in parent becomes v, and so on upwards while the
// changed entry is the last of its node.
void sep_replace(KfState& k, uint32_t parent, uint32_t child, const uint8_t* v) {
    // Parent 0 means that child is the root, which has no separator to correct.
    for (int level = 0; parent != 0; level++) {
        if (level > k.hdr.depth) df_stop(k.path, ERR_INVALID_KEY_FILE);
        KfNode p;
        kf_read_node(k, parent, &p);
        int j = find_child(k, p, child);
        uint8_t* e = node_entry(p, k, j);
        if (std::memcmp(e + 4, v, (size_t)k.key_len) != 0) {
            std::memcpy(e + 4, v, (size_t)k.key_len);
            kf_write_node(k, parent, p);
        }
        // A separator that is not the last of its node does not affect the node's greatest value,
        // so the levels above stay right. If it is the last, say 40 becoming 50, the separator one
        // level up must become 50 too.
        if (j != node_count(p) - 1) return;
        child = parent;
        parent = node_parent(p);
    }
}

const uint8_t* last_value(const KfState& k, const KfNode& n) { return node_entry(n, k, node_count(n) - 1) + 4; }

// Declared ahead because insert_at and insert_separator call each other, one round per tree level.
// The level starts at 1 for the leaf and grows by one upwards, which lets the recursion stop when
// damaged parent fields lead nowhere.
void insert_at(KfState& k, uint32_t node_no, int idx, const uint8_t* e, bool leaf, int level);

// A separator (child, its last value) goes in front of the separator of
// right_child in parent.
void insert_separator(KfState& k, uint32_t parent, uint32_t right_child, uint32_t child, const uint8_t* v, int level) {
    KfNode p;
    kf_read_node(k, parent, &p);
    // The right child keeps its greatest value after a split, so its separator stays as it is and
    // the new one takes its place in the order, directly in front.
    int j = find_child(k, p, right_child);
    std::vector<uint8_t> e((size_t)k.esize);
    put32(e.data(), child);
    std::memcpy(e.data() + 4, v, (size_t)k.key_len);
    insert_at(k, parent, j, e.data(), false, level + 1);
}

// Places entry e at idx of node node_no: shift when there is room, else
// hand the first entry to a left neighbour with room, else split with the
// new node on the left.
void insert_at(KfState& k, uint32_t node_no, int idx, const uint8_t* e, bool leaf, int level) {
    if (level > k.hdr.depth + 1) df_stop(k.path, ERR_INVALID_KEY_FILE);
    const int P = k.per_node;
    KfNode n;
    kf_read_node(k, node_no, &n);
    int c = node_count(n);
    if (idx > c) df_stop(k.path, ERR_INVALID_KEY_FILE);
    if (c < P) {
        insert_entry(k, n, idx, e);
        kf_write_node(k, node_no, n);
        // An entry placed in an inner node brings a child with it, whose parent field must name
        // the node that now holds it.
        if (!leaf) set_parent(k, le32(e), node_no);
        if (idx == c) sep_replace(k, node_parent(n), node_no, e + 4);
        return;
    }
    uint32_t left_no = node_prev(n);
    if (left_no != 0) {
        KfNode left;
        kf_read_node(k, left_no, &left);
        if (node_count(left) < P) {
            std::vector<uint8_t> moved((size_t)k.esize);
            // At idx 0 the new entry is itself the smallest, so it goes straight to the left
            // neighbour and this node stays untouched. Otherwise the first entry moves left, and
            // everything after it shifts down by one, which is why e goes in at idx - 1.
            if (idx == 0) {
                std::memcpy(moved.data(), e, moved.size());
            } else {
                std::memcpy(moved.data(), node_entry(n, k, 0), moved.size());
                remove_entry(k, n, 0);
                insert_entry(k, n, idx - 1, e);
                kf_write_node(k, node_no, n);
                if (!leaf) set_parent(k, le32(e), node_no);
            }
            insert_entry(k, left, node_count(left), moved.data());
            kf_write_node(k, left_no, left);
            if (!leaf) set_parent(k, le32(moved.data()), left_no);
            // The left neighbour has a new greatest value. It may hang under a different parent
            // than node_no, so its own parent field is followed.
            sep_replace(k, node_parent(left), left_no, moved.data() + 4);
            if (idx == c) sep_replace(k, node_parent(n), node_no, e + 4);
            return;
        }
    }
    // Split: the new node goes to the left and takes the first part.
    uint32_t new_no = kf_alloc_node(k);
    // A leaf gives away half of its entries, an inner node just its first. With P = 4 a full leaf
    // keeps entries 2 and 3 and the new node gets 0 and 1.
    int half = leaf ? P / 2 : 1;
    KfNode nn{};
    // Because the new node is put on the left, node_no keeps its number, its right neighbour, its
    // separator in the parent and, for a leaf, its role as last_leaf. Of the existing neighbours
    // only the left one needs a new link.
    node_set_prev(nn, node_prev(n));
    node_set_parent(nn, node_parent(n));
    node_set_next(nn, node_no);
    std::memcpy(node_entry(nn, k, 0), node_entry(n, k, 0), (size_t)half * k.esize);
    node_set_count(nn, half);
    std::memmove(node_entry(n, k, 0), node_entry(n, k, half), (size_t)(c - half) * k.esize);
    std::memset(node_entry(n, k, c - half), 0, (size_t)half * k.esize);
    node_set_count(n, c - half);
    node_set_prev(n, new_no);
    // An entry falling exactly on the cut goes to the end of the new node. With half = 2, idx 2 is
    // appended there, while idx 3 becomes index 1 of the old node.
    bool in_new = idx <= half;
    if (in_new)
        insert_entry(k, nn, idx, e);
    else
        insert_entry(k, n, idx - half, e);
    kf_write_node(k, new_no, nn);
    kf_write_node(k, node_no, n);
    if (left_no != 0) {
        KfNode left;
        kf_read_node(k, left_no, &left);
        node_set_next(left, new_no);
        kf_write_node(k, left_no, left);
    }
    if (!leaf) {
        // The children moved to the new node still name the old one as parent. Those left in
        // node_no are right already, except for a child that has just arrived with e.
        for (int i = 0; i < node_count(nn); i++) set_parent(k, child_of(k, nn, i), new_no);
        if (!in_new) set_parent(k, le32(e), node_no);
    }
    if (!in_new && idx == c) sep_replace(k, node_parent(n), node_no, e + 4);
    // A root has no parent to take the separator, so a new root is made over both halves and the
    // tree grows by one level. This is the one place in insert_at where the depth changes.
    if (node_no == k.hdr.root) {
        uint32_t root_no = kf_alloc_node(k);
        KfNode r{};
        put32(node_entry(r, k, 0), new_no);
        std::memcpy(node_entry(r, k, 0) + 4, last_value(k, nn), (size_t)k.key_len);
        put32(node_entry(r, k, 1), node_no);
        std::memcpy(node_entry(r, k, 1) + 4, last_value(k, n), (size_t)k.key_len);
        node_set_count(r, 2);
        kf_write_node(k, root_no, r);
        set_parent(k, new_no, root_no);
        set_parent(k, node_no, root_no);
        k.hdr.root = root_no;
        k.hdr.depth++;
        return;
    }
    std::vector<uint8_t> sep(last_value(k, nn), last_value(k, nn) + k.key_len);
    // The parent field copied into the new node is provisional: if the parent splits in turn, the
    // insert one level up sets the field to the node that finally holds the separator.
    insert_separator(k, node_parent(n), node_no, new_no, sep.data(), level);
}

// Appends child (with value v) after left_child in parent, growing the
// right edge of the tree upwards.
void append_separator(KfState& k, uint32_t parent, uint32_t left_child, uint32_t child, const uint8_t* v, int level) {
    if (level > k.hdr.depth + 1) df_stop(k.path, ERR_INVALID_KEY_FILE);
    // The left child was the root, so a new root takes both nodes and the depth grows by one.
    if (parent == 0) {
        KfNode old;
        kf_read_node(k, left_child, &old);
        if (node_count(old) == 0) df_stop(k.path, ERR_INVALID_KEY_FILE);
        uint32_t root_no = kf_alloc_node(k);
        KfNode r{};
        put32(node_entry(r, k, 0), left_child);
        std::memcpy(node_entry(r, k, 0) + 4, last_value(k, old), (size_t)k.key_len);
        put32(node_entry(r, k, 1), child);
        std::memcpy(node_entry(r, k, 1) + 4, v, (size_t)k.key_len);
        node_set_count(r, 2);
        kf_write_node(k, root_no, r);
        set_parent(k, left_child, root_no);
        set_parent(k, child, root_no);
        k.hdr.root = root_no;
        k.hdr.depth++;
        return;
    }
    KfNode p;
    kf_read_node(k, parent, &p);
    std::vector<uint8_t> e((size_t)k.esize);
    put32(e.data(), child);
    std::memcpy(e.data() + 4, v, (size_t)k.key_len);
    if (node_count(p) < k.per_node) {
        insert_entry(k, p, node_count(p), e.data());
        kf_write_node(k, parent, p);
        set_parent(k, child, parent);
        // The appended value is now the greatest of this node, so the separators above it have to
        // rise with it.
        sep_replace(k, node_parent(p), parent, v);
        return;
    }
    // A full node on the right edge is not split. It stays full and a new right neighbour starts
    // with this one entry, so entries added in ascending order leave packed nodes behind.
    uint32_t new_no = kf_alloc_node(k);
    KfNode nn{};
    node_set_prev(nn, parent);
    node_set_next(nn, node_next(p));
    insert_entry(k, nn, 0, e.data());
    kf_write_node(k, new_no, nn);
    node_set_next(p, new_no);
    kf_write_node(k, parent, p);
    set_parent(k, child, new_no);
    // The new node was written with parent 0; this call gives it its parent when it places the
    // separator for new_no.
    append_separator(k, node_parent(p), parent, new_no, v, level + 1);
}

// For an entry that sorts behind all others, or the first one of an empty key. It goes to
// last_leaf without a search, and a full leaf gets a right neighbour instead of being split.
void append_last(KfState& k, const uint8_t* e) {
    uint32_t last = k.hdr.last_leaf;
    KfNode n;
    kf_read_node(k, last, &n);
    if (node_count(n) < k.per_node) {
        insert_entry(k, n, node_count(n), e);
        kf_write_node(k, last, n);
        sep_replace(k, node_parent(n), last, e + 4);
        return;
    }
    uint32_t new_no = kf_alloc_node(k);
    KfNode nn{};
    node_set_prev(nn, last);
    node_set_next(nn, node_next(n));
    insert_entry(k, nn, 0, e);
    kf_write_node(k, new_no, nn);
    node_set_next(n, new_no);
    kf_write_node(k, last, n);
    k.hdr.last_leaf = new_no;
    append_separator(k, node_parent(n), last, new_no, e + 4, 1);
}

// Clears the links, parent and count as well. The node is not handed out again by kf_alloc_node,
// which just counts n_nodes up.
void zero_node(KfState& k, uint32_t node_no) {
    KfNode z{};
    kf_write_node(k, node_no, z);
}

// Takes node_no out of its level: its neighbours are linked to each other.
void unlink_node(KfState& k, const KfNode& n) {
    if (node_prev(n)) {
        KfNode l;
        kf_read_node(k, node_prev(n), &l);
        node_set_next(l, node_next(n));
        kf_write_node(k, node_prev(n), l);
    }
    if (node_next(n)) {
        KfNode r;
        kf_read_node(k, node_next(n), &r);
        node_set_prev(r, node_prev(n));
        kf_write_node(k, node_next(n), r);
    }
}

void collapse_root(KfState& k) {
    // An inner root with a single child adds a level without dividing anything, so the child
    // becomes the root, repeatedly if need be. Depth 1 ends the loop because a leaf may well be a
    // root with one entry.
    for (int guard = 0; k.hdr.depth >= 2; guard++) {
        if (guard > 64) df_stop(k.path, ERR_INVALID_KEY_FILE);
        KfNode r;
        kf_read_node(k, k.hdr.root, &r);
        if (node_count(r) != 1) return;
        uint32_t child = child_of(k, r, 0);
        KfNode c;
        kf_read_node(k, child, &c);
        node_set_next(c, 0);
        node_set_prev(c, 0);
        node_set_parent(c, 0);
        kf_write_node(k, child, c);
        zero_node(k, k.hdr.root);
        k.hdr.root = child;
        k.hdr.depth--;
    }
}

void remove_child(KfState& k, uint32_t parent, uint32_t child, int level) {
    if (level > k.hdr.depth + 1) df_stop(k.path, ERR_INVALID_KEY_FILE);
    KfNode p;
    kf_read_node(k, parent, &p);
    // The caller has already emptied or unlinked the child; here its separator goes.
    int j = find_child(k, p, child);
    int c = node_count(p);
    if (parent == k.hdr.root) {
        if (c == 1) {
            // Only reachable in a damaged tree: the key is empty now.
            zero_node(k, parent);
            k.hdr.depth = 1;
            k.hdr.last_leaf = parent;
            return;
        }
        remove_entry(k, p, j);
        kf_write_node(k, parent, p);
        collapse_root(k);
        return;
    }
    // Without its one child this node would be empty, so it leaves its level too and its own
    // separator is removed one level up. Nodes that still hold an entry are not merged with
    // neighbours.
    if (c == 1) {
        unlink_node(k, p);
        zero_node(k, parent);
        remove_child(k, node_parent(p), parent, level + 1);
        return;
    }
    remove_entry(k, p, j);
    kf_write_node(k, parent, p);
    // The last child went, so the greatest value below this node has dropped to that of the child
    // before it.
    if (j == c - 1) sep_replace(k, node_parent(p), parent, last_value(k, p));
}

uint32_t leftmost_leaf(KfState& k) {
    uint32_t node = k.hdr.root;
    for (int level = k.hdr.depth; level > 1; level--) {
        // The reference is good until the next kf_node call, which may start the cache over; the
        // child number is therefore taken out before the loop goes round. Code that changes nodes
        // works on copies from kf_read_node instead.
        const KfNode& n = kf_node(k, node);
        if (node_count(n) == 0) df_stop(k.path, ERR_INVALID_KEY_FILE);
        node = child_of(k, n, 0);
    }
    return node;
}

uint32_t rightmost_leaf(KfState& k) {
    uint32_t node = k.hdr.root;
    for (int level = k.hdr.depth; level > 1; level--) {
        const KfNode& n = kf_node(k, node);
        if (node_count(n) == 0) df_stop(k.path, ERR_INVALID_KEY_FILE);
        node = child_of(k, n, node_count(n) - 1);
    }
    return node;
}

}  // namespace

KfPos kf_find(KfState& k, const uint8_t* v, uint32_t r, bool use_recno) {
    // With record number 0 the search finds the first entry whose value is equal or greater,
    // whatever its record.
    if (!use_recno) r = 0;
    KfPos p;
    p.leaf = k.hdr.root;
    if (k.hdr.n_entries == 0) return p;
    uint32_t node = k.hdr.root;
    for (int level = k.hdr.depth; level > 1; level--) {
        for (uint32_t steps = 0;; steps++) {
            if (steps > k.hdr.n_nodes) df_stop(k.path, ERR_INVALID_KEY_FILE);
            const KfNode& n = kf_node(k, node);
            int i = lower_idx(k, n, v, 0, true);
            if (i < node_count(n)) {
                node = child_of(k, n, i);
                break;
            }
            node = node_next(n);
            // The value is greater than every separator on this level, so no entry can follow it.
            // The position keeps its initial past_end state.
            if (node == 0) {
                p.leaf = k.hdr.last_leaf;
                return p;
            }
        }
    }
    // Separators hold no record numbers, so among equal values the descent may arrive too far
    // left. With leaves (A,1)(A,2) and (A,3)(A,4), a search for (A,3) comes down at the first
    // leaf, finds nothing there and moves to index 0 of the second.
    for (uint32_t steps = 0; steps <= k.hdr.n_nodes; steps++) {
        const KfNode& n = kf_node(k, node);
        int i = lower_idx(k, n, v, r, false);
        if (i < node_count(n)) {
            p.leaf = node;
            p.idx = i;
            p.past_end = false;
            return p;
        }
        if (node_next(n) == 0) {
            p.leaf = node;
            // One past the last entry, so that kf_step_prev from here lands on the last entry.
            p.idx = node_count(n);
            return p;
        }
        node = node_next(n);
    }
    df_stop(k.path, ERR_INVALID_KEY_FILE);
}

bool kf_contains(KfState& k, const uint8_t* v) {
    KfPos p = kf_find(k, v, 0, false);
    if (p.past_end) return false;
    return kf_cmp_value(k, v, kf_pos_entry(k, p).at) == 0;
}

// No test for an equal value is made here; kf_contains answers that beforehand.
void kf_insert(KfState& k, uint32_t r, const uint8_t* v) {
    std::vector<uint8_t> e((size_t)k.esize);
    put32(e.data(), r);
    std::memcpy(e.data() + 4, v, (size_t)k.key_len);
    bool was_empty = k.hdr.n_entries == 0;
    // Searching for r + 1 finds the first entry that sorts behind (v, r), which is where the new
    // one belongs. With (A,3) and (A,7) present, record 5 looks for (A,6) and gets the place of
    // (A,7).
    KfPos p = was_empty ? KfPos{} : kf_find(k, v, r + 1, true);
    bool becomes_first = was_empty;
    if (!p.past_end && p.idx == 0) {
        KfNode n;
        kf_read_node(k, p.leaf, &n);
        // Index 0 makes an entry the first of the key only in a leaf without a left neighbour.
        // This has to be settled before the insert, which may move entries between leaves.
        becomes_first = node_prev(n) == 0;
    }
    k.hdr.n_entries++;
    if (becomes_first) k.hdr.first_recno = r;
    if (p.past_end) {
        k.hdr.last_recno = r;
        append_last(k, e.data());
    } else {
        insert_at(k, p.leaf, p.idx, e.data(), true, 1);
    }
    // Root, depth, last_leaf and n_nodes may have changed in memory along the way; they are
    // written once, when the tree is complete.
    kf_write_header(k);
}

void kf_remove(KfState& k, uint32_t r, const uint8_t* v) {
    KfPos p = kf_find(k, v, r, true);
    if (p.past_end) df_stop(k.path, ERR_KEY_MUST_BE_REBUILT);
    KfNode n;
    kf_read_node(k, p.leaf, &n);
    // The exact pair of value and record must be there. If not, the key no longer matches the data
    // file and removing some other entry would make it worse.
    if (kf_cmp_entry(k, v, r, node_entry(n, k, p.idx)) != 0) df_stop(k.path, ERR_KEY_MUST_BE_REBUILT);
    if (k.hdr.n_entries > 0) k.hdr.n_entries--;
    int c = node_count(n);
    // The neighbour that becomes last or first is looked up while the entry is still in place,
    // since p loses its meaning once the leaf changes. A sole entry has no neighbour and leaves 0.
    if (r == k.hdr.last_recno) {
        KfPos q = p;
        k.hdr.last_recno = kf_step_prev(k, &q) ? kf_pos_recno(k, q) : 0;
    }
    if (r == k.hdr.first_recno) {
        KfPos q = p;
        k.hdr.first_recno = kf_step_next(k, &q) ? kf_pos_recno(k, q) : 0;
    }
    // A leaf losing its only entry leaves the tree. The copy n still holds the links and parent
    // after the node is zeroed. A root leaf stays instead, as the empty key.
    if (c == 1 && p.leaf != k.hdr.root) {
        unlink_node(k, n);
        zero_node(k, p.leaf);
        if (k.hdr.last_leaf == p.leaf) k.hdr.last_leaf = node_prev(n);
        remove_child(k, node_parent(n), p.leaf, 1);
    } else if (c == 1) {
        remove_entry(k, n, 0);
        kf_write_node(k, p.leaf, n);
        k.hdr.first_recno = 0;
        k.hdr.last_recno = 0;
    } else {
        remove_entry(k, n, p.idx);
        kf_write_node(k, p.leaf, n);
        if (p.idx == c - 1) sep_replace(k, node_parent(n), p.leaf, last_value(k, n));
    }
    kf_write_header(k);
}

// Index -1 is a valid start and leads to the first entry of the leaf. Empty leaves are passed
// over, and when there is no next entry *p is left unchanged.
bool kf_step_next(KfState& k, KfPos* p) {
    const KfNode* n = &kf_node(k, p->leaf);
    int i = p->idx + 1;
    uint32_t node = p->leaf;
    for (uint32_t steps = 0; i >= node_count(*n); steps++) {
        if (steps > k.hdr.n_nodes) df_stop(k.path, ERR_INVALID_KEY_FILE);
        if (node_next(*n) == 0) return false;
        node = node_next(*n);
        n = &kf_node(k, node);
        i = 0;
    }
    p->leaf = node;
    p->idx = i;
    p->past_end = false;
    return true;
}

bool kf_step_prev(KfState& k, KfPos* p) {
    const KfNode* n = &kf_node(k, p->leaf);
    int i = p->idx - 1;
    uint32_t node = p->leaf;
    // An index at or past the count means "behind the last entry" and is pulled back to it. In an
    // empty leaf this gives -1, and the walk goes on to the left.
    if (i >= node_count(*n)) i = node_count(*n) - 1;
    for (uint32_t steps = 0; i < 0; steps++) {
        if (steps > k.hdr.n_nodes) df_stop(k.path, ERR_INVALID_KEY_FILE);
        if (node_prev(*n) == 0) return false;
        node = node_prev(*n);
        n = &kf_node(k, node);
        i = node_count(*n) - 1;
    }
    p->leaf = node;
    p->idx = i;
    p->past_end = false;
    return true;
}

bool kf_first(KfState& k, KfPos* p) {
    if (k.hdr.n_entries == 0) return false;
    p->leaf = leftmost_leaf(k);
    p->idx = -1;
    return kf_step_next(k, p);
}

bool kf_last(KfState& k, KfPos* p) {
    if (k.hdr.n_entries == 0) return false;
    p->leaf = rightmost_leaf(k);
    p->idx = KF_NODE_SIZE;  // past any count; kf_step_prev clamps
    return kf_step_prev(k, p);
}

uint32_t kf_pos_recno(KfState& k, const KfPos& p) {
    const KfNode& n = kf_node(k, p.leaf);
    // A position past the end has no entry to read; the caller must test past_end or the result of
    // the step first.
    if (p.idx < 0 || p.idx >= node_count(n)) df_stop(k.path, ERR_INVALID_KEY_FILE);
    return le32(node_entry(n, k, p.idx));
}

// The returned entry points into the cached node, so it must be used or copied before another node
// is read or written.
KfEntry kf_pos_entry(KfState& k, const KfPos& p) {
    const KfNode& n = kf_node(k, p.leaf);
    if (p.idx < 0 || p.idx >= node_count(n)) df_stop(k.path, ERR_INVALID_KEY_FILE);
    return KfEntry{node_entry(n, k, p.idx)};
}

// Counts from 1 and passes whole leaves by their counts. With leaves of 3 and 4 entries, nth = 5
// skips the first (seen = 3) and gives index 5 - 3 - 1 = 1 in the second.
bool kf_nth(KfState& k, uint32_t nth, KfPos* p) {
    if (nth == 0 || nth > k.hdr.n_entries) return false;
    uint32_t node = leftmost_leaf(k);
    uint32_t seen = 0;
    for (uint32_t steps = 0; steps <= k.hdr.n_nodes; steps++) {
        const KfNode& n = kf_node(k, node);
        if (seen + (uint32_t)node_count(n) >= nth) {
            p->leaf = node;
            p->idx = (int)(nth - seen - 1);
            p->past_end = false;
            return true;
        }
        seen += (uint32_t)node_count(n);
        node = node_next(n);
        if (node == 0) return false;
    }
    df_stop(k.path, ERR_INVALID_KEY_FILE);
}

// The reverse of kf_nth, with 0 for a record that has no entry. The value is not known here, so
// the tree cannot guide the search and the leaves are scanned from the left.
uint32_t kf_position_of(KfState& k, uint32_t r) {
    if (k.hdr.n_entries == 0) return 0;
    uint32_t node = leftmost_leaf(k);
    uint32_t seen = 0;
    for (uint32_t steps = 0; steps <= k.hdr.n_nodes; steps++) {
        const KfNode& n = kf_node(k, node);
        for (int i = 0; i < node_count(n); i++)
            if (le32(node_entry(n, k, i)) == r) return seen + (uint32_t)i + 1;
        seen += (uint32_t)node_count(n);
        node = node_next(n);
        if (node == 0) return 0;
    }
    df_stop(k.path, ERR_INVALID_KEY_FILE);
}
