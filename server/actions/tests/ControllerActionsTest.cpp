#include "server/actions/tests/ControllerActionsFixture.h"

#include "model/inputs/uDeviceInput.h"
#include "server/actions/uCvActionCheckLimits.h"
#include "server/actions/uCvActionQueue.h"
#include "testing/uR3302Simulator.h"

#include <optional>

using namespace model;
using namespace server;

namespace {

// Made over the services, which must outlive it.
std::unique_ptr<TCvAction> Registered(const TServerServices &services, const char *identifier)
{
    RegisterServerActions();
    const TCvActionCreate create = TCvActionRegistry::Find(identifier);
    return create ? create(services) : nullptr;
}

// What each controller action takes as data, and how urgent it is then.
TEST(ControllerActionsData, EachIdentifierReadsItsData)
{
    const TServerServices services(ServerParameters());
    enum TOutcome { Queued, Refused, Raises };
    const struct {
        const char *Identifier;
        const char *Data;
        TOutcome Outcome;
        int Priority;
    } cases[] = {
        {"ACTION_TIME_SYNC", "7,-1", Queued, 10},
        {"ACTION_TIME_SYNC", "7,0", Queued, 20},
        {"ACTION_TIME_SYNC", "", Refused, 20},
        {"ACTION_TIME_SYNC", "7", Raises, 20},
        {"ACTION_SET_TIME", "7", Queued, 20},
        {"ACTION_SET_TIME", "", Refused, 20},
        {"ACTION_SET_TIME", "seven", Raises, 20},
        {"ACTION_GET_MONITOR_FIRMWARE_VERSION", "7", Queued, 20},
        {"ACTION_GET_MONITOR_FIRMWARE_VERSION", "", Refused, 20},
        {"ACTION_GET_MONITOR_FIRMWARE_VERSION", "7,0", Raises, 20},
        {"ACTION_DISABLE_MONITOR_NOTIFICATION", "7,0", Queued, 20},
        {"ACTION_DISABLE_MONITOR_NOTIFICATION", "7,-1", Queued, 20},
        {"ACTION_DISABLE_MONITOR_NOTIFICATION", "", Refused, 20},
        {"ACTION_START_DOWNLOADS", "12,-2,Y,0.1.2.4.3", Queued, 20},
        {"ACTION_START_DOWNLOADS", "", Refused, 20},
        {"ACTION_START_DOWNLOADS", "12,-2,Y", Raises, 20},
        {"ACTION_CHECK_LIMITS", "0,-1", Queued, 10},
        {"ACTION_CHECK_LIMITS", "0,0", Queued, 20},
        {"ACTION_CHECK_LIMITS", "", Refused, 20},
        {"ACTION_CHECK_CONNECTIONS", "7", Queued, 0},
        {"ACTION_CHECK_CONNECTIONS", "", Queued, 0},
        {"ACTION_CHECK_CONNECTIONS", "all", Queued, 0},
        {"ACTION_CHECK_R3300LINK", "7", Queued, 20},
        {"ACTION_CHECK_R3300LINK", "seven", Refused, 20},
        {"ACTION_CHECK_R3300LINK", "", Refused, 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Identifier) + " \"" + c.Data + "\"");
        const std::unique_ptr<TCvAction> action = Registered(services, c.Identifier);
        ASSERT_TRUE(action);
        EXPECT_EQ(action->ActionIdentifier(), c.Identifier);
        EXPECT_FALSE(action->GetPersistent());
        if (c.Outcome == Raises) {
            EXPECT_ANY_THROW(action->AcceptDataPacket(c.Data));
            continue;
        }
        EXPECT_EQ(action->AcceptDataPacket(c.Data), c.Outcome == Queued);
        EXPECT_EQ(action->GetPriority(), c.Priority);
    }
}

// "North" reports strings 1 and 3.
class ActionStartDownloads : public ControllerActions {
protected:
    ActionStartDownloads()
    {
        for (int number = 1; number <= 16; ++number)
            FSimulator.SetStringConfig(Slave, number, 0, 0, {}, {}, 0);
        FSimulator.SetStringConfig(Slave, 1, 1, 4);
        FSimulator.SetStringConfig(Slave, 3, 5, 8);
    }
};

TEST_F(ActionStartDownloads, AsksForOneStringEveryStringOrEveryController)
{
    const std::string id = std::to_string(FR3300);
    const struct {
        std::string Data;
        std::vector<TActionJob> Jobs;
    } cases[] = {
        {id + ",3,N,4", {{FR3300, 3, 4, false}}},
        {id + ",-2,Y,4", {{FR3300, 1, 4, true}, {FR3300, 3, 4, true}}},
        {"-2,-2,N,4", {{FR3300, 1, 4, false}, {FR3300, 3, 4, false}}},
        {id + ",1,N,5.4", {{FR3300, 1, 4, false}, {FR3300, 1, 5, false}}},
        {"-2,3,N,4", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Data);
        StartJobManager();
        FSimulator.ClearRequests();
        EXPECT_TRUE(Run("ACTION_START_DOWNLOADS", c.Data));
        EXPECT_EQ(Jobs(), c.Jobs);
        if (c.Jobs.empty()) {
            EXPECT_TRUE(FSimulator.Requests().empty());
        }
    }
}

// The program's registration reaches the queue: its thread runs the action
// with an engine of its own.
TEST_F(ActionStartDownloads, TheServersQueueRunsIt)
{
    StartJobManager();
    FQueue->AddActionToQueue("ACTION_START_DOWNLOADS", false, std::to_string(FR3300) + ",-2,N,4");
    EXPECT_TRUE(WaitFor([&] { return Jobs().size() == 2; }));
    EXPECT_EQ(Jobs(), (std::vector<TActionJob>{{FR3300, 1, 4, false}, {FR3300, 3, 4, false}}));
}

// The R3302 "South" on its simulator, whose limits are at version 7.
class ActionCheckLimits : public ControllerActions {
protected:
    ActionCheckLimits()
    {
        FR3302 = AddController("South", R3302Model, FR3302Simulator.Address(),
                               FR3302Simulator.Port(TR3302Listener::Http));
        FVoltage = AddStrings(FR3302, {1})[0];
    }

    void StoreVersion(std::optional<int> version)
    {
        if (version) {
            Change<TDeviceInput>(FVoltage, [&](TDeviceInput &input) { input.SetVersion(*version); });
        } else {
            TKroItemAccessLock access;
            access->DestroyInstance(*access->Get<TDeviceInput>(FVoltage));
        }
        LoadStore();
    }

    bool Check(bool logMemories)
    {
        TCvActionCheckLimits action(FServices, logMemories);
        return Run(action, "0,-1");
    }

    TR3302Simulator FR3302Simulator;
    int FR3302 = 0;
    int FVoltage = 0;
};

// Only the R3302s whose communication is on are asked; a version that
// differs from the stored one (none stored: -1) asks for the limits of the
// whole controller.
TEST_F(ActionCheckLimits, AsksForTheLimitsWhenTheVersionsDiffer)
{
    // Neither is asked: a question to either would fail the check.
    AddController("Off", R3302Model, FAddress.Text(), 9, false);
    const struct {
        const char *Name;
        std::optional<int> Stored;
        int DatabaseVersion;
        bool Download;
    } cases[] = {
        {"the same", 7, 7, false},
        {"older", 5, 5, true},
        {"none stored", std::nullopt, -1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        StartJobManager();
        StoreVersion(c.Stored);
        FSimulator.ClearRequests();
        FLog.Clear();
        EXPECT_TRUE(Check(true));
        const std::vector<TActionJob> limits = {{FR3302, -2, 4, false}};
        EXPECT_EQ(Jobs(), c.Download ? limits : std::vector<TActionJob>());
        EXPECT_TRUE(FSimulator.Requests().empty()) << "the R3300 is not asked";
        const std::string id = std::to_string(FR3302);
        std::vector<std::string> expected = {"[LimitsCheck]Checking monitor:" + id,
                                             "[LimitsCheck]------Monitor Limits Version:7   Database Limits Version:" +
                                                 std::to_string(c.DatabaseVersion)};
        if (c.Download)
            expected.push_back("[LimitsCheck]---------Scheduling limits download for monitor:" + id);
        EXPECT_EQ(Logged("[LimitsCheck]", kltDebug), expected);
    }

    FLog.Clear();
    StartJobManager();
    EXPECT_TRUE(Check(false));
    EXPECT_EQ(Jobs().size(), 1u);
    EXPECT_TRUE(TLogCapture::Containing("[LimitsCheck]").empty());
}

// A controller that does not answer ends the run: the next one waits for
// the next run.
TEST_F(ActionCheckLimits, AControllerThatDoesNotAnswerEndsTheRun)
{
    StoreVersion(5);
    ChangeR3300(FR3302, [](TCvR3300 &r3300) { r3300.SetDeleted(true); });
    AddController("Silent", R3302Model, FAddress.Text(), 9);
    const int later = AddController("Later", R3302Model, FR3302Simulator.Address(),
                                    FR3302Simulator.Port(TR3302Listener::Http));
    StartJobManager();
    EXPECT_FALSE(Check(true));
    EXPECT_EQ(Logged("Critical:", kltNormal).size(), 1u);
    EXPECT_TRUE(Jobs().empty());
    EXPECT_TRUE(Logged("[LimitsCheck]Checking monitor:" + std::to_string(later), kltDebug).empty());
}

TEST_F(ControllerActions, ReadsAndStoresTheFirmwareVersions)
{
    TR3302Simulator r3302Simulator;
    const int r3302 =
        AddController("South", R3302Model, r3302Simulator.Address(), r3302Simulator.Port(TR3302Listener::Http));
    const int off = AddController("Off", R3300Model, FAddress.Text(), FSimulator.Port(), false);
    // Settings of no model the server speaks: nothing is read, so the
    // stored versions stay.
    const int other = AddController("Other", 3, FAddress.Text(), FSimulator.Port());
    ChangeR3300(other, [](TCvR3300 &r3300) {
        r3300.SetSoftwareVersion("v1.0.0");
        r3300.SetHardwareVersion("v2.0.0");
    });
    const struct {
        const char *Name;
        int R3300ID;
        bool Fails;
        const char *Software;
        const char *Hardware;
        const char *Logged;
    } cases[] = {
        {"an R3300", FR3300, false, "v5.4.2", "v3.0.0", "Retrieved monitor firmware version."},
        {"an R3302", r3302, false, "2.4.1", "1.2", "Retrieved monitor firmware version."},
        {"failing", FR3300, true, "v5.4.2", "v3.0.0", "Retrieval and update of monitor firmware version failed"},
        {"switched off", off, false, "", "", nullptr},
        {"another model", other, false, "v1.0.0", "v2.0.0", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        FLog.Clear();
        FSimulator.ClearRequests();
        if (c.Fails)
            FSimulator.Script({.Count = -1, .ExceptionCode = 4});
        EXPECT_TRUE(Run("ACTION_GET_MONITOR_FIRMWARE_VERSION", std::to_string(c.R3300ID)));
        FSimulator.ClearScripts();
        const std::unique_ptr<TCvR3300> stored = Loaded<TCvR3300>(c.R3300ID);
        EXPECT_EQ(stored->GetSoftwareVersion(), c.Software);
        EXPECT_EQ(stored->GetHardwareVersion(), c.Hardware);
        const std::string heading = "BM System: R3300ID=" + std::to_string(c.R3300ID) + "\r\n";
        if (c.Logged) {
            EXPECT_EQ(Logged(heading + c.Logged, kltDebug).size(), 1u);
            EXPECT_EQ(Logged(heading + "Retri", kltDebug).size(), 1u);
        } else {
            EXPECT_TRUE(TLogCapture::Containing(heading).empty());
            EXPECT_TRUE(FSimulator.Requests().empty());
        }
    }
}

TEST_F(ControllerActions, SetsTheClockToTheServersTime)
{
    FSimulator.SetClock(Slave, "2024-01-01 00:00:00");
    EXPECT_TRUE(Run("ACTION_SET_TIME", std::to_string(FR3300)));
    EXPECT_EQ(FSimulator.Clock(Slave), "2024-07-01 13:30:00");
    const std::string heading = "BM System: R3300ID=" + std::to_string(FR3300) + "\r\n";
    EXPECT_EQ(Logged(heading + "Set time on monitor.", kltDebug).size(), 1u);

    FLog.Clear();
    FSimulator.Script({.Function = 16, .Slave = Slave, .ExceptionCode = 4, .Address = 0x0D00});
    FClock.Advance(std::chrono::hours(1));
    EXPECT_TRUE(Run("ACTION_SET_TIME", std::to_string(FR3300)));
    EXPECT_EQ(FSimulator.Clock(Slave), "2024-07-01 13:30:00");
    EXPECT_EQ(Logged(heading + "Set Time Failed", kltDebug).size(), 1u);
    EXPECT_TRUE(Logged(heading + "Set time on monitor.", kltDebug).empty());
}

// The engine switches the alarm notifications off, has the configuration
// saved and logs the outcome itself.
TEST_F(ControllerActions, SwitchesTheNotificationsOff)
{
    constexpr int SaveRegister = 0x0E02;
    constexpr int NotificationRegister = 0x5152;
    FSimulator.SetReadSequence(Slave, TR3300Simulator::TBank::Holding, SaveRegister, {1});
    FSimulator.SetInputRegisters(Slave, NotificationRegister, {3});
    EXPECT_TRUE(Run("ACTION_DISABLE_MONITOR_NOTIFICATION", std::to_string(FR3300) + ",-1"));
    EXPECT_EQ(FSimulator.HoldingRegisters(Slave, NotificationRegister, 1), std::vector<std::uint16_t>{2});
    EXPECT_EQ(TLogCapture::Containing("Disabled notification on monitor.").size(), 1u);

    FSimulator.Script({.Count = -1, .ExceptionCode = 4});
    EXPECT_TRUE(Run("ACTION_DISABLE_MONITOR_NOTIFICATION", std::to_string(FR3300) + ",0"));
    EXPECT_EQ(Logged("Unable to disable monitor notification.", kltError).size(), 1u);
}

} // namespace
