// The run-time windows: Program Halt, Program Stop, the critical-error
// prompt, and Ctrl-Break handling.
//
// scr_rtwin_install() puts them behind the run-time hooks (rt_fatal's halt
// display and dump writer, rt_stop, the platform's critical-error handler).
#pragma once

#include <string>

#include "critical.h"

void scr_rtwin_install();

// The Program Halt window: the report written line by line, scrolling, a
// "Press any key to continue" pause after every 8 lines and at the end.
// The last page stays up until scr_halt_acknowledge, which the way out
// calls after the dump is written.
void scr_halt_window(const std::string& report);
void scr_halt_acknowledge();
// The Program Stop dialog. nullptr shows "NO REASON GIVEN"; a message is
// shown in single quotes. Esc, Ctrl+Esc or Ctrl-Q end the program with exit
// code 0; Enter or Ctrl+Enter return.
void scr_stop(const char* message);
// The Abort/Retry/Ignore prompt for a failed device or disk operation.
CritAnswer scr_critical_prompt(const CritError& e);
