// The file operations: the public boundary of the engine. Each operation
// clears the last error on entry and sets it once here; the layers below
// return codes or stop.
#include "df_int.h"
#include "df_ops_int.h"

#include <algorithm>

#include "errors.h"
#include "fatal.h"
#include "files.h"
#include "openfiles.h"

using namespace dfo;

namespace {

// Prefix for relative file names, shared by the whole program. While it is empty, df_file_path
// returns a name without a directory in front.
std::string g_data_dir;
size_t g_memory = DF_DEFAULT_MEMORY;
void (*g_wait_hook)() = nullptr;

// Closes what a half-finished OPEN has opened when a stop unwinds (tests
// intercept stops); a real stop ends the program before this runs.
struct OpenGuard {
    // Must already have its state in f->st when the guard is made, since df_close_all does nothing
    // without one. The guard also acts on the plain error returns of open_file, so a refused OPEN
    // leaves f closed.
    DataFile* f;
    bool armed = true;
    ~OpenGuard() {
        if (armed) df_close_all(*f);
    }
};

}  // namespace

namespace dfo {

// Clamped at zero because a damaged header may count more deletions than slots, and the unsigned
// subtraction would wrap: 10 slots with 3 deleted give 7, while 10 with 12 deleted give 0 and not
// 4294967294.
uint32_t live_count(const DfState& s) { return s.hdr.n_deleted >= s.hdr.n_slots ? 0 : s.hdr.n_slots - s.hdr.n_deleted; }

// One pass lasts about a second, which is what lets read_for_hold count passes as seconds.
void wait_pass() {
    if (g_wait_hook) g_wait_hook();
    plat_sleep_ms(1000);
}

// Refuses names the engine needs for its own files. Returns 0 or the error code and does not touch
// the disk itself, so both OPEN and CREATE call it before doing anything else with the path.
[[nodiscard]] int check_name(const std::string& path) {
    std::string up;
    size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty() || !plat_name_acceptable(path.c_str())) return ERR_INVALID_FILENAME;
    static const char* const reserved[] = {".MEM", ".M00", ".LOG", ".T00"};
    for (const char* r : reserved)
        if (df_path_has_extension(path, r)) return ERR_INVALID_EXTENSION;
    size_t dot = base.find_last_of('.');
    // A difference of 4 means the dot and exactly three characters: in "BOOKS.K01" the size is 9
    // and the dot is at 5. K, 0 and 1 then match the form of a key file name and the name is
    // refused. The letter is folded to upper case, so ".k01" is refused too.
    if (dot != std::string::npos && base.size() - dot == 4) {
        char a = (char)std::toupper((unsigned char)base[dot + 1]);
        char d1 = base[dot + 2], d2 = base[dot + 3];
        if ((a == 'K' || a == 'I') && d1 >= '0' && d1 <= '9' && d2 >= '1' && d2 <= '9') return ERR_INVALID_EXTENSION;
    }
    return 0;
}

// Stops instead of returning a code, so callers may use s.hdr at once. A short read means the file
// is smaller than a header; s.hdr is replaced only after a full one has arrived.
void read_header(DfState& s) {
    uint8_t b[DF_HEADER_SIZE];
    size_t got = 0;
    int e = plat_files().pread(s.fd, b, sizeof b, 0, &got);
    if (e) df_os_stop(s.path, e);
    if (got < sizeof b) df_stop(s.path, ERR_INVALID_DATA_FILE);
    df_header_unpack(b, &s.hdr);
}

// The attributes in which declaration and file must agree. Others, such as the create attribute or
// the lock bit, may differ without OPEN objecting.
constexpr uint16_t MATCHED_ATTRS = DF_ATTR_PROTECTED | DF_ATTR_ENCRYPTED | DF_ATTR_MEMO | DF_ATTR_RECLAIM;

// OPEN itself. Returns the code; 67 leaves the file open.
[[nodiscard]] int open_file(DataFile& f, bool with_keys) {
    if (f.st) return ERR_FILE_ALREADY_OPEN;
    const FileDecl& d = *f.decl;
    std::string path = df_file_path(d);
    if (int c = check_name(path); c) return c;
    // Runs before the data file is opened, so the header read below is the one recovery has left.
    if (int c = jn_recover(); c) return c;
    auto* s = new DfState();
    // Attached to f before the guard exists, so that the guard's df_close_all finds the state and
    // frees it.
    f.st = s;
    OpenGuard guard{&f};
    if (int c = df_open_data(f, path, s); c) {
        // No descriptor was obtained; -1 makes df_close_all skip both the open-files entry and the
        // close.
        s->fd = -1;
        return c;
    }
    // Reads the header afresh on each pass, until the file is neither locked nor in a transaction.
    // Another program may change it during the wait, so the checks are repeated as well. There is
    // no time limit.
    for (;;) {
        read_header(*s);
        if (s->hdr.signature != DF_SIGNATURE) df_stop(path, ERR_INVALID_DATA_FILE);
        // Returned as a code where the neighbouring mismatches stop: the program can go on, and
        // the guard closes the file.
        if (s->hdr.attributes & DF_ATTR_FOREIGN) return ERR_FILE_MISMATCH;
        // The header's record length counts the slot prefix as well as the data, so the prefix is
        // added to the declared length before comparing.
        if (s->hdr.rec_length != d.data_length + DF_SLOT_PREFIX || s->hdr.n_keys != d.n_keys ||
            (s->hdr.attributes & MATCHED_ATTRS) != (d.attributes & MATCHED_ATTRS))
            df_stop(path, ERR_INVALID_RECORD_DECL);
        // Slots that would overlap the header, or more slots than the file
        // holds, can only come from damage; writing after them would grow
        // the file without bound.
        if (s->hdr.first_offset < DF_HEADER_SIZE) df_stop(path, ERR_INVALID_DATA_FILE);
        uint64_t size = 0;
        if (int e = plat_files().fsize(s->fd, &size); e) df_os_stop(path, e);
        // The product is taken in 64 bits: 100,000,000 slots of 75 bytes make 7,500,000,000, which
        // would wrap in 32 bits and let a damaged count pass. A file ending exactly at its last
        // slot is accepted.
        if ((uint64_t)s->hdr.first_offset + (uint64_t)s->hdr.n_slots * s->hdr.rec_length > size)
            df_stop(path, ERR_INVALID_DATA_FILE);
        if (!(s->hdr.attributes & DF_ATTR_LOCKED) && s->hdr.transaction == 0) break;
        wait_pass();
    }
    // One slot's worth of scratch, shared by reading and writing. Any fetch overwrites what an
    // operation has packed into it; see ADD.
    s->slot.assign(df_slot_size(*s), 0);
    s->keys.resize((size_t)d.n_keys);
    // Each declared key gets a state, even one whose file stays closed, so s.keys[i] and d.keys[i]
    // speak of the same key everywhere below.
    for (int i = 0; i < d.n_keys; i++) kf_init_state(s->keys[(size_t)i], d, d.keys[i]);
    if (with_keys) {
        for (int i = 0; i < d.n_keys; i++) {
            // Keys with the index attribute are not opened here. Until something opens them,
            // key_state stops with ERR_KEY_MUST_BE_REBUILT.
            if (d.keys[i].attributes & KEY_ATTR_INDEX) continue;
            KfState& k = s->keys[(size_t)i];
            int c = kf_open(k, d, d.keys[i], kf_file_name(path, i + 1, false), s->read_only);
            if (c) return c;
            // A rebuild killed before its rename leaves its new file: the
            // old one is in force, the new one is nothing.
            if (!s->read_only) plat_files().unlink((k.path + DF_BUILD_TEMP_SUFFIX).c_str());
            // The node's contents are not used. Reading it makes OPEN touch the root of the tree
            // now, before the first lookup depends on it.
            KfNode root;
            kf_read_node(k, k.hdr.root, &root);
        }
        s->keys_open = true;
    }
    // Success and read-only both leave the file open, so the guard is disarmed ahead of either
    // return.
    guard.armed = false;
    return s->read_only ? ERR_READ_ONLY : 0;
}

// Gives the state of f, opening the file with its keys on first use. It either returns a usable
// state or stops with the caller's text, so callers need no check of their own. Read-only counts
// as opened.
DfState& open_on_demand(DataFile& f, const char* text) {
    if (!f.decl) df_stop(text, ERR_INVALID_RECORD_DECL);
    if (!f.st) {
        int c = open_file(f, true);
        if (c && c != ERR_READ_ONLY) df_stop(text, c);
        err_clear();
    }
    return *f.st;
}

// Turns a Key into its open state or stops. Key numbers start at 1, so key 1 is s.keys[0]; the
// number is checked against the declaration before the file is opened for it.
KfState& key_state(const Key& k, const char* text) {
    if (!k.file || !k.file->decl || k.key_no < 1 || k.key_no > k.file->decl->n_keys)
        df_stop(text, ERR_INVALID_RECORD_DECL);
    DfState& s = open_on_demand(*k.file, text);
    KfState& ks = s.keys[(size_t)(k.key_no - 1)];
    if (!ks.open) df_stop(text, ERR_KEY_MUST_BE_REBUILT);
    return ks;
}

// ---- Holding ----

// 0, or the code of a write that failed (and was undone).
[[nodiscard]] int release_held(DfState& s) {
    if (!s.held_by_us) return 0;
    // Cleared before the write, so a release that fails is not tried again by the next operation.
    s.held_by_us = false;
    if (s.cur_recno < 1 || (uint32_t)s.cur_recno > s.hdr.n_slots) return 0;
    // The status is fetched again and loses just the held bit; the other bits stay as they stand
    // in the file.
    uint8_t st = fetch_status(s, (uint32_t)s.cur_recno, 0);
    st &= (uint8_t)~DF_STATUS_HELD;
    df_write_status(s, (uint32_t)s.cur_recno, st);
    update_copy_prefix(s, (uint32_t)s.cur_recno, st, s.cur_link);
    s.cur_status = st;
    return jn_end_unit();
}

// Reads slot n, waiting while it is held elsewhere and a hold was asked
// for. Returns 0 or 43.
[[nodiscard]] int read_for_hold(DfState& s, uint32_t recno, int dir, bool hold, int32_t secs, bool in_order) {
    fetch_slot(s, recno, dir, in_order);
    // A deleted slot is not waited for; the caller sees its status and decides. With secs 2 the
    // slot is read, then waited for and read again twice, and if still held the third test returns
    // ERR_RECORD_HELD. With 0 it gives up at once, and a negative value waits without limit.
    for (int32_t waited = 0; hold && (s.slot[0] & DF_STATUS_HELD) && !(s.slot[0] & DF_STATUS_DELETED); waited++) {
        if (secs >= 0 && waited >= secs) return ERR_RECORD_HELD;
        wait_pass();
        df_read_slot(s, recno, s.slot.data());
    }
    return 0;
}

// The slot in s.slot becomes the current record and fills the buffer.
void take_record(DataFile& f, uint32_t recno, bool hold) {
    // Expects the file open and slot recno in s.slot. Byte 0 of a slot is the status, the next
    // four are the link, and the data begins after the prefix.
    DfState& s = *f.st;
    df_unpack(*f.decl, s.slot.data() + DF_SLOT_PREFIX, f.buffer);
    // The key values to find the record's entries by are built only when a
    // PUT or DELETE needs them; a report that skips the record never does.
    s.cur_data.assign(s.slot.begin() + DF_SLOT_PREFIX, s.slot.end());
    // Tells ensure_saved that the saved key values still belong to an earlier record and must be
    // built from cur_data.
    s.saved_pending = true;
    s.cur_recno = (int32_t)recno;
    s.cur_valid = true;
    s.cur_status = s.slot[0];
    s.cur_link = le32(s.slot.data() + 1);
    if (hold) {
        s.cur_status |= DF_STATUS_HELD;
        df_write_status(s, recno, s.cur_status);
        update_copy_prefix(s, recno, s.cur_status, s.cur_link);
        s.held_by_us = true;
        // When the hold could not be written the record is no longer current, so a PUT that relied
        // on the hold is refused.
        if (jn_end_unit()) s.cur_valid = s.held_by_us = false;
    }
}

// Builds one key value and one blank flag per declared key, in declaration order, from packed
// record data. A value counts as blank only for keys without KEY_ATTR_BLANKS; such a record gets
// no entry in that key, and the flag tells callers to skip it.
static void build_values(DataFile& f, const uint8_t* data, std::vector<std::vector<uint8_t>>* values,
                         std::vector<bool>* blank) {
    DfState& s = *f.st;
    const FileDecl& d = *f.decl;
    values->resize(s.keys.size());
    blank->resize(s.keys.size());
    for (size_t i = 0; i < s.keys.size(); i++) {
        (*values)[i].resize((size_t)s.keys[i].key_len);
        kf_build_value(d, d.keys[i], data, (*values)[i].data());
        (*blank)[i] = !(d.keys[i].attributes & KEY_ATTR_BLANKS) && kf_value_is_blank(d, d.keys[i], (*values)[i].data());
    }
}

// The saved key values of the current record, built from its data as read.
void ensure_saved(DataFile& f) {
    // Works from cur_data and not from f.buffer: by the time PUT or DELETE runs, the program may
    // have changed the buffer, and the old entries can be found only by the old values. A second
    // call does nothing.
    DfState& s = *f.st;
    if (!s.saved_pending) return;
    s.saved_pending = false;
    df_save_key_values(f, s.cur_data.data());
}

// Tells whether ADD, PUT and DELETE keep this key up to date. Index keys and keys whose file is
// not open are passed over.
static bool key_maintained(const DfState& s, size_t i) {
    return s.keys[i].open && !(s.keys[i].decl->attributes & KEY_ATTR_INDEX);
}

}  // namespace dfo

// ---- Settings ----

void df_set_data_dir(const std::string& dir) { g_data_dir = dir; }
const std::string& df_data_dir() { return g_data_dir; }
void df_set_memory_budget(size_t bytes) { g_memory = bytes; }
size_t df_memory_budget() { return g_memory; }
void df_set_wait_hook(void (*hook)()) { g_wait_hook = hook; }

// Trims blanks, adds ".DAT" to a name without an extension and puts the data directory in front of
// a relative one. An empty name stays empty, which check_name then refuses.
std::string df_file_path(const FileDecl& decl) {
    std::string name = decl.name ? decl.name : "";
    size_t b = name.find_first_not_of(' ');
    size_t e = name.find_last_not_of(' ');
    name = b == std::string::npos ? "" : name.substr(b, e - b + 1);
    size_t slash = name.find_last_of('/');
    size_t dot = name.find_last_of('.');
    // A dot before the last slash belongs to a directory, not to the file: "a.b/books" has its dot
    // at 1 and its slash at 3, so it becomes "a.b/books.DAT".
    if (!name.empty() && (dot == std::string::npos || (slash != std::string::npos && dot < slash))) name += ".DAT";
    if (g_data_dir.empty() || name.empty() || name[0] == '/') return name;
    return g_data_dir.back() == '/' ? g_data_dir + name : g_data_dir + "/" + name;
}

// For open files only: f.st is followed without a check.
DfState& df_state(const DataFile& f) { return *f.st; }

// Records the key values under which the current record is entered in its keys. PUT compares the
// new values with these, and both PUT and DELETE remove entries by them. The blank rule must match
// that of build_values, or PUT would see changes where there are none.
void df_save_key_values(DataFile& f, const uint8_t* data) {
    DfState& s = *f.st;
    const FileDecl& d = *f.decl;
    for (size_t i = 0; i < s.keys.size(); i++) {
        KfState& k = s.keys[i];
        k.saved.resize((size_t)k.key_len);
        kf_build_value(d, d.keys[i], data, k.saved.data());
        k.saved_blank = !(d.keys[i].attributes & KEY_ATTR_BLANKS) && kf_value_is_blank(d, d.keys[i], k.saved.data());
    }
}

// ---- Opening, creating, closing ----

void OPEN(DataFile& f) {
    err_clear();
    if (!f.decl) df_stop("ERROR IN OPEN", ERR_INVALID_RECORD_DECL);
    int c = open_file(f, true);
    // If a lower layer has already set this very code, its error is left as it stands, with
    // whatever detail it carries.
    if (c && G_LASTERROR.code != c) err_set(c);
}

int df_open_file(DataFile& f, bool with_keys) { return open_file(f, with_keys); }
// Opens the data without any key file. The key states exist but are not opened here, so this suits
// work that does not go through key_state.
int df_open_records_only(DataFile& f) {
    if (!f.decl) df_stop("ERROR IN OPEN", ERR_INVALID_RECORD_DECL);
    return open_file(f, false);
}

// True for an existing file too short to hold its header and descriptors. A file of exactly that
// length is complete and simply has no slots. A missing file, a directory or a failed stat gives
// false.
bool df_unfinished_creation(const FileDecl& d) {
    PlatStat st;
    if (plat_files().stat(df_file_path(d).c_str(), &st) != 0 || !st.exists || st.is_dir) return false;
    return st.size < DF_HEADER_SIZE + df_descriptor_area(d).size();
}

void CREATE(DataFile& f) {
    err_clear();
    if (!f.decl) df_stop("ERROR IN CREATE", ERR_INVALID_RECORD_DECL);
    const FileDecl& d = *f.decl;
    std::string path = df_file_path(d);
    if (int c = check_name(path); c) {
        err_set(c);
        return;
    }
    if (!(d.attributes & DF_ATTR_CREATE)) {
        err_set(ERR_NO_CREATE_ATTRIBUTE);
        return;
    }
    PlatStat st;
    if (plat_files().stat(df_replace_extension(path, ".LOG").c_str(), &st) == 0 && st.exists) {
        err_set(ERR_LOGOUT_ACTIVE);
        return;
    }
    // Closes this program's own opening through f first; otherwise the test below would find that
    // one and refuse.
    if (f.st) df_close_all(f);
    if (df_path_in_use(path)) {
        err_set(ERR_FILE_ALREADY_OPEN);
        return;
    }
    // The data file is written under a scratch name, its key files beside
    // it, and renamed into place last: a program killed while it creates
    // the books leaves each data file whole or missing, and a missing one
    // is created again at the next start.
    const PlatFiles& pf = plat_files();
    const std::string scratch = path + ".NEW";
    int fd = -1;
    if (int e = pf.create(scratch.c_str(), &fd); e) {
        (void)df_open_fail(path, e);
        return;
    }
    DfHeader h = df_header_for(d);
    df_touch_stamp(h);
    uint8_t hb[DF_HEADER_SIZE];
    df_header_pack(h, hb);
    std::vector<uint8_t> area = df_descriptor_area(d);
    // ends[i] is where the descriptor of key i stops within the area; the loop uses it to write
    // the area piece by piece.
    std::vector<size_t> ends = df_key_descriptor_ends(d);
    int e = pf.pwrite(fd, hb, sizeof hb, 0);
    size_t written = 0;
    int made_keys = 0;
    // Alternates between descriptors and key files. With two keys, ends of 40 and 60 and an area
    // of 100 bytes, it writes bytes 0-39, makes the first key file, writes 40-59, makes the
    // second, and in the extra last round writes 60-99. The first error ends the loop.
    for (int i = 0; !e && i <= d.n_keys; i++) {
        size_t upto = i < d.n_keys ? ends[(size_t)i] : area.size();
        if (upto > written) e = pf.pwrite(fd, area.data() + written, upto - written, DF_HEADER_SIZE + written);
        written = upto;
        if (e || i == d.n_keys || (d.keys[i].attributes & KEY_ATTR_INDEX)) continue;
        e = kf_create_empty(kf_file_name(path, i + 1, false), d, d.keys[i]);
        // Counted even when the creation failed, so the cleanup below also removes a key file that
        // was only partly written.
        made_keys = i + 1;
    }
    // Flushed before the rename, so the real name does not come to stand for data that has not
    // reached the disk. With syncing off this step is left out.
    if (!e && df_sync() != DF_SYNC_OFF) e = pf.fsync(fd);
    pf.close(fd);
    if (!e) e = pf.rename(scratch.c_str(), path.c_str());
    if (e) {
        // A full disk (or any failed write) leaves no half-made file that
        // the next start would take for a damaged one.
        pf.unlink(scratch.c_str());
        for (int i = 0; i < made_keys; i++) pf.unlink(kf_file_name(path, i + 1, false).c_str());
        err_set_program(df_write_failure_words(e));
        return;
    }
    // CREATE leaves the new file open, and going through open_file gives it the same checks as any
    // other.
    int c = open_file(f, true);
    if (c) err_set(c);
}

void CLOSE(DataFile& f) {
    err_clear();
    if (!f.st) {
        err_set(ERR_FILE_NOT_OPEN);
        return;
    }
    // A hold left on disk by a program that closed its file in good order
    // would make the next run's HOLD wait for ever; only a program that
    // ends without closing leaves one behind.
    (void)release_held(*f.st);  // CLOSE closes even when the release could not be written
    df_close_all(f);
}

// Builds an empty record in packed form, zeros with blanks for strings and groups, and unpacks it
// into the buffer. It needs the declaration but no open file, and leaves the current record alone.
void CLEAR(DataFile& f) {
    if (!f.decl) df_stop("ERROR IN CLEAR", ERR_INVALID_RECORD_DECL);
    std::vector<uint8_t> data(f.decl->data_length, 0);
    for (int i = 0; i < f.decl->n_fields; i++) {
        const FieldDecl& fd = f.decl->fields[i];
        if (fd.type == FT_STRING || fd.type == FT_GROUP) std::memset(data.data() + fd.offset, ' ', fd.length);
    }
    df_unpack(*f.decl, data.data(), f.buffer);
}

// ---- Direct reading ----

namespace {
void get_record(DataFile& f, int64_t n, KfState* via) {
    DfState& s = *f.st;
    // A hold request is good for one read. It is taken and cleared before any check, so a GET that
    // finds nothing uses it up too and a later read does not hold by surprise.
    bool hold = s.hold_req;
    int32_t secs = s.hold_secs;
    s.hold_req = false;
    if (live_count(s) == 0 || n <= 0 || n > (int64_t)s.hdr.n_slots) {
        err_set(ERR_RECORD_NOT_FOUND);
        return;
    }
    if (int c = read_for_hold(s, (uint32_t)n, 0, hold, secs); c) {
        err_set(c);
        return;
    }
    if (s.slot[0] & DF_STATUS_DELETED) {
        // via is the key that led here. A key entry pointing to a deleted slot means key and data
        // disagree, so the program stops; a deleted slot asked for by number is merely not found.
        if (via) df_stop(via->path, ERR_INVALID_KEY_FILE);
        err_set(ERR_RECORD_NOT_FOUND);
        return;
    }
    take_record(f, (uint32_t)n, hold);
}

// Releases the old hold while cur_recno still names its record, then drops the current record, so
// a GET that fails leaves none for PUT or DELETE to work on.
DfState& get_prologue(DataFile& f) {
    if (f.st) (void)release_held(*f.st);  // as in NEXT: the read goes on
    DfState& s = open_on_demand(f, "ERROR FROM GET");
    s.cur_valid = false;
    return s;
}
}  // namespace

void GET(DataFile& f, int32_t n) {
    err_clear();
    get_prologue(f);
    get_record(f, n, nullptr);
}

void GET(DataFile& f, const Key& k) {
    err_clear();
    if (k.file != &f) df_stop("ERROR FROM GET", ERR_INVALID_RECORD_DECL);
    DfState& s = get_prologue(f);
    KfState& ks = key_state(k, "ERROR FROM GET");
    // The search value comes from the key fields in the program's buffer: the buffer is packed
    // into file form first, and the key value is built from that.
    std::vector<uint8_t> data(f.decl->data_length);
    df_pack(*f.decl, f.buffer, data.data());
    std::vector<uint8_t> v((size_t)ks.key_len);
    kf_build_value(*f.decl, f.decl->keys[k.key_no - 1], data.data(), v.data());
    KfPos p = kf_find(ks, v.data(), 0, false);
    // kf_find gives a place in the key, not a promise of a match, so the entry there is compared
    // with the value.
    if (p.past_end || kf_cmp_value(ks, v.data(), kf_pos_entry(ks, p).at) != 0) {
        // get_record, which normally uses up the hold request, is not reached on this path.
        s.hold_req = false;
        err_set(ERR_RECORD_NOT_FOUND);
        return;
    }
    get_record(f, checked_recno(s, ks, kf_pos_recno(ks, p)), &ks);
}

void GET(const Key& k, int32_t n) {
    err_clear();
    if (!k.file) df_stop("ERROR FROM GET", ERR_INVALID_RECORD_DECL);
    DataFile& f = *k.file;
    DfState& s = get_prologue(f);
    KfState& ks = key_state(k, "ERROR FROM GET");
    KfPos p;
    // n counts entries in key order from 1; it is not a record number.
    if (n <= 0 || !kf_nth(ks, (uint32_t)n, &p)) {
        s.hold_req = false;
        err_set(ERR_RECORD_NOT_FOUND);
        return;
    }
    get_record(f, checked_recno(s, ks, kf_pos_recno(ks, p)), &ks);
}

// ---- Changing ----

void ADD(DataFile& f) {
    err_clear();
    DfState& s = open_on_demand(f, "ERROR IN ADD");
    if (jn_refused()) return;
    // The new record becomes current: a hold on the old one would outlive
    // the program's memory of it and lock the record against this program.
    if (release_held(s)) return;
    const FileDecl& d = *f.decl;
    std::vector<uint8_t>& slot = s.slot;
    df_pack(*f.decl, f.buffer, slot.data() + DF_SLOT_PREFIX);
    std::vector<std::vector<uint8_t>> values;
    std::vector<bool> blank;
    build_values(f, slot.data() + DF_SLOT_PREFIX, &values, &blank);
    // All unique keys are tested before anything is written, so a duplicate leaves the file as it
    // was.
    for (size_t i = 0; i < s.keys.size(); i++) {
        if (!key_maintained(s, i) || (d.keys[i].attributes & KEY_ATTR_DUP) || blank[i]) continue;
        if (kf_contains(s.keys[i], values[i].data())) {
            err_set(ERR_DUPLICATE_KEY);
            return;
        }
    }
    uint32_t recno = 0;
    DfHeader& h = s.hdr;
    // Deleted slots form a chain: the header names the first and each slot's link names the next.
    // If the head is 7 and slot 7 links to 3, the record goes into slot 7 and the head becomes 3.
    // A head that is not marked deleted is left alone and the record is appended.
    if ((h.attributes & DF_ATTR_RECLAIM) && h.chain_head >= 1 && h.chain_head <= h.n_slots) {
        uint8_t prefix[DF_SLOT_PREFIX];
        fetch_slot(s, h.chain_head, 0);
        std::memcpy(prefix, slot.data(), DF_SLOT_PREFIX);
        // fetch_slot overwrote the record image; build it again.
        df_pack(*f.decl, f.buffer, slot.data() + DF_SLOT_PREFIX);
        if (prefix[0] & DF_STATUS_DELETED) {
            recno = h.chain_head;
            h.chain_head = le32(prefix + 1);
            if (h.n_deleted > 0) h.n_deleted--;
        }
    }
    if (recno == 0) {
        if (h.n_slots == UINT32_MAX) df_stop(s.path, ERR_INVALID_DATA_FILE);
        // Slots are numbered from 1, so the raised count is itself the number of the new slot.
        recno = ++h.n_slots;
    }
    slot[0] = DF_STATUS_ADDED;
    put32(slot.data() + 1, 0);
    df_write_slot(s, recno, slot.data());
    update_copies(s, recno, slot.data());
    if (recno > h.last_live) h.last_live = recno;
    // Zero stands for no live record, so the first one added sets it whatever its number.
    if (h.first_live == 0 || recno < h.first_live) h.first_live = recno;
    df_touch_stamp(h);
    df_write_header(s);
    for (size_t i = 0; i < s.keys.size(); i++) {
        KfState& k = s.keys[i];
        if (key_maintained(s, i) && !blank[i]) kf_insert(k, recno, values[i].data());
        k.saved = values[i];
        k.saved_blank = blank[i];
    }
    // The saved values now belong to the new record. cur_data still holds the data of the record
    // read before, so leaving this set would make a following PUT or DELETE look for the wrong
    // entries.
    s.saved_pending = false;
    s.cur_recno = (int32_t)recno;
    s.cur_valid = true;
    s.cur_status = DF_STATUS_ADDED;
    s.cur_link = 0;
    s.held_by_us = false;
    (void)jn_end_unit();  // a failure leaves its message as the last error
}

void PUT(DataFile& f) {
    err_clear();
    if (!f.st || !f.st->cur_valid || ((f.st->cur_status & DF_STATUS_HELD) && !f.st->held_by_us)) {
        err_set(ERR_RECORD_NOT_AVAILABLE);
        return;
    }
    if (jn_refused()) return;
    DfState& s = *f.st;
    // Needed before the comparison below, which is against the values the record had when it was
    // read.
    ensure_saved(f);
    const FileDecl& d = *f.decl;
    std::vector<uint8_t>& slot = s.slot;
    df_pack(*f.decl, f.buffer, slot.data() + DF_SLOT_PREFIX);
    std::vector<std::vector<uint8_t>> values;
    std::vector<bool> blank;
    build_values(f, slot.data() + DF_SLOT_PREFIX, &values, &blank);
    std::vector<bool> changed(s.keys.size());
    for (size_t i = 0; i < s.keys.size(); i++) {
        KfState& k = s.keys[i];
        // Only changed values are tested for duplicates: an unchanged one would find this record's
        // own entry and be refused.
        changed[i] = values[i] != k.saved || blank[i] != k.saved_blank;
        if (!changed[i] || !key_maintained(s, i) || (d.keys[i].attributes & KEY_ATTR_DUP) || blank[i]) continue;
        if (kf_contains(k, values[i].data())) {
            err_set(ERR_DUPLICATE_KEY);
            return;
        }
    }
    uint32_t recno = (uint32_t)s.cur_recno;
    // Writing the record also ends its hold, in the same write.
    s.cur_status = (uint8_t)((s.cur_status | DF_STATUS_CHANGED) & ~DF_STATUS_HELD);
    s.held_by_us = false;
    slot[0] = s.cur_status;
    put32(slot.data() + 1, s.cur_link);
    df_write_slot(s, recno, slot.data());
    update_copies(s, recno, slot.data());
    df_touch_stamp(s.hdr);
    df_write_header(s);
    for (size_t i = 0; i < s.keys.size(); i++) {
        if (!changed[i]) continue;
        KfState& k = s.keys[i];
        if (key_maintained(s, i)) {
            // The old entry is removed by its saved value before the new one goes in. A blank on
            // either side has no entry, so a value turning blank is only removed and one no longer
            // blank only inserted.
            if (!k.saved_blank) kf_remove(k, recno, k.saved.data());
            if (!blank[i]) kf_insert(k, recno, values[i].data());
        }
        // Keeps the record ready for another PUT, which must compare with what was just written.
        k.saved = values[i];
        k.saved_blank = blank[i];
        // A walk in this key's order that stands on this record moves along with it to its new
        // value. The end flags are set after the insert, when the key's first and last records are
        // known again.
        if (s.seq == SEQ_KEY && (size_t)s.seq_key == i && s.pos == POS_AT && (uint32_t)s.pos_recno == recno) {
            s.pos_value = values[i];
            s.pos_gen = k.gen - 1;  // the hint is stale: find the new place
            s.eof = recno == k.hdr.last_recno;
            s.bof = recno == k.hdr.first_recno;
        }
    }
    (void)jn_end_unit();  // a failure leaves its message as the last error
}

void DELETE(DataFile& f) {
    err_clear();
    if (!f.st || !f.st->cur_valid || (f.st->cur_status & DF_STATUS_DELETED) ||
        ((f.st->cur_status & DF_STATUS_HELD) && !f.st->held_by_us)) {
        err_set(ERR_RECORD_NOT_AVAILABLE);
        return;
    }
    if (jn_refused()) return;
    DfState& s = *f.st;
    ensure_saved(f);
    DfHeader& h = s.hdr;
    uint32_t recno = (uint32_t)s.cur_recno;
    uint8_t status = (uint8_t)((s.cur_status | DF_STATUS_DELETED) & ~DF_STATUS_HELD);
    // Only status and link are written; the data stays in the slot. With head 3, deleting record 7
    // links slot 7 to 3 and makes 7 the head, so the slot deleted last is the first one ADD takes.
    df_write_prefix(s, recno, status, h.chain_head);
    update_copy_prefix(s, recno, status, h.chain_head);
    s.cur_link = h.chain_head;
    h.chain_head = recno;
    h.n_deleted++;
    // Walks back to the nearest live slot. If 1, 2 and 5 are live and 5 is deleted, slots 4 and 3
    // are skipped and 2 becomes the last; with no live slot left it reaches 0.
    if (recno == h.last_live) {
        uint32_t r = recno - 1;
        while (r >= 1 && (fetch_status(s, r, 0) & DF_STATUS_DELETED)) r--;
        h.last_live = r;
    }
    if (recno == h.first_live) {
        uint32_t r = recno + 1;
        while (r <= h.n_slots && (fetch_status(s, r, 0) & DF_STATUS_DELETED)) r++;
        // Running past the last slot means no record is live, which the header shows as 0.
        h.first_live = r > h.n_slots ? 0 : r;
    }
    df_touch_stamp(h);
    df_write_header(s);
    for (size_t i = 0; i < s.keys.size(); i++) {
        KfState& k = s.keys[i];
        if (key_maintained(s, i) && !k.saved_blank) kf_remove(k, recno, k.saved.data());
    }
    s.cur_valid = false;
    s.cur_status = status;
    s.held_by_us = false;
    (void)jn_end_unit();  // a failure leaves its message as the last error
}

// Holds nothing yet: it notes the request for the next read, which does the waiting and marks the
// slot. read_for_hold explains the seconds.
void HOLD(DataFile& f, int32_t seconds) {
    err_clear();
    DfState& s = open_on_demand(f, "ERROR IN HOLD");
    s.hold_req = true;
    s.hold_secs = seconds;
}

void RELEASE(DataFile& f) {
    err_clear();
    if (!f.st || !f.st->cur_valid) {
        err_set(ERR_RECORD_NOT_AVAILABLE);
        return;
    }
    DfState& s = *f.st;
    // Unlike release_held, this does not ask who set the hold: the bit is cleared on the current
    // record even if it was already there when the record was read.
    s.held_by_us = false;
    uint32_t recno = (uint32_t)s.cur_recno;
    uint8_t st = fetch_status(s, recno, 0);
    if (!(st & DF_STATUS_HELD)) return;
    st &= (uint8_t)~DF_STATUS_HELD;
    df_write_status(s, recno, st);
    update_copy_prefix(s, recno, st, s.cur_link);
    s.cur_status = st;
    (void)jn_end_unit();  // a failure leaves its message as the last error
}

// ---- Queries ----

bool END_OF_FILE(const DataFile& f) { return !f.st || live_count(*f.st) == 0 || f.st->eof; }
// A closed or empty file counts as being at its beginning and at its end at once, so a loop
// testing either stops.
bool BEGINNING_OF_FILE(const DataFile& f) { return !f.st || live_count(*f.st) == 0 || f.st->bof; }
int32_t POINTER(const DataFile& f) { return f.st && f.st->cur_valid ? f.st->cur_recno : 0; }

// Gives the current record's place in the key's order, or 0 when there is no current record. The
// key must be open, or key_state stops.
int32_t POINTER(const Key& k) {
    err_clear();
    if (!k.file || !k.file->st || !k.file->st->cur_valid) return 0;
    KfState& ks = key_state(k, "ERROR IN POINTER");
    return (int32_t)kf_position_of(ks, (uint32_t)k.file->st->cur_recno);
}

int32_t RECORDS(const DataFile& f) {
    err_clear();
    return f.st ? (int32_t)live_count(*f.st) : 0;
}

int32_t RECORDS(const Key& k) {
    err_clear();
    if (!k.file || !k.file->decl || k.key_no < 1 || k.key_no > k.file->decl->n_keys) return 0;
    // Counts entries, not records: records whose value is blank may have none, so this can be
    // lower than the count for the file. Unlike that one, it opens a closed file.
    return (int32_t)key_state(k, "ERROR IN RECORDS").hdr.n_entries;
}

void df_close_all(DataFile& f) {
    if (!f.st) return;
    // Takes over the state and detaches it from f at once, so f already reads as closed while the
    // rest is taken down; the state is freed on return.
    std::unique_ptr<DfState> s(f.st);
    f.st = nullptr;
    jn_state_closed(s.get());
    for (auto& k : s->keys) kf_close(k);
    df_unmap_all(*s);
    if (s->fd >= 0) {
        // Removed while the descriptor is still ours; once closed, its number may be given to
        // another file.
        rt_open_remove(s->fd);
        plat_files().close(s->fd);
    }
}
