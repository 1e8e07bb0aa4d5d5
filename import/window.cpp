// IMPORT_STATEMENT: the import window of the Utilities pull-down. The form
// names the file, the bank, the column map of a CSV and, for files without
// one, the statement's closing date and balance; the review list then shows
// what every statement line will do, and nothing is written before the
// user accepts it there.
//
// Form fields: 1 entry point (Esc leaves), 2 file, 3 bank, 4 column map,
// 5 statement date, 6 balance, 7 add missing (Y/N), 8 the invisible step
// that reads the file and opens the review.
#include <filesystem>
#include <fstream>
#include <string>

#include "backup.h"
#include "books.h"
#include "chart.h"
#include "errors.h"
#include "files.h"
#include "fixstr.h"
#include "import.h"
#include "imports.h"
#include "keys.h"
#include "lists.h"
#include "records.h"
#include "settings.h"
#include "screen.h"
#include "winbuild.h"

namespace {

// The column map is kept beside the books: a file of the program's own,
// never written through a link planted there.
int write_map_file(const std::string& path, const std::string& text) {
    // The descriptor is closed whether or not the write succeeded, so a failed write does not leak
    // it. The write's error is reported ahead of the close's, and a close that fails alone still
    // counts as a failure. 0 means the whole text was written.
    const PlatFiles& pf = plat_files();
    int fd = -1;
    if (int e = pf.create(path.c_str(), &fd); e) return e;
    int e = pf.pwrite(fd, text.data(), text.size(), 0);
    int c = pf.close(fd);
    return e ? e : c;
}

// ---------------------------------------------------------------- the form

constexpr int16_t FORM_COLOR = 0x70;    // black on light grey
constexpr int16_t BRIGHT = 0x7F;        // bright white on light grey
constexpr int16_t FIELD_HILITE = 0x4F;  // bright white on red: the field being edited
constexpr int FORM_ROW = 5, FORM_COL = 8, FORM_ROWS = 15, FORM_COLS = 66;
// The form has two error lines of this width, so a message can show at most 124 characters.
constexpr int ERR_WIDTH = 62;

// These numbers follow the order in which the entry items are added to FORM, from the entry point
// (1) to the review step (8). An entry item put in between needs its number here at the same
// place.
enum { F_ENTRY_POINT = 1, F_FILE, F_BANK, F_MAP, F_DATE, F_BALANCE, F_ADD, F_WRITE };
// Indexes into the array of bound variables in IMPORT_STATEMENT, which must list its variables in
// this order. The items of FORM name their variable by these numbers alone, so a swapped pair
// would show and edit the wrong value.
enum { V_MESSAGE, V_FILE, V_BANK, V_MAP, V_DATE, V_BALANCE, V_ADD, V_ERR1, V_ERR2, V_COUNT };

// Built at compile time. Rows and columns count from the window's own corner, not from the
// screen's: row 1 here is screen row 5.
constexpr ItemList<32> FORM = [] {
    ItemList<32> l;
    scr_add_frame<FORM_COLS>(l, 1, 1, FORM_ROWS, FORM_COLOR);
    scr_add_text(l, 2, 23, "Import Bank Statement", BRIGHT);
    l.add({.kind = IT_DISPLAY, .row = 3, .col = 19, .color = BRIGHT, .pic = &PIC_TEXT, .width = 30, .var = V_MESSAGE});
    scr_add_text(l, 5, 3, "Statement file:");
    scr_add_text(l, 6, 3, "Bank account:");
    scr_add_text(l, 7, 3, "Column map:");
    scr_add_text(l, 7, 33, "(CSV files: kept with the books)");
    scr_add_text(l, 8, 3, "Closing date:");
    scr_add_text(l, 8, 29, "Balance:");
    scr_add_text(l, 9, 19, "(QIF and CSV; an OFX file gives its own)");
    scr_add_text(l, 10, 3, "Add the lines no entry matches (Y/N):");
    l.add({.kind = IT_DISPLAY, .row = 12, .col = 3, .pic = &PIC_TEXT, .width = ERR_WIDTH, .var = V_ERR1});
    l.add({.kind = IT_DISPLAY, .row = 13, .col = 3, .pic = &PIC_TEXT, .width = ERR_WIDTH, .var = V_ERR2});
    scr_add_text(l, 14, 3, "Ctrl+Enter = Review   F1 = Help   ESC = Exit");
    scr_add_entry_point(l, 2, 64);
    l.add({.kind = IT_ENTRY,
           .row = 5,
           .col = 19,
           .pic = &PIC_TEXT,
           .width = 46,
           .var = V_FILE,
           .help = "IMP_FILE",
           .hilite = FIELD_HILITE});
    l.add({.kind = IT_ENTRY,
           .row = 6,
           .col = 19,
           .pic = &PIC_TEXT,
           .width = 20,
           .var = V_BANK,
           .help = "IMP_BANK",
           .hilite = FIELD_HILITE});
    l.add({.kind = IT_ENTRY,
           .row = 7,
           .col = 19,
           .pic = &PIC_TEXT,
           .width = 12,
           .var = V_MAP,
           .help = "IMP_MAP",
           .hilite = FIELD_HILITE});
    l.add({.kind = IT_ENTRY,
           .row = 8,
           .col = 19,
           .pic = &PIC_DATE,
           .var = V_DATE,
           .help = "IMP_DATE",
           .hilite = FIELD_HILITE});
    l.add({.kind = IT_ENTRY,
           .row = 8,
           .col = 38,
           .pic = &PIC_SIGNED_AMOUNT,
           .var = V_BALANCE,
           .help = "IMP_BAL",
           .hilite = FIELD_HILITE});
    // EO_UPPER turns a typed y into Y, which matters because the form's loop and run_import
    // compare with the capital letter.
    l.add({.kind = IT_ENTRY,
           .row = 10,
           .col = 42,
           .opts = EO_UPPER | EO_OVERWRITE,
           .pic = &PIC_TEXT,
           .width = 1,
           .var = V_ADD,
           .help = "IMP_ADD",
           .hilite = FIELD_HILITE});
    // Has no picture and no variable, as nothing is typed here. Arriving at it is what starts
    // run_import.
    l.add({.kind = IT_ENTRY, .row = 14, .col = 64});  // the review step
    return l;
}();

constexpr ScrScreen FORM_SCREEN = {.rows = FORM_ROWS,
                                   .cols = FORM_COLS,
                                   .row = FORM_ROW,
                                   .col = FORM_COL,
                                   .color = FORM_COLOR,
                                   .bg = BG_TRANSPARENT,
                                   .help = "IMPORT",
                                   .items = FORM.items,
                                   .n_items = FORM.n};

// What the user typed, kept while the form is open so that a failed run can be corrected and
// repeated. The character arrays have no initial value and must all be set with fs_set before the
// form is first displayed. A date of 0 means that no closing date was given.
struct FormValues {
    char file[46];
    char bank[20];
    char map[12];
    int32_t date = 0;
    Dec balance{0, 2};
    char add[1];
    char err1[ERR_WIDTH];
    char err2[ERR_WIDTH];
};

// Splits by count, not at a word: a text of 70 characters puts 62 on the first line and 8 on the
// second, and what lies beyond 124 is dropped. The size test keeps substr from being asked for a
// start past the end, which would throw. Both lines are replaced, so a short message also wipes
// the second line of a longer one.
void show_error(FormValues& v, const std::string& text) {
    const std::string t = imp_clean_text(text);
    fs_set(v.err1, t.substr(0, ERR_WIDTH));
    fs_set(v.err2, t.size() > ERR_WIDTH ? t.substr(ERR_WIDTH, ERR_WIDTH) : "");
}

// A column map keeps to the books' folder: a plain file name.
bool plain_file_name(const std::string& s) {
    // Dots pass the character test below, so the two directory names must be refused by
    // themselves. With no slash, backslash or colon let through, "bank-1.map" is accepted while
    // "../bank" fails at its slash.
    if (s.empty() || s == "." || s == "..") return false;
    // The cast is needed because isalnum is undefined for a negative char, which a letter outside
    // ASCII can be.
    for (char c : s)
        if (!std::isalnum((unsigned char)c) && c != '.' && c != '_' && c != '-') return false;
    return true;
}

// ---------------------------------------------------------------- the column map form

constexpr int MAP_ROWS = 16, MAP_COLS = 46;
// As on the import form, the numbers follow the order of the entry items in MAP_FORM: the entry
// point, seven columns, four settings and the save step.
enum {
    M_ENTRY_POINT = 1,
    M_DATE,
    M_AMOUNT,
    M_DEBIT,
    M_CREDIT,
    M_PAYEE,
    M_NUMBER,
    M_MEMO,
    M_FORMAT,
    M_SKIP,
    M_DECIMAL,
    M_DELIM,
    M_WRITE
};
// The order of the bound variables in ask_map. MV_DATE to MV_MEMO must stay consecutive, because
// the form computes the variable of each column field as MV_DATE + i.
enum {
    MV_NAME,
    MV_DATE,
    MV_AMOUNT,
    MV_DEBIT,
    MV_CREDIT,
    MV_PAYEE,
    MV_NUMBER,
    MV_MEMO,
    MV_FORMAT,
    MV_SKIP,
    MV_DECIMAL,
    MV_DELIM,
    MV_ERR,
    MV_COUNT
};

constexpr ItemList<48> MAP_FORM = [] {
    ItemList<48> l;
    scr_add_frame<MAP_COLS>(l, 1, 1, MAP_ROWS, FORM_COLOR);
    scr_add_text(l, 2, 9, "CSV Column Map:", BRIGHT);
    l.add({.kind = IT_DISPLAY, .row = 2, .col = 25, .color = BRIGHT, .pic = &PIC_TEXT, .width = 12, .var = MV_NAME});
    const char* labels[] = {"Date column",   "Amount column",       "  or Debit column",  "     Credit column",
                            "Payee column",  "Check number column", "Memo column",        "Date format",
                            "Heading lines", "Decimal mark",        "Separator (T = tab)"};
    // The labels fill rows 3 to 13 and the entry fields below are placed on the same rows: seven
    // columns on 3 to 9, then format, heading lines, decimal mark and separator on 10 to 13. A new
    // label in the middle moves all the later ones.
    for (int i = 0; i < 11; i++) scr_add_text(l, 3 + i, 3, labels[i]);
    l.add({.kind = IT_DISPLAY, .row = 14, .col = 3, .pic = &PIC_TEXT, .width = 42, .var = MV_ERR});
    scr_add_text(l, 15, 3, "Ctrl+Enter = Save   ESC = Back");
    scr_add_entry_point(l, 2, 44);
    const char* helps[] = {"MAP_COL", "MAP_COL", "MAP_COL", "MAP_COL", "MAP_COL", "MAP_COL", "MAP_COL"};
    // One field for each column, for example i = 6 gives row 9 and MV_MEMO, beside the label "Memo
    // column".
    for (int i = 0; i < 7; i++)
        l.add({.kind = IT_ENTRY,
               .row = (uint8_t)(3 + i),
               .col = 25,
               .pic = &PIC_ACCOUNT_NUMBER,
               .var = (int8_t)(MV_DATE + i),
               .help = helps[i],
               .hilite = FIELD_HILITE});
    l.add({.kind = IT_ENTRY,
           .row = 10,
           .col = 25,
           .pic = &PIC_TEXT,
           .width = 12,
           .var = MV_FORMAT,
           .help = "MAP_FMT",
           .hilite = FIELD_HILITE});
    l.add({.kind = IT_ENTRY,
           .row = 11,
           .col = 25,
           .pic = &PIC_ACCOUNT_NUMBER,
           .var = MV_SKIP,
           .help = "MAP_COL",
           .hilite = FIELD_HILITE});
    l.add({.kind = IT_ENTRY,
           .row = 12,
           .col = 25,
           .opts = EO_OVERWRITE,
           .pic = &PIC_TEXT,
           .width = 1,
           .var = MV_DECIMAL,
           .help = "MAP_FMT",
           .hilite = FIELD_HILITE});
    l.add({.kind = IT_ENTRY,
           .row = 13,
           .col = 25,
           .opts = EO_UPPER | EO_OVERWRITE,
           .pic = &PIC_TEXT,
           .width = 1,
           .var = MV_DELIM,
           .help = "MAP_FMT",
           .hilite = FIELD_HILITE});
    l.add({.kind = IT_ENTRY, .row = 15, .col = 44});  // the save step
    return l;
}();

constexpr ScrScreen MAP_SCREEN = {.rows = MAP_ROWS,
                                  .cols = MAP_COLS,
                                  .row = 6,
                                  .col = 18,
                                  .color = FORM_COLOR,
                                  .bg = BG_TRANSPARENT,
                                  .help = "IMP_MAP",
                                  .items = MAP_FORM.items,
                                  .n_items = MAP_FORM.n};

// Asks for the columns of a bank's CSV and keeps them under the name the
// user gave, beside the books. False when the user left without saving.
bool ask_map(const std::string& name, ImpCsvMap* out, FormValues& form) {
    char shown[12], error[42];
    fs_set(error, "");
    fs_set(shown, name);
    // Column numbers count from 1, and 0 stands for a column the file does not have: the save step
    // writes no line for it. The form starts with the date in column 1, the amount in column 2 and
    // one heading line to skip.
    Dec cols[8];
    for (Dec& c : cols) c = dec_make(0, 0);
    cols[0] = dec_make(1, 0);
    cols[1] = dec_make(2, 0);
    Dec skip = dec_make(1, 0);
    char format[12], decimal[1], delim[1];
    fs_set(format, "%m/%d/%Y");
    fs_set(decimal, ".");
    fs_set(delim, ",");
    // Listed in the order of the MV_ numbers. The column numbers and the count of heading lines
    // take three digits and no decimals.
    const BoundVar vars[MV_COUNT] = {scr_var(shown),         scr_var(cols[0], 3, 0), scr_var(cols[1], 3, 0),
                                     scr_var(cols[2], 3, 0), scr_var(cols[3], 3, 0), scr_var(cols[4], 3, 0),
                                     scr_var(cols[5], 3, 0), scr_var(cols[6], 3, 0), scr_var(format),
                                     scr_var(skip, 3, 0),    scr_var(decimal),       scr_var(delim),
                                     scr_var(error)};
    scr_open(MAP_SCREEN, vars);
    bool saved = false;
    // Every way out of this loop is a break, so that the window is closed below whatever happened.
    for (;;) {
        scr_display();
        scr_alert(CTRL_ENTER_KEY);
        scr_alert(REJECT_KEY);
        scr_accept();
        const KeyCode key = scr_keycode();
        int field = scr_field();
        // After the end of the input no further key can come, so without this test the form would
        // go round without end.
        if (key == REJECT_KEY || lst_input_ended()) break;
        // Esc ends the form when it arrives at the entry point. Other keys there just lead on to
        // the fields.
        if (field == M_ENTRY_POINT) {
            if (key == ESC_KEY) break;
            continue;
        }
        // Ctrl+Enter can be pressed in any field. scr_update comes first, so that the save step
        // works with what was typed in the field still being edited.
        if (key == CTRL_ENTER_KEY) {
            scr_update();
            field = M_WRITE;
        }
        if (field != M_WRITE) continue;
        // The answers are written out as the text of a map and given to imp_parse_map, so the form
        // needs no checks of its own. The starting values give "date = 1", "amount = 2",
        // "date_format = %m/%d/%Y", "skip = 1", "decimal = ." and "delimiter = ,".
        std::string text;
        const char* names[] = {"date", "amount", "debit", "credit", "payee", "number", "memo"};
        for (int i = 0; i < 7; i++)
            if (dec_to_long(cols[i]) > 0)
                text += std::string(names[i]) + " = " + std::to_string(dec_to_long(cols[i])) + "\n";
        text += "date_format = " + fs_get(format) + "\n";
        text += "skip = " + std::to_string(dec_to_long(skip)) + "\n";
        text += "decimal = " + fs_get(decimal) + "\n";
        const std::string d = fs_get(delim);
        // A tab cannot be typed into the field, so the letter T stands for it and is written as
        // the word "tab".
        text += "delimiter = " + (d == "T" ? std::string("tab") : d) + "\n";
        std::string err;
        ImpCsvMap map;
        if (!imp_parse_map(text, &map, &err)) {
            // The map's own line numbers mean nothing on this form.
            const size_t colon = err.find(": ");
            fs_set(error, imp_clean_text(
                              err.rfind("line ", 0) == 0 && colon != std::string::npos ? err.substr(colon + 2) : err));
            scr_beep();
            // The form stays open with the answers as typed, and the user starts again from the
            // first column.
            scr_select(M_DATE);
            continue;
        }
        // What is saved is the parsed map written out again, not the text built above. If that
        // fails, the form ends and the message goes to the import form, since this window is about
        // to close. The caller's map is filled after the write succeeded, so a false result leaves
        // it as it was.
        if (int e = write_map_file(imp_map_path(name), imp_map_text(map)); e) {
            show_error(form, e == PLAT_SYMBOLIC_LINK ? plat_link_refusal(name) : "cannot write the column map " + name);
            scr_beep();
            break;
        }
        *out = map;
        saved = true;
        break;
    }
    scr_close(MAP_SCREEN);
    return saved;
}

// ---------------------------------------------------------------- yes or no

constexpr ItemList<8> ASK = [] {
    // Holds the frame and the hint alone. The two lines of the question are handed to
    // lst_ask_yes_in with each call.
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
                                  .help = "IMP_ACCT",
                                  .items = ASK.items,
                                  .n_items = ASK.n};

// Two lines of question; true for Y. Other keys sound the error tone.
bool ask_yes(const std::string& line1, const std::string& line2) {
    // The question can carry an account number read from the statement file, so both lines are
    // cleaned before they reach the screen.
    return lst_ask_yes_in(ASK_SCREEN, imp_clean_text(line1), imp_clean_text(line2));
}

// ---------------------------------------------------------------- the review list

constexpr int REVIEW_TOP = 6;    // first list row on the screen
// The list takes screen rows 6 to 19, and the separator stands on row 20. More rows here would
// draw over it and over the summary lines.
constexpr int REVIEW_ROWS = 14;  // rows shown at once
constexpr int REVIEW_COL = 3;
// From column 3 this reaches column 78, inside the frame of the 80-column window.
constexpr int REVIEW_WIDTH = 76;

constexpr ItemList<16> REVIEW = [] {
    ItemList<16> l;
    scr_add_frame<80>(l, 1, 1, 24, FORM_COLOR);
    scr_add_text(l, 2, 31, "Statement Review", BRIGHT);
    // The headings stand over the columns of the format string in review_text; change the two
    // together.
    scr_add_text(l, 4, 3, " Line Date            Amount  Number / Payee        Becomes");
    scr_add_text(l, 5, 1, FRAME_SEPARATOR<80>.s);
    scr_add_text(l, 20, 1, FRAME_SEPARATOR<80>.s);
    scr_add_text(l, 23, 3, "Ctrl+Enter = Import   Enter = Account of a new entry   F1 = Help   ESC = Back");
    return l;
}();
constexpr ScrScreen REVIEW_SCREEN = {.rows = 24,
                                     .cols = 80,
                                     .row = 1,
                                     .col = 1,
                                     .color = FORM_COLOR,
                                     .bg = BG_TRANSPARENT,
                                     .help = "IMP_REVW",
                                     .items = REVIEW.items,
                                     .n_items = REVIEW.n};

// Makes one row of the list. The payee is shown, or the memo when there is no payee, with the
// check number in front: number 1042 and payee "Grocery" give "#1042 Grocery".
std::string review_text(const ImpLine& l, const ImpPlanLine& p) {
    std::string who = l.payee.empty() ? l.memo : l.payee;
    if (!l.number.empty()) who = "#" + l.number + " " + who;
    const char* kind = p.check ? "check" : "deposit";
    std::string result;
    // Says what accepting the plan will do with the line. Matched and new lines name the register
    // entry concerned, and a new one also its account, which is how a choice made in pick_account
    // becomes visible.
    switch (p.outcome) {
        case IMP_MATCHED:
            result = std::string("marks ") + kind + " " + std::to_string(p.id_no);
            break;
        case IMP_ADD:
            result = std::string("new ") + kind + " " + std::to_string(p.id_no) + ", acct " + std::to_string(p.account);
            break;
        case IMP_UNMATCHED:
            result = "unmatched";
            break;
        case IMP_ALREADY:
            // An entry that was marked before has a number to show; otherwise the line is known
            // from an earlier import and no entry is named.
            result = p.marked_before ? "already marked " + std::to_string(p.id_no) : std::string("already imported");
            break;
    }
    char buf[160];
    // The precision in %-20.20s cuts a long payee, so the column after it stays in place. snprintf
    // keeps within buf however long the result is.
    std::snprintf(buf, sizeof buf, "%5d %s %11s  %-20.20s  %s", l.line_no, imp_date_text(l.date).c_str(),
                  imp_cents_text(l.cents).c_str(), who.c_str(), result.c_str());
    // Cut first and then padded, so the row has the full width and covers what was drawn there
    // before.
    return str_pad(std::string(buf).substr(0, REVIEW_WIDTH), REVIEW_WIDTH);
}

// Draws the whole list area and the lines around it anew for each key. plan.lines must run
// parallel to st.lines, since one index serves both. Rows past the end of the list are drawn
// blank, which removes what an earlier position left there.
void draw_review(const ImpStatement& st, const ImpPlan& plan, int top, int sel, const std::string& bank) {
    for (int r = 0; r < REVIEW_ROWS; r++) {
        const int i = top + r;
        std::string text = i < (int)st.lines.size() ? review_text(st.lines[i], plan.lines[i]) : std::string();
        // White on red marks the selected row, in the same colours as a field being edited on the
        // forms.
        if (i == sel)
            scr_set_colors(15, 4);
        else
            scr_set_colors(0, 7);
        scr_show_text(REVIEW_TOP + r, REVIEW_COL, str_pad(text, REVIEW_WIDTH));
    }
    scr_set_colors(0, 7);
    scr_show_text(21, REVIEW_COL, str_pad(imp_report_summary(plan).substr(0, REVIEW_WIDTH), REVIEW_WIDTH));
    const std::string closing = plan.has_balance ? "Closing balance " + imp_cents_text(plan.balance_cents) + " on " +
                                                       imp_date_text(plan.balance_date) + " for the reconciliation"
                                                 : "No closing balance: the reconciliation keeps its own";
    scr_show_text(22, REVIEW_COL, str_pad(closing.substr(0, REVIEW_WIDTH), REVIEW_WIDTH));
    scr_show_text(3, REVIEW_COL, str_center(imp_clean_text(bank), REVIEW_WIDTH));
    // With an empty list the highlight still falls on the first row, because sel is 0. This
    // sentence is drawn after the loop, in the plain colours, to cover it.
    if (st.lines.empty()) scr_show_text(REVIEW_TOP, REVIEW_COL, str_pad("The statement has no lines.", REVIEW_WIDTH));
    scr_set_colors();
}

// A new entry's account picked from the chart; only an account of the
// entry's kind (expense for a check, income for a deposit) is taken.
void pick_account(ImpPlanLine& p) {
    // ACTION is shared with CHART: it carries the request in (4) and the answer out (0 when an
    // account was picked). It is put back right after each call, so the caller finds it unchanged
    // on every way out.
    const int16_t saved = ACTION;
    for (;;) {
        // Reads the entry's present account into ACC before the chart is called. After a refused
        // choice this runs again, so each try starts from the account still in the plan and not
        // from the refused one.
        CLEAR(ACCOUNTS);
        ACC.ACCT = dec_make(p.account, 0);
        GET(ACCOUNTS, ACC_ACCT_KEY);
        ACTION = 4;
        CHART();
        const bool picked = ACTION == 0;
        ACTION = saved;
        if (!picked) return;
        const int a = dec_to_long(ACC.ACCT);
        // The choice changes the plan in memory and nothing in the books; it takes effect when the
        // plan is applied. An account of the wrong kind sounds the tone and brings the chart back.
        if (p.check ? acct_is_expense(a) : acct_is_income(a)) {
            p.account = a;
            return;
        }
        scr_beep();
        if (lst_input_ended()) return;
    }
}

// True when the user accepts the plan with Ctrl+Enter.
bool review(const ImpStatement& st, ImpPlan& plan, const std::string& bank) {
    // The user may change accounts in the plan while it is on show. When false is returned,
    // run_import drops the plan, so such changes are lost and a later review starts from a new
    // one.
    scr_open(REVIEW_SCREEN);
    scr_set_cursor();
    const int n = (int)st.lines.size();
    int sel = 0, top = 0;
    bool accepted = false;
    for (;;) {
        if (sel < top) top = sel;
        if (sel >= top + REVIEW_ROWS) top = sel - REVIEW_ROWS + 1;
        draw_review(st, plan, top, sel, bank);
        const KeyCode k = scr_ask();
        if (k == CTRL_ENTER_KEY) {
            accepted = true;
            break;
        }
        if (k == ESC_KEY || k == REJECT_KEY || k == KEY_INPUT_END) break;
        // For an empty list the last position is 0 and not -1, which keeps sel at a row that can
        // be drawn.
        const int last = n > 0 ? n - 1 : 0;
        // Every key, a move of the highlight too, is followed by the look
        // at the end of the input below.
        if (!lst_move_highlight(k, last, REVIEW_ROWS, &sel)) {
            switch (k) {
                case ENTER_KEY:
                    // Only a line to be added has an account to choose. The test of n comes first
                    // because an empty plan has no element at sel.
                    if (n > 0 && plan.lines[sel].outcome == IMP_ADD)
                        pick_account(plan.lines[sel]);
                    else
                        scr_beep();
                    break;
                default:
                    scr_beep();
            }
        }
        if (lst_input_ended()) break;
    }
    scr_close(REVIEW_SCREEN);
    return accepted;
}

// ---------------------------------------------------------------- the step that imports

// Reads, plans, reviews and writes. Returns the field to go on with.
int run_import(FormValues& v) {
    // The old messages go first, because the caller takes a text left in err1 as the sign that
    // this run failed. Each early return names the field where the user should go on, and
    // F_ENTRY_POINT stands for a finished import.
    fs_set(v.err1, "");
    fs_set(v.err2, "");
    const std::string file = fs_get(v.file), bank = str_trim(fs_get(v.bank)), map_name = fs_get(v.map);
    if (file.empty()) {
        show_error(v, "Name the statement file.");
        return F_FILE;
    }
    if (imp_bank_spelling(bank).empty()) {
        show_error(v, "There is no bank account \"" + bank + "\" in the bank list.");
        return F_BANK;
    }
    // With the error code given, the file system calls return false instead of throwing. A missing
    // file, a directory and a path that cannot be examined all get the same message.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        show_error(v, "Cannot read " + file);
        return F_FILE;
    }
    std::string err;
    ImpCsvMap map;
    bool have_map = false;
    {
        // The start of the file is enough to tell its format. A file shorter than 4096 bytes fills
        // part of the buffer, and the resize to gcount removes the zero bytes left over. The block
        // closes the file before the statement is read.
        std::ifstream probe(file, std::ios::binary);
        std::string head(4096, '\0');
        probe.read(head.data(), (std::streamsize)head.size());
        head.resize((size_t)probe.gcount());
        // Only a CSV needs a map. For the other formats the map field is neither checked nor used.
        if (imp_detect_format(head) == IMP_FMT_CSV) {
            if (map_name.empty() || !plain_file_name(map_name)) {
                show_error(v, "A CSV file needs a column map: name it with letters, digits, '.', '_' or '-'.");
                return F_MAP;
            }
            // A map that exists is read as it is, and a name not yet in use opens the form to make
            // one. If the user leaves that form without saving, F_MAP is returned with no message
            // set.
            if (std::filesystem::exists(imp_map_path(map_name), ec)) {
                if (!imp_read_map(imp_map_path(map_name), &map, &err)) {
                    show_error(v, err);
                    return F_MAP;
                }
            } else if (!ask_map(map_name, &map, v)) {
                return F_MAP;
            }
            have_map = true;
        }
    }
    ImpStatement st;
    // The format is left to the reader to find; the probe above served to decide whether a map is
    // needed.
    if (!imp_read_statement(file, IMP_FMT_UNKNOWN, have_map ? &map : nullptr, &st, &err)) {
        show_error(v, err);
        return F_FILE;
    }
    if (!books_open_imports(&err)) {
        show_error(v, err);
        return F_FILE;
    }
    ImpOptions opt;
    opt.bank = bank;
    opt.add_missing = fs_get(v.add) == "Y";
    // The date decides: without one, a typed balance is ignored. The balance is passed on in whole
    // cents, so 123.45 becomes 12345.
    if (v.date != 0) {
        opt.have_balance = true;
        opt.balance_date = v.date;
        opt.balance_cents = dec_rescale(v.balance, 2).units;
    }
    // Lines left half done by an import that was cut short are finished before the plan is made,
    // so that the plan is built on their final state. A negative result is an error.
    if (imp_finish_pending(&err) < 0) {
        show_error(v, err);
        return F_FILE;
    }
    ImpPlan plan;
    if (!imp_make_plan(st, opt, &plan, &err)) {
        // The case is recognised by the words of the message, so the text "imports account" in the
        // error of imp_make_plan must not change without this line.
        const bool other_account = err.find("imports account") != std::string::npos;
        if (!other_account || !ask_yes("The statement is of account " + st.account + ",",
                                       "not the account " + bank + " imported before. Import it into " + bank + "?")) {
            show_error(v, other_account ? "Not imported: the statement is of account " + st.account + "." : err);
            return other_account ? F_BANK : F_FILE;
        }
        // With the user's consent noted, the plan is made a second time. An error now is final and
        // is shown as it stands.
        opt.accept_account = true;
        if (!imp_make_plan(st, opt, &plan, &err)) {
            show_error(v, err);
            return F_FILE;
        }
    }
    if (!review(st, plan, bank)) {
        // Going back is the user's choice and not an error: the message line says so, while err1
        // stays empty. The width of 30 is that of the form's message item.
        fs_set(MESSAGE, str_center("Nothing imported", 30));
        return F_FILE;
    }
    // The books before the import; without one the user says whether to go on.
    if (std::string made, why; !backup_take(BACKUP_PRE_IMPORT, settings_default_path(), &made, &why) &&
                               !ask_yes("No backup could be made first.", "Import all the same?")) {
        // Reached when the backup failed and the user declined to go on without it. After a good
        // backup the question is not asked.
        fs_set(MESSAGE, str_center("Nothing imported", 30));
        return F_FILE;
    }
    if (!imp_apply_plan(st, plan, &err)) {
        // A failure here can come after some lines were already done. Running the import again
        // passes through imp_finish_pending, which completes them first.
        show_error(v, err + " (import again to finish)");
        return F_FILE;
    }
    // Each comparison adds 0 or 1. Lines that were unmatched or imported before count in neither
    // number.
    int matched = 0, added = 0;
    for (const ImpPlanLine& p : plan.lines) {
        matched += p.outcome == IMP_MATCHED;
        added += p.outcome == IMP_ADD;
    }
    fs_set(MESSAGE, str_center(std::to_string(matched) + " marked, " + std::to_string(added) + " added", 30));
    // The reconciliation of this bank starts from the statement just read.
    if (plan.has_balance && str_trim(fs_view(BANK_NAME)) == str_trim(plan.bank)) {
        // Set only when the statement belongs to the bank now in use, since these two values are
        // shared and another bank's balance would mislead. The cents go in with two decimals, so
        // 12345 becomes 123.45.
        AS_OF_DATE = plan.balance_date;
        BANK_BALANCE = dec_store(dec_make(plan.balance_cents, 2), 9, 2);
    }
    // Success leads back to the start of the form with its values kept, ready for another file or
    // for Esc.
    return F_ENTRY_POINT;
}

}  // namespace

void IMPORT_STATEMENT() {
    // Restored at the end, so that the caller finds its register record as it was before the
    // import.
    const RegRecord saved_reg = REG;
    FormValues v;
    fs_set(v.file, "");
    // The form starts with the bank now in use and with N for adding, so new entries are made only
    // if the user asks for them.
    fs_set(v.bank, fs_view(BANK_NAME));
    fs_set(v.map, "");
    fs_set(v.add, "N");
    fs_set(v.err1, "");
    fs_set(v.err2, "");
    fs_set(MESSAGE, "");
    // Listed in the order of the V_ numbers, by which the items of FORM find their variables.
    const BoundVar vars[V_COUNT] = {scr_var(MESSAGE), scr_var(v.file), scr_var(v.bank),
                                    scr_var(v.map),   scr_var(v.date), scr_var(v.balance, 9, 2),
                                    scr_var(v.add),   scr_var(v.err1), scr_var(v.err2)};
    scr_open(FORM_SCREEN, vars);
    scr_set_cursor();
    for (;;) {
        scr_display();
        scr_alert(CTRL_ENTER_KEY);
        scr_alert(REJECT_KEY);
        scr_accept();
        const KeyCode key = scr_keycode();
        int field = scr_field();
        if (key == REJECT_KEY || lst_input_ended()) break;
        if (field == F_ENTRY_POINT) {
            if (key == ESC_KEY) break;
            continue;
        }
        if (key == CTRL_ENTER_KEY) {
            scr_update();
            field = F_WRITE;
        }
        // Keeps the user in the field until it holds Y or N. The later test lets just the review
        // step through, so moving between the other fields does nothing more.
        if (field == F_ADD && fs_get(v.add) != "Y" && fs_get(v.add) != "N") {
            scr_beep();
            scr_select(F_ADD);
            continue;
        }
        if (field != F_WRITE) continue;
        fs_set(MESSAGE, "");
        const int next = run_import(v);
        // The tone is for failures. Leaving the map form or the review also returns to a field,
        // but with err1 empty, and stays silent.
        if (next != F_ENTRY_POINT && !fs_get(v.err1).empty()) scr_beep();
        scr_select(next);
    }
    // MESSAGE is a global, so the result of the import is removed before other windows can show
    // it.
    fs_set(MESSAGE, "");
    scr_close(FORM_SCREEN);
    REG = saved_reg;
}
