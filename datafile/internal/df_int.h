// Engine internals, one private header per layer:
//   df_base.h (bytes, stops, paths) -> df_codec.h -> df_keyfile.h and
//   df_recfile.h (neither calls the other) -> df_journal.h -> rebuild
//   (df_build.cpp) and the file operations on top: opening, reading by
//   number and changing (df_ops.cpp), cursor movement (df_cursor.cpp) and
//   buffering (df_buffer.cpp), sharing df_ops_int.h. The operations are
//   the only place that sets the last-error state.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "datafile.h"
#include "df_base.h"
#include "df_codec.h"
#include "df_journal.h"
#include "df_keyfile.h"
#include "df_recfile.h"
#include "keyfile.h"

// ---- Rebuild -------------------------------------------------------------------------

void df_build_key(DataFile& f, int key_index);

// ---- Shared helpers of the operations ------------------------------------------------

DfState& df_state(const DataFile& f);
void df_save_key_values(DataFile& f, const uint8_t* data);
// OPEN's work; with_keys false is the rebuild's open of the records only.
// Returns the code (67: open read-only).
[[nodiscard]] int df_open_file(DataFile& f, bool with_keys);
