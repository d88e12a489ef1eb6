/*
 * Checks TIntegerList from outside: parsing and writing comma-delimited text, positions and
 * duplicates, range errors, and the exchange with a vector of strings in both directions. Each
 * test builds its own list, so no state passes between them, and the contents are compared as a
 * plain vector through Values.
 */
#include "KroShare/uIntegerList.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

using namespace kroshare;

namespace {

TEST(IntegerList, CommaTextIsSplitAtCommasAndBlanksOutsideQuotes)
{
    // An item that is not an int becomes 0 and keeps its place, so "1,x,3" gives three values;
    // 2147483648 is one above the largest int and gives 0 too.
    struct {
        const char *text;
        std::vector<int> values;
    } const cases[] = {
        {"", {}},
        {"   ", {}},
        {"3,17,-2", {3, 17, -2}},
        {"1,x,3", {1, 0, 3}},
        {"1 2, 3", {1, 2, 3}},
        {"\"4\",\"5\"", {4, 5}},
        {"\"1 2\",3", {0, 3}},
        {"1,,2", {1, 0, 2}},
        {"1,", {1, 0}},
        {"\"6", {6}},
        {"+7,-2147483648,2147483648", {7, -2147483647 - 1, 0}},
    };
    for (const auto &c : cases) {
        TIntegerList list;
        // The 99 must be gone after the call, even when the text is empty.
        list.Add(99);
        list.SetCommaDelimited(c.text);
        EXPECT_EQ(Values(list), c.values) << c.text;
    }
}

TEST(IntegerList, CommaTextOfValues)
{
    TIntegerList list;
    EXPECT_EQ(list.GetCommaDelimited(), "");
    list.Add(3);
    list.Add(17);
    list.Add(-2);
    EXPECT_EQ(list.GetCommaDelimited(), "3,17,-2");
}

TEST(IntegerList, PositionsAndDuplicates)
{
    TIntegerList list;
    EXPECT_EQ(list.Add(5), 0);
    EXPECT_EQ(list.Add(8), 1);
    EXPECT_EQ(list.Add(5), 2);
    EXPECT_EQ(list.IndexOf(5), 0);
    EXPECT_EQ(list.IndexOf(4), -1);
    // With the first 5 overwritten, the search goes on to the one at position 2.
    list.Put(0, 4);
    EXPECT_EQ(list.IndexOf(5), 2);
    EXPECT_EQ(Values(list), (std::vector<int>{4, 8, 5}));
    EXPECT_THROW(list.Get(3), EListError);
    EXPECT_THROW(list.Put(-1, 0), EListError);
}

TEST(IntegerList, AssignStringsBothWays)
{
    TIntegerList list;
    std::vector<std::string> strings{"old"};
    list.SetCommaDelimited("1,-20");
    list.AssignStrings(strings, ilToStrings);
    EXPECT_EQ(strings, (std::vector<std::string>{"1", "-20"}));

    strings = {"7", "seven", "", "-3"};
    list.AssignStrings(strings, ilFromStrings);
    EXPECT_EQ(Values(list), (std::vector<int>{7, 0, 0, -3}));
}

} // namespace
