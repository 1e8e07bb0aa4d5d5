/*
 * Runs the printer setup form from the first display to the saved settings file. PRINT_SETUP fills
 * one SetupRun from the current configuration, binds its members to the screen and hands the form
 * to lst_run_form, which calls back into check_field and take_key. check_field tests one field at
 * a time and leaves the parsed printer, paper and stock in the SetupRun. write_step takes those
 * parsed values, not the field texts, so the checks have to come before it. After a save the form
 * stays open and goes back to its entry point, where Esc leaves.
 */
#include "print_setup.h"

#include <string>

#include "check_layout.h"
#include "decimal.h"
#include "fixstr.h"
#include "formrun.h"
#include "keys.h"
#include "lists.h"
#include "print_settings.h"
#include "printer.h"
#include "report_writer.h"
#include "screen.h"
#include "winbuild.h"

namespace {

constexpr int16_t FORM_COLOR = 0x70;    // black on light grey
constexpr int16_t BRIGHT = 0x7F;        // bright white on light grey
constexpr int16_t FIELD_HILITE = 0x4F;  // bright white on red: the field being edited
constexpr int FORM_ROWS = 16, FORM_COLS = 66;
// From column 3 this width ends at column 64, inside the 66-column frame. It also sizes the
// queues, err1 and err2 buffers, so the items and their variables change together.
constexpr int ERR_WIDTH = 62;

// Field numbers count from 1 in the order FORM adds its entry point and entries. An entry put
// between two others shifts the later numbers, and this list must shift with it.
enum { F_ENTRY_POINT = 1, F_DEST, F_PAPER, F_FORMAT, F_STOCK, F_OFF_X, F_OFF_Y, F_ALIGN, F_WRITE };
// Positions in the vars array of PRINT_SETUP, which must list its variables in this same order.
enum { V_DEST, V_QUEUES, V_PAPER, V_FORMAT, V_STOCK, V_OFF_X, V_OFF_Y, V_ALIGN, V_ERR1, V_ERR2, V_COUNT };

constexpr ItemList<40> FORM = [] {
    ItemList<40> l;
    scr_add_frame<FORM_COLS>(l, 1, 1, FORM_ROWS, FORM_COLOR);
    scr_add_text(l, 2, 27, "Printer Setup", BRIGHT);
    scr_add_text(l, 4, 3, "Printer:");
    l.add({.kind = IT_DISPLAY, .row = 5, .col = 3, .pic = &PIC_TEXT, .width = ERR_WIDTH, .var = V_QUEUES});
    scr_add_text(l, 6, 3, "Paper:");
    scr_add_text(l, 6, 27, "(LETTER or A4)");
    scr_add_text(l, 7, 3, "CUPS gets:");
    scr_add_text(l, 7, 27, "(TEXT or PDF)");
    scr_add_text(l, 8, 3, "Check stock:");
    scr_add_text(l, 8, 27, "(CONTINUOUS TOP MIDDLE BOTTOM THREE)");
    scr_add_text(l, 9, 3, "Offsets of this printer, points: right");
    scr_add_text(l, 10, 36, "down");
    scr_add_text(l, 11, 3, "Print the alignment page (Y/N):");
    l.add({.kind = IT_DISPLAY, .row = 13, .col = 3, .pic = &PIC_TEXT, .width = ERR_WIDTH, .var = V_ERR1});
    l.add({.kind = IT_DISPLAY, .row = 14, .col = 3, .pic = &PIC_TEXT, .width = ERR_WIDTH, .var = V_ERR2});
    scr_add_text(l, 15, 3, "Ctrl+Enter = Save   F2 = Next queue   F1 = Help   ESC = Exit");
    scr_add_entry_point(l, 2, 64);
    l.add({.kind = IT_ENTRY,
           .row = 4,
           .col = 16,
           .pic = &PIC_TEXT,
           .width = 48,
           .var = V_DEST,
           .help = "PRN_DEST",
           .hilite = FIELD_HILITE});
    l.add({.kind = IT_ENTRY,
           .row = 6,
           .col = 16,
           .opts = EO_UPPER,
           .pic = &PIC_TEXT,
           .width = 6,
           .var = V_PAPER,
           .help = "PRN_PAPR",
           .hilite = FIELD_HILITE});
    l.add({.kind = IT_ENTRY,
           .row = 7,
           .col = 16,
           .opts = EO_UPPER,
           .pic = &PIC_TEXT,
           .width = 4,
           .var = V_FORMAT,
           .help = "PRN_FMT",
           .hilite = FIELD_HILITE});
    l.add({.kind = IT_ENTRY,
           .row = 8,
           .col = 16,
           .opts = EO_UPPER,
           .pic = &PIC_TEXT,
           .width = 10,
           .var = V_STOCK,
           .help = "PRN_STCK",
           .hilite = FIELD_HILITE});
    l.add({.kind = IT_ENTRY,
           .row = 9,
           .col = 42,
           .pic = &PIC_SIGNED_AMOUNT,
           .var = V_OFF_X,
           .help = "PRN_OFFS",
           .hilite = FIELD_HILITE});
    l.add({.kind = IT_ENTRY,
           .row = 10,
           .col = 42,
           .pic = &PIC_SIGNED_AMOUNT,
           .var = V_OFF_Y,
           .help = "PRN_OFFS",
           .hilite = FIELD_HILITE});
    l.add({.kind = IT_ENTRY,
           .row = 11,
           .col = 35,
           .opts = EO_UPPER,
           .pic = &PIC_TEXT,
           .width = 1,
           .var = V_ALIGN,
           .help = "PRN_ALGN",
           .hilite = FIELD_HILITE});
    // It has no picture and no variable, so there is nothing to type in it. It gives the form a
    // last field number, F_WRITE, on which check_field saves.
    l.add({.kind = IT_ENTRY, .row = 15, .col = 64});  // the write step
    return l;
}();

constexpr ScrScreen FORM_SCREEN = {.rows = FORM_ROWS,
                                   .cols = FORM_COLS,
                                   .row = 5,
                                   .col = 8,
                                   .color = FORM_COLOR,
                                   .bg = BG_TRANSPARENT,
                                   .help = "PRN_SET",
                                   .items = FORM.items,
                                   .n_items = FORM.n};

// The state of one run of the form. The char arrays are as long as their fields are wide: LETTER
// fills paper and CONTINUOUS fills stock to the last byte, with no room for a terminator, so they
// are written with fs_set and read with fs_get.
struct SetupRun {
    char dest[48];
    char queues[ERR_WIDTH];
    char paper[6];
    char format[4];
    char stock[10];
    Dec off_x{0, 2};
    Dec off_y{0, 2};
    char align[1];
    char err1[ERR_WIDTH];
    char err2[ERR_WIDTH];
    // The queues as fill found them; F2 steps through this copy and does not ask the system again.
    PrintQueues cups;
    int next_queue = 0;
    // The destination as the settings hold it, which may be longer than
    // the field: kept whole unless the field is changed.
    std::string whole_dest;
    // The destination whose offsets the offset fields hold.
    std::string offsets_of;
    int refused = 0;  // the field the message is about, 0 for none
    // What the fields hold, read back.
    PrintDest chosen;
    // check_field sets this and stock_chosen when it accepts the names in their fields; write_step
    // reads them.
    PdfPaper paper_chosen = PDF_PAPER_LETTER;
    CheckStock stock_chosen = STOCK_CONTINUOUS;
};

std::string upper(const std::string& s) { return str_upper(s); }
// Changes only A to Z. The paper field holds capitals, and its text is lowered before
// pdf_paper_from_name sees it.
std::string lower(const std::string& s) {
    std::string out;
    for (char c : s) out += (char)((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
    return out;
}

// Sets both message lines, so that a one-line message also wipes an old second line. Nothing is
// shown until the caller displays the screen.
void say(SetupRun& r, const std::string& first, const std::string& second = "") {
    fs_set(r.err1, first);
    fs_set(r.err2, second);
}

// Shows the reason, beeps and selects the field again. The field is remembered in refused so that
// check_field can take the message away once that same field passes.
FormOutcome refuse(SetupRun& r, int field, const std::string& why, const std::string& more = "") {
    say(r, why, more);
    r.refused = field;
    scr_display();
    scr_beep();
    scr_select(field);
    return {FORM_STOP};
}

// The offsets saved for the destination, into the offset fields.
void load_offsets(SetupRun& r, const PrintDest& d) {
    const CheckOffsets off = print_offsets_for(d);
    // The settings give doubles; the fields are bound as 9 digits with 2 decimals, so the values
    // are brought to that form first.
    r.off_x = dec_store(dec_from_double(off.x), 9, 2);
    r.off_y = dec_store(dec_from_double(off.y), 9, 2);
    // check_field compares this with the chosen printer, and so does not load saved offsets over
    // ones the user has just typed for the same printer.
    r.offsets_of = print_dest_text(d);
}

// What the destination field shows of a destination.
std::string shown_dest(const std::string& dest) {
    // Passing through a buffer of the field's size cuts the text just as the field does: a
    // destination of 60 characters comes back as its first 48.
    char field[sizeof SetupRun::dest];
    fs_set(field, dest);
    return fs_get(field);
}

void fill(SetupRun& r) {
    const PrintDest d = rpt_printer_dest();
    const PrintConfig& c = print_config();
    r.whole_dest = print_dest_text(d);
    fs_set(r.dest, r.whole_dest);
    fs_set(r.paper, upper(pdf_paper_name(c.paper)));
    fs_set(r.format, c.cups_pdf ? "PDF" : "TEXT");
    fs_set(r.stock, upper(check_stock_name(print_check_stock())));
    load_offsets(r, d);
    fs_set(r.align, "N");
    r.cups = print_cups_queues();
    std::string list;
    // The caption takes 13 of the 62 columns, which leaves 49 for the names; a longer list does
    // not fit the field.
    for (int i = 0; i < r.cups.count; i++) list += (i ? ", " : "") + r.cups.names[i];
    fs_set(r.queues, r.cups.count ? "CUPS queues: " + list : "No CUPS queues are listed");
    // The first line the settings file could not use, without its path.
    std::string problem = print_settings_problems();
    problem = problem.substr(0, problem.find('\n'));
    if (const size_t at = problem.find(" line "); at != std::string::npos) problem = "Settings" + problem.substr(at);
    say(r, problem);
}

// The alignment page of the chosen stock, printed as a job of its own.
void print_alignment(SetupRun& r) {
    // A stock without a layout gets no page, only a message. The settings are already saved by
    // then, since write_step calls this after the save.
    const CheckLayout* l = check_layout(r.stock_chosen);
    if (!l) {
        say(r, "The alignment page is for laser check stock:", "choose TOP, MIDDLE, BOTTOM or THREE");
        return;
    }
    std::string pdf;
    const CheckOffsets off{dec_to_double(r.off_x), dec_to_double(r.off_y)};
    if (PDF_RENDER_ALIGNMENT(r.stock_chosen, off, &pdf) != 0) {
        say(r, "The alignment page could not be made (is DejaVu Sans Mono installed?)");
        return;
    }
    rpt_job_begin("alignment", "Check Alignment");
    rpt_printer_send_pdf(pdf);
    rpt_job_end();
    say(r, "Settings saved; the alignment page was sent to the printer.");
}

// Puts the choices into the running configuration first, because print_settings_save writes the
// file from there. If the save fails, the choices still hold for this session.
FormOutcome write_step(SetupRun& r) {
    PrintConfig& c = print_config();
    c.dest = r.chosen;
    c.dest_given = true;
    c.paper = r.paper_chosen;
    // check_field lets only TEXT and PDF through, so whatever is not PDF here means text.
    c.cups_pdf = fs_get(r.format) == "PDF";
    print_set_check_stock(r.stock_chosen);
    print_set_offsets(r.chosen, {dec_to_double(r.off_x), dec_to_double(r.off_y)});
    // What the user chose here is the printer from now on, also over a
    // --printer of this session's command line.
    plat_printer_set_path(print_dest_text(r.chosen));
    if (int rc = print_settings_save(); rc != 0)
        return refuse(r, F_DEST, "The settings could not be saved (error " + std::to_string(rc) + ")",
                      print_settings().path);
    say(r, "Settings saved in " + print_settings().path);
    // Comes after the new printer is set and saved, so the page goes to the printer just chosen.
    // Its message replaces the one about the save.
    if (fs_get(r.align) == "Y") print_alignment(r);
    // Back to N, so that saving a second time does not print another page unasked.
    fs_set(r.align, "N");
    scr_display();
    return {FORM_GOTO, F_ENTRY_POINT};
}

// Returns FORM_NEXT for a good value and FORM_STOP through refuse for a bad one; the entry point
// can also leave the form. ctx is the SetupRun that PRINT_SETUP passed to lst_run_form.
FormOutcome check_field(void* ctx, int field, KeyCode key) {
    SetupRun& r = *static_cast<SetupRun*>(ctx);
    std::string why;
    switch (field) {
        case F_ENTRY_POINT:
            if (key == ESC_KEY) return {FORM_LEAVE};
            break;
        case F_DEST: {
            std::string text = fs_get(r.dest);
            // An untouched field may show only the first 48 characters of a longer destination. If
            // the text still equals that cut form, the whole destination is parsed instead, or
            // saving would shorten it.
            if (text == shown_dest(r.whole_dest)) text = r.whole_dest;
            if (!print_dest_parse(text, &r.chosen, &why)) return refuse(r, field, why);
            // Only a change of printer loads offsets; those of the former printer must not be
            // saved under the new one.
            if (print_dest_text(r.chosen) != r.offsets_of) {
                load_offsets(r, r.chosen);
                scr_display();
            }
            break;
        }
        case F_PAPER:
            if (!pdf_paper_from_name(lower(fs_get(r.paper)), &r.paper_chosen))
                return refuse(r, field, "The paper is LETTER or A4");
            break;
        case F_FORMAT:
            if (fs_get(r.format) != "TEXT" && fs_get(r.format) != "PDF")
                return refuse(r, field, "CUPS queues get TEXT or PDF");
            break;
        case F_STOCK:
            if (!check_stock_from_name(fs_get(r.stock), &r.stock_chosen))
                return refuse(r, field, "The check stock is CONTINUOUS, TOP, MIDDLE, BOTTOM or THREE");
            break;
        case F_OFF_X:
        case F_OFF_Y: {
            const double v = dec_to_double(field == F_OFF_X ? r.off_x : r.off_y);
            // At 72 points to the inch, 216 points are 3 inches. The limits themselves pass:
            // 216.00 is accepted, 216.01 refused.
            if (v < -216 || v > 216) return refuse(r, field, "An offset is at most 216 points (3 inches) either way");
            break;
        }
        case F_ALIGN:
            if (fs_get(r.align) != "Y" && fs_get(r.align) != "N") return refuse(r, field, "Y or N");
            break;
        case F_WRITE:
            return write_step(r);
        default:
            break;
    }
    // The value is right now: what was said about it goes.
    if (field == r.refused) {
        say(r, "");
        r.refused = 0;
        scr_display();
    }
    return {FORM_NEXT};
}

// F2 on the printer field: the next CUPS queue the system lists.
bool take_key(void* ctx, KeyCode key, int field) {
    SetupRun& r = *static_cast<SetupRun*>(ctx);
    // False leaves the key to the form; true, below, says it has been dealt with, even when there
    // is no queue and only a beep follows.
    if (key != F2_KEY || field != F_DEST) return false;
    if (r.cups.count == 0) {
        scr_beep();
        return true;
    }
    fs_set(r.dest, "cups:" + r.cups.names[r.next_queue]);
    // Loads the offsets at once, so that the screen shows them beside the new name. As this also
    // sets offsets_of, check_field finds the same printer later and leaves them alone.
    load_offsets(r, PrintDest{PD_CUPS, r.cups.names[r.next_queue]});
    // Wraps round: with three queues F2 gives 0, 1, 2 and then 0 again. The empty list was turned
    // away above, so the division is never by zero.
    r.next_queue = (r.next_queue + 1) % r.cups.count;
    scr_display();
    scr_select(F_DEST);
    return true;
}

}  // namespace

void PRINT_SETUP() {
    SetupRun r;
    fill(r);
    // The variables refer to members of r, which therefore has to live until scr_close. fill runs
    // before, so the first display already has its values.
    const BoundVar vars[V_COUNT] = {scr_var(r.dest),  scr_var(r.queues),      scr_var(r.paper),       scr_var(r.format),
                                    scr_var(r.stock), scr_var(r.off_x, 9, 2), scr_var(r.off_y, 9, 2), scr_var(r.align),
                                    scr_var(r.err1),  scr_var(r.err2)};
    scr_open(FORM_SCREEN, vars);
    scr_set_cursor();
    scr_display();
    FormDef def;
    def.entry = F_ENTRY_POINT;
    def.write = F_WRITE;
    def.check = check_field;
    // Names F2 as a key the form reports, for take_key to handle.
    def.alerts[0] = F2_KEY;
    def.take_key = take_key;
    lst_run_form(def, &r);
    scr_close(FORM_SCREEN);
}
