// Fixture of the deposit form and lookup tests: the list tests'
// temporary data files and headless screen, with register entries and
// allocation lines made through the engine and read back from disk.
#pragma once

#include <string>
#include <vector>

#include "../lists/lists_fixture.h"
#include "dates.h"
#include "register.h"

// The helpers live in a namespace of their own: every test file of the
// folder is linked into one program, beside other fixtures' helpers.
namespace deposits_fixture {

class RegisterTest : public ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        fs_set(BANK_NAME, "Main");
    }
    // REGISTER and CATEGORY created empty again, for the next case of a table.
    void empty_register_files() {
        for (DataFile* f : {&REGISTER, &CATEGORY}) {
            CLOSE(*f);
            for (const auto& e : std::filesystem::directory_iterator(dir)) {
                const std::string name = e.path().filename().string();
                if (name.rfind(std::string(f->decl->name).substr(0, 8), 0) == 0) std::filesystem::remove(e.path());
            }
            CREATE(*f);
            ASSERT_EQ(err_code(), 0) << f->decl->name << ": " << err_text();
        }
    }
};

struct EntrySpec {
    int id;
    int32_t date;
    const char* payee;
    int64_t check_cents;
    int64_t deposit_cents;
    const char* bank = "Main";
    int acct = 0;
};

// Adds a register entry; returns its record position.
inline int32_t add_entry(const EntrySpec& e) {
    return add_register_entry({.id = e.id,
                               .date = e.date,
                               .payee = e.payee,
                               .check_cents = e.check_cents,
                               .deposit_cents = e.deposit_cents,
                               .bank = e.bank,
                               .acct = e.acct});
}

inline void add_line(int id, int32_t date, int64_t cents, int acct, const char* dept, const char* payee = "",
                     const char* bank = "Main") {
    add_allocation_line(
        {.id = id, .date = date, .cents = cents, .acct = acct, .dept = dept, .payee = payee, .bank = bank});
}

// "id|date|payee|check|deposit|acct|mark|bank" of every entry in I.D. order.
inline std::vector<std::string> entries_on_disk() {
    return read_by_key(REG_ID_NO_KEY, [] {
        return dec_to_text(REG.ID_NO) + "|" + std::to_string(REG.DATE) + "|" + fs_get(REG.PAYEE) + "|" +
               dec_to_text(REG.CHE_AMOUNT) + "|" + dec_to_text(REG.DEP_AMOUNT) + "|" + dec_to_text(REG.ACCT) + "|" +
               std::to_string(REG.MARK) + "|" + fs_get(REG.BANK);
    });
}

// "id|date|amount|acct|dept|payee|bank|tax" of every line in I.D. order.
inline std::vector<std::string> lines_on_disk() {
    return read_by_key(CAT_ID_NO_KEY, [] {
        return dec_to_text(CAT.ID_NO) + "|" + std::to_string(CAT.DATE) + "|" + dec_to_text(CAT.CHE_AMOUNT) + "|" +
               dec_to_text(CAT.ACCT) + "|" + fs_get(CAT.DEPT) + "|" + fs_get(CAT.PAYEE) + "|" + fs_get(CAT.BANK) + "|" +
               std::string(fs_view(CAT.TAX));
    });
}

inline std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += x + "\n";
    return s;
}

// Finds text on the screen taken; row and column 1-based.
inline bool find_on_screen(const std::string& text, int* row, int* col) {
    for (int r = 1; r <= 25; r++) {
        const std::string line = screen_at(r, 1, 80);
        const size_t c = line.find(text);
        if (c != std::string::npos) {
            *row = r;
            *col = (int)c + 1;
            return true;
        }
    }
    return false;
}

}  // namespace deposits_fixture
