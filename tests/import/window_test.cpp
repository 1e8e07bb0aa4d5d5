// The import window on the headless screen: the review list comes before
// anything is written, Esc there writes nothing, Ctrl+Enter imports, a bad
// file is refused on the form, a CSV without its column map asks for one.
#include <gtest/gtest.h>

#include "import_fixture.h"

namespace imptest {
namespace {

class Window : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        fs_set(BANK_NAME, stored(BANK));
        d = day(2026, 12, 1);
        add_check(301, d, 4500, "Acme");
        statement = write_statement(
            "s.ofx", ofx_statement({{d + 1, -4500, "301", "ACME", "", "w1"}, {d + 2, -250, "", "FEE", "", "w2"}},
                                   123400, d + 3, false));
    }
    int32_t d = 0;
    std::string statement;
    static Keys enter() { return Keys{ENTER_KEY}; }
};

TEST_F(Window, TheReviewComesFirstAndEscThereWritesNothing) {
    // File, bank, map, date, balance, then Y to add missing: the review opens.
    run(IMPORT_STATEMENT, typed(statement) + enter() + enter() + enter() + enter() + enter() + typed("Y") + enter());
    EXPECT_TRUE(on_screen("Statement Review")) << screen_text();
    EXPECT_TRUE(on_screen("#301 ACME")) << screen_text();
    EXPECT_TRUE(on_screen("marks check 301")) << screen_text();
    EXPECT_TRUE(on_screen("new check 302, acct 210")) << screen_text();
    EXPECT_TRUE(on_screen("2 lines: 1 matched, 1 added")) << screen_text();
    EXPECT_EQ(mark_of(301), 0);
    EXPECT_FALSE(entry(302));

    run(IMPORT_STATEMENT, typed(statement) + Keys{CTRL_ENTER_KEY, ESC_KEY});
    EXPECT_TRUE(on_screen("Nothing imported")) << screen_text();
    EXPECT_EQ(mark_of(301), 0);
    EXPECT_EQ(AS_OF_DATE, 0);
}

TEST_F(Window, CtrlEnterOnTheReviewImportsAndOffersTheStatement) {
    // Enter on the new entry opens the chart, listed by name from the
    // account proposed (Groceries): an income account is refused with a
    // tone and the chart opens again; Rent is taken.
    run(IMPORT_STATEMENT,
        typed(statement) + enter() + enter() + enter() + enter() + enter() + typed("Y") + enter() +
            Keys{DOWN_KEY, ENTER_KEY, DOWN_KEY, ENTER_KEY, DOWN_KEY, DOWN_KEY, ENTER_KEY, CTRL_ENTER_KEY});
    EXPECT_TRUE(on_screen("1 marked, 1 added")) << screen_text();
    EXPECT_EQ(mark_of(301), 1);
    ASSERT_TRUE(entry(302));
    const std::vector<CatRecord> lines = lines_of(302);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(dec_to_long(lines[0].ACCT), 230);
    EXPECT_EQ(AS_OF_DATE, d + 3);
    EXPECT_EQ(dec_rescale(BANK_BALANCE, 2).units, 123400);

    // Once more: every line was imported before.
    run(IMPORT_STATEMENT, typed(statement) + Keys{CTRL_ENTER_KEY});
    EXPECT_TRUE(on_screen("2 already imported")) << screen_text();
}

TEST_F(Window, ABadFileIsRefusedOnTheFormNamingItsLine) {
    const std::string bad = write_statement("bad.qif", "!Type:Bank\nD12/1'26\nT(45.00)\n^\n");
    run(IMPORT_STATEMENT, typed(bad) + Keys{CTRL_ENTER_KEY});
    EXPECT_TRUE(on_screen("line 3: amount \"(45.00)\" is in parentheses")) << screen_text();
    EXPECT_FALSE(on_screen("Statement Review"));
    EXPECT_EQ(mark_of(301), 0);
}

TEST_F(Window, ACsvWithoutItsMapAsksForTheColumnsAndKeepsThem) {
    const std::string csv =
        write_statement("s.csv", csv_statement({{d + 1, -4500, "301", "ACME", "", ""}}, CSV_SIGNED));
    // File, bank, map name; then the map form: date 1, amount 4, payee 2,
    // number 3 (the form's order: date, amount, debit, credit, payee,
    // number, memo); the format, heading lines, decimal and separator keep
    // what is proposed; Ctrl+Enter saves and the review opens.
    const Keys map_keys = typed("1") + enter() + typed("4") + enter() + enter() + enter() + typed("2") + enter() +
                          typed("3") + enter() + Keys{CTRL_ENTER_KEY};
    run(IMPORT_STATEMENT, typed(csv) + enter() + enter() + typed("first.map") + Keys{CTRL_ENTER_KEY} + map_keys);
    EXPECT_TRUE(on_screen("marks check 301")) << screen_text();
    ImpCsvMap map;
    std::string err;
    ASSERT_TRUE(imp_read_map((dir / "first.map").string(), &map, &err)) << err;
    EXPECT_EQ(map.date, 1);
    EXPECT_EQ(map.amount, 4);
    EXPECT_EQ(map.payee, 2);
    EXPECT_EQ(map.number, 3);
    EXPECT_EQ(map.skip, 1);
}

TEST_F(Window, AStatementOfAnotherAccountIsImportedOnlyWhenTheUserSaysSo) {
    import_file(write_statement("first.ofx", ofx_statement({}, 0, d, false, false, "111")));
    const std::string other = write_statement(
        "other.ofx", ofx_statement({{d + 1, -4500, "301", "ACME", "", "o1"}}, 0, d + 3, false, false, "222"));
    run(IMPORT_STATEMENT, typed(other) + Keys{CTRL_ENTER_KEY, 'n'});
    EXPECT_TRUE(on_screen("Not imported: the statement is of account 222.")) << screen_text();
    EXPECT_FALSE(on_screen("Statement Review"));
    run(IMPORT_STATEMENT, typed(other) + Keys{CTRL_ENTER_KEY, 'y', CTRL_ENTER_KEY});
    EXPECT_TRUE(on_screen("1 marked, 0 added")) << screen_text();
    EXPECT_EQ(mark_of(301), 1);
    // The bank now imports the new number without asking.
    ASSERT_TRUE(imp_store_find(stored(BANK), "N:"));
    EXPECT_EQ(fs_get(IMP.TEXT), "222");
}

}  // namespace
}  // namespace imptest
