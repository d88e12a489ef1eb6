#include "client/settings/uFormSiteEnableLaptop.h"

#include "client/foundation/uClientMonitorQueue.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/settings/tests/SettingsWorld.h"
#include "client/testkit/SimulatorScenarios.h"
#include "qtplatform/tests/WindowShot.h"

#include <QLabel>
#include <QPushButton>
#include <QCoreApplication>
#include <QTest>

#include <thread>

class FormSiteEnableLaptop : public SettingsWorld {
protected:
    // The laptop edition, whose background search answers the host of a
    // name, looking again every second.
    static void SetUpTestSuite()
    {
        SetUpSettingsWorld({{"SERVER", "LAPTOP_MODE", "Yes"},
                            {"MONITOR SEARCH", "SLEEP", "1000"},
                            {"MONITOR SEARCH", "BROADCAST_GAP", "300"}});
    }
    void SetUp() override
    {
        SettingsWorld::SetUp();
        TVeltoClientIniConsts settings = VeltoClientIniConsts();
        settings.LaptopSearchTime = 40;
        SetVeltoClientIniConsts(settings);
        Queue = std::make_unique<TClientMonitorQueue>();
    }
    void TearDown() override
    {
        Queue.reset();
        SettingsWorld::TearDown();
    }

    // The system's records as the view holds them, its connection saved as
    // enabled first, as the laptop edition's enabling does.
    struct TSystem {
        std::unique_ptr<TCvR3300> R3300;
        std::unique_ptr<TConnectionInfo> Connection;
    };
    static TSystem Enabled(int r3300Id)
    {
        TSystem system{ServerCalls().GetR3300(r3300Id), nullptr};
        system.Connection = ServerCalls().GetConnectionInfo(system.R3300->GetConnectionInfoID());
        system.Connection->SetEnabled(true);
        ServerCalls().SaveConnectionInfo(*system.Connection);
        return system;
    }

    // Moves the clock on by one tick of the dialog at a time and runs the
    // soft timers and the queue's deliveries, until done or the limit (in
    // real time) has passed. Paced, a tick also lasts its 100 ms in real
    // time, as long as the server's checks take.
    bool Tick(const std::function<bool()> &done, bool paced = false,
              std::chrono::seconds limit = std::chrono::seconds(60))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            Clock.Advance(std::chrono::milliseconds(100));
            processtimers();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (paced)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    }
    // Shows the dialog and ticks until it closes.
    void RunToEnd(TFormSiteEnableLaptop &dialog, bool paced = false)
    {
        dialog.show();
        ASSERT_TRUE(Tick([&] { return !dialog.isVisible(); }, paced));
    }
    // Waits (in real time) until the server answers as given.
    void AwaitServer(const std::function<bool()> &answer, std::chrono::seconds limit = std::chrono::seconds(30))
    {
        ASSERT_TRUE(Client->RunUntil(answer, limit));
    }

    std::unique_ptr<TClientMonitorQueue> Queue;
};

// A controller that answers ends the check at once, over TCP and serial.
TEST_F(FormSiteEnableLaptop, EndsWithSuccessWhenTheControllerAnswers)
{
    for (const int r3300 : {North(), West()}) {
        const TSystem system = Enabled(r3300);
        // The server's connection opens anew after the enabling.
        AwaitServer([&] { return ServerCalls().CheckSiteComms(r3300); });
        TFormSiteEnableLaptop dialog(nullptr, *Queue, *system.Connection, *system.R3300);
        EXPECT_EQ(dialog.windowTitle(), "Connect");
        EXPECT_EQ(dialog.lbSiteName->text().toStdString(), system.R3300->GetSiteName());
        EXPECT_EQ(dialog.lbElapsed->text(), "00:00");
        const auto start = Clock.Current();
        RunToEnd(dialog, true);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << r3300;
        EXPECT_EQ(dialog.TestResult(), LAPTOP_ENABLE_CONNECTION_SUCCESS) << r3300;
        EXPECT_EQ(dialog.NewHost(), "") << r3300;
        EXPECT_LT(Clock.Current() - start, std::chrono::seconds(40)) << r3300;
    }
}

// A controller that never answers ends the dialog with FAILED at the first
// tick past LAPTOP_SEARCH_TIME whole seconds: 41 with the default 40. A
// serial connection never asks for another host, even when a controller
// of its name answers on the network.
TEST_F(FormSiteEnableLaptop, EndsFailedAfterTheSearchTime)
{
    for (const int r3300 : {North(), West()}) {
        const TSystem system = Enabled(r3300);
        scenario::Silence(r3300 == North() ? NorthSimulator() : WestSimulator());
        if (r3300 == West())
            scenario::SetName(HarbourSimulator(), "West");
        TFormSiteEnableLaptop dialog(nullptr, *Queue, *system.Connection, *system.R3300);
        const auto start = Clock.Current();
        RunToEnd(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << r3300;
        EXPECT_EQ(dialog.TestResult(), LAPTOP_ENABLE_CONNECTION_FAILED) << r3300;
        EXPECT_EQ(dialog.lbElapsed->text(), "00:41") << r3300;
        EXPECT_GE(Clock.Current() - start, std::chrono::seconds(41)) << r3300;
        EXPECT_EQ(dialog.NewHost(), "") << r3300;
    }
}

// A silent controller whose name answers at another address on the network
// ends the check with CHANGED_HOST and both hosts; at the address the record
// already holds, it does not.
TEST_F(FormSiteEnableLaptop, ReportsAControllerFoundUnderAnotherHost)
{
    const TSystem system = Enabled(North());
    const std::string storedHost = dynamic_cast<const TConnectionInfoSocket &>(*system.Connection).GetHost();
    scenario::Silence(NorthSimulator());
    scenario::SetName(HarbourSimulator(), "North");
    ASSERT_NE(storedHost, HarbourAddress());
    // The search reads a known controller's name again after a minute.
    AwaitServer([&] { return TCvServerModule::GetHostForSitename("North", ServerCalls().Connection()) == HarbourAddress(); },
                std::chrono::seconds(120));
    TFormSiteEnableLaptop dialog(nullptr, *Queue, *system.Connection, *system.R3300);
    // The check waits out the silent controller before it asks for the host.
    RunToEnd(dialog, true);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.TestResult(), LAPTOP_ENABLE_CONNECTION_CHANGED_HOST);
    EXPECT_EQ(dialog.NewHost(), HarbourAddress());
    EXPECT_EQ(dialog.OldHost(), storedHost);

    // A found host equal to the one the record holds is no change: the
    // checks go on failing until the search time ends.
    auto atHarbour = TConnectionInfoSocket::Create();
    atHarbour->Assign(*system.Connection);
    atHarbour->SetHost(HarbourAddress());
    atHarbour->EndUpdate();
    TVeltoClientIniConsts settings = VeltoClientIniConsts();
    settings.LaptopSearchTime = 8;
    SetVeltoClientIniConsts(settings);
    TFormSiteEnableLaptop same(nullptr, *Queue, *atHarbour, *system.R3300);
    RunToEnd(same, true);
    EXPECT_EQ(same.TestResult(), LAPTOP_ENABLE_CONNECTION_FAILED);
    EXPECT_EQ(same.lbElapsed->text(), "00:09");
    EXPECT_EQ(same.NewHost(), "");
}

// "Cancel" while a check runs closes the dialog with Cancel only once that
// check has answered.
TEST_F(FormSiteEnableLaptop, CancelWaitsForTheRunningCheck)
{
    const TSystem system = Enabled(North());
    scenario::Silence(NorthSimulator());
    TFormSiteEnableLaptop dialog(nullptr, *Queue, *system.Connection, *system.R3300);
    dialog.show();
    // The first tick starts a check, which waits on the silent controller.
    const auto start = Clock.Current();
    Tick([&] { return Clock.Current() - start >= std::chrono::milliseconds(300); });
    SaveWindowShot(dialog, "enable-laptop-connecting");
    QTest::mouseClick(dialog.bnCancel, Qt::LeftButton);
    EXPECT_FALSE(dialog.bnCancel->isEnabled());
    const auto cancelled = std::chrono::steady_clock::now();
    const auto ticked = Clock.Current();
    Tick([&] { return Clock.Current() - ticked >= std::chrono::seconds(5); });
    EXPECT_TRUE(dialog.isVisible());

    ASSERT_TRUE(Tick([&] { return !dialog.isVisible(); }));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_GE(std::chrono::steady_clock::now() - cancelled, std::chrono::milliseconds(1000));
}
