/*
 * Checks the text of the fatal-error dump and how its blocks are added to the dump file. The first
 * two tests compare formatted strings with exact text, built from a DumpSystem and from entries
 * made here. The other two point the dump at a temporary directory, write blocks and read the file
 * back. These two change global state (G_OPEN_FILES, the dump directory, the file functions), so
 * they empty the list before writing and undo their settings before they end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tempdir.h"
#include "dump.h"
#include "files.h"

namespace {

OpenFileEntry entry(int handle, OpenKind kind, const std::string& path, bool open = true, bool shared = false,
                    bool locked = false, bool ro = false) {
    OpenFileEntry e;
    e.handle = handle;
    e.kind = kind;
    e.path = path;
    e.is_open = open;
    e.shared = shared;
    e.locked = locked;
    e.read_only = ro;
    return e;
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(Dump, ShouldFormatOpenFileLinesExactly) {
    // The handle shows as the low byte in two hex digits (0x1A2 gives A2). For FILE entries the
    // first flag is O for open, C for closed, and S takes the place of O when an open file is
    // shared; L and R follow. The other kinds show no flags, a path is cut at 78 characters, and
    // an empty one leaves no trailing blanks.
    struct Case {
        int no;
        OpenFileEntry e;
        std::string want;
    } cases[] = {
        {3, entry(5, OPEN_FILE, "C:\\BOOKS\\REGISTER.DAT"), "  3| 05 FILE O   C:\\BOOKS\\REGISTER.DAT"},
        {1, entry(0x1A2, OPEN_FILE, "/d/PAYEE.DAT", true, true, true, true), "  1| A2 FILE SLR /d/PAYEE.DAT"},
        {12, entry(7, OPEN_FILE, "X.DAT", false), " 12| 07 FILE C   X.DAT"},
        {2, entry(6, OPEN_KEY, "REGISTER.K01"), "  2| 06  KEY     REGISTER.K01"},
        {4, entry(9, OPEN_RPT, "device.prn"), "  4| 09  RPT     device.prn"},
        {5, entry(10, OPEN_OTHR, ""), "  5| 0A OTHR"},
        {6, entry(11, OPEN_DOS, std::string(90, 'p')), "  6| 0B  DOS     " + std::string(78, 'p')},
    };
    for (const Case& c : cases) EXPECT_EQ(rt_dump_file_line(c.no, c.e), c.want) << "entry " << c.no << " " << c.e.path;
}

TEST(Dump, ShouldWriteTheSystemSectionWithAndWithoutOpenFiles) {
    DumpSystem sys;
    sys.model_byte = 0xFC;
    sys.cpu = 386;
    sys.coprocessor = true;
    sys.os_major = 6;
    sys.os_minor = 1;
    EXPECT_EQ(rt_dump_system_section(sys, {}),
              "Computer  :PC-AT 80386 8087\r\nOper. Sys.:6.1\r\n-------------------\r\n");
    // An unknown model byte gives the fallback name, and without a coprocessor the blank after the
    // CPU stays. The system version carries over from above.
    sys.model_byte = 0x9A;
    sys.cpu = 86;
    sys.coprocessor = false;
    EXPECT_EQ(rt_dump_system_section(sys, {entry(5, OPEN_FILE, "A.DAT")}),
              "Computer  :IBM comp(?) 8086 \r\nOper. Sys.:6.1\r\nOpen Files:\r\n  1| 05 FILE O   A.DAT\r\n"
              "-------------------\r\n");
    EXPECT_STREQ(rt_machine_type(0xFD), "PC-JR");
    EXPECT_STREQ(rt_machine_type(0xFE), "PC-XT");
    EXPECT_STREQ(rt_machine_type(0xFF), "PC");
}

TEST(Dump, ShouldAppendOneBlockPerFatalErrorInOrder) {
    std::filesystem::path dir = cw_make_temp_dir("cw_dump_test");
    rt_dump_set_dir(dir.string());
    std::filesystem::remove(rt_dump_path());
    G_OPEN_FILES.clear();
    rt_dump_write("first report\r\n");
    G_OPEN_FILES.push_back(entry(5, OPEN_FILE, "R.DAT"));
    rt_dump_write("second report\r\n");
    G_OPEN_FILES.clear();
    std::string text = read_all(rt_dump_path());
    size_t a = text.find("first report"), b = text.find("second report");
    ASSERT_NE(a, std::string::npos) << text;
    ASSERT_NE(b, std::string::npos) << text;
    EXPECT_LT(a, b);
    // The second block must start right after the first one's closing rule, since the split is at
    // its report text. The rule is 19 dashes plus CR LF, hence the 21 below.
    std::string first = text.substr(0, b), second = text.substr(b);
    EXPECT_EQ(first.find("Open Files:"), std::string::npos) << "no open files, no list";
    EXPECT_NE(second.find("Open Files:\r\n  1| 05 FILE O   R.DAT\r\n"), std::string::npos) << second;
    EXPECT_EQ(first.substr(first.size() - 21), "-------------------\r\n");
    EXPECT_EQ(second.substr(second.size() - 21), "-------------------\r\n");
    EXPECT_NE(first.find("Oper. Sys.:"), std::string::npos);
    // A dump that cannot be written is ignored.
    rt_dump_set_dir((dir / "missing" / "deeper").string());
    // The directory does not exist, so there is nowhere to create the file; the call only has to
    // return.
    rt_dump_write("lost\r\n");
    rt_dump_set_dir("");
    std::filesystem::remove_all(dir);
}

TEST(Dump, ShouldLeaveNothingOfABlockOnAFullDisk) {
    std::filesystem::path dir = cw_make_temp_dir("cw_dump_full");
    rt_dump_set_dir(dir.string());
    static PlatFiles full;
    // Only pwrite is replaced, so the other file operations still act on the real disk and each
    // write fails with 39, the disk-full code.
    full = PLAT_POSIX_FILES;
    full.pwrite = [](int, const void*, size_t, uint64_t) { return 39; };
    G_OPEN_FILES.clear();
    // No dump yet: none is made, not even an empty one.
    plat_set_files(&full);
    rt_dump_write("report on a full disk\r\n");
    plat_set_files(nullptr);
    EXPECT_FALSE(std::filesystem::exists(rt_dump_path()));
    // A dump with a block: it keeps exactly that block.
    rt_dump_write("first report\r\n");
    const std::string before = read_all(rt_dump_path());
    plat_set_files(&full);
    rt_dump_write("second report\r\n");
    plat_set_files(nullptr);
    EXPECT_EQ(read_all(rt_dump_path()), before);
    rt_dump_set_dir("");
    std::filesystem::remove_all(dir);
}
