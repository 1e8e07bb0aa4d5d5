// The books opened for reading only, by the commands that read them.
#pragma once

#include <string>

// Opens the seven data files of `dir` read-only: no file is created,
// written, truncated or renamed while they are open, and no key file is
// rebuilt. False with the reason in *why (naming the file) when a file is
// missing, damaged or held by another program, which is not waited for.
bool rc_open_books(const std::string& dir, std::string* why);
void rc_close_books();

// The program holding a lock on `path` ("cashwright, process 1234"), or ""
// when the system does not say.
std::string rc_lock_holder(const std::string& path);

// Whether `out` is one of the books' own files in `dir` (a data file, a key
// file, the journal), which an output must never overwrite.
bool rc_output_is_books_file(const std::string& out, const std::string& dir);
