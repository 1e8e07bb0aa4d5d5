// The deposit form killed at every write, and on a full disk at every
// write: the entry and its income line are there together or not at all.
#include "deposits_fixture.h"
#include "datafile.h"
#include "files.h"

namespace {

using namespace deposits_fixture;

// Thrown by both fault functions in KILL mode to unwind out of the form where a real kill would
// end the process; save_deposit catches it.
struct Killed {};

enum Mode { KILL, FULL };
Mode g_mode = KILL;
// Writes and truncations share one count, raised before it is compared, so the first is number 1
// and a g_fail_at of 0 never strikes.
int g_writes = 0, g_fail_at = 0;
PlatFiles g_table;

int fault_pwrite(int fd, const void* b, size_t n, uint64_t off) {
    if (++g_writes == g_fail_at) {
        if (g_mode == FULL) return 39;
        // Half the bytes reach the file before the kill, so the restart meets a torn write: of 512
        // bytes, 256 are new.
        PLAT_POSIX_FILES.pwrite(fd, b, n / 2, off);
        throw Killed{};
    }
    return PLAT_POSIX_FILES.pwrite(fd, b, n, off);
}

int fault_ftruncate(int fd, uint64_t size) {
    if (++g_writes == g_fail_at) {
        if (g_mode == FULL) return 39;
        throw Killed{};
    }
    return PLAT_POSIX_FILES.ftruncate(fd, size);
}

void run_deposit_form() { UPD_DEPOSITS(0, REG.MARK, &REG.ID_NO); }

class DepositCrash : public RegisterTest {
protected:
    void SetUp() override {
        RegisterTest::SetUp();
        add_account("Interest", 199);
        FORM_FLAGS.MULTI_ADD = 0;
        g_table = PLAT_POSIX_FILES;
        g_table.pwrite = fault_pwrite;
        g_table.ftruncate = fault_ftruncate;
    }
    void TearDown() override {
        plat_set_files(nullptr);
        RegisterTest::TearDown();
    }
    // Returns whether the fault struck before the form was done.
    bool save_deposit(Mode mode, int at) {
        CLEAR(REGISTER);
        ACTION = 1;
        mt_free(ADDED_ENTRIES);
        g_mode = mode;
        g_fail_at = at;
        g_writes = 0;
        plat_set_files(&g_table);
        const std::vector<KeyCode> keys = typed("12") + std::vector<KeyCode>{ENTER_KEY, ENTER_KEY} + typed("Acme") +
                                          std::vector<KeyCode>{ENTER_KEY} + typed("100") +
                                          std::vector<KeyCode>{ENTER_KEY, DOWN_KEY, ENTER_KEY};
        bool struck = false;
        try {
            run(run_deposit_form, keys);
        } catch (const Killed&) {
            struck = true;
        }
        plat_set_files(nullptr);
        // A full disk returns an error instead of throwing, so the strike is read from the count:
        // with at = 3, a count of three or more means the third write failed, and a smaller one
        // that the form was done before it.
        return struck || (mode == FULL && g_writes >= at);
    }
    // The program killed: its files as the disk has them, opened again.
    void die_and_restart() {
        df_journal_forget();
        for (DataFile* f : DATA_FILES)
            if (f->st) df_close_all(*f);
        for (DataFile* f : DATA_FILES) {
            OPEN(*f);
            ASSERT_EQ(err_code(), 0) << f->decl->name << ": " << err_text();
        }
    }
};

TEST_F(DepositCrash, ShouldKeepTheEntryAndItsIncomeLineTogetherWhereverItIsKilledOrTheDiskFills) {
    // Fault point 0 gives an undisturbed save, whose rows the struck runs are compared with.
    save_deposit(KILL, 0);
    const std::vector<std::string> entries = entries_on_disk(), lines = lines_on_disk();
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_EQ(lines.size(), 1u);
    for (Mode mode : {KILL, FULL}) {
        // The loop needs no upper bound: a save of nine writes is struck for k = 1 to 9, then k =
        // 10 gets through and ends it.
        for (int k = 1;; k++) {
            SCOPED_TRACE(std::string(mode == KILL ? "killed" : "disk full") + " at write " + std::to_string(k));
            empty_register_files();
            g_stops.clear();
            const bool struck = save_deposit(mode, k);
            if (mode == KILL) die_and_restart();
            const std::vector<std::string> e = entries_on_disk(), l = lines_on_disk();
            const bool none = e.empty() && l.empty(), both = e == entries && l == lines;
            EXPECT_TRUE(none || both) << e.size() << " entries, " << l.size() << " lines";
            // A save that did not reach the disk must have told the user; if both rows are there,
            // silence is accepted.
            if (mode == FULL && struck && !both) {
                EXPECT_FALSE(g_stops.empty()) << "nothing said of the full disk";
            }
            g_stops.clear();
            if (!struck || HasFailure()) break;
        }
    }
}

}  // namespace
