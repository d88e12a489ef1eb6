#include "server/engine/tests/EngineDataDatabase.h"
#include "server/engine/tests/QueryDatabase.h"

#include "KroShare/uKroUtils.h"
#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputMBPostTemp.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "server/alarms/uDischargeStringData.h"
#include "server/alarms/uDischargeSummary.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

constexpr float None = -1000000.0F;
constexpr double Minute = 1.0 / 1440;
const TDateTime T0 = EncodeDateTime(2026, 3, 14, 10, 0, 0, 0);

TDateTime At(int minute)
{
    return T0 + minute * Minute;
}

// Milliseconds from T0, as the tests compare times.
long long Ms(TDateTime time)
{
    return std::llround((time - T0) * MSecsPerDay);
}

// The values of a sensor's samples, in list order.
std::vector<float> ValuesOf(const TSensorData &sensor)
{
    std::vector<float> values;
    for (const TDeviceInputDataDetail *sample : sensor.GetData().Records())
        values.push_back(sample->GetValue());
    return values;
}

// A controller whose string 1 has a string voltage, a current (discharging
// below -1 A), an ambient temperature, three monoblock voltages, two post
// temperatures and an ohmic input; string 2 has two currents. The
// device-input store is loaded with them.
class Discharge : public EngineDataDatabase {
protected:
    Discharge()
    {
        FController = StoreController();
        FStringVoltage = Input<TDeviceInputStringVoltage>(1, 0, mtStrVoltage);
        FCurrent = Input<TDeviceInputCurrent>(1, 0, mtStrCurrent,
                                              [](TDeviceInputCurrent &input) { input.SetDischargeThreshold(-1); });
        FTemperature = Input<TDeviceInputAmbientTemperature>(1, 0, mtStrAmbientT);
        for (int block = 1; block <= 3; ++block)
            FBlocks.push_back(Input<TDeviceInputMonoblockVoltage>(1, block, mtMBVoltage));
        for (int block = 1; block <= 2; ++block)
            FPosts.push_back(Input<TDeviceInputMBPostTemp>(1, block, mtMBPostTemp));
        FOhmic = Input<TDeviceInputImpedance>(1, 1, mtMBImpedance);
        for (int current = 0; current < 2; ++current)
            Input<TDeviceInputCurrent>(2, 0, mtStrCurrent,
                                       [](TDeviceInputCurrent &input) { input.SetDischargeThreshold(-5); });
        LoadStore();
    }

    template <typename TInput>
    int Input(int stringNumber, int block, int deviceType, const std::function<void(TInput &)> &more = {})
    {
        return Stored<TInput>([&](TInput &input) {
            input.SetR3300ID(FController);
            input.SetMBStringNum(stringNumber);
            input.SetMBNum(block);
            input.SetDeviceLevel(block == 0 ? 2 : 3);
            input.SetDeviceType(std::to_string(deviceType));
            input.SetConnectionString(EncodeMBConnString(stringNumber, block));
            if (more)
                more(input);
        });
    }

    // String 1's inputs as the store gives them.
    std::unique_ptr<TDeviceInputs> Inputs()
    {
        auto inputs = std::make_unique<TDeviceInputs>();
        FEngine.DeviceInputs().GetDeviceInputsForMBString(FController, 1, *inputs);
        return inputs;
    }

    // Data in memory: a header per input given samples (key 1000 + input),
    // with one sample per minute from T0.
    struct TMemoryData {
        TDeviceInputDataHeaders Headers;
        TDeviceInputDataDetails Details;

        void Add(int inputId, const std::vector<float> &values,
                 const std::function<void(TDeviceInputDataHeader &)> &more = {}, TItemClass headerClass = nullptr)
        {
            TDeviceInputDataHeader &header = *Headers.Add(headerClass);
            header.SetDeviceInputDataHeaderID(1000 + inputId);
            header.SetDeviceInputID(inputId);
            if (more)
                more(header);
            header.EndUpdate();
            for (std::size_t minute = 0; minute < values.size(); ++minute) {
                TDeviceInputDataDetail &sample = *Details.Add();
                sample.SetDeviceInputDataHeaderID(1000 + inputId);
                sample.SetRecordedTime(At(static_cast<int>(minute)));
                sample.SetValue(values[minute]);
                sample.EndUpdate();
            }
        }
    };

    std::unique_ptr<TDischargeStringData> FromMemory(const TMemoryData &data)
    {
        return std::make_unique<TDischargeStringData>(1, &FEngine, data.Details, data.Headers, *Inputs());
    }

    int FController = 0;
    int FStringVoltage = 0;
    int FCurrent = 0;
    int FTemperature = 0;
    std::vector<int> FBlocks;
    std::vector<int> FPosts;
    int FOhmic = 0;
};

} // namespace

// Each input's sensor takes a copy of the input's first header, of its own
// class, and that header's samples; monoblock entries carry their number.
TEST_F(Discharge, TheMemoryFormGivesEachSensorItsHeaderAndSamples)
{
    TMemoryData data;
    data.Add(FStringVoltage, {54, 53}, {}, &TDischargeSummaryHeader::StaticClass());
    data.Add(FCurrent, {-20});
    data.Add(FTemperature, {21});
    data.Add(FBlocks[1], {12.5F, 12.4F});
    data.Add(FBlocks[0], {13.5F});
    data.Add(FPosts[0], {25});
    data.Add(FOhmic, {3000});
    // A second header of the current is not the one taken.
    TDeviceInputDataHeader &second = *data.Headers.Add();
    second.SetDeviceInputDataHeaderID(5);
    second.SetDeviceInputID(FCurrent);
    second.EndUpdate();

    const auto discharge = FromMemory(data);
    EXPECT_EQ(discharge->StrVoltage().GetDataHeader()->ClassName(), "TDischargeSummaryHeader");
    EXPECT_EQ(discharge->StrVoltage().GetDataHeader()->GetDeviceInputDataHeaderID(), 1000 + FStringVoltage);
    EXPECT_EQ(ValuesOf(discharge->StrVoltage()), (std::vector<float>{54, 53}));
    EXPECT_EQ(discharge->StrCurrent().GetDataHeader()->GetDeviceInputDataHeaderID(), 1000 + FCurrent);
    EXPECT_EQ(ValuesOf(discharge->StrCurrent()), (std::vector<float>{-20}));
    EXPECT_EQ(ValuesOf(discharge->StrTemp()), (std::vector<float>{21}));
    const std::vector<std::tuple<int, int, int>> sensors{
        {discharge->StrVoltage().GetSensorType(), discharge->StrCurrent().GetSensorType(),
         discharge->StrTemp().GetSensorType()}};
    EXPECT_EQ(sensors, (std::vector<std::tuple<int, int, int>>{{stStrVoltage, stStrCurrent, stStrTemp}}));

    // Monoblocks in the order of the inputs, not of the headers.
    std::vector<std::tuple<int, int, std::vector<float>>> blocks;
    for (const TSensorMBData *entry : discharge->MBVoltages().Records())
        blocks.emplace_back(entry->GetIndex(), entry->GetStringIndex(), ValuesOf(*entry));
    EXPECT_EQ(blocks, (std::vector<std::tuple<int, int, std::vector<float>>>{{1, 1, {13.5F}}, {2, 1, {12.5F, 12.4F}}}));
    ASSERT_EQ(discharge->PostTemperatures().Count(), 1);
    EXPECT_EQ(discharge->PostTemperatures().GetItem(0)->GetIndex(), 1);
    EXPECT_EQ(ValuesOf(*discharge->PostTemperatures().GetItem(0)), (std::vector<float>{25}));
}

// The threshold is that of the string's one current input.
TEST_F(Discharge, TheThresholdIsThatOfTheStringsOneCurrentInput)
{
    TDischargeStringData discharge(1, &FEngine);
    discharge.SetR3300ID(FController);
    EXPECT_EQ(discharge.GetDischargeThreshold(1), -1);
    EXPECT_EQ(discharge.GetDischargeThreshold(2), 0) << "two current inputs";
    EXPECT_EQ(discharge.GetDischargeThreshold(3), 0) << "none";
    EXPECT_EQ(TDischargeStringData(1, nullptr).GetDischargeThreshold(1), 0);
}

// The span runs from the first current below the threshold (or the reading
// before it, when that shows no current or one flowing out) to the last
// before a current above it; every sensor is cut to it.
TEST_F(Discharge, TheSpanOfTheDischargeAndTheCutSensors)
{
    const struct {
        const char *Name;
        std::vector<float> Currents;
        int First; // minute; -1: one second before the first sample, nothing kept
        int Last;
    } cases[] = {
        {"resting before", {0, 0, -20, -20, 0}, 1, 3},
        {"charging before", {5, -20, -20}, 1, 2},
        {"discharging to the end", {0.0005F, -20, -1, -20}, 0, 3},
        {"slight discharge before", {3, -0.5F, -20, 4}, 1, 2},
        {"a missing reading does not discharge", {0, None, 0, -20, -20, 0}, 2, 4},
        {"an error code does not discharge", {0, -1000005, 0, -20, 0}, 2, 3},
        {"a missing reading does not start it", {None, -20, -20}, 1, 2},
        {"never below the threshold", {0, -1, 3}, -1, -1},
    };
    for (const auto &c : cases) {
        std::vector<float> voltages(c.Currents.size());
        for (std::size_t minute = 0; minute < voltages.size(); ++minute)
            voltages[minute] = 50.0F + static_cast<float>(minute);
        TMemoryData data;
        data.Add(FCurrent, c.Currents);
        data.Add(FStringVoltage, voltages);
        data.Add(FBlocks[0], voltages);
        data.Add(FPosts[0], voltages);
        data.Add(FTemperature, voltages);
        const auto discharge = FromMemory(data);
        TDateTime start;
        TDateTime end;
        discharge->TrimDischargeData(start, end);

        if (c.First < 0) {
            EXPECT_EQ(Ms(start), -1000) << c.Name;
            EXPECT_EQ(Ms(end), -1000) << c.Name;
        } else {
            EXPECT_EQ(Ms(start), Ms(At(c.First))) << c.Name;
            EXPECT_EQ(Ms(end), Ms(At(c.Last))) << c.Name;
        }
        const std::vector<float> kept =
            c.First < 0 ? std::vector<float>{}
                        : std::vector<float>(voltages.begin() + c.First, voltages.begin() + c.Last + 1);
        EXPECT_EQ(ValuesOf(discharge->StrVoltage()), kept) << c.Name;
        EXPECT_EQ(ValuesOf(*discharge->MBVoltages().GetItem(0)), kept) << c.Name;
        EXPECT_EQ(ValuesOf(*discharge->PostTemperatures().GetItem(0)), kept) << c.Name;
        EXPECT_EQ(ValuesOf(discharge->StrTemp()), kept) << c.Name;
        EXPECT_EQ(discharge->StrCurrent().GetData().Count(), static_cast<int>(kept.size())) << c.Name;
    }
}

// The caller's times change only where they were 0 or later than the span's;
// the sensors are cut to the span all the same.
TEST_F(Discharge, TheCallersTimesChangeOnlyWhereZeroOrLater)
{
    const struct {
        TDateTime Start, End, ExpectedStart, ExpectedEnd;
    } cases[] = {
        {TDateTime(), TDateTime(), At(1), At(3)},
        {At(0), At(5), At(0), At(3)},
        {At(2), At(2), At(1), At(2)},
    };
    for (const auto &c : cases) {
        TMemoryData data;
        data.Add(FCurrent, {0, 0, -20, -20, 0});
        data.Add(FStringVoltage, {50, 51, 52, 53, 54});
        const auto discharge = FromMemory(data);
        TDateTime start = c.Start;
        TDateTime end = c.End;
        discharge->TrimDischargeData(start, end);
        EXPECT_EQ(Ms(start), Ms(c.ExpectedStart));
        EXPECT_EQ(Ms(end), Ms(c.ExpectedEnd));
        EXPECT_EQ(ValuesOf(discharge->StrVoltage()), (std::vector<float>{51, 52, 53}));
    }
}

TEST_F(Discharge, DefaultsOfTheSummary)
{
    auto header = TDischargeSummaryHeader::Create();
    header->SetStartTime(At(1));
    header->SetEndTime(At(2));
    header->SetEndStringVoltage(50);
    header->SetMinMBEndVoltage(12);
    header->SetMinMBEndVoltageNumber(3);
    header->SetMBsBelowVLimit(2);
    header->SetMaxMBEndTemp(30);
    header->SetMaxMBEndTempNumber(4);
    header->SetMBsAboveTLimit(1);
    header->SetAverageCurrent(10);
    header->SetAveragePower(1);
    header->SetTotalAh(5);
    header->SetVersion(1);
    header->EndUpdate();
    SetDischargeSummaryDataHeaderToDefaults(*header);
    EXPECT_EQ(std::make_tuple(header->GetStartTime().Value, header->GetEndTime().Value, header->GetEndStringVoltage(),
                              header->GetMinMBEndVoltage(), header->GetMinMBEndVoltageNumber(),
                              header->GetMBsBelowVLimit(), header->GetMaxMBEndTemp(), header->GetMaxMBEndTempNumber(),
                              header->GetMBsAboveTLimit(), header->GetAverageCurrent(), header->GetAveragePower(),
                              header->GetTotalAh(), header->GetVersion()),
              std::make_tuple(0.0, 0.0, None, None, -1, 0, None, -1, 0, None, None, None, 3));
}

// A discharge of 3 minutes, worked out by hand: currents 0, -20, -20, -20
// (then 0, cut off) at string voltages 54, 52, 51, 50 give
// 53 x 10 x 60 + 51.5 x 20 x 60 + 50.5 x 20 x 60 = 154200 VAs (0.85667 kW
// over 180 s) and (10 + 20 + 20) x 60 / 3600 = 0.83333 Ah (16.667 A).
// Monoblocks 1 and 2 end at the same lowest voltage (1 is reported);
// monoblock 2 fell below its limit, monoblock 3 ended without a reading;
// post temperature 2 ended highest and rose above its limit, while the 30
// degrees of post 1 lie after the discharge.
TEST_F(Discharge, TheFiguresOfAHandCheckedDischarge)
{
    TMemoryData data;
    data.Add(FStringVoltage, {54, 52, 51, 50, 53});
    data.Add(FCurrent, {0, -20, -20, -20, 0});
    data.Add(FBlocks[0], {13.5F, 13.0F, 12.6F, 12.4F, 13.2F},
             [](TDeviceInputDataHeader &header) { header.SetLowLimit(12.0F); });
    data.Add(FBlocks[1], {13.4F, 12.0F, 12.5F, 12.4F, 13.0F},
             [](TDeviceInputDataHeader &header) { header.SetLowLimit(12.2F); });
    data.Add(FBlocks[2], {13, 5, 13, None, 13}, [](TDeviceInputDataHeader &header) { header.SetLowLimit(None); });
    data.Add(FPosts[0], {20, 21, 22, 23, 30}, [](TDeviceInputDataHeader &header) { header.SetHighLimit(25); });
    data.Add(FPosts[1], {20, 26, 24, 24.5F, 20}, [](TDeviceInputDataHeader &header) { header.SetHighLimit(25); });
    const auto discharge = FromMemory(data);
    auto header = TDischargeSummaryHeader::Create();
    header->EndUpdate();
    CalculateDischargeSummary(*header, *discharge);

    EXPECT_EQ(Ms(header->GetStartTime()), 0);
    EXPECT_EQ(Ms(header->GetEndTime()), 3 * 60000);
    EXPECT_EQ(header->GetEndStringVoltage(), 50);
    EXPECT_EQ(header->GetMinMBEndVoltage(), 12.4F);
    EXPECT_EQ(header->GetMinMBEndVoltageNumber(), 1);
    EXPECT_EQ(header->GetMBsBelowVLimit(), 1);
    EXPECT_EQ(header->GetMaxMBEndTemp(), 24.5F);
    EXPECT_EQ(header->GetMaxMBEndTempNumber(), 2);
    EXPECT_EQ(header->GetMBsAboveTLimit(), 1);
    EXPECT_NEAR(header->GetAveragePower(), 154200.0 / 180000, 1e-5);
    EXPECT_NEAR(header->GetTotalAh(), 3000.0 / 3600, 1e-5);
    EXPECT_NEAR(header->GetAverageCurrent(), 3000.0 / 3600 / 0.05, 1e-4);
    EXPECT_EQ(header->GetVersion(), 3);
}

// Without current samples nothing is cut, the times come from the string
// voltage and the summary ends after the monoblock figures; without a
// discharge in the currents only the times are set.
TEST_F(Discharge, ASummaryWithoutCurrentOrWithoutDischarge)
{
    {
        TMemoryData data;
        data.Add(FStringVoltage, {54, 52, 51});
        data.Add(FBlocks[0], {13.5F, 13.0F, 12.6F});
        const auto discharge = FromMemory(data);
        auto header = TDischargeSummaryHeader::Create();
        header->EndUpdate();
        CalculateDischargeSummary(*header, *discharge);
        EXPECT_EQ(Ms(header->GetStartTime()), 0);
        EXPECT_EQ(Ms(header->GetEndTime()), 2 * 60000);
        EXPECT_EQ(header->GetEndStringVoltage(), 51);
        EXPECT_EQ(header->GetMinMBEndVoltage(), 12.6F);
        EXPECT_EQ(std::make_tuple(header->GetAverageCurrent(), header->GetAveragePower(), header->GetTotalAh()),
                  std::make_tuple(None, None, None));
        EXPECT_EQ(ValuesOf(discharge->StrVoltage()), (std::vector<float>{54, 52, 51}));
    }
    {
        TMemoryData data;
        data.Add(FStringVoltage, {54, 52, 51});
        data.Add(FCurrent, {0, 2, 0});
        data.Add(FBlocks[0], {13.5F, 13.0F, 12.6F});
        const auto discharge = FromMemory(data);
        auto header = TDischargeSummaryHeader::Create();
        header->EndUpdate();
        CalculateDischargeSummary(*header, *discharge);
        EXPECT_EQ(Ms(header->GetStartTime()), -1000);
        EXPECT_EQ(Ms(header->GetEndTime()), -1000);
        EXPECT_EQ(std::make_tuple(header->GetEndStringVoltage(), header->GetMinMBEndVoltage(),
                                  header->GetMinMBEndVoltageNumber(), header->GetTotalAh()),
                  std::make_tuple(None, None, -1, None));
        EXPECT_TRUE(discharge->MBVoltages().GetItem(0)->GetData().IsEmpty());
    }
}

// Headers of one input (of any input, when asked) starting at most 60 whole
// seconds after another are dropped; the earlier stays.
TEST(DischargeHeaders, RepeatedHeadersAreRemoved)
{
    const auto headers = [](const std::vector<std::pair<int, double>> &made) {
        auto list = std::make_unique<TDeviceInputDataHeaders>();
        int key = 0;
        for (const auto &[input, seconds] : made) {
            TDeviceInputDataHeader &header = *list->Add(&TDischargeSummaryHeader::StaticClass());
            header.SetDeviceInputDataHeaderID(++key);
            header.SetDeviceInputID(input);
            header.SetStartDate(T0 + seconds * OneSecond);
            header.EndUpdate();
        }
        return list;
    };
    const struct {
        const char *Name;
        std::vector<std::pair<int, double>> Headers;
        bool AnyDevice;
        std::vector<int> Kept;
    } cases[] = {
        {"60 s apart", {{5, 60}, {5, 0}}, false, {2}},
        {"61 s apart", {{5, 61}, {5, 0}}, false, {2, 1}},
        {"60.9 s is 60 whole seconds", {{5, 0}, {5, 60.9}}, false, {1}},
        {"a chain: each is near the one before", {{5, 0}, {5, 50}, {5, 100}}, false, {1}},
        {"other inputs are no repeats", {{5, 0}, {6, 10}}, false, {1, 2}},
        {"unless any input counts", {{6, 10}, {5, 0}}, true, {2}},
        {"empty", {}, false, {}},
    };
    for (const auto &c : cases) {
        const auto list = headers(c.Headers);
        RemoveDuplicates(*list, c.AnyDevice);
        std::vector<int> kept;
        for (const TDeviceInputDataHeader *header : list->Records())
            kept.push_back(header->GetDeviceInputDataHeaderID());
        EXPECT_EQ(kept, c.Kept) << c.Name;
    }
    TDeviceInputDataDetails samples;
    EXPECT_EQ(ErrorOf([&] { RemoveDuplicates(samples, false); }),
              "EAssertionFailed: RemoveDuplicates needs a list of data headers, not of TDeviceInputDataDetail");
}

namespace {

// String 1's discharge stored as a download leaves it: a discharge header
// ("D") of each input starting 10 s after T0, the string voltage's a summary
// header, and samples one a minute from T0, stored out of time order. Beside
// it, of the string voltage, a charge header at the same start and a
// discharge header 70 s before it.
class StoredDischarge : public Discharge {
protected:
    StoredDischarge()
    {
        const TDateTime start = T0 + 10 * OneSecond;
        // Stored first, and sharing the lower half of its key with a
        // sample of the discharge's string voltage.
        TDeviceInputDataDetails chargeSample;
        AddSample(chargeSample, Header(FStringVoltage, "C", start), {70, 0}, 0, 99);
        Store(chargeSample);
        AddSamples(Header(FStringVoltage, "D", T0 - 60 * OneSecond), {98, 98, 98, 98, 98});

        FSummaryKey = Header(FStringVoltage, "D", start, &TDischargeSummaryHeader::StaticClass());
        AddSamples(FSummaryKey, {54, 52, 51, 50, 53}, {70, 1});
        AddSamples(Header(FCurrent, "D", start), {0, -20, -20, -20, 0});
        AddSamples(Header(FTemperature, "D", start), {21, 21, 22, 22, 22});
        AddSamples(Header(FBlocks[0], "D", start, nullptr, 12.0F), {13.5F, 13.0F, 12.6F, 12.4F, 13.2F});
        AddSamples(Header(FBlocks[1], "D", start, nullptr, 12.2F), {13.4F, 12.0F, 12.5F, 12.4F, 13.0F});
        AddSamples(Header(FPosts[1], "D", start, nullptr, None, 25), {20, 26, 24, 24.5F, 20});
        AddSamples(Header(FOhmic, "D", start), {3000, 3000, 3000, 3000, 3000});
    }

    static int Header(int input, const std::string &mode, TDateTime start, TItemClass headerClass = nullptr,
                      float lowLimit = None, float highLimit = None)
    {
        std::unique_ptr<TItem> record = (headerClass ? headerClass : &TDeviceInputDataHeader::StaticClass())->Create();
        auto &header = static_cast<TDeviceInputDataHeader &>(*record);
        header.SetDeviceInputID(input);
        header.SetMode(mode);
        header.SetStartDate(start);
        header.SetLowLimit(lowLimit);
        header.SetHighLimit(highLimit);
        record->EndUpdate();
        TKroItemAccessLock access;
        access->PutInstance(*record);
        return record->GetPrimaryKey();
    }

    static void AddSample(TDeviceInputDataDetails &samples, int headerId, TSampleKey key, int minute, float value)
    {
        TDeviceInputDataDetail &sample = *samples.Add();
        sample.SetDeviceInputDataDetailID(key.Key);
        sample.SetPKEY2(key.Key2);
        sample.SetDeviceInputDataHeaderID(headerId);
        sample.SetRecordedTime(At(minute));
        sample.SetValue(value);
        sample.EndUpdate();
    }

    static void Store(TDeviceInputDataDetails &samples)
    {
        TKroItemAccessLock access;
        access->PutInstances(samples);
    }

    // One sample a minute from T0, stored last minute first; the first is
    // stored under the given key, the others under keys of their own.
    void AddSamples(int headerId, const std::vector<float> &values, TSampleKey firstKey = {})
    {
        TDeviceInputDataDetails samples;
        for (int minute = static_cast<int>(values.size()) - 1; minute >= 0; --minute)
            AddSample(samples, headerId, minute == 0 && firstKey.Key != 0 ? firstKey : TSampleKey{++FNextSampleKey, 0},
                      minute, values[static_cast<std::size_t>(minute)]);
        Store(samples);
    }

    std::unique_ptr<TDischargeStringData> LoadDischarge(int stringId, int r3300Id, TDateTime start)
    {
        auto discharge = std::make_unique<TDischargeStringData>(stringId, &FEngine);
        discharge->SetR3300ID(r3300Id);
        discharge->SetStartTime(start);
        discharge->Execute();
        return discharge;
    }

    int FSummaryKey = 0;
    int FNextSampleKey = 1000;
};

} // namespace

// Each input's discharge header within 30 s of the start gives its sensor
// the header and its samples in time order, the string voltage's sample too
// that shares the lower half of its key with another header's.
TEST_F(StoredDischarge, TheDatabaseFormLoadsTheDischargeNearTheStart)
{
    const auto discharge = LoadDischarge(1, FController, T0 + 5 * OneSecond);
    EXPECT_EQ(discharge->StrVoltage().GetDataHeader()->GetDeviceInputDataHeaderID(), FSummaryKey);
    EXPECT_EQ(ValuesOf(discharge->StrVoltage()), (std::vector<float>{54, 52, 51, 50, 53}));
    EXPECT_EQ(ValuesOf(discharge->StrCurrent()), (std::vector<float>{0, -20, -20, -20, 0}));
    EXPECT_EQ(ValuesOf(discharge->StrTemp()), (std::vector<float>{21, 21, 22, 22, 22}));
    std::vector<std::pair<int, float>> blocks;
    for (const TSensorMBData *entry : discharge->MBVoltages().Records())
        blocks.emplace_back(entry->GetIndex(), entry->GetDataHeader()->GetLowLimit());
    EXPECT_EQ(blocks, (std::vector<std::pair<int, float>>{{1, 12.0F}, {2, 12.2F}}));
    ASSERT_EQ(discharge->PostTemperatures().Count(), 1);
    EXPECT_EQ(discharge->PostTemperatures().GetItem(0)->GetIndex(), 2);

    // Computed from the database as from memory.
    auto header = TDischargeSummaryHeader::Create();
    header->EndUpdate();
    CalculateDischargeSummary(*header, *discharge);
    EXPECT_EQ(Ms(header->GetStartTime()), 0);
    EXPECT_EQ(Ms(header->GetEndTime()), 3 * 60000);
    EXPECT_EQ(std::make_tuple(header->GetMinMBEndVoltageNumber(), header->GetMBsBelowVLimit(),
                              header->GetMaxMBEndTempNumber(), header->GetMBsAboveTLimit()),
              std::make_tuple(1, 1, 2, 1));
    EXPECT_NEAR(header->GetTotalAh(), 3000.0 / 3600, 1e-5);
}

// Loading again replaces what the sensors held; a start more than 30 s from
// the headers', or a string the controller lacks, finds nothing.
TEST_F(StoredDischarge, NothingOutsideThirtySecondsOrForAnotherString)
{
    const struct {
        const char *Name;
        int StringId;
        TDateTime Start;
        bool Found;
    } cases[] = {
        {"29 s after", 1, T0 + 39 * OneSecond, true},
        {"31 s after", 1, T0 + 41 * OneSecond, false},
        {"29 s before", 1, T0 - 19 * OneSecond, true},
        {"31 s before", 1, T0 - 21 * OneSecond, false},
        {"string 2 has no discharge", 2, T0, false},
        {"the controller has no string 5", 5, T0, false},
    };
    for (const auto &c : cases) {
        TDischargeStringData discharge(c.StringId, &FEngine);
        discharge.SetR3300ID(FController);
        discharge.SetStartTime(c.Start);
        discharge.Execute();
        discharge.Execute();
        const std::vector<float> expected = c.Found ? std::vector<float>{54, 52, 51, 50, 53} : std::vector<float>{};
        EXPECT_EQ(ValuesOf(discharge.StrVoltage()), expected) << c.Name;
        EXPECT_EQ(discharge.MBVoltages().Count(), c.Found ? 2 : 0) << c.Name;
    }
}

// Without a controller or a start the load is refused with the system's
// exception; without an engine nothing happens; a failure of the loading
// names the controller.
TEST_F(StoredDischarge, RefusedAndFailedLoads)
{
    const struct {
        TVeltoServerEngine *Engine;
        int R3300Id;
        TDateTime Start;
        std::string Expected;
    } cases[] = {
        {&FEngine, 0, T0, "EAssertionFailed: A discharge is loaded for a controller and a start time (R3300ID 0, "
                          "start " + KroFloatToStr(T0.Value) + ")"},
        {&FEngine, -1, T0, "EAssertionFailed: A discharge is loaded for a controller and a start time (R3300ID -1, "
                           "start " + KroFloatToStr(T0.Value) + ")"},
        {&FEngine, FController, TDateTime(),
         "EAssertionFailed: A discharge is loaded for a controller and a start time (R3300ID " +
             std::to_string(FController) + ", start 0)"},
        {nullptr, 0, TDateTime(), "no error"},
    };
    for (const auto &c : cases) {
        TDischargeStringData discharge(1, c.Engine);
        discharge.SetR3300ID(c.R3300Id);
        discharge.SetStartTime(c.Start);
        EXPECT_EQ(ErrorOf([&] { discharge.Execute(); }), c.Expected);
    }

    // The direct-SQL path that reads the samples cannot be reached.
    const TFbConnectionParams &params = FDatabase.Database().Params();
    FServices.Database().Init(FDatabase.Database().FilePath().string() + ".missing", params.User, params.Password);
    TDischargeStringData discharge(1, &FEngine);
    discharge.SetR3300ID(FController);
    discharge.SetStartTime(T0);
    EXPECT_EQ(ErrorOf([&] { discharge.Execute(); }),
              "EDischargeStringData: Unable to collect the memory data points for R3300ID " +
                  std::to_string(FController) + ". The direct-SQL connection is not open");
}

// A stored discharge computed again into its header, which stays unsaved;
// failures are logged, never raised.
TEST_F(StoredDischarge, AStoredDischargeIsComputedAgainAndLogged)
{
    TLogCapture log;
    const auto inputs = Inputs();
    const TDeviceInput &stringVoltage = *inputs->GetItem(0);
    ASSERT_EQ(stringVoltage.GetDeviceInputID(), FStringVoltage);
    const auto header = Loaded<TDischargeSummaryHeader>(FSummaryKey);
    UpdateDischargeSummaryData(FEngine, *header, stringVoltage);
    EXPECT_EQ(Ms(header->GetEndTime()), 3 * 60000);
    EXPECT_NEAR(header->GetAveragePower(), 154200.0 / 180000, 1e-5);
    EXPECT_EQ(Loaded<TDischargeSummaryHeader>(FSummaryKey)->GetVersion(), 0) << "not saved";
    const auto lines = TLogCapture::Containing("Updated discharge");
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].Message, "Updated discharge for monitor " + std::to_string(FController) +
                                    " string 1 at 14-03-26 10:00:00 to 14-03-26 10:03:00");
    EXPECT_EQ(lines[0].Level, kltVerbose);

    // An input of no controller: the load is refused, and that is logged.
    auto orphan = TDeviceInputStringVoltage::Create();
    orphan->SetMBStringNum(1);
    orphan->EndUpdate();
    UpdateDischargeSummaryData(FEngine, *header, *orphan);
    const auto errors = TLogCapture::Containing("Report Data Generator exception - ");
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0].Message, "Report Data Generator exception - A discharge is loaded for a controller and a "
                                 "start time (R3300ID 0, start " +
                                     KroFloatToStr(header->GetStartDate().Value) + ")");
    EXPECT_EQ(errors[0].Level, kltError);
}

// The header step of the report programs' discharge search: an outdated
// summary header is evaluated again and saved under its key; a plain
// discharge header becomes a summary header under a new key that takes its
// fields and its samples, one above 2^32 included; a current summary is
// left as it is.
TEST_F(StoredDischarge, TheHeaderStepUpgradesOutdatedSummariesAndReplacesPlainHeaders)
{
    const int plain = Header(FStringVoltage, "D", T0 + 10 * OneSecond);
    AddSamples(plain, {60, 58, 57}, {9, 2});
    const auto inputs = Inputs();
    const TDeviceInput &stringVoltage = *inputs->GetItem(0);
    TIntegerList keys;
    keys.Add(FSummaryKey);
    keys.Add(plain);
    TDeviceInputDataHeaders headers;
    FEngine.Measurements().GetDeviceInputHeadersByID(keys, headers);
    ASSERT_EQ(headers.Count(), 2);
    const int summaryAt = headers.GetItem(0)->GetPrimaryKey() == FSummaryKey ? 0 : 1;

    testing::internal::CaptureStderr();
    TDischargeSummaryHeader &updated = UpgradeDischargeHeader(FEngine, headers, summaryAt, stringVoltage);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ": UPDATE Start 14-03-2026 10:00:10\n");
    EXPECT_EQ(&updated, headers.GetItem(summaryAt));
    EXPECT_EQ(updated.GetPrimaryKey(), FSummaryKey);
    EXPECT_EQ(Loaded<TDischargeSummaryHeader>(FSummaryKey)->GetVersion(), DischargeEvaluationVersion);
    EXPECT_EQ(Ms(Loaded<TDischargeSummaryHeader>(FSummaryKey)->GetEndTime()), 3 * 60000);

    testing::internal::CaptureStderr();
    TDischargeSummaryHeader &replaced = UpgradeDischargeHeader(FEngine, headers, 1 - summaryAt, stringVoltage);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(&replaced, headers.GetItem(1 - summaryAt));
    const int moved = replaced.GetPrimaryKey();
    EXPECT_NE(moved, plain);
    TIntegerList storedKeys;
    FEngine.Measurements().GetDeviceInputHeaderIDs(FStringVoltage, storedKeys);
    EXPECT_EQ(storedKeys.IndexOf(plain), -1);
    EXPECT_GE(storedKeys.IndexOf(FSummaryKey), 0);
    const auto stored = Loaded<TDischargeSummaryHeader>(moved);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetVersion(), DischargeEvaluationVersion);
    EXPECT_EQ(stored->GetDeviceInputID(), FStringVoltage);
    EXPECT_EQ(stored->GetMode(), "D");
    TDeviceInputDataDetails samples;
    FEngine.Measurements().GetDeviceInputDetailsByHeader(moved, samples);
    std::vector<std::int64_t> sampleKeys;
    for (const TDeviceInputDataDetail *sample : samples.Records())
        sampleKeys.push_back(JoinSampleKey({sample->GetDeviceInputDataDetailID(), sample->GetPKEY2()}));
    std::ranges::sort(sampleKeys);
    EXPECT_EQ(sampleKeys, (std::vector<std::int64_t>{FNextSampleKey - 1, FNextSampleKey, 0x200000009LL}));

    // Current now: neither evaluated nor saved again.
    testing::internal::CaptureStderr();
    UpgradeDischargeHeader(FEngine, headers, summaryAt, stringVoltage);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A replacement the database refuses raises, leaves the stored header and
// its samples as they were, and the list holds the evaluated summary.
TEST_F(StoredDischarge, ARefusedReplacementRaisesWithTheSummaryInTheList)
{
    const int plain = Header(FStringVoltage, "D", T0 + 10 * OneSecond);
    AddSamples(plain, {60, 58, 57});
    const auto inputs = Inputs();
    TIntegerList keys;
    keys.Add(plain);
    TDeviceInputDataHeaders headers;
    FEngine.Measurements().GetDeviceInputHeadersByID(keys, headers);
    {
        TRowLock lock(&TDeviceInputDataHeader::StaticClass(), plain);
        EXPECT_ANY_THROW(UpgradeDischargeHeader(FEngine, headers, 0, *inputs->GetItem(0)));
    }
    ASSERT_EQ(headers.Count(), 1);
    const auto *summary = dynamic_cast<const TDischargeSummaryHeader *>(headers.GetItem(0));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(Ms(summary->GetEndTime()), 3 * 60000);
    EXPECT_EQ(Loaded<TDeviceInputDataHeader>(plain)->ClassName(), "TDeviceInputDataHeader");
    TDeviceInputDataDetails samples;
    FEngine.Measurements().GetDeviceInputDetailsByHeader(plain, samples);
    EXPECT_EQ(samples.Count(), 3);
}
