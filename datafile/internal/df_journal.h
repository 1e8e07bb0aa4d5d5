// The rollback journal and groups (df_journal.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "df_recfile.h"

// ---- Journal (df_journal.cpp) ---------------------------------------------------------
//
// Every write to a data or key file goes through jn_write and reaches the
// file at the end of its operation (jn_end_unit), after its original bytes
// are in the journal. Reads inside an operation see the queued writes.

void jn_write(int fd, const std::string& path, const void* p, size_t n, uint64_t off);
void jn_truncate(int fd, const std::string& path, uint64_t size);
void jn_overlay(int fd, void* buf, size_t n, uint64_t off);
// No write is queued: a view of a file shows what a read would.
bool jn_idle();
// Whether queued writes cover every byte of the region (one read past the
// end of the file may be of bytes not yet written).
bool jn_covers(int fd, uint64_t off, size_t n);
// At the start of a changing operation: true (with the error set) when its
// group already failed and was undone, so nothing more of it is written.
bool jn_refused();
// Journal, then the files; outside a group also the commit. A failure
// undoes the group, shows the stop dialog and returns the system code with
// the last error set to the message.
[[nodiscard]] int jn_end_unit();
// Rolls back a journal left by a program that ended inside a group. 0, or
// 65 when it cannot be done.
[[nodiscard]] int jn_recover();
void jn_state_opened(DfState* s);
void jn_state_closed(DfState* s);
// A data or key file was opened, closed or replaced: what the journal
// remembers of the bytes and lengths this run left in its files is
// dropped, as a descriptor may now name another file.
void jn_files_changed();
// Bytes just read from a file, as the file holds them (before any queued
// write is laid over them): a later change takes its before-image from
// them instead of reading again.
void jn_seen(int fd, const void* p, size_t n, uint64_t off);
// A failed write in words: "DISK FULL", "DISK IS READ-ONLY", or the
// system's own text of the error.
std::string df_write_failure_words(int dos);
// Headers read again and every copy dropped, after the files were put
// back under the engine's feet.
void df_reload_state(DfState& s);
