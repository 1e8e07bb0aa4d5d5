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
// What became of a command's job.
struct PlatChildEnd {
    int status = -1;        // exit status; 128 + the signal when a signal ended it
    std::string said;       // the first line it wrote
    size_t unread = 0;      // bytes of its input it ended without reading
    bool stalled = false;   // it neither read nor ended for the waiting time
    bool read_all = false;  // when stalled: whether it had read its whole input
};
// Waits for the command to read its input and end, closing the input once
// it is read. A command that takes nothing of its input, or does not end
// after reading it, for wait_ms is ended with every process it started
// (end->stalled). 0 or a DOS-style error number.
int plat_spawn_finish(PlatChild* child, int wait_ms, PlatChildEnd* end);
// A reader that goes away (a pipe, a command) must fail the write, not
// end the program.
void plat_ignore_broken_pipes();
// Ends the command and every process it started, at once (a job that
// failed on our side, a command that stalled).
void plat_spawn_kill(PlatChild* child);
