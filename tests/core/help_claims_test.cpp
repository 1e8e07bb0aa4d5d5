// The help texts against the program: each row names a topic, a claim its
// text makes, and the keys that show the program doing what it claims, so
// that a help text that no longer tells the truth fails here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dates.h"
#include "datafile.h"
#include "e2e.h"
#include "errors.h"
#include "fixstr.h"
#include "help.h"
#include "record_builders.h"
#include "records.h"

using e2e::run_headless;
using e2e::RunResult;
using e2e::ScratchDir;

namespace {

// Books with one bank account (the default that Esc at the bank question
// keeps), one check of it and one expense account.
void seed_books(const ScratchDir& dir) {
    records_reset();
    df_set_data_dir(dir.path.string() + "/");
    for (DataFile* f : DATA_FILES) {
        CREATE(*f);
        ASSERT_EQ(err_code(), 0) << err_text();
    }
    add_bank("Main Bank");
    add_defaults({.bank = "Main Bank"});
    add_account("Office supplies", 200);
    add_register_entry({.id = 101,
                        .date = date_from_ymd(2026, 3, 2),
                        .payee = "Acme Paper",
                        .check_cents = 1250,
                        .bank = "Main Bank",
                        .memo = "paper"});
    add_allocation_line({.id = 101,
                         .date = date_from_ymd(2026, 3, 2),
                         .cents = 1250,
                         .acct = 200,
                         .dept = "OUTFLOW",
                         .payee = "Acme Paper",
                         .bank = "Main Bank"});
    for (DataFile* f : DATA_FILES) CLOSE(*f);
}

// The text of a topic of the shipped help file as one line, runs of
// blanks as one, so that a claim is found across its line breaks.
std::string help_text(const std::string& topic) {
    static const std::string shipped = std::string(CW_TEST_DATA_DIR) + "/../../../screen/help/QUARTZEL.HLP";
    std::vector<std::string> lines;
    if (help_lookup(shipped, topic, &lines) != HELP_FOUND) return "";
    std::string out;
    for (const std::string& l : lines)
        for (char c : l + " ")
            if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
    return out;
}

constexpr const char* TO_CHECK_FORM = "<Esc><Enter><Enter><Ins>";
// The list of check 101's allocation lines, through its change form.
constexpr const char* TO_ALLOCATION = "<Esc><Enter><Enter><Enter><Enter><Enter>";
constexpr const char* TO_CALCULATOR = "<Esc><Enter><Enter><F9>";
constexpr const char* TO_VIEWER = "<Esc>rd<Enter><Ctrl+Enter><Enter>";
constexpr const char* TO_DEFAULTS = "<Esc>ud";

}  // namespace

TEST(HelpClaims, ShouldTellWhatTheProgramDoes) {
    struct Claim {
        const char* name;   // the help topic
        const char* topic;  // its title, on the help window
        const char* where;  // the keys to the place the help is asked for
        const char* claim;  // what the help says there
        const char* keys;   // typed there instead of F1
        const char* shows;  // what the screen shows then
    };
    const Claim claims[] = {
        {"ID_NO", "I.D. NUMBER", TO_CHECK_FORM, "1 to 99999", "99999<Enter>", "I.D. No:99999"},
        {"ALLOCATE", "CHECK ALLOCATION", TO_ALLOCATION,
         "\"T\" typed in the Tax column when the line is added or changed", "<Enter><Enter>T<Ctrl+Enter>",
         "Office supplies           T       12.50"},
        {"ALLOCATE", "CHECK ALLOCATION", TO_ALLOCATION, "T on the list itself does nothing", "T",
         "Office supplies                   12.50"},
        {"CALC", "CALCULATOR", TO_CALCULATOR, "s change the sign of the total", "12<Enter>s", "-12.00"},
        {"VIEWER", "REPORT ON THE SCREEN", TO_VIEWER, "Esc back to \"Send report to:\"", "<Esc>", "Send report to:"},
        {"DEFAULTS", "SET DEFAULT VALUES", TO_DEFAULTS, "F2 lists the bank accounts", "<F2>", "List of Accounts"},
    };
    ScratchDir dir;
    seed_books(dir);
    for (const Claim& c : claims) {
        SCOPED_TRACE(c.topic);
        const RunResult help = run_headless(dir, std::string(c.where) + "<F1>");
        EXPECT_EQ(help.exit_code, 0) << help.err;
        EXPECT_NE(help.screen.find(c.topic), std::string::npos) << "no help of its own there:\n" << help.screen;
        EXPECT_NE(help_text(c.name).find(c.claim), std::string::npos) << "the help does not say it:\n"
                                                                      << help_text(c.name);
        const RunResult shown = run_headless(dir, std::string(c.where) + c.keys);
        EXPECT_NE(shown.screen.find(c.shows), std::string::npos) << "the program does not do it:\n" << shown.screen;
    }
}

// The date help's rule for a two-digit year, typed into the first date of
// Set Default Values and read back from the books. The years follow the
// clock the program reads, so the cases hold on any day.
TEST(HelpClaims, ShouldReadATwoDigitYearAsTheDateHelpSays) {
    const std::string help = help_text("DATE");
    ASSERT_NE(help.find("any other lies in the hundred years that end twenty years from now"), std::string::npos)
        << help;
    ASSERT_NE(help.find("keeps the century of the date the field held when it is that date's year"), std::string::npos)
        << help;
    int year = 0, month = 0, day = 0;
    ASSERT_TRUE(date_to_ymd(date_today(), &year, &month, &day));
    struct Case {
        int held;      // the year of the date the field held; 0: none
        int typed;     // the four-digit year whose last two digits are typed
        int expected;  // the year stored
    };
    std::vector<Case> cases = {{0, year, year}, {0, year - 79, year - 79}};
    if (year + 20 <= 2099) cases.push_back({0, year + 20, year + 20});
    // A year the field held keeps its century though the window lies elsewhere.
    if (year - 100 >= 1801) cases.push_back({year - 100, year, year - 100});
    for (const Case& c : cases) {
        SCOPED_TRACE("held " + std::to_string(c.held) + ", typed " + std::to_string(c.typed % 100));
        ScratchDir dir;
        seed_books(dir);
        records_reset();
        df_set_data_dir(dir.path.string() + "/");
        OPEN(CONTROL);
        GET(CONTROL, 1);
        ASSERT_EQ(err_code(), 0) << err_text();
        CON.START_DATE = c.held ? date_from_ymd(c.held, 6, 1) : 0;
        PUT(CONTROL);
        CLOSE(CONTROL);
        const std::string yy = std::to_string(100 + c.typed % 100).substr(1);
        const RunResult r =
            run_headless(dir, std::string(TO_DEFAULTS) + "<Enter><Enter><Enter>6/1/" + yy + "<Ctrl+Enter>");
        ASSERT_EQ(r.exit_code, 0) << r.err;
        records_reset();
        df_set_data_dir(dir.path.string() + "/");
        OPEN(CONTROL);
        GET(CONTROL, 1);
        ASSERT_EQ(err_code(), 0) << err_text();
        int y = 0, m = 0, d = 0;
        EXPECT_TRUE(date_to_ymd(CON.START_DATE, &y, &m, &d)) << r.screen;
        EXPECT_EQ(y, c.expected) << r.screen;
        CLOSE(CONTROL);
    }
}
