// Where a finished report goes: the screen, the printer or a disk file,
// and the windows around printing.
#include "report_writer.h"

#include "datafile.h"
#include "errors.h"
#include "files.h"
#include "fixstr.h"
#include "lists.h"
#include "records.h"
#include "rpt_forms.h"
#include "rpt_int.h"
#include "screen.h"
#include "winbuild.h"

namespace {

constexpr int16_t WIN_COLOR = 0x70;
constexpr int16_t HILITE = 0x0F;

// Key that ended the last GET_CPY or GET_FILENAME form, handed out by rpt_last_key. ROUTE_FILE
// tests it for Esc before it uses the form's answer, so it has to be read before the other form
// runs.
KeyCode g_last_key = 0;
// Non-null means nobody is at the keyboard: forms that would wait for a key are skipped and the
// polls report no cancel. Only the pointer is kept, so the caller's object must live until another
// pointer or null is set.
const RptUnattended* g_unattended = nullptr;
// Tried first by copy_to_disk. A null pointer and a false return both lead to the plain COPY
// there.
RptDiskWriter g_disk_writer = nullptr;

// ---- PRINT_MESS: 4 x 43
enum { PM_ENTRY = 1, PM_PAUSE, PM_DONE };
// The enum above numbers the fields in the order they are added here, from 1: entry points and
// entries count, frames and texts do not. A field added in between shifts the numbers after it,
// and the checks compare against them. The other forms follow the same rule.
constexpr ItemList<8> PM_ITEMS = [] {
    ItemList<8> l;
    scr_add_frame<43>(l, 1, 1, 4, WIN_COLOR);
    scr_add_text(l, 3, 12, "Press ENTER to Continue");
    scr_add_entry_point(l, 3, 35);
    l.add({.kind = IT_ENTRY, .row = 2, .col = 4, .opts = EO_PAUSE, .text = "Make sure your printer is turned on !"});
    scr_add_entry_point(l, 2, 41);
    return l;
}();
constexpr ScrScreen PM_SCREEN = {
    .rows = 4, .cols = 43, .color = WIN_COLOR, .items = PM_ITEMS.items, .n_items = PM_ITEMS.n};

// Any other key beeps and selects the same field again, so the form stays on its pause.
bool enter_only(KeyCode key, int field) {
    if (key == ENTER_KEY || key == CTRL_ENTER_KEY) return true;
    scr_beep();
    scr_select(field);
    return false;
}

// The || matters: enter_only beeps and selects as a side effect, so it must run for the pause
// field alone.
bool pm_check(int field, KeyCode key) { return field != PM_PAUSE || enter_only(key, field); }

// ---- building window: 6 x 38
constexpr ItemList<6> BUILD_ITEMS = [] {
    ItemList<6> l;
    scr_add_frame<38>(l, 1, 1, 6, WIN_COLOR);
    scr_add_text(l, 3, 11, "Building report ....");
    scr_add_text(l, 5, 10, "(Press ESC to Cancel)");
    return l;
}();
constexpr ScrScreen BUILD_SCREEN = {
    .rows = 6, .cols = 38, .color = WIN_COLOR, .items = BUILD_ITEMS.items, .n_items = BUILD_ITEMS.n};

// ---- ROUTE_FILE: 7 x 47
enum { RF_ENTRY = 1, RF_MENU };
// What scr_choice gives back, so the order must stay that of the three menu items added below.
enum { RF_SCREEN = 1, RF_PRINTER, RF_DISK };
enum { RV_MESSAGE, RV_COUNT };
constexpr ItemList<12> RF_ITEMS = [] {
    ItemList<12> l;
    scr_add_frame<47>(l, 1, 1, 7, WIN_COLOR);
    scr_add_text(l, 5, 1, JOINED_RULE<47>.s);
    scr_add_text(l, 3, 6, "Send report to:");
    scr_add_text(l, 6, 19, "ESC = Exit");
    scr_add_entry_point(l, 3, 45);
    // The count of members must match the menu items that follow, and the width of 35 is the size
    // of the message buffer ROUTE_FILE binds to RV_MESSAGE.
    l.add({.kind = IT_MENU, .row = 4, .col = 8, .members = 3, .width = 35, .var = RV_MESSAGE});
    l.add({.kind = IT_MENU_ITEM,
           .row = 3,
           .col = 23,
           .width = 6,
           .text = "Screen",
           .help = "Send Report to Screen for Viewing",
           .hilite = HILITE});
    l.add({.kind = IT_MENU_ITEM,
           .row = 3,
           .col = 31,
           .width = 7,
           .text = "Printer",
           .help = " Print the Report on the Printer",
           .hilite = HILITE});
    l.add({.kind = IT_MENU_ITEM,
           .row = 3,
           .col = 40,
           .width = 4,
           .text = "Disk",
           .help = "   Print the report to a file",
           .hilite = HILITE});
    return l;
}();
constexpr ScrScreen RF_SCREEN_DEF = {
    .rows = 7, .cols = 47, .color = WIN_COLOR, .help = "ROUTE", .items = RF_ITEMS.items, .n_items = RF_ITEMS.n};

// ---- printing window: 6 x 38; disk copy window: 5 x 38
constexpr ItemList<6> PRINTING_ITEMS = [] {
    ItemList<6> l;
    scr_add_frame<38>(l, 1, 1, 6, WIN_COLOR);
    scr_add_text(l, 3, 12, "Printing report ....");
    scr_add_text(l, 4, 10, "(Press ESC to Cancel)");
    return l;
}();
constexpr ScrScreen PRINTING_SCREEN = {
    .rows = 6, .cols = 38, .color = WIN_COLOR, .items = PRINTING_ITEMS.items, .n_items = PRINTING_ITEMS.n};
constexpr ItemList<4> COPYING_ITEMS = [] {
    ItemList<4> l;
    scr_add_frame<38>(l, 1, 1, 5, WIN_COLOR);
    scr_add_text(l, 3, 12, "Printing report ....");
    return l;
}();
constexpr ScrScreen COPYING_SCREEN = {
    .rows = 5, .cols = 38, .color = WIN_COLOR, .items = COPYING_ITEMS.items, .n_items = COPYING_ITEMS.n};

// ---- GET_CPY: 5 x 34
enum { GC_ENTRY = 1, GC_NUMBER, GC_DONE };
constexpr ItemList<8> GC_ITEMS = [] {
    ItemList<8> l;
    scr_add_frame<34>(l, 1, 1, 5, WIN_COLOR);
    scr_add_text(l, 3, 4, "How Many Copies?");
    scr_add_text(l, 3, 24, "(1 to 9)");
    scr_add_entry_point(l, 3, 32);
    l.add({.kind = IT_ENTRY, .row = 3, .col = 21, .pic = &PIC_COPIES, .var = 0});
    scr_add_entry_point(l, 3, 22);
    return l;
}();
constexpr ScrScreen GC_SCREEN = {
    .rows = 5, .cols = 34, .color = WIN_COLOR, .items = GC_ITEMS.items, .n_items = GC_ITEMS.n};
// Bound to the GC_NUMBER field, so gc_check, which is handed only the field and the key, can read
// what was typed.
uint8_t g_copies = 1;

// The range holds for the number field only: 0 beeps and keeps the cursor there, 1 and 9 pass.
bool gc_check(int field, KeyCode) {
    if (field != GC_NUMBER || (g_copies >= 1 && g_copies <= 9)) return true;
    scr_beep();
    scr_select(GC_NUMBER);
    return false;
}

// ---- GET_FILENAME: 6 x 49
enum { GF_ENTRY = 1, GF_NAME, GF_PAUSE, GF_DONE };
constexpr ItemList<12> GF_ITEMS = [] {
    ItemList<12> l;
    scr_add_frame<49>(l, 1, 1, 6, WIN_COLOR);
    scr_add_text(l, 3, 4, "File Name:");
    scr_add_text(l, 5, 3, "F1 Help");
    scr_add_text(l, 5, 37, "   ESC Quit");
    scr_add_entry_point(l, 3, 14);
    l.add({.kind = IT_ENTRY, .row = 3, .col = 15, .pic = &PIC_TEXT, .width = 30, .var = 0, .help = "QUARTZEL"});
    l.add({.kind = IT_ENTRY, .row = 5, .col = 14, .opts = EO_PAUSE, .text = "Press ENTER to continue"});
    scr_add_entry_point(l, 5, 37);
    return l;
}();
constexpr ScrScreen GF_SCREEN = {
    .rows = 6, .cols = 49, .color = WIN_COLOR, .help = "QUARTZEL", .items = GF_ITEMS.items, .n_items = GF_ITEMS.n};
// At file scope because gf_check has to read and rewrite the name while GET_FILENAME's form is
// still running.
char g_file_name[78];

// The name field passes two tests: the report device's own name is refused outright, then
// FILEVALID judges the rest. Either refusal beeps and returns to the field, so an empty name does
// not get through either.
bool gf_check(int field, KeyCode key) {
    if (field == GF_PAUSE) return enter_only(key, field);
    if (field != GF_NAME) return true;
    if (str_eq(fs_view(g_file_name), fs_view(REPORT_DEVICE))) {
        scr_beep();
        scr_select(GF_NAME);
        return false;
    }
    // The cleaned name goes back into the field and is redrawn, so the user sees what will be
    // used: OUT\JAN.TXT turns into OUT/JAN.TXT.
    fs_set(g_file_name, FILEVALID(fs_get(g_file_name)));
    scr_display();
    // FILEVALID begins by clearing the error, so a message left by earlier work cannot refuse a
    // good name.
    if (!str_trim(err_text()).empty()) {
        scr_beep();
        scr_select(GF_NAME);
        return false;
    }
    return true;
}

// ---- PRINTR_READY's window: 9 x 37 at row 9, column 23
enum { PR_MENU = 1 };
enum { PR_RETRY = 1, PR_CANCEL };
enum { PV_PORT, PV_MESSAGE, PV_COUNT };
constexpr ItemList<16> PR_ITEMS = [] {
    ItemList<16> l;
    scr_add_frame<37>(l, 1, 1, 9, WIN_COLOR);
    scr_add_text(l, 7, 1, JOINED_RULE<37>.s);
    scr_add_text(l, 2, 8, "PRINTER");
    l.add({.kind = IT_DISPLAY, .row = 2, .col = 16, .pic = &PIC_TEXT, .width = 6, .var = PV_PORT});
    scr_add_text(l, 2, 23, "NOT");
    scr_add_text(l, 2, 27, "READY");
    scr_add_text(l, 4, 5, "Select Action:");
    scr_add_text(l, 4, 26, "or");
    scr_add_text(l, 8, 3, "F1");
    scr_add_text(l, 8, 6, "Help");
    scr_add_text(l, 8, 26, "ESC");
    scr_add_text(l, 8, 30, "Cancel");
    l.add({.kind = IT_MENU, .row = 6, .col = 7, .members = 2, .width = 28, .var = PV_MESSAGE});
    l.add({.kind = IT_MENU_ITEM,
           .row = 4,
           .col = 20,
           .width = 5,
           .text = "Retry",
           .help = "Attempt to print the report",
           .hilite = HILITE});
    l.add({.kind = IT_MENU_ITEM,
           .row = 4,
           .col = 29,
           .width = 6,
           .text = "Cancel",
           .help = "Cancel the report and quit",
           .hilite = HILITE});
    return l;
}();
constexpr ScrScreen PR_SCREEN = {.rows = 9,
                                 .cols = 37,
                                 .row = 9,
                                 .col = 23,
                                 .color = WIN_COLOR,
                                 .help = "PRNT_ERR",
                                 .items = PR_ITEMS.items,
                                 .n_items = PR_ITEMS.n};

// The printer's status as the real destination gives it; why it is not
// ready goes on row 25 while the not-ready window asks.
std::string g_not_ready_why;

// Has no parameters so that it can also be the ready_again test of rpt_not_ready. The reason
// travels through g_not_ready_why, which that window's loop shows again at each turn.
bool printer_ready() {
    std::string why;
    if (print_dest_status(rpt_printer_dest(), &why) == 0) return true;
    g_not_ready_why = why;
    return false;
}

// Bytes outside 0x20 to 0x7E show as '?', whether char is signed or not. The padding to 80 wipes
// the tail of a longer text shown before.
void show_row25(const std::string& text) {
    std::string shown;
    for (char c : text) shown += (c >= ' ' && c < 0x7F) ? c : '?';
    scr_show_text(25, 1, str_pad(shown, 80));
    scr_flush();
}

// Row 25 as it was before a window wrote why the printer is not ready.
struct Row25 {
    Cell cells[SCR_COLS];
};
Row25 save_row25() {
    Row25 r;
    // The cell buffer counts rows from 0 while scr_show_text counts from 1, hence SCR_ROWS - 1 for
    // the bottom row.
    for (int c = 0; c < SCR_COLS; c++) r.cells[c] = scr_buffer().cell[SCR_ROWS - 1][c];
    return r;
}
// Puts back characters and attributes together, so the colours of the row return as well as its
// text.
void restore_row25(const Row25& r) {
    for (int c = 0; c < SCR_COLS; c++) cb_put(scr_buffer(), SCR_ROWS - 1, c, r.cells[c].ch, r.cells[c].attr);
    scr_flush();
}

// ---- waiting for the printer

// A pipe without a reader, or one nobody reads, holds the printing for the
// waiting time: row 25 says so, and Esc gives the wait up.
struct PrinterWait {
    // Also says that the saved row below holds something; end_printer_wait restores it only then.
    bool shown = false;
    // Stays set until the next begin_printer_wait or end_printer_wait, so PRINTR_READY can still
    // see that Esc was pressed and skip its question.
    bool cancelled = false;
    Row25 before;
};
PrinterWait g_printer_wait;

bool printer_wait(int) {
    PrinterWait& w = g_printer_wait;
    // Saved on the first call only: a second save would take the waiting text itself for the old
    // contents of the row.
    if (!w.shown) {
        w.before = save_row25();
        w.shown = true;
        show_row25("Waiting for the printer... Esc cancels");
    }
    if (scr_key_waiting() == ESC_KEY) w.cancelled = true;
    // Once Esc was seen, each later call answers false too, even with no further key.
    return !w.cancelled;
}

void begin_printer_wait() {
    // Cleared before the hook goes in, so an Esc from an earlier print cannot end this one.
    g_printer_wait = PrinterWait{};
    print_set_wait_hook(printer_wait);
}

void end_printer_wait() {
    // The hook comes out before row 25 is restored, so no later call can write the waiting text
    // over it again.
    print_set_wait_hook(nullptr);
    if (g_printer_wait.shown) restore_row25(g_printer_wait.before);
    g_printer_wait = PrinterWait{};
}

// ---- printing a copy

enum CopyEnd { COPY_PRINTED, COPY_CANCELLED };

// A line of the report file as the printer gets it: trailing blanks
// removed, then CR LF.
std::string printer_line(const std::string& record) {
    // A record of blanks alone gives npos and comes out as a bare CR LF; "AB  " comes out as "AB"
    // and CR LF.
    size_t n = record.find_last_not_of(' ');
    return record.substr(0, n == std::string::npos ? 0 : n + 1) + "\r\n";
}

// Opens and positions the file anew, so each copy starts at the first line; closing is left to
// print_copies. Without a printer the loop still reads through the file and still obeys Esc, but
// sends nothing.
CopyEnd print_copy(TextFile& report, bool have_printer) {
    OPEN(report);
    SET(report);
    for (;;) {
        if (scr_key_waiting() == ESC_KEY) {
            // The marker shows on paper that the report was cut short, and its form feed (0x0C)
            // ends the page. printer_line strips blanks only, so the control bytes get through.
            if (have_printer) rpt_printer_write(printer_line("((Cancelled))\x12\x0C"));
            return COPY_CANCELLED;
        }
        if (END_OF_FILE(report)) return COPY_PRINTED;
        NEXT(report);
        if (err_code() != ERR_NONE) return COPY_PRINTED;
        // A failed write counts as a cancel, which stops the remaining copies too. The reason is
        // kept in the job and shown when the job is delivered.
        if (have_printer && rpt_printer_write(printer_line(report.record)) != 0) return COPY_CANCELLED;
    }
}

// All copies are one job: the printer is opened once for them.
void print_copies(const std::string& path, int copies) {
    TextFile report;
    report.name = path;
    // Takes the stem and title last set by rpt_job_name. If a job is already open this one joins
    // it, and delivery waits for the outer rpt_job_end.
    rpt_job_begin();
    // False after a refusal or an Ignore, but the writer is counted in either case, so the detach
    // below is always due.
    const bool have_printer = rpt_printer_attach();
    for (int c = 0; c < copies; c++) {
        scr_open(PRINTING_SCREEN);
        scr_flush();
        const CopyEnd end = print_copy(report, have_printer);
        // print_copy returns with the file open on a cancel as well as at the end; it must be
        // closed before the next copy opens it.
        if (report.st) CLOSE(report);
        scr_close(PRINTING_SCREEN);
        if (end == COPY_CANCELLED) break;
    }
    // Inside a named job the detach only lowers the count of writers; rpt_job_end, after it, is
    // what delivers.
    rpt_printer_detach();
    rpt_job_end();
}

// Where the copy would land: a directory takes it under the report
// file's own name.
std::string copy_target(const std::string& path, const std::string& dest) {
    PlatStat st;
    // A failed stat means nothing by that name exists yet, so dest is the file itself. For an
    // existing directory, /data/AGING.TXT to /out or /out/ gives /out/AGING.TXT.
    if (plat_files().stat(dest.c_str(), &st) != 0 || !st.is_dir) return dest;
    const size_t slash = path.find_last_of('/');
    return (dest.back() == '/' ? dest : dest + "/") + (slash == std::string::npos ? path : path.substr(slash + 1));
}

void copy_to_disk(const std::string& path, const std::string& dest) {
    // The copy would replace a file the program has open: say so rather
    // than come back as if it had worked.
    if (const std::string open = rpt_open_file_named(copy_target(path, rpt_path(dest))); !open.empty()) {
        rpt_print_failed(open, "Not copied: " + dest + " names an open file of the books");
        return;
    }
    scr_open(COPYING_SCREEN);
    scr_flush();  // the copy itself never polls
    // rpt_path puts a relative name under the data directory, the same place the open-file test
    // above looked at.
    if (!g_disk_writer || !g_disk_writer(path, rpt_path(dest))) {
        TextFile report;
        report.name = path;
        COPY(report, rpt_path(dest));
    }
    scr_close(COPYING_SCREEN);
}

}  // namespace

// ---------------------------------------------------------------- PRINT_MESS

void rpt_set_unattended(const RptUnattended* u) { g_unattended = u; }
const RptUnattended* rpt_unattended() { return g_unattended; }
void rpt_set_disk_writer(RptDiskWriter w) { g_disk_writer = w; }

// How the form ended is not passed on: to the caller Esc and Enter look the same.
void PRINT_MESS() {
    if (g_unattended) return;
    scr_open(PM_SCREEN);
    scr_set_cursor();
    KeyCode ending = 0;
    rpt_run_form(SmallForm{.completion = PM_DONE, .check = pm_check}, &ending);
    scr_close(PM_SCREEN);
}

// ---------------------------------------------------------------- building

// The window is on the terminal before the work starts, not at its first poll.
void rpt_building_open() {
    if (g_unattended) return;
    scr_open(BUILD_SCREEN);
    scr_flush();
}
void rpt_building_close() {
    // Must agree with the test in rpt_building_open. If the unattended setting changed between the
    // two, a window would stay open or one never opened would be closed.
    if (!g_unattended) scr_close(BUILD_SCREEN);
}

// Takes at most one key per call, unlike rpt_poll_after_block, which empties the queue.
bool rpt_poll_after_read() { return !g_unattended && scr_key_waiting() == ESC_KEY; }

bool rpt_poll_after_block() {
    if (g_unattended) return false;
    bool cancel = false;
    // Reads on after a hit, so an Esc behind other keys still counts and none of them is left for
    // the next form.
    for (KeyCode k = scr_key_waiting(); k != 0; k = scr_key_waiting())
        if (k == ESC_KEY || k == REJECT_KEY) cancel = true;
    return cancel;
}

// Empties the queue as well, but only REJECT_KEY counts: an Esc waiting here is taken and has no
// effect.
bool rpt_reject_waiting() {
    if (g_unattended) return false;
    bool reject = false;
    for (KeyCode k = scr_key_waiting(); k != 0; k = scr_key_waiting())
        if (k == REJECT_KEY) reject = true;
    scr_poll_break();
    return reject;
}

// ---------------------------------------------------------------- small forms

int rpt_last_key() { return g_last_key; }

// Gives 1 to 9 for a completed form and 0 for one left any other way.
uint8_t GET_CPY() {
    g_copies = 1;
    const BoundVar vars[] = {scr_var(g_copies)};
    scr_open(GC_SCREEN, vars);
    scr_set_cursor();
    scr_display();
    KeyCode ending = 0;
    const FormEnd end = rpt_run_form(SmallForm{.completion = GC_DONE, .check = gc_check}, &ending);
    scr_close(GC_SCREEN);
    g_last_key = ending;
    return end == FORM_DONE ? g_copies : 0;
}

// The name comes back already cleaned by gf_check but not yet resolved; copy_to_disk applies
// rpt_path. It is empty when the form was not completed.
std::string GET_FILENAME() {
    fs_set(g_file_name, "");
    const BoundVar vars[] = {scr_var(g_file_name)};
    scr_open(GF_SCREEN, vars);
    scr_set_cursor();
    scr_display();
    KeyCode ending = 0;
    const FormEnd end = rpt_run_form(SmallForm{.completion = GF_DONE, .check = gf_check}, &ending);
    scr_close(GF_SCREEN);
    g_last_key = ending;
    return end == FORM_DONE ? fs_get(g_file_name) : std::string();
}

uint8_t PRINTR_READY() {
    // Tested before the status: the Retry question is for a destination that may recover, not for
    // one that names an open data or key file.
    if (const std::string refusal = rpt_printer_refusal(); !refusal.empty()) {
        rpt_print_failed(refusal,
                         "Not printed: the printer " + rpt_printer_file() + " names an open file of the books");
        return 0;
    }
    if (printer_ready()) return 1;
    if (g_printer_wait.cancelled) return 0;  // Esc while waiting: no question after it
    return rpt_not_ready(g_not_ready_why, printer_ready) ? 1 : 0;
}

// True means Retry; Esc, Cancel and the end of input give false. With ready_again, Retry closes
// the window only once that test succeeds. With null it returns at once and the caller tries again
// itself, as deliver and rpt_printer_write do.
bool rpt_not_ready(const std::string& why, bool (*ready_again)()) {
    char port[6];
    // A port of LPT1 gives "(LPT1)", six characters, which just fills the buffer and the field.
    fs_set(port, "(" + str_upper(fs_get(PRINTER_PORT)) + ")");
    char message[28];
    fs_set(message, "");
    BoundVar vars[PV_COUNT];
    vars[PV_PORT] = scr_var(port);
    vars[PV_MESSAGE] = scr_var(message);
    scr_open(PR_SCREEN, vars);
    scr_set_cursor();
    scr_display();
    // Sets the text for the first turn; a failed printer_ready replaces it, so row 25 shows the
    // newest reason.
    g_not_ready_why = why;
    const Row25 before = save_row25();
    bool ready = false;
    for (;;) {
        show_row25(g_not_ready_why);
        scr_accept();
        // The end of input leaves like Esc, since otherwise the loop would go on asking with
        // nobody to answer.
        if (scr_keycode() == ESC_KEY || lst_input_ended() || scr_field() != PR_MENU) break;
        if (scr_choice() == PR_CANCEL) break;
        if (ready_again && !ready_again()) continue;
        ready = true;
        break;
    }
    restore_row25(before);
    scr_close(PR_SCREEN);
    return ready;
}

// Nothing is saved here: the note stays until something else draws on row 25.
void rpt_print_note(const std::string& text) { show_row25(text); }

// ---------------------------------------------------------------- ROUTE_FILE

void ROUTE_FILE(std::string_view name) {
    if (g_unattended) return;
    // Printing and copying use this resolved path. SHOW_FILE gets the plain name, because SHOWTEXT
    // resolves it itself.
    const std::string path = rpt_path(str_trim(name));
    char message[35];
    fs_set(message, "");
    BoundVar vars[RV_COUNT];
    vars[RV_MESSAGE] = scr_var(message);
    scr_open(RF_SCREEN_DEF, vars);
    scr_set_cursor();
    // The menu returns after a viewing, a disk copy, an Esc in a small form or a printer that is
    // not ready. A print that went ahead ends it, even if cancelled on the way.
    for (;;) {
        scr_select(RF_MENU);
        scr_accept();
        if (scr_field() != RF_MENU || lst_input_ended()) break;
        const int choice = scr_choice();
        if (choice == RF_SCREEN) {
            SHOW_FILE(name, 1);
        } else if (choice == RF_PRINTER) {
            int copies = GET_CPY();
            if (rpt_last_key() == ESC_KEY) continue;
            // Installed before PRINTR_READY because the status check can already wait, and kept
            // until the copies are done.
            begin_printer_wait();
            const bool ready = PRINTR_READY();
            // GET_CPY gives 0 when its form ends uncompleted by a key other than Esc; that prints
            // one copy.
            if (ready) print_copies(path, copies < 2 ? 1 : copies);
            // Runs whether or not the printer was ready, so the hook does not outlive this choice.
            end_printer_wait();
            if (!ready) continue;
            break;
        } else if (choice == RF_DISK) {
            const std::string dest = GET_FILENAME();
            if (rpt_last_key() == ESC_KEY) continue;
            // The copy's errors stay in the error code; nothing is shown.
            copy_to_disk(path, dest);
        }
    }
    scr_close(RF_SCREEN_DEF);
}
