#include "model/measurements/uDataPointWithLimit.h"
#include "model/rules/uDataPointWithLimitBroker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace model;

namespace {

constexpr double NoValue = -1000000;
constexpr int Any = AnyDataPointField;

// Measurement types: block voltage and block temperature are monoblock
// level, string voltage and current string level.
constexpr int BlockVoltage = 1;
constexpr int StringVoltage = 3;
constexpr int StringCurrent = 4;
constexpr int BlockTemperature = 7;

struct TReading {
    int R3300ID = 1;
    int StringNumber = 1;
    int MonoblockNumber = 1;
    int MeasurementType = BlockVoltage;
    double Value = 0;
    bool InAlarm = false;
    bool InWarning = false;
    bool IsProcessing = false;
    int LimitsStringState = 2;
    double LowLimit = NoValue;
    double HighWarning = NoValue;
};

void Add(TDataPointWithLimits &readings, const TReading &r)
{
    TDataPointWithLimit *reading = readings.Add();
    reading->SetR3300ID(r.R3300ID);
    reading->SetStringNumber(r.StringNumber);
    reading->SetMonoblockNumber(r.MonoblockNumber);
    reading->SetMeasurementType(r.MeasurementType);
    reading->SetValue(r.Value);
    reading->SetRawValue(r.Value * 10);
    reading->SetInAlarm(r.InAlarm);
    reading->SetInWarning(r.InWarning);
    reading->SetIsProcessing(r.IsProcessing);
    reading->SetLimitsStringState(r.LimitsStringState);
    reading->SetLowLimit(r.LowLimit);
    reading->SetHighLimit(NoValue);
    reading->SetLowWarning(NoValue);
    reading->SetHighWarning(r.HighWarning);
    reading->SetDeviceInputId(100 + r.MonoblockNumber);
    reading->SetDeviceName("Input " + std::to_string(r.MonoblockNumber));
    reading->EndUpdate();
}

void Update(TDataPointWithLimitBroker &broker, const std::vector<TReading> &readings)
{
    TDataPointWithLimits list;
    for (const TReading &r : readings)
        Add(list, r);
    broker.UpdateData(list);
}

std::vector<int> KeysOf(const TDataPointWithLimits &readings)
{
    std::vector<int> keys;
    for (const TDataPointWithLimit *reading : readings.Records())
        keys.push_back(reading->GetDataPointWithLimitID());
    return keys;
}

std::vector<double> ValuesOf(const TDataPointWithLimits &readings)
{
    std::vector<double> values;
    for (const TDataPointWithLimit *reading : readings.Records())
        values.push_back(reading->GetValue());
    return values;
}

TEST(DataPointBroker, AReadingSeenAgainKeepsItsKeyAndTakesTheNewValues)
{
    TDataPointWithLimitBroker broker;
    Update(broker, {{.MonoblockNumber = 1, .Value = 2.1}, {.MonoblockNumber = 2, .Value = 2.2}});
    Update(broker, {{.MonoblockNumber = 2, .Value = 2.5, .InAlarm = true, .LimitsStringState = 4},
                    {.MonoblockNumber = 3, .Value = 2.3}});

    TDataPointWithLimits all;
    broker.TakeCopy(all);
    EXPECT_EQ(KeysOf(all), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ValuesOf(all), (std::vector<double>{2.1, 2.5, 2.3}));
    const TDataPointWithLimit *second = broker.GetDataPointByKey(2);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->GetInAlarm());
    EXPECT_EQ(second->GetLimitsStringState(), 4);
    EXPECT_DOUBLE_EQ(second->GetRawValue(), 25);
    EXPECT_EQ(second->GetDeviceName(), "Input 2");
    EXPECT_EQ(broker.GetDataPointByKey(4), nullptr);

    // The same reading twice in one set is still one reading.
    Update(broker, {{.MonoblockNumber = 4, .Value = 1}, {.MonoblockNumber = 4, .Value = 2}});
    broker.TakeCopy(all);
    EXPECT_EQ(KeysOf(all), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_DOUBLE_EQ(broker.GetDataPointByKey(4)->GetValue(), 2);
}

TEST(DataPointBroker, KeysAreNeverHandedOutTwice)
{
    TDataPointWithLimitBroker broker;
    Update(broker, {{.MonoblockNumber = 1}, {.MonoblockNumber = 2}});
    broker.Clear();
    EXPECT_EQ(broker.GetDataPointByKey(1), nullptr);
    Update(broker, {{.MonoblockNumber = 1}});
    EXPECT_EQ(broker.GetDataPointKey(1, 1, 1, BlockVoltage), 3);
    EXPECT_NE(broker.GetDataPointByKey(3), nullptr);
}

TEST(DataPointBroker, LookUpsMatchAnyValueOnlyWhereTheyTakeIt)
{
    TDataPointWithLimitBroker broker;
    Update(broker, {{.R3300ID = 1, .StringNumber = 2, .MonoblockNumber = 5, .Value = 2.05},
                    {.R3300ID = 1, .StringNumber = 1, .MonoblockNumber = 5, .Value = 1.05},
                    {.R3300ID = 2, .StringNumber = 1, .MonoblockNumber = 5, .Value = 9.05}});

    const TDataPointWithLimit *any = broker.GetDataPoint(1, Any, 5, BlockVoltage);
    ASSERT_NE(any, nullptr);
    EXPECT_DOUBLE_EQ(any->GetValue(), 2.05); // the first in holding order
    EXPECT_EQ(broker.GetDataPointKey(1, Any, 5, BlockVoltage), -1);
    EXPECT_EQ(broker.GetDataPointKey(1, 1, 5, BlockVoltage), 2);
    EXPECT_EQ(broker.GetDataPoint(3, Any, Any, Any), nullptr);
    EXPECT_EQ(broker.GetDataPoint(Any, Any, Any, Any), broker.GetDataPointByKey(1));

    TDataPointWithLimits found;
    broker.GetDataPoints(Any, 1, Any, Any, found);
    EXPECT_EQ(KeysOf(found), (std::vector<int>{2, 3}));
    // Copies, not the held readings.
    EXPECT_NE(found.GetItem(0), broker.GetDataPointByKey(2));
}

TEST(DataPointBroker, KeysByMonoblockAndReadingsByKey)
{
    TDataPointWithLimitBroker broker;
    Update(broker, {{.MonoblockNumber = 3},
                    {.MonoblockNumber = 1},
                    {.MonoblockNumber = 2},
                    {.MonoblockNumber = 2, .MeasurementType = BlockTemperature},
                    {.StringNumber = 2, .MonoblockNumber = 2}});
    std::vector<int> keys{99};
    broker.GetDataPointKeys(1, 1, 1, 3, BlockVoltage, keys);
    EXPECT_EQ(keys, (std::vector<int>{99, 2, 3, 1}));
    std::vector<int> none;
    broker.GetDataPointKeys(1, 1, 1, 0, BlockVoltage, none);
    broker.GetDataPointKeys(1, Any, 1, 3, BlockVoltage, none);
    EXPECT_TRUE(none.empty());

    TDataPointWithLimits readings;
    broker.GetDataPointsByKeys({4, 1, 77, 2}, readings);
    EXPECT_EQ(KeysOf(readings), (std::vector<int>{4, 1, 2}));
}

TEST(DataPointBroker, ReadingsOfAStringComeSortedByStringAndMonoblock)
{
    TDataPointWithLimitBroker broker;
    Update(broker, {{.StringNumber = 2, .MonoblockNumber = 1},
                    {.StringNumber = 1, .MonoblockNumber = 3},
                    {.StringNumber = 1, .MonoblockNumber = 0, .MeasurementType = StringVoltage},
                    {.StringNumber = 1, .MonoblockNumber = 2, .IsProcessing = true},
                    {.StringNumber = 2, .MonoblockNumber = 2, .IsProcessing = true}});
    TDataPointWithLimits readings;
    broker.GetDataPointsForString(1, Any, Any, Any, readings);
    EXPECT_EQ(KeysOf(readings), (std::vector<int>{3, 4, 2, 1, 5}));

    TDataPointWithLimits processing;
    broker.GetProcessingPoints(1, 1, Any, processing);
    EXPECT_EQ(KeysOf(processing), (std::vector<int>{4}));
    broker.GetProcessingPoints(Any, Any, BlockVoltage, processing);
    EXPECT_EQ(KeysOf(processing), (std::vector<int>{4, 4, 5}));
}

TEST(DataPointBroker, StringStateComesFromTheStringVoltage)
{
    TDataPointWithLimitBroker broker;
    Update(broker, {{.StringNumber = 1, .MonoblockNumber = 1, .LimitsStringState = 4},
                    {.StringNumber = 2, .MonoblockNumber = 0, .MeasurementType = StringVoltage,
                     .LimitsStringState = 1}});
    EXPECT_EQ(broker.GetStringState(1, 1), 3);
    EXPECT_EQ(broker.GetStringState(1, 2), 1);
    EXPECT_EQ(broker.GetStringState(Any, Any), 1);
    EXPECT_EQ(broker.GetStringState(2, 2), 3);
}

TEST(DataPointBroker, StringsMonoblocksTypesAndLimitsOfTheReadings)
{
    TDataPointWithLimitBroker broker;
    Update(broker, {{.StringNumber = 3, .MonoblockNumber = 4},
                    {.StringNumber = 1, .MonoblockNumber = 2, .LowLimit = 1.8},
                    {.StringNumber = 3, .MonoblockNumber = 0, .MeasurementType = StringVoltage},
                    {.StringNumber = 1, .MonoblockNumber = 9, .MeasurementType = BlockTemperature,
                     .HighWarning = 40},
                    {.R3300ID = 2, .StringNumber = 5, .MonoblockNumber = 1}});

    std::vector<int> strings{1};
    broker.ListStrings(1, Any, strings);
    EXPECT_EQ(strings, (std::vector<int>{1, 3}));
    strings.clear();
    broker.ListStrings(Any, BlockVoltage, strings);
    EXPECT_EQ(strings, (std::vector<int>{3, 1, 5}));

    std::vector<int> monoblocks{7};
    broker.ListMonoblocks(1, Any, Any, monoblocks);
    EXPECT_EQ(monoblocks, (std::vector<int>{2, 4, 7, 9})); // never 0

    EXPECT_EQ(broker.CountTypes(1, Any, BlockVoltage), 2);
    EXPECT_EQ(broker.CountTypes(1, 3, BlockVoltage), 1);
    EXPECT_EQ(broker.CountTypes(Any, Any, BlockVoltage), 0);

    const TDataPointLimitsSet voltage = broker.MeasurementTypeHasLimitsSet(1, Any, BlockVoltage);
    EXPECT_TRUE(voltage.LowLimit);
    EXPECT_FALSE(voltage.HighLimit);
    EXPECT_FALSE(voltage.HighWarning);
    const TDataPointLimitsSet any = broker.MeasurementTypeHasLimitsSet(Any, Any, Any);
    EXPECT_TRUE(any.LowLimit);
    EXPECT_TRUE(any.HighWarning);
    EXPECT_FALSE(any.LowWarning);
    EXPECT_FALSE(broker.MeasurementTypeHasLimitsSet(1, 3, Any).LowLimit);
}

TEST(DataPointBroker, AlarmsCountMonoblocksOnce)
{
    TDataPointWithLimitBroker broker;
    Update(broker, {{.MonoblockNumber = 1, .InAlarm = true},
                    {.MonoblockNumber = 1, .MeasurementType = BlockTemperature, .InAlarm = true},
                    {.MonoblockNumber = 2, .InAlarm = true, .InWarning = true},
                    {.MonoblockNumber = 2, .MeasurementType = BlockTemperature, .InWarning = true},
                    {.MonoblockNumber = 3, .InWarning = true},
                    {.MonoblockNumber = 0, .MeasurementType = StringCurrent, .InAlarm = true},
                    {.StringNumber = 2, .MonoblockNumber = 4, .InAlarm = true},
                    {.R3300ID = 2, .MonoblockNumber = 5, .InAlarm = true}});

    std::vector<int> warnings;
    std::vector<int> alarms;
    int warningCount = -1;
    int alarmCount = -1;
    broker.CountAlarms(1, 1, true, warningCount, alarmCount, warnings, alarms);
    EXPECT_EQ(alarms, (std::vector<int>{1, 2}));
    EXPECT_EQ(warnings, (std::vector<int>{2, 3}));
    EXPECT_EQ(alarmCount, 2);
    EXPECT_EQ(warningCount, 2);

    std::vector<int> noWarnings;
    std::vector<int> noAlarms;
    broker.CountAlarms(1, 1, false, warningCount, alarmCount, noWarnings, noAlarms);
    EXPECT_EQ(alarmCount, 0);
    EXPECT_EQ(warningCount, 0);
}

TDataPointStatistics Statistics(const std::vector<double> &values, int type = BlockVoltage)
{
    TDataPointWithLimitBroker broker;
    std::vector<TReading> readings;
    int monoblock = 0;
    for (const double value : values)
        readings.push_back({.MonoblockNumber = ++monoblock, .Value = value});
    // Readings of other controllers, strings and types never count.
    readings.push_back({.R3300ID = 2, .MonoblockNumber = 1, .Value = 100});
    readings.push_back({.StringNumber = 2, .MonoblockNumber = 1, .Value = -100});
    readings.push_back({.MonoblockNumber = 1, .MeasurementType = BlockTemperature, .Value = 50});
    Update(broker, readings);
    return broker.CalculateStatistics(1, 1, type);
}

TEST(DataPointBroker, StatisticsOfOneTypeOverAString)
{
    const struct {
        std::vector<double> Values;
        double Min;
        int MinMB;
        double Max;
        int MaxMB;
        double Variation, Average, Median;
    } cases[] = {
        {{3.1, 3.3, 3.2}, 3.1, 1, 3.3, 2, 0.2, 3.2, 3.2},
        {{3.1, 3.3}, 3.1, 1, 3.3, 2, 0.2, 3.2, 3.2},
        {{2, 5, 5, 2, 4, 1}, 1, 6, 5, 2, 4, 19.0 / 6, 3},
        // Codes are skipped; the first of equal extremes keeps its monoblock.
        {{NoValue, 7, -1000004, 7}, 7, 2, 7, 2, 0, 7, 7},
        // Readings that sum to 0 still have a mean.
        {{-1.0, 1.0}, -1, 1, 1, 2, 2, 0, 0},
        {{-2, 0, 2}, -2, 1, 2, 3, 4, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Values));
        const TDataPointStatistics s = Statistics(c.Values);
        EXPECT_DOUBLE_EQ(s.MinValue, c.Min);
        EXPECT_EQ(s.MinMonoblock, c.MinMB);
        EXPECT_DOUBLE_EQ(s.MaxValue, c.Max);
        EXPECT_EQ(s.MaxMonoblock, c.MaxMB);
        EXPECT_NEAR(s.Variation, c.Variation, 1e-12);
        EXPECT_NEAR(s.Average, c.Average, 1e-12);
        EXPECT_NEAR(s.Median, c.Median, 1e-12);
    }
}

TEST(DataPointBroker, StatisticsWithoutReadingsKeepTheirStartValues)
{
    for (const TDataPointStatistics s : {Statistics({}), Statistics({NoValue, -1000003}), Statistics({3}, 99)}) {
        EXPECT_EQ(s.Average, NoValue);
        EXPECT_EQ(s.Median, NoValue);
        EXPECT_EQ(s.Variation, NoValue);
        EXPECT_EQ(s.MinValue, NoValue);
        EXPECT_EQ(s.MaxValue, NoValue);
        EXPECT_EQ(s.MinMonoblock, 0);
        EXPECT_EQ(s.MaxMonoblock, 0);
    }
}

TEST(DataPointBroker, DumpShowsEveryReadingOnALine)
{
    TDataPointWithLimitBroker broker;
    Update(broker, {{.StringNumber = 2, .MonoblockNumber = 7, .Value = 2.125},
                    {.MonoblockNumber = 0, .MeasurementType = StringCurrent, .Value = NoValue}});
    std::vector<std::string> lines{"before"};
    broker.DumpMeasurements(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"before", "ID=1,Type=1,Str=2,MB=7,DI=107,Val=2.125",
                                               "ID=2,Type=4,Str=1,MB=0,DI=100,Val=-1000000"}));
}

} // namespace
