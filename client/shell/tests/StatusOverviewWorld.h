#pragma once

#include "KroShare/uKroClock.h"
#include "client/foundation/uClientMonitorQueue.h"
#include "client/foundation/uVeltoClientTimer.h"
#include "client/reporting/tests/StringDetailWorld.h"
#include "client/shell/uStatusOverview.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "testing/uStoredRecord.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTreeWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace kroshare;
using namespace model;
using namespace server;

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
// - "East", a lead-acid R3302 on the R3302 simulator beside South: strings 1
//   and 2 with a string voltage and a current, and EastBlocks block
//   voltages each, whose inputs are stored at string level: a configured
//   controller's string answer holds no block readings (they are monoblock
//   inputs), and these are how a string answer comes to carry them.
// North's controller is of the later hardware, whose bus units have four
// digital inputs each (none on line unless a test says so).
// South also gets its system-level inputs (types 80 to 87 at string 0): the
// controller answers all of them but the last (SystemWithoutReading).
// West is stored as system 12, the system of the monitor view's message
// case.
namespace overview {
inline constexpr int WestKey = 12;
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

inline constexpr int EastStrings = 2;
inline constexpr int EastBlocks = 3;
inline constexpr int EastScope = 300;
inline int EastStringScope(int stringNumber) { return EastScope + 10 * stringNumber; }
inline double EastStringVolts(int stringNumber) { return 40.0 + stringNumber; }
inline double EastBlockVolts(int stringNumber, int block) { return 13.4 + 0.1 * stringNumber + 0.01 * block; }

// The system-level readings of South, by type; the controller's scope of the
// system and the R3302 types of its lithium system inputs (69 + k for 80 + k).
inline constexpr int SystemScope = 8;
inline constexpr int SystemWithoutReading = 87;
inline int SystemR3302Type(int type) { return type - 11; }
inline double SystemValue(int type)
{
    switch (type) {
    case 80:
        return 53.4;
    case 81:
        return -2.5;
    case 82:
        return 87.5;
    case 83:
        return 98.0;
    case 84:
        return 3.61;
    case 85:
        return 3.28;
    default:
        return 31.5;
    }
}
} // namespace overview

// North's digital inputs on line while it lives: its own unit (5) and bus
// unit 1 (9) on the LAN, inputs 1 and 6 on, 6 in alarm, 1 named "Door" and
// 6 "Smoke"; none again after it. The test thread's only.
class NorthsInputsOnLine {
public:
    explicit NorthsInputsOnLine(TR3300Simulator &simulator) : FSimulator(simulator)
    {
        FSimulator.SetLanStats(stringdetail::Slave, {{0, {5, 0, 0, 0}}, {1, {9, 0, 0, 0}}});
        FSimulator.SetDigitalInputs(stringdetail::Slave, {1, 6}, {6}, {{0, "Door"}, {5, "Smoke"}});
    }
    ~NorthsInputsOnLine()
    {
        FSimulator.SetLanStats(stringdetail::Slave, {});
        FSimulator.SetDigitalInputs(stringdetail::Slave, {}, {}, {{0, ""}, {5, ""}});
    }
    NorthsInputsOnLine(const NorthsInputsOnLine &) = delete;
    NorthsInputsOnLine &operator=(const NorthsInputsOnLine &) = delete;

private:
    TR3300Simulator &FSimulator;
};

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
            SeedEastAndSouthsSystem(world);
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

    // Whether the shown cell's colour starts one pixel inside its left and
    // top edges. The list loses its current item, whose highlight would
    // cover the colour.
    static bool FilledInset(QTreeWidget &tree, QTreeWidgetItem &item, int column, const QColor &colour)
    {
        tree.setCurrentItem(nullptr);
        QApplication::processEvents();
        const QImage image = tree.viewport()->grab().toImage();
        const QRect row = tree.visualItemRect(&item);
        const int left = tree.header()->sectionViewportPosition(column);
        const int x = left + tree.header()->sectionSize(column) / 2;
        const int y = row.top() + row.height() / 2;
        return image.pixelColor(left, y) != colour && image.pixelColor(left + 1, y) == colour &&
               image.pixelColor(x, row.top()) != colour && image.pixelColor(x, row.top() + 1) == colour;
    }

    static int West() { return FWest; }
    static int Bare() { return FBare; }

    static void SeedWestAndBare(TR3300HandlerWorld &world)
    {
        using namespace overview;
        TR3300Simulator &simulator = world.R3300Simulator();
        simulator.SetVersionInfo(WestSlave, "3.0.0", "5.4.2");
        // The controller's own unit says it is of the later hardware, whose
        // bus units have digital inputs.
        simulator.SetVersionInfo(stringdetail::OwnUnit, "3.0.0", "5.4.2");
        // Four strings float (four bits a string).
        simulator.SetInputRegisters(WestSlave, R3300_INPUT_STRING_STATES, {0x1111});
        for (int n = 1; n <= WestStrings; ++n) {
            std::vector<std::uint16_t> stats(32, 0);
            stats[1] = static_cast<std::uint16_t>(WestVolts(n) * 25);
            simulator.SetInputRegisters(WestSlave,
                                        R3300_INPUT_STRING_STATS + R3300_STRING_STATS_EXTENDED_STRIDE * (n - 1), stats);
        }
        FWest = Stored<TCvR3300>([&](TCvR3300 &site) {
            site.SetR3300ID(WestKey);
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

    static void SeedEastAndSouthsSystem(TR3300HandlerWorld &world)
    {
        using namespace overview;
        TR3302Simulator &simulator = world.R3302Simulator();
        const int link = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
            info.SetHost(simulator.Address());
            info.SetPort(simulator.Port(TR3302Listener::Http));
            info.SetEnabled(true);
            info.SetMonitorType(2);
            info.SetTimeOut(TR3300HandlerWorld::TimeOutMs);
        });
        FEast = Stored<TCvR3300>([&](TCvR3300 &site) {
            site.SetSiteName("East");
            site.SetConnectionInfoID(link);
            site.SetMonitorType(2);
            site.SetMonitorSubType(0);
        });
        nlohmann::json reply = LithiumRealtimeReply();
        const auto reading = [](int scope, int r3302Type, double value) {
            return nlohmann::json::array({std::to_string(scope), std::to_string(r3302Type), std::to_string(value)});
        };
        for (int n = 1; n <= EastStrings; ++n) {
            const int scope = EastStringScope(n);
            const std::string text = EncodeConnString(n);
            StoreInput(FEast, 3, 2, 0, text, "East " + std::to_string(n), {}, scope, n);
            StoreInput(FEast, 4, 2, 0, text, "East current " + std::to_string(n), {}, scope, n);
            reply["measurements"].push_back(reading(scope, R3302Type(3), EastStringVolts(n)));
            reply["measurements"].push_back(reading(scope, R3302Type(4), 1.5));
            for (int block = 1; block <= EastBlocks; ++block) {
                StoreInput(FEast, 1, 2, block, EncodeMBConnString(n, block), "East block " + std::to_string(block), {},
                           scope + block, n);
                reply["measurements"].push_back(reading(scope + block, R3302Type(1), EastBlockVolts(n, block)));
            }
            // Float.
            reply["string_states"].push_back(nlohmann::json::array({std::to_string(scope), "2"}));
        }
        for (int type = 80; type <= 87; ++type) {
            StoreInput(Seed().Lithium, type, 1, 0, EncodeConnString(0), "Rack", [type](TDeviceInput &input) {
                input.SetMeasurementTypeId(SystemR3302Type(type));
            }, SystemScope, 0);
            if (type != SystemWithoutReading)
                reply["measurements"].push_back(reading(SystemScope, SystemR3302Type(type), SystemValue(type)));
        }
        simulator.SetReply("GET", R3302SimPath::Realtime, reply);
    }

    static int East() { return FEast; }

    static inline int FWest = 0;
    static inline int FBare = 0;
    static inline int FEast = 0;
    std::unique_ptr<TClientMonitorQueue> Queue;
    std::unique_ptr<TStatusOverviewForm> Form;
};
