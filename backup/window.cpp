// The Backups window of Utilities, and the restore from inside the program.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "backup.h"
#include "books.h"
#include "datafile.h"
#include "fixstr.h"
#include "keys.h"
#include "lists.h"
#include "screen.h"
#include "settings.h"
#include "winbuild.h"

namespace {

// Shows the backups in a scrolling list and puts the books of the chosen one back while the
// program runs. BACKUPS_WINDOW finds the folder, load_rows opens each archive to build its line,
// and draw paints the part in view before each key is read. Enter asks first and then calls
// backup_restore_in_program, which closes the books through the caller's hooks, has the archive
// checked on a scratch copy, puts it back and opens the books again. The data directory and
// g_check are shared state, so the order of those steps matters.
constexpr int16_t FORM_COLOR = 0x70;  // black on light grey
constexpr int16_t BRIGHT = 0x7F;      // bright white on light grey
constexpr int LIST_TOP = 6;           // first list row on the screen
// Rows 6 to 19 lie between the separators on rows 5 and 20, so a change here must move the lower
// separator and MESSAGE_ROW too.
constexpr int LIST_ROWS = 14;         // rows shown at once
constexpr int LIST_COL = 3;
constexpr int LIST_WIDTH = 76;
constexpr int MESSAGE_ROW = 21;

// Built at compile time as a named constant, since WINDOW_SCREEN points into its items.
constexpr ItemList<16> WINDOW = [] {
    ItemList<16> l;
    scr_add_frame<80>(l, 1, 1, 24, FORM_COLOR);
    scr_add_text(l, 2, 36, "Backups", BRIGHT);
    scr_add_text(l, 4, 3, " Date       Time      Kind         Entries  Balances");
    scr_add_text(l, 5, 1, FRAME_SEPARATOR<80>.s);
    scr_add_text(l, 20, 1, FRAME_SEPARATOR<80>.s);
    scr_add_text(l, 23, 3, "Enter = Restore the books of this backup    F1 = Help    ESC = Back");
    return l;
}();
constexpr ScrScreen WINDOW_SCREEN = {.rows = 24,
                                     .cols = 80,
                                     .row = 1,
                                     .col = 1,
                                     .color = FORM_COLOR,
                                     .bg = BG_TRANSPARENT,
                                     .opts = SO_SAVE_UNDER,
                                     .help = "BACKUPS",
                                     .items = WINDOW.items,
                                     .n_items = WINDOW.n};

constexpr ItemList<8> ASK = [] {
    ItemList<8> l;
    scr_add_frame<60>(l, 1, 1, 6, FORM_COLOR);
    scr_add_text(l, 5, 20, "Y = Yes    N = No", BRIGHT);
    return l;
}();
constexpr ScrScreen ASK_SCREEN = {.rows = 6,
                                  .cols = 60,
                                  .row = 9,
                                  .col = 11,
                                  .color = FORM_COLOR,
                                  .bg = BG_TRANSPARENT,
                                  .help = "BACKUPS",
                                  .items = ASK.items,
                                  .n_items = ASK.n};

struct Row {
    std::string path;
    std::string when;  // "2027-01-04 14:02:11"
    std::string text;
};

// Works byte by byte, so a two-byte UTF-8 letter becomes two question marks. What remains is one
// column per byte, which lets callers cut by length.
std::string printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s) out += (c < 0x20 || c >= 0x7f) ? '?' : (char)c;
    return out;
}

// Newest first.
std::vector<Row> load_rows(const std::string& folder) {
    std::vector<Row> rows;
    const std::vector<BackupName> all = backup_list(folder);
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        const BackupName& n = *it;
        Row r;
        r.path = folder + "/" + n.file;
        char when[32];
        std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", n.year, n.month, n.day, n.hour, n.minute,
                      n.second);
        r.when = when;
        BackupContents c;
        BackupSummary sum;
        std::string why, detail;
        // A backup that can't be read keeps its line in the list, marked as such; the reason in
        // why isn't shown.
        if (!backup_read_archive(r.path, &c, &why) || !backup_summary(c, &sum)) {
            detail = "      -  unreadable";
        } else {
            char entries[16];
            // A negative count is shown as "?".
            std::snprintf(entries, sizeof entries, "%7s", sum.entries < 0 ? "?" : std::to_string(sum.entries).c_str());
            detail = entries;
            detail += " ";
            for (const BackupBank& b : sum.banks) detail += " " + printable(b.name) + " " + printable(b.balance);
        }
        char head[64];
        std::snprintf(head, sizeof head, "%s  %-11s", when, backup_kind_name(n.kind));
        // Cut, then padded to the list's width, so many banks can't run over the frame.
        r.text = str_pad((std::string(head) + detail).substr(0, LIST_WIDTH), LIST_WIDTH);
        rows.push_back(std::move(r));
    }
    return rows;
}

void draw(const std::vector<Row>& rows, int top, int sel, const std::string& message) {
    for (int r = 0; r < LIST_ROWS; r++) {
        const int i = top + r;
        // Rows past the end are drawn blank, which wipes what a longer list left there.
        const std::string text = i < (int)rows.size() ? rows[(size_t)i].text : std::string();
        if (i == sel && !rows.empty())
            scr_set_colors(15, 4);
        else
            scr_set_colors(0, 7);
        scr_show_text(LIST_TOP + r, LIST_COL, str_pad(text, LIST_WIDTH));
    }
    scr_set_colors(0, 7);
    if (rows.empty()) scr_show_text(LIST_TOP, LIST_COL, str_pad("There are no backups yet.", LIST_WIDTH));
    scr_show_text(MESSAGE_ROW, LIST_COL, str_pad(printable(message).substr(0, LIST_WIDTH), LIST_WIDTH));
    scr_set_colors();
}

bool ask_yes(const std::string& line1, const std::string& line2) { return lst_ask_yes_in(ASK_SCREEN, line1, line2); }

// The check's findings go to standard output, which is the terminal here.
int quiet_check(int (*check)(const char*, bool), const char* dir) {
    // Text already buffered must reach the terminal before descriptor 1 is turned away.
    std::fflush(stdout);
    const int saved = ::dup(1);
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Without a saved copy the terminal couldn't be given back, so output is redirected only when
    // both descriptors were had. If not, the check still runs, with its output showing.
    if (saved >= 0 && null_fd >= 0) ::dup2(null_fd, 1);
    if (null_fd >= 0) ::close(null_fd);
    const int r = check(dir, false);
    // The findings may still sit in the stdio buffer; flushed after the switch back, they would
    // land on the screen.
    std::fflush(stdout);
    if (saved >= 0) {
        ::dup2(saved, 1);
        ::close(saved);
    }
    return r;
}

// The scratch check takes a plain function pointer, which can't carry the hook along, so the hook
// is left here for silenced_check. It must be set before each such check.
int (*g_check)(const char*, bool) = nullptr;
int silenced_check(const char* dir, bool) { return quiet_check(g_check, dir); }

}  // namespace

// Returns false with the reason in *why. Up to the backup of the present books a failure leaves
// them open and untouched; after close_books every path runs on to open_books.
bool backup_restore_in_program(const std::string& path, const BackupWindowHooks& h, std::string* why) {
    BackupContents c;
    // Read before anything else, so an unreadable archive costs neither a backup nor a closing of
    // the books.
    if (!backup_read_archive(path, &c, why)) return false;
    // The books as they are, while the program still holds them.
    std::string made;
    if (!backup_take(BACKUP_PRE_RESTORE, h.settings_path, &made, why)) {
        *why = "the books could not be backed up first: " + *why;
        return false;
    }
    // A copy: the check of the scratch copy moves the data directory.
    std::string dir;
    dir = df_data_dir();
    h.close_books();
    g_check = h.check;
    bool ok = backup_check_on_scratch(c, silenced_check, why);
    // Needed whether the check passed or not: the steps below, open_books among them, must work on
    // the real directory again.
    df_set_data_dir(dir);
    // Asked only once the program has closed its own books, and just before they are replaced.
    if (ok && books_held_elsewhere()) {
        *why = books_held_message(dir);
        ok = false;
    }
    if (ok) ok = backup_put_back(dir, c, why);
    h.open_books();
    return ok;
}

void BACKUPS_WINDOW(const BackupWindowHooks& h) {
    Settings s;
    settings_load(h.settings_path, &s);
    std::string folder, message;
    // With no folder the window still opens, with an empty list and the reason on the message
    // line.
    if (!backup_folder(s, df_data_dir(), &folder, &message)) folder.clear();
    std::vector<Row> rows = folder.empty() ? std::vector<Row>{} : load_rows(folder);
    scr_open(WINDOW_SCREEN);
    scr_set_cursor();
    int sel = 0, top = 0;
    for (;;) {
        const int n = (int)rows.size();
        const int last = n > 0 ? n - 1 : 0;
        // The list may have become shorter or empty; with no rows sel rests at 0. The view then
        // follows the highlight: with top 0, moving to row 14 sets top to 1 and shows rows 1 to
        // 14.
        if (sel > last) sel = last;
        if (sel < top) top = sel;
        if (sel >= top + LIST_ROWS) top = sel - LIST_ROWS + 1;
        draw(rows, top, sel, message);
        const KeyCode k = scr_ask();
        if (k == ESC_KEY || k == REJECT_KEY || k == KEY_INPUT_END) break;
        if (lst_move_highlight(k, last, LIST_ROWS, &sel)) continue;
        switch (k) {
            case ENTER_KEY: {
                // Also covers the case of no folder, so load_rows below is never called with an
                // empty path.
                if (n == 0) {
                    scr_beep();
                    break;
                }
                const Row r = rows[(size_t)sel];
                // A No leaves only the switch: the window stays open and is drawn again.
                if (!ask_yes("Restore the books as they were on " + r.when + "?",
                             "The books as they are now are backed up first."))
                    break;
                std::string why;
                const bool ok = backup_restore_in_program(r.path, h, &why);
                // Opening the books again drew over the window.
                scr_close(WINDOW_SCREEN);
                scr_open(WINDOW_SCREEN);
                scr_set_cursor();
                message = ok ? "Restored: the books as they were on " + r.when : "Not restored: " + why;
                if (!ok) scr_beep();
                // Loaded again after a failure too, as the backup taken first may have added an
                // archive. The highlight goes back to the newest.
                rows = load_rows(folder);
                sel = 0;
                break;
            }
            default:
                scr_beep();
        }
    }
    scr_close(WINDOW_SCREEN);
}
