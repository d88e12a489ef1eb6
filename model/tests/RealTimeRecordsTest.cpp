#include "KroShare/uKroFrameworkClasses.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/measurements/uMBRealTimeData.h"
#include "model/measurements/uMonoblockRTData.h"
#include "model/measurements/uStringRTData.h"
#include "model/uModelClasses.h"
#include "testing/uClassLayout.h"
#include "testing/uRecordRoundTrip.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;

namespace {

const TClassLayout RealTimeLayouts[] = {
    {&TStringRTData::StaticClass(), "TStringRTData", "StringRTData", "StringRTDataID", 1,
     "StringRTDataID:Integer Voltage:Double Current:Double RippleCurrent:Double Temperature:Double "
     "Temperature2:Double Humidity:Double MinMBIndex:Integer MinMBVoltage:Double MaxMBIndex:Integer "
     "MaxMBVoltage:Double R3300ID:Integer StringNum:Integer Mode:string10 MBVariation:Double "
     "MinMBImpedance:Integer MinImpedance:Double MaxMBImpedance:Integer MaxImpedance:Double "
     "MinMBTemperature:Integer MinTemperature:Double MaxMBTemperature:Integer MaxTemperature:Double "
     "PostTemperaturePresent:Boolean MBsOnLine:Integer MBsMapped:Integer AmbientVar:Single "
     "BlockTemperatureVar:Single AmbientMedian:Single BlockTemperatureMedian:Single"},
    {&TMonoblockRTData::StaticClass(), "TMonoblockRTData", "MonoblockRTData", "MonoblockRTDataID", 1,
     "MonoblockRTDataID:Integer Status:Integer MBIndex:Integer Voltage:Single RawValue:Word Ref:Word "
     "LowLimit:Single HighLimit:Single Imp:Single ImpComp:Single PostTemp:Single Vac:Single ModuleStatus:Integer "
     "IsDoingImpedance:Boolean IsImpedanceNext:Boolean ImpBaseline:Single ImpHighLimit:Single "
     "ImpLimitPercent:Integer ImpAverage:Single Alarm:Boolean ImpLowLimit:Single PostTempLowLimit:Single "
     "PostTempHighLimit:Single LastOverwrite:TDateTime Ripple:Single RippleLowLimit:Double RippleHighLimit:Double "
     "LowWarning:Double HighWarning:Double PostTempLowWarning:Double PostTempHighWarning:Double "
     "ImpLowWarning:Double ImpHighWarning:Double IsProcessing:Boolean IsProcessingNext:Boolean"},
    {&TMBRealTimeData::StaticClass(), "TMBRealTimeData", "MBRealTimeData", "MBRealTimeDataID", 1,
     "MBRealTimeDataID:Integer MeasurementType:Integer RequestType:Integer R3300ID:Integer StringNumber:Integer "
     "MonoblockNumber:Integer DeviceInputId:Integer RawValue:Word Value:Single IsProcessing:Boolean "
     "IsProcessingNext:Boolean IsDoingImpedance:Boolean IsImpedanceNext:Boolean"},
};

constexpr double None = NoMeasurementValue;

struct TExtremes {
    int LowestAt;
    double Lowest;
    int HighestAt;
    double Highest;
    bool operator==(const TExtremes &) const = default;
};

std::ostream &operator<<(std::ostream &out, const TExtremes &e)
{
    return out << "lowest " << e.Lowest << " at " << e.LowestAt << ", highest " << e.Highest << " at " << e.HighestAt;
}

// The three monoblock quantities whose extremes a string record keeps.
struct TQuantity {
    const char *Name;
    void (TStringRTData::*Take)(int, double);
    TExtremes (*Read)(const TStringRTData &);
};

const TQuantity Quantities[] = {
    {"voltage", &TStringRTData::TakeMonoblockVoltage,
     [](const TStringRTData &s) {
         return TExtremes{s.GetMinMBIndex(), s.GetMinMBVoltage(), s.GetMaxMBIndex(), s.GetMaxMBVoltage()};
     }},
    {"ohmic value", &TStringRTData::TakeMonoblockImpedance,
     [](const TStringRTData &s) {
         return TExtremes{s.GetMinMBImpedance(), s.GetMinImpedance(), s.GetMaxMBImpedance(), s.GetMaxImpedance()};
     }},
    {"temperature", &TStringRTData::TakeMonoblockTemperature,
     [](const TStringRTData &s) {
         return TExtremes{s.GetMinMBTemperature(), s.GetMinTemperature(), s.GetMaxMBTemperature(),
                          s.GetMaxTemperature()};
     }},
};

} // namespace

TEST(RealTimeRecords, ClassesAnswerTheirLayoutAndTravelAsRecordXml)
{
    ExpectClassLayouts(RealTimeLayouts);
    ExpectStringFieldsCut(RealTimeLayouts);
    ExpectRegisteredByEveryName(RealTimeLayouts, [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
    for (const TClassLayout &layout : RealTimeLayouts)
        ExpectXmlRoundTrip(layout.Class);
}

TEST(RealTimeRecords, R3302StringStartsWithoutValuesAndIsFoundByItsNumber)
{
    TStringRTDatas strings;
    TStringRTData &second = strings.R3302String(2);
    EXPECT_FALSE(second.Updating());
    EXPECT_EQ(second.GetStringRTDataID(), 2);
    EXPECT_EQ(second.GetStringNum(), 2);
    for (const char *field : {"Current", "Voltage", "Temperature", "MinMBVoltage", "MaxMBVoltage", "MinImpedance",
                              "MaxImpedance", "MinTemperature", "MaxTemperature"})
        EXPECT_EQ(second.GetFieldByName(field).AsDouble(), None) << field;
    EXPECT_EQ(second.GetTemperature2(), 0.0);
    EXPECT_FALSE(second.GetPostTemperaturePresent());
    EXPECT_EQ(second.GetMinMBIndex(), 0);
    EXPECT_EQ(second.GetMaxMBIndex(), 0);

    TStringRTData &fifth = strings.R3302String(5);
    EXPECT_EQ(strings.GetItemByPrimaryKey(5), &fifth);
    EXPECT_EQ(&strings.R3302String(2), &second);
    EXPECT_EQ(strings.Count(), 2);
}

// -1000000 is passed over, an error code is not; the first value sets both
// extremes; only a strictly lower or higher value replaces one, so of equals
// the first stays.
TEST(RealTimeRecords, MonoblockValuesKeepTheFirstStrictExtremes)
{
    struct TCase {
        const char *Name;
        std::vector<std::pair<int, double>> Values;
        TExtremes Expected;
    };
    const TCase cases[] = {
        {"mixed", {{1, 12.1}, {2, 11.9}, {3, 12.3}}, {2, 11.9, 3, 12.3}},
        {"falling", {{1, 12.3}, {2, 12.1}, {3, 11.9}}, {3, 11.9, 1, 12.3}},
        {"single", {{4, 12.0}}, {4, 12.0, 4, 12.0}},
        {"equal extremes", {{1, 11.9}, {2, 12.5}, {3, 11.9}, {4, 12.5}}, {1, 11.9, 2, 12.5}},
        {"no value first", {{1, None}, {2, 12.2}, {3, 12.4}}, {2, 12.2, 3, 12.4}},
        {"no value between", {{1, 12.2}, {2, None}, {3, 12.0}}, {3, 12.0, 1, 12.2}},
        {"no value only", {{1, None}, {2, None}}, {0, None, 0, None}},
        {"error code", {{1, 12.2}, {2, -1000003.0}, {3, 12.4}}, {2, -1000003.0, 3, 12.4}},
        {"nothing", {}, {0, None, 0, None}},
    };
    for (const TQuantity &quantity : Quantities) {
        for (const TCase &c : cases) {
            SCOPED_TRACE(std::string(quantity.Name) + ", " + c.Name);
            TStringRTDatas strings;
            TStringRTData &record = strings.R3302String(1);
            for (const auto &[monoblock, value] : c.Values)
                (record.*quantity.Take)(monoblock, value);
            EXPECT_EQ(quantity.Read(record), c.Expected);
            EXPECT_FALSE(record.Updating());
        }
    }
}

// A monoblock temperature shows there are post sensors even without a value.
TEST(RealTimeRecords, OnlyAMonoblockTemperatureShowsPostSensors)
{
    TStringRTDatas strings;
    TStringRTData &record = strings.R3302String(1);
    record.TakeMonoblockVoltage(1, 12.0);
    record.TakeMonoblockImpedance(1, 3400);
    EXPECT_FALSE(record.GetPostTemperaturePresent());
    record.TakeMonoblockTemperature(1, None);
    EXPECT_TRUE(record.GetPostTemperaturePresent());
}

TEST(RealTimeRecords, VariationNeedsBothVoltageExtremes)
{
    struct TCase {
        double Lowest, Highest, Variation;
    };
    const TCase cases[] = {
        {11.9, 12.3, 12.3 - 11.9},
        {12.0, 12.0, 0.0},
        {-1000400.0, 12.3, -1000400.0},
        {11.9, -1000401.0, -1000400.0},
        {None, None, -1000400.0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Lowest << ".." << c.Highest);
        auto record = TStringRTData::Create();
        record->SetMinMBVoltage(c.Lowest);
        record->SetMaxMBVoltage(c.Highest);
        record->EndUpdate();
        record->UpdateMBVariation();
        EXPECT_EQ(record->GetMBVariation(), c.Variation);
    }
}
