// The menus' Disk choice writes the format the typed name asks for.
#include "rc_fixture.h"
#include "report_writer.h"
#include "reportcmd.h"

namespace rc_test {
namespace {

using ReportDisk = ReportCmdTest;

const Keys TO_DISK = {RIGHT_KEY, RIGHT_KEY, ENTER_KEY};

// The report is built through the menus; the routing that follows it is
// then run again with the Disk keys, since keys typed while a report is
// built are read and thrown away.
TEST_F(ReportDisk, ShouldWriteTheFormatOfTheTypedExtension) {
    rc_install_disk_formats();
    run_menu_report(PRT_REGISTER);
    // The bar stays on Disk when the menu comes back.
    start_keys(TO_DISK + typed("out.csv") + Keys{ENTER_KEY, ENTER_KEY, ENTER_KEY} + typed("OUT.HTM") +
               Keys{ENTER_KEY, ENTER_KEY, ENTER_KEY} + typed("plain.txt") + Keys{ENTER_KEY, ENTER_KEY});
    ROUTE_FILE(fs_view(REPORT_DEVICE));
    rpt_set_disk_writer(nullptr);
    ASSERT_TRUE(on_screen("Send report to:")) << "the routing menu came back each time";
    const std::string report_file = bytes_of(dir / "device.prn");
    close_books();
    EXPECT_EQ(bytes_of(dir / "out.csv"), report("register --format csv").out);
    EXPECT_EQ(bytes_of(dir / "OUT.HTM"), report("register --format html").out);
    EXPECT_EQ(bytes_of(dir / "plain.txt"), report_file) << "any other name: the copy";
}

}  // namespace
}  // namespace rc_test
