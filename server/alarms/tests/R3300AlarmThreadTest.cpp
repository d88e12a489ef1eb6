#include "server/alarms/uCvAlarmMgrMonitorThreadR3300.h"

#include "KroShare/uKroItemAccessPool.h"
#include "model/events/uCvEventType.h"
#include "model/events/uInputAlarm.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uSiteStatus.h"
#include "server/alarms/uCvAlarmMgr.h"
#include "server/alarms/uCvAlarmMgrFactories.h"
#include "server/alarms/uCvAlarmMgrWorkerThread.h"
#include "server/alarms/uCvR3kEventAdaptor.h"
#include "server/controllers/tests/R3300ProceduresFixture.h"
#include "server/controllers/r3300/uCvR3300ConnectionMgr.h"
#include "server/engine/tests/ControllerServicesFixture.h"
#include "server/engine/tests/EngineOperations.h"
#include "server/engine/tests/OwnSettings.h"
#include "server/engine/tests/StoredEvents.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "server/state/uStatusCache.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"
#include "testing/uStalledListener.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Ten minutes past the next whole hour: ahead of the times the connections
// noted before the fake clock came, and far from an hourly auto-clear.
const system_clock::time_point Began = ceil<hours>(system_clock::now()) + 10min;

const std::string StatusLine = "[Alarms][Status]Monitor Registers:";

// An ambient-temperature alarm (index 3) and a float-current alarm (index 7).
const TR3300Simulator::TAlarmDetailSlot Temperature{
    .Category = 2, .Location = 1, .String = 1, .Time = "2024-03-05 09:58:00", .MinLimit = 50, .MaxLimit = 300};
const TR3300Simulator::TAlarmDetailSlot FloatCurrent{
    .Category = 1, .Location = 2, .String = 2, .Time = "2024-03-05 09:59:00", .MinLimit = 10, .MaxLimit = 90};
// The system alarm type of the temperature alarm's event type.
constexpr int TemperatureAlarmType = 13;

// The modes of the event's states, in order, without their blanks.
std::string Modes(const TCvEvent &event)
{
    std::string modes;
    for (const TCvEventState *state : event.GetEventStates().Records())
        modes += (modes.empty() ? "" : ",") + state->GetMode().substr(0, 1);
    return modes;
}

// A simulated R3300 (FR3300) with two alarm details ready, drop files in a
// folder of the test's, the bus's messages, the log, and the foundation's
// clock standing still until a test moves it.
class R3300AlarmThreadBase : protected OwnSettings, public R3300ProceduresTest, protected EngineJobManager {
protected:
    R3300AlarmThreadBase() : R3300ProceduresTest(FSettings), EngineJobManager(FServices)
    {
        Identify(LaterHardware, CurrentSoftware);
        FSettings.Email.EmailDropFolder = (FFolder / "Drop").string();
        FSettings.Email.EmailPerSite = false;
        FSettings.ProgramFolder = FFolder.Path().string() + "/";
        FSimulator.SetAlarmDetail(247, 3, Temperature);
        FSimulator.SetAlarmDetail(247, 7, FloatCurrent);
    }
    ~R3300AlarmThreadBase() override
    {
        // The manager reads the test's parameters until it is closed.
        FServices.CloseAlarms();
    }

    // The running server's alarm manager with its workers, and its R3300
    // alarm thread.
    TCvAlarmMgr &Manager()
    {
        TServerParameters &parameters = FParameters;
        parameters.AutoClear.Logging = true;
        parameters.AutoClear.JobThreadSleep = 5;
        parameters.AutoClear.AutoClearPendingDuration = 120;
        parameters.AutoClear.AutoClearPendingInterval = 60;
        parameters.AutoClear.AutoClearCheckDeletedSitesInterval = 60;
        parameters.AutoClearMethods.fill(acmIgnore);
        FServices.ConfigureAlarms(AlarmMgrOptions(parameters));
        TCvAlarmMgr &manager = FServices.Alarms();
        manager.StartWorkerThreads(2);
        return manager;
    }
    TCvAlarmMgrMonitorThreadR3300 &ManagersThread()
    {
        return dynamic_cast<TCvAlarmMgrMonitorThreadR3300 &>(*FServices.Alarms().Monitor().R3300Thread());
    }
    void ManagersSteps(int count = 3)
    {
        const int target = ManagersThread().Steps() + count;
        ASSERT_TRUE(WaitFor([&] { return ManagersThread().Steps() >= target; }));
    }

    // The controller's events in the mode ("ALL": any), with their states.
    std::unique_ptr<TCvEvents> Events(const std::string &mode, int r3300Id = -1)
    {
        TIntegerList keys;
        FEngine.Events().GetEventKeysForEventState(r3300Id < 0 ? FR3300 : r3300Id, -2, keys, 1, mode);
        auto events = std::make_unique<TCvEvents>();
        FEngine.Events().GetEventsByID(keys, *events, true);
        return events;
    }
    std::unique_ptr<TCvEvent> Load(int key) { return FEngine.Events().GetEventByID(key, true); }

    int DropFiles() const
    {
        const std::filesystem::path folder = FServices.Settings().Email.EmailDropFolder;
        if (!std::filesystem::exists(folder))
            return 0;
        return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder), {}));
    }

    // Each pushed alarm document's elements.
    std::vector<nlohmann::json> Documents() const
    {
        const std::string prefix = std::string(PushClientInitMessage) + ":";
        std::vector<nlohmann::json> documents;
        for (const std::string &message : FBus.Messages())
            if (message.starts_with(prefix))
                documents.push_back(nlohmann::json::parse(message.substr(prefix.size())).at("alarms"));
        return documents;
    }
    std::vector<std::string> Published(const std::string &name) const
    {
        std::vector<std::string> data;
        for (const std::string &message : FBus.Messages())
            if (message.starts_with(name + ":"))
                data.push_back(message.substr(name.size() + 1));
        return data;
    }

    // Moves the clock past the gap between status requests until the thread
    // has handled one more status answer of the controller.
    void NextStatusAnswer()
    {
        const std::size_t before = TLogCapture::Containing(StatusLine).size();
        for (int tries = 0; tries < 5; ++tries) {
            const std::size_t asked = FSimulator.Requests().size();
            FClock.Advance(5s);
            if (TLogCapture::WaitFor(StatusLine, before + 1, 2s))
                return;
            // The controller was asked: the answer is on its way on a busy
            // machine, and another step of the clock would read the next
            // status of a scripted sequence too.
            if (FSimulator.Requests().size() > asked && TLogCapture::WaitFor(StatusLine, before + 1, 30s))
                return;
        }
        FAIL() << "no status answer was handled";
    }

    // Controller 5 at slave address 5 behind the same link, announced.
    int ControllerFive()
    {
        FSimulator.SetVersionInfo(5, LaterHardware, CurrentSoftware);
        const int five = Stored<TCvR3300>([&](TCvR3300 &r3300) {
            r3300.SetR3300ID(5);
            r3300.SetSiteName("Five");
            r3300.SetConnectionInfoID(FLink);
            r3300.SetModBusAddress(5);
        });
        Announce("IMLEVENT_R3300UPDATED", five);
        return five;
    }

    static void SQL(const std::string &sql)
    {
        TKroItemAccessLock access;
        access->ExecSQLUpdate(sql);
    }

    static std::string EventTable()
    {
        TKroItemAccessLock access;
        return access->ClassNameToTable(&TCvEvent::StaticClass());
    }

    static void Disable(int link, bool disabled)
    {
        Change<TConnectionInfo>(link, [&](TConnectionInfo &info) { info.SetEnabled(!disabled); });
        Announce("IMLEVENT_CIUPDATED", link);
    }

    TFakeClock FClock{Began};
    TLogCapture FLog;
    TServerParameters FParameters; // the manager's, which reads its LOGGING live
    TTempFolder FFolder;
    TGlobalDataCache FDataCache;
    TVeltoServerEngine FEngine{FDataCache, FServices};
    TBusRecorder FBus;
};

// The thread over a job list and caches of the test's, with one worker;
// the thread logs with LOGGING on unless a test turns it off.
class R3300AlarmThread : public R3300AlarmThreadBase {
protected:
    ~R3300AlarmThread() override
    {
        FThread.reset();
        FWorker.reset();
    }

    static TCvAlarmMgrR3300Options Options()
    {
        TCvAlarmMgrR3300Options options;
        options.StepSleep = 2ms;
        options.IdleSleep = 20ms;
        return options;
    }

    TCvAlarmMgrMonitorThreadR3300 &Start(TCvAlarmMgrR3300Options options = Options())
    {
        FWorker = std::make_unique<TCvAlarmMgrWorkerThread>(FServices, "AlarmWorker", 1ms);
        FWorker->SetJobsList(FCaches.Jobs);
        FWorker->SetStatusCache(FCaches.StatusRegisters);
        FWorker->SetDetailCache(FCaches.DetailRegisters);
        FWorker->Resume();
        FThread = std::make_unique<TCvAlarmMgrMonitorThreadR3300>(FServices, FCaches.Jobs, FCaches.MonitorTimes,
                                                                  FCaches.StatusRegisters, FCaches.DetailRegisters,
                                                                  FLogging, options);
        FThread->Start();
        Steps(1);
        return *FThread;
    }

    // Waits until the thread has ended that many more steps.
    void Steps(int count = 3)
    {
        const int target = FThread->Steps() + count;
        ASSERT_TRUE(WaitFor([&] { return FThread->Steps() >= target; })) << "the thread stands still";
    }

    // Waits until every queued job has been run and the thread has handled
    // what the workers left.
    void Settle()
    {
        ASSERT_TRUE(WaitFor([&] { return FCaches.Jobs.Count() == 0; }));
        const int turns = FWorker->Turns();
        ASSERT_TRUE(WaitFor([&] { return FWorker->Turns() >= turns + 2; }));
        Steps();
    }

    // The controller reports the alarms, and the thread has raised them.
    void Raise(const std::vector<int> &indexes)
    {
        FSimulator.SetActiveAlarms(247, indexes);
        NextStatusAnswer();
        ASSERT_TRUE(WaitFor([&] { return Events("A  ")->Count() == static_cast<int>(indexes.size()); }));
    }

    std::atomic<bool> FLogging{true};
    TCvAlarmMgrCaches FCaches{FLogging, false};
    std::unique_ptr<TCvAlarmMgrWorkerThread> FWorker;
    std::unique_ptr<TCvAlarmMgrMonitorThreadR3300> FThread;
};

// The running server's manager: two status bits become two detail reads and
// two active events, each notified through the automatic lists once it is of
// a notifying type, and pushed to the clients: in one document, or in two
// when the link's second detail read ends after a step. Another thread
// reads the controller's current alarms meanwhile.
TEST_F(R3300AlarmThreadBase, ThroughTheManagerTwoStatusBitsBecomeTwoActiveEvents)
{
    Stored<TCvEventType>([](TCvEventType &type) {
        type.SetCvEventTypeID(TemperatureAlarmType);
        type.SetNotify(true);
    });
    StoredUser("A", true, "a@example.org", false, "");
    FSimulator.SetActiveAlarms(247, {3, 7});
    TCvAlarmMgr &manager = Manager();

    std::atomic<bool> reading{true};
    std::atomic<int> seen{0};
    std::thread reader([&] {
        while (reading.load()) {
            TCvEvents current;
            manager.GetCurrentR3300Alarms(FR3300, current);
            seen.store(std::max(seen.load(), current.Count()));
        }
    });
    NextStatusAnswer();
    EXPECT_TRUE(WaitFor([&] { return Events("A  ")->Count() == 2 && seen.load() == 2; }));
    reading.store(false);
    reader.join();

    const auto events = Events("ALL");
    ASSERT_EQ(events->Count(), 2);
    TCvEvents current;
    manager.GetCurrentR3300Alarms(FR3300, current);
    ASSERT_EQ(current.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TCvEvent &event = *events->GetItem(i);
        EXPECT_EQ(Modes(event), "A");
        EXPECT_EQ(event.GetEventSource(), 1);
        const TCvEvent *copy = nullptr;
        for (const TCvEvent *held : current.Records())
            if (held->GetEventID() == event.GetEventID())
                copy = held;
        ASSERT_NE(copy, nullptr) << event.GetEventID();
        EXPECT_EQ(copy->ClassName(), event.ClassName());
        EXPECT_EQ(Modes(*copy), "A");
    }
    EXPECT_EQ(DropFiles(), 1);
    const auto pushed = [&] {
        std::vector<nlohmann::json> elements;
        for (const nlohmann::json &document : Documents())
            elements.insert(elements.end(), document.begin(), document.end());
        return elements;
    };
    ASSERT_TRUE(WaitFor([&] { return pushed().size() >= 2; }));
    ManagersSteps();
    const std::vector<nlohmann::json> elements = pushed();
    ASSERT_EQ(elements.size(), 2u);
    for (const nlohmann::json &element : elements) {
        EXPECT_EQ(element.at(1), 0);
        EXPECT_EQ(element.at(9), "A  ");
    }
}

// An operator's clear through the manager: the event is pending for 120 s,
// the clear is written to the controller, and the event is closed at the
// first pending time-out check after its time has run out.
TEST_F(R3300AlarmThreadBase, AnOperatorsClearMakesTheAlarmPendingUntilItsTimeRunsOut)
{
    FSimulator.SetActiveAlarms(247, {3});
    TCvAlarmMgr &manager = Manager();
    NextStatusAnswer();
    ASSERT_TRUE(WaitFor([&] { return Events("A  ")->Count() == 1; }));
    const int key = Events("A  ")->GetItem(0)->GetEventID();
    const system_clock::time_point cleared = FClock.Current();

    manager.ClearAlarm(key);
    ASSERT_TRUE(WaitFor([&] { return Events("P  ")->Count() == 1; }));
    const std::unique_ptr<TCvEvent> pending = Load(key);
    EXPECT_EQ(Modes(*pending), "A,P");
    EXPECT_NEAR((pending->GetPendingStart() - Now()) * 86400, 120, 0.001);
    EXPECT_EQ(pending->GetPendingDuration(), 120);
    ASSERT_TRUE(WaitFor([&] { return !FSimulator.AlarmClears().empty(); }));
    EXPECT_EQ(FSimulator.AlarmClears().at(0).Indexes(), std::vector<int>{3});

    // A check before the time has run out closes nothing and is the last
    // one for 60 s.
    FClock.Set(cleared + 119s);
    ManagersSteps();
    FClock.Set(cleared + 170s);
    ManagersSteps();
    EXPECT_EQ(Modes(*Load(key)), "A,P");
    FClock.Set(cleared + 180s);
    ASSERT_TRUE(WaitFor([&] { return Events("H  ")->Count() == 1; }));
    EXPECT_EQ(Modes(*Load(key)), "A,P,H");
}

// A detail answered a second time (another detail job for the index) raises
// nothing more.
TEST_F(R3300AlarmThread, ADuplicateDetailAnswerChangesNothing)
{
    Start();
    Raise({3});
    FCaches.Jobs.AddJobByDetails(ALARM_JOB_R3300_DETAILS, 3, FR3300, ALARM_JOB_PRIORITY_HIGH);
    ASSERT_TRUE(TLogCapture::WaitFor("[Alarms][AlarmCacheControl]=Alarm has not changed:3"));
    Settle();
    const auto events = Events("ALL");
    ASSERT_EQ(events->Count(), 1);
    EXPECT_EQ(Modes(*events->GetItem(0)), "A");
    EXPECT_EQ(Documents().size(), 1u);
}

// Every step visits every controller: a new alarm of either of two
// controllers is a stored event a few steps after its status is due, not a
// few rounds of one step per controller.
TEST_F(R3300AlarmThread, ANewAlarmIsStoredWithinAFewStepsWhateverTheNumberOfControllers)
{
    const int five = ControllerFive();
    FSimulator.SetAlarmDetail(5, 3, Temperature);
    TCvAlarmMgrR3300Options options = Options();
    options.StepSleep = 500ms;
    Start(options);
    Steps(3); // both visited, their status read and nothing found
    FSimulator.SetActiveAlarms(5, {3});
    FSimulator.SetActiveAlarms(247, {3});
    const int due = FThread->Steps();
    FClock.Advance(5s);
    ASSERT_TRUE(WaitFor([&] { return Events("A  ")->Count() == 1 && Events("A  ", five)->Count() == 1; }, 20s));
    // Status queued, answered, its detail queued, answered, stored.
    EXPECT_LE(FThread->Steps() - due, 4);
}

// The detail read of a new alarm bit goes ahead of the status reads that
// wait, so that the event does not wait for the whole fleet's status.
TEST_F(R3300AlarmThread, ANewBitsDetailReadGoesAheadOfTheWaitingStatusReads)
{
    ControllerFive();
    Start();
    FWorker->Terminate();
    FWorker->WaitFor();
    FCaches.Jobs.Clear(-2);
    FCaches.Jobs.AddJobByDetails(ALARM_JOB_R3300_STATUS, 0, 5, ALARM_JOB_PRIORITY_HIGH);
    {
        auto cache = FCaches.StatusRegisters.Lock();
        TAlarmStatusRegister &status = *cache->Add();
        status.SetR3300ID(FR3300);
        status.SetAlarmStatus("3");
        status.SetMonitorType(1);
        status.EndUpdate();
    }
    ASSERT_TRUE(WaitFor([&] { return FCaches.Jobs.JobForMonitorExists(FR3300, 3); }));
    TCvAlarmMgrWorkerThreadJob job;
    ASSERT_TRUE(FCaches.Jobs.GetNextJob(job));
    EXPECT_EQ(job.FJobType, ALARM_JOB_R3300_DETAILS);
    EXPECT_EQ(job.FR3300ID, FR3300);
    EXPECT_EQ(job.FAlarmType, 3);
}

// A controller whose connection the pool failed to open gets no job while
// it stays down, and one whose reads fail is asked ever less often: neither
// holds a worker the others need.
TEST_F(R3300AlarmThread, ADeadControllerIsLeftAloneAndAFailingOneIsAskedLessOften)
{
    const int refusing = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
        info.SetHost("127.0.0.1");
        info.SetPort(RefusedPort());
        info.SetEnabled(true);
        info.SetMonitorType(1);
        info.SetTimeOut(TimeOutMs);
    });
    Announce("IMLEVENT_CIUPDATED", refusing);
    const int dead = AddR3300("Refusing", refusing, 9);
    Announce("IMLEVENT_R3300UPDATED", dead);
    // Its pooled connection made, and refused by the connect manager.
    { const TCvR3300ConnectionLease lease(FServices.R3300Pool(), dead); }
    ASSERT_TRUE(WaitFor([&] { return FServices.R3300Pool().ConnectionDown(dead); }));
    Start();
    FWorker->Terminate();
    FWorker->WaitFor();
    FCaches.Jobs.Clear(-2);
    const auto queued = [&](int r3300Id) {
        Steps(2);
        return FCaches.Jobs.JobForMonitorExists(r3300Id, -2);
    };
    FClock.Advance(5s);
    EXPECT_TRUE(queued(FR3300));
    EXPECT_FALSE(queued(dead));

    // Two reads in a row failed: the next one follows 16 s after the last.
    TCvAlarmMgrWorkerThreadJob job;
    ASSERT_TRUE(FCaches.Jobs.GetNextJob(job));
    FCaches.Jobs.JobDone(job, true);
    FCaches.Jobs.JobDone(job, true);
    FClock.Advance(5s);
    EXPECT_FALSE(queued(FR3300));
    FClock.Advance(10s);
    EXPECT_FALSE(queued(FR3300));
    FClock.Advance(2s);
    EXPECT_TRUE(queued(FR3300));
    EXPECT_FALSE(queued(dead));
}

// A client's request for the full alarm state is answered at the next step
// with every active R3300 event.
TEST_F(R3300AlarmThread, AFullStateRequestPublishesEveryActiveEvent)
{
    TCvAlarmMgrMonitorThreadR3300 &thread = Start();
    Raise({3, 7});
    Settle();
    const std::size_t before = Documents().size();
    thread.RequestEventCache();
    ASSERT_TRUE(WaitFor([&] { return Documents().size() == before + 1; }));
    const nlohmann::json elements = Documents().back();
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].at(1), 0);
    EXPECT_EQ(elements[1].at(1), 0);
    Steps();
    EXPECT_EQ(Documents().size(), before + 1);
}

// A detail that reads inactive closes the active event of the alarm and
// the index is forgotten, so that a later answer listing it reads it again.
TEST_F(R3300AlarmThread, AnInactiveDetailClosesTheEventAndForgetsTheIndex)
{
    // The status job and the detail job each read the status once.
    FSimulator.SetAlarmStatusSequence(247, {{3}, {3}, {}, {3}, {}, {3}});
    Start();
    NextStatusAnswer();
    ASSERT_TRUE(WaitFor([&] { return Events("A  ")->Count() == 1; }));
    NextStatusAnswer(); // 3 leaves the status: nothing closes
    Settle();
    EXPECT_EQ(Events("A  ")->Count(), 1);
    NextStatusAnswer(); // 3 is new again; its detail reads "I"
    ASSERT_TRUE(WaitFor([&] { return Events("H  ")->Count() == 1; }));
    EXPECT_EQ(Modes(*Events("H  ")->GetItem(0)), "A,H");
    EXPECT_TRUE(WaitFor([&] { return Documents().size() == 2 && Documents()[1].at(0).at(1) == 1; }));
    NextStatusAnswer(); // 3 is new once more: read and raised afresh
    ASSERT_TRUE(WaitFor([&] { return Events("A  ")->Count() == 1; }));
    EXPECT_EQ(Events("ALL")->Count(), 2);
}

// An operator's clear makes the event pending for 120 s and writes the
// clear to the controller; the alarm raised again returns the same event to
// active without a second notification.
TEST_F(R3300AlarmThread, AClearedAlarmRaisedAgainReturnsToActiveWithoutASecondNotification)
{
    Stored<TCvEventType>([](TCvEventType &type) {
        type.SetCvEventTypeID(TemperatureAlarmType);
        type.SetNotify(true);
    });
    StoredUser("A", true, "a@example.org", false, "");
    TCvAlarmMgrMonitorThreadR3300 &thread = Start();
    Raise({3});
    ASSERT_EQ(DropFiles(), 1);
    const int key = Events("A  ")->GetItem(0)->GetEventID();
    FSimulator.AlarmClears(true);

    thread.ClearAlarm(key);
    ASSERT_TRUE(WaitFor([&] { return Events("P  ")->Count() == 1; }));
    const std::unique_ptr<TCvEvent> pending = Load(key);
    EXPECT_EQ(Modes(*pending), "A,P");
    EXPECT_NEAR((pending->GetPendingStart() - Now()) * 86400, 120, 0.001);
    EXPECT_EQ(pending->GetPendingDuration(), 120);
    ASSERT_TRUE(WaitFor([&] { return !FSimulator.AlarmClears().empty(); }));
    const std::vector<TR3300Simulator::TAlarmClear> clears = FSimulator.AlarmClears();
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].Indexes(), std::vector<int>{3});
    ASSERT_TRUE(WaitFor([&] { return !Documents().empty() && Documents().back().at(0).at(9) == "P  "; }));

    NextStatusAnswer(); // the clear ended the alarm: 3 leaves the status
    Settle();
    FSimulator.SetActiveAlarms(247, {3});
    NextStatusAnswer();
    ASSERT_TRUE(WaitFor([&] { return Events("A  ")->Count() == 1; }));
    EXPECT_EQ(Events("ALL")->Count(), 1);
    EXPECT_EQ(Modes(*Load(key)), "A,P,A");
    EXPECT_EQ(DropFiles(), 1);
}

// A detail that changed (its time) closes the old event at once; the alarm
// is raised as a new event after the next answer.
TEST_F(R3300AlarmThread, AChangedDetailClosesTheEventAndIsRaisedAfterTheNextAnswer)
{
    Start();
    Raise({3});
    const int first = Events("A  ")->GetItem(0)->GetEventID();
    TR3300Simulator::TAlarmDetailSlot later = Temperature;
    later.Time = "2024-03-05 10:30:00";
    FSimulator.SetAlarmDetail(247, 3, later);
    FCaches.Jobs.AddJobByDetails(ALARM_JOB_R3300_DETAILS, 3, FR3300, ALARM_JOB_PRIORITY_HIGH);
    ASSERT_TRUE(WaitFor([&] { return Events("H  ")->Count() == 1; }));
    EXPECT_EQ(Events("H  ")->GetItem(0)->GetEventID(), first);
    EXPECT_EQ(Events("A  ")->Count(), 0);
    NextStatusAnswer();
    ASSERT_TRUE(WaitFor([&] { return Events("A  ")->Count() == 1; }));
    EXPECT_EQ(Events("A  ")->GetItem(0)->GetEventTime(), EncodeDateTime(2024, 3, 5, 10, 30, 0, 0));
}

// A charge detail publishes its message twice in the step and asks for the
// discharge memories of every string; in laptop mode only the messages go.
TEST_F(R3300AlarmThread, AChargeDetailPublishesTwiceAndAsksForTheDischargeMemories)
{
    FSimulator.SetStringConfig(247, 1, 1, 24);
    FSimulator.SetStringConfig(247, 2, 25, 48);
    for (int string : {1, 2})
        FSimulator.SetCapacityMemories(247, string, {{.TriggerId = 4, .Start = "2024-03-01 10:00:00"}});
    const auto discharges = [this] {
        return ListedJobs([](const TCvMemoryDownloadQueueItem &job) {
            return std::to_string(job.GetMonoblockStringIndex()) + ":" + std::to_string(job.GetDownloadType());
        });
    };
    for (const bool laptop : {false, true}) {
        SCOPED_TRACE(laptop ? "laptop mode" : "server");
        StartJobManager();
        FBus.Clear();
        TCvAlarmMgrR3300Options options = Options();
        options.LaptopMode = laptop;
        Start(options);
        FSimulator.SetActiveAlarms(247, {20});
        NextStatusAnswer();
        ASSERT_TRUE(WaitFor([&] { return Published("MLEVENT_CHARGE_EVENT").size() == 2; }));
        EXPECT_EQ(Published("MLEVENT_CHARGE_EVENT"), (std::vector<std::string>(2, std::to_string(FR3300))));
        const std::vector<std::string> expected = laptop ? std::vector<std::string>{} : std::vector<std::string>{"1:1", "2:1"};
        EXPECT_EQ(discharges(), expected);
        FThread.reset();
        FWorker.reset();
    }
}

// With no R3300 each step waits the idle pause before the step pause.
TEST_F(R3300AlarmThread, WithoutAnR3300EachStepWaitsTheIdlePause)
{
    Change<TConnectionInfo>(FLink, [](TConnectionInfo &info) { info.SetMonitorType(2); });
    Announce("IMLEVENT_CIUPDATED", FLink);
    TCvAlarmMgrR3300Options options = Options();
    options.IdleSleep = 100ms;
    Start(options);
    const auto began = steady_clock::now();
    Steps(3);
    EXPECT_GE(steady_clock::now() - began, 300ms);
    EXPECT_EQ(FCaches.Jobs.Count(), 0);
}

// An input alarm of the main unit (0) of controller 5 names the input alone.
TEST_F(R3300AlarmThread, AnInputAlarmOfTheMainUnitNamesTheInput)
{
    const int five = ControllerFive();
    ASSERT_EQ(five, 5);
    FSimulator.SetAlarmDetail(5, 44, {.Category = 1, .Location = 12, .Unit = 0, .Time = "2024-03-05 09:00:00"});
    FSimulator.SetActiveAlarms(5, {44});
    Start();
    ASSERT_TRUE(WaitFor([&] {
        FClock.Advance(1s);
        return Events("A  ", five)->Count() == 1;
    }));
    const auto events = Events("A  ", five);
    const auto *input = dynamic_cast<const TInputAlarm *>(events->GetItem(0));
    ASSERT_NE(input, nullptr) << events->GetItem(0)->ClassName();
    EXPECT_EQ(input->GetDescription(), "Input 12");
    EXPECT_EQ(input->GetR3300Index(), 0);
}

// A new alarm whose save the database refuses is forgotten with its index,
// so that the next status answer reads it again and stores it.
TEST_F(R3300AlarmThread, AnAlarmWhoseSaveFailsIsRaisedAtTheNextAnswer)
{
    SQL("CREATE TABLE REFUSE_EVENTS (REFUSE INTEGER)");
    SQL("ALTER TABLE " + EventTable() + " ADD CONSTRAINT REFUSE_EVENTS CHECK (NOT EXISTS (SELECT 1 FROM REFUSE_EVENTS))");
    SQL("INSERT INTO REFUSE_EVENTS VALUES (1)");
    Start();
    FSimulator.SetActiveAlarms(247, {3});
    NextStatusAnswer();
    ASSERT_TRUE(TLogCapture::WaitFor("Saving Event Failed"));
    Settle();
    EXPECT_EQ(Events("ALL")->Count(), 0);
    EXPECT_TRUE(Documents().empty());

    SQL("DELETE FROM REFUSE_EVENTS");
    NextStatusAnswer();
    ASSERT_TRUE(WaitFor([&] { return Events("A  ")->Count() == 1; }));
}

// A disabled controller's active events are closed, and what the thread
// held of it is forgotten: once enabled again, the alarms still present are
// stored afresh.
TEST_F(R3300AlarmThread, ADisabledControllersAlarmsStillPresentAreStoredOnceItIsEnabled)
{
    TCvAlarmMgrMonitorThreadR3300 &thread = Start();
    Raise({3});
    Disable(FLink, true);
    ASSERT_TRUE(WaitFor([&] { return Events("H  ")->Count() == 1; }));
    Steps();
    TCvEvents current;
    thread.GetCurrentAlarms(FR3300, current);
    EXPECT_EQ(current.Count(), 0);

    Disable(FLink, false);
    NextStatusAnswer();
    ASSERT_TRUE(WaitFor([&] { return Events("A  ")->Count() == 1; }));
    EXPECT_EQ(Events("ALL")->Count(), 2);
}

// A disabled controller loses at most 16 active events per removal pass,
// and a pass follows only more than 15 s after the last.
TEST_F(R3300AlarmThread, ADisabledControllerLoses16ActiveEventsEvery15SecondsOrMore)
{
    Disable(FLink, true);
    Start(); // the first visit makes a pass, with nothing stored yet
    Steps();
    for (int i = 0; i < 40; ++i)
        StoredEvent(FR3300, "A  ", EncodeDateTime(2024, 3, 1, 8, 0, i, 0), [](TCvEvent &e) { e.SetMonitorType(1); });
    FClock.Advance(16s);
    ASSERT_TRUE(WaitFor([&] { return Events("A  ")->Count() == 24; }));
    FClock.Advance(15s);
    Steps();
    EXPECT_EQ(Events("A  ")->Count(), 24);
    FClock.Advance(1s);
    ASSERT_TRUE(WaitFor([&] { return Events("A  ")->Count() == 8; }));
    FClock.Advance(16s);
    ASSERT_TRUE(WaitFor([&] { return Events("A  ")->Count() == 0; }));
    EXPECT_EQ(Events("H  ")->Count(), 40);
}

// A deleted controller's cached alarms close at the first deleted-controller
// check more than 60 s after the last, also when it was the last R3300.
TEST_F(R3300AlarmThread, ADeletedControllersCachedAlarmsCloseWithin60Seconds)
{
    Start(); // the first step checks for deleted controllers at once
    Raise({3, 7});
    Change<TCvR3300>(FR3300, [](TCvR3300 &r3300) { r3300.SetDeleted(true); });
    Announce("IMLEVENT_R3300DELETED", FR3300);
    FClock.Set(Began + 60s);
    Steps();
    EXPECT_EQ(Events("A  ")->Count(), 2);
    FClock.Set(Began + 61s);
    ASSERT_TRUE(WaitFor([&] { return Events("H  ")->Count() == 2; }));
}

// String alarms are cleared at most once in 5 s by the whole thread: of two
// controllers' string alarms raised together, one is cleared first and the
// other only in a later window.
TEST_F(R3300AlarmThread, StringAlarmsAreClearedAtMostEvery5SecondsPerThread)
{
    const int five = ControllerFive();
    FSimulator.SetAlarmDetail(5, 3, Temperature);
    FSimulator.SetActiveAlarms(5, {3});
    FSimulator.SetActiveAlarms(247, {3});
    TCvAlarmMgrR3300Options options = Options();
    options.Methods[3] = acmString;
    Start(options);
    Steps(); // both visited once
    FClock.Advance(5s);
    ASSERT_TRUE(WaitFor([&] { return Events("A  ")->Count() == 1 && Events("A  ", five)->Count() == 1; }));
    const auto pending = [&] { return Events("P  ")->Count() + Events("P  ", five)->Count(); };
    const system_clock::time_point raised = FClock.Current();
    FClock.Set(raised + 4s);
    Steps();
    EXPECT_EQ(pending(), 0);
    FClock.Set(raised + 5s);
    ASSERT_TRUE(WaitFor([&] { return pending() == 1; }));
    FClock.Set(raised + 9s);
    Steps(6);
    EXPECT_EQ(pending(), 1);
    // The check of a window goes to whichever controller is visited first
    // after it opens: an odd and an even number of steps in turn, so that
    // the other controller's turn comes.
    for (int window = 2; window < 20 && pending() < 2; ++window) {
        FClock.Set(raised + window * 5s);
        Steps(window % 2 == 0 ? 3 : 4);
    }
    EXPECT_EQ(pending(), 2);
}

// Once its scheduled time has passed, the auto-clear pass makes the cached
// alarms of the NORMAL and INPUT methods pending and writes their clears,
// and leaves the others; in laptop mode no pass runs.
TEST_F(R3300AlarmThread, TheAutoClearPassClearsNormalAndInputAlarmsOnceItsTimeHasPassed)
{
    FSimulator.SetAlarmDetail(247, 9, {.Category = 1, .Unit = 2, .Time = "2024-03-05 09:00:00"});
    // The first step's pass sets the next rapid run: the next multiple of
    // 3 minutes after ten past the hour.
    const system_clock::time_point due = Began + 2min;
    for (const bool laptop : {true, false}) {
        SCOPED_TRACE(laptop ? "laptop mode" : "server");
        FClock.Set(Began);
        TCvAlarmMgrR3300Options options = Options();
        options.MonitorSchedule = "rapid";
        options.Methods[3] = acmNormal;
        options.Methods[7] = acmInput;
        options.LaptopMode = laptop;
        Start(options); // shelves the last round's events
        Raise({3, 7, 9});
        FSimulator.AlarmClears(true);
        FClock.Set(due - 1ms);
        Steps();
        EXPECT_EQ(Events("P  ")->Count(), 0) << "cleared before the scheduled time";
        FClock.Set(due + 1ms);
        if (laptop) {
            Steps();
            EXPECT_EQ(Events("P  ")->Count(), 0);
        } else {
            ASSERT_TRUE(WaitFor([&] { return Events("P  ")->Count() == 2; }));
            const auto active = Events("A  ");
            ASSERT_EQ(active->Count(), 1);
            EXPECT_EQ(active->GetItem(0)->GetEventTypeID(), TCvR3kEventAdaptor::GetEventTypeIDByR3kID(9));
            ASSERT_TRUE(WaitFor([&] { return FSimulator.AlarmClears().size() == 2; }));
        }
        std::vector<int> cleared;
        for (const TR3300Simulator::TAlarmClear &clear : FSimulator.AlarmClears())
            for (int index : clear.Indexes())
                cleared.push_back(index);
        std::ranges::sort(cleared);
        EXPECT_EQ(cleared, laptop ? std::vector<int>{} : (std::vector<int>{3, 7}));
        FThread.reset();
        FWorker.reset();
    }
}

// The thread's lines follow LOGGING, but for the cache-update lines; the
// step's duration is written when asked for.
TEST_F(R3300AlarmThread, TheLinesWithAndWithoutLogging)
{
    const std::string performance = "[R3300Alarm]Monitor:" + std::to_string(FR3300) + " duration:";
    // The second thread shelves the first one's event.
    const struct {
        bool Logging;
        int Index;
        std::size_t DetailLines;
    } cases[] = {{true, 3, 1}, {false, 7, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Logging ? "logging" : "silent");
        FLogging = c.Logging;
        TLogCapture::Clear();
        TCvAlarmMgrR3300Options options = Options();
        options.LogAlarmPerformance = true;
        Start(options);
        FSimulator.SetActiveAlarms(247, {c.Index});
        const std::string added = "[Alarms][AlarmCacheControl]=New to cache:" + std::to_string(c.Index);
        ASSERT_TRUE(WaitFor([&] {
            FClock.Advance(1s);
            return !TLogCapture::Containing(added).empty() && Events("A  ")->Count() == 1;
        }));
        FThread.reset();
        FWorker.reset();
        EXPECT_EQ(TLogCapture::Containing(added).at(0).Level, kltDebug);
        const std::vector<TLogCapture::TLine> detail = TLogCapture::Containing("[Alarms][Database][+]");
        ASSERT_EQ(detail.size(), c.DetailLines);
        if (c.Logging) {
            EXPECT_EQ(detail[0].Message, "[Alarms][Database][+]R3300ID=" + std::to_string(FR3300) +
                                             ", Index=3, Status=A, Type=2, Timestamp=05/03/2024 09:58:00, "
                                             "|||Chain=1, Location=1, MB1=0, MB2=0(Ambient Temperature)");
        }
        for (const TLogCapture::TLine &line : TLogCapture::Containing("[Alarms]"))
            EXPECT_TRUE(c.Logging || line.Message.starts_with("[Alarms][AlarmCacheControl]=")) << line.Message;
        const std::vector<TLogCapture::TLine> steps = TLogCapture::Containing(performance);
        ASSERT_FALSE(steps.empty());
        EXPECT_TRUE(steps[0].Message.ends_with("ms"));
        EXPECT_EQ(steps[0].Level, kltDebug);
    }
}

// With FILE EXPORT ALARMS on, each state an alarm's event takes is written
// to its event file: raised, then closed.
TEST_F(R3300AlarmThread, WithFileExportEachStateOfAnAlarmIsExported)
{
    FSimulator.SetAlarmStatusSequence(247, {{3}, {3}, {}}); // the third read: "I"
    TCvAlarmMgrR3300Options options = Options();
    options.ExportEvents = true;
    options.ExportFolder = (FFolder / "Export").string();
    Start(options);
    NextStatusAnswer();
    ASSERT_TRUE(WaitFor([&] { return Events("A  ")->Count() == 1; }));
    const int key = Events("A  ")->GetItem(0)->GetEventID();
    FCaches.Jobs.AddJobByDetails(ALARM_JOB_R3300_DETAILS, 3, FR3300, ALARM_JOB_PRIORITY_HIGH);
    ASSERT_TRUE(WaitFor([&] { return Events("H  ")->Count() == 1; }));
    std::vector<std::string> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(FFolder / "Export"))
        if (entry.is_regular_file())
            files.push_back(entry.path().filename().string() + ":" + ReadWholeFile(entry.path()));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].starts_with("Event" + std::to_string(key) + ".dat:")) << files[0];
    EXPECT_NE(files[0].find("[State2]"), std::string::npos) << files[0];
    EXPECT_EQ(files[0].find("[State3]"), std::string::npos) << files[0];
}

// The first step shelves the stored active alarms: they close without a
// state of their own.
TEST_F(R3300AlarmThread, TheFirstStepShelvesTheStoredActiveAlarms)
{
    const int stored = StoredEvent(FR3300, "A  ", EncodeDateTime(2024, 3, 1, 8, 0, 0, 0),
                                   [](TCvEvent &e) { e.SetMonitorType(1); });
    Start();
    ASSERT_TRUE(WaitFor([&] { return Load(stored)->GetCurrentEventStateMode() == "H  "; }));
    EXPECT_EQ(Modes(*Load(stored)), "A");
    const int later = StoredEvent(FR3300, "A  ", EncodeDateTime(2024, 3, 1, 9, 0, 0, 0),
                                  [](TCvEvent &e) { e.SetMonitorType(1); });
    Steps();
    EXPECT_EQ(Load(later)->GetCurrentEventStateMode(), "A  ");
}

// Adds the reading-status result of monoblock 4 of string 1 below its low
// limit.
void AddLowMonoblock(TReadingStatusResults &results, int r3300Id)
{
    auto &result = static_cast<TReadingStatusResult &>(*results.Add());
    result.SetR3300ID(r3300Id);
    result.SetStringNumber(1);
    result.SetMonoblockNumber(4);
    result.SetReadingType(1);
    result.SetReadingValue(11.2f);
    result.SetLowLimit(12.0f);
    result.SetHighLimit(14.5f);
    result.SetStringMode("Float");
    result.EndUpdate();
}

// The reading-status thread's results and pend requests reach the R3300
// alarm thread through the manager.
TEST_F(R3300AlarmThread, TheManagerHandsAnR3300sDashboardWorkToTheThread)
{
    TCvAlarmMgr &manager = Manager();
    TReadingStatusResults results;
    AddLowMonoblock(results, FR3300);
    manager.ProcessDashboardResults(results);
    manager.PendDashboardEvents(FR3300);
    ASSERT_TRUE(WaitFor([&] { return Events("A  ")->Count() == 1; }));
    EXPECT_EQ(Events("A  ")->GetItem(0)->GetMonoblockNumber(), 4);
}

// Reading-status results handed to the thread become the controller's
// dashboard events at its step once it is pended; pended again without
// results, they close. The controller's system-alarm status follows its
// cached alarms.
TEST_F(R3300AlarmThread, DashboardEventsAndTheSystemAlarmStatusAreKeptAtTheControllersStep)
{
    TCvAlarmMgrMonitorThreadR3300 &thread = Start();
    TReadingStatusResults results;
    AddLowMonoblock(results, FR3300);
    thread.ProcessDashboardResults(results);
    thread.PendDashboardEvents(FR3300);
    ASSERT_TRUE(WaitFor([&] { return Events("A  ")->Count() == 1; }));
    EXPECT_EQ(Events("A  ")->GetItem(0)->GetMonoblockNumber(), 4);
    thread.PendDashboardEvents(FR3300);
    ASSERT_TRUE(WaitFor([&] { return Events("H  ")->Count() == 1; }));

    const auto status = [&] {
        const std::unique_ptr<TSiteStatus> entry = TSiteStatus::Create();
        entry->EndUpdate();
        return FServices.StatusCache().GetItem(FR3300, 0, 3, entry.get()) ? entry->GetStatus() : std::string("none");
    };
    FSimulator.SetAlarmDetail(247, 9, {.Category = 1, .Unit = 2, .Time = "2024-03-05 09:00:00"});
    Raise({9});
    ASSERT_TRUE(WaitFor([&] { return status() == "Alarm"; }));
    FSimulator.SetActiveAlarms(247, {});
    NextStatusAnswer();
    ASSERT_TRUE(WaitFor([&] { return status() == "Okay"; }));
}

} // namespace
