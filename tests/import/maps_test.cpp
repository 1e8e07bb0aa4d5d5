// The ready column maps shipped with the program read the statements they
// are written for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>

#include "import_fixture.h"

namespace imptest {
namespace {

// tests/import/data need not exist: the source tree's root taken by name.
const std::filesystem::path MAPS =
    std::filesystem::path(CW_TEST_DATA_DIR).parent_path().parent_path().parent_path() / "import" / "maps";

TEST(ReadyMaps, EachReadsTheStatementItIsWrittenFor) {
    struct Case {
        const char* map;
        std::string csv;
        int64_t cents[2];
    };
    const Case cases[] = {
        {"date-payee-amount.map",
         "Date,Description,Amount\n11/03/2026,Acme Hardware,-45.12\n11/05/2026,Payroll,2500\n",
         {-4512, 250000}},
        {"debit-credit.map",
         "Date,Check,Description,Debit,Credit,Memo\n2026-11-03,1001,Acme Hardware,\"1,045.12\",,nails\n"
         "2026-11-05,,Payroll,,\"2,500.00\",November\n",
         {-104512, 250000}},
        {"day-month-year.map",
         "Date;Payee;Amount\n03.11.2026;Acme Hardware;-1.045,12\n05.11.2026;Payroll;2.500,00\n",
         {-104512, 250000}},
    };
    std::set<std::string> tested;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        tested.insert(c.map);
        ImpCsvMap map;
        std::string err;
        ASSERT_TRUE(imp_read_map((MAPS / c.map).string(), &map, &err)) << err;
        ImpStatement st;
        ASSERT_TRUE(imp_parse_csv(c.csv, map, &st, &err)) << err;
        ASSERT_EQ(st.lines.size(), 2u);
        EXPECT_EQ(st.lines[0].date, day(2026, 11, 3));
        EXPECT_EQ(st.lines[0].payee, "Acme Hardware");
        EXPECT_EQ(st.lines[0].cents, c.cents[0]);
        EXPECT_EQ(st.lines[1].date, day(2026, 11, 5));
        EXPECT_EQ(st.lines[1].cents, c.cents[1]);
    }
    for (const auto& e : std::filesystem::directory_iterator(MAPS))
        EXPECT_TRUE(tested.count(e.path().filename().string())) << e.path() << " has no case here";
}

// The column map the README shows, its comments after the values and all,
// is read as it stands there.
TEST(ReadyMaps, TheReadmesExampleIsReadAsShown) {
    std::ifstream in(MAPS.parent_path().parent_path() / "README.md");
    ASSERT_TRUE(in) << "README.md beside the sources";
    std::string text, line;
    bool in_block = false;
    while (std::getline(in, line)) {
        if (!in_block && line.rfind("    date = 1", 0) == 0) in_block = true;
        if (in_block && line.empty()) break;
        if (in_block) text += line + "\n";
    }
    ASSERT_FALSE(text.empty()) << "no map example in README.md";
    ImpCsvMap map;
    std::string err;
    ASSERT_TRUE(imp_parse_map(text, &map, &err)) << err << "\n" << text;
    EXPECT_EQ(map.amount, 4);
    EXPECT_EQ(map.skip, 1);
    EXPECT_EQ(map.delimiter, ',');
    // A value that is itself the comment mark stays a value.
    ASSERT_TRUE(imp_parse_map("date = 1\namount = 2\ndelimiter = #\n", &map, &err)) << err;
    EXPECT_EQ(map.delimiter, '#');
}

}  // namespace
}  // namespace imptest
