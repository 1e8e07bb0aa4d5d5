// Command-line checks of the data files beside the key check.
#pragma once

#include <cstdio>

#include "datafile.h"

// Structure and unique keys of an open file, one line per problem; with
// repair the structure is mended (and the keys rebuilt when they disagree
// and no unique value is held twice). The number of problems left.
int fc_check_file(DataFile& f, bool repair);
// Before the first change of a repair: saves a copy of the data directory
// (BACKUP-YYYYMMDD-HHMMSS inside it) and says where; later calls of the run
// do nothing. False, having said why, when the copy failed: then nothing
// may be changed.
bool fc_save_copy_once(FILE* out);
// Before a rebuild: one line per value a unique key would hold twice;
// true when there is any (nothing is to be rebuilt then).
bool fc_refuse_duplicates();
