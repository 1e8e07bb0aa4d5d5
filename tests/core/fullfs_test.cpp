// The commands on a real small disk: a tmpfs of a few pages, filled up,
// then remounted read-only, in a mount namespace of the test's own (as
// root, or as a user where the system lets users have one). A key rebuild
// that cannot write says the stop's words naming the file and exits 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "e2e.h"

namespace fs = std::filesystem;
using e2e::ScratchDir;

namespace {

// Run inside the namespace: $1 the mount point, $2 the program, $3 the
// scratch directory with the books and where every answer is left.
constexpr const char* SCRIPT = R"(set -u
M=$1 B=$2 S=$3
mount -t tmpfs -o size=320k tmpfs "$M" || exit 97
cp -a "$S/books/." "$M/"
run() { name=$1; shift; "$B" "$@" --data-dir "$M" >"$S/$name.out" 2>&1 </dev/null; echo $? >"$S/$name.rc"; }
rm -f "$M/REGISTER.K01" "$M/CASHWRIGHT.CLS"
dd if=/dev/zero of="$M/fill" bs=4k 2>/dev/null
run full-rebuild --rebuild-keys
run full-import import "$S/statement.qif" --bank FIRST
run full-check --check
rm -f "$M/fill" "$M/REGISTER.K01.NEW"
run roomy-rebuild --rebuild-keys
rm -f "$M/REGISTER.K02"
mount -o remount,ro,size=320k tmpfs "$M" || mount -o remount,bind,ro "$M" || exit 98
run ro-rebuild --rebuild-keys
exit 0
)";

std::string answer(const ScratchDir& s, const std::string& name) { return e2e::read_file(s.file(name)); }

}  // namespace

TEST(SmallDisk, ShouldSayDiskFullAndReadOnlyNamingTheFileWithExitOne) {
    if (e2e::shell("command -v unshare >/dev/null") != 0) FAIL() << "unshare is missing: install util-linux";
    ScratchDir scratch;
    fs::create_directory(scratch.file("books"));
    fs::create_directory(scratch.file("mnt"));
    {
        ScratchDir books;
        ASSERT_EQ(e2e::run_headless(books, "<Esc>q").exit_code, 0);
        for (const auto& f : fs::directory_iterator(books.path))
            if (f.path().extension() == ".DAT" || f.path().extension().string().rfind(".K", 0) == 0)
                fs::copy_file(f.path(), scratch.path / "books" / f.path().filename());
    }
    e2e::write_file(scratch.file("statement.qif"), "!Type:Bank\nD01/05/2026\nT-10.00\nPACME\n^\n");
    e2e::write_file(scratch.file("run.sh"), SCRIPT);
    // Root mounts in a namespace of its own; anyone else maps itself to
    // root in a user namespace first.
    const std::string ns = ::geteuid() == 0 ? "unshare -m" : "unshare -rm";
    const int rc = e2e::shell(ns + " sh " + e2e::shell_quote(scratch.file("run.sh")) + " " +
                              e2e::shell_quote(scratch.file("mnt")) + " " + e2e::shell_quote(CW_BINARY) + " " +
                              e2e::shell_quote(scratch.path.string()) + " >/dev/null 2>&1");
    if (rc == 97 || (rc != 0 && !fs::exists(scratch.file("full-rebuild.rc"))))
        GTEST_SKIP() << "this machine does not let the test mount a tmpfs (" << ns
                     << " failed): the real small disk is not tried; the file-table injection tests still run";
    ASSERT_EQ(rc, 0) << "the read-only remount failed";

    const std::string mnt = scratch.file("mnt");
    EXPECT_EQ(answer(scratch, "full-rebuild.rc"), "1\n");
    EXPECT_EQ(answer(scratch, "full-rebuild.out"), "cashwright: " + mnt + "/REGISTER.K01: DISK FULL\n");
    EXPECT_EQ(answer(scratch, "full-import.rc"), "1\n");
    EXPECT_NE(answer(scratch, "full-import.out").find(mnt + "/REGISTER.K01: DISK FULL"), std::string::npos)
        << answer(scratch, "full-import.out");
    EXPECT_EQ(answer(scratch, "full-check.rc"), "1\n") << answer(scratch, "full-check.out");
    EXPECT_EQ(answer(scratch, "roomy-rebuild.rc"), "0\n") << answer(scratch, "roomy-rebuild.out");
    EXPECT_EQ(answer(scratch, "ro-rebuild.rc"), "1\n");
    EXPECT_NE(answer(scratch, "ro-rebuild.out").find("DISK IS READ-ONLY"), std::string::npos)
        << answer(scratch, "ro-rebuild.out");
    EXPECT_NE(answer(scratch, "ro-rebuild.out").find("REGISTER.K0"), std::string::npos)
        << answer(scratch, "ro-rebuild.out");
}
