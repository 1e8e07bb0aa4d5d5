// Internal: the field editors (editors.cpp) and what they share with the
// accept loop (accept.cpp).
#pragma once

#include <string>

#include "screen_int.h"

enum OutcomeKind { OUT_FORWARD, OUT_BACK, OUT_ALERTED, OUT_ENDED };

// How an editor ended: forwards (completed), backwards, by an alerted key,
// or because scripted input ran out.
struct Outcome {
    OutcomeKind kind;
    KeyCode key;
};

constexpr KeyCode SHIFT_F1_KEY = SHIFT_F_BASE + 1;
constexpr KeyCode CTRL_BACKSLASH_KEY = CTRL_BASE + '\\';

// The help topic of an item: its own, else the screen's, else the default.
std::string topic_for(const OpenScreen& s, const ScrItem& it);
// The next key of an editor: help is shown here and never reaches it;
// *alerted tells whether the procedure named the key as a completion key.
KeyCode edit_key(const OpenScreen& s, const std::string& topic, bool* alerted);

// f is the field number, item its index in the screen, rep the repetition
// of its repeat group (1 outside one).
Outcome eng_edit_text(OpenScreen& s, int f, int item, int rep);
Outcome eng_edit_number(OpenScreen& s, int f, int item, int rep);
Outcome eng_edit_date(OpenScreen& s, int f, int item, int rep);
Outcome eng_edit_bar(OpenScreen& s, int item);
Outcome eng_edit_menu(OpenScreen& s, int f, int menu);
Outcome eng_edit_pause(OpenScreen& s, int item);
