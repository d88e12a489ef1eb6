#include "server/engine/tests/QueryDatabase.h"

#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uReadingStatusDailyLog.h"
#include "model/measurements/uReadingStatusPermanentLog.h"
#include "testing/uFakeClock.h"

#include <map>

using namespace model;
using namespace server;

namespace {

constexpr int Earlier = -7; // a key the caller's list held before the query

const TDateTime Day = EncodeDate(2024, 6, 15);
constexpr double Hour = 1.0 / 24;

class MeasurementDataQueries : public QueryDatabase {
protected:
    int AddHeader(int deviceInputId, const std::string &mode, TDateTime start)
    {
        return Stored<TDeviceInputDataHeader>([&](TDeviceInputDataHeader &header) {
            header.SetDeviceInputID(deviceInputId);
            header.SetMode(mode);
            header.SetStartDate(start);
        });
    }

    int AddSummary(int deviceInputId, TDateTime time)
    {
        return Stored<TDeviceInputSummary>([&](TDeviceInputSummary &summary) {
            summary.SetDeviceInputID(deviceInputId);
            summary.SetInputTime(time);
        });
    }

    // Records seeded under names; a case names the ones it expects.
    std::set<int> Named(std::initializer_list<const char *> names) const
    {
        std::set<int> keys;
        for (const char *name : names)
            keys.insert(FNamed.at(name));
        return keys;
    }

    std::map<std::string, int> FNamed;
};

} // namespace

TEST_F(MeasurementDataQueries, HeadersByInputRangeAndMode)
{
    const TDateTime start = Day + 8 * Hour;
    const TDateTime end = Day + 1 + 8 * Hour;
    FNamed = {
        {"before", AddHeader(1, "C", start - OneSecond)},
        {"at start", AddHeader(1, "C", start)},
        {"inside", AddHeader(1, "D", start + 3 * Hour)},
        {"at end", AddHeader(1, "C", end)},
        {"other input", AddHeader(2, "D", start + Hour)},
    };
    InTransaction([&](TVeltoServerOODB &oodb) {
        TIntegerList keys;
        keys.Add(Earlier);
        oodb.GetDeviceInputHeaderIDsByDateRange(1, keys, start, end);
        EXPECT_EQ(keys.Get(0), Earlier);
        std::set<int> expected = Named({"at start", "inside"});
        expected.insert(Earlier);
        EXPECT_EQ(Keys(keys), expected);
        TIntegerList byDate;
        oodb.GetDeviceInputHeaderIDsByDate(byDate, 1, start, end);
        EXPECT_EQ(Keys(byDate), Named({"at start", "inside"}));

        const struct {
            const char *Mode;
            std::set<int> Expected;
        } modes[] = {{"", Named({"at start", "inside"})}, {"C", Named({"at start"})}, {"B", {}}};
        for (const auto &test : modes) {
            TDeviceInputDataHeaders headers;
            oodb.GetDeviceInputHeadersByFilter(1, test.Mode, start, end, headers);
            EXPECT_EQ(Keys(headers), test.Expected) << "mode '" << test.Mode << "'";
        }

        TIntegerList all;
        oodb.GetDeviceInputHeaderIDs(1, all);
        EXPECT_EQ(Keys(all), Named({"before", "at start", "inside", "at end"}));
        TIntegerList discharges;
        oodb.GetAllDeviceInputHeaderIDsByMode(discharges, "D");
        EXPECT_EQ(Keys(discharges), Named({"inside", "other input"}));
    });
}

TEST_F(MeasurementDataQueries, LastEventTimestampLooksBackTwoYearsAtMost)
{
    const TDateTime now = Day + 12 * Hour;
    TFakeClock clock(now);
    const struct {
        const char *Name;
        std::vector<std::pair<std::string, TDateTime>> Headers; // mode, start, in the order saved
        TDateTime Expected;
    } cases[] = {
        {"within the last day, other modes and older ones aside",
         {{"C", now - 10}, {"C", now - 2 * Hour}, {"D", now - Hour}},
         now - 2 * Hour},
        {"the newest of those one window finds", {{"C", now - 45}, {"C", now - 40}, {"C", now - 200}}, now - 40},
        {"twenty months back", {{"C", EncodeDate(2022, 10, 20)}}, EncodeDate(2022, 10, 20)},
        {"three years back", {{"C", now - 3 * 365}}, TDateTime(-1)},
        {"only another mode", {{"D", now - 5}}, TDateTime(-1)},
        {"none", {}, TDateTime(-1)},
    };
    int deviceInputId = 100;
    for (const auto &test : cases) {
        ++deviceInputId;
        for (const auto &[mode, start] : test.Headers)
            AddHeader(deviceInputId, mode, start);
        AddHeader(deviceInputId + 1000, "C", now - Hour); // another input's newer header
        InTransaction([&](TVeltoServerOODB &oodb) {
            // Stored times keep a tenth of a millisecond.
            EXPECT_NEAR(oodb.GetLastEventTimestamp(deviceInputId, "C").Value, test.Expected.Value, OneMillisecond)
                << test.Name;
        });
    }
}

TEST_F(MeasurementDataQueries, DetailsOfAHeader)
{
    InTransaction([&](TVeltoServerOODB &oodb) {
        TDeviceInputDataDetails details;
        for (int headerId : {1, 1, 1, 2}) {
            TDeviceInputDataDetail *detail = details.Add();
            detail->SetDeviceInputDataHeaderID(headerId);
            detail->EndUpdate();
        }
        oodb.SaveDeviceInputDataDetails(details);

        TDeviceInputDataDetails ofFirst;
        oodb.GetDeviceInputsDetailsByHeader(1, ofFirst);
        ASSERT_EQ(ofFirst.Count(), 3);
        TIntegerList keys;
        oodb.GetDeviceInputDetailIDs(1, keys);
        EXPECT_EQ(Keys(keys), Keys(ofFirst));
        EXPECT_EQ(oodb.GetDeviceInputDetailByID(keys.Get(0))->GetDeviceInputDataHeaderID(), 1);

        oodb.DeleteDeviceInputDataDetails(ofFirst);
        TIntegerList left;
        oodb.GetDeviceInputDetailIDs(1, left);
        oodb.GetDeviceInputDetailIDs(2, left);
        EXPECT_EQ(Keys(left), (std::set<int>{details.GetItem(3)->GetPrimaryKey()}));
    });
}

// Summaries are asked for by days: the range of GetSummaryData takes in the
// whole first and last day, that of GetDeviceInputSummaryIDs starts at the
// given time and stops short of the last day's last millisecond.
TEST_F(MeasurementDataQueries, SummaryRangesByDay)
{
    const TDateTime lastDay = Day + 2;
    FNamed = {
        {"day before", AddSummary(5, Day - OneSecond)},
        {"first midnight", AddSummary(5, Day)},
        {"first morning", AddSummary(5, Day + 5 * Hour)},
        {"first noon", AddSummary(5, Day + 12 * Hour)},
        {"last evening", AddSummary(5, lastDay + 23 * Hour)},
        {"last 23:59:59", AddSummary(5, SetToEndOfDay(lastDay))},
        {"last millisecond", AddSummary(5, EndOfTheDay(lastDay))},
        {"day after", AddSummary(5, lastDay + 1)},
        {"other input", AddSummary(6, Day + 12 * Hour)},
    };
    const TDateTime from = Day + 10 * Hour;
    const TDateTime to = lastDay + 6 * Hour;
    InTransaction([&](TVeltoServerOODB &oodb) {
        TIntegerList keys;
        oodb.GetDeviceInputSummaryIDs(5, keys, from, to);
        EXPECT_EQ(Keys(keys), Named({"first noon", "last evening", "last 23:59:59"}));

        TDeviceInputSummarys ofFive;
        oodb.GetSummaryData(5, ofFive, from, to);
        EXPECT_EQ(Keys(ofFive),
                  Named({"first midnight", "first morning", "first noon", "last evening", "last 23:59:59",
                         "last millisecond"}));
        for (const TDeviceInputSummary *summary : ofFive.Records())
            EXPECT_EQ(summary->ItemClass(), &TDeviceInputSummary::StaticClass());
        TDeviceInputSummarys ofAny;
        oodb.GetSummaryData(-2, ofAny, from, to);
        EXPECT_EQ(Keys(ofAny), Named({"first midnight", "first morning", "first noon", "last evening",
                                      "last 23:59:59", "last millisecond", "other input"}));
        EXPECT_EQ(oodb.GetDeviceInputSummaryByID(FNamed.at("other input"))->GetDeviceInputID(), 6);
    });
}

// A dense set of inputs is read as one range of identifiers, a sparse one
// value by value; either way only the inputs asked for come back.
TEST_F(MeasurementDataQueries, SummariesOfADayKeepOnlyTheAskedInputs)
{
    for (int input : {10, 11, 12, 13, 30})
        AddSummary(input, Day + 12 * Hour);
    AddSummary(10, Day);
    AddSummary(10, EndOfTheDay(Day)); // the day's last millisecond itself is left out
    AddSummary(11, Day + 1);
    const auto wideSparseSet = [] {
        TIntegerList ids;
        ids.Add(10);
        for (int i = 0; i < 1200; ++i)
            ids.Add(5000 + 3 * i);
        ids.Add(30);
        return ids;
    };
    const auto list = [](std::initializer_list<int> values) {
        TIntegerList ids;
        for (int value : values)
            ids.Add(value);
        return ids;
    };
    const struct {
        const char *Name;
        TIntegerList Inputs;
        std::multiset<int> Expected;
    } cases[] = {
        {"dense", list({10, 11, 13}), {10, 10, 11, 13}},
        {"sparse", list({10, 30}), {10, 10, 30}},
        {"one", list({12}), {12}},
        {"more than one statement takes", wideSparseSet(), {10, 10, 30}},
        {"none", list({}), {}},
    };
    InTransaction([&](TVeltoServerOODB &oodb) {
        for (const auto &test : cases) {
            TDeviceInputSummarys summaries;
            TDeviceInputSummary *held = summaries.Add();
            held->SetDeviceInputID(Earlier);
            held->EndUpdate();
            oodb.GetDeviceInputsDateSpecificSummarys(test.Inputs, summaries, Day + 9 * Hour);
            EXPECT_EQ(summaries.GetItem(0), held) << test.Name;
            std::multiset<int> inputs;
            for (const TDeviceInputSummary *summary : summaries.Records())
                if (summary != held)
                    inputs.insert(summary->GetDeviceInputID());
            EXPECT_EQ(inputs, test.Expected) << test.Name;
        }
    });
}

TEST_F(MeasurementDataQueries, ReadingStatusLogsByControllerAndDateRange)
{
    const TDateTime start = Day;
    const TDateTime end = Day + 1;
    const auto addDaily = [&](int r3300Id, TDateTime time) {
        return Stored<TReadingStatusDailyLog>([&](TReadingStatusDailyLog &log) {
            log.SetR3300ID(r3300Id);
            log.SetLogDateTime(time);
        });
    };
    const auto addPermanent = [&](int r3300Id, TDateTime time) {
        return Stored<TReadingStatusPermanentLog>([&](TReadingStatusPermanentLog &log) {
            log.SetR3300ID(r3300Id);
            log.SetLogDate(time);
        });
    };
    FNamed = {
        {"daily at start", addDaily(1, start)},
        {"daily inside", addDaily(1, start + Hour)},
        {"daily at end", addDaily(1, end)},
        {"daily other", addDaily(2, start + Hour)},
        {"permanent at start", addPermanent(1, start)},
        {"permanent inside", addPermanent(1, start + Hour)},
        {"permanent at end", addPermanent(1, end)},
        {"permanent other", addPermanent(2, start + Hour)},
    };
    InTransaction([&](TVeltoServerOODB &oodb) {
        const struct {
            int R3300ID;
            bool StartIncluded;
            std::set<int> Expected;
        } daily[] = {
            {1, true, Named({"daily at start", "daily inside"})},
            {1, false, Named({"daily inside"})},
            {-2, true, Named({"daily at start", "daily inside", "daily other"})},
            {3, true, {}},
        };
        for (const auto &test : daily) {
            TIntegerList keys;
            keys.Add(Earlier);
            oodb.GetReadingStatusDailyLogIdsByDateRange(keys, test.R3300ID, start, end, test.StartIncluded);
            EXPECT_EQ(keys.Get(0), Earlier);
            std::set<int> expected = test.Expected;
            expected.insert(Earlier);
            EXPECT_EQ(Keys(keys), expected) << test.R3300ID << (test.StartIncluded ? " from start" : " after start");
        }

        const struct {
            int R3300ID;
            std::set<int> Expected;
        } permanent[] = {
            {1, Named({"permanent at start", "permanent inside"})},
            {-2, Named({"permanent at start", "permanent inside", "permanent other"})},
        };
        for (const auto &test : permanent) {
            TIntegerList keys;
            oodb.GetReadingStatusPermanentLogIdsByDateRange(keys, test.R3300ID, start, end);
            EXPECT_EQ(Keys(keys), test.Expected) << test.R3300ID;
        }

        const std::set<int> allDaily = Named({"daily at start", "daily inside", "daily at end", "daily other"});
        TIntegerList ids;
        oodb.GetReadingStatusDailyLogIds(ids);
        EXPECT_EQ(Keys(ids), allDaily);
        TReadingStatusDailyLogs logs;
        oodb.GetReadingStatusDailyLogs(logs);
        EXPECT_EQ(Keys(logs), allDaily);
        EXPECT_EQ(oodb.GetReadingStatusDailyLog(FNamed.at("daily other"))->GetR3300ID(), 2);
        EXPECT_EQ(oodb.GetReadingStatusPermanentLogById(FNamed.at("permanent other"))->GetR3300ID(), 2);
    });
}

TEST_F(MeasurementDataQueries, DownloadQueueIsSavedAndDeletedItemByItem)
{
    InTransaction([&](TVeltoServerOODB &oodb) {
        TCvMemoryDownloadQueueItems queue;
        for (int r3300Id : {1, 2}) {
            TCvMemoryDownloadQueueItem *item = queue.Add();
            item->SetR3300ID(r3300Id);
            item->EndUpdate();
            oodb.SaveMemoryDownloadQueueItem(*item);
        }
        oodb.DeleteMemoryDownloadQueueItem(*queue.GetItem(0));
    });
    InTransaction([&](TVeltoServerOODB &oodb) {
        TCvMemoryDownloadQueueItems stored;
        oodb.GetMemoryDownloadQueueItems(stored);
        ASSERT_EQ(stored.Count(), 1);
        EXPECT_EQ(stored.GetItem(0)->GetR3300ID(), 2);
    });
}
