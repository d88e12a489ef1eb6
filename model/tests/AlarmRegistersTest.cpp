/*
 * Checks the alarm register records and the caches that hold them between threads. The helpers
 * fill a cache under its lock, extract one controller's records into a separate list and compare
 * what moved with what stayed. The lock tests keep a cache's list held while a second call waits,
 * then compare the whole time-out message. Those waits depend on the shortened lock timings that
 * AlarmCachesTest sets for each test.
 */
#include "KroShare/uKroFrameworkClasses.h"
#include "model/events/uAlarmDetailRegister.h"
#include "model/events/uAlarmMonitorClearJob.h"
#include "model/events/uAlarmRegisterCaches.h"
#include "model/measurements/uThreadSafeReadingStatusResults.h"
#include "model/uModelClasses.h"
#include "testing/uClassLayout.h"
#include "testing/uLockHolder.h"
#include "testing/uRecordRoundTrip.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

using namespace kroshare;
using namespace model;

using namespace std::chrono_literals;

namespace {

// One row per record class, with its fields as Name:type pairs separated by blanks. The rows drive
// the layout, cut, registration and XML checks together, so a class added here gets all of them.
const TClassLayout AlarmRegisterLayouts[] = {
    {&TAlarmStatusRegister::StaticClass(), "TAlarmStatusRegister", "AlarmStatusRegister", "AlarmStatusRegisterID", 1,
     "AlarmStatusRegisterID:Integer R3300ID:Integer AlarmStatus:string4096 NextUpdateTime:TDateTime "
     "MonitorType:Integer"},
    {&TMonitorAlarmDetail::StaticClass(), "TMonitorAlarmDetail", "MonitorAlarmDetail", "MonitorAlarmDetailID", 1,
     "MonitorAlarmDetailID:Integer AlarmIndex:Integer Category:Integer R3300ID:Integer ChainNum:Integer "
     "Location:Integer dtDateTime:TDateTime MBNum2:Word MBNum1:Word MaxLimit:Word MinLimit:Word AlarmStatus:string "
     "MonitorType:Integer UnitNumber:Integer"},
    {&TAlarmDetailRegister::StaticClass(), "TAlarmDetailRegister", "AlarmDetailRegister", "AlarmDetailRegisterID", 1,
     "AlarmDetailRegisterID:Integer R3300ID:Integer MonitorAlarmDetails:TMonitorAlarmDetails "
     "ClearAlarmsFlag:Boolean LastUpdatedDetail:Integer NextUpdateTime:TDateTime TransitionAlarmsFlag:Boolean"},
    {&TAlarmMonitorTime::StaticClass(), "TAlarmMonitorTime", "AlarmMonitorTime", "AlarmMonitorTimeID", 1,
     "AlarmMonitorTimeID:Integer R3300ID:Integer MonitorTime:TDateTime ReceivedTime:TDateTime Offset:TDateTime"},
    {&TAlarmMonitorClearJob::StaticClass(), "TAlarmMonitorClearJob", "AlarmMonitorClearJob",
     "AlarmMonitorClearJobID", 1,
     "AlarmMonitorClearJobID:Integer R3300ID:Integer AlarmIndex:Integer AlarmState:Integer EventId:Integer "
     "NextCheckTime:TDateTime"},
};

// The lock timings are set through the class and not on one lock, so they hold for every lock in
// the process. TearDown passes empty braces so that the short values don't carry over into other
// tests.
class AlarmCachesTest : public ::testing::Test {
protected:
    void SetUp() override { TKrCriticalSection::SetTimings({100ms, 3s, 3s, 10ms}); }
    void TearDown() override { TKrCriticalSection::SetTimings({}); }
};

// Fills a cache with records of controllers 7 and 8, each marked by its
// MonitorType: 1 to 5 in the order they were added.
template <typename TCache>
void AddReadings(TCache &cache)
{
    // The lock is held as long as list exists, so the cache is free again when the function
    // returns.
    auto list = cache.Lock();
    const int controllers[] = {7, 8, 7, 7, 8};
    // Controller 7 gets the marks 1, 3 and 4, controller 8 gets 2 and 5.
    for (int mark = 1; int controller : controllers) {
        auto *record = list->Add();
        record->SetR3300ID(controller);
        record->SetMonitorType(mark++);
        record->EndUpdate();
    }
}

// Reduces a list to its marks, so that content and order can be compared in one step.
template <typename TList>
std::vector<int> Marks(const TList &list)
{
    std::vector<int> marks;
    for (const auto *record : list.Records())
        marks.push_back(record->GetMonitorType());
    return marks;
}

// Takes the extraction as a member pointer, from which both the cache and the list type are
// deduced; one sequence of checks thus serves both caches.
template <typename TCache, typename TList>
void ExpectExtraction(bool (TCache::*extract)(int, TList &))
{
    TCache cache;
    AddReadings(cache);
    TList target;

    // A controller without records gives false and leaves the target empty.
    EXPECT_FALSE((cache.*extract)(9, target));
    EXPECT_EQ(target.Count(), 0);

    EXPECT_TRUE((cache.*extract)(7, target));
    // The marks of controller 7 come out reversed, the last added first.
    EXPECT_EQ(Marks(target), (std::vector<int>{4, 3, 1}));
    // The temporary returned by Lock lives to the end of the statement, so the list stays locked
    // while Marks reads it.
    EXPECT_EQ(Marks(*cache.Lock()), (std::vector<int>{2, 5}));
    for (const auto *record : target.Records())
        EXPECT_FALSE(record->Updating());

    // The first call removed the records from the cache, so a repeat finds none. It must not clear
    // the target, which keeps its three records.
    EXPECT_FALSE((cache.*extract)(7, target));
    EXPECT_EQ(target.Count(), 3);
}

} // namespace

TEST(AlarmRegisterRecords, ClassesAnswerTheirLayout)
{
    ExpectClassLayouts(AlarmRegisterLayouts);
    ExpectStringFieldsCut(AlarmRegisterLayouts);
    ExpectRegisteredByEveryName(AlarmRegisterLayouts, [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
    // The round trip takes one class at a time, unlike the checks above, which take the whole
    // table.
    for (const TClassLayout &layout : AlarmRegisterLayouts)
        ExpectXmlRoundTrip(layout.Class);
}

// A controller's records come out newest first; other controllers' records
// stay in the cache in their order.
TEST_F(AlarmCachesTest, ExtractionMovesOneControllersRecordsNewestFirst)
{
    {
        SCOPED_TRACE("status");
        ExpectExtraction(&TAlarmStatusRegisterCache::ExtractStatus);
    }
    {
        SCOPED_TRACE("details");
        ExpectExtraction(&TAlarmDetailRegisterCache::ExtractDetails);
    }
}

TEST_F(AlarmCachesTest, ExtractedDetailIsAWholeCopy)
{
    auto detail = TMonitorAlarmDetail::Create();
    FillWithSampleValues(*detail);
    // Set after the sample values, which would otherwise overwrite it; the extraction below
    // selects by this id.
    detail->SetR3300ID(7);
    detail->EndUpdate();
    TAlarmDetailRegisterCache cache;
    {
        // The block ends the lock before the extraction asks for it.
        auto list = cache.Lock();
        auto *cached = list->Add();
        // The cache gets a copy, so detail stays behind as the reference for the final comparison.
        cached->Assign(*detail);
        cached->EndUpdate();
    }
    TMonitorAlarmDetails target;
    ASSERT_TRUE(cache.ExtractDetails(7, target));
    // An ASSERT, because the next line takes item 0.
    ASSERT_EQ(target.Count(), 1);
    ExpectSameFields(*detail, *target.GetItem(0));
}

// Each cache's lock keeps its name and location, extraction included, and a
// wait on it ends in the named lock's time-out.
TEST_F(AlarmCachesTest, WaitsNameTheCachesLockAndLocation)
{
    TAlarmStatusRegisterCache status;
    TAlarmDetailRegisterCache details;
    TAlarmMonitorTimeCache times;
    TAlarmStatusRegisters statusTarget;
    TMonitorAlarmDetails detailTarget;
    // Builds the full expected message. The number at its end is the id of the thread that holds
    // the lock, which is why the holder is passed in.
    const auto timeout = [](const std::string &name, const std::string &location, const TLockHolder &holder) {
        return "Exception: KrCriticalSection Timeout: Name=" + name + " Location=\"" + location + "\" " +
               std::to_string(holder.ThreadId());
    };
    {
        // Each holder lives in its own block, so one cache's lock is released before the next is
        // tried.
        auto holder = HoldList(status);
        EXPECT_EQ(ErrorOf([&] { status.ExtractStatus(7, statusTarget); }),
                  timeout("AlarmStatusRegisterCache", "93", holder));
    }
    {
        auto holder = HoldList(details);
        EXPECT_EQ(ErrorOf([&] { details.ExtractDetails(7, detailTarget); }),
                  timeout("AlarmDetailREgister", "94", holder));
    }
    {
        // This cache is asked through LockList directly, not through an extraction.
        auto holder = HoldList(times);
        EXPECT_EQ(ErrorOf([&] { times.LockList(); }), timeout("AlarmMontitor", "92", holder));
    }
}

// The reading-status container has always used the event container's lock
// name; log lines and time-outs show it.
TEST_F(AlarmCachesTest, ReadingStatusContainerWaitsUnderTheEventLocksName)
{
    TThreadSafeReadingStatusResults results;
    // Declared after results and so destroyed before it: the lock is released while the container
    // still exists.
    auto holder = HoldList(results);
    EXPECT_EQ(ErrorOf([&] { results.LockList(); }),
              "Exception: KrCriticalSection Timeout: Name=TThreadSafeEvents Location=\"TThreadSafeEvents.LockList\" " +
                  std::to_string(holder.ThreadId()));
}
