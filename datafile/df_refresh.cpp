// A reader's view brought up to date with files another program changes.
//
// What a run keeps of a file between calls: the data file's header (slot
// count, deleted chain, first and last live record), the read-ahead buffer
// and record cache, the views mapped of it and the notes of a walk; of each
// key file its header (root, entries, nodes, depth) and the nodes read. A
// reader that lets the writer in between its reads must forget all of it,
// or it walks a tree through nodes the writer has since split, or stops at
// a record count the writer has since passed. Its place in each key is
// kept by value and record number, so that NEXT goes on from where it was.
#include "df_int.h"
#include "errors.h"
#include "files.h"

namespace {

bool same_file(const PlatStat& a, const PlatStat& b) {
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

// The file at path is still the one open as fd (a rebuild renames a new key
// file over the old one).
bool still_the_file(int fd, const std::string& path) {
    const PlatFiles& pf = plat_files();
    PlatStat named, open;
    return pf.stat(path.c_str(), &named) == 0 && pf.fstat(fd, &open) == 0 && same_file(named, open);
}

// The data file's header read again and judged as OPEN judges it. 0 or a
// code; never a stop, so that the reader says what it met.
int reread_header(DfState& s, const FileDecl& d) {
    uint8_t b[DF_HEADER_SIZE];
    size_t got = 0;
    const PlatFiles& pf = plat_files();
    if (int e = pf.pread(s.fd, b, sizeof b, 0, &got); e) return df_os_fail(s.path, e);
    DfHeader h;
    df_header_unpack(b, &h);
    uint64_t size = 0;
    if (int e = pf.fsize(s.fd, &size); e) return df_os_fail(s.path, e);
    if (got < sizeof b || h.signature != DF_SIGNATURE || h.first_offset < DF_HEADER_SIZE ||
        (uint64_t)h.first_offset + (uint64_t)h.n_slots * h.rec_length > size)
        return ERR_INVALID_DATA_FILE;
    if (h.rec_length != d.data_length + DF_SLOT_PREFIX || h.n_keys != d.n_keys) return ERR_INVALID_RECORD_DECL;
    // A change marked in hand while the writer lets readers in: the writer
    // ended inside it, and what the file holds is not a whole state.
    if (h.transaction != 0) return ERR_FILE_LOCKED;
    s.hdr = h;
    return 0;
}

}  // namespace

int df_refresh(DataFile& f, bool* replaced) {
    err_clear();
    *replaced = false;
    if (!f.st || !f.st->read_only) return 0;
    DfState& s = *f.st;
    if (!still_the_file(s.fd, s.path)) {
        *replaced = true;
        return 0;
    }
    if (int c = reread_header(s, *f.decl); c) {
        if (err_code() == ERR_NONE) err_set(c);
        return c;
    }
    s.ra.clear();
    s.ra_count = 0;
    s.cache.clear();
    s.cache_count = 0;
    df_unmap_all(s);
    s.last_read_window = UINT64_MAX;
    s.maps_given_up.clear();
    s.map_sweeps = false;
    s.map_failed = false;
    // The notes of a walk are good while `writes` stands; the records they
    // speak of were written elsewhere.
    s.writes++;
    s.notes_ok = s.walk_notes_apply = s.walk_noted = false;
    for (size_t i = 0; i < s.keys.size(); i++) {
        KfState& k = s.keys[i];
        if (!k.open) continue;
        const uint64_t gen = k.gen;
        const std::string path = k.path;
        kf_close(k);
        if (int c = kf_open(k, *f.decl, f.decl->keys[i], path, true); c) {
            if (err_code() == ERR_NONE) err_set(c);
            return c;
        }
        // A place remembered as (leaf, index) is found again by its value.
        k.gen = gen + 1;
    }
    s.pos_gen = 0;
    return 0;
}
