// The data-file engine against SQLite with changes flushed to disk, in
// pairs that promise the same: the engine's sync full against SQLite WAL
// with synchronous=FULL, sync normal (the journal flushed before the files
// change, the files at commit) against synchronous=NORMAL, and both with
// flushing off.
//
//   cw_bench_durable [DIR]   (DIR defaults to a fresh directory under /tmp;
//                             put it on the disk the books live on)
//
// Prints one line per workload:
//   workload=NAME engine_s=X sqlite_s=Y ratio=X/Y
// Each engine operation, or group, is one SQLite transaction.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_peer.h"
#include "datafile.h"
#include "errors.h"
#include "fixstr.h"
#include "records.h"

namespace {

// Ids 1 to N_ADD exist before the other workloads run. The payee changes look up id i * 2, so
// N_PUT may be at most N_ADD / 2: here the last one is 1000 * 2 = 2000, the last id added. The
// workload names given to report spell out the counts and have to follow any change.
constexpr int N_ADD = 2000;
constexpr int N_PUT = 1000;
constexpr int N_DEPOSIT = 1000;

// Engine failures are read from err_code() after the call, so a call without this check would let
// a failed operation be timed as a good one. Exiting here skips the cleanup at the end of run, and
// the directory stays.
void check_engine(const char* what) {
    if (err_code() != 0) {
        std::fprintf(stderr, "cw_bench_durable: %s: %s\n", what, err_text().c_str());
        std::exit(1);
    }
}

// A ratio below 1 means the engine took less time. The flush shows each line as its workload ends,
// even when the output goes to a pipe.
void report(const std::string& name, double engine, double sqlite) {
    std::printf("workload=%s engine_s=%.3f sqlite_s=%.3f ratio=%.3f\n", name.c_str(), engine, sqlite, engine / sqlite);
    std::fflush(stdout);
}

// Fills the shared REG buffer that ADD then writes. CLEAR comes first so that fields not set here
// don't keep values from the record before. Both formulas wrap: id 3000 gives date 70000 + 0 and
// amount 111000 % 100000 = 11000. The SQLite binds repeat them, so change both together.
void fill_reg(int id, int payee) {
    CLEAR(REGISTER);
    REG.DATE = 70000 + id % 3000;
    fs_set(REG.PAYEE, "PAYEE NUMBER " + std::to_string(payee));
    fs_set(REG.STREET, "12 MAIN STREET");
    fs_set(REG.CSZ, "SPRINGFIELD");
    REG.CHE_AMOUNT = Dec{(int64_t)id * 37 % 100000, 2};
    REG.ID_NO = Dec{id, 0};
    fs_set(REG.BANK, "FIRST NATIONAL");
}

// Date and amount use the same formulas as fill_reg, so a line agrees with the register entry of
// the same id. For id 2001 the account is 100 + 2001 % 50 = 101.
void fill_line(int id) {
    CLEAR(CATEGORY);
    CAT.ID_NO = Dec{id, 0};
    CAT.DATE = 70000 + id % 3000;
    CAT.CHE_AMOUNT = Dec{(int64_t)id * 37 % 100000, 2};
    CAT.ACCT = Dec{100 + id % 50, 0};
    fs_set(CAT.DEPT, "INCOME");
    fs_set(CAT.BANK, "FIRST NATIONAL");
}

// One run of every workload at one durability on both sides.
void run(const std::string& dir, DfSync sync, const char* sqlite_sync, const char* suffix) {
    // Everything under dir is deleted here and again at the end, so DIR must name a directory that
    // holds nothing else. The second run depends on this to start from empty files.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    df_set_data_dir(dir);
    df_set_sync(sync);
    records_reset();
    // The fixed seed gives both runs, and both sides within a run, the same payee numbers from 0
    // to 499.
    std::mt19937 rng(20261220);
    std::vector<int> payees(N_ADD);
    for (int& p : payees) p = (int)(rng() % 500);

    Db d(dir + "/bench.sqlite");
    d.exec("PRAGMA journal_mode=WAL");
    d.exec((std::string("PRAGMA synchronous=") + sqlite_sync).c_str());
    d.exec(
        "CREATE TABLE register(date INTEGER, payee TEXT, street TEXT, csz TEXT, che_amount INTEGER,"
        " id_no INTEGER, bank TEXT)");
    // The indexes exist before the first row, so each timed insert also pays for keeping them up
    // to date.
    d.exec("CREATE UNIQUE INDEX reg_id_no_key ON register(id_no)");
    d.exec("CREATE INDEX reg_payee_key ON register(payee COLLATE NOCASE)");
    d.exec("CREATE INDEX reg_date_key ON register(date, id_no)");
    d.exec(
        "CREATE TABLE category(id_no INTEGER, date INTEGER, che_amount INTEGER, acct INTEGER, dept TEXT, bank TEXT)");
    for (const char* ix :
         {"CREATE INDEX cat_acct ON category(acct)", "CREATE INDEX cat_id ON category(id_no)",
          "CREATE INDEX cat_dept ON category(dept, acct)", "CREATE INDEX cat_date ON category(id_no, date)",
          "CREATE INDEX cat_acct2 ON category(acct, id_no)"})
        d.exec(ix);
    CREATE(REGISTER);
    check_engine("CREATE");
    CREATE(CATEGORY);
    check_engine("CREATE");

    double t = bench_now();
    for (int i = 1; i <= N_ADD; i++) {
        fill_reg(i, payees[(size_t)i - 1]);
        ADD(REGISTER);
        check_engine("ADD");
    }
    double eng = bench_now() - t;
    // Prepared before the clock restarts, so parsing the statement is not counted. With no BEGIN
    // around the loop, each step commits by itself.
    sqlite3_stmt* ins = d.prepare("INSERT INTO register VALUES(?,?,?,?,?,?,?)");
    t = bench_now();
    for (int i = 1; i <= N_ADD; i++) {
        sqlite3_bind_int(ins, 1, 70000 + i % 3000);
        std::string p = "PAYEE NUMBER " + std::to_string(payees[(size_t)i - 1]);
        // The string dies at the end of this pass, so SQLite is told to copy it; the literals
        // below outlive the statement and need no copy.
        sqlite3_bind_text(ins, 2, p.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 3, "12 MAIN STREET", -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 4, "SPRINGFIELD", -1, SQLITE_STATIC);
        sqlite3_bind_int64(ins, 5, (int64_t)i * 37 % 100000);
        sqlite3_bind_int(ins, 6, i);
        sqlite3_bind_text(ins, 7, "FIRST NATIONAL", -1, SQLITE_STATIC);
        d.step(ins);
    }
    report(std::string("add_2k_") + suffix, eng, bench_now() - t);

    t = bench_now();
    for (int i = 1; i <= N_PUT; i++) {
        // The key value goes into the buffer, GET loads that record over it, and PUT writes it
        // back with only the payee changed. The read is therefore part of the engine's time.
        REG.ID_NO = Dec{i * 2, 0};
        GET(REGISTER, REG_ID_NO_KEY);
        check_engine("GET");
        fs_set(REG.PAYEE, "CHANGED " + std::to_string(i));
        PUT(REGISTER);
        check_engine("PUT");
    }
    eng = bench_now() - t;
    sqlite3_stmt* upd = d.prepare("UPDATE register SET payee=? WHERE id_no=?");
    t = bench_now();
    for (int i = 1; i <= N_PUT; i++) {
        std::string p = "CHANGED " + std::to_string(i);
        sqlite3_bind_text(upd, 1, p.c_str(), -1, SQLITE_TRANSIENT);
        // An UPDATE that matches no row still ends with SQLITE_DONE, so step would not notice a
        // missing id.
        sqlite3_bind_int(upd, 2, i * 2);
        d.step(upd);
    }
    report(std::string("put_payee_1k_") + suffix, eng, bench_now() - t);

    // A deposit with its income line: one group, one transaction.
    t = bench_now();
    for (int i = 1; i <= N_DEPOSIT; i++) {
        df_begin();
        // Ids go on from N_ADD + 1, which keeps them clear of the unique id index on the SQLite
        // side.
        fill_reg(N_ADD + i, i % 500);
        ADD(REGISTER);
        check_engine("ADD deposit");
        fill_line(N_ADD + i);
        ADD(CATEGORY);
        check_engine("ADD line");
        df_commit();
        check_engine("commit");
    }
    eng = bench_now() - t;
    sqlite3_stmt* cins = d.prepare("INSERT INTO category VALUES(?,?,?,?,'INCOME','FIRST NATIONAL')");
    t = bench_now();
    for (int i = 1; i <= N_DEPOSIT; i++) {
        int id = N_ADD + i;
        // Without the explicit transaction the two inserts would commit separately and cost two
        // commits against the engine's one.
        d.exec("BEGIN");
        sqlite3_bind_int(ins, 1, 70000 + id % 3000);
        sqlite3_bind_text(ins, 2, "DEPOSIT", -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 3, "12 MAIN STREET", -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 4, "SPRINGFIELD", -1, SQLITE_STATIC);
        sqlite3_bind_int64(ins, 5, (int64_t)id * 37 % 100000);
        sqlite3_bind_int(ins, 6, id);
        sqlite3_bind_text(ins, 7, "FIRST NATIONAL", -1, SQLITE_STATIC);
        d.step(ins);
        sqlite3_bind_int(cins, 1, id);
        sqlite3_bind_int(cins, 2, 70000 + id % 3000);
        sqlite3_bind_int64(cins, 3, (int64_t)id * 37 % 100000);
        sqlite3_bind_int(cins, 4, 100 + id % 50);
        d.step(cins);
        d.exec("COMMIT");
    }
    report(std::string("deposit_group_1k_") + suffix, eng, bench_now() - t);

    // sqlite3_close refuses to close a connection that still has open statements, so they go
    // before d leaves scope.
    for (sqlite3_stmt* st : {ins, upd, cins}) sqlite3_finalize(st);
    CLOSE(REGISTER);
    CLOSE(CATEGORY);
    std::filesystem::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
    g_bench_name = "cw_bench_durable";
    std::string dir = argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "cw_bench_durable").string();
    // Each pair at equal promises. Full: a kill or a power cut loses no
    // committed change (SQLite: the WAL flushed at every commit). Normal:
    // a power cut may lose the last commit(s), never tears one (the engine
    // flushes the files at commit but not the emptied journal, which a
    // power cut may leave to undo the last group; SQLite flushes the WAL
    // only when it checkpoints). Off: a kill loses nothing committed, a
    // power cut may tear.
    std::printf("pair=sync_full guarantee=power_cut_loses_no_commit\n");
    run(dir, DF_SYNC_FULL, "FULL", "sync_full");
    std::printf("pair=sync_normal guarantee=power_cut_may_lose_last_commits_never_tears\n");
    run(dir, DF_SYNC_NORMAL, "NORMAL", "sync_normal");
    std::printf("pair=sync_off guarantee=kill_loses_no_commit_power_cut_may_tear\n");
    run(dir, DF_SYNC_OFF, "OFF", "sync_off");
    return 0;
}
