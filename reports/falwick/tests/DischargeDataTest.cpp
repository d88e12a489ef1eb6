/*
 * Checks how discharge series are loaded, cut to the discharge span and given a threshold. One
 * group of tests builds series in memory, asks CalculateTimespan for start and end, and hands such
 * times to TrimDischargeData. The other group seeds sites through Db(); Reload() then brings the
 * new inputs into the store before thresholds are read or Execute() fills the lists. The tests of
 * that second group share one database and one set of services, so each works on a site of its
 * own.
 */
#include "reports/falwick/uDischargeData.h"

#include "model/measurements/uDeviceInputDataDetail.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uReportDatabase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace model;
using namespace server;

using reports::EDischargeData;
using reports::TDischargeData;

namespace {

// The time that At() counts from and that the loading tests ask for; a header at At(29) is
// therefore 29 s late.
const TDateTime Start = EncodeDateTime(2026, 5, 4, 10, 0, 0, 0);

TDateTime At(int seconds)
{
    return Start + seconds * OneSecond;
}

void AddSample(TSensorData &series, TDateTime time, float value)
{
    TDeviceInputDataDetail &sample = *series.GetData().Add();
    sample.SetRecordedTime(time);
    sample.SetValue(value);
    sample.EndUpdate();
}

// A series of the string with one sample per value, 10 s apart from Start.
template <typename TList>
auto &AddSeries(TList &list, int stringNumber, const std::vector<float> &values)
{
    // Tests keep the returned reference while adding further series to the same list, so a list
    // must not move its items on Add().
    auto &series = *list.Add();
    series.SetStringIndex(stringNumber);
    series.EndUpdate();
    // With no values the series stays empty, which stands for a string that has a series but no
    // samples.
    for (std::size_t i = 0; i < values.size(); ++i)
        AddSample(series, At(10 * static_cast<int>(i)), values[i]);
    return series;
}

std::vector<TDateTime> Times(const TSensorData &series)
{
    std::vector<TDateTime> times;
    for (int i = 0; i < series.GetData().Count(); ++i)
        times.push_back(series.GetData().GetItem(i)->GetRecordedTime());
    return times;
}

std::vector<float> Values(const TSensorData &series)
{
    std::vector<float> values;
    for (int i = 0; i < series.GetData().Count(); ++i)
        values.push_back(series.GetData().GetItem(i)->GetValue());
    return values;
}

// The report database with the suite's services, their device-input store
// and direct-SQL path on it, for the whole program: the schema is built once
// per process.
class DischargeData : public ::testing::Test {
protected:
    // Connect() comes last because it needs both objects: it hands the database's path and login
    // to the services.
    static void SetUpTestSuite()
    {
        FDatabase = std::make_unique<TReportDatabase>();
        FServices = std::make_unique<TServerServices>(ServerParameters());
        Connect();
    }

    static void TearDownTestSuite()
    {
        FServices.reset();
        FDatabase.reset();
    }

    // Also called by the failed-load test, which points the connection at a missing file and has
    // to put it back for whichever test runs next.
    static void Connect()
    {
        const TFbConnectionParams &params = FDatabase->Database().Params();
        Services().Database().Init(params.Database, params.User, params.Password);
    }

    // The store takes the inputs seeded since its last load.
    static void Reload() { Services().DeviceInputs().Reload(); }

    static TReportDatabase &Db() { return *FDatabase; }
    static TServerServices &Services() { return *FServices; }

    static inline std::unique_ptr<TReportDatabase> FDatabase;
    // The suite's services, over the database above, so made after it and
    // freed before it.
    static inline std::unique_ptr<TServerServices> FServices;
};

// ---- discharge spans, on series built in memory ----

TEST(DischargeSpan, StartsAtTheFirstDischargingSampleOrTheRestingOneBeforeItAndEndsBeforeTheNextAbove)
{
    struct TCase {
        const char *Name;
        std::vector<float> Values;
        int First;  // sample positions; -1: the first sample's time less a second
        int Last;
    };
    // The threshold is -5 in all of these, and only values below it discharge. The sample before
    // the first discharging one joins the span when it is at most 0.001: {0, 0, -30, ...} starts
    // at position 1, but {2, -30, ...} at the -30 itself. The span then runs until a value above
    // the threshold, so in {0, -5, -30, -5, 0} the second -5 still belongs to it and the end is
    // position 3.
    const TCase cases[] = {
        {"zero before the discharge", {0, 0, -30, -31, -30, 0}, 1, 4},
        {"positive before the discharge", {2, -30, -31, 2}, 1, 2},
        {"negative, not discharging, before it", {-2, -30, -31}, 0, 2},
        {"discharging from the first sample", {-30, -31, 0}, 0, 1},
        {"discharging to the last sample", {0, -30, -31}, 0, 2},
        {"the span ends at the first rise", {0, -30, 0, -30, -30}, 0, 1},
        {"at the threshold is no discharge", {0, -5, -30, -5, 0}, 1, 3},
        {"0.001 counts as zero", {0.001F, -30, 0}, 0, 1},
        {"0.0011 does not", {0.0011F, -30, 0}, 1, 1},
        {"-0.001 is negative", {-0.001F, -30, 0}, 0, 1},
        {"never below the threshold", {0, -4, -5, 3}, -1, -1},
    };
    for (const TCase &c : cases) {
        const TServerServices services(ServerParameters());
        TDischargeData data(services);
        const TSensorData &current = AddSeries(data.StrCurrents(), 1, c.Values);
        TDateTime start;
        TDateTime end;
        // The first argument is a position in the current list, not a string number: string 1 is
        // at position 0.
        data.CalculateTimespan(0, start, -5.0, true, end);
        const std::vector<TDateTime> times = Times(current);
        // Without a discharge both ends fall one second before the first sample, so the span holds
        // no samples.
        const TDateTime expectedStart = c.First < 0 ? times[0] - OneSecond : times[static_cast<std::size_t>(c.First)];
        const TDateTime expectedEnd = c.Last < 0 ? times[0] - OneSecond : times[static_cast<std::size_t>(c.Last)];
        EXPECT_EQ(start, expectedStart) << c.Name;
        EXPECT_EQ(end, expectedEnd) << c.Name;
    }
}

TEST(DischargeSpan, WithoutASeriesOrSamplesStartAndEndAreLeftAlone)
{
    const TServerServices services(ServerParameters());
    TDischargeData data(services);
    AddSeries(data.StrCurrents(), 1, {});
    AddSeries(data.StrCurrents(), 2, {0, -30, 0});
    const TDateTime before = EncodeDateTime(2001, 1, 1, 0, 0, 0, 0);
    // Position 0 has a series without samples, 2 is past the two series there are, and -1 is
    // before them.
    for (const int position : {0, 2, -1}) {
        TDateTime start = before;
        // A day apart from start, so a call that wrote one and the same time to both would show.
        TDateTime end = before + 1.0;
        data.CalculateTimespan(position, start, -5.0, true, end);
        EXPECT_EQ(start, before) << position;
        EXPECT_EQ(end, before + 1.0) << position;
    }
}

TEST(DischargeSpan, TrimmingKeepsTheSamplesAtStartAndEndOfEverySeriesOfTheString)
{
    const TServerServices services(ServerParameters());
    TDischargeData data(services);
    AddSeries(data.StrCurrents(), 2, {0, 0});
    TSensorData &current = AddSeries(data.StrCurrents(), 1, {0, 0, -30, -31, -30, 0});
    TDateTime start;
    TDateTime end;
    // String 2 was added first, so the current of string 1 is at position 1. Its span runs from
    // the zero just before the first -30, at 10 s, to the last -30, at 40 s.
    data.CalculateTimespan(1, start, -5.0, true, end);
    ASSERT_EQ(start, At(10));
    ASSERT_EQ(end, At(40));

    // Every series of string 1 holds a sample a millisecond outside each
    // end, one at each end and one inside.
    auto edges = [&](TSensorData &series) {
        // Of these five, trimming should leave 2, 3 and 4: both ends are inclusive, and a single
        // millisecond outside is enough to be dropped.
        AddSample(series, start - OneMillisecond, 1);
        AddSample(series, start, 2);
        AddSample(series, At(20), 3);
        AddSample(series, end, 4);
        AddSample(series, end + OneMillisecond, 5);
    };
    std::vector<TSensorData *> trimmed;
    trimmed.push_back(&AddSeries(data.StrVoltages(), 1, {}));
    trimmed.push_back(&AddSeries(data.StrTemps(), 1, {}));
    trimmed.push_back(&AddSeries(data.MBVoltages(), 1, {}));
    trimmed.push_back(&AddSeries(data.LithiumModuleVoltages(), 1, {}));
    trimmed.push_back(&AddSeries(data.PostTemperatures(), 1, {}));
    for (TSensorData *series : trimmed)
        edges(*series);
    // This series and the next must keep all five samples: one belongs to another string, the
    // other is a pre-discharge copy, which trimming passes over even for the same string.
    TSensorData &otherString = AddSeries(data.MBVoltages(), 2, {});
    edges(otherString);
    TSensorData &preDischarge = AddSeries(data.LithiumPreDischargeMBVoltages(), 1, {});
    edges(preDischarge);

    // Here the end comes before the start, the reverse of CalculateTimespan. Both are TDateTime,
    // so swapped arguments would still compile.
    data.TrimDischargeData(1, end, start);
    for (TSensorData *series : trimmed)
        EXPECT_EQ(Values(*series), (std::vector<float>{2, 3, 4}));
    // The current that gave the span is cut as well: the zeros at 0 s and 50 s go, the one at 10 s
    // stays.
    EXPECT_EQ(Values(current), (std::vector<float>{0, -30, -31, -30}));
    EXPECT_EQ(Values(otherString).size(), 5U);
    EXPECT_EQ(Values(preDischarge).size(), 5U);
    EXPECT_EQ(data.StrCurrents().GetItem(0)->GetData().Count(), 2);
}

// With no value below -5, start and end are both a second before the first sample. Each sample
// then lies after the end, and the voltages go together with the current.
TEST(DischargeSpan, ACurrentThatNeverDischargesTrimsAwayEveryOtherSampleOfItsString)
{
    const TServerServices services(ServerParameters());
    TDischargeData data(services);
    AddSeries(data.StrCurrents(), 1, {0, 1, 0});
    TSensorData &voltage = AddSeries(data.StrVoltages(), 1, {50, 49, 48});
    TDateTime start;
    TDateTime end;
    data.CalculateTimespan(0, start, -5.0, true, end);
    data.TrimDischargeData(0, end, start);
    EXPECT_EQ(voltage.GetData().Count(), 0);
    EXPECT_EQ(data.StrCurrents().GetItem(0)->GetData().Count(), 0);
}

TEST(DischargeSpan, TrimmingWithoutASeriesOrSamplesChangesNothing)
{
    const TServerServices services(ServerParameters());
    TDischargeData data(services);
    AddSeries(data.StrCurrents(), 1, {});
    TSensorData &voltage = AddSeries(data.StrVoltages(), 1, {50, 49});
    // Position 0 has an empty current series and position 1 has none. The span passed in ends 100
    // s before the first voltage sample, so both voltages would be lost if it were applied.
    for (const int position : {0, 1})
        data.TrimDischargeData(position, At(-100), At(-200));
    EXPECT_EQ(voltage.GetData().Count(), 2);
}

// ---- the string's own threshold ----

TEST_F(DischargeData, TheThresholdIsThatOfTheStringsOnlyCurrentInput)
{
    const int site = Db().AddR3300Site("Thresholds");
    Db().AddDischargeStrings(site, {{.Number = 1, .Name = "One", .DischargeThreshold = -5},
                                    {.Number = 2, .Name = "Two", .DischargeThreshold = -5},
                                    {.Number = 3, .Name = "Unset"}});
    // Gives string 2 a second current input beside the one that comes with the string. With -5 and
    // -8 to choose from, neither is taken and the answer is 0.
    Db().AddInput(site, {.Kind = TReportInputKind::Current, .StringNumber = 2, .DischargeThreshold = -8});
    Reload();

    TDischargeData data(Services());
    data.SetR3300ID(site);
    EXPECT_DOUBLE_EQ(data.GetDischargeThreshold(1), -5);
    EXPECT_DOUBLE_EQ(data.GetDischargeThreshold(2), 0) << "two current inputs";
    EXPECT_DOUBLE_EQ(data.GetDischargeThreshold(3), 0) << "a threshold never set";
    EXPECT_DOUBLE_EQ(data.GetDischargeThreshold(4), 0) << "no current input";

    // Between -5 and 0 A the two thresholds give different spans.
    struct TCase {
        int String;
        bool UseThreshold;
        int First, Last;
    };
    // The series is {0, -2, -10, -2, 0}. At -5 only the -10 discharges; the -2 before it becomes
    // the start and the -2 after it is above the threshold, which gives 1 to 2. At 0 the first -2
    // already discharges, the 0 before it is the start, and the closing 0 is not above 0, so the
    // span is 0 to 4.
    const TCase cases[] = {
        {1, false, 1, 2},  // -5: starts at -10, the -2 before it taken
        {2, false, 0, 4},  // 0: starts at the first -2
        {2, true, 1, 2},   // the operator's -5
    };
    for (const TCase &c : cases) {
        // Cleared on each pass so that the new series is at position 0, the one asked for.
        data.StrCurrents().Clear();
        const TSensorData &current = AddSeries(data.StrCurrents(), c.String, {0, -2, -10, -2, 0});
        TDateTime start;
        TDateTime end;
        // With UseThreshold false the -5 passed in is ignored and the string's own threshold
        // decides, as the two rows for string 2 show.
        data.CalculateTimespan(0, start, -5.0, c.UseThreshold, end);
        EXPECT_EQ(start, Times(current)[static_cast<std::size_t>(c.First)]) << c.String << c.UseThreshold;
        EXPECT_EQ(end, Times(current)[static_cast<std::size_t>(c.Last)]) << c.String << c.UseThreshold;
    }
}

// ---- loading a memory ----

TEST_F(DischargeData, LoadsTheDischargeHeadersWithin30SecondsOfTheStartTime)
{
    const int site = Db().AddR3300Site("Loaded");
    // The result keeps the order given here: strings[0] is Bank B with number 2, and strings[1] is
    // Bank A with number 1. Bank C is left out of the strings asked for and must not turn up.
    const auto strings = Db().AddDischargeStrings(
            site, {{.Number = 2, .Name = "Bank B", .Monoblocks = 2, .DischargeThreshold = -5},
                   {.Number = 1, .Name = "Bank A", .Monoblocks = 2, .DischargeThreshold = -5},
                   {.Number = 3, .Name = "Bank C", .Monoblocks = 1}});
    const auto &bank = strings[1];
    const int impedance = Db().AddInput(site, {.Kind = TReportInputKind::Impedance, .StringNumber = 1, .Monoblock = 1});
    // Samples out of time order; each header's start as named.
    Db().AddDataHeader(bank.StringInput, At(29), "D", {{At(20), 51}, {At(10), 52}});
    Db().AddDataHeader(bank.CurrentInput, At(-29), "D", {{At(10), -30}, {At(0), 0}},
                       {.LowLimit = -100, .HighLimit = 100});
    // This header is a second too late and the next a second too early for the 30 s window. Their
    // series still appear in the lists, but empty.
    Db().AddDataHeader(bank.AmbientInput, At(31), "D", {{At(0), 20}});
    Db().AddDataHeader(bank.BlockInputs[0], At(-31), "D", {{At(0), 12}});
    // Both headers of block 2 are inside the window, and the one in mode C is even the nearer, at
    // 0 s against 1 s. The mode decides, so the series gets 12.75 and 12.5, not 13.
    Db().AddDataHeader(bank.BlockInputs[1], At(0), "C", {{At(0), 13}});
    Db().AddDataHeader(bank.BlockInputs[1], At(1), "D", {{At(20), 12.5F}, {At(10), 12.75F}},
                       {.LowLimit = 10.5F, .HighLimit = 14.0F});
    Db().AddDataHeader(bank.PostTemperatureInputs[1], At(0), "D", {{At(10), 25}, {At(0), 24}});
    // In the window too, but an impedance input adds no series to the lists checked below; it only
    // shows in the console lines.
    Db().AddDataHeader(impedance, At(0), "D", {{At(0), 900}});
    Db().AddDataHeader(strings[0].StringInput, At(0), "D", {{At(0), 50}});
    Reload();

    TDischargeData data(Services());
    data.SetR3300ID(site);
    data.SetStartTime(Start);
    data.SetStringsToGet("1,2");
    ::testing::internal::CaptureStdout();
    // Execute() prints to standard output, so the capture is opened just before it and read right
    // after. GoogleTest allows one such capture at a time.
    data.Execute();
    const std::string console = ::testing::internal::GetCapturedStdout();

    // String 2 before 1 in the site, sorted by string (and block) after.
    ASSERT_EQ(data.StrVoltages().Count(), 2);
    const TSensorData &voltage = *data.StrVoltages().GetItem(0);
    EXPECT_EQ(voltage.GetStringIndex(), 1);
    EXPECT_EQ(voltage.GetDeviceName(), "Bank A");
    EXPECT_EQ(Values(voltage), (std::vector<float>{52, 51})) << "29 s after, in time order";
    // Given a millisecond of tolerance, since the time is a fraction of a day that has been
    // through the database.
    EXPECT_NEAR(voltage.GetDataHeader()->GetStartDate().Value, At(29).Value, OneMillisecond);
    EXPECT_EQ(data.StrVoltages().GetItem(1)->GetStringIndex(), 2);

    ASSERT_EQ(data.StrCurrents().Count(), 2);
    const TSensorData &current = *data.StrCurrents().GetItem(0);
    EXPECT_EQ(Values(current), (std::vector<float>{0, -30})) << "29 s before";
    EXPECT_EQ(current.GetDataHeader()->GetLowLimit(), -100);
    EXPECT_EQ(current.GetDataHeader()->GetHighLimit(), 100);
    EXPECT_EQ(current.GetDeviceName(), "Bank A Current");

    ASSERT_EQ(data.StrTemps().Count(), 2);
    EXPECT_EQ(data.StrTemps().GetItem(0)->GetData().Count(), 0) << "31 s after";

    ASSERT_EQ(data.MBVoltages().Count(), 4);
    std::vector<std::pair<int, int>> order;
    for (int i = 0; i < data.MBVoltages().Count(); ++i)
        order.emplace_back(data.MBVoltages().GetItem(i)->GetStringIndex(), data.MBVoltages().GetItem(i)->GetIndex());
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {2, 1}, {2, 2}}));
    EXPECT_EQ(data.MBVoltages().GetItem(0)->GetData().Count(), 0) << "31 s before";
    const TSensorMBData &block = *data.MBVoltages().GetItem(1);
    EXPECT_EQ(Values(block), (std::vector<float>{12.75F, 12.5F})) << "the discharge, not the charge";
    EXPECT_EQ(block.GetDataHeader()->GetMode(), "D");
    EXPECT_FLOAT_EQ(block.GetDataHeader()->GetLowLimit(), 10.5F);

    ASSERT_EQ(data.PostTemperatures().Count(), 4);
    EXPECT_EQ(Values(*data.PostTemperatures().GetItem(1)), (std::vector<float>{24, 25}));
    EXPECT_EQ(data.PostTemperatures().GetItem(0)->GetData().Count(), 0) << "no header";
    EXPECT_EQ(data.LithiumModuleVoltages().Count(), 0);

    // One pre-discharge series per block series, with its first sample.
    ASSERT_EQ(data.LithiumPreDischargeMBVoltages().Count(), 4);
    // First means first in time, not first stored: 12.75 at 10 s was added after 12.5 at 20 s.
    const TSensorMBData &pre = *data.LithiumPreDischargeMBVoltages().GetItem(1);
    EXPECT_EQ(Values(pre), (std::vector<float>{12.75F}));
    EXPECT_EQ(pre.GetStringIndex(), 1);
    EXPECT_EQ(data.LithiumPreDischargeMBVoltages().GetItem(0)->GetData().Count(), 0);
    ASSERT_EQ(data.LithiumPreDischargePostTemperatures().Count(), 4);
    EXPECT_EQ(Values(*data.LithiumPreDischargePostTemperatures().GetItem(1)), (std::vector<float>{24}));

    // One line per input of the strings asked for.
    EXPECT_NE(console.find("DeviceType:Bank A:(TDeviceInputStringVoltage)\n"), std::string::npos) << console;
    EXPECT_NE(console.find("DeviceType:Bank A Current:(TDeviceInputCurrent)\n"), std::string::npos) << console;
    EXPECT_NE(console.find("DeviceType::(TDeviceInputImpedance)\n"), std::string::npos) << console;
    EXPECT_EQ(console.find("Bank C"), std::string::npos) << console;
    int lines = 0;
    for (const char c : console)
        lines += c == '\n';
    // Seven inputs for each of the two strings (string voltage, current, ambient, two blocks, two
    // post temperatures) and the impedance input make 15 lines.
    EXPECT_EQ(lines, 2 * 7 + 1);
}

// Execute() starts the block and string lists afresh, while the pre-discharge list keeps growing:
// one block loaded twice gives 1 series and 2 copies. Code that loads again with the same object
// has to reckon with the older copies still being there.
TEST_F(DischargeData, ASecondLoadReplacesTheSeriesAndAddsToThePreDischargeCopies)
{
    const int site = Db().AddR3300Site("Twice");
    const auto strings = Db().AddDischargeStrings(site, {{.Number = 1, .Name = "S", .Monoblocks = 1}});
    Db().AddDataHeader(strings[0].BlockInputs[0], Start, "D", {{At(0), 12}});
    Reload();

    TDischargeData data(Services());
    data.SetR3300ID(site);
    data.SetStartTime(Start);
    data.SetStringsToGet("1");
    ::testing::internal::CaptureStdout();
    data.Execute();
    data.Execute();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(data.MBVoltages().Count(), 1);
    EXPECT_EQ(data.StrVoltages().Count(), 1);
    EXPECT_EQ(data.LithiumPreDischargeMBVoltages().Count(), 2);
}

TEST_F(DischargeData, LithiumModuleVoltagesAreLoadedInTheirOwnList)
{
    const int site = Db().AddLithiumSite("Lithium");
    const auto strings = Db().AddDischargeStrings(
            site, {{.Number = 1, .Name = "L", .Monoblocks = 2, .AmbientTemperature = false, .LithiumModules = true}});
    // Only module 2 gets samples, stored in reverse time order. Module 1 has no header and still
    // gets a series, hence the count of 2.
    Db().AddDataHeader(strings[0].ModuleInputs[1], Start, "D", {{At(10), 3.2F}, {At(0), 3.3F}});
    Reload();

    TDischargeData data(Services());
    data.SetR3300ID(site);
    data.SetStartTime(Start);
    data.SetStringsToGet("1");
    ::testing::internal::CaptureStdout();
    data.Execute();
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(data.LithiumModuleVoltages().Count(), 2);
    EXPECT_EQ(data.LithiumModuleVoltages().GetItem(1)->GetIndex(), 2);
    EXPECT_EQ(Values(*data.LithiumModuleVoltages().GetItem(1)), (std::vector<float>{3.3F, 3.2F}));
    // A string without an ambient input gets no series at all, unlike an input without a matching
    // header, which gets an empty one.
    EXPECT_EQ(data.StrTemps().Count(), 0);
}

TEST_F(DischargeData, SamplesStoredUnderKeysAbove2To32AreLoaded)
{
    const int site = Db().AddR3300Site("Wide keys");
    const auto strings = Db().AddDischargeStrings(site, {{.Number = 1, .Name = "W"}});
    const int header = Db().AddDataHeader(strings[0].StringInput, Start, "D", {{At(0), 50}});
    // This is 4294967301, too large for 32 bits: a key cut to its lower half would come back as 5.
    // The 1 has to be a 64-bit value before the shift, since shifting a 32-bit int by 32 is
    // undefined.
    constexpr std::int64_t Key = (std::int64_t{1} << 32) + 5;
    // Set after AddDataHeader() has stored its own sample at 0 s, and before the bulk save, whose
    // two samples take Key and Key + 1.
    Db().SetNextSampleKey(Key);
    TDischargeData data(Services());
    TDeviceInputDataDetails bulk;
    for (const auto &[seconds, value] : std::vector<std::pair<int, float>>{{20, 48}, {10, 49}}) {
        TDeviceInputDataDetail &sample = *bulk.Add();
        sample.SetDeviceInputDataHeaderID(header);
        sample.SetRecordedTime(At(seconds));
        sample.SetValue(value);
        sample.EndUpdate();
    }
    data.Engine().AltOODB().SaveDeviceInputDataDetails(bulk);
    Reload();

    data.SetR3300ID(site);
    data.SetStartTime(Start);
    data.SetStringsToGet("1");
    ::testing::internal::CaptureStdout();
    data.Execute();
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(data.StrVoltages().Count(), 1);
    const TSensorData &voltage = *data.StrVoltages().GetItem(0);
    EXPECT_EQ(Values(voltage), (std::vector<float>{50, 49, 48}));
    std::vector<std::int64_t> keys;
    // Starts at 1 to pass over the sample at 0 s, which was stored with the header and not under a
    // wide key.
    for (int i = 1; i < voltage.GetData().Count(); ++i) {
        const TDeviceInputDataDetail &sample = *voltage.GetData().GetItem(i);
        // A sample holds its key in two parts, so they are joined before the comparison.
        keys.push_back(JoinSampleKey({sample.GetDeviceInputDataDetailID(), sample.GetPKEY2()}));
    }
    // The 20 s sample was saved first and has Key, the 10 s one has Key + 1; in time order they
    // come back the other way round.
    EXPECT_EQ(keys, (std::vector<std::int64_t>{Key + 1, Key}));
}

TEST_F(DischargeData, AFailedLoadNamesTheControllerAndTheCause)
{
    const int site = Db().AddR3300Site("Unreachable");
    Db().AddDischargeStrings(site, {{.Number = 1, .Name = "U"}});
    TDischargeData data(Services());
    data.SetR3300ID(site);
    data.SetStartTime(Start);
    data.SetStringsToGet("1");
    // The store cannot load without the direct-SQL path.
    Services().CloseDeviceInputs();
    // The store was closed first, so Execute() has to load through this connection, whose path
    // does not exist, instead of using inputs it already holds.
    Services().Database().Init(FDatabase->Database().FilePath().string() + ".missing", "SYSDBA", "x");
    // Keeps this text when nothing is thrown, so the comparison below then fails with a readable
    // message.
    std::string message = "no error";
    try {
        data.Execute();
    } catch (const EDischargeData &e) {
        message = e.what();
    }
    // Done before the check and outside the catch block, so the shared services are connected
    // again whether or not EDischargeData was thrown.
    Connect();
    EXPECT_EQ(message, "Unable to collect the memory data points for R3300ID " + std::to_string(site) +
                               ". The direct-SQL connection is not open");
}

TEST(DischargeStrings, TheStringsToGetComeFromTheCommaSeparatedText)
{
    const TServerServices services(ServerParameters());
    TDischargeData data(services);
    // The 9 has to be gone afterwards: the text replaces the list instead of adding to it. The
    // space before the 3 is dropped.
    data.StringsToGet().Add(9);
    data.SetStringsToGet("1, 3,4");
    EXPECT_EQ(data.StringsToGet().GetCommaDelimited(), "1,3,4");
}

} // namespace
