/*
 * Walks and changes the register's allocation lines through the shared REG and CAT buffers, where
 * each file call replaces the buffer contents and the last error. Callers' records are therefore
 * copied out before a call that would overwrite them. entry_add and entry_delete hold a DfGroup
 * around all their writes and pass the lines to entry_put_line and entry_remove_lines.
 */
#include "entry.h"

#include <vector>

#include "errors.h"
#include "fixstr.h"

namespace {

// Compares the packed, stored form of both lines, so bytes of the structs that are not packed
// cannot make equal lines look different.
bool same_bytes(const CatRecord& a, const CatRecord& b) {
    std::vector<uint8_t> x(CATEGORY.decl->data_length), y(CATEGORY.decl->data_length);
    df_pack(*CATEGORY.decl, &a, x.data());
    df_pack(*CATEGORY.decl, &b, y.data());
    return x == y;
}

}  // namespace

bool line_of_entry(const CatRecord& line, Dec id, std::string_view bank) {
    return dec_cmp(line.ID_NO, id) == 0 && str_eq(fs_view(line.BANK), bank);
}

std::vector<EntryLine> entry_lines(Dec id, std::string_view bank) {
    std::vector<EntryLine> lines;
    CLEAR(CATEGORY);
    // A blank key value has no entry in the key, so the lines of an entry
    // numbered 0 are only found by reading the whole file.
    const bool by_key = !dec_is_zero(id);
    if (by_key) {
        CAT.ID_NO = id;
        SET(CAT_ID_NO_KEY, CAT_ID_NO_KEY);
    } else {
        SET(CATEGORY);
    }
    for (;;) {
        NEXT(CATEGORY);
        if (err_code() != ERR_NONE) break;
        if (dec_cmp(CAT.ID_NO, id) != 0) {
            // In key order the first other number ends the run: for 7, a walk over 7, 7, 8 stops
            // at 8. Reading the whole file for 0 must pass over other numbers, since another 0 may
            // follow.
            if (by_key) break;
            continue;
        }
        if (line_of_entry(CAT, id, bank)) lines.push_back({POINTER(CATEGORY), CAT});
    }
    err_clear();
    return lines;
}

bool entry_shared(Dec id, std::string_view bank, int32_t recno) { return entry_sharer(id, bank, recno) != 0; }

int32_t entry_sharer(Dec id, std::string_view bank, int32_t recno) {
    const RegRecord keep = REG;
    const int32_t current = POINTER(REGISTER);
    int32_t shared = 0;
    if (!dec_is_zero(id)) {
        CLEAR(REGISTER);
        REG.ID_NO = id;
        GET(REGISTER, REG_ID_NO_KEY);
        // The key holds one record per number; a second is damage that
        // the check names.
        if (err_code() == ERR_NONE && POINTER(REGISTER) != recno && str_eq(fs_view(REG.BANK), bank))
            shared = POINTER(REGISTER);
    } else {
        SET(REGISTER);
        for (;;) {
            NEXT(REGISTER);
            if (err_code() != ERR_NONE) break;
            if (POINTER(REGISTER) != recno && dec_is_zero(REG.ID_NO) && str_eq(fs_view(REG.BANK), bank)) {
                shared = POINTER(REGISTER);
                break;
            }
        }
    }
    // The GET makes the caller's record current again but loads its stored values into REG, so the
    // copy goes back after it; in the other order, unsaved edits in REG would be lost.
    if (current != 0) GET(REGISTER, current);
    REG = keep;
    err_clear();
    return shared;
}

void entry_stamp(CatRecord& line, const RegRecord& entry) {
    line.ID_NO = entry.ID_NO;
    line.DATE = entry.DATE;
    fs_set(line.PAYEE, fs_view(entry.PAYEE));
    fs_set(line.BANK, fs_view(entry.BANK));
}

int entry_put_line(EntryLine& l, const RegRecord& entry) {
    // Works on a copy, so l keeps its old line and record number when the write fails.
    CatRecord line = l.line;
    entry_stamp(line, entry);
    bool add = l.recno == 0;
    if (!add) {
        GET(CATEGORY, l.recno);
        if (err_code() == ERR_NONE) {
            // CAT holds the stored line here; an identical one is not written again.
            if (same_bytes(CAT, line)) {
                l.line = line;
                return 0;
            }
            CAT = line;
            PUT(CATEGORY);
        } else if (err_code() == ERR_RECORD_NOT_FOUND) {
            err_clear();
            add = true;
        }
    }
    if (add) {
        CAT = line;
        ADD(CATEGORY);
    }
    // Also catches a GET that failed for a reason other than a missing record, which neither
    // branch above handles.
    if (err_code() != ERR_NONE) return err_code();
    l.recno = POINTER(CATEGORY);
    l.line = line;
    return 0;
}

int entry_remove_line(int32_t recno) {
    GET(CATEGORY, recno);
    if (err_code() == ERR_NONE) DELETE(CATEGORY);
    if (err_code() == ERR_RECORD_NOT_FOUND) err_clear();
    return err_code();
}

void entry_remove_lines(Dec id, std::string_view bank, const char* dept) {
    // The lines are collected before the first delete, so the deletes cannot disturb the walk that
    // finds them.
    for (const EntryLine& l : entry_lines(id, bank)) {
        if (dept && !str_eq(fs_view(l.line.DEPT), dept)) continue;
        GET(CATEGORY, l.recno);
        if (err_code() == ERR_NONE) DELETE(CATEGORY);
        if (err_code() != ERR_NONE) RELEASE(CATEGORY);
    }
    err_clear();
}

int entry_add(const std::vector<CatRecord>& lines) {
    DfGroup group;
    ADD(REGISTER);
    if (int c = err_code(); c) return c;
    const RegRecord entry = REG;
    for (const CatRecord& l : lines) {
        EntryLine line{0, l};
        if (int c = entry_put_line(line, entry); c) return c;
    }
    return 0;
}

int entry_delete() {
    DfGroup group;
    const RegRecord entry = REG;
    // Lines another entry of the same number and bank may own stay.
    const bool shared = entry_shared(entry.ID_NO, fs_view(entry.BANK), POINTER(REGISTER));
    REG = entry;
    DELETE(REGISTER);
    if (int c = err_code(); c) return c;
    if (!shared) entry_remove_lines(entry.ID_NO, fs_view(entry.BANK));
    return 0;
}
