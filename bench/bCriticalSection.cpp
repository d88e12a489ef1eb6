// Acquire/Release of a named lock, alone and with 8 threads contending for
// one lock.

#include "KroShare/uKrCriticalSection.h"

#include <benchmark/benchmark.h>

using namespace kroshare;

namespace {

TKrCriticalSection &Lock()
{
    static TKrCriticalSection lock("BenchLock");
    return lock;
}

void BM_CriticalSectionAcquireRelease(benchmark::State &state)
{
    TKrCriticalSection &lock = Lock();
    for (auto _ : state) {
        lock.Acquire("bench");
        lock.Release();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_CriticalSectionAcquireRelease)->Threads(1)->Threads(8)->UseRealTime();
