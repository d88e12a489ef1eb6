/*
 * Checks how the real-time cache shares, ages and drops its entries. A request with the same kind,
 * controller number and string list gets the same shared entry; a reader locks that entry, refills
 * its data when the timestamp is old, and stamps it. Time moves only when a test advances the fake
 * clock, so idle limits are hit to the millisecond. Ownership is shared: the cache can let go of
 * an entry while a caller still holds and uses it.
 */
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "server/state/uRealTimeCacheSite.h"
#include "testing/uFakeClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace server;

using namespace std::chrono_literals;

namespace {

TIntegerList Strings(std::initializer_list<int> numbers)
{
    TIntegerList list;
    for (int n : numbers)
        list.Add(n);
    return list;
}

class RealTimeCacheTest : public testing::Test {
protected:
    std::shared_ptr<TRealTimeCacheSite> Site(const char *kind, int r3300Id, std::initializer_list<int> strings) const
    {
        return FServices.RealTimeCache().GetSiteCache(kind, r3300Id, Strings(strings));
    }

    // Adds a point to the entry's data, under its lock.
    static void Fill(TRealTimeCacheSite &site, int r3300Id)
    {
        // The lock lasts to the end of the function, so the new point and the new timestamp appear
        // together to whoever locks next.
        TRealTimeDataLock lock(site);
        TDataPoint *point = lock.Data().Add();
        point->SetR3300ID(r3300Id);
        point->EndUpdate();
        site.SetTimestamp(Now());
    }

    // Each test's own cache, made on first request.
    TServerServices FServices{ServerParameters()};
    TFakeClock FClock{SystemFromUTCDateTime(EncodeDateTime(2024, 7, 1, 10, 0, 0, 0))};
};

TEST_F(RealTimeCacheTest, SameRequestSharesAnEntryAndANewEntryIsStale)
{
    const auto site = Site("DETAIL", 12, {1, 2});
    EXPECT_EQ(Site("DETAIL", 12, {1, 2}), site);
    // The third request guards against a key that joins numbers without a separator: 12 with 1,2
    // and 1 with 21,2 would both read 121,2.
    for (const auto &other : {Site("DETAIL", 12, {2, 1}), Site("SUMMARY", 12, {1, 2}), Site("DETAIL", 1, {21, 2}),
                              Site("DETAIL", 12, {1}), Site("DETAIL", 12, {})})
        EXPECT_NE(other, site);
    EXPECT_NE(Site("DETAIL", 12, {}), Site("DETAIL", 1, {2}));

    TRealTimeDataLock lock(*site);
    EXPECT_EQ(lock.Data().Count(), 0);
    // Dates count in days, so a new entry is stamped one day back and its first reader finds it
    // due for a refresh.
    EXPECT_EQ(site->Timestamp(), Now() - 1.0);
}

TEST_F(RealTimeCacheTest, EntryIdleUpToTheLimitStaysAndBeyondItIsDropped)
{
    const auto site = Site("DETAIL", 12, {1});
    Fill(*site, 12);
    // A weak pointer does not keep the entry alive, so its expiry shows when the cache has dropped
    // it.
    std::weak_ptr<TRealTimeCacheSite> unheld = Site("SUMMARY", 3, {1});

    FClock.Advance(TRealTimeCache::EntryIdleLimit);
    EXPECT_EQ(Site("DETAIL", 12, {1}), site);
    EXPECT_FALSE(unheld.expired());

    // Handing the entry out started its idle time afresh.
    FClock.Advance(TRealTimeCache::EntryIdleLimit);
    EXPECT_EQ(Site("DETAIL", 12, {1}), site);

    // Any request drops what has been idle too long; the entry the caller
    // still holds lives on with it, and the next request makes a new one.
    FClock.Advance(TRealTimeCache::EntryIdleLimit + 1ms);
    Site("DETAIL", 99, {});
    EXPECT_TRUE(unheld.expired());
    const auto renewed = Site("DETAIL", 12, {1});
    EXPECT_NE(renewed, site);
    EXPECT_EQ(renewed->Timestamp(), Now() - 1.0);
    Fill(*site, 12);
    // One point from each Fill, before and after the drop, shows that the old entry kept its data.
    // LockData needs the matching UnlockData below.
    EXPECT_EQ(site->LockData().Count(), 2);
    site->UnlockData();
}

TEST_F(RealTimeCacheTest, ClosingLeavesHeldEntriesToTheirHolders)
{
    const auto site = Site("DETAIL", 12, {1});
    FServices.CloseRealTimeCache();
    Fill(*site, 12);
    EXPECT_NE(Site("DETAIL", 12, {1}), site);
}

// Readers refresh stale entries as the engine does while the clock jumps
// past the idle limit, so entries are dropped while readers hold them.
TEST_F(RealTimeCacheTest, ThreadsShareRefreshAndOutliveDroppedEntries)
{
    constexpr int Readers = 6;
    constexpr int Rounds = 300;
    std::atomic<int> mismatches{0};
    {
        std::vector<std::jthread> readers;
        for (int r = 0; r < Readers; ++r)
            readers.emplace_back([&, r] {
                for (int round = 0; round < Rounds; ++round) {
                    const int controller = (r + round) % 3;
                    const auto site = Site("DETAIL", controller, {1, 2});
                    // Declared after site, the lock is released before the shared pointer, which
                    // may be the last owner of a dropped entry.
                    TRealTimeDataLock lock(*site);
                    // Age check and refill happen under one lock, so readers waiting for the same
                    // entry find it already fresh. Clear keeps a second refill at two points
                    // instead of four.
                    if (Now() - site->Timestamp() > 4 * OneSecond) {
                        lock.Data().Clear();
                        for (int string : {1, 2}) {
                            TDataPoint *point = lock.Data().Add();
                            point->SetR3300ID(controller);
                            point->SetStringNumber(string);
                            point->EndUpdate();
                        }
                        site->SetTimestamp(Now());
                    }
                    for (const TDataPoint *point : lock.Data().Records())
                        if (point->GetR3300ID() != controller)
                            ++mismatches;
                    if (lock.Data().Count() != 2)
                        ++mismatches;
                }
            });
        // The jumps run while the readers work; the enclosing block then joins the readers before
        // mismatches is read.
        for (int jump = 0; jump < 20; ++jump) {
            FClock.Advance(TRealTimeCache::EntryIdleLimit + 1s);
            std::this_thread::yield();
        }
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
