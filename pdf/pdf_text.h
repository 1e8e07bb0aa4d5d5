// Print jobs as PDF: the sheets a printer would give, in DejaVu Sans Mono.
//
// The job's bytes are read as the printer reads them (printer_text.h). Each
// sheet is set in one size that keeps 80 columns (or the job's longest
// line, when longer) between the side margins and the job's longest page
// between the top and bottom margins; a page never needs less than the 66
// lines of a continuous form. A job of no form feeds (or pages too long to
// read at one sheet) is broken every 66 lines.
#pragma once

#include <string>
#include <vector>

enum PdfPaper { PDF_PAPER_LETTER, PDF_PAPER_A4 };

// "letter" or "a4" (any case); false for any other name.
bool pdf_paper_from_name(const std::string& name, PdfPaper* paper);
const char* pdf_paper_name(PdfPaper paper);
// The locale's paper (LC_PAPER): A4 unless it is Letter-sized.
PdfPaper pdf_paper_default();

// The job as a PDF document in *pdf. 0, ERR_FILE_NOT_FOUND when the font is
// missing, ERR_INTERNAL when the document cannot be made.
int PDF_RENDER_TEXT_BYTES(const std::string& job, PdfPaper paper, std::string* pdf);
// The same with the report's own pages ending at `page_ends` (byte offsets
// of the job), each on its own sheets (PRINTED_PAGES).
int PDF_RENDER_TEXT_BYTES(const std::string& job, const std::vector<size_t>& page_ends, PdfPaper paper,
                          std::string* pdf);
// The same, written to out_path (created or truncated). 0 or the error above
// or the DOS-style error number of the write; no partial file is left.
int PDF_RENDER_TEXT(const std::string& job, PdfPaper paper, const std::string& out_path);
