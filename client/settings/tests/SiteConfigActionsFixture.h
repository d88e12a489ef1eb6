#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "client/foundation/uClientMonitorQueue.h"
#include "client/settings/tests/SettingsWorld.h"
#include "client/settings/uSiteConfigActions.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uCvR3300.h"
#include "KroShare/uIntegerList.h"
#include "server/controllers/r3300/uR3300Addresses.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

// Scripted dialogs that run a probe as each message box is shown, before it
// is answered: what the server holds while the operator is asked.
class TProbingDialogs : public TScriptedDialogs {
public:
    std::function<void(const std::string &text)> OnMessage;

    platform::TModalResult MessageDlg(const std::string &text, platform::TMsgDlgType type,
                                      platform::TMsgDlgButtons buttons) override
    {
        if (OnMessage)
            OnMessage(text);
        return TScriptedDialogs::MessageDlg(text, type, buttons);
    }
};

// The Systems view's actions on the settings world, with what the view would
// give them: a working list of systems and connections read from the server,
// a selection, a Shift key and a time zone the test sets, and the messages
// the actions send on the bus.
class SiteConfigActionsFixture : public SettingsWorld {
protected:
    SiteConfigActionsFixture() { Dialogs = Probe; }

    void SetUp() override
    {
        SettingsWorld::SetUp();
        FBus.SetOnMessage([this](TCVLocalMessage &, const std::string &name, const std::string &data) {
            Sent.emplace_back(name, data);
        });
        for (const char *name : {"CLEVENT_CIUPDATED", "CLEVENT_SITE_ENABLED", "CLEVENT_CHARGE_EVENT",
                                 "CLEVENT_R3300UPDATED"})
            FBus.Messages().Add(name);
    }
    void TearDown() override
    {
        FActions.reset();
        FQueue.reset();
        Probe->OnMessage = nullptr;
        SettingsWorld::TearDown();
    }

    // The actions as the view makes them, on a fresh working list.
    TSiteConfigActions &Actions(bool laptop = false)
    {
        Reload();
        FQueue = std::make_unique<TClientMonitorQueue>();
        TSiteConfigActionsContext context;
        context.Queue = FQueue.get();
        context.Laptop = laptop;
        context.Selected = [this] {
            TSiteConfigSelection selection;
            selection.System = static_cast<TCvR3300 *>(FSystems.GetItemByPrimaryKey(Selected));
            if (selection.System)
                selection.Connection = static_cast<TConnectionInfo *>(
                    FConnections.GetItemByPrimaryKey(selection.System->GetConnectionInfoID()));
            return selection;
        };
        context.Connections = [this]() -> TConnectionInfoes & { return FConnections; };
        context.TimeZone = [this] { return TimeZone; };
        context.Refresh = [this] { ++Refreshes; };
        context.ShiftHeld = [this] { return Shift; };
        FActions = std::make_unique<TSiteConfigActions>(std::move(context));
        return *FActions;
    }

    // The view's reload after CLEVENT_CIUPDATED.
    void Reload()
    {
        FSystems.Clear();
        FConnections.Clear();
        ServerCalls().GetR3300s(FSystems);
        ServerCalls().GetConnectionInfos(FConnections);
    }

    // Runs the window thread until the actions have no step pending.
    void RunToEnd(std::chrono::milliseconds limit = std::chrono::seconds(40))
    {
        ASSERT_TRUE(Client->RunUntil([this] { return !FActions->Busy(); }, limit)) << "the action never ended";
    }

    bool ActionsBusy() const { return FActions && FActions->Busy(); }

    static bool EnabledOnServer(int link) { return ServerCalls().GetConnectionInfo(link)->GetEnabled(); }
    // The server talks only to a controller whose connection is enabled;
    // TearDown disables it again.
    static void EnableOnServer(int link)
    {
        const std::unique_ptr<TConnectionInfo> info = ServerCalls().GetConnectionInfo(link);
        {
            TItemUpdate bracket(*info);
            info->SetEnabled(true);
        }
        ServerCalls().SaveConnectionInfo(*info);
    }
    static std::string NameOnServer(int r3300) { return ServerCalls().GetR3300(r3300)->GetSiteName(); }

    // The daemon's log lines of limits downloads queued for the system.
    static std::size_t LimitsQueued(int r3300)
    {
        return SubstringCount(World().Daemon().Log(), "Add memory download job to queue. R3300ID:" +
                                                          std::to_string(r3300) + " String:-2 Types:4 Delete "
                                                          "Memories:false");
    }
    // Whether a limits download of the system was queued since the count
    // `before`: the daemon writes its log late, so a request of another
    // system's limits, made now, marks how far the log has come.
    static bool LimitsQueuedSince(int r3300, std::size_t before)
    {
        const std::size_t markers = LimitsQueued(West());
        TIntegerList limits;
        limits.Add(4);
        try {
            ServerCalls().ForceSiteMemoryCheck(West(), -2, limits, false);
        } catch (const std::exception &) {
            // Logged before it is refused.
        }
        EXPECT_TRUE(WaitFor([&] { return LimitsQueued(West()) > markers; }));
        return LimitsQueued(r3300) > before;
    }
    // The controller reports each saved configuration done.
    static void SavesConfiguration(TR3300Simulator &simulator)
    {
        simulator.SetReadSequence(settings::Slave, TR3300Simulator::TBank::Holding, R3300_HOLDING_SAVE_CONFIG, {1});
    }

    std::vector<std::string> SentOf(const std::string &name) const
    {
        std::vector<std::string> data;
        for (const auto &[sent, text] : Sent)
            if (sent == name)
                data.push_back(text);
        return data;
    }

    std::shared_ptr<TProbingDialogs> Probe = std::make_shared<TProbingDialogs>();
    int Selected = 0;
    bool Shift = false;
    std::string TimeZone;
    int Refreshes = 0;
    std::vector<std::pair<std::string, std::string>> Sent;

private:
    TCvR3300s FSystems;
    TConnectionInfoes FConnections;
    std::unique_ptr<TClientMonitorQueue> FQueue;
    std::unique_ptr<TSiteConfigActions> FActions;
    TCVLocalMessage FBus{"SiteConfigActionsFixture"};
};
