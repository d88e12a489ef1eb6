#pragma once

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroItemAccessPool.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uErrorCodesList.h"
#include "client/testkit/LoggedInClient.h"
#include "client/testkit/ShippedErrorCodes.h"
#include "client/testkit/StoredDeviceInput.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputOhmicBaseline.h"
#include "model/inputs/uMeasurementTypes.h"
#include "model/sites/uCvR3300.h"
#include "model/inputs/uSupportedMeasurementType.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "protocol/uCvServerModule.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "reports/tests/ProgramFolder.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "testing/uFakeClock.h"
#include "testing/uScriptedDialogs.h"

#include <QLocale>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

// The string-detail world: the daemon with "North" (the R3300 on its
// simulator) seeded as one lead-acid string of 24 blocks whose real-time
// readings the server reads from the simulator's registers, and the client
// logged in as the administrator, reading them through its call stubs.
//
// North, string 1, blocks 1-24 (channel = block on the controller's own bus
// unit):
// - monoblock inputs of types 1 (block voltage), 7 (block temperature),
//   5 (ohmic value; block NoOhmicBlock has none: its ohmic value is not
//   measured), 12 (ohmic baseline, a stored value) and 9 (ripple, which the
//   server does not read in real time: a type without readings);
// - string inputs of types 3 (string voltage) and 4 (current), and ambient
//   temperature (type 2) on channels 1 and 2.
// Float limits (the string floats): block voltage low/high limit 13.0/14.0,
// warnings 13.2/13.8; block temperature high limit 40, warning 35; ohmic
// high limit 5000.
// Scripted values: block WarningBlock's voltage in warning, AlarmBlock's in
// alarm, BothBlock's voltage in alarm and its temperature in warning,
// ErrorBlock's voltage error-coded (ErrorValue).
//
// "South" (the R3302 on its simulator), subtype 1 (lithium), string 1 of
// 16 blocks in two modules (1-8, 9-16), each block with a block voltage (1)
// and a block temperature (7) but LithiumNoTemperatureBlock, which has no
// temperature; module inputs of types 68, 70-73 on each module's first
// block, and string inputs of types 3, 4, 63 and 64. The controller answers
// block voltages, temperatures and module voltages; the server derives the
// module sum (73), sense difference (70) and variations (71, 72). Float
// limits: block voltage 3.0/3.6, warnings 3.1/3.5; LithiumWarningBlock's
// voltage is in warning, LithiumAlarmBlock's in alarm.
namespace stringdetail {
inline constexpr int Slave = TR3300HandlerWorld::R3300Slave;
inline constexpr int OwnUnit = 247;  // the controller's own bus unit
inline constexpr int String = 1;
inline constexpr int Blocks = 24;
inline constexpr int FloatState = 2;

inline constexpr int WarningBlock = 5;
inline constexpr int AlarmBlock = 9;
inline constexpr int BothBlock = 12;
inline constexpr int ErrorBlock = 3;
inline constexpr int NoOhmicBlock = 20;
inline constexpr double ErrorValue = -1000400.0;  // word 0xFFFF of a block voltage

inline constexpr double VoltageLowLimit = 13.0, VoltageHighLimit = 14.0;
inline constexpr double VoltageLowWarning = 13.2, VoltageHighWarning = 13.8;
inline constexpr double TemperatureHighLimit = 40.0, TemperatureHighWarning = 35.0;
inline constexpr double OhmicHighLimit = 5000.0;
inline constexpr double Baseline = 4000.0;

// The register words of block b (1-24): millivolts, tenths of a degree,
// micro-ohms.
inline std::uint16_t VoltageWord(int block)
{
    switch (block) {
    case WarningBlock:
        return 13850;
    case AlarmBlock:
        return 14200;
    case BothBlock:
        return 12900;
    case ErrorBlock:
        return 0xFFFF;
    default:
        return static_cast<std::uint16_t>(13500 + 10 * block);
    }
}
inline std::uint16_t TemperatureWord(int block)
{
    return static_cast<std::uint16_t>(block == BothBlock ? 360 : 230 + block);
}
inline std::uint16_t OhmicWord(int block) { return static_cast<std::uint16_t>(4000 + 10 * block); }

// The values the server makes of them.
inline double Volts(int block) { return block == ErrorBlock ? ErrorValue : VoltageWord(block) / 1000.0; }
inline double Degrees(int block) { return TemperatureWord(block) / 10.0; }
inline double Ohms(int block) { return OhmicWord(block); }

// String statistics: 324 V, 2.5 A.
inline constexpr double StringVolts = 324.0;
inline constexpr float StringAmps = 2.5F;

// The lithium string.
inline constexpr int LithiumBlocks = 16;
inline constexpr int LithiumSubType = 1;
inline constexpr int LithiumWarningBlock = 4;
inline constexpr int LithiumAlarmBlock = 11;
inline constexpr int LithiumNoTemperatureBlock = 13;
inline constexpr double LithiumLowLimit = 3.0, LithiumHighLimit = 3.6;
inline constexpr double LithiumLowWarning = 3.1, LithiumHighWarning = 3.5;
// Scope ids on the controller: the string, block b, module m (from 1).
inline constexpr int LithiumStringScope = 100;
inline int LithiumBlockScope(int block) { return LithiumStringScope + block; }
inline int LithiumModuleScope(int module) { return 200 + module; }
inline double LithiumVolts(int block)
{
    if (block == LithiumWarningBlock)
        return 3.55;
    if (block == LithiumAlarmBlock)
        return 3.65;
    return 3.30 + 0.004 * block;
}
inline double LithiumDegrees(int block) { return 25.0 + 0.3 * block; }
inline double LithiumModuleVolts(int module) { return module == 1 ? 26.60 : 26.90; }
// String readings: voltage, current, state of charge, state of health.
inline constexpr double LithiumStringVolts = 53.5, LithiumStringAmps = -1.5, LithiumCharge = 87.5,
                        LithiumHealth = 98.0;
} // namespace stringdetail

// The keys of what the world stored.
struct TStringDetailSeed {
    int LeadAcid = 0;  // North
    int Lithium = 0;   // South
    int StringVoltageInput = 0;
    int CurrentInput = 0;
    std::vector<int> AmbientInputs;  // channels 1, 2
    // By block from 1 (index 0 unused); 0 where the block has none.
    std::vector<int> VoltageInputs, TemperatureInputs, OhmicInputs, BaselineInputs, RippleInputs;
};

// The readings of one string as the client's stubs give them.
struct TStringDetailReadings {
    TSupportedMeasurementTypes Types;   // RPC_GET_SUPPORTED_MEASUREMENT_TYPES, every level
    TDataPointWithLimits Monoblocks;    // RPC_GET_REAL_TIME_WITH_LIMITS
    TDataPointWithLimits Strings;       // RPC_GET_REAL_TIME_MEASUREMENTS_FOR_STRING
    // Both lists in one, as the string views hand them on.
    TDataPointWithLimits All;
};

// The world above, one per suite; per test the client logged in as the
// administrator on the test's thread (fake clock for the soft timers), the
// dialog slot answered by a script, dates shown in the en_GB forms. The
// client's program folder holds the shipped ErrorCodes.ini.
class StringDetailWorld : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite() { SetUpStringDetailWorld(); }
    // The world with a suite's own records, stored after the seed.
    static void SetUpStringDetailWorld(const TR3300HandlerWorld::TStoreHook &more = {})
    {
        FProgramFolder = std::make_unique<TProgramFolder>();
        CopyShippedErrorCodes(*FProgramFolder);
        SetUpTestSuiteWithOptions(TServerDaemon::TOptions{}, [more](TR3300HandlerWorld &world) {
            SeedLeadAcid(world);
            SeedLithium(world);
            if (more)
                more(world);
        });
    }
    static void TearDownTestSuite()
    {
        R3300HandlerCalls::TearDownTestSuite();
        FProgramFolder.reset();
    }

    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        SetClientDialogs(Dialogs);
        Client = std::make_unique<TLoggedInClient>(World(), World().Admin(), &Clock);
    }
    void TearDown() override
    {
        Client.reset();
        ClearClientDialogs();
    }

    static const TStringDetailSeed &Seed() { return FSeed; }
    static const std::filesystem::path &ProgramFolder() { return FProgramFolder->Path(); }

    // The lead-acid string's readings in the string state (its limits), read
    // through the client's stubs.
    static void ReadLeadAcid(TStringDetailReadings &readings, int stringState = stringdetail::FloatState)
    {
        ReadString(FSeed.LeadAcid, stringdetail::String, stringState, readings);
    }
    // The lithium string's, in the string state.
    static void ReadLithium(TStringDetailReadings &readings, int stringState = stringdetail::FloatState)
    {
        ReadString(FSeed.Lithium, stringdetail::String, stringState, readings);
    }
    static void ReadString(int r3300, int stringNumber, int stringState, TStringDetailReadings &readings)
    {
        TIntegerList strings;
        strings.Add(stringNumber);
        ServerCalls().GetSupportedMeasurementTypes(r3300, strings, -2, readings.Types);
        ServerCalls().GetRealTimeWithLimits(r3300, stringNumber, stringState, readings.Monoblocks);
        ServerCalls().GetRealTimeDataPointsWithLimitsForStrings(r3300, strings, readings.Strings);
        for (const TDataPointWithLimits *list : {&readings.Strings, &readings.Monoblocks})
            for (const TDataPointWithLimit *point : list->Records()) {
                TDataPointWithLimit &copy = *readings.All.Add();
                copy.Assign(*point);
                copy.EndUpdate();
            }
    }

    // ---- seeding, with the program stopped and the database open ----

    static int StoreInput(int r3300, int type, int level, int monoblock, const std::string &connection,
                          const std::string &name, const std::function<void(TDeviceInput &)> &limits = {},
                          int scope = 0, int stringNumber = stringdetail::String)
    {
        return StoredDeviceInput(type, [&](TDeviceInput &input) {
            input.SetR3300ID(r3300);
            input.SetMBStringNum(stringNumber);
            input.SetMBNum(monoblock);
            input.SetDeviceLevel(level);
            input.SetConnectionString(connection);
            input.SetDeviceName(name);
            input.SetDeviceDescription(name);
            input.SetScopeHierarchyId(scope);
            input.SetMeasurementTypeId(scope == 0 ? 0 : R3302Type(type));
            if (limits)
                limits(input);
        });
    }

    static std::vector<std::uint16_t> FloatWords(float value)
    {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        return {static_cast<std::uint16_t>(bits >> 16), static_cast<std::uint16_t>(bits & 0xFFFF)};
    }

    static void SeedLeadAcid(TR3300HandlerWorld &world)
    {
        using namespace stringdetail;
        TR3300Simulator &simulator = world.R3300Simulator();
        simulator.SetVersionInfo(Slave, "3.0.0", "5.4.2");
        // String 1 floats.
        simulator.SetInputRegisters(Slave, 0x1005, {0x0041});
        std::vector<std::uint16_t> stats(32, 0);
        stats[0] = Blocks;
        stats[1] = static_cast<std::uint16_t>(StringVolts * 25);
        stats[2] = Blocks;
        const std::vector<std::uint16_t> amps = FloatWords(StringAmps);
        stats[7] = amps[0];
        stats[8] = amps[1];
        stats[9] = 215;
        simulator.SetInputRegisters(Slave, 0x1200, stats);
        // The monoblock real-time registers of the own unit, by channel.
        std::vector<std::uint16_t> volts, degrees, ohms, statuses;
        for (int block = 1; block <= Blocks; ++block) {
            volts.push_back(VoltageWord(block));
            degrees.push_back(TemperatureWord(block));
            ohms.push_back(OhmicWord(block));
            statuses.push_back(0);
        }
        simulator.SetInputRegisters(OwnUnit, R3300_INPUT_MB_REALTIME_OTHER, volts);
        simulator.SetInputRegisters(OwnUnit, R3300_INPUT_MB_REALTIME_TYPE1, ohms);
        simulator.SetInputRegisters(OwnUnit, R3300_INPUT_MB_REALTIME_TYPE2, degrees);
        simulator.SetInputRegisters(OwnUnit, R3300_INPUT_MB_REALTIME_TYPE3, statuses);

        TStringDetailSeed &seed = FSeed;
        seed = {};
        seed.LeadAcid = world.R3300();
        const int r3300 = seed.LeadAcid;
        const std::string stringText = EncodeConnString(String);
        seed.StringVoltageInput = StoreInput(r3300, 3, 2, 0, stringText, "String 1 Voltage");
        seed.CurrentInput = StoreInput(r3300, 4, 2, 0, stringText, "String 1 Current");
        for (int channel : {1, 2})
            seed.AmbientInputs.push_back(
                    StoreInput(r3300, 2, 2, channel, stringText, "Ambient " + std::to_string(channel)));
        for (auto *list : {&seed.VoltageInputs, &seed.TemperatureInputs, &seed.OhmicInputs, &seed.BaselineInputs,
                           &seed.RippleInputs})
            list->assign(Blocks + 1, 0);
        for (int block = 1; block <= Blocks; ++block) {
            const std::string located = EncodeMBConnStringWithLocation(String, block, 0, 1, 1, block);
            const std::string name = "Block " + std::to_string(block);
            seed.VoltageInputs[block] = StoreInput(r3300, 1, 3, block, located, name, [](TDeviceInput &input) {
                input.SetFloatLimitLow(static_cast<float>(VoltageLowLimit));
                input.SetFloatLimitHigh(static_cast<float>(VoltageHighLimit));
                input.SetWarnFloatLow(static_cast<float>(VoltageLowWarning));
                input.SetWarnFloatHigh(static_cast<float>(VoltageHighWarning));
            });
            seed.TemperatureInputs[block] = StoreInput(r3300, 7, 3, block, located, name, [](TDeviceInput &input) {
                input.SetFloatLimitHigh(static_cast<float>(TemperatureHighLimit));
                input.SetWarnFloatHigh(static_cast<float>(TemperatureHighWarning));
            });
            if (block != NoOhmicBlock)
                seed.OhmicInputs[block] = StoreInput(r3300, 5, 3, block, located, name, [](TDeviceInput &input) {
                    input.SetFloatLimitHigh(static_cast<float>(OhmicHighLimit));
                    auto &ohmic = static_cast<TDeviceInputImpedance &>(input);
                    ohmic.SetBaseline(static_cast<float>(Baseline));
                    ohmic.SetLimit(static_cast<float>(OhmicHighLimit));
                    ohmic.SetLimitPercent(25);
                });
            seed.BaselineInputs[block] = StoreInput(r3300, 12, 3, block, EncodeMBConnString(String, block), name,
                                                    [](TDeviceInput &input) {
                                                        static_cast<TDeviceInputOhmicBaseline &>(input).SetBaseline(
                                                                Baseline);
                                                    });
            seed.RippleInputs[block] = StoreInput(r3300, 9, 3, block, located, name);
        }
    }

    // The R3302 type of a type; the module types the server derives have
    // none of their own on the wire.
    static int R3302Type(int type)
    {
        const int r3302 = ConvertR3300ToR3302MeasurementType(type);
        return r3302 > 0 ? r3302 : 1000 + type;
    }

    static void SeedLithium(TR3300HandlerWorld &world)
    {
        using namespace stringdetail;
        TStringDetailSeed &seed = FSeed;
        seed.Lithium = world.R3302();
        const int r3302 = seed.Lithium;
        {
            TKroItemAccessLock access;
            std::unique_ptr<TCvR3300> site = access->Get<TCvR3300>(r3302);
            site->BeginUpdate();
            site->SetMonitorSubType(LithiumSubType);
            site->EndUpdate();
            access->PutInstance(*site);
        }
        const std::string stringText = EncodeConnString(String);
        for (const int type : {3, 4, 63, 64})
            StoreInput(r3302, type, 2, 0, stringText, "Rack " + std::to_string(type), {}, LithiumStringScope);
        const auto blockLimits = [](TDeviceInput &input) {
            input.SetFloatLimitLow(static_cast<float>(LithiumLowLimit));
            input.SetFloatLimitHigh(static_cast<float>(LithiumHighLimit));
            input.SetWarnFloatLow(static_cast<float>(LithiumLowWarning));
            input.SetWarnFloatHigh(static_cast<float>(LithiumHighWarning));
        };
        nlohmann::json blocks = nlohmann::json::array();
        const auto reading = [](int scope, int type, double value) {
            return nlohmann::json::array({std::to_string(scope), std::to_string(R3302Type(type)), std::to_string(value)});
        };
        for (int block = 1; block <= LithiumBlocks; ++block) {
            const std::string text = EncodeMBConnString(String, block);
            const std::string name = "Cell " + std::to_string(block);
            StoreInput(r3302, 1, 3, block, text, name, blockLimits, LithiumBlockScope(block));
            blocks.push_back(reading(LithiumBlockScope(block), 1, LithiumVolts(block)));
            if (block != LithiumNoTemperatureBlock) {
                StoreInput(r3302, 7, 3, block, text, name, {}, LithiumBlockScope(block));
                blocks.push_back(reading(LithiumBlockScope(block), 7, LithiumDegrees(block)));
            }
        }
        for (int module = 1; module <= 2; ++module) {
            const int first = (module - 1) * 8 + 1;
            for (const int type : {68, 70, 71, 72, 73})
                StoreInput(r3302, type, 4, first, EncodeMBConnString(String, first), "Module " + std::to_string(module),
                           {}, LithiumModuleScope(module));
            blocks.push_back(reading(LithiumModuleScope(module), 68, LithiumModuleVolts(module)));
        }
        TR3302Simulator &simulator = world.R3302Simulator();
        simulator.SetReply("GET", std::string(R3302SimPath::Realtime) + "/" + std::to_string(LithiumStringScope),
                           {{"measurements", blocks}});
        simulator.SetReply("GET", R3302SimPath::Realtime, LithiumRealtimeReply());
    }

    // The controller's string and system readings with the string states:
    // South's rack. A suite that puts more on the controller adds to it.
    static nlohmann::json LithiumRealtimeReply()
    {
        using namespace stringdetail;
        const auto reading = [](int scope, int type, double value) {
            return nlohmann::json::array({std::to_string(scope), std::to_string(R3302Type(type)), std::to_string(value)});
        };
        return {{"measurements", nlohmann::json::array({reading(LithiumStringScope, 3, LithiumStringVolts),
                                                        reading(LithiumStringScope, 4, LithiumStringAmps),
                                                        reading(LithiumStringScope, 63, LithiumCharge),
                                                        reading(LithiumStringScope, 64, LithiumHealth)})},
                {"string_states",
                 nlohmann::json::array({nlohmann::json::array({std::to_string(LithiumStringScope), "1"})})}};
    }

    static inline TStringDetailSeed FSeed;
    static inline std::unique_ptr<TProgramFolder> FProgramFolder;

    std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
    TFakeClock Clock{std::chrono::system_clock::now()};
    std::unique_ptr<TLoggedInClient> Client;
};
