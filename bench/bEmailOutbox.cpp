// The e-mail outbox: one pass over 1,024 waiting e-mails that are not due,
// beside a plain walk of the same folders that asks each Email.ini's
// last-write time (what an idle pass cannot do without); and queueing an
// e-mail with its flushes, beside one plain file written, flushed and
// renamed into a flushed folder.
#include "services/uCvCSVLog.h"
#include "emaildispatcher/uEmailOutbox.h"
#include "emaildispatcher/uThreadEmailOutbox.h"
#include "KroShare/uKroClock.h"
#include "testing/uTestSupport.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

using namespace kroshare;
using namespace emaildispatcher;

namespace {

namespace fs = std::filesystem;

constexpr int Waiting = 1024;

// Dates count in days: the e-mail falls due one day from now and expires in 30, so during a run it
// is neither sent nor dropped as too old.
TEmailParameters NotDue()
{
    TEmailParameters p;
    p.Subject = "Daily data";
    p.Address = "operator@site.example";
    p.SenderAddress = "velto@site.example";
    p.Priority = 100;
    p.RetriesMax = 65535;
    p.RetryInterval = 600;
    p.Expiry = Now() + 30.0;
    p.Schedule = Now() + 1.0;
    p.MessageLines = {"<p>Data of the day</p>"};
    return p;
}

struct TFilledOutbox {
    TTempFolder Temp;
    // Initialised from Temp, so Temp must stay declared above it: members are initialised in the
    // order of their declaration, and the constructor's body then uses both.
    std::string Folder = Temp.File("Outbox");
    TFilledOutbox()
    {
        TEmailOutbox writer(Folder, Temp.File("EmailIds.txt"));
        for (int i = 0; i < Waiting; ++i)
            writer.AddEmail(NotDue());
    }
};

void BM_EmailOutboxIdlePass(benchmark::State &state)
{
    const TFilledOutbox outbox;
    TCvCSVLog log;
    log.SetFilename(outbox.Temp.File("CvEmailDispatcher.log"));
    TEmailOutboxOptions options;
    options.LogFolder = outbox.Temp.File("LOG");
    options.ProgramFolder = outbox.Temp.Path().string();
    TEmailOutboxProcessor processor(options, log);
    processor.RegisterOutbox(outbox.Folder);
    // Takes a duration but does not sleep, and answers true every time, so a wait asked for
    // through it adds nothing to the measured pass.
    const auto go = [](std::chrono::milliseconds) { return true; };
    processor.Pass(go); // fills the cache
    for (auto _ : state)
        processor.Pass(go);
    // Items are e-mails looked at, not passes: 10 passes count as 10,240. The yardstick counts the
    // same way, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * Waiting);
    state.SetLabel("yardstick: BM_DirectoryWalkWithFileTimes");
}
BENCHMARK(BM_EmailOutboxIdlePass)->Unit(benchmark::kMillisecond);

void BM_DirectoryWalkWithFileTimes(benchmark::State &state)
{
    const TFilledOutbox outbox;
    for (auto _ : state) {
        for (const auto &entry : fs::directory_iterator(outbox.Folder)) {
            // With an error code, a file that vanished or cannot be read yields an error value
            // instead of an exception that would end the run.
            std::error_code error;
            if (entry.is_directory(error))
                benchmark::DoNotOptimize(fs::last_write_time(entry.path() / "Email.ini", error));
        }
    }
    state.SetItemsProcessed(state.iterations() * Waiting);
}
BENCHMARK(BM_DirectoryWalkWithFileTimes)->Unit(benchmark::kMillisecond);

void BM_EmailOutboxAddEmail(benchmark::State &state)
{
    TTempFolder temp;
    TEmailOutbox writer(temp.File("Outbox"), temp.File("EmailIds.txt"));
    const TEmailParameters email = NotDue();
    for (auto _ : state) {
        writer.AddEmail(email);
        state.PauseTiming();
        // Clears the queued e-mail off the clock, so that each AddEmail starts from an outbox
        // without it. The name must match the folder the writer makes: remove_all does not
        // complain about a missing path, and e-mails would pile up unnoticed over the iterations.
        fs::remove_all(temp.File("Outbox/Email0"));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("yardstick: BM_FileWriteFsyncRename");
}
BENCHMARK(BM_EmailOutboxAddEmail)->Unit(benchmark::kMicrosecond);

// The order is what makes the write durable: the content is flushed under a temporary name before
// the rename shows it as Email.ini, so the final name never stands for a half-written file after a
// crash.
void BM_FileWriteFsyncRename(benchmark::State &state)
{
    TTempFolder temp;
    const std::string content(900, 'x'); // about an Email.ini
    const std::string folder = temp.Path().string(), file = temp.File("Email.ini"), next = temp.File("Email.tmp");
    for (auto _ : state) {
        // The rename took the temporary name away in the last iteration, so each round creates a
        // new file, and from the second round on the rename replaces an existing Email.ini.
        const int handle = ::open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        benchmark::DoNotOptimize(::write(handle, content.data(), content.size()));
        ::fsync(handle);
        ::close(handle);
        ::rename(next.c_str(), file.c_str());
        // Flushing the file does not cover its entry in the folder. The folder is opened read-only
        // just to get a handle for fsync, which makes the rename itself last.
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(dir);
        ::close(dir);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FileWriteFsyncRename)->Unit(benchmark::kMicrosecond);

} // namespace
