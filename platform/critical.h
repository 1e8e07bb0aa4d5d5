// Critical errors of devices and disks: the question "Abort, Retry or
// Ignore?" asked by whoever is above the platform layer.
//
// A platform routine whose device fails (the printer off-line, out of
// paper) fills a CritError and calls plat_critical_error(); the screen
// engine installs the prompt. Without a handler the answer is Abort.
#pragma once

enum CritAnswer { CRIT_ABORT, CRIT_RETRY, CRIT_IGNORE };

// The operating system's error kinds the prompt names.
enum CritKind {
    CRIT_WRITE_PROTECT = 0,
    CRIT_NOT_READY = 2,
    CRIT_CRC = 4,
    CRIT_SECTOR_NOT_FOUND = 8,
    CRIT_OUT_OF_PAPER = 9,
    CRIT_GENERAL = 12,
};

struct CritError {
    bool is_disk = false;         // a disk (drive letter) or a character device
    char drive = 'A';             // disk: the drive letter
    bool is_write = false;        // disk: during write (else read)
    bool fat_image = false;       // disk: the memory image of the FAT is corrupt
    char device[9] = "PRN     ";  // character device: 8-character name
    int kind = CRIT_GENERAL;      // CritKind
};

using CriticalHandler = CritAnswer (*)(const CritError& e);
void plat_set_critical_handler(CriticalHandler h);
// Asks the installed handler; Abort when there is none. On Abort the
// caller runs the program's exit routines (rt_exit).
CritAnswer plat_critical_error(const CritError& e);
