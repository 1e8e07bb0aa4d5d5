// Start-up: the shared settings, the opening of the seven data files, and
// the hand-over to the main menu.
//
// QUARTZEL runs once; when it returns the program ends. G_OPENFILES returns
// only when every data file is open: a missing file is created, a file with
// a missing key file has its keys rebuilt, and any other failure stops the
// program through the Program Stop dialog, again and again, so that no
// procedure ever runs on a file that is not open.
#pragma once

#include <string>

// The help file name the program gives the help machinery. The help lookup
// falls back to the bare file name in the current directory and then along
// PATH, so the drive and directories only matter on a machine that has them.
constexpr const char* HELP_FILE_NAME = "C:\\VELQUIN\\QUARTZEL\\QUARTZEL.HLP";

// Row 25 after the files are open, when one of them was put back as it was
// before a change the last run did not finish; a key goes on.
constexpr const char* ROLLED_BACK_MESSAGE = "UNFINISHED CHANGE UNDONE: BOOKS AS BEFORE IT - PRESS A KEY";

// Row 25 while a change waits for a report or an export reading the books
// from another program (it takes a moment; the row is put back after).
constexpr const char* WAITING_FOR_READER_MESSAGE = "WAITING FOR ANOTHER PROGRAM READING THE BOOKS";

// Row 25 at a start whose daily backup could not be made or checked, with
// the reason; a key goes on.
constexpr const char* BACKUP_FAILED_MESSAGE = "BACKUP NOT MADE";
// The whole row: the message, the reason (printable, cut to fit the row)
// and " - PRESS A KEY".
std::string backup_failed_message(const std::string& why);

struct Settings;
// The `sync` key of the settings file (full, normal or off) as the engine's
// durability. False, with the reason naming the line, for another value;
// the engine's mode then stays as it was. A file without the key is no error.
bool startup_apply_sync_setting(const Settings& s, std::string* why);

void QUARTZEL();
void G_OPENFILES();
// At the end of a run: the data files G_OPENFILES opened are closed and
// the clean-close record written, unless a change is half done or the run
// halted (then the files stay as they are for the next start to judge).
void G_CLOSEFILES();

// The seven form messages centred in their own widths (part of QUARTZEL;
// separate so that it can be checked alone).
void cw_center_form_messages();
