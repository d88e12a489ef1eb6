/*
 * Checks that the record class can be found under both of its tag names only while the report
 * server classes are registered, and that its list finds a record by primary key.
 */
#include "reportserver/uReportLauncherThreadInfo.h"

#include "KroShare/uItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kroshare;
using namespace reportserver;

namespace {

TEST(ReportLauncherThreadInfo, RegistersWithoutClashesUnderItsNames)
{
    RegisterReportServerClasses();
    const TItemClassInfo &info = TReportLauncherThreadInfo::StaticClass();
    EXPECT_EQ(ItemClassByTagName("ReportLauncherThreadInfo"), &info);
    EXPECT_EQ(ItemClassByCompactTagName(info.CompactTagName()), &info);
    // The space after the tag keeps a longer tag that merely begins with the same letters from
    // counting as a clash of this class.
    for (const std::string &problem : ItemRegistrationProblems())
        EXPECT_EQ(problem.find(info.CompactTagName() + " "), std::string::npos) << problem;
    EXPECT_EQ(info.PrimaryField(), "ReportLauncherThreadInfoID");
    EXPECT_EQ(info.ObjectVersion(), 1);

    TReportLauncherThreadInfoes list;
    TReportLauncherThreadInfo &record = *list.Add();
    EXPECT_EQ(record.GetDisplayName(), "ReportLauncherThreadInfo");
    // The class tables are reached through free functions and outlive the test, so the
    // registration is undone here; the tag name must then find nothing.
    UnRegisterReportServerClasses();
    EXPECT_EQ(ItemClassByTagName("ReportLauncherThreadInfo"), nullptr);
}

TEST(ReportLauncherThreadInfo, TheListFindsARunningProgramByItsItemNumber)
{
    TReportLauncherThreadInfoes list;
    // The keys come unsorted, so key 4 is neither the first nor the last record added. Its other
    // values follow from the key: process 1000 + 4 = 1004 and type 4 % 9 = 4.
    for (const int item : {17, 4, 230}) {
        TReportLauncherThreadInfo &record = *list.Add();
        record.SetReportLauncherThreadInfoID(item);
        record.SetProcessId(1000 + item);
        record.SetReportType(item % 9);
        record.SetStartTime(EncodeDateTime(2026, 5, 4, 10, 0, 0, 0));
        record.SetTimeout(EncodeDateTime(2026, 5, 4, 11, 0, 0, 0));
        record.EndUpdate();
    }
    const TReportLauncherThreadInfo *found = list.GetItemByPrimaryKey(4);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetProcessId(), 1004);
    EXPECT_EQ(found->GetReportType(), 4);
    EXPECT_EQ(list.GetItemByPrimaryKey(5), nullptr);
}

} // namespace
