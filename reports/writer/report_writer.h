// The report writer, report routing and the period and heading windows.
//
// A report is a page layout of print blocks: an optional page header, an
// optional page footer and any number of detail blocks. A report procedure
// opens the report, prints detail blocks and closes it; the writer counts
// lines, breaks pages, numbers them and writes the bytes to the output (a
// file named by the report, or the printer when it names none).
//
// States of a report:
//
//   closed --OPEN or first PRINT--> open, page 1 (header printed)
//   open   --PRINT that overflows--> footer, header, page number + 1
//   open   --CLOSE--> footer (padded to the page), output closed, closed
//
// Block text. A block is built row by row. Each row is its characters, one
// LF per line it advances (1, plus one per blank line after it) and a CR; a
// block that starts with blank lines begins with that many LFs and a CR;
// after the last row one more CR. A row that advances 0 lines is
// overprinted by what follows. The lines of a block are its LF bytes. A row
// is as long as the furthest column any text or field placed in it reaches.
//
// Fields sit at a 1-based column of a row, with a fixed width:
//   literal  fixed text of the layout (rpt_text);
//   bound    a program variable, formatted through its picture into its
//            place at every print of the block (rpt_bind_*);
//   free     a place the report procedure stores into (rpt_free + rpt_set_*);
//            the value stays until the next store.
//
// Every writer operation clears the error code first; a failing create or
// write sets it to the operating system's error. A failed write stops the
// current print step; report procedures do not test it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bound_var.h"
#include "decimal.h"
#include "pictures.h"
#include "print_dest.h"

// ---------------------------------------------------------------- print blocks

enum RptFieldKind : uint8_t { RPT_LITERAL, RPT_BOUND, RPT_FREE };

// A free field's value as last stored, kept beside its formatted text so
// that readers of the rows get the figure itself, not its picture.
struct RptValue {
    VarKind type = VAR_NONE;  // NONE: never stored (or a literal)
    Dec dec{};
    int64_t num = 0;
    double real = 0;
    std::string text;  // VAR_STRING
};

struct RptField {
    RptFieldKind kind = RPT_LITERAL;
    uint16_t row = 0;  // index of the row in the block
    uint8_t col = 1;   // 1-based column
    uint8_t width = 0;
    const Picture* pic = nullptr;  // numbers and dates; nullptr: text copied left-aligned
    BoundVar var;                  // bound fields: the variable (read only)
    RptValue stored;               // free fields: the value last stored
};

struct RptRow {
    std::string chars;    // the row's characters (blank-padded to its furthest column)
    uint8_t advance = 1;  // lines this row advances: 0 overprints
};

// What a detail block stands for, for readers of the rows (the command
// line's CSV and HTML): nothing, a line of the report, the heading of a
// section or of a group inside it, a group's sub-total, a total.
enum RptRole : uint8_t {
    RPT_ROLE_NONE,
    RPT_ROLE_DETAIL,
    RPT_ROLE_SECTION,
    RPT_ROLE_GROUP,
    RPT_ROLE_SUBTOTAL,
    RPT_ROLE_TOTAL
};

struct PrintBlock {
    RptRole role = RPT_ROLE_NONE;
    uint8_t leading_blank_lines = 0;
    std::vector<RptRow> rows;
    std::vector<RptField> fields;
};

using RptFieldId = int;  // index into PrintBlock::fields

// Building a block. Rows and fields are added in layout order; columns are
// 1-based like the report layouts. Text beyond column 255 is cut.
void rpt_block_leading(PrintBlock& b, int blank_lines);
// Starts a new row that advances `advance` lines (1 + the blank lines after
// it; 0 = overprinted); returns its index.
int rpt_row(PrintBlock& b, int advance = 1);
// Literal text at a column of a row.
RptFieldId rpt_text(PrintBlock& b, int row, int col, std::string_view text);
// Bound fields. A string is copied left-aligned, padded or cut to `width`.
RptFieldId rpt_bind_string(PrintBlock& b, int row, int col, int width, const char* var, size_t var_len);
template <size_t N>
RptFieldId rpt_bind_string(PrintBlock& b, int row, int col, int width, const char (&var)[N]) {
    return rpt_bind_string(b, row, col, width, var, N);
}
// The field's width is the picture's width.
RptFieldId rpt_bind_dec(PrintBlock& b, int row, int col, const Picture& pic, const Dec* var);
RptFieldId rpt_bind_long(PrintBlock& b, int row, int col, const Picture& pic, const int32_t* var);
RptFieldId rpt_bind_short(PrintBlock& b, int row, int col, const Picture& pic, const int16_t* var);
// Free fields: pic nullptr for text (width required), otherwise the
// picture's width is used and `width` is ignored. They start blank.
RptFieldId rpt_free(PrintBlock& b, int row, int col, int width, const Picture* pic = nullptr);
void rpt_set_text(PrintBlock& b, RptFieldId f, std::string_view text);
// What a field's text becomes in the line: the control bytes 0x00-0x1F and
// 0x7F, which the books may hold but the report's own line and page
// controls must not meet (a Ctrl-Z ends a text file for its reader, a CR
// overprints), each shown as RPT_CONTROL_SHOWN_AS. Every field value, bound
// or stored, passes through it; literal layout text does not.
constexpr char RPT_CONTROL_SHOWN_AS = '?';
std::string rpt_visible(std::string_view text);
void rpt_set_dec(PrintBlock& b, RptFieldId f, Dec v);
void rpt_set_long(PrintBlock& b, RptFieldId f, int64_t v);  // dates through PIC_DATE
void rpt_set_real(PrintBlock& b, RptFieldId f, double v);

// A field's text as it stands in its block (as last refreshed or stored).
std::string rpt_field_text(const PrintBlock& b, RptFieldId f);
// The block's bytes as they stand (bound fields as last refreshed).
std::string rpt_block_bytes(const PrintBlock& b);
void rpt_append_block_bytes(const PrintBlock& b, std::string* out);
// Number of LF bytes of the block.
int rpt_block_lines(const PrintBlock& b);
// Formats every bound field's variable into its place.
void rpt_refresh(PrintBlock& b);
// A field's value: a bound field's variable as it stands, a free field's
// last stored value, nothing for a literal. Into *out, whose text keeps its
// room from one call to the next.
void rpt_field_value(const RptField& f, RptValue* out);

// ---------------------------------------------------------------- reports

// The bytes of an open report on their way to its output. They gather in
// memory and are written RPT_OUT_CHUNK bytes at a time, and all of them at
// close, before a stop window waits for the user and when a report left
// open by its procedure goes away. To the printer a page goes out at its
// page break, the body before its footer (whose form feed ends the sheet);
// a file takes whole pages once they make a chunk. The first header goes
// out at OPEN, so an output that cannot be written shows there.
constexpr size_t RPT_OUT_CHUNK = size_t{64} * 1024;
struct RptOutput {
    int fd = -1;
    bool to_printer = false;
    bool device = false;  // the printer is a device or a pipe, not a file
    uint64_t at = 0;      // next write offset in an output file
    std::string pending;
    // Where each footer gathered in pending begins and ends: a write that
    // fails is tried again a page at a time (see flush_output).
    std::vector<std::pair<size_t, size_t>> footers;
    RptOutput();
    ~RptOutput();
    RptOutput(const RptOutput&) = delete;
    RptOutput& operator=(const RptOutput&) = delete;
};
// Every report's output gathered so far goes out (the run-time's output
// flush).
void rpt_flush_all();

struct Report {
    // Output name, or nullptr for the printer. A STRING(n) variable such
    // as REPORT_DEVICE (trailing blanks are not part of the name).
    const char* output_name = nullptr;
    size_t output_name_len = 0;
    uint8_t page_length = 0;  // body lines per page; 0 = no page breaks
    PrintBlock* header = nullptr;
    PrintBlock* footer = nullptr;
    int16_t* page_no = nullptr;  // usually &PAGE_NO
    int16_t* line_no = nullptr;  // usually &LINE_NO: next line on the page, from 1
    // Writer state.
    bool is_open = false;
    bool to_printer = false;  // the output fell back to, or is, the printer
    int fd = -1;              // -1: printer answered Ignore, bytes are dropped
    bool attached = false;    // holds a place in the printer's job
    uint16_t body_lines = 0;
    std::unique_ptr<RptOutput> out;  // while open
};

// A routed report: output REPORT_DEVICE, PAGE_NO and LINE_NO.
Report rpt_routed(uint8_t page_length, PrintBlock* header, PrintBlock* footer);
// A direct report: the printer, PAGE_NO and LINE_NO.
Report rpt_direct(uint8_t page_length, PrintBlock* header, PrintBlock* footer);

// Opens the output, line number 1, page number 0, prints the header. An
// open report is left alone. An output file that cannot be created sends
// the text to the printer and leaves the error code set.
void OPEN(Report& r);
// Prints a detail block (opening the report first when needed), breaking
// the page first when the block does not fit.
void PRINT(Report& r, PrintBlock& d);
// Prints the footer padded to the page length and closes the output. A
// closed report is left alone.
void CLOSE(Report& r);

// A one-block report written before the real one: a CR (and leading_lfs
// line feeds) to the printer or to the report file, so the first header
// starts at the beginning of a line.
enum RptPreStepTo { RPT_TO_REPORT_FILE, RPT_TO_PRINTER };
void rpt_pre_step(RptPreStepTo to, int leading_lfs = 0);

// ---------------------------------------------------------------- print jobs

// One print job is one report's copies, one checks run, one cash flow
// statement, one reconciliation printout: the printer is opened once for
// it and the job is delivered (to CUPS, to a PDF file, to a command) once,
// at rpt_job_end. A job that fails is reported there, never as printed.
// The stem names the job's PDF ("register" gives register-DATE-TIME.pdf);
// the title, followed by the bank, is the CUPS job title.
void rpt_job_begin(const char* stem, const char* title);
// The job named by the last rpt_job_name (routed reports name it when
// they start; ROUTE_FILE prints it).
void rpt_job_begin();
void rpt_job_end();
void rpt_job_name(const char* stem, const char* title);
void rpt_printer_set_pdf(const std::string& pdf);
// The job's document is this PDF (checks on check stock): the printer is
// opened for it as for any job. False when the user ignored a printer that
// cannot be opened.
bool rpt_printer_send_pdf(const std::string& pdf);
// Where the printer prints: the --printer option, else the settings, else
// PRINTER.TXT in the data directory.
PrintDest rpt_printer_dest();
// The error window for a job that did not print (or a copy not made), with
// more on row 25 when given; a why too long for the window goes there.
void rpt_print_failed(const std::string& why, const std::string& more = "");

// Watching the writer. `block` sees every block written, with its kind,
// after its fields were refreshed: the command line builds its rows from
// it. When `output` is set the bytes go there instead of to a file or the
// printer, and `output_reset` is called whenever a named output would have
// been created anew (a file report truncates what came before it; the
// printer appends). nullptr stops watching.
enum RptBlockKind : uint8_t { RPT_PAGE_HEADER, RPT_PAGE_FOOTER, RPT_BODY };
struct RptObserver {
    void* ctx = nullptr;
    void (*block)(void* ctx, const Report& r, const PrintBlock& b, RptBlockKind kind) = nullptr;
    void (*output)(void* ctx, std::string_view bytes) = nullptr;
    void (*output_reset)(void* ctx) = nullptr;
};
void rpt_set_observer(const RptObserver* o);
// The title (the first text of the page header) of the last report
// opened on a named output: which report the report file holds.
const std::string& rpt_last_file_title();

// ---------------------------------------------------------------- routing

// A report run with nobody at the keyboard (the command line): no printer
// reminder, no building window, no polls, no routing; the period and
// heading windows take these values instead of asking. nullptr: the
// windows run.
struct RptUnattended {
    char heading[35];
    char period[35];
    int32_t start = 0, end = 0;
};
void rpt_set_unattended(const RptUnattended* u);
const RptUnattended* rpt_unattended();
// The Disk choice of ROUTE_FILE hands the report file and the destination
// path to this writer first; it answers false when the name asks for the
// plain copy. Its errors stay in the error code, like the copy's.
using RptDiskWriter = bool (*)(const std::string& report_file, const std::string& dest);
void rpt_set_disk_writer(RptDiskWriter w);

// The printer reminder shown before every report started from the menu.
void PRINT_MESS();
// The "Building report" window of a routed report, and its polls: Esc
// after a record read; Esc or REJECT_KEY after a block (other keys are
// discarded). Each poll answers true when the user cancelled.
void rpt_building_open();
bool rpt_poll_after_read();
bool rpt_poll_after_block();
void rpt_building_close();
// While a direct report prints: every key typed meanwhile is read, then
// Ctrl-Break is looked at; true when one of the keys was REJECT_KEY (the
// only key that stops the printing).
bool rpt_reject_waiting();

// Offers Screen, Printer and Disk for the finished report file `name`
// (a STRING field such as fs_view(REPORT_DEVICE); trailing blanks ignored).
void ROUTE_FILE(std::string_view name);
// STRING fields have no terminator: pass fs_view(REPORT_DEVICE), never the
// bare array, which would be read past its end.
void ROUTE_FILE(const char* name) = delete;
void SHOW_FILE(std::string_view name, uint8_t mode);
// 1 .. 9 copies; 0 when abandoned. The ending key is in rpt_last_key().
uint8_t GET_CPY();
// A file name for the disk copy; blank when abandoned.
std::string GET_FILENAME();
// 1 the printer is ready, 0 the user cancelled.
uint8_t PRINTR_READY();
// The key that ended the last GET_CPY or GET_FILENAME.
int rpt_last_key();

// The viewer and the name check: SHOWTEXT shows the file in the screen
// area and scrolls it until Esc; on failure it sets the error text.
void SHOWTEXT(std::string_view name, int top, int left, int rows, int cols, int fg, int bg);
// The name to use; sets the error text when the name is not acceptable,
// clears it otherwise.
std::string FILEVALID(const std::string& name);

// ---------------------------------------------------------------- period and heading

// "Print Report": heading name, period text and dates from the defaults,
// F2 to the beginning cash balance.
void SEL_CHECKS();
// "PRINT BANK RECONCILIATION": heading name and "As of" text.
void HEADER();
// The lines every period report's page header begins with: line 1 blank
// (a leading blank line), line 2 the title at title_col, line 3
// HEADING_NAME and line 4 PERIOD_TEXT (35 characters each) at name_col,
// and BANK_NAME (20 characters) at column 1 on line bank_line (5 or 6; 0
// for none). Each row advances one line (the period row two when the bank
// is on line 6); the report adds its own fields to the rows returned and
// its own rows after them.
struct RptHeading {
    int title_row, name_row, period_row, bank_row;  // bank_row -1 when none
};
RptHeading rpt_add_heading(PrintBlock& b, std::string_view title, int title_col, int name_col, int bank_line);

// The centring of the heading fields: 35 characters.
std::string rpt_center35(std::string_view s);
