// PRINT_SETUP: the "Printer Setup" window of the Utilities pull-down. It
// chooses where jobs go (F2 steps through the CUPS queues the system
// lists), the paper, what CUPS queues get, the check stock and this
// printer's calibration offsets, saves them in the settings file and, when
// asked, prints the alignment page of the stock.
//
// Fields: 1 entry point (Esc leaves), 2 printer, 3 paper, 4 CUPS format,
// 5 check stock, 6 offset right, 7 offset down, 8 alignment page (Y/N),
// 9 the invisible write step.
#pragma once

void PRINT_SETUP();
