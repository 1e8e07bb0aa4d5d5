// PDF output goes through the printing engine's renderer of printer text;
// this build has none, and says so rather than write a file that is not one.
#include "rc_run.h"

bool rc_pdf_available() { return false; }

bool rc_pdf_of_text(const std::string&, std::string*, std::string* why) {
    *why = "PDF output is not available in this build";
    return false;
}
