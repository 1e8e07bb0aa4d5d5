// Generated books are books the program could have written: the check of
// the books finds nothing in them, so a run on them starts from sound books.
#include "bookcheck.h"
#include "bookgen.h"
#include "df_fixture.h"

namespace {

class GeneratedBooks : public DataDir {};

TEST_F(GeneratedBooks, ShouldBeSoundBooks) {
    BgSpec want;
    want.entries = 3000;
    std::string where;
    ASSERT_EQ(bg_write(bg_generate(want), &where), 0) << where;
    Books books;
    std::string why;
    ASSERT_TRUE(books_read_snapshot(&books, &why)) << why;
    std::vector<std::string> problems;
    for (const BkProblem& p : bk_find_problems(books)) problems.push_back(bk_problem_line(p));
    EXPECT_EQ(problems, std::vector<std::string>{});
    EXPECT_EQ(books.entries.size(), 3000u);
}

}  // namespace
