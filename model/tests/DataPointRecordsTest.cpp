/*
 * Tests the records that hold measured values: a plain point, a point judged against limits, and
 * the extremes of a string. One layout table drives the generic checks of class layout,
 * registration and XML, while the other tests fill records through their setters and compare what
 * the records compute. Two helpers build judged points and one builds statistics, so each test
 * lists little more than numbers. One marker value runs through all of it, standing for a missing
 * reading, an unset limit and an absent result, and values below it carry an error code.
 */
#include "KroShare/uKroFrameworkClasses.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/measurements/uDataPoint.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "model/measurements/uMinMaxData.h"
#include "model/measurements/uStringRTData.h"
#include "model/measurements/uSummaryDataPoint.h"
#include "model/uModelClasses.h"
#include "testing/uClassLayout.h"
#include "testing/uRecordRoundTrip.h"

#include <gtest/gtest.h>

using namespace kroshare;
using namespace model;

namespace {

// Each row pairs a class object with its names, its key field and its fields as blank-separated
// Name:Type entries. The compiler joins neighbouring literals without adding anything, so each
// continued piece has to end in a blank or two entries would run together.
const TClassLayout DataPointLayouts[] = {
    {&TDataPoint::StaticClass(), "TDataPoint", "DataPoint", "DataPointID", 1,
     "DataPointID:Integer MeasurementType:Integer Timestamp:TDateTime R3300ID:Integer StringNumber:Integer "
     "MonoblockNumber:Integer StringState:Integer DeviceInputId:Integer Value:Double RawValue:Word "
     "IsProcessing:Boolean IsProcessingNext:Boolean"},
    {&TDataPointWithLimit::StaticClass(), "TDataPointWithLimit", "DataPointWithLimit", "DataPointWithLimitID", 1,
     "DataPointWithLimitID:Integer MeasurementType:Integer Timestamp:TDateTime StringLimit:Integer R3300ID:Integer "
     "StringNumber:Integer MonoblockNumber:Integer DeviceInputId:Integer DeviceName:string64 RawValue:Double "
     "Value:Double IsProcessing:Boolean IsProcessingNext:Boolean LimitsStringState:Integer LowLimit:Double "
     "HighLimit:Double LowWarning:Double HighWarning:Double InWarning:Boolean InAlarm:Boolean"},
    {&TSummaryDataPoint::StaticClass(), "TSummaryDataPoint", "SummaryDataPoint", "SummaryDataPointID", 1,
     "SummaryDataPointID:Integer InputNum:Integer ReferenceID:Integer Avg:Single Min:Single Max:Single "
     "HighLimit:Single LowLimit:Single Last:Single Alarm:Boolean"},
    {&TMinMaxData::StaticClass(), "TMinMaxData", "MinMaxData", "MinMaxDataID", 1,
     "MinMaxDataID:Integer R3300ID:Integer StringNumber:Integer DeviceType:Integer DeviceName:string64 "
     "MinMB:Integer MinValue:Double MaxMB:Integer MaxValue:Double Average:Double Variation:Double"},
};

// Equals -1000000, as the error code test shows: code 3 turns it into -1000003.
constexpr double None = NoMeasurementValue;

// Hands the caller an owned record that is already closed by EndUpdate, so the limits are applied
// afterwards to a finished point.
std::unique_ptr<TDataPointWithLimit> PointWithValue(double value)
{
    auto point = TDataPointWithLimit::Create();
    point->SetValue(value);
    point->EndUpdate();
    return point;
}

// Four neighbouring int parameters are easy to swap without a compiler error: the order is
// controller, string, type, monoblock.
void AddReading(TDataPointWithLimits &readings, int r3300ID, int stringNumber, int type, int monoblock, double value)
{
    TDataPointWithLimit *reading = readings.Add();
    reading->SetR3300ID(r3300ID);
    reading->SetStringNumber(stringNumber);
    reading->SetMeasurementType(type);
    reading->SetMonoblockNumber(monoblock);
    reading->SetValue(value);
    reading->EndUpdate();
}

// The three identifying fields must be set before CalculateStatistics, because they select which
// readings count. The type goes into DeviceType here but is matched with MeasurementType of the
// readings.
std::unique_ptr<TMinMaxData> StatisticsOf(const TDataPointWithLimits &readings, int r3300ID, int stringNumber,
                                          int type)
{
    auto statistics = TMinMaxData::Create();
    statistics->SetR3300ID(r3300ID);
    statistics->SetStringNumber(stringNumber);
    statistics->SetDeviceType(type);
    statistics->EndUpdate();
    statistics->CalculateStatistics(readings);
    return statistics;
}

} // namespace

TEST(DataPointRecords, ClassesAnswerTheirLayoutAndTravelAsRecordXml)
{
    ExpectClassLayouts(DataPointLayouts);
    ExpectStringFieldsCut(DataPointLayouts);
    // The registration is passed as a function, so the helper decides when it runs.
    ExpectRegisteredByEveryName(DataPointLayouts, [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
    for (const TClassLayout &layout : DataPointLayouts)
        ExpectXmlRoundTrip(layout.Class);
}

// A value equal to a limit is inside; -1000000 marks a limit as not set,
// and a value that is no reading (or an error code) is never flagged.
TEST(DataPointRecords, AlarmAndWarningFlagsFollowTheLimits)
{
    struct TCase {
        double Value, LowLimit, HighLimit, LowWarning, HighWarning;
        bool InAlarm, InWarning;
    };
    // 11.0 lies on the low limit, so there is no alarm, but it is below 11.5 and therefore a
    // warning. An alarm does not suppress the warning: 10.99 raises both, while 14.0 without
    // warning limits raises only the alarm. -999999.0 is one above the marker and still counts as
    // a reading, so it is flagged; -1000005.0 carries error code 5 and stays unflagged even with
    // limits of zero.
    const TCase cases[] = {
        {12.0, 11.0, 13.0, 11.5, 12.5, false, false},
        {11.0, 11.0, 13.0, 11.5, 12.5, false, true},
        {13.0, 11.0, 13.0, 11.5, 12.5, false, true},
        {11.5, 11.0, 13.0, 11.5, 12.5, false, false},
        {12.5, 11.0, 13.0, 11.5, 12.5, false, false},
        {10.99, 11.0, 13.0, 11.5, 12.5, true, true},
        {13.01, 11.0, 13.0, 11.5, 12.5, true, true},
        {14.0, 11.0, 13.0, None, None, true, false},
        {-5.0, None, 13.0, None, 12.5, false, false},
        {1.0e6, 11.0, None, 11.5, None, false, false},
        {-999999.0, 0.0, 13.0, 0.0, 12.5, true, true},
        {None, 11.0, 13.0, 11.5, 12.5, false, false},
        {-1000005.0, 11.0, 13.0, 11.5, 12.5, false, false},
        {-1000005.0, 0.0, 0.0, 0.0, 0.0, false, false},
    };
    for (const TCase &c : cases) {
        // All rows share the same two checks, so the trace tells which row failed.
        SCOPED_TRACE(testing::Message() << "value " << c.Value << " limits " << c.LowLimit << ".." << c.HighLimit
                                        << " warnings " << c.LowWarning << ".." << c.HighWarning);
        auto point = PointWithValue(c.Value);
        // The state is the same for each row; only the value and the four limits vary.
        point->ApplyLimits(ssFloat, c.LowLimit, c.HighLimit, c.LowWarning, c.HighWarning);
        EXPECT_EQ(point->GetInAlarm(), c.InAlarm);
        EXPECT_EQ(point->GetInWarning(), c.InWarning);
    }
}

// Follows one reading from a plain point into a point with limits, then judges it twice with
// different limits to show that no flag survives from the first time.
TEST(DataPointRecords, PointWithLimitsTakesTheReadingAndTheLimitsOfItsStringState)
{
    auto point = TDataPoint::Create();
    point->SetDataPointID(17);
    point->SetMeasurementType(1);
    point->SetTimestamp(TDateTime(45000.5));
    point->SetR3300ID(4);
    point->SetStringNumber(2);
    point->SetMonoblockNumber(9);
    // This is the state that the request for ssUnknown has to resolve to below.
    point->SetStringState(ssDischarge);
    point->SetDeviceInputId(311);
    point->SetValue(10.4);
    point->SetRawValue(10400);
    // Only this one of the two processing flags is set, so mixing them up in the copy would show.
    point->SetIsProcessing(true);
    point->EndUpdate();

    // Asking for the "not determined" state applies the point's own state.
    EXPECT_EQ(TDataPointWithLimit::LimitsStringStateFor(*point, ssUnknown), ssDischarge);
    EXPECT_EQ(TDataPointWithLimit::LimitsStringStateFor(*point, ssFloat), ssFloat);

    TDataPointWithLimits points;
    TDataPointWithLimit *withLimits = points.Add();
    // Closed before the copy, so the later check of Updating shows that neither TakePoint nor
    // ApplyLimits leaves the record open.
    withLimits->EndUpdate();
    // The name has 17 + 60 = 77 characters and the field holds 64, so the copy must cut it.
    withLimits->TakePoint(*point, "String 2 Block 9 " + std::string(60, 'x'));
    withLimits->ApplyLimits(ssDischarge, 10.5, 13.5, None, None);

    // The source point has key 17, which must not be carried over.
    EXPECT_EQ(withLimits->GetDataPointWithLimitID(), 0) << "the holder numbers its points";
    EXPECT_EQ(withLimits->GetMeasurementType(), 1);
    EXPECT_EQ(withLimits->GetTimestamp(), TDateTime(45000.5));
    EXPECT_EQ(withLimits->GetR3300ID(), 4);
    EXPECT_EQ(withLimits->GetStringNumber(), 2);
    EXPECT_EQ(withLimits->GetMonoblockNumber(), 9);
    EXPECT_EQ(withLimits->GetDeviceInputId(), 311);
    EXPECT_EQ(withLimits->GetDeviceName().size(), 64u);
    // The raw value is a Word in the plain point and a Double here; 10400 converts exactly.
    EXPECT_EQ(withLimits->GetRawValue(), 10400.0);
    EXPECT_EQ(withLimits->GetValue(), 10.4);
    EXPECT_TRUE(withLimits->GetIsProcessing());
    EXPECT_FALSE(withLimits->GetIsProcessingNext());
    EXPECT_EQ(withLimits->GetLimitsStringState(), ssDischarge);
    EXPECT_EQ(withLimits->GetLowLimit(), 10.5);
    EXPECT_EQ(withLimits->GetHighLimit(), 13.5);
    EXPECT_EQ(withLimits->GetLowWarning(), None);
    // 10.4 is below the low limit of 10.5. No warning limits were given, so only the alarm can be
    // raised.
    EXPECT_TRUE(withLimits->GetInAlarm());
    EXPECT_FALSE(withLimits->Updating());

    // Other limits set the flags afresh.
    withLimits->ApplyLimits(ssFloat, 10.0, 13.5, 10.5, None);
    // 10.4 is now above the low limit of 10.0 but below the low warning of 10.5, so the alarm goes
    // and the warning comes.
    EXPECT_FALSE(withLimits->GetInAlarm());
    EXPECT_TRUE(withLimits->GetInWarning());
}

TEST(DataPointRecords, ErrorCodeOfTheInputMarksPointsWithoutAReading)
{
    struct TCase {
        double Value;
        int ErrorCode;
        double Expected;
    };
    // A positive code is subtracted from the marker, and only when there is no reading, so 12.6
    // stays. A code of -5 must not be applied: it would give -999995, which lies above the marker
    // and would pass for a reading.
    const TCase cases[] = {
        {None, 3, -1000003.0},
        {12.6, 3, 12.6},
        {None, 0, None},
        {None, -5, None},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Value << " with error " << c.ErrorCode);
        auto point = TDataPoint::Create();
        point->SetValue(c.Value);
        point->EndUpdate();
        point->ApplyErrorCode(c.ErrorCode);
        EXPECT_EQ(point->GetValue(), c.Expected);
    }
}

// Only readings of the record's controller, string and type count; of equal
// extremes the first monoblock stays.
TEST(DataPointRecords, StatisticsOfAStringTakeTheFirstExtremesOfItsReadings)
{
    // Monoblocks 1 to 5 count. The next two hold the marker and an error value, and the last three
    // differ in string, type and controller in turn, with values that would shift the result if
    // they were let in.
    TDataPointWithLimits readings;
    AddReading(readings, 4, 1, 1, 1, 3.1);
    AddReading(readings, 4, 1, 1, 2, 3.3);
    AddReading(readings, 4, 1, 1, 3, 3.2);
    AddReading(readings, 4, 1, 1, 4, 3.1);
    AddReading(readings, 4, 1, 1, 5, 3.3);
    AddReading(readings, 4, 1, 1, 6, None);
    AddReading(readings, 4, 1, 1, 7, -1000003.0);
    AddReading(readings, 4, 2, 1, 1, 1.0);
    AddReading(readings, 4, 1, 7, 1, 25.0);
    AddReading(readings, 5, 1, 1, 1, 9.0);

    const auto statistics = StatisticsOf(readings, 4, 1, 1);
    // Monoblocks 1 and 4 share the lowest value of 3.1, and 2 and 5 the highest of 3.3.
    EXPECT_EQ(statistics->GetMinMB(), 1);
    EXPECT_DOUBLE_EQ(statistics->GetMinValue(), 3.1);
    EXPECT_EQ(statistics->GetMaxMB(), 2);
    EXPECT_DOUBLE_EQ(statistics->GetMaxValue(), 3.3);
    // The sum 16.0 over 5 readings gives 3.2, and the variation is 3.3 - 3.1. Neither is exact in
    // binary, hence the tolerance.
    EXPECT_NEAR(statistics->GetAverage(), 3.2, 1e-12);
    EXPECT_NEAR(statistics->GetVariation(), 0.2, 1e-12);
}

// Valid readings that sum to 0 have a mean; only no reading at all has none.
TEST(DataPointRecords, StatisticsHaveAMeanWheneverThereIsAReading)
{
    // String 1 balances to a sum of 0, string 2 holds only zeros, and string 3 has a record but no
    // reading.
    TDataPointWithLimits readings;
    AddReading(readings, 4, 1, 4, 1, -1.0);
    AddReading(readings, 4, 1, 4, 2, 1.0);
    AddReading(readings, 4, 2, 4, 1, 0.0);
    AddReading(readings, 4, 2, 4, 2, 0.0);
    AddReading(readings, 4, 3, 4, 1, None);

    const auto balanced = StatisticsOf(readings, 4, 1, 4);
    EXPECT_EQ(balanced->GetAverage(), 0.0);
    EXPECT_EQ(balanced->GetVariation(), 2.0);

    const auto idle = StatisticsOf(readings, 4, 2, 4);
    EXPECT_EQ(idle->GetAverage(), 0.0);
    EXPECT_EQ(idle->GetVariation(), 0.0);
    EXPECT_EQ(idle->GetMinMB(), 1);
    EXPECT_EQ(idle->GetMaxMB(), 1);

    // String 3 has only an unset reading and string 9 has no record at all; both must give the
    // same empty result.
    for (int stringNumber : {3, 9}) {
        SCOPED_TRACE(stringNumber);
        const auto empty = StatisticsOf(readings, 4, stringNumber, 4);
        EXPECT_EQ(empty->GetMinMB(), 0);
        EXPECT_EQ(empty->GetMinValue(), None);
        EXPECT_EQ(empty->GetMaxMB(), 0);
        EXPECT_EQ(empty->GetMaxValue(), None);
        // The marker rather than 0.0 keeps an empty string apart from one whose mean really is
        // zero.
        EXPECT_EQ(empty->GetAverage(), None);
        EXPECT_EQ(empty->GetVariation(), None);
    }
}

TEST(DataPointRecords, R3300StatisticsComeFromTheStringsExtremes)
{
    auto stringData = TStringRTData::Create();
    stringData->SetStringNum(2);
    stringData->SetMinMBIndex(3);
    stringData->SetMinMBVoltage(12.1);
    stringData->SetMaxMBIndex(8);
    stringData->SetMaxMBVoltage(13.2);
    // The setters with MB in their name take the monoblock number, and those without take the
    // value measured there.
    stringData->SetMinMBImpedance(5);
    stringData->SetMinImpedance(3200);
    stringData->SetMaxMBImpedance(6);
    stringData->SetMaxImpedance(4100);
    stringData->SetMinMBTemperature(1);
    stringData->SetMinTemperature(21.5);
    stringData->SetMaxMBTemperature(24);
    // An error value of the marker minus 600; it must reach the record unchanged instead of
    // becoming the plain marker.
    stringData->SetMaxTemperature(-1000600);
    stringData->EndUpdate();

    TMinMaxDatas statistics;
    // The controller is passed in as an argument, while the string number comes from the data.
    statistics.AddR3300Statistics(4, *stringData);

    struct TExpected {
        int Type, MinMB;
        double MinValue;
        int MaxMB;
        double MaxValue;
    };
    // Rows stand in the order the records are added: voltage, impedance, temperature.
    const TExpected expected[] = {
        {1, 3, 12.1, 8, 13.2},
        {5, 5, 3200, 6, 4100},
        {7, 1, 21.5, 24, -1000600},
    };
    // Stops here on a wrong count, because the loop fetches three items by index.
    ASSERT_EQ(statistics.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].Type);
        const TMinMaxData *record = statistics.GetItem(i);
        EXPECT_FALSE(record->Updating());
        EXPECT_EQ(record->GetMinMaxDataID(), 0);
        EXPECT_EQ(record->GetR3300ID(), 4);
        EXPECT_EQ(record->GetStringNumber(), 2);
        EXPECT_EQ(record->GetDeviceType(), expected[i].Type);
        EXPECT_EQ(record->GetDeviceName(), "");
        EXPECT_EQ(record->GetMinMB(), expected[i].MinMB);
        // Compared exactly: 12.1 would not survive a detour through single precision.
        EXPECT_EQ(record->GetMinValue(), expected[i].MinValue);
        EXPECT_EQ(record->GetMaxMB(), expected[i].MaxMB);
        EXPECT_EQ(record->GetMaxValue(), expected[i].MaxValue);
        // The source supplies only extremes, so mean and variation stay unset.
        EXPECT_EQ(record->GetAverage(), None);
        EXPECT_EQ(record->GetVariation(), None);
    }
}
