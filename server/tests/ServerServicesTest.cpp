/*
 * Checks how TServerServices creates and shares what it hands out: separately for each object,
 * once however many threads ask, and through a replaceable maker. TCountingPoolMaker's callable is
 * installed before the first request and records each pool it makes, so the tests can compare
 * returned addresses with what it saw.
 */
#include "server/controllers/r3302/uR3302ConnectionMgr.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <thread>
#include <vector>

using namespace server;

namespace {

// A maker of R3302 pools that counts what it makes and for whom.
struct TCountingPoolMaker {
    int Made = 0;
    const TServerServices *MadeFor = nullptr;
    TR3302ConnectionMgr *Last = nullptr;

    // The callable holds this, so the struct must stay in place while pools can still be made
    // through it.
    TServiceMaker<TR3302ConnectionMgr> Maker()
    {
        return [this](const TServerServices &services) {
            auto pool = std::make_unique<TR3302ConnectionMgr>(services, TR3302LinkSettings{});
            ++Made;
            MadeFor = &services;
            Last = pool.get();
            return pool;
        };
    }
};

} // namespace

TEST(ServerServices, EachServicesObjectHandsOutItsOwnInstances)
{
    const TServerParameters settings;
    const TServerServices first(settings);
    const TServerServices second(settings);
    EXPECT_EQ(&first.Settings(), &settings);
    EXPECT_NE(&first.R3302Pool(), &second.R3302Pool());
    EXPECT_NE(&first.RealTimeCache(), &second.RealTimeCache());
    EXPECT_NE(&first.OnlineStates(), &second.OnlineStates());
}

TEST(ServerServices, EveryRequestFromAnyThreadGetsTheSameInstance)
{
    const TServerParameters settings;
    TServerServices services(settings);
    TCountingPoolMaker maker;
    services.SetR3302PoolClass(maker.Maker());
    constexpr int ThreadCount = 8;
    // Sized before the threads start, so each writes its own element without a lock. The end of
    // the inner block joins them all before anything is read.
    std::vector<const TR3302ConnectionMgr *> seen(ThreadCount);
    std::latch start(ThreadCount);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < ThreadCount; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                seen[i] = &services.R3302Pool();
            });
    }
    EXPECT_EQ(maker.Made, 1);
    for (const TR3302ConnectionMgr *pool : seen)
        EXPECT_EQ(pool, maker.Last);
    EXPECT_EQ(&services.R3302Pool(), maker.Last);
}

TEST(ServerServices, AConfiguredClassMakesTheServiceAndACloseMakesItAnew)
{
    const TServerParameters settings;
    TServerServices services(settings);
    TCountingPoolMaker maker;
    services.SetR3302PoolClass(maker.Maker());
    EXPECT_EQ(maker.Made, 0);

    EXPECT_EQ(&services.R3302Pool(), maker.Last);
    EXPECT_EQ(maker.Made, 1);
    EXPECT_EQ(maker.MadeFor, &services);

    services.CloseR3302Pool();
    // Still 1: closing makes nothing, the next request does. The count tells the two pools apart,
    // since a new one could reuse the old address.
    EXPECT_EQ(maker.Made, 1);
    EXPECT_EQ(&services.R3302Pool(), maker.Last);
    EXPECT_EQ(maker.Made, 2);
}
