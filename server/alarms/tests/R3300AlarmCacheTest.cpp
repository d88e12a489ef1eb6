/*
 * Checks the cache that holds the alarm details of each controller, found by R3300ID and
 * AlarmIndex. UpdateDetail reports whether a detail is new, changed or the same as the cached one,
 * and CompareDetails is tested on its own for the fields that make two alarms differ. The last
 * test follows details and an event from caching to the removal of a whole controller.
 */
#include "server/alarms/uCvAlarmMgrMonitorThreadCache.h"

#include "KroShare/uKroDateTime.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace kroshare;
using namespace server;

namespace {

// Every call builds an equal detail apart from the two arguments, so a test changes just the field
// it is about. The callback runs after the defaults and can override them, but before EndUpdate.
std::unique_ptr<TMonitorAlarmDetail> Detail(int r3300Id, int index, const std::function<void(TMonitorAlarmDetail &)> &more = {})
{
    auto detail = TMonitorAlarmDetail::Create();
    detail->SetR3300ID(r3300Id);
    detail->SetAlarmIndex(index);
    detail->SetCategory(1);
    detail->SetChainNum(2);
    detail->SetdtDateTime(EncodeDateTime(2024, 3, 5, 10, 0, 0, 0));
    detail->SetAlarmStatus("A");
    // The default argument is an empty function, and calling that would throw.
    if (more)
        more(*detail);
    detail->EndUpdate();
    return detail;
}

std::vector<int> Indexes(const std::vector<const TMonitorAlarmDetail *> &details)
{
    std::vector<int> indexes;
    for (const TMonitorAlarmDetail *detail : details)
        indexes.push_back(detail->GetAlarmIndex());
    return indexes;
}

// Every field that tells two alarms apart, and two that do not.
TEST(R3300AlarmCache, DetailsMatchOnTheFieldsThatIdentifyAnAlarm)
{
    // Each case changes a single field of the base detail 7/3, so a wrong result points to that
    // field. MonitorAlarmDetailID must not count, because the cache assigns its own to the details
    // it stores.
    struct TCase {
        const char *Field;
        std::function<void(TMonitorAlarmDetail &)> Change;
        bool Same;
    };
    const TCase cases[] = {
        {"AlarmIndex", [](TMonitorAlarmDetail &d) { d.SetAlarmIndex(4); }, false},
        {"Category", [](TMonitorAlarmDetail &d) { d.SetCategory(2); }, false},
        {"R3300ID", [](TMonitorAlarmDetail &d) { d.SetR3300ID(8); }, false},
        {"ChainNum", [](TMonitorAlarmDetail &d) { d.SetChainNum(3); }, false},
        {"Location", [](TMonitorAlarmDetail &d) { d.SetLocation(1); }, false},
        {"dtDateTime", [](TMonitorAlarmDetail &d) { d.SetdtDateTime(EncodeDateTime(2024, 3, 5, 10, 0, 1, 0)); }, false},
        {"MBNum2", [](TMonitorAlarmDetail &d) { d.SetMBNum2(1); }, false},
        {"MBNum1", [](TMonitorAlarmDetail &d) { d.SetMBNum1(1); }, false},
        {"MaxLimit", [](TMonitorAlarmDetail &d) { d.SetMaxLimit(1); }, false},
        {"MinLimit", [](TMonitorAlarmDetail &d) { d.SetMinLimit(1); }, false},
        {"AlarmStatus", [](TMonitorAlarmDetail &d) { d.SetAlarmStatus("I"); }, false},
        {"UnitNumber", [](TMonitorAlarmDetail &d) { d.SetUnitNumber(5); }, true},
        {"MonitorAlarmDetailID", [](TMonitorAlarmDetail &d) { d.SetMonitorAlarmDetailID(9); }, true},
    };
    const auto base = Detail(7, 3);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Field);
        // The temporary detail lives until the end of the whole expression, so its raw pointer
        // stays valid during the comparison.
        EXPECT_EQ(TCvAlarmMgrMonitorThreadCache::CompareDetails(base.get(), Detail(7, 3, c.Change).get()), c.Same);
    }
    EXPECT_FALSE(TCvAlarmMgrMonitorThreadCache::CompareDetails(base.get(), nullptr));
}

TEST(R3300AlarmCache, ANewDetailIsCachedUnderItsOwnKeyAndAChangedOneKeepsTheCachedCopy)
{
    TCvAlarmMgrMonitorThreadCache cache;
    const auto first = cache.UpdateDetail(*Detail(7, 3));
    // ASSERT ends the test here, before Added is dereferenced.
    ASSERT_TRUE(first.New);
    EXPECT_EQ(first.Added->GetPrimaryKey(), 1);
    // Keys count up from 1 in the order of caching, and the primary key and MonitorAlarmDetailID
    // are read as the same number.
    EXPECT_EQ(cache.UpdateDetail(*Detail(7, 5)).Added->GetMonitorAlarmDetailID(), 2);

    const auto same = cache.UpdateDetail(*Detail(7, 3));
    EXPECT_FALSE(same.New || same.Changed);

    // The key 7/3 is already cached, so the differing MBNum1 makes this a change and not a new
    // entry. The cached copy keeps its 0 and the count stays at 2.
    const auto changed = cache.UpdateDetail(*Detail(7, 3, [](TMonitorAlarmDetail &d) { d.SetMBNum1(12); }));
    ASSERT_TRUE(changed.Changed);
    EXPECT_EQ(changed.Old->GetMBNum1(), 0);
    EXPECT_EQ(cache.GetDetail(7, 3)->GetMBNum1(), 0);
    EXPECT_EQ(cache.Count(), 2);
}

TEST(R3300AlarmCache, AControllersDetailsLeaveLastFirstWithTheirEvents)
{
    TCvAlarmMgrMonitorThreadCache cache;
    // The indexes are neither ascending nor descending, so the expected 5, 9, 3 can only be the
    // reverse of insertion and not a sort.
    for (int index : {3, 9, 5})
        cache.UpdateDetail(*Detail(7, index));
    // A second controller shows that removal stops at the one asked for.
    cache.UpdateDetail(*Detail(8, 4));
    auto event = TCvEvent::Create();
    event->SetEventID(41);
    event->SetR3300ID(7);
    event->EndUpdate();
    cache.SetEvent(7, 9, *event);
    // Controller 8 is not listed although it got a detail, so caching a new detail does not mark
    // its controller as changed.
    EXPECT_EQ(cache.TakeChangedMonitors(), std::set<int>{7});
    EXPECT_EQ(cache.EventOf(*cache.GetDetail(7, 9))->GetEventID(), 41);

    TMonitorAlarmDetails removed;
    cache.RemoveDetailsForMonitor(7, removed);
    std::vector<int> indexes;
    for (const TMonitorAlarmDetail *detail : removed.Records())
        indexes.push_back(detail->GetAlarmIndex());
    EXPECT_EQ(indexes, (std::vector<int>{5, 9, 3}));
    EXPECT_EQ(Indexes(cache.DetailsOf(8)), std::vector<int>{4});
    EXPECT_EQ(cache.TakeChangedMonitors(), std::set<int>{7});
    EXPECT_TRUE(cache.DetailsOf(7).empty());
}

} // namespace
