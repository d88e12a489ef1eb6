#pragma once

#include "client/foundation/uSecureAction.h"
#include "client/foundation/uVeltoClientTimer.h"
#include "client/shell/uClientAlarmManager.h"
#include "client/shell/uDashBoard.h"
#include "client/testkit/ClientBesideOtherOperator.h"
#include "client/testkit/RecordingSoundPlayer.h"
#include "client/testkit/StoredDeviceInput.h"
#include "model/inputs/uDeviceInput.h"
#include "model/sites/uCvR3300.h"

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace model;

// Device inputs of the dashboard suites' systems, stored through the world's
// store hook (the calling thread has the database open). The server lists a
// system's strings by its string-level inputs; a scope id places an R3302's
// alarm on its string or block.
namespace dashboard {

inline constexpr int StringVoltageType = 3, BlockVoltageType = 1;
inline constexpr int StringLevel = 2, MonoblockLevel = 3;

// An input without limits unless `limits` sets some.
inline void StoreInput(int r3300, int type, int stringNumber, int monoblock, const std::string &connection,
                       int scope = 0, const std::function<void(TDeviceInput &)> &limits = {})
{
    StoredDeviceInput(type, [&](TDeviceInput &input) {
        input.SetR3300ID(r3300);
        input.SetMBStringNum(stringNumber);
        input.SetMBNum(monoblock);
        input.SetDeviceLevel(monoblock == 0 ? StringLevel : MonoblockLevel);
        input.SetConnectionString(connection);
        input.SetScopeHierarchyId(scope);
        input.SetDeviceName(monoblock == 0 ? "String " + std::to_string(stringNumber) + " Voltage"
                                           : "Block " + std::to_string(monoblock));
        if (limits)
            limits(input);
    });
}

// A string voltage input, as a configured R3300 has one per string.
inline void StoreStringInput(int r3300, int stringNumber, int scope = 0)
{
    StoreInput(r3300, StringVoltageType, stringNumber, 0, EncodeConnString(stringNumber), scope);
}

} // namespace dashboard

// The dashboard against the kit's daemon, for a suite that makes its world
// in SetUpTestSuite, with the client's alarm manager on while the client is
// logged in and the alarm sound recorded. The test's thread only.
class DashboardClient : public TClientBesideOtherOperator {
protected:
    void LogOut() override
    {
        View.reset();
        TClientAlarmManager::CloseSingleton();
        TClientBesideOtherOperator::LogOut();
    }
    void LoggedIn() override { TClientAlarmManager::Singleton(); }

    void NewView()
    {
        View = std::make_unique<TDashBoard>(nullptr, std::make_unique<TRecordingSoundPlayer>(Sound));
        View->resize(1200, 500);
        View->show();
        UpdateSecureActions(*View);
    }

    // Moves the fake clock on in 50 ms steps, running events and the soft
    // timers at each, as the window's pump does.
    void RunFor(std::chrono::milliseconds time)
    {
        using namespace std::chrono_literals;
        for (auto passed = 0ms; passed < time; passed += 50ms) {
            Clock.Advance(50ms);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            processtimers();
        }
    }
    // Runs 50 ms steps until done() holds, for at most the real time.
    bool RunUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        using namespace std::chrono_literals;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            RunFor(50ms);
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }
    // Until the first answer has been applied.
    void FirstAnswer()
    {
        ASSERT_TRUE(RunUntil([this] { return View->DataCount() > 0; }));
    }

    static std::vector<int> Keys(const TDashBoard &view)
    {
        std::vector<int> keys;
        for (const TDashboardPanel *row : view.Panels())
            keys.push_back(row->R3300ID());
        return keys;
    }
    std::vector<int> ListedKeys() const
    {
        TCvR3300s list;
        Client->Controllers().GetR3300sCopy(list);
        std::vector<int> keys;
        for (const TCvR3300 *r3300 : list.Records())
            keys.push_back(r3300->GetR3300ID());
        return keys;
    }

    std::shared_ptr<TSoundCalls> Sound = std::make_shared<TSoundCalls>();
    std::unique_ptr<TDashBoard> View;
};
