#include "KroShare/uItemPersistence.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "model/measurements/uR3302DownloadSummaryInfo.h"
#include "model/measurements/uR3302TriggeredMemoryInfo.h"
#include "model/uModelClasses.h"
#include "testing/uClassLayout.h"
#include "testing/uRecordRoundTrip.h"

#include <gtest/gtest.h>

using namespace kroshare;
using namespace model;

namespace {

const TClassLayout MemoryListLayouts[] = {
    {&TR3302TriggeredMemoryInfo::StaticClass(), "TR3302TriggeredMemoryInfo", "R3302TriggeredMemoryInfo",
     "R3302TriggeredMemoryInfoID", 1,
     "R3302TriggeredMemoryInfoID:Integer TriggerID:Integer IsBeingWritten:Boolean LocalEndTimestamp:TDateTime "
     "LocalStartTimestamp:TDateTime StringIndex:Integer Mode:string1"},
    {&TR3302DownloadSummaryInfo::StaticClass(), "TR3302DownloadSummaryInfo", "R3302DownloadSummaryInfo",
     "R3302DownloadSummaryInfoID", 1,
     "R3302DownloadSummaryInfoID:Integer StringNumber:Integer MonitorId:Integer Timestamp:Integer"},
};

} // namespace

TEST(R3302MemoryList, ClassesAnswerTheirLayoutAndTravelAsRecordXml)
{
    ExpectClassLayouts(MemoryListLayouts);
    ExpectStringFieldsCut(MemoryListLayouts);
    ExpectRegisteredByEveryName(MemoryListLayouts, [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
    for (const TClassLayout &layout : MemoryListLayouts)
        ExpectXmlRoundTrip(layout.Class);

    auto log = TR3302TriggeredMemoryInfo::Create();
    log->SetMode("?");
    EXPECT_EQ(log->GetMode(), "?");
    log->SetMode("Charge");
    EXPECT_EQ(log->GetMode(), "C");
    log->EndUpdate();
}

// Continuous logs all carry key 0: the same log time listed for two strings
// is two records, also after the list has travelled.
TEST(R3302MemoryList, SameLogTimeOfTwoStringsIsTwoRecords)
{
    RegisterModelClasses();
    TR3302DownloadSummaryInfoes logs;
    for (int string : {1, 2}) {
        TR3302DownloadSummaryInfo *log = logs.Add();
        log->SetStringNumber(string);
        log->SetTimestamp(-2000000000); // a log of 2073
        log->EndUpdate();
    }
    std::string xml;
    TItemPersistence_XML::AsStringStream(logs, xml);
    TR3302DownloadSummaryInfoes read;
    TItemPersistence_XML::AsItems(xml, read);
    ASSERT_EQ(read.Count(), 2);
    for (int i = 0; i < 2; ++i)
        ExpectSameFields(*logs.GetItem(i), *read.GetItem(i));
}
