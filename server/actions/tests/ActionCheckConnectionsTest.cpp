#include "server/actions/tests/ControllerActionsFixture.h"

#include "model/sites/uSiteStatus.h"
#include "server/actions/uCvActionCheckR3300Link.h"
#include "server/state/uR3300OnlineStateManager.h"

using namespace model;
using namespace server;


namespace {

constexpr int ControllerStatus = 1;
constexpr int StringStatus = 2;

// Beside the answering "North": "Off", whose communication is switched off,
// and "Silent", where nothing listens; each with strings 1 and 2 showing
// "Okay".
class ActionCheckConnections : public ControllerActions {
protected:
    ActionCheckConnections()
    {
        FOff = AddController("Off", R3300Model, FAddress.Text(), FSimulator.Port(), false);
        FSilent = AddController("Silent", R3300Model, FAddress.Text(), 9);
        for (const int r3300Id : {FR3300, FOff, FSilent})
            AddStrings(r3300Id, {1, 2});
    }

    void ShowStringsOkay()
    {
        FServices.CloseStatusCache();
        for (const int r3300Id : {FR3300, FOff, FSilent})
            for (const int string : {1, 2})
                FServices.StatusCache().UpdateStatusItem(r3300Id, string, StringStatus, "Okay");
    }

    // The controller's status and its strings' in the cache, "-" for none.
    std::vector<std::string> Statuses(int r3300Id)
    {
        std::vector<std::string> statuses;
        const auto status = [&](int string, int type) {
            const std::unique_ptr<TSiteStatus> item = TSiteStatus::Create();
            statuses.push_back(FServices.StatusCache().GetItem(r3300Id, string, type, item.get()) ? item->GetStatus()
                                                                                                    : "-");
        };
        status(0, ControllerStatus);
        status(1, StringStatus);
        status(2, StringStatus);
        return statuses;
    }

    int FOff = 0;
    int FSilent = 0;
};

using TStatuses = std::vector<std::string>;

TEST_F(ActionCheckConnections, PutsEachControllersStateInTheStatusCache)
{
    const int deleted = AddController("Deleted", R3300Model, FAddress.Text(), FSimulator.Port());
    ChangeR3300(deleted, [](TCvR3300 &r3300) { r3300.SetDeleted(true); });
    for (const char *every : {"-2", ""}) {
        SCOPED_TRACE(every);
        ShowStringsOkay();
        EXPECT_TRUE(Run("ACTION_CHECK_CONNECTIONS", every));
        EXPECT_EQ(Statuses(FR3300), (TStatuses{"Online", "Okay", "Okay"}));
        EXPECT_EQ(Statuses(FOff), (TStatuses{"Disabled", "Unknown", "Unknown"}));
        EXPECT_EQ(Statuses(FSilent), (TStatuses{"Offline", "Unknown", "Unknown"}));
        EXPECT_EQ(Statuses(deleted), (TStatuses{"-", "-", "-"}));
    }
    EXPECT_EQ(Logged("[CheckComms]Comms are not enabled for:" + std::to_string(FOff), kltDebug).size(), 2u);
    EXPECT_EQ(Logged("[CheckComms]Comms are not working for:" + std::to_string(FSilent), kltDebug).size(), 2u);
    EXPECT_EQ(Logged("[CheckComms]Comms are not", kltDebug).size(), 4u);
}

// One controller is checked alone; one that is off is not asked at all.
TEST_F(ActionCheckConnections, ChecksOneControllerWithoutTrafficWhenItIsOff)
{
    ShowStringsOkay();
    FSimulator.ClearRequests();
    EXPECT_TRUE(Run("ACTION_CHECK_CONNECTIONS", std::to_string(FOff)));
    EXPECT_EQ(Statuses(FOff), (TStatuses{"Disabled", "Unknown", "Unknown"}));
    EXPECT_EQ(Statuses(FR3300), (TStatuses{"-", "Okay", "Okay"}));
    EXPECT_EQ(Statuses(FSilent), (TStatuses{"-", "Okay", "Okay"}));
    EXPECT_TRUE(FSimulator.Requests().empty());
}

// A controller found silent is reported once: again only after it answered.
TEST_F(ActionCheckConnections, TheAnswerCheckReportsALostLinkOnce)
{
    TR3300OnlineStateManager states;
    const std::string id = std::to_string(FR3300);
    const std::string heading = "BM System: R3300ID=" + id + "\r\n";
    const struct {
        bool Answers;
        bool Reported;
        bool Valid; // "Valid comms link" logged
    } steps[] = {
        {false, true, false}, {false, false, false}, {true, false, true},
        {true, false, false}, {false, true, false},  {false, false, false},
    };
    int step = 0;
    for (const auto &s : steps) {
        SCOPED_TRACE(++step);
        FBus.Clear();
        FLog.Clear();
        FSimulator.ClearScripts();
        if (s.Answers) {
            // The pool opens the connection again some time after a failed read.
            FClock.Advance(std::chrono::minutes(1));
            const TCvR3300ConnectionLease lease(FServices.R3300Pool(), FR3300);
            ASSERT_TRUE(lease->WaitForActive(5000));
        } else {
            FSimulator.Script({.Count = -1, .ExceptionCode = 4});
        }
        TCvActionCheckR3300Link action(FServices, states);
        EXPECT_TRUE(Run(action, id));
        EXPECT_EQ(states.IsOnline(FR3300), s.Answers);
        EXPECT_EQ(Messages("IMLEVENT_COMMSLINKFAIL"),
                  s.Reported ? TStatuses{"IMLEVENT_COMMSLINKFAIL:" + id} : TStatuses{});
        EXPECT_EQ(Logged(heading + "Comms link fail", kltError).size(), s.Reported ? 1u : 0u);
        EXPECT_EQ(Logged(heading + "Valid comms link", kltVerbose).size(), s.Valid ? 1u : 0u);
    }
    EXPECT_TRUE(states.StateKnown(FR3300));

    // One whose communication is off is not checked.
    TCvActionCheckR3300Link action(FServices, states);
    EXPECT_TRUE(Run(action, std::to_string(FOff)));
    EXPECT_FALSE(states.StateKnown(FOff));
    EXPECT_TRUE(states.StateKnown(FOff));
}

} // namespace
