/*
 * Holds one critical-error handler and passes each error to it, if set.
 */
#include "critical.h"

namespace {
CriticalHandler g_handler = nullptr;
}

void plat_set_critical_handler(CriticalHandler h) { g_handler = h; }

CritAnswer plat_critical_error(const CritError& e) { return g_handler ? g_handler(e) : CRIT_ABORT; }
