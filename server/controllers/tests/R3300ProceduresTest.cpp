/*
 * Checks what the procedures return and which Modbus frames they send, against register contents
 * placed in a simulated controller. A test identifies the firmware, fills registers through the
 * fixture's helpers, calls a procedure and compares the decoded result, often with the frames as
 * well. Identify also clears the recorded requests, so it comes before the call whose frames are
 * checked. Where the cases of a loop differ in firmware, the pool is closed at the end of a case
 * so that the next connection learns the new versions. Two tests at the start check helper
 * functions that need no controller.
 */
#include "server/controllers/tests/R3300ProceduresFixture.h"

#include "KroShare/uIntegerItem.h"
#include "KroShare/uIntegerList.h"
#include "model/events/uMonitorAlarmDetail.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uInputState.h"
#include "model/limits/uStringLimit.h"
#include "model/measurements/uDataPoint.h"
#include "model/measurements/uMonoblockRTData.h"
#include "model/measurements/uStringRTData.h"
#include "model/sites/uModuleMappingInfo.h"
#include "model/topology/uR3300MBString.h"
#include "server/controllers/r3300/uCvR3kDetectedMonoblocks.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "testing/uLogCapture.h"

#include <gtest/gtest.h>

#include <bit>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

using TBank = TR3300Simulator::TBank;

// The value expected where a limit or reading does not exist. A float holds it exactly, so it can
// be compared with EXPECT_EQ, also after conversion to double.
constexpr float NoValue = -1000000;

// A string's configuration block: the current transducer and temperature
// sensor (channel 0: none) with their slaves, the monoblocks, and the limits
// as register counts (string volts in 1/25 V, monoblock volts in mV,
// post-temperature variation in tenths).
struct TStringRegs {
    // The defaults are a valid string without a transducer or sensor: 1300 and 1400 counts are 52
    // and 56 V, 1350 is 54 V, 500 is 0.5 V and 11800 is 11.8 V. Tests name just the fields they
    // change, and designated initialisers must follow the order of declaration.
    int CurrentLoc = 0, CurrentR3300 = 0, TempLoc = 0, TempR3300 = 0;
    int StartMB = 1, EndMB = 4;
    std::uint16_t Low = 1300, High = 1400, MBVar = 500, MinFloat = 1350, MBMinIdle = 11800, PostTempVar = 25;
};

// Lays the fields out as the 16 registers of the block. The position of a value is its meaning, so
// the constants between the fields must stay to keep the later ones in place.
std::vector<std::uint16_t> StringConfigRegs(const TStringRegs &s)
{
    // Packs two bytes into a register with the first argument in the low byte: channel 1 on slave
    // 2 gives 0x0201. Both values must fit in a byte.
    const auto pair = [](int low, int high) { return static_cast<std::uint16_t>(high << 8 | low); };
    // The 7 in the low byte is what the configured strings test reads back as the cell type.
    return {pair(7, 0),
            pair(s.CurrentLoc, s.CurrentR3300),
            pair(s.TempLoc, s.TempR3300),
            static_cast<std::uint16_t>(s.StartMB),
            static_cast<std::uint16_t>(s.EndMB),
            0,
            s.Low,
            s.High,
            s.MBVar,
            s.MinFloat,
            0,
            100,
            s.MBMinIdle,
            0,
            s.PostTempVar,
            0};
}

// Splits a float into two registers, the high word first: 2.5 has the bits 0x40200000 and becomes
// 0x4020, 0x0000.
std::vector<std::uint16_t> FloatRegs(float value)
{
    // The bits are copied, not the number converted; a numeric cast would turn 2.5 into 2.
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return {static_cast<std::uint16_t>(bits >> 16), static_cast<std::uint16_t>(bits & 0xFFFF)};
}

// Adds helpers that turn readable values into register contents. They write to the simulator
// directly and not over the connection, so they leave no frames behind.
class Procedures : public R3300ProceduresTest {
protected:
    // The strings share one window: the number in register 0x1100 selects whose block appears at
    // 0x1101. Blocks of several strings can therefore be stored side by side.
    void SetString(int number, const TStringRegs &regs)
    {
        FSimulator.SetSelectedRegisters(247, 0x1100, number, TBank::Holding, 0x1101, StringConfigRegs(regs));
    }

    // A current transducer of the controller at `channel`: charge, discharge
    // and float limits, and the discharge threshold.
    void SetCurrentTransducer(int channel, float charge, float discharge, float floatLimit, float threshold)
    {
        // Channels lie 24 registers apart and 18 of them are filled. Channel 2 starts at 0x0800 +
        // 24 = 0x0818, the address the site limits test looks for.
        std::vector<std::uint16_t> regs(18, 0);
        // Writes a float over two registers from the given index, so that index may be 16 at most.
        const auto put = [&](std::size_t at, float value) {
            const std::vector<std::uint16_t> words = FloatRegs(value);
            regs[at] = words[0];
            regs[at + 1] = words[1];
        };
        // The threshold comes first and the three limits follow from register 10. The gap between
        // them stays zero.
        put(0, threshold);
        put(10, charge);
        put(12, discharge);
        put(14, floatLimit);
        FSimulator.SetHoldingRegisters(247, 0x0800 + 24 * (channel - 1), regs);
    }

    // A temperature sensor of the controller at `channel`, in whole degrees.
    void SetTempSensor(int channel, int high, int low)
    {
        // Sensors lie 6 registers apart: channel 3 starts at 0x0880 + 12 = 0x088C. The high limit
        // comes before the low one.
        FSimulator.SetHoldingRegisters(
            247, 0x0880 + 6 * (channel - 1),
            {1, static_cast<std::uint16_t>(high), static_cast<std::uint16_t>(low), 1, 0, 0});
    }

    // The string states of strings 1-4 (4 bits each on current firmware).
    void SetStringStates(std::uint16_t strings1To4) { FSimulator.SetInputRegisters(247, 0x1005, {strings1To4}); }

    // A string's extended statistics: its volts in 1/25 V, its current, its
    // ambient temperature in tenths, and whether post temperatures are
    // measured.
    void SetStringStats(int number, std::uint16_t volts, float current, std::uint16_t ambient, bool postTemp = false)
    {
        // Strings lie 32 registers apart, so string 3 starts at 0x1200 + 64 = 0x1240. The fixed
        // values name monoblock 3 as the lowest at 12000 mV and 9 as the highest at 12500 mV,
        // which agrees with the variation of 0.5 V the record test expects.
        std::vector<std::uint16_t> regs(32, 0);
        regs[0] = 24;
        regs[1] = volts;
        regs[2] = 24;
        regs[3] = 3;
        regs[4] = 12000;
        regs[5] = 9;
        regs[6] = 12500;
        const std::vector<std::uint16_t> amps = FloatRegs(current);
        regs[7] = amps[0];
        regs[8] = amps[1];
        regs[9] = ambient;
        regs[19] = postTemp ? 1 : 0;
        FSimulator.SetInputRegisters(247, 0x1200 + 32 * (number - 1), regs);
    }
};

// The limits are the baseline less and plus the percentage of the item that ZLimit names: 1000
// with 20 % gives 800 and 1200. Without a usable item or baseline both become NoValue.
TEST(R3300ProcedureHelpers, ImpedanceLimitsWidenTheBaselineByTheItemsPercentage)
{
    TIntegerItems items;
    // Id 4 is added twice, with 20 and then 50 %. The first one has to win; the second would give
    // 500 and 1500.
    for (const auto &[id, percent] : {std::pair{4, 20}, std::pair{5, 0}, std::pair{4, 50}}) {
        TIntegerItem &item = *items.Add();
        item.SetIntegerItemID(id);
        item.SetValue(percent);
        item.EndUpdate();
    }
    const struct {
        int ZLimit;
        float Zbase;
        float Low, High;
    } cases[] = {
        {4, 1000, 800, 1200},           // the first item of the id
        {5, 1000, NoValue, NoValue},    // a percentage of 0
        {6, 1000, NoValue, NoValue},    // no item
        {4, -1000500, NoValue, NoValue}, // a baseline that is a code
        {4, NoValue, NoValue, NoValue},  // no baseline
        {4, -999990, -799992, -1199988}, // the lowest reading above no value
    };
    // A baseline at or below -1000000 does not count as a reading, while -999990 does and is
    // calculated as usual. As it is negative, its "low" limit of -799992 lies above its "high"
    // one.
    for (const auto &c : cases) {
        TMBConfig config;
        config.ZLimit = c.ZLimit;
        config.Zbase = c.Zbase;
        // Starts with values that no case expects, so a limit the function left untouched would
        // show.
        TR3300InputLimit limit{1, 2};
        CalcImpLimitValues(items, config, limit);
        EXPECT_FLOAT_EQ(limit.Low, c.Low) << c.ZLimit << " " << c.Zbase;
        EXPECT_FLOAT_EQ(limit.High, c.High) << c.ZLimit << " " << c.Zbase;
    }
    // The pointer itself is compared: the result is the item in the list. An id without an item
    // gives null, which callers have to check.
    EXPECT_EQ(GetLimit(items, 4), items.GetItem(0));
    EXPECT_EQ(GetLimit(items, 7), nullptr);
}

// A sensor counts as configured on slaves 0 to 15 at a location from 1 up. Slave 0 is valid, so
// only location 0 can mean that there is none. The two functions are held to the same rule.
TEST(R3300ProcedureHelpers, SensorsAreConfiguredOnALanSlaveAtAChannel)
{
    const struct {
        int Slave, Location;
        bool Configured;
    } cases[] = {{0, 1, true}, {15, 5, true}, {16, 1, false}, {3, 0, false}, {247, 1, false}};
    for (const auto &c : cases) {
        EXPECT_EQ(IsR3300TempConfigured(c.Slave, c.Location), c.Configured) << c.Slave << " " << c.Location;
        EXPECT_EQ(IsR3300CurrentConfigured(c.Slave, c.Location), c.Configured) << c.Slave << " " << c.Location;
    }
}

TEST_F(Procedures, ModbusAddressComesFromTheRegistry)
{
    // A second controller on the same link with another address, which shows that the address
    // belongs to the controller and not to its connection.
    const int behind = AddR3300("Behind", FLink, 5);
    EXPECT_EQ(TR3300Procedures::ModbusAddr(Services(), FR3300), 247);
    EXPECT_EQ(TR3300Procedures::ModbusAddr(Services(), behind), 5);
    // ErrorOf gives the class of the exception and its message in one text, so both are fixed
    // here.
    EXPECT_EQ(ErrorOf([this] { TR3300Procedures::ModbusAddr(Services(), 4711); }),
              "ER3300Procedures: R3300 ID=4711. Unable to retrieve ModbusAddress from TCvR3300Mgr.");
}

// Modes 0 and 1 take the charge and discharge index and mode 2 the float index; that index picks
// the table entry. An index outside 1 to 16 or another mode gives NoValue without raising.
TEST_F(Procedures, MonoblockLimitsComeFromTheTableEntryOfTheModesIndex)
{
    Identify(LaterHardware, CurrentSoftware);
    TMBLimitsTable table;
    // Entry e holds e and 100 + e, so the result tells which entry was taken: 5 and 105 can only
    // come from entry 5.
    for (int e = 1; e <= TMBLimitsTable::Count; ++e)
        table.Entry(e) = {static_cast<float>(e), static_cast<float>(100 + e)};
    const struct {
        int Mode;
        std::uint16_t ChgDis, Float;
        float Low, High;
    } cases[] = {
        {2, 9, 3, 3, 103},             // float
        {0, 5, 3, 5, 105},             // charge and discharge
        {1, 16, 3, 16, 116},           // the last entry
        {2, 9, 0, NoValue, NoValue},   // index 0
        {0, 17, 3, NoValue, NoValue},  // beyond the table
        {2, 9, 0xFFFF, NoValue, NoValue},
        {5, 3, 3, NoValue, NoValue},   // no such mode
    };
    for (const auto &c : cases) {
        // Just the two index registers matter here. The cases give them different values where the
        // mode must choose, so taking the wrong one would show.
        std::vector<std::uint16_t> config(10, 0);
        config[6] = c.ChgDis;
        config[7] = c.Float;
        FSimulator.SetSelectedRegisters(247, 0x1010, 12, TBank::Holding, 0x1011, config);
        // The 7s must be overwritten in the invalid cases too: the procedure has to set NoValue
        // and not leave the caller's old limits.
        TR3300InputLimit limit{7, 7};
        TR3300Procedures::GetMonoblockLimits(Services(), FR3300, 12, c.Mode, table, limit);
        EXPECT_EQ(limit.Low, c.Low) << c.Mode << " " << c.ChgDis << " " << c.Float;
        EXPECT_EQ(limit.High, c.High) << c.Mode << " " << c.ChgDis << " " << c.Float;
    }
    EXPECT_EQ(Holders(), 0);
}

TEST_F(Procedures, TheMonoblockLimitTableIsReadAsMinimumAndMaximumPairs)
{
    Identify(LaterHardware, CurrentSoftware);
    std::vector<std::uint16_t> regs;
    // On the wire the maximum comes before the minimum, so entry e takes registers 2(e-1) and
    // 2(e-1)+1. Reading them the other way round would swap Low and High.
    for (int e = 1; e <= 16; ++e) {
        regs.push_back(static_cast<std::uint16_t>(13000 + e)); // maximum, mV
        regs.push_back(static_cast<std::uint16_t>(11000 + e)); // minimum
    }
    // 0xFFFF marks a limit that is not set. It must become NoValue and not 65.535 V.
    regs[2] = regs[3] = 0xFFFF; // entry 2 not set
    FSimulator.SetHoldingRegisters(247, 0x08A0, regs);
    TMBLimitsTable table;
    TR3300Procedures::GetMBLimitsTable(Services(), FR3300, table);
    EXPECT_FLOAT_EQ(table.Entry(1).Low, 11.001f);
    EXPECT_FLOAT_EQ(table.Entry(1).High, 13.001f);
    EXPECT_EQ(table.Entry(2).Low, NoValue);
    EXPECT_EQ(table.Entry(2).High, NoValue);
    EXPECT_FLOAT_EQ(table.Entry(16).High, 13.016f);
    // Entries count from 1, so both 0 and 17 are out of range and raise instead of reaching
    // outside the table.
    EXPECT_EQ(ErrorOf([&] { table.Entry(17); }), "ERangeError: Monoblock limit table entry 17 out of range");
    EXPECT_EQ(ErrorOf([&] { table.Entry(0); }), "ERangeError: Monoblock limit table entry 0 out of range");
}

// The 32 items come with either firmware, so callers can rely on the count. The 16 registers hold
// two percentages each: 0x1405 gives 5 to the first item and 20 to the second, and the high byte
// of 0x2A00 gives 42 to the last.
TEST_F(Procedures, ImpedanceTableAlwaysHas32Items)
{
    const struct {
        const char *Hardware;
        std::vector<std::uint16_t> Table; // a percentage per byte, low byte first
        int Id0, Limit0, Id31, Limit31;
    } cases[] = {
        // No bus protocol II: nothing is read, ids 1 to 31 and 0 last.
        {FirstHardware, {}, 1, 0, 0, 0},
        // Read: ids 1 to 32.
        {LaterHardware, {0x1405, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x2A00}, 1, 5, 32, 42},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Hardware);
        Identify(c.Hardware, CurrentSoftware);
        if (!c.Table.empty())
            FSimulator.SetHoldingRegisters(247, 0xD000, c.Table);
        TIntegerItems items;
        TR3300Procedures::GetImpedanceTableLimits(Services(), FR3300, items);
        ASSERT_EQ(items.Count(), 32);
        EXPECT_EQ(items.GetItem(0)->GetIntegerItemID(), c.Id0);
        EXPECT_EQ(items.GetItem(0)->GetValue(), c.Limit0);
        EXPECT_EQ(items.GetItem(31)->GetIntegerItemID(), c.Id31);
        EXPECT_EQ(items.GetItem(31)->GetValue(), c.Limit31);
        // The older hardware must not even be asked. Its items come from the procedure alone, with
        // a limit of 0.
        if (c.Table.empty()) {
            EXPECT_EQ(Frames(), TFrames{});
        }
        // The open connection has already learnt its versions. Closing the pool makes the next
        // case start with a new one.
        FServices.CloseR3300Pool();
    }
}

TEST_F(Procedures, SiteLimitsCopyTheTransducersOnlyWhereTheStringHasThem)
{
    Identify(LaterHardware, CurrentSoftware);
    // String 1 has a transducer at channel 2 and a sensor at channel 3, both on slave 0. String 2
    // keeps channel 0 for both and so has neither, although its slave is 0 as well.
    SetString(1, {.CurrentLoc = 2, .CurrentR3300 = 0, .TempLoc = 3, .TempR3300 = 0});
    SetString(2, {.Low = 1200, .High = 1500, .MBVar = 700, .MinFloat = 1325, .MBMinIdle = 11900, .PostTempVar = 40});
    // These amounts are exact in binary, so they stay equal when the float registers are widened
    // to double.
    SetCurrentTransducer(2, 30.5f, -80.25f, 2.5f, -1.5f);
    SetTempSensor(3, 40, 5);

    TIntegerList strings;
    strings.Add(1);
    strings.Add(2);
    TStringLimits limits;
    TR3300Procedures::GetSiteLimits(Services(), FR3300, strings, limits);
    ASSERT_EQ(limits.Count(), 2);

    const TStringLimit &with = *limits.GetItem(0);
    EXPECT_EQ(with.GetStringLimitID(), 1);
    EXPECT_EQ(with.GetStringNumber(), 1);
    EXPECT_DOUBLE_EQ(with.GetCurrentMaxCharge(), 30.5);
    EXPECT_DOUBLE_EQ(with.GetCurrentMinDischarge(), -80.25);
    EXPECT_DOUBLE_EQ(with.GetCurrentMaxFloat(), 2.5);
    EXPECT_DOUBLE_EQ(with.GetTempMax(), 40);
    EXPECT_DOUBLE_EQ(with.GetTempMin(), 5);
    EXPECT_DOUBLE_EQ(with.GetVoltageMaxCharge(), 56);
    EXPECT_DOUBLE_EQ(with.GetVoltageMinCharge(), 52);

    const TStringLimit &without = *limits.GetItem(1);
    EXPECT_EQ(without.GetStringNumber(), 2);
    // The current and temperature limits are missing because string 2 has no transducer or sensor.
    // The idle voltage limits are missing although the string has other voltage limits.
    for (const double value : {without.GetCurrentMaxCharge(), without.GetCurrentMinDischarge(),
                               without.GetCurrentMaxFloat(), without.GetTempMax(), without.GetTempMin(),
                               without.GetVoltageMaxIdle(), without.GetVoltageMinIdle()})
        EXPECT_EQ(value, NoValue);
    // The high limit serves charge, discharge and float alike: 1500 / 25 = 60 V. The low one
    // serves charge and discharge, 1200 / 25 = 48 V, while float has its own minimum, 1325 / 25 =
    // 53 V.
    EXPECT_DOUBLE_EQ(without.GetVoltageMaxCharge(), 60);
    EXPECT_DOUBLE_EQ(without.GetVoltageMaxDischarge(), 60);
    EXPECT_DOUBLE_EQ(without.GetVoltageMaxFloat(), 60);
    EXPECT_DOUBLE_EQ(without.GetVoltageMinCharge(), 48);
    EXPECT_DOUBLE_EQ(without.GetVoltageMinDischarge(), 48);
    EXPECT_DOUBLE_EQ(without.GetVoltageMinFloat(), 53);
    // Compared as a double, so the conversion from 700 mV must not pass through a float: 0.7f
    // differs from 0.7 by more than this check allows.
    EXPECT_DOUBLE_EQ(without.GetMBVoltageVar(), 0.7);
    EXPECT_DOUBLE_EQ(without.GetMBPostTempVariation(), 4);
    EXPECT_DOUBLE_EQ(without.GetMBMinIdleV(), 11.9);
    // Only string 1 asks for its transducer and sensor.
    const TFrames frames = Frames();
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "247 3 0818 n18"), 1);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "247 3 088C n6"), 1);
    // Two frames to select and read the block of each string make four; the transducer and the
    // sensor of string 1 add one each.
    EXPECT_EQ(frames.size(), 6u);
}

TEST_F(Procedures, StringLimitsOfOneStringAndTheChannelErrorWithoutATransducer)
{
    Identify(LaterHardware, CurrentSoftware);
    SetString(1, {.CurrentLoc = 2, .TempLoc = 3});
    SetString(2, {});
    SetCurrentTransducer(2, 30.5f, -80.25f, 2.5f, -1.5f);
    SetTempSensor(3, 40, 5);

    TR3300StrVLimit voltage;
    TR3300Procedures::GetStringVoltageLimits(Services(), FR3300, 1, voltage);
    // The same counts as in the defaults: 1300 / 25 = 52 V low, 1400 / 25 = 56 V high and 1350 /
    // 25 = 54 V as the float minimum.
    EXPECT_FLOAT_EQ(voltage.Low, 52);
    EXPECT_FLOAT_EQ(voltage.High, 56);
    EXPECT_FLOAT_EQ(voltage.FloatMin, 54);
    EXPECT_FLOAT_EQ(voltage.MBVariation, 0.5);
    EXPECT_FLOAT_EQ(voltage.MBMinIdleV, 11.8f);

    TR3300StrILimit current;
    TR3300Procedures::GetStringCurrentLimits(Services(), FR3300, 1, current);
    EXPECT_FLOAT_EQ(current.Charge, 30.5f);
    EXPECT_FLOAT_EQ(current.Discharge, -80.25f);
    EXPECT_FLOAT_EQ(current.Float, 2.5f);
    EXPECT_FLOAT_EQ(current.DischargeThreshold, -1.5f);
    TR3300InputLimit temperature;
    TR3300Procedures::GetStringTempLimits(Services(), FR3300, 1, temperature);
    EXPECT_EQ(temperature.High, 40);
    EXPECT_EQ(temperature.Low, 5);

    // Filled with ones first, to show that the procedure resets the result to NoValue before it
    // raises. A caller that catches the error does not keep the limits of an earlier string.
    current = {1, 1, 1, 1};
    EXPECT_EQ(ErrorOf([&] { TR3300Procedures::GetStringCurrentLimits(Services(), FR3300, 2, current); }),
              "EInvalidCurrentTransducerChannel: Invalid Current Transducer Channel");
    EXPECT_EQ(current.Charge, NoValue);
    temperature = {1, 1};
    EXPECT_EQ(ErrorOf([&] { TR3300Procedures::GetStringTempLimits(Services(), FR3300, 2, temperature); }),
              "EInvalidTempTransducerChannel: Invalid Temperature Sensor Channel");
    EXPECT_EQ(temperature.High, NoValue);
    // Both errors were raised after the string's block had been read over the connection, so it
    // must have been returned on that way out as well.
    EXPECT_EQ(Holders(), 0);
}

TEST_F(Procedures, ConfiguredStringsInStringOrder)
{
    Identify(LaterHardware, CurrentSoftware);
    // One register per string; a value other than zero marks it as configured. Index 1 is string 2
    // and index 15 is string 16, the last one.
    std::vector<std::uint16_t> models(16, 0);
    models[1] = 3;
    models[15] = 1;
    FSimulator.SetInputRegisters(247, 0x1D00, models);
    // The four bytes of transducer and sensor all differ, so swapping a channel with its slave, or
    // the transducer with the sensor, would show below.
    SetString(2, {.CurrentLoc = 1, .CurrentR3300 = 2, .TempLoc = 4, .TempR3300 = 3, .StartMB = 5, .EndMB = 28});
    SetString(16, {.StartMB = 29, .EndMB = 30});
    TR3300MBStringList strings;
    TR3300Procedures::GetConfiguredStrings(Services(), FR3300, strings);
    ASSERT_EQ(strings.Count(), 2);
    const TR3300MBString &first = *strings.GetItem(0);
    EXPECT_EQ(first.GetNumber(), 2);
    EXPECT_EQ(first.GetMBFirst(), 5);
    EXPECT_EQ(first.GetMBLast(), 28);
    EXPECT_EQ(first.GetCurrentLoc(), 1);
    EXPECT_EQ(first.GetCurrentR3300(), 2);
    EXPECT_EQ(first.GetTempLoc(), 4);
    EXPECT_EQ(first.GetTempR3300(), 3);
    EXPECT_EQ(first.GetCellType(), 7);
    EXPECT_EQ(strings.GetItem(1)->GetNumber(), 16);
    EXPECT_EQ(strings.GetItem(1)->GetMBLast(), 30);
}

TEST_F(Procedures, StringRealTimeRecordsInListOrderWithTheirStates)
{
    Identify(LaterHardware, CurrentSoftware);
    // Four bits per string, the lowest for string 1: read from the right, 1 is float, 4 idle, 3
    // discharge and 0 charge.
    SetStringStates(0x0341); // string 1 float, 2 idle, 3 discharge, 4 charge
    SetStringStats(1, 1350, 2.5f, 215, true);
    SetStringStats(3, 1300, -40.0f, 180);

    // Neither sorted nor free of repeats, on purpose: the result follows the list, and string 3
    // gets two records.
    TIntegerList strings;
    for (const int s : {3, 1, 3})
        strings.Add(s);
    TStringRTDatas records;
    TR3300Procedures::GetStringRTData(Services(), FR3300, strings, records);
    ASSERT_EQ(records.Count(), 3);
    const struct {
        int String;
        const char *Mode;
        double Voltage, Current, Temperature;
        bool PostTemp;
    } expected[] = {{3, "Discharge", 52, -40, 18, false}, {1, "Float", 54, 2.5, 21.5, true},
                    {3, "Discharge", 52, -40, 18, false}};
    for (int i = 0; i < 3; ++i) {
        const TStringRTData &record = *records.GetItem(i);
        const auto &e = expected[i];
        EXPECT_EQ(record.GetStringNum(), e.String) << i;
        EXPECT_EQ(record.GetMode(), e.Mode) << i;
        EXPECT_EQ(record.GetR3300ID(), FR3300);
        EXPECT_DOUBLE_EQ(record.GetVoltage(), e.Voltage) << i;
        EXPECT_DOUBLE_EQ(record.GetCurrent(), e.Current) << i;
        EXPECT_DOUBLE_EQ(record.GetTemperature(), e.Temperature) << i;
        EXPECT_EQ(record.GetPostTemperaturePresent(), e.PostTemp) << i;
        EXPECT_EQ(record.GetMinMBIndex(), 3);
        EXPECT_DOUBLE_EQ(record.GetMinMBVoltage(), 12.0);
        EXPECT_EQ(record.GetMaxMBIndex(), 9);
        EXPECT_DOUBLE_EQ(record.GetMBVariation(), 0.5);
        EXPECT_EQ(record.GetMBsOnLine(), 24);
    }
    // The states once, then one statistics read per listed string.
    EXPECT_EQ(Frames(), (TFrames{"247 4 1005 n4", "247 4 1240 n32", "247 4 1200 n32", "247 4 1240 n32"}));

    // Without the states the mode stays empty, but the measurements are the same.
    TStringRTDatas without;
    TR3300Procedures::GetStringRTDataWithoutStates(Services(), FR3300, strings, without);
    ASSERT_EQ(without.Count(), 3);
    EXPECT_EQ(without.GetItem(1)->GetMode(), "");
    EXPECT_DOUBLE_EQ(without.GetItem(1)->GetVoltage(), 54);

    // One record: its string, and its mode left alone.
    const std::unique_ptr<TStringRTData> one = TStringRTData::Create();
    one->SetStringNum(1);
    // A mode set beforehand shows that this form fills in the measurements only. A caller who
    // needs a current mode has to get it in another way.
    one->SetMode("Kept");
    one->EndUpdate();
    TR3300Procedures::GetStringRTData(Services(), FR3300, *one);
    EXPECT_EQ(one->GetR3300ID(), FR3300);
    EXPECT_EQ(one->GetMode(), "Kept");
    EXPECT_DOUBLE_EQ(one->GetCurrent(), 2.5);
    EXPECT_TRUE(one->GetPostTemperaturePresent());
}

// An input gives a point for each time its string is in the list, and the points are ordered by
// input. Inputs at a monoblock, of another type or on a string not listed are passed over without
// an error.
TEST_F(Procedures, DataPointsByDeviceTypeForEachListingOfTheirString)
{
    Identify(LaterHardware, CurrentSoftware);
    SetStringStates(0x0041); // string 1 float, string 2 idle
    SetStringStats(1, 1350, 2.5f, 215);
    SetStringStats(2, 1300, -1.0f, 190);
    TDeviceInputs inputs;
    const struct {
        int Key;
        const char *Type;
        int String, Monoblock;
    } made[] = {
        {10, "3", 1, 0}, // string voltage
        {11, "4", 2, 0}, // string current
        {12, "2", 1, 0}, // ambient temperature
        {13, "2", 1, 4}, // a temperature at a monoblock: none
        {14, "1", 1, 4}, // monoblock voltage: none
        {15, "3", 3, 0}, // a string not listed: none
        {16, "x", 1, 0}, // no type: none
    };
    for (const auto &m : made) {
        TDeviceInput &input = *inputs.Add();
        input.SetDeviceInputID(m.Key);
        input.SetDeviceType(m.Type);
        input.SetMBStringNum(m.String);
        input.SetMBNum(m.Monoblock);
        input.EndUpdate();
    }
    TIntegerList strings;
    // String 1 is listed twice and string 2 once, so inputs 10 and 12 give two points each and
    // input 11 gives one: five in all.
    for (const int s : {1, 2, 1})
        strings.Add(s);
    TDataPoints points;
    TR3300Procedures::GetRealTimeDataPointsForStrings(Services(), FR3300, strings, inputs, points);

    const struct {
        int Input, Type, String;
        double Value;
        int State;
    } expected[] = {{10, 3, 1, 54, 2}, {10, 3, 1, 54, 2}, {11, 4, 2, -1, 1}, {12, 2, 1, 21.5, 2}, {12, 2, 1, 21.5, 2}};
    ASSERT_EQ(points.Count(), 5);
    for (int i = 0; i < 5; ++i) {
        const TDataPoint &point = *points.GetItem(i);
        const auto &e = expected[i];
        EXPECT_EQ(point.GetDeviceInputId(), e.Input) << i;
        EXPECT_EQ(point.GetMeasurementType(), e.Type) << i;
        EXPECT_EQ(point.GetStringNumber(), e.String) << i;
        EXPECT_EQ(point.GetMonoblockNumber(), 0) << i;
        EXPECT_DOUBLE_EQ(point.GetValue(), e.Value) << i;
        // The state of a point has its own numbering: float is 2 and idle is 1 here, while the
        // controller's register has 1 and 4 for them.
        EXPECT_EQ(point.GetStringState(), e.State) << i;
        EXPECT_EQ(point.GetR3300ID(), FR3300);
        EXPECT_GT(point.GetTimestamp().Value, 0);
    }
}

TEST_F(Procedures, MonoblockRealTimeRecordsForTenMonoblocks)
{
    Identify(LaterHardware, CurrentSoftware);
    // Ten monoblocks with eight registers each: the voltage is the first of the eight and the
    // status the last.
    std::vector<std::uint16_t> block(80, 0);
    for (int j = 0; j < 10; ++j) {
        block[static_cast<std::size_t>(8 * j)] = static_cast<std::uint16_t>(12000 + j); // mV
        // Only the fifth monoblock gets a status. Of 0x0203 the low byte 3 is the status and the
        // high byte 2 the module status.
        block[static_cast<std::size_t>(8 * j + 7)] = static_cast<std::uint16_t>(j == 4 ? 0x0203 : 0);
    }
    FSimulator.SetMBStats(247, 21, block);
    TMonoblockRTDatas records;
    // The number passed is that of the first monoblock; the records run from 21 to 30 and use the
    // number as their key too.
    TR3300Procedures::GetMBRTData(Services(), FR3300, 21, records);
    ASSERT_EQ(records.Count(), 10);
    for (int j = 0; j < 10; ++j) {
        const TMonoblockRTData &record = *records.GetItem(j);
        EXPECT_EQ(record.GetMBIndex(), 21 + j);
        EXPECT_EQ(record.GetMonoblockRTDataID(), 21 + j);
        EXPECT_FLOAT_EQ(record.GetVoltage(), 12.0f + 0.001f * static_cast<float>(j));
        EXPECT_EQ(record.GetPostTempHighLimit(), NoValue);
        EXPECT_EQ(record.GetPostTempLowLimit(), NoValue);
    }
    EXPECT_EQ(records.GetItem(4)->GetStatus(), 3);
    EXPECT_EQ(records.GetItem(4)->GetModuleStatus(), 2);
}

TEST_F(Procedures, ModuleMappingsPlaceEachMonoblockAndAFailureIsOnlyLogged)
{
    Identify(LaterHardware, CurrentSoftware);
    // Each pair is the monitor and the channel of a monoblock, counted from 1. The request below
    // starts at 2, so the first pair must not turn up.
    FSimulator.SetMonoblockMappings(247, 1, {{0, 1}, {0, 2}, {3, 81}, {3, 82}});
    TModuleMappingInfoes infoes;
    TR3300Procedures::GetModuleMappingInfoes(Services(), FR3300, 247, 1, 2, 4, infoes);
    ASSERT_EQ(infoes.Count(), 3);
    const struct {
        int Key, Monitor, Channel;
    } expected[] = {{2, 0, 2}, {3, 3, 81}, {4, 3, 82}};
    for (int i = 0; i < 3; ++i) {
        const TModuleMappingInfo &info = *infoes.GetItem(i);
        EXPECT_EQ(info.GetModuleMappingInfoID(), expected[i].Key);
        EXPECT_EQ(info.GetMonitor(), expected[i].Monitor);
        EXPECT_EQ(info.GetChannel(), expected[i].Channel);
    }
    // Asks for the same range in its other form. Port and position are compared with the mapping
    // records, so the two procedures cannot drift apart.
    const std::shared_ptr<const TCvR3kDetectedMonoblocks> modules =
        TR3300Procedures::GetDetectedModules(Services(), FR3300, 247, 1, 2, 4);
    EXPECT_EQ(modules->GetR3300(3), 3);
    EXPECT_EQ(modules->GetPortNumber(3), infoes.GetItem(1)->GetPort());
    EXPECT_EQ(modules->GetModuleIndex(3), infoes.GetItem(1)->GetPosition());

    // A walk refused by the request: logged for the controller, nothing added.
    TLogCapture log;
    TModuleMappingInfoes none;
    // Monoblocks count from 1, so a start of 0 is refused. The list stays empty and the caller
    // sees no exception, only the log tells of it.
    TR3300Procedures::GetModuleMappingInfoes(Services(), FR3300, 247, 1, 0, 4, none);
    EXPECT_EQ(none.Count(), 0);
    const std::shared_ptr<const TCvR3kDetectedMonoblocks> refused =
        TR3300Procedures::GetDetectedModules(Services(), FR3300, 247, 1, 0, 4);
    // Even after a failure the result points to an object, which is read here without a check for
    // null.
    EXPECT_EQ(refused->StartMB(), 0);
    const std::vector<TLogCapture::TLine> lines = TLogCapture::Containing("R3300ID=" + std::to_string(FR3300));
    // One line for each of the two refused calls. The capture was opened after the successful
    // ones.
    ASSERT_EQ(lines.size(), 2u);
    for (const TLogCapture::TLine &line : lines)
        EXPECT_EQ(line.Level, kltError);
    EXPECT_EQ(Holders(), 0);
}

// The number of alarms depends on the software: 96 on the current one and 24 on the old. Alarm 25
// is active in the last case but is not listed, as it lies beyond the 24.
TEST_F(Procedures, AlarmStatusIdsListTheActiveLetters)
{
    const struct {
        const char *Software;
        std::vector<int> Active, Listed;
    } cases[] = {
        {CurrentSoftware, {1, 96}, {1, 96}},
        {CurrentSoftware, {}, {}},
        {OldSoftware, {1, 24, 25}, {1, 24}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Software);
        Identify(LaterHardware, c.Software);
        FSimulator.SetActiveAlarms(247, c.Active);
        TIntegerList list;
        TR3300Procedures::GetAlarmStatusIds(Services(), FR3300, list);
        EXPECT_EQ(Values(list), c.Listed);
        FServices.CloseR3300Pool();
    }
}

TEST_F(Procedures, AlarmDetailsKeepTheUnitThatRaisedTheAlarm)
{
    Identify(LaterHardware, CurrentSoftware);
    // 31 December 2025 14:30:45, category 3 at location 7, string 2 on unit
    // 5, monoblocks 17 and 18, limits 10500 and 13800.
    FSimulator.SetAlarmDetail(247, 40, {0x1E2D, 0x000E, 0x0B1E, 0x007D, 0x0307, 0x0205, 17, 18, 10500, 13800, 0, 0});
    // The stored detail alone does not make the alarm active. This is where the status "A" and the
    // result true come from.
    FSimulator.SetActiveAlarms(247, {40});

    const std::unique_ptr<TMonitorAlarmDetail> detail = TMonitorAlarmDetail::Create();
    detail->EndUpdate();
    EXPECT_TRUE(TR3300Procedures::GetAlarmDetailsById(Services(), FR3300, 40, *detail));
    EXPECT_EQ(detail->GetAlarmIndex(), 40);
    EXPECT_EQ(detail->GetCategory(), 3);
    EXPECT_EQ(detail->GetLocation(), 7);
    EXPECT_EQ(detail->GetChainNum(), 2);
    // The record keeps two origins apart: the controller that was asked, and unit 5 behind it that
    // raised the alarm.
    EXPECT_EQ(detail->GetR3300ID(), FR3300);
    EXPECT_EQ(detail->GetUnitNumber(), 5);
    EXPECT_EQ(detail->GetMBNum1(), 17);
    EXPECT_EQ(detail->GetMBNum2(), 18);
    EXPECT_EQ(detail->GetMaxLimit(), 13800);
    EXPECT_EQ(detail->GetMinLimit(), 10500);
    EXPECT_EQ(detail->GetAlarmStatus(), "A");
    EXPECT_EQ(detail->GetMonitorType(), 1);
    // The first registers hold minute and second (0x1E2D is 30 and 45), the hour (0x0E is 14),
    // month and day counted from 0 (0x0B1E is 11 and 30, so December 31) and the years since 1900
    // (0x7D is 125, so 2025).
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", detail->GetdtDateTime()), "2025-12-31 14:30:45");

    // An empty slot: only the index, the status and the controller.
    const std::unique_ptr<TMonitorAlarmDetail> empty = TMonitorAlarmDetail::Create();
    // Category and time are filled beforehand to see what an empty slot does to them: the time is
    // cleared, but the category stays. A record that is used again can therefore show old values,
    // and the caller should go by the result or the status.
    empty->SetCategory(9);
    empty->SetdtDateTime(TDateTime{45000});
    empty->EndUpdate();
    EXPECT_FALSE(TR3300Procedures::GetAlarmDetailsById(Services(), FR3300, 41, *empty));
    EXPECT_EQ(empty->GetAlarmIndex(), 41);
    EXPECT_EQ(empty->GetAlarmStatus(), "I");
    EXPECT_EQ(empty->GetR3300ID(), FR3300);
    EXPECT_EQ(empty->GetdtDateTime().Value, 0);
    EXPECT_EQ(empty->GetCategory(), 9);
    EXPECT_EQ(empty->GetUnitNumber(), 0);
}

// Alarm n is bit (n-1) % 16 of word (n-1) / 16, and the mask ends with that word. For 40 this is
// bit 7 of the third word: 0000 0000 0080. The address written to depends on the software.
TEST_F(Procedures, ClearingOneAlarmLogsItsNameAndSendsItsBitAlone)
{
    const struct {
        const char *Software;
        int Index;
        const char *Line;
        const char *Frame;
    } cases[] = {
        {CurrentSoftware, 40, "Clear Alarm Input 8", "247 16 6020 0000 0000 0080"},
        {CurrentSoftware, 5, "Clear Alarm Discharge Current", "247 16 6020 0010"},
        {CurrentSoftware, 96, "Clear Alarm Input 64", "247 16 6020 0000 0000 0000 0000 0000 8000"},
        // 24 alarms: a bit beyond them leaves an empty mask.
        {OldSoftware, 24, "Clear Alarm Server response", "247 16 1982 0000 0080"},
        {OldSoftware, 30, "Clear Alarm A string has gone into idle", "247 16 1982 0000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Index);
        Identify(LaterHardware, c.Software);
        TLogCapture log;
        TR3300Procedures::ClearAlarmByIndex(Services(), FR3300, c.Index);
        // Exactly one frame, also for alarm 30 on the old software: the line is logged and a mask
        // without a bit is sent, which clears nothing.
        EXPECT_EQ(Frames(), TFrames{c.Frame});
        const std::vector<TLogCapture::TLine> lines = TLogCapture::Containing("Clear Alarm");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].Message, "BM System: R3300ID=" + std::to_string(FR3300) + "\r\n" + c.Line);
        EXPECT_EQ(lines[0].Level, kltDebug);
        FServices.CloseR3300Pool();
    }
}

TEST_F(Procedures, NoAlarmIsClearedOverADisabledConnection)
{
    // The connection is enabled and in use first, so the test shows the effect of disabling it and
    // not that of a link which was never opened.
    Identify(LaterHardware, CurrentSoftware);
    // As the engine disables a link: the record first, then the pool, so that
    // a pool item made again after the old one is reclaimed stays disabled.
    Change<TConnectionInfo>(FLink, [](TConnectionInfo &info) { info.SetEnabled(false); });
    Announce("IMLEVENT_CIUPDATED", FLink);
    Pool().UpdateConnection(FLink, false);
    // Returns without an exception, in the way it treats a controller that the pool has no enabled
    // connection for.
    TR3300Procedures::ClearAlarmByIndex(Services(), FR3300, 5);
    EXPECT_EQ(Frames(), TFrames{});
}

// A unit has four inputs, so unit 0 has 1 to 4, unit 1 has 5 to 8 and unit 2 has 9 to 12. Only
// units that are online give states: two of them make eight. The first hardware gives none.
TEST_F(Procedures, InputsOfEachLanUnitOnlineOnLaterHardware)
{
    const struct {
        const char *Hardware;
        std::size_t States;
    } cases[] = {{LaterHardware, 8}, {FirstHardware, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Hardware);
        Identify(c.Hardware, CurrentSoftware);
        // The first count of unit 1 is zero, which leaves it offline. Input 5 is on but belongs to
        // this unit, so it must not appear.
        FSimulator.SetLanStats(247, {{0, {5, 0, 0, 0}}, {1, {0, 3, 3, 3}}, {2, {9, 0, 0, 0}}});
        // Inputs (from 1) 1, 4, 5 and 9 on; 2, 12 and 13 in alarm.
        FSimulator.SetDigitalInputs(247, {1, 4, 5, 9}, {2, 12, 13});
        TInputStates states;
        TR3300Procedures::GetInputs(Services(), FR3300, states);
        ASSERT_EQ(static_cast<std::size_t>(states.Count()), c.States);
        const struct {
            int Unit;
            bool On, Alarm;
        } expected[] = {{0, true, false}, {0, false, true}, {0, false, false}, {0, true, false},
                        {2, true, false}, {2, false, false}, {2, false, false}, {2, false, true}};
        for (std::size_t i = 0; i < c.States; ++i) {
            const TInputState &state = *states.GetItem(static_cast<int>(i));
            // The ids run on from 1 without a gap for the skipped unit: id 5 is input 9. They
            // cannot be used as input numbers.
            EXPECT_EQ(state.GetInputStateID(), static_cast<int>(i) + 1);
            EXPECT_EQ(state.GetMonitorIndex(), expected[i].Unit) << i;
            EXPECT_EQ(state.GetInputState(), expected[i].On) << i;
            EXPECT_EQ(state.GetAlarmState(), expected[i].Alarm) << i;
        }
        FServices.CloseR3300Pool();
    }
}

// A flag that was clear is cleared again after the renaming, and one that was set is left alone,
// so that an earlier change is not forgotten.
TEST_F(Procedures, RenamingTheSiteLeavesTheChangedFlagAsItWas)
{
    const struct {
        std::uint16_t FlagBefore;
        bool Cleared;
    } cases[] = {{0, true}, {1, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.FlagBefore);
        Identify(LaterHardware, CurrentSoftware);
        FSimulator.SetInputRegisters(247, 0x0F00, {c.FlagBefore});
        // A value that the procedure would not write itself. If it is still there afterwards, the
        // flag was not written at all.
        FSimulator.SetHoldingRegisters(247, 0x0F00, {0xAAAA});
        // The answer to the read of this register that belongs to the saving of the configuration.
        FSimulator.SetReadSequence(247, TBank::Holding, 0x0E02, {1});
        EXPECT_TRUE(TR3300Procedures::UpdateSitename(Services(), FR3300, "North Hall"));
        EXPECT_EQ(FSimulator.SiteName(247), "North Hall");
        const TFrames frames = Frames();
        // Guards the accesses by index below, which would be undefined on a shorter list.
        ASSERT_GE(frames.size(), 4u);
        // The flag has to be read before the name is written, as the writing may change it.
        EXPECT_EQ(frames.front(), "247 4 0F00 n1");
        EXPECT_EQ(frames[2], "0 16 0E02 FFFF") << "saved after the name was written";
        // The clearing comes last, after the name and the save. Address 0 in the save above is the
        // Modbus broadcast address.
        EXPECT_EQ(frames.back() == "247 16 0F00 0000", c.Cleared);
        EXPECT_EQ(FSimulator.HoldingRegisters(247, 0x0F00, 1)[0], c.Cleared ? 0 : 0xAAAA);
    }
}

TEST_F(Procedures, ANameTheControllerCannotKeepIsLoggedAndNothingIsWritten)
{
    Identify(LaterHardware, CurrentSoftware);
    FSimulator.SetSiteName(247, "Old");
    TLogCapture log;
    const struct {
        // 32 characters still fit and 33 do not. The order matters: the name kept by the first
        // case is the one the later cases must leave in place.
        std::string Name;
        bool Kept;
    } cases[] = {{std::string(32, 'x'), true}, {std::string(33, 'x'), false}, {std::string(40, 'x'), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name.size());
        FSimulator.ClearRequests();
        FSimulator.SetReadSequence(247, TBank::Holding, 0x0E02, {1});
        EXPECT_EQ(TR3300Procedures::UpdateSitename(Services(), FR3300, c.Name), c.Kept);
        if (c.Kept)
            continue;
        // Takes the two characters after the address, the function code: "247 16 0E02" gives "16".
        // Reads are allowed, a write is not.
        for (const std::string &frame : Frames())
            EXPECT_NE(frame.substr(frame.find(' ') + 1, 2), "16") << frame;
        EXPECT_EQ(FSimulator.SiteName(247), std::string(32, 'x'));
    }
    const std::vector<TLogCapture::TLine> lines = TLogCapture::Containing("UpdateSitenameOnR3300:");
    // One line for each of the two refused names. The procedure returns false and raises nothing,
    // so the log is where the reason can be found.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Level, kltException);
    EXPECT_NE(lines[0].Message.find("32"), std::string::npos) << lines[0].Message;
    EXPECT_EQ(Holders(), 0);
}

TEST_F(Procedures, StringsAreAllFloatUnlessAConfiguredOneIsNot)
{
    Identify(LaterHardware, CurrentSoftware);
    std::vector<std::uint16_t> models(16, 0);
    // Strings 1 and 2 are configured. The other registers stay zero, so the state of string 3 must
    // not count.
    models[0] = models[1] = 1;
    FSimulator.SetInputRegisters(247, 0x1D00, models);
    const struct {
        std::uint16_t States; // strings 1-4, four bits each
        bool AllFloat;
    } cases[] = {
        {0x0011, true},  // 1 and 2 float
        {0x0041, false}, // 2 idle
        {0x0311, true},  // 3, not configured, in discharge
        {0x0010, false}, // 1 in charge
    };
    for (const auto &c : cases) {
        // Read from the lowest digit: 0x0041 has string 2 idle and fails, while 0x0311 has only
        // string 3 out of float and passes.
        SetStringStates(c.States);
        EXPECT_EQ(TR3300Procedures::CheckAllStringsAreFloat(Services(), FR3300), c.AllFloat) << c.States;
    }
}

TEST_F(Procedures, ForcedImpedanceMeasurementsGoToTheMonoblocksUnitOrTheString)
{
    Identify(LaterHardware, CurrentSoftware);
    // Monoblock 12 sits on unit 3 at channel 82. Its mapping is read at 0x1800 + 11 = 0x180B, and
    // the command then goes to unit 3 itself with 0x52, which is 82.
    FSimulator.SetMonoblockMappings(247, {{12, 3, 82}});
    const struct {
        int Number, Type;
        TFrames Frames;
    } cases[] = {
        {12, 1, {"247 4 180B n1", "3 16 D040 0052"}},
        {2, 2, {"247 16 7835 0001"}},
        {2, 3, {}},
    };
    // Type 1 measures a monoblock and type 2 a string, where string 2 is sent as 0001 to the
    // controller's own address. Another type sends nothing and raises nothing.
    for (const auto &c : cases) {
        FSimulator.ClearRequests();
        TR3300Procedures::ForceImpedance(Services(), FR3300, c.Number, c.Type);
        EXPECT_EQ(Frames(), c.Frames) << c.Type;
    }
}

// Without bus protocol II the flag is true and nothing is asked. With it the text decides: "DoNe
// 1" counts as done whatever its case and what follows, "open" does not.
TEST_F(Procedures, TheMaintenanceFlagIsReadOnlyWithBusProtocolII)
{
    const struct {
        const char *Hardware;
        const char *Text;
        bool Flag;
        std::size_t Frames;
    } cases[] = {{FirstHardware, "", true, 0}, {LaterHardware, "DoNe 1", true, 2}, {LaterHardware, "open", false, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Hardware + std::string(" ") + c.Text);
        Identify(c.Hardware, CurrentSoftware);
        FSimulator.SetHoldingRegisters(247, 0x7800, {1});
        std::vector<std::uint16_t> text(4, 0);
        // Two characters go into a register, the first in the high byte: "open" becomes 0x6F70,
        // 0x656E. The four registers hold eight characters at most, so a longer text in the table
        // would need more.
        for (std::size_t i = 0; c.Text[i] != 0; ++i)
            text[i / 2] |= static_cast<std::uint16_t>(static_cast<std::uint8_t>(c.Text[i]) << (i % 2 == 0 ? 8 : 0));
        FSimulator.SetInputRegisters(247, 0x5000, text);
        EXPECT_EQ(TR3300Procedures::GetMaintenanceFlag(Services(), FR3300), c.Flag);
        EXPECT_EQ(Frames().size(), c.Frames);
        // The cases change the hardware, and a connection that stays open would keep what it
        // learnt about the first one.
        FServices.CloseR3300Pool();
    }
}

} // namespace
