// Internal: the engine's state shared by its source files.
//
// The window stack: scr_open pushes an OpenScreen (with the cells it
// covers when it saves under), scr_close pops it and puts the cells back,
// last opened first closed. Only the topmost screen is accepted on.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "screen.h"

struct OpenScreen {
    const ScrScreen* def = nullptr;
    const BoundVar* vars = nullptr;
    int top = 1, left = 1, rows = 25, cols = 80;  // absolute, 1-based
    uint8_t color = 0x07;
    std::vector<Cell> saved;           // save-under, rows x cols
    std::vector<uint8_t> cmap;         // colour map, rows x cols
    std::vector<int> field_item;       // field number - 1 -> item index
    std::vector<int16_t> item_color;   // computed colour of every item
    std::vector<std::string> pending;  // per field: text left by an alerted key
    std::vector<uint8_t> edited;       // per field: a value typed since the screen opened
    std::vector<int> menu_hilite;      // per field: highlighted menu item (1-based)
    std::vector<std::pair<int, int>> alerts;
    int next_field = 1;
    int last_field = 0;
    KeyCode last_key = 0;
    int choice = 0;
};

struct Engine {
    std::vector<OpenScreen> stack;
    CellBuffer buf;
    const ScrBackend* be = nullptr;
    // Current position for the placement rule.
    int cur_row = 1, cur_col = 1, cur_width = 0;
    bool override_on = false;
    uint8_t override_attr = 0x07;
    bool insert_mode = true;
    bool input_ended = false;
    // A window opened or closed since the screen was last sent, and when
    // that was (plat_coarse_ms): polls during long work send it (keywait.cpp).
    bool screen_changed = false;
    int64_t screen_sent_ms = 0;
    void (*input_end_handler)() = nullptr;
    // Keys read by scr_poll_break outside a key wait, for the next wait.
    std::deque<KeyCode> typeahead;
    std::string help_file;
    std::string help_topic;  // the default topic
    std::string current_topic;
    // Keyboard translations in force for the rest of the run (scr_translate_key).
    std::vector<std::pair<KeyCode, KeyCode>> key_map;
};

extern Engine G_ENG;

OpenScreen* eng_top();
const BoundVar* eng_var(const OpenScreen& s, int slot);
const ScrItem& eng_item(const OpenScreen& s, int index);
// The group item an item belongs to, or -1.
int eng_group_of(const OpenScreen& s, int item);
// Current repetition (1-based) of a repeat group.
int eng_group_index(const OpenScreen& s, int group_item);
void eng_set_group_index(const OpenScreen& s, int group_item, int index);
// Absolute position of an item in repetition `rep` (1-based).
void eng_item_pos(const OpenScreen& s, int item, int rep, int* row, int* col);
// Writes text at an absolute position in one attribute, clipped to the screen.
void eng_put_text(int row, int col, std::string_view text, uint8_t attr);
void eng_note_position(int row, int col, int width);
uint8_t eng_reverse(uint8_t attr);
uint8_t eng_item_attr(const OpenScreen& s, int item);
uint8_t eng_hilite_attr(const OpenScreen& s, int item);
// Draws an entry or display field from text.
void eng_draw_field_text(const OpenScreen& s, int item, int rep, const std::string& text, uint8_t attr);
void eng_draw_item_value(OpenScreen& s, int item);
void eng_draw_menu_help(OpenScreen& s, int menu_item, int hilite);
// The accept loop (accept.cpp; its editors in editors.cpp).
void eng_accept(OpenScreen& s);
// Help (help.cpp).
void help_show(const std::string& topic);
// Saving and restoring a rectangle of cells (absolute, 1-based).
std::vector<Cell> eng_save_rect(int top, int left, int rows, int cols);
void eng_restore_rect(int top, int left, int rows, int cols, const std::vector<Cell>& cells);
void eng_frame(int top, int left, int rows, int cols, bool dbl, uint8_t attr);
// Key wait used by the help and run-time windows: no Ctrl-Break dialog (a
// break sets *got_break and gives 0); KEY_INPUT_END once scripted input ran
// out, after the end handler had its turn.
KeyCode eng_raw_key(bool* got_break);
