// Printer text: the bytes of a print job read the way the printer reads them.
//
// A job is code page 437 text. A line ends at LF; a CR moves the print
// position back to the line's start, so later characters overprint earlier
// ones (a blank struck over a character leaves it); a form feed ends the page; Ctrl-Z ends the job. A line keeps at
// most 255 characters (what the report file's line transfer keeps). Other control bytes are printer commands (DC2 after
// "((Cancelled))") and print nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int PRINTED_LINE_MAX = 255;

// One sheet: its lines, each with trailing blanks removed (bytes in code
// page 437).
struct PrintedPage {
    std::vector<std::string> lines;
};

// The sheets the job fills, in order. A job that prints nothing after its
// last form feed has no empty sheet at the end; a job of no printable text
// has no sheets at all.
std::vector<PrintedPage> PRINTED_PAGES(const std::string& job);
// The same, a sheet also ending at each of `page_ends` (byte offsets in
// the job, ascending): the ends of the report's own pages where its text
// has no form feed. A form feed with nothing printed since such an end
// starts no further sheet.
std::vector<PrintedPage> PRINTED_PAGES(const std::string& job, const std::vector<size_t>& page_ends);

// Code page 437 text as UTF-8 (for a CUPS text job, for the PDF's text).
// Control bytes print nothing, except LF, CR and FF, which pass unchanged.
std::string cp437_text_to_utf8(const std::string& text);
