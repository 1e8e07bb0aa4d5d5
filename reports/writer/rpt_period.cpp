// What the page heading says and which dates a period report covers.
#include "report_writer.h"

#include "datafile.h"
#include "errors.h"
#include "fixstr.h"
#include "lists.h"
#include "records.h"
#include "rpt_forms.h"
#include "screen.h"
#include "winbuild.h"

namespace {

// Supplies the heading name, period text and dates that the period reports share, and adds the
// matching rows to a page header. SEL_CHECKS and HEADER follow the same path: with unattended
// values they copy those and return; otherwise they open a window, load defaults from CON, display
// them and run the form. The results stay in globals such as HEADING_NAME and PERIOD_START.
// rpt_add_heading binds the texts rather than copying them, so a header prints what they hold when
// it is printed.
constexpr int16_t WIN_COLOR = 0x70;

// Record 1 of the defaults; a missing record leaves the buffer as it was.
void read_defaults() {
    // The copy has to be taken before GET, which uses CON as its buffer. Any error puts it back,
    // not just a missing record.
    const ConRecord saved = CON;
    GET(CONTROL, 1);
    if (err_code() != ERR_NONE) CON = saved;
}

// ---- SEL_CHECKS: 8 x 55
enum { SC_ENTRY = 1, SC_NAME, SC_PERIOD, SC_START, SC_END, SC_DONE };
// Positions in the vars array handed to scr_open, counted from 0, while the SC_ values number the
// form's fields from 1: the name is SV_NAME = 0 but SC_NAME = 2.
enum { SV_NAME, SV_PERIOD, SV_START, SV_END, SV_COUNT };
// The entry points and entries are added in the order of the SC_ values: the first entry point is
// field 1, the four entries are 2 to 5 and the last entry point is the completion step, SC_DONE =
// 6. A new entry needs its place in both enums and in this list.
constexpr ItemList<16> SC_ITEMS = [] {
    ItemList<16> l;
    scr_add_frame<55>(l, 1, 1, 8, WIN_COLOR);
    scr_add_text(l, 2, 22, " Print Report");
    scr_add_text(l, 3, 3, " Name:");
    scr_add_text(l, 4, 4, "Report Period:");
    scr_add_text(l, 5, 4, "First Date:");
    scr_add_text(l, 5, 34, "Last Date:");
    scr_add_text(l, 7, 4, "F2 Key = Change Beginning Cash Balance");
    scr_add_entry_point(l, 7, 42);
    l.add({.kind = IT_ENTRY, .row = 3, .col = 19, .pic = &PIC_TEXT, .width = 35, .var = SV_NAME, .help = "NAME"});
    l.add({.kind = IT_ENTRY, .row = 4, .col = 19, .pic = &PIC_TEXT, .width = 35, .var = SV_PERIOD, .help = "PERIOD"});
    l.add({.kind = IT_ENTRY, .row = 5, .col = 16, .pic = &PIC_DATE, .var = SV_START, .help = "START_DA"});
    l.add({.kind = IT_ENTRY, .row = 5, .col = 45, .pic = &PIC_DATE, .var = SV_END, .help = "END_DATE"});
    scr_add_entry_point(l, 5, 53);
    return l;
}();
constexpr ScrScreen SC_SCREEN = {
    .rows = 8, .cols = 55, .color = WIN_COLOR, .help = "SEL_CHEC", .items = SC_ITEMS.items, .n_items = SC_ITEMS.n};

// Never refuses a field. The two texts are centred in their globals, and the display call then
// brings the changed text to the screen.
bool sc_check(int field, KeyCode) {
    if (field == SC_NAME) rpt_center_field(HEADING_NAME);
    if (field == SC_PERIOD) rpt_center_field(PERIOD_TEXT);
    scr_display();
    return true;
}

// The beginning balance form keeps the request code of its caller.
void change_beginning_balance() {
    const int16_t action = ACTION;
    SETUP();
    ACTION = action;
}

// ---- HEADER: 6 x 56
enum { HD_ENTRY = 1, HD_NAME, HD_AS_OF, HD_DONE };
enum { HV_NAME, HV_PERIOD, HV_COUNT };
// Same scheme as SC_ITEMS: entry point 1, name 2, "As of" text 3, completion step HD_DONE = 4.
constexpr ItemList<12> HD_ITEMS = [] {
    ItemList<12> l;
    scr_add_frame<56>(l, 1, 1, 6, WIN_COLOR);
    scr_add_text(l, 3, 1, JOINED_RULE<56>.s);
    scr_add_text(l, 2, 17, "PRINT BANK RECONCILIATION");
    scr_add_text(l, 4, 4, "Name:");
    scr_add_text(l, 5, 4, "As of:");
    scr_add_entry_point(l, 5, 10);
    l.add({.kind = IT_ENTRY, .row = 4, .col = 13, .pic = &PIC_TEXT, .width = 35, .var = HV_NAME, .help = "NAME"});
    l.add({.kind = IT_ENTRY, .row = 5, .col = 13, .pic = &PIC_TEXT, .width = 35, .var = HV_PERIOD, .help = "PERIOD"});
    scr_add_entry_point(l, 5, 48);
    return l;
}();
constexpr ScrScreen HD_SCREEN = {
    .rows = 6, .cols = 56, .color = WIN_COLOR, .items = HD_ITEMS.items, .n_items = HD_ITEMS.n};

bool hd_check(int field, KeyCode) {
    if (field == HD_NAME) rpt_center_field(HEADING_NAME);
    if (field == HD_AS_OF) rpt_center_field(PERIOD_TEXT);
    scr_display();
    return true;
}

}  // namespace

void SEL_CHECKS() {
    // An unattended run takes all four values as given; neither the window nor the defaults record
    // is touched.
    if (const RptUnattended* u = rpt_unattended()) {
        fs_set(HEADING_NAME, fs_view(u->heading));
        fs_set(PERIOD_TEXT, fs_view(u->period));
        PERIOD_START = u->start;
        PERIOD_END = u->end;
        return;
    }
    // The entries are tied to the globals themselves, so the values stored below are what
    // scr_display shows.
    BoundVar vars[SV_COUNT];
    vars[SV_NAME] = scr_var(HEADING_NAME);
    vars[SV_PERIOD] = scr_var(PERIOD_TEXT);
    vars[SV_START] = scr_var(PERIOD_START);
    vars[SV_END] = scr_var(PERIOD_END);
    scr_open(SC_SCREEN, vars);
    scr_set_cursor();
    // The defaults replace whatever an earlier report left in these globals, and must be loaded
    // before scr_display for the form to start from them.
    read_defaults();
    fs_set(HEADING_NAME, fs_view(CON.NAME));
    fs_set(PERIOD_TEXT, fs_view(CON.PERIOD));
    PERIOD_START = CON.START_DATE;
    PERIOD_END = CON.END_DATE;
    scr_display();
    KeyCode ending = 0;
    rpt_run_form(
        SmallForm{.completion = SC_DONE, .check = sc_check, .extra_key = F2_KEY, .on_extra = change_beginning_balance},
        &ending);
    scr_close(SC_SCREEN);
}

void HEADER() {
    if (const RptUnattended* u = rpt_unattended()) {
        fs_set(HEADING_NAME, fs_view(u->heading));
        fs_set(PERIOD_TEXT, fs_view(u->period));
        return;
    }
    BoundVar vars[HV_COUNT];
    vars[HV_NAME] = scr_var(HEADING_NAME);
    vars[HV_PERIOD] = scr_var(PERIOD_TEXT);
    scr_open(HD_SCREEN, vars);
    scr_set_cursor();
    // Only the name is taken from the defaults. PERIOD_TEXT keeps its present value as the
    // starting "As of" text, and the period dates are not changed.
    read_defaults();
    fs_set(HEADING_NAME, fs_view(CON.NAME));
    scr_display();
    KeyCode ending = 0;
    rpt_run_form(SmallForm{.completion = HD_DONE, .check = hd_check}, &ending);
    scr_close(HD_SCREEN);
}

RptHeading rpt_add_heading(PrintBlock& b, std::string_view title, int title_col, int name_col, int bank_line) {
    RptHeading h;
    rpt_block_leading(b, 1);
    h.title_row = rpt_row(b);
    rpt_text(b, h.title_row, title_col, title);
    h.name_row = rpt_row(b);
    rpt_bind_string(b, h.name_row, name_col, 35, HEADING_NAME);
    h.period_row = rpt_row(b, bank_line == 6 ? 2 : 1);
    rpt_bind_string(b, h.period_row, name_col, 35, PERIOD_TEXT);
    h.bank_row = -1;
    // Any other bank_line adds no bank row and leaves bank_row at -1, so a caller must not place
    // fields on it then.
    if (bank_line == 5 || bank_line == 6) {
        h.bank_row = rpt_row(b);
        rpt_bind_string(b, h.bank_row, 1, 20, BANK_NAME);
    }
    return h;
}
