/*
 * Runs the engine's Measurements() operations against scratch databases and compares what they
 * store, return, raise and log. The fixture MeasurementData supplies the engine, helpers that
 * store headers, samples and summaries directly, and a check for failures that must be both raised
 * and logged. MeasurementRoads repeats some tests over combinations of database kind and
 * direct-SQL switch, so that both ways of reaching the data must give the same rows. Results are
 * turned into sorted rows or key sets before comparison where load order does not matter. Tests of
 * failing operations make them fail on purpose, with a row lock or a thread that holds the query
 * layer, and then check that nothing changed.
 */
#include "server/engine/tests/EngineDataDatabase.h"
#include "server/engine/tests/OwnSettings.h"
#include "server/engine/tests/QueryDatabase.h"

#include "KroShare/uIntegerList.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "testing/uLockHolder.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

const TDateTime Day = EncodeDate(2026, 3, 14);
// Lies inside Day and carries 250 ms, so a search that drops or rounds the milliseconds shows up
// in the tests of second-wide windows.
const TDateTime T = EncodeDateTime(2026, 3, 14, 10, 30, 15, 250);
// A TDateTime counts in days, so a minute is 1/1440 and sums such as T + 30 * Minute are plain
// additions of day fractions.
constexpr double Minute = 1.0 / 1440;

TIntegerList List(std::initializer_list<int> values)
{
    TIntegerList list;
    for (const int value : values)
        list.Add(value);
    return list;
}

std::set<int> KeySet(const TItems &list)
{
    std::set<int> keys;
    for (const auto &item : list)
        keys.insert(item->GetPrimaryKey());
    return keys;
}

// Stored times are whole milliseconds.
long long Milliseconds(TDateTime time)
{
    // Day fractions are doubles, and sums such as T + 2 * OneSecond rarely land exactly on a
    // millisecond. Rounding to the nearest one makes a computed time and its stored copy compare
    // equal, where truncation could be one off.
    return std::llround(time.Value * MSecsPerDay);
}

// A sample as the tests compare it: both key halves aside, its stored values.
using TSampleRow = std::tuple<long long, float, int>; // RecordedTime in ms, Value, header

std::vector<TSampleRow> SampleRows(const TDeviceInputDataDetails &samples)
{
    std::vector<TSampleRow> rows;
    for (const TDeviceInputDataDetail *sample : samples.Records())
        rows.emplace_back(Milliseconds(sample->GetRecordedTime()), sample->GetValue(),
                          sample->GetDeviceInputDataHeaderID());
    // Tuples sort by time first, then value, then header, so an expected list written in time
    // order can be compared without sorting it.
    std::ranges::sort(rows);
    return rows;
}

// The two key halves are joined into one 64-bit number, so samples that share only one half stay
// distinct: halves 7 and 0 give 7, halves 7 and 3 give 0x300000007.
std::vector<std::int64_t> SampleKeys(const TDeviceInputDataDetails &samples)
{
    std::vector<std::int64_t> keys;
    for (const TDeviceInputDataDetail *sample : samples.Records())
        keys.push_back(JoinSampleKey({sample->GetDeviceInputDataDetailID(), sample->GetPKEY2()}));
    std::ranges::sort(keys);
    return keys;
}

// Every stored field of a summary but its key.
using TSummaryRow = std::tuple<int, long long, float, float, float, float, int, int, int>;

// Used for the expected rows as well as those read back, so both sides pass through the same
// rounding of the time. The key is left out because it is not known before saving.
TSummaryRow SummaryRow(const TDeviceInputSummary &s)
{
    return {s.GetDeviceInputID(), Milliseconds(s.GetInputTime()), s.GetMin(), s.GetMax(), s.GetAverage(),
            s.GetInstantaneous(), s.GetID1(), s.GetID2(), s.GetID3()};
}

std::vector<TSummaryRow> SummaryRows(const TDeviceInputSummarys &summaries)
{
    std::vector<TSummaryRow> rows;
    for (const TDeviceInputSummary *summary : summaries.Records())
        rows.push_back(SummaryRow(*summary));
    std::ranges::sort(rows);
    return rows;
}

// Bases are constructed in the order listed. OwnSettings has to stay first, since the constructor
// hands FSettings to EngineDataDatabase.
class MeasurementData : protected OwnSettings, public EngineDataDatabase {
protected:
    explicit MeasurementData(TScratchDatabase::TKind kind = TScratchDatabase::TKind::Embedded)
        : EngineDataDatabase(kind, FSettings)
    {
    }

    // The callback more runs last, so it can add fields or override the three set here. The result
    // is the stored header's key, which callers pass on as the header ID of samples.
    static int AddHeader(int deviceInputId, const std::string &mode, TDateTime start,
                         const std::function<void(TDeviceInputDataHeader &)> &more = {})
    {
        return Stored<TDeviceInputDataHeader>([&](TDeviceInputDataHeader &header) {
            header.SetDeviceInputID(deviceInputId);
            header.SetMode(mode);
            header.SetStartDate(start);
            if (more)
                more(header);
        });
    }

    // The start date and the span are separate: searches by date use start, while from and to
    // bound the samples that count and give the discharge its length. A test can therefore place a
    // 30-minute span on any start date.
    static int AddDischarge(int deviceInputId, TDateTime start, TDateTime from, TDateTime to)
    {
        return Stored<TDischargeSummaryHeader>([&](TDischargeSummaryHeader &header) {
            header.SetDeviceInputID(deviceInputId);
            header.SetMode("D");
            header.SetStartDate(start);
            header.SetStartTime(from);
            header.SetEndTime(to);
        });
    }

    static int AddSummary(int deviceInputId, TDateTime time,
                          const std::function<void(TDeviceInputSummary &)> &more = {})
    {
        return Stored<TDeviceInputSummary>([&](TDeviceInputSummary &summary) {
            summary.SetDeviceInputID(deviceInputId);
            summary.SetInputTime(time);
            if (more)
                more(summary);
        });
    }

    // Samples stored through the item layer under the given key halves.
    static void AddSamples(int headerId, const std::vector<std::pair<TSampleKey, TDateTime>> &samples)
    {
        TDeviceInputDataDetails list;
        for (const auto &[key, time] : samples) {
            TDeviceInputDataDetail &sample = *list.Add();
            sample.SetDeviceInputDataDetailID(key.Key);
            sample.SetPKEY2(key.Key2);
            // The value is derived from the upper key half, so it shows which row it belongs to:
            // half 0 gives 0.5, half 3 gives 3.5. The header replacement test uses this to see
            // that values stayed with their keys.
            sample.SetValue(static_cast<float>(key.Key2) + 0.5F);
            sample.SetRecordedTime(time);
            sample.SetDeviceInputDataHeaderID(headerId);
            sample.EndUpdate();
        }
        TKroItemAccessLock access;
        access->PutInstances(list);
    }

    // The call raises, after one error line of the failure's message, ". "
    // and the operation's text.
    static void ExpectRaisedAndLogged(const std::function<void()> &call, const std::string &text)
    {
        // The capture has to exist before the call, or the line logged during the failure would be
        // missed.
        TLogCapture log;
        const std::string error = ErrorOf(call);
        // A failed ASSERT leaves only this helper, not the calling test, which goes on with its
        // own checks. ASSERT macros also require the function to return void.
        ASSERT_NE(error, "no error");
        const auto lines = TLogCapture::Containing(text);
        ASSERT_EQ(lines.size(), 1U);
        EXPECT_EQ(lines[0].Level, kltError);
        // The error text starts with the exception's class name, which the log line does not
        // repeat. "Exception: Not Supported" has ": " at index 9, so the message is taken from
        // index 11 and the expected line begins "Not Supported. ".
        EXPECT_EQ(lines[0].Message, error.substr(error.find(": ") + 2) + ". " + text);
    }

    // Reads by whichever path is switched on at the time of the call, so the same helper serves
    // both halves of the road comparisons.
    std::unique_ptr<TDeviceInputDataDetails> Samples(int headerId)
    {
        auto samples = std::make_unique<TDeviceInputDataDetails>();
        FEngine.Measurements().GetDeviceInputDetailsByHeader(headerId, *samples);
        return samples;
    }
};

// The tests of what the direct-SQL path serves run on each road: set up on
// an embedded or a server database, or not set up.
struct TDataRoad {
    // Becomes the last part of the test's name, so it must be unique among the roads and hold only
    // letters, digits and underscores.
    const char *Name;
    TScratchDatabase::TKind Kind;
    bool DirectPath;
};

class MeasurementRoads : public MeasurementData, public ::testing::WithParamInterface<TDataRoad> {
protected:
    // The parameter is already set when the fixture is constructed, so the database kind can be
    // chosen here. It then stays fixed for the whole test, unlike the path, which can be switched
    // at any time.
    MeasurementRoads() : MeasurementData(GetParam().Kind) {}
    // Kept out of the constructor so that a test can first store its preparation and then switch,
    // just before the operation it is about.
    void TakeRoad() { SetDirectPath(GetParam().DirectPath); }
};

} // namespace

// Samples saved on the road read back as the same rows on both, special
// values and all.
TEST_P(MeasurementRoads, SamplesAreTheSameRowsOnEitherRoad)
{
    const int first = AddHeader(5, "D", T);
    const int second = AddHeader(5, "D", T + 1);
    TDeviceInputDataDetails samples;
    // Listed in ascending time, the last sample being a day later, so the list already has the
    // order SampleRows produces. The first three rows belong to the first header, which the later
    // slice relies on.
    const std::vector<TSampleRow> written{{Milliseconds(T), 51.5F, first},
                                          {Milliseconds(T + OneSecond), -1000000.0F, first},
                                          {Milliseconds(T + 2 * OneSecond), -1000203.0F, first},
                                          {Milliseconds(T + 1), 49.25F, second}};
    for (const auto &[time, value, header] : written) {
        TDeviceInputDataDetail &sample = *samples.Add();
        // Turns the milliseconds back into days. SampleRows multiplies and rounds again, so the
        // round trip ends at the same whole number.
        sample.SetRecordedTime(TDateTime(time / MSecsPerDay));
        sample.SetValue(value);
        sample.SetDeviceInputDataHeaderID(header);
        sample.EndUpdate();
    }
    TakeRoad();
    FEngine.Measurements().SaveDeviceInputDataDetails(samples);
    EXPECT_EQ(Count(&TDeviceInputDataDetail::StaticClass()), 4);

    // The samples were added without keys, so the test cannot name the expected ones. The first
    // pass records what it reads and the second pass must find the same keys.
    std::vector<std::int64_t> keysRead;
    for (const bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "read by the direct-SQL path" : "read through the item layer");
        SetDirectPath(direct);
        const auto ofFirst = Samples(first);
        EXPECT_EQ(SampleRows(*ofFirst), std::vector<TSampleRow>(written.begin(), written.begin() + 3));
        if (keysRead.empty())
            keysRead = SampleKeys(*ofFirst);
        EXPECT_EQ(SampleKeys(*ofFirst), keysRead);

        TDeviceInputDataDetails ofBoth;
        // Reading the samples of several headers in one call is served only by the direct path;
        // through the item layer it raises "Not Supported" instead of returning an empty list.
        if (direct) {
            FEngine.Measurements().GetDeviceInputDataDetailsForHeaders(List({first, second}), ofBoth);
            EXPECT_EQ(SampleRows(ofBoth), written);
        } else {
            EXPECT_EQ(
                ErrorOf([&] { FEngine.Measurements().GetDeviceInputDataDetailsForHeaders(List({first}), ofBoth); }),
                "Exception: Not Supported");
        }
    }
}

// Whole days from the first day's start to the last day's last millisecond
// on both roads; no input listed is every input.
TEST_P(MeasurementRoads, SummariesAreTheSameRowsOnEitherRoad)
{
    // The range runs from 10:00 on the first day to 08:00 on the second, yet the rows at 00:00 on
    // the first and 12:00 on the second are expected. A read that took the two times literally
    // would lose both.
    const TDateTime from = Day + 10 * 60 * Minute;
    const TDateTime to = Day + 1 + 8 * 60 * Minute;
    const TDateTime lastMillisecond = EndOfTheDay(Day + 1);
    struct TCase {
        int Input;
        TDateTime Time;
        bool Listed; // within the days
    };
    // The edges are tested to the millisecond: the second day's last one belongs to the range, the
    // next one does not. Input 23 lies within the days but is not asked for by number, so it
    // appears only when no input is listed.
    const TCase cases[] = {
        {21, Day - OneSecond, false},         {21, Day, true},
        {21, Day + 1 + 12 * 60 * Minute, true}, {22, lastMillisecond, true},
        {22, lastMillisecond - OneMillisecond, true}, {22, lastMillisecond + OneMillisecond, false},
        {23, Day + 12 * 60 * Minute, true},
    };
    TDeviceInputSummarys summaries;
    std::vector<TSummaryRow> ofListed;
    std::vector<TSummaryRow> ofAll;
    int n = 0;
    for (const TCase &c : cases) {
        TDeviceInputSummary &summary = *summaries.Add();
        summary.SetDeviceInputID(c.Input);
        summary.SetInputTime(c.Time);
        summary.SetMin(10.0F + n);
        summary.SetMax(20.0F + n);
        // The row with n == 3 is the one at the last millisecond. It is within the days and its
        // input is listed, so this average has to come back from both reads on either path.
        summary.SetAverage(n == 3 ? -1000405.0F : 15.0F + n);
        summary.SetInstantaneous(16.0F + n);
        summary.SetID1(7);
        summary.SetID2(n);
        summary.SetID3(1700000000 + n);
        summary.EndUpdate();
        if (c.Listed) {
            // The expected row is taken from the item before it is saved, so it does not depend on
            // any read. Of the seven rows five end up in ofAll and four in ofListed.
            ofAll.push_back(SummaryRow(summary));
            if (c.Input != 23)
                ofListed.push_back(SummaryRow(summary));
        }
        ++n;
    }
    std::ranges::sort(ofListed);
    std::ranges::sort(ofAll);
    // Stored for the header query further down. Its mode and start date match that query, so an
    // empty result there is due to the path and not to missing data.
    AddHeader(22, "C", Day);
    TakeRoad();
    FEngine.Measurements().SaveSummaryData(summaries);
    EXPECT_EQ(Count(&TDeviceInputSummary::StaticClass()), 7);

    for (const bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "read by the direct-SQL path" : "read through the item layer");
        SetDirectPath(direct);
        TDeviceInputSummarys listed;
        // Input 21 is listed twice, but its rows are expected once.
        FEngine.Measurements().GetSummaryDatas(List({21, 22, 21}), listed, from, to);
        EXPECT_EQ(SummaryRows(listed), ofListed);
        TDeviceInputSummarys all;
        FEngine.Measurements().GetSummaryDatas(TIntegerList(), all, from, to);
        EXPECT_EQ(SummaryRows(all), ofAll);

        std::vector<std::string> times;
        // Here the limits are taken as given and not widened to whole days. Input 22 has rows at
        // the last millisecond and one before it; the upper limit is the earlier of the two, so
        // exactly that one is returned and the limit itself is included.
        FEngine.Measurements().GetSummaryTimestamps(List({22}), times, Day + 1, lastMillisecond - OneMillisecond);
        TDeviceInputDataHeaders headers;
        FEngine.Measurements().GetDeviceInputsDataHeaders(List({22}), "C", Day, Day + 1, headers);
        if (direct) {
            ASSERT_EQ(times.size(), 1U);
            EXPECT_EQ(Milliseconds(TDateTime(std::stod(times[0]))), Milliseconds(lastMillisecond - OneMillisecond));
            EXPECT_EQ(headers.Count(), 1);
        } else {
            // Through the item layer these two queries yield nothing and do not raise, unlike the
            // samples of several headers. A caller cannot tell this from a day without data.
            EXPECT_TRUE(times.empty());
            EXPECT_EQ(headers.Count(), 0);
        }
    }
}

// Of the discharges starting within the second on the listed strings, the
// one whose last sample within its span is the latest, latest first and
// relative to its first.
TEST_P(MeasurementRoads, PossibleDischargeDurationsTakeTheLongestRunning)
{
    const int c = StoreController();
    const int string1 = AddInput(c, 1, 0, 2, 3);
    const int string2 = AddInput(c, 2, 0, 2, 3);
    const int string3 = AddInput(c, 3, 0, 2, 3);
    LoadStore();

    // Starts 200 ms after T, still in the same second, so it competes with the longer one. Only
    // samples from minute 1 to minute 30 count. If the one at minute 50 counted too, this
    // discharge would win over the other's 45 minutes.
    const int shorter = AddDischarge(string1, T + 200 * OneMillisecond, T + Minute, T + 30 * Minute);
    AddSamples(shorter, {{{1, 0}, T + 0.5 * Minute}, // before the span
                         {{2, 0}, T + Minute},
                         {{3, 0}, T + 30 * Minute},
                         {{4, 0}, T + 50 * Minute}}); // after it
    const int longer = AddDischarge(string2, T, T, T + 45 * Minute);
    // Stored out of time order, so neither the result's order nor the choice of the first sample
    // can come from the keys. The first is at minute 2, which the others are measured from.
    AddSamples(longer, {{{5, 0}, T + 20 * Minute}, {{6, 0}, T + 45 * Minute}, {{7, 0}, T + 2 * Minute}});
    // Later samples that do not count: a string not listed, another mode, a
    // discharge starting one second later.
    AddSamples(AddDischarge(string3, T, T, T + 90 * Minute), {{{8, 0}, T + 90 * Minute}});
    // The three discounted headers have their last samples at 90, 80 and 70 minutes, all beyond
    // 45, so wrongly counting any of them would change the winner.
    const int charge = AddHeader(string1, "C", T);
    AddSamples(charge, {{{9, 0}, T + 80 * Minute}});
    AddSamples(AddDischarge(string1, T + OneSecond, T, T + 70 * Minute), {{{10, 0}, T + 70 * Minute}});
    TakeRoad();

    TDeviceInputDataDetails details;
    FEngine.Measurements().GetPossibleDischargeDurations(c, List({1, 2}), T, "D", details);
    ASSERT_EQ(details.Count(), 3);
    // With samples at minutes 45, 20 and 2, subtracting the first gives 43, 18 and 0. The recorded
    // times returned are thus durations in days, not points in time.
    const double expected[] = {43 * Minute, 18 * Minute, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(details.GetItem(i)->GetRecordedTime().Value, expected[i], OneMillisecond) << i;
        EXPECT_EQ(details.GetItem(i)->GetDeviceInputDataHeaderID(), longer);
    }

    TDeviceInputDataDetails ofCharge;
    FEngine.Measurements().GetPossibleDischargeDurations(c, List({1, 2}), T, "C", ofCharge);
    ASSERT_EQ(ofCharge.Count(), 1);
    // A single sample is both the first and the latest, so its duration is zero. The charge was
    // stored without a span, and its sample counts all the same.
    EXPECT_EQ(ofCharge.GetItem(0)->GetRecordedTime().Value, 0.0);
    EXPECT_EQ(ofCharge.GetItem(0)->GetDeviceInputDataHeaderID(), charge);

    TDeviceInputDataDetails none;
    // String 4 has no input and string 2 has no discharge two seconds after T. Both calls share
    // one list, which has to stay empty without an error being raised.
    FEngine.Measurements().GetPossibleDischargeDurations(c, List({4}), T, "D", none);
    FEngine.Measurements().GetPossibleDischargeDurations(c, List({2}), T + 2 * OneSecond, "D", none);
    EXPECT_EQ(none.Count(), 0);
}

// The server database is run with the direct path only; the item layer is covered on the embedded
// database. The lambda names each instance after its road, so a failure shows which combination
// broke.
INSTANTIATE_TEST_SUITE_P(Roads, MeasurementRoads,
                         ::testing::Values(TDataRoad{"EmbeddedDirectSQL", TScratchDatabase::TKind::Embedded, true},
                                           TDataRoad{"EmbeddedItemLayer", TScratchDatabase::TKind::Embedded, false},
                                           TDataRoad{"LocalServerDirectSQL", TScratchDatabase::TKind::Server, true}),
                         [](const auto &info) { return std::string(info.param.Name); });

// The mode text comes from controller data: one holding a quote is a value
// like any other.
TEST_F(MeasurementData, ExistenceChecksOfHeadersAndSummaries)
{
    AddHeader(9, "'", T, [](TDeviceInputDataHeader &header) {
        header.SetDownloadID1(5);
        header.SetDownloadID2(2);
    });
    AddHeader(9, "C", T, [](TDeviceInputDataHeader &header) {
        header.SetDownloadID1(6);
        header.SetDownloadID2(2);
    });
    // Each case that expects false differs from a stored header in a single part, so leaving any
    // one of input, both IDs or mode out of the condition makes a case fail. The last one joins
    // the first header's mode with the second header's IDs.
    const struct {
        int Input, Id1, Id2;
        const char *Mode;
        bool Expected;
    } headers[] = {
        {9, 5, 2, "'", true}, {9, 5, 2, "C", false}, {9, 6, 2, "C", true},
        {9, 5, 3, "'", false}, {8, 5, 2, "'", false}, {9, 6, 2, "'", false},
    };
    for (const auto &test : headers)
        EXPECT_EQ(FEngine.Measurements().HeaderExists(test.Input, test.Id1, test.Id2, test.Mode), test.Expected)
            << test.Input << "/" << test.Id1 << "/" << test.Id2 << "/" << test.Mode;

    AddSummary(4, T, [](TDeviceInputSummary &summary) {
        summary.SetID1(3);
        summary.SetID2(1);
        summary.SetID3(1700000000);
    });
    // The check takes no input number: a summary is recognised by its three IDs alone, and
    // changing any one of them must give no match.
    const struct {
        int Id1, Id2, Id3;
        bool Expected;
    } summaries[] = {{3, 1, 1700000000, true}, {3, 2, 1700000000, false}, {4, 1, 1700000000, false},
                     {3, 1, 1700000001, false}};
    for (const auto &test : summaries)
        EXPECT_EQ(FEngine.Measurements().SummaryExists(test.Id1, test.Id2, test.Id3), test.Expected)
            << test.Id1 << "/" << test.Id2 << "/" << test.Id3;
}

// A stored start s matches a time t when t - 1 s <= s < t + 1 s. The charge at T - 900 ms is found
// from T + 100 ms, exactly 1000 ms later, but not from T + 101 ms. The discharge at T + 1 s is not
// found from T, but is from T + 1 s.
TEST_F(MeasurementData, AMemoryIsFoundWithinOneSecondBeforeAndLessThanOneAfter)
{
    const int c = StoreController();
    const int stringVoltage = AddInput(c, 1, 0, 2, 3);
    AddHeader(stringVoltage, "C", T - 900 * OneMillisecond);
    AddHeader(stringVoltage, "D", T + OneSecond);
    const struct {
        int String;
        TDateTime Time;
        const char *Mode;
        bool Expected;
    } cases[] = {
        {1, T, "C", true},
        {1, T, "D", false}, // exactly one second after
        {1, T + OneSecond, "D", true},
        {1, T + 100 * OneMillisecond, "C", true}, // exactly one second before
        {1, T + 101 * OneMillisecond, "C", false},
        {2, T, "C", false}, // no string-voltage input
    };
    for (const auto &test : cases)
        EXPECT_EQ(FEngine.Measurements().IsChargeORDischargeMemoryInDB(c, test.String, test.Time, test.Mode),
                  test.Expected)
            << test.String << " " << DateTimeToStr(test.Time) << " " << test.Mode;

    // The first call runs with the switch off and must log nothing, so the lines collected
    // afterwards can only come from the second call.
    TLogCapture log;
    EXPECT_TRUE(FEngine.Measurements().IsChargeORDischargeMemoryInDB(c, 1, T, "C"));
    EXPECT_TRUE(TLogCapture::Containing("[Memories]").empty()) << "only with LogMemories";
    std::atomic<bool> &logMemories = FSettings.Log.LogMemories;
    logMemories = true;
    // The result is kept in a variable so that the switch is off again before anything is checked.
    const bool found = FEngine.Measurements().IsChargeORDischargeMemoryInDB(c, 1, T, "C");
    logMemories = false;
    EXPECT_TRUE(found);
    const std::string tail = "C For R3300ID:" + std::to_string(c) + " For String:1 For Date:" + DateTimeToStr(T);
    std::vector<std::string> lines;
    for (const auto &line : TLogCapture::Containing("[TVeltoServerEngine][IsChargeORDischargeMemoryInDB][Memories]")) {
        EXPECT_EQ(line.Level, kltDebug);
        lines.push_back(line.Message);
    }
    const std::string prefix = "[TVeltoServerEngine][IsChargeORDischargeMemoryInDB][Memories]";
    // Comparing whole lists fixes the number, order and exact wording of the lines. The count of 1
    // in the second line is the single input stored for string 1.
    EXPECT_EQ(lines, (std::vector<std::string>{prefix + "Looking for duplicate memory of type:" + tail,
                                               prefix + "There are:1 DeviceInputs For type:" + tail,
                                               prefix + "Found Duplicate For type:" + tail}));
}

TEST_F(MeasurementData, HeadersByFilterKeepDischargesOfTheirLength)
{
    // The range of start dates is half open. The discharge that starts exactly at to is left out,
    // although its 30 minutes would pass the length limits.
    const TDateTime from = T;
    const TDateTime to = T + 1;
    std::map<std::string, int> named{
        {"59", AddDischarge(3, T + Minute, T, T + 59 * Minute)},
        {"60", AddDischarge(3, T + 2 * Minute, T, T + 60 * Minute)},
        {"10", AddDischarge(3, T + 3 * Minute, T + 5 * Minute, T + 15 * Minute)},
        {"9", AddDischarge(3, T + 4 * Minute, T, T + 9 * Minute + 59 * OneSecond)},
        {"plain D", AddHeader(3, "D", T + 5 * Minute)},
        {"C", AddHeader(3, "C", T + 6 * Minute)},
    };
    AddDischarge(3, to, T, T + 30 * Minute); // after the range
    AddDischarge(4, T, T, T + 30 * Minute);  // another input
    const auto keys = [&](std::initializer_list<const char *> names) {
        std::set<int> result;
        for (const char *name : names)
            result.insert(named.at(name));
        return result;
    };
    // A length counts when minimum <= length < maximum: with 10 and 60, the 10 and 59 minute
    // discharges stay, while 60 minutes and 9:59 drop out. A zero in either place switches the
    // length check off, and headers without a span come back too. An empty mode means any mode,
    // but with a length check the charge is still left out.
    const struct {
        const char *Mode;
        int Minimum, Maximum;
        std::set<int> Expected;
    } cases[] = {
        {"D", 10, 60, keys({"59", "10"})},
        {"", 10, 60, keys({"59", "10"})},
        {"D", 0, 60, keys({"59", "60", "10", "9", "plain D"})},
        {"", 10, 0, keys({"59", "60", "10", "9", "plain D", "C"})},
    };
    for (const auto &test : cases) {
        TDeviceInputDataHeaders headers;
        // A header of another input and mode is loaded into the list first. Finding it there
        // afterwards shows that the filter adds to the list and does not clear it.
        const int earlier = AddHeader(99, "X", T);
        FEngine.Measurements().GetDeviceInputHeadersByID(List({earlier}), headers); // kept, whatever it is
        FEngine.Measurements().GetDeviceInputHeadersByFilter(3, test.Mode, from, to, test.Minimum, test.Maximum,
                                                             headers);
        std::set<int> expected = test.Expected;
        expected.insert(earlier);
        EXPECT_EQ(KeySet(headers), expected) << test.Mode << " " << test.Minimum << ".." << test.Maximum;
    }
}

TEST_F(MeasurementData, HeaderByDateWithinTheWindow)
{
    AddHeader(3, "C", T + 5 * OneSecond);
    const int discharge = AddDischarge(3, T - 10 * OneSecond, T, T + Minute);
    const struct {
        const char *Mode;
        int Seconds;
        // A value of -1 means that a header must be found but its key is not checked.
        int Expected; // 0: none
    } cases[] = {{"D", 30, discharge}, {"D", 10, discharge}, {"D", 9, 0}, {"C", 5, 0}, {"C", 6, -1}};
    for (const auto &test : cases) {
        SCOPED_TRACE(std::string(test.Mode) + " " + std::to_string(test.Seconds));
        auto header = TDeviceInputDataHeader::Create();
        // A marker that tells the two outcomes apart: a found header overwrites the whole object,
        // so the description becomes the stored empty one, while a failed search must leave the
        // object alone.
        header->SetDeviceDescription("untouched");
        header->EndUpdate();
        const bool found = FEngine.Measurements().GetDeviceInputHeaderbyDate(3, test.Mode, T, *header, test.Seconds);
        EXPECT_EQ(found, test.Expected != 0);
        if (test.Expected > 0) {
            EXPECT_EQ(header->GetDeviceInputDataHeaderID(), test.Expected);
        }
        EXPECT_EQ(header->GetDeviceDescription(), found ? "" : "untouched");
    }
}

// Several inputs in one call: per input the lowest key of the mode within
// the window, its edges as for one input.
TEST_F(MeasurementData, HeadersByDateForSeveralInputs)
{
    // Stored first, so it has the lower key, although the next header of this input starts
    // earlier. The choice goes by key and not by time.
    const int first = AddHeader(3, "D", T + 20 * OneSecond);
    AddHeader(3, "D", T - 20 * OneSecond);
    AddHeader(3, "C", T);
    AddHeader(4, "D", T + 30 * OneSecond);
    // Exactly 30 s before T is inside the window, while the header stored just before it, exactly
    // 30 s after T, is outside. That one has the lower key and would be chosen if the upper edge
    // counted.
    const int atStart = AddHeader(4, "D", T - 30 * OneSecond);
    AddHeader(6, "D", T); // not asked for
    TDeviceInputDataHeaders headers;
    FEngine.Measurements().GetDeviceInputHeadersbyDate(List({3, 4, 5}), "D", T, headers, 30);
    std::map<int, int> byInput;
    for (int i = 0; i < headers.Count(); ++i) {
        const TDeviceInputDataHeader &header = *headers.GetItem(i);
        // The emplace fails on a second header for the same input, so this also checks that an
        // input yields at most one.
        EXPECT_TRUE(byInput.emplace(header.GetDeviceInputID(), header.GetPrimaryKey()).second);
    }
    EXPECT_EQ(byInput, (std::map<int, int>{{3, first}, {4, atStart}}));

    TDeviceInputDataHeaders none;
    // An empty list asks for no input and gives no header, unlike GetSummaryDatas, where it stands
    // for every input.
    FEngine.Measurements().GetDeviceInputHeadersbyDate(List({}), "D", T, none, 30);
    EXPECT_EQ(none.Count(), 0);
}

// A sample above 2^32 moves with its header; the sample that shares its
// lower key half, under another header, stays where it is.
TEST_F(MeasurementData, ReplacingAHeaderMovesItsSamplesByBothKeyHalves)
{
    const int other = AddHeader(3, "D", T - 1);
    const int old =
        AddHeader(3, "D", T, [](TDeviceInputDataHeader &header) { header.SetDeviceDescription("String 2"); });
    const TSampleKey shared{7, 0};
    // Splits into lower half 7 and upper half 3, as 3 * 2^32 + 7 is 0x300000007. It shares the 7
    // with the other header's sample, so a move that matched on the lower half alone would take
    // that sample along.
    const TSampleKey high = SplitSampleKey(0x300000007LL);
    AddSamples(other, {{shared, T - 1}});
    AddSamples(old, {{high, T}, {{8, 0}, T + OneSecond}});

    const auto replacement = [&](const TDeviceInputDataHeader &stored) {
        auto header = TDischargeSummaryHeader::Create();
        header->Assign(stored);
        // The new key has to be set after Assign, which would otherwise put the old header's key
        // back. Old and new header need different keys because the samples are moved from one to
        // the other.
        header->SetDeviceInputDataHeaderID(
            FEngine.Catalogue().NewPrimaryKey(&TDeviceInputDataHeader::StaticClass(), 1));
        header->SetEndTime(T + Minute);
        header->EndUpdate();
        return header;
    };
    const std::unique_ptr<TDeviceInputDataHeader> stored = Loaded<TDeviceInputDataHeader>(old);

    // A replacement that fails changes nothing and says so.
    {
        const auto header = replacement(*stored);
        // The lock on the old header's row is what makes the replacement fail. It is released at
        // the end of this block, before the second attempt.
        TRowLock lock(&TDeviceInputDataHeader::StaticClass(), old);
        ExpectRaisedAndLogged([&] { FEngine.Measurements().ReplaceDischargeHeader(*stored, *header); },
                              "Exception in method ReplaceDischargeHeader");
        // Two headers, the old one and the unrelated one, mean that the new header was not left
        // behind and the old one was not removed.
        EXPECT_EQ(Count(&TDeviceInputDataHeader::StaticClass()), 2);
        EXPECT_EQ(SampleKeys(*Samples(old)), (std::vector<std::int64_t>{8, 0x300000007LL}));
    }

    const auto header = replacement(*stored);
    FEngine.Measurements().ReplaceDischargeHeader(*stored, *header);
    const int moved = header->GetDeviceInputDataHeaderID();
    // Still two: the replacement was added and the old header is gone.
    EXPECT_EQ(Count(&TDeviceInputDataHeader::StaticClass()), 2);
    // Loaded through the base type, the header still reports the derived class, so the replacement
    // was stored as a discharge summary and not as a plain header.
    EXPECT_EQ(Loaded<TDeviceInputDataHeader>(moved)->ClassName(), "TDischargeSummaryHeader");
    EXPECT_EQ(Loaded<TDeviceInputDataHeader>(moved)->GetDeviceDescription(), "String 2");
    EXPECT_TRUE(Samples(old)->IsEmpty());
    const auto movedSamples = Samples(moved);
    EXPECT_EQ(SampleKeys(*movedSamples), (std::vector<std::int64_t>{8, 0x300000007LL}));
    for (const TDeviceInputDataDetail *sample : movedSamples->Records())
        EXPECT_EQ(sample->GetValue(), static_cast<float>(sample->GetPKEY2()) + 0.5F);
    const auto untouched = Samples(other);
    EXPECT_EQ(SampleKeys(*untouched), std::vector<std::int64_t>{7});
    EXPECT_EQ(untouched->GetItem(0)->GetValue(), 0.5F);
}

// A header save and the deletes of headers, samples and summaries raise
// their failure after logging it, and leave everything stored as it was.
TEST_F(MeasurementData, FailingSavesAndDeletesRaiseAndChangeNothing)
{
    const int header = AddHeader(3, "D", T);
    AddSamples(header, {{{1, 0}, T}, {{2, 0}, T + OneSecond}});
    const int summary1 = AddSummary(3, T);
    const int summary2 = AddSummary(3, T + Minute);
    // The key of the second of two samples. Locking the second sample, and likewise the second
    // summary, means that a delete which removed the first row and was not undone would show in
    // the counts.
    const int detail2 = 2;

    TDeviceInputDataHeaders headers;
    FEngine.Measurements().GetDeviceInputHeadersByID(List({header}), headers);
    const auto details = Samples(header);
    TDeviceInputSummarys summaries;
    FEngine.Measurements().GetDeviceInputSummariesByID(List({summary1, summary2}), summaries);
    // Changed only in memory. As long as the save fails, the stored description must remain empty,
    // which is checked after each case.
    headers.GetItem(0)->SetDeviceDescription("changed");

    const struct {
        const char *Text;
        TItemClass Locked;
        int Key;
        // The calls capture the lists by reference and run twice, first against a locked row and
        // then freely. The lists must therefore outlive the table and still be usable after a
        // failure.
        std::function<void()> Call;
    } cases[] = {
        {"Exception in method SaveDeviceInputDataHeader", &TDeviceInputDataHeader::StaticClass(), header,
         [&] { FEngine.Measurements().SaveDeviceInputDataHeader(*headers.GetItem(0)); }},
        {"Exception in method DeleteChgDchgData", &TDeviceInputDataDetail::StaticClass(), detail2,
         [&] { FEngine.Measurements().DeleteChgDchgData(headers, *details); }},
        {"Exception in method DeleteSummaryData", &TDeviceInputSummary::StaticClass(), summary2,
         [&] { FEngine.Measurements().DeleteSummaryData(summaries); }},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.Text);
        {
            TRowLock lock(test.Locked, test.Key);
            ExpectRaisedAndLogged(test.Call, test.Text);
        }
        EXPECT_EQ(Loaded<TDeviceInputDataHeader>(header)->GetDeviceDescription(), "");
        EXPECT_EQ(Count(&TDeviceInputDataHeader::StaticClass()), 1);
        EXPECT_EQ(Count(&TDeviceInputDataDetail::StaticClass()), 2);
        EXPECT_EQ(Count(&TDeviceInputSummary::StaticClass()), 2);
    }
    // The same calls go through once the rows are free.
    for (const auto &test : cases)
        test.Call();
    // The calls run in table order: the header is saved before it is deleted with its samples, and
    // then the summaries go. A count of zero shows that the earlier failures came from the locks
    // alone.
    EXPECT_EQ(Count(&TDeviceInputDataHeader::StaticClass()) + Count(&TDeviceInputDataDetail::StaticClass()) +
                  Count(&TDeviceInputSummary::StaticClass()),
              0);
}

TEST_F(MeasurementData, SummariesOfADayLeaveOutInputsNotAskedFor)
{
    // Input 12 lies between requested numbers, so a query by lowest and highest input would
    // wrongly bring it in.
    std::map<int, int> ofInput;
    for (const int input : {10, 11, 12, 13})
        ofInput[input] = AddSummary(input, Day + 12 * 60 * Minute);
    // Midnight of the next day, the first moment that no longer belongs to the day.
    AddSummary(11, Day + 1);
    TDeviceInputSummarys summaries;
    // The time of day in the argument is ignored: 0.3 is about 07:12, and the summaries at noon
    // are still found.
    FEngine.Measurements().GetDeviceInputsDateSpecificSummarys(List({10, 11, 13}), summaries, Day + 0.3);
    EXPECT_EQ(KeySet(summaries), (std::set<int>{ofInput[10], ofInput[11], ofInput[13]}));
    // An empty list asks for no input here. Nothing is added, not even the summary of input 12,
    // and the three already loaded are kept.
    FEngine.Measurements().GetDeviceInputsDateSpecificSummarys(TIntegerList(), summaries, Day);
    EXPECT_EQ(summaries.Count(), 3);
}

TEST_F(MeasurementData, TheFirstSummaryOfADay)
{
    // Stored first but timed at 18:00, while the next summary of this input is at 06:00. The one
    // expected is the first stored, not the earliest of the day.
    const int first = AddSummary(31, Day + 0.75, [](TDeviceInputSummary &s) { s.SetMax(4.5F); });
    AddSummary(31, Day + 0.25);
    AddSummary(32, Day + 0.1);
    const struct {
        // Inside the struct this member hides the constant Day, but the values in the braces below
        // lie outside its scope and use the constant.
        TDateTime Day;
        int Expected; // 0: none, the summary untouched
    } cases[] = {{Day + 0.5, first}, {Day, first}, {Day + 1, 0}, {Day - 1, 0}};
    for (const auto &test : cases) {
        SCOPED_TRACE(DateTimeToStr(test.Day));
        auto summary = TDeviceInputSummary::Create();
        // A marker value: on a day without a summary it must survive, and the key must stay 0.
        summary->SetMax(-1.0F);
        summary->EndUpdate();
        FEngine.Measurements().GetSummaryData(31, *summary, test.Day);
        EXPECT_EQ(summary->GetDeviceInputSummaryID(), test.Expected);
        EXPECT_EQ(summary->GetMax(), test.Expected ? 4.5F : -1.0F);
    }
}

// Both reads log their failure in one error line; the summaries of a day
// then raise, so no caller takes what was loaded for the whole day, while
// the one summary returns normally.
TEST_F(MeasurementData, ReadsThatLogTheirFailure)
{
    AddSummary(31, Day);
    // While another thread holds the engine's query layer, no operation of
    // this thread can open a level on it.
    TLockHolder busy([&] { FEngine.OODB().StartTransaction(); }, [&] { FEngine.OODB().CommitAndEnd(false); });
    TLogCapture log;
    TDeviceInputSummarys summaries;
    EXPECT_THROW(FEngine.Measurements().GetDeviceInputsDateSpecificSummarys(List({31}), summaries, Day), Exception);
    auto summary = TDeviceInputSummary::Create();
    summary->EndUpdate();
    FEngine.Measurements().GetSummaryData(31, *summary, Day);
    // The list was empty before the call, so a count of zero shows that the failed read left no
    // partial result in it.
    EXPECT_EQ(summaries.Count(), 0);
    EXPECT_EQ(summary->GetDeviceInputSummaryID(), 0);
    // The failure's message comes first in the line and the method's name follows it, which is why
    // these texts begin with a full stop.
    for (const char *text : {". Method GetDeviceInputsDateSpecificSummarys.", ". Method GetSummaryData."}) {
        const auto lines = TLogCapture::Containing(text);
        ASSERT_EQ(lines.size(), 1U) << text;
        EXPECT_EQ(lines[0].Level, kltError);
        EXPECT_TRUE(lines[0].Message.starts_with("Calling TVeltoServerOODB from incorrect Thread Reference")) << text;
    }
}
