// The reports the command line knows.
#pragma once

#include <string_view>

struct RcShape;  // the columns of a report, known to the command's own writers

enum : int {
    RC_PERIOD = 1,     // asks for the heading and the period ("Print Report")
    RC_STATEMENT = 2,  // a reconciliation document ("As of" heading)
    RC_ALL_BANKS = 4,  // covers every bank account
};

struct RcReportDef {
    const char* name;
    const char* help;
    void (*run)();  // the menus' procedure
    RcShape (*shape)();
    int kind;
    // The title of a routed report in its report file; nullptr for the
    // reports that go straight to the printer.
    const char* file_title;
    // What the document is beside its title, as its page heading says it
    // (a list of the reconciliation, the consolidated statement).
    const char* subtitle = nullptr;
};

const RcReportDef* rc_find_report(std::string_view name);
const RcReportDef* rc_report_of_file_title(std::string_view title);
const RcReportDef* rc_reports_begin();
const RcReportDef* rc_reports_end();
