// scripts/run.sh as a newcomer meets it: it says what it is doing and lets
// the build's progress through before it starts the program. Run on a copy
// of the script with stand-ins for the package check, cmake and the
// program, so that the test builds nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e.h"

using e2e::read_file;
using e2e::ScratchDir;
using e2e::shell;
using e2e::shell_quote;
using e2e::write_file;

namespace fs = std::filesystem;

TEST(RunScript, ShouldSayWhatItDoesAndShowTheBuildsProgress) {
    ScratchDir dir;
    const fs::path root = dir.path / "tree";
    fs::create_directories(root / "scripts");
    fs::create_directories(root / "bin");
    fs::create_directories(root / "build/release/core");
    fs::copy_file(fs::path(CW_TEST_DATA_DIR) / "../../../scripts/run.sh", root / "scripts/run.sh");
    write_file((root / "scripts/deps.sh").string(), "exit 0\n");
    // cmake reports progress as the real one does; the program reports how
    // it was started.
    write_file((root / "bin/cmake").string(),
               "#!/bin/sh\ncase \"$*\" in *--build*) echo '[ 50%] Building CXX object core/main.cpp.o';"
               " echo '[100%] Built target cashwright';; esac\n");
    write_file((root / "build/release/core/cashwright").string(), "#!/bin/sh\necho \"program: $*\"\n");
    fs::permissions(root / "bin/cmake", fs::perms::owner_all, fs::perm_options::add);
    fs::permissions(root / "build/release/core/cashwright", fs::perms::owner_all, fs::perm_options::add);

    const std::string out = (dir.path / "out.txt").string();
    const std::string data = (dir.path / "books").string();
    const int rc = shell("PATH=" + shell_quote((root / "bin").string()) + ":\"$PATH\" bash " +
                         shell_quote((root / "scripts/run.sh").string()) + " " + shell_quote(data) + " > " +
                         shell_quote(out) + " 2>&1");
    const std::string text = read_file(out);
    EXPECT_EQ(rc, 0) << text;
    EXPECT_NE(text.find("run.sh: checking the packages"), std::string::npos) << text;
    EXPECT_NE(text.find("run.sh: building cashwright"), std::string::npos) << text;
    EXPECT_NE(text.find("[ 50%] Building CXX object"), std::string::npos) << "the build's progress is hidden:\n"
                                                                          << text;
    EXPECT_NE(text.find("run.sh: starting cashwright on the data in " + data), std::string::npos) << text;
    EXPECT_NE(text.find("program: --data-dir " + data), std::string::npos) << text;
    EXPECT_TRUE(fs::is_directory(data));
}
