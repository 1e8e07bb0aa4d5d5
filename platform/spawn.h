// A command run through the shell with the program writing to its input:
// the printer destination `|COMMAND`.
#pragma once

#include <string>

struct PlatChild {
    int pid = -1;
    int input = -1;   // write end of the command's standard input
    int errors = -1;  // what the command says on its output and error output
};

// Starts /bin/sh -c command. Its output goes to a scratch file, never to
// the screen the program draws. 0 or a DOS-style error number.
int plat_spawn_shell(const std::string& command, PlatChild* child);
// Closes the command's input and waits for it to end: *status is its exit
// status (128 + the signal when a signal ended it) and *said the first
// line it wrote. 0 or a DOS-style error number.
int plat_spawn_finish(PlatChild* child, int* status, std::string* said);
// A reader that goes away (a pipe, a command) must fail the write, not
// end the program.
void plat_ignore_broken_pipes();
// Ends the command at once (a job that failed on our side).
void plat_spawn_kill(PlatChild* child);
