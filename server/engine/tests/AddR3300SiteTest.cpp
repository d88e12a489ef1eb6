#include "server/engine/tests/AddSiteFixture.h"

#include "model/inputs/uDeviceInput.h"
#include "model/sites/uConnectionInfo.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "server/engine/tests/QueryDatabase.h"
#include "server/engine/uDeviceInputControl.h"
#include "testing/uLogCapture.h"
#include "testing/uLoopbackPeer.h"
#include "testing/uR3300Simulator.h"
#include "testing/uTestGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <optional>
#include <thread>
#include <string>
#include <vector>

using namespace model;
using namespace server;

namespace {

constexpr int Gateway = 247;

// A simulated R3300 named "North" on an address of its own, with two
// configured strings: 1 with four blocks, a current and a temperature
// transducer, 2 with four blocks alone.
class AddR3300Site : public AddSiteFixture {
protected:
    AddR3300Site()
    {
        FSimulator.SetSiteName(Gateway, "North");
        FSimulator.SetVersionInfo(Gateway, "3.0.0", "5.4.2");
        FSimulator.SetHoldingRegisters(Gateway, R3300_HOLDING_CHARGING_REGIME, {4});
        FSimulator.SetStringConfig(Gateway, 1, 1, 4, TR3300Simulator::TTransducer{0, 1},
                                   TR3300Simulator::TTransducer{0, 2});
        FSimulator.SetStringConfig(Gateway, 2, 5, 8);
    }
    ~AddR3300Site() override { StopWorkers(); }

    std::unique_ptr<TR3300AndConnection> NorthBundle()
    {
        return Bundle("North", 1, FAddress.Text(), FSimulator.Port());
    }

    // The inputs the device-input store serves for the controller.
    int ServedInputs(int r3300Id) const
    {
        TDeviceInputs inputs;
        FServices.DeviceInputs().GetDeviceInputsForR3300(r3300Id, inputs);
        return inputs.Count();
    }

    TLoopbackAddress FAddress{{}};
    TR3300Simulator FSimulator{{.Address = FAddress.Text()}};
};

// How many of two callers that call `start` at the same instant it accepts.
int AcceptedOfTwoAtOnce(const std::function<bool()> &start)
{
    std::latch ready(2);
    std::atomic<int> accepted{0};
    {
        const auto caller = [&] {
            ready.arrive_and_wait();
            accepted += start() ? 1 : 0;
        };
        std::jthread first(caller);
        std::jthread second(caller);
    }
    return accepted.load();
}

} // namespace

// A job runs its stages in order and ends complete: the controller saved as
// a gateway with its charging regime and versions, the inputs of both
// strings served by the store, its notifications switched off, its first
// downloads of every string asked for (to be deleted from the controller
// once stored; string 1 holds a discharge), and its settings saved enabled
// with the clients told. A cancel once the job has ended changes
// nothing.
TEST_F(AddR3300Site, AJobSavesTheControllerWithItsInputsVersionsAndFirstDownloads)
{
    FSimulator.SetCapacityMemories(Gateway, 1,
                                   {{.TriggerId = 7, .Start = "2025-03-01 10:00:00", .State = MS_Triggered_Full}});
    TCvAddSiteMgr &manager = Manager(Options());
    ASSERT_TRUE(manager.AddSite(*NorthBundle()));
    ASSERT_TRUE(WaitForEnd(manager));

    EXPECT_EQ(manager.GetAddSiteResult(), ADD_SITE_RESULT_COMPLETE);
    EXPECT_EQ(LastError(manager), "");
    EXPECT_EQ(FStates.Taken(), CompleteRun());
    const int key = manager.GetR3300ID();
    ASSERT_GT(key, 0);
    const std::unique_ptr<TCvR3300> saved = Loaded<TCvR3300>(key);
    EXPECT_FALSE(saved->GetDeleted());
    EXPECT_FALSE(saved->GetConfigUpdating());
    EXPECT_EQ(saved->GetModBusAddress(), Gateway);
    EXPECT_EQ(saved->GetChargingRegime(), 4);
    EXPECT_EQ(saved->GetSoftwareVersion(), "v5.4.2");
    EXPECT_EQ(saved->GetHardwareVersion(), "v3.0.0");
    const int link = saved->GetConnectionInfoID();
    EXPECT_TRUE(Loaded<TConnectionInfo>(link)->GetEnabled());
    EXPECT_EQ(ServedInputs(key), (4 + 3) + (4 + 1)) << "blocks, string voltage, current and temperature";

    const std::string memoryTime = "2025-03-01 10:00:00";
    EXPECT_EQ(Jobs(), (std::vector<TJob>{{key, 1, 4, 0, 2, true, ""},
                                         {key, 1, 2, 0, 0, true, ""},
                                         {key, 1, 0, 0, 0, true, memoryTime},
                                         {key, 1, 1, 0, 0, true, memoryTime},
                                         {key, 2, 4, 0, 2, true, ""},
                                         {key, 2, 2, 0, 0, true, ""},
                                         {key, 2, 0, 0, 0, true, "1900-01-01 00:00:00"}}));
    EXPECT_EQ(MessagesNamed("MLEVENT_CIUPDATED"),
              std::vector<std::string>{"MLEVENT_CIUPDATED:" + std::to_string(link)});
    const std::vector<std::string> runs = TActionRuns::Instance().WaitForRuns(1);
    EXPECT_EQ(runs.front(), "ACTION_DISABLE_MONITOR_NOTIFICATION" + std::to_string(key) + ",0");

    manager.Cancel();
    EXPECT_FALSE(WaitFor(
        [&] {
            return manager.GetAddSiteState() != ADD_SITE_STATE_IDLE ||
                   manager.GetAddSiteResult() != ADD_SITE_RESULT_COMPLETE || !Exists(&TCvR3300::StaticClass(), key) ||
                   Loaded<TCvR3300>(key)->GetDeleted();
        },
        std::chrono::milliseconds(300)))
        << "the ended job was not undone";
    EXPECT_EQ(FStates.Taken().size(), 7u);
}

// In laptop mode a new site's first download is its limits, kept on the
// controller.
TEST_F(AddR3300Site, InLaptopModeOnlyTheLimitsAreAskedForAndKept)
{
    TAddSiteOptions options = Options();
    options.Worker.LaptopMode = true;
    TCvAddSiteMgr &manager = Manager(options);
    ASSERT_TRUE(manager.AddSite(*NorthBundle()));
    ASSERT_TRUE(WaitForEnd(manager));
    ASSERT_EQ(manager.GetAddSiteResult(), ADD_SITE_RESULT_COMPLETE);
    const int key = manager.GetR3300ID();
    EXPECT_EQ(Jobs(), (std::vector<TJob>{{key, 1, 4, 0, 2, false, ""}, {key, 2, 4, 0, 2, false, ""}}));
}

// A cancel during the input stage lets the stage finish; then the settings
// are switched off (the clients told), the new inputs and the controller
// deleted and every row of the addition removed.
TEST_F(AddR3300Site, ACancelDuringInputCreationUndoesAndWipesTheSite)
{
    TCvAddSiteMgr &manager = Manager(Options());
    int inputsAtCancel = -1;
    FStates.Then = [&](TAddSiteState state) {
        if (state == ADD_SITE_STATE_CREATE_DEVICE_INPUTS)
            manager.Cancel();
        if (state == ADD_SITE_STATE_CANCEL)
            inputsAtCancel = ServedInputs(manager.GetR3300ID());
    };
    ASSERT_TRUE(manager.AddSite(*NorthBundle()));
    ASSERT_TRUE(WaitForEnd(manager));

    EXPECT_EQ(manager.GetAddSiteResult(), ADD_SITE_RESULT_CANCEL);
    EXPECT_EQ(LastError(manager), "");
    EXPECT_EQ(FStates.Taken(), States({ADD_SITE_STATE_SAVE_NEW_R3300, ADD_SITE_STATE_PRE_STAGE,
                                       ADD_SITE_STATE_CREATE_DEVICE_INPUTS, ADD_SITE_STATE_CANCEL}));
    EXPECT_EQ(inputsAtCancel, 12) << "the stage ran to its end";
    const int key = manager.GetR3300ID();
    ASSERT_GT(key, 0);
    EXPECT_EQ(Count(&TDeviceInput::StaticClass()), 0);
    EXPECT_EQ(Count(&TCvR3300::StaticClass()), 0);
    EXPECT_EQ(Count(&TSiteInfo::StaticClass()), 0);
    EXPECT_EQ(Count(&TConnectionInfo::StaticClass()), 0);
    EXPECT_EQ(Count(&TConnectionInfoSocket::StaticClass()), 0);
    std::vector<std::string> undone;
    for (const std::string &message : FBus.Messages())
        if (message.starts_with("MLEVENT_CIUPDATED") || message.starts_with("MLEVENT_R3300DELETED"))
            undone.push_back(message.substr(0, message.find(':')));
    EXPECT_EQ(undone, (std::vector<std::string>{"MLEVENT_CIUPDATED", "MLEVENT_R3300DELETED"}));
    EXPECT_TRUE(Jobs().empty());
}

// A failure in the version stage fails the job with its message as the last
// error: the settings are switched off, the inputs deleted and the
// controller marked deleted, its rows kept. The next job starts without a
// controller of its own.
TEST_F(AddR3300Site, AFailureInTheVersionStageFailsTheJobAndMarksTheControllerDeleted)
{
    TLogCapture log;
    TCvAddSiteMgr &manager = Manager(Options());
    FStates.Then = [&](TAddSiteState state) {
        if (state == ADD_SITE_STATE_UPDATE_VERSION_INFO)
            FSimulator.Script({.Count = -1, .Silence = true});
    };
    ASSERT_TRUE(manager.AddSite(*NorthBundle()));
    ASSERT_TRUE(WaitForEnd(manager));
    FSimulator.ClearScripts();

    EXPECT_EQ(manager.GetAddSiteResult(), ADD_SITE_RESULT_FAIL);
    const std::string error = LastError(manager);
    EXPECT_NE(error, "");
    EXPECT_EQ(TLogCapture::Containing("[AddSite]ADD_SITE_STATE_UPDATE_VERSION_INFO exception:" + error).size(), 1u);
    EXPECT_EQ(FStates.Taken(),
              States({ADD_SITE_STATE_SAVE_NEW_R3300, ADD_SITE_STATE_PRE_STAGE, ADD_SITE_STATE_CREATE_DEVICE_INPUTS,
                      ADD_SITE_STATE_UPDATE_VERSION_INFO, ADD_SITE_STATE_FAIL}));
    const int key = manager.GetR3300ID();
    ASSERT_GT(key, 0);
    const std::unique_ptr<TCvR3300> kept = Loaded<TCvR3300>(key);
    EXPECT_TRUE(kept->GetDeleted());
    const std::unique_ptr<TConnectionInfo> settings = Loaded<TConnectionInfo>(kept->GetConnectionInfoID());
    EXPECT_FALSE(settings->GetEnabled());
    EXPECT_TRUE(settings->GetDeleted());
    EXPECT_EQ(Count(&TSiteInfo::StaticClass()), 1);
    EXPECT_EQ(Count(&TDeviceInput::StaticClass()), 0);

    std::optional<int> idInFirstStage;
    FStates.Then = [&](TAddSiteState state) {
        if (state == ADD_SITE_STATE_SAVE_NEW_R3300)
            idInFirstStage = manager.GetR3300ID();
    };
    ASSERT_TRUE(manager.AddSite(*UnreachableBundle()));
    ASSERT_TRUE(WaitForEnd(manager));
    EXPECT_EQ(idInFirstStage, -1);
    EXPECT_EQ(manager.GetR3300ID(), -1);
}

// A final save of the settings that fails fails the job with its message:
// the operator is not told that the site was added.
TEST_F(AddR3300Site, AFailedFinalSaveFailsTheJob)
{
    TLogCapture log;
    TCvAddSiteMgr &manager = Manager(Options());
    std::optional<TRowLock> settingsLocked;
    FStates.Then = [&](TAddSiteState state) {
        if (state == ADD_SITE_STATE_COMPLETE)
            settingsLocked.emplace(&TConnectionInfo::StaticClass(),
                                   Loaded<TCvR3300>(manager.GetR3300ID())->GetConnectionInfoID());
    };
    ASSERT_TRUE(manager.AddSite(*NorthBundle()));
    ASSERT_TRUE(WaitForEnd(manager));
    settingsLocked.reset();

    EXPECT_EQ(manager.GetAddSiteResult(), ADD_SITE_RESULT_FAIL);
    const std::string error = LastError(manager);
    EXPECT_NE(error, "");
    EXPECT_EQ(TLogCapture::Containing("[AddSite]Add Site exception:" + error).size(), 1u);
    EXPECT_EQ(FStates.Taken().back(), ADD_SITE_STATE_COMPLETE);
}

// A start refused while a job runs, of the same model or of none, leaves
// that job as it is: its error stays for its client to read and the status
// queries stay on it.
TEST_F(AddR3300Site, ARefusedStartLeavesTheRunningJobAsItIs)
{
    TLogCapture log;
    TCvAddSiteMgr &manager = Manager(Options());
    const std::unique_ptr<TR3300AndConnection> sameModel = NorthBundle();
    std::unique_ptr<TR3300AndConnection> otherModel = NorthBundle();
    otherModel->GetConnectionInfo()->SetMonitorType(3);
    std::unique_ptr<TR3300AndConnection> noSettings = NorthBundle();
    noSettings->SetConnectionInfo(nullptr);
    std::vector<bool> refusedStarts;
    TAddSiteState stateAfterThem = ADD_SITE_STATE_IDLE;
    std::string errorAfterThem;
    FStates.Then = [&](TAddSiteState state) {
        if (state != ADD_SITE_STATE_FAIL)
            return;
        for (const TR3300AndConnection *bundle : {sameModel.get(), otherModel.get(), noSettings.get()})
            refusedStarts.push_back(manager.AddSite(*bundle));
        stateAfterThem = manager.GetAddSiteState();
        errorAfterThem = LastError(manager);
    };
    ASSERT_TRUE(manager.AddSite(*UnreachableBundle()));
    ASSERT_TRUE(WaitForEnd(manager));

    EXPECT_EQ(refusedStarts, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(stateAfterThem, ADD_SITE_STATE_FAIL);
    EXPECT_EQ(manager.GetAddSiteResult(), ADD_SITE_RESULT_FAIL);
    const std::string error = LastError(manager);
    EXPECT_NE(error, "");
    EXPECT_EQ(errorAfterThem, error);
    EXPECT_EQ(TLogCapture::Containing("[AddSite]ADD_SITE_STATE_SAVE_NEW_R3300 exception:" + error).size(), 1u);
    EXPECT_EQ(manager.GetR3300ID(), -1);
    EXPECT_EQ(Count(&TCvR3300::StaticClass()), 0);
}

// Sites added one after another each start as soon as they are asked for,
// not at the idle worker's next look for work.
TEST_F(AddR3300Site, AJobStartsAtOnceWhileTheWorkerIdles)
{
    TAddSiteOptions options = Options();
    options.Worker.IdlePoll = std::chrono::seconds(5);
    TCvAddSiteMgr &manager = Manager(options);
    std::atomic<std::chrono::steady_clock::time_point> started{};
    FStates.Then = [&](TAddSiteState state) {
        if (state == ADD_SITE_STATE_SAVE_NEW_R3300)
            started = std::chrono::steady_clock::now();
    };
    for (int job = 1; job <= 3; ++job) {
        // The worker is back in its idle wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_TRUE(manager.AddSite(*UnreachableBundle()));
        ASSERT_TRUE(WaitForEnd(manager));
        EXPECT_LT(started.load() - asked, std::chrono::milliseconds(500)) << "job " << job;
    }
}

// Of two callers that start a job at the same instant, exactly one is
// accepted.
TEST_F(AddR3300Site, OfTwoSimultaneousStartsExactlyOneIsAccepted)
{
    TCvAddSiteMgr &manager = Manager(Options());
    const std::unique_ptr<TR3300AndConnection> bundle = UnreachableBundle();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(AcceptedOfTwoAtOnce([&] { return manager.AddSite(*bundle); }), 1);
        ASSERT_TRUE(WaitForEnd(manager));
    }
}

namespace {

struct TSiteCheckReply {
    TSiteCheckResult Result = SITE_CHECK_RESULT_NONE;
    int ResponseCode = 0;
    std::string Response;
    std::string SiteName;
    int DownloadCount = -1;
};

TSiteCheckReply SiteCheckReply(const TCvAddSiteMgr &manager)
{
    TSiteCheckReply reply;
    reply.Result = manager.GetSiteCheckResult(reply.ResponseCode, reply.Response, reply.SiteName, reply.DownloadCount);
    return reply;
}

bool WaitForSiteCheck(const TCvAddSiteMgr &manager)
{
    return WaitFor([&] { return SiteCheckReply(manager).Result != SITE_CHECK_RESULT_PROCESSING; });
}

} // namespace

// The site check of an R3300 passes once its connection test has read the
// site name; the response stays "Processing". A start while a check is
// pending is refused.
TEST_F(AddR3300Site, TheSiteCheckReadsTheSiteNameAndPasses)
{
    TCvAddSiteMgr &manager = Manager(Options());
    EXPECT_EQ(SiteCheckReply(manager).Result, SITE_CHECK_RESULT_NONE);
    ASSERT_TRUE(manager.SiteCheckStart(*NorthBundle()));
    EXPECT_FALSE(manager.SiteCheckStart(*NorthBundle()));
    ASSERT_TRUE(WaitForSiteCheck(manager));
    const TSiteCheckReply reply = SiteCheckReply(manager);
    EXPECT_EQ(reply.Result, SITE_CHECK_RESULT_SUCCESS);
    EXPECT_EQ(reply.ResponseCode, TEngineConnections::CheckNewSite);
    EXPECT_EQ(reply.Response, "Processing");
    EXPECT_EQ(reply.SiteName, "North");
    EXPECT_EQ(reply.DownloadCount, 0);
    EXPECT_EQ(Count(&TCvR3300::StaticClass()), 0) << "a check stores nothing";
}

// A controller that does not answer fails the check with the connection
// test's code; its text is the failure's, and the response stays
// "Processing" for the client to read the code.
TEST_F(AddR3300Site, TheSiteCheckOfAnUnreachableControllerIsACommsError)
{
    TCvAddSiteMgr &manager = Manager(Options());
    ASSERT_TRUE(manager.SiteCheckStart(*UnreachableBundle()));
    ASSERT_TRUE(WaitForSiteCheck(manager));
    const TSiteCheckReply reply = SiteCheckReply(manager);
    EXPECT_EQ(reply.Result, SITE_CHECK_RESULT_COMMS_ERROR);
    EXPECT_EQ(reply.ResponseCode, TEngineConnections::CheckFailed);
    EXPECT_EQ(reply.Response, "Processing");
    EXPECT_NE(reply.SiteName, "");
}

// Of two callers that start a check at the same instant, exactly one is
// accepted. The controller holds each check open until both callers have
// had their answer, so a late second caller still finds it running.
TEST_F(AddR3300Site, OfTwoSimultaneousSiteChecksExactlyOneIsAccepted)
{
    TCvAddSiteMgr &manager = Manager(Options());
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        TTestGate answered;
        const TLoopbackPeer controller([&](int) { answered.Pass(); });
        const std::unique_ptr<TR3300AndConnection> bundle = Bundle("Held", 1, "127.0.0.1", controller.Port());
        EXPECT_EQ(AcceptedOfTwoAtOnce([&] { return manager.SiteCheckStart(*bundle); }), 1);
        answered.Open();
        ASSERT_TRUE(WaitForSiteCheck(manager));
    }
}
