// Rebuilding keys: packed trees, node numbering, runs and merge, and the
// command-line check and repair.
#include "seed.h"
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include "df_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class Build : public DataDir {
protected:
    void add_ids(int n, int step = 1, int64_t cents = 100) {
        CREATE(REGISTER);
        for (int i = 1; i <= n; i++) {
            fill_reg(1000 + i % 17, i % 5 ? "PAYEE" : "", (int64_t)i * step, cents);
            ADD(REGISTER);
        }
    }
};

TEST_F(Build, ShouldGiveTheSameBytesAsCreateForAnEmptyFile) {
    CREATE(CATEGORY);
    std::vector<Bytes> created;
    for (int k = 1; k <= 5; k++) created.push_back(read_bytes(kf_file_name(path("CATEGORY.DAT"), k, false)));
    CLOSE(CATEGORY);
    BUILD(CATEGORY);
    EXPECT_EQ(err_code(), 0);
    for (int k = 1; k <= 5; k++)
        EXPECT_EQ(read_bytes(kf_file_name(path("CATEGORY.DAT"), k, false)), created[(size_t)k - 1]) << "key " << k;
}

// Every shape of values the rebuild orders in its own way (in order
// already, later components in order, few distinct values, many sharing
// long beginnings, long runs of one value, signed numbers, every byte
// upper-cased or not, blanks),
// against the key check, which builds and sorts the entries on its own.
TEST_F(Build, ShouldOrderEveryShapeOfValuesAsTheCheckDoes) {
    struct Row {
        int32_t date;
        std::string payee;
        int64_t id;
    };
    const int N = 600;
    const std::string LONG = "SMITH AND SONS HARDWARE ";  // 24 of the field's 25 bytes
    struct Case {
        const char* what;
        Row (*make)(int i, const std::string& long_name);
        int n = N;
    } cases[] = {
        {"in order",
         [](int i, const std::string&) {
             return Row{i, "P" + std::to_string(10000 + i), i + 1};
         }},
        {"dates repeat, I.D. numbers rising",
         [](int i, const std::string&) {
             const char* names[] = {"ALPHA", "beta", "Gamma", "alpha"};
             return Row{i % 7, names[i % 4], i + 1};
         }},
        {"dates repeat, I.D. numbers falling",
         [](int i, const std::string&) {
             return Row{i % 7, "X", N - i};
         }},
        {"long shared beginnings, runs of one long value",
         [](int i, const std::string& l) {
             std::string p = i % 3 == 0 ? l + "Z" : l + (char)('A' + i * 7 % 26);
             return Row{(i * 7919) % 1000 - 500, p, N - i};
         }},
        {"every byte in the names",
         [](int i, const std::string&) {
             std::string p(25, ' ');
             for (int j = 0; j < 25; j++) p[(size_t)j] = (char)((i * 25 + j) % 255 + 1);
             return Row{i, p, i + 1};
         }},
        {"blanks among them",
         [](int i, const std::string&) {
             return Row{i % 4 ? i : 0, i % 4 ? "" : "N" + std::to_string(i % 9), i + 1};
         }},
        // Enough entries to be counted into place, dates whose high and low
        // halves both vary, below and above zero.
        {"many entries, dates far apart",
         [](int i, const std::string&) {
             return Row{(int32_t)((uint32_t)i * 2654435761u % 3000000) - 1500000, "X", i + 1};
         },
         5000},
    };
    for (const Case& c : cases) {
        CREATE(REGISTER);
        for (int i = 0; i < c.n; i++) {
            const Row r = c.make(i, LONG);
            fill_reg(r.date, r.payee.c_str(), r.id);
            ADD(REGISTER);
            ASSERT_EQ(err_code(), 0) << c.what << " " << i;
        }
        CLOSE(REGISTER);
        BUILD(REGISTER);
        KfProblems p;
        EXPECT_TRUE(df_check_keys(REGISTER, &p)) << c.what << ": " << ::testing::PrintToString(p);
        CLOSE(REGISTER);
        std::filesystem::remove(path("REGISTER.DAT"));
    }
}

TEST_F(Build, ShouldNumberTheRootOneAndTheLeavesLast) {
    add_ids(72);
    CLOSE(REGISTER);
    BUILD(REGISTER);
    Bytes b = read_bytes(path("REGISTER.K01"));
    ASSERT_EQ(b.size(), 4u * 512);
    KeyFileHeader h;
    kf_header_unpack(b.data(), &h);
    EXPECT_EQ(h.root, 1u);
    EXPECT_EQ(h.n_entries, 72u);
    EXPECT_EQ(h.n_nodes, 3u);
    EXPECT_EQ(h.last_leaf, 3u);
    EXPECT_EQ(h.depth, 2);
    EXPECT_EQ(h.first_recno, 1u);
    EXPECT_EQ(h.last_recno, 72u);
    Bytes want(2048, 0);
    std::copy(b.begin(), b.begin() + 512, want.begin());
    uint8_t* root = want.data() + 512;
    root[0] = 2;
    put32(root + 13, 2);
    root[17] = 0x80, root[18] = 0x00, root[19] = 0x71;
    put32(root + 20, 3);
    root[24] = 0x80, root[25] = 0x00, root[26] = 0x72;
    uint8_t* l2 = want.data() + 1024;
    l2[0] = 71;
    put32(l2 + 1, 3);
    put32(l2 + 9, 1);
    for (int i = 0; i < 71; i++) {
        uint8_t* e = l2 + 13 + i * 7;
        put32(e, (uint32_t)i + 1);
        e[4] = 0x80;
        e[5] = (uint8_t)(((i + 1) / 100) % 10);
        e[6] = (uint8_t)(((((i + 1) / 10) % 10) << 4) | ((i + 1) % 10));
    }
    uint8_t* l3 = want.data() + 1536;
    l3[0] = 1;
    put32(l3 + 5, 2);
    put32(l3 + 9, 1);
    put32(l3 + 13, 72);
    l3[17] = 0x80, l3[18] = 0x00, l3[19] = 0x72;
    EXPECT_EQ(b, want);
    // Blank values stay out: one payee in five is blank.
    Bytes k2 = read_bytes(path("REGISTER.K02"));
    kf_header_unpack(k2.data(), &h);
    EXPECT_EQ(h.n_entries, 72u - 14u);
}

// Pack rules for any count: levels of ceil(E / P), all nodes full but the
// last of each level, the tree verified by the check.
TEST_F(Build, ShouldPackEveryLevelFull) {
    struct Case {
        int n;
        uint32_t nodes;
        int depth;
    } cases[] = {{71, 1, 1}, {142, 3, 2}, {143, 4, 2}, {5041, 72, 2}, {5042, 75, 3}};
    for (const Case& c : cases) {
        add_ids(c.n);
        BUILD(REGISTER);
        KeyFileHeader h;
        Bytes b = read_bytes(path("REGISTER.K01"));
        kf_header_unpack(b.data(), &h);
        EXPECT_EQ(h.n_nodes, c.nodes) << c.n << " entries";
        EXPECT_EQ(h.depth, c.depth) << c.n << " entries";
        EXPECT_EQ(b.size(), (c.nodes + 1) * 512u);
        KfProblems p;
        EXPECT_TRUE(df_check_keys(REGISTER, &p)) << c.n << ": " << (p.empty() ? "" : p[0]);
        CLOSE(REGISTER);
    }
}

std::vector<std::string> g_created;
int recording_create(const char* p, int* fd) {
    g_created.push_back(p);
    return PLAT_POSIX_FILES.create(p, fd);
}

TEST_F(Build, ShouldSortInRunsAndMergeWhenTheSortAreaIsFull) {
    // Keys of many equal values and a unique key, shuffled order.
    CREATE(REGISTER);
    const unsigned seed = CW_SEEDED();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::vector<int> ids(2500);
    for (int i = 0; i < 2500; i++) ids[(size_t)i] = i + 1;
    std::shuffle(ids.begin(), ids.end(), rng);
    for (int id : ids) {
        fill_reg((int32_t)(rng() % 30), (rng() % 2) ? "SMITH" : "jones", id);
        ADD(REGISTER);
    }
    BUILD(REGISTER);
    std::vector<Bytes> in_memory;
    for (int k = 1; k <= 3; k++) in_memory.push_back(read_bytes(kf_file_name(path("REGISTER.DAT"), k, false)));

    df_set_memory_budget(1000 * (7 + 8) + 12);  // 1000 entries of REG:ID_NO_KEY
    PlatFiles rec = PLAT_POSIX_FILES;
    rec.create = recording_create;
    g_created.clear();
    plat_set_files(&rec);
    BUILD(REGISTER);
    plat_set_files(nullptr);
    EXPECT_EQ(err_code(), 0);
    int runs_files = 0;
    for (auto& c : g_created) runs_files += c == path("REGISTER.KTP");
    EXPECT_EQ(runs_files, 3) << "one run file per key";
    EXPECT_FALSE(std::filesystem::exists(path("REGISTER.KTP")));
    for (int k = 1; k <= 3; k++)
        EXPECT_EQ(read_bytes(kf_file_name(path("REGISTER.DAT"), k, false)), in_memory[(size_t)k - 1]) << "key " << k;
    KfProblems p;
    EXPECT_TRUE(df_check_keys(REGISTER, &p)) << (p.empty() ? "" : p[0]);
}

TEST_F(Build, ShouldStopWhenALogFileExistsAndRemoveTheRunFileOnAFailure) {
    add_ids(10);
    write_bytes(path("REGISTER.LOG"), {});
    EXPECT_STOP(BUILD(REGISTER), ERR_LOGOUT_ACTIVE);
    std::filesystem::remove(path("REGISTER.LOG"));
    df_close_all(REGISTER);
    // Damage past the first run: the slot read fails after a run was written.
    add_ids(300);
    CLOSE(REGISTER);
    Bytes b = read_bytes(path("REGISTER.DAT"));
    b.resize(b.size() - 10);
    write_bytes(path("REGISTER.DAT"), b);
    df_set_memory_budget(50 * 15 + 12);
    EXPECT_STOP(BUILD(REGISTER), ERR_INVALID_DATA_FILE);
    EXPECT_FALSE(std::filesystem::exists(path("REGISTER.KTP")));
}

TEST_F(Build, ShouldRepairFromTheCommandLine) {
    // Checks of 0.00: a check amount with no allocation line is a fault of
    // the books, and these books are to be sound once their keys are.
    add_ids(150, 1, 0);
    Bytes stale = read_bytes(path("REGISTER.K03"));
    GET(REGISTER, 5);
    DELETE(REGISTER);
    fill_reg(1, "NEW", 999, 0);
    ADD(REGISTER);
    for (DataFile* f : DATA_FILES)
        if (f != &REGISTER) CREATE(*f);
    // The entries' bank, so that the books are sound once the keys are.
    fs_set(BAN.NAME, "FIRST NATIONAL");
    ADD(BANKS);
    for (DataFile* f : DATA_FILES) CLOSE(*f);
    write_bytes(path("REGISTER.K03"), stale);
    std::string out = path("out.txt");
    std::string cmd = std::string(CW_BINARY) + " --check --data-dir " + dir + " > " + out;
    int rc = std::system(cmd.c_str());
    std::string text(reinterpret_cast<const char*>(read_bytes(out).data()), read_bytes(out).size());
    EXPECT_EQ(WEXITSTATUS(rc), 1) << text;
    EXPECT_NE(text.find("REGISTER.K03"), std::string::npos) << text;
    EXPECT_EQ(text.find("REGISTER.K01"), std::string::npos) << text;
    rc = std::system((std::string(CW_BINARY) + " --rebuild-keys --data-dir " + dir + " > /dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(rc), 0);
    rc = std::system(cmd.c_str());
    EXPECT_EQ(WEXITSTATUS(rc), 0) << std::string(reinterpret_cast<const char*>(read_bytes(out).data()),
                                                 read_bytes(out).size());
}

}  // namespace

// ---- A large file's keys built side by side ----

namespace side {

// The pwrites of a build, counted across its threads: the threads seen
// writing, and a write that fails (with fail_code) or is killed.
struct Killed {};
std::mutex g_mu;
std::set<std::thread::id> g_writers;
std::atomic<int> g_writes{0};
int g_fail_at = 0;    // 0: none fails
int g_fail_code = 0;  // 0: killed instead
static int counting_pwrite(int fd, const void* b, size_t n, uint64_t off) {
    {
        std::lock_guard<std::mutex> g(g_mu);
        g_writers.insert(std::this_thread::get_id());
    }
    if (++g_writes == g_fail_at) {
        if (!g_fail_code) throw Killed{};
        return g_fail_code;
    }
    return PLAT_POSIX_FILES.pwrite(fd, b, n, off);
}

static void count_writes(PlatFiles* table, int fail_at, int fail_code) {
    *table = PLAT_POSIX_FILES;
    table->pwrite = counting_pwrite;
    g_writers.clear();
    g_writes = 0;
    g_fail_at = fail_at;
    g_fail_code = fail_code;
    plat_set_files(table);
}

const char* const PAYEES[] = {"SMITH HARDWARE", "smith hardware", "Jones", "", "JONES", "\xC9LAN", "ZED"};

// Register entries and allocation lines past the size that builds side by
// side: shuffled numbers, few dates, payees spelt every way, blanks, and
// deleted slots among them.
static void add_books(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<int> ids((size_t)n);
    for (int i = 0; i < n; i++) ids[(size_t)i] = i + 1;
    std::shuffle(ids.begin(), ids.end(), rng);
    CREATE(REGISTER);
    CREATE(CATEGORY);
    for (int id : ids) {
        fill_reg((int32_t)(rng() % 40), PAYEES[rng() % std::size(PAYEES)], id);
        ADD(REGISTER);
        CLEAR(CATEGORY);
        CAT.ID_NO = Dec{id, 0};
        CAT.DATE = (int32_t)(rng() % 40);
        CAT.CHE_AMOUNT = Dec{(int64_t)(rng() % 100000), 2};
        CAT.ACCT = Dec{(int64_t)(rng() % 9), 0};
        fs_set(CAT.DEPT, rng() % 5 ? (rng() % 2 ? "OUTFLOW" : "income") : "");
        fs_set(CAT.PAYEE, PAYEES[rng() % std::size(PAYEES)]);
        ADD(CATEGORY);
    }
    for (int r = 1; r <= n; r += 37) {
        GET(REGISTER, r);
        DELETE(REGISTER);
        GET(CATEGORY, r);
        DELETE(CATEGORY);
    }
    CLOSE(REGISTER);
    CLOSE(CATEGORY);
}

DataFile* const LARGE[] = {&REGISTER, &CATEGORY};

}  // namespace side

// Whatever the number of threads and the budget, the same key files as a
// build one key after the other, written by the workers when two of them
// fit in the budget.
TEST_F(Build, ShouldBuildTheKeysSideBySideToTheBytesOfOneAfterTheOther) {
    const unsigned seed = CW_SEEDED();
    SCOPED_TRACE("seed " + std::to_string(seed));
    side::add_books(6000, seed);
    auto key_files = [&](DataFile& f) {
        std::vector<Bytes> b;
        for (int k = 1; k <= f.decl->n_keys; k++) b.push_back(read_bytes(kf_file_name(path(f.decl->name), k, false)));
        return b;
    };
    df_set_build_threads(1);
    std::vector<std::vector<Bytes>> one_by_one;
    for (DataFile* f : side::LARGE) {
        BUILD(*f);
        ASSERT_EQ(err_code(), 0);
        CLOSE(*f);
        one_by_one.push_back(key_files(*f));
    }
    struct Case {
        size_t threads;
        size_t budget;
        bool side_by_side;
    } cases[] = {
        {4, DF_DEFAULT_MEMORY, true},
        {2, DF_DEFAULT_MEMORY, true},
        {8, 2 * (6000 * (29 + 36) + (256 << 10)), true},  // two REGISTER workers fit
        {8, 700000, false},                               // one does: this thread builds them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.threads) + " threads, budget " + std::to_string(c.budget));
        df_set_build_threads(c.threads);
        df_set_memory_budget(c.budget);
        for (size_t i = 0; i < std::size(side::LARGE); i++) {
            DataFile& f = *side::LARGE[i];
            for (int k = 1; k <= f.decl->n_keys; k++)
                std::filesystem::remove(kf_file_name(path(f.decl->name), k, false));
            PlatFiles table;
            side::count_writes(&table, 0, 0);
            BUILD(f);
            plat_set_files(nullptr);
            ASSERT_EQ(err_code(), 0);
            EXPECT_FALSE(side::g_writers.empty());
            EXPECT_EQ(side::g_writers.count(std::this_thread::get_id()), c.side_by_side ? 0u : 1u)
                << f.decl->name << ": the workers write the keys, or this thread alone";
            if (!c.side_by_side) {
                EXPECT_EQ(side::g_writers.size(), 1u);
            }
            KfProblems p;
            EXPECT_TRUE(df_check_keys(f, &p)) << (p.empty() ? "" : p[0]);
            CLOSE(f);
            EXPECT_EQ(key_files(f), one_by_one[i]) << f.decl->name;
        }
    }
}

// A write that fails or is killed in one worker: the build stops as one
// after the other would, once every worker is done, and leaves each key
// file the old one or the whole new one, and no unfinished new file.
TEST_F(Build, ShouldStopASideBySideBuildAtAFailedWriteWithEveryKeyFileOldOrNew) {
    side::add_books(6000, 7);
    df_set_build_threads(4);
    std::vector<Bytes> old_keys, new_keys;
    for (int k = 1; k <= 3; k++) old_keys.push_back(read_bytes(kf_file_name(path("REGISTER.DAT"), k, false)));
    BUILD(REGISTER);
    CLOSE(REGISTER);
    for (int k = 1; k <= 3; k++) {
        new_keys.push_back(read_bytes(kf_file_name(path("REGISTER.DAT"), k, false)));
        ASSERT_NE(new_keys.back(), old_keys[(size_t)k - 1]) << "keys kept by ADD are not packed";
    }
    for (int fail_code : {5, 0}) {
        for (int at : {1, 2, 4, 9}) {
            SCOPED_TRACE((fail_code ? "failed write " : "killed at write ") + std::to_string(at));
            for (int k = 1; k <= 3; k++)
                write_bytes(kf_file_name(path("REGISTER.DAT"), k, false), old_keys[(size_t)k - 1]);
            PlatFiles table;
            side::count_writes(&table, at, fail_code);
            bool killed = false;
            if (fail_code) {
                EXPECT_STOP(BUILD(REGISTER), fail_code);
            } else {
                try {
                    BUILD(REGISTER);
                } catch (const side::Killed&) {
                    killed = true;
                }
                EXPECT_TRUE(killed);
            }
            plat_set_files(nullptr);
            df_close_all(REGISTER);
            for (int k = 1; k <= 3; k++) {
                const std::string name = kf_file_name(path("REGISTER.DAT"), k, false);
                const Bytes now = read_bytes(name);
                EXPECT_TRUE(now == old_keys[(size_t)k - 1] || now == new_keys[(size_t)k - 1]) << name;
                EXPECT_FALSE(std::filesystem::exists(name + DF_BUILD_TEMP_SUFFIX)) << name;
            }
        }
    }
}
