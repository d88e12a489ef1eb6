// The dashboard of 500 systems with 16 strings each, on the offscreen
// platform, timed on the window thread (the benchmark's thread). The
// dashboard takes its answers only from its own queue's jobs, logged in to
// a server, so the benchmark drives its parts in-process as it does: the
// broker with the 500 systems registered, the header's counts and gauges,
// and the rows laid out as the dashboard lays them out (its default layout:
// rows 32 pixels high in two columns) in a scroll area of 1920 × 900, which
// shows 54 of the 500 rows. Each figure runs up to the paint of the window
// that its work asks for.
//
// - A full status answer applied as the dashboard's OnData applies it:
//   9,500 entries (per system its connection, system alarm and maintenance
//   entries and its 16 strings), copied off the job, fed to the broker,
//   counted into the header's figures and gauges, then each row handed its
//   system's status. Two answers alternate, so that every string changes in
//   every iteration. Counters: broker_ms (copy, broker and header), rows_ms
//   and paint_ms. Yardstick: a plain pass over the same entries, each
//   copied into a plain record.
// - One animation tick as the dashboard's animation timer runs it: the
//   layout read from the settings, then each row's flash state, animation
//   step (every tile's state, visibility and cursor) and recent-alarm
//   check. Counters: rows_ms and paint_ms. Yardstick: the same window
//   repainted with nothing changed.

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroDateTime.h"
#include "bench/uBenchApplication.h"
#include "bench/uRunFixtures.h"
#include "client/shell/uDashBoard.h"
#include "client/shell/uDashboardBroker.h"
#include "client/shell/uDashboardPanel.h"
#include "client/shell/uDashboardPictures.h"
#include "client/shell/uVeltoGuage.h"
#include "model/measurements/uDashboardStatus.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteStatus.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;

namespace {

constexpr int SystemCount = 500;
constexpr int StringsPerSystem = 16;
constexpr int EntriesPerSystem = 3 + StringsPerSystem;
constexpr int EntryCount = SystemCount * EntriesPerSystem;
constexpr int AreaWidth = 1920;
constexpr int AreaHeight = 900;
constexpr int RowGap = 2;

void Check(bool condition, const char *what)
{
    if (!condition)
        throw std::runtime_error(what);
}

// The key the server's status cache packs from controller, kind and string.
int PackedKey(int r3300Id, int kind, int stringNumber)
{
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(r3300Id)) * 65536u +
                            static_cast<std::uint32_t>(kind) * 256u + static_cast<std::uint16_t>(stringNumber));
}

// A string's state in answer `phase`: mostly Okay, one in forty each in
// alarm, warning, updating and downloading, shifting between the answers.
const char *StringState(int r3300Id, int stringNumber, int phase)
{
    static constexpr std::array<const char *, 4> Marked = {"Alarm", "Warning", "Updating", "Downloading"};
    const int slot = (r3300Id * StringsPerSystem + stringNumber + phase) % 40;
    return slot < 4 ? Marked[static_cast<std::size_t>(slot)] : "Okay";
}

// The full status answer `phase` (0 or 1) of every system, stamped with its
// own time so that the two answers differ in every entry.
std::unique_ptr<TSiteStatuses> FullAnswer(int phase)
{
    auto answer = std::make_unique<TSiteStatuses>();
    const TDateTime stamp(46000.5 + phase * OneSecond);
    const auto add = [&](int r3300Id, int kind, int stringNumber, const std::string &status) {
        TSiteStatus *entry = answer->Add();
        TItemUpdate bracket(*entry, false);
        entry->SetSiteStatusID(PackedKey(r3300Id, kind, stringNumber));
        entry->SetR3300ID(r3300Id);
        entry->SetAlarmType(kind);
        entry->SetStringNumber(stringNumber);
        entry->SetStatus(status);
        entry->SetLastUpdate(stamp);
    };
    for (int key = 1; key <= SystemCount; ++key) {
        add(key, SiteStatusSystem, 0, key % 50 == phase ? "Offline" : "Online");
        add(key, SiteStatusSystemAlarm, 0, (key + phase) % 25 == 0 ? "Alarm" : "Okay");
        add(key, SiteStatusMaintenance, 0, key % 100 == 7 ? "Firmware" : "");
        for (int n = 1; n <= StringsPerSystem; ++n)
            add(key, SiteStatusString, n, StringState(key, n, phase));
    }
    Check(answer->Count() == EntryCount, "the answer has another size");
    return answer;
}

// The broker with the 500 systems, the header's counts and gauges and the
// rows in their scroll area, shown; the two answers. Made once for the run;
// the benchmark thread's only.
class TDashboardOfSystems {
public:
    static TDashboardOfSystems &Get()
    {
        static TDashboardOfSystems &made = KeepForTheRun(std::unique_ptr<TDashboardOfSystems>(new TDashboardOfSystems));
        return made;
    }

    // The answer other than the last one applied, as the dashboard's OnData
    // applies the job's answer: first to the broker and the header, then to
    // the rows.
    void ApplyNextAnswerToBroker()
    {
        FPhase = 1 - FPhase;
        ApplyToBroker(Answer(FPhase));
    }
    void HandStatusesToRows()
    {
        const std::unique_ptr<TDashboardStatus> status = TDashboardStatus::Create();
        status->EndUpdate();
        for (TDashboardPanel *row : FRows)
            if (FBroker.GetStatus(row->R3300ID(), *status)) {
                row->UpdateStatus(*status);
                row->update();
            }
    }
    int Phase() const { return FPhase; }

    // What the dashboard's animation timer does, but for the sound: the
    // layout is read to see whether the rows need laying out anew.
    void Tick()
    {
        FFlashState = !FFlashState;
        ++FTick;
        Check(TDashboardLayout::FromSettings() == FLayout, "the layout changed");
        for (TDashboardPanel *row : FRows) {
            row->SetFlashState(FFlashState);
            row->Animate(FTick);
            TDateTime newest;
            if (row->PanelHasRecentAlarm(newest))
                FAlarmLastEntry = std::max(FAlarmLastEntry, newest);
        }
    }

    // The paint the queued updates ask for.
    static void Paint() { QCoreApplication::processEvents(); }

    const TSiteStatuses &Answer(int phase) const { return *FAnswers.at(static_cast<std::size_t>(phase)); }
    QWidget &RowArea() const { return *FRowArea; }
    const std::vector<TDashboardPanel *> &Rows() const { return FRows; }
    int VisibleRows() const
    {
        const QRect shown = FScroll->viewport()->rect().translated(-FRowArea->pos());
        return static_cast<int>(std::count_if(FRows.begin(), FRows.end(),
                                              [&](const TDashboardPanel *row) { return shown.intersects(row->geometry()); }));
    }

private:
    TDashboardOfSystems()
    {
        FAnswers = {FullAnswer(0), FullAnswer(1)};
        BuildWindow();
        TIntegerList strings;
        for (int n = 1; n <= StringsPerSystem; ++n)
            strings.Add(n);
        const TDashboardImageList small = DashboardImages(16), medium = DashboardImages(24), large = DashboardImages(32);
        for (int key = 1; key <= SystemCount; ++key) {
            std::unique_ptr<TCvR3300> r3300 = TCvR3300::Create();
            r3300->SetR3300ID(key);
            r3300->SetSiteName("Battery Room " + std::to_string(key));
            r3300->EndUpdate();
            FBroker.RegisterR3300(*r3300, strings);
            auto *row = new TDashboardPanel(key, FRowArea);
            row->SetImageSources(small, medium, large);
            row->SetSiteName(QString::fromStdString(r3300->GetSiteName()));
            row->SetSize(FLayout.DisplayHeight, FLayout.TileWidth(), FLayout.ShowStringNames,
                         FBroker.HighestStringNumber());
            FRows.push_back(row);
        }
        // The viewport has its width once the window is laid out.
        FWindow.show();
        QCoreApplication::processEvents();
        PlaceRows();
        ApplyToBroker(Answer(FPhase));
        HandStatusesToRows();
        Tick();
        Paint();
        Check(FBroker.CalculateStatistics().Total == SystemCount, "systems missing");
    }

    void BuildWindow()
    {
        FWindow.resize(AreaWidth, AreaHeight + 140);
        auto *layout = new QVBoxLayout(&FWindow);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *header = new QHBoxLayout;
        for (QLabel *&count : FCounts) {
            count = new QLabel(QStringLiteral("0"), &FWindow);
            count->setMinimumSize(70, 40);
            header->addWidget(count);
        }
        const std::array<std::pair<QColor, QColor>, 3> looks = {std::pair{QColor(153, 234, 182), QColor(35, 174, 84)},
                                                               std::pair{QColor(255, 239, 207), QColor(255, 182, 28)},
                                                               std::pair{QColor(251, 222, 219), QColor(233, 75, 59)}};
        for (std::size_t i = 0; i < FGuages.size(); ++i) {
            TVeltoGuage *guage = FGuages[i] = new TVeltoGuage(&FWindow);
            guage->setFixedSize(90, 90);
            guage->SetBaseColor(looks[i].first);
            guage->SetTrackColor(looks[i].second);
            guage->SetThickness(12);
            guage->SetFontSize(12);
            header->addWidget(guage);
        }
        header->addStretch(1);
        layout->addLayout(header);
        FScroll = new QScrollArea(&FWindow);
        FScroll->setFrameShape(QFrame::NoFrame);
        FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        FScroll->setFixedSize(AreaWidth, AreaHeight);
        FRowArea = new QWidget;
        FScroll->setWidget(FRowArea);
        layout->addWidget(FScroll);
    }

    void ApplyToBroker(const TSiteStatuses &answer)
    {
        TSiteStatuses entries;
        entries.Assign(answer);
        FBroker.UpdateDatas(entries);
        ShowCounts();
    }

    // As the dashboard places its rows: in columns, row after row.
    void PlaceRows()
    {
        const int areaWidth = FScroll->viewport()->width();
        const int columnWidth = std::max((areaWidth - 4) / FLayout.ColumnCount, 1);
        int placed = 0, bottom = 0;
        for (TDashboardPanel *row : FRows) {
            const int column = placed % FLayout.ColumnCount, line = placed / FLayout.ColumnCount;
            row->setGeometry(column * columnWidth, line * (row->height() + RowGap), columnWidth, row->height());
            bottom = std::max(bottom, row->geometry().bottom() + 1);
            ++placed;
        }
        FRowArea->resize(areaWidth, bottom);
    }

    // As the dashboard's header takes the counts.
    void ShowCounts()
    {
        const TDashboardStatistics counts = FBroker.CalculateStatistics();
        FCounts[0]->setText(QString::number(counts.Online));
        FCounts[1]->setText(QString::number(counts.Offline));
        FCounts[2]->setText(QString::number(counts.Disabled));
        FCounts[3]->setText(QString::number(counts.SystemAlarms));
        const int batteries = counts.Okay + counts.Warning + counts.Alarm;
        const std::array<int, 3> positions = {counts.Okay, counts.Warning, counts.Alarm};
        for (std::size_t i = 0; i < FGuages.size(); ++i) {
            FGuages[i]->SetTotal(batteries);
            FGuages[i]->SetPosition(positions[i]);
        }
    }

    QApplication &FApplication = BenchApplication();
    const TDashboardLayout FLayout = TDashboardLayout::FromSettings();
    std::array<std::unique_ptr<TSiteStatuses>, 2> FAnswers;
    TDashboardBroker FBroker;
    QWidget FWindow;
    std::array<QLabel *, 4> FCounts{};
    std::array<TVeltoGuage *, 3> FGuages{};
    QScrollArea *FScroll = nullptr;
    QWidget *FRowArea = nullptr;
    // Children of the row area, in the order added.
    std::vector<TDashboardPanel *> FRows;
    int FPhase = 0;
    bool FFlashState = false;
    int FTick = 0;
    TDateTime FAlarmLastEntry;
};

// The milliseconds since `from`, restarting it.
double LapMs(std::chrono::steady_clock::time_point &from)
{
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - from).count();
    from = now;
    return ms;
}

void BM_DashboardStatusAnswer(benchmark::State &state)
{
    TDashboardOfSystems &dashboard = TDashboardOfSystems::Get();
    double brokerMs = 0, rowsMs = 0, paintMs = 0;
    for (auto _ : state) {
        auto lap = std::chrono::steady_clock::now();
        dashboard.ApplyNextAnswerToBroker();
        brokerMs += LapMs(lap);
        dashboard.HandStatusesToRows();
        rowsMs += LapMs(lap);
        TDashboardOfSystems::Paint();
        paintMs += LapMs(lap);
    }
    const TDashboardPanel &last = *dashboard.Rows().back();
    Check(last.StringPanel(1).Status == QString::fromLatin1(StringState(SystemCount, 1, dashboard.Phase())),
          "a string was missed");
    const double n = static_cast<double>(state.iterations());
    state.counters["broker_ms"] = brokerMs / n;
    state.counters["rows_ms"] = rowsMs / n;
    state.counters["paint_ms"] = paintMs / n;
    state.counters["entries"] = EntryCount;
    state.counters["rows_shown"] = dashboard.VisibleRows();
    state.SetLabel("yardstick: BM_DashboardStatusAnswerCopy");
}
BENCHMARK(BM_DashboardStatusAnswer)->UseRealTime()->Unit(benchmark::kMillisecond);

// The entries' fields into plain records, as little as any use of them does.
void BM_DashboardStatusAnswerCopy(benchmark::State &state)
{
    struct TPlainEntry {
        int Key, R3300ID, Kind, StringNumber;
        std::string Status;
        TDateTime LastUpdate;
    };
    const TDashboardOfSystems &dashboard = TDashboardOfSystems::Get();
    int phase = 0;
    std::vector<TPlainEntry> copy;
    copy.reserve(EntryCount);
    for (auto _ : state) {
        phase = 1 - phase;
        copy.clear();
        for (const TSiteStatus *entry : dashboard.Answer(phase).Records())
            copy.push_back({entry->GetSiteStatusID(), entry->GetR3300ID(), entry->GetAlarmType(),
                            entry->GetStringNumber(), entry->GetStatus(), entry->GetLastUpdate()});
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["entries"] = EntryCount;
}
BENCHMARK(BM_DashboardStatusAnswerCopy)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DashboardAnimationTick(benchmark::State &state)
{
    TDashboardOfSystems &dashboard = TDashboardOfSystems::Get();
    double rowsMs = 0, paintMs = 0;
    for (auto _ : state) {
        auto lap = std::chrono::steady_clock::now();
        dashboard.Tick();
        rowsMs += LapMs(lap);
        TDashboardOfSystems::Paint();
        paintMs += LapMs(lap);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["rows_ms"] = rowsMs / n;
    state.counters["paint_ms"] = paintMs / n;
    state.counters["rows_shown"] = dashboard.VisibleRows();
    state.SetLabel("yardstick: BM_DashboardRepaint");
}
BENCHMARK(BM_DashboardAnimationTick)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same shown rows and tiles painted again, asked for by one update of
// the row area.
void BM_DashboardRepaint(benchmark::State &state)
{
    TDashboardOfSystems &dashboard = TDashboardOfSystems::Get();
    for (auto _ : state) {
        dashboard.RowArea().update();
        TDashboardOfSystems::Paint();
    }
    state.counters["rows_shown"] = dashboard.VisibleRows();
}
BENCHMARK(BM_DashboardRepaint)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
