// A history search over 50,000 stored events of one system, against a
// monitoring server whose database holds them (stored once for the run
// before that server starts, indexed as the shipped index profile indexes
// events), on the offscreen platform. The window thread (the benchmark's
// thread) runs its event loop as the client's does, with the main window's
// 50 ms pass over the soft timers:
//
// - The alarm view's history page, shown: the search (RPC_GETEVENTHISTORY
//   on the main connection), the batched loader (the foundation's item
//   collector, 100 events a call on a connection of its own) and the page's
//   query timer turning each delivered batch into rows, until the list
//   holds all 50,000. Its time is the time to the last row. The counter
//   longest_pause_ms is the longest gap between two turns of a 1 ms timer
//   on the window thread during it, the longest the window did not answer;
//   search_call_ms is the search's own call, which holds the window thread
//   before the loader starts, and longest_pause_loading_ms the longest gap
//   once it has returned, while the batches become rows. Yardstick: the
//   loader alone, the same search through a TEventsQuery into its list,
//   without the view (with the same counters).

#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "bench/uBenchApplication.h"
#include "bench/uBenchServer.h"
#include "bench/uReportBench.h"
#include "bench/uRunFixtures.h"
#include "bench/uUnpolledSiteServer.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uVeltoClientTimer.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/shell/uAlarmStatusView.h"
#include "client/shell/uClientAlarmManager.h"
#include "client/shell/uEventsQuery.h"
#include "model/events/uCvEvent.h"
#include "protocol/uCvServerModule.h"
#include "testing/uReportDatabase.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTabWidget>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int EventCount = 50000;
constexpr int StringCount = 4;
constexpr int BlocksPerString = 24;
constexpr int BatchSize = 100;
constexpr auto Limit = std::chrono::seconds(180);

void Check(bool condition, const std::string &what)
{
    if (!condition)
        throw std::runtime_error(what);
}

// The system and its events in a monitoring server's database, stored once
// for the run before that server starts. The benchmark thread's only.
class THistoryData {
public:
    static THistoryData &Get()
    {
        static THistoryData &data = KeepForTheRun(std::unique_ptr<THistoryData>(new THistoryData));
        return data;
    }

    TServerDaemon &Daemon() { return FServer.Daemon(); }
    int Site() const { return FServer.Site(); }

private:
    THistoryData() : FServer("History Bench")
    {
        TReportDatabase db(FServer.Database());
        const int site = FServer.Site();
        std::vector<TReportStringSeed> strings;
        for (int n = 1; n <= StringCount; ++n)
            strings.push_back({n, "Feed " + std::to_string(n), BlocksPerString});
        db.AddStrings(site, strings);
        db.SetConnectionStrings(site);

        // One a second back from now, within the page's default range (the
        // past 7 days), on every string and block: block voltages in
        // warning, post temperatures in alarm, string voltages as notes.
        const auto started = Clock::now();
        const TDateTime now = LocalDateTimeFromSystem(std::chrono::system_clock::now());
        std::vector<TReportEventSeed> events;
        events.reserve(EventCount);
        for (int i = 0; i < EventCount; ++i) {
            const int kind = i % 10;
            const int string = i % StringCount + 1;
            const bool block = kind < 8;
            events.push_back({.EventTime = now - 0.01 - i * OneSecond,
                              .EventTypeID = block ? (kind < 6 ? 1 : 17) : 6,
                              .Severity = block ? (kind < 6 ? 2 : 1) : 3,
                              .StringNumber = string,
                              .MonoblockNumber = block ? i / StringCount % BlocksPerString + 1 : 0,
                              .VeltoAlarmTypeId = block ? (kind < 6 ? 6 : 9) : 4,
                              .Value = block ? std::to_string(12 + i % 300 / 100.0).substr(0, 5) : ""});
        }
        db.AddEvents(site, events);
        AddShippedIndexes({&TCvEvent::StaticClass()});
        std::fprintf(stderr, "alarm history: %d events stored and indexed in %.1f s\n", EventCount,
                     std::chrono::duration<double>(Clock::now() - started).count());
        FServer.Daemon().Start();
    }

    TUnpolledSiteServer FServer;
};

// The main connection to the history's server and the controller cache, as
// after a login, with the main window's 50 ms pass over the soft timers,
// while a benchmark runs.
class TClientHere {
public:
    TClientHere()
    {
        ConnectMainRPCClient(GlobalCallSideOptions(FData.Daemon()));
        TCvR3300GuiMgr::Singleton().CheckLoaded();
        TClientAlarmManager::Singleton();
        FSoftTimers.setInterval(50);
        QObject::connect(&FSoftTimers, &QTimer::timeout, [this] {
            FSoftTimers.stop();
            processtimers();
            FSoftTimers.start();
        });
        FSoftTimers.start();
    }
    ~TClientHere()
    {
        FSoftTimers.stop();
        TClientAlarmManager::CloseSingleton();
        TCvR3300GuiMgr::FreeSingleton();
        DisconnectRPC();
    }
    TClientHere(const TClientHere &) = delete;
    TClientHere &operator=(const TClientHere &) = delete;

    const THistoryData &Data() const { return FData; }

private:
    QApplication &FApplication = BenchApplication();
    // As the program's start switches them on, outlasting the rest.
    const TSignalSlotsOn FListSignals;
    THistoryData &FData = THistoryData::Get();
    QTimer FSoftTimers;
};

// What a run of the window thread's event loop saw, from its start.
struct TLoopRun {
    double DoneSeconds = 0;
    // The start's own call, which holds the window thread.
    double StartMs = 0;
    // The longest gap between two turns, the start's included.
    double LongestPauseMs = 0;
    // The same once the start has returned.
    double LongestPauseAfterStartMs = 0;
};

// Starts the work, then runs the window thread's event loop until done()
// holds, a 1 ms timer noting the longest gap between its turns; the first
// gap holds the start.
TLoopRun RunUntil(const std::function<void()> &start, const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer turns;
    turns.setTimerType(Qt::PreciseTimer);
    turns.setInterval(1);
    TLoopRun run;
    const Clock::time_point begun = Clock::now();
    Clock::time_point last = begun;
    bool first = true, ended = false;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        const double gapMs = std::chrono::duration<double, std::milli>(now - last).count();
        run.LongestPauseMs = std::max(run.LongestPauseMs, gapMs);
        if (!first)
            run.LongestPauseAfterStartMs = std::max(run.LongestPauseAfterStartMs, gapMs);
        first = false;
        last = now;
        if (done()) {
            run.DoneSeconds = std::chrono::duration<double>(now - begun).count();
            ended = true;
            loop.quit();
        } else if (now - begun > Limit) {
            loop.quit();
        }
    });
    turns.start();
    start();
    run.StartMs = std::chrono::duration<double, std::milli>(Clock::now() - begun).count();
    loop.exec();
    Check(ended, "the search did not end in time");
    return run;
}

void Report(benchmark::State &state, const TLoopRun &run)
{
    state.SetIterationTime(run.DoneSeconds);
    state.counters["longest_pause_ms"] = run.LongestPauseMs;
    state.counters["search_call_ms"] = run.StartMs;
    state.counters["longest_pause_loading_ms"] = run.LongestPauseAfterStartMs;
}

void BM_AlarmHistorySearch(benchmark::State &state)
{
    const TClientHere client;
    for (auto _ : state) {
        TAlarmStatusView view;
        view.resize(1400, 700);
        view.show();
        view.PageControl->setCurrentWidget(view.tsHistory);
        view.FSiteCombo->SetCurrentPrimaryKey(client.Data().Site());
        QCoreApplication::processEvents();
        const TLoopRun run = RunUntil([&] { view.RunQuery(); },
                                      [&] { return view.History().RootNodeCount() == EventCount; });
        Report(state, run);
        Check(view.Query().GetTotalNoEvents() == EventCount,
              "the search found " + std::to_string(view.Query().GetTotalNoEvents()) + " events");
    }
    state.counters["events"] = EventCount;
    state.counters["batches"] = EventCount / BatchSize;
    state.SetLabel("yardstick: BM_AlarmHistoryLoader");
}
BENCHMARK(BM_AlarmHistorySearch)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_AlarmHistoryLoader(benchmark::State &state)
{
    const TClientHere client;
    for (auto _ : state) {
        QObject owner;
        TEventsQuery query(&owner);
        query.SetR3300ID(client.Data().Site());
        const TDateTime now = Now();
        query.SetStartDateTime(now - 7.0);
        query.SetEndDateTime(now + 1.0);
        const TLoopRun run = RunUntil(
            [&] {
                TCvServerModule module = ServerCalls();
                query.Load(module);
            },
            [&] { return !query.GetEventsLoading(); });
        Report(state, run);
        Check(query.GetLoadedNoEvents() == EventCount && !query.LoadFailure(),
              "the loader delivered " + std::to_string(query.GetLoadedNoEvents()) + " events");
    }
    state.counters["events"] = EventCount;
    state.counters["batches"] = EventCount / BatchSize;
}
BENCHMARK(BM_AlarmHistoryLoader)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
