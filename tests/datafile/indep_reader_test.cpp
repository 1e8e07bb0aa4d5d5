// The engine's files read back by the independent reader: every byte the
// format fixes, after CREATE, after long runs of ADD, PUT and DELETE, and
// after a rebuild of the keys by the program itself.
#include "seed.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "datafile.h"
#include "errors.h"
#include "fatal.h"
#include "fixstr.h"
#include "indep_reader.h"
#include "records.h"
#include "tempdir.h"

namespace {

namespace fs = std::filesystem;

// Carries a fatal engine error as a C++ exception. Throwing it from the intercept unwinds the
// running test, so local objects such as IrDir are destroyed on the way out once the exception is
// caught further up.
struct IrStop {
    std::string text;
    int code;
};
void ir_throw_on_fatal(const std::string& text, int code) { throw IrStop{text, code}; }

// A data directory of its own for one test, with the engine pointed at it.
struct IrDir {
    std::string dir;
    // Saves nothing of the earlier engine settings: the destructor puts back fixed defaults
    // instead. Two of these objects alive at once would therefore disturb each other, and the
    // tests keep one at a time.
    IrDir() {
        dir = cw_make_temp_dir("cw_ir").string();
        df_set_data_dir(dir);
        df_set_memory_budget(DF_DEFAULT_MEMORY);
        rt_set_fatal_intercept(ir_throw_on_fatal);
        // The bytes of the files do not depend on flushing, and thousands of
        // flushed operations would take minutes.
        df_set_sync(DF_SYNC_OFF);
        records_reset();
    }
    // Files still open must be closed while their directory exists, so the loop comes before the
    // removal. The error_code form of remove_all reports a failed removal through ec instead of
    // throwing out of a destructor.
    ~IrDir() {
        for (DataFile* f : DATA_FILES)
            if (f->st) CLOSE(*f);
        df_set_sync(DF_SYNC_NORMAL);
        rt_set_fatal_intercept(nullptr);
        df_set_data_dir("");
        df_set_memory_budget(DF_DEFAULT_MEMORY);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
};

// A file that cannot be opened yields an empty vector, not an error, so a missing file shows up as
// a difference or a decoding problem in whatever check receives the bytes.
IrBytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return IrBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads at most the first 85 bytes, the length of a data file header, which is far cheaper than
// the whole file after every operation. A shorter file gives a shorter vector through gcount, so
// callers can test the size. It also serves key files, whose decoded fields lie within the first
// 35 bytes.
IrBytes read_header(const std::string& path) {
    IrBytes b(85, 0);
    std::ifstream in(path, std::ios::binary);
    in.read((char*)b.data(), 85);
    b.resize((size_t)in.gcount());
    return b;
}

// Snapshot of a whole directory keyed by bare file name, so that two snapshots can be compared for
// changed, added and vanished files.
std::map<std::string, IrBytes> read_dir(const std::string& dir) {
    std::map<std::string, IrBytes> m;
    for (const auto& ent : fs::directory_iterator(dir))
        m[ent.path().filename().string()] = read_file(ent.path().string());
    return m;
}

// Caps the message at 20 problems, since one misplaced byte can throw off many later checks. With
// 25 problems it prints 20 lines and "... 5 more".
std::string join(const IrProblems& p) {
    std::string s;
    for (size_t i = 0; i < p.size() && i < 20; i++) s += "\n  " + p[i];
    if (p.size() > 20) s += "\n  ... " + std::to_string(p.size() - 20) + " more";
    return s;
}

// Pairs the reader's declaration with the engine's file through the name, the one thing both sides
// share. An unknown name throws, because returning a reference leaves no way to say "none".
DataFile& engine_file(const IrFile& f) {
    for (DataFile* d : DATA_FILES)
        if (std::string(d->decl->name) == f.name) return *d;
    throw std::runtime_error(std::string("no engine file ") + f.name);
}

// ---- The clock, as the change stamp reads it ----

int64_t days_from_civil(int64_t y, int m, int d) {
    // Counts years from March, so that the leap day falls at the end of a year and the month
    // formula needs no leap test. January and February belong to the year before: 1 January 1801
    // becomes y = 1800, era 4, yoe 200, doy 306, giving 657742 days since 1 March of year 0.
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

// date * 10^8 + time: the stamp as one number that orders like (date, time).
int64_t clock_stamp() {
    // Seconds and hundredths both come from this single reading. Two readings could straddle a
    // second and give a stamp almost a second off, outside the bounds that expect_stamp allows.
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    int64_t cs = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
    std::tm tm = *std::localtime(&t);
    // Day number in which 1 January 1801 is 4. By this count 9 January 2020 is day 80000, which is
    // where the dates drawn by long_of begin.
    int64_t day = days_from_civil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) - days_from_civil(1801, 1, 1) + 4;
    // Hundredths of a second since midnight, plus one, so midnight itself is 1 and not 0.
    // 12:34:56.78 gives 4529600 + 78 + 1 = 4529679. The largest value of an ordinary day is
    // 8640000, below the factor 10^8, so the time cannot spill into the day.
    int64_t time = ((tm.tm_hour * 60 + tm.tm_min) * 60 + tm.tm_sec) * 100 + cs + 1;
    return day * 100000000 + time;
}

// Packs the stamp in a header the same way clock_stamp does, so the two compare directly. The
// bytes must hold a full 85-byte header; the length is not checked here.
int64_t stamp_of(const IrBytes& file) {
    IrHeader h = ir_decode_header(file.data());
    return (int64_t)h.date * 100000000 + h.time;
}

// The stamp is the clock at the change, one hundredth later when that
// would repeat the stamp already held.
void expect_stamp(int64_t got, int64_t before, int64_t after, int64_t previous, const std::string& what) {
    EXPECT_GE(got, before) << what << ": stamp " << got << " before the change began (" << before << ")";
    // The extra hundredth admits a stamp pushed forward to avoid a repeat. If the held stamp and
    // the clock are both at 500, the change is stamped 501 although the clock read afterwards may
    // still say 500.
    EXPECT_LE(got, after + 1) << what << ": stamp " << got << " beyond the clock after the change (" << after << ")";
    EXPECT_NE(got, previous) << what << ": stamp repeats the one held before";
}

// ---- What the data file must hold: the slot rules replayed ----

struct Model {
    const IrFile* f;
    std::vector<IrSlot> slots;
    uint32_t head = 0, deleted = 0, first = 0, last = 0;

    uint32_t add(const IrBytes& data) {
        uint32_t r;
        // The slot deleted last is reused first. After deleting 3 and then 5 the head is 5 and its
        // link is 3, so the next adds take 5, then 3, and after that the file grows at its end.
        if (head != 0 && (slots[head - 1].status & 0x10)) {
            r = head;
            head = slots[r - 1].link;
            deleted--;
            // The whole slot is replaced, so a reused one loses its rewritten and deleted bits and
            // its old link. The link must be read into head before this line wipes it.
            slots[r - 1] = {0x01, 0, data};
        } else {
            slots.push_back({0x01, 0, data});
            r = (uint32_t)slots.size();
        }
        if (r > last) last = r;
        // Zero means that no record was live, so it has to be tested apart from the comparison;
        // otherwise no record number could ever be less than it.
        if (first == 0 || r < first) first = r;
        return r;
    }
    void put(uint32_t r, const IrBytes& data) {
        IrSlot& s = slots[r - 1];
        // Sets the rewritten bit and drops a hold. The added bit stays, so 0x41 becomes 0x05.
        s.status = (uint8_t)((s.status | 0x04) & ~0x40);
        s.data = data;
    }
    // Marks the slot, puts it at the front of the deleted chain and repairs first and last. The
    // data is left as it was, and compare_with_model compares the data of deleted slots too, so a
    // delete that wiped the record on disk would be reported. The record must be live: a second
    // delete would link the slot to itself.
    void del(uint32_t r) {
        IrSlot& s = slots[r - 1];
        s.status = (uint8_t)((s.status | 0x10) & ~0x40);
        s.link = head;
        head = r;
        deleted++;
        if (r == last) {
            last = 0;
            // The condition tests q before lowering it, so the body sees r - 1 down to 1. For r =
            // 5 it visits 4, 3, 2, 1; for r = 1 it does not run and last stays 0, which is right
            // for a file with nothing live below.
            for (uint32_t q = r; q-- > 1;)
                if (!(slots[q - 1].status & 0x10)) {
                    last = q;
                    break;
                }
        }
        // Not an else branch: when the only live record goes, it is both first and last, and both
        // must fall back to 0.
        if (r == first) {
            first = 0;
            for (uint32_t q = r + 1; q <= slots.size(); q++)
                if (!(slots[q - 1].status & 0x10)) {
                    first = q;
                    break;
                }
        }
    }
    // Builds the list anew on each call by a scan over all slots, in ascending record order. The
    // copy stays valid while records are deleted from the model, which the draining loops rely on.
    std::vector<uint32_t> live() const {
        std::vector<uint32_t> v;
        for (uint32_t r = 1; r <= slots.size(); r++)
            if (!(slots[r - 1].status & 0x10)) v.push_back(r);
        return v;
    }
    // Whether data would give a unique key a value another live record has.
    bool duplicates(const IrBytes& data, uint32_t except) const {
        for (const IrKey& k : f->keys) {
            // Bit 0x10 in the attributes marks a key that admits equal values, so nothing can
            // collide there. Blank values are passed over on both sides, since such records have
            // no entry in the key.
            if (k.attributes & 0x10) continue;
            if (ir_key_blank(*f, k, data.data())) continue;
            IrBytes v = ir_key_value(*f, k, data.data());
            for (uint32_t r : live())
                if (r != except && !ir_key_blank(*f, k, slots[r - 1].data.data()) &&
                    ir_key_value(*f, k, slots[r - 1].data.data()) == v)
                    return true;
        }
        return false;
    }
};

// Reports every mismatch instead of stopping at the first, because a wrong slot and a wrong header
// count seen together tell more than either alone.
void compare_with_model(const IrDataFile& d, const Model& m, IrProblems* p) {
    const std::string n = m.f->name;
    auto want = [&](const char* what, uint64_t got, uint64_t expected) {
        if (got != expected)
            p->push_back(n + ": " + what + " is " + std::to_string(got) + ", expected " + std::to_string(expected));
    };
    want("slot count", d.h.n_slots, m.slots.size());
    want("deleted count", d.h.n_deleted, m.deleted);
    want("deleted chain head", d.h.chain_head, m.head);
    want("first live record", d.h.first_live, m.first);
    want("last live record", d.h.last_live, m.last);
    // Bounded by the shorter list so that differing slot counts, already reported above, do not
    // lead to reading past the end.
    for (size_t i = 0; i < std::min(d.slots.size(), m.slots.size()); i++) {
        const IrSlot& a = d.slots[i];
        const IrSlot& b = m.slots[i];
        std::string r = "record " + std::to_string(i + 1);
        want((r + " status").c_str(), a.status, b.status);
        // The link is compared just for deleted slots, where it forms the chain.
        if (b.status & 0x10) want((r + " link").c_str(), a.link, b.link);
        std::string diff = ir_first_difference(b.data, a.data);
        if (!diff.empty()) p->push_back(n + ": " + r + " data: " + diff);
    }
}

// Reads the data file and all its key files from disk and checks them.
IrProblems check_on_disk(const IrDir& dd, const IrFile& f, const Model* m, IrDataFile* out = nullptr) {
    IrProblems p;
    IrDataFile d;
    if (!ir_read_data_file(read_file(dd.path(f.name)), f, &d, &p)) return p;
    if (m) compare_with_model(d, *m, &p);
    for (size_t k = 1; k <= f.keys.size(); k++)
        ir_check_key_file(read_file(dd.path(ir_key_file_name(f.name, (int)k))), f, (int)k,
                          ir_expected_entries(f, (int)k, d), &p);
    if (out) *out = d;
    return p;
}

// ---- Records: the engine's buffer and the image the reader expects ----

using Rng = std::mt19937;

// Both bounds are included, hence the "size - 1" at the callers that index with it. The standard
// fixes the numbers of mt19937 but not how this distribution uses them, so one seed may give other
// records under another standard library.
int64_t pick(Rng& rng, int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); }

// Names in both cases, with bytes above 127 (never folded) and blanks.
const char* const NAMES[] = {"Acme Hardware",
                             "ACME HARDWARE",
                             "acme hardware",
                             "Zed's Diner",
                             "zed's diner",
                             "Caf\xE9 Noir",
                             "CAF\xC9 NOIR",
                             "",
                             "  ",
                             "Electric Co",
                             "electric co",
                             "Water Dept",
                             "a",
                             "A",
                             "~tilde",
                             "{brace}",
                             "Mort Gage",
                             "mort gage",
                             "\x7F"
                             "del",
                             "Rent"};

// Twenty names drawn over and over give many equal key values, which tests the order of equal
// entries by record number as well as the refusal of duplicates.
std::string name_of(Rng& rng) { return NAMES[pick(rng, 0, std::size(NAMES) - 1)]; }

// Amounts around zero and at the field's limits.
int64_t amount_of(Rng& rng, int digits) {
    int64_t top = 1;
    for (int i = 0; i < digits; i++) top *= 10;
    top -= 1;
    switch (pick(rng, 0, 5)) {
        case 0:
            return 0;
        case 1:
            return pick(rng, -3, 3);
        case 2:
            return top;
        case 3:
            return -top;
        default:
            return pick(rng, -top, top);
    }
}

// Two draws in five fall in a span of 31 values, so equal dates are common; the full-range draw
// brings in negative values and both extremes of the sign bit.
int32_t long_of(Rng& rng) {
    switch (pick(rng, 0, 4)) {
        case 0:
            return 0;
        case 1:
            return (int32_t)pick(rng, -3, 3);
        case 2:
            return (int32_t)pick(rng, INT32_MIN, INT32_MAX);
        default:
            return (int32_t)pick(rng, 80000, 80030);  // days in 2020
    }
}

// One value goes two ways: into the engine's buffer by the engine's own code, and into the
// expected image by the reader's. Comparing the file with the image later tests the engine's
// string storage. The generators follow the same pattern for numbers.
void set_str(char* dst, size_t n, const std::string& v, IrBytes& img, const IrFile& f, const char* field) {
    fs_set(dst, n, v);
    ir_set_string(img, f, field, v);
}

// Fills the engine's REGISTER buffer and returns the record image that must reach the disk. The
// buffer is cleared first, matching the blank image, so a field left over from the last record
// cannot appear in one and not the other.
IrBytes gen_register(Rng& rng) {
    const IrFile& f = ir_file("REGISTER.DAT");
    IrBytes img = ir_blank_record(f);
    CLEAR(REGISTER);
    REG.DATE = pick(rng, 0, 3) == 0 ? 0 : long_of(rng);
    ir_set_long(img, f, "REG:DATE", REG.DATE);
    set_str(REG.PAYEE, 25, name_of(rng), img, f, "REG:PAYEE");
    set_str(REG.STREET, 25, name_of(rng), img, f, "REG:STREET");
    set_str(REG.CSZ, 25, "Springfield", img, f, "REG:CSZ");
    set_str(REG.REFERENCE, 25, "memo " + std::to_string(pick(rng, 0, 99)), img, f, "REG:REFERENCE");
    int64_t che = amount_of(rng, 7), dep = amount_of(rng, 9), acct = amount_of(rng, 3);
    // One number in ten is 0, and one in ten of the rest is negative, about 9 in 100 overall. The
    // limit 99999 is the largest five-digit value.
    int64_t id = pick(rng, 0, 9) == 0 ? 0 : (pick(rng, 0, 9) == 0 ? -pick(rng, 1, 99999) : pick(rng, 1, 99999));
    REG.CHE_AMOUNT = Dec{che, 2};
    REG.DEP_AMOUNT = Dec{dep, 2};
    REG.MARK = (uint8_t)pick(rng, 0, 1);
    REG.ACCT = Dec{acct, 0};
    REG.ID_NO = Dec{id, 0};
    ir_set_decimal(img, f, "REG:CHE_AMOUNT", che);
    ir_set_decimal(img, f, "REG:DEP_AMOUNT", dep);
    ir_set_byte(img, f, "REG:MARK", REG.MARK);
    ir_set_decimal(img, f, "REG:ACCT", acct);
    ir_set_decimal(img, f, "REG:ID_NO", id);
    set_str(REG.BANK, 20, pick(rng, 0, 1) ? "First National" : "SAVINGS", img, f, "REG:BANK");
    return img;
}

IrBytes gen_payee(Rng& rng) {
    const IrFile& f = ir_file("PAYEE.DAT");
    IrBytes img = ir_blank_record(f);
    CLEAR(PAYEE);
    set_str(PAY.NAME, 25, name_of(rng), img, f, "PAY:NAME");
    // Two records in three get an empty address, so many records agree beyond the name or differ
    // in a single part.
    set_str(PAY.ADDRESS, 25, pick(rng, 0, 2) ? "" : name_of(rng), img, f, "PAY:ADDRESS");
    set_str(PAY.CSZ, 25, pick(rng, 0, 2) ? "" : std::to_string(pick(rng, 0, 20)), img, f, "PAY:CSZ");
    return img;
}

IrBytes gen_accounts(Rng& rng) {
    const IrFile& f = ir_file("ACCOUNTS.DAT");
    IrBytes img = ir_blank_record(f);
    CLEAR(ACCOUNTS);
    // Few distinct names and numbers, so that unique keys collide often.
    set_str(ACC.NAME, 25, name_of(rng) + (pick(rng, 0, 1) ? std::to_string(pick(rng, 0, 30)) : ""), img, f, "ACC:NAME");
    // With fewer than 2000 possible numbers and a fifth of the draws being 0, both repeated and
    // zero account numbers turn up within a few hundred operations.
    int64_t acct = pick(rng, 0, 4) == 0 ? 0 : pick(rng, -999, 999);
    ACC.ACCT = Dec{acct, 0};
    ir_set_decimal(img, f, "ACC:ACCT", acct);
    return img;
}

IrBytes gen_beg_bal(Rng& rng) {
    const IrFile& f = ir_file("BEG_BAL.DAT");
    IrBytes img = ir_blank_record(f);
    CLEAR(BEG_BAL);
    int64_t bal = amount_of(rng, 9);
    BEG.BEG_BAL = Dec{bal, 2};
    ir_set_decimal(img, f, "BEG:BEG_BAL", bal);
    set_str(BEG.BANK, 20, name_of(rng), img, f, "BEG:BANK");
    return img;
}

IrBytes gen_category(Rng& rng) {
    const IrFile& f = ir_file("CATEGORY.DAT");
    IrBytes img = ir_blank_record(f);
    CLEAR(CATEGORY);
    // Ranges are kept narrow on purpose to the test: about 600 id numbers and 41 account numbers
    // spread over up to 1500 operations yield runs of equal values in both signs.
    int64_t id = pick(rng, 0, 5) == 0 ? 0 : pick(rng, -300, 300);
    int64_t amt = amount_of(rng, 9), acct = pick(rng, 0, 5) == 0 ? 0 : pick(rng, -20, 20);
    CAT.ID_NO = Dec{id, 0};
    CAT.DATE = long_of(rng);
    CAT.CHE_AMOUNT = Dec{amt, 2};
    CAT.ACCT = Dec{acct, 0};
    ir_set_decimal(img, f, "CAT:ID_NO", id);
    ir_set_long(img, f, "CAT:DATE", CAT.DATE);
    ir_set_decimal(img, f, "CAT:CHE_AMOUNT", amt);
    ir_set_decimal(img, f, "CAT:ACCT", acct);
    const char* depts[] = {"OUTFLOW", "INCOME", "outflow", "Income", ""};
    set_str(CAT.DEPT, 10, depts[pick(rng, 0, 4)], img, f, "CAT:DEPT");
    set_str(CAT.PAYEE, 25, name_of(rng), img, f, "CAT:PAYEE");
    set_str(CAT.BANK, 20, "First National", img, f, "CAT:BANK");
    set_str(CAT.TAX, 1, pick(rng, 0, 1) ? "Y" : "", img, f, "CAT:TAX");
    return img;
}

IrBytes gen_banks(Rng& rng) {
    const IrFile& f = ir_file("BANKS.DAT");
    IrBytes img = ir_blank_record(f);
    CLEAR(BANKS);
    set_str(BAN.NAME, 20, name_of(rng), img, f, "BAN:NAME");
    return img;
}

IrBytes gen_control(Rng& rng) {
    const IrFile& f = ir_file("CONTROL.DAT");
    IrBytes img = ir_blank_record(f);
    CLEAR(CONTROL);
    set_str(CON.BANK, 20, name_of(rng), img, f, "CON:BANK");
    set_str(CON.NAME, 25, name_of(rng), img, f, "CON:NAME");
    set_str(CON.PERIOD, 35, "Year " + std::to_string(pick(rng, 1990, 2030)), img, f, "CON:PERIOD");
    CON.START_DATE = long_of(rng);
    CON.END_DATE = long_of(rng);
    ir_set_long(img, f, "CON:START_DATE", CON.START_DATE);
    ir_set_long(img, f, "CON:END_DATE", CON.END_DATE);
    return img;
}

struct Workload {
    const char* file;
    IrBytes (*gen)(Rng&);
    int ops;
};

const Workload WORKLOADS[] = {
    {"REGISTER.DAT", gen_register, 2500}, {"PAYEE.DAT", gen_payee, 700},        {"ACCOUNTS.DAT", gen_accounts, 400},
    {"BEG_BAL.DAT", gen_beg_bal, 400},    {"CATEGORY.DAT", gen_category, 1500}, {"BANKS.DAT", gen_banks, 300},
    {"CONTROL.DAT", gen_control, 40},
};

// Runs ADD, PUT and DELETE on one file, mirrors each in the model, and
// checks the stamp after every operation and everything at checkpoints.
// Depths of each key seen at the checkpoints, in order.
using DepthLog = std::map<std::string, std::vector<int>>;

// Appends the present depth of each key to its list. The depth is a two-byte field at offset 33,
// so 35 bytes are the least that can be decoded, and a shorter file is passed over without an
// entry.
void track_depths(const IrDir& dd, const IrFile& f, DepthLog* log) {
    if (!log) return;
    for (size_t k = 1; k <= f.keys.size(); k++) {
        IrBytes h = read_header(dd.path(ir_key_file_name(f.name, (int)k)));
        if (h.size() >= 35) (*log)[f.keys[k - 1].name].push_back(ir_decode_key_header(h.data()).depth);
    }
}

enum class Drain { KEEP, ALL_BUT_ONE };

// Expects a fresh Model and creates the file itself, so both start empty. Its ASSERT macros return
// from this function alone: the caller must look at HasFatalFailure before it goes on, or later
// steps would run on a broken file.
void run_workload(const IrDir& dd, const Workload& w, unsigned seed, Drain drain, Model* m,
                  DepthLog* depths = nullptr) {
    const IrFile& f = ir_file(w.file);
    DataFile& df = engine_file(f);
    Rng rng(seed);
    m->f = &f;
    CREATE(df);
    ASSERT_EQ(err_code(), 0) << f.name << " CREATE";
    int64_t held = stamp_of(read_header(dd.path(f.name)));
    for (int op = 1; op <= w.ops; op++) {
        std::vector<uint32_t> live = m->live();
        // An empty file forces an ADD, as there is nothing to rewrite or delete. Otherwise adds
        // take six draws in ten and deletes two, so the file grows on average by nearly 0.4
        // records per operation while freed slots are constantly reused.
        int kind = live.empty() ? 0 : (int)pick(rng, 0, 9);  // 0-5 add, 6-7 put, 8-9 delete
        uint32_t target = live.empty() ? 0 : live[pick(rng, 0, (int64_t)live.size() - 1)];
        std::string what = std::string(f.name) + " seed " + std::to_string(seed) + " op " + std::to_string(op);
        if (kind >= 6) {
            // PUT and DELETE act on the record that GET made current. The GET comes before the
            // generator runs, because it fills the same buffer that the generator then overwrites
            // with the new contents.
            GET(df, (int32_t)target);
            ASSERT_EQ(err_code(), 0) << what << " GET " << target;
        }
        // Taken after the GET, so that just the change under test lies between this header and the
        // one read afterwards.
        IrBytes before_header = read_header(dd.path(f.name));
        int64_t before = clock_stamp();
        bool expect_dup = false;
        if (kind <= 5) {
            IrBytes img = w.gen(rng);
            // Asked before the model changes. Asked after the model's add, the new record would be
            // found as its own duplicate.
            expect_dup = m->duplicates(img, 0);
            ADD(df);
            what += " ADD";
            if (!expect_dup) {
                uint32_t r = m->add(img);
                // The engine must choose the same slot as the model, which tests the reuse of
                // deleted slots at once and not merely at the next checkpoint.
                EXPECT_EQ((uint32_t)POINTER(df), r) << what << ": record number";
            }
        } else if (kind <= 7) {
            IrBytes img = w.gen(rng);
            expect_dup = m->duplicates(img, target);
            PUT(df);
            what += " PUT " + std::to_string(target);
            if (!expect_dup) m->put(target, img);
        } else {
            DELETE(df);
            what += " DELETE " + std::to_string(target);
            m->del(target);
        }
        int64_t after = clock_stamp();
        // Code 40 is what a refused duplicate must give, and the model is left alone in that case.
        // An unexpected success is as much a failure as an unexpected error.
        ASSERT_EQ(err_code(), expect_dup ? 40 : 0) << what << ": " << err_text();
        IrBytes now = read_header(dd.path(f.name));
        if (expect_dup) {
            // Covers counts, chain and stamp together: a refusal must leave all 85 bytes as they
            // were.
            EXPECT_EQ(ir_first_difference(before_header, now), "") << what << ": refused change touched the header";
        } else {
            int64_t got = stamp_of(now);
            expect_stamp(got, before, after, held, what);
            // Carried forward so that two changes within the same hundredth of a second must still
            // get different stamps.
            held = got;
        }
        // The full check rereads every slot and key, too slow for each operation. With 700
        // operations it runs after 250, 500 and 700; the second condition covers the remainder.
        if (op % 250 == 0 || op == w.ops) {
            IrProblems p = check_on_disk(dd, f, m);
            ASSERT_TRUE(p.empty()) << what << ":" << join(p);
            track_depths(dd, f, depths);
        }
    }
    // Then all records but one go again, in random order, so that leaves and
    // inner nodes empty out and the root collapses level by level.
    std::vector<uint32_t> live = drain == Drain::KEEP ? std::vector<uint32_t>{} : m->live();
    std::shuffle(live.begin(), live.end(), rng);
    // Dropping the last of the shuffled list picks the survivor at random. The size test matters
    // because pop_back on an empty vector is undefined.
    if (!live.empty()) live.pop_back();
    int n = 0;
    for (uint32_t r : live) {
        std::string what =
            std::string(f.name) + " seed " + std::to_string(seed) + " draining, DELETE " + std::to_string(r);
        GET(df, (int32_t)r);
        DELETE(df);
        ASSERT_EQ(err_code(), 0) << what << ": " << err_text();
        m->del(r);
        // Counting deletions, not record numbers, spaces the checks evenly in a shuffled list. For
        // 280 deletions they come after 100, 200 and 280, so the final state is always among them
        // when there was anything to delete.
        if (++n % 100 == 0 || n == (int)live.size()) {
            IrProblems p = check_on_disk(dd, f, m);
            ASSERT_TRUE(p.empty()) << what << ":" << join(p);
            track_depths(dd, f, depths);
        }
    }
}

// Returns what std::system gives, which callers compare with 0 for success; on POSIX any other
// value is a wait status and not the plain exit code.
int run_program(const std::string& args) {
    std::string cmd = std::string(CW_BINARY) + " " + args + " >/dev/null 2>&1";
    return std::system(cmd.c_str());
}

// The lines of --check that are about the files themselves (headers and
// keys), leaving out those about the books, which random records never
// keep consistent.
std::vector<std::string> file_problems(const std::string& dir) {
    // The output file lies inside the directory being checked, so it must be gone before the
    // function returns: the caller compares directory listings taken before and after.
    const std::string out = dir + "/check.out";
    std::system((std::string(CW_BINARY) + " --check --data-dir " + dir + " >" + out + " 2>&1").c_str());
    std::vector<std::string> lines;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
        // A search from position 0 matches at the start of the line alone. "REGISTER.DAT record
        // 12" is left out, while a line naming REGISTER.DAT in other words, or a record of another
        // file, is kept.
        const bool books = line.rfind("REGISTER.DAT record ", 0) == 0 || line.rfind("CATEGORY.DAT record ", 0) == 0 ||
                           line.rfind("BEG_BAL.DAT record ", 0) == 0;
        if (!books) lines.push_back(line);
    }
    std::filesystem::remove(out);
    return lines;
}

// ---- Tests ------------------------------------------------------------------

TEST(IndependentReader, ShouldRebuildTheSpecimenTreesOfTheFormat) {
    // The reader's own arithmetic against the worked cases of the format:
    // 72 entries at 71 per node give a root and two leaves (nodes 2 and 3);
    // no entries give the 1024 bytes of a new key file.
    const IrFile& f = ir_file("REGISTER.DAT");
    // A node is 512 bytes with 13 for the count and the three links. Entries of 7 bytes, a
    // four-byte record number and a three-byte value, then fit 499 / 7 = 71 times.
    ASSERT_EQ(ir_per_node(f, f.keys[0]), 71);
    ASSERT_EQ(ir_per_node(f, f.keys[1]), 17);
    ASSERT_EQ(ir_per_node(ir_file("PAYEE.DAT"), ir_file("PAYEE.DAT").keys[0]), 6);
    std::vector<IrEntry> e;
    for (uint32_t r = 1; r <= 72; r++) {
        IrBytes rec = ir_blank_record(f);
        ir_set_decimal(rec, f, "REG:ID_NO", r);
        e.push_back({r, ir_key_value(f, f.keys[0], rec.data())});
    }
    IrBytes b = ir_rebuilt_key_file(f, 1, e);
    // The header takes the first 512 bytes and three nodes follow, so node n begins at n * 512.
    // That is where the decoding below finds nodes 1, 2 and 3.
    ASSERT_EQ(b.size(), 4u * 512);
    IrKeyHeader h = ir_decode_key_header(b.data());
    EXPECT_EQ(h.root, 1u);
    EXPECT_EQ(h.n_nodes, 3u);
    EXPECT_EQ(h.depth, 2);
    EXPECT_EQ(h.last_leaf, 3u);
    IrNode root = ir_decode_node(b.data() + 512, 7), l1 = ir_decode_node(b.data() + 1024, 7),
           l2 = ir_decode_node(b.data() + 1536, 7);
    // Fatal on failure, since the next lines index both entries.
    ASSERT_EQ(root.count, 2);
    EXPECT_EQ(root.entries[0].recno, 2u);
    EXPECT_EQ(root.entries[1].recno, 3u);
    EXPECT_EQ(root.entries[1].value, e.back().value);
    EXPECT_EQ(l1.count, 71);
    EXPECT_EQ(l2.count, 1);
    EXPECT_EQ(l1.next, 3u);
    EXPECT_EQ(l2.prev, 2u);
    EXPECT_EQ(l1.parent, 1u);
    IrProblems p;
    // Runs the checker over the builder's output. Both belong to the reader, so this shows that
    // they agree with each other before either is used on the engine.
    ir_check_key_file(b, f, 1, e, &p);
    EXPECT_TRUE(p.empty()) << join(p);
    EXPECT_EQ(ir_empty_key_file(f, 1).size(), 1024u);
    // A negative DECIMAL sorts before zero and positives; LONG by value.
    IrBytes neg = ir_blank_record(f), pos = ir_blank_record(f);
    ir_set_decimal(neg, f, "REG:ID_NO", -1);
    ir_set_decimal(pos, f, "REG:ID_NO", 1);
    // The vectors compare byte by byte as unsigned values. In the record, -1 begins with 0x80 and
    // would sort high, so the key value has to be a converted form and not a copy of the field.
    EXPECT_LT(ir_key_value(f, f.keys[0], neg.data()), ir_key_value(f, f.keys[0], pos.data()));
    EXPECT_EQ(neg[116], 0x80);
    EXPECT_EQ(neg[118], 0x01);
}

TEST(IndependentReader, ShouldCreateEveryFileExactlyAsDeclared) {
    IrDir dd;
    for (const IrFile& f : ir_files()) {
        int64_t before = clock_stamp();
        CREATE(engine_file(f));
        int64_t after = clock_stamp();
        ASSERT_EQ(err_code(), 0) << f.name << ": " << err_text();
        IrBytes b = read_file(dd.path(f.name));
        // A new file has no slots, so it ends exactly where record 1 would begin.
        ASSERT_EQ(b.size(), f.first_record) << f.name;
        IrProblems p;
        IrDataFile d;
        ir_read_data_file(b, f, &d, &p);
        EXPECT_EQ(d.h.n_slots + d.h.n_deleted + d.h.chain_head + d.h.first_live + d.h.last_live, 0u) << f.name;
        EXPECT_TRUE(p.empty()) << join(p);
        // A new file has no earlier stamp. Passing 0 merely demands that some stamp was written.
        expect_stamp(stamp_of(b), before, after, 0, f.name);
        for (size_t k = 1; k <= f.keys.size(); k++) {
            std::string kn = ir_key_file_name(f.name, (int)k);
            EXPECT_EQ(ir_first_difference(ir_empty_key_file(f, (int)k), read_file(dd.path(kn))), "") << kn;
        }
        // One key number past the last declared must have no file, which catches an engine that
        // creates more keys than the declaration lists.
        EXPECT_FALSE(fs::exists(dd.path(ir_key_file_name(f.name, (int)f.keys.size() + 1)))) << f.name;
    }
}

TEST(IndependentReader, ShouldKeepEveryFileAndKeyExactThroughAddPutDelete) {
    IrDir dd;
    const unsigned seed = CW_SEEDED();
    SCOPED_TRACE("seed " + std::to_string(seed));
    DepthLog depths;
    for (const Workload& w : WORKLOADS) {
        Model m;
        run_workload(dd, w, seed, Drain::ALL_BUT_ONE, &m, &depths);
        if (HasFatalFailure()) return;
    }
    // The run must have grown trees of several levels, or it proved little
    // about splits. With one record left, every root has collapsed to a
    // leaf: a root left with one child always gives way to it.
    for (const char* key : {"PAY:COMBO_KEY", "REG:PAYEE_KEY"}) {
        // Indexing adds an empty list if the key was never logged, so a misspelt name fails the
        // next line instead of passing unnoticed.
        const std::vector<int>& d = depths[key];
        ASSERT_FALSE(d.empty()) << key;
        // Takes the deepest tree of all checkpoints, as the draining at the end brings every key
        // back to depth 1.
        EXPECT_GE(*std::max_element(d.begin(), d.end()), 3) << key << " seed " << seed;
    }
    for (const auto& [key, d] : depths) EXPECT_EQ(d.back(), 1) << key << " seed " << seed << " with one record left";
}

TEST(IndependentReader, ShouldGrowAndShrinkTheTreeOfIncreasingValuesAsTheFormatSays) {
    // 72 increasing I.D. numbers: the 72nd goes into a new leaf to the right
    // of the full first leaf, and a new root takes both (nodes 1, 2, 3).
    IrDir dd;
    const IrFile& f = ir_file("REGISTER.DAT");
    CREATE(REGISTER);
    std::vector<IrEntry> e;
    for (int64_t id = 1; id <= 72; id++) {
        CLEAR(REGISTER);
        REG.ID_NO = Dec{id, 0};
        ADD(REGISTER);
        ASSERT_EQ(err_code(), 0) << id;
        IrBytes rec = ir_blank_record(f);
        ir_set_decimal(rec, f, "REG:ID_NO", id);
        // The file is new and nothing is deleted, so record numbers run with the ids and id can
        // stand for both.
        e.push_back({(uint32_t)id, ir_key_value(f, f.keys[0], rec.data())});
    }
    // In field order: root 3, 72 entries, 3 nodes, last leaf 2, last entry's record 72, first
    // entry's record 1, and depth 2 at the end. The zeros between are either the unused field or
    // values filled in from the declaration.
    IrKeyHeader h{3, 72, 3, 2, 72, 1, 0, 0, 0, 0, 0, 2};
    IrNode leaf1{71, 2, 0, 3, std::vector<IrEntry>(e.begin(), e.begin() + 71)};
    IrNode leaf2{1, 0, 1, 3, {e.back()}};
    // Each root entry pairs a child node with the highest value below it: node 1 ends with the
    // 71st value and node 2 with the 72nd. The root is node 3 here because it came into being
    // last, whereas a rebuild puts it in node 1.
    IrNode root{2, 0, 0, 0, {{1, e[70].value}, {2, e[71].value}}};
    EXPECT_EQ(ir_first_difference(ir_key_file_bytes(f, 1, h, {leaf1, leaf2, root}), read_file(dd.path("REGISTER.K01"))),
              "");
    IrProblems p = check_on_disk(dd, f, nullptr);
    EXPECT_TRUE(p.empty()) << join(p);

    // Removing every entry leaves an empty root leaf; the node count stays.
    const unsigned seed = CW_SEEDED();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::vector<int32_t> order;
    for (int32_t r = 1; r <= 72; r++) order.push_back(r);
    std::shuffle(order.begin(), order.end(), rng);
    for (int32_t r : order) {
        GET(REGISTER, r);
        DELETE(REGISTER);
        ASSERT_EQ(err_code(), 0) << r;
        // Checked after every single deletion, so a failure names the exact step at which a leaf
        // emptied wrongly or the root gave way too soon.
        p = check_on_disk(dd, f, nullptr);
        ASSERT_TRUE(p.empty()) << "after deleting record " << r << ":" << join(p);
    }
    // The temporary vector lives until the end of this full expression, and the decoder returns a
    // header by value, so nothing refers to freed bytes afterwards.
    IrKeyHeader end = ir_decode_key_header(read_file(dd.path("REGISTER.K01")).data());
    EXPECT_EQ(end.n_nodes, 3u);
    EXPECT_EQ(end.depth, 1);
    EXPECT_EQ(end.n_entries, 0u);
}

TEST(IndependentReader, ShouldRebuildEveryKeyFileByteForByteFromTheProgram) {
    IrDir dd;
    const unsigned seed = CW_SEEDED();
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (const Workload& w : WORKLOADS) {
        Model m;
        run_workload(dd, w, seed, Drain::KEEP, &m);
        if (HasFatalFailure()) return;
    }
    // Another process works on these files next, so the engine must let go of them first.
    for (DataFile* f : DATA_FILES) CLOSE(*f);
    // Damage one key of each file so that the rebuild cannot pass by leaving
    // what the engine wrote.
    for (const IrFile& f : ir_files())
        if (!f.keys.empty()) {
            // Five bytes of text replace the whole first key file. The other keys keep the
            // engine's trees, grown by splits, which the rebuild must still turn into packed ones.
            std::ofstream(dd.path(ir_key_file_name(f.name, 1)), std::ios::binary | std::ios::trunc) << "stale";
        }
    std::vector<IrBytes> data_before;
    for (const IrFile& f : ir_files()) data_before.push_back(read_file(dd.path(f.name)));

    // Everything after this compares the result with files read earlier or bytes computed here, so
    // a rebuild that failed to finish must end the test.
    ASSERT_EQ(run_program("--rebuild-keys --data-dir " + dd.dir), 0);
    for (size_t i = 0; i < ir_files().size(); i++) {
        const IrFile& f = ir_files()[i];
        IrBytes data = read_file(dd.path(f.name));
        EXPECT_EQ(ir_first_difference(data_before[i], data), "") << f.name << " changed by the rebuild";
        IrProblems p;
        IrDataFile d;
        ASSERT_TRUE(ir_read_data_file(data, f, &d, &p)) << join(p);
        for (size_t k = 1; k <= f.keys.size(); k++) {
            std::string kn = ir_key_file_name(f.name, (int)k);
            // The entries come from the data file alone, so neither the program nor the engine has
            // a say in what the rebuilt key should contain.
            std::vector<IrEntry> want = ir_expected_entries(f, (int)k, d);
            const std::string key = f.keys[k - 1].name;
            if (key == "PAY:COMBO_KEY" || key == "REG:PAYEE_KEY") {
                EXPECT_GE(ir_decode_key_header(read_header(dd.path(kn)).data()).depth, 3)
                    << kn << ": too few records to test levels";
            }
            EXPECT_EQ(ir_first_difference(ir_rebuilt_key_file(f, (int)k, want), read_file(dd.path(kn))), "")
                << kn << " seed " << seed << " (" << want.size() << " entries)";
        }
        // Replaces ".DAT" by ".KTP" by cutting four characters. A file of that name must not be
        // left behind once the rebuild is done.
        EXPECT_FALSE(fs::exists(dd.path(f.name).substr(0, dd.path(f.name).size() - 4) + ".KTP")) << f.name;
    }
    // The check reads what the rebuild wrote, finds it sound, and writes
    // nothing.
    std::map<std::string, IrBytes> all_before = read_dir(dd.dir);
    EXPECT_EQ(file_problems(dd.dir), std::vector<std::string>{});
    std::map<std::string, IrBytes> all_after = read_dir(dd.dir);
    // Must stand before the loop below, because indexing all_after with a missing name inserts it
    // and would change the size.
    EXPECT_EQ(all_after.size(), all_before.size()) << "files appeared or went";
    for (const auto& [name, bytes] : all_before) EXPECT_EQ(ir_first_difference(bytes, all_after[name]), "") << name;
}

TEST(IndependentReader, ShouldRebuildExactlyThroughSortedRunsWhenMemoryIsShort) {
    // Empty files, a single leaf, and trees of several levels, built with a
    // sort budget far below the number of entries.
    struct Case {
        const char* file;
        int records;
        size_t budget;
    } cases[] = {
        {"CATEGORY.DAT", 0, 4096}, {"CATEGORY.DAT", 5, 4096},    {"CATEGORY.DAT", 1800, 2048},
        {"PAYEE.DAT", 400, 3000},  {"REGISTER.DAT", 1200, 5000}, {"BEG_BAL.DAT", 300, 1024},
    };
    for (const Case& c : cases) {
        // A directory of its own for each case, and its constructor sets the memory budget back to
        // the default, so the small budget of one case does not slow the adds of the next.
        IrDir dd;
        const IrFile& f = ir_file(c.file);
        DataFile& df = engine_file(f);
        const Workload* w = nullptr;
        // Every file named in the cases also appears in WORKLOADS, so w is set before the loop
        // below uses it.
        for (const Workload& x : WORKLOADS)
            if (std::string(x.file) == c.file) w = &x;
        const unsigned seed = CW_SEEDED();
        SCOPED_TRACE("seed " + std::to_string(seed));
        Rng rng(seed);
        CREATE(df);
        Model m;
        m.f = &f;
        for (int i = 0; i < c.records; i++) {
            IrBytes img = w->gen(rng);
            // Records that would be refused are not offered to the engine, so a case may end up
            // with fewer records than it names.
            if (m.duplicates(img, 0)) continue;
            ADD(df);
            ASSERT_EQ(err_code(), 0) << c.file;
            m.add(img);
        }
        // Some deleted slots, which the rebuild must skip.
        std::vector<uint32_t> live = m.live();
        // The list was copied before the loop, so deleting does not shift the stepping. Without
        // earlier deletions these are records 1, 8, 15 and so on; the case with five records loses
        // record 1, and the empty one loses none.
        for (size_t i = 0; i < live.size(); i += 7) {
            GET(df, (int32_t)live[i]);
            DELETE(df);
            m.del(live[i]);
        }
        // Lowered just before BUILD, so the adds run with ordinary memory and the shortage falls
        // on the sorting of the rebuild.
        df_set_memory_budget(c.budget);
        BUILD(df);
        ASSERT_EQ(err_code(), 0) << c.file;
        IrDataFile d;
        // Also holds the data file against the model, so a BUILD that touched a record or the
        // deleted chain would be found here.
        IrProblems p = check_on_disk(dd, f, &m, &d);
        EXPECT_TRUE(p.empty()) << c.file << " " << c.records << ":" << join(p);
        for (size_t k = 1; k <= f.keys.size(); k++) {
            std::string kn = ir_key_file_name(f.name, (int)k);
            // The checker above accepts any valid tree; this demands the one packed layout,
            // whatever budget the sort had to work with.
            EXPECT_EQ(ir_first_difference(ir_rebuilt_key_file(f, (int)k, ir_expected_entries(f, (int)k, d)),
                                          read_file(dd.path(kn))),
                      "")
                << kn << " of " << c.records << " records, budget " << c.budget;
        }
        std::string base = dd.path(f.name);
        EXPECT_FALSE(fs::exists(base.substr(0, base.size() - 4) + ".KTP")) << c.file;
    }
}

TEST(IndependentReader, ShouldWriteTheStatusBitsOfHoldPutAndDelete) {
    // Status of record 2 on disk after each step: added 0x01, held 0x40,
    // rewritten 0x04 (hold dropped), deleted 0x10 (hold dropped).
    IrDir dd;
    const IrFile& f = ir_file("BANKS.DAT");
    CREATE(BANKS);
    for (const char* n : {"One", "Two", "Three"}) {
        fs_set(BAN.NAME, n);
        ADD(BANKS);
    }
    // A slot is one status byte, four link bytes and the data, so record 2 starts data_length + 5
    // bytes after record 1. Reading through at() throws if the file ends before that byte.
    auto status = [&] { return (int)read_file(dd.path(f.name)).at(f.first_record + (f.data_length + 5u)); };
    // The steps build on one another and must run in this order: each starts from the status and
    // the current record left by the one before. The lambdas capture nothing, which lets them
    // convert to plain function pointers.
    struct Step {
        const char* what;
        void (*run)();
        int want;
    } steps[] = {
        {"ADD", [] {}, 0x01},
        {"HOLD, GET",
         [] {
             // HOLD prepares the GET after it, and the held bit is then found on the disk.
             HOLD(BANKS, 0);
             GET(BANKS, 2);
         },
         0x41},
        {"RELEASE", [] { RELEASE(BANKS); }, 0x01},
        {"HOLD, GET, PUT",
         [] {
             HOLD(BANKS, 0);
             GET(BANKS, 2);
             fs_set(BAN.NAME, "Two b");
             // The rewritten bit stays from here on, which is why the later hold reads 0x45 = 0x01
             // + 0x04 + 0x40 and the deletion 0x15 = 0x01 + 0x04 + 0x10.
             PUT(BANKS);
         },
         0x05},
        {"HOLD, GET again",
         [] {
             HOLD(BANKS, 0);
             GET(BANKS, 2);
         },
         0x45},
        {"DELETE", [] { DELETE(BANKS); }, 0x15},
    };
    for (const Step& s : steps) {
        s.run();
        EXPECT_EQ(err_code(), 0) << s.what << ": " << err_text();
        EXPECT_EQ(status(), s.want) << "status after " << s.what;
        // A held record must also pass as well formed, with its key entries in place.
        IrProblems p = check_on_disk(dd, f, nullptr);
        EXPECT_TRUE(p.empty()) << s.what << ":" << join(p);
    }
}

TEST(IndependentReader, ShouldSplitAndShiftLeavesWhereTheFormatPutsThem) {
    // Six entries fill a leaf of PAY:COMBO_KEY. A seventh in the middle
    // splits it: the new node 2 goes to the left with the first three and
    // the newcomer right after them, and a new root 3 takes both. Later, an
    // entry for the full right leaf pushes that leaf's first entry over to
    // its left neighbour, which has room, instead of splitting.
    IrDir dd;
    const IrFile& f = ir_file("PAYEE.DAT");
    CREATE(PAYEE);
    std::map<std::string, IrEntry> e;  // by name
    auto add = [&](const std::string& name) {
        CLEAR(PAYEE);
        fs_set(PAY.NAME, name);
        ADD(PAYEE);
        ASSERT_EQ(err_code(), 0) << name;
        IrBytes rec = ir_blank_record(f);
        ir_set_string(rec, f, "PAY:NAME", name);
        // The record number is taken from the engine, while the value is worked out by the reader.
        // The name serves as a handle, so the expected nodes can be written as lists of names.
        e[name] = {(uint32_t)POINTER(PAYEE), ir_key_value(f, f.keys[0], rec.data())};
    };
    auto expect_tree = [&](const char* when, const IrKeyHeader& h, const std::vector<IrNode>& nodes) {
        EXPECT_EQ(ir_first_difference(ir_key_file_bytes(f, 1, h, nodes), read_file(dd.path("PAYEE.K01"))), "") << when;
    };
    // Builds an expected node from its links and names, with the count taken from the list.
    // Looking names up with at() throws on one that was never added, where plain indexing would
    // slip in an empty entry.
    auto node = [&](uint32_t next, uint32_t prev, uint32_t parent, std::vector<std::string> names) {
        IrNode n{(uint8_t)names.size(), next, prev, parent, {}};
        for (const std::string& s : names) n.entries.push_back(e.at(s));
        return n;
    };
    for (const char* n : {"AA", "BB", "CC", "DD", "EE", "FF"}) add(n);
    // Belongs between CC and DD when case is ignored. By raw bytes the small letters would sort
    // after FF, and the split would fall elsewhere.
    add("cd");
    // The left half lies in node 2, so the root names node 2 before node 1. Node numbers follow
    // the order of creation, not the order of values.
    IrNode root{2, 0, 0, 0, {{2, e["cd"].value}, {1, e["FF"].value}}};
    expect_tree("after the split", {3, 7, 3, 1, 6, 1, 0, 0, 0, 0, 0, 2},
                {node(0, 2, 3, {"DD", "EE", "FF"}), node(1, 0, 3, {"AA", "BB", "CC", "cd"}), root});
    // Brings node 1 from three entries to six, DD to II, so it is full when the next value
    // arrives.
    for (const char* n : {"GG", "HH", "II"}) add(n);
    add("ef");
    // DD has moved left and is now the highest value of node 2, so its separator changes from cd
    // to DD. The node count stays 3, and the last entry belongs to II, record 10, although ef was
    // added later as record 11.
    root.entries = {{2, e["DD"].value}, {1, e["II"].value}};
    expect_tree(
        "after the shift", {3, 11, 3, 1, e["II"].recno, 1, 0, 0, 0, 0, 0, 2},
        {node(0, 2, 3, {"EE", "ef", "FF", "GG", "HH", "II"}), node(1, 0, 3, {"AA", "BB", "CC", "cd", "DD"}), root});
}

TEST(IndependentReader, ShouldNoticeDamageAnywhereInTheFormat) {
    // A reader that passes everything proves nothing: each single-byte
    // change to a sound file, in every part the format fixes, must show.
    IrDir dd;
    const IrFile& f = ir_file("PAYEE.DAT");
    CREATE(PAYEE);
    // A fixed seed, unlike the other tests: the damage table names fixed offsets and masks, so the
    // specimen should not vary between runs.
    Rng rng(7);
    for (int i = 0; i < 80; i++) {
        gen_payee(rng);
        // The generator clears the buffer, so the name has to be set after it. These names are not
        // blank and therefore give every record an entry.
        fs_set(PAY.NAME, "Payee " + std::to_string(pick(rng, 100, 999)));
        ADD(PAYEE);
        ASSERT_EQ(err_code(), 0);
    }
    // Puts record 5 on the deleted chain, so that the damage cases have a chain head, a deleted
    // count and a link to hit.
    GET(PAYEE, 5);
    DELETE(PAYEE);
    const IrBytes data = read_file(dd.path(f.name));
    const IrBytes key = read_file(dd.path("PAYEE.K01"));
    // The check a user's files get: the key file against the entries the
    // records call for.
    auto problems = [&](const IrBytes& d, const IrBytes& k) {
        IrProblems p;
        IrDataFile parsed;
        // Keys are checked just when the data could be decoded, since the wanted entries come from
        // it.
        if (ir_read_data_file(d, f, &parsed, &p)) ir_check_key_file(k, f, 1, ir_expected_entries(f, 1, parsed), &p);
        return p;
    };
    // The undamaged specimen must pass first, or every case below would appear to succeed for the
    // wrong reason.
    ASSERT_TRUE(problems(data, key).empty()) << join(problems(data, key));
    IrKeyHeader h = ir_decode_key_header(key.data());
    // The 79 entries left need at least 14 leaves at 6 per node, and 14 children do not fit in one
    // root, so there must be a level between.
    ASSERT_GE(h.depth, 3) << "the specimen should have inner nodes below the root";
    const size_t leaf = (size_t)h.last_leaf * 512, root = (size_t)h.root * 512;
    const size_t slot1 = f.first_record, reclen = f.data_length + 5u;
    // Offsets count from the start of the file. Field descriptors begin at 85 and take 27 bytes
    // each, with the key's descriptor after four of them. In a node, byte 0 is the count, the
    // links start at 1, 5 and 9, and the first entry at 13. No mask is zero, so each case really
    // changes its byte.
    struct Damage {
        const char* what;
        bool in_key;
        size_t at;
        uint8_t x;  // xor mask
    } cases[] = {
        {"signature", false, 0, 0x01},
        {"attributes", false, 2, 0x20},
        {"slot count", false, 5, 0x01},
        {"deleted count", false, 9, 0x01},
        {"record length", false, 19, 0x01},
        {"last live record", false, 25, 0x01},
        {"first live record", false, 29, 0x02},
        {"chain head", false, 33, 0x01},
        {"record name", false, 40, 0x01},
        {"file prefix", false, 62, 0x01},
        {"transaction marker", false, 71, 0x01},
        {"field name", false, 85 + 2, 0x01},
        {"field offset", false, 85 + 27 + 17, 0x01},
        {"key attributes", false, 85 + 4 * 27 + 17, 0x10},
        {"key component field number", false, 85 + 4 * 27 + 19 + 1, 0x01},
        {"status of a live record", false, slot1, 0x10},
        {"link of a deleted record", false, slot1 + 4 * reclen + 1, 0x01},
        {"record data", false, slot1 + 5, 0x01},
        {"key header entries", true, 4, 0x01},
        {"key header first record", true, 20, 0x01},
        {"key header attributes", true, 28, 0x10},
        {"key header depth", true, 33, 0x01},
        {"key header unused byte", true, 100, 0x01},
        {"root count", true, root, 0x01},
        {"root separator", true, root + 13 + 4, 0x01},
        {"root child", true, root + 13, 0x01},
        {"leaf next", true, leaf + 1, 0x01},
        {"leaf previous", true, leaf + 5, 0x01},
        {"leaf parent", true, leaf + 9, 0x01},
        {"leaf record number", true, leaf + 13, 0x01},
        {"leaf value", true, leaf + 13 + 4 + 10, 0x01},
        {"leaf tail", true, leaf + 511, 0x01},
    };
    for (const Damage& c : cases) {
        // Fresh copies for each case, so one damage cannot be noticed on account of another.
        IrBytes d = data, k = key;
        IrBytes& target = c.in_key ? k : d;
        // Guards the write below: an offset past the end would be undefined behaviour and not a
        // failed case.
        ASSERT_LT(c.at, target.size()) << c.what;
        target[c.at] ^= c.x;
        EXPECT_FALSE(problems(d, k).empty()) << c.what << " at " << c.at << " went unnoticed";
    }
    IrBytes shorter = data;
    shorter.pop_back();
    EXPECT_FALSE(problems(shorter, key).empty()) << "a data file one byte short";
    IrBytes longer = key;
    // The added node is all zero, as an abandoned one would be, so the header's node count is what
    // gives it away.
    longer.resize(key.size() + 512, 0);
    EXPECT_FALSE(problems(data, longer).empty()) << "a key file with a node beyond its node count";
}

}  // namespace
