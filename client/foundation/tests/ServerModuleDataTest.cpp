#include "client/testkit/CallSideLogin.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroLog.h"
#include "model/events/uCvEvent.h"
#include "model/events/uCvEventType.h"
#include "model/inputs/uDeviceInput.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "model/measurements/uMinMaxData.h"
#include "model/sites/uSiteStatus.h"
#include "protocol/uCvProtocolErrors.h"
#include "protocol/uCvServerModule.h"
#include "model/rules/uR3300MeasCodeConv.h"
#include "server/engine/tests/StoredEvents.h"
#include "server/engine/uAltOODB.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"
#include "server/engine/tests/StoredDeviceInput.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

using ::testing::HasSubstr;

namespace {

constexpr int Slave = TR3300HandlerWorld::R3300Slave;
constexpr int BlockVoltage = 1;
constexpr int StringVoltage = 3;
constexpr double OneMinute = 60 * OneSecond;

template <class TList>
std::vector<int> Keys(const TList &list)
{
    std::vector<int> keys;
    for (int i = 0; i < list.Count(); ++i)
        keys.push_back(list.GetItem(i)->GetPrimaryKey());
    return keys;
}

template <class T>
std::set<T> SetOf(const std::vector<T> &values)
{
    return {values.begin(), values.end()};
}

TIntegerList ListOf(std::initializer_list<int> numbers)
{
    TIntegerList list;
    for (const int number : numbers)
        list.Add(number);
    return list;
}

// A list that already holds one value: a stub that appends keeps it first.
TIntegerList Seeded()
{
    return ListOf({-99});
}

// An answered call: a value read too many or too few by the stub before it
// would have put the connection out of step.
void ExpectInStep(ICvRemoteProcClient &connection)
{
    std::string version;
    connection.Call("RPC_SERVERVERSION", {}, [&](TCvParamRIndyCompression &r) { version = r.GetParam(); });
    EXPECT_FALSE(version.empty());
}

// Alarms 3 and 7 standing in the simulated R3300's status and detail slots.
void RaiseAlarms3And7(TR3300Simulator &simulator)
{
    simulator.SetAlarmDetail(Slave, 3,
                             TR3300Simulator::TAlarmDetailSlot{.Category = 1, .Location = 2, .String = 1,
                                                               .Time = "2026-11-30 08:15:00", .MBNum1 = 4,
                                                               .MBNum2 = 4});
    simulator.SetAlarmDetail(Slave, 7,
                             TR3300Simulator::TAlarmDetailSlot{.Category = 2, .Location = 1, .String = 2,
                                                               .Time = "2026-12-01 21:40:10", .MBNum1 = 9,
                                                               .MBNum2 = 11});
    simulator.SetActiveAlarms(Slave, {3, 7});
}

struct TStubCase {
    const char *Stub;
    std::function<void(TCvServerModule &)> Run;
};

// A job form's case, run on the connection given.
struct TJobCase {
    const char *Stub;
    std::function<void(ICvRemoteProcClient &)> Run;
};

// Each stub case on the connection, followed by a call that must be
// answered.
void RunCases(const TCvRemoteProcClientPtr &connection, const std::vector<TStubCase> &cases)
{
    TCvServerModule module(connection);
    for (const TStubCase &each : cases) {
        SCOPED_TRACE(each.Stub);
        each.Run(module);
        ExpectInStep(*connection);
    }
}

// The job forms on the given connection, likewise.
void RunJobCases(const std::vector<TJobCase> &cases, ICvRemoteProcClient &connection)
{
    for (const TJobCase &each : cases) {
        SCOPED_TRACE(each.Stub);
        each.Run(connection);
        ExpectInStep(connection);
    }
}

// Again on a worker thread's own connection.
void RunJobCasesOnWorker(TR3300HandlerWorld &world, const std::vector<TJobCase> &cases)
{
    std::thread worker([&] {
        const TCvRemoteProcClientPtr own = LogInCallSide(world, world.Admin());
        RunJobCases(cases, *own);
    });
    worker.join();
}

// The world with string 1 of the R3300 stored: its voltage input and the
// block-voltage input of monoblock 1, which has discharges of 10 and 20
// minutes an hour apart with samples, and two summaries; an active critical
// event and a historic one of the R3300. The simulated R3300 holds a
// recharge memory of string 1. The report window is 60 s, so the search for
// a header 20 s from its start finds it.
class ServerModuleData : public R3300HandlerCalls {
protected:
    static constexpr double Base = 46000.5;
    static constexpr double SummaryTime = 46000.25;

    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite({{"REPORTS", "REPORT_EVENT_GROUP_TIME_WINDOW", "60"}}, Store);
        FConnection = LogInCallSide(World(), World().Admin());
    }
    static void TearDownTestSuite()
    {
        FConnection.reset();
        R3300HandlerCalls::TearDownTestSuite();
    }

    static void RunCases(const std::vector<TStubCase> &cases) { ::RunCases(FConnection, cases); }

    // The string's voltage input as the client holds it.
    static std::unique_ptr<TDeviceInput> StringInput()
    {
        return DeviceInputRecord(World().R3300(), StringVoltage, 1, 0, 2,
                                 [](TDeviceInput &input) { input.SetDeviceInputID(FStringInput); });
    }

    static inline TCvRemoteProcClientPtr FConnection;
    static inline int FStringInput = 0, FInput = 0;
    static inline int F10 = 0, F20 = 0;
    static inline int FSample10a = 910001, FSample10b = 910002, FSample20 = 910003;
    static inline int FSummaryA = 0, FSummaryB = 0;
    static inline int FActive = 0, FHistoric = 0;

private:
    static int StoredInput(int r3300Id, int type, int monoblock, int level)
    {
        std::unique_ptr<TItem> record = TAltOODB::DeviceTypeToItemClass(type)->Create();
        auto &input = static_cast<TDeviceInput &>(*record);
        input.SetR3300ID(r3300Id);
        input.SetMBStringNum(1);
        input.SetMBNum(monoblock);
        input.SetDeviceLevel(level);
        input.SetDeviceType(std::to_string(type));
        input.SetConnectionString(EncodeMBConnString(1, monoblock));
        record->EndUpdate();
        TKroItemAccessLock access;
        access->PutInstance(*record);
        return record->GetPrimaryKey();
    }

    static int Discharge(double start, int minutes)
    {
        return Stored<TDischargeSummaryHeader>([&](TDischargeSummaryHeader &header) {
            header.SetDeviceInputID(FInput);
            header.SetStartDate(TDateTime(start));
            header.SetMode(HeaderModeDischarge);
            header.SetStartTime(TDateTime(start));
            header.SetEndTime(TDateTime(start + minutes * OneMinute));
        });
    }

    static void Samples(int header, double start, const std::vector<int> &keys)
    {
        TDeviceInputDataDetails list;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            TDeviceInputDataDetail &sample = *list.Add();
            sample.SetDeviceInputDataDetailID(keys[i]);
            sample.SetPKEY2(0);
            sample.SetValue(12.0F + static_cast<float>(i));
            sample.SetRecordedTime(TDateTime(start + static_cast<double>(i) * OneSecond));
            sample.SetDeviceInputDataHeaderID(header);
            sample.EndUpdate();
        }
        TKroItemAccessLock access;
        access->PutInstances(list);
    }

    static void Store(TR3300HandlerWorld &world)
    {
        const int r3300 = world.R3300();
        FStringInput = StoredInput(r3300, StringVoltage, 0, 2);
        FInput = StoredInput(r3300, BlockVoltage, 1, 3);
        F10 = Discharge(Base, 10);
        F20 = Discharge(Base + 1.0 / 24, 20);
        Samples(F10, Base, {FSample10a, FSample10b});
        Samples(F20, Base + 1.0 / 24, {FSample20});
        const auto summary = [](double at, float average) {
            return Stored<TDeviceInputSummary>([&](TDeviceInputSummary &s) {
                s.SetDeviceInputID(FInput);
                s.SetInputTime(TDateTime(at));
                s.SetMin(average - 0.5F);
                s.SetMax(average + 0.5F);
                s.SetAverage(average);
            });
        };
        FSummaryA = summary(SummaryTime, 12.5F);
        FSummaryB = summary(SummaryTime + 1.0 / 24, 12.75F);
        FActive = StoredEvent(r3300, "A  ", TDateTime(Base), [](TCvEvent &e) {
            e.SetLocalTime(TDateTime(Base));
            e.SetSeverity(2);
        });
        FHistoric = StoredEvent(r3300, "H  ", TDateTime(Base + 1), [](TCvEvent &e) {
            e.SetLocalTime(TDateTime(Base + 1));
        });

        TR3300Simulator &simulator = world.R3300Simulator();
        using TInput = TR3300Simulator::TMemoryInput;
        simulator.SetChargeMemory(Slave, 1,
                                  {.Start = "2025-03-04 05:06:07",
                                   .Inputs = {TInput{MT_StringVoltage, 1, {52.0, 53.04, 53.5}}}});
    }
};

} // namespace

// Each stored-data stub reads what the suite stored, appending to what the
// lists held before.
TEST_F(ServerModuleData, MeasurementStubsReadTheStoredDataAndAppend)
{
    const int r3300 = World().R3300();
    TDeviceInputDataHeaders live;
    const std::vector<TStubCase> cases = {
        {"GetDeviceInputDataHeaderIdsByDateRange",
         [&](TCvServerModule &m) {
             TIntegerList ids = Seeded();
             m.GetDeviceInputDataHeaderIdsByDateRange(FInput, TDateTime(Base), TDateTime(Base + 2.0 / 24), ids);
             const std::vector<int> read = Values(ids);
             ASSERT_EQ(read.size(), 3u);
             EXPECT_EQ(read[0], -99);
             EXPECT_EQ(SetOf(std::vector<int>(read.begin() + 1, read.end())), (std::set<int>{F10, F20}));
         }},
        {"GetDeviceInputDataHeaders",
         [&](TCvServerModule &m) {
             TDeviceInputDataHeaders list;
             m.GetDeviceInputDataHeaders(ListOf({F20}), list);
             m.GetDeviceInputDataHeaders(ListOf({F10}), list);
             EXPECT_EQ(Keys(list), (std::vector<int>{F20, F10}));
             ASSERT_EQ(list.Count(), 2);
             EXPECT_TRUE(dynamic_cast<const TDischargeSummaryHeader *>(list.GetItem(0)));
         }},
        // Only the discharges of 15 minutes up to 30.
        {"GetDeviceInputHeadersByFilter",
         [&](TCvServerModule &m) {
             TDeviceInputDataHeaders list;
             m.GetDeviceInputHeadersByFilter(FInput, TDateTime(Base - 1), TDateTime(Base + 1), HeaderModeDischarge,
                                             15, 30, list);
             EXPECT_EQ(Keys(list), (std::vector<int>{F20}));
         }},
        {"GetDeviceInputDataHeaderAndDetails",
         [&](TCvServerModule &m) {
             TDeviceInputDataHeaders headers;
             TDeviceInputDataDetails details;
             TDeviceInputDataHeader *header = m.GetDeviceInputDataHeaderAndDetails(
                 FInput, TDateTime(Base + 20 * OneSecond), TDateTime(0.0), HeaderModeDischarge, headers, details);
             ASSERT_NE(header, nullptr);
             EXPECT_EQ(header->GetPrimaryKey(), F10);
             ASSERT_EQ(headers.Count(), 1);
             EXPECT_EQ(headers.GetItem(0), header);
             EXPECT_EQ(Keys(details), (std::vector<int>{FSample10a, FSample10b}));
         }},
        {"GetDeviceInputDataDetailIDs",
         [&](TCvServerModule &m) {
             TIntegerList ids = Seeded();
             m.GetDeviceInputDataDetailIDs(F10, ids);
             EXPECT_EQ(Values(ids), (std::vector<int>{-99, FSample10a, FSample10b}));
         }},
        {"GetDeviceInputDataDetails",
         [&](TCvServerModule &m) {
             TDeviceInputDataDetails list;
             m.GetDeviceInputDataDetails(ListOf({FSample20}), list);
             m.GetDeviceInputDataDetails(ListOf({FSample10b, FSample10a}), list);
             EXPECT_EQ(Keys(list), (std::vector<int>{FSample20, FSample10b, FSample10a}));
         }},
        {"GetDeviceInputSummariesByDateRange",
         [&](TCvServerModule &m) {
             TDeviceInputSummarys list;
             m.GetDeviceInputSummariesByDateRange(ListOf({FInput}), TDateTime(SummaryTime),
                                                  TDateTime(SummaryTime + 1.0 / 24), list);
             EXPECT_EQ(SetOf(Keys(list)), (std::set<int>{FSummaryA, FSummaryB}));
         }},
        {"GetHistoricDataPointWithLimits",
         [&](TCvServerModule &m) {
             TDataPointWithLimits points;
             m.GetHistoricDataPointWithLimits(r3300, 1, -3, TDateTime(SummaryTime), points);
             EXPECT_EQ(points.Count(), 2) << "one point per summary of the day";
         }},
        // The recharge memory the simulator holds, then its samples.
        {"GetDeviceInputRTDataHeaders",
         [&](TCvServerModule &m) {
             m.GetDeviceInputRTDataHeaders(*StringInput(), live);
             ASSERT_GE(live.Count(), 1);
             EXPECT_EQ(live.GetItem(live.Count() - 1)->GetMode(), HeaderModeChargeFull);
         }},
        {"GetDeviceInputRTData",
         [&](TCvServerModule &m) {
             ASSERT_GE(live.Count(), 1);
             TDeviceInputDataDetails samples;
             m.GetDeviceInputRTData(*StringInput(), *live.GetItem(live.Count() - 1), samples);
             ASSERT_GE(samples.Count(), 3);
             EXPECT_NEAR(samples.GetItem(0)->GetValue(), 52.0F, 1e-3);
             EXPECT_NEAR(samples.GetItem(1)->GetValue(), 53.04F, 1e-3);
         }},
        {"GetRealTimeDataPointsWithLimitsForStrings",
         [&](TCvServerModule &m) {
             TDataPointWithLimits points;
             m.GetRealTimeDataPointsWithLimitsForStrings(r3300, ListOf({1}), points);
         }},
        {"GetRealTimeWithLimits",
         [&](TCvServerModule &m) {
             TDataPointWithLimits points;
             m.GetRealTimeWithLimits(r3300, 1, -3, points);
         }},
        {"GetLastEventTimestamp",
         [&](TCvServerModule &m) {
             EXPECT_NEAR(m.GetLastEventTimestamp(FInput, HeaderModeDischarge).Value, Base + 1.0 / 24, OneSecond);
         }},
        {"GetDatabaseEntryDateRange",
         [&](TCvServerModule &m) {
             TDateTime first(-1), last(-1);
             m.GetDatabaseEntryDateRange(r3300, first, last);
             EXPECT_NE(first.Value, -1);
             EXPECT_NE(last.Value, -1);
             EXPECT_LE(first, last);
         }},
        {"GetFirstImpedanceMeassurement", [&](TCvServerModule &m) { m.GetFirstImpedanceMeassurement(r3300, 1); }},
        {"GetLastImpedanceMeassurement", [&](TCvServerModule &m) { m.GetLastImpedanceMeassurement(r3300, 1); }},
        {"GetFirstVoltageMeassurement", [&](TCvServerModule &m) { m.GetFirstVoltageMeassurement(r3300, 1); }},
        {"GetLastVoltageMeassurement", [&](TCvServerModule &m) { m.GetLastVoltageMeassurement(r3300, 1); }},
        {"CheckMonitorHasDischarges", [&](TCvServerModule &m) { EXPECT_FALSE(m.CheckMonitorHasDischarges(r3300)); }},
        {"Test", [](TCvServerModule &m) { m.Test(); }},
    };
    RunCases(cases);
}

// The job forms on the suite's connection and on a worker's own.
TEST_F(ServerModuleData, JobFormsRunOnTheConnectionGiven)
{
    const int r3300 = World().R3300();
    const std::vector<TJobCase> cases = {
        {"GetDeviceInputRTData",
         [&](ICvRemoteProcClient &c) {
             auto header = TDeviceInputDataHeader::Create();
             header->SetMode(HeaderModeChargeFull);
             header->EndUpdate();
             TDeviceInputDataDetails samples;
             TCvServerModule::GetDeviceInputRTData(*StringInput(), *header, samples, c);
             EXPECT_GE(samples.Count(), 3);
         }},
        {"GetRealTimeDataPointsWithLimitsForStringsJob",
         [&](ICvRemoteProcClient &c) {
             TDataPointWithLimits points;
             TCvServerModule::GetRealTimeDataPointsWithLimitsForStringsJob(r3300, ListOf({1}), points, c);
         }},
        {"GetRealTimeWithLimitsJob",
         [&](ICvRemoteProcClient &c) {
             TDataPointWithLimits points;
             TCvServerModule::GetRealTimeWithLimitsJob(r3300, 1, -3, points, c);
         }},
        {"GetRealTimeMinMaxJob",
         [&](ICvRemoteProcClient &c) {
             TMinMaxDatas data;
             TCvServerModule::GetRealTimeMinMaxJob(r3300, ListOf({1}), data, c);
         }},
        {"GetStatusCache",
         [&](ICvRemoteProcClient &c) {
             TSiteStatuses statuses;
             TCvServerModule::GetStatusCache(TDateTime(0.0), statuses, c);
         }},
    };
    RunJobCases(cases, *FConnection);
    RunJobCasesOnWorker(World(), cases);
}

// The event stubs on the stored events and the simulator's alarms.
TEST_F(ServerModuleData, EventStubsAnswerAsTheServerHoldsThem)
{
    const int r3300 = World().R3300();
    const TLogCapture capture;
    const TKroLogTypes mask = KroLogMask();
    KroLogSetMask(TKroLogTypes::All());
    const std::vector<TStubCase> cases = {
        {"GetCriticalEventIDList",
         [&](TCvServerModule &m) {
             TIntegerList ids = Seeded();
             m.GetCriticalEventIDList(ids);
             const std::vector<int> read = Values(ids);
             ASSERT_GE(read.size(), 2u);
             EXPECT_EQ(read[0], -99);
             EXPECT_TRUE(SetOf(read).contains(FActive));
             EXPECT_FALSE(SetOf(read).contains(FHistoric));
         }},
        {"GetEventsByID",
         [&](TCvServerModule &m) {
             TCvEvents events;
             m.GetEventsByID(ListOf({FHistoric}), events);
             m.GetEventsByID(ListOf({FActive}), events);
             EXPECT_EQ(Keys(events), (std::vector<int>{FHistoric, FActive}));
             ASSERT_EQ(events.Count(), 2);
             EXPECT_EQ(events.GetItem(1)->GetEventStates().Count(), 1);
             EXPECT_EQ(TLogCapture::Containing("RPC:RPC_GETEVENTSBYID_WITHOUT_CHILDREN").size(), 0u);
         }},
        {"GetEventsByID without children",
         [&](TCvServerModule &m) {
             TCvEvents events;
             m.GetEventsByID(ListOf({FActive}), events, false);
             EXPECT_EQ(Keys(events), (std::vector<int>{FActive}));
             EXPECT_EQ(TLogCapture::Containing("RPC:RPC_GETEVENTSBYID_WITHOUT_CHILDREN").size(), 1u);
         }},
        // Cleared first, unlike the other key lists.
        {"GetEventHistory",
         [&](TCvServerModule &m) {
             TIntegerList ids = Seeded();
             m.GetEventHistory(r3300, TDateTime(Base - 1), TDateTime(Base + 2), -2, -2, -2, -2, -2, -2, -2, ids);
             EXPECT_EQ(SetOf(Values(ids)), (std::set<int>{FActive, FHistoric}));
             m.GetEventHistory(r3300, TDateTime(Base + 0.5), TDateTime(Base + 2), -2, -2, -2, -2, -2, -2, -2, ids);
             EXPECT_EQ(Values(ids), (std::vector<int>{FHistoric}));
         }},
        {"GetEventTypes and SetEventTypeNotify",
         [&](TCvServerModule &m) {
             TCvEventTypes types;
             m.GetEventTypes(types);
             ASSERT_GT(types.Count(), 0) << "the server's seeded alarm types";
             const int type = types.GetItem(0)->GetPrimaryKey();
             const bool notify = types.GetItem(0)->GetNotify();
             m.SetEventTypeNotify(type, !notify);
             TCvEventTypes again;
             m.GetEventTypes(again);
             ASSERT_NE(again.GetItemByPrimaryKey(type), nullptr);
             EXPECT_EQ(again.GetItemByPrimaryKey(type)->GetNotify(), !notify);
             m.SetEventTypeNotify(type, notify);
         }},
        {"ClearEventV2", [&](TCvServerModule &m) { m.ClearEventV2(FActive); }},
        {"ClearMonitorAlarms",
         [&](TCvServerModule &m) {
             EXPECT_EQ(ErrorOf([&] { m.ClearMonitorAlarms(r3300); }),
                       "ERPCServerException: Velto error: CLEAR_MONITOR_ALARMS is not supported");
         }},
        {"ClearInputAlarms", [&](TCvServerModule &m) { m.ClearInputAlarms(r3300); }},
        {"ClearGeneralAlarms", [&](TCvServerModule &m) { m.ClearGeneralAlarms(r3300); }},
        // Address first, then the key: the server names the key it did not find.
        {"EmailEvent",
         [&](TCvServerModule &m) {
             EXPECT_THAT(ErrorOf([&] { m.EmailEvent("ops@example.com", 987654); }),
                         HasSubstr("Event 987654 does not exist"));
         }},
        {"SMSEventViaEmail",
         [&](TCvServerModule &m) {
             EXPECT_THAT(ErrorOf([&] { m.SMSEventViaEmail("+4912345", 987655); }),
                         HasSubstr("Event 987655 does not exist"));
         }},
        {"RequestEventCache", [](TCvServerModule &m) { m.RequestEventCache(); }},
        {"GetAlarmsMethod", [](TCvServerModule &m) { EXPECT_FALSE(m.GetAlarmsMethod()); }},
        {"GetStatusCacheLastUpdate",
         [](TCvServerModule &m) { EXPECT_LE(m.GetStatusCacheLastUpdate().Value, Now().Value + OneSecond); }},
        {"GetEmailNotificationsEnabled", [](TCvServerModule &m) { m.GetEmailNotificationsEnabled(); }},
    };
    RunCases(cases);
    KroLogSetMask(mask);
}

// A download asked for shows in the queue; the one-way update and delete
// keep the connection in step.
TEST_F(ServerModuleData, MemoryDownloadStubsFollowTheQueue)
{
    const int r3300 = World().R3300();
    TCvMemoryDownloadQueueItems queued;
    TDateTime lastSeen(0.0);
    const std::vector<TStubCase> cases = {
        {"ForceSiteMemoryCheck", [&](TCvServerModule &m) { m.ForceSiteMemoryCheck(r3300, 1, ListOf({2}), false); }},
        {"GetMemoryDownloadManagerItems",
         [&](TCvServerModule &m) {
             const bool listed = WaitFor([&] {
                 TCvMemoryDownloadQueueItems items;
                 TDateTime since(0.0);
                 m.GetMemoryDownloadManagerItems(since, items);
                 EXPECT_GT(since.Value, 0.0) << "the server's time of the answer";
                 for (const TCvMemoryDownloadQueueItem *item : items.Records())
                     if (item->GetR3300ID() == r3300)
                         return true;
                 return false;
             }, std::chrono::seconds(30));
             ASSERT_TRUE(listed);
             m.GetMemoryDownloadManagerItems(lastSeen, queued);
             EXPECT_NEAR(lastSeen.Value, Now().Value, 60 * OneSecond);
             EXPECT_GT(queued.Count(), 0);
             // Nothing changed since the answer: appended to, nothing new.
             const int count = queued.Count();
             TDateTime later = lastSeen;
             m.GetMemoryDownloadManagerItems(later, queued);
             EXPECT_GE(later, lastSeen);
             EXPECT_GE(queued.Count(), count);
         }},
        {"CountMemoryDownloadManagerItems",
         [&](TCvServerModule &m) { EXPECT_GE(m.CountMemoryDownloadManagerItems(r3300), 1); }},
        {"GetMemoryDownloadKeys",
         [&](TCvServerModule &m) {
             TIntegerList keys = Seeded();
             m.GetMemoryDownloadKeys(keys);
             const std::vector<int> read = Values(keys);
             ASSERT_GE(read.size(), 2u);
             EXPECT_EQ(read[0], -99);
             EXPECT_TRUE(SetOf(read).contains(queued.GetItem(0)->GetPrimaryKey()));
         }},
        {"UpdateDownloadQueueItems", [&](TCvServerModule &m) { m.UpdateDownloadQueueItems(queued); }},
        {"DeleteDownloadQueueItems", [&](TCvServerModule &m) { m.DeleteDownloadQueueItems(queued); }},
        {"PostponeStartupMemoryDownloads", [](TCvServerModule &m) { m.PostponeStartupMemoryDownloads(); }},
    };
    RunCases(cases);
}

// The plain world, whose R3300 shows alarms 3 and 7: the call reads the
// controller while the server's alarm threads have not started (a memory
// download or an alarm call would start them).
namespace {

class ServerModuleAlarms : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite();
        RaiseAlarms3And7(World().R3300Simulator());
        FConnection = LogInCallSide(World(), World().Admin());
    }
    static void TearDownTestSuite()
    {
        FConnection.reset();
        R3300HandlerCalls::TearDownTestSuite();
    }

    static inline TCvRemoteProcClientPtr FConnection;
};

} // namespace

// The simulator's slots 3 and 7, keyed by minus their index, the same on
// every read; on the suite's connection and on a worker's own.
TEST_F(ServerModuleAlarms, CurrentAlarmsAreTheControllersSlots)
{
    const int r3300 = World().R3300();
    const std::vector<TJobCase> cases = {
        {"GetR3kAlarmDetails",
         [&](ICvRemoteProcClient &c) {
             TCvEvents events;
             TCvServerModule::GetR3kAlarmDetails(r3300, events, c);
             std::vector<int> first = Keys(events);
             std::sort(first.begin(), first.end());
             EXPECT_EQ(first, (std::vector<int>{-7, -3}));
             TCvEvents again;
             TCvServerModule::GetR3kAlarmDetails(r3300, again, c);
             std::vector<int> second = Keys(again);
             std::sort(second.begin(), second.end());
             EXPECT_EQ(second, first);
         }},
    };
    RunJobCases(cases, *FConnection);
    RunJobCasesOnWorker(World(), cases);
}

// A job form holds the connection's lock for the whole call, and gives it
// back when the call fails.
TEST_F(ServerModuleAlarms, JobFormsHoldTheConnectionsLockAndReleaseItOnFailure)
{
    TKrCriticalSection &lock = FConnection->GetCriticalSection();
    lock.Acquire("test");
    std::atomic<bool> done{false};
    std::thread job([&] {
        TCvEvents events;
        TCvServerModule::GetR3kAlarmDetails(World().R3300(), events, *FConnection);
        done = true;
    });
    // Nothing to wait for: the job must not get past the lock while it is held.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(done);
    EXPECT_FALSE(FConnection->InCall()) << "the job called without the lock";
    lock.Release();
    job.join();
    EXPECT_TRUE(done);

    // No such controller: the server refuses, and the lock is free again.
    TCvEvents none;
    EXPECT_THAT(ErrorOf([&] { TCvServerModule::GetR3kAlarmDetails(987654, none, *FConnection); }),
                HasSubstr("R3300 not found"));
    std::thread other([&] {
        EXPECT_TRUE(lock.TryAcquire("other thread", 2000));
        lock.Release();
    });
    other.join();
    ExpectInStep(*FConnection);
}
