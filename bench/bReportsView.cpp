// The Reports page over a reports folder of 5,000 report files and 1,000
// requested server items of the logged-in account, timed on the window
// thread (the benchmark's thread):
//
// - Refresh: the local report list reloaded (folder, then the requested
//   items) and the page's rows synchronised and sorted. Yardstick: the
//   list's reload alone, without the page.
// - One header click: the rows sorted by file name. Yardstick: a plain
//   stable sort of the 6,000 file names.

#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroSystem.h"
#include "bench/uBenchApplication.h"
#include "bench/uBenchServer.h"
#include "bench/uRunFixtures.h"
#include "client/foundation/uClientReportInfo.h"
#include "client/foundation/uClientReportManager.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/reporting/uTReportsView.h"
#include "model/jobs/uReportItem.h"
#include "testing/uTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace fs = std::filesystem;

namespace {

constexpr int FileCount = 5000;
constexpr int RequestedCount = 1000;
constexpr int RowCount = FileCount + RequestedCount;

void Check(bool condition, const char *what)
{
    if (!condition)
        throw std::runtime_error(what);
}

// The documents folder with its report files, and the account's requested
// items on the benchmarks' server. Made once for the run; the benchmark
// thread's only.
class TReportsPage {
public:
    static TReportsPage &Get()
    {
        static TReportsPage &page = KeepForTheRun(std::unique_ptr<TReportsPage>(new TReportsPage));
        return page;
    }

    const std::vector<int> &Requested() const { return FRequested; }

private:
    TReportsPage()
    {
        static_cast<void>(BenchApplication());
        SetFolderDocumentOverride((FRoot / "Documents").string());
        const fs::path reports = FRoot / "Documents" / "Corvane" / "Velto";
        fs::create_directories(reports);
        const auto now = fs::file_time_type::clock::now();
        for (int k = 0; k < FileCount; ++k) {
            char name[40];
            std::snprintf(name, sizeof name, "Report %04d %s", (k * 7919) % FileCount, k % 3 ? "SL.csv" : "DR.pdf");
            std::ofstream(reports / name) << "report";
            fs::last_write_time(reports / name, now - std::chrono::minutes(k));
        }
        ConnectMainRPCClient(TBenchServer::Get().CallSideOptions());
        TCvServerModule calls = ServerCalls();
        for (int k = 0; k < RequestedCount; ++k) {
            auto item = TReportItem::Create();
            item->SetUsername("GLOBAL");
            item->SetReportType(rtSiteLog);
            item->SetState(risRequested);
            item->SetRequestTime(Now() - k / 1440.0);
            item->SetFilename("Requested " + std::to_string(k) + " SL");
            item->EndUpdate();
            calls.SaveReportItem(*item);
            FRequested.push_back(item->GetReportItemID());
        }
        DisconnectRPC();
    }

    TTempFolder FRoot;
    std::vector<int> FRequested;
};

// The main connection to the benchmarks' server, the report manager of its
// GLOBAL account and the page while a benchmark runs.
class TPageHere {
public:
    TPageHere()
    {
        TReportsPage &page = TReportsPage::Get();
        ConnectMainRPCClient(TBenchServer::Get().CallSideOptions());
        TClientReportManager::Singleton().SetUsername("GLOBAL");
        View = std::make_unique<TTReportsView>(nullptr, false);
        for (const int key : page.Requested())
            View->ReportList().AddRequested(key);
        View->Refresh();
        Check(View->Tree().RootNodeCount() == RowCount, "not every report is listed");
    }
    ~TPageHere()
    {
        for (const int key : TReportsPage::Get().Requested())
            View->ReportList().ViewRequested(key);
        View.reset();
        TClientReportManager::CloseSingleton();
        DisconnectRPC();
    }
    TPageHere(const TPageHere &) = delete;
    TPageHere &operator=(const TPageHere &) = delete;

    std::unique_ptr<TTReportsView> View;
};

void BM_ReportsViewRefresh(benchmark::State &state)
{
    const TPageHere page;
    for (auto _ : state) {
        page.View->Refresh();
        state.PauseTiming();
        Check(page.View->Tree().RootNodeCount() == RowCount, "rows lost");
        state.ResumeTiming();
    }
    state.SetLabel("yardstick: BM_ReportsViewListReload");
}
BENCHMARK(BM_ReportsViewRefresh)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ReportsViewListReload(benchmark::State &state)
{
    const TPageHere page;
    for (auto _ : state) {
        page.View->ReportList().Load();
        state.PauseTiming();
        Check(page.View->ReportList().Items().Count() == RowCount, "entries lost");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReportsViewListReload)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ReportsViewHeaderSort(benchmark::State &state)
{
    const TPageHere page;
    for (auto _ : state)
        page.View->HeaderClick(1);
    state.SetLabel("yardstick: BM_ReportsViewPlainSort");
}
BENCHMARK(BM_ReportsViewHeaderSort)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ReportsViewPlainSort(benchmark::State &state)
{
    const TPageHere page;
    std::vector<std::string> names;
    for (const TReportInfo *entry : page.View->ReportList().Items().Records())
        names.push_back(entry->GetFilename());
    bool descending = false;
    for (auto _ : state) {
        descending = !descending;
        std::stable_sort(names.begin(), names.end(),
                         [descending](const std::string &a, const std::string &b) { return descending ? b < a : a < b; });
        benchmark::DoNotOptimize(names.data());
    }
}
BENCHMARK(BM_ReportsViewPlainSort)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
