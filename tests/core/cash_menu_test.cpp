// The two cash flow items of the Reports pull-down, run through the built
// program: each prints its statement to the printer file of the data
// directory and comes back to the pull-down.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e.h"

namespace cash_menu_test {

TEST(CashMenu, ShouldPrintEachStatementFromTheReportsPullDown) {
    struct Case {
        const char* keys;  // to the item, Enter on the reminder, Esc on the period window
        const char* only_in;
        const char* not_in;
    };
    const Case cases[] = {
        {"<Esc>r<Down><Down><Down><Down><Down><Enter><Enter><Esc>", "AMOUNT   PERCENT", "CONSOLIDATED"},
        {"<Esc>r<Down><Down><Down><Down><Down><Down><Enter><Enter><Esc>", "CONSOLIDATED", nullptr},
    };
    for (const Case& c : cases) {
        e2e::ScratchDir dir;
        const e2e::RunResult r = e2e::run_headless(dir, c.keys);
        EXPECT_EQ(r.exit_code, 0) << "keys " << c.keys << "\n" << r.err;
        ASSERT_TRUE(std::filesystem::exists(dir.file("PRINTER.TXT"))) << "keys " << c.keys << "\n" << r.screen;
        const std::string printed = e2e::read_file(dir.file("PRINTER.TXT"));
        EXPECT_NE(printed.find("CASH FLOW STATEMENT"), std::string::npos) << "keys " << c.keys << "\n" << printed;
        EXPECT_NE(printed.find(c.only_in), std::string::npos) << "keys " << c.keys << "\n" << printed;
        EXPECT_NE(printed.find("Note - Totals may not add due to rounding."), std::string::npos)
            << "keys " << c.keys << "\n"
            << printed;
        if (c.not_in) {
            EXPECT_EQ(printed.find(c.not_in), std::string::npos) << "keys " << c.keys << "\n" << printed;
        }
        // Back on the Reports pull-down.
        EXPECT_NE(r.screen.find("Cash Flow (Consol)"), std::string::npos) << "keys " << c.keys << "\n" << r.screen;
    }
}

}  // namespace cash_menu_test
