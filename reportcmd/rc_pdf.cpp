// PDF output: the text report set on sheets by the printing engine's
// renderer of printer text, on the paper asked for or the locale's.
#include "errors.h"
#include "pdf_text.h"
#include "rc_int.h"
#include "rc_run.h"

bool rc_pdf_of_text(const std::string& text, const std::string& paper_name, std::string* out, std::string* why) {
    return rc_pdf_of_pages(text, {}, paper_name, out, why);
}

bool rc_pdf_of_pages(const std::string& text, const std::vector<size_t>& page_ends, const std::string& paper_name,
                     std::string* out, std::string* why) {
    PdfPaper paper = pdf_paper_default();
    if (!paper_name.empty() && !pdf_paper_from_name(paper_name, &paper)) {
        *why = "PDF: no paper named '" + paper_name + "' (letter or a4)";
        return false;
    }
    const int e = PDF_RENDER_TEXT_BYTES(text, page_ends, paper, out);
    if (e == 0) return true;
    *why = e == ERR_FILE_NOT_FOUND ? "PDF: the printer's font is not installed" : "PDF: " + err_text_of(e);
    return false;
}
