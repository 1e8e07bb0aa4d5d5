// The data-file engine against SQLite on the register's workloads.
//
//   cw_bench [DIR]     (DIR defaults to a fresh directory under /tmp)
//
// Prints one line per workload:
//   workload=NAME engine_s=X sqlite_s=Y ratio=X/Y
// SQLite runs with journal_mode=WAL, synchronous=OFF, one autocommit
// statement per operation, prepared statements, and tables with the same
// columns and indexes as REGISTER.DAT and CATEGORY.DAT.
#include <sqlite3.h>

#include <algorithm>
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

// The changed and the deleted ids are separate slices of one list of N_REG ids, so N_PUT + N_DEL
// must not exceed N_REG.
constexpr int N_REG = 99999;
constexpr int N_CAT = 1000000;
constexpr int N_PUT = 10000;
constexpr int N_DEL = 10000;
constexpr int32_t FIRST_DAY = 69000;  // about 1990
// Ten years with two leap days. Dates run from 69000 to 69000 + 3651 = 72651.
constexpr int32_t TEN_YEARS = 3652;

// Called after each engine operation, because the failure is left in err_code(). It ends the
// program with status 1, so no timing is printed for a workload that failed.
void check_engine(const char* what) {
    if (err_code() != 0) {
        std::fprintf(stderr, "cw_bench: %s: %s\n", what, err_text().c_str());
        std::exit(1);
    }
}

// One generated register row, the common source for both sides. The payee is an index into the
// list from payee_names, and the amount is in whole cents.
struct Entry {
    int32_t date;
    int payee;
    int id;
    int64_t cents;
};

void report(const char* name, double engine, double sqlite) {
    std::printf("workload=%s engine_s=%.3f sqlite_s=%.3f ratio=%.3f\n", name, engine, sqlite, engine / sqlite);
    std::fflush(stdout);
}

// Gives 500 different names, since 7919 shares no factor with 100000. The remainder puts them out
// of order: 12 gives 95028 but 13 gives 102947 % 100000 = 2947.
std::vector<std::string> payee_names() {
    std::vector<std::string> p;
    for (int i = 0; i < 500; i++) p.push_back("PAYEE NUMBER " + std::to_string(i * 7919 % 100000));
    return p;
}

// Loads the shared REG buffer for ADD. Fields not named here are left as CLEAR sets them; bind_reg
// binds zeros for the deposit, mark and account columns.
void fill_reg_buffer(const Entry& e, const std::vector<std::string>& payees) {
    CLEAR(REGISTER);
    REG.DATE = e.date;
    fs_set(REG.PAYEE, payees[(size_t)e.payee]);
    fs_set(REG.STREET, "12 MAIN STREET");
    fs_set(REG.CSZ, "SPRINGFIELD");
    fs_set(REG.REFERENCE, "INVOICE");
    REG.CHE_AMOUNT = Dec{e.cents, 2};
    REG.ID_NO = Dec{e.id, 0};
    fs_set(REG.BANK, "FIRST NATIONAL");
}

// Parameter numbers follow the column order of the register table created in main. The payee text
// is bound without a copy, so the payees vector must stay alive and unchanged while the statement
// is in use.
void bind_reg(sqlite3_stmt* st, const Entry& e, const std::vector<std::string>& payees) {
    sqlite3_bind_int(st, 1, e.date);
    sqlite3_bind_text(st, 2, payees[(size_t)e.payee].c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 3, "12 MAIN STREET", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 4, "SPRINGFIELD", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 5, "INVOICE", -1, SQLITE_STATIC);
    sqlite3_bind_int64(st, 6, e.cents);
    sqlite3_bind_int64(st, 7, 0);
    sqlite3_bind_int(st, 8, 0);
    sqlite3_bind_int(st, 9, 0);
    sqlite3_bind_int(st, 10, e.id);
    sqlite3_bind_text(st, 11, "FIRST NATIONAL", -1, SQLITE_STATIC);
}

}  // namespace

int main(int argc, char** argv) {
    g_bench_name = "cw_bench";
    std::string dir = argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "cw_bench").string();
    // Whatever dir holds is deleted here and at the end, so DIR must name a directory of its own.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    df_set_data_dir(dir);
    // Like for like with SQLite's synchronous=OFF; the flushed runs are
    // cw_bench_durable's.
    df_set_sync(DF_SYNC_OFF);
    // All random data comes from this one generator, and the category lines go on drawing from it
    // later. Adding or moving a draw changes everything drawn after it.
    std::mt19937 rng(20240601);
    std::vector<std::string> payees = payee_names();

    std::vector<Entry> entries((size_t)N_REG);
    for (int i = 0; i < N_REG; i++)
        entries[(size_t)i] = {FIRST_DAY + (int32_t)(rng() % TEN_YEARS), (int)(rng() % 500), i + 1,
                              (int64_t)(rng() % 1000000)};
    // Ids were given out in rising order; shuffling makes the records arrive in random id order
    // instead of always at the end of the id key.
    std::shuffle(entries.begin(), entries.end(), rng);
    std::vector<int> get_ids((size_t)N_REG);
    // Ids may repeat here, but they stay within 1 to N_REG, so each lookup has a record to find.
    for (auto& g : get_ids) g = 1 + (int)(rng() % N_REG);
    std::vector<int> ids((size_t)N_REG);
    for (int i = 0; i < N_REG; i++) ids[(size_t)i] = i + 1;
    std::shuffle(ids.begin(), ids.end(), rng);
    // Taken from a shuffled list without repeats: the first 10000 ids are changed, the next 10000
    // deleted. No id is deleted twice, so the GET before each DELETE still finds its record.
    std::vector<int> put_ids(ids.begin(), ids.begin() + N_PUT);
    std::vector<int> put_payees((size_t)N_PUT);
    for (auto& p : put_payees) p = (int)(rng() % 500);
    std::vector<int> del_ids(ids.begin() + N_PUT, ids.begin() + N_PUT + N_DEL);

    Db d(dir + "/bench.sqlite");
    d.exec("PRAGMA journal_mode=WAL");
    d.exec("PRAGMA synchronous=OFF");
    d.exec(
        "CREATE TABLE register(date INTEGER, payee TEXT, street TEXT, csz TEXT, reference TEXT,"
        " che_amount INTEGER, dep_amount INTEGER, mark INTEGER, acct INTEGER, id_no INTEGER, bank TEXT)");
    d.exec("CREATE UNIQUE INDEX reg_id_no_key ON register(id_no)");
    d.exec("CREATE INDEX reg_payee_key ON register(payee COLLATE NOCASE)");
    d.exec("CREATE INDEX reg_date_key ON register(date, id_no)");

    CREATE(REGISTER);
    check_engine("CREATE");

    // add_99k
    double t = bench_now();
    for (const Entry& e : entries) {
        fill_reg_buffer(e, payees);
        ADD(REGISTER);
        check_engine("ADD");
    }
    double eng = bench_now() - t;
    // The statement is prepared between the two timed loops and counts for neither side.
    sqlite3_stmt* ins = d.prepare("INSERT INTO register VALUES(?,?,?,?,?,?,?,?,?,?,?)");
    t = bench_now();
    for (const Entry& e : entries) {
        bind_reg(ins, e, payees);
        d.step(ins);
    }
    report("add_99k", eng, bench_now() - t);

    // get_id_99k
    t = bench_now();
    for (int id : get_ids) {
        REG.ID_NO = Dec{id, 0};
        GET(REGISTER, REG_ID_NO_KEY);
        check_engine("GET");
    }
    eng = bench_now() - t;
    sqlite3_stmt* sel = d.prepare("SELECT * FROM register WHERE id_no=?");
    t = bench_now();
    // Collects values read from the rows; the test of it at the end of main keeps the reads from
    // being optimised away.
    long sink = 0;
    for (int id : get_ids) {
        sqlite3_bind_int(sel, 1, id);
        // Db::step can't be used, as it expects a statement without rows. The reset below is
        // needed before the next bind, which SQLite rejects on a statement still in progress.
        if (sqlite3_step(sel) != SQLITE_ROW) die("get: no row");
        sink += sqlite3_column_int(sel, 0);
        sqlite3_reset(sel);
    }
    report("get_id_99k", eng, bench_now() - t);

    // scan_date
    t = bench_now();
    long n = 0;
    // Starts the walk in date key order. The end is tested before each NEXT, and the count must
    // come to N_REG or the timing would stand for a partial scan.
    SET(REG_DATE_KEY);
    while (!END_OF_FILE(REGISTER)) {
        NEXT(REGISTER);
        check_engine("NEXT");
        n++;
    }
    eng = bench_now() - t;
    if (n != N_REG) die("scan: wrong count");
    // The order matches reg_date_key, so SQLite can walk that index rather than sort the table.
    sqlite3_stmt* scan = d.prepare("SELECT * FROM register ORDER BY date, id_no");
    t = bench_now();
    n = 0;
    while (sqlite3_step(scan) == SQLITE_ROW) {
        sink += sqlite3_column_int(scan, 0);
        n++;
    }
    sqlite3_reset(scan);
    report("scan_date", eng, bench_now() - t);

    // put_payee_10k
    t = bench_now();
    for (int i = 0; i < N_PUT; i++) {
        // Two engine calls, GET by id and then PUT, stand against one UPDATE. Both loops pair
        // put_ids[i] with put_payees[i], so both tables get the same changes.
        REG.ID_NO = Dec{put_ids[(size_t)i], 0};
        GET(REGISTER, REG_ID_NO_KEY);
        check_engine("GET for PUT");
        fs_set(REG.PAYEE, payees[(size_t)put_payees[(size_t)i]]);
        PUT(REGISTER);
        check_engine("PUT");
    }
    eng = bench_now() - t;
    sqlite3_stmt* upd = d.prepare("UPDATE register SET payee=? WHERE id_no=?");
    t = bench_now();
    for (int i = 0; i < N_PUT; i++) {
        sqlite3_bind_text(upd, 1, payees[(size_t)put_payees[(size_t)i]].c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(upd, 2, put_ids[(size_t)i]);
        d.step(upd);
    }
    report("put_payee_10k", eng, bench_now() - t);

    // delete_10k
    t = bench_now();
    for (int id : del_ids) {
        // The record has to be read before DELETE, so the engine's time includes the lookup, as
        // the WHERE clause does for SQLite.
        REG.ID_NO = Dec{id, 0};
        GET(REGISTER, REG_ID_NO_KEY);
        check_engine("GET for DELETE");
        DELETE(REGISTER);
        check_engine("DELETE");
    }
    eng = bench_now() - t;
    sqlite3_stmt* del = d.prepare("DELETE FROM register WHERE id_no=?");
    t = bench_now();
    for (int id : del_ids) {
        sqlite3_bind_int(del, 1, id);
        d.step(del);
    }
    report("delete_10k", eng, bench_now() - t);

    // build_1m: allocation lines of those checks, the records written
    // without keys, then the five keys built.
    CREATE(CATEGORY);
    CLOSE(CATEGORY);
    // The file is created and closed first so that it exists to be reopened in this mode; here
    // success is a return of 0.
    if (df_open_records_only(CATEGORY) != 0) die("open CATEGORY without keys");
    d.exec(
        "CREATE TABLE category(id_no INTEGER, date INTEGER, che_amount INTEGER, acct INTEGER,"
        " dept TEXT, payee TEXT, bank TEXT, tax TEXT)");
    sqlite3_stmt* cins = d.prepare("INSERT INTO category VALUES(?,?,?,?,?,?,?,?)");
    // Loading is not timed, so one transaction for the million rows merely saves setup time.
    d.exec("BEGIN");
    for (int i = 0; i < N_CAT; i++) {
        // Walks the entries round and round: 1000000 lines over 99999 entries give ten each, and
        // an eleventh to the first ten entries.
        const Entry& e = entries[(size_t)(i % N_REG)];
        int64_t acct = 200 + (int64_t)(rng() % 800);
        int64_t cents = (int64_t)(rng() % 100000);
        // A remainder of 0 picks INCOME, about one line in ten. Account, amount and department are
        // drawn once into locals so that both sides store the same values.
        const char* dept = rng() % 10 ? "OUTFLOW" : "INCOME";
        CLEAR(CATEGORY);
        CAT.ID_NO = Dec{e.id, 0};
        CAT.DATE = e.date;
        CAT.CHE_AMOUNT = Dec{cents, 2};
        CAT.ACCT = Dec{acct, 0};
        fs_set(CAT.DEPT, dept);
        fs_set(CAT.PAYEE, payees[(size_t)e.payee]);
        fs_set(CAT.BANK, "FIRST NATIONAL");
        fs_set(CAT.TAX, "Y");
        ADD(CATEGORY);
        check_engine("ADD CATEGORY");
        sqlite3_bind_int(cins, 1, e.id);
        sqlite3_bind_int(cins, 2, e.date);
        sqlite3_bind_int64(cins, 3, cents);
        sqlite3_bind_int64(cins, 4, acct);
        sqlite3_bind_text(cins, 5, dept, -1, SQLITE_STATIC);
        sqlite3_bind_text(cins, 6, payees[(size_t)e.payee].c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(cins, 7, "FIRST NATIONAL", -1, SQLITE_STATIC);
        sqlite3_bind_text(cins, 8, "Y", -1, SQLITE_STATIC);
        d.step(cins);
    }
    // Committed before the clock starts, so that the load is not charged to the index build.
    d.exec("COMMIT");
    t = bench_now();
    // One call builds the keys for the records already written; SQLite's side is the five CREATE
    // INDEX statements below, run on a full table.
    BUILD(CATEGORY);
    check_engine("BUILD");
    eng = bench_now() - t;
    t = bench_now();
    d.exec("CREATE INDEX cat_acct_key ON category(acct)");
    d.exec("CREATE INDEX cat_id_no_key ON category(id_no)");
    d.exec("CREATE INDEX cat_dept_key ON category(dept COLLATE NOCASE, acct)");
    d.exec("CREATE INDEX cat_date_key ON category(id_no, date)");
    d.exec("CREATE INDEX cat_acct_key2 ON category(acct, id_no)");
    report("build_1m", eng, bench_now() - t);

    // Open statements would make sqlite3_close fail when d is destroyed.
    for (sqlite3_stmt* st : {ins, sel, scan, upd, del, cins}) sqlite3_finalize(st);
    CLOSE(REGISTER);
    CLOSE(CATEGORY);
    if (sink == 42) std::printf("\n");
    std::filesystem::remove_all(dir);
    return 0;
}
