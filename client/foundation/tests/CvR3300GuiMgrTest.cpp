#include "client/foundation/uCvR3300GuiMgr.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uItems.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroStrings.h"
#include "client/foundation/uCvMessageReceiver.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvR3300Lookup.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/testkit/OtherOperator.h"
#include "model/inputs/uDeviceInput.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "protocol/uCvServerModule.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uDeviceInputTypes.h"
#include "testing/uStoredRecord.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

using namespace std::chrono_literals;

namespace {

// The names (and data) the local bus publishes under the given names.
class TBusNames {
public:
    explicit TBusNames(const std::vector<std::string> &names)
    {
        FListener.SetOnMessage([this](TCVLocalMessage &, const std::string &name, const std::string &data) {
            const std::lock_guard guard(FLock);
            FHeard.emplace_back(name, data);
        });
        for (const std::string &name : names)
            FListener.Messages().Add(name);
    }
    std::vector<std::pair<std::string, std::string>> Heard() const
    {
        const std::lock_guard guard(FLock);
        return FHeard;
    }
    bool Has(const std::string &name, const std::string &data) const
    {
        return std::ranges::count(Heard(), std::pair{name, data}) > 0;
    }

private:
    mutable std::mutex FLock;
    std::vector<std::pair<std::string, std::string>> FHeard; // guarded by FLock
    TCVLocalMessage FListener{"TBusNames"};
};

std::vector<std::string> Entries(const QComboBox &box)
{
    std::vector<std::string> entries;
    for (int index = 0; index < box.count(); ++index)
        entries.push_back(box.itemText(index).toStdString());
    return entries;
}

std::vector<std::string> Listed(const QListWidget &list)
{
    std::vector<std::string> entries;
    for (int index = 0; index < list.count(); ++index)
        entries.push_back(list.item(index)->text().toStdString());
    return entries;
}

std::vector<std::string> SiteNames(const TCvR3300s &list)
{
    std::vector<std::string> names;
    for (const TCvR3300 *r3300 : list.Records())
        names.push_back(r3300->GetSiteName());
    return names;
}

} // namespace

// The world's daemon with more systems stored, and two named strings of the
// world's R3300: "Gamma" and "Epsilon" with two named strings each on
// connections of their own, "beta" on COM 7,
// "Delta", and "Zeta" (all but the world's two with their connections
// switched off, so that the server leaves them alone). The main connection
// is logged in as Admin on the test's thread, the window thread; each test
// makes the cache anew.
class ControllerRegistry : public TOtherOperatorCalls {
protected:
    static void SetUpTestSuite()
    {
        TOtherOperatorCalls::SetUpTestSuite({}, Store);
        ConnectMainRPCClient(CallSideOptions(World(), World().Admin()));
        FSignalling = SignalSlotsEnabled();
        SendSignalSlots(true);
    }
    static void TearDownTestSuite()
    {
        SendSignalSlots(FSignalling);
        DisconnectRPC();
        TOtherOperatorCalls::TearDownTestSuite();
    }
    void TearDown() override { TCvR3300GuiMgr::FreeSingleton(); }

    static TCvR3300GuiMgr &Cache() { return TCvR3300GuiMgr::Singleton(); }

    // Drains the receiver's list on the window thread until `done` holds.
    static bool DrainUntil(TThreadSafeList &list, const std::function<bool()> &done,
                           std::chrono::milliseconds limit = 30s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < end) {
            ProcessLocalMessages(list);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(5ms);
        }
        return done();
    }

    static inline int FGamma = 0, FEpsilon = 0, FBeta = 0, FBetaLink = 0, FDelta = 0, FDeltaLink = 0, FZeta = 0;

private:
    static int StoreSystem(const std::string &name, int link)
    {
        return Stored<TCvR3300>([&](TCvR3300 &r3300) {
            r3300.SetSiteName(name);
            r3300.SetConnectionInfoID(link);
            r3300.SetModBusAddress(1);
            r3300.SetMonitorType(1);
            r3300.SetMonitorSubType(4);
        });
    }
    static int StoreSocketLink(const std::string &host)
    {
        return Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
            info.SetHost(host);
            info.SetPort(502);
            info.SetEnabled(false);
            info.SetMonitorType(1);
            info.SetTimeOut(1000);
        });
    }
    static void StoreStrings(int r3300, const std::string &prefix)
    {
        for (const int stringNumber : {1, 2}) {
            std::unique_ptr<TItem> record = TAltOODB::DeviceTypeToItemClass(StringVoltageType)->Create();
            auto &input = static_cast<TDeviceInput &>(*record);
            input.SetR3300ID(r3300);
            input.SetMBStringNum(stringNumber);
            input.SetMBNum(0);
            input.SetDeviceLevel(2);
            input.SetDeviceName(prefix + " " + std::to_string(stringNumber));
            input.SetDeviceType(std::to_string(StringVoltageType));
            input.SetConnectionString(EncodeMBConnString(stringNumber, 0));
            record->EndUpdate();
            TKroItemAccessLock access;
            access->PutInstance(*record);
        }
    }
    static void Store(TR3300HandlerWorld &world)
    {
        StoreStrings(world.R3300(), "North string");
        FGamma = StoreSystem("Gamma", StoreSocketLink("10.1.2.3"));
        StoreStrings(FGamma, "Gamma string");
        FEpsilon = StoreSystem("Epsilon", StoreSocketLink("10.1.2.5"));
        StoreStrings(FEpsilon, "Epsilon string");
        FBetaLink = Stored<TConnectionInfoComPort>([](TConnectionInfoComPort &info) {
            info.SetPort(7);
            info.SetEnabled(false);
            info.SetMonitorType(1);
        });
        FBeta = StoreSystem("beta", FBetaLink);
        FDeltaLink = StoreSocketLink("10.1.2.4");
        FDelta = StoreSystem("Delta", FDeltaLink);
        FZeta = StoreSystem("Zeta", StoreSocketLink("10.1.2.6"));
    }

    static inline bool FSignalling = false;
};

TEST_F(ControllerRegistry, FirstUseLoadsMonitorsConnectionsAndStringDetails)
{
    ASSERT_FALSE(TCvR3300GuiMgr::SingletonExists());
    TCvR3300s monitors;
    OtherClient().GetR3300s(monitors);
    TConnectionInfoes connections;
    OtherClient().GetConnectionInfos(connections);

    TCvR3300GuiMgr &cache = Cache();
    // Sorted by site name as the list sorts text.
    std::vector<std::string> expected = SiteNames(monitors);
    std::ranges::sort(expected, [](const std::string &a, const std::string &b) { return CompareText(a, b) < 0; });
    EXPECT_EQ(SiteNames(cache.GetR3300s()), expected);
    EXPECT_EQ(cache.GetConnectionInfos().Count(), connections.Count());
    EXPECT_GT(cache.GetLastUpdate().Value, 0.0);
    EXPECT_GT(cache.GetLastStringDetailsUpdate().Value, 0.0);

    EXPECT_EQ(cache.GetR3300(FGamma)->GetSiteName(), "Gamma");
    EXPECT_EQ(cache.GetSiteName(FGamma), "Gamma");
    EXPECT_EQ(cache.GetStringName(FGamma, 1), "Gamma string 1");
    EXPECT_EQ(cache.GetStringName(FGamma, 2), "Gamma string 2");
    EXPECT_EQ(cache.GetStringName(FGamma, 3), "String 3");
    EXPECT_EQ(cache.GetStringName(World().R3300(), 12), "String 12");
    TStringDetails details;
    cache.GetStringDetails(FGamma, details);
    ASSERT_EQ(details.Count(), 2);
    for (const TStringDetail *detail : details.Records()) {
        EXPECT_EQ(detail->GetMonitorId(), FGamma);
        EXPECT_EQ(detail->GetStringDetailID(), StringDetailKey(FGamma, detail->GetStringNumber()));
    }

    // The connection description: a socket's host, a serial line's port.
    EXPECT_EQ(cache.GetConnectionDescription(World().R3300()), World().R3300Address());
    EXPECT_EQ(cache.GetConnectionDescription(FGamma), "10.1.2.3");
    EXPECT_EQ(cache.GetConnectionDescription(FBeta), "COM 7");
    EXPECT_EQ(cache.GetMonitorType(World().R3302()), 2);
    EXPECT_EQ(cache.GetMonitorSubType(FGamma), 4);
    EXPECT_TRUE(cache.GetEnabled(World().R3300()));
    EXPECT_FALSE(cache.GetEnabled(FBeta));
    ASSERT_NE(cache.GetConnectionInfoByR3300ID(FBeta), nullptr);
    EXPECT_EQ(cache.GetConnectionInfoByR3300ID(FBeta)->GetConnectionInfoID(), FBetaLink);
    EXPECT_EQ(cache.GetConnectionInfo(FBetaLink), cache.GetConnectionInfoByR3300ID(FBeta));
    std::string siteName;
    int type = 0, subType = 0;
    ASSERT_TRUE(cache.GetMonitorDetails(FGamma, siteName, type, subType));
    EXPECT_EQ(siteName, "Gamma");
    EXPECT_EQ(type, 1);
    EXPECT_EQ(subType, 4);
}

TEST_F(ControllerRegistry, LookupsOfUnknownSystemsAnswerThePlaceholderAndEmptyValues)
{
    TCvR3300GuiMgr &cache = Cache();
    for (const int unknown : {0, -2, 987654}) {
        SCOPED_TRACE(unknown);
        TCvR3300 *r3300 = cache.GetR3300(unknown);
        EXPECT_EQ(r3300, &UnknownR3300());
        EXPECT_EQ(r3300->GetSiteName(), "Unknown or deleted system");
        EXPECT_EQ(r3300->GetR3300ID(), 0);
        EXPECT_EQ(r3300->GetConnectionInfoID(), 0);
        EXPECT_EQ(cache.GetSiteName(unknown), "");
        EXPECT_EQ(cache.GetConnectionDescription(unknown), "Unknown");
        EXPECT_EQ(cache.GetMonitorType(unknown), -1);
        EXPECT_EQ(cache.GetMonitorSubType(unknown), -1);
        std::string siteName = "kept";
        int type = 7, subType = 7;
        EXPECT_FALSE(cache.GetMonitorDetails(unknown, siteName, type, subType));
        EXPECT_EQ(siteName, "kept");
        EXPECT_FALSE(cache.GetEnabled(unknown));
        EXPECT_EQ(cache.GetConnectionInfoByR3300ID(unknown), nullptr);
        EXPECT_EQ(cache.GetConnectionInfo(unknown), nullptr);
    }
}

// The server's own messages, from real calls of another operator, reach the
// cache through the receiver: a deleted system leaves an auto-updating
// picker at once and its strings lose their names; a changed connection,
// all connections saved, a version read and a limits job's end are read
// again.
TEST_F(ControllerRegistry, FollowsTheServersMessagesFromAnotherOperatorsCalls)
{
    TThreadSafeList list;
    TCvMessageReceiver receiver(list, CallSideOptions(World(), World().Admin()), false);
    TBusNames bus({"MLEVENT_R3300DELETED", "MLEVENT_CIDELETED", "MLEVENT_CIUPDATED", "MLEVENT_ALLCIUPDATED",
                   "CLEVENT_CISUPDATED", "MLEVENT_R3300UPDATED", "MLEVENT_MONOBLOCK_LIMITS_UPDATED_FINISHED"});
    TCvR3300GuiMgr &cache = Cache();
    TCvR3300Combobox picker;
    picker.SetAutoUpdate(true);
    picker.SetR3300s(&cache.GetR3300s());
    const int epsilonLink = cache.GetR3300(FEpsilon)->GetConnectionInfoID();
    ASSERT_EQ(cache.GetStringName(FEpsilon, 1), "Epsilon string 1");
    ASSERT_GE(picker.findData(FEpsilon), 0);

    {
        SCOPED_TRACE("MLEVENT_R3300DELETED, MLEVENT_CIDELETED");
        OtherClient().DeleteR3300(FEpsilon);
        ASSERT_TRUE(DrainUntil(list, [&] {
            return bus.Has("MLEVENT_R3300DELETED", std::to_string(FEpsilon)) &&
                   bus.Has("MLEVENT_CIDELETED", std::to_string(epsilonLink));
        }));
        EXPECT_EQ(picker.findData(FEpsilon), -1);
        EXPECT_EQ(Entries(picker).size(), static_cast<std::size_t>(cache.GetR3300s().Count()));
        EXPECT_EQ(cache.GetR3300(FEpsilon), &UnknownR3300());
        EXPECT_EQ(cache.GetStringName(FEpsilon, 1), "String 1");
        EXPECT_EQ(cache.GetConnectionInfo(epsilonLink), nullptr);
    }
    {
        SCOPED_TRACE("MLEVENT_CIUPDATED");
        std::unique_ptr<TConnectionInfo> link = OtherClient().GetConnectionInfo(FBetaLink);
        ASSERT_NE(dynamic_cast<TConnectionInfoComPort *>(link.get()), nullptr);
        const int port = static_cast<TConnectionInfoComPort &>(*link).GetPort() + 1;
        {
            TItemUpdate bracket(*link);
            static_cast<TConnectionInfoComPort &>(*link).SetPort(port);
        }
        OtherClient().SaveConnectionInfo(*link);
        const std::string description = "COM " + std::to_string(port);
        ASSERT_TRUE(DrainUntil(list, [&] { return cache.GetConnectionDescription(FBeta) == description; }));
        EXPECT_TRUE(bus.Has("MLEVENT_CIUPDATED", std::to_string(FBetaLink)));
    }
    {
        SCOPED_TRACE("MLEVENT_ALLCIUPDATED, then CLEVENT_CISUPDATED");
        TConnectionInfoes saved;
        TConnectionInfo *link = saved.InsertItem(OtherClient().GetConnectionInfo(FDeltaLink)) ? saved.GetItem(0) : nullptr;
        ASSERT_NE(link, nullptr);
        const int timeOut = link->GetTimeOut() + 111;
        {
            TItemUpdate bracket(*link);
            link->SetTimeOut(timeOut);
        }
        // What the cache holds when its own message goes out.
        int timeOutWhenTold = 0;
        TCVLocalMessage told("told");
        told.SetOnMessage([&](TCVLocalMessage &, const std::string &, const std::string &) {
            if (const TConnectionInfo *cached = cache.GetConnectionInfo(FDeltaLink))
                timeOutWhenTold = cached->GetTimeOut();
        });
        told.Messages().Add("CLEVENT_CISUPDATED");
        OtherClient().SaveConnectionInfos(false, saved);
        ASSERT_TRUE(DrainUntil(list, [&] { return bus.Has("CLEVENT_CISUPDATED", ""); }));
        EXPECT_TRUE(bus.Has("MLEVENT_ALLCIUPDATED", "0"));
        EXPECT_EQ(timeOutWhenTold, timeOut);
    }
    {
        SCOPED_TRACE("MLEVENT_R3300UPDATED");
        // The world's R3300 is stored without versions; reading them from
        // the controller changes its record.
        ASSERT_EQ(cache.GetR3300(World().R3300())->GetSoftwareVersion(), "");
        World().LogIn(World().Admin())->Call("RPC_UPDATE_R3300_VERSION_INFO",
                                             [&](auto &w) { w.AddInteger(World().R3300()); });
        ASSERT_TRUE(DrainUntil(list, [&] { return bus.Has("MLEVENT_R3300UPDATED", std::to_string(World().R3300())); }));
        EXPECT_EQ(cache.GetR3300(World().R3300())->GetSoftwareVersion(),
                  OtherClient().GetR3300(World().R3300())->GetSoftwareVersion());
        EXPECT_NE(cache.GetR3300(World().R3300())->GetSoftwareVersion(), "");
        EXPECT_GE(picker.findData(World().R3300()), 0);
    }
    {
        SCOPED_TRACE("MLEVENT_MONOBLOCK_LIMITS_UPDATED_FINISHED");
        // A limits job read from the controller: its end reads the
        // system's string details again.
        // The job runs only on a controller that answers with the name the
        // system is registered under.
        World().R3300Simulator().SetSiteName(TR3300HandlerWorld::R3300Slave, "North");
        const TDateTime before = cache.GetLastStringDetailsUpdate();
        OtherClient().AddUpdateLimitsJob(World().R3300());
        ASSERT_TRUE(DrainUntil(
            list, [&] { return bus.Has("MLEVENT_MONOBLOCK_LIMITS_UPDATED_FINISHED", std::to_string(World().R3300())); },
            60s));
        EXPECT_GT(cache.GetLastStringDetailsUpdate(), before);
        EXPECT_EQ(cache.GetStringName(World().R3300(), 2), "North string 2");
    }
}

// The client's own messages, sent after a view changed a system: the cache
// drops or reads the record again, and the monitor list tells its pickers.
TEST_F(ControllerRegistry, FollowsTheClientsOwnMessages)
{
    TCvR3300GuiMgr &cache = Cache();
    TCvR3300Combobox picker;
    picker.SetAutoUpdate(true);
    picker.SetR3300s(&cache.GetR3300s());
    const int link = cache.GetR3300(FDelta)->GetConnectionInfoID();
    const std::string id = std::to_string(FDelta);

    TCVLocalMessage::SendMessage("CLEVENT_CIDELETED", std::to_string(link));
    EXPECT_EQ(cache.GetConnectionInfo(link), nullptr);
    EXPECT_EQ(cache.GetConnectionDescription(FDelta), "Unknown");
    TCVLocalMessage::SendMessage("CLEVENT_CIUPDATED", std::to_string(link));
    EXPECT_EQ(cache.GetConnectionDescription(FDelta), "10.1.2.4");

    // A record changed here only is read again from the server.
    {
        TItemUpdate bracket(*cache.GetR3300(FDelta));
        cache.GetR3300(FDelta)->SetSiteName("Changed here");
    }
    TCVLocalMessage::SendMessage("CLEVENT_R3300UPDATED", id);
    EXPECT_EQ(cache.GetSiteName(FDelta), "Delta");
    EXPECT_EQ(picker.itemText(picker.findData(FDelta)).toStdString(), "Delta");

    TCVLocalMessage::SendMessage("CLEVENT_R3300DELETED", id);
    EXPECT_EQ(cache.GetSiteName(FDelta), "");
    EXPECT_EQ(cache.GetConnectionInfo(link), nullptr);
    EXPECT_EQ(picker.findData(FDelta), -1);
    // The end of a limits job reads the system's string details again.
    const TDateTime before = cache.GetLastStringDetailsUpdate();
    std::this_thread::sleep_for(5ms);
    TCVLocalMessage::SendMessage("MLEVENT_MONOBLOCK_LIMITS_UPDATED_FINISHED", std::to_string(World().R3300()));
    EXPECT_GT(cache.GetLastStringDetailsUpdate(), before);
    EXPECT_EQ(cache.GetStringName(World().R3300(), 2), "North string 2");
    // Unknown and non-numeric IDs change nothing.
    const int count = cache.GetR3300s().Count();
    for (const char *data : {"987654", "", "abc"}) {
        TCVLocalMessage::SendMessage("CLEVENT_R3300DELETED", data);
        TCVLocalMessage::SendMessage("MLEVENT_MONOBLOCK_LIMITS_UPDATED_FINISHED", data);
    }
    EXPECT_EQ(cache.GetR3300s().Count(), count);

    TCVLocalMessage::SendMessage("CLEVENT_R3300UPDATED", id);
    EXPECT_EQ(cache.GetSiteName(FDelta), "Delta");
    EXPECT_GE(picker.findData(FDelta), 0);
}

// A system deleted on the server whose update message comes before its
// delete message: the record read comes back marked deleted and leaves.
TEST_F(ControllerRegistry, AnUpdateWhoseRecordComesBackDeletedRemovesIt)
{
    TCvR3300GuiMgr &cache = Cache();
    ASSERT_EQ(cache.GetSiteName(FZeta), "Zeta");
    OtherClient().DeleteR3300(FZeta); // no receiver: the cache hears nothing of it
    ASSERT_TRUE(OtherClient().GetR3300(FZeta)->GetDeleted());
    TCVLocalMessage::SendMessage("CLEVENT_R3300UPDATED", std::to_string(FZeta));
    EXPECT_EQ(cache.GetR3300(FZeta), &UnknownR3300());
    EXPECT_EQ(cache.GetSiteName(FZeta), "");
}

// Copies and lookups read on a worker thread while the window thread reads
// records again on every message: each copy is whole.
TEST_F(ControllerRegistry, WorkerThreadsReadCopiesWhileTheWindowThreadHandlesMessages)
{
    TCvR3300GuiMgr &cache = Cache();
    const int monitors = cache.GetR3300s().Count();
    const int connections = cache.GetConnectionInfos().Count();
    const int link = cache.GetR3300(FGamma)->GetConnectionInfoID();
    std::atomic<bool> stop = false;
    std::atomic<int> reads = 0, torn = 0;
    std::thread worker([&] {
        while (!stop) {
            TCvR3300s r3300s;
            cache.GetR3300sCopy(r3300s);
            TConnectionInfoes infos;
            cache.GetConnectionInfosCopy(infos);
            TStringDetails details;
            cache.GetStringDetails(FGamma, details);
            if (r3300s.Count() != monitors || infos.Count() != connections || details.Count() != 2 ||
                cache.GetSiteName(FGamma) != "Gamma" || cache.GetStringName(FGamma, 1) != "Gamma string 1" ||
                cache.GetConnectionDescription(FGamma) != "10.1.2.3")
                ++torn;
            ++reads;
        }
    });
    for (int round = 0; round < 20; ++round) {
        TCVLocalMessage::SendMessage("CLEVENT_R3300UPDATED", std::to_string(FGamma));
        TCVLocalMessage::SendMessage("CLEVENT_CIUPDATED", std::to_string(link));
    }
    stop = true;
    worker.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn.load(), 0);
}

// Which entry a fresh picker selects, by the extra entries it offers.
TEST_F(ControllerRegistry, APickerWithoutASelectionSelectsTheTopExtraEntry)
{
    struct TCase {
        bool SelectSite, AllSites;
        std::vector<std::string> Top;
        int Selected;
        int Index;
    };
    TCvR3300s copy;
    Cache().GetR3300sCopy(copy);
    for (const TCase &check : {TCase{true, true, {"Select System...", "All"}, SelectSiteID, 0},
                               TCase{false, true, {"All"}, AllSitesID, 0},
                               TCase{true, false, {"Select System..."}, SelectSiteID, 0},
                               TCase{false, false, {}, SelectSiteID, -1}}) {
        SCOPED_TRACE(check.Top.size());
        TCvR3300Combobox picker;
        picker.SetSelectSiteListItem(check.SelectSite);
        picker.SetAllSitesListItem(check.AllSites);
        picker.SetR3300s(&copy);
        const std::vector<std::string> entries = Entries(picker);
        ASSERT_EQ(entries.size(), copy.Count() + check.Top.size());
        EXPECT_TRUE(std::equal(check.Top.begin(), check.Top.end(), entries.begin()));
        // The systems follow by name, in any case.
        EXPECT_TRUE(std::is_sorted(entries.begin() + check.Top.size(), entries.end(),
                                   [](const std::string &a, const std::string &b) { return CompareText(a, b) < 0; }));
        EXPECT_EQ(picker.Selected(), check.Selected);
        EXPECT_EQ(picker.currentIndex(), check.Index);
        EXPECT_EQ(picker.CurrentItem(), nullptr);

        // A system selected by ID, by record; nullptr back to the top.
        picker.SetCurrentPrimaryKey(FGamma);
        EXPECT_EQ(picker.Selected(), FGamma);
        picker.SetCurrentPrimaryKey(987654);
        EXPECT_EQ(picker.Selected(), FGamma);
        ASSERT_NE(picker.CurrentItem(), nullptr);
        EXPECT_EQ(picker.CurrentItem()->GetSiteName(), "Gamma");
        picker.SetCurrentItem(nullptr);
        EXPECT_EQ(picker.currentIndex(), check.Index);
        picker.SetCurrentItem(copy.GetItemByPrimaryKey(FBeta));
        EXPECT_EQ(picker.Selected(), FBeta);
        picker.SelectAllR3300s();
        EXPECT_EQ(picker.Selected(), check.AllSites ? AllSitesID : SelectSiteID);
        picker.MoveToSelectSite();
        EXPECT_EQ(picker.currentIndex(), check.SelectSite ? 0 : -1);
    }
}

// Every reload selects the remembered ID again where it now stands, or the
// top extra entry once it is gone; the site picker tells of the change only
// then. Without automatic update a signal only marks the entries.
TEST_F(ControllerRegistry, AReloadSelectsTheSameSystemByIDOrTheTopExtraEntry)
{
    TCvR3300s copy;
    Cache().GetR3300sCopy(copy);
    copy.SetKeepPrimaryIndex(true);
    TCvSiteComboBox picker;
    int selections = 0;
    picker.SetOnSiteSelected([&](TCvSiteComboBox &sender) {
        EXPECT_EQ(&sender, &picker);
        ++selections;
    });
    picker.SetAllSitesListItem(true);
    picker.SetAutoUpdate(true);
    picker.SetR3300s(&copy);
    EXPECT_EQ(selections, 1); // nothing, then "All"
    picker.SetCurrentPrimaryKey(FGamma);
    ASSERT_EQ(selections, 2);
    const int gammaAt = picker.currentIndex();

    // "beta" sorts before "Gamma": its going moves Gamma up one entry.
    copy.Remove(copy.GetItemByPrimaryKey(FBeta));
    EXPECT_EQ(picker.findData(FBeta), -1);
    EXPECT_EQ(picker.Selected(), FGamma);
    EXPECT_EQ(picker.currentIndex(), gammaAt - 1);
    EXPECT_EQ(selections, 2);

    copy.Remove(copy.GetItemByPrimaryKey(FGamma));
    EXPECT_EQ(picker.Selected(), AllSitesID);
    EXPECT_EQ(selections, 3);

    // A setting marks the entries; RefreshItems rebuilds them, keeping the ID.
    picker.SetCurrentPrimaryKey(World().R3300());
    picker.SetSelectSiteListItem(true);
    EXPECT_EQ(picker.itemText(0).toStdString(), "All");
    picker.RefreshItems();
    EXPECT_EQ(picker.itemText(0).toStdString(), "Select System...");
    EXPECT_EQ(picker.Selected(), World().R3300());

    picker.SetAutoUpdate(false);
    copy.Remove(copy.GetItemByPrimaryKey(World().R3300()));
    EXPECT_GE(picker.findData(World().R3300()), 0);
    picker.RefreshItems();
    EXPECT_EQ(picker.findData(World().R3300()), -1);
    EXPECT_EQ(picker.Selected(), SelectSiteID);

    // Only the systems whose connections are enabled.
    picker.SetEnabledSites(true);
    picker.RefreshItems();
    EXPECT_EQ(Entries(picker), (std::vector<std::string>{"Select System...", "All", "South"}));
}

// A list freed under a picker leaves it empty and unbound.
TEST_F(ControllerRegistry, APickerWhoseListIsFreedEmptiesItsEntries)
{
    TCvR3300Combobox picker;
    picker.SetSelectSiteListItem(true);
    {
        TCvR3300s copy;
        Cache().GetR3300sCopy(copy);
        picker.SetR3300s(&copy);
        ASSERT_GT(picker.count(), 1);
    }
    EXPECT_EQ(picker.R3300s(), nullptr);
    EXPECT_EQ(picker.count(), 0);
    EXPECT_EQ(picker.Selected(), SelectSiteID);
    EXPECT_EQ(picker.CurrentItem(), nullptr);
}

// The search dialog's matching: the typed text anywhere in a name, in any
// case; OK only with one entry listed or one selected.
TEST_F(ControllerRegistry, TheSearchDialogListsTheNamesThatContainTheTypedText)
{
    struct TCase {
        const char *Typed;
        std::vector<std::string> Listed;
    };
    TCvR3300Lookup lookup("South");
    EXPECT_EQ(lookup.windowTitle().toStdString(), "Velto");
    const std::vector<std::string> all = Listed(*lookup.lbItems());
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(std::ranges::count(all, "South"), 0);
    EXPECT_GE(std::ranges::count(all, "North"), 1);
    EXPECT_EQ(lookup.lbItems()->currentRow(), 0);
    EXPECT_TRUE(lookup.btnSelect()->isEnabled());
    for (const TCase &check : {TCase{"ORTH", {"North"}}, TCase{"aM", {"Gamma"}}, TCase{"ta", {"beta", "Delta", "Zeta"}},
                               TCase{"south", {}}, TCase{"", all}}) {
        SCOPED_TRACE(check.Typed);
        lookup.eMatch()->setText(QString::fromUtf8(check.Typed));
        std::vector<std::string> expected;
        // Systems another test deleted on the server are not offered.
        for (const std::string &name : check.Listed)
            if (std::ranges::count(all, name) > 0)
                expected.push_back(name);
        EXPECT_EQ(Listed(*lookup.lbItems()), expected);
        EXPECT_EQ(lookup.btnSelect()->isEnabled(), expected.size() == 1);
    }
    lookup.lbItems()->setCurrentRow(1);
    EXPECT_TRUE(lookup.btnSelect()->isEnabled());

    // The single listed entry is the choice.
    lookup.eMatch()->setText("nor");
    lookup.btnSelect()->click();
    EXPECT_EQ(lookup.result(), QDialog::Accepted);
    EXPECT_EQ(lookup.ResultR3300ID(), World().R3300());
}

TEST_F(ControllerRegistry, SelectR3300ReturnsTheChosenSystemOnOKOnly)
{
    Cache();
    OnNextModal([](QWidget &modal) {
        auto &lookup = dynamic_cast<TCvR3300Lookup &>(modal);
        lookup.eMatch()->setText("GAMMA");
        lookup.btnSelect()->click();
    });
    int id = 0;
    EXPECT_TRUE(SelectR3300(id, ""));
    EXPECT_EQ(id, FGamma);

    OnNextModal([](QWidget &modal) { dynamic_cast<TCvR3300Lookup &>(modal).btnCancel()->click(); });
    id = 5;
    EXPECT_FALSE(SelectR3300(id, ""));
    EXPECT_EQ(id, 5);
}
