/*
 * Shows the dashboard of a client whose server has both systems marked deleted, then lets a second
 * operator bring one of them back. The fixture deletes the systems once for the suite, and for
 * each test logs a client in, starts the alarm manager and builds the view on top of them. The
 * test first checks the panel that stands in for the rows and the message its link sends, then
 * saves a system through the other operator's connection. RunUntil moves the fake clock, the Qt
 * events and the soft timers on together until the new row appears.
 */
#include "client/shell/uDashBoard.h"

#include "KroShare/uCVLocalMessage.h"
#include "client/foundation/uClientDialogs.h"
#include "client/shell/uClientAlarmManager.h"
#include "client/testkit/LoggedInClient.h"
#include "client/testkit/OtherOperator.h"
#include "client/testkit/RecordingSoundPlayer.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uR3300AndConnection.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WindowShot.h"
#include "testing/uFakeClock.h"
#include "testing/uStoredRecord.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace model;

using namespace std::chrono_literals;

// A server whose two systems are deleted: the dashboard has no system to show
// until another operator saves North again.
class DashboardWithoutSystemsOnServer : public TOtherOperatorCalls {
protected:
    static void SetUpTestSuite()
    {
        // The deletion sets a flag on the stored records and leaves their keys in place, so the
        // test can bring North back by saving the same key with the flag cleared.
        TOtherOperatorCalls::SetUpTestSuite({}, [](TR3300HandlerWorld &world) {
            for (const int key : {world.R3300(), world.R3302()})
                Change<TCvR3300>(key, [](TCvR3300 &r3300) { r3300.SetDeleted(true); });
        });
    }
    void SetUp() override
    {
        Client = std::make_unique<TLoggedInClient>(World(), World().Admin(), &Clock);
        TClientAlarmManager::Singleton();
        View = std::make_unique<TDashBoard>(nullptr, std::make_unique<TRecordingSoundPlayer>(Sound));
        View->resize(1000, 400);
        View->show();
    }
    void TearDown() override
    {
        // The view goes first, while the client and the alarm manager it was built over still
        // exist. The alarm manager is process-wide and has to be closed by hand.
        View.reset();
        Client.reset();
        TClientAlarmManager::CloseSingleton();
    }

    // 50 ms steps of the fake clock with events and soft timers, until done.
    bool RunUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = 30s)
    {
        // The limit counts real time while the steps move fake time. With at least 1 ms slept per
        // step, 30 s allow at most 30000 steps, or 1500 s on the fake clock.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            Clock.Advance(50ms);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            processtimers();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // Declared before Client, which holds its address, so the clock is destroyed after it.
    TFakeClock Clock{std::chrono::system_clock::now()};
    std::shared_ptr<TSoundCalls> Sound = std::make_shared<TSoundCalls>();
    std::unique_ptr<TLoggedInClient> Client;
    std::unique_ptr<TDashBoard> View;
};

// The "no systems" panel covers the row area, its link asks for the systems
// view; a system saved meanwhile takes its place at the next synchronisation.
TEST_F(DashboardWithoutSystemsOnServer, ShowsTheNoSystemsPanelUntilASystemIsSaved)
{
    ASSERT_TRUE(View->Panels().empty());
    EXPECT_TRUE(View->pnNoSystems->isVisible());
    EXPECT_EQ(View->pnNoSystems->geometry(), View->sbDashboard->viewport()->rect());
    EXPECT_FALSE(View->pnHeaders->isVisible());
    EXPECT_EQ(View->lbNoSystems->text(), "There are no systems to view in Velto.");
    EXPECT_TRUE(View->lbAddSystem->text().contains("Click here to add a new System"));
    SaveWindowShot(*View, "dashboard-no-systems");

    std::vector<std::string> asked;
    TCVLocalMessage listener("DashboardEmptyTest");
    listener.SetOnMessage([&](TCVLocalMessage &, const std::string &, const std::string &data) { asked.push_back(data); });
    listener.Messages().Add("CLEVENT_HYPERLINK_SITE_CONFIG_SCREEN");
    // Emitting the label's signal stands in for a click on the link.
    View->lbAddSystem->linkActivated(QStringLiteral("add"));
    listener.SetEnabled(false);
    EXPECT_EQ(asked, std::vector<std::string>{"Sender=TDashBoard"});

    const int north = World().R3300();
    const auto bundle = TR3300AndConnection::Create();
    bundle->EndUpdate();
    bundle->SetR3300(OtherClient().GetR3300(north));
    bundle->SetConnectionInfo(OtherClient().GetConnectionInfo(World().R3300Link()));
    ASSERT_TRUE(bundle->GetR3300() && bundle->GetConnectionInfo());
    {
        // The inner block closes the update bracket before the bundle is saved.
        TItemUpdate bracket(*bundle->GetR3300());
        bundle->GetR3300()->SetDeleted(false);
    }
    OtherClient().SaveR3300(*bundle);
    ASSERT_TRUE(RunUntil([&] { return View->Panel(north) != nullptr; }));
    EXPECT_FALSE(View->pnNoSystems->isVisible());
    EXPECT_TRUE(View->pnHeaders->isVisible());
    // One row, because the other system stays deleted.
    EXPECT_EQ(View->Panels().size(), 1u);
}
