// The file table's doors into the books' folder take only regular files of
// the program's own: a symbolic link (or a pipe) planted under a name is
// refused before anything is written through it; the *_followed doors,
// for paths the user typed, follow links as the system does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "files.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

struct Scratch {
    fs::path path = cw_make_temp_dir("cw-files");
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

class FileDoors : public ::testing::Test {
protected:
    Scratch dir;
    fs::path target, link;
    void SetUp() override {
        target = dir.path / "outside.txt";
        link = dir.path / "REGISTER.K01";
        spit(target, "outside\n");
        fs::create_symlink(target, link);
    }
};

}  // namespace

TEST_F(FileDoors, ShouldRefuseALinkAtEveryDoorOfTheBooksAndLeaveItsTargetAlone) {
    const PlatFiles& pf = PLAT_POSIX_FILES;
    const std::string l = link.string();
    const std::string scratch = (dir.path / "scratch").string();
    spit(scratch, "new\n");
    struct Door {
        const char* what;
        std::function<int(int*)> call;
        int want;
    };
    const Door doors[] = {
        {"open to read", [&](int* fd) { return pf.open(l.c_str(), PLAT_OPEN_READ, fd); }, PLAT_SYMBOLIC_LINK},
        {"open to write", [&](int* fd) { return pf.open(l.c_str(), PLAT_OPEN_RDWR, fd); }, PLAT_SYMBOLIC_LINK},
        {"create", [&](int* fd) { return pf.create(l.c_str(), fd); }, PLAT_SYMBOLIC_LINK},
        {"create a new name", [&](int* fd) { return pf.create_new(l.c_str(), fd); }, 80},
        {"the printer file", [&](int* fd) { return pf.open_printer_own(l.c_str(), fd); }, PLAT_SYMBOLIC_LINK},
        {"rename over it", [&](int*) { return pf.rename(scratch.c_str(), l.c_str()); }, PLAT_SYMBOLIC_LINK},
    };
    for (const Door& d : doors) {
        SCOPED_TRACE(d.what);
        int fd = -1;
        EXPECT_EQ(d.call(&fd), d.want);
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(slurp(target), "outside\n");
        EXPECT_TRUE(fs::is_symlink(link));
    }
    EXPECT_EQ(plat_link_refusal(l),
              "REGISTER.K01 is a symbolic link; the program does not follow links in the books' folder");
    PlatStat st;
    ASSERT_EQ(pf.stat(l.c_str(), &st), 0);
    EXPECT_TRUE(st.exists && st.is_link);
    EXPECT_EQ(st.size, 8u) << "the fields describe what it points to";
}

TEST_F(FileDoors, ShouldFollowALinkTheUserTyped) {
    const PlatFiles& pf = PLAT_POSIX_FILES;
    int fd = -1;
    ASSERT_EQ(pf.create_followed(link.string().c_str(), &fd), 0);
    ASSERT_EQ(pf.pwrite(fd, "typed\n", 6, 0), 0);
    pf.close(fd);
    EXPECT_EQ(slurp(target), "typed\n");
    ASSERT_EQ(pf.open_printer(link.string().c_str(), &fd), 0);
    size_t n = 0;
    ASSERT_EQ(pf.write(fd, "more\n", 5, 100, &n), 0);
    pf.close(fd);
    EXPECT_EQ(slurp(target), "typed\nmore\n");
    ASSERT_EQ(pf.open_followed(link.string().c_str(), PLAT_OPEN_READ, &fd), 0);
    pf.close(fd);
}

// A pipe planted under a book's name would hold an open for ever and take
// whatever is written; a directory is no file either.
TEST_F(FileDoors, ShouldRefuseWhatIsNoRegularFile) {
    const PlatFiles& pf = PLAT_POSIX_FILES;
    const std::string fifo = (dir.path / "device.prn").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    int fd = -1;
    EXPECT_EQ(pf.open(fifo.c_str(), PLAT_OPEN_READ, &fd), 5);
    EXPECT_EQ(pf.create(fifo.c_str(), &fd), 5);
    EXPECT_EQ(pf.open_printer_own(fifo.c_str(), &fd), 5);
    EXPECT_EQ(pf.open(dir.path.string().c_str(), PLAT_OPEN_READ, &fd), 5);
    EXPECT_EQ(fd, -1);
    // A regular file is created, and truncated only once it is known to be one.
    const std::string own = (dir.path / "PRINTER.TXT").string();
    spit(own, "old text");
    ASSERT_EQ(pf.create(own.c_str(), &fd), 0);
    pf.close(fd);
    EXPECT_EQ(slurp(own), "");
}
