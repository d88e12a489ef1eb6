/*
 * Runs TItemCollector against a test server world and checks how records read in the background
 * reach a list that belongs to the window thread. The test's own thread plays the window thread:
 * nothing is delivered until it processes Qt events, so tests wait with ProcessEventsUntil or run
 * a few rounds by hand. TWatchedList records the thread and the count at the end of each update
 * bracket, which makes the batches visible. The stored events are created once for the suite and
 * shared through static key lists, while the connection is made and dropped around each test.
 */
#include "client/foundation/uClientServerCalls.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uItemCollector.h"

#include "client/testkit/CallSideLogin.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uItems.h"
#include "model/events/uCvEvR3300Offline.h"
#include "model/events/uCvEvent.h"
#include "protocol/uCvServerModule.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "server/engine/tests/StoredEvents.h"
#include "testing/uStoredRecord.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace {

// Not a multiple of the batch size of one hundred, so the last batch is a partial one.
constexpr int EventCount = 250;
constexpr int OfflineCount = 3;

// Events of the list's record class that hears, at the end of every update
// bracket, on which thread it was and how many records it held then.
class TWatchedList : public TItems {
public:
    explicit TWatchedList(TItemClass itemClass = &TCvEvent::StaticClass()) : TItems(itemClass) {}

    // The base class goes first, so that Updating() and Count() tell the state after the call. A
    // null item with no bracket left open marks the end of the outermost one; calls for single
    // items and inner brackets add nothing.
    void Update(TItem *item) override
    {
        TItems::Update(item);
        if (item == nullptr && !Updating())
            Ends.emplace_back(std::this_thread::get_id(), Count());
    }

    std::vector<int> CountsAtEnds() const
    {
        std::vector<int> counts;
        for (const auto &end : Ends)
            counts.push_back(end.second);
        return counts;
    }

    std::vector<std::pair<std::thread::id, int>> Ends;
};

// A view: the owner of its list.
struct TView : QObject {
    // The list is a member and dies with the object. That is what the collector has to notice
    // through the QObject it is given next to the list.
    explicit TView(TItemClass itemClass = &TCvEvent::StaticClass()) : List(itemClass) {}
    TWatchedList List;
};

TIntegerList ListOf(const std::vector<int> &keys)
{
    TIntegerList list;
    for (int key : keys)
        list.Add(key);
    return list;
}

// Runs the window thread's events until the condition holds or 30 s passed.
template <typename TCondition>
bool ProcessEventsUntil(TCondition condition)
{
    // The steady clock keeps the limit unaffected by changes of the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // The limit of 10 ms brings control back to the condition and the deadline even when
        // events keep coming in.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Collectors logged in through the main connection of the test's thread,
// the window thread, on a world holding 250 plain events of its R3300 and
// three R3300-offline ones.
class ItemCollector : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        // The callback fills the world and collects the keys of what it stored, in the order of
        // storing. The plain events lie one second apart.
        R3300HandlerCalls::SetUpTestSuite({}, [](TR3300HandlerWorld &world) {
            for (int i = 0; i < EventCount; ++i)
                FEvents.push_back(StoredEvent(world.R3300(), "A  ", TDateTime(46000.5 + i * OneSecond)));
            for (int i = 0; i < OfflineCount; ++i)
                FOffline.push_back(Stored<TCvEvR3300Offline>([&](TCvEvR3300Offline &e) {
                    e.SetR3300ID(world.R3300());
                    e.AppendState("A  ", TDateTime(46001.5));
                }));
        });
    }

    void SetUp() override { ConnectMainRPCClient(CallSideOptions(World(), World().Admin())); }
    void TearDown() override { DisconnectRPC(); }

    // Static because the suite set-up is static and runs once. The tests read these lists and copy
    // them before changing anything.
    static inline std::vector<int> FEvents, FOffline;
};

TEST_F(ItemCollector, LoadsInBatchesOfAHundredThatReachTheListOnTheWindowThreadComplete)
{
    TView view;
    int terminations = 0;
    TItemCollector collector(ListOf(FEvents), view.List, &view, [&](TItemCollector &) { ++terminations; }, {});
    // Waiting this way is also what lets the batches through, since they are delivered by events
    // of this thread.
    ASSERT_TRUE(ProcessEventsUntil([&] { return terminations > 0; }));

    // One bracket per call: 100, 100 and 50 keys.
    EXPECT_EQ(view.List.CountsAtEnds(), (std::vector<int>{100, 200, 250}));
    for (const auto &end : view.List.Ends)
        EXPECT_EQ(end.first, std::this_thread::get_id());
    EXPECT_FALSE(collector.LoadFailure());
    EXPECT_EQ(terminations, 1);

    std::vector<int> keys;
    for (TCvEvent *event : TTypedItemRange<TCvEvent>(view.List)) {
        keys.push_back(event->GetPrimaryKey());
        EXPECT_EQ(event->GetR3300ID(), World().R3300());
        EXPECT_EQ(event->GetEventStates().Count(), 1);
        EXPECT_FALSE(event->Updating());
    }
    // The records arrive in the order of the keys asked for, across the borders of the batches.
    EXPECT_EQ(keys, FEvents);
}

TEST_F(ItemCollector, AViewFreedBeforeTheEndGetsNothing)
{
    auto view = std::make_unique<TView>();
    bool terminated = false;
    TItemCollector collector(ListOf(FEvents), view->List, view.get(), [&](TItemCollector &) { terminated = true; },
                             {.Pause = std::chrono::milliseconds(0)});
    // No event has been processed since the collector was made, so the view goes away before
    // anything could be delivered to its list.
    view.reset();
    // Waits for Finished() because the callback is expected not to come at all for a view that is
    // gone.
    ASSERT_TRUE(ProcessEventsUntil([&] { return collector.Finished(); }));
    // The batches and the end step it posted find the view gone.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(terminated);
}

TEST_F(ItemCollector, StoppingAbortsAndDropsWhatIsPending)
{
    TView view;
    bool terminated = false;
    {
        // The collector is destroyed at the end of this block, before any event is processed. The
        // view lives on, so an empty list and a missing callback are due to the collector's end
        // alone.
        TItemCollector collector(ListOf(FEvents), view.List, &view, [&](TItemCollector &) { terminated = true; }, {});
    }
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(terminated);
    EXPECT_TRUE(view.List.IsEmpty());
}

TEST_F(ItemCollector, AFailingBatchKeepsWhatWasReadAndStillTerminatesOnTheWindowThread)
{
    // A list of offline events cannot take the plain ones of the second batch.
    TView view(&TCvEvR3300Offline::StaticClass());
    // The three offline keys come first, and the batch size below is also three. The border
    // between the batches therefore falls exactly between the records the list accepts and those
    // it refuses.
    std::vector<int> keys = FOffline;
    keys.insert(keys.end(), FEvents.begin(), FEvents.end());
    // A default id belongs to no thread and so means that the callback has not run yet.
    std::thread::id terminatedOn;
    bool failed = false;
    TItemCollector collector(ListOf(keys), view.List, &view,
                             [&](TItemCollector &c) {
                                 terminatedOn = std::this_thread::get_id();
                                 // Read inside the callback, to show that the failure is already
                                 // known at that moment.
                                 failed = c.LoadFailure();
                             },
                             {.BatchSize = OfflineCount});
    ASSERT_TRUE(ProcessEventsUntil([&] { return terminatedOn != std::thread::id(); }));
    EXPECT_EQ(terminatedOn, std::this_thread::get_id());
    EXPECT_TRUE(failed);
    // The first batch stays; the failing one delivers what it read, nothing.
    EXPECT_EQ(view.List.Count(), OfflineCount);
    EXPECT_EQ(view.List.CountsAtEnds().front(), OfflineCount);
}

TEST_F(ItemCollector, TheEventStubsStartCollectorsThatFreeThemselves)
{
    struct TEventsView : QObject {
        TCvEvents List;
    };
    TEventsView byId, critical;
    int terminations = 0;
    // One counter serves both collectors, and the wait below ends when each of them has reported.
    const auto count = [&](TItemCollector &) { ++terminations; };
    GetEventsByIdInThread(ListOf(FEvents), byId.List, &byId, count);
    // A value no count can have, so the comparison below fails if the stub leaves it untouched.
    int criticalCount = -1;
    TCvServerModule module = ServerCalls();
    GetCriticalEventsInThread(module, criticalCount, critical.List, &critical, count);
    ASSERT_TRUE(ProcessEventsUntil([&] { return terminations == 2; }));
    EXPECT_EQ(byId.List.Count(), EventCount);

    // The ids are fetched again by a direct call, which gives the number to expect without fixing
    // how many critical events the world holds.
    TIntegerList criticalIds;
    module.GetCriticalEventIDList(criticalIds);
    EXPECT_EQ(criticalCount, criticalIds.Count());
    EXPECT_EQ(critical.List.Count(), criticalCount);
}

} // namespace
