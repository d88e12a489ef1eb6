// One cycle of the job manager's scheduling thread over a queue of 5,000
// jobs: 100 new jobs merged (and saved), the four activation passes, the
// purge walk and one rebuild of the readers' copy. The yardstick copies the
// same 5,000-job queue once, as the readers' copy is built.

#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroLog.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "server/jobs/uCvJobManager.h"
#include "server/jobs/uCvJobManagerThread.h"
#include "server/jobs/uCvJobThread.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uFakeClock.h"
#include "testing/uRecordRoundTrip.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

using namespace std::chrono_literals;

namespace {

constexpr int QueueSize = 5000;
constexpr int NewJobs = 100;
// New jobs wait a day before their first run: no job starts, so each pass
// walks the whole queue.
constexpr int PollInterval = 86400;

void FillJob(TCvMemoryDownloadQueueItem &job, int i, TDateTime examined)
{
    job.SetR3300ID(1 + i / 10);
    job.SetMonoblockStringIndex(1 + i % 10);
    job.SetDownloadType(i % 4);
    job.SetPriority(i % 4);
    job.SetLastExaminationTime(examined);
    job.SetProgressState(0);
    job.SetDownloadState(0);
}

void BM_CopyDownloadQueue(benchmark::State &state)
{
    TCvMemoryDownloadQueueItems queue;
    for (int i = 0; i < QueueSize; ++i) {
        auto &job = static_cast<TCvMemoryDownloadQueueItem &>(*queue.Add());
        job.SetCvMemoryDownloadQueueItemID(i + 1);
        FillJob(job, i, EncodeDateTime(2026, 3, 14, 12, 0, 0, 0));
        job.EndUpdate();
    }
    for (auto _ : state) {
        std::vector<std::unique_ptr<TCvMemoryDownloadQueueItem>> copies;
        copies.reserve(QueueSize);
        for (const TCvMemoryDownloadQueueItem *job : queue.Records())
            copies.push_back(CloneItemOf(*job));
        benchmark::DoNotOptimize(copies.data());
    }
    state.SetItemsProcessed(state.iterations() * QueueSize);
}

// The benchmark's thread stands in for the scheduling thread: it holds the
// item access and runs the cycles. Between the timed cycles the new jobs are
// deleted and purged again, so that each timed cycle meets 5,000 jobs.
void BM_JobManagerCycle(benchmark::State &state)
{
    TStoredClassesDatabase database(TScratchDatabase::TKind::Server, PersistedClasses(), [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
    TFakeClock clock(EncodeDateTime(2026, 3, 14, 12, 0, 0, 0));
    {
        TKroItemAccessLock access;
        for (int i = 0; i < QueueSize; ++i) {
            auto job = TCvMemoryDownloadQueueItem::Create();
            FillJob(*job, i, Now());
            job->EndUpdate();
            access->PutInstance(*job);
        }
    }
    const TKroLogTypes mask = KroLogMask();
    KroLogSetMask({kltError});
    // The default settings, as the process has them without a settings file.
    const TServerParameters settings;
    const TServerServices services(settings);
    TCvJobManager manager(services);
    manager.SetThreadPollInterval(PollInterval);
    {
        TKroItemAccessLock access(true);
        TCvJobManagerThread scheduler(services, manager, TCvJobManagerOptions());
        scheduler.Load();
        scheduler.Cycle();
        int next = 0;
        for (auto _ : state) {
            state.PauseTiming();
            for (int i = 0; i < NewJobs; ++i)
                manager.NewDownloadItem(100000 + next++, 1, 0, TDateTime(), false, 0, i % 4);
            // The readers' copy is old enough to be rebuilt once.
            clock.Advance(1s);
            state.ResumeTiming();

            scheduler.Cycle();

            state.PauseTiming();
            if (scheduler.QueueCount() != QueueSize + NewJobs)
                state.SkipWithError("the new jobs were not merged");
            TCvMemoryDownloadQueueItems added;
            TDateTime since;
            manager.AssignCurrentQueueItems(added, since);
            TCvMemoryDownloadQueueItems purged;
            for (const TCvMemoryDownloadQueueItem *job : added.Records())
                if (job->GetR3300ID() >= 100000)
                    purged.Add()->SetPrimaryKey(job->GetPrimaryKey());
            manager.DeleteDownloadItems(purged);
            scheduler.Cycle();
            clock.Advance(16s);
            scheduler.Cycle();
            state.ResumeTiming();
        }
    }
    KroLogSetMask(mask);
    state.SetItemsProcessed(state.iterations() * QueueSize);
    state.SetLabel("yardstick: BM_CopyDownloadQueue");
}

} // namespace

BENCHMARK(BM_CopyDownloadQueue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JobManagerCycle)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
