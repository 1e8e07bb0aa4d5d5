// Help texts: one text per topic in a help file of our own format.
//
// The file is plain text. A line "@TOPIC" (up to 8 characters, matched
// without regard to case) starts the text of TOPIC, which runs to the next
// "@" line or the end of the file; lines starting with "#" before the
// first topic are comments. Texts are shown as they stand (CP437 bytes).
//
// The file is looked for under the name given to help(); then under its
// bare name (after the last "\" or "/") in the current directory, in each
// directory of PATH, in the program's own directory (the build copies the
// file there), in share/cashwright beside the program's bin/ directory and
// in the data directory the build installs into; bare names match without
// regard to case, as file names on the original system did.
#pragma once

#include <string>
#include <vector>

enum HelpResult { HELP_FOUND, HELP_NO_FILE, HELP_NO_TOPIC, HELP_NONE };

constexpr const char* HELP_MSG_NO_FILE = "Help file cannot be found";
constexpr const char* HELP_MSG_NO_TOPIC = "No help for this topic can be found";
constexpr const char* HELP_MSG_NONE = "No help is available";

void help_set_program_dir(const std::string& dir);
// The path the help file opens under ("" when none is found).
std::string help_find_file(const std::string& name);
// The text of a topic as lines.
HelpResult help_lookup(const std::string& file, const std::string& topic, std::vector<std::string>* lines);
// Every topic of a help file, in file order (for checking the shipped file).
std::vector<std::string> help_topics(const std::string& path);
