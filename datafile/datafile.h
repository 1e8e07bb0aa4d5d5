// The data-file engine: data files, their record buffers and the file
// operations.
//
// A data file is one table: an 85-byte header, a descriptor area that
// repeats the file's declaration, then fixed-length record slots numbered
// from 1. Its declaration (FileDecl) is built into the program; CREATE
// writes it, OPEN checks the file on disk against it.
//
// Each file has one record buffer shared by the whole program (REG, PAY,
// ...). The engine moves records between the buffer and the disk through
// the declaration itself (df_pack / df_unpack): each row names its bytes
// and its member of the buffer, so the buffer is a plain record of typed
// fields and the bytes on disk are exactly the declared layout.
//
// Every operation clears the last error on entry and sets it on a failure
// the caller is expected to handle (err_code() / err_text() right after the
// call). Conditions no procedure handles stop the program through
// rt_fatal() with the file's path or the operation's text:
//   ERROR IN OPEN, ERROR FROM GET, ERROR IN SET, ERROR IN NEXT, ...
//
// States of a file:
//   closed -(OPEN/CREATE)-> open, no sequence, no current record
//          -(SET)-> sequence set -(NEXT/PREVIOUS/GET/ADD)-> current record
//          -(DELETE)-> no current record ... -(CLOSE)-> closed
// A closed file is opened on demand by SET, GET, ADD, HOLD, RECORDS, BUFFER
// and CACHE; a failure of that open stops the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "decimal.h"
#include "keyfile.h"

constexpr int DF_HEADER_SIZE = 85;
constexpr int DF_FIELD_DESC_SIZE = 27;
constexpr int DF_KEY_DESC_SIZE = 19;
constexpr int DF_KEY_COMP_SIZE = 6;
constexpr int DF_SLOT_PREFIX = 5;  // status byte and 4-byte link
constexpr uint16_t DF_SIGNATURE = 0x3343;

// Field type codes of the descriptor area.
enum FieldType : uint8_t {
    FT_LONG = 1,
    FT_STRING = 3,
    FT_BYTE = 5,
    FT_GROUP = 7,
    FT_DECIMAL = 8,
};

// File attribute bits (header offset 2).
constexpr uint16_t DF_ATTR_LOCKED = 0x0001;  // another program has it locked
constexpr uint16_t DF_ATTR_PROTECTED = 0x0002;
constexpr uint16_t DF_ATTR_ENCRYPTED = 0x0004;
constexpr uint16_t DF_ATTR_MEMO = 0x0008;
constexpr uint16_t DF_ATTR_FOREIGN = 0x0010;  // not for this program: 27
constexpr uint16_t DF_ATTR_RECLAIM = 0x0020;  // ADD reuses deleted slots
constexpr uint16_t DF_ATTR_CREATE = 0x0080;   // CREATE allowed

// Record status bits (first byte of a slot).
constexpr uint8_t DF_STATUS_ADDED = 0x01;
constexpr uint8_t DF_STATUS_CHANGED = 0x04;
constexpr uint8_t DF_STATUS_DELETED = 0x10;
constexpr uint8_t DF_STATUS_HELD = 0x40;

struct FieldDecl {
    FieldType type;
    const char* name;    // with its prefix, e.g. "REG:CHE_AMOUNT"
    uint16_t offset;     // within the record data
    uint16_t length;     // bytes
    uint8_t int_digits;  // DECIMAL only
    uint8_t places;      // DECIMAL only
    // Where the field lives in the record buffer (DF_NO_MEMBER for a group,
    // whose fields carry its bytes): the one statement of the layout from
    // which the engine packs and unpacks every record.
    uint16_t member;
};
constexpr uint16_t DF_NO_MEMBER = 0xFFFF;

// A declaration row bound to its record-buffer member: a member whose type
// or size disagrees with the row (a LONG that is not 4 bytes, a STRING of
// another length, a DECIMAL whose digits need other bytes) fails to
// compile. Integer rows also serve the headers, 1, 2 or 4 bytes.
constexpr FieldDecl df_bind(FieldType type, const char* name, uint16_t offset, uint16_t length, uint8_t int_digits,
                            uint8_t places, size_t member, size_t member_size) {
    bool fits = false;
    switch (type) {
        case FT_LONG:
        case FT_BYTE:
            fits = member_size == length && (length == 1 || length == 2 || length == 4);
            break;
        case FT_STRING:
            fits = member_size == length;
            break;
        case FT_DECIMAL:
            fits = member_size == sizeof(Dec) && length == (int_digits + places + 2) / 2;
            break;
        case FT_GROUP:
            break;
    }
    if (!fits) throw "record buffer member does not match its declaration row";
    return FieldDecl{type, name, offset, length, int_digits, places, (uint16_t)member};
}
constexpr FieldDecl df_group(const char* name, uint16_t offset, uint16_t length) {
    return FieldDecl{FT_GROUP, name, offset, length, 0, 0, DF_NO_MEMBER};
}
// DF_FIELD(RegRecord, DATE, FT_LONG, "REG:DATE", 0, 4, 0, 0)
#define DF_FIELD(Rec, member, type, name, offset, length, int_digits, places) \
    df_bind(type, name, offset, length, int_digits, places, offsetof(Rec, member), sizeof(Rec::member))

// Whether the rows lay out exactly data_length bytes: each field (not a
// group) starts where the one before ended, the last ends at data_length,
// and every group lies inside the record. For a static_assert beside each
// declaration.
template <size_t N>
constexpr bool df_layout_exact(const FieldDecl (&rows)[N], size_t data_length) {
    size_t at = 0;
    for (const FieldDecl& f : rows) {
        if (f.type == FT_GROUP) {
            if ((size_t)f.offset + f.length > data_length) return false;
            continue;
        }
        if (f.offset != at) return false;
        at += f.length;
    }
    return at == data_length;
}

// The rows compiled for speed: one step per number, and one byte copy per
// run of text and byte fields that lie side by side both on disk and in
// the buffer (a record's four address lines are one copy).
enum DfCodecKind : uint8_t { DC_COPY, DC_INT16, DC_INT32, DC_DECIMAL };
struct DfCodecStep {
    DfCodecKind kind;
    uint8_t digits;  // DECIMAL: all digits
    uint8_t places;
    uint16_t offset;  // on disk
    uint16_t member;  // in the buffer
    uint16_t length;
};
constexpr int DF_MAX_CODEC_STEPS = 32;
struct DfCodec {
    int n = 0;
    DfCodecStep steps[DF_MAX_CODEC_STEPS] = {};
};
template <size_t N>
constexpr DfCodec df_codec_of(const FieldDecl (&rows)[N]) {
    DfCodec c;
    for (const FieldDecl& f : rows) {
        if (f.type == FT_GROUP) continue;
        DfCodecStep st{DC_COPY, 0, 0, f.offset, f.member, f.length};
        if (f.type == FT_DECIMAL)
            st = {DC_DECIMAL, (uint8_t)(f.int_digits + f.places), f.places, f.offset, f.member, f.length};
        if (f.type == FT_LONG && f.length == 4) st.kind = DC_INT32;
        if (f.type == FT_LONG && f.length == 2) st.kind = DC_INT16;
        if (c.n > 0 && st.kind == DC_COPY) {
            DfCodecStep& last = c.steps[c.n - 1];
            if (last.kind == DC_COPY && last.offset + last.length == st.offset &&
                last.member + last.length == st.member) {
                last.length = (uint16_t)(last.length + st.length);
                continue;
            }
        }
        if (c.n == DF_MAX_CODEC_STEPS) throw "too many codec steps";
        c.steps[c.n++] = st;
    }
    return c;
}

struct FileDecl {
    const char* name;    // "REGISTER.DAT", relative to the data directory
    const char* prefix;  // "REG"
    uint16_t attributes;
    uint16_t data_length;  // record data, without the 5-byte slot prefix
    const FieldDecl* fields;
    int n_fields;
    const KeyDecl* keys;
    int n_keys;
    const DfCodec* codec;  // df_codec_of(fields)
};

struct DfState;  // the engine's state of an open file

struct DataFile {
    const FileDecl* decl;
    void* buffer;  // the record buffer, laid out as decl's members say
    DfState* st;   // nullptr while the file is closed
};

// A record buffer of the declaration to its decl.data_length bytes on disk
// and back, field by field from the declaration rows.
void df_pack(const FileDecl& decl, const void* buffer, uint8_t* out);
void df_unpack(const FileDecl& decl, const uint8_t* in, void* buffer);

// ---- Settings --------------------------------------------------------------

// Directory of the data files ("" = the current directory).
void df_set_data_dir(const std::string& dir);
const std::string& df_data_dir();
// What the engine may treat as free memory: the sort area of BUILD and the
// sizing of BUFFER and CACHE. Default DF_DEFAULT_MEMORY.
constexpr size_t DF_DEFAULT_MEMORY = 32u << 20;
void df_set_memory_budget(size_t bytes);
size_t df_memory_budget();
// Threads BUILD may use for the keys of one large file: 0 (the default) as
// many as the machine has cores, 1 one key after the other.
void df_set_build_threads(size_t n);
// Called once per pass while the engine waits (a held record, a file locked
// by another program); the application polls Ctrl-Break there. The engine
// pauses about a second between passes.
void df_set_wait_hook(void (*hook)());
// How long an open retries a data file whose lock another process holds
// before it says ACCESS DENIED: the system may keep a killed program's locks
// for a moment after it is gone. Default DF_DEFAULT_LOCK_WAIT_MS.
constexpr int DF_DEFAULT_LOCK_WAIT_MS = 2000;
void df_set_lock_wait_ms(int ms);
int df_lock_wait_ms();
// Whether the data file is there but shorter than its header and record
// layout: a creation that never finished (an older program killed while it
// made the file). Such a file holds no record.
bool df_unfinished_creation(const FileDecl& d);
// The data file's path: data directory, name trimmed, ".DAT" added when the
// name has no extension.
std::string df_file_path(const FileDecl& decl);

// ---- Durability and groups ------------------------------------------------
//
// Before a change reaches a data or key file, the bytes it replaces go to
// the journal DF_JOURNAL_NAME in the data directory; a program that ends in
// the middle of a change leaves the journal, and the next OPEN puts every
// file back as it was before that change (df_take_rollback_notice() then
// says so once). A group makes several operations one change:
//   df_begin(); ADD(REGISTER); ADD(CATEGORY); df_commit();
// Groups nest; the outermost commit ends the change. A write that fails
// (a full disk) undoes the whole group, shows the Program Stop dialog and
// leaves error 999 with the message; the group's further operations write
// nothing until its commit.
constexpr const char* DF_JOURNAL_NAME = "CASHWRIGHT.JNL";
enum DfSync {
    DF_SYNC_OFF,     // nothing is flushed: a power cut may lose or tear changes
    DF_SYNC_NORMAL,  // the journal flushed before the files change, the files at commit
    DF_SYNC_FULL,    // as normal, and the emptied journal flushed too
};
void df_set_sync(DfSync mode);
DfSync df_sync();
// "full", "normal", "off".
bool df_sync_from_name(const char* name, DfSync* out);
void df_begin();
void df_commit();
bool df_in_group();
// Leaves a group without committing it and without writing anything more:
// what a stop that unwinds (a test's intercept) leaves, as a killed
// program would.
void df_abandon();
// A group held for the length of a scope; a scope left by an exception
// abandons it instead of committing half of it.
struct DfGroup {
    int unwinding = std::uncaught_exceptions();
    DfGroup() { df_begin(); }
    ~DfGroup() noexcept(false) {
        if (std::uncaught_exceptions() > unwinding)
            df_abandon();
        else
            df_commit();
    }
    DfGroup(const DfGroup&) = delete;
    DfGroup& operator=(const DfGroup&) = delete;
};
// True once after an OPEN rolled back an interrupted change.
bool df_take_rollback_notice();
// Undoes the change a program ended in the middle of (the journal it
// left), as the first OPEN does: for a check that reads the files' headers
// before it opens them. 0, or the code that OPEN would give.
[[nodiscard]] int df_undo_unfinished_change();
// Whether the last undo (or OPEN) refused the journal as none of these
// books' (it names another file, a region outside one, or is a link): it
// is left as it is, never replayed.
bool df_journal_refused();
// Renames a refused journal out of the way (CASHWRIGHT.JNL.REFUSED, -2 and
// on when taken); *where receives the new name. 0 or the system code.
[[nodiscard]] int df_set_aside_journal(std::string* where);
std::string df_journal_path();
// Test support: forgets the journal and every open file as a program
// killed at this point would, writing nothing.
void df_journal_forget();
// The data file and its key files closed and the state freed, as a
// program killed at this point leaves them: nothing is written, a record
// it holds stays held on disk. With df_journal_forget, what a test needs
// to stand for a crash; CLOSE is the operation that releases first.
void df_close_all(DataFile& f);

// ---- File operations -------------------------------------------------------

// Opens the file and every key file. Codes: 51 already open, 45/66 bad
// name, 2 and other system codes, 27 not for this program, 46 a key file is
// missing (BUILD it), 38 a key file is invalid, 67 opened read-only (the
// file is open). Stops: 36 invalid header, 47 declaration mismatch.
void OPEN(DataFile& f);
// New empty file and key files, then opened. Codes: 45, 66, 54, 59, 51 the
// path is open elsewhere, system codes of creating the file; 999 with the
// reason in words ("DISK FULL") when a write or a key file fails, nothing
// of the new file left behind.
void CREATE(DataFile& f);
// Rebuilds every key file from the records (or one key). Each is written
// under its name with DF_BUILD_TEMP_SUFFIX and renamed over the old one.
// Stops on failure.
constexpr const char* DF_BUILD_TEMP_SUFFIX = ".NEW";
void BUILD(DataFile& f);
void BUILD(const Key& k);
// Opens the data file without its key files, for loading many records at
// once: ADD then writes the records only (the key files fall behind), and
// a BUILD afterwards makes every key from them in one pass. Returns the
// code rather than setting the last error: 0, 67 opened read-only (the
// file is open), or a code of OPEN.
[[nodiscard]] int df_open_records_only(DataFile& f);
// Releases a record this program holds. Code 37 when the file is not open.
void CLOSE(DataFile& f);
// Record buffer to blanks and zeros.
void CLEAR(DataFile& f);

// Positioning. Nothing is read until NEXT or PREVIOUS. The position is the
// gap just before the record (or entry) the SET names: NEXT reads that
// record, PREVIOUS the one before it. SET F and SET K leave the gap before
// the first, so PREVIOUS reads nothing; a start beyond the end leaves it
// after the last and sets end of file, so PREVIOUS reads the last.
void SET(DataFile& f);                    // record order from the first record
void SET(DataFile& f, int32_t n);         // record order from record n
void SET(const Key& k);                   // key order from the first entry
void SET(const Key& k, const Key& from);  // from the value in the buffer (from must be k)
void SET(const Key& k, int32_t n);        // key order from the n-th entry

// A hint for the walk the last SET began, so that a report of one bank
// pays little for the records of the others: NEXT and PREVIOUS may pass over
// records whose STRING field (the buffer's member) does not equal value as
// str_eq compares. The walk's last record is always read, and the caller
// still tests every record it is given. The next SET ends the hint. False
// (no hint) when the file is not open or the member is no STRING field.
bool df_walk_only(DataFile& f, const void* member, std::string_view value);

// 33 at the end (beginning) or with no sequence; 43 held elsewhere.
void NEXT(DataFile& f);
void PREVIOUS(DataFile& f);
void SKIP(DataFile& f, int32_t n);

// 35 when there is no such record.
void GET(DataFile& f, int32_t n);
void GET(DataFile& f, const Key& k);  // lowest record number with the buffer's value
void GET(const Key& k, int32_t n);    // n-th record in key order

// 40 would duplicate a unique key: nothing written.
void ADD(DataFile& f);
// 33 no current record or held elsewhere; 40 duplicate.
void PUT(DataFile& f);
// 33 no current record or held elsewhere.
void DELETE(DataFile& f);
// The next GET, NEXT or PREVIOUS holds its record; seconds to wait for a
// record held elsewhere, -1 without limit. A held record is released by the
// next GET, NEXT, PREVIOUS or ADD of the file, by PUT and by RELEASE.
void HOLD(DataFile& f, int32_t seconds = -1);
// 33 when the file is not open or has no current record.
void RELEASE(DataFile& f);

bool END_OF_FILE(const DataFile& f);
bool BEGINNING_OF_FILE(const DataFile& f);
int32_t POINTER(const DataFile& f);  // current record number, 0 for none
int32_t POINTER(const Key& k);       // its 1-based place in key order, 0 for none
int32_t RECORDS(const DataFile& f);  // live records
int32_t RECORDS(const Key& k);       // entries of the key

// x <= 0 none; 0 < x <= 1 that share of free memory; up to 1000 records;
// above 1000 a byte count.
void BUFFER(DataFile& f, double x);
void CACHE(DataFile& f, double x);
void FLUSH(DataFile& f);

// Verifies every key file of an open file against its records: the same
// entries in the same order, and sound tree links. Appends one line per
// problem; true when there is none. Changes nothing.
bool df_check_keys(DataFile& f, KfProblems* problems);

// The data file's own structure: a partial slot or slots past the
// header's count at the end of the file, the deleted count and the first
// and last live record against the slots' status bytes, the deleted chain
// (every deleted slot once, no live one). One line per problem; true when
// there is none. Changes nothing.
bool df_check_structure(DataFile& f, KfProblems* problems);
// Mends what df_check_structure finds: bytes past the last counted slot
// are dropped, the deleted chain, its count and the first and last live
// record are made again from the status bytes. One group; a line per
// repair in *done. 0, or a code (67 read-only, 999 a write failed and was
// undone).
int df_repair_structure(DataFile& f, KfProblems* done);
// Every unique key's values over the live records: one line per value
// held by more than one record, naming the records. Opens a closed file
// for the scan (without its keys) and closes it again. True when none.
bool df_unique_duplicates(DataFile& f, KfProblems* problems);
// Whether a key file of an open file disagrees with the records: its
// entry count against the live records that belong in it, its first and
// last record, a root leaf against the count. Cheap enough for every
// start: one pass over the slots, none with headers_only (the files are
// vouched for by the clean-close record: df_clean_matches). *why names the
// key file.
bool df_keys_stale(DataFile& f, std::string* why, bool headers_only = false);

// ---- Clean close -------------------------------------------------------------
//
// A program that ends in good order leaves DF_CLEAN_NAME in the data
// directory: for each data file and key file what any write to it changes
// (length, modification and change times, device and inode). While every
// file of a data file still matches it, nothing has written them since
// the keys were last sound, and a start need not count the records.
constexpr const char* DF_CLEAN_NAME = "CASHWRIGHT.CLS";
// Reads the record the last run left and removes it (whatever this run
// leaves behind must vouch for itself at the next start). A record that is
// missing, malformed, or cannot be removed counts as none. Before the
// first OPEN of a start.
void df_clean_take();
// Whether the record taken names the data file and each of its key files
// exactly as they stand now.
bool df_clean_matches(const DataFile& f);
// Closes the files and writes the record for them (a temporary name,
// flushed as the durability says, renamed). Nothing is closed or written
// inside a group (the journal must still undo it), after a halt, or when a
// journal is left; false then, and when the record could not be written.
bool df_close_clean(DataFile* const* files, int n);
// The one line of a link that kept the last df_close_clean from writing
// the record ("" when none did): the program says it once the screen is
// put back.
const std::string& df_clean_refusal();

// Whether another program (another copy of this one) has the file open for
// writing. Reads nothing; a missing file is not held.
bool df_held_elsewhere(const FileDecl& decl);

// A file opened read-only while another program writes it, brought up to
// date after the other let this one in again: what the run keeps of it
// (headers, buffered records, views, key nodes) is read again, and the
// place in each key kept. *replaced when the file at its name is no longer
// the one open (the caller closes and opens it). 0, or the code of what
// the file now holds (36, 38, 32 for a change left marked in hand). Nothing
// for a file opened to be written.
[[nodiscard]] int df_refresh(DataFile& f, bool* replaced);

// Whether OPEN of this file would pass its header checks without a stop
// (a short or foreign header, a declaration mismatch, slots beyond the end
// of the file). Reads only; false with the reason in *problem.
bool df_header_sound(const FileDecl& decl, std::string* problem);

// ---- Sequential text files -------------------------------------------------

struct TfState;

struct TextFile {
    std::string name;    // a path, or a device name
    size_t width = 255;  // length of the record buffer
    std::string record;  // the record buffer, kept at exactly width bytes
    TfState* st = nullptr;
};

// 13 bad name character, 51 already open, system codes.
void OPEN(TextFile& t);
// Creates (truncates) the file, then opens it as OPEN does; 51 when the
// file is open already, under any name.
void CREATE(TextFile& t);
// 33 not open or no position; 34 end of file.
void NEXT(TextFile& t);
void ADD(TextFile& t);                 // trailing blanks removed, CR LF
void ADD(TextFile& t, size_t length);  // exactly length bytes, CR LF; 0 writes nothing
void SET(TextFile& t);                 // from the start
void SET(TextFile& t, int64_t p);      // from byte p (1-based); 34 when nothing follows
bool END_OF_FILE(const TextFile& t);
void CLOSE(TextFile& t);
// 2 no name, 51 source or destination open, system codes. A destination
// that is the source itself (under any spelling) is left as it is.
void COPY(TextFile& t, const std::string& name);
