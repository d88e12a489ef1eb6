#include "KroShare/uKrCriticalSection.h"
#include "model/events/uR3302EventDetailCache.h"
#include "model/inputs/uMeasurementBasics.h"
#include "testing/uFakeClock.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace model;

namespace {

using namespace std::chrono_literals;

// Details as a controller reports them: the controller and a definition.
struct TReported {
    int R3302ID;
    int AlarmDefinitionId;
};

void Add(TR3302EventDetails &list, const TReported &reported)
{
    TR3302EventDetail &detail = *list.Add();
    detail.SetR3302ID(reported.R3302ID);
    detail.SetAlarmDefinitionId(reported.AlarmDefinitionId);
    detail.SetScopeHierarchyId(reported.AlarmDefinitionId * 10);
    detail.SetRange1(NoMeasurementValue);
    detail.EndUpdate();
}

// Fills the cache as a producer does, between LockList and UnlockList.
void Cache(TR3302EventDetailCache &cache, std::initializer_list<TReported> details)
{
    TR3302EventDetails &list = cache.LockList();
    for (const TReported &reported : details)
        Add(list, reported);
    cache.UnlockList();
}

std::vector<TReported> Contents(const TR3302EventDetails &list)
{
    std::vector<TReported> contents;
    for (const TR3302EventDetail *detail : list.Records())
        contents.push_back({detail->GetR3302ID(), detail->GetAlarmDefinitionId()});
    return contents;
}

std::vector<TReported> CacheContents(TR3302EventDetailCache &cache)
{
    std::vector<TReported> contents = Contents(cache.LockList());
    cache.UnlockList();
    return contents;
}

bool operator==(const TReported &a, const TReported &b)
{
    return a.R3302ID == b.R3302ID && a.AlarmDefinitionId == b.AlarmDefinitionId;
}

void PrintTo(const TReported &reported, std::ostream *out)
{
    *out << "{" << reported.R3302ID << ", " << reported.AlarmDefinitionId << "}";
}

} // namespace

TEST(R3302EventDetailCache, ExtractMovesTheControllersDetailsNewestFirst)
{
    TR3302EventDetailCache cache;
    Cache(cache, {{1, 6}, {2, 7}, {1, 8}, {3, 9}, {2, 10}, {1, 11}});

    TR3302EventDetails none;
    Add(none, {4, 94});
    EXPECT_FALSE(cache.ExtractAlarms(5, none));
    EXPECT_EQ(Contents(none), (std::vector<TReported>{{4, 94}}));
    EXPECT_EQ(CacheContents(cache).size(), 6u);

    TR3302EventDetails extracted;
    EXPECT_TRUE(cache.ExtractAlarms(1, extracted));
    EXPECT_EQ(Contents(extracted), (std::vector<TReported>{{1, 11}, {1, 8}, {1, 6}}));
    EXPECT_EQ(CacheContents(cache), (std::vector<TReported>{{2, 7}, {3, 9}, {2, 10}}));
    for (const TR3302EventDetail *detail : extracted.Records()) {
        EXPECT_FALSE(detail->Updating());
        EXPECT_EQ(detail->GetScopeHierarchyId(), detail->GetAlarmDefinitionId() * 10);
        EXPECT_EQ(detail->GetRange1(), NoMeasurementValue);
    }

    EXPECT_FALSE(cache.ExtractAlarms(1, extracted));
    EXPECT_EQ(extracted.Count(), 3);
}

// An answer opens with a marker, so an answer without alarms still reaches
// the R3302 thread.
TEST(R3302EventDetailCache, AnswersOpenWithAMarker)
{
    const TDateTime now = EncodeDateTime(2024, 6, 1, 10, 30, 0, 0);
    TFakeClock clock(now);
    TR3302EventDetailCache cache;
    TR3302EventDetails reported;
    Add(reported, {7, 94});
    Add(reported, {7, 12});
    cache.AddAlarms(7, reported);
    cache.AddAlarms(8, TR3302EventDetails());

    TR3302EventDetails extracted;
    ASSERT_TRUE(cache.ExtractAlarms(8, extracted));
    ASSERT_EQ(extracted.Count(), 1);
    ASSERT_TRUE(cache.ExtractAlarms(7, extracted));
    EXPECT_EQ(Contents(extracted),
              (std::vector<TReported>{{8, R3302EventDetailMarker}, {7, 12}, {7, 94}, {7, R3302EventDetailMarker}}));
    for (const int marker : {0, 3}) {
        const TR3302EventDetail &detail = *extracted.GetItem(marker);
        EXPECT_EQ(detail.GetR3302EventDetailID(), R3302EventDetailMarker);
        EXPECT_EQ(detail.GetScopeHierarchyId(), R3302EventDetailMarker);
        EXPECT_EQ(detail.GetTimestamp(), now);
        EXPECT_EQ(detail.GetLocalTimestamp(), now);
    }
    EXPECT_EQ(extracted.GetItem(1)->GetScopeHierarchyId(), 120);
    EXPECT_EQ(reported.Count(), 2) << "the cache keeps copies";
}

// Extracting waits for the named lock a producer holds, and gives up with
// the lock's time-out.
TEST(R3302EventDetailCache, ExtractGoesThroughTheNamedLock)
{
    TKrCriticalSection::SetTimings({200ms, 3000ms, 3000ms, 120000ms});
    TR3302EventDetailCache cache;
    Cache(cache, {{1, 6}});
    cache.LockList();
    const std::string error = std::async(std::launch::async, [&] {
                                  TR3302EventDetails extracted;
                                  return ErrorOf([&] { cache.ExtractAlarms(1, extracted); });
                              }).get();
    cache.UnlockList();
    TKrCriticalSection::SetTimings({});
    EXPECT_NE(error.find("KrCriticalSection Timeout"), std::string::npos) << error;
    EXPECT_NE(error.find("R3302EventDetailCache"), std::string::npos) << error;
    EXPECT_EQ(CacheContents(cache).size(), 1u);
}

// Workers add while the R3302 thread extracts: every detail arrives once,
// each answer's alarms after its marker.
TEST(R3302EventDetailCache, ConcurrentProducersAndConsumer)
{
    constexpr int Controllers = 4;
    constexpr int Answers = 50;
    TR3302EventDetailCache cache;
    std::vector<std::jthread> workers;
    for (int controller = 1; controller <= Controllers; ++controller)
        workers.emplace_back([&cache, controller] {
            TR3302EventDetails reported;
            Add(reported, {controller, 6});
            Add(reported, {controller, 7});
            for (int answer = 0; answer < Answers; ++answer)
                cache.AddAlarms(controller, reported);
        });

    std::vector<int> received(Controllers + 1);
    const bool complete = WaitFor([&] {
        for (int controller = 1; controller <= Controllers; ++controller) {
            TR3302EventDetails extracted;
            cache.ExtractAlarms(controller, extracted);
            // Newest first: each answer reads 7, 6, marker.
            for (int i = 0; i < extracted.Count(); ++i) {
                const TR3302EventDetail &detail = *extracted.GetItem(i);
                EXPECT_EQ(detail.GetR3302ID(), controller);
                const int expected[] = {7, 6, R3302EventDetailMarker};
                EXPECT_EQ(detail.GetAlarmDefinitionId(), expected[(received[controller] + i) % 3]);
            }
            received[controller] += extracted.Count();
        }
        return std::all_of(received.begin() + 1, received.end(), [](int count) { return count == 3 * Answers; });
    });
    EXPECT_TRUE(complete);
    workers.clear();
    EXPECT_TRUE(CacheContents(cache).empty());
}
