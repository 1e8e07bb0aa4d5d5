// Key scripts for headless and scripted runs.
//
// A script is plain text typed as it stands, with keys named in angle
// brackets the way the help names them: <Esc>, <Enter>, <Ctrl+Enter>, <F2>,
// <Shift+Tab>, <Ctrl+PgDn>, <Shift+Grey->, <Ctrl+Space>, <Ctrl+M>, <Alt+X>,
// <Ctrl+F5>, ... Names are matched without regard to case; "<<" types a
// "<" and <Lt>/<Gt> name the brackets. Line ends in the file are not typed
// (use <Enter>), so a script can be laid out one step per line; a line
// whose first character is '#' is a comment.
//
// A script types as a person does who watches the screen: each key waits
// for the program to wait for a key. A key the person types while the
// program works (to cancel a report as it builds or prints) is written
// <Typeahead NAME>, for example <Typeahead Esc> or <Typeahead Shift+Grey->:
// the program's polls during work read it, and if no work polls for it,
// the next key wait does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "errors.h"
#include "keys.h"

// A script key with this bit set is typed while the program works
// (<Typeahead NAME>); the bit lies above every key code.
constexpr KeyCode KS_TYPEAHEAD = 0x8000;
constexpr KeyCode ks_key_of(KeyCode scripted) { return (KeyCode)(scripted & ~KS_TYPEAHEAD); }
constexpr bool ks_is_typeahead(KeyCode scripted) { return (scripted & KS_TYPEAHEAD) != 0; }
constexpr KeyCode ks_typeahead(KeyCode k) { return (KeyCode)(k | KS_TYPEAHEAD); }

// Parses a script. On a bad key name returns ERR_INVALID_DATA with *error
// naming the name and its line.
[[nodiscard]] Err ks_parse(std::string_view script, std::vector<KeyCode>* out, std::string* error);
// Reads and parses a script file (ERR_FILE_NOT_FOUND when it cannot be read).
[[nodiscard]] Err ks_load(const std::string& path, std::vector<KeyCode>* out, std::string* error);
// The code of one key name without brackets ("Ctrl+PgDn"), 0 if unknown.
KeyCode ks_key_by_name(std::string_view name);
// The script name of a code ("<Ctrl+PgDn>", or the character itself;
// "<Typeahead Esc>" with KS_TYPEAHEAD).
std::string ks_name_of(KeyCode k);
