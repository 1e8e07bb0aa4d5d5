// Cursor movement: record and key order, SET, NEXT, PREVIOUS and SKIP.
#include "df_int.h"
#include "df_ops_int.h"

#include <algorithm>
#include <cstring>

#include "errors.h"
#include "fatal.h"
#include "files.h"

using namespace dfo;

namespace dfo {

// ---- Sequences ----

bool record_step(DfState& s, int dir, uint32_t* out) {
    int64_t from;
    bool inclusive = false;
    switch (s.pos) {
        case POS_EMPTY:
            return false;
        case POS_START:
            if (dir < 0) return false;
            from = 1;
            inclusive = true;
            break;
        case POS_BEFORE:
            from = s.pos_recno;
            inclusive = dir > 0;
            break;
        case POS_AT:
            from = s.pos_recno;
            break;
        case POS_END:
            if (dir > 0) return false;
            from = (int64_t)s.hdr.n_slots + 1;
            break;
        default:
            return false;
    }
    int64_t r = inclusive ? from : from + dir;
    for (; r >= 1 && r <= (int64_t)s.hdr.n_slots; r += dir) {
        if (!(fetch_status(s, (uint32_t)r, dir) & DF_STATUS_DELETED)) {
            *out = (uint32_t)r;
            return true;
        }
    }
    return false;
}

// Moves the key position one entry; false at the end (position kept).
// Every step must move strictly in its direction, so a damaged tree whose
// links go round ends in a stop, not an endless walk.
bool key_step(DfState& s, int dir, KfPos* out) {
    KfState& k = s.keys[(size_t)s.seq_key];
    KfPos p;
    bool ok = false;
    switch (s.pos) {
        case POS_EMPTY:
            return false;
        case POS_START:
            if (dir < 0) return false;
            ok = kf_first(k, &p);
            break;
        case POS_END:
            if (dir > 0) return false;
            ok = kf_last(k, &p);
            break;
        case POS_BEFORE:
        case POS_AT: {
            bool at = s.pos == POS_AT;
            if (at && s.pos_gen == k.gen) {
                p = s.pos_hint;
                ok = dir > 0 ? kf_step_next(k, &p) : kf_step_prev(k, &p);
                break;
            }
            uint32_t r = s.pos_recno;
            p = kf_find(k, s.pos_value.data(), dir > 0 && at ? r + 1 : r, true);
            if (dir > 0) {
                ok = !p.past_end;
            } else if (p.past_end) {
                ok = kf_last(k, &p);
            } else {
                ok = kf_step_prev(k, &p);
            }
            break;
        }
    }
    if (!ok) return false;
    if (s.pos == POS_AT || s.pos == POS_BEFORE) {
        int c = kf_cmp_entry(k, s.pos_value.data(), s.pos_recno, kf_pos_entry(k, p).at);
        bool forward_ok = s.pos == POS_AT ? c < 0 : c <= 0;
        if (dir > 0 ? !forward_ok : c <= 0) df_stop(k.path, ERR_INVALID_KEY_FILE);
    }
    *out = p;
    return true;
}

void key_set_at(DfState& s, const KfPos& p) {
    KfState& k = s.keys[(size_t)s.seq_key];
    const KfEntry e = kf_pos_entry(k, p);
    s.pos_value.assign(e.value(), e.value() + k.key_len);
    s.pos_recno = (int32_t)e.recno();
    s.pos_hint = p;
    s.pos_gen = k.gen;
    s.pos = POS_AT;
}

uint32_t checked_recno(DfState& s, KfState& k, uint32_t recno) {
    if (recno < 1 || recno > s.hdr.n_slots) df_stop(k.path, ERR_INVALID_KEY_FILE);
    return recno;
}

// The walk's notes are of its hint and no write came since.
static bool notes_in_force(const DfState& s) { return s.walk_only && s.walk_notes_apply && s.notes_writes == s.writes; }

// The notes say record recno is none of the walk's (see note_walk_records).
static bool noted_not_wanted(const DfState& s, uint32_t recno) {
    return notes_in_force(s) && recno >= 1 && recno <= s.notes_n &&
           !(s.walk_bits[(recno - 1) / 64] >> ((recno - 1) % 64) & 1);
}

// The record of the entry a few after p in the walk's direction (in the
// next leaf when p is near the end of its own and that leaf is cached): it
// is likely to be read soon, and in key order it lies anywhere in the file.
// One the walk will pass over unread is left alone.
constexpr int PREFETCH_AHEAD = 4;
static void prefetch_following(DfState& s, KfState& k, const KfPos& p, int dir) {
    const KfNode* n = &kf_node(k, p.leaf);
    int i = p.idx + PREFETCH_AHEAD * dir;
    if (i >= node_count(*n) && dir > 0) {
        const uint32_t next = node_next(*n);
        i -= node_count(*n);
        n = kf_cached_node(k, next);
        if (!n) return;
    }
    if (i < 0 || i >= node_count(*n)) return;
    const uint32_t recno = le32(node_entry(*n, k, i));
    if (!noted_not_wanted(s, recno)) df_prefetch_slot(s, recno);
}

static bool field_is_wanted(const DfState& s, const uint8_t* slot) {
    return !s.walk_never &&
           df_same_bytes(slot + DF_SLOT_PREFIX + s.walk_offset, (const uint8_t*)s.walk_value.data(), s.walk_length);
}

// A walk in key order that hops through the file pays a trip to memory for
// each record it looks at to pass over: once it has jumped far often enough
// (at least one step in JUMP_SHARE), it notes in one pass front to back
// which records may be its own, and from then on it, and later walks with
// the same hint, look only at those. A walk whose key follows the file
// (dates entered in order, a few days out here and there) mostly steps to
// records near the last, already in the cache, and is faster without the
// extra pass; one in record order takes the notes at its first record. A
// write to the file makes every walk look at each record again.
constexpr uint32_t FAR_JUMP_SLOTS = 64;
constexpr uint32_t JUMPS_BEFORE_NOTES = 32;
constexpr uint32_t JUMP_SHARE = 4;
static void note_walk_records(DfState& s) {
    s.walk_noted = true;
    s.notes_ok = s.walk_notes_apply = false;
    const uint32_t n = s.hdr.n_slots;
    s.walk_bits.assign((size_t)n / 64 + 1, 0);
    const size_t size = df_slot_size(s);
    for (uint32_t r = 1; r <= n;) {
        uint32_t run = 0;
        const uint8_t* slot = df_mapped_slots(s, r, &run);
        if (!slot) return;
        for (uint32_t i = 0; i < run; i++, r++, slot += size)
            if ((slot[0] & DF_STATUS_DELETED) || field_is_wanted(s, slot))
                s.walk_bits[(r - 1) / 64] |= (uint64_t)1 << ((r - 1) % 64);
    }
    s.notes_ok = s.walk_notes_apply = true;
    s.notes_offset = s.walk_offset;
    s.notes_value = s.walk_value;
    s.notes_n = n;
    s.notes_writes = s.writes;
}

// Whether the walk's hint lets it pass over record recno unread: the record
// is live, its field as the file holds it (no change queued) differs from
// the wanted value, and it is not the walk's last record, which is always
// read so that the walk ends with it in the buffer as it would unhinted.
static bool passed_over(DfState& s, uint32_t recno, bool last, bool keyed) {
    if (!s.walk_only || last || !jn_idle()) return false;
    if (!s.walk_noted && !s.walk_never) {
        // In record order the notes cost one tight pass over what the walk
        // reads anyway, and spare it a look at every slot after this one.
        const uint32_t d = recno > s.walk_last ? recno - s.walk_last : s.walk_last - recno;
        s.walk_last = recno;
        s.walk_steps++;
        if (!keyed || (d > FAR_JUMP_SLOTS && ++s.walk_jumps >= JUMPS_BEFORE_NOTES &&
                       (uint64_t)s.walk_jumps * JUMP_SHARE >= s.walk_steps))
            note_walk_records(s);
    }
    if (notes_in_force(s) && recno <= s.notes_n) return noted_not_wanted(s, recno);
    const uint8_t* m = df_mapped_slot(s, recno);
    if (!m || (m[0] & DF_STATUS_DELETED)) return false;
    return !field_is_wanted(s, m);
}

// Forwards in key order, the entries after p in its leaf looked at one by
// one as the walk of read_sequential looks at each (its order against the
// one before, its record number, the prefetch, the hint), without moving
// the position for each one passed over. True with p at the first entry
// the hint does not pass over and *recno its record; false with p at the
// leaf's last entry, every one passed over.
static bool pass_over_in_leaf(DfState& s, KfState& k, KfPos* p, uint32_t* recno) {
    const KfNode& n = kf_node(k, p->leaf);
    const int count = node_count(n);
    if (p->idx < 0 || p->idx >= count) return false;
    const uint8_t* before = node_entry(n, k, p->idx);
    for (int i = p->idx + 1; i < count; i++) {
        const uint8_t* e = node_entry(n, k, i);
        if (kf_cmp_entry(k, before + 4, le32(before), e) >= 0) df_stop(k.path, ERR_INVALID_KEY_FILE);
        p->idx = i;
        const uint32_t r = checked_recno(s, k, le32(e));
        prefetch_following(s, k, *p, +1);
        if (!passed_over(s, r, r == k.hdr.last_recno, true)) {
            *recno = r;
            return true;
        }
        before = e;
    }
    return false;
}

// The n-th record from q on (n >= 1) that the notes do not rule out; 0 when
// there are fewer than n up to the last noted record.
static uint32_t nth_noted_from(const DfState& s, uint32_t q, int n) {
    while (q >= 1 && q <= s.notes_n) {
        // The word's bits one at a time: n is small, and a count of the
        // bits is a call where the processor is not known to count them.
        uint64_t w = s.walk_bits[(q - 1) / 64] >> ((q - 1) % 64);
        for (; w && n > 1; n--) w &= w - 1;
        if (w) return q + (uint32_t)__builtin_ctzll(w);
        q += 64 - (q - 1) % 64;
    }
    return 0;
}

// Forwards in record order under notes in force, the records the notes rule
// out are passed over without a look at their slots: the position moves to
// just before the next record that may be the walk's (or its last). The
// walk's records come a few slots apart, too far for the processor to see a
// pattern: the one PREFETCH_AHEAD records on is asked for now.
static void skip_noted_records(DfState& s, int dir, bool hold) {
    if (hold || dir < 0 || !notes_in_force(s) || !jn_idle()) return;
    if (s.pos != POS_START && s.pos != POS_AT) return;
    const uint32_t from = s.pos == POS_START ? 1 : (uint32_t)s.pos_recno + 1;
    const uint32_t stop = std::min<uint32_t>(s.notes_n, s.hdr.last_live);
    if (from >= stop) return;
    const uint32_t next = nth_noted_from(s, from, 1);
    const uint32_t r = next == 0 ? stop : std::min(next, stop);
    if (r > from) {
        s.pos = POS_AT;
        s.pos_recno = (int32_t)(r - 1);
    }
    if (const uint32_t ahead = nth_noted_from(s, r + 1, PREFETCH_AHEAD)) df_prefetch_slot(s, ahead);
}

void read_sequential(DataFile& f, int dir, const char* text) {
    if (!f.st) {
        err_set(ERR_RECORD_NOT_AVAILABLE);
        return;
    }
    DfState& s = *f.st;
    (void)release_held(s);  // a failed release was undone and reported; the read goes on
    bool hold = s.hold_req;
    int32_t secs = s.hold_secs;
    s.hold_req = false;
    if (s.seq == SEQ_NONE) {
        (dir > 0 ? s.eof : s.bof) = true;
        err_set(ERR_RECORD_NOT_AVAILABLE);
        return;
    }
    s.eof = s.bof = false;
    s.cur_valid = false;
    uint32_t recno = 0;
    if (s.seq == SEQ_RECORD) {
        for (;;) {
            skip_noted_records(s, dir, hold);
            if (!record_step(s, dir, &recno)) {
                (dir > 0 ? s.eof : s.bof) = true;
                err_set(ERR_RECORD_NOT_AVAILABLE);
                return;
            }
            const bool last = recno == (dir > 0 ? s.hdr.last_live : s.hdr.first_live);
            if (hold || !passed_over(s, recno, last, false)) break;
            s.pos = POS_AT;
            s.pos_recno = (int32_t)recno;
        }
        if (int c = read_for_hold(s, recno, dir, hold, secs); c) {
            err_set(c);
            return;
        }
        s.pos = POS_AT;
        s.pos_recno = (int32_t)recno;
        take_record(f, recno, hold);
        if (dir > 0) s.eof = recno == s.hdr.last_live;
        if (dir < 0) s.bof = recno == s.hdr.first_live;
        return;
    }
    KfState& k = s.keys[(size_t)s.seq_key];
    KfPos p;
    for (;;) {
        if (!key_step(s, dir, &p)) {
            (dir > 0 ? s.eof : s.bof) = true;
            err_set(ERR_RECORD_NOT_AVAILABLE);
            return;
        }
        recno = checked_recno(s, k, kf_pos_recno(k, p));
        prefetch_following(s, k, p, dir);
        const bool last = recno == (dir > 0 ? k.hdr.last_recno : k.hdr.first_recno);
        if (hold || !passed_over(s, recno, last, true)) break;
        if (dir > 0 && pass_over_in_leaf(s, k, &p, &recno)) break;
        key_set_at(s, p);
    }
    if (int c = read_for_hold(s, recno, 0, hold, secs, true); c) {
        err_set(c);
        return;
    }
    if (s.slot[0] & DF_STATUS_DELETED) df_stop(k.path, ERR_INVALID_KEY_FILE);
    key_set_at(s, p);
    take_record(f, recno, hold);
    if (dir > 0) s.eof = recno == k.hdr.last_recno;
    if (dir < 0) s.bof = recno == k.hdr.first_recno;
    (void)text;
}

void set_start(DataFile& f, SeqKind kind, int key_index, const char* text) {
    DfState& s = open_on_demand(f, text);
    s.eof = s.bof = false;
    s.cur_valid = false;
    s.seq = kind;
    s.seq_key = key_index;
    s.pos_recno = 0;
    s.pos_value.clear();
    s.walk_only = false;
    s.walk_noted = false;
    s.walk_notes_apply = false;
    s.walk_last = 0;
    s.walk_jumps = 0;
    s.walk_steps = 0;
    bool empty = kind == SEQ_RECORD ? live_count(s) == 0 : s.keys[(size_t)key_index].hdr.n_entries == 0;
    if (empty) {
        s.pos = POS_EMPTY;
        s.eof = s.bof = true;
    } else {
        s.pos = POS_START;
    }
}

}  // namespace dfo

// ---- Positioning ----

void SET(DataFile& f) {
    err_clear();
    set_start(f, SEQ_RECORD, 0, "ERROR IN SET");
}

void SET(DataFile& f, int32_t n) {
    err_clear();
    set_start(f, SEQ_RECORD, 0, "ERROR IN SET");
    DfState& s = *f.st;
    if (s.pos == POS_EMPTY) return;
    if (n <= 0) n = 1;
    if ((uint32_t)n > s.hdr.n_slots) {
        s.pos = POS_END;
        s.eof = true;
        return;
    }
    s.pos = POS_BEFORE;
    s.pos_recno = n;
}

void SET(const Key& k) {
    err_clear();
    key_state(k, "ERROR IN SET");
    set_start(*k.file, SEQ_KEY, k.key_no - 1, "ERROR IN SET");
}

void SET(const Key& k, const Key& from) {
    err_clear();
    if (from.file != k.file || from.key_no != k.key_no) df_stop("ERROR IN SET", ERR_INVALID_RECORD_DECL);
    KfState& ks = key_state(k, "ERROR IN SET");
    DataFile& f = *k.file;
    set_start(f, SEQ_KEY, k.key_no - 1, "ERROR IN SET");
    DfState& s = *f.st;
    if (s.pos == POS_EMPTY) return;
    std::vector<uint8_t> data(f.decl->data_length);
    df_pack(*f.decl, f.buffer, data.data());
    std::vector<uint8_t> v((size_t)ks.key_len);
    kf_build_value(*f.decl, f.decl->keys[k.key_no - 1], data.data(), v.data());
    KfPos p = kf_find(ks, v.data(), 0, false);
    if (p.past_end) {
        s.pos = POS_END;
        s.eof = true;
        return;
    }
    s.pos = POS_BEFORE;
    s.pos_value = v;
    s.pos_recno = 0;
}

void SET(const Key& k, int32_t n) {
    err_clear();
    KfState& ks = key_state(k, "ERROR IN SET");
    DataFile& f = *k.file;
    set_start(f, SEQ_KEY, k.key_no - 1, "ERROR IN SET");
    DfState& s = *f.st;
    if (s.pos == POS_EMPTY) return;
    if (n <= 0) n = 1;
    KfPos p;
    if (!kf_nth(ks, (uint32_t)n, &p)) {
        s.pos = POS_END;
        s.eof = true;
        return;
    }
    const KfEntry e = kf_pos_entry(ks, p);
    s.pos_value.assign(e.value(), e.value() + ks.key_len);
    s.pos_recno = (int32_t)e.recno();
    s.pos = POS_BEFORE;
}

// ---- Sequential reading ----

bool df_walk_only(DataFile& f, const void* member, std::string_view value) {
    if (!f.st) return false;
    DfState& s = *f.st;
    const ptrdiff_t at = (const uint8_t*)member - (const uint8_t*)f.buffer;
    for (int i = 0; i < f.decl->n_fields; i++) {
        const FieldDecl& fd = f.decl->fields[i];
        if (fd.type != FT_STRING || fd.member != at) continue;
        s.walk_only = true;
        s.walk_offset = fd.offset;
        s.walk_length = fd.length;
        // The value as the field would hold it: cut to the field when what
        // is cut is blanks (str_eq reads a short field as padded), else no
        // field can hold it.
        std::string_view v = value;
        s.walk_never = v.size() > fd.length && v.substr(fd.length).find_first_not_of(' ') != std::string_view::npos;
        if (v.size() > fd.length) v = v.substr(0, fd.length);
        s.walk_value.assign(v);
        s.walk_value.resize(fd.length, ' ');
        // Notes are of a value some field can hold.
        s.walk_notes_apply = !s.walk_never && s.notes_ok && s.notes_writes == s.writes &&
                             s.notes_offset == s.walk_offset && s.notes_value == s.walk_value;
        s.walk_noted = s.walk_notes_apply;
        return true;
    }
    return false;
}

void NEXT(DataFile& f) {
    err_clear();
    read_sequential(f, +1, "ERROR IN NEXT");
}

void PREVIOUS(DataFile& f) {
    err_clear();
    read_sequential(f, -1, "ERROR IN PREVIOUS");
}

void SKIP(DataFile& f, int32_t n) {
    err_clear();
    if (n == 0 || !f.st) return;
    DfState& s = *f.st;
    if (s.seq == SEQ_NONE) return;
    int dir = n > 0 ? 1 : -1;
    int64_t left = n > 0 ? (int64_t)n : -(int64_t)n;
    s.eof = s.bof = false;
    s.cur_valid = false;
    for (; left > 0; left--) {
        if (s.seq == SEQ_RECORD) {
            uint32_t r;
            if (!record_step(s, dir, &r)) break;
            s.pos = POS_AT;
            s.pos_recno = (int32_t)r;
        } else {
            KfPos p;
            if (!key_step(s, dir, &p)) break;
            key_set_at(s, p);
        }
    }
    if (s.pos != POS_AT) {
        (dir > 0 ? s.eof : s.bof) = true;
        return;
    }
    uint32_t last, first;
    if (s.seq == SEQ_RECORD) {
        last = s.hdr.last_live;
        first = s.hdr.first_live;
    } else {
        last = s.keys[(size_t)s.seq_key].hdr.last_recno;
        first = s.keys[(size_t)s.seq_key].hdr.first_recno;
    }
    if (dir > 0) s.eof = (uint32_t)s.pos_recno == last || left > 0;
    if (dir < 0) s.bof = (uint32_t)s.pos_recno == first || left > 0;
}
