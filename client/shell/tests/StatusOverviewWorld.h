#pragma once

#include "KroShare/uKroClock.h"
#include "client/foundation/uClientMonitorQueue.h"
#include "client/foundation/uVeltoClientTimer.h"
#include "client/reporting/tests/StringDetailWorld.h"
#include "client/shell/uStatusOverview.h"
#include "server/controllers/uR3300Addresses.h"
#include "testing/uStoredRecord.h"

#include <QApplication>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// The string-detail world (North: one lead-acid string of 24 blocks;
// South: a lithium string) with two more systems:
// - "West", a second R3300 on North's line (bus address WestSlave): four
//   strings with only string-level inputs (string voltage and current), so
//   its readings hold no block voltage. Its strings float at WestVolts(n);
//   string 1's voltage is over its high warning, string 2's over its high
//   limit and its high warning, string 3's within its (higher) ones,
//   string 4's without limits. No limit is low, and the currents have none.
// - "Up/../Out", an R3300 without inputs and without strings, whose name a
//   file name must not follow out of its folder.
namespace overview {
inline constexpr int WestSlave = 2;
inline constexpr int WestStrings = 4;
inline constexpr double HighWarning = 51.0, HighLimit = 55.0;
inline double WestVolts(int stringNumber)
{
    switch (stringNumber) {
    case 1:
        return 52.0;
    case 2:
        return 56.0;
    default:
        return 50.0;
    }
}
} // namespace overview

class StatusOverviewWorld : public StringDetailWorld {
protected:
    // The server reads the controllers again once their readings are a
    // second old, so a scripted delay or failure reaches the call.
    static void SetUpTestSuite()
    {
        FProgramFolder = std::make_unique<TProgramFolder>();
        CopyShippedErrorCodes(*FProgramFolder);
        TServerDaemon::TOptions options;
        options.Settings = {{"SERVER", "REALTIME_CACHE_AGE", "0"}};
        SetUpTestSuiteWithOptions(options, [](TR3300HandlerWorld &world) {
            SeedLeadAcid(world);
            SeedLithium(world);
            SeedWestAndBare(world);
        });
    }

    void SetUp() override
    {
        StringDetailWorld::SetUp();
        Queue = std::make_unique<TClientMonitorQueue>();
    }
    void TearDown() override
    {
        Form.reset();
        Queue.reset();
        StringDetailWorld::TearDown();
    }

    // The page on the queue, shown and selected as the monitor status view
    // does while it is on display, following the system.
    TStatusOverviewForm &MakeForm(int system)
    {
        Form = std::make_unique<TStatusOverviewForm>(nullptr, *Queue);
        Form->resize(1300, 800);
        Form->show();
        Form->SetFormSelected(true);
        Queue->SetR3300ID(system);
        Form->SetR3300ID(system);
        QApplication::processEvents();
        return *Form;
    }

    // One tick of the page's update timer on the fake clock.
    void Tick()
    {
        Clock.Advance(std::chrono::milliseconds(TStatusOverviewForm::UpdateInterval));
        processtimers();
    }

    // Ticks until the page queues a request (at most limit ticks); the
    // ticks it took, or -1.
    int TicksToNextRequest(int limit = 40)
    {
        const int index = Form->RequestIndex();
        const char kind = Form->LastRequestKind();
        const bool complete = Form->LastRequestComplete();
        for (int ticks = 1; ticks <= limit; ++ticks) {
            Tick();
            if (!Form->LastRequestComplete() && (complete || Form->RequestIndex() != index || Form->LastRequestKind() != kind))
                return ticks;
        }
        return -1;
    }

    // Runs the window's events without moving the clock until done holds.
    static bool WaitFor(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Until the request queued last has come back.
    bool WaitForAnswer()
    {
        return WaitFor([&] { return Form->LastRequestComplete(); });
    }
    // Queues the next request and waits for its answer; its kind, or 0.
    char NextAnswer()
    {
        if (TicksToNextRequest() < 0 || !WaitForAnswer())
            return 0;
        return Form->LastRequestKind();
    }

    static int West() { return FWest; }
    static int Bare() { return FBare; }

    static void SeedWestAndBare(TR3300HandlerWorld &world)
    {
        using namespace overview;
        TR3300Simulator &simulator = world.R3300Simulator();
        simulator.SetVersionInfo(WestSlave, "3.0.0", "5.4.2");
        // Four strings float (four bits a string).
        simulator.SetInputRegisters(WestSlave, R3300_INPUT_STRING_STATES, {0x1111});
        for (int n = 1; n <= WestStrings; ++n) {
            std::vector<std::uint16_t> stats(32, 0);
            stats[1] = static_cast<std::uint16_t>(WestVolts(n) * 25);
            simulator.SetInputRegisters(WestSlave,
                                        R3300_INPUT_STRING_STATS + R3300_STRING_STATS_EXTENDED_STRIDE * (n - 1), stats);
        }
        FWest = Stored<TCvR3300>([&](TCvR3300 &site) {
            site.SetSiteName("West");
            site.SetConnectionInfoID(world.R3300Link());
            site.SetModBusAddress(WestSlave);
            site.SetMonitorType(1);
        });
        for (int n = 1; n <= WestStrings; ++n) {
            const std::string text = EncodeConnString(n);
            StoreInput(FWest, 3, 2, 0, text, "West " + std::to_string(n), [n](TDeviceInput &input) {
                if (n == 1 || n == 2)
                    input.SetWarnFloatHigh(static_cast<float>(HighWarning));
                if (n == 2)
                    input.SetFloatLimitHigh(static_cast<float>(HighLimit));
                if (n == 3) {
                    input.SetWarnFloatHigh(static_cast<float>(HighWarning + 5));
                    input.SetFloatLimitHigh(static_cast<float>(HighLimit + 5));
                }
            }, 0, n);
            StoreInput(FWest, 4, 2, 0, text, "West current " + std::to_string(n), {}, 0, n);
        }
        FBare = Stored<TCvR3300>([](TCvR3300 &site) {
            site.SetSiteName("Up/../Out");
            site.SetMonitorType(1);
        });
    }

    static inline int FWest = 0;
    static inline int FBare = 0;
    std::unique_ptr<TClientMonitorQueue> Queue;
    std::unique_ptr<TStatusOverviewForm> Form;
};
