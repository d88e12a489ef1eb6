#include "server/jobs/uReadingStatusThread.h"

#include "KroShare/uItemPersistence.h"
#include "model/events/uCvEvent.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uReadingStatusResult.h"
#include "model/measurements/uStringRTData.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteInfo.h"
#include "model/sites/uSiteStatus.h"
#include "server/alarms/uCvAlarmMgrFactories.h"
#include "model/rules/uDeviceInputUtils.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uGlobalDataCache.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/controllers/tests/R3300RealTimeFixture.h"
#include "server/jobs/tests/DownloadWorkerFixture.h"
#include "server/settings/uServerParameters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

using namespace std::chrono_literals;

constexpr double NoValue = -1000000;

// String state codes of the controller.
constexpr int Charge = 0, Float = 1, Idle = 4;

// Monoblock voltages in millivolts.
constexpr std::uint16_t Healthy = 13000;
constexpr std::uint16_t Low = 11000;

// A finding as the alarm manager received it.
struct TFinding {
    int String = 0;
    int Monoblock = 0;
    int Type = 0;
    float Value = 0;
    float LowLimit = 0;
    float HighLimit = 0;
    std::string Mode;
    int Count = 0;
    bool operator==(const TFinding &) const = default;
};

std::ostream &operator<<(std::ostream &os, const TFinding &f)
{
    return os << "{string " << f.String << ", mb " << f.Monoblock << ", type " << f.Type << ", " << f.Value << " ["
              << f.LowLimit << ", " << f.HighLimit << "], " << f.Mode << ", count " << f.Count << "}";
}

using TFindings = std::vector<TFinding>;

// What the reading-status threads handed to the R3300 alarm thread, in
// order. Thread-safe: the threads write, the test reads, under one lock.
class THandedOver {
public:
    void Pend(int r3300Id)
    {
        const std::lock_guard guard(FLock);
        FPends.push_back(r3300Id);
    }

    void Results(const TReadingStatusResults &results)
    {
        const std::lock_guard guard(FLock);
        TFindings findings;
        for (const TReadingStatusResult *r : results.Records()) {
            findings.push_back({r->GetStringNumber(), r->GetMonoblockNumber(), r->GetReadingType(),
                                r->GetReadingValue(), r->GetLowLimit(), r->GetHighLimit(), r->GetStringMode(),
                                r->GetCount()});
            FTimes.emplace_back(r->GetMonitorTimestamp(), r->GetRecordedTimestamp());
            FControllers.insert(r->GetR3300ID());
        }
        FHandOvers.push_back(findings);
    }

    std::size_t Pends(int r3300Id)
    {
        const std::lock_guard guard(FLock);
        return static_cast<std::size_t>(std::ranges::count(FPends, r3300Id));
    }
    std::vector<TFindings> HandOversFrom(std::size_t first)
    {
        const std::lock_guard guard(FLock);
        return {FHandOvers.begin() + static_cast<std::ptrdiff_t>(std::min(first, FHandOvers.size())),
                FHandOvers.end()};
    }
    std::size_t HandOvers()
    {
        const std::lock_guard guard(FLock);
        return FHandOvers.size();
    }
    // The monitor and recorded times of every finding so far.
    std::vector<std::pair<TDateTime, TDateTime>> Times()
    {
        const std::lock_guard guard(FLock);
        return FTimes;
    }
    std::set<int> Controllers()
    {
        const std::lock_guard guard(FLock);
        return FControllers;
    }

private:
    std::mutex FLock;
    std::vector<int> FPends;
    std::vector<TFindings> FHandOvers;
    std::vector<std::pair<TDateTime, TDateTime>> FTimes;
    std::set<int> FControllers;
};

// The R3300 alarm thread of the manager, as far as the dashboard goes: it
// notes what it is handed.
class TDashboardRecorder : public TCvAlarmMgrR3300Thread {
public:
    explicit TDashboardRecorder(THandedOver &handedOver) : FHandedOver(handedOver) {}
    void Start() override {}
    void Terminate() override {}
    void WaitFor() override {}
    void ClearAlarm(int) override {}
    void RequestEventCache() override {}
    void GetCurrentAlarms(int, TCvEvents &) override {}
    void PendDashboardEvents(int r3300Id) override { FHandedOver.Pend(r3300Id); }
    void ProcessDashboardResults(const TReadingStatusResults &results) override { FHandedOver.Results(results); }

private:
    THandedOver &FHandedOver;
};

// What one status reading of a controller left.
struct TCheck {
    // Each hand-over of results, in order: one for a check that ran to its
    // end, none for one that ended early.
    std::vector<TFindings> HandOvers;
    // The manager's lists held the controller no longer.
    bool Waiting = true;
    bool Working = true;
    bool Busy = true;
    int Threads = -1;
    // The alarm manager was asked to compare the controller's events.
    bool Pended = false;
};

// The download worker's controller (slave 247 on its own loopback address,
// firmware "v5.4.2" in the registry) with string 1 of four monoblocks,
// each at the channel of its number on the controller itself: floating,
// every reading within its limits until a test says otherwise. The
// controller's clock reads 2024-03-05 10:00:00; the server's is the fake
// clock at 2024-03-01 12:00:00. Status readings run in the process's job
// manager with TReadingStatusThread; the alarm manager's R3300 thread notes
// what it is handed.
//
// Each pass of a string reads the string states three times (with the
// string's statistics, for the monoblocks' limits, and at the end), its
// statistics once and each monoblock's voltage at most once: the read
// sequences below count passes that way.
class ReadingStatus : public DownloadWorker {
protected:
    static constexpr int Blocks = 4;

    ReadingStatus()
    {
        TCvAlarmMgrOptions alarms;
        alarms.Monitor.PassSleep = 5ms;
        alarms.Factories.R3300 = [this](const TServerServices &, TCvAlarmMgrCaches &) {
            return std::make_unique<TDashboardRecorder>(FHandedOver);
        };
        FServices.ConfigureAlarms(std::move(alarms));
        SetFirmware("v5.4.2");
        FSimulator.SetClock(Slave, "2024-03-05 10:00:00");
        FSimulator.SetCurrentTransducer(Slave, 1, 20, 30, 5, 1);
        FSimulator.SetTemperatureSensor(Slave, 1, 40, 5);
        ConfigureString(String, 1, Blocks);
        FSimulator.SetStringStates(Slave, {{Float, Float}});
        FStatus.LogDashboard = &FLogDashboard;
        FStatus.DashboardFolder = FFolder / "dashboard";
    }

    ~ReadingStatus() override
    {
        FServices.CloseJobs();
        RegisterReadingStatusThreadClass(nullptr);
        FServices.CloseAlarms();
    }

    // The string on the controller (limits 48 to 60 V, float minimum 52 V,
    // the current transducer and temperature sensor at channel 1: float
    // current up to 5 A, 5 to 40 °C), reading 54 V, 1 A and 25 °C, and its
    // inputs stored: monoblock voltages 12 to 14 V in float, 12.5 to 14.5 V
    // in charge, idle minimum 11.5 V, each healthy at 13 V.
    void ConfigureString(int number, int firstMB, int lastMB, bool located = true)
    {
        FSimulator.SetStringConfig(Slave, number, firstMB, lastMB, TR3300Simulator::TTransducer{0, 1},
                                   TR3300Simulator::TTransducer{0, 1});
        FSimulator.SetStringLimits(Slave, number, {.Low = 48, .High = 60, .FloatMin = 52});
        FSimulator.SetStringStatistics(Slave, number, {{54, 1, 25}});
        StoreString(number, firstMB, lastMB, located);
    }

    // The string's inputs alone, as the store holds them from now.
    void StoreString(int number, int firstMB, int lastMB, bool located = true)
    {
        StoreInput(3, number, 0, EncodeConnString(number));
        for (int mb = firstMB; mb <= lastMB; ++mb) {
            StoreInput(1, number, mb,
                       located ? EncodeMBConnStringWithLocation(number, mb, 0, 1, 1, mb)
                               : EncodeMBConnString(number, mb));
            Voltages(mb, {Healthy});
        }
        FServices.CloseDeviceInputs();
        FServices.DeviceInputs();
    }

    // A stored input of the controller.
    void StoreInput(int type, int stringNumber, int monoblock, const std::string &connection, int r3300 = 0)
    {
        std::unique_ptr<TItem> record = TAltOODB::DeviceTypeToItemClass(type)->Create();
        auto &input = static_cast<TDeviceInput &>(*record);
        input.SetR3300ID(r3300 == 0 ? FR3300 : r3300);
        input.SetMBStringNum(stringNumber);
        input.SetMBNum(monoblock);
        input.SetDeviceLevel(monoblock == 0 ? 2 : 3);
        input.SetDeviceType(std::to_string(type));
        input.SetDeviceName("Input " + std::to_string(type) + "/" + std::to_string(monoblock));
        input.SetConnectionString(connection);
        SetDefaultDeviceInputLimits(input);
        input.SetFloatLimitLow(12);
        input.SetFloatLimitHigh(14);
        input.SetChgLimitLow(12.5f);
        input.SetChgLimitHigh(14.5f);
        input.SetIdleLimitLow(11.5f);
        record->EndUpdate();
        TKroItemAccessLock access;
        access->PutInstance(*record);
    }

    static void DeleteInputs()
    {
        TKroItemAccessLock access;
        access->ExecSQLUpdate("DELETE FROM " + access->ClassNameToTable(&TDeviceInput::StaticClass()));
    }

    // Successive live voltages of the monoblock, in millivolts.
    void Voltages(int monoblock, const std::vector<std::uint16_t> &reads)
    {
        FSimulator.SetReadSequence(Slave, TR3300Simulator::TBank::Input, 0xD100 + monoblock - 1, reads);
    }

    void SetFirmware(const std::string &version)
    {
        Change<TCvR3300>(FR3300, [&](TCvR3300 &r3300) { r3300.SetSoftwareVersion(version); });
        Announce("IMLEVENT_R3300UPDATED", FR3300);
    }

    void SetSiteName(const std::string &name)
    {
        Change<TCvR3300>(FR3300, [&](TCvR3300 &r3300) { r3300.SetSiteName(name); });
        Announce("IMLEVENT_R3300UPDATED", FR3300);
    }

    // The job manager, taking status readings in TReadingStatusThread with
    // FStatus as it is now, once the controller's connection is open.
    void StartStatusReadings()
    {
        WaitConnected();
        RegisterReadingStatusThread(FStatus);
        FServices.CloseJobs();
        TCvJobManager &jobs = FServices.Jobs();
        TCvJobManagerOptions options;
        options.CacheRefresh = 0ms;
        options.ShutdownWait = 20s;
        jobs.SetOptions(options);
        jobs.SetThreadPollInterval(0);
        jobs.SetMaxThreadCount(5);
        jobs.SetActive(true);
        ASSERT_TRUE(WaitFor([&] { return jobs.Active(); }));
        FSimulator.ClearRequests();
    }

    // One status reading of the controller, once its thread has ended.
    TCheck Check(int r3300 = 0)
    {
        const int id = r3300 == 0 ? FR3300 : r3300;
        TCvJobManager &jobs = FServices.Jobs();
        const std::size_t first = FHandedOver.HandOvers();
        const std::size_t pends = FHandedOver.Pends(id);
        const std::size_t ended = Logged("---> CALLER: Dashboard");
        jobs.NewStatusItem(id);
        EXPECT_TRUE(WaitFor([&] { return Logged("---> CALLER: Dashboard") > ended; }, 30s))
            << "the reading never ended";
        TCheck check;
        check.HandOvers = FHandedOver.HandOversFrom(first);
        check.Waiting = jobs.ReadingStatusQueue().GetCount() != 0;
        check.Working = jobs.StatusReadingRunning(id);
        check.Busy = jobs.R3300IsBusy(id);
        check.Threads = jobs.GetActiveThreadCount();
        check.Pended = FHandedOver.Pends(id) > pends;
        return check;
    }

    static void ExpectListsLeft(const TCheck &check)
    {
        EXPECT_FALSE(check.Waiting);
        EXPECT_FALSE(check.Working);
        EXPECT_FALSE(check.Busy);
        EXPECT_EQ(check.Threads, 0);
    }

    void WaitConnected()
    {
        ASSERT_TRUE(WaitFor([&] { return FServices.R3300Pool().SiteIsConnected(FR3300); }));
    }

    // The one hand-over of a check that ran to its end.
    TFindings Findings(int r3300 = 0)
    {
        const TCheck check = Check(r3300);
        EXPECT_TRUE(check.Pended);
        ExpectListsLeft(check);
        EXPECT_EQ(check.HandOvers.size(), 1u);
        return check.HandOvers.empty() ? TFindings{} : check.HandOvers.back();
    }

    std::string Status(int r3300Id, int stringNumber, int type) const
    {
        const std::unique_ptr<TSiteStatus> entry = TSiteStatus::Create();
        entry->EndUpdate();
        return FServices.StatusCache().GetItem(r3300Id, stringNumber, type, entry.get()) ? entry->GetStatus()
                                                                                           : "none";
    }
    std::string ControllerStatus() const { return Status(FR3300, 0, 1); }
    std::string StringStatus(int number = String) const { return Status(FR3300, number, 2); }

    // The frames the simulator received, in short, that contain the text.
    std::vector<std::string> Frames(const std::string &kind)
    {
        std::vector<std::string> frames;
        for (const TR3300Request &request : FSimulator.Requests())
            if (const std::string frame = DescribeFrame(request); frame.find(kind) != std::string::npos)
                frames.push_back(frame);
        return frames;
    }

    THandedOver FHandedOver;
    // The running server's alarm manager reads its settings live.
    TServerParameters FParameters;
    std::atomic<bool> FLogDashboard{false};
    TReadingStatusOptions FStatus;
};

TFinding MBVoltage(int monoblock, float value, float low, float high, int count, const std::string &mode = "Float")
{
    return {1, monoblock, 1, value, low, high, mode, count};
}

// ---- passes ----

// With three passes a reading is reported only when all three find it:
// monoblock 1 low in every pass with Count 3; monoblock 2 low in passes 1
// and 2 only, and the string temperature high from pass 2 on, not at all.
// The findings carry the controller's clock at the string's start and the
// server's time.
TEST_F(ReadingStatus, AReadingIsReportedOnlyWhenEveryPassFindsIt)
{
    Voltages(1, {Low, Low, Low});
    Voltages(2, {Low, Low, 12500});
    FSimulator.SetStringStatistics(Slave, String, {{54, 1, 25}, {54, 1, 45}, {54, 1, 45}});
    StartStatusReadings();

    EXPECT_EQ(Findings(), TFindings{MBVoltage(1, 11, 12, 14, 3)});
    EXPECT_EQ(StringStatus(), "Alarm");
    EXPECT_EQ(ControllerStatus(), "Online");
    EXPECT_EQ(Status(FR3300, 0, 4), "Okay");
    EXPECT_EQ(FHandedOver.Controllers(), std::set<int>{FR3300});
    const auto times = FHandedOver.Times();
    ASSERT_EQ(times.size(), 1u);
    EXPECT_EQ(times[0].first, EncodeDateTime(2024, 3, 5, 10, 0, 0, 0));
    EXPECT_EQ(times[0].second, Now());
    // Later passes read only the monoblocks of the findings kept.
    EXPECT_EQ(Frames("4 D1"), (std::vector<std::string>{"247 4 D100 n4", "247 4 D100 n2", "247 4 D100 n2"}));
}

// A pass whose string mode differs at its end from its start is not
// counted; when every pass changes, the string is "Unknown" with no
// findings.
TEST_F(ReadingStatus, APassWhoseStringModeChangesIsIgnored)
{
    struct TCase {
        const char *Name;
        std::vector<std::vector<int>> States; // three reads a pass
        TFindings Expected;
        const char *String;
    } cases[] = {
        {"pass 2 changes",
         {{Float}, {Float}, {Float}, {Float}, {Float}, {Charge}, {Float}, {Float}, {Float}},
         {MBVoltage(1, 11, 12, 14, 2)},
         "Alarm"},
        {"every pass changes",
         {{Float}, {Float}, {Charge}, {Float}, {Float}, {Charge}, {Float}, {Float}, {Charge}},
         {},
         "Unknown"},
    };
    Voltages(1, {Low});
    StartStatusReadings();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        FSimulator.SetStringStates(Slave, c.States);
        EXPECT_EQ(Findings(), c.Expected);
        EXPECT_EQ(StringStatus(), c.String);
    }
}

// Nothing out of limits in pass 1: the string is "Okay" after that one
// pass.
TEST_F(ReadingStatus, ACleanFirstPassIsOkayAtOnce)
{
    FLogDashboard = true;
    StartStatusReadings();
    EXPECT_EQ(Findings(), TFindings{});
    EXPECT_EQ(StringStatus(), "Okay");
    EXPECT_EQ(ControllerStatus(), "Online");
    const std::string prefix = "[Dashboard][ProcessR3300ReadingStatus][ID:" + std::to_string(FR3300) + "]";
    EXPECT_EQ(Logged(prefix + "Dashboard pass:"), 1u);
    EXPECT_EQ(Logged(prefix + "Dashboard pass:0/3"), 1u);
    EXPECT_EQ(Frames("4 1200").size(), 1u);
}

// A monoblock finding carries the voltage limits of the string's mode; in
// idle mode only the idle minimum applies, as the low limit.
TEST_F(ReadingStatus, AMonoblockFindingCarriesTheLimitsOfTheStringsMode)
{
    struct TCase {
        int State;
        TFinding Expected;
    } cases[] = {
        {Float, MBVoltage(1, 11, 12, 14, 3, "Float")},
        {Charge, MBVoltage(1, 11, 12.5f, 14.5f, 3, "Charge")},
        {Idle, MBVoltage(1, 11, 11.5f, NoValue, 3, "Idle")},
    };
    Voltages(1, {Low});
    StartStatusReadings();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Expected.Mode);
        FSimulator.SetStringStates(Slave, {{c.State}});
        EXPECT_EQ(Findings(), TFindings{c.Expected});
    }
}

// Each string is checked against its own limits, also when the string list
// is not in number order: a string listed twice makes it the distinct
// numbers in text order, 10 before 2.
TEST_F(ReadingStatus, EachStringIsCheckedAgainstItsOwnLimits)
{
    DeleteInputs();
    ConfigureString(10, 5, 8);
    ConfigureString(2, 1, 4);
    StoreInput(3, 2, 0, EncodeConnString(2));
    TIntegerList strings;
    TGlobalDataCache cache;
    TVeltoServerEngine(cache, FServices).DeviceInputs().GetNumOfStrings(FR3300, strings);
    ASSERT_EQ(strings.GetCommaDelimited(), "10,2");
    FSimulator.SetStringStates(Slave, {std::vector<int>(16, Float)});
    FSimulator.SetStringLimits(Slave, 10, {.Low = 96, .High = 120, .FloatMin = 104});
    FSimulator.SetStringStatistics(Slave, 10, {{100, 1, 25}});
    StartStatusReadings();

    EXPECT_EQ(Findings(), (TFindings{{10, 0, 3, 100, 104, 120, "Float", 3}}));
    EXPECT_EQ(StringStatus(2), "Okay");
    EXPECT_EQ(StringStatus(10), "Alarm");
}

// ---- controllers not read ----

// A controller with communication off ends "Disabled", one that is on but
// not connected "Offline": their strings "Unknown", nothing sent to them,
// and an empty hand-over.
TEST_F(ReadingStatus, ADisabledOrUnreachableControllerIsNotRead)
{
    TLoopbackAddress silent{{}};
    const int offline = AddR3300("West", AddSocket(silent.Text(), true, 1), Slave);
    StoreInput(3, 1, 0, EncodeConnString(1), offline);
    FServices.CloseDeviceInputs();
    FServices.DeviceInputs();
    StartStatusReadings();

    Change<TConnectionInfoSocket>(FLink, [](TConnectionInfoSocket &info) { info.SetEnabled(false); });
    Announce("IMLEVENT_CIUPDATED", FLink);
    for (const auto &[id, expected] : {std::pair{FR3300, "Disabled"}, std::pair{offline, "Offline"}}) {
        SCOPED_TRACE(expected);
        FServices.StatusCache().UpdateStatusItem(id, 1, 2, "Okay");
        FSimulator.ClearRequests();
        EXPECT_EQ(Findings(id), TFindings{});
        EXPECT_EQ(Status(id, 0, 1), expected);
        EXPECT_EQ(Status(id, 1, 2), "Unknown");
        EXPECT_EQ(Frames(""), std::vector<std::string>{});
    }
}

// ---- how monoblocks are read ----

// Firmware up to READING_STATUS_LEGACY_VERSIONS, or a version that does not
// read, takes the monoblock statistics blocks; newer firmware the live
// registers, unless a monoblock input lacks its location: then the
// statistics blocks too, and the string's mapping is queued for download.
TEST_F(ReadingStatus, FirmwareAndConnectionStringsChooseTheMonoblockRead)
{
    struct TCase {
        const char *Firmware;
        bool Located;
        bool Legacy;
        bool Mapping;
    } cases[] = {
        {"v2.3.52", true, true, false},
        {"v2.3.53", true, false, false},
        {"2.3.52", true, true, false},
        {"5.4", true, true, false},
        // Last: the job stays queued, as no download worker is registered.
        {"v5.4.2", false, true, true},
    };
    // Monoblock 1 low both ways: below 12 V, the statistics' own limits.
    std::vector<std::uint16_t> block(Blocks * 8, 0);
    for (int mb = 0; mb < Blocks; ++mb) {
        block[mb * 8] = mb == 0 ? Low : Healthy;
        block[mb * 8 + 3] = 12000;
        block[mb * 8 + 4] = 14000;
    }
    FSimulator.SetMBStats(Slave, 1, block);
    Voltages(1, {Low});
    StartStatusReadings();
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Firmware) + (c.Located ? " located" : " not located"));
        if (!c.Located) {
            DeleteInputs();
            ConfigureString(String, 1, Blocks, false);
            Voltages(1, {Low});
        }
        SetFirmware(c.Firmware);
        FSimulator.ClearRequests();
        EXPECT_EQ(Findings(), TFindings{MBVoltage(1, 11, 12, 14, 3)});
        EXPECT_EQ(Frames("16 1930").empty(), !c.Legacy);
        EXPECT_EQ(Frames("4 D1").empty(), c.Legacy);
        TCvMemoryDownloadQueueItems jobs;
        TDateTime since;
        const std::int64_t cycle = FServices.Jobs().CycleCount();
        ASSERT_TRUE(WaitFor([&] { return FServices.Jobs().CycleCount() >= cycle + 2; }));
        FServices.Jobs().AssignCurrentQueueItems(jobs, since);
        std::vector<std::pair<int, int>> mappings;
        for (const TCvMemoryDownloadQueueItem *job : jobs.Records())
            mappings.emplace_back(job->GetDownloadType(), job->GetMonoblockStringIndex());
        const std::vector<std::pair<int, int>> expected =
            c.Mapping ? std::vector<std::pair<int, int>>{{5, String}} : std::vector<std::pair<int, int>>{};
        EXPECT_EQ(mappings, expected);
    }
}

// ---- the manager's lists and the alarm manager ----

// A check that ends early (the controller refuses the ohmic limit table,
// and the connection is dropped) hands nothing over, is logged, and still
// asks the alarm manager to compare and leaves every list of the manager:
// a new request reads the controller again.
TEST_F(ReadingStatus, ACheckThatFailsLeavesTheManagersLists)
{
    StartStatusReadings();
    EXPECT_EQ(Findings(), TFindings{});
    FSimulator.Script({.Function = 3, .Count = -1, .ExceptionCode = 2, .Address = 0xD000});
    const TCheck failed = Check();
    FSimulator.ClearScripts();
    EXPECT_EQ(failed.HandOvers.size(), 0u);
    EXPECT_TRUE(failed.Pended);
    EXPECT_EQ(Logged("[Dashboard]TReadingStatusThread.Execute Received invalid response"), 1u);
    ExpectListsLeft(failed);
    // Nothing marked the string: it stays as the last check left it.
    EXPECT_EQ(StringStatus(), "Okay");

    // The pool opens a dropped connection again 5 s after it last tried.
    FClock.Advance(6s);
    WaitConnected();
    const TCheck again = Check();
    EXPECT_EQ(again.HandOvers, std::vector<TFindings>(1));
    ExpectListsLeft(again);
}

// A string whose check fails (17 has no state on the controller) is
// "Unknown" and the next string is checked; the findings go to the alarm
// manager as usual. The duplicate input of string 2 puts 17 first.
TEST_F(ReadingStatus, AStringThatFailsIsUnknownAndTheNextStringIsChecked)
{
    DeleteInputs();
    StoreString(17, 5, 8);
    ConfigureString(2, 1, 4);
    StoreInput(3, 2, 0, EncodeConnString(2));
    FSimulator.SetStringStates(Slave, {std::vector<int>(16, Float)});
    Voltages(1, {Low});
    StartStatusReadings();

    const TCheck check = Check();
    const std::vector<TFindings> expected{{{2, 1, 1, 11, 12, 14, "Float", 3}}};
    EXPECT_EQ(check.HandOvers, expected);
    EXPECT_EQ(StringStatus(17), "Unknown");
    EXPECT_EQ(StringStatus(2), "Alarm");
    EXPECT_EQ(Logged("[EXCEPTION]TReadingStatusThread.ProcessR3300ReadingStatus:String number 17"), 1u);
    ExpectListsLeft(check);
}

// Through the running server's alarm manager the findings become the
// controller's dashboard events, closed once a check no longer finds them.
TEST_F(ReadingStatus, TheFindingsBecomeDashboardEventsOfTheAlarmManager)
{
    FParameters.AutoClear.JobThreadSleep = 5;
    FParameters.AutoClear.AutoClearPendingDuration = 120;
    FParameters.AutoClear.AutoClearPendingInterval = 60;
    FParameters.AutoClear.AutoClearCheckDeletedSitesInterval = 60;
    FParameters.AutoClearMethods.fill(acmIgnore);
    FServices.CloseAlarms();
    FServices.ConfigureAlarms(AlarmMgrOptions(FParameters));
    FServices.Alarms().StartWorkerThreads(1);
    TGlobalDataCache cache;
    TVeltoServerEngine engine(cache, FServices);
    const auto events = [&](const std::string &mode) {
        TIntegerList keys;
        engine.Events().GetEventKeysForEventState(FR3300, -2, keys, 1, mode);
        auto list = std::make_unique<TCvEvents>();
        engine.Events().GetEventsByID(keys, *list, true);
        return list;
    };
    Voltages(1, {Low});
    StartStatusReadings();

    Check();
    ASSERT_TRUE(WaitFor([&] { return events("A  ")->Count() == 1; }, 20s));
    const std::unique_ptr<TCvEvents> active = events("A  ");
    const TCvEvent &event = *active->GetItem(0);
    EXPECT_EQ(event.ClassName(), "TCvEvMBVoltage");
    EXPECT_EQ(event.GetStringNumber(), 1);
    EXPECT_EQ(event.GetMonoblockNumber(), 1);
    EXPECT_FLOAT_EQ(event.GetReadingLimitLow(), 12);
    EXPECT_FLOAT_EQ(event.GetReadingLimitHigh(), 14);
    EXPECT_EQ(event.GetEventSource(), 3);

    Voltages(1, {Healthy});
    Check();
    EXPECT_TRUE(WaitFor([&] { return events("H  ")->Count() == 1 && events("A  ")->Count() == 0; }, 20s));
}

// ---- diagnostic files ----

// With READING_STATUS_PERSIST on, each file is the record XML of what the
// check read, in the dashboard folder, named with the site name as one path
// component: a name with "/" and ".." stays inside the folder.
TEST_F(ReadingStatus, DiagnosticFilesStayInTheDashboardFolder)
{
    FStatus.Persist = true;
    SetSiteName("../../Escape/x");
    Stored<TSiteInfo>([&](TSiteInfo &site) { site.SetR3300ID(FR3300); });
    StartStatusReadings();
    EXPECT_EQ(Findings(), TFindings{});

    std::set<std::string> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(FFolder.Path()))
        if (entry.is_regular_file())
            files.insert(std::filesystem::relative(entry.path(), FFolder.Path()).string());
    const std::string stem = "dashboard/01-03-24 12.00.00 .._.._Escape_x String";
    EXPECT_EQ(files, (std::set<std::string>{stem + "0 Alarms.xml", stem + "0 SiteInfo.xml", stem + "1 StringStat.xml",
                                            stem + "1 StringLimits.xml", stem + "1 MonoblockData.xml"}));

    std::ifstream in(FFolder.Path() / (stem + "1 StringStat.xml"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::unique_ptr<TItem> record = TItemPersistence_XML::AsItem(text.str());
    ASSERT_EQ(record->ClassName(), "TStringRTData");
    EXPECT_EQ(static_cast<const TStringRTData &>(*record).GetStringNum(), 1);
    EXPECT_DOUBLE_EQ(static_cast<const TStringRTData &>(*record).GetVoltage(), 54);
}

// A diagnostic file that cannot be written is logged; the check goes on and
// hands its findings over.
TEST_F(ReadingStatus, ADiagnosticFileThatCannotBeWrittenDoesNotStopTheCheck)
{
    FStatus.Persist = true;
    FStatus.DashboardFolder = FFolder / "taken";
    std::ofstream(FStatus.DashboardFolder) << "a file, not a folder";
    Voltages(1, {Low});
    StartStatusReadings();
    EXPECT_EQ(Findings(), TFindings{MBVoltage(1, 11, 12, 14, 3)});
    for (const char *kind : {"Alarms:", "String Data:", "MonoblockData:"})
        EXPECT_EQ(Logged(std::string("ProcessR3300ReadingStatus:Error persisting ") + kind), kind[0] == 'S' ? 2u : 1u)
            << kind;
}

} // namespace
