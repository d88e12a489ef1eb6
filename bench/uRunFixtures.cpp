#include "bench/uRunFixtures.h"

#include <mutex>
#include <vector>

namespace {

std::mutex FixturesLock;
std::vector<std::shared_ptr<void>> Fixtures; // guarded by FixturesLock, the oldest first

} // namespace

void KeepRunFixture(std::shared_ptr<void> fixture)
{
    const std::lock_guard lock(FixturesLock);
    Fixtures.push_back(std::move(fixture));
}

void EndRunFixtures()
{
    for (;;) {
        std::shared_ptr<void> newest;
        {
            const std::lock_guard lock(FixturesLock);
            if (Fixtures.empty())
                return;
            newest = std::move(Fixtures.back());
            Fixtures.pop_back();
        }
        // Outside the lock: ending one may take seconds (a database dropped,
        // the server program stopped).
        newest.reset();
    }
}
