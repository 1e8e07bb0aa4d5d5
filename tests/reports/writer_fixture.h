// Fixture of the report writer, routing and heading tests: the application
// harness with a headless screen from the start, the test directory also
// holding device.prn and the printer file PRINTER.TXT, and the critical
// error prompt installed.
#pragma once

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app_fixture.h"
#include "critical.h"
#include "files.h"
#include "openfiles.h"
#include "printer.h"
#include "report_writer.h"
#include "rtwin.h"

namespace rw {

// Where text stands on the taken screen: {row, col} 1-based, {0, 0} if nowhere.
inline std::pair<int, int> find_on_screen(const std::string& text) {
    for (int r = 1; r <= 25; r++)
        for (int c = 1; c + (int)text.size() - 1 <= 80; c++)
            if (screen_at(r, c, (int)text.size()) == text) return {r, c};
    return {0, 0};
}

inline std::string read_file(const std::filesystem::path& p) { return bytes_of(p); }

class WriterTest : public AppTest {
protected:
    std::filesystem::path printer_file() const { return dir / "PRINTER.TXT"; }
    std::filesystem::path report_file() const { return dir / "device.prn"; }

    void SetUp() override {
        open_test_dir("cw_reports");
        fs_set(REPORT_DEVICE, "device.prn");
        plat_printer_set_path("");
        plat_set_critical_handler(scr_critical_prompt);
        start_keys({});
        create_data_files();
    }

    void TearDown() override {
        plat_printer_set_path("");
        plat_set_critical_handler(nullptr);
        AppTest::TearDown();
    }

    void write_report_file(const std::string& bytes) {
        std::ofstream out(report_file(), std::ios::binary);
        out << bytes;
    }
};

}  // namespace rw
