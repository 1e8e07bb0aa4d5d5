/*
 * Turns a print job into a PDF: the job is read into pages, the pages are cut into sheets, and one
 * type size and line pitch are worked out for the whole job before a sheet is drawn.
 * PDF_RENDER_TEXT_BYTES does this in memory and PDF_RENDER_TEXT writes the result to a file. The
 * paper's name and the locale's default are settled here too.
 */
#include "pdf_text.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cctype>

#include "errors.h"
#include "pdf_doc.h"
#include "printer_text.h"

namespace {

constexpr double MARGIN = 36;  // half an inch on every side
constexpr int FORM_COLUMNS = 80;
constexpr int FORM_LINES = 66;  // 11 inches at 6 lines an inch
constexpr int LONGEST_READABLE_PAGE = 90;

// How the job's sheets are set: lines per sheet and the size that fits.
struct Setting {
    int lines_per_sheet = FORM_LINES;
    int columns = FORM_COLUMNS;
};

Setting setting_for(const std::vector<PrintedPage>& pages) {
    Setting s;
    size_t longest_page = 0;
    for (const PrintedPage& p : pages) {
        longest_page = std::max(longest_page, p.lines.size());
        // One long line shrinks the type of the whole job; short lines do not enlarge it past the
        // 80-column size.
        for (const std::string& l : p.lines) s.columns = std::max(s.columns, (int)l.size());
    }
    // A longest page of 70 lines gives 70 to a sheet, and one of 60 leaves 66. One of 100 also
    // leaves 66, so split_to_sheets makes it sheets of 66 and 34.
    if (longest_page > (size_t)FORM_LINES && longest_page <= (size_t)LONGEST_READABLE_PAGE)
        s.lines_per_sheet = (int)longest_page;
    return s;
}

// A page longer than a sheet goes on as many sheets as it needs.
std::vector<PrintedPage> split_to_sheets(const std::vector<PrintedPage>& pages, int lines_per_sheet) {
    std::vector<PrintedPage> sheets;
    for (const PrintedPage& p : pages) {
        size_t at = 0;
        // The test comes last because a page with no lines must still take a sheet.
        do {
            PrintedPage s;
            size_t end = std::min(p.lines.size(), at + (size_t)lines_per_sheet);
            s.lines.assign(p.lines.begin() + (long)at, p.lines.begin() + (long)end);
            sheets.push_back(std::move(s));
            at = end;
        } while (at < p.lines.size());
    }
    return sheets;
}

}  // namespace

bool pdf_paper_from_name(const std::string& name, PdfPaper* paper) {
    std::string n;
    for (char c : name) n += (char)std::tolower((unsigned char)c);
    if (n == "letter")
        *paper = PDF_PAPER_LETTER;
    else if (n == "a4")
        *paper = PDF_PAPER_A4;
    else
        return false;
    return true;
}

const char* pdf_paper_name(PdfPaper paper) { return paper == PDF_PAPER_A4 ? "a4" : "letter"; }

PdfPaper pdf_paper_default() {
    PdfPaper paper = PDF_PAPER_A4;
    // Reads the environment's locale without changing the one the process runs in.
    locale_t loc = newlocale(LC_PAPER_MASK, "", (locale_t)0);
    if (loc == (locale_t)0) return paper;
    // glibc hands the sheet's width in millimetres back as the pointer value.
    auto width_mm = (long)(intptr_t)nl_langinfo_l(_NL_PAPER_WIDTH, loc);
    // Letter is 215.9 mm wide, given here as a whole 216.
    if (width_mm == 216) paper = PDF_PAPER_LETTER;
    freelocale(loc);
    return paper;
}

int PDF_RENDER_TEXT_BYTES(const std::string& job, PdfPaper paper, std::string* pdf) {
    return PDF_RENDER_TEXT_BYTES(job, {}, paper, pdf);
}

int PDF_RENDER_TEXT_BYTES(const std::string& job, const std::vector<size_t>& page_ends, PdfPaper paper,
                          std::string* pdf) {
    std::vector<PrintedPage> pages = PRINTED_PAGES(job, page_ends);
    Setting s = setting_for(pages);
    std::vector<PrintedPage> sheets = split_to_sheets(pages, s.lines_per_sheet);
    if (sheets.empty()) sheets.emplace_back();  // an empty job still gives a (blank) sheet

    PdfDoc doc;
    int rc = pdf_doc_begin(paper, &doc);
    if (rc != 0) return rc;
    double pitch = (doc.height - 2 * MARGIN) / s.lines_per_sheet;
    pdf_doc_font_size(doc, 1);
    double advance1 = 0, ascent1 = 0, descent1 = 0;
    pdf_doc_metrics(doc, &advance1, &ascent1, &descent1);
    double size = std::min((doc.width - 2 * MARGIN) / (s.columns * advance1), pitch / (ascent1 + descent1));
    pdf_doc_font_size(doc, size);
    double advance = 0, ascent = 0, descent = 0;
    pdf_doc_metrics(doc, &advance, &ascent, &descent);
    // The lines stand in the middle of their pitch.
    double lead = (pitch - (ascent + descent)) / 2;

    for (size_t i = 0; i < sheets.size(); i++) {
        if (i > 0) pdf_doc_next_page(doc);
        for (size_t l = 0; l < sheets[i].lines.size(); l++)
            pdf_doc_text(doc, MARGIN, MARGIN + (double)l * pitch + lead + ascent, sheets[i].lines[l]);
    }
    return pdf_doc_finish(doc, pdf);
}

int PDF_RENDER_TEXT(const std::string& job, PdfPaper paper, const std::string& out_path) {
    std::string pdf;
    int rc = PDF_RENDER_TEXT_BYTES(job, paper, &pdf);
    // A failed render returns before out_path is touched.
    if (rc != 0) return rc;
    return pdf_write_file(out_path, pdf);
}
