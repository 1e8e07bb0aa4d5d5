// The reports and the key rebuild on a generated set of 99,999 register
// entries over three banks, against peers measured in the same run.
//
//   cw_report_bench [DIR] [RUNS]   (DIR defaults to a fresh directory under
//                                   /tmp, RUNS to 5)
//
// Prints one line per workload, each side the median of RUNS runs:
//   workload=NAME engine_s=X sqlite_s=Y ratio=X/Y
//
//   report_register_99k   the register report of the first bank, whole
//                         period, to its report file; SQLite produces the
//                         same lines with a window-function running balance
//                         from the REGISTER table and its indexes, written
//                         to a file.
//   report_cashflow_99k   the cash flow statement of the first bank to the
//                         printer file; SQLite: GROUP BY over the lines.
//   report_cashflow_consol_99k   the same over all banks.
//   register_floor, cashflow_floor, cashflow_consol_floor
//                         the same reports against their floors, run in the
//                         same rounds (the "sqlite_s" column holds the
//                         floor): for the register, a walk of the date key
//                         that reads each record from a view of the mapped
//                         data file, takes the first bank's entries of the
//                         period and formats their lines by hand into a
//                         file; for the cash flows, a pass over the mapped
//                         lines in record order summing the period's lines
//                         of the scope by section and account, the lines of
//                         the statement formatted by hand.
//   rebuild_floor         every key of the seven files rebuilt, against
//                         reading each data file once per key (the floor;
//                         the "sqlite_s" column holds the floor).
// Every run of either side starts from closed files (a new connection for
// SQLite); the operating system's file cache is warm for both. With
// CW_BENCH_KEEP set the directory stays, with the engine's outputs as
// out_*.prn for comparing two builds byte for byte; with CW_BENCH_REUSE as
// well, a later run takes the books it finds there instead of writing them.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_peer.h"
#include "bookgen.h"
#include "cashflow.h"
#include "datafile.h"
#include "dates.h"
#include "df_codec.h"
#include "df_keyfile.h"
#include "errors.h"
#include "files.h"
#include "fixstr.h"
#include "headless.h"
#include "keys.h"
#include "printer.h"
#include "records.h"
#include "register_reports.h"
#include "screen.h"

namespace {

namespace fs = std::filesystem;

// Ratios below 1 mean the engine was faster than the side it is compared with. Flushing each line
// keeps the results already measured visible if a later workload ends the process.
void report(const char* name, double engine, double peer) {
    std::printf("workload=%s engine_s=%.4f sqlite_s=%.4f ratio=%.3f\n", name, engine, peer, engine / peer);
    std::fflush(stdout);
}

// ---- SQLite side

void load_sqlite(const std::string& path, const BgBooks& b) {
    fs::remove(path);
    Db d(path);
    // WAL mode stays recorded in the database file, so the timed connections find it as well. The
    // synchronous setting holds for this loading connection alone.
    d.exec("PRAGMA journal_mode=WAL");
    d.exec("PRAGMA synchronous=OFF");
    d.exec(
        "CREATE TABLE register(date INTEGER, payee TEXT, street TEXT, csz TEXT, reference TEXT,"
        " che_amount INTEGER, dep_amount INTEGER, mark INTEGER, acct INTEGER, id_no INTEGER, bank TEXT)");
    d.exec(
        "CREATE TABLE category(id_no INTEGER, date INTEGER, che_amount INTEGER, acct INTEGER,"
        " dept TEXT, payee TEXT, bank TEXT, tax TEXT)");
    d.exec("CREATE TABLE accounts(name TEXT, acct INTEGER)");
    // One transaction holds all the inserts; without it SQLite would commit after every single
    // row.
    d.exec("BEGIN");
    // The eight parameters are date, payee, reference, check amount, deposit amount, account, id
    // and bank. Street, city and mark are the same for every row and stand in the SQL.
    sqlite3_stmt* ins = d.prepare("INSERT INTO register VALUES(?,?,'12 Main Street','Springfield',?,?,?,0,?,?,?)");
    for (const BgEntry& e : b.entries) {
        std::string ref = "Invoice " + std::to_string(e.id);
        sqlite3_bind_int(ins, 1, e.date);
        sqlite3_bind_text(ins, 2, b.payees[(size_t)e.payee].c_str(), -1, SQLITE_STATIC);
        // The reference text dies at the end of each turn while its binding stays on the
        // statement, so SQLite takes its own copy. The payee and bank strings belong to the books,
        // outlive the statement and need none.
        sqlite3_bind_text(ins, 3, ref.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(ins, 4, e.che_cents);
        sqlite3_bind_int64(ins, 5, e.dep_cents);
        sqlite3_bind_int(ins, 6, e.acct);
        sqlite3_bind_int(ins, 7, e.id);
        sqlite3_bind_text(ins, 8, b.banks[(size_t)e.bank].c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(ins) != SQLITE_DONE) die(sqlite3_errmsg(d.db));
        // A reset makes the statement ready to run again but keeps its old bindings, so each turn
        // must bind all eight values anew.
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    ins = d.prepare("INSERT INTO category VALUES(?,?,?,?,?,?,?,?)");
    for (const BgLine& l : b.lines) {
        sqlite3_bind_int(ins, 1, l.id);
        sqlite3_bind_int(ins, 2, l.date);
        sqlite3_bind_int64(ins, 3, l.cents);
        sqlite3_bind_int(ins, 4, l.acct);
        sqlite3_bind_text(ins, 5, l.income ? "INCOME" : "OUTFLOW", -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 6, b.payees[(size_t)l.payee].c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 7, b.banks[(size_t)l.bank].c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 8, l.acct % 3 == 0 ? "Y" : "N", -1, SQLITE_STATIC);
        if (sqlite3_step(ins) != SQLITE_DONE) die(sqlite3_errmsg(d.db));
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    ins = d.prepare("INSERT INTO accounts VALUES(?,?)");
    for (const BgAccount& a : b.accounts) {
        sqlite3_bind_text(ins, 1, a.name.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(ins, 2, a.number);
        if (sqlite3_step(ins) != SQLITE_DONE) die(sqlite3_errmsg(d.db));
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    // The indexes are created once the rows are in, which sorts each of them in one go instead of
    // updating them at every insert.
    d.exec("COMMIT");
    // The same keys as the data files.
    d.exec("CREATE UNIQUE INDEX reg_id_no_key ON register(id_no)");
    d.exec("CREATE INDEX reg_payee_key ON register(payee COLLATE NOCASE)");
    // Date and then id is the order of both the register query and its running balance.
    d.exec("CREATE INDEX reg_date_key ON register(date, id_no)");
    d.exec("CREATE INDEX cat_acct_key ON category(acct)");
    d.exec("CREATE INDEX cat_id_no_key ON category(id_no)");
    d.exec("CREATE INDEX cat_dept_key ON category(dept COLLATE NOCASE, acct)");
    d.exec("CREATE INDEX cat_date_key ON category(id_no, date)");
    d.exec("CREATE INDEX cat_acct_key2 ON category(acct, id_no)");
    d.exec("CREATE UNIQUE INDEX acc_name_key ON accounts(name COLLATE NOCASE)");
    d.exec("CREATE UNIQUE INDEX acc_acct_key ON accounts(acct)");
    // The statistics for SQLite's query planner are gathered last because they describe the filled
    // tables and their indexes.
    d.exec("ANALYZE");
}

// The sign is printed apart from the digits because an amount under one unit would lose it in the
// division: -5 gives m = 5, whole part 0 and the text "-0.05". 1234567 gives "12345.67", without
// thousands separators.
std::string money(int64_t cents) {
    char b[32];
    int64_t m = cents < 0 ? -cents : cents;
    std::snprintf(b, sizeof b, "%s%lld.%02lld", cents < 0 ? "-" : "", (long long)(m / 100), (long long)(m % 100));
    return b;
}

// The month is padded with a blank, day and year with a zero, so 3 July 2024 becomes " 7/03/24". A
// day number that date_to_ymd refuses gives a blank date of the same eight characters.
std::string mdy(int32_t day) {
    int y = 0, m = 0, d = 0;
    char b[16];
    if (!date_to_ymd(day, &y, &m, &d)) return "  /  /  ";
    std::snprintf(b, sizeof b, "%2d/%02d/%02d", m, d, y % 100);
    return b;
}

double sqlite_register(const std::string& db_path, const std::string& out_path, const BgBooks& b, long* rows) {
    // The clock starts before the database is opened and is read after the output file is closed,
    // so opening, query, formatting and flushing all count. The connection itself is closed by its
    // destructor, after the time has been taken.
    double t = bench_now();
    Db d(db_path);
    // The window adds up deposits less checks from the first selected row to the current one, in
    // the same order as the output. As ids are unique no two rows tie, which leaves one possible
    // order and one possible balance per row.
    sqlite3_stmt* st = d.prepare(
        "SELECT id_no, date, payee, dep_amount, che_amount,"
        " SUM(dep_amount - che_amount) OVER (ORDER BY date, id_no ROWS UNBOUNDED PRECEDING)"
        " FROM register WHERE bank = ?1 AND date BETWEEN ?2 AND ?3 ORDER BY date, id_no");
    sqlite3_bind_text(st, 1, b.banks[0].c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 2, b.period_start);
    sqlite3_bind_int(st, 3, b.period_end);
    FILE* out = std::fopen(out_path.c_str(), "w");
    if (!out) die("cannot write " + out_path);
    *rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // The texts returned by money and mdy are temporaries that live until the end of this
        // call, and the payee pointer stays valid until the next step, so nothing has to be
        // copied.
        std::fprintf(out, "%4d       %s     %-25.25s         %11s  %9s %11s\n", sqlite3_column_int(st, 0),
                     mdy(sqlite3_column_int(st, 1)).c_str(), (const char*)sqlite3_column_text(st, 2),
                     money(sqlite3_column_int64(st, 3)).c_str(), money(sqlite3_column_int64(st, 4)).c_str(),
                     money(sqlite3_column_int64(st, 5)).c_str());
        ++*rows;
    }
    sqlite3_finalize(st);
    std::fclose(out);
    return bench_now() - t;
}

// Three queries make up the statement: the income that percentages refer to, the sums per section
// and account, and the final excess. Only the sums per account are limited to the period; the
// other two take lines of every date. floor_cashflow draws the same distinction.
double sqlite_cashflow(const std::string& db_path, const std::string& out_path, const BgBooks& b, bool consol) {
    double t = bench_now();
    Db d(db_path);
    // The consolidated condition is true for every row, yet it still mentions ?1, so the same bind
    // calls work for both scopes and the dates keep their numbers ?2 and ?3.
    const char* scope = consol ? "(?1 IS NULL OR 1)" : "bank = ?1";
    std::string div_sql = std::string("SELECT SUM(che_amount) FROM category WHERE dept = 'INCOME' AND ") + scope;
    // The left join keeps a group whose account has no row in accounts; its name is then NULL and
    // is printed as an empty text further down.
    std::string grp_sql = std::string(
                              "SELECT c.dept, c.acct, a.name, SUM(c.che_amount) FROM category c"
                              " LEFT JOIN accounts a ON a.acct = c.acct WHERE ") +
                          (consol ? "(?1 IS NULL OR 1)" : "c.bank = ?1") +
                          " AND c.date BETWEEN ?2 AND ?3 GROUP BY c.dept, c.acct ORDER BY c.dept, c.acct";
    std::string exc_sql = std::string(
                              "SELECT SUM(CASE WHEN dept = 'INCOME' THEN che_amount ELSE 0 END) -"
                              " SUM(CASE WHEN dept = 'OUTFLOW' THEN che_amount ELSE 0 END)"
                              " FROM category WHERE ") +
                          scope;
    FILE* out = std::fopen(out_path.c_str(), "w");
    if (!out) die("cannot write " + out_path);
    sqlite3_stmt* st = d.prepare(div_sql.c_str());
    sqlite3_bind_text(st, 1, b.banks[0].c_str(), -1, SQLITE_STATIC);
    // A sum over no rows is NULL, which reads as 0. Each percentage below tests for that and
    // prints 0.00 instead of dividing.
    double divisor = sqlite3_step(st) == SQLITE_ROW ? (double)sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);
    st = d.prepare(grp_sql.c_str());
    sqlite3_bind_text(st, 1, b.banks[0].c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 2, b.period_start);
    sqlite3_bind_int(st, 3, b.period_end);
    std::string section;
    int64_t section_sum = 0;
    // Prints the total of the section that is ending. Before the first section the name is still
    // empty and nothing is printed; the last section has no successor to close it, hence the extra
    // call after the loop.
    auto close_section = [&] {
        if (section.empty()) return;
        std::fprintf(out, "%69s %6.2f\n", money(section_sum).c_str(), divisor ? section_sum * 100.0 / divisor : 0.0);
    };
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string dept = (const char*)sqlite3_column_text(st, 0);
        // Rows come ordered by section, so a changed name means the previous section is complete
        // and its total can be written before the new heading.
        if (dept != section) {
            close_section();
            section = dept;
            section_sum = 0;
            std::fprintf(out, "%s\n", dept.c_str());
        }
        int64_t sum = sqlite3_column_int64(st, 3);
        section_sum += sum;
        const unsigned char* name = sqlite3_column_text(st, 2);
        std::fprintf(out, "        %3d   %-25.25s %28s %6.2f\n", sqlite3_column_int(st, 1),
                     name ? (const char*)name : "", money(sum).c_str(), divisor ? sum * 100.0 / divisor : 0.0);
    }
    close_section();
    sqlite3_finalize(st);
    st = d.prepare(exc_sql.c_str());
    sqlite3_bind_text(st, 1, b.banks[0].c_str(), -1, SQLITE_STATIC);
    int64_t excess = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);
    std::fprintf(out, "EXCESS (DEFICIT) OF INCOME OVER OUTFLOW  $ %s %.2f%%\n", money(excess).c_str(),
                 divisor ? excess * 100.0 / divisor : 0.0);
    std::fclose(out);
    return bench_now() - t;
}

// ---- Engine side

void close_all() {
    // Only files with an open state are closed, so this can be called at any point, whichever
    // files a report or the generator has left open.
    for (DataFile* f : DATA_FILES)
        if (f->st) CLOSE(*f);
}

// Installed by engine_report for the moment when the pushed keys run out; the empty body means
// that nothing extra is done then.
void no_more_keys() {}

// Runs a menu report headless: Enter past the printer reminder, Esc out of
// "Print Report" (the defaults' whole period); the routing menu then meets
// the end of the input.
double engine_report(void (*proc)(), const BgBooks& b) {
    close_all();
    // The register report goes to this name, and main later picks it up as device.prn in the data
    // directory. Device, bank and keys are set again for each run, so no run depends on what the
    // one before left behind.
    fs_set(REPORT_DEVICE, "device.prn");
    fs_set(BANK_NAME, bg_bank_field(b, 0));
    scr_reset();
    hl_install();
    scr_set_input_end_handler(no_more_keys);
    hl_push_keys({ENTER_KEY, ESC_KEY});
    // Only the report procedure is timed. Preparing the screen and keys comes before the clock
    // starts, and the final closing of the files after it has been read.
    double t = bench_now();
    proc();
    double e = bench_now() - t;
    close_all();
    return e;
}

// Files left open are closed before the clock starts, but the CLOSE after each BUILD is inside the
// measured time. The first failed build ends the bench, since a time for only some of the files
// would mean nothing.
double engine_rebuild() {
    close_all();
    double t = bench_now();
    for (DataFile* f : DATA_FILES) {
        BUILD(*f);
        if (err_code()) die(std::string("BUILD ") + f->decl->name + ": " + err_text());
        CLOSE(*f);
    }
    return bench_now() - t;
}

// Each data file read from its first record to its end once per key, in
// pieces of 1 MiB, looking at every slot's status byte.
double floor_rebuild(long* sink) {
    // The count goes to the caller's sink, which main tests at the end; this gives the reads a
    // visible result, so the compiler can't drop the loop over the status bytes.
    double t = bench_now();
    std::vector<uint8_t> buf(1u << 20);
    for (DataFile* f : DATA_FILES) {
        std::string path = df_file_path(*f->decl);
        int fd = -1;
        if (plat_files().open(path.c_str(), PLAT_OPEN_READ, &fd)) die("cannot open " + path);
        uint8_t hb[DF_HEADER_SIZE];
        size_t got = 0;
        plat_files().pread(fd, hb, sizeof hb, 0, &got);
        DfHeader h;
        df_header_unpack(hb, &h);
        // The slot count is widened before the multiplication so that the product is computed in
        // 64 bits.
        uint64_t end = h.first_offset + (uint64_t)h.n_slots * h.rec_length;
        // The piece is rounded down to whole records, so every piece starts on a status byte. With
        // records of 300 bytes, 1048576 / 300 = 3495 records, or 1048500 bytes. This needs a
        // record length between 1 and the buffer size.
        size_t piece = buf.size() / h.rec_length * h.rec_length;
        for (int k = 0; k < f->decl->n_keys; k++) {
            for (uint64_t off = h.first_offset; off < end; off += piece) {
                // The last piece is whatever remains before the end, which is again a whole number
                // of records.
                size_t n = (size_t)std::min<uint64_t>(piece, end - off);
                // Both an error and a read of fewer bytes than asked for end the bench, because
                // the loop below would otherwise count stale bytes in the buffer.
                if (plat_files().pread(fd, buf.data(), n, off, &got) || got != n) die("short read of " + path);
                for (size_t i = 0; i < n; i += h.rec_length) *sink += buf[i] & DF_STATUS_DELETED ? 0 : 1;
            }
        }
        plat_files().close(fd);
    }
    return bench_now() - t;
}

// ---- Floors: the reports' work by hand, from the mapped files

// A data file mapped whole, read-only.
struct Mapped {
    const uint8_t* at = nullptr;
    size_t len = 0;
    DfHeader h;
    // Key files are mapped with data_file false. The header h is then left unset, so slot, live
    // and rec must not be used on such a mapping; only at and len are valid.
    explicit Mapped(const std::string& path, bool data_file = true) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) die("cannot open " + path);
        len = (size_t)lseek(fd, 0, SEEK_END);
        // MAP_POPULATE brings the pages in during this call rather than one fault at a time later.
        // Both floors build their mappings after starting the clock, so that cost is part of their
        // time.
        void* p = mmap(nullptr, len, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
        // The mapping stays valid without the descriptor, which can be closed at once whether or
        // not the call succeeded.
        close(fd);
        if (p == MAP_FAILED) die("cannot map " + path);
        at = (const uint8_t*)p;
        if (data_file) df_header_unpack(at, &h);
    }
    ~Mapped() { munmap(const_cast<uint8_t*>(at), len); }
    // A copy would unmap the same range a second time in its destructor, so copying is ruled out.
    Mapped(const Mapped&) = delete;
    Mapped& operator=(const Mapped&) = delete;
    // Record numbers start at 1: with records of 200 bytes, record 3 lies 400 bytes after
    // first_offset. Callers keep r between 1 and n_slots, as nothing is checked here.
    const uint8_t* slot(uint32_t r) const { return at + h.first_offset + (size_t)(r - 1) * h.rec_length; }
    bool live(uint32_t r) const { return !(slot(r)[0] & DF_STATUS_DELETED); }
    // Field offsets count from the byte after the slot prefix, so fields are read through rec and
    // only the status byte through slot.
    const uint8_t* rec(uint32_t r) const { return slot(r) + DF_SLOT_PREFIX; }
};

// The reference points into the declaration itself and needs no copy. The function has no return
// after the loop, so it relies on die not coming back; a misspelt field name stops the bench.
const FieldDecl& field(const FileDecl& d, const char* name) {
    for (int i = 0; i < d.n_fields; i++)
        if (std::strcmp(d.fields[i].name, name) == 0) return d.fields[i];
    die(std::string("no field ") + name);
}

// Gives the number as an integer in units of its last decimal place. The callers use amounts as
// cents and ids and account numbers as they are.
int64_t decimal_at(const uint8_t* rec, const FieldDecl& f) {
    return dec_unpack(rec + f.offset, f.int_digits + f.places, f.places).units;
}

// n right-aligned in width, with thousands separators when grouped.
char* put_number(char* out, int64_t cents, int width, bool with_cents) {
    // The characters are produced from the last to the first in tmp and copied out in reverse. The
    // 40 bytes are enough for the longest 64-bit number with its separators, point and sign.
    char tmp[40];
    int n = 0;
    const bool neg = cents < 0;
    uint64_t v = neg ? (uint64_t)-cents : (uint64_t)cents;
    if (with_cents) {
        tmp[n++] = (char)('0' + v % 10);
        v /= 10;
        tmp[n++] = (char)('0' + v % 10);
        v /= 10;
        tmp[n++] = '.';
    }
    // Digits are counted from the point leftwards and a comma goes in before the fourth, seventh
    // and so on: 1234567 cents give "12,345.67". The loop runs at least once, so 0 becomes "0.00".
    // Numbers without cents, such as ids, get no commas.
    int digits = 0;
    do {
        if (digits > 0 && digits % 3 == 0 && with_cents) tmp[n++] = ',';
        tmp[n++] = (char)('0' + v % 10);
        v /= 10;
        digits++;
    } while (v > 0);
    if (neg) tmp[n++] = '-';
    // A number longer than the width is written in full, not cut, and pushes the rest of the line
    // to the right. Callers therefore go on from the returned pointer instead of counting columns.
    for (int i = n; i < width; i++) *out++ = ' ';
    while (n > 0) *out++ = tmp[--n];
    return out;
}

// Copies exactly width bytes without looking for a terminator, as the record fields have fixed
// widths; the source must hold at least that many.
char* put_text(char* out, const uint8_t* text, int width) {
    std::memcpy(out, text, (size_t)width);
    return out + width;
}

char* put_spaces(char* out, int n) {
    std::memset(out, ' ', (size_t)n);
    return out + n;
}

double floor_register(const std::string& out_path, const BgBooks& b, long* lines) {
    double t = bench_now();
    const FileDecl& d = *REGISTER.decl;
    Mapped dat(df_file_path(d));
    // The date key's leaves, left to right along their links, from the
    // mapped key file.
    Mapped key(kf_file_name(df_file_path(d), 3, false), false);
    KeyFileHeader kh;
    kf_header_unpack(key.at, &kh);
    auto node = [&](uint32_t n) { return key.at + (size_t)n * KF_NODE_SIZE; };
    // A leaf holds its entry count in byte 0, the number of its right neighbour in the four bytes
    // from 1 and of its left neighbour in those from 5, with 0 for none. The header names the last
    // leaf, so the walk first goes left to the end of the chain to find where to start.
    uint32_t leaf = kh.last_leaf;
    while (kh.n_entries > 0 && le32(node(leaf) + 5) != 0) leaf = le32(node(leaf) + 5);
    const FieldDecl &id = field(d, "REG:ID_NO"), &date = field(d, "REG:DATE"), &payee = field(d, "REG:PAYEE"),
                    &dep = field(d, "REG:DEP_AMOUNT"), &che = field(d, "REG:CHE_AMOUNT"), &bank = field(d, "REG:BANK");
    const std::string want = bg_bank_field(b, 0);
    FILE* out = std::fopen(out_path.c_str(), "w");
    if (!out) die("cannot write " + out_path);
    std::vector<char> buf(1u << 16);
    size_t used = 0;
    *lines = 0;
    int64_t deposits = 0, checks = 0;
    // Going right from the first leaf yields the entries in date order, so the lines need no
    // sorting. An empty key sets l to 0 and the loop doesn't run; the totals line is still
    // written.
    for (uint32_t l = kh.n_entries > 0 ? leaf : 0; l != 0; l = le32(node(l) + 1))
        for (int e = 0; e < node(l)[0]; e++) {
            // Each entry begins with the number of its record, and the entries lie entry_size
            // bytes apart after the node header.
            const uint32_t r = le32(node(l) + KF_NODE_HEADER + (size_t)e * kh.entry_size);
            // Numbers outside the data file are dropped before live looks at the slot, since that
            // would read at an address computed from them.
            if (r < 1 || r > dat.h.n_slots || !dat.live(r)) continue;
            const uint8_t* rec = dat.rec(r);
            // The bank is compared over the full width of the field, padding included, which is
            // why the wanted name comes from bg_bank_field and not straight from the list of
            // banks.
            if (std::memcmp(rec + bank.offset, want.data(), bank.length) != 0) continue;
            const int32_t day = (int32_t)le32(rec + date.offset);
            // Both ends of the period are included, like the BETWEEN in the peer's query.
            if (day < b.period_start || day > b.period_end) continue;
            // A line takes 84 bytes while its numbers fit their columns. Keeping 128 bytes free
            // lets the code below write without checking for room at each field.
            if (used + 128 > buf.size()) {
                std::fwrite(buf.data(), 1, used, out);
                used = 0;
            }
            char* o = buf.data() + used;
            *o++ = '\r';
            *o++ = '\r';
            o = put_number(o, decimal_at(rec, id), 4, false);
            o = put_spaces(o, 8);
            // The date is written digit by digit in the layout of mdy: a blank in front of a
            // one-digit month, two digits for day and year.
            int y = 0, m = 0, dd = 0;
            date_to_ymd(day, &y, &m, &dd);
            *o++ = m >= 10 ? (char)('0' + m / 10) : ' ';
            *o++ = (char)('0' + m % 10);
            *o++ = '/';
            *o++ = (char)('0' + dd / 10);
            *o++ = (char)('0' + dd % 10);
            *o++ = '/';
            *o++ = (char)('0' + y % 100 / 10);
            *o++ = (char)('0' + y % 10);
            o = put_spaces(o, 5);
            o = put_text(o, rec + payee.offset, 25);
            const int64_t dc = decimal_at(rec, dep), cc = decimal_at(rec, che);
            o = put_number(o, dc, 19, true);
            o = put_number(o, cc, 12, true);
            *o++ = '\n';
            deposits += dc;
            checks += cc;
            used = (size_t)(o - buf.data());
            ++*lines;
        }
    char tail[128];
    // The totals have a buffer of their own and are written after the remaining lines, so they
    // don't depend on how much room is left in the big one.
    char* o = put_number(tail, deposits, 68, true);
    o = put_number(o, checks, 12, true);
    *o++ = '\n';
    std::fwrite(buf.data(), 1, used, out);
    std::fwrite(tail, 1, (size_t)(o - tail), out);
    std::fclose(out);
    return bench_now() - t;
}

double floor_cashflow(const std::string& out_path, const BgBooks& b, bool consol) {
    double t = bench_now();
    const FileDecl &d = *CATEGORY.decl, &ad = *ACCOUNTS.decl;
    Mapped cat(df_file_path(d)), acc(df_file_path(ad));
    const FieldDecl &dept = field(d, "CAT:DEPT"), &acct = field(d, "CAT:ACCT"), &amount = field(d, "CAT:CHE_AMOUNT"),
                    &date = field(d, "CAT:DATE"), &bank = field(d, "CAT:BANK");
    const FieldDecl &acc_no = field(ad, "ACC:ACCT"), &acc_name = field(ad, "ACC:NAME");
    const std::string want = bg_bank_field(b, 0);
    // Sections and accounts are few: an open-addressing table of the
    // groups by section and account, sorted at the end.
    struct Group {
        // The section is kept as the raw 10 bytes of the field with no terminator, so it is
        // compared and copied by length. These bytes hold nothing meaningful until used is set.
        char dept[10];
        int64_t acct = 0, sum = 0;
        bool used = false;
    };
    // The table copies and compares exactly this many bytes of the field, so a change in its
    // declared width must stop the bench here.
    if (dept.length != sizeof Group{}.dept) die("CAT:DEPT is not 10 bytes");
    // The search below ends only at a matching or an unused entry, so there must be no more than
    // 8192 different pairs of section and account.
    std::vector<Group> table(8192);
    int64_t income = 0, outflow = 0;
    for (uint32_t r = 1; r <= cat.h.n_slots; r++) {
        if (!cat.live(r)) continue;
        const uint8_t* rec = cat.rec(r);
        if (!consol && std::memcmp(rec + bank.offset, want.data(), bank.length) != 0) continue;
        // Income and outflow are added up before the date test because the percentages and the
        // final excess take lines of every date. Moving the date test up would change both and
        // part this floor from the peer's queries.
        const int64_t cents = decimal_at(rec, amount);
        const char* sec = (const char*)rec + dept.offset;
        if (std::memcmp(sec, "INCOME", 6) == 0)
            income += cents;
        else if (std::memcmp(sec, "OUTFLOW", 7) == 0)
            outflow += cents;
        const int32_t day = (int32_t)le32(rec + date.offset);
        if (day < b.period_start || day > b.period_end) continue;
        const int64_t a = decimal_at(rec, acct);
        // The account and all ten section bytes go into the hash. As the table size is a power of
        // two, the remainder uses only the low bits, so the shift mixes higher bits into them
        // first.
        uint64_t h = (uint64_t)a * 0x9E3779B97F4A7C15ull;
        for (int i = 0; i < 10; i++) h = (h ^ (uint8_t)sec[i]) * 0x100000001B3ull;
        // Linear probing: an entry used by another pair sends the search to the next one, wrapping
        // at the end of the table. A free entry is claimed, a matching one is reused, and both
        // then add the amount and leave the loop.
        for (size_t i = (size_t)(h ^ (h >> 29)) % table.size();; i = (i + 1) % table.size()) {
            Group& g = table[i];
            if (!g.used) {
                g.used = true;
                std::memcpy(g.dept, sec, sizeof g.dept);
                g.acct = a;
            } else if (g.acct != a || std::memcmp(g.dept, sec, sizeof g.dept) != 0) {
                continue;
            }
            g.sum += cents;
            break;
        }
    }
    // The ordered map sorts by section and then by account number, which is the order of the
    // peer's ORDER BY and lets the loop below notice a new section by comparing neighbours.
    std::map<std::pair<std::string, int64_t>, int64_t> groups;
    for (const Group& g : table)
        if (g.used) groups[{std::string(g.dept, sizeof g.dept), g.acct}] = g.sum;
    std::map<int64_t, std::string> names;
    for (uint32_t r = 1; r <= acc.h.n_slots; r++)
        if (acc.live(r))
            names[decimal_at(acc.rec(r), acc_no)] =
                std::string((const char*)acc.rec(r) + acc_name.offset, acc_name.length);
    FILE* out = std::fopen(out_path.c_str(), "w");
    if (!out) die("cannot write " + out_path);
    char line[256];
    std::string section;
    int64_t section_sum = 0;
    // Gives hundredths of a percent, which put_number then prints with two decimals: 2500 cents of
    // an income of 10000 give 2500, shown as 25.00. Fractions are cut off, and without income the
    // result is 0.
    auto percent = [&](int64_t cents) { return income ? (int64_t)((double)cents * 10000.0 / (double)income) : 0; };
    auto close_section = [&] {
        if (section.empty()) return;
        char* o = put_number(line, section_sum, 69, true);
        o = put_number(o, percent(section_sum), 8, true);
        *o++ = '\n';
        std::fwrite(line, 1, (size_t)(o - line), out);
    };
    for (const auto& [key, sum] : groups) {
        if (key.first != section) {
            close_section();
            section = key.first;
            section_sum = 0;
            std::fprintf(out, "%s\n", section.c_str());
        }
        section_sum += sum;
        char* o = put_spaces(line, 8);
        o = put_number(o, key.second, 3, false);
        o = put_spaces(o, 3);
        // An account without a live record gets an empty name from the map, and put_text then
        // copies nothing.
        const std::string& name = names[key.second];
        o = put_text(o, (const uint8_t*)name.data(), std::min<int>(25, (int)name.size()));
        o = put_number(o, sum, 28, true);
        o = put_number(o, percent(sum), 8, true);
        *o++ = '\n';
        std::fwrite(line, 1, (size_t)(o - line), out);
    }
    close_section();
    char* o = put_number(line, income - outflow, 69, true);
    o = put_number(o, percent(income - outflow) / 100, 8, true);
    *o++ = '\n';
    std::fwrite(line, 1, (size_t)(o - line), out);
    std::fclose(out);
    return bench_now() - t;
}

}  // namespace

int main(int argc, char** argv) {
    g_bench_name = "cw_report_bench";
    std::string dir = argc > 1 ? argv[1] : (fs::temp_directory_path() / "cw_report_bench").string();
    // Text that is no number reads as 0 and is raised to 1, so each median has at least one time
    // to work on.
    int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // CW_BENCH_REUSE takes the books (and the peer's database) a run with
    // CW_BENCH_KEEP left in DIR, for profiling one side again and again.
    const bool reuse = getenv("CW_BENCH_REUSE") && fs::exists(dir + "/peer.sqlite");
    // Everything in DIR is deleted here, and again at the end unless CW_BENCH_KEEP is set, so it
    // has to be a directory that holds nothing else of value.
    if (!reuse) fs::remove_all(dir);
    fs::create_directories(dir);
    df_set_data_dir(dir + "/");
    std::string printer = dir + "/printer.txt";
    plat_printer_set_path(printer);

    // The books are generated even when the files are reused, because the reports and their peers
    // take the bank names and the period from them.
    BgBooks books = bg_generate(BgSpec{});
    std::string where;
    std::string db = dir + "/peer.sqlite";
    if (!reuse) {
        if (bg_write(books, &where)) die("writing the books: " + where);
        load_sqlite(db, books);
    }
    std::fprintf(stderr, "books: %zu entries, %zu allocation lines, %d banks\n", books.entries.size(),
                 books.lines.size(), (int)books.banks.size());

    // CW_BENCH_PROFILE=NAME runs only the engine side of one workload
    // (register, cashflow, consol, rebuild) or one floor (register_floor,
    // cashflow_floor, consol_floor), for a profiler.
    if (const char* only = getenv("CW_BENCH_PROFILE")) {
        // These runs print no timing lines. A name that matches nothing runs nothing, and the
        // early return leaves the directory in place for the next profile.
        std::string w = only;
        for (int i = 0; i < runs; i++) {
            if (w == "register") engine_report(PRT_REGISTER, books);
            if (w == "cashflow") engine_report(CASH, books);
            if (w == "consol") engine_report(CASH2, books);
            if (w == "rebuild") engine_rebuild();
            long lines = 0;
            if (w == "register_floor") floor_register(dir + "/floor_register.txt", books, &lines);
            if (w == "cashflow_floor") floor_cashflow(dir + "/floor_cash.txt", books, false);
            if (w == "consol_floor") floor_cashflow(dir + "/floor_cash.txt", books, true);
        }
        return 0;
    }
    // The three sides take turns within each round, so a slow spell of the machine falls on all of
    // them and not on one alone.
    std::vector<double> eng, peer, floor;
    long rows = 0, floor_rows = 0;
    for (int i = 0; i < runs; i++) {
        eng.push_back(engine_report(PRT_REGISTER, books));
        peer.push_back(sqlite_register(db, dir + "/peer_register.txt", books, &rows));
        floor.push_back(floor_register(dir + "/floor_register.txt", books, &floor_rows));
    }
    // Equal line counts show that the floor picked as many entries as the query; a floor that
    // skipped some would look faster than it is.
    if (floor_rows != rows)
        die("the floor printed " + std::to_string(floor_rows) + " lines, the peer " + std::to_string(rows));
    fs::copy_file(dir + "/device.prn", dir + "/out_register.prn", fs::copy_options::overwrite_existing);
    std::fprintf(stderr, "register: %ld lines of the first bank, report file %ju bytes\n", rows,
                 (uintmax_t)fs::file_size(dir + "/device.prn"));
    report("report_register_99k", median(eng), median(peer));
    report("register_floor", median(eng), median(floor));

    struct {
        const char* name;
        const char* floor_name;
        void (*proc)();
        bool consol;
    } cash[] = {{"report_cashflow_99k", "cashflow_floor", CASH, false},
                {"report_cashflow_consol_99k", "cashflow_consol_floor", CASH2, true}};
    for (const auto& c : cash) {
        eng.clear();
        peer.clear();
        floor.clear();
        for (int i = 0; i < runs; i++) {
            // The old printer file goes before every run, outside the measured time, so the copy
            // and the size taken after the loop belong to the last run only. Removing a file that
            // isn't there is no error.
            fs::remove(printer);
            eng.push_back(engine_report(c.proc, books));
            peer.push_back(sqlite_cashflow(db, dir + "/peer_cash.txt", books, c.consol));
            floor.push_back(floor_cashflow(dir + "/floor_cash.txt", books, c.consol));
        }
        fs::copy_file(printer, dir + "/out_" + c.name + ".prn", fs::copy_options::overwrite_existing);
        std::fprintf(stderr, "%s: printer file %ju bytes\n", c.name, (uintmax_t)fs::file_size(printer));
        report(c.name, median(eng), median(peer));
        report(c.floor_name, median(eng), median(floor));
    }

    // The rebuild has no SQLite side, so the peer list holds the times of the floor here.
    eng.clear();
    peer.clear();
    long sink = 0;
    for (int i = 0; i < runs; i++) {
        eng.push_back(engine_rebuild());
        peer.push_back(floor_rebuild(&sink));
    }
    report("rebuild_floor", median(eng), median(peer));
    // The test makes the slot count part of the program's visible behaviour, so the compiler has
    // to keep the counting in floor_rebuild. The line it may print carries no result.
    if (sink == 42) std::printf("\n");
    if (!getenv("CW_BENCH_KEEP")) fs::remove_all(dir);
    return 0;
}
