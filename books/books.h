// The books: the seven data files of the register, and IMPORTS.DAT beside
// them, opened and closed for every program and command through one door.
//
// What an open does with each thing it may meet is one row of a table, one
// row per way of opening (BooksModeRow in books.cpp): whether a missing
// file is created or refused, a missing or disagreeing key file rebuilt or
// refused, a journal left behind rolled back, IMPORTS.DAT opened, and
// whether anything may be written at all. Books another program holds are
// said in one message, the same for every way of opening.
#pragma once

#include <string>
#include <vector>

#include "datafile.h"

enum BooksMode {
    BOOKS_PROGRAM,    // the program at the desk: creates, rebuilds, rolls back
    BOOKS_READ_ONLY,  // reports, the export, a dry run: writes nothing, refuses what it cannot read
    BOOKS_IMPORT,     // a statement import: as the program, with IMPORTS.DAT created
    BOOKS_CHECK,      // --check: a file that cannot be opened is a problem, the others are opened
    BOOKS_REBUILD,    // --rebuild-keys: files opened to have every key built, missing ones created
};

// What the program shows while the files open (row 25); nullptr for none.
struct BooksProgress {
    void (*opening)(const char* name) = nullptr;     // "Opening File: " NAME
    void (*rebuilding)(const char* name) = nullptr;  // "REBUILDING KEY FILES FOR " NAME
    void (*rebuilt)() = nullptr;                     // the rebuild is done
    void (*opened)(const char* name) = nullptr;      // the file is open
    // A change waits for a reader of the books (true), and goes on (false).
    void (*waiting)(bool waits) = nullptr;
};
void books_set_progress(const BooksProgress& p);
// How long a reader waits for a change in hand, and a writer for readers
// (milliseconds; 3000 each unless a test says otherwise).
void books_set_waits(int read_ms, int write_ms);

struct BooksOpened {
    // Why the books could not be opened (empty when they were).
    std::string why;
    // BOOKS_CHECK: one line per file that could not be opened; those
    // files stay closed, the others are open.
    std::vector<std::string> problems;
    // An unfinished change a program left was undone on the way.
    bool rolled_back = false;
};

// Opens the books of dir (the data directory from then on) in the given
// way: a reader while another copy has them open, between its changes
// (waiting at most a few seconds for the change in hand); any other way
// only when no other program has them. False, with the reason in r->why, when they cannot be; every file
// opened on the way is closed again, except for BOOKS_PROGRAM, whose
// caller stops.
bool books_open(const std::string& dir, BooksMode mode, BooksOpened* r);
// Closes every file of the books. With clean (the program's end in good
// order) the clean-close record is written for the seven files, so that the
// next start need not count their records.
void books_close(bool clean);

// Readers (BOOKS_READ_ONLY) read while another program has the books open
// for writing: it lets them in between changes only, so that no change is
// half seen. The program calls these around every wait for a key; outside
// a group of changes, the books on disk are whole. Nothing for books not
// open for writing.
void books_let_readers_in();
// Back before the next change; waits for readers (said through the
// progress hook when it takes more than a moment).
void books_keep_readers_out();

// A reader that stays open beside the program (a second copy at the desk)
// reads only between the program's changes: it lets the program in at each
// of its own waits for a key, and takes the books back before it reads
// again. Nothing for books open for writing.
void books_let_writer_in();
// Back after a key: waits for the change in hand (said through the progress
// hook when it takes more than a moment), then brings every open file up to
// date with what the program wrote meanwhile, each key's place kept. False,
// with the reason, when the books are no longer whole (a program ended in
// the middle of a change) or a file cannot be read; the caller closes them.
bool books_read_again(std::string* why);

// The one message for books another program holds: "the books in DIR are
// open in another copy of Cashwright", with "(process N)" where the system
// says who holds them.
std::string books_held_message(const std::string& dir);
// Why a reader could not read: a change in hand in another copy did not end
// in time.
std::string books_changing_message(const std::string& dir);
// Whether another program holds any of the books' files for writing.
bool books_held_elsewhere();
// The process holding a lock on path, or 0 when the system does not say.
int books_lock_holder(const std::string& path);

// Generated books (bookgen.h): the seven files made empty in the data
// directory, replacing any there, and left open. 0, or the code with
// *where naming the file.
int books_create_empty(std::string* where);
// The file opened without its keys, so that ADD writes the records only;
// books_load_keys builds every key from them once at the end. 0 or a code.
int books_load_records_only(DataFile& f);
void books_load_keys(DataFile& f);

// IMPORTS.DAT of the open books, opened at need (the import window, a
// program that opened without it): created when missing, a missing key file
// rebuilt. False with the reason in *err.
bool books_open_imports(std::string* err);
// Closes IMPORTS.DAT alone when it is open.
void books_close_imports();
// The closing balance and date of the latest statement imported for bank
// (the latest statement date; of equal dates the one imported last). False
// when there is none or IMPORTS.DAT does not exist; never creates it.
bool books_last_statement(std::string_view bank, int32_t* date, Dec* balance);

// The bank account as the open books spell it (code page 437): `typed`
// itself, or the one bank whose name differs from it only in letter case.
// False with *why, naming the banks the books hold, when they hold no such
// bank.
bool books_bank_named(const std::string& typed, std::string* bank, std::string* why);

// Whether `out` is one of the books' own files in `dir` (a data file, a key
// file, the journal), which an output must never overwrite.
bool books_output_is_books_file(const std::string& out, const std::string& dir);
// The output of a command that read the books, written to path whole; a
// file left half written is removed. False with the reason.
bool books_write_output(const std::string& path, const std::string& bytes, std::string* why);
