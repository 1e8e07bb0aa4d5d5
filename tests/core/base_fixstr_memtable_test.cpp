/*
 * Checks two helpers: strings that behave as blank-padded fields, and a sorted table in memory
 * whose positions count from 1. In the strings, trailing blanks carry no meaning and text that is
 * too long is cut. In the table, rows with equal keys keep the order they came in, and position 0
 * means not found.
 */
#include <gtest/gtest.h>

#include "fixstr.h"
#include "memtable.h"

namespace {

TEST(FixedStrings, ShouldCompareWithBlankPadding) {
    EXPECT_EQ(str_cmp("ABC", "ABC   "), 0);
    EXPECT_EQ(str_cmp("AB", "ABC"), -1);     // blank sorts before C
    EXPECT_EQ(str_cmp("AB\x01", "AB"), -1);  // below blank
    EXPECT_EQ(str_cmp("b", "B"), 1);
    EXPECT_TRUE(str_eq("", "    "));
}

TEST(FixedStrings, ShouldJoinCenterAndUpperCase) {
    // The 300 characters are cut to the limit of 255.
    EXPECT_EQ(str_join(std::string(200, 'a'), std::string(100, 'b')).size(), 255u);
    EXPECT_EQ(str_center("  abc ", 10), "    abc   ");  // (10-3+1)/2 = 4 before
    EXPECT_EQ(str_center("ab", 5), "  ab ");
    EXPECT_EQ(str_center("toolong", 3), "too");
    // Only ASCII letters change; bytes above 127 stay as they are.
    EXPECT_EQ(str_upper("abz{\x82\xe4"), "ABZ{\x82\xe4");
}

TEST(FixedStrings, ShouldKeepFieldsBlankPadded) {
    // The field has no terminating zero, so it is read back with its length.
    char f[6];
    fs_set(f, "hi");
    EXPECT_EQ(std::string(f, 6), "hi    ");
    fs_set(f, "much too long");
    EXPECT_EQ(std::string(f, 6), "much t");
    fs_set(f, "x  ");
    EXPECT_EQ(fs_get(f), "x");
}

struct Row {
    int date;
    int id;
};

TEST(MemTable, ShouldAppendInsertFindDeleteAndSortStably) {
    MemTable<Row> t;
    // Compares dates alone, so the ids reveal the order among equal dates.
    auto by_date = [](const Row& a, const Row& b) { return a.date < b.date; };
    mt_append(t, {5, 1});
    mt_append(t, {3, 2});
    mt_append(t, {5, 3});
    mt_append(t, {1, 4});
    mt_sort(t, by_date);
    ASSERT_EQ(mt_count(t), 4u);
    EXPECT_EQ(mt_get(t, 1)->id, 4);
    EXPECT_EQ(mt_get(t, 3)->id, 1);  // equal dates keep their order
    EXPECT_EQ(mt_get(t, 4)->id, 3);
    // The new row goes in at position 5; the next insert, at 2, pushes it to 6. By id the table is
    // then 4, 8, 2, 1, 3, 9, which the lookups below rely on.
    EXPECT_EQ(mt_insert_sorted(t, Row{5, 9}, by_date), 5u);  // after the equal ones
    EXPECT_EQ(mt_insert_sorted(t, Row{2, 8}, by_date), 2u);
    EXPECT_EQ(mt_find(t, [](const Row& r) { return r.id == 2; }), 3u);
    EXPECT_EQ(mt_find(t, [](const Row& r) { return r.id == 77; }), 0u);
    // Gives the first row not before the key, here the first of the three dated 5.
    EXPECT_EQ(mt_lower_bound(t, Row{5, 0}, by_date), 4u);
    EXPECT_TRUE(mt_delete(t, 1));
    EXPECT_FALSE(mt_delete(t, 99));
    EXPECT_EQ(mt_get(t, 0), nullptr);
    // Five rows remain after the one deletion, so 6 is just past the end.
    EXPECT_EQ(mt_get(t, 6), nullptr);
    EXPECT_EQ(mt_get(t, 1)->id, 8);
    mt_free(t);
    EXPECT_EQ(mt_count(t), 0u);
}

}  // namespace
