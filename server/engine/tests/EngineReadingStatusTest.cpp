/*
 * Checks which reading-status logs the engine returns for a date range, a filter or a list of
 * keys. Rows are placed on the limits of each range or a millisecond outside them, so the results
 * show which ends are included. The clock is fixed at 9:00 on 2 March 2024, because the query for
 * the latest logs stops at the current time. Helpers store a row and return its key, and the tests
 * compare those keys.
 */
#include "server/engine/tests/EngineDataDatabase.h"
#include "server/engine/tests/QueryDatabase.h"

#include "model/measurements/uReadingStatusDailyLog.h"
#include "model/measurements/uReadingStatusPermanentLog.h"
#include "server/jobs/uCvJobManager.h"
#include "testing/uFakeClock.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace model;
using namespace server;

namespace {

TIntegerList List(const std::vector<int> &values)
{
    TIntegerList list;
    for (const int value : values)
        list.Add(value);
    return list;
}

TDateTime March(int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0)
{
    return EncodeDateTime(2024, 3, day, hour, minute, second, millisecond);
}

class EngineReadingStatus : public EngineDataDatabase {
protected:
    // The returned key is what the queries are compared by, so a test keeps it for each row it
    // expects to see again.
    static int DailyLog(int r3300Id, TDateTime time)
    {
        return Stored<TReadingStatusDailyLog>([&](TReadingStatusDailyLog &log) {
            log.SetR3300ID(r3300Id);
            log.SetLogDateTime(time);
        });
    }

    static int PermanentLog(int r3300Id, int stringNumber, int readingType, TDateTime date)
    {
        return Stored<TReadingStatusPermanentLog>([&](TReadingStatusPermanentLog &log) {
            log.SetR3300ID(r3300Id);
            log.SetStringNumber(stringNumber);
            log.SetReadingType(readingType);
            log.SetLogDate(date);
        });
    }

    TFakeClock FClock{March(2, 9)};
};

TEST_F(EngineReadingStatus, DailyLogsByDateRangeAndTheNewestSinceTheLastCopy)
{
    const int first = DailyLog(1, March(1, 10));
    const int second = DailyLog(2, March(1, 12));
    const int third = DailyLog(1, March(2, 8));
    // Results are compared as sets, so these checks do not depend on the order in which the keys
    // come back.
    const auto range = [&](int r3300Id, TDateTime from, TDateTime to, bool inclusive) {
        TIntegerList keys;
        FEngine.Measurements().GetReadingStatusDailyLogIdsByDateRange(keys, r3300Id, from, to, inclusive);
        const std::vector<int> values = Values(keys);
        return std::set<int>(values.begin(), values.end());
    };
    // The first log lies exactly on the start and the third exactly on the end, and without the
    // inclusive flag both are left out.
    EXPECT_EQ(range(-2, March(1, 10), March(2, 8), false), std::set<int>{second});
    // The flag opens only the start of the range: the first log is now in, but the third, exactly
    // on the end, is still out.
    EXPECT_EQ(range(-2, March(1, 10), March(2, 8), true), (std::set<int>{first, second}));
    EXPECT_EQ(range(1, March(1, 10), March(2, 9), true), (std::set<int>{first, third}));

    // A caller whose copy time is not the manager's (0: no copy since the
    // start) gets every daily log and the manager's copy time.
    const auto latest = [&](TDateTime known, TDateTime since, TDateTime &copy) {
        TIntegerList keys;
        FEngine.Measurements().GetReadingStatusDailyLogIdsByLatest(keys, copy, known, since);
        const std::vector<int> values = Values(keys);
        return std::set<int>(values.begin(), values.end());
    };
    // The value 123 is a marker: the call must overwrite it with the manager's copy time, which is
    // 0 here.
    TDateTime copy(123);
    EXPECT_EQ(latest(March(1), March(2, 8), copy), (std::set<int>{first, second, third}));
    EXPECT_EQ(copy, TDateTime());
    // Asking again with it: only the logs after the latest seen, up to now.
    const int fourth = DailyLog(2, March(2, 8, 30));
    // At 9:30 this log is later than the fixed clock, so the query for the latest must not return
    // it, although it counts among the five below.
    DailyLog(2, March(2, 9, 30));
    // The known copy time now matches, so the start time applies. The third log, at exactly 8:00,
    // counts as already seen, and only the one at 8:30 is new.
    EXPECT_EQ(latest(copy, March(2, 8), copy), std::set<int>{fourth});

    TIntegerList all;
    FEngine.Measurements().GetReadingStatusDailyLogIds(all);
    EXPECT_EQ(all.Count(), 5);
    TReadingStatusDailyLogs logs;
    FEngine.Measurements().GetReadingStatusDailyLogs(logs);
    EXPECT_EQ(logs.Count(), 5);
    TReadingStatusDailyLogs byKey;
    FEngine.Measurements().GetReadingStatusDailyLogsById(List({third, first}), byKey);
    // The rows come back in the order of the keys asked for, not in key order.
    EXPECT_EQ(KeysOf(byKey), (std::vector<int>{third, first}));
}

// The filter runs up to and including the day after `to`.
TEST_F(EngineReadingStatus, PermanentLogsByFilter)
{
    // One millisecond before the start of the range, so no filter below may return it. Its key is
    // not kept.
    PermanentLog(1, 1, 1, March(1) - OneMillisecond);
    const int dayStart = PermanentLog(1, 1, 1, March(1));
    const int dayAfter = PermanentLog(1, 2, 3, March(2));
    // One millisecond past the upper limit. With `to` at 1 March the limit is midnight on 2 March,
    // which the row before it hits exactly and is still included.
    PermanentLog(1, 1, 1, March(2) + OneMillisecond);
    const int otherController = PermanentLog(2, 1, 1, March(1, 12));
    const int otherType = PermanentLog(1, 1, 5, March(1, 12));
    const auto filter = [&](int r3300Id, const std::vector<int> &strings, const std::vector<int> &types) {
        TReadingStatusPermanentLogs logs;
        FEngine.Measurements().GetReadingStatusPermanentLogsByFilter(r3300Id, List(strings), List(types), March(1),
                                                                     March(1), logs);
        return SortedKeysOf(logs);
    };
    const auto sorted = [](std::vector<int> keys) {
        std::ranges::sort(keys);
        return keys;
    };
    // An empty list of strings or types means no restriction, so only the controller and the dates
    // narrow this result.
    EXPECT_EQ(filter(1, {}, {}), sorted({dayStart, dayAfter, otherType}));
    // Controller 0 selects every controller, and so does -2 in the next check.
    EXPECT_EQ(filter(0, {}, {}), sorted({dayStart, dayAfter, otherController, otherType}));
    EXPECT_EQ(filter(-2, {1}, {}), sorted({dayStart, otherController, otherType}));
    // Both lists apply together: type 5 is not listed, so that row drops out although its string
    // matches.
    EXPECT_EQ(filter(1, {1, 2}, {1, 3}), sorted({dayStart, dayAfter}));
    EXPECT_EQ(filter(1, {}, {5}), std::vector<int>{otherType});

    TIntegerList keys;
    FEngine.Measurements().GetReadingStatusPermanentLogIdsByDateRange(keys, 1, March(1), March(2));
    // Unlike the filter, the date range leaves out its end: the row at midnight on 2 March is
    // missing, while the one at midnight on 1 March is there.
    EXPECT_EQ(Sorted(keys), sorted({dayStart, otherType}));
    TReadingStatusPermanentLogs logs;
    FEngine.Measurements().GetReadingStatusPermanentLogsById(List({dayAfter, dayStart}), logs);
    EXPECT_EQ(KeysOf(logs), (std::vector<int>{dayAfter, dayStart}));
}

} // namespace
