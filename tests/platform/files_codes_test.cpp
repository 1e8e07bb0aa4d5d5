// The named results are the ones the file services give.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "files.h"
#include "tempdir.h"

namespace {

// Provokes three failures of the real file services and compares each with its named code; the
// second path uses the plain file `there` as a folder.
TEST(FileCodes, ShouldBeWhatTheServicesReturn) {
    const std::filesystem::path dir = cw_make_temp_dir("cw_file_codes");
    std::ofstream(dir / "there") << "x";
    int fd = -1;
    EXPECT_EQ(PLAT_POSIX_FILES.open((dir / "none").c_str(), PLAT_OPEN_READ, &fd), PLAT_NOT_FOUND);
    EXPECT_EQ(PLAT_POSIX_FILES.open((dir / "there" / "x").c_str(), PLAT_OPEN_READ, &fd), PLAT_NO_PATH);
    EXPECT_EQ(PLAT_POSIX_FILES.create_new((dir / "there").c_str(), &fd), PLAT_EXISTS);
    // Of the codes tried, a missing file and a missing folder count as missing; success, refusal,
    // an existing name and a full disk do not.
    for (int rc : {PLAT_NOT_FOUND, PLAT_NO_PATH}) EXPECT_TRUE(plat_missing(rc));
    for (int rc : {0, PLAT_DENIED, PLAT_EXISTS, PLAT_DISK_FULL}) EXPECT_FALSE(plat_missing(rc));
    std::filesystem::remove_all(dir);
}

}  // namespace
