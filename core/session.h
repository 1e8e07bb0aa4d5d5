// How a run meets the person or the script: --keys FILE, --headless,
// --screen FILE, the back end they choose and the exit hooks.
//
// main() calls session_parse for each argument it does not know itself,
// then session_start before the first screen and session_end on the way out.
// A script that runs out while the program waits for a key writes the
// --screen file and ends the program with exit code 0, as "Quit" does.
#pragma once

#include <string>

struct SessionOptions {
    std::string keys_file;    // --keys FILE
    std::string screen_file;  // --screen FILE
    bool headless = false;    // --headless
};

extern SessionOptions G_SESSION;

// Takes argv[*i] (and its value, advancing *i) when it is one of ours.
// Returns 1 when taken, 0 when not ours, -1 with a message on stderr when
// its value is missing.
int session_parse(int argc, char** argv, int* i);
// Installs the back end (headless with the key script, or the terminal),
// the run-time windows, the dump writer and the exit hook that writes
// --screen and restores the terminal. argv0 finds the program's own directory for
// the help file. Returns false with a message on stderr on failure.
bool session_start(const char* argv0);
// Writes the --screen file when asked for; safe to call more than once.
void session_end();
// For the commands that run without a screen (report, export, import,
// --check, --rebuild-keys): a program stop, such as a write the disk had no
// room for, says its message on standard error and ends the command with
// exit code 1, not with the 0 of a stop before any screen.
void session_stops_end_command();
