#include "startup.h"

#include <algorithm>
#include <string>

#include "backup.h"
#include "books.h"
#include "errors.h"
#include "fixstr.h"
#include "menu.h"
#include "print_settings.h"
#include "records.h"
#include "settings.h"
#include "screen.h"
#include "stop.h"

namespace {

constexpr int STATUS_ROW = 25;

void show_status(const std::string& text) {
    // The whole row is overwritten, so a shorter name leaves nothing of the
    // previous one behind. The terminal is brought up to date at once: the
    // line is there to be read while the file opens or its keys are rebuilt,
    // not at the next key wait, by when it is gone.
    scr_show_text(STATUS_ROW, 1, str_center(text, SCR_COLS));
    scr_flush();
}

template <size_t N>
void center_in_place(char (&msg)[N]) {
    fs_set(msg, str_center(fs_view(msg), (int)N));
}

// A file the program cannot work without and cannot repair: the stop is
// repeated for as long as the user asks to go on.
[[noreturn]] void stop_unopened(const std::string& message) {
    for (;;) rt_stop(message.c_str());
}

void show_opening(const char* name) { show_status(std::string("Opening File: ") + name); }

void show_rebuilding(const char* name) {
    scr_set_colors(0, 7);
    show_status(std::string("REBUILDING KEY FILES FOR ") + name);
}

void rebuilt() {
    scr_set_colors(7, 0);
    scr_blank(STATUS_ROW, 1, 1, SCR_COLS);
}

// Every data file open: the run may end with the clean-close record.
bool g_books_open = false;

// Row 25 while a change waits for a reader of the books, put back after.
Cell g_row25[SCR_COLS];
void waiting_for_reader(bool waits) {
    CellBuffer& b = scr_buffer();
    if (waits) {
        std::copy(b.cell[STATUS_ROW - 1], b.cell[STATUS_ROW - 1] + SCR_COLS, g_row25);
        show_status(WAITING_FOR_READER_MESSAGE);
        return;
    }
    std::copy(g_row25, g_row25 + SCR_COLS, b.cell[STATUS_ROW - 1]);
    b.row_dirty[STATUS_ROW - 1] = true;
    scr_flush();
}

}  // namespace

void cw_center_form_messages() {
    center_in_place(MSG_ADDED);
    center_in_place(MSG_CHANGED);
    center_in_place(MSG_DELETE);
    center_in_place(MSG_BLANK);
    center_in_place(MSG_VIEW_ONLY);
    center_in_place(MSG_MULTI_ADD);
    center_in_place(MSG_DUPLICATE);
}

void G_OPENFILES() {
    BooksProgress progress;
    progress.opening = show_opening;
    progress.rebuilding = show_rebuilding;
    progress.rebuilt = rebuilt;
    books_set_progress(progress);
    BooksOpened opened;
    // A restore cut short after its mark is finished before anything reads.
    if (!books_held_elsewhere()) backup_finish_restore(df_data_dir());
    const bool open = books_open(df_data_dir(), BOOKS_PROGRAM, &opened);
    BooksProgress waiting;
    waiting.waiting = waiting_for_reader;
    books_set_progress(waiting);
    if (!open) stop_unopened(opened.why);
    g_books_open = true;
    scr_blank();
    // The menu's frame covers row 25: the notice waits for a key.
    if (opened.rolled_back) {
        scr_set_colors(0, 7);
        show_status(ROLLED_BACK_MESSAGE);
        scr_get_key();
        scr_set_colors(7, 0);
        scr_blank(STATUS_ROW, 1, 1, SCR_COLS);
    }
    // The first start of a day backs the books up; one that fails is said
    // and waits for a key, and no older backup is touched.
    if (std::string why; !backup_at_start(print_settings().path, &why)) {
        scr_set_colors(0, 7);
        show_status(backup_failed_message(why));
        scr_get_key();
        scr_set_colors(7, 0);
        scr_blank(STATUS_ROW, 1, 1, SCR_COLS);
    }
}

std::string backup_failed_message(const std::string& why) {
    std::string text = std::string(BACKUP_FAILED_MESSAGE) + " (";
    for (unsigned char c : why) text += (c < 0x20 || c >= 0x7f) ? '?' : (char)c;
    text += ")";
    const std::string tail = " - PRESS A KEY";
    if (text.size() + tail.size() > SCR_COLS) text = text.substr(0, SCR_COLS - tail.size() - 4) + "...)";
    return text + tail;
}

void G_CLOSEFILES() {
    if (!g_books_open) return;
    g_books_open = false;
    books_close(true);
}

void QUARTZEL() {
    fs_set(REPORT_DEVICE, "device.prn");
    scr_set_colors(7, 0);
    scr_blank();
    scr_set_colors();
    scr_help(HELP_FILE_NAME, nullptr);
    cw_center_form_messages();
    G_OPENFILES();
    scr_set_colors();
    PULLDNTK();
}

bool startup_apply_sync_setting(const Settings& s, std::string* why) {
    std::string v;
    if (!settings_get(s, "sync", &v)) return true;
    DfSync mode;
    if (!df_sync_from_name(v.c_str(), &mode)) {
        *why = s.path + " line " + std::to_string(settings_line_of(s, "sync")) + ": sync must be full, normal or off";
        return false;
    }
    df_set_sync(mode);
    return true;
}
