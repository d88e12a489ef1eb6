#pragma once

#include "client/foundation/uClientMonitorQueue.h"
#include "client/reporting/tests/StringDetailWorld.h"
#include "client/reporting/uDetailedStatusForm.h"
#include "KroShare/uKroClock.h"
#include "testing/uReportDatabase.h"
#include "testing/uStoredRecord.h"

#include <QApplication>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using namespace kroshare;

// The string-detail world with what the detailed status page needs beyond
// it. North gets a second string of 24 blocks (25-48, on channels 25-48 of
// the controller's own unit, the same limits, every value 10 mV and 0.1°
// above its counterpart in string 1), and string 1 an ohmic measurement in
// progress on MeasuringBlock and one pending on PendingBlock, as the
// controller's ohmic status registers say. The controller maps every block
// to its channel on the own unit, for forced measurements. "East", an R3300
// without inputs, has no strings.
namespace detailedstatus {
inline constexpr int SecondString = 2;
inline constexpr int FirstOfSecond = stringdetail::Blocks + 1;
inline constexpr int LastOfSecond = 2 * stringdetail::Blocks;
inline constexpr int MeasuringBlock = 7;
inline constexpr int PendingBlock = 8;
inline constexpr double SecondStringVolts = 320.0;
} // namespace detailedstatus

class DetailedStatusWorld : public StringDetailWorld {
protected:
    static void SetUpTestSuite() { SetUpStringDetailWorld(&SeedSecondString); }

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

    // The page on the queue, shown and selected as the host does while it
    // is on display.
    TDetailedStatusForm &MakeForm()
    {
        Form = std::make_unique<TDetailedStatusForm>(nullptr, *Queue);
        Form->resize(1200, 800);
        Form->show();
        Form->SetFormSelected(true);
        Queue->SetJobComplete([this] { Deliveries.push_back({Form->ResponseCount(), Form->DataReady()}); });
        QApplication::processEvents();
        return *Form;
    }

    // After each batch of answers the queue delivered: the answers counted
    // and DataReady.
    struct TDelivery {
        int Answers;
        bool Ready;
    };
    std::vector<TDelivery> Deliveries;
    // DataReady held exactly from the fourth answer on, in every batch.
    void ExpectReadyFromTheFourthAnswer() const
    {
        for (const TDelivery &delivery : Deliveries)
            EXPECT_EQ(delivery.Ready, delivery.Answers > 3) << delivery.Answers << " answers";
    }

    // Runs the window's events and timers (the clock moves 200 ms a pass)
    // until done holds; whether it did.
    bool RunUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        return Client->RunUntil(done, limit);
    }
    // One tick of the page's refresh timer and nothing else.
    void Tick()
    {
        Clock.Advance(std::chrono::milliseconds(TDetailedStatusForm::UpdateInterval));
        processtimers();
    }
    // Until the page has counted n answers since its last change.
    bool RunUntilAnswers(int n) { return RunUntil([&] { return Form->ResponseCount() >= n; }); }

    static void SeedSecondString(TR3300HandlerWorld &world)
    {
        using namespace stringdetail;
        using namespace detailedstatus;
        TR3300Simulator &simulator = world.R3300Simulator();
        // Strings 1 and 2 float (four bits a string).
        simulator.SetInputRegisters(Slave, R3300_INPUT_STRING_STATES, {0x0011});
        std::vector<std::uint16_t> stats(32, 0);
        stats[0] = Blocks;
        stats[1] = static_cast<std::uint16_t>(SecondStringVolts * 25);
        stats[2] = Blocks;
        simulator.SetInputRegisters(Slave, R3300_INPUT_STRING_STATS + R3300_STRING_STATS_EXTENDED_STRIDE, stats);
        std::vector<std::uint16_t> volts, degrees, ohms, statuses(Blocks, 0);
        for (int block = 1; block <= Blocks; ++block) {
            volts.push_back(block == ErrorBlock ? VoltageWord(block) : static_cast<std::uint16_t>(VoltageWord(block) + 10));
            degrees.push_back(static_cast<std::uint16_t>(TemperatureWord(block) + 1));
            ohms.push_back(OhmicWord(block));
        }
        simulator.SetInputRegisters(OwnUnit, R3300_INPUT_MB_REALTIME_OTHER + Blocks, volts);
        simulator.SetInputRegisters(OwnUnit, R3300_INPUT_MB_REALTIME_TYPE1 + Blocks, ohms);
        simulator.SetInputRegisters(OwnUnit, R3300_INPUT_MB_REALTIME_TYPE2 + Blocks, degrees);
        simulator.SetInputRegisters(OwnUnit, R3300_INPUT_MB_REALTIME_TYPE3 + Blocks, statuses);
        // Bit 0: being measured; bit 1: next to be measured.
        simulator.SetInputRegisters(OwnUnit, R3300_INPUT_MB_REALTIME_TYPE3 + MeasuringBlock - 1, {1});
        simulator.SetInputRegisters(OwnUnit, R3300_INPUT_MB_REALTIME_TYPE3 + PendingBlock - 1, {2});
        std::vector<TR3300Simulator::TMonoblockMapping> mappings;
        for (int block = 1; block <= LastOfSecond; ++block)
            mappings.push_back({block, OwnUnit, block});
        simulator.SetMonoblockMappings(Slave, mappings);

        FBare = Stored<TCvR3300>([](TCvR3300 &site) {
            site.SetSiteName("East");
            site.SetMonitorType(1);
        });

        const int r3300 = Seed().LeadAcid;
        const std::string stringText = EncodeConnString(SecondString);
        StoreInput(r3300, 3, 2, 0, stringText, "String 2 Voltage", {}, 0, SecondString);
        StoreInput(r3300, 4, 2, 0, stringText, "String 2 Current", {}, 0, SecondString);
        for (int block = FirstOfSecond; block <= LastOfSecond; ++block) {
            const std::string located = EncodeMBConnStringWithLocation(SecondString, block, 0, 1, 1, block);
            const std::string name = "Block " + std::to_string(block);
            StoreInput(r3300, 1, 3, block, located, name, [](TDeviceInput &input) {
                input.SetFloatLimitLow(static_cast<float>(VoltageLowLimit));
                input.SetFloatLimitHigh(static_cast<float>(VoltageHighLimit));
                input.SetWarnFloatLow(static_cast<float>(VoltageLowWarning));
                input.SetWarnFloatHigh(static_cast<float>(VoltageHighWarning));
            }, 0, SecondString);
            StoreInput(r3300, 7, 3, block, located, name, [](TDeviceInput &input) {
                input.SetFloatLimitHigh(static_cast<float>(TemperatureHighLimit));
                input.SetWarnFloatHigh(static_cast<float>(TemperatureHighWarning));
            }, 0, SecondString);
            StoreInput(r3300, 5, 3, block, located, name, [](TDeviceInput &input) {
                input.SetFloatLimitHigh(static_cast<float>(OhmicHighLimit));
                auto &ohmic = static_cast<TDeviceInputImpedance &>(input);
                ohmic.SetBaseline(static_cast<float>(Baseline));
                ohmic.SetLimit(static_cast<float>(OhmicHighLimit));
                ohmic.SetLimitPercent(25);
            }, 0, SecondString);
        }
    }

    // String 1's last discharge, two days ago, with block 5's readings in
    // it: what block 5's "Last Discharge" opens in the Graph by Event view.
    static void SeedWarningBlockDischarge(TR3300HandlerWorld &world)
    {
        using namespace stringdetail;
        TReportDatabase db(world.Database());
        const TDateTime start(std::floor(Now().Value) - 2 + 10.0 / 24);
        std::vector<TReportSample> string, block;
        for (int k = 0; k < 30; ++k) {
            string.push_back({start + k * 60 * OneSecond, 326.0F - 0.2F * static_cast<float>(k)});
            block.push_back({start + k * 60 * OneSecond, 13.2F - 0.01F * static_cast<float>(k)});
        }
        db.AddSamples(db.AddEvaluatedDischargeHeader(Seed().StringVoltageInput, start, 1800, 50.0F), string);
        FWarningBlockDischarge = db.AddDataHeader(Seed().VoltageInputs[WarningBlock], start, "D", block);
    }

    static int Bare() { return FBare; }
    // The header of block 5's last discharge.
    static int WarningBlockDischarge() { return FWarningBlockDischarge; }

    static inline int FBare = 0;
    static inline int FWarningBlockDischarge = 0;
    std::unique_ptr<TClientMonitorQueue> Queue;
    std::unique_ptr<TDetailedStatusForm> Form;
};
