// Streams of changes on fuzzed books: the data file and key files of one of
// four declarations from the input, opened (rebuilt when a key file is
// missing), then ADD, PUT, DELETE, GET, NEXT, SET, BUILD, HOLD, RELEASE,
// BUFFER, CACHE, groups and the checks, steered by the rest of the input.
//
// Input: one byte choosing the file, four little-endian 2-byte lengths,
// the data file and up to three key files, then the operation stream. A
// stop of the engine is an accepted answer; it is caught here, and the
// books are forgotten as a killed program would leave them, so the next
// OPEN of the same directory also exercises the rollback.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "datafile.h"
#include "errors.h"
#include "fatal.h"
#include "fixstr.h"
#include "records.h"
#include "stop.h"

namespace {

struct Stop {};
void on_fatal(const std::string&, int) { throw Stop{}; }
void on_wait() { throw Stop{}; }
void on_stop(const char*) {}

std::string g_dir;

void put_file(const std::string& name, const uint8_t* p, size_t n) {
    std::ofstream out(g_dir + "/" + name, std::ios::binary | std::ios::trunc);
    out.write((const char*)p, (std::streamsize)n);
}

struct Target {
    DataFile* file;
    const char* base;
    int n_keys;
};

struct Reader {
    const uint8_t* p;
    size_t n;
    uint8_t byte() {
        if (!n) return 0;
        n--;
        return *p++;
    }
};

// A record buffer from the stream: its bytes through the file's codec.
void fill_record(DataFile& f, Reader& in) {
    std::vector<uint8_t> rec(f.decl->data_length);
    df_pack(*f.decl, f.buffer, rec.data());
    int k = in.byte() % 8;
    for (int i = 0; i < k; i++) {
        size_t at = in.byte() % rec.size();
        rec[at] = in.byte();
    }
    df_unpack(*f.decl, rec.data(), f.buffer);
}

// Now and then a walk is hinted to one value of a text field: the one in
// the buffer (so some records are the walk's), or a few bytes of the stream.
void maybe_hint(DataFile& f, Reader& in) {
    const uint8_t how = in.byte();
    if (!(how & 1)) return;
    for (int i = 0; i < f.decl->n_fields; i++) {
        const FieldDecl& fd = f.decl->fields[i];
        if (fd.type != FT_STRING || fd.member == DF_NO_MEMBER) continue;
        const char* member = (const char*)f.buffer + fd.member;
        std::string value(member, fd.length);
        if (how & 2) value.assign(how % 7, (char)in.byte());
        df_walk_only(f, member, value);
        return;
    }
}

void run_ops(const Target& t, Reader& in) {
    DataFile& f = *t.file;
    for (int step = 0; step < 200 && in.n; step++) {
        uint8_t op = in.byte();
        Key k{&f, 1 + in.byte() % t.n_keys};
        switch (op % 16) {
            case 0:
                fill_record(f, in);
                ADD(f);
                break;
            case 1:
                fill_record(f, in);
                PUT(f);
                break;
            case 2:
                DELETE(f);
                break;
            case 3:
                GET(f, (int32_t)(in.byte() % 40));
                break;
            case 4:
                SET(f);
                maybe_hint(f, in);
                break;
            case 5:
                SET(k);
                maybe_hint(f, in);
                break;
            case 6:
                NEXT(f);
                break;
            case 7:
                PREVIOUS(f);
                break;
            case 8:
                fill_record(f, in);
                GET(f, k);
                break;
            case 9:
                BUILD(f);
                break;
            case 10: {
                KfProblems p;
                df_check_keys(f, &p);
                df_check_structure(f, &p);
                std::string why;
                df_keys_stale(f, &why);
                break;
            }
            case 11:
                HOLD(f, 0);
                break;
            case 12:
                RELEASE(f);
                break;
            case 13:
                BUFFER(f, in.byte() % 30);
                break;
            case 14:
                CACHE(f, in.byte() % 30);
                break;
            case 15:
                if (df_in_group())
                    df_commit();
                else
                    df_begin();
                break;
        }
    }
    while (df_in_group()) df_commit();
    KfProblems p;
    df_repair_structure(f, &p);
}

void forget_all() {
    df_journal_forget();
    for (DataFile* f : DATA_FILES)
        if (f->st) df_close_all(*f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_dir = (std::filesystem::temp_directory_path() / ("cw_fuzz_writes_" + std::to_string(std::random_device{}())))
                .string();
    std::filesystem::create_directories(g_dir);
    df_set_data_dir(g_dir);
    df_set_memory_budget(1 << 20);
    df_set_sync(DF_SYNC_OFF);
    rt_set_fatal_intercept(on_fatal);
    rt_set_stop_display(on_stop);
    df_set_wait_hook(on_wait);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) return 0;
    static const Target targets[] = {
        {&REGISTER, "REGISTER", 3}, {&CATEGORY, "CATEGORY", 5}, {&PAYEE, "PAYEE", 1}, {&ACCOUNTS, "ACCOUNTS", 2}};
    const Target& t = targets[data[0] % 4];
    std::filesystem::remove_all(g_dir);
    std::filesystem::create_directories(g_dir);
    const uint8_t* p = data + 9;
    size_t left = size - 9;
    for (int i = 0; i < 4; i++) {
        size_t want = (size_t)(data[1 + 2 * i] | (data[2 + 2 * i] << 8));
        if (i > t.n_keys) continue;
        size_t n = std::min(want, left);
        // A length of 0xFFFF leaves the file out: OPEN creates or rebuilds.
        if (want == 0xFFFF) continue;
        std::string name = std::string(t.base) + (i == 0 ? ".DAT" : ".K0" + std::to_string(i));
        put_file(name, p, n);
        p += n;
        left -= n;
    }
    Reader in{p, left};
    try {
        records_reset();
        OPEN(*t.file);
        if (err_code() == ERR_KEY_MUST_BE_REBUILT)
            BUILD(*t.file);
        else if (err_code() == ERR_FILE_NOT_FOUND)
            CREATE(*t.file);
        if (t.file->st) run_ops(t, in);
        if (t.file->st) CLOSE(*t.file);
    } catch (const Stop&) {
        forget_all();
    }
    forget_all();
    return 0;
}
