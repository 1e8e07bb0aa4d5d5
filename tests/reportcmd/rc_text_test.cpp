// The text format is the menus' report, byte for byte.
#include "cashflow.h"
#include "checks.h"
#include "rc_fixture.h"
#include "reconcile.h"

namespace rc_test {
namespace {

using ReportText = ReportCmdTest;

TEST_F(ReportText, ShouldWriteTheBytesOfTheMenusReportFile) {
    const struct {
        const char* name;
        void (*proc)();
        const char* holds;  // a line of the books the report must show
    } cases[] = {
        {"register", PRT_REGISTER, "Office Depot, Inc."},
        {"deposits", DEPOSIT_DETA, "Pay \"Jan\""},
        {"checks", CHECK_DETAIL, "toner"},
        {"distribution", DISTRIBUTION, "Rent & Lease"},
        {"payees", PAY_HIST, "lunch"},
        {"tax", TAX, "Other bank"},
    };
    for (const auto& c : cases) {
        run_menu_report(c.proc);
        const std::string menus = bytes_of(dir / "device.prn");
        ASSERT_NE(menus.find(c.holds), std::string::npos) << c.name;
        close_books();
        const CmdResult r = report(c.name);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, menus) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
    }
}

// The printer file gets what a direct report sends: its opening CR, then
// the report; the command writes the same.
TEST_F(ReportText, ShouldWriteWhatThePrinterGetsForADirectReport) {
    const struct {
        const char* name;
        void (*proc)();
        Keys keys;
        const char* holds;
    } cases[] = {
        {"cashflow", CASH, {ENTER_KEY, CTRL_ENTER_KEY}, "Rent & Lease"},
        {"cashflow-all", CASH2, {ENTER_KEY, CTRL_ENTER_KEY}, "CONSOLIDATED"},
        {"outstanding --statement-date 2026-01-31", CHECK_LIST, {CTRL_ENTER_KEY}, "125.50"},
        {"in-transit --statement-date 1/31/26", DIT_LIST, {CTRL_ENTER_KEY}, "2,500.00"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir / "PRINTER.TXT");
        AS_OF_DATE = jan(31);
        fs_set(PERIOD_TEXT, "");  // as at start: the lists' "As of" line is blank
        run(c.proc, c.keys);
        const std::string printer = bytes_of(dir / "PRINTER.TXT");
        ASSERT_NE(printer.find(c.holds), std::string::npos) << c.name;
        close_books();
        const CmdResult r = report(c.name);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, printer) << c.name;
    }
}

}  // namespace
}  // namespace rc_test
