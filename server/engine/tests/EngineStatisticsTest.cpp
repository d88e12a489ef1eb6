/*
 * Checks the figures the engine's statistics calls return, and one date range from its event
 * calls, against records stored by each test. The fixture gives every test a controller key and a
 * clock set to 10 March 2024, 12:00. A typical test stores inputs, calls LoadStore so that they
 * can be found by string and monoblock, then adds summaries and queries. Summaries and recordings
 * may be stored after the load and are still found, while an input added later needs another
 * LoadStore. Expected rows are compared as lists of numbers through Fields and ExpectValues.
 */
#include "server/engine/tests/EngineDataDatabase.h"
#include "server/engine/tests/StoredDeviceInput.h"

#include "model/events/uCvEvent.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uMBImpedance.h"
#include "model/measurements/uMBImpedanceDelta.h"
#include "model/measurements/uStringTemperature.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uSiteStatus.h"
#include "model/rules/uDeviceInputUtils.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/uSqlWhere.h"
#include "server/state/uStatusCache.h"
#include "testing/uFakeClock.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace model;
using namespace server;

namespace {

// Doubles as a stored average meaning no reading and as the result where nothing was found.
// Averages at or below it, such as the special code -1000020, do not count as measurements, while
// -999999 still does.
constexpr double NoValue = -1000000;

// Year and month are fixed, so stepping back from March(1) lands on 29 February, 2024 being a leap
// year.
TDateTime March(int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0)
{
    return EncodeDateTime(2024, 3, day, hour, minute, second, millisecond);
}

// Stored summaries, headers and samples of a controller's inputs, read
// back through the engine with the device-input store loaded.
class EngineStatistics : public EngineDataDatabase {
protected:
    // A committed input of the class of its type; `fill` sets its values.
    static int Input(int r3300Id, int stringNumber, int monoblockNumber, int deviceType,
                     const std::function<void(TDeviceInput &)> &fill = {})
    {
        // Monoblock number 0 marks an input of the string itself, such as its ambient temperature.
        // It passes 2 as the fifth argument, where a monoblock's input passes 3.
        return StoredDeviceInput(r3300Id, deviceType, stringNumber, monoblockNumber, monoblockNumber == 0 ? 2 : 3,
                                 fill);
    }

    // An ohmic-value input with its baseline, float limits and allowed rise.
    static int Ohmic(int r3300Id, int stringNumber, int monoblockNumber, float baseline, float low, float high,
                     int limitPercent = 0)
    {
        // The cast is unchecked: it relies on type 5 producing a TDeviceInputImpedance, so this
        // type number and the class must stay in step. The lambda captures the parameters by
        // reference and must therefore run before this method returns.
        return Input(r3300Id, stringNumber, monoblockNumber, 5, [&](TDeviceInput &input) {
            auto &ohmic = static_cast<TDeviceInputImpedance &>(input);
            ohmic.SetBaseline(baseline);
            ohmic.SetFloatLimitLow(low);
            ohmic.SetFloatLimitHigh(high);
            ohmic.SetLimitPercent(limitPercent);
        });
    }

    // A monoblock's voltage input, type 1, with float limits. The voltage of a whole string is
    // type 3 and is stored through Input directly.
    static int Voltage(int r3300Id, int stringNumber, int monoblockNumber, float low, float high)
    {
        return Input(r3300Id, stringNumber, monoblockNumber, 1, [&](TDeviceInput &input) {
            input.SetFloatLimitLow(low);
            input.SetFloatLimitHigh(high);
        });
    }

    // Average, minimum and maximum all get the same number, so each summary carries a single value
    // to trace.
    static int Summary(int deviceInputId, TDateTime time, float average)
    {
        return Stored<TDeviceInputSummary>([&](TDeviceInputSummary &summary) {
            summary.SetDeviceInputID(deviceInputId);
            summary.SetInputTime(time);
            summary.SetAverage(average);
            summary.SetMin(average);
            summary.SetMax(average);
        });
    }

    // The named fields of a record, read as numbers.
    static std::vector<double> Fields(const TItem &record, const std::vector<std::string> &names)
    {
        std::vector<double> values;
        // Date fields also come out as plain numbers, counted in days, which is why expected lists
        // use the Value of a date.
        for (const std::string &name : names)
            values.push_back(record.GetFieldByName(name).AsDouble());
        return values;
    }

    // The size check comes first because the loop indexes both lists. A failed ASSERT leaves only
    // this helper, and the calling test goes on. The tolerance of 1e-3 also applies to dates,
    // where it amounts to about 86 seconds.
    static void ExpectValues(const std::vector<double> &actual, const std::vector<double> &expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-3) << "field " << i;
    }

    // Members are initialised in declaration order, so the fake clock is in place before the
    // controller is stored. Keep it above FR.
    TFakeClock FClock{March(10, 12)};
    // A stored controller: the store holds the inputs of stored controllers.
    const int FR = StoreController();
};

TEST_F(EngineStatistics, FirstAndLastValidMeasurementOfTheStringsFirstInput)
{
    const int stringVoltage = Input(FR, 1, 0, 3);
    Input(FR, 1, 0, 3); // a second one is not asked
    const int firstOhmic = Ohmic(FR, 1, 1, 1000, 900, 1100);
    const int secondOhmic = Ohmic(FR, 1, 2, 1000, 900, 1100);
    // Loading comes after the inputs, because the calls below are given only a controller and a
    // string and must find the input themselves.
    LoadStore();
    Summary(stringVoltage, March(1, 6), 52);
    Summary(stringVoltage, March(2, 6), NoValue);
    Summary(stringVoltage, March(3, 6), 53);
    // The special codes lie outside the valid span on both sides: 1 March 05:00 before the first
    // reading at 06:00, and 4 March after the last one on 3 March. Counting either would move a
    // result.
    Summary(stringVoltage, March(4, 6), -1000020); // a special code
    Summary(stringVoltage, March(1, 5), -1000010);
    Summary(firstOhmic, March(2, 7), 1000);
    // The second monoblock's dates, 1 and 5 March, enclose the first one's single reading on 2
    // March. Both ends would shift if any input but the first were asked.
    Summary(secondOhmic, March(1, 7), 1000);
    Summary(secondOhmic, March(5, 7), 1000);

    EXPECT_EQ(FEngine.Statistics().GetFirstVoltageMeassurement(FR, 1), March(1, 6));
    EXPECT_EQ(FEngine.Statistics().GetLastVoltageMeassurement(FR, 1), March(3, 6));
    EXPECT_EQ(FEngine.Statistics().GetFirstImpedanceMeassurement(FR, 1), March(2, 7));
    EXPECT_EQ(FEngine.Statistics().GetLastImpedanceMeassurement(FR, 1), March(2, 7));
    // A string without the input: no condition, 0.
    TSqlWhere where{"left", {{"A", 1}}};
    // The condition starts with text and a parameter in it, so the empty result shows that the
    // call clears what the caller passed in.
    FEngine.Statistics().GetSqlWhereForMinMaxVoltage(FR, 2, where);
    EXPECT_TRUE(where.Text.empty());
    EXPECT_TRUE(where.Params.empty());
    EXPECT_EQ(FEngine.Statistics().GetFirstVoltageMeassurement(FR, 2), TDateTime());
    EXPECT_EQ(FEngine.Statistics().GetLastImpedanceMeassurement(FR, 2), TDateTime());
    // An input without valid summaries: 0.
    const int unmeasured = Input(FR, 3, 0, 3);
    // String 3's input was stored after the previous load, so the store is loaded again.
    LoadStore();
    Summary(unmeasured, March(1), NoValue);
    EXPECT_EQ(FEngine.Statistics().GetLastVoltageMeassurement(FR, 3), TDateTime());
}

// Events and the strings' voltage and ohmic-value summaries together; each
// string widens the span on either side.
TEST_F(EngineStatistics, TheEntryDateRangeSpansEventsAndEveryStringsSummaries)
{
    const int voltage1 = Input(FR, 1, 0, 3);
    const int ohmic1 = Ohmic(FR, 1, 1, 1000, 900, 1100);
    const int voltage2 = Input(FR, 2, 0, 3);
    const int ohmic2 = Ohmic(FR, 2, 1, 1000, 900, 1100);
    LoadStore();
    TDateTime first, last;
    FEngine.Events().GetDatabaseEntryDateRange(FR, first, last);
    // With no events or summaries the range comes back inverted: it starts a day after the clock's
    // time, 11 March 12:00, and ends at 0. A caller can recognise an empty database by the first
    // date lying after the last.
    EXPECT_EQ(first, Now() + 1);
    EXPECT_EQ(last, TDateTime());

    for (TDateTime time : {March(3, 1), March(4, 1)})
        Stored<TCvEvent>([&](TCvEvent &event) {
            event.SetR3300ID(FR);
            event.SetEventTime(time);
        });
    // The two events span 3 March 01:00 to 4 March 01:00. String 1's ohmic value moves the end to
    // 5 March 06:00 and string 2's voltage moves the start to 2 March 06:00. The summary of 1
    // March holds NoValue and must not pull the start back further.
    Summary(voltage1, March(3, 12), 52); // inside
    Summary(ohmic1, March(5, 6), 1000); // later
    Summary(voltage2, March(2, 6), 52); // earlier
    Summary(ohmic2, March(3, 6), 1000); // inside
    Summary(voltage2, March(1, 6), NoValue); // no reading
    FEngine.Events().GetDatabaseEntryDateRange(FR, first, last);
    EXPECT_EQ(first, March(2, 6));
    EXPECT_EQ(last, March(5, 6));
}

// 1 to 3 March 2024 selects InputTime from 1 March 00:00 up to, not
// including, 4 March 00:00, whatever the times of day given.
TEST_F(EngineStatistics, LowestAndHighestMeanOverWholeDays)
{
    TSqlWhere where;
    FEngine.Statistics().GetSqlWhereForMinMaxAvgSummaryData(31, where, March(1, 14), March(3, 9));
    EXPECT_EQ(where.Text, "WHERE DeviceInputID = :DEVICEINPUTID AND Average > :NOVALUE and InputTime >= :FROMDAY "
                          "and InputTime < :AFTERTODAY");
    // Stops the test here if the count differs, since the next lines index the parameters in the
    // order of their markers in the text.
    ASSERT_EQ(where.Params.size(), 4u);
    EXPECT_EQ(where.Params[0].second.AsInteger(), 31);
    EXPECT_EQ(where.Params[1].second.AsDouble(), NoValue);
    EXPECT_EQ(where.Params[2].second.AsDateTime(), EncodeDate(2024, 3, 1));
    EXPECT_EQ(where.Params[3].second.AsDateTime(), EncodeDate(2024, 3, 4));

    // No LoadStore is needed for these queries, as they take the input's key directly.
    const int input = Input(FR, 1, 1, 1);
    const int other = Input(FR, 1, 2, 1);
    const struct {
        TDateTime Time;
        float Average;
    } summaries[] = {
        {March(1) - OneMillisecond, 1},     // 29 February, last millisecond
        {March(1), 10},                     // first millisecond
        {March(2, 12), NoValue},            // no reading
        {March(2, 13), -1000020},           // a special code
        {March(4) - OneMillisecond, 30},    // 3 March, last millisecond
        {March(4), 100},                    // 4 March
    };
    for (const auto &s : summaries)
        Summary(input, s.Time, s.Average);
    // At 50 this would replace 30 as the highest mean if summaries of another input were let in.
    Summary(other, March(2), 50);
    EXPECT_FLOAT_EQ(FEngine.Statistics().GetMinAvgSummaryData(input, March(1, 14), March(3, 9)), 10);
    EXPECT_FLOAT_EQ(FEngine.Statistics().GetMaxAvgSummaryData(input, March(1, 14), March(3, 9)), 30);
    // 2 March holds only NoValue and a special code for this input. Without a valid mean the
    // result is 0 here, not NoValue.
    EXPECT_FLOAT_EQ(FEngine.Statistics().GetMaxAvgSummaryData(input, March(2), March(2)), 0);
    EXPECT_FLOAT_EQ(FEngine.Statistics().GetMinAvgSummaryData(other, March(1), March(3)), 50);
}

TEST_F(EngineStatistics, MinimumAndMaximumOhmicMeasurementByModelAndVersions)
{
    // The connection settings are stored first because the controller record refers to their key.
    // Both records get the same monitor type.
    const auto controller = [](int model, const char *hardware, const char *software) {
        const int settings = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
            info.SetHost("10.0.0.1");
            info.SetEnabled(true);
            info.SetMonitorType(model);
        });
        return Stored<TCvR3300>([&](TCvR3300 &r3300) {
            r3300.SetConnectionInfoID(settings);
            r3300.SetModBusAddress(247);
            r3300.SetMonitorType(model);
            r3300.SetHardwareVersion(hardware);
            r3300.SetSoftwareVersion(software);
        });
    };
    // The two model 1 controllers differ only in software version: v5.4.0 has the measurement and
    // v5.3.9 does not. The model 2 controller has it too, and the unknown key 999 gives false.
    const int current = controller(1, "v3.0.0", "v5.4.0");
    const int older = controller(1, "v3.0.0", "v5.3.9");
    const int r3302 = controller(2, "", "");
    EXPECT_TRUE(FEngine.Statistics().GetSiteMinMaxImpedance(current));
    EXPECT_FALSE(FEngine.Statistics().GetSiteMinMaxImpedance(older));
    EXPECT_TRUE(FEngine.Statistics().GetSiteMinMaxImpedance(r3302));
    EXPECT_FALSE(FEngine.Statistics().GetSiteMinMaxImpedance(999));
    EXPECT_FALSE(FEngine.Statistics().GetSiteMinMaxImpedanceForR3300(999));
}

// The order must match the expected lists below, which are compared by position: seven fields for
// numbers, base value and limits, four for the lowest value, four for the highest and three for
// the latest.
const std::vector<std::string> ImpedanceFields = {
    "MBNum",          "StringNum",          "BaseImpedance",     "LowLimitImpedance", "HighLimitImpedance",
    "LowLimitVoltage", "HighLimitVoltage",  "MinDate",           "MinImpedance",      "MinTemperature",
    "MinVoltage",     "MaxDate",            "MaxImpedance",      "MaxTemperature",    "MaxVoltage",
    "DateImpedance",  "DateTemperature",    "DateVoltage"};

TEST_F(EngineStatistics, OhmicValuesOfEachMonoblockAtTheirLowestHighestAndLatest)
{
    const int ambient = Input(FR, 1, 0, 2);
    const int voltage1 = Voltage(FR, 1, 1, 10.5F, 14.5F);
    const int ohmic1 = Ohmic(FR, 1, 1, 1000, 800, 1200);
    Ohmic(FR, 1, 2, 2000, 1800, 2200); // no summaries, no voltage input
    LoadStore();
    Summary(ohmic1, March(1, 6), 1000);
    Summary(ohmic1, March(2, 6), 900);
    Summary(ohmic1, March(3, 6), 1100);
    // Ties with the highest value of 3 March, so the expected MaxDate also shows that the period's
    // end is respected.
    Summary(ohmic1, March(5, 6), 1100); // after the period
    // This is the last ohmic summary within the period. DateImpedance is therefore NoValue and
    // does not fall back to the 1100 of 3 March, while temperature and voltage still give their 4
    // March readings.
    Summary(ohmic1, March(4, 6), -1000020);
    for (int day = 1; day <= 4; ++day) {
        // The values encode their day, so 22 and 12.2 in a row can only stem from 2 March. They
        // are stored at 01:00 and the ohmic values at 06:00, so readings are paired without having
        // equal times.
        Summary(ambient, March(day, 1), 20.0F + static_cast<float>(day));
        Summary(voltage1, March(day, 1), 12.0F + static_cast<float>(day) / 10);
    }
    TMBImpedances rows;
    FEngine.Statistics().GetMBImpedancesForDateRange(FR, 1, March(1), March(4), rows, true);
    ASSERT_EQ(rows.Count(), 2);
    ExpectValues(Fields(*rows.GetItem(0), ImpedanceFields),
                 {1, 1, 1000, 800, 1200, 10.5, 14.5,                      // limits
                  March(2, 6).Value, 900, 22, 12.2,                       // lowest on 2 March
                  March(3, 6).Value, 1100, 23, 12.3,                      // highest on 3 March
                  NoValue, 24, 12.4});                                    // latest: no valid value
    // A monoblock without summaries still gets its row, with base value and ohmic limits. Missing
    // dates are 0, other missing values NoValue, and so are the voltage limits, since monoblock 2
    // has no voltage input.
    ExpectValues(Fields(*rows.GetItem(1), ImpedanceFields),
                 {2, 1, 2000, 1800, 2200, NoValue, NoValue, 0, NoValue, NoValue, NoValue, 0, NoValue, NoValue,
                  NoValue, NoValue, NoValue, NoValue});

    // Without readings, only the limits and base values.
    TMBImpedances limits;
    FEngine.Statistics().GetMBImpedancesForDateRange(FR, 1, March(1), March(4), limits, false);
    ASSERT_EQ(limits.Count(), 2);
    ExpectValues(Fields(*limits.GetItem(0), ImpedanceFields),
                 {1, 1, 1000, 800, 1200, 10.5, 14.5, 0, NoValue, NoValue, NoValue, 0, NoValue, NoValue, NoValue,
                  NoValue, NoValue, NoValue});

    // A second ambient input leaves the string without its temperature.
    Input(FR, 1, 0, 2);
    LoadStore();
    TMBImpedances twoAmbient;
    FEngine.Statistics().GetMBImpedancesForDateRange(FR, 1, March(1), March(4), twoAmbient, true);
    // Only the temperatures are lost. The voltage at the lowest ohmic value remains 12.2.
    ExpectValues(Fields(*twoAmbient.GetItem(0), {"MinTemperature", "MinVoltage", "MaxTemperature", "DateTemperature"}),
                 {NoValue, 12.2, NoValue, NoValue});
}

TEST_F(EngineStatistics, OhmicChangeBetweenTheFirstAndTheLastDays)
{
    const int ambient = Input(FR, 1, 0, 2);
    const int ohmic = Ohmic(FR, 1, 3, 1000, 800, 1200, 15);
    LoadStore();
    for (int day = 1; day <= 20; ++day) {
        // The value rises by 10 a day, from 1000 on 1 March to 1190 on 20 March, which makes the
        // mean of any run of days easy to work out.
        Summary(ohmic, March(day, 6), 1000.0F + 10.0F * static_cast<float>(day - 1));
        Summary(ambient, March(day, 1), static_cast<float>(day));
    }
    Summary(ohmic, March(3, 7), -1000020); // left out of the mean
    const std::vector<std::string> fields = {"StringNum",         "MBNum",           "BaseImpedance",
                                             "Date1ToDate2HighLimit", "Date1ToDate2LowLimit", "BaselineToDate2Limit",
                                             "Date1AvgImpedance", "Date1Temperature", "Date2AvgImpedance",
                                             "Date2Temperature"};
    // With 7 days, the first mean covers 1 to 7 March, 1000 to 1060, giving 1030; the second
    // covers 14 to 20 March, 1130 to 1190, giving 1160. The temperatures are not means: 7 and 20
    // are those of the last day of each run. The allowed rise of 15 appears as 15, -15 and 15.
    // Nothing is stored for 25 March, so its value and temperature are NoValue.
    const struct {
        int Days;
        TDateTime Date2;
        std::vector<double> Expected;
    } cases[] = {
        {1, March(20), {1, 3, 1000, 15, -15, 15, 1000, 1, 1190, 20}},
        {7, March(20), {1, 3, 1000, 15, -15, 15, 1030, 7, 1160, 20}},
        {1, March(25), {1, 3, 1000, 15, -15, 15, 1000, 1, NoValue, NoValue}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Days);
        TMBImpedanceDeltas deltas;
        FEngine.Statistics().GetMBImpedanceDeltasForDateRange(FR, 1, March(1, 15), c.Date2, deltas, c.Days);
        ASSERT_EQ(deltas.Count(), 1);
        ExpectValues(Fields(*deltas.GetItem(0), fields), c.Expected);
    }
}

TEST_F(EngineStatistics, StringTemperatureAtTwoDates)
{
    const int ambient = Input(FR, 1, 0, 2);
    // Unlike in the ohmic rows, a second ambient input does not suppress the temperature here.
    Input(FR, 1, 0, 2);
    LoadStore();
    Summary(ambient, March(2, 8), 21.5F);
    // The date asked for is 2 March 12:00, and the expected 21.5 is the day's first summary, not
    // this one closer to noon. Date1 keeps the time as it was passed.
    Summary(ambient, March(2, 9), 30);
    TStringTemperatures temperatures;
    FEngine.Statistics().GetStringTemperatureForDates(FR, 1, March(2, 12), March(3, 12), temperatures);
    ASSERT_EQ(temperatures.Count(), 1);
    ExpectValues(Fields(*temperatures.GetItem(0), {"StringNum", "Ambient1", "Date1", "Ambient2", "Date2"}),
                 {1, 21.5, March(2, 12).Value, NoValue, March(3, 12).Value});
    // String 2 has no ambient input, and the count stays at the one row already in the list.
    FEngine.Statistics().GetStringTemperatureForDates(FR, 2, March(2), March(3), temperatures);
    EXPECT_EQ(temperatures.Count(), 1);
}

TEST_F(EngineStatistics, OneMonoblocksSummariesAndDischargeEndVoltage)
{
    const int ohmic = Ohmic(FR, 1, 4, 1000, 800, 1200);
    const int ambient = Input(FR, 1, 0, 2);
    const int voltage = Voltage(FR, 1, 4, 10.5F, 14.5F);
    Summary(ohmic, March(1, 6), 1000);
    Summary(ohmic, March(3, 6), 1100);
    Summary(ohmic, March(4, 6), 1200);
    Summary(ambient, March(2, 6), 20);

    const auto single = [&](int monoblock, int type, int &key, int &summaryCount) {
        const std::unique_ptr<TDeviceInput> input = TDeviceInput::Create();
        // An arbitrary key that no stored input has, so that a record left untouched can be told
        // from one that was filled.
        input->SetDeviceInputID(-5);
        TDeviceInputSummarys summaries;
        FEngine.Statistics().GetSingleMBSummarysForDateRange(FR, 1, monoblock, March(1), March(3), type, *input,
                                                             summaries);
        key = input->GetDeviceInputID();
        summaryCount = summaries.Count();
    };
    int key = 0;
    int count = 0;
    single(4, 5, key, count);
    EXPECT_EQ(key, ohmic);
    // The summaries of 1 and 3 March count, the latter because the last day is taken whole. The
    // one of 4 March lies outside.
    EXPECT_EQ(count, 2);
    // The ambient input is stored under monoblock 0, yet asking for type 2 with monoblock 4 finds
    // it.
    single(4, 2, key, count); // the string's ambient input
    EXPECT_EQ(key, ambient);
    EXPECT_EQ(count, 1);
    single(5, 5, key, count); // none: the record untouched
    EXPECT_EQ(key, -5);
    EXPECT_EQ(count, 0);

    // The last sample of the last recording from 10 s before `from`.
    const auto recording = [&](TDateTime start, const std::vector<float> &values) {
        // The header goes first because each sample needs its key. Samples follow one second
        // apart, beginning at the start date.
        const int header = Stored<TDeviceInputDataHeader>([&](TDeviceInputDataHeader &h) {
            h.SetDeviceInputID(voltage);
            h.SetStartDate(start);
            h.SetMode("F");
        });
        for (std::size_t i = 0; i < values.size(); ++i)
            Stored<TDeviceInputDataDetail>([&](TDeviceInputDataDetail &d) {
                d.SetDeviceInputDataHeaderID(header);
                d.SetRecordedTime(start + static_cast<double>(i) * OneSecond);
                d.SetValue(values[i]);
            });
    };
    const TDateTime from = March(5, 10);
    // Its last sample, 11.0, falls exactly 10 s before `from`, but the recording started 11 s
    // before. The start date decides, so there is no value.
    recording(from - 11 * OneSecond, {12.0F, 11.0F});
    EXPECT_FLOAT_EQ(FEngine.Statistics().GetMBDischargeEndVoltage(FR, 1, 4, from, March(6)), NoValue);
    recording(from - 5 * OneSecond, {12.5F, 11.5F, 10.75F});
    EXPECT_FLOAT_EQ(FEngine.Statistics().GetMBDischargeEndVoltage(FR, 1, 4, from, March(6)), 10.75F);
    // The period's end equals the recording's start, which leaves the recording out: the upper
    // bound is exclusive.
    EXPECT_FLOAT_EQ(FEngine.Statistics().GetMBDischargeEndVoltage(FR, 1, 4, from, from - 5 * OneSecond), NoValue);
    // The edge, with the period ending before the recording above: a
    // millisecond more than 10 s before `from` is left out, 10 s counts.
    recording(from - 10 * OneSecond - OneMillisecond, {11.25F});
    EXPECT_FLOAT_EQ(FEngine.Statistics().GetMBDischargeEndVoltage(FR, 1, 4, from, from - 5 * OneSecond), NoValue);
    recording(from - 10 * OneSecond, {12.0F, 11.125F});
    EXPECT_FLOAT_EQ(FEngine.Statistics().GetMBDischargeEndVoltage(FR, 1, 4, from, from - 5 * OneSecond), 11.125F);
    // Monoblock 3 has no voltage input, which gives NoValue just like a missing recording.
    EXPECT_FLOAT_EQ(FEngine.Statistics().GetMBDischargeEndVoltage(FR, 1, 3, from, March(6)), NoValue);
}

TEST_F(EngineStatistics, SummaryResetAndInvalidMeasurementsRemoved)
{
    TDeviceInputSummarys summaries;
    for (const float average : {12.5F, -1000000.0F, -1000020.0F, 0.0F, -999999.0F}) {
        TDeviceInputSummary *summary = summaries.Add();
        summary->SetAverage(average);
        summary->SetMin(average);
        summary->EndUpdate();
    }
    // Removes -1000000 and -1000020 and keeps the order of the rest. The cut lies at NoValue
    // itself: -999999 stays, and 0 is a valid measurement.
    TEngineStatistics::RemoveInvalidMeasurements(summaries, "Average");
    std::vector<double> left;
    for (const TDeviceInputSummary *summary : summaries.Records())
        left.push_back(summary->GetAverage());
    EXPECT_EQ(left, (std::vector<double>{12.5, 0, -999999}));

    TDeviceInputSummary &summary = *summaries.GetItem(0);
    // Key and time are given values first, so that the zeros expected below can only come from the
    // reset.
    summary.SetPrimaryKey(9);
    summary.SetInputTime(March(1));
    TEngineStatistics::InitDeviceInputSummary(summary);
    ExpectValues(Fields(summary, {"DeviceInputSummaryID", "InputTime", "Min", "Max", "Average"}),
                 {0, 0, NoValue, NoValue, NoValue});
}

TEST_F(EngineStatistics, LimitSuggestionFromTheFirstOhmicInput)
{
    // Each monoblock gets its own numbers: voltage limits of 11 to 14, 12 to 15 and 13 to 16. The
    // mean over all three is 12 and 15, over the first two 11.5 and 14.5.
    for (int monoblock = 1; monoblock <= 3; ++monoblock) {
        const auto m = static_cast<float>(monoblock);
        Ohmic(FR, 1, monoblock, 1000 * m, 900 * m, 1100 * m);
        Voltage(FR, 1, monoblock, 10.0F + m, 13.0F + m);
    }
    LoadStore();
    const std::vector<std::string> fields = {"MBNum",           "StringNum",         "BaseImpedance",
                                             "LowLimitImpedance", "HighLimitImpedance", "LowLimitVoltage",
                                             "HighLimitVoltage"};
    // The ohmic values are the first input's; the voltage limits the mean
    // over the first `count` voltage inputs, where the last index 0 stands
    // for the whole list.
    const struct {
        int Count;
        std::vector<double> Expected;
    } cases[] = {
        {4, {1, 1, 1000, 900, 1100, 12, 15}}, // more than there are: 1
        {1, {1, 1, 1000, 900, 1100, 12, 15}},
        {2, {1, 1, 1000, 900, 1100, 11.5, 14.5}},
        {3, {1, 1, 1000, 900, 1100, 12, 15}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Count);
        TMBImpedances rows;
        FEngine.Statistics().GetMBImpedancesLimitSugestion(FR, 1, c.Count, rows);
        ASSERT_EQ(rows.Count(), 1);
        ExpectValues(Fields(*rows.GetItem(0), fields), c.Expected);
    }
    TMBImpedances none;
    // A string without inputs adds no row.
    FEngine.Statistics().GetMBImpedancesLimitSugestion(FR, 2, 1, none);
    EXPECT_EQ(none.Count(), 0);
}

TEST_F(EngineStatistics, StringStatusesOfTheCache)
{
    AddInput(FR, 1, 0, 2, 3);
    AddInput(FR, 2, 0, 2, 3);
    LoadStore();
    FEngine.Statistics().SetStatusCacheStrings(FR, "Downloading");
    // The update time is taken from the fake clock.
    EXPECT_EQ(FEngine.Statistics().GetStatusCacheLastUpdate(), March(10, 12));
    EXPECT_TRUE(FEngine.Statistics().IsDashboardStringsInStatus(FR, "Downloading"));
    // Statuses are compared with regard to case.
    EXPECT_FALSE(FEngine.Statistics().IsDashboardStringsInStatus(FR, "downloading"));
    TSiteStatuses statuses;
    // An entry updated exactly at the given time is included; the query one second later, at the
    // end of this test, finds none.
    FEngine.Statistics().GetStatusCache(statuses, March(10, 12));
    ASSERT_EQ(statuses.Count(), 2);
    EXPECT_EQ(statuses.GetItem(0)->GetAlarmType(), 2);
    EXPECT_EQ(statuses.GetItem(0)->GetStatus(), "Downloading");

    // One string moving to another status is enough: the controller is in a status only if all its
    // strings are.
    FServices.StatusCache().UpdateStatusItem(FR, 2, 2, "Idle");
    EXPECT_FALSE(FEngine.Statistics().IsDashboardStringsInStatus(FR, "Downloading"));
    // A string without an entry is in no status.
    FEngine.Statistics().SetStatusCacheStrings(FR, "Idle");
    // String 3 is added after the statuses were set, so it has no entry until they are set again.
    AddInput(FR, 3, 0, 2, 3);
    LoadStore();
    EXPECT_FALSE(FEngine.Statistics().IsDashboardStringsInStatus(FR, "Idle"));
    // No strings are stored for controller 8. With none to contradict it, the answer is true, so a
    // caller cannot take true as proof that strings exist.
    EXPECT_TRUE(FEngine.Statistics().IsDashboardStringsInStatus(8, "Idle"));
    TSiteStatuses later;
    FEngine.Statistics().GetStatusCache(later, March(10, 12) + OneSecond);
    EXPECT_EQ(later.Count(), 0);
}

TEST_F(EngineStatistics, ChargingRegimeFromTheRegistry)
{
    // Stored first, as the controller record needs the key of its connection settings.
    const int settings = Stored<TConnectionInfoSocket>([](TConnectionInfoSocket &info) { info.SetMonitorType(1); });
    const int r3300 = Stored<TCvR3300>([&](TCvR3300 &record) {
        record.SetConnectionInfoID(settings);
        record.SetChargingRegime(2);
    });
    EXPECT_EQ(FEngine.Statistics().GetChargingRegime(r3300), 2);
    // An unknown controller gives 0, not an error.
    EXPECT_EQ(FEngine.Statistics().GetChargingRegime(999), 0);
}

} // namespace
