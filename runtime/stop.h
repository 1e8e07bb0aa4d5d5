// Program stop: a procedure's own decision to stop with a message.
//
// rt_stop() shows the Program Stop dialog that the screen engine installs
// (standard error and exit code 0 until then; the commands without a screen
// install one that exits 1). It returns when the user chooses to go on.
#pragma once

using StopDisplay = void (*)(const char* message);
void rt_set_stop_display(StopDisplay f);
// nullptr: "NO REASON GIVEN".
void rt_stop(const char* message);
