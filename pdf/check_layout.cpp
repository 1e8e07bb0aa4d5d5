/*
 * Builds the box tables of the check layouts at compile time and draws from them, as PDF, either a
 * run of checks or an alignment page. Both renderers look the layout up by stock, open a Letter
 * document, walk the same boxes and shift each by the same offsets, so a box on the alignment page
 * shows where that field will print. The state passed from step to step is the open document with
 * its current font size.
 */
#include "check_layout.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "errors.h"
#include "pdf_doc.h"

namespace {

constexpr double INCH = 72;
constexpr double PANEL = 11 * INCH / 3;  // a third of a Letter sheet

// Where the fields stand inside a check's panel (inches from its top left).
// Nothing stands in the check's bottom 5/8 inch (from 2.875 in down): the
// band a bank's reader needs clear for the MICR line.
struct Place {
    CheckField field;
    double x, y;
    int chars, lines;
};
constexpr Place CHECK_FIELDS[] = {
    {CF_ID, 7.05, 0.30, 5, 1},     {CF_DATE, 6.30, 0.80, 8, 1},   {CF_PAYEE, 1.10, 1.30, 25, 1},
    {CF_AMOUNT, 6.90, 1.30, 9, 1}, {CF_WORDS, 0.45, 1.72, 70, 1}, {CF_STREET, 1.10, 2.15, 25, 1},
    {CF_CSZ, 1.10, 2.33, 25, 1},   {CF_MEMO, 0.75, 2.62, 25, 1},
};
// Inside a voucher stub's panel.
constexpr Place STUB_FIELDS[] = {
    {CF_STUB_PAYEE, 0.45, 0.35, 25, 1}, {CF_STUB_DATE, 4.40, 0.35, 8, 1},  {CF_STUB_ID, 5.55, 0.35, 5, 1},
    {CF_STUB_AMOUNT, 6.90, 0.35, 9, 1}, {CF_STUB_MEMO, 0.45, 0.60, 25, 1}, {CF_STUB_LINES, 0.45, 0.95, 80, 12},
};
constexpr int N_CHECK = sizeof CHECK_FIELDS / sizeof CHECK_FIELDS[0];
constexpr int N_STUB = sizeof STUB_FIELDS / sizeof STUB_FIELDS[0];

enum Panel { P_CHECK, P_STUB };

// One layout's table from the kinds of its three panels.
template <int N>
constexpr std::array<CheckBox, N> table(Panel p0, Panel p1, Panel p2, bool three_checks) {
    // N must equal the number of boxes the three panels give. A smaller one fails to compile,
    // since t is filled in constant evaluation; a larger one leaves zeroed boxes at the end, which
    // would read as CF_WORDS at the sheet's corner.
    std::array<CheckBox, N> t{};
    int n = 0;
    const Panel panels[3] = {p0, p1, p2};
    for (int i = 0; i < 3; i++) {
        // With one check on the sheet, each panel points to slot 0, so both stubs repeat that
        // check; with three, panel i takes check i.
        const int slot = three_checks ? i : 0;
        // Panel tops are 0, 264 and 528 points. In the bottom layout the check's CF_AMOUNT lands
        // at x 6.90 * 72 = 496.8 and y 528 + 1.30 * 72 = 621.6.
        const double top = i * PANEL;
        if (panels[i] == P_CHECK)
            for (const Place& f : CHECK_FIELDS)
                t[n++] = {f.field, slot, f.x * INCH, top + f.y * INCH, f.chars, f.lines};
        else
            for (const Place& f : STUB_FIELDS) t[n++] = {f.field, slot, f.x * INCH, top + f.y * INCH, f.chars, f.lines};
    }
    return t;
}

constexpr auto TOP = table<N_CHECK + 2 * N_STUB>(P_CHECK, P_STUB, P_STUB, false);
constexpr auto MIDDLE = table<N_CHECK + 2 * N_STUB>(P_STUB, P_CHECK, P_STUB, false);
constexpr auto BOTTOM = table<N_CHECK + 2 * N_STUB>(P_STUB, P_STUB, P_CHECK, false);
constexpr auto THREE = table<3 * N_CHECK>(P_CHECK, P_CHECK, P_CHECK, true);

constexpr double FONT = 10;
constexpr double PITCH = 12;

const CheckLayout LAYOUTS[] = {
    {STOCK_TOP, "top", "Check at top, two stubs", 1, FONT, PITCH, TOP.data(), (int)TOP.size()},
    {STOCK_MIDDLE, "middle", "Check in middle, two stubs", 1, FONT, PITCH, MIDDLE.data(), (int)MIDDLE.size()},
    {STOCK_BOTTOM, "bottom", "Check at bottom, two stubs", 1, FONT, PITCH, BOTTOM.data(), (int)BOTTOM.size()},
    {STOCK_THREE, "three", "Three checks per sheet", 3, FONT, PITCH, THREE.data(), (int)THREE.size()},
};

// Indexed by CheckField, so the order must follow the enum.
const char* LABELS[CF_COUNT] = {"WORDS",       "PAYEE",       "STREET",    "CITY-STATE-ZIP", "NUMBER",
                                "DATE",        "AMOUNT",      "MEMO",      "STUB-PAYEE",     "STUB-DATE",
                                "STUB-NUMBER", "STUB-AMOUNT", "STUB-MEMO", "STUB-LINES"};

// The text of a field for one check: a stub repeats the check's own.
std::string text_of(const CheckPrint& c, CheckField f) {
    switch (f) {
        case CF_STUB_PAYEE:
            return c.field[CF_PAYEE];
        case CF_STUB_DATE:
            return c.field[CF_DATE];
        case CF_STUB_ID:
            return c.field[CF_ID];
        case CF_STUB_AMOUNT:
            return c.field[CF_AMOUNT];
        case CF_STUB_MEMO:
            return c.field[CF_MEMO];
        case CF_STUB_LINES:
            return "";
        default:
            // Only CF_WORDS to CF_MEMO have an entry in c.field; a new stub field needs its own
            // case above, or it would index past the array's end.
            return c.field[f];
    }
}

// Text placed by its top left corner.
void put(PdfDoc& doc, double x, double top, const std::string& text) {
    double adv = 0, asc = 0, desc = 0;
    pdf_doc_metrics(doc, &adv, &asc, &desc);
    pdf_doc_text(doc, x, top + asc, text);
}

// What fits in the box: the field's own width, blanks at the ends dropped.
std::string fit(const std::string& s, int chars) {
    // The cut comes before the trim, so leading blanks count against the width: three blanks and
    // "1234567" at 9 characters become "123456".
    std::string t = s.substr(0, (size_t)chars);
    size_t b = t.find_first_not_of(' ');
    // Empty or all-blank text must stop here: substr would throw on a start of npos.
    if (b == std::string::npos) return "";
    return t.substr(b, t.find_last_not_of(' ') - b + 1);
}

void draw_check_sheet(PdfDoc& doc, const CheckLayout& l, const CheckPrint* const* slots, CheckOffsets off) {
    for (int i = 0; i < l.n_boxes; i++) {
        const CheckBox& b = l.boxes[i];
        const CheckPrint* c = slots[b.slot];
        if (!c) continue;
        if (b.field == CF_STUB_LINES) {
            // Lines past b.lines are dropped. These lines are cut but not trimmed, so leading
            // blanks keep their columns; the twelfth starts 11 * 12 = 132 points below the first.
            for (size_t n = 0; n < c->lines.size() && (int)n < b.lines; n++)
                put(doc, b.x + off.x, b.y + off.y + (double)n * l.line_pitch, c->lines[n].substr(0, (size_t)b.chars));
            continue;
        }
        put(doc, b.x + off.x, b.y + off.y, fit(text_of(*c, b.field), b.chars));
    }
}

}  // namespace

const CheckLayout* check_layout(CheckStock stock) {
    for (const CheckLayout& l : LAYOUTS)
        if (l.stock == stock) return &l;
    return nullptr;
}

bool check_stock_from_name(const std::string& name, CheckStock* stock) {
    std::string n;
    for (char c : name) n += (char)std::tolower((unsigned char)c);
    if (n == "continuous") {
        *stock = STOCK_CONTINUOUS;
        return true;
    }
    for (const CheckLayout& l : LAYOUTS)
        if (n == l.name) {
            *stock = l.stock;
            return true;
        }
    return false;
}

int check_stub_room(CheckStock stock) {
    const CheckLayout* l = check_layout(stock);
    for (int i = 0; l && i < l->n_boxes; i++)
        if (l->boxes[i].field == CF_STUB_LINES) return l->boxes[i].lines;
    return 0;
}

const char* check_stock_name(CheckStock stock) {
    const CheckLayout* l = check_layout(stock);
    return l ? l->name : "continuous";
}

const char* check_field_label(CheckField f) { return f >= 0 && f < CF_COUNT ? LABELS[f] : ""; }

int PDF_RENDER_CHECKS(const std::vector<CheckPrint>& checks, CheckStock stock, CheckOffsets off, std::string* pdf) {
    const CheckLayout* l = check_layout(stock);
    if (!l) return ERR_INVALID_FUNCTION;
    PdfDoc doc;
    if (int rc = pdf_doc_begin(PDF_PAPER_LETTER, &doc); rc != 0) return rc;
    pdf_doc_font_size(doc, l->font_size);
    // Seven checks on the three-check stock start sheets at 0, 3 and 6, the last with slots[0]
    // alone filled. An empty list skips the loop, and pdf_doc_finish still emits one blank sheet.
    for (size_t at = 0; at < checks.size(); at += (size_t)l->checks_per_sheet) {
        if (at > 0) pdf_doc_next_page(doc);
        // Cleared for each sheet so that a short last sheet leaves its spare panels blank; the
        // size bounds checks_per_sheet at 3.
        const CheckPrint* slots[3] = {nullptr, nullptr, nullptr};
        for (int s = 0; s < l->checks_per_sheet && at + (size_t)s < checks.size(); s++)
            slots[s] = &checks[at + (size_t)s];
        draw_check_sheet(doc, *l, slots, off);
    }
    return pdf_doc_finish(doc, pdf);
}

int PDF_RENDER_ALIGNMENT(CheckStock stock, CheckOffsets off, std::string* pdf) {
    const CheckLayout* l = check_layout(stock);
    if (!l) return ERR_INVALID_FUNCTION;
    PdfDoc doc;
    if (int rc = pdf_doc_begin(PDF_PAPER_LETTER, &doc); rc != 0) return rc;
    // The ruler: a line every half inch, numbered every inch, fixed to the
    // paper (the offsets do not move it: it measures them).
    pdf_doc_font_size(doc, 6);
    // An even h is a whole inch and gets the heavier, numbered line: h = 4 stands at 144 points
    // and reads "2".
    for (int h = 1; h < 17; h++) {
        const double x = h * INCH / 2;
        pdf_doc_line(doc, x, 0, x, doc.height, h % 2 ? 0.1 : 0.3);
        if (h % 2 == 0) put(doc, x + 1, 1, std::to_string(h / 2));
    }
    for (int v = 1; v < 22; v++) {
        const double y = v * INCH / 2;
        pdf_doc_line(doc, 0, y, doc.width, y, v % 2 ? 0.1 : 0.3);
        if (v % 2 == 0) put(doc, 1, y + 1, std::to_string(v / 2));
    }
    pdf_doc_font_size(doc, l->font_size);
    double adv = 0, asc = 0, desc = 0;
    pdf_doc_metrics(doc, &adv, &asc, &desc);
    for (int i = 0; i < l->n_boxes; i++) {
        const CheckBox& b = l->boxes[i];
        const double x = b.x + off.x, y = b.y + off.y;
        // A box of 12 lines is 11 pitches plus one line's height, from the metrics taken at the
        // layout's size before labels change it.
        const double h = (b.lines - 1) * l->line_pitch + asc + desc;
        pdf_doc_rect(doc, x, y, b.chars * adv, h, 0.5);
        // A label longer than its box is set smaller, so it stays inside.
        const std::string label = check_field_label(b.field);
        // STUB-NUMBER has 11 characters for a box of 5, so it is set at 10 * 5 / 11 = 4.5 points;
        // MEMO keeps 10. One ratio suffices because the font is monospaced.
        const double size = std::min(l->font_size, l->font_size * b.chars / (double)label.size());
        pdf_doc_font_size(doc, size);
        put(doc, x, y, label);
        pdf_doc_font_size(doc, l->font_size);
    }
    char text[120];
    std::snprintf(text, sizeof text, "ALIGNMENT %s  OFFSETS x %+.2f pt right  y %+.2f pt down", l->name, off.x, off.y);
    put(doc, 0.45 * INCH, doc.height - 0.45 * INCH, text);
    return pdf_doc_finish(doc, pdf);
}
