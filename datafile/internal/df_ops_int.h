// The operations' own helpers, shared by the operations (df_ops.cpp),
// cursor movement (df_cursor.cpp) and buffering (df_buffer.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "df_int.h"

namespace dfo {

uint32_t live_count(const DfState& s);
// One pass of a wait for a held record or a locked file.
void wait_pass();
[[nodiscard]] int check_name(const std::string& path);
void read_header(DfState& s);
[[nodiscard]] int open_file(DataFile& f, bool with_keys);
// The file's state, opened first when it is closed; a failure stops with
// text.
DfState& open_on_demand(DataFile& f, const char* text);
KfState& key_state(const Key& k, const char* text);

// Buffering.
bool cached_slot(DfState& s, uint32_t recno, uint8_t** at);
void refill_buffer(DfState& s, uint32_t recno, int dir);
// Slot n into s.slot, from the cache, the read-ahead buffer, a view or the
// file.
void fetch_slot(DfState& s, uint32_t recno, int dir, bool in_order = false);
uint8_t fetch_status(DfState& s, uint32_t recno, int dir);
void update_copies(DfState& s, uint32_t recno, const uint8_t* slot);
void update_copy_prefix(DfState& s, uint32_t recno, uint8_t status, uint32_t link);

// Holding.
// 0, or the code of a write that failed (and was undone).
[[nodiscard]] int release_held(DfState& s);
[[nodiscard]] int read_for_hold(DfState& s, uint32_t recno, int dir, bool hold, int32_t secs, bool in_order = false);
void take_record(DataFile& f, uint32_t recno, bool hold);

// Cursor movement.
bool record_step(DfState& s, int dir, uint32_t* out);
bool key_step(DfState& s, int dir, KfPos* out);
void key_set_at(DfState& s, const KfPos& p);
uint32_t checked_recno(DfState& s, KfState& k, uint32_t recno);
void read_sequential(DataFile& f, int dir, const char* text);
void set_start(DataFile& f, SeqKind kind, int key_index, const char* text);

// The saved key values of the current record, built when first needed.
void ensure_saved(DataFile& f);

}  // namespace dfo
