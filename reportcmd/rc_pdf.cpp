// PDF output: the text report set on sheets by the printing engine's
// renderer of printer text, in the paper of the locale.
#include "errors.h"
#include "pdf_text.h"
#include "rc_run.h"

bool rc_pdf_of_text(const std::string& text, std::string* out, std::string* why) {
    const int e = PDF_RENDER_TEXT_BYTES(text, pdf_paper_default(), out);
    if (e == 0) return true;
    *why = e == ERR_FILE_NOT_FOUND ? "PDF: the printer's font is not installed" : "PDF: " + err_text_of(e);
    return false;
}
