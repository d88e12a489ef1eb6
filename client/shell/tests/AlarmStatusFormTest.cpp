#include "client/shell/uAlarmStatus.h"

#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientMonitorQueue.h"
#include "client/foundation/uItemForm.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/foundation/uVeltoClientTimer.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/shell/uAlarmStatusJob.h"
#include "client/shell/uInputNameJob.h"
#include "client/shell/uInputStateJob.h"
#include "client/testkit/FakeClockSteps.h"
#include "client/testkit/LoggedInClient.h"
#include "model/events/uCvEvTemperature.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "testing/uFakeClock.h"
#include "testing/uScriptedDialogs.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace model;
using namespace server;

// The alarms page on its own queue against the server and the simulated
// R3300: the alarms in the controller's alarm slots through
// GETCURRENTALARMS (read at each call with the alarm manager off, its copy
// with it on), the request rotation on the injected clock, Fahrenheit
// limits and the refused clear.
namespace {

using namespace std::chrono_literals;

constexpr int Slave = TR3300HandlerWorld::R3300Slave;

// The alarms the tests raise (a 24-alarm unit's): ambient temperature (3)
// with the limits 10 and 40 °C, string float volts (11) and a module failure
// (6).
void RaiseAlarms(TR3300Simulator &simulator)
{
    simulator.SetAlarmDetail(Slave, 3,
                             TR3300Simulator::TAlarmDetailSlot{.Category = 1, .Location = 2, .String = 1,
                                                               .Time = "2026-11-30 08:15:00", .MinLimit = 10,
                                                               .MaxLimit = 40});
    simulator.SetAlarmDetail(Slave, 11,
                             TR3300Simulator::TAlarmDetailSlot{.Category = 2, .Location = 1, .String = 1,
                                                               .Time = "2026-12-01 21:40:10"});
    simulator.SetAlarmDetail(Slave, 6,
                             TR3300Simulator::TAlarmDetailSlot{.Category = 1, .Location = 4, .String = 1,
                                                               .Time = "2026-12-02 06:00:00", .MBNum1 = 4});
    simulator.SetActiveAlarms(Slave, {3, 6, 11});
}

// The monitor's real queue, noting the kind of every job pushed and when
// (on the injected clock).
class TRecordingQueue : public TClientMonitorQueue {
public:
    struct TPushed {
        char Kind; // A alarms, S input states, N input names
        std::chrono::system_clock::time_point At;
    };
    void Push(TJob *job) override
    {
        const char kind = dynamic_cast<TAlarmStatusJob *>(job)  ? 'A'
                          : dynamic_cast<TInputStateJob *>(job) ? 'S'
                          : dynamic_cast<TInputNameJob *>(job)  ? 'N'
                                                                : '?';
        Pushed.push_back({kind, KroClockNow()});
        TClientMonitorQueue::Push(job);
    }
    std::vector<TPushed> Pushed;
};

std::vector<int> RowKeys(const TVirtualStringTree &tree)
{
    std::vector<int> keys;
    for (int i = 0; i < tree.RootNodeCount(); ++i)
        keys.push_back(tree.NodeData<std::int32_t>(*tree.RootChild(i)));
    return keys;
}

class AlarmStatusFormWorld : public R3300HandlerCalls, protected TFakeClockSteps {
protected:
    AlarmStatusFormWorld() : TFakeClockSteps(Clock) {}

    // What the page holds, and what the operator was told, for a failure.
    std::string Described(const TAlarmStatusForm &form) const
    {
        std::string text = "rows:";
        for (const int key : RowKeys(*form.VSTAlarmStates))
            text += " " + std::to_string(key);
        for (const std::string &message : Dialogs->Messages())
            text += "; told: " + message;
        return text;
    }
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        FSettings = VeltoClientIniConsts();
        SetClientDialogs(Dialogs);
        RaiseAlarms(World().R3300Simulator());
        Client = std::make_unique<TLoggedInClient>(World(), World().User());
        Queue = std::make_unique<TRecordingQueue>();
    }
    void TearDown() override
    {
        Form.reset();
        Queue.reset();
        Client.reset();
        ClearClientDialogs();
        SetVeltoClientIniConsts(FSettings);
        World().R3300Simulator().SetActiveAlarms(Slave, {});
    }

    // The page shown and selected as its host does, collecting, the
    // queue stamping the world's R3300 as the host's does once it is chosen.
    TAlarmStatusForm &MakeForm()
    {
        Queue->SetR3300ID(World().R3300());
        Form = std::make_unique<TAlarmStatusForm>(nullptr, *Queue);
        Form->resize(900, 600);
        Form->show();
        Form->SetFormSelected(true);
        Form->Start();
        QApplication::processEvents();
        return *Form;
    }

    // One whole rotation (alarms, states, names) delivered after the one
    // in flight.
    bool RunThroughRotation()
    {
        const std::size_t pushed = Queue->Pushed.size();
        return RunUntil([&] { return Queue->Pushed.size() >= pushed + 3 && Queue->Count() == 0; }) &&
               RunUntil([&] { return Queue->Count() == 0; });
    }

    TFakeClock Clock{std::chrono::system_clock::now()};
    std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
    std::unique_ptr<TLoggedInClient> Client;
    std::unique_ptr<TRecordingQueue> Queue;
    std::unique_ptr<TAlarmStatusForm> Form;

private:
    TVeltoClientIniConsts FSettings;
};

// The alarm manager off: every call reads the controller's slots.
class AlarmStatusFormOnServer : public AlarmStatusFormWorld {};

TEST_F(AlarmStatusFormOnServer, SlotsAreListedByMinusTheirIndexAndAGoneAlarmLeavesOnlyItsRow)
{
    TAlarmStatusForm &form = MakeForm();
    form.SetR3300ID(World().R3300());
    ASSERT_EQ(Queue->Pushed.size(), 1u) << "a request at once";
    EXPECT_EQ(Queue->Pushed[0].Kind, 'A');
    ASSERT_TRUE(RunUntil([&] { return form.AlarmData().Count() == 3; })) << Described(form);
    const std::vector<int> before = RowKeys(*form.VSTAlarmStates);
    EXPECT_EQ((std::multiset<int>(before.begin(), before.end())), (std::multiset<int>{-11, -6, -3}));
    for (int i = 0; i < form.VSTAlarmStates->RootNodeCount(); ++i) {
        TVirtualNode &row = *form.VSTAlarmStates->RootChild(i);
        EXPECT_FALSE(form.VSTAlarmStates->Text(row, 1).isEmpty()) << "time";
        EXPECT_FALSE(form.VSTAlarmStates->Text(row, 2).isEmpty()) << "type";
        EXPECT_NE(form.VSTAlarmStates->Text(row, 3), "Error") << "one active state each";
    }
    const auto rowOf = [&](int key) {
        for (int i = 0; i < form.VSTAlarmStates->RootNodeCount(); ++i)
            if (form.VSTAlarmStates->NodeData<std::int32_t>(*form.VSTAlarmStates->RootChild(i)) == key)
                return form.VSTAlarmStates->RootChild(i);
        return static_cast<TVirtualNode *>(nullptr);
    };
    EXPECT_EQ(form.VSTAlarmStates->Text(*rowOf(-3), 1).toStdString(), "30/11/2026 08:15:00");

    // Alarm 11 ends: its row goes at the next alarm result, the others keep
    // their order.
    World().R3300Simulator().SetActiveAlarms(Slave, {3, 6});
    ASSERT_TRUE(RunUntil([&] { return form.AlarmData().Count() == 2; }));
    std::vector<int> expected = before;
    std::erase(expected, -11);
    EXPECT_EQ(RowKeys(*form.VSTAlarmStates), expected);
}

TEST_F(AlarmStatusFormOnServer, OneRequestEveryFiveSecondsEachKindEveryFifteen)
{
    TAlarmStatusForm &form = MakeForm();
    EXPECT_EQ(form.Timer().Interval(), 5000u) << "the default EXTRA_ALARM_STATUS_REAL_TIME_RATE";
    form.SetR3300ID(World().R3300());
    const auto start = KroClockNow();
    while (KroClockNow() - start < 31s)
        Step();
    ASSERT_EQ(Queue->Pushed.size(), 7u);
    std::string kinds;
    for (std::size_t i = 0; i < Queue->Pushed.size(); ++i) {
        kinds += Queue->Pushed[i].Kind;
        if (i > 0)
            EXPECT_EQ(Queue->Pushed[i].At - Queue->Pushed[i - 1].At, 5s) << i;
    }
    EXPECT_EQ(kinds, "ASNASNA");

    // The same system again changes nothing; stopped, nothing is asked.
    const std::size_t asked = Queue->Pushed.size();
    form.SetR3300ID(World().R3300());
    EXPECT_EQ(Queue->Pushed.size(), asked);
    form.Stop();
    for (int i = 0; i < 200; ++i)
        Step();
    EXPECT_EQ(Queue->Pushed.size(), asked);
}

TEST_F(AlarmStatusFormOnServer, FahrenheitShowsTheTemperatureLimitsConverted)
{
    TVeltoClientIniConsts settings = VeltoClientIniConsts();
    settings.TemperatureUnit = "f";
    SetVeltoClientIniConsts(settings);
    TAlarmStatusForm &form = MakeForm();
    form.SetR3300ID(World().R3300());
    ASSERT_TRUE(RunUntil([&] { return form.AlarmData().Count() == 3; })) << Described(form);
    TVirtualStringTree &alarms = *form.VSTAlarmStates;
    for (int i = 0; i < alarms.RootNodeCount(); ++i)
        if (alarms.NodeData<std::int32_t>(*alarms.RootChild(i)) == -3)
            alarms.SetFocusedCell(*alarms.RootChild(i), 1);
    ASSERT_FALSE(form.AlarmDetails().isHidden());
    const auto *shown = dynamic_cast<const TCvEvTemperature *>(form.AlarmDetails().Item());
    ASSERT_NE(shown, nullptr);
    EXPECT_FLOAT_EQ(shown->GetMinLimit(), 50.0F);
    EXPECT_FLOAT_EQ(shown->GetMaxLimit(), 104.0F);

    // The next result converts its own copy once, not the shown one again.
    ASSERT_TRUE(RunThroughRotation());
    shown = dynamic_cast<const TCvEvTemperature *>(form.AlarmDetails().Item());
    ASSERT_NE(shown, nullptr);
    EXPECT_FLOAT_EQ(shown->GetMaxLimit(), 104.0F);
}

TEST_F(AlarmStatusFormOnServer, ClearAllAlarmsShowsTheServersRefusal)
{
    TAlarmStatusForm &form = MakeForm();
    form.ClearAllAlarms();
    EXPECT_TRUE(Dialogs->Messages().empty()) << "no system, no call";
    form.SetR3300ID(World().R3300());
    form.ClearAllAlarms();
    EXPECT_EQ(Dialogs->Messages(),
              std::vector<std::string>{"Unable to communicate with battery monitor due to server error."
                                       "Velto error: CLEAR_MONITOR_ALARMS is not supported"});
}

// The alarm manager on: the page lists its copy, keyed as the stored events.
class AlarmStatusFormWithAlarmManager : public AlarmStatusFormWorld {
protected:
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite({{"AUTO CLEAR", "ENABLED", "Yes"}}, {});
    }
};

TEST_F(AlarmStatusFormWithAlarmManager, TheManagersAlarmsAreListedByTheirStoredKeys)
{
    TAlarmStatusForm &form = MakeForm();
    form.SetR3300ID(World().R3300());
    ASSERT_TRUE(RunUntil([&] { return form.AlarmData().Count() == 3; })) << Described(form);
    for (const int key : RowKeys(*form.VSTAlarmStates))
        EXPECT_GT(key, 0);
    const std::vector<int> before = RowKeys(*form.VSTAlarmStates);
    ASSERT_TRUE(RunThroughRotation());
    EXPECT_EQ(RowKeys(*form.VSTAlarmStates), before) << "keys stay while the alarms stand";
}

} // namespace
