// The Systems view's texts that need no server: the offset panel and the
// site log grid's "String" and "Log Type" cells.

#include "client/settings/uSiteConfigEx.h"

#include <gtest/gtest.h>

TEST(SiteConfigExCells, OffsetPanelShowsHoursAndMinutesWithinTheDay)
{
    const struct {
        int Minutes;
        const char *Text;
    } cases[] = {{0, "0:00"}, {15, "0:15"}, {-90, "-1:30"}, {135, "2:15"}, {1440, "0:00"}, {1500, "1:00"},
                 {-5760, "-0:00"}, {5745, "23:45"}};
    for (const auto &c : cases)
        EXPECT_EQ(TSiteConfigEx::OffsetText(c.Minutes).toStdString(), c.Text) << c.Minutes;
}

TEST(SiteConfigExCells, StringAndLogTypeCells)
{
    EXPECT_EQ(TSiteConfigEx::StringCellText(-2), "All");
    EXPECT_EQ(TSiteConfigEx::StringCellText(-3), "None");
    EXPECT_EQ(TSiteConfigEx::StringCellText(4), "4");
    EXPECT_EQ(TSiteConfigEx::LogTypeCellText(2, 7), "Monoblock replacement(#7)");
    EXPECT_EQ(TSiteConfigEx::LogTypeCellText(0, 7), "");
    EXPECT_EQ(TSiteConfigEx::LogTypeCellText(9, 7), "");
    EXPECT_FALSE(TSiteConfigEx::LogTypeCellText(1, 0).empty());
    EXPECT_FALSE(TSiteConfigEx::LogTypeCellText(3, 0).empty());
}
