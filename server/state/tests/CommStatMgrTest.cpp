/*
 * Exercises the manager of per-controller communication statistics: counting, periodic and
 * explicit saves, resets, removal with a deleted controller, overflow and lock order. The fixture
 * adds two controllers, fixes the clock and counts the update announcements. Each test makes its
 * own manager over the fixture's services and compares whole sets of records as tuples, once as
 * the manager holds them in memory and, where saving matters, once as a separate transaction reads
 * them from the database. Records a test stores beforehand must be there before its manager is
 * made.
 */
#include "KroShare/uKrCriticalSection.h"
#include "KroShare/uKroClock.h"
#include "platform/uOSThread.h"
#include "server/controllers/tests/R3300RegistryFixture.h"
#include "server/state/uCommStatMgr.h"
#include "testing/uFakeClock.h"
#include "testing/uLockHolder.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <future>
#include <map>
#include <thread>
#include <tuple>

using namespace kroshare;
using namespace server;

using namespace std::chrono_literals;

namespace {

// A time to the millisecond, as the database keeps it.
std::int64_t Ms(TDateTime time)
{
    // A TDateTime counts days in floating point, so the product is rounded to keep tiny fractions
    // from making equal times differ. An unset time gives 0, which is how the expected tuples
    // write "none".
    return std::llround(time.Value * MSecsPerDay);
}

// Controller, counts (errors, time-outs, reads), baud rate, last reset, last
// time-out, last success.
using TStats = std::tuple<int, int, int, int, int, std::int64_t, std::int64_t, std::int64_t>;

// The order must stay that of TStats: the expected tuples are written by position, and the
// overflow test picks the three counts as elements 1 to 3.
TStats StatsOf(const TSiteCommStats &s)
{
    return {s.GetR3300ID(),   s.GetCountModbusError(), s.GetCountConnTimeout(), s.GetCountModBusReads(),
            s.GetBaudRate(),  Ms(s.GetLastReset()),    Ms(s.GetLastTimeout()),  Ms(s.GetLastSuccessfulCon())};
}

// Whether the thread sleeps in the kernel.
bool Sleeping(int thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The stat line reads like "123 (name) S ...". The name may itself hold blanks and
    // parentheses, so the search is for the last ")"; the state letter stands two characters after
    // it. A thread that has ended leaves the text empty and counts as not sleeping.
    const auto end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'S';
}

class CommStatMgrTest : public R3300Registry {
protected:
    CommStatMgrTest()
    {
        // Counted in an atomic because the periodic save can announce while the test's thread
        // reads the number.
        FAnnouncements.SetOnMessage([this](TCVLocalMessage &, const std::string &, const std::string &data) {
            EXPECT_EQ(data, "");
            ++FAnnounced;
        });
        FAnnouncements.Messages().Add("MLEVENT_COMMSTATUPDATE");
        FNorth = AddR3300("North", AddSocket("10.0.0.5"));
        FSouth = AddR3300("South", AddSocket("10.0.0.6"));
    }

    // The records in memory, by controller.
    static std::map<int, TStats> InMemory(TCommStatMgr &manager)
    {
        TSiteCommStatses list;
        manager.GetSiteConnectionAllStatses(list);
        return ByController(list);
    }

    std::map<int, TStats> Stored()
    {
        // Reads in a transaction of its own, so it shows what has been saved and none of the
        // manager's pending changes.
        TSiteCommStatses list;
        InTransaction([&](TVeltoServerOODB &oodb) { oodb.GetSiteCommStatses(list); });
        return ByController(list);
    }

    // A stored record of the controller, keyed by it.
    int Store(int r3300Id, int errors, int timeouts, int reads)
    {
        // The leading "::" is needed: the member Stored() would otherwise hide the helper of the
        // same name. The baud rate of 9600 tells a record loaded from here from one that a first
        // count made, which has 0.
        return ::Stored<TSiteCommStats>([&](TSiteCommStats &stats) {
            stats.SetSiteCommStatsID(r3300Id);
            stats.SetR3300ID(r3300Id);
            stats.SetCountModbusError(errors);
            stats.SetCountConnTimeout(timeouts);
            stats.SetCountModBusReads(reads);
            stats.SetBaudRate(9600);
            stats.SetLastReset(FStart);
            stats.SetLastTimeout(FStart);
            stats.SetLastSuccessfulCon(FStart);
        });
    }

    static std::map<int, TStats> ByController(const TSiteCommStatses &list)
    {
        std::map<int, TStats> stats;
        for (const TSiteCommStats *s : list.Records()) {
            // The manager and the database both key a record by its controller, so the two ids
            // must agree in either list.
            EXPECT_EQ(s->GetSiteCommStatsID(), s->GetR3300ID());
            stats.emplace(s->GetR3300ID(), StatsOf(*s));
        }
        return stats;
    }

    // Declared before FClock, which is initialised from it. FAnnouncements comes last so that it
    // is destroyed first, while the counter its handler increments still exists.
    const TDateTime FStart = EncodeDateTime(2024, 7, 1, 10, 0, 0, 0);
    TFakeClock FClock{FStart};
    int FNorth = 0;
    int FSouth = 0;
    std::atomic<int> FAnnounced{0};
    TCVLocalMessage FAnnouncements{"test"};
};

// Long enough that no periodic save falls within a test, which leaves the explicit calls as the
// cause of each announcement. The period runs in real time: advancing FClock by an hour does not
// set off a save.
constexpr auto Never = std::chrono::hours(1);

} // namespace

TEST_F(CommStatMgrTest, AFirstCountMakesTheRecordOnlyForAKnownController)
{
    TCommStatMgr manager(Services(), Never);
    // Each way of changing a record, the reset included, is tried with ids that belong to no
    // controller; none may leave a record behind.
    const std::function<void(int)> updates[] = {
        [&](int id) { manager.UpdateSiteConnectionModBusReads(id, 3); },
        [&](int id) { manager.UpdateSiteConnectionModBusErrors(id, 3); },
        [&](int id) { manager.UpdateSiteConnectionTimeout(id, 3); },
        [&](int id) { manager.UpdateSiteConnectionLastSuccess(id, FStart); },
        [&](int id) { manager.ResetSiteConnStats(id); },
    };
    for (const auto &update : updates) {
        update(0);
        update(999);
    }
    EXPECT_EQ(InMemory(manager), (std::map<int, TStats>{}));

    // The record starts with its creation time as the last reset, while the baud rate and the
    // other two times stay 0.
    manager.UpdateSiteConnectionModBusReads(FNorth, 3);
    EXPECT_EQ(InMemory(manager),
              (std::map<int, TStats>{{FNorth, {FNorth, 0, 0, 3, 0, Ms(FStart), 0, 0}}}));
    // Moving the clock separates the times: a time-out is stamped with the current time, a success
    // with the time passed in, and the last reset stays at the creation. Reads add up, 3 + 4 = 7.
    FClock.Advance(1min);
    const TDateTime later = Now();
    manager.UpdateSiteConnectionTimeout(FNorth, 2);
    manager.UpdateSiteConnectionModBusErrors(FNorth, 5);
    manager.UpdateSiteConnectionModBusReads(FNorth, 4);
    manager.UpdateSiteConnectionLastSuccess(FNorth, FStart);
    EXPECT_EQ(InMemory(manager),
              (std::map<int, TStats>{{FNorth, {FNorth, 5, 2, 7, 0, Ms(FStart), Ms(later), Ms(FStart)}}}));

    EXPECT_EQ(manager.GetSiteConnectionModBusErrors(FNorth), 5);
    EXPECT_EQ(manager.GetSiteConnectionTimeouts(FNorth), 2);
    EXPECT_EQ(manager.GetSiteConnectionBaudRate(FNorth), 0);
    EXPECT_EQ(manager.GetSiteConnectionLastTimeout(FNorth), later);
    EXPECT_EQ(manager.GetSiteConnectionLastSuccess(FNorth), FStart);
    // Without a record the numeric getters answer -1000000, which no real count can be, and the
    // time getters an unset time.
    EXPECT_EQ(manager.GetSiteConnectionModBusErrors(FSouth), -1000000);
    EXPECT_EQ(manager.GetSiteConnectionTimeouts(FSouth), -1000000);
    EXPECT_EQ(manager.GetSiteConnectionBaudRate(FSouth), -1000000);
    EXPECT_EQ(manager.GetSiteConnectionLastTimeout(FSouth), TDateTime());
    EXPECT_EQ(manager.GetSiteConnectionLastSuccess(FSouth), TDateTime());
}

// No reset is needed for the counts to reach the database.
TEST_F(CommStatMgrTest, ThePeriodicSaveRunsFromTheStartAndAnnouncesEachSave)
{
    TCommStatMgr manager(Services(), 20ms);
    manager.UpdateSiteConnectionModBusReads(FNorth, 3);
    // The announcement follows the save, so the database may be read once it arrives. Waiting for
    // exactly 1 works although a period is only 20 ms, because saves without changes announce
    // nothing.
    ASSERT_TRUE(WaitFor([&] { return FAnnounced == 1; }));
    EXPECT_EQ(Stored(), (std::map<int, TStats>{{FNorth, {FNorth, 0, 0, 3, 0, Ms(FStart), 0, 0}}}));

    // Saving does not clear the counts in memory: the next save stores 3 + 4 = 7, not 4.
    manager.UpdateSiteConnectionModBusReads(FNorth, 4);
    ASSERT_TRUE(WaitFor([&] { return FAnnounced == 2; }));
    EXPECT_EQ(Stored(), (std::map<int, TStats>{{FNorth, {FNorth, 0, 0, 7, 0, Ms(FStart), 0, 0}}}));
}

TEST_F(CommStatMgrTest, ResetsAndSavesAnnounceOnlyWhatChanged)
{
    ASSERT_EQ(Store(FNorth, 5, 6, 7), FNorth);
    TCommStatMgr manager(Services(), Never);
    EXPECT_EQ(InMemory(manager),
              (std::map<int, TStats>{{FNorth, {FNorth, 5, 6, 7, 9600, Ms(FStart), Ms(FStart), Ms(FStart)}}}));
    // A record just loaded is not a change, so this save stays silent.
    manager.SaveToDatabase();
    EXPECT_EQ(FAnnounced, 0);

    FClock.Advance(1h);
    const TDateTime first = Now();
    manager.ResetSiteConnStats(FNorth);
    // A reset clears the counts and the last time-out and success and stamps the current time, but
    // keeps the baud rate.
    const TStats northReset{FNorth, 0, 0, 0, 9600, Ms(first), 0, 0};
    EXPECT_EQ(InMemory(manager), (std::map<int, TStats>{{FNorth, northReset}}));
    EXPECT_EQ(FAnnounced, 0);
    manager.SaveToDatabase();
    EXPECT_EQ(FAnnounced, 1);
    EXPECT_EQ(Stored(), (std::map<int, TStats>{{FNorth, northReset}}));
    // Nothing changed since the save before, so the number of announcements stays at 1.
    manager.SaveToDatabase();
    EXPECT_EQ(FAnnounced, 1);

    // Announced at once; saved by the next save.
    manager.UpdateSiteConnectionModBusReads(FSouth, 2);
    FClock.Advance(1h);
    const TDateTime second = Now();
    manager.ResetAllSiteStats();
    EXPECT_EQ(FAnnounced, 2);
    EXPECT_EQ(Stored(), (std::map<int, TStats>{{FNorth, northReset}}));
    manager.SaveToDatabase();
    EXPECT_EQ(FAnnounced, 3);
    EXPECT_EQ(Stored(), (std::map<int, TStats>{{FNorth, {FNorth, 0, 0, 0, 9600, Ms(second), 0, 0}},
                                               {FSouth, {FSouth, 0, 0, 0, 0, Ms(second), 0, 0}}}));
}

TEST_F(CommStatMgrTest, ADeletedControllersRecordLeavesMemoryAndDatabase)
{
    ASSERT_EQ(Store(FNorth, 1, 2, 3), FNorth);
    ASSERT_EQ(Store(FSouth, 4, 5, 6), FSouth);
    TCommStatMgr manager(Services(), Never);
    // Left unsaved on purpose: 6 stored reads + 10 = 16 must reach the database through the
    // deletion below.
    manager.UpdateSiteConnectionModBusReads(FSouth, 10);

    // Text that is no number, zero and an unknown id are ignored; they do not even save South's
    // pending reads, as the missing announcement shows.
    for (const char *data : {"abc", "0", "999"})
        TCVLocalMessage::SendMessage("MLEVENT_R3300DELETED", data);
    EXPECT_EQ(InMemory(manager).size(), 2u);
    EXPECT_EQ(FAnnounced, 0);

    // The other records' changes are saved first.
    TCVLocalMessage::SendMessage("MLEVENT_R3300DELETED", std::to_string(FNorth));
    const std::map<int, TStats> south{{FSouth, {FSouth, 4, 5, 16, 9600, Ms(FStart), Ms(FStart), Ms(FStart)}}};
    EXPECT_EQ(InMemory(manager), south);
    EXPECT_EQ(Stored(), south);
    EXPECT_EQ(FAnnounced, 1);
    EXPECT_EQ(manager.GetSiteConnectionModBusErrors(FNorth), -1000000);
}

// A sum is taken in 64 bits: the largest 32-bit count is kept, one more
// resets the controller's record.
TEST_F(CommStatMgrTest, ACountBeyondThe32BitRangeResetsTheRecord)
{
    const struct {
        const char *Name;
        void (TCommStatMgr::*Update)(int, int);
        // Index into the counts array below; the same count is element Counter + 1 of TStats.
        std::size_t Counter; // errors, time-outs, reads
    } cases[] = {
        {"errors", &TCommStatMgr::UpdateSiteConnectionModBusErrors, 0},
        {"time-outs", &TCommStatMgr::UpdateSiteConnectionTimeout, 1},
        {"reads", &TCommStatMgr::UpdateSiteConnectionModBusReads, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Removes the record of the previous round, as the next Store uses the same key.
        InTransaction([&](TVeltoServerOODB &oodb) {
            TSiteCommStatses list;
            oodb.GetSiteCommStatses(list);
            for (TSiteCommStats *stats : list.Records())
                oodb.DeleteCommStats(*stats);
        });
        // The other two counts start at 7 so that the overflow can be seen to clear the whole
        // record and not just the count that ran over.
        std::array<int, 3> counts{7, 7, 7};
        counts[c.Counter] = INT_MAX - 1;
        ASSERT_EQ(Store(FNorth, counts[0], counts[1], counts[2]), FNorth);
        TCommStatMgr manager(Services(), Never);

        (manager.*c.Update)(FNorth, 1);
        const TStats largest = InMemory(manager).at(FNorth);
        counts[c.Counter] = INT_MAX;
        EXPECT_EQ((std::array<int, 3>{std::get<1>(largest), std::get<2>(largest), std::get<3>(largest)}), counts);
        EXPECT_EQ(std::get<5>(largest), Ms(FStart));

        // Makes the time of the reset differ from FStart. The count that overflows is dropped with
        // the rest: INT_MAX + 1 leaves 0, not 1.
        FClock.Advance(1min);
        (manager.*c.Update)(FNorth, 1);
        EXPECT_EQ(InMemory(manager),
                  (std::map<int, TStats>{{FNorth, {FNorth, 0, 0, 0, 9600, Ms(Now()), 0, 0}}}));
    }
}

// The connection pool counts while it holds the registry's lock; a count
// for a controller without a record asks the registry. Neither may wait for
// the other.
TEST_F(CommStatMgrTest, CountingUnderTheRegistrysLockMeetsNoCountWaitingForTheRegistry)
{
    ASSERT_TRUE(Registry().R3300Exists(FNorth));
    TCommStatMgr manager(Services(), Never);
    // The timings apply to the whole process, so they are put back at the end. With the short
    // limit, two threads waiting for each other end in an error after 2 s instead of blocking the
    // run.
    const TKrCriticalSectionTimings timings = TKrCriticalSection::Timings();
    TKrCriticalSection::SetTimings({.Timeout = 2s});

    // Counts as it gives the lock back.
    std::string poolError = "not run";
    TLockHolder pool([] { TCvR3300Mgr::Lock().Acquire("pool"); },
                     [&] {
                         poolError = ErrorOf([&] { manager.UpdateSiteConnectionTimeout(FSouth, 1); });
                         TCvR3300Mgr::Lock().Release();
                     });

    std::promise<int> started;
    std::future<int> counterThread = started.get_future();
    std::jthread counter([&] {
        started.set_value(platform::CurrentThreadId());
        manager.UpdateSiteConnectionModBusReads(FNorth, 1);
    });
    const int counterId = counterThread.get();
    // Once the counter sleeps, it is waiting for the registry's lock, and only then does the pool
    // count for South. If the manager kept its own lock while asking the registry, that count
    // could not proceed. A failed wait does not end the test here, so the lock is still released
    // and the timings restored.
    EXPECT_TRUE(WaitFor([&] { return Sleeping(counterId); }));
    pool.Release();
    // Joined before the timings are restored, so that the counter's wait runs under the short
    // limit, and before its result is read.
    counter.join();
    TKrCriticalSection::SetTimings(timings);

    EXPECT_EQ(poolError, "no error");
    EXPECT_EQ(manager.GetSiteConnectionTimeouts(FSouth), 1);
    EXPECT_EQ(InMemory(manager).at(FNorth), (TStats{FNorth, 0, 0, 1, 0, Ms(FStart), 0, 0}));
}
