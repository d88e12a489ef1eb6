#include "server/calls/uCvConnectionThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace server;

namespace {

// The call server stops its pool right after closing every connection: a
// connection accepted just before must still run its job, which removes it.
TEST(ConnectionThreadPool, StopRunsTheJobsAlreadySubmitted)
{
    for (int round = 0; round < 50; ++round) {
        std::atomic<int> ran{0};
        TCvConnectionThreadPool pool("Test");
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(pool.Submit([&] { ++ran; }));
        pool.Stop();
        ASSERT_EQ(ran, 3) << round;
        EXPECT_FALSE(pool.Submit([&] { ++ran; }));
    }
}

TEST(ConnectionThreadPool, KeepsTenReadyAndAddsAThreadForEachJobBeyondThem)
{
    TCvConnectionThreadPool pool("Test");
    EXPECT_EQ(pool.ThreadCount(), TCvConnectionThreadPool::Ready);
    std::mutex lock;
    std::condition_variable changed;
    int running = 0;
    bool release = false;
    const int jobs = TCvConnectionThreadPool::Ready + 3;
    for (int i = 0; i < jobs; ++i)
        pool.Submit([&] {
            std::unique_lock guard(lock);
            ++running;
            changed.notify_all();
            changed.wait(guard, [&] { return release; });
        });
    {
        std::unique_lock guard(lock);
        // Every job runs at once, each on a thread of its own.
        EXPECT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return running == jobs; }));
        release = true;
        changed.notify_all();
    }
    EXPECT_EQ(pool.ThreadCount(), static_cast<std::size_t>(jobs));
}

} // namespace
