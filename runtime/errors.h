// Error codes, their messages and the program-wide last-error state.
//
// One last-error code serves the whole program: every public file operation
// clears it on entry and sets it on failure, and the caller tests it right
// after the call. The operating system's errno never enters the code range;
// it rides beside the code in the last-error state.
#pragma once

#include <string>

// What the caller does with each code is said where the code is produced;
// the ones the procedures test are noted here.
enum Err : int {
    ERR_NONE = 0,
    ERR_INVALID_FUNCTION = 1,
    ERR_FILE_NOT_FOUND = 2,  // after OPEN: create the file
    ERR_PATH_NOT_FOUND = 3,
    ERR_TOO_MANY_OPEN_FILES = 4,
    ERR_ACCESS_DENIED = 5,
    ERR_INVALID_HANDLE = 6,
    ERR_MEMORY_CORRUPTED = 7,
    ERR_INSUFFICIENT_MEMORY = 8,
    ERR_INVALID_MEMORY_BLOCK = 9,
    ERR_INVALID_ENVIRONMENT = 10,
    ERR_INVALID_FORMAT = 11,
    ERR_INVALID_ACCESS_CODE = 12,
    ERR_INVALID_DATA = 13,
    ERR_UNKNOWN_DOS_ERROR = 14,
    ERR_INVALID_DRIVE = 15,
    ERR_CANT_DELETE_CURDIR = 16,
    ERR_NOT_SAME_DEVICE = 17,
    ERR_NO_MORE_FILES = 18,
    ERR_SUBSCRIPT_OUT_OF_RANGE = 21,
    ERR_FLOATING_POINT = 26,
    ERR_FILE_MISMATCH = 27,
    ERR_BLANK = 28,
    ERR_ENTRY_NOT_FOUND = 30,
    ERR_ENTRY_NOT_AVAILABLE = 31,
    ERR_FILE_LOCKED = 32,
    ERR_RECORD_NOT_AVAILABLE = 33,  // sequential read past the end: the list stops
    ERR_END_OF_FILE = 34,
    ERR_RECORD_NOT_FOUND = 35,  // direct read found nothing
    ERR_INVALID_DATA_FILE = 36,
    ERR_FILE_NOT_OPEN = 37,
    ERR_INVALID_KEY_FILE = 38,
    ERR_TOO_MANY_KEYS = 39,
    ERR_DUPLICATE_KEY = 40,
    ERR_INVALID_KEY_DECL = 42,
    ERR_RECORD_HELD = 43,
    ERR_INVALID_FILENAME = 45,
    ERR_KEY_MUST_BE_REBUILT = 46,  // after OPEN: run BUILD
    ERR_INVALID_RECORD_DECL = 47,
    ERR_FILE_ALREADY_OPEN = 51,
    ERR_NO_CREATE_ATTRIBUTE = 54,
    ERR_KEY_FILE_MISMATCH = 56,
    ERR_NO_OPEN_SCREEN = 58,
    ERR_LOGOUT_ACTIVE = 59,
    ERR_EXCLUSIVE_REQUIRED = 63,
    ERR_SHARING_VIOLATION = 64,
    ERR_UNABLE_TO_ROLLBACK = 65,
    ERR_INVALID_EXTENSION = 66,
    ERR_READ_ONLY = 67,
    ERR_LAST_TABLE = 67,
    ERR_PROGRAM = 999,    // a message supplied by the program
    ERR_INTERNAL = 1000,  // internal errors are 1000 and up
};

// The operating system's extended error for a file another program has
// open in a way that excludes ours; it rides beside code 5.
constexpr int OS_SHARING_VIOLATION = 32;

struct LastError {
    int code = 0;
    int os_errno = 0;          // the last failing system call's error number
    std::string program_text;  // the message of code 999
    bool fatal_in_progress = false;
};

extern LastError G_LASTERROR;

// The table message of a code 1-67; "" for any other code.
const char* err_table_message(int code);

int err_code();
// "" for 0, the program's message for 999, "UNKNOWN ERROR" above 67,
// otherwise the table message (which is "" for 28).
std::string err_text();
std::string err_text_of(int code);

void err_clear();
void err_set(int code);
// An operating-system failure: keeps the errno beside the code.
void err_set_os(int code, int os_errno);
// Code 999 with the program's own message.
void err_set_program(const std::string& message);
