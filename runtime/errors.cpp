/*
 * Turns error codes into message text and holds the last error, which the whole program shares.
 * The setters store a code, some with an errno or a program message beside it, and err_code and
 * err_text read it back. Codes 1-67 index a fixed table, 999 takes its text from the shared state,
 * and other non-zero codes read as unknown. A later setter replaces the code, so it has to be read
 * before the next operation.
 */
#include "errors.h"

LastError G_LASTERROR;

namespace {
// Indexed directly by code, so position is meaning: an entry inserted or dropped shifts the
// message of each code after it. Codes 0 and 28 hold empty text to keep their places.
const char* const MESSAGES[ERR_LAST_TABLE + 1] = {
    "",
    "INVALID FUNCTION NUMBER",
    "FILE NOT FOUND",
    "PATH NOT FOUND",
    "TOO MANY OPEN FILES",
    "ACCESS DENIED",
    "INVALID HANDLE",
    "MEMORY CORRUPTED",
    "INSUFFICIENT MEMORY",
    "INVALID MEMORY BLOCK ADDRESS",
    "INVALID ENVIRONMENT",
    "INVALID FORMAT",
    "INVALID ACCESS CODE",
    "INVALID DATA",
    "UNKNOWN DOS ERROR",
    "INVALID DRIVE",
    "CAN'T DELETE CURRENT DIRECTORY",
    "NOT SAME DEVICE",
    "NO MORE FILES",
    "MODULE NOT FOUND",
    "PROCEDURE OR FUNCTION NOT FOUND",
    "SUBSCRIPT OUT OF RANGE",
    "INCORRECT NUMBER OF PARAMETERS",
    "DEFINED AS FUNCTION IN BINARY MODULE",
    "DEFINED AS PROCEDURE IN BINARY MODULE",
    "EXTERNAL PARAMETER NOT PASSED",
    "FLOATING POINT EXCEPTION ERROR",
    "DATA FILE DOES NOT MATCH PROGRAM",
    "",
    "RETURN LOCATION WOULD BE OVERLAID",
    "ENTRY NOT FOUND",
    "ENTRY NOT AVAILABLE",
    "FILE IS ALREADY LOCKED",
    "RECORD NOT AVAILABLE",
    "END OF FILE",
    "RECORD NOT FOUND",
    "INVALID DATA FILE",
    "FILE NOT OPEN",
    "INVALID KEY FILE",
    "TOO MANY KEYS",
    "CREATES DUPLICATE KEY",
    "MODULE NOT COMPILED WITH CURRENT GLOBAL DATA",
    "INVALID KEY DECLARATION",
    "RECORD IS ALREADY HELD",
    "INVALID VELQUIN PROGRAM",
    "INVALID FILENAME",
    "KEY FILE MUST BE REBUILT",
    "INVALID RECORD DECLARATION",
    ".SYM FILE NOT FOUND",
    "UNABLE TO LOG TRANSACTION",
    "MISSING RETURN",
    "FILE ALREADY OPEN",
    " HAS COMPILE ERRORS",
    "INVALID VELQUIN FILE",
    "NO CREATE ATTRIBUTE",
    "FILE MUST BE SHARED",
    "KEY AND FILE MISMATCH",
    "EXTERNAL PARAMETER TYPE MISMATCH",
    "NO OPEN SCREEN",
    "LOGOUT ALREADY ACTIVE",
    "INVALID MEMO FILE",
    "EXTERNAL PARAMETER EXPECTED",
    "ASK/ACCEPT IN IDLE PROCEDURE",
    "EXCLUSIVE ACCESS REQUIRED",
    "SHARING VIOLATION",
    "UNABLE TO ROLLBACK TRANSACTION",
    "INVALID FILE EXTENSION",
    "FILE OPENED READ-ONLY",
};
}  // namespace

const char* err_table_message(int code) {
    if (code < 1 || code > ERR_LAST_TABLE) return "";
    return MESSAGES[code];
}

int err_code() { return G_LASTERROR.code; }

std::string err_text_of(int code) {
    if (code == 0) return "";
    // Has to come before the range test, since 999 is above 67 and would otherwise read as UNKNOWN
    // ERROR.
    if (code == ERR_PROGRAM) return G_LASTERROR.program_text;
    if (code > ERR_LAST_TABLE || code < 0) return "UNKNOWN ERROR";
    return err_table_message(code);
}

std::string err_text() { return err_text_of(G_LASTERROR.code); }

// Resets the code alone; program_text stays, so err_text_of(999) still returns the last program
// message.
void err_clear() { G_LASTERROR.code = 0; }

void err_set(int code) { G_LASTERROR.code = code; }

void err_set_os(int code, int os_errno) {
    G_LASTERROR.code = code;
    G_LASTERROR.os_errno = os_errno;
}

void err_set_program(const std::string& message) {
    G_LASTERROR.code = ERR_PROGRAM;
    G_LASTERROR.program_text = message;
}
