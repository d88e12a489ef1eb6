#include "client/settings/tests/SiteConfigActionsFixture.h"

#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/settings/uFormSiteEnableLaptop.h"
#include "client/testkit/SimulatorScenarios.h"
#include "model/sites/uConnectionInfoSocket.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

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
        SetUpSettingsWorld({{"SERVER", "LAPTOP_MODE", "Yes"}, {"LOG", "LogMemories", "TRUE"}});
    }
    void TearDown() override
    {
        TCvR3300GuiMgr::Singleton().GetR3300(North())->SetConfigUpdating(false);
        SiteConfigActionsFixture::TearDown();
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

// Disabling a system whose limits are being synchronised asks whether to
// cut that short; the answer decides.
TEST_F(SiteConfigActionsLaptop, TheLimitsQuestionDecidesTheDisabling)
{
    EnableOnServer(NorthLink());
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

// A controller that answers and synchronises nothing is disabled without a
// question; Disable All is the view's to withhold in this edition.
TEST_F(SiteConfigActionsLaptop, DisablingAQuietControllerAsksNothing)
{
    EnableOnServer(NorthLink());
    Selected = North();
    Actions(true).ChangeSiteState();
    EXPECT_FALSE(ActionsBusy());
    EXPECT_TRUE(Dialogs->Messages().empty());
    EXPECT_FALSE(EnabledOnServer(NorthLink()));
    EXPECT_EQ(SentOf("CLEVENT_CIUPDATED"), std::vector<std::string>{std::to_string(NorthLink())});
}

} // namespace
