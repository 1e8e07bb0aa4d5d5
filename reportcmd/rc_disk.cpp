// The menus' Disk choice by the typed name's extension: .csv and
// .html/.htm rebuild the report just built (same heading and period) in
// that format, .pdf renders the report file; anything else is the plain
// copy of the report file.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "books.h"
#include "errors.h"
#include "fixstr.h"
#include "rc_int.h"
#include "rc_run.h"
#include "report_writer.h"
#include "reportcmd.h"

namespace {

std::string extension_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string e = path.substr(dot + 1);
    for (char& c : e) c = (char)std::tolower((unsigned char)c);
    return e;
}

bool write_as(const std::string& report_file, const std::string& dest) {
    std::error_code ec;
    if (std::filesystem::is_directory(dest, ec)) return false;
    const std::string ext = extension_of(dest);
    RcFormat format;
    if (ext == "csv")
        format = RC_CSV;
    else if (ext == "html" || ext == "htm")
        format = RC_HTML;
    else if (ext == "pdf")
        format = RC_PDF;
    else
        return false;
    std::string out, why;
    bool made = false;
    const RcReportDef* d = rc_report_of_file_title(rpt_last_file_title());
    if (format == RC_PDF && d) {
        // Built again, so that each of the report's pages has its sheets.
        made = rc_rebuild_as(*d, RC_PDF, &out, &why);
    } else if (format == RC_PDF) {
        std::ifstream in(report_file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        made = rc_pdf_of_text(text.str(), "", &out, &why);
    } else {
        // A report file of no known report: the plain copy is all there is.
        if (!d) return false;
        made = rc_rebuild_as(*d, format, &out, &why);
    }
    if (!made || !books_write_output(dest, out, &why)) err_set(ERR_ACCESS_DENIED);
    return true;
}

}  // namespace

void rc_install_disk_formats() { rpt_set_disk_writer(write_as); }
