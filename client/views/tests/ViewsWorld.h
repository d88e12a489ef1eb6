#pragma once

#include "KroShare/uKroDateTime.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uErrorCodesList.h"
#include "client/testkit/LoggedInClient.h"
#include "client/testkit/ShippedErrorCodes.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/sites/uCvR3300.h"
#include "protocol/uCvServerModule.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "reports/tests/ProgramFolder.h"
#include "model/rules/uR3300MeasCodeConv.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "testing/uFakeClock.h"
#include "testing/uReportDatabase.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

// The Graph by Event page's seeded world: what the event list, the traces
// and the outputs read from the running daemon and the simulated R3300.
//
// "North" (the R3300 on the simulator, slave 1) has 2 strings of 24 blocks,
// numbered 1-24 and 25-48 across the system. Each string has a string-voltage
// input (type 3), each block a block-voltage (1) and a block-temperature (7)
// input; the blocks of string 1 also have an ohmic-value input (5), a block
// type without event download. String 2's input names hold a comma.
//
// Stored events, on the string-voltage inputs (discharge summary headers
// with their spans, the charge a plain header) and, with the same start, on
// the block inputs:
// - Discharge: string 1 at Discharge, string 2 StringLag seconds later, 2 h;
//   block voltages of 120 readings 60 s apart (block 4 of string 1: only
//   the first 60), block 3 of string 1 with one error-coded reading;
//   block temperatures of 30 readings 4 min apart;
// - Charge: string 1 only, Discharge + 3 h, mode "C", 60 readings;
// - OlderDischarge: string 1 only, another day, 90 min, 90 readings;
// - ShortDischarge: string 1 only, ShortMinutes long, string voltage and
//   block 3 only.
// Block voltage headers carry a low and a high limit and warning each,
// temperature headers a high limit and warning.
//
// The simulator holds for each string of North two capacity memories and a
// recharge memory of the string voltage, every block voltage and every
// block temperature (SetRealTimeMemories). The server lists the older
// capacity memory under its trigger id and the newer, the controller's
// current one, under 0, as it lists the recharge memory.
//
// "South" (the R3302) has a string-voltage input with one discharge.
// "East" (an R3300 without connection settings) has 3 strings of 4 blocks
// (1-4, 5-8, 9-12); string 1 has no string-voltage input, so the server's
// range list (GetStringsAndMonoblockForSite: strings 1, 2, 3) and the
// string list of the page (string-voltage inputs: strings 2, 3) differ.
namespace views {
inline constexpr int Blocks = 24;             // per string of North
inline constexpr int StringLag = 10;          // seconds string 2's discharge starts after string 1's
inline constexpr int DischargeReadings = 120; // 60 s apart
inline constexpr int ShortTraceReadings = 60; // block 4 of string 1
inline constexpr int TemperatureReadings = 30;
inline constexpr int ChargeReadings = 60;
inline constexpr int OlderReadings = 90;
inline constexpr int ShortMinutes = 4;
inline constexpr int ShortReadings = 4;
// Block 3 of string 1's discharge: the reading at ErrorIndex is error-coded.
inline constexpr int ErrorIndex = 60;
inline constexpr int ErrorCode = 403;         // "No response from sensor" in the shipped catalogue
inline constexpr float ErrorValue = -1000403.0F;
// The limits and warnings of the block voltage headers.
inline constexpr float LowLimit = 10.5F, HighLimit = 14.0F, LowWarning = 11.0F, HighWarning = 13.5F;
inline constexpr float TemperatureHighLimit = 40.0F, TemperatureHighWarning = 35.0F;
// The simulator's memories: samples IntervalSeconds apart.
inline constexpr int CapacitySamples = 30;
inline constexpr int RechargeSamples = 10;
inline constexpr int IntervalSeconds = 10;
// What the server reads per memory: a memory loads as that many samples,
// and samples never recorded read as none (0xFFFF), as on a controller. The
// simulator would answer 0 for registers past those given, which the server
// takes for readings of 0: the world's memories are always whole.
inline constexpr int RechargeMemorySize = 50;
inline constexpr int CapacityMemorySize = 80;
inline constexpr int Slave = TR3300HandlerWorld::R3300Slave;

// The value of a block's voltage reading k in a discharge.
inline float BlockVolts(int block, int k) { return 13.2F - 0.012F * static_cast<float>(k) + 0.001F * static_cast<float>(block); }
inline float StringVolts(int k) { return 54.0F - 0.05F * static_cast<float>(k); }
inline float BlockDegrees(int block, int k) { return 24.0F + 0.1F * static_cast<float>(k) + 0.01F * static_cast<float>(block); }
} // namespace views

// One string of North with its inputs and stored headers.
struct TEventSeedString {
    int Number = 0;
    int FirstBlock = 0;  // block numbers across the system
    int LastBlock = 0;
    std::string Name;    // of the string-voltage input
    int StringInput = 0;
    std::vector<int> BlockVoltage;      // by block from FirstBlock
    std::vector<int> BlockTemperature;  // by block from FirstBlock
    std::vector<int> Ohmic;             // string 1 only
    // The string-voltage input's headers (0: none on this string).
    int Discharge = 0;
    int Charge = 0;
    int OlderDischarge = 0;
    int ShortDischarge = 0;
    // The block inputs' headers of the discharge, by block from FirstBlock.
    std::vector<int> BlockVoltageDischarge;
    std::vector<int> BlockTemperatureDischarge;
    std::vector<int> BlockVoltageCharge;         // string 1
    std::vector<int> BlockVoltageOlderDischarge; // string 1

    int Block(int number) const { return BlockVoltage.at(static_cast<std::size_t>(number - FirstBlock)); }
    int Temperature(int number) const { return BlockTemperature.at(static_cast<std::size_t>(number - FirstBlock)); }
};

struct TEventSeed {
    int North = 0;
    int South = 0;
    int East = 0;
    std::array<TEventSeedString, 2> Strings;
    // Start times: string 1's discharge (string 2's is StringLag s later).
    TDateTime Discharge;
    TDateTime Charge;
    TDateTime OlderDischarge;
    TDateTime ShortDischarge;
    // Block 3 of string 1 and its headers.
    int Block3 = 0;
    int Block3Discharge = 0;       // 120 readings, one error-coded, limits and warnings
    int Block3Charge = 0;
    int Block3OlderDischarge = 0;
    int Block3ShortDischarge = 0;
    // South's string-voltage input and its discharge.
    int SouthString = 0;
    int SouthDischarge = 0;
    TDateTime SouthDischargeStart;
    // East: string-voltage inputs by string from 1 (string 1: none, 0),
    // the block-voltage inputs by string.
    std::array<int, 3> EastStrings{};
    std::array<std::vector<int>, 3> EastBlocks;

    TDateTime DischargeOf(int string) const { return Discharge + (string == 1 ? 0.0 : views::StringLag * OneSecond); }
};

namespace views {

inline std::vector<TReportSample> Series(TDateTime start, int count, double stepSeconds,
                                         const std::function<float(int)> &value)
{
    std::vector<TReportSample> samples;
    samples.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        samples.push_back({start + k * stepSeconds * OneSecond, value(k)});
    return samples;
}

// The start times, relative to today so that the server's search for an
// input's last event (two years back from now) finds them.
inline void SetEventTimes(TEventSeed &seed)
{
    const double today = std::floor(LocalDateTimeFromSystem(std::chrono::system_clock::now()).Value);
    seed.Discharge = TDateTime(today - 2 + 10.0 / 24);
    seed.Charge = seed.Discharge + 3.0 / 24;
    seed.OlderDischarge = TDateTime(today - 9 + 9.0 / 24);
    seed.ShortDischarge = TDateTime(today - 5 + 14.0 / 24);
    seed.SouthDischargeStart = TDateTime(today - 3 + 11.0 / 24);
}

inline int AddDischarge(TReportDatabase &db, int input, TDateTime start, int seconds,
                        const std::vector<TReportSample> &samples)
{
    const int header = db.AddEvaluatedDischargeHeader(input, start, seconds, 100.0F);
    db.AddSamples(header, samples);
    return header;
}

// North's inputs and events; the inputs' connection texts set last.
inline void SeedNorth(TReportDatabase &db, TEventSeed &seed)
{
    for (int s = 0; s < 2; ++s) {
        TEventSeedString &string = seed.Strings[s];
        string.Number = s + 1;
        string.FirstBlock = s * Blocks + 1;
        string.LastBlock = (s + 1) * Blocks;
        string.Name = s == 0 ? "String 1" : "String 2, Rack B";
        string.StringInput = db.AddInput(seed.North, {.Kind = TReportInputKind::StringVoltage,
                                                      .StringNumber = string.Number, .Name = string.Name});
    }
    for (TEventSeedString &string : seed.Strings)
        for (int block = string.FirstBlock; block <= string.LastBlock; ++block) {
            const std::string name = (string.Number == 1 ? "Block " : "Rack B, Block ") + std::to_string(block);
            string.BlockVoltage.push_back(db.AddInput(seed.North, {.Kind = TReportInputKind::MonoblockVoltage,
                                                                   .StringNumber = string.Number,
                                                                   .Monoblock = block, .Name = name}));
            string.BlockTemperature.push_back(db.AddInput(seed.North, {.Kind = TReportInputKind::PostTemperature,
                                                                       .StringNumber = string.Number,
                                                                       .Monoblock = block, .Name = name}));
        }
    seed.Strings[0].Ohmic = db.AddOhmicInputs(seed.North, 1, Blocks, 4000.0F);
    db.SetConnectionStrings(seed.North);
    seed.Block3 = seed.Strings[0].Block(3);

    const TReportHeaderLimits voltageLimits{.LowLimit = LowLimit, .HighLimit = HighLimit,
                                            .LowWarning = LowWarning, .HighWarning = HighWarning};
    const TReportHeaderLimits temperatureLimits{.HighLimit = TemperatureHighLimit,
                                                .HighWarning = TemperatureHighWarning};
    // The discharge of both strings.
    for (TEventSeedString &string : seed.Strings) {
        const TDateTime start = seed.DischargeOf(string.Number);
        string.Discharge = AddDischarge(db, string.StringInput, start, DischargeReadings * 60,
                                        Series(start, DischargeReadings, 60, StringVolts));
        std::vector<TReportRecordingSeed> recordings;
        for (int block = string.FirstBlock; block <= string.LastBlock; ++block) {
            const bool shorter = string.Number == 1 && block == 4;
            std::vector<TReportSample> volts = Series(start, shorter ? ShortTraceReadings : DischargeReadings, 60,
                                                      [block](int k) { return BlockVolts(block, k); });
            if (string.Number == 1 && block == 3)
                volts[ErrorIndex].Value = ErrorValue;
            recordings.push_back({.Input = string.Block(block), .Start = start, .Mode = "D",
                                  .Samples = std::move(volts), .Limits = voltageLimits});
            recordings.push_back({.Input = string.Temperature(block), .Start = start, .Mode = "D",
                                  .Samples = Series(start, TemperatureReadings, 240,
                                                    [block](int k) { return BlockDegrees(block, k); }),
                                  .Limits = temperatureLimits});
        }
        const std::vector<int> keys = db.AddDataHeaders(recordings);
        for (std::size_t i = 0; i < keys.size(); i += 2) {
            string.BlockVoltageDischarge.push_back(keys[i]);
            string.BlockTemperatureDischarge.push_back(keys[i + 1]);
        }
    }
    seed.Block3Discharge = seed.Strings[0].BlockVoltageDischarge[2];

    // String 1's charge, older and short discharges.
    TEventSeedString &first = seed.Strings[0];
    first.Charge = db.AddDataHeader(first.StringInput, seed.Charge, "C",
                                    Series(seed.Charge, ChargeReadings, 60, [](int k) { return 52.0F + 0.02F * k; }));
    first.OlderDischarge = AddDischarge(db, first.StringInput, seed.OlderDischarge, OlderReadings * 60,
                                        Series(seed.OlderDischarge, OlderReadings, 60, StringVolts));
    first.ShortDischarge = AddDischarge(db, first.StringInput, seed.ShortDischarge, ShortMinutes * 60,
                                        Series(seed.ShortDischarge, ShortReadings, 60, StringVolts));
    std::vector<TReportRecordingSeed> recordings;
    for (int block = first.FirstBlock; block <= first.LastBlock; ++block) {
        recordings.push_back({.Input = first.Block(block), .Start = seed.Charge, .Mode = "C",
                              .Samples = Series(seed.Charge, ChargeReadings, 60,
                                                [block](int k) { return 13.3F + 0.005F * k + 0.001F * block; }),
                              .Limits = voltageLimits});
        recordings.push_back({.Input = first.Block(block), .Start = seed.OlderDischarge, .Mode = "D",
                              .Samples = Series(seed.OlderDischarge, OlderReadings, 60,
                                                [block](int k) { return BlockVolts(block, k) - 0.1F; }),
                              .Limits = {.LowLimit = LowLimit}});
    }
    recordings.push_back({.Input = seed.Block3, .Start = seed.ShortDischarge, .Mode = "D",
                          .Samples = Series(seed.ShortDischarge, ShortReadings, 60,
                                            [](int k) { return BlockVolts(3, k); }),
                          .Limits = voltageLimits});
    const std::vector<int> keys = db.AddDataHeaders(recordings);
    for (std::size_t i = 0; i + 1 < keys.size(); i += 2) {
        first.BlockVoltageCharge.push_back(keys[i]);
        first.BlockVoltageOlderDischarge.push_back(keys[i + 1]);
    }
    seed.Block3Charge = first.BlockVoltageCharge[2];
    seed.Block3OlderDischarge = first.BlockVoltageOlderDischarge[2];
    seed.Block3ShortDischarge = keys.back();
}

inline void SeedSouth(TReportDatabase &db, TEventSeed &seed)
{
    seed.SouthString = db.AddInput(seed.South, {.Kind = TReportInputKind::StringVoltage, .StringNumber = 1,
                                                .Name = "South String 1"});
    db.SetConnectionStrings(seed.South);
    seed.SouthDischarge = AddDischarge(db, seed.SouthString, seed.SouthDischargeStart, 600,
                                       Series(seed.SouthDischargeStart, 10, 60, StringVolts));
}

// Three strings of 4 blocks; string 1 has a current input but no string
// voltage input: the server's range list names strings 1, 2 and 3, the
// string-voltage list only strings 2 and 3.
inline void SeedEast(TReportDatabase &db, TEventSeed &seed)
{
    seed.East = Stored<TCvR3300>([](TCvR3300 &r3300) {
        r3300.SetSiteName("East");
        r3300.SetMonitorType(1);
    });
    db.AddInput(seed.East, {.Kind = TReportInputKind::Current, .StringNumber = 1, .Name = "East Current 1"});
    for (int s = 1; s < 3; ++s)
        seed.EastStrings[s] = db.AddInput(seed.East, {.Kind = TReportInputKind::StringVoltage, .StringNumber = s + 1,
                                                      .Name = "East String " + std::to_string(s + 1)});
    for (int s = 0; s < 3; ++s)
        for (int block = s * 4 + 1; block <= s * 4 + 4; ++block)
            seed.EastBlocks[s].push_back(db.AddInput(seed.East, {.Kind = TReportInputKind::MonoblockVoltage,
                                                                 .StringNumber = s + 1, .Monoblock = block,
                                                                 .Name = "East Block " + std::to_string(block)}));
    db.SetConnectionStrings(seed.East);
}

inline TEventSeed SeedEvents(TR3300HandlerWorld &world)
{
    TReportDatabase db(world.Database());
    TEventSeed seed;
    seed.North = world.R3300();
    seed.South = world.R3302();
    SetEventTimes(seed);
    SeedNorth(db, seed);
    SeedSouth(db, seed);
    SeedEast(db, seed);
    return seed;
}

inline std::string SimulatorTime(TDateTime time) { return FormatDateTime("yyyy-mm-dd hh:nn:ss", time); }

// The inputs of a memory of the string: its voltage, and every block's
// voltage and temperature, `samples` recorded, padded with none to `size`.
inline std::vector<TR3300Simulator::TMemoryInput> MemoryInputs(const TEventSeedString &string, int samples, int size,
                                                               float offset)
{
    const auto whole = [&](const std::function<double(int)> &value) {
        std::vector<std::optional<double>> values(static_cast<std::size_t>(size));
        for (int k = 0; k < samples; ++k)
            values[static_cast<std::size_t>(k)] = value(k);
        return values;
    };
    std::vector<TR3300Simulator::TMemoryInput> inputs;
    inputs.push_back({MT_StringVoltage, string.Number, whole([&](int k) { return StringVolts(k) + offset; })});
    for (int block = string.FirstBlock; block <= string.LastBlock; ++block) {
        inputs.push_back({MT_Voltage, block, whole([&](int k) { return BlockVolts(block, k) + offset / 4; })});
        inputs.push_back({MT_MBPostTemp, block, whole([&](int k) { return BlockDegrees(block, k); })});
    }
    return inputs;
}

} // namespace views

// The daemon with the seeded events (above), the simulator's memories, the
// program folder with the error-code catalogue and the conversion library;
// per test the client logged in as the administrator on the test's thread,
// on a fake clock that drives the soft timers, the dialog slot answered by a
// script, dates shown in the en_GB forms. After each test the simulator
// answers again and holds the world's memories anew.
class ViewsWorld : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite() { SetUpViewsWorld(); }
    // The world with a suite's own records, stored after the seed.
    static void SetUpViewsWorld(const TR3300HandlerWorld::TStoreHook &more = {})
    {
        // The client's program folder: the conversion library and the shipped
        // ErrorCodes.ini.
        FProgramFolder = std::make_unique<TProgramFolder>();
        CopyShippedErrorCodes(*FProgramFolder);
        SetUpTestSuiteWithOptions(TServerDaemon::TOptions{}, [more](TR3300HandlerWorld &world) {
            FSeed = views::SeedEvents(world);
            if (more)
                more(world);
        });
        SetRealTimeMemories();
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
        LogInAs(World().Admin());
    }
    void TearDown() override
    {
        if (Client)
            RestartSimulator();
        SetRealTimeMemories();
        Client.reset();
        ClearClientDialogs();
    }

    // Logs the client out and in again as the user.
    void LogInAs(const TDaemonUser &user)
    {
        Client.reset();
        Client = std::make_unique<TLoggedInClient>(World(), user, &Clock);
    }

    static const TEventSeed &Seed() { return FSeed; }
    static TR3300Simulator &Simulator() { return World().R3300Simulator(); }
    static const std::filesystem::path &ProgramFolder() { return FProgramFolder->Path(); }
    // Where the client writes its reports: Documents/Corvane/Velto of the
    // test program's HOME.
    static std::filesystem::path DocumentsFolder()
    {
        return std::filesystem::path(std::getenv("HOME")) / "Documents/Corvane/Velto";
    }

    // ---- the simulator's memories ----

    // The capacity memories' trigger ids and starts, oldest first, of string s (1, 2).
    static int CapacityTrigger(int string, int index) { return string * 10 + index + 1; }
    static TDateTime CapacityStart(int index)
    {
        const double today = std::floor(FSeed.Discharge.Value) + 2;
        return TDateTime(today - 1 + (index == 0 ? 8.0 : 16.0) / 24);
    }
    static TDateTime RechargeStart() { return TDateTime(std::floor(FSeed.Discharge.Value) + 1 + 20.0 / 24); }

    // Each string's two capacity memories (CapacitySamples each) and its
    // recharge memory (RechargeSamples).
    static void SetRealTimeMemories()
    {
        using namespace views;
        for (const TEventSeedString &string : FSeed.Strings) {
            std::vector<TR3300Simulator::TMemoryCapture> captures;
            for (int index = 0; index < 2; ++index)
                captures.push_back({.TriggerId = CapacityTrigger(string.Number, index),
                                    .Start = SimulatorTime(CapacityStart(index)),
                                    .Interval = IntervalSeconds,
                                    .Inputs = MemoryInputs(string, CapacitySamples, CapacityMemorySize,
                                                           -0.5F * static_cast<float>(index))});
            Simulator().SetCapacityMemories(Slave, string.Number, captures);
            SetRechargeMemory(string.Number, RechargeSamples);
        }
    }
    // The string's recharge memory with `samples` recorded (at most
    // RechargeMemorySize), as a memory that has grown or been read early;
    // state 1 logging, 2 full.
    static void SetRechargeMemory(int string, int samples, int state = 2)
    {
        using namespace views;
        Simulator().SetChargeMemory(Slave, string,
                                    {.Start = SimulatorTime(RechargeStart()), .State = state,
                                     .Interval = IntervalSeconds,
                                     .Inputs = MemoryInputs(FSeed.Strings.at(static_cast<std::size_t>(string - 1)),
                                                            samples, RechargeMemorySize, 0.0F)});
    }
    // The controller no longer answers: every request of its slave closes
    // the connection, as a controller switched off.
    static void StopSimulator()
    {
        Simulator().Script({.Slave = views::Slave, .Count = -1, .Close = true});
        Simulator().Disconnect();
    }
    // It answers again. The server finds its connection closed on its next
    // request, which fails, and connects anew: that request is made here, on
    // the logged-in client's connection, so the server answers the test's.
    static void RestartSimulator()
    {
        Simulator().ClearScripts();
        TDeviceInputs holder;
        const TDeviceInput *input = ServerCalls().GetDeviceInputByID(FSeed.Strings[0].StringInput, holder);
        for (int attempt = 0; input != nullptr && attempt < 3; ++attempt)
            try {
                TDeviceInputDataHeaders headers;
                ServerCalls().GetDeviceInputRTDataHeaders(*input, headers);
                return;
            } catch (const std::exception &) {
                // The closed connection's failure; the next request connects.
            }
    }

    static inline TEventSeed FSeed;
    static inline std::unique_ptr<TProgramFolder> FProgramFolder;

    std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
    TFakeClock Clock{std::chrono::system_clock::now()};
    std::unique_ptr<TLoggedInClient> Client;
};
