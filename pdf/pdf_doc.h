// A PDF document drawn with cairo in the printer's font.
//
// Positions are in points from the sheet's top left corner, y down; text is
// placed by its baseline. The text is embedded with a Unicode map, so what
// is drawn can be read back (pdftotext) as it was printed.
#pragma once

#include <string>

#include "pdf_text.h"  // PdfPaper

struct PdfDocImpl;

struct PdfDoc {
    PdfDocImpl* impl = nullptr;
    double width = 0;  // points
    double height = 0;
};

// The sheet size of a paper in points.
void pdf_paper_size(PdfPaper paper, double* width, double* height);

// 0, ERR_FILE_NOT_FOUND when the printer's font is not installed, or
// ERR_INTERNAL when cairo cannot start a document. *doc needs
// pdf_doc_finish or pdf_doc_discard afterwards.
int pdf_doc_begin(PdfPaper paper, PdfDoc* doc);
void pdf_doc_font_size(PdfDoc& doc, double points);
// The advance of one character and the font's ascent and descent (both
// positive) at the current size.
void pdf_doc_metrics(PdfDoc& doc, double* advance, double* ascent, double* descent);
// Code page 437 text drawn as it reads, never interpreted.
void pdf_doc_text(PdfDoc& doc, double x, double baseline, const std::string& cp437);
void pdf_doc_rect(PdfDoc& doc, double x, double y, double w, double h, double line_width);
void pdf_doc_line(PdfDoc& doc, double x1, double y1, double x2, double y2, double line_width);
void pdf_doc_next_page(PdfDoc& doc);
// Ends the document: *pdf receives its bytes. 0 or ERR_INTERNAL.
int pdf_doc_finish(PdfDoc& doc, std::string* pdf);
void pdf_doc_discard(PdfDoc& doc);

// Writes the bytes to a new or truncated file through the platform's file
// table; a partial file is removed. 0 or a DOS-style error number.
int pdf_write_file(const std::string& path, const std::string& pdf);
