// The settings file: plain `key = value` lines a person can edit.
//
//   # a comment
//   printer = cups:Office     # the destination
//   paper   = letter
//
// A '#' that starts the line or follows a blank starts a comment, to the
// end of the line. A key is the text before the first '=', a value the
// text after it up to the comment, both without surrounding blanks. Blank
// and comment lines are kept as they are; a key set anew keeps its line's
// comment. A line of any other shape is reported with its number
// and ignored, and kept too: saving the file changes only the lines of the
// keys that were set, in place, and adds new keys at the end. A key given
// twice: the last one counts. The reader knows no keys; each user of the
// file reads its own.
#pragma once

#include <string>
#include <vector>

struct SettingsProblem {
    int line = 0;  // 1-based
    std::string text;
};

struct Settings {
    std::string path;
    std::vector<std::string> lines;  // the file as read, then as changed
    std::vector<SettingsProblem> problems;
};

// $XDG_CONFIG_HOME/cashwright/settings, or ~/.config/cashwright/settings
// when XDG_CONFIG_HOME is not set (or not absolute).
std::string settings_default_path();

// Reads the file; a missing file is empty settings. 0 or a DOS-style error
// number of the read.
int settings_load(const std::string& path, Settings* s);
// The value of key in *value; false when it is not set.
bool settings_get(const Settings& s, const std::string& key, std::string* value);
// The line a key is set on (1-based), 0 when it is not set.
int settings_line_of(const Settings& s, const std::string& key);
// The keys set, in the order of their lines (a key given twice once).
std::vector<std::string> settings_keys(const Settings& s);
// Sets key, in its own line when it has one, else at the end.
void settings_set(Settings& s, const std::string& key, const std::string& value);
// Writes the file whole through a temporary file renamed over it, making
// its directory when missing. 0 or a DOS-style error number.
int settings_save(const Settings& s);

// "line N: why" for every problem, one a line.
std::string settings_problems_text(const Settings& s);

// A key may hold only printable characters other than '=' and blanks; a
// text that has others (a destination as part of a key) is written with
// %XX for them.
std::string settings_key_escape(const std::string& text);
