/*
 * Builds a synthetic battery discharge in memory and checks that the report's charts can be read
 * at four site sizes. TSite holds the discharge both as time series in the Collector and as block
 * and string records, and a block record takes its end voltage from the same formula that draws
 * its series. The test passes all of it to TdmFalwick, asks for the document and hands the
 * resulting charts to ExpectChartsRead. The names that come back are then searched for six kinds
 * of chart.
 */
#include "reports/falwick/uDischargeData.h"
#include "reports/falwick/uFalwickDataModule.h"

#include "KroShare/uKroDateTime.h"
#include "model/topology/uStringDetail.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "reports/tests/ChartGeometryChecks.h"
#include "reports/uConfigurationDetails.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace reports {
namespace {

const TReportLocale British(QLocale("en_GB"));
const TDateTime Start = EncodeDateTime(2024, 3, 4, 9, 0, 0, 0);
// Times are counted in days, so an hour is 1/24 and a sample step of 0.25 * Hour is fifteen
// minutes.
constexpr double Hour = 1.0 / 24;
// Stands for a limit that a series does not have. It is a whole number small enough for a float to
// hold exactly, so the cast in AddSeries does not alter it.
constexpr double Invalid = -1000000;
// Both ends are sampled: the last index is 24, and 24 * 0.25 gives the full six hours.
constexpr int Samples = 25; // a sample every quarter of an hour over six hours

// A discharge as the discharge report benchmarks seed it: strings of
// blocks falling from float to their end voltages, a few below the limit.
struct TSiteSize {
    int Strings;
    int Blocks;
};

// Appends one series to whichever list it is given and returns a reference to the element inside
// that list, so the caller can still set the block index on it. String series pass block 0 and set
// no index. Leaving out high gives the series a low limit only.
template <class TList>
auto &AddSeries(TList &list, int string, const std::function<double(int sample, int block)> &value, int block,
                double low, double high = Invalid)
{
    auto &series = *list.Add();
    series.SetStringIndex(string);
    series.SetChannelNumber(1);
    series.GetDataHeader()->SetLowLimit(static_cast<float>(low));
    series.GetDataHeader()->SetHighLimit(static_cast<float>(high));
    for (int i = 0; i < Samples; ++i) {
        TDeviceInputDataDetail &sample = *series.GetData().Add();
        sample.SetValue(static_cast<float>(value(i, block)));
        sample.SetRecordedTime(Start + i * 0.25 * Hour);
        sample.EndUpdate();
    }
    series.EndUpdate();
    return series;
}

double BlockVoltage(int sample, int block)
{
    // The product is a double before the division, so sample / Samples does not truncate to zero.
    // The last sample is 24 of 25, so the full drop is not reached: block 13 ends at 12.8 - 1.2 *
    // 0.96 = 11.648 and block 12 at 12.8 - 1.44 * 0.96 = 11.4176. The pattern repeats every 13
    // blocks.
    return 12.8 - (1.2 + 0.02 * (block % 13)) * sample / Samples;
}

struct TSite {
    TFalwickInfo Info;
    TMonoblockPerformances Blocks;
    TStringDischargeSummaries Summaries;
    TStringDetails StringDetails;
    TConfigurationDetails Configuration;
    const TServerServices FServices{ServerParameters()};
    // Must stay below FServices: members are constructed in declaration order and the Collector is
    // built from it.
    TDischargeData Collector{FServices};

    explicit TSite(const TSiteSize &size)
    {
        Info.SiteName = "Harbour Exchange";
        Info.NumberOfStrings = size.Strings;
        Info.MonoblocksPerString = size.Blocks;
        Info.BatteryCapacity = 100;
        Info.BatteryVoltage = 12;
        Info.DischargeTimestamp = Start;
        Info.ReportingDurationText = "Maximum";
        Info.LongestRawDischargeDuration = TDateTime(6 * Hour);
        Info.PreDischargeDataAvailable = true;
        // String numbers start at 1, and Info.Strings lists the same numbers that the series and
        // records carry.
        for (int string = 1; string <= size.Strings; ++string) {
            Info.Strings.push_back(string);
            AddString(string, size.Blocks);
        }
    }

    void AddString(int string, int blocks)
    {
        // The string voltage is the block count times the curve of block 0, and its limit scales
        // likewise: 40 blocks run from 512 V to 465.92 V against a limit of 420 V.
        AddSeries(Collector.StrVoltages(), string, [blocks](int i, int) { return blocks * BlockVoltage(i, 0); }, 0,
                  blocks * 10.5);
        // The first sample is zero and the rest are -50, so the curve has a step at the start.
        // Discharge current is negative, which is why its bound of -80 is a low limit.
        AddSeries(Collector.StrCurrents(), string, [](int i, int) { return i == 0 ? 0.0 : -50.0; }, 0, -80);
        // Rises from 21.0 to 23.4 over the 25 samples, which agrees with the start, end and
        // average ambient temperatures in the summary below.
        AddSeries(Collector.StrTemps(), string, [](int i, int) { return 21.0 + 0.1 * i; }, 0, 10, 30);
        int lowestAt = -1, highestAt = -1;
        double lowest = 1e9, highest = -1e9;
        for (int block = 1; block <= blocks; ++block) {
            auto &voltage = AddSeries(Collector.MBVoltages(), string, BlockVoltage, block, 10.5);
            voltage.SetIndex(block);
            // Has only a high limit, so the low one is passed as Invalid. The hottest curve ends
            // at 22 + 4.8 + 0.4 = 27.2, well under 40.
            auto &post = AddSeries(Collector.PostTemperatures(), string,
                                   [](int i, int b) { return 22.0 + 0.2 * i + 0.1 * (b % 5); }, block, Invalid, 40);
            post.SetIndex(block);
            // Uses the last sample index, so the record's end voltage matches the last point of
            // the block's series.
            const double end = BlockVoltage(Samples - 1, block);
            TMonoblockPerformance &record = *Blocks.Add();
            record.SetMonoblock(block);
            record.SetStringNumber(string);
            record.SetStartVoltage(12.8);
            record.SetEndVoltage(end);
            record.SetMinVoltage(end - 0.01);
            record.SetEndMinusMinVoltage(0.01);
            record.SetMinVLimit(11.6);
            record.SetMaxTLimit(40);
            record.SetEndPostTemp(26);
            record.SetPreImpedance(4200 + block);
            record.SetPreVoltage(13.5);
            record.SetPreTemp(21);
            record.SetVoltageAt25(12.3);
            record.SetVoltageAt50(12.0);
            record.SetVoltageAt75(11.9);
            // Tested against the same 11.6 that is set as MinVLimit; change them together. A block
            // whose number leaves remainder 2 on division by 13 ends at 11.6096 and raises no
            // alarm, while remainder 3 ends at 11.5904 and does.
            record.SetAlarm(end < 11.6);
            record.SetAlarmMBVoltageOrError(end < 11.6);
            record.EndUpdate();
            // Remembers positions in Blocks, which runs on across strings, not block numbers. The
            // strict comparison keeps the first of equal blocks: with 40 per string, the first
            // string gets positions 11 and 12 (blocks 12 and 13), the second 51 and 52. A single
            // block is both lowest and highest.
            if (end < lowest)
                lowest = end, lowestAt = Blocks.Count() - 1;
            if (end > highest)
                highest = end, highestAt = Blocks.Count() - 1;
        }
        TStringDischargeSummary &summary = *Summaries.Add();
        summary.SetTempUnits("\u00BA" "C");
        summary.SetStringNumber(string);
        summary.SetStringName("String " + std::to_string(string));
        summary.SetMBCount(blocks);
        // Apart from the end positions and their spread, the measurements below are fixed figures,
        // the same for every string and site size.
        summary.SetStartVoltage(51.2);
        summary.SetEndVoltage(44.2);
        summary.SetMinVoltage(44.2);
        summary.SetAvgCurrent(-50);
        summary.SetTotalAh(300);
        summary.SetTotalPower(7.2);
        summary.SetStartAmbTemp(21.0);
        summary.SetEndAmbTemp(23.4);
        summary.SetAvgAmbTemp(22.2);
        summary.SetAvgMBEndVoltage(11.5);
        summary.SetAvgMBMinVoltage(11.5);
        summary.SetAvgMBEndTemp(26);
        summary.SetDepthOfDischarge(55);
        summary.SetStartTime(Start);
        summary.SetEndTime(Start + 6 * Hour);
        summary.SetLoggedDuration(TDateTime(6 * Hour));
        summary.SetReportingDuration(TDateTime(6 * Hour));
        summary.SetCalculationDuration(TDateTime(6 * Hour));
        // The quarter points of the six hours: 1.5, 3 and 4.5.
        summary.SetTime25(TDateTime(1.5 * Hour));
        summary.SetTime50(TDateTime(3 * Hour));
        summary.SetTime75(TDateTime(4.5 * Hour));
        summary.SetMinEndMB(lowestAt);
        summary.SetMaxEndMB(highestAt);
        summary.SetEndMBVar(highest - lowest);
        summary.SetAvgMBPreImpedance(4220);
        summary.SetAvgMBPreVoltage(13.5);
        summary.SetAvgMBPreTemp(21);
        summary.SetAvgMBStartVoltage(12.8);
        summary.SetAvgMBVoltageAt25(12.3);
        summary.SetAvgMBVoltageAt50(11.9);
        summary.SetAvgMBVoltageAt75(11.5);
        summary.EndUpdate();
    }
};

// Each kind of chart of the report at the benchmarks' site sizes, printed
// and painted: every one readable.
TEST(FalwickChartGeometry, EveryChartIsReadableAtEverySiteSize)
{
    RegisterFalwickClasses();
    // The largest site has 32 * 40 = 1280 blocks, and with a voltage and a post temperature series
    // for each block plus three per string it draws on 2656 series.
    const TSiteSize sizes[] = {{1, 1}, {1, 40}, {1, 240}, {32, 40}};
    for (const TSiteSize &size : sizes) {
        SCOPED_TRACE(std::to_string(size.Strings) + " strings of " + std::to_string(size.Blocks) + " blocks");
        // Declared before the module, so the data is destroyed after it.
        TSite site(size);
        TdmFalwick module(British);
        module.SetData(site.Blocks, site.Summaries, "", site.StringDetails, site.Configuration, site.Collector,
                       site.Info);
        // The document makes the charts.
        const TReportDocument &document = module.ppFalwick();
        // The size is part of the name passed in, which keeps the four runs apart. One chart of a
        // kind is enough for the check that follows; it does not count a chart for every string.
        const std::map<std::string, int> found = ExpectChartsRead(
            document, "falwick-" + std::to_string(size.Strings) + "x" + std::to_string(size.Blocks),
            module.Charts());
        // Block charts go by their string's name and then their kind.
        for (const std::string kind : {"String Voltage", "String Current", "String Temperature", "Monoblock Voltages",
                                       "Monoblock Minimum & End Voltage", "Monoblock End Post Temperature"})
            EXPECT_TRUE(std::ranges::any_of(found, [&](const auto &chart) { return chart.first.ends_with(kind); }))
                << "no chart " << kind;
    }
}

} // namespace
} // namespace reports
