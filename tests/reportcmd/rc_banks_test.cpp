// `cashwright banks`: the quiet listing that completes --bank.
#include "rc_fixture.h"

namespace rc_test {
namespace {

using BanksCommand = ReportCmdTest;

TEST_F(BanksCommand, ShouldListEachBankOnceInNameOrderAndNothingElse) {
    // Names are stored centred in 20 columns and listed without the padding. Byte 0x82 comes out
    // as the UTF-8 letter and 0x1b as an arrow, so no raw escape reaches the output.
    add_bank(str_center("Attic \x82 \x1b[2J", 20));  // a code page letter and an escape
    add_bank(str_center(BANK_B, 20));                // a second record of one name
    // The command is to read finished files, so the books are closed first.
    close_books();
    const CmdResult r = command("banks --data-dir " + dir.string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Attic \xC3\xA9 \xE2\x86\x90[2J\nFirst Federal\nSavings Bank\n");
}

TEST_F(BanksCommand, ShouldSayWhyOnStandardErrorOnly) {
    close_books();
    struct Case {
        std::string args;
        int status;
        const char* says;
    };
    // Status 1 means the books could not be read, 2 that the command line was wrong.
    const Case cases[] = {
        {"banks --data-dir " + (dir / "nowhere").string(), 1, "no such directory"},
        {"banks --data-dir", 2, "--data-dir needs a value"},
        {"banks register", 2, "unknown argument 'register'"},
    };
    for (const Case& c : cases) {
        const CmdResult r = command(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
    }
    // Without the register file the command fails with status 1 and names the file, and it prints
    // no partial list.
    std::filesystem::remove(dir / "REGISTER.DAT");
    const CmdResult missing = command("banks --data-dir " + dir.string());
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("REGISTER.DAT"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace rc_test
