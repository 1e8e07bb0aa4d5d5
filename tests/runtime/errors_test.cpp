/*
 * Checks that an error code set through err_set reads back with its text, that a program's own
 * text can take its place, and that a fatal error ends the process with a four-line report. The
 * error state is global, so the order of set, read and clear matters. The report tests pass date
 * and time as arguments, which keeps the expected text independent of the clock.
 */
#include <gtest/gtest.h>

#include "errors.h"
#include "fatal.h"

namespace {

TEST(Errors, ShouldGiveTheTextByTheRules) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {0, ""},
        {2, "FILE NOT FOUND"},
        {28, ""},
        {35, "RECORD NOT FOUND"},
        {40, "CREATES DUPLICATE KEY"},
        {52, " HAS COMPILE ERRORS"},
        {67, "FILE OPENED READ-ONLY"},
        {68, "UNKNOWN ERROR"},
        {1006, "UNKNOWN ERROR"},
    };
    for (const auto& c : cases) {
        err_set(c.code);
        EXPECT_EQ(err_text(), c.text) << "code " << c.code;
        EXPECT_EQ(err_code(), c.code);
    }
    // A program's own text is filed under code 999 until err_clear puts back code 0 and the empty
    // text.
    err_set_program("DISK FULL, BOOKS NOT SAVED");
    EXPECT_EQ(err_code(), 999);
    EXPECT_EQ(err_text(), "DISK FULL, BOOKS NOT SAVED");
    err_clear();
    EXPECT_EQ(err_code(), 0);
    EXPECT_EQ(err_text(), "");
}

TEST(FatalReport, ShouldFormatTheFourLines) {
    // The global may hold program text from an earlier test in the same process.
    G_LASTERROR.program_text.clear();
    std::string r = rt_format_report("REGISTER.DAT", 36, 0, 1990, 1, 5, 13, 7);
    EXPECT_EQ(r,
              "VELQUIN Version 2.0 Release 2009  1/05/90  1:07 PM\r\n"
              "REGISTER.DAT\r\n"
              "ERROR CODE:36 INVALID DATA FILE\r\n"
              "DOS ERROR :0 \r\n");
}

TEST(FatalReport, ShouldFormatTheOperatingSystemLineAndTheClock) {
    // errno equal to the code: 0 with an empty message.
    std::string r = rt_format_report("X", 2, 2, 2026, 12, 20, 0, 5);
    EXPECT_NE(r.find(" 0:05 AM"), std::string::npos);
    EXPECT_NE(r.find("DOS ERROR :0 \r\n"), std::string::npos);
    r = rt_format_report("X", 36, 5, 2026, 12, 20, 12, 0);
    EXPECT_NE(r.find("12:00 PM"), std::string::npos);
    EXPECT_NE(r.find("DOS ERROR :5 ACCESS DENIED"), std::string::npos);
    r = rt_format_report("REGISTER.DAT", 5, OS_SHARING_VIOLATION, 2026, 12, 20, 9, 0);
    EXPECT_NE(r.find("DOS ERROR :32 SHARING VIOLATION\r\n"), std::string::npos) << r;
    r = rt_format_report("X", 1013, 28, 2000, 3, 4, 9, 30);
    EXPECT_NE(r.find(" 3/04/00  9:30 AM"), std::string::npos) << r;  // two-digit year after 1999
    EXPECT_NE(r.find("ERROR CODE:1013 ** INTERNAL ERROR **"), std::string::npos);
    EXPECT_NE(r.find("DOS ERROR :28 UNKNOWN DOS ERROR"), std::string::npos);
}

TEST(FatalReport, ShouldExitWith255) {
    // rt_fatal ends the process, so EXPECT_EXIT runs it in a child and matches the pattern against
    // what that wrote to stderr.
    EXPECT_EXIT(rt_fatal("ERROR IN OPEN", 36), testing::ExitedWithCode(255), "ERROR CODE:36 INVALID DATA FILE");
}

}  // namespace
