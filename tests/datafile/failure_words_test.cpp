// Every error the system can return reaches the user in words that name
// the file: a table of errno, operation and the words each gives, through
// the file table, and the exit status of a command that stops on one.
#include <errno.h>
#include <sys/stat.h>

#include <cstring>

#include "df_fixture.h"

namespace {

// The one call that fails, with the errno it stands for; every other call
// goes to the system.
struct Injected {
    int err = 0;
    std::string suffix;  // of the file whose call fails
};
Injected g_inject;
PlatFiles g_table;

bool hit(const char* path) {
    const std::string p = path;
    const std::string& s = g_inject.suffix;
    return p.size() >= s.size() && p.compare(p.size() - s.size(), s.size(), s) == 0;
}
int fail_now() {
    plat_set_last_errno(g_inject.err);
    return plat_dos_error(g_inject.err);
}
int failing_open(const char* path, PlatOpenMode mode, int* fd) {
    return hit(path) ? fail_now() : PLAT_POSIX_FILES.open(path, mode, fd);
}
// Writes are told apart by descriptor: the file's name is known at open.
int g_failing_fd = -1;
int remembering_open(const char* path, PlatOpenMode mode, int* fd) {
    int e = PLAT_POSIX_FILES.open(path, mode, fd);
    if (!e && hit(path)) g_failing_fd = *fd;
    return e;
}
int remembering_create(const char* path, int* fd) {
    int e = PLAT_POSIX_FILES.create(path, fd);
    if (!e && hit(path)) g_failing_fd = *fd;
    return e;
}
// Once: the undo that follows writes the old bytes back in place, as on a
// full disk it can.
int failing_pwrite(int fd, const void* p, size_t n, uint64_t off) {
    if (fd != g_failing_fd) return PLAT_POSIX_FILES.pwrite(fd, p, n, off);
    g_failing_fd = -1;
    return fail_now();
}

class FailureWords : public DataDir {
protected:
    void add_one() {
        fill_reg(9000, "ACME", 1);
        ADD(REGISTER);
    }
};

}  // namespace

TEST_F(FailureWords, ShouldNameTheFileAndSayWhatTheSystemSaid) {
    CREATE(REGISTER);
    ASSERT_EQ(err_code(), 0);
    add_one();
    CLOSE(REGISTER);
    const std::string io = std::strerror(EIO);
    const std::string link = "REGISTER.DAT is a symbolic link; the program does not follow links in the books' folder";
    enum Op { OPENING, WRITING, REBUILDING };
    struct Case {
        int err;
        Op op;
        const char* file;
        std::string words;  // err_text() after OPEN, the stop's message otherwise
        int code;           // of OPEN's error or of the stop; PROGRAM_STOP for a change undone
    };
    const Case cases[] = {
        {EACCES, OPENING, ".DAT", "ACCESS DENIED", ERR_ACCESS_DENIED},
        {EPERM, OPENING, ".DAT", "ACCESS DENIED", ERR_ACCESS_DENIED},
        {EIO, OPENING, ".DAT", "REGISTER.DAT: " + io, ERR_PROGRAM},
        {ELOOP, OPENING, ".DAT", link, ERR_PROGRAM},
        {EMFILE, OPENING, ".K02", "TOO MANY OPEN FILES", ERR_TOO_MANY_OPEN_FILES},
        {ENOMEM, OPENING, ".K01", "INSUFFICIENT MEMORY", ERR_INSUFFICIENT_MEMORY},
        {ENAMETOOLONG, OPENING, ".DAT", "REGISTER.DAT: " + std::string(std::strerror(ENAMETOOLONG)), ERR_PROGRAM},
        {ENOSPC, WRITING, ".DAT", "REGISTER.DAT: DISK FULL, CHANGE UNDONE", PROGRAM_STOP},
        {EDQUOT, WRITING, ".K01", "REGISTER.K01: DISK FULL, CHANGE UNDONE", PROGRAM_STOP},
        {EFBIG, WRITING, ".DAT", "REGISTER.DAT: DISK FULL, CHANGE UNDONE", PROGRAM_STOP},
        {EROFS, WRITING, ".DAT", "REGISTER.DAT: DISK IS READ-ONLY, CHANGE UNDONE", PROGRAM_STOP},
        {EIO, WRITING, ".K03", "REGISTER.K03: " + io + ", CHANGE UNDONE", PROGRAM_STOP},
        // A rebuild writes each key file under a scratch name: the user is
        // told of the key file itself.
        {ENOSPC, REBUILDING, ".K02.NEW", "REGISTER.K02: DISK FULL", ERR_PROGRAM},
        {EROFS, REBUILDING, ".K01.NEW", "REGISTER.K01: DISK IS READ-ONLY", ERR_PROGRAM},
        {EIO, REBUILDING, ".K03.NEW", "REGISTER.K03: " + io, ERR_PROGRAM},
        {EACCES, REBUILDING, ".K01.NEW", "ACCESS DENIED", ERR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(std::strerror(c.err)) + " on " + c.file);
        g_inject = {c.err, c.file};
        g_failing_fd = -1;
        g_table = PLAT_POSIX_FILES;
        if (c.op == OPENING) {
            g_table.open = failing_open;
        } else {
            g_table.open = remembering_open;
            g_table.create = remembering_create;
            g_table.pwrite = failing_pwrite;
        }
        plat_set_files(&g_table);
        if (c.op == OPENING) {
            OPEN(REGISTER);
            EXPECT_EQ(err_code(), c.code);
            EXPECT_EQ(err_text(), c.words);
        } else if (c.op == WRITING) {
            OPEN(REGISTER);
            ASSERT_EQ(err_code(), 0);
            bool stopped = false;
            try {
                fill_reg(9001, "WIDGETS", 2);
                ADD(REGISTER);
            } catch (const FatalStop& s) {
                stopped = true;
                EXPECT_EQ(s.code, c.code);
                EXPECT_EQ(s.text, c.words);
            }
            EXPECT_TRUE(stopped);
        } else {
            bool stopped = false;
            try {
                BUILD(REGISTER);
            } catch (const FatalStop& s) {
                stopped = true;
                EXPECT_EQ(s.code, c.code);
                EXPECT_EQ(c.code == ERR_PROGRAM ? err_text() : err_text_of(s.code), c.words);
                EXPECT_EQ(rt_fatal_line(s.text, s.code),
                          c.code == ERR_PROGRAM ? dir + "/" + c.words : s.text + ": " + c.words);
            }
            EXPECT_TRUE(stopped);
        }
        plat_set_files(nullptr);
        plat_set_last_errno(0);
        df_journal_forget();
        df_close_all(REGISTER);
        // Nothing of the failed change stayed: the books still open whole.
        OPEN(REGISTER);
        ASSERT_EQ(err_code(), 0) << err_text();
        CLOSE(REGISTER);
    }
}

// A command (import, --check, --rebuild-keys) that stops on such a failure
// says the line on standard error and ends with exit status 1; the screens
// keep their halt report.
TEST(FailureExit, ShouldEndACommandWithItsLineAndStatusOne) {
    G_LASTERROR = LastError{};
    err_set_program("REGISTER.K01: DISK FULL");
    G_LASTERROR.os_errno = 39;
    rt_set_fatal_ends_command(true);
    EXPECT_EXIT(rt_fatal("/books/REGISTER.K01", ERR_PROGRAM), testing::ExitedWithCode(1),
                "^cashwright: /books/REGISTER.K01: DISK FULL\n$");
    err_set_os(ERR_ACCESS_DENIED, ERR_ACCESS_DENIED);
    EXPECT_EXIT(rt_fatal("/books/REGISTER.K01", ERR_ACCESS_DENIED), testing::ExitedWithCode(1),
                "^cashwright: /books/REGISTER.K01: ACCESS DENIED\n$");
    rt_set_fatal_ends_command(false);
    EXPECT_EXIT(rt_fatal("/books/REGISTER.K01", ERR_ACCESS_DENIED), testing::ExitedWithCode(FATAL_EXIT_CODE),
                "ERROR CODE:5 ACCESS DENIED");
}
