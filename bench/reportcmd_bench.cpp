// The register report through `cashwright report` in its three text
// formats, on a generated set of 99,999 register entries over three banks
// (the first bank's entries, the whole period), against SQLite producing the
// same rows in the same format, measured in the same run.
//
//   cw_reportcmd_bench [DIR] [RUNS]   (DIR defaults to a fresh directory
//                                      under /tmp, RUNS to 7)
//
// The command runs as its own process, as a user runs it; its side is the
// CPU time (user + system) of that process less the CPU time of the same
// command on empty books (the start-up), the median of RUNS runs. SQLite's
// side is the CPU time of opening the database, the query by bank in date
// order and writing the lines, the median of RUNS runs.
//
//   workload=cmd_register_FORMAT_99k engine_s=X sqlite_s=Y ratio=X/Y
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_peer.h"
#include "bookgen.h"
#include "datafile.h"
#include "dates.h"
#include "errors.h"
#include "fixstr.h"
#include "records.h"

namespace {

namespace fs = std::filesystem;

double cpu_now() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

// CPU seconds of one run of the program with these arguments.
double child_cpu(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) die("cannot start " + args[0]);
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        die("the command failed: " + args[1] + " " + args[2]);
    return (double)ru.ru_utime.tv_sec + (double)ru.ru_utime.tv_usec / 1e6 + (double)ru.ru_stime.tv_sec +
           (double)ru.ru_stime.tv_usec / 1e6;
}

void load_peer(const std::string& path, const BgBooks& b) {
    fs::remove(path);
    Db d(path);
    d.exec("PRAGMA journal_mode=WAL");
    d.exec("PRAGMA synchronous=OFF");
    d.exec(
        "CREATE TABLE register(id_no INTEGER, date INTEGER, payee TEXT, dep_amount INTEGER,"
        " che_amount INTEGER, bank TEXT)");
    d.exec("BEGIN");
    sqlite3_stmt* ins = d.prepare("INSERT INTO register VALUES(?,?,?,?,?,?)");
    for (const BgEntry& e : b.entries) {
        sqlite3_bind_int(ins, 1, e.id);
        sqlite3_bind_int(ins, 2, e.date);
        sqlite3_bind_text(ins, 3, b.payees[(size_t)e.payee].c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(ins, 4, e.dep_cents);
        sqlite3_bind_int64(ins, 5, e.che_cents);
        sqlite3_bind_text(ins, 6, b.banks[(size_t)e.bank].c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(ins) != SQLITE_DONE) die(sqlite3_errmsg(d.db));
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    d.exec("COMMIT");
    d.exec("CREATE INDEX reg_date_key ON register(bank, date, id_no)");
    d.exec("ANALYZE");
}

void put_money(std::string& out, int64_t cents, bool separators) {
    char b[32];
    const int64_t m = cents < 0 ? -cents : cents;
    std::snprintf(b, sizeof b, "%lld", (long long)(m / 100));
    std::string whole = b;
    if (separators)
        for (int i = (int)whole.size() - 3; i > 0; i -= 3) whole.insert((size_t)i, ",");
    std::snprintf(b, sizeof b, ".%02lld", (long long)(m % 100));
    out += (cents < 0 ? "-" : "") + whole + b;
}

enum Format { TEXT, CSV, HTML };

// The peer's rows: the register lines of the first bank in date order.
double peer_run(const std::string& db_path, const std::string& out_path, const BgBooks& b, Format f) {
    const double t = cpu_now();
    Db d(db_path);
    sqlite3_stmt* st = d.prepare(
        "SELECT id_no, date, payee, dep_amount, che_amount FROM register WHERE bank = ?1"
        " AND date BETWEEN ?2 AND ?3 ORDER BY date, id_no");
    sqlite3_bind_text(st, 1, b.banks[0].c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 2, b.period_start);
    sqlite3_bind_int(st, 3, b.period_end);
    std::string out = f == CSV ? "id,date,description,deposit,check\r\n" : f == HTML ? "<table><tbody>\n" : "";
    char line[160];
    while (sqlite3_step(st) == SQLITE_ROW) {
        int y = 0, m = 0, dd = 0;
        date_to_ymd(sqlite3_column_int(st, 1), &y, &m, &dd);
        const char* payee = (const char*)sqlite3_column_text(st, 2);
        if (f == TEXT) {
            std::snprintf(line, sizeof line, "%4d       %2d/%02d/%02d     %-25.25s         ", sqlite3_column_int(st, 0),
                          m, dd, y % 100, payee);
            out += line;
            put_money(out, sqlite3_column_int64(st, 3), true);
            out += "   ";
            put_money(out, sqlite3_column_int64(st, 4), true);
            out += "\n\r\r";
        } else {
            std::snprintf(line, sizeof line,
                          f == CSV ? "%d,%04d-%02d-%02d,%s," : "<tr><td>%d</td><td>%04d-%02d-%02d</td><td>%s</td><td>",
                          sqlite3_column_int(st, 0), y, m, dd, payee);
            out += line;
            put_money(out, sqlite3_column_int64(st, 3), f == HTML);
            out += f == CSV ? "," : "</td><td>";
            put_money(out, sqlite3_column_int64(st, 4), f == HTML);
            out += f == CSV ? "\r\n" : "</td></tr>\n";
        }
    }
    sqlite3_finalize(st);
    if (f == HTML) out += "</tbody></table>\n";
    FILE* o = std::fopen(out_path.c_str(), "wb");
    if (!o || std::fwrite(out.data(), 1, out.size(), o) != out.size()) die("cannot write " + out_path);
    std::fclose(o);
    return cpu_now() - t;
}

}  // namespace

int main(int argc, char** argv) {
    g_bench_name = "cw_reportcmd_bench";
    const std::string dir = argc > 1 ? argv[1] : (fs::temp_directory_path() / "cw_reportcmd_bench").string();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    fs::remove_all(dir);
    const std::string books_dir = dir + "/books", empty_dir = dir + "/empty";
    fs::create_directories(books_dir);
    fs::create_directories(empty_dir);

    // Scratch books: nothing to keep through a power cut.
    df_set_sync(DF_SYNC_OFF);
    df_set_data_dir(empty_dir + "/");
    for (DataFile* f : DATA_FILES) {
        CREATE(*f);
        if (err_code()) die("creating the empty books: " + err_text());
        CLOSE(*f);
    }
    df_set_data_dir(books_dir + "/");
    BgBooks books = bg_generate(BgSpec{});
    // Bank names as the program keeps them in the entries: centred in their
    // 20 characters (the bank selection centres what is typed).
    for (std::string& bank : books.banks) bank = str_center(bank, 20);
    std::string where;
    if (bg_write(books, &where)) die("writing the books: " + where);
    for (DataFile* f : DATA_FILES)
        if (f->st) CLOSE(*f);
    const std::string db = dir + "/peer.sqlite";
    load_peer(db, books);

    const struct {
        const char* name;
        const char* format;
        Format peer;
    } workloads[] = {{"cmd_register_text_99k", "text", TEXT},
                     {"cmd_register_csv_99k", "csv", CSV},
                     {"cmd_register_html_99k", "html", HTML}};
    std::vector<double> startup;
    for (int i = 0; i < runs; i++)
        startup.push_back(
            child_cpu({CW_BINARY, "report", "register", "--data-dir", empty_dir, "-o", dir + "/empty.out"}));
    const double start = median(startup);
    size_t first_bank = 0;
    for (const BgEntry& e : books.entries) first_bank += e.bank == 0;
    std::fprintf(stderr, "books: %zu entries, %d banks, %zu of the first; start-up %.4f s CPU\n", books.entries.size(),
                 (int)books.banks.size(), first_bank, start);
    double text_s = 0;
    for (const auto& w : workloads) {
        std::vector<double> eng, peer;
        const std::string out = dir + "/out." + w.format;
        for (int i = 0; i < runs; i++) {
            eng.push_back(
                child_cpu({CW_BINARY, "report", "register", "--data-dir", books_dir, "--format", w.format, "-o", out}) -
                start);
            peer.push_back(peer_run(db, dir + "/peer." + w.format, books, w.peer));
        }
        const double e = median(eng), p = median(peer);
        if (fs::file_size(out) < fs::file_size(dir + "/peer." + w.format) / 2)
            die(std::string(w.format) + ": the command wrote too little");
        std::printf("workload=%s engine_s=%.4f sqlite_s=%.4f ratio=%.3f\n", w.name, e, p, e / p);
        std::fflush(stdout);
        if (w.peer == TEXT)
            text_s = e;
        else
            std::fprintf(stderr, "%s: %.0f %% of the text report's CPU\n", w.format, 100 * e / text_s);
    }
    if (!std::getenv("CW_BENCH_KEEP")) fs::remove_all(dir);
    return 0;
}
