#include "client/views/tests/CommStatsWorld.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroUtils.h"
#include "client/foundation/uSecureAction.h"
#include "client/testkit/SimulatorScenarios.h"
#include "model/sites/uR3300AndConnection.h"
#include "qtplatform/tests/WindowShot.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <string>

using namespace kroshare;
using namespace model;

// The page against the daemon while North and South are polled: counts
// that move with the simulators' traffic, systems added and deleted on the
// server, and the actions that reach it.
class CommStatsTraffic : public CommStatsWorld {
protected:
    static void SetUpTestSuite() { SetUpCommStatsWorld(false); }

    void TearDown() override
    {
        scenario::Answer(World().R3302Simulator());
        CommStatsWorld::TearDown();
    }

    // The count shown in the row's cell: the number, or the one in
    // parentheses of a percentage; -1 without a row or a count.
    int ShownCount(int r3300Id, int column) const
    {
        const std::string text = Texts(r3300Id)[static_cast<std::size_t>(column)];
        const std::size_t open = text.find('(');
        int value = -1;
        if (!TryStrToInt(open == std::string::npos ? text : text.substr(open + 1, text.size() - open - 2), value))
            return -1;
        return value;
    }
    static int ServerCount(int r3300Id, int (TSiteCommStats::*count)() const)
    {
        const std::unique_ptr<TSiteCommStats> stats = ServerStats(r3300Id);
        return stats ? (stats.get()->*count)() : 0;
    }
    // One request of South's platform details through the server, which
    // asks the controller; false when the request failed.
    static bool AskSouth()
    {
        std::string name, software, hardware, zone, serial;
        try {
            OtherClient().GetR3302PlatformDetails(World().R3302(), name, software, hardware, zone, serial);
            return true;
        } catch (const std::exception &) {
            return false;
        }
    }
};

// South's requests count as reads the moment they are made, a request the
// controller drops as an error; the page shows each at a following tick,
// and the time of the last successful connection.
TEST_F(CommStatsTraffic, CountsMoveWithTheSimulatorsTraffic)
{
    const int south = World().R3302();
    ASSERT_TRUE(AskSouth());
    NewView();
    ASSERT_TRUE(Client->RunUntil([&] { return ShownCount(south, TCommStatsForm::colTotalReads) >= 1; }));
    EXPECT_NE(Texts(south)[TCommStatsForm::colLastConnection], "");
    EXPECT_EQ(Texts(south)[TCommStatsForm::colAddress], World().R3302Simulator().Address());

    const int reads = ServerCount(south, &TSiteCommStats::GetCountModBusReads);
    for (int request = 0; request < 3; ++request)
        ASSERT_TRUE(AskSouth());
    EXPECT_TRUE(Client->RunUntil([&] { return ShownCount(south, TCommStatsForm::colTotalReads) >= reads + 3; }))
        << Texts(south)[TCommStatsForm::colTotalReads];

    const int errors = ServerCount(south, &TSiteCommStats::GetCountModbusError);
    scenario::Silence(World().R3302Simulator());
    EXPECT_FALSE(AskSouth());
    scenario::Answer(World().R3302Simulator());
    EXPECT_TRUE(Client->RunUntil([&] { return ShownCount(south, TCommStatsForm::colErrors) > errors; }))
        << Texts(south)[TCommStatsForm::colErrors];
}

// A system deleted on the server loses its row at the next tick, the other
// rows staying; saved again, it is back at a tick.
TEST_F(CommStatsTraffic, ASystemDeletedOnTheServerIsGoneAtTheNextTick)
{
    NewView();
    const int spare = Seeded().Spare;
    const std::vector<std::string> before = Systems();
    ASSERT_NE(RowOf(spare), nullptr);
    EXPECT_EQ(Texts(spare)[TCommStatsForm::colSystem], "Spare");

    OtherClient().DeleteR3300(spare);
    EXPECT_TRUE(Client->RunUntil([&] { return RowOf(spare) == nullptr; }));
    std::vector<std::string> others = before;
    std::erase(others, "Spare");
    EXPECT_EQ(Systems(), others);

    // The world as it was: the system saved again as it is stored.
    const auto bundle = TR3300AndConnection::Create();
    bundle->EndUpdate();
    bundle->SetR3300(OtherClient().GetR3300(spare));
    bundle->SetConnectionInfo(OtherClient().GetConnectionInfo(Seeded().SpareLink));
    ASSERT_TRUE(bundle->GetR3300() && bundle->GetConnectionInfo());
    {
        TItemUpdate bracket(*bundle->GetR3300());
        bundle->GetR3300()->SetDeleted(false);
    }
    {
        TItemUpdate bracket(*bundle->GetConnectionInfo());
        bundle->GetConnectionInfo()->SetDeleted(false);
    }
    OtherClient().SaveR3300(*bundle);
    EXPECT_TRUE(Client->RunUntil([&] { return RowOf(spare) != nullptr; }));
    EXPECT_EQ(Systems(), before);
}

// "Clear All" and "Clear Selected" reset the statistics on the server (its
// reset time moves on, the counts go to 0) and the page shows them anew.
TEST_F(CommStatsTraffic, ClearAllAndClearSelectedResetTheServersStatistics)
{
    NewView();
    const auto resetOf = [](int r3300Id) {
        const std::unique_ptr<TSiteCommStats> stats = ServerStats(r3300Id);
        return stats ? stats->GetLastReset().Value : -1.0;
    };
    const int quarry = Seeded().Quarry, harbour = Seeded().Harbour;
    {
        SCOPED_TRACE("Clear Selected");
        Select(quarry);
        ASSERT_TRUE(View->anResetSite->isEnabled());
        const double harbourReset = resetOf(harbour);
        const double start = Now().Value - OneSecond;
        View->anResetSite->trigger();
        EXPECT_GE(resetOf(quarry), start);
        EXPECT_EQ(resetOf(harbour), harbourReset);
        EXPECT_EQ(ServerCount(quarry, &TSiteCommStats::GetCountModBusReads), 0);
        EXPECT_TRUE(Client->RunUntil([&] {
            return Texts(quarry)[TCommStatsForm::colTotalReads] == "0" &&
                   Texts(quarry)[TCommStatsForm::colLastTimeout].empty();
        }));
        EXPECT_TRUE(Dialogs->Messages().empty());
    }
    {
        SCOPED_TRACE("Clear All");
        const double start = Now().Value - OneSecond;
        View->anResetAll->trigger();
        // The clear sends no reply: a call after it on the same connection
        // is answered once it has been carried out.
        ServerCalls().GetServerDateTime();
        TSiteCommStatses all;
        TCvServerModule::GetSiteStats(all, OtherClient().Connection());
        ASSERT_GT(all.Count(), 0);
        for (const TSiteCommStats *stats : all.Records()) {
            SCOPED_TRACE(stats->GetR3300ID());
            EXPECT_GE(stats->GetLastReset().Value, start);
        }
        EXPECT_TRUE(Client->RunUntil([&] {
            return Texts(harbour)[TCommStatsForm::colTotalReads] == "0" &&
                   Texts(harbour)[TCommStatsForm::colErrors] == "0.0%  (0)" &&
                   Texts(harbour)[TCommStatsForm::colLastConnection].empty();
        }));
        EXPECT_TRUE(Dialogs->Messages().empty());
    }
}

// "Refresh Selected" has the server read the selected controller's version
// information again.
TEST_F(CommStatsTraffic, RefreshSelectedReadsTheControllersVersionAgain)
{
    NewView();
    Select(World().R3300());
    ASSERT_TRUE(View->anForceUpdate->isEnabled());
    TR3300Simulator &simulator = World().R3300Simulator();
    simulator.ClearRequests();
    View->anForceUpdate->trigger();
    EXPECT_TRUE(Client->RunUntil(
        [&] { return std::ranges::any_of(simulator.Requests(), ReadsVersionInfo); }, std::chrono::seconds(20)));
    EXPECT_TRUE(Dialogs->Messages().empty());
}

// The timer stops only during a tick and while the page is hidden; once
// stopped, the server's "MLEVENT_COMMSTATUPDATE" (sent at once when
// another operator clears all statistics) starts it, and the page fetches
// again.
TEST_F(CommStatsTraffic, TheServersUpdateMessageStartsTheStoppedTimer)
{
    NewView();
    ASSERT_TRUE(View->RefreshTimer.Enabled());
    View->RefreshTimer.SetEnabled(false);
    const int requests = View->RequestCount();
    const auto soon = Clock.Current() + std::chrono::seconds(3);
    ASSERT_TRUE(Client->RunUntil([&] { return Clock.Current() >= soon; }));
    ASSERT_EQ(View->RequestCount(), requests) << "the stopped timer fetched";

    OtherClient().ResetAllSiteStats();
    EXPECT_TRUE(Client->RunUntil([&] { return View->RefreshTimer.Enabled(); }));
    EXPECT_TRUE(Client->RunUntil([&] { return View->DataCount() >= requests + 1; }));
    EXPECT_GT(View->RequestCount(), requests);
    EXPECT_TRUE(View->RefreshTimer.Enabled());
}

// Hidden, the page neither fetches nor keeps its timer; shown again it
// starts at once.
TEST_F(CommStatsTraffic, RefreshesOnlyWhileShown)
{
    NewView();
    View->hide();
    EXPECT_FALSE(View->RefreshTimer.Enabled());
    const int hidden = View->RequestCount();
    // The message starts the timer, but a tick of a hidden page does nothing:
    // five seconds of the clock, three intervals, pass without a fetch.
    TCVLocalMessage::SendMessage("MLEVENT_COMMSTATUPDATE", "");
    EXPECT_TRUE(View->RefreshTimer.Enabled());
    const auto until = Clock.Current() + std::chrono::seconds(5);
    ASSERT_TRUE(Client->RunUntil([&] { return Clock.Current() >= until; }));
    EXPECT_EQ(View->RequestCount(), hidden);
    View->show();
    EXPECT_TRUE(View->RefreshTimer.Enabled());
    EXPECT_TRUE(NextData());
}

// The page while the simulators answer, as its operator sees it; the status
// picture of an enabled connection is green, of a disabled one red.
TEST_F(CommStatsTraffic, Screenshot)
{
    ASSERT_TRUE(AskSouth());
    NewView();
    const int south = World().R3302();
    ASSERT_TRUE(Client->RunUntil([&] { return ShownCount(south, TCommStatsForm::colTotalReads) >= 1; }));
    Select(south);
    QCoreApplication::processEvents();
    const QImage shot = View->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    SaveShot(shot, "CommStatsTraffic");
    const auto pictureColour = [&](int r3300Id) {
        const QRect cell = Grid().visualRect(Grid().IndexOfNode(*RowOf(r3300Id), TCommStatsForm::colStatus));
        // Above the picture's white mark, inside its disc.
        return shot.pixelColor(Grid().viewport()->mapTo(View.get(), cell.topLeft() + QPoint(2 + 8, 2 + 3)));
    };
    const QColor enabled = pictureColour(south);
    EXPECT_GT(enabled.green(), 140);
    EXPECT_LT(enabled.red(), 100);
    const QColor disabled = pictureColour(Seeded().Harbour);
    EXPECT_GT(disabled.red(), 150);
    EXPECT_LT(disabled.green(), 120);
}
