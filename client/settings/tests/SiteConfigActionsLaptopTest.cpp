#include "client/settings/tests/SiteConfigActionsFixture.h"

#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/settings/uFormSiteEnableLaptop.h"
#include "client/testkit/SimulatorScenarios.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "server/engine/tests/StoredDeviceInput.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace model;
using namespace server;

using platform::TModalResult;
using platform::TMsgDlgType;

namespace {

constexpr const char *NotResponding = "The monitor is not responding. Enable the connection anyway?";
constexpr const char *Synchronising =
        "Velto is synchronising Monitor Limits for this system.\r\nAre you sure you want to disable the connection?";

// The actions of the laptop edition, against a daemon in LAPTOP_MODE.
class SiteConfigActionsLaptop : public SiteConfigActionsFixture {
protected:
    static void SetUpTestSuite()
    {
        // North's string 1 stored, whose discharges the server looks for.
        SetUpSettingsWorld({{"SERVER", "LAPTOP_MODE", "Yes"}, {"LOG", "LogMemories", "TRUE"}},
                           [](TR3300HandlerWorld &world) { StoredDeviceInput(world.R3300(), 3, 1, 0, 2); });
    }
    void TearDown() override
    {
        TCvR3300GuiMgr::Singleton().GetR3300(North())->SetConfigUpdating(false);
        NorthSimulator().SetCapacityMemories(settings::Slave, 1, {});
        SiteConfigActionsFixture::TearDown();
    }

    // A finished discharge of string 1 that the controller still holds and
    // the store does not.
    static void HoldsADischarge()
    {
        NorthSimulator().SetCapacityMemories(
                settings::Slave, 1, {{.TriggerId = 1, .Start = "2026-12-01 10:00:00", .State = MS_Triggered_Full}});
    }
    // A limits download of North in the server's queue; a finished one
    // stays listed for a while, so the question does not race the download.
    static void QueueADownload()
    {
        TIntegerList limits;
        limits.Add(4);
        ServerCalls().ForceSiteMemoryCheck(North(), -2, limits, false);
        ASSERT_TRUE(WaitFor([] { return ServerCalls().CountMemoryDownloadManagerItems(North()) > 0; }));
    }
    // North enabled, with no job of it in the server's queue (finished ones
    // included), once the server talks to it again: a test before may have
    // left the server waiting on a silent controller.
    static void ReadyToDisable()
    {
        ASSERT_TRUE(WaitFor([] { return ServerCalls().CountMemoryDownloadManagerItems(North()) == 0; },
                            std::chrono::seconds(60)));
        EnableOnServer(NorthLink());
        ASSERT_TRUE(WaitFor(
                [] {
                    try {
                        ServerCalls().CheckMonitorHasDischarges(North());
                        return true;
                    } catch (const std::exception &) {
                        return false;
                    }
                },
                std::chrono::seconds(120)));
    }

    // Each Connect dialog that opens: its clock moves on quickly while it is
    // shown (the check's ticks and its search time run on it), `step` every
    // 5 ms, and the dialogs are counted.
    void WatchConnectDialogs(std::chrono::milliseconds step = std::chrono::milliseconds(50))
    {
        FWatch = std::make_unique<QTimer>();
        FWatch->setInterval(5);
        QObject::connect(FWatch.get(), &QTimer::timeout, [this, step] {
            auto *dialog = dynamic_cast<TFormSiteEnableLaptop *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (dialog != FLastDialog) {
                FLastDialog = dialog;
                ++ConnectDialogs;
            }
            Clock.Advance(step);
        });
        FWatch->start();
    }

    static std::string HostOnServer(int link)
    {
        const std::unique_ptr<TConnectionInfo> info = ServerCalls().GetConnectionInfo(link);
        return dynamic_cast<TConnectionInfoSocket &>(*info).GetHost();
    }

    int ConnectDialogs = 0;

private:
    std::unique_ptr<QTimer> FWatch;
    QWidget *FLastDialog = nullptr;
};

// A controller that answers: the Connect dialog succeeds, the connection
// stays enabled and the limits are queued.
TEST_F(SiteConfigActionsLaptop, EnablingThroughTheConnectDialogQueuesTheLimits)
{
    WatchConnectDialogs();
    Selected = North();
    const std::size_t queuedBefore = LimitsQueued(North());
    Actions(true).ChangeSiteState();
    RunToEnd();
    EXPECT_EQ(ConnectDialogs, 1);
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{});
    EXPECT_TRUE(EnabledOnServer(NorthLink()));
    EXPECT_TRUE(LimitsQueuedSince(North(), queuedBefore));
    EXPECT_EQ(SentOf("CLEVENT_CIUPDATED"), std::vector<std::string>{std::to_string(NorthLink())});
    EXPECT_EQ(SentOf("CLEVENT_SITE_ENABLED"), std::vector<std::string>{std::to_string(North())});
    EXPECT_EQ(SentOf("CLEVENT_CHARGE_EVENT"), std::vector<std::string>{}) << "no discharges held";
}

// A controller that stays silent for the whole LAPTOP_SEARCH_TIME: the
// operator decides whether the connection stays enabled.
TEST_F(SiteConfigActionsLaptop, ASilentControllerAsksWhetherToEnableAnyway)
{
    scenario::Silence(NorthSimulator());
    scenario::NoProbeAnswer(NorthSimulator());
    WatchConnectDialogs();
    for (const TModalResult answer : {TModalResult::Cancel, TModalResult::Ok}) {
        const bool ok = answer == TModalResult::Ok;
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        Dialogs->Clear();
        Dialogs->Answer(answer);
        Selected = North();
        Actions(true).ChangeSiteState();
        RunToEnd(std::chrono::seconds(60));
        EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{NotResponding});
        EXPECT_EQ(Dialogs->Shown()[0].Type, TMsgDlgType::Error);
        EXPECT_EQ(EnabledOnServer(NorthLink()), ok);
    }
}

// Disabling a system whose limits are being synchronised asks whether to
// cut that short; the answer decides.
TEST_F(SiteConfigActionsLaptop, TheLimitsQuestionDecidesTheDisabling)
{
    ReadyToDisable();
    for (const TModalResult answer : {TModalResult::Cancel, TModalResult::Ok}) {
        const bool ok = answer == TModalResult::Ok;
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        Dialogs->Clear();
        Dialogs->Answer(answer);
        TCvR3300GuiMgr::Singleton().GetR3300(North())->SetConfigUpdating(true);
        Selected = North();
        Actions(true).ChangeSiteState();
        EXPECT_FALSE(ActionsBusy());
        EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{Synchronising});
        EXPECT_EQ(Dialogs->Shown()[0].Type, TMsgDlgType::Warning);
        EXPECT_EQ(EnabledOnServer(NorthLink()), !ok);
        EXPECT_EQ(SentOf("CLEVENT_CIUPDATED"), std::vector<std::string>{std::to_string(NorthLink())});
        Sent.clear();
    }
}

// Discharge memories still on the controller and a download in the queue:
// each alone and both together ask their question, whose answer decides.
TEST_F(SiteConfigActionsLaptop, TheMemoryQuestionsDecideTheDisabling)
{
    constexpr const char *Discharges =
            "There are Discharge Memories on the Monitor.\r\nAre you sure you want to disable the connection?";
    constexpr const char *Both = "There are Discharge Memories on the Monitor and a memory download is in "
                                 "progress.\r\nAre you sure you want to disable the connection?";
    constexpr const char *Downloading =
            "A memory download is in progress.\r\nAre you sure you want to disable the system connection?";
    ReadyToDisable();
    // In this order, as a queued download stays listed for a while.
    const struct {
        const char *Question;
        std::function<void()> Arrange;
    } cases[] = {
            {Discharges, [] { HoldsADischarge(); }},
            {Both, [] { QueueADownload(); }},
            {Downloading, [] { NorthSimulator().SetCapacityMemories(settings::Slave, 1, {}); }},
    };
    for (const auto &[question, arrange] : cases) {
        SCOPED_TRACE(question);
        arrange();
        for (const TModalResult answer : {TModalResult::Cancel, TModalResult::Ok}) {
            const bool ok = answer == TModalResult::Ok;
            SCOPED_TRACE(ok ? "OK" : "Cancel");
            Dialogs->Clear();
            Dialogs->Answer(answer);
            Selected = North();
            Actions(true).ChangeSiteState();
            ASSERT_EQ(Dialogs->Messages(), std::vector<std::string>{question});
            EXPECT_EQ(Dialogs->Shown()[0].Type, TMsgDlgType::Information);
            EXPECT_EQ(EnabledOnServer(NorthLink()), !ok);
        }
        EnableOnServer(NorthLink());
    }
}

// A controller that cannot be asked for its memories is disabled all the
// same, with a warning that memories may remain on it.
TEST_F(SiteConfigActionsLaptop, AControllerThatCannotBeAskedIsDisabledWithAWarning)
{
    EnableOnServer(NorthLink());
    scenario::Silence(NorthSimulator());
    Selected = North();
    Actions(true).ChangeSiteState();
    ASSERT_EQ(Dialogs->Messages(), std::vector<std::string>{"Velto was unable to communicate with the Monitor "
                                                            "before disabling. There may still be memories on the "
                                                            "Monitor."});
    EXPECT_EQ(Dialogs->Shown()[0].Type, TMsgDlgType::Error);
    EXPECT_FALSE(EnabledOnServer(NorthLink()));
    // The next test finds the server talking to the controller again.
    scenario::Answer(NorthSimulator());
    ReadyToDisable();
}

// Once enabled, a controller that holds discharge memories has them
// announced, so that the operator is offered their download.
TEST_F(SiteConfigActionsLaptop, EnablingAControllerWithDischargesAnnouncesThem)
{
    HoldsADischarge();
    WatchConnectDialogs();
    Selected = North();
    Actions(true).ChangeSiteState();
    RunToEnd();
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{});
    EXPECT_TRUE(EnabledOnServer(NorthLink()));
    EXPECT_EQ(SentOf("CLEVENT_CHARGE_EVENT"), std::vector<std::string>{std::to_string(North())});
}

// A controller that answers and synchronises nothing is disabled without a
// question; Disable All is the view's to withhold in this edition.
TEST_F(SiteConfigActionsLaptop, DisablingAQuietControllerAsksNothing)
{
    ReadyToDisable();
    Selected = North();
    Actions(true).ChangeSiteState();
    EXPECT_FALSE(ActionsBusy());
    EXPECT_TRUE(Dialogs->Messages().empty());
    EXPECT_FALSE(EnabledOnServer(NorthLink()));
    EXPECT_EQ(SentOf("CLEVENT_CIUPDATED"), std::vector<std::string>{std::to_string(NorthLink())});
}

// Last in the suite: the server then trusts Harbour as North for a minute.
// The controller answers under another host: the connection is saved
// disabled with the new host and, once the operator agrees, enabled again
// once, 1000 ms later, through a second Connect dialog with that host. (The
// record keeps its port, where Harbour does not listen, so the second check
// fails and the operator enables it anyway.)
TEST_F(SiteConfigActionsLaptop, AChangedHostIsSavedAndTheEnablingRetriedOnce)
{
    const std::string oldHost = HostOnServer(NorthLink());
    scenario::Silence(NorthSimulator());
    scenario::NoProbeAnswer(NorthSimulator());
    scenario::SetName(HarbourSimulator(), "North");
    // The server's search takes a name it has read as good for a minute.
    ASSERT_TRUE(Client->RunUntil(
        [] { return TCvServerModule::GetHostForSitename("North", ServerCalls().Connection()) == HarbourAddress(); },
        std::chrono::seconds(120)));
    // Slowly enough that the check outlasts the silent controller within
    // the search time.
    WatchConnectDialogs(std::chrono::milliseconds(10));
    Dialogs->Answer(TModalResult::Ok);
    Dialogs->Answer(TModalResult::Ok);
    std::vector<std::string> hostWhileAsked;
    std::vector<bool> enabledWhileAsked;
    Probe->OnMessage = [&](const std::string &) {
        hostWhileAsked.push_back(HostOnServer(NorthLink()));
        enabledWhileAsked.push_back(EnabledOnServer(NorthLink()));
    };
    Selected = North();
    TSiteConfigActions &actions = Actions(true);
    actions.ChangeSiteState();
    EXPECT_TRUE(actions.Busy()) << "the retry waits its 1000 ms";
    EXPECT_EQ(HostOnServer(NorthLink()), HarbourAddress());
    EXPECT_FALSE(EnabledOnServer(NorthLink()));
    RunToEnd(std::chrono::seconds(90));
    EXPECT_EQ(Dialogs->Messages(),
              (std::vector<std::string>{"Could not enable connection. Host has changed to:" + HarbourAddress(),
                                        NotResponding}));
    EXPECT_EQ(hostWhileAsked, (std::vector<std::string>{oldHost, HarbourAddress()}));
    EXPECT_EQ(ConnectDialogs, 2) << "retried once";
    EXPECT_TRUE(EnabledOnServer(NorthLink()));
    EXPECT_EQ(HostOnServer(NorthLink()), HarbourAddress());
    Probe->OnMessage = nullptr;
}

} // namespace
