#include "KroShare/uKroThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

using namespace kroshare;

using namespace std::chrono_literals;

// A body that sleeps the moment it starts must be woken by Stop: its Sleep
// has to see the started thread's stop token, not the empty one's. The
// race is narrow, hence many rounds; a lost round sleeps its whole time and
// answers true.
TEST(KroThreadTest, BodyThatSleepsAtOnceIsWokenByStop)
{
    int sleptThrough = 0;
    for (int round = 0; round < 2000; ++round) {
        std::atomic<bool> answer{false};
        TKroThread thread("Sleeper", [&](TKroThread &self) { answer = self.Sleep(500ms); });
        thread.Start();
        thread.Stop();
        sleptThrough += answer ? 1 : 0;
    }
    EXPECT_EQ(sleptThrough, 0);
}
