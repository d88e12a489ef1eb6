/*
 * Runs the engine's RealTime() calls against simulated controllers and checks both the records
 * handed back and the requests that reached the simulator. A test commits device inputs, calls
 * LoadStore so that the engine knows them, puts register values or a raw reply into the simulator,
 * and then makes the call. Inputs have to be stored before LoadStore, and where frames are
 * compared, ClearRequests comes after the setup so that its traffic is not counted. The fixtures
 * supply the shared settings, the simulator and the id of the controller under test. Throughout,
 * -1000000 stands for no value or no limit.
 */
#include "server/engine/tests/EngineControllersFixture.h"
#include "server/engine/tests/OwnSettings.h"
#include "server/engine/tests/StoredDeviceInput.h"

#include "KroShare/uIntegerItem.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputOhmicBaseline.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/measurements/uDataPoint.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uMinMaxData.h"
#include "model/measurements/uMonoblockRTData.h"
#include "server/controllers/tests/R3300RealTimeFixture.h"
#include "server/state/uRealTimeCacheSite.h"
#include "testing/uFakeClock.h"
#include "testing/uR3300Simulator.h"
#include "testing/uR3302Simulator.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

// A committed input of the class of its device type at the string and
// monoblock; `fill` sets what else the test needs.
int StoredInput(int r3300Id, int type, int stringNumber, int monoblockNumber, int level,
                const std::function<void(TDeviceInput &)> &fill = {})
{
    // The name and the default limits are set before `fill` runs, so whatever a test sets there
    // wins over the defaults. Type 1 at monoblock 1 is named "Input 1/1", which the limits test
    // expects to find in its records.
    return StoredDeviceInput(r3300Id, type, stringNumber, monoblockNumber, level, [&](TDeviceInput &input) {
        input.SetDeviceName("Input " + std::to_string(type) + "/" + std::to_string(monoblockNumber));
        SetDefaultDeviceInputLimits(input);
        if (fill)
            fill(input);
    });
}

// Sets the float limits alone; the charge, discharge and idle limits keep what the input already
// has. Tests pass -1000000 for the two warnings when only the alarm limits matter.
void SetFloatLimits(TDeviceInput &input, float low, float high, float warnLow, float warnHigh)
{
    input.SetFloatLimitLow(low);
    input.SetFloatLimitHigh(high);
    input.SetWarnFloatLow(warnLow);
    input.SetWarnFloatHigh(warnHigh);
}

// The R3302 reading of an input: scope-hierarchy id, measurement type id
// and value as the controller writes them.
std::string Reading(int shid, int mtid, const std::string &value)
{
    // Both ids and the value go out as quoted strings, so a text such as "nan" can be sent as well
    // as a number. Reading(12, 7, "53.5") gives ["12", "7", "53.5"].
    return "[\"" + std::to_string(shid) + "\", \"" + std::to_string(mtid) + "\", \"" + value + "\"]";
}

// Joins the readings into the JSON body of a real-time reply. The separator is added only once the
// list has text, so one reading gets no comma and no readings give an empty array.
std::string Measurements(const std::vector<std::string> &readings)
{
    std::string list;
    for (const std::string &reading : readings)
        list += (list.empty() ? "" : ", ") + reading;
    return R"({"measurements": [)" + list + R"(], "string_states": []})";
}

// The value of the first point of the type at the monoblock; NaN when none.
double ValueOf(const TDataPoints &points, int type, int monoblock)
{
    for (const TDataPoint *point : points.Records())
        if (point->GetMeasurementType() == type && point->GetMonoblockNumber() == monoblock)
            return point->GetValue();
    // NaN equals nothing and lies near nothing, so a missing point fails the EXPECT_DOUBLE_EQ or
    // EXPECT_NEAR around the call, where a 0 might pass by chance.
    return std::numeric_limits<double>::quiet_NaN();
}

// The real-time cache empty and REALTIME_CACHE_AGE at its default for each
// test.
class EngineRealTime : protected OwnSettings, public EngineControllers {
protected:
    // Bases are constructed in the order they are listed, so OwnSettings has to stay first:
    // EngineControllers is given FSettings in its constructor.
    EngineRealTime() : EngineControllers(FSettings)
    {
        // The cache test depends on this number: after 4 seconds it expects the cached value,
        // after 5 a new read.
        FSettings.Server.RealtimeCacheAge = 4;
    }
};

// A simulated R3300 at address 247 as controller FR3300.
class EngineR3300RealTime : public EngineRealTime {
protected:
    EngineR3300RealTime()
    {
        // The version is in place before the controller is added, so anything that asks the
        // simulator for it from then on gets this answer.
        FSimulator.SetVersionInfo(247, LaterGenerationHardware, "5.4.2");
        FR3300 = AddController("North", 1, "127.0.0.1", FSimulator.Port());
    }

    // The frames of the kind ("4 D1": real-time register reads of statistic
    // type 0) the simulator received, in short.
    std::vector<std::string> Frames(const std::string &kind)
    {
        std::vector<std::string> frames;
        for (const TR3300Request &request : FSimulator.Requests()) {
            const std::string frame = DescribeFrame(request);
            // The space in front ties the match to the start of a field: "4 D" finds "247 4 D100
            // n2" but would not match inside "14 D100". Frames keep the order in which they
            // arrived, and the tests compare that order too.
            if (frame.find(" " + kind) != std::string::npos)
                frames.push_back(frame);
        }
        return frames;
    }

    TR3300Simulator FSimulator;
    int FR3300 = 0;
};

// A simulated R3302 as controller FR3302.
class EngineR3302RealTime : public EngineRealTime {
protected:
    EngineR3302RealTime()
    {
        // Address and port both come from the simulator, so requests for this controller end at
        // FSimulator, where the tests script the replies and count the reads.
        FR3302 = AddController("South", 2, FSimulator.Address(), FSimulator.Port(TR3302Listener::Http));
    }

    TR3302Simulator FSimulator;
    int FR3302 = 0;
};

} // namespace

// Each row of the table is one point, checked twice: with a null inputs argument, so that the
// engine looks the input up itself, and with the inputs passed in. Both ways have to give the same
// record.
TEST_F(EngineRealTime, LimitsOfTheStateAskedWithValuesOnALimitInside)
{
    const int controller = StoreController();
    const int block = StoredInput(controller, 1, 1, 1, 3, [](TDeviceInput &input) {
        // Every limit here is exact in binary floating point, so a value such as 2.125 meets its
        // limit exactly after the step from float to double. With 2.1 the on-the-limit cases would
        // depend on rounding.
        SetFloatLimits(input, 2.0f, 2.5f, 2.125f, 2.375f);
        input.SetChgLimitLow(2.25f);
        input.SetChgLimitHigh(2.75f);
    });
    LoadStore();

    // Asked picks the limits. A value of 2.125 in a charging point (3) is below the charge limit
    // 2.25 and alarms when 5 is asked, but is inside the float limits from 2.0 when 2 is asked.
    // Alarm and warning are separate flags: 2.0 is on the alarm limit yet below the warning 2.125,
    // so it only warns, while 1.999 sets both.
    const struct {
        double Value;
        int PointState;
        int Asked;
        int LimitsState;
        double LowLimit;
        bool InAlarm;
        bool InWarning;
    } cases[] = {
        {2.0, 2, 2, 2, 2.0, false, true},          // on the low limit: inside
        {1.999, 2, 2, 2, 2.0, true, true},         // just below it
        {2.5, 2, 2, 2, 2.0, false, true},          // on the high limit
        {2.501, 2, 2, 2, 2.0, true, true},         // just above it
        {2.25, 2, 2, 2, 2.0, false, false},        // within both bands
        {2.125, 2, 2, 2, 2.0, false, false},       // on the low warning
        {-1000000, 2, 2, 2, 2.0, false, false},    // no value: limits, no flags
        {-1000405, 2, 2, 2, 2.0, false, false},    // a code
        {2.125, 3, 5, 3, 2.25, true, false},       // 5: the point's own state, charge
        {2.125, 3, 2, 2, 2.0, false, false},       // 2: float for every point
        {2.125, 0, 5, 0, -1000000, false, false},  // a state without limits
    };
    TDataPoints points;
    for (const auto &c : cases) {
        TDataPoint &point = *points.Add();
        point.SetDeviceInputId(block);
        point.SetMeasurementType(1);
        point.SetStringNumber(1);
        point.SetMonoblockNumber(1);
        point.SetValue(c.Value);
        point.SetStringState(c.PointState);
        point.EndUpdate();
    }
    // A point of an input nobody knows gives no record.
    TDataPoint &stray = *points.Add();
    // This test stores a single input, so an id 1000 above it belongs to none.
    stray.SetDeviceInputId(block + 1000);
    stray.EndUpdate();

    TDeviceInputs inputs;
    FEngine.DeviceInputs().GetDeviceInputsForMBString(controller, 1, inputs);
    // The pointer is typed because a braced list in a range-for needs one common element type; a
    // bare nullptr beside the other pointer would not compile.
    const TDeviceInputs *const fromStore = nullptr;
    for (const TDeviceInputs *given : {fromStore, static_cast<const TDeviceInputs *>(&inputs)}) {
        SCOPED_TRACE(given ? "inputs given" : "inputs from the store");
        // Each case on its own, in the state it asks for.
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const auto &c = cases[i];
            SCOPED_TRACE("case " + std::to_string(i));
            TDataPoints one;
            // The asked state applies to the whole call, so each point is copied into a collection
            // of its own, with the stray beside it. The single record expected below then proves
            // that the stray was dropped.
            one.Add()->Assign(*points.GetItem(static_cast<int>(i)));
            one.GetItem(0)->EndUpdate();
            one.Add()->Assign(stray);
            one.GetItem(1)->EndUpdate();
            TDataPointWithLimits out;
            FEngine.RealTime().ApplyLimitsToDataPoints(one, c.Asked, out, given);
            ASSERT_EQ(out.Count(), 1);
            const TDataPointWithLimit &record = *out.GetItem(0);
            EXPECT_EQ(record.GetLimitsStringState(), c.LimitsState);
            EXPECT_DOUBLE_EQ(record.GetLowLimit(), c.LowLimit);
            EXPECT_EQ(record.GetInAlarm(), c.InAlarm);
            EXPECT_EQ(record.GetInWarning(), c.InWarning);
            EXPECT_EQ(record.GetDeviceName(), "Input 1/1");
            // The value passes through unchanged, including the large negative codes that get no
            // flags.
            EXPECT_DOUBLE_EQ(record.GetValue(), c.Value);
        }
    }
}

TEST_F(EngineR3300RealTime, AMonoblockWithoutAChannelIsNotReadAndItsMappingIsDownloaded)
{
    StoredInput(FR3300, 1, 1, 1, 3, [](TDeviceInput &input) {
        input.SetConnectionString(EncodeMBConnStringWithLocation(1, 1, 0, 1, 1, 1));
    });
    StoredInput(FR3300, 1, 2, 30, 3); // "Index=2,MBIndex=30": no Mon, Port or Chan
    LoadStore();
    FSimulator.ClearRequests();

    TDataPoints points;
    // One monoblock without a location holds back the whole call: monoblock 1 is located, yet no
    // point comes back and no real-time register is read. A single job is queued instead.
    FEngine.RealTime().GetR3300MBRealTimeForMonoblocks(FR3300, List({1, 30}), 0, points);
    EXPECT_EQ(points.Count(), 0);
    EXPECT_EQ(Frames("4 D"), std::vector<std::string>{});
    EXPECT_EQ(Jobs(), (std::vector<TJob>{{FR3300, 2, 5, 0, 3}}));

    // The located monoblock alone is read.
    FSimulator.SetInputRegisters(247, 0xD100, {12500});
    FEngine.RealTime().GetR3300MBRealTimeForMonoblocks(FR3300, List({1}), 0, points);
    ASSERT_EQ(points.Count(), 1);
    // The voltage register counts thousandths: 12500 becomes 12.5.
    EXPECT_DOUBLE_EQ(points.GetItem(0)->GetValue(), 12.5);
    // Still the one job from the first call; a read in which every monoblock is located queues
    // nothing.
    EXPECT_EQ(Jobs().size(), 1u);
}

TEST_F(EngineR3300RealTime, MonoblockReadingsOneRequestPerBusUnitAndKind)
{
    // Monoblocks 1 and 2 on the controller's own unit, 3 on unit 5.
    const std::map<int, std::pair<int, int>> places = {{1, {0, 1}}, {2, {0, 2}}, {3, {5, 1}}};
    for (const auto &[monoblock, place] : places)
        for (const int type : {1, 5})
            StoredInput(FR3300, type, 1, monoblock, 3, [&](TDeviceInput &input) {
                // The third argument is the bus unit, with 0 for the controller's own (address 247
                // here), and the last is the position on that unit. Monoblock 3 is therefore the
                // first register of unit 5, not the third of unit 247.
                input.SetConnectionString(
                    EncodeMBConnStringWithLocation(1, monoblock, place.first, 1, 1, place.second));
            });
    LoadStore();
    // Registers follow the position on the unit: 12500 at D100 is monoblock 1 and 12600 at D101 is
    // monoblock 2.
    FSimulator.SetInputRegisters(247, 0xD100, {12500, 12600});
    FSimulator.SetInputRegisters(5, 0xD100, {12700});
    FSimulator.SetInputRegisters(247, 0xD000, {4100, 4200});
    FSimulator.SetInputRegisters(5, 0xD000, {4300});
    FSimulator.ClearRequests();

    TDataPoints voltages, ohmic;
    // Statistic type 0 reads from D100 and gives points of type 1; statistic type 1 reads from
    // D000 and gives points of type 5. Three monoblocks on two units therefore cost two frames for
    // each kind.
    FEngine.RealTime().GetR3300MBRealTimeForMonoblocks(FR3300, List({1, 2, 3}), 0, voltages);
    FEngine.RealTime().GetR3300MBRealTimeForMonoblocks(FR3300, List({1, 2, 3}), 1, ohmic);
    EXPECT_EQ(Frames("4 D"), (std::vector<std::string>{"247 4 D100 n2", "5 4 D100 n2", "247 4 D000 n2",
                                                       "5 4 D000 n2"}));
    EXPECT_DOUBLE_EQ(ValueOf(voltages, 1, 1), 12.5);
    EXPECT_DOUBLE_EQ(ValueOf(voltages, 1, 2), 12.6);
    EXPECT_DOUBLE_EQ(ValueOf(voltages, 1, 3), 12.7);
    // Ohmic registers are taken as they are, without the division by 1000 that voltages get.
    EXPECT_DOUBLE_EQ(ValueOf(ohmic, 5, 3), 4300);
    ASSERT_EQ(voltages.Count(), 3);
    // The raw register value is kept beside the scaled one: 12700 next to 12.7.
    EXPECT_EQ(voltages.GetItem(2)->GetRawValue(), 12700);
}

TEST_F(EngineR3300RealTime, MonoblockStatisticsOnlyOfTheBlocksHoldingAWantedMonoblock)
{
    FSimulator.ClearRequests();
    TMonoblockRTDatas records;
    TIntegerItems limitTable;
    TDeviceInputs ohmic, postTemperature;
    // Statistics are requested by block, and both block starts are one above a multiple of ten:
    // monoblock 5 lies in the block from 1, monoblock 1275 in the block from 1271, hexadecimal
    // 04F7. The records come back in ascending order although 1275 was asked for first, and the
    // other monoblocks of the two blocks are left out.
    FEngine.RealTime().GetMBRTDataForMonoblocks(FR3300, List({1275, 5}), records, false, limitTable, ohmic,
                                                postTemperature);
    EXPECT_EQ(Frames("16 1930"), (std::vector<std::string>{"247 16 1930 0001 0001", "247 16 1930 04F7 0001"}));
    ASSERT_EQ(records.Count(), 2);
    EXPECT_EQ(records.GetItem(0)->GetMBIndex(), 5);
    EXPECT_EQ(records.GetItem(1)->GetMBIndex(), 1275);
}

TEST_F(EngineR3302RealTime, ASecondReadWithinTheCacheAgeAsksTheControllerNothing)
{
    // Time moves only through Advance, so the edge of the cache age is tested to the second
    // without waiting.
    TFakeClock clock(EncodeDateTime(2026, 3, 1, 12, 0, 0, 0));
    StoredInput(FR3302, 3, 1, 0, 2, [](TDeviceInput &input) {
        // These two ids tie the input to its reading: the replies below carry scope 12 and
        // measurement type 7.
        input.SetScopeHierarchyId(12);
        input.SetMeasurementTypeId(7);
        SetFloatLimits(input, 50, 56, -1000000, -1000000);
    });
    LoadStore();
    // Returns 0.0 when there is not exactly one point, so a wrong count shows up as a failed
    // comparison and not as access to a missing item.
    const auto read = [&] {
        TDataPointWithLimits out;
        FEngine.RealTime().GetStringRealTimeDataPoints(FR3302, List({1}), out);
        EXPECT_EQ(out.Count(), 1);
        return out.Count() == 1 ? out.GetItem(0)->GetValue() : 0.0;
    };
    const auto reads = [&] { return FSimulator.Requests("GET", R3302SimPath::Realtime).size(); };

    // A failed read leaves nothing cached: the next call reads again.
    FSimulator.Fault({.Method = "GET", .Path = R3302SimPath::Realtime, .Status = 500});
    TDataPointWithLimits failed;
    EXPECT_ANY_THROW(FEngine.RealTime().GetStringRealTimeDataPoints(FR3302, List({1}), failed));
    // Drops the failed request, so that the counts below start at zero.
    FSimulator.ClearRequests();

    FSimulator.SetRawReply("GET", R3302SimPath::Realtime, Measurements({Reading(12, 7, "53.5")}));
    EXPECT_DOUBLE_EQ(read(), 53.5);
    EXPECT_EQ(reads(), 1u);
    // The controller now answers differently. Getting 53.5 again after this can only come from the
    // cache, and 54.5 only from a new read.
    FSimulator.SetRawReply("GET", R3302SimPath::Realtime, Measurements({Reading(12, 7, "54.5")}));
    clock.Advance(std::chrono::seconds(4));
    EXPECT_DOUBLE_EQ(read(), 53.5); // 4 whole seconds are not more than 4
    EXPECT_EQ(reads(), 1u);
    clock.Advance(std::chrono::seconds(1));
    EXPECT_DOUBLE_EQ(read(), 54.5);
    EXPECT_EQ(reads(), 2u);
}

TEST_F(EngineR3302RealTime, ModuleValuesFromTheBlocksOfTheModule)
{
    // String 1: its current at scope 10 names the monoblock reading; blocks
    // 1 to 8 at scopes 101 to 108 form the module of block 1 (scope 200).
    StoredInput(FR3302, 4, 1, 0, 2, [](TDeviceInput &input) {
        input.SetScopeHierarchyId(10);
        input.SetMeasurementTypeId(4);
    });
    // Voltage and temperature of a block share its scope and differ in the measurement type, 1
    // against 3. The pair of both ids is what finds the input for a reading.
    for (int block = 1; block <= 8; ++block) {
        StoredInput(FR3302, 1, 1, block, 3, [&](TDeviceInput &input) {
            input.SetScopeHierarchyId(100 + block);
            input.SetMeasurementTypeId(1);
        });
        StoredInput(FR3302, 7, 1, block, 3, [&](TDeviceInput &input) {
            input.SetScopeHierarchyId(100 + block);
            input.SetMeasurementTypeId(3);
        });
    }
    // Remembers the input ids by type, to check further down that a calculated point carries the
    // id of the module's input for it.
    std::map<int, int> moduleInputs;
    for (const int type : {68, 70, 71})
        moduleInputs[type] = StoredInput(FR3302, type, 1, 1, 4, [&](TDeviceInput &input) {
            input.SetScopeHierarchyId(200);
            input.SetMeasurementTypeId(type);
        });
    LoadStore();

    // Three block voltages read, five do not; every temperature below zero.
    std::vector<std::string> readings = {Reading(101, 1, "3.30"), Reading(102, 1, "3.32"), Reading(103, 1, "3.31"),
                                         Reading(200, 68, "10.00")};
    // These five blocks have readings that are not numbers. They must neither turn the module sum
    // into NaN nor count as zero in the lowest voltage.
    for (int block = 4; block <= 8; ++block)
        readings.push_back(Reading(100 + block, 1, "nan"));
    // Gives -9.0 to -2.0. As all are negative, a highest value that started from 0 would make the
    // spread 9 and not 7.
    for (int block = 1; block <= 8; ++block)
        readings.push_back(Reading(100 + block, 3, std::to_string(-10 + block) + ".0"));
    // The path ends in the scope of the string's current input, 10, since that is the reading the
    // engine asks for.
    FSimulator.SetRawReply("GET", std::string(R3302SimPath::Realtime) + "/10", Measurements(readings));

    TDataPoints points;
    FEngine.RealTime().GetRealTimeDataPointsForMonoblocks(FR3302, 1, points);
    // 3.30 + 3.32 + 3.31 = 9.93. The variation is 3.32 - 3.30 = 0.02, and the sense difference is
    // the module voltage of 10.00 less the sum, 0.07. The tolerance allows for float rounding.
    EXPECT_NEAR(ValueOf(points, 73, 1), 9.93, 1e-5);  // the module sum
    EXPECT_NEAR(ValueOf(points, 71, 1), 0.02, 1e-5);  // block voltage variation
    EXPECT_NEAR(ValueOf(points, 70, 1), 0.07, 1e-5);  // sense difference to the module voltage
    EXPECT_NEAR(ValueOf(points, 72, 1), 7.0, 1e-5);   // -9 to -2 °C
    // The points handed out are whole copies of the cached ones.
    {
        const std::shared_ptr<TRealTimeCacheSite> entry =
            FServices.RealTimeCache().GetSiteCache("SUMMARY", FR3302, List({1}));
        // The cached points are read under the entry's lock. The lock is declared after the shared
        // pointer, so it is released before the pointer lets the entry go.
        TRealTimeDataLock lock(*entry);
        ASSERT_EQ(points.Count(), lock.Data().Count());
        for (int i = 0; i < points.Count(); ++i)
            for (const TItemField &field : TDataPoint::StaticClass().Fields())
                EXPECT_EQ(points.GetItem(i)->GetFieldByName(field.Name),
                          lock.Data().GetItem(i)->GetFieldByName(field.Name))
                    << field.Name;
    }
    for (const TDataPoint *point : points.Records()) {
        if (point->GetMeasurementType() == 71) {
            EXPECT_EQ(point->GetDeviceInputId(), moduleInputs[71]);
        }
        if (point->GetMeasurementType() == 72) {
            EXPECT_EQ(point->GetDeviceInputId(), 0); // the module has no such input
        }
    }
}

TEST_F(EngineRealTime, AHistoricDayTakesTheStateItsReadingsGive)
{
    const int controller = StoreController();
    const int voltage = StoredInput(controller, 3, 1, 0, 2, [](TDeviceInput &input) {
        // The cast is to a reference, so an input of another class throws here and the test does
        // not go on with a wrong object.
        dynamic_cast<TDeviceInputStringVoltage &>(input).SetFloatVoltage(2.25);
    });
    const int current = StoredInput(controller, 4, 1, 0, 2, [](TDeviceInput &input) {
        auto &thresholds = dynamic_cast<TDeviceInputCurrent &>(input);
        thresholds.SetDischargeThreshold(-2);
        thresholds.SetChargeThreshold(3);
    });
    std::vector<int> blocks;
    for (int block = 1; block <= 2; ++block)
        blocks.push_back(StoredInput(controller, 1, 1, block, 3, [](TDeviceInput &input) {
            // Each state has a low limit of its own: 2.125 floating, 1.75 discharging, 2.25
            // charging and 2.0 idle. The limit in a record therefore tells which set was applied.
            SetFloatLimits(input, 2.125f, 2.5f, -1000000, -1000000);
            input.SetDchgLimitLow(1.75f);
            input.SetChgLimitLow(2.25f);
            input.SetIdleLimitLow(2.0f);
        }));
    LoadStore();

    const TDateTime day = EncodeDateTime(2026, 2, 10, 0, 0, 0, 0);
    // The current is compared with the thresholds -2 and 3 first; between them the mean of the
    // blocks decides. (2.375 + 2.125) / 2 = 2.25 reaches the float voltage, while (2.25 + 2.125) /
    // 2 = 2.1875 does not.
    const struct {
        double Current;
        double Blocks[2];
        int State;
        double BlockLowLimit;
    } cases[] = {
        {0, {2.375, 2.125}, 2, 2.125},    // mean 2.25, the float voltage: floating
        {-2.5, {2.375, 2.125}, 4, 1.75},  // below the discharge threshold
        {3.5, {2.375, 2.125}, 3, 2.25},   // above the charge threshold
        {0, {2.25, 2.125}, 1, 2.0},       // mean below the float voltage: idle
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("current " + std::to_string(c.Current));
        {
            // Removes the summaries of the previous case, which would otherwise mix with this
            // one's. The inner scope gives the access lock back before SaveSummaryData runs.
            TKroItemAccessLock access;
            access->ExecSQLUpdate("DELETE FROM " + access->ClassNameToTable(&TDeviceInputSummary::StaticClass()));
        }
        TDeviceInputSummarys summaries;
        const auto summary = [&](int input, double average, TDateTime time) {
            TDeviceInputSummary &record = *summaries.Add();
            record.SetDeviceInputID(input);
            record.SetAverage(static_cast<float>(average));
            record.SetInputTime(time);
            record.EndUpdate();
        };
        // A TDateTime counts days, so 0.5 is noon and the 1.5 further down is noon of the next
        // day.
        const TDateTime noon = day + 0.5;
        // The string voltage stays at 4.5, or 2.25 for each of the two blocks, in every case. The
        // idle case shows that the mean comes from the block readings and not from this value.
        summary(voltage, 4.5, noon);
        summary(current, c.Current, noon);
        summary(blocks[0], c.Blocks[0], noon);
        summary(blocks[1], c.Blocks[1], noon);
        summary(blocks[0], 1.0, day + 1.5); // the next day's reading does not count
        FEngine.Measurements().SaveSummaryData(summaries);

        TDataPointWithLimits out;
        // The time asked for is six in the morning, before the readings at noon: the call covers
        // the whole day, not only what was read up to that moment.
        FEngine.RealTime().GetHistoricDataPointWithLimits(controller, 1, -3, day + 0.25, out);
        // The string's voltage and current and the two blocks; each of them carries the state
        // worked out for the string.
        ASSERT_EQ(out.Count(), 4);
        for (const TDataPointWithLimit *record : out.Records()) {
            EXPECT_EQ(record->GetLimitsStringState(), c.State);
            if (record->GetMeasurementType() == 1) {
                EXPECT_FLOAT_EQ(record->GetLowLimit(), c.BlockLowLimit);
            }
        }
    }
}

TEST_F(EngineR3300RealTime, MonoblockPointsWithLimitsReadingStatusAndBaselines)
{
    for (int monoblock = 1; monoblock <= 2; ++monoblock)
        for (const int type : {1, 5, 7})
            StoredInput(FR3300, type, 1, monoblock, 3, [&](TDeviceInput &input) {
                input.SetConnectionString(EncodeMBConnStringWithLocation(1, monoblock, 0, 1, 1, monoblock));
                // The ohmic limits are placed so that 4100 of monoblock 1 is inside and 4200 of
                // monoblock 2 is above.
                if (type == 5)
                    SetFloatLimits(input, 3000, 4150, -1000000, -1000000);
            });
    // The baseline has no register of its own: its point takes the stored 4000, so no further
    // frame is expected for it.
    StoredInput(FR3300, 12, 1, 1, 3, [](TDeviceInput &input) {
        dynamic_cast<TDeviceInputOhmicBaseline &>(input).SetBaseline(4000);
    });
    LoadStore();
    FSimulator.SetInputRegisters(247, 0xD100, {12500, 12600});
    FSimulator.SetInputRegisters(247, 0xD000, {4100, 4200});
    FSimulator.SetInputRegisters(247, 0xD200, {250, 260});
    FSimulator.SetInputRegisters(247, 0xD600, {1, 2}); // monoblock 1 measured now, 2 next
    FSimulator.ClearRequests();

    TDataPointWithLimits out;
    FEngine.RealTime().GetRealTimeDataPointsWithLimitsForMonoblocks(FR3300, 1, 2, out);
    EXPECT_EQ(Frames("4 D"),
              (std::vector<std::string>{"247 4 D100 n2", "247 4 D000 n2", "247 4 D200 n2", "247 4 D600 n2"}));
    std::map<std::pair<int, int>, const TDataPointWithLimit *> byTypeAndMonoblock;
    for (const TDataPointWithLimit *record : out.Records())
        byTypeAndMonoblock[{record->GetMeasurementType(), record->GetMonoblockNumber()}] = record;
    // Three types at two monoblocks make six points, and the one baseline makes seven. The size is
    // asserted before the lookups because operator[] adds a null pointer for a missing key.
    ASSERT_EQ(byTypeAndMonoblock.size(), 7u);
    const TDataPointWithLimit &measuring = *byTypeAndMonoblock[{5, 1}];
    EXPECT_TRUE(measuring.GetIsProcessing());
    EXPECT_FALSE(measuring.GetIsProcessingNext());
    EXPECT_FALSE(measuring.GetInAlarm());
    const TDataPointWithLimit &next = *byTypeAndMonoblock[{5, 2}];
    EXPECT_FALSE(next.GetIsProcessing());
    EXPECT_TRUE(next.GetIsProcessingNext());
    EXPECT_TRUE(next.GetInAlarm()); // 4200 above 4150
    const auto valueOf = [&](int type, int monoblock) { return byTypeAndMonoblock[{type, monoblock}]->GetValue(); };
    EXPECT_DOUBLE_EQ(valueOf(12, 1), 4000);
    EXPECT_DOUBLE_EQ(valueOf(1, 2), 12.6);
    // Temperature registers count tenths: 250 becomes 25.0.
    EXPECT_DOUBLE_EQ(valueOf(7, 1), 25.0);

    // The cached values again; only the reading status is read anew.
    FSimulator.ClearRequests();
    TDataPointWithLimits again;
    FEngine.RealTime().GetRealTimeDataPointsWithLimitsForMonoblocks(FR3300, 1, 2, again);
    // The status at D600 tells which monoblock is being measured at the moment, so it is read on
    // each call while the values come from the cache.
    EXPECT_EQ(Frames("4 D"), std::vector<std::string>{"247 4 D600 n2"});
    EXPECT_EQ(again.Count(), 7);
}

TEST_F(EngineR3302RealTime, LowestAndHighestOfEachMonoblockTypeInDisplayOrder)
{
    // The records take their device name from this string voltage input, not from the monoblock
    // inputs they summarise.
    StoredInput(FR3302, 3, 1, 0, 2, [](TDeviceInput &input) { input.SetDeviceName("Battery A"); });
    StoredInput(FR3302, 4, 1, 0, 2, [](TDeviceInput &input) {
        input.SetScopeHierarchyId(10);
        input.SetMeasurementTypeId(4);
    });
    // The lowest and highest values sit at different blocks for each type, so a mixed-up block
    // number shows: voltages run from block 2 to block 3, temperatures from block 1 to block 2.
    const std::map<int, std::vector<std::string>> values = {{1, {"3.30", "3.10", "3.40"}},
                                                            {7, {"21.0", "25.0", "23.0"}}};
    std::vector<std::string> readings;
    for (const int type : {7, 1}) // temperatures listed first: the display order puts voltages first
        for (int block = 1; block <= 3; ++block) {
            const int mtid = type == 1 ? 1 : 3;
            StoredInput(FR3302, type, 1, block, 3, [&](TDeviceInput &input) {
                input.SetScopeHierarchyId(100 + block);
                input.SetMeasurementTypeId(mtid);
            });
            readings.push_back(Reading(100 + block, mtid, values.at(type)[static_cast<std::size_t>(block - 1)]));
        }
    LoadStore();
    FSimulator.SetRawReply("GET", std::string(R3302SimPath::Realtime) + "/10", Measurements(readings));

    TMinMaxDatas data;
    FEngine.RealTime().GetRealTimeMinMaxData(FR3302, List({1}), data);
    ASSERT_EQ(data.Count(), 2);
    // The voltage average is (3.30 + 3.10 + 3.40) / 3 = 3.26667, written here with four decimals,
    // hence the wider tolerance of 1e-4 in its check.
    const struct {
        int Type;
        int MinMB;
        double MinValue;
        int MaxMB;
        double MaxValue;
        double Average;
    } expected[] = {{1, 2, 3.1, 3, 3.4, 3.2667}, {7, 1, 21.0, 2, 25.0, 23.0}};
    for (int i = 0; i < 2; ++i) {
        const TMinMaxData &record = *data.GetItem(i);
        const auto &e = expected[i];
        SCOPED_TRACE("type " + std::to_string(e.Type));
        EXPECT_EQ(record.GetDeviceType(), e.Type);
        EXPECT_EQ(record.GetR3300ID(), FR3302);
        EXPECT_EQ(record.GetStringNumber(), 1);
        EXPECT_EQ(record.GetDeviceName(), "Battery A");
        EXPECT_EQ(record.GetMinMB(), e.MinMB);
        EXPECT_NEAR(record.GetMinValue(), e.MinValue, 1e-5);
        EXPECT_EQ(record.GetMaxMB(), e.MaxMB);
        EXPECT_NEAR(record.GetMaxValue(), e.MaxValue, 1e-5);
        EXPECT_NEAR(record.GetAverage(), e.Average, 1e-4);
        EXPECT_NEAR(record.GetVariation(), e.MaxValue - e.MinValue, 1e-5);
    }
}

TEST_F(EngineR3300RealTime, RefreshedStatisticsTakeTheMonoblockConfigurationAndSaveTheChangedInputs)
{
    FSimulator.SetBusProtocolII(247, true);
    // Every monoblock's extended configuration: base ohmic value 4660 with
    // limit index 21, post temperatures 10 to 25 °C (stored 20 °C higher).
    std::vector<std::uint8_t> configuration(31, 0);
    configuration[1] = 0x02;
    configuration[15] = 0x34;
    configuration[16] = 0x12;
    configuration[17] = 21;
    configuration[21] = 45;
    configuration[22] = 30;
    FSimulator.CustomReply(247, configuration);
    const int ohmic = StoredInput(FR3300, 5, 1, 1, 3, [](TDeviceInput &input) {
        // The stored values, 4000 with 10 percent and so 3600 to 4400, differ from all that the
        // controller reports; finding them after the refresh would mean it had changed nothing.
        auto &impedance = dynamic_cast<TDeviceInputImpedance &>(input);
        impedance.SetBaseline(4000);
        impedance.SetLimitPercent(10);
        SetFloatLimits(input, 3600, 4400, -1000000, -1000000);
    });
    // This input belongs to monoblock 2 and the ohmic one to monoblock 1, so the first record
    // shows the ohmic update and the second the temperature update.
    const int postTemperature = StoredInput(FR3300, 7, 1, 2, 3, [](TDeviceInput &input) {
        SetFloatLimits(input, 5, 30, -1000000, -1000000);
    });
    LoadStore();
    TIntegerItems limitTable;
    // The controller reports an index, not a percentage; this table turns 21 into 12 percent. The
    // limits become 4660 * 1.12 = 5219.2 and 4660 * 0.88 = 4100.8.
    TIntegerItem &entry = *limitTable.Add();
    entry.SetIntegerItemID(21);
    entry.SetValue(12);
    entry.EndUpdate();

    TDeviceInputs ohmicInputs, postTemperatureInputs;
    FEngine.DeviceInputs().GetDeviceInputsForMBString(FR3300, 1, ohmicInputs, 5);
    FEngine.DeviceInputs().GetDeviceInputsForMBString(FR3300, 1, postTemperatureInputs, 7);
    TMonoblockRTDatas records;
    // With refresh set, the configuration goes into the records, into the inputs passed in, and
    // into the store and the database.
    FEngine.RealTime().GetMBRTData(FR3300, 1, records, true, limitTable, ohmicInputs, postTemperatureInputs);
    // The whole block of ten is returned, although only monoblocks 1 and 2 have inputs here.
    ASSERT_EQ(records.Count(), 10);
    const TMonoblockRTData &first = *records.GetItem(0);
    EXPECT_FLOAT_EQ(first.GetImpBaseline(), 4660);
    EXPECT_FLOAT_EQ(first.GetImpHighLimit(), 4660 * 1.12f);
    EXPECT_FLOAT_EQ(first.GetImpLowLimit(), 4660 * 0.88f);
    EXPECT_EQ(first.GetImpLimitPercent(), 12);
    const TMonoblockRTData &second = *records.GetItem(1);
    EXPECT_FLOAT_EQ(second.GetPostTempHighLimit(), 25);
    EXPECT_FLOAT_EQ(second.GetPostTempLowLimit(), 10);
    EXPECT_FLOAT_EQ(records.GetItem(2)->GetPostTempHighLimit(), -1000000); // no input

    // The store and the database hold what the controller configured.
    for (const bool fromDatabase : {false, true}) {
        TDeviceInputs saved;
        // Read once from the store and once from the database, since an update that reached only
        // one of them would be lost or stay unseen.
        FEngine.DeviceInputs().GetDeviceInputsByID(List({ohmic, postTemperature}), &saved, fromDatabase);
        ASSERT_EQ(saved.Count(), 2);
        const auto &savedOhmic = dynamic_cast<const TDeviceInputImpedance &>(*saved.GetItem(0));
        EXPECT_FLOAT_EQ(savedOhmic.GetBaseline(), 4660);
        EXPECT_FLOAT_EQ(savedOhmic.GetFloatLimitHigh(), 4660 * 1.12f);
        EXPECT_EQ(savedOhmic.GetLimitPercent(), 12);
        EXPECT_FLOAT_EQ(saved.GetItem(1)->GetFloatLimitHigh(), 25);
    }

    // Without refresh the records take the inputs' limits as they are.
    TMonoblockRTDatas plain;
    // The input collections were loaded before the refresh and not again since. The limit 4660 *
    // 1.12 in place of the stored 4400 shows that the refresh changed these very objects.
    FEngine.RealTime().GetMBRTData(FR3300, 1, plain, false, limitTable, ohmicInputs, postTemperatureInputs);
    EXPECT_FLOAT_EQ(plain.GetItem(0)->GetImpHighLimit(), 4660 * 1.12f);
    EXPECT_FLOAT_EQ(plain.GetItem(1)->GetPostTempLowLimit(), 10);
}

TEST_F(EngineR3300RealTime, MonoblockRecordsWithLimitsReadOnlyTheKindsWantedAndGiven)
{
    for (int monoblock = 1; monoblock <= 2; ++monoblock)
        for (const int type : {1, 5})
            StoredInput(FR3300, type, 1, monoblock, 3, [&](TDeviceInput &input) {
                input.SetConnectionString(EncodeMBConnStringWithLocation(1, monoblock, 0, 1, 1, monoblock));
                input.SetChgLimitLow(12.25f);
                input.SetChgLimitHigh(14.5f);
            });
    LoadStore();
    FSimulator.SetInputRegisters(247, 0xD100, {12500, 12600});
    // `none` stays empty and is passed as the ohmic inputs. ohmicInputs goes in the place of the
    // post temperature inputs, where it only has to be non-empty.
    TDeviceInputs voltageInputs, ohmicInputs, none;
    FEngine.DeviceInputs().GetDeviceInputsForMBString(FR3300, 1, voltageInputs, 1);
    FEngine.DeviceInputs().GetDeviceInputsForMBString(FR3300, 1, ohmicInputs, 5);
    FSimulator.ClearRequests();

    TMonoblockRTDatas records;
    // Ohmic values wanted without inputs, post temperatures given and not
    // wanted: only the voltages are read; mode 0 takes the charge limits.
    FEngine.RealTime().GetR3300MBRTDataWithLimits(FR3300, 0, List({1, 2}), true, true, false, voltageInputs, none,
                                                  ohmicInputs, records);
    // A kind is read only when it is both wanted and has inputs, so neither D000 for ohmic values
    // nor D200 for temperatures appears.
    EXPECT_EQ(Frames("4 D"), std::vector<std::string>{"247 4 D100 n2"});
    ASSERT_EQ(records.Count(), 2);
    const TMonoblockRTData &second = *records.GetItem(1);
    EXPECT_EQ(second.GetMBIndex(), 2);
    EXPECT_FLOAT_EQ(second.GetVoltage(), 12.6f);
    EXPECT_FLOAT_EQ(second.GetLowLimit(), 12.25f);
    EXPECT_FLOAT_EQ(second.GetHighLimit(), 14.5f);
    // A kind that was not read stays at no value, so it cannot be taken for a measured zero.
    EXPECT_FLOAT_EQ(second.GetImp(), -1000000);
}
