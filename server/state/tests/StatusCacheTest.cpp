/*
 * Checks the cache of status texts kept per controller, string number and type. Updates go in
 * directly, while messages on the local bus remove a deleted controller's entries or just move the
 * cache's last-update time. Clients poll with the last time they saw, so the tests compare entry
 * stamps and that time exactly, using a fake clock that moves only on request. Closing the cache
 * through the services makes the next request start an empty one, and the last tests cover
 * concurrent use and a cache left open at exit.
 */
#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "server/state/uStatusCache.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace kroshare;
using namespace server;

using namespace std::chrono_literals;

namespace {

// controller, string, type, text, last update
using TEntry = std::tuple<int, int, int, std::string, TDateTime>;

class StatusCacheTest : public testing::Test {
protected:
    TStatusCache &Cache() const { return FServices.StatusCache(); }

    // Every entry stamped at or after since, in list order.
    std::vector<TEntry> Entries(TDateTime since = TDateTime()) const
    {
        // GetItems appends, so a new list is needed for each call. The default since, the zero
        // date, lets through all entries stamped in these tests.
        TSiteStatuses list;
        Cache().GetItems(list, since);
        std::vector<TEntry> entries;
        for (const TSiteStatus *s : list.Records())
            entries.emplace_back(s->GetR3300ID(), s->GetStringNumber(), s->GetAlarmType(), s->GetStatus(),
                                 s->GetLastUpdate());
        return entries;
    }

    std::string Text(int r3300Id, int stringNumber, int statusType) const
    {
        auto item = TSiteStatus::Create();
        item->EndUpdate();
        return Cache().GetItem(r3300Id, stringNumber, statusType, item.get()) ? item->GetStatus() : "<none>";
    }

    // Each test's own cache, made on first request.
    TServerServices FServices{ServerParameters()};
    TFakeClock FClock{SystemFromUTCDateTime(EncodeDateTime(2024, 7, 1, 10, 0, 0, 0))};
};

TEST_F(StatusCacheTest, UpdateCreatesTheEntryThenChangesIt)
{
    TLogCapture log;
    const TDateTime first = Now();
    Cache().UpdateStatusItem(7, 2, 2, "Updating");

    ASSERT_EQ(log.Containing("[StatusCache]").size(), 1u);
    EXPECT_EQ(log.Containing("[StatusCache]")[0].Message, "[StatusCache][Update]R3300ID:7, String:2, Type:2=Updating");
    EXPECT_EQ(log.Containing("[StatusCache]")[0].Level, kltDebug);
    EXPECT_TRUE(Cache().StatusItemExists(7, 2, 2));
    EXPECT_EQ(Cache().LastUpdate(), first);

    auto item = TSiteStatus::Create();
    item->EndUpdate();
    ASSERT_TRUE(Cache().GetItem(7, 2, 2, item.get()));
    // The id packs the three values: 7 * 65536 + 2 * 256 + 2 = 459266.
    EXPECT_EQ(item->GetSiteStatusID(), 7 * 65536 + 2 * 256 + 2);
    EXPECT_EQ(item->GetStatus(), "Updating");
    EXPECT_EQ(item->GetLastUpdate(), first);

    FClock.Advance(5s);
    Cache().UpdateStatusItem(7, 2, 2, "Okay");
    EXPECT_EQ(Cache().Count(), 1);
    EXPECT_EQ(Entries(), (std::vector<TEntry>{{7, 2, 2, "Okay", Now()}}));
    EXPECT_EQ(Cache().LastUpdate(), Now());

    // A missing entry, or no record to fill, leaves the caller's record alone.
    EXPECT_FALSE(Cache().StatusItemExists(7, 2, 1));
    EXPECT_FALSE(Cache().GetItem(7, 2, 1, item.get()));
    EXPECT_EQ(item->GetStatus(), "Updating");
    EXPECT_FALSE(Cache().GetItem(7, 2, 2, nullptr));

    // Adding an entry that exists keeps one entry per controller, string and type.
    Cache().NewStatusItem(7, 2, "Alarm", 2);
    EXPECT_EQ(Entries(), (std::vector<TEntry>{{7, 2, 2, "Alarm", Now()}}));
}

TEST_F(StatusCacheTest, GetItemsSinceAClientsLastUpdateReturnsOnlyWhatWasWrittenSince)
{
    Cache().UpdateStatusItem(1, 0, 1, "Online");
    // Gives the first entry an earlier stamp than the second; with equal stamps both would come
    // back below.
    FClock.Advance(1ms);
    Cache().UpdateStatusItem(2, 0, 1, "Online");
    const TDateTime clientSaw = Cache().LastUpdate();
    FClock.Advance(3s);
    Cache().UpdateStatusItem(3, 0, 1, "Offline");
    const TDateTime later = Now();

    // The bound is inclusive: the client gets controller 2 again, stamped exactly at the time it
    // saw. Excluding it could lose an entry written later in that same millisecond.
    EXPECT_EQ(Entries(clientSaw), (std::vector<TEntry>{{2, 0, 1, "Online", clientSaw}, {3, 0, 1, "Offline", later}}));
    EXPECT_EQ(Entries(later + OneMillisecond), std::vector<TEntry>{});

    // The list is appended to.
    TSiteStatuses list;
    Cache().GetItems(list, later);
    Cache().GetItems(list, later);
    EXPECT_EQ(list.Count(), 2);
}

// The packed key takes each value as 16 bits, so these pairs share one key;
// each still keeps an entry of its own.
TEST_F(StatusCacheTest, EntriesWhosePackedKeysCollideStaySeparate)
{
    struct TCase {
        int Controller, String, Type;
        int OtherController, OtherString, OtherType;
    };
    // 65537 is 65536 + 1 and -65531 is 5 - 65536, so their low 16 bits equal those of 1 and 5.
    for (const TCase &c : {TCase{1, 0, 1, 65537, 0, 1}, TCase{4, 256, 1, 4, 0, 2}, TCase{5, 3, 4, -65531, 3, 4}}) {
        SCOPED_TRACE(c.OtherController);
        // Starts each case with an empty cache, so the count of 2 below covers this pair alone.
        FServices.CloseStatusCache();
        // Confirms that the pair really collides; without that the checks below would prove
        // nothing.
        ASSERT_EQ(TStatusCache::BuildKey(c.Controller, c.String, c.Type),
                  TStatusCache::BuildKey(c.OtherController, c.OtherString, c.OtherType));

        Cache().UpdateStatusItem(c.Controller, c.String, c.Type, "Okay");
        EXPECT_FALSE(Cache().StatusItemExists(c.OtherController, c.OtherString, c.OtherType));
        Cache().UpdateStatusItem(c.OtherController, c.OtherString, c.OtherType, "Alarm");
        // Writing the first entry again after the second shows that an update finds its own entry,
        // not merely the latest one under the shared key.
        Cache().UpdateStatusItem(c.Controller, c.String, c.Type, "Warning");

        EXPECT_EQ(Cache().Count(), 2);
        EXPECT_EQ(Text(c.Controller, c.String, c.Type), "Warning");
        EXPECT_EQ(Text(c.OtherController, c.OtherString, c.OtherType), "Alarm");
    }

    // The cache still holds the last pair. Deleting by the packed 16 bits would remove controller
    // 5 as well.
    TCVLocalMessage::SendMessage("MLEVENT_R3300DELETED", "-65531");
    EXPECT_EQ(Entries(), (std::vector<TEntry>{{5, 3, 4, "Warning", Now()}}));
}

TEST_F(StatusCacheTest, DeletedControllerLosesItsEntriesAndBothMessagesMoveLastUpdate)
{
    // 70 begins with the digit of 7 and 8 is its neighbour, so a loose match on the id would show
    // as a missing entry.
    for (int controller : {7, 70, 8}) {
        Cache().UpdateStatusItem(controller, 0, 1, "Online");
        Cache().UpdateStatusItem(controller, 1, 2, "Okay");
        Cache().UpdateStatusItem(controller, 2, 2, "Okay");
        Cache().UpdateStatusItem(controller, 0, 3, "Okay");
    }
    const TDateTime written = Now();
    const std::vector<TEntry> before = Entries();

    // Only the two messages count.
    FClock.Advance(1s);
    TCVLocalMessage::SendMessage("MLEVENT_R3300ADDED", "7");
    EXPECT_EQ(Cache().LastUpdate(), written);

    FClock.Advance(1s);
    TCVLocalMessage::SendMessage("MLEVENT_CIUPDATED", "7");
    EXPECT_EQ(Cache().LastUpdate(), Now());
    // The message moves the cache's time but not the entries' own stamps.
    EXPECT_EQ(Entries(), before);

    FClock.Advance(1s);
    TCVLocalMessage::SendMessage("MLEVENT_R3300DELETED", "7");
    EXPECT_EQ(Cache().LastUpdate(), Now());
    std::vector<TEntry> others;
    for (const TEntry &entry : before)
        if (std::get<0>(entry) != 7)
            others.push_back(entry);
    EXPECT_EQ(Entries(), others);

    // An id that is no number is logged by the bus; nothing is removed.
    TLogCapture log;
    // Controller 8 has entries, so reading just the leading digit of "8x" would remove them and
    // fail the comparison below.
    TCVLocalMessage::SendMessage("MLEVENT_R3300DELETED", "8x");
    EXPECT_EQ(log.Containing("Source=StatusCache:'8x' is not a valid integer value").size(), 1u);
    EXPECT_EQ(Entries(), others);
}

TEST_F(StatusCacheTest, ClosingGivesAFreshCacheThatAloneHearsTheBus)
{
    Cache().UpdateStatusItem(7, 0, 1, "Online");
    FServices.CloseStatusCache();
    // Sent before anything asks for the cache again. The next call to Cache() makes a new one,
    // whose last-update time is still zero because it did not hear this message.
    TCVLocalMessage::SendMessage("MLEVENT_R3300DELETED", "7");
    EXPECT_EQ(Cache().Count(), 0);
    EXPECT_EQ(Cache().LastUpdate(), TDateTime());
}

TEST_F(StatusCacheTest, ThreadsWriteAndReadAtOnce)
{
    constexpr int Writers = 4;
    constexpr int Rounds = 300;
    std::atomic<bool> stop{false};
    std::vector<std::jthread> readers;
    readers.emplace_back([&] {
        while (!stop) {
            TSiteStatuses list;
            Cache().GetItems(list, TDateTime());
            Cache().StatusItemExists(1, 1, 2);
            Text(2, 0, 1);
        }
    });
    readers.emplace_back([&] {
        while (!stop) {
            // Removes controller 99 while the writers keep adding it, so insertion and deletion
            // overlap.
            TCVLocalMessage::SendMessage("MLEVENT_CIUPDATED", "");
            TCVLocalMessage::SendMessage("MLEVENT_R3300DELETED", "99");
        }
    });
    {
        std::vector<std::jthread> writers;
        for (int w = 0; w < Writers; ++w)
            writers.emplace_back([this, w] {
                for (int round = 0; round < Rounds; ++round) {
                    // round % 8 limits each writer to eight strings here, so later rounds change
                    // existing entries instead of adding more.
                    Cache().UpdateStatusItem(w, round % 8, 2, "Okay");
                    Cache().UpdateStatusItem(99, w, 2, "Gone");
                    Cache().UpdateStatusItem(w + 65536, 0, 1, std::to_string(round));
                }
            });
    }
    // Must come before clear(), which joins the reader threads: their loops end only when they see
    // this flag.
    stop = true;
    readers.clear();

    // A writer may have added 99 after the reader's last deletion, so one more is needed now that
    // all threads have ended.
    TCVLocalMessage::SendMessage("MLEVENT_R3300DELETED", "99");
    // Each writer leaves eight strings plus one entry under w + 65536, so four writers leave 36.
    EXPECT_EQ(Cache().Count(), Writers * 9);
    for (int w = 0; w < Writers; ++w)
        EXPECT_EQ(Text(w + 65536, 0, 1), std::to_string(Rounds - 1));
}

} // namespace

// The test program ends with the cache still open, as a server that stops
// without closing it does: it must go before the local bus it listens on.
TEST(StatusCacheAtExit, CacheStillOpenAtTheProgramsEnd)
{
    // A local static is destroyed after main returns, so the open cache is torn down during
    // program exit and not at the end of this test.
    static const TServerServices services(ServerParameters());
    services.StatusCache().UpdateStatusItem(7, 0, 1, "Online");
}
