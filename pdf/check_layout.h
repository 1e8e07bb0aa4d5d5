// Checks on laser check stock: where each field of a check lands on the
// sheet, one table per layout, and the PDF of a checks run or of the
// alignment page.
//
// Positions are points from the sheet's top left corner (y down), the top
// left corner of each field's text. A sheet of Letter stock is three
// panels of 11/3 inches: the check in one of them and voucher stubs in the
// others, or three checks. The calibration offsets move every field (and
// every box of the alignment page) right and down by their points.
#pragma once

#include <string>
#include <vector>

enum CheckStock { STOCK_CONTINUOUS, STOCK_TOP, STOCK_MIDDLE, STOCK_BOTTOM, STOCK_THREE, STOCK_COUNT };

// The fields of a check and of its voucher stub.
enum CheckField {
    CF_WORDS,
    CF_PAYEE,
    CF_STREET,
    CF_CSZ,
    CF_ID,
    CF_DATE,
    CF_AMOUNT,
    CF_MEMO,
    CF_STUB_PAYEE,
    CF_STUB_DATE,
    CF_STUB_ID,
    CF_STUB_AMOUNT,
    CF_STUB_MEMO,
    CF_STUB_LINES,
    CF_COUNT
};

struct CheckBox {
    CheckField field;
    int slot;     // which check of the sheet it belongs to (0 .. 2)
    double x, y;  // top left of the text, points
    int chars;    // width in characters of the printer's font
    int lines;    // lines it may hold (the stub's allocation lines)
};

struct CheckLayout {
    CheckStock stock;
    const char* name;   // the settings' word: top, middle, bottom, three
    const char* title;  // what the Printer Setup window shows
    int checks_per_sheet;
    double font_size;   // points
    double line_pitch;  // points between lines of a many-line box
    const CheckBox* boxes;
    int n_boxes;
};

// nullptr for STOCK_CONTINUOUS (the pre-printed forms of the text job).
const CheckLayout* check_layout(CheckStock stock);
bool check_stock_from_name(const std::string& name, CheckStock* stock);
// The allocation lines a voucher stub of the layout holds; 0 without stubs.
int check_stub_room(CheckStock stock);
const char* check_stock_name(CheckStock stock);  // "continuous" for the forms

// One check's texts in code page 437, formatted as the printed check
// formats them; lines are the stub's allocation lines (account name and
// amount, already laid out).
struct CheckPrint {
    std::string field[CF_STUB_PAYEE];  // CF_WORDS .. CF_MEMO
    std::vector<std::string> lines;
};

struct CheckOffsets {
    double x = 0;  // points, positive right
    double y = 0;  // points, positive down
};

// 0, ERR_FILE_NOT_FOUND without the font, ERR_INVALID_FUNCTION for the
// continuous forms, ERR_INTERNAL when the PDF cannot be made.
int PDF_RENDER_CHECKS(const std::vector<CheckPrint>& checks, CheckStock stock, CheckOffsets off, std::string* pdf);
// The alignment page: every field's box with its name in it, a ruler grid
// every half inch, and the offsets in force; for plain paper held over the
// stock.
int PDF_RENDER_ALIGNMENT(CheckStock stock, CheckOffsets off, std::string* pdf);
// The name the alignment page writes in a field's box.
const char* check_field_label(CheckField f);
