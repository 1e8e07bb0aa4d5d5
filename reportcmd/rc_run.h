// Building one report unattended and turning it into the asked format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decimal.h"
#include "rc_format.h"
#include "rc_reports.h"

struct RcRequest {
    const RcReportDef* report = nullptr;
    RcFormat format = RC_TEXT;
    std::string bank, heading, period;  // as typed; centred as the windows centre them
    int32_t from = 0, to = 0;
    int32_t statement_date = 0;
    Dec statement_balance = dec_make(0, 2);
    std::string paper;  // PDF: "letter", "a4", "" for the locale's
};

// Record 1 of the defaults into CON (blank when the books have none).
void rc_read_defaults();
// Runs the report's procedure with the books open and fills *out with the
// document. False with *why when it cannot be made.
bool rc_build(const RcRequest& req, std::string* out, std::string* why);
// Runs the report procedure `d` unattended with the heading globals as
// they stand and renders it; used by the menus' Disk choice.
bool rc_rebuild_as(const RcReportDef& d, RcFormat format, std::string* out, std::string* why);

// ISO YYYY-MM-DD, or m/d/yy and m/d/yyyy as the date fields read them; 0
// for anything else.
int32_t rc_parse_date(const std::string& text);

// The text report through the PDF renderer, on paper "letter" or "a4" (""
// for the locale's).
bool rc_pdf_of_text(const std::string& text, const std::string& paper, std::string* out, std::string* why);
// The same with the report's pages ending at `page_ends` (byte offsets).
bool rc_pdf_of_pages(const std::string& text, const std::vector<size_t>& page_ends, const std::string& paper,
                     std::string* out, std::string* why);
