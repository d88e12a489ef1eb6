// The event list of the Graph by Event page built from 5,000 headers of a
// system's history over 2 strings (2,500 events, string 2's header 10 s
// after string 1's, one event in five a charge), timed on the window
// thread (the benchmark's thread):
//
// - Build: the rows of both requests (AddListHeader, string 1's headers
//   first, then string 2's), the kind filter, the sort by date and the
//   list control's Display. Yardstick: the 5,000 headers' data copied into
//   a vector and sorted by start.
// - Grouping alone (AddListHeader ×5,000), against the same grouping by a
//   walk over every top-level row for each header, the rows' plain way,
//   which is quadratic in the rows: the figure shows what the time index
//   saves. Both give the same rows (checked once).

#include "KroShare/uKroDateTime.h"
#include "bench/uBenchApplication.h"
#include "client/views/uMeasurementEvents.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDischargeSummaryHeader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace {

constexpr int EventCount = 2500;
constexpr int GroupWindow = 15;

void Check(bool condition, const char *what)
{
    if (!condition)
        throw std::runtime_error(what);
}

// The two requests' headers, newest first as the server lists them.
struct THistory {
    std::vector<std::unique_ptr<TDeviceInputDataHeader>> Headers;
    std::vector<int> Strings;

    THistory()
    {
        const TDateTime first = EncodeDateTime(2020, 1, 1, 0, 0, 0, 0);
        int key = 0;
        for (const int string : {1, 2})
            for (int event = EventCount - 1; event >= 0; --event) {
                const bool charge = event % 5 == 4;
                // Every 17 hours and some minutes, so events fall at all times of day.
                const TDateTime start = first + event * (17.0 / 24 + 7 * 60 * OneSecond) + (string - 1) * 10 * OneSecond;
                std::unique_ptr<TDeviceInputDataHeader> header;
                if (charge) {
                    header = TDeviceInputDataHeader::Create();
                } else {
                    auto summary = TDischargeSummaryHeader::Create();
                    summary->SetStartTime(start);
                    summary->SetEndTime(start + (30 + event % 90) * 60 * OneSecond);
                    header = std::move(summary);
                }
                header->SetDeviceInputDataHeaderID(++key);
                header->SetDeviceInputID(100 + string);
                header->SetStartDate(start);
                header->SetMode(charge ? HeaderModeCharge : HeaderModeDischarge);
                Headers.push_back(std::move(header));
                Strings.push_back(string);
            }
    }

    static const THistory &Get()
    {
        static const THistory history;
        return history;
    }
};

void Group(TEventRows &rows, const THistory &history)
{
    for (std::size_t k = 0; k < history.Headers.size(); ++k)
        rows.AddListHeader(*history.Headers[k], history.Strings[k]);
}

// The grouping by a walk over every top-level row for each header.
std::vector<TEventDisplay> GroupByWalk(const THistory &history)
{
    std::vector<TEventDisplay> rows;
    for (std::size_t k = 0; k < history.Headers.size(); ++k) {
        const TDeviceInputDataHeader &header = *history.Headers[k];
        TEventDisplay added;
        added.TimeStamp = header.GetStartDate();
        if (const auto *summary = dynamic_cast<const TDischargeSummaryHeader *>(&header))
            added.Duration = TDateTime(summary->GetEndTime() - summary->GetStartTime());
        added.Mode = header.GetMode();
        added.IsDischarge = ConvertModeToDischargeBoolean(added.Mode);
        added.Strings.insert(history.Strings[k]);
        added.HeaderPrimaryKey = header.GetDeviceInputDataHeaderID();
        bool matched = false;
        for (TEventDisplay &row : rows) {
            const long long apart = std::llabs(std::llround((row.TimeStamp - added.TimeStamp) * MSecsPerDay)) / 1000;
            if (apart > GroupWindow || row.IsDischarge != added.IsDischarge)
                continue;
            matched = true;
            if (!row.IsGroup) {
                TEventDisplay own = row;
                row.Children.push_back(std::move(own));
                row.IsGroup = true;
            }
            row.Strings.insert(history.Strings[k]);
            row.Children.push_back(added);
        }
        if (!matched)
            rows.push_back(std::move(added));
    }
    return rows;
}

void CheckSameRows(const std::vector<TEventDisplay> &a, const std::vector<TEventDisplay> &b)
{
    Check(a.size() == b.size(), "a different number of rows");
    for (std::size_t row = 0; row < a.size(); ++row) {
        Check(a[row].TimeStamp == b[row].TimeStamp && a[row].Strings == b[row].Strings &&
                  a[row].Children.size() == b[row].Children.size(),
              "a different row");
    }
}

void BM_EventListBuild(benchmark::State &state)
{
    static_cast<void>(BenchApplication());
    const THistory &history = THistory::Get();
    TEventRows rows(GroupWindow);
    TEventListTree tree;
    for (auto _ : state) {
        rows.Clear();
        Group(rows, history);
        rows.FilterList(EVENT_DISCHARGE_ONLY);
        rows.Sort(1, false);
        tree.Display(rows);
        state.PauseTiming();
        Check(rows.Rows().size() == EventCount, "events lost");
        Check(tree.RootNodeCount() == EventCount - EventCount / 5, "rows not shown");
        state.ResumeTiming();
    }
    state.SetLabel("yardstick: BM_EventListHeaderSort");
}
BENCHMARK(BM_EventListBuild)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_EventListHeaderSort(benchmark::State &state)
{
    struct TCopy {
        TDateTime Start;
        std::int32_t Key;
        int String;
        std::string Mode;
    };
    const THistory &history = THistory::Get();
    for (auto _ : state) {
        std::vector<TCopy> copies;
        copies.reserve(history.Headers.size());
        for (std::size_t k = 0; k < history.Headers.size(); ++k) {
            const TDeviceInputDataHeader &header = *history.Headers[k];
            copies.push_back({header.GetStartDate(), header.GetDeviceInputDataHeaderID(), history.Strings[k],
                              header.GetMode()});
        }
        std::stable_sort(copies.begin(), copies.end(),
                         [](const TCopy &a, const TCopy &b) { return a.Start < b.Start; });
        benchmark::DoNotOptimize(copies.data());
    }
}
BENCHMARK(BM_EventListHeaderSort)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_EventListGrouping(benchmark::State &state)
{
    const THistory &history = THistory::Get();
    TEventRows rows(GroupWindow);
    Group(rows, history);
    CheckSameRows(rows.Rows(), GroupByWalk(history));
    for (auto _ : state) {
        rows.Clear();
        Group(rows, history);
        benchmark::DoNotOptimize(rows.Rows().data());
    }
    state.SetLabel("yardstick: BM_EventListGroupingByWalk");
}
BENCHMARK(BM_EventListGrouping)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_EventListGroupingByWalk(benchmark::State &state)
{
    const THistory &history = THistory::Get();
    for (auto _ : state) {
        std::vector<TEventDisplay> rows = GroupByWalk(history);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_EventListGroupingByWalk)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_EventListDisplay(benchmark::State &state)
{
    static_cast<void>(BenchApplication());
    TEventRows rows(GroupWindow);
    Group(rows, THistory::Get());
    rows.Sort(1, false);
    TEventListTree tree;
    for (auto _ : state)
        tree.Display(rows);
    Check(tree.RootNodeCount() == EventCount, "rows not shown");
    state.SetLabel("yardstick: BM_EventListHeaderSort");
}
BENCHMARK(BM_EventListDisplay)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
