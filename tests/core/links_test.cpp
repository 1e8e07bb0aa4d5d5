// Books handed over by someone else: nothing planted in the data directory
// (a symbolic link under a name of the books, a journal made by hand) makes
// the program write outside it, whatever the user does with them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e.h"

namespace fs = std::filesystem;
using e2e::ScratchDir;

namespace {

constexpr const char* QUIT_AT_ONCE = "<Esc>q";
constexpr const char* VIEW_REGISTER_REPORT =
    "<Esc>R<Enter><Enter>Me<Enter>Year<Enter>010126<Enter>123126<Ctrl+Enter><Enter>";
constexpr const char* PRINT_CASH_FLOW = "<Esc>r<Down><Down><Down><Down><Down><Enter><Enter><Esc>";
const std::string OUTSIDE_TEXT = "the user's own file, not the books'\n";

struct Ran {
    int rc;
    std::string out;
};

Ran run_tool(const ScratchDir& dir, const std::string& args) {
    const std::string out = dir.path.string() + "/../" + dir.path.filename().string() + ".out";
    int rc = e2e::shell(e2e::shell_quote(CW_BINARY) + " " + args + " --data-dir " +
                        e2e::shell_quote(dir.path.string()) + " </dev/null >" + e2e::shell_quote(out) + " 2>&1");
    Ran r{rc, e2e::read_file(out)};
    fs::remove(out);
    return r;
}

// A run of the screens as the user would start it: what it showed.
Ran run_screens(const ScratchDir& dir, const std::string& keys) {
    const e2e::RunResult r = e2e::run_headless(dir, keys);
    return {r.exit_code, r.screen + r.err};
}

// ---- Journals made by hand, in the program's own format ----

void put_le(std::string* out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; i++) out->push_back((char)(uint8_t)(v >> (8 * i)));
}

uint32_t fnv1a(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

struct JnRec {
    uint8_t kind;  // 1 a region's old bytes, 2 a file's old length
    std::string name;
    uint64_t off;
    std::string bytes;
};

std::string journal(const std::vector<JnRec>& recs) {
    const uint64_t group = 7;
    std::string out = "CWJNL001";
    put_le(&out, group, 8);
    for (const JnRec& r : recs) {
        std::string rec;
        put_le(&rec, 0x4A52574Eu, 4);
        put_le(&rec, group, 8);
        rec.push_back((char)r.kind);
        put_le(&rec, r.name.size(), 2);
        put_le(&rec, r.off, 8);
        put_le(&rec, r.bytes.size(), 4);
        rec += r.name + r.bytes;
        put_le(&rec, fnv1a(rec), 4);
        out += rec;
    }
    return out;
}

// The journal of a change that wrote "notes.txt": its old length, then
// chosen bytes at offset 0.
std::string journal_naming_notes() {
    return journal({{2, "notes.txt", 0, ""}, {1, "notes.txt", 0, "#!/bin/sh\ntouch PWNED\n"}});
}

void make_books(const ScratchDir& dir) { ASSERT_EQ(e2e::run_headless(dir, QUIT_AT_ONCE).exit_code, 0); }

void link_to(const std::string& target, const ScratchDir& dir, const std::string& name) {
    fs::create_symlink(target, dir.file(name));
}

}  // namespace

// Every planted link and journal, with each thing the user does to the
// books: the file outside stays byte for byte as it was, the link stays a
// link, and the one line names the file where the program says anything.
TEST(PlantedLinks, ShouldNeverWriteOutsideTheBooksFolder) {
    struct Case {
        const char* what;
        // Plants what the case needs; outside is the file outside the books.
        std::function<void(const ScratchDir& books, const std::string& outside)> plant;
        std::function<Ran(const ScratchDir& books)> act;
        const char* link;  // the name left as a link
        const char* said;  // "" when the case has nothing to say
    };
    auto screens = [](const char* keys) { return [keys](const ScratchDir& d) { return run_screens(d, keys); }; };
    auto tool = [](const char* args) { return [args](const ScratchDir& d) { return run_tool(d, args); }; };
    // In place of the file, when the first run left one.
    auto plain = [](const char* name) {
        return [name](const ScratchDir& d, const std::string& outside) {
            fs::remove(d.file(name));
            link_to(outside, d, name);
        };
    };
    auto notes = [](const ScratchDir& d, const std::string& outside) {
        link_to(outside, d, "notes.txt");
        e2e::write_file(d.file("CASHWRIGHT.JNL"), journal_naming_notes());
    };
    auto key_scratch = [](const ScratchDir& d, const std::string& outside) {
        fs::remove(d.file("REGISTER.K01"));
        link_to(outside, d, "REGISTER.K01.NEW");
    };
    const std::string jnl_line = "CASHWRIGHT.JNL is a symbolic link; the program does not follow links";
    const Case cases[] = {
        {"report viewed on the screen", plain("device.prn"), screens(VIEW_REGISTER_REPORT), "device.prn",
         "device.prn is a symbolic link; the program does not follow links"},
        {"cash flow printed", plain("PRINTER.TXT"), screens(PRINT_CASH_FLOW), "PRINTER.TXT",
         "PRINTER.TXT is a symbolic link; the program does not follow links"},
        {"start with a linked journal", plain("CASHWRIGHT.JNL"), screens(QUIT_AT_ONCE), "CASHWRIGHT.JNL",
         "CASHWRIGHT.JNL is a symbolic link"},
        {"--check with a linked journal", plain("CASHWRIGHT.JNL"), tool("--check"), "CASHWRIGHT.JNL", jnl_line.c_str()},
        {"import with a linked journal", plain("CASHWRIGHT.JNL"),
         [](const ScratchDir& d) {
             return run_tool(d, "import " + e2e::shell_quote(d.file("statement.qif")) + " --bank FIRST");
         },
         "CASHWRIGHT.JNL", jnl_line.c_str()},
        {"report command with a linked journal", plain("CASHWRIGHT.JNL"), tool("report register"), "CASHWRIGHT.JNL",
         jnl_line.c_str()},
        {"quit in good order", plain("CASHWRIGHT.CLS.NEW"), screens(QUIT_AT_ONCE), "CASHWRIGHT.CLS.NEW",
         "CASHWRIGHT.CLS.NEW is a symbolic link; the program does not follow links"},
        {"quit with the record linked", plain("CASHWRIGHT.CLS"), screens(QUIT_AT_ONCE), "CASHWRIGHT.CLS",
         "CASHWRIGHT.CLS is a symbolic link; the program does not follow links"},
        {"start rebuilding a missing key", key_scratch, screens(QUIT_AT_ONCE), "REGISTER.K01.NEW",
         "REGISTER.K01.NEW is a symbolic link"},
        {"--check with a journal naming notes.txt", notes, tool("--check"), "notes.txt",
         "CASHWRIGHT.JNL is no journal of these books (notes.txt)"},
        {"start with a journal naming notes.txt", notes, screens(QUIT_AT_ONCE), "notes.txt",
         "CASHWRIGHT.JNL is no journal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir books, elsewhere;
        make_books(books);
        e2e::write_file(books.file("statement.qif"), "!Type:Bank\nD01/05/2026\nT-10.00\nPACME\n^\n");
        const std::string outside = elsewhere.file("bashrc");
        e2e::write_file(outside, OUTSIDE_TEXT);
        const auto before = fs::last_write_time(outside);
        c.plant(books, outside);
        const Ran r = c.act(books);
        EXPECT_EQ(e2e::read_file(outside), OUTSIDE_TEXT) << r.out;
        EXPECT_EQ(fs::last_write_time(outside), before);
        EXPECT_TRUE(fs::is_symlink(books.file(c.link)));
        EXPECT_FALSE(fs::exists(books.file("PWNED")));
        if (*c.said) {
            EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
        }
    }
}

// Paths the user typed are the user's choice: a Disk copy and --printer
// FILE write through a link as they always did.
TEST(PlantedLinks, ShouldFollowALinkTheUserTyped) {
    ScratchDir books, elsewhere;
    make_books(books);
    const std::string printer = elsewhere.file("printer.out");
    e2e::write_file(printer, "");
    link_to(printer, books, "chosen-printer");
    e2e::write_file(books.file("cash.keys"), PRINT_CASH_FLOW);
    const int rc = e2e::shell(e2e::shell_quote(CW_BINARY) + " --data-dir " + e2e::shell_quote(books.path.string()) +
                              " --printer " + e2e::shell_quote(books.file("chosen-printer")) + " --headless --keys " +
                              e2e::shell_quote(books.file("cash.keys")) + " </dev/null >/dev/null 2>&1");
    EXPECT_EQ(rc, 0);
    EXPECT_NE(e2e::read_file(printer).find("CASH FLOW STATEMENT"), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(books.file("chosen-printer")));

    const std::string copy = elsewhere.file("copy.txt");
    e2e::write_file(copy, "");
    link_to(copy, books, "copy-link.txt");
    const e2e::RunResult disk =
        e2e::run_headless(books,
                          "<Esc>R<Enter><Enter>Me<Enter>Year<Enter>010126<Enter>123126<Ctrl+Enter><Right><Right><Enter>"
                          "copy-link.txt<Enter><Enter>");
    EXPECT_EQ(disk.exit_code, 0) << disk.err;
    EXPECT_NE(e2e::read_file(copy).find("CHECK REGISTER"), std::string::npos) << disk.screen;
    EXPECT_TRUE(fs::is_symlink(books.file("copy-link.txt")));
}

// A journal is replayed only on the books' own files and bytes inside
// them; one that is not is refused with the file it names, left as it is,
// and --check --repair sets it aside under a name of its own, unreplayed.
TEST(CraftedJournal, ShouldBeRefusedAndSetAsideByTheRepair) {
    struct Case {
        const char* what;
        std::vector<JnRec> recs;
        const char* named;
    };
    const Case cases[] = {
        {"a file of the folder that is not the books'",
         {{2, "notes.txt", 0, ""}, {1, "notes.txt", 0, "CHOSEN"}},
         "(notes.txt)"},
        {"a data file's length beyond its bytes", {{2, "REGISTER.DAT", 1ull << 40, ""}}, "(REGISTER.DAT)"},
        {"a region with no length before it", {{1, "REGISTER.DAT", 0, "CHOSEN"}}, "(REGISTER.DAT)"},
        {"a key file of no data file", {{2, "NOTES.K01", 0, ""}}, "(NOTES.K01)"},
        {"a path", {{2, "../REGISTER.DAT", 0, ""}}, "(a name no file of the books has)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir books;
        make_books(books);
        e2e::write_file(books.file("notes.txt"), "notes\n");
        e2e::write_file(books.file("NOTES.K01"), "notes\n");
        const std::string register_before = e2e::read_file(books.file("REGISTER.DAT"));
        const std::string crafted = journal(c.recs);
        e2e::write_file(books.file("CASHWRIGHT.JNL"), crafted);

        const Ran check = run_tool(books, "--check");
        EXPECT_EQ(check.rc, 1) << check.out;
        EXPECT_NE(check.out.find(std::string("CASHWRIGHT.JNL is no journal of these books ") + c.named),
                  std::string::npos)
            << check.out;
        EXPECT_NE(check.out.find("`cashwright --check --repair` sets it aside"), std::string::npos) << check.out;
        EXPECT_EQ(e2e::read_file(books.file("CASHWRIGHT.JNL")), crafted);

        const Ran repair = run_tool(books, "--check --repair");
        EXPECT_EQ(repair.rc, 0) << repair.out;
        EXPECT_NE(repair.out.find("CASHWRIGHT.JNL set aside as"), std::string::npos) << repair.out;
        EXPECT_FALSE(fs::exists(books.file("CASHWRIGHT.JNL")));
        EXPECT_EQ(e2e::read_file(books.file("CASHWRIGHT.JNL.REFUSED")), crafted);
        EXPECT_EQ(e2e::read_file(books.file("notes.txt")), "notes\n");
        EXPECT_EQ(e2e::read_file(books.file("NOTES.K01")), "notes\n");
        EXPECT_EQ(e2e::read_file(books.file("REGISTER.DAT")), register_before);
        EXPECT_EQ(run_tool(books, "--check").rc, 0);
    }
}

// A change a killed program left half done, met by a command that only
// reads: it says so and what undoes it, and exits 1; --check undoes it and
// the command then reads the books.
TEST(CutShortChange, ShouldBeNamedByTheReadersWithWhatUndoesIt) {
    ScratchDir books;
    make_books(books);
    const std::string reg = e2e::read_file(books.file("REGISTER.DAT"));
    // The length REGISTER.DAT had and its first bytes, as a change about
    // to write there would have journaled them.
    e2e::write_file(books.file("CASHWRIGHT.JNL"),
                    journal({{2, "REGISTER.DAT", reg.size(), ""}, {1, "REGISTER.DAT", 0, reg.substr(0, 16)}}));
    for (const char* cmd : {"report register", "export --format ledger"}) {
        SCOPED_TRACE(cmd);
        const Ran r = run_tool(books, cmd);
        EXPECT_EQ(r.rc, 1) << r.out;
        EXPECT_NE(r.out.find("a change to the books was cut short (CASHWRIGHT.JNL holds it); `cashwright --check` or "
                             "the program undoes it"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("UNABLE TO ROLLBACK"), std::string::npos) << r.out;
    }
    EXPECT_EQ(run_tool(books, "--check").rc, 0);
    EXPECT_FALSE(fs::exists(books.file("CASHWRIGHT.JNL")));
    EXPECT_EQ(e2e::read_file(books.file("REGISTER.DAT")), reg);
    EXPECT_EQ(run_tool(books, "report register").rc, 0);
}
