// The real terminal as the screen engine's back end.
//
// main() registers it with the session (session_set_terminal_backend); the
// session installs it unless the run is headless.
#pragma once

struct ScrBackend;

extern const ScrBackend TERM_BACKEND;
// Opens the terminal (raw mode, alternate screen); false when there is none.
bool term_backend_start();
// Puts the terminal back as it was; safe to call twice.
void term_backend_stop();
