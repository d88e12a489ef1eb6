// The item grid over a list of 50,000 records, on the offscreen platform:
//
// - A change signal of the list: the grid's table reset and the current
//   record (one in the middle of the list) selected again by its key.
//   Yardstick: a reset of a bare table model of as many rows under a plain
//   table view, which selects nothing. A view lays out its rows after a
//   reset only when it next shows them, in both cases alike, so the ratio
//   is what keeping the current record costs: its key looked up and its
//   position found in the list, and its row made current.
// - One screen of rows painted into an image, every cell's text and colours
//   asked of the view's handlers. Yardstick: a plain table view of the same
//   size over a table model of as many rows whose cells are fixed texts.

#include "bench/uBenchApplication.h"
#include "client/foundation/uItemGrid.h"
#include "testing/uTestRecords.h"

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroUtils.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QImage>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

using namespace kroshare;

namespace {

constexpr int RecordCount = 50000;
constexpr int ColumnCount = 4;
constexpr int ScreenWidth = 800;
constexpr int ScreenHeight = 600;

// 50,000 records keyed 1..50,000 with a name, an amount and a time.
std::unique_ptr<TTestRecords> NewRecords()
{
    auto records = std::make_unique<TTestRecords>();
    const TListUpdate update(*records);
    const TIndexHold hold(*records);
    for (int key = 1; key <= RecordCount; ++key) {
        TTestRecord &record = *records->Add();
        const TItemUpdate bracket(record, false);
        record.SetTestRecordID(key);
        record.SetName("Site " + std::to_string(key % 997));
        record.SetAmount(key * 0.25);
        record.SetStamp(TDateTime(45000.0 + key / 1440.0));
    }
    return records;
}

// The client's setting, for the life of a grid: lists announce their
// changes. Off again afterwards, for lists freed by the exit handlers would
// announce it to a bus already gone.
struct TListChangesAnnounced {
    const bool Was = SignalSlotsEnabled();
    TListChangesAnnounced() { SendSignalSlots(true); }
    ~TListChangesAnnounced() { SendSignalSlots(Was); }
};

// A shown grid of the screen's size with four columns whose texts and
// colours come from its handlers, the current record in the middle.
class TGridOnScreen {
public:
    TGridOnScreen()
    {
        const char *titles[ColumnCount] = {"Key", "Name", "Amount", "Time"};
        for (const char *title : titles)
            FGrid.ColumnData().Add().SetTitle(title);
        FGrid.SetUseColumnData(true);
        FGrid.SetOnFillValue([](TCustomItemGrid &, int column, TItem *item, std::string &value, QColor &,
                                QColor &cellColor) {
            const auto &record = static_cast<const TTestRecord &>(*item);
            switch (column) {
            case 0:
                value = std::to_string(record.GetTestRecordID());
                break;
            case 1:
                value = record.GetName();
                break;
            case 2:
                value = KroFloatToStr(record.GetAmount());
                if (record.GetAmount() > 10000)
                    cellColor = QColor(255, 220, 220);
                break;
            default:
                value = DateTimeToStr(record.GetStamp());
            }
        });
        FGrid.resize(ScreenWidth, ScreenHeight);
        FGrid.show();
        FGrid.SetItems(FRecords.get());
        FGrid.SetCurrentItem(FRecords->GetItem(RecordCount / 2));
        FGrid.scrollTo(FGrid.currentIndex());
        QCoreApplication::processEvents();
    }

    TItemGrid &Grid() { return FGrid; }
    TTestRecords &Records() { return *FRecords; }

private:
    QApplication &FApplication = BenchApplication();
    const TListChangesAnnounced FAnnounced;
    std::unique_ptr<TTestRecords> FRecords = NewRecords();
    TItemGrid FGrid;
};

// A table of fixed texts, as large as the grid's list.
class TBareModel final : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : FRows; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return FTexts[index.column()];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        return FTexts[section];
    }

    void Reset()
    {
        beginResetModel();
        FRows = RecordCount;
        endResetModel();
    }

private:
    int FRows = RecordCount;
    const QString FTexts[ColumnCount] = {"25001", "Site 76", "6250.25", "01/01/2023 16:40:00"};
};

// A plain table view laid out as the grid: no row titles, rows of the grid's
// height, the same size on screen.
class TBareViewOnScreen {
public:
    TBareViewOnScreen()
    {
        FView.setModel(&FModel);
        FView.verticalHeader()->hide();
        FView.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        FView.verticalHeader()->setMinimumSectionSize(0);
        FView.verticalHeader()->setDefaultSectionSize(TCustomItemGrid::DefaultRowHeight);
        FView.setSelectionBehavior(QAbstractItemView::SelectRows);
        FView.resize(ScreenWidth, ScreenHeight);
        FView.show();
        FView.scrollTo(FModel.index(RecordCount / 2, 0));
        QCoreApplication::processEvents();
    }

    QTableView &View() { return FView; }
    TBareModel &Model() { return FModel; }

private:
    QApplication &FApplication = BenchApplication();
    TBareModel FModel;
    QTableView FView;
};

void BM_ItemGridListChange(benchmark::State &state)
{
    TGridOnScreen screen;
    TItem *const current = screen.Grid().CurrentItem();
    for (auto _ : state) {
        // An update bracket announces one change of the list on its end.
        const TListUpdate update(screen.Records());
    }
    if (screen.Grid().CurrentItem() != current || screen.Grid().RowCount() != RecordCount + 1)
        throw std::runtime_error("the grid lost its current record");
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("yardstick: BM_BareTableModelReset");
}
BENCHMARK(BM_ItemGridListChange)->Unit(benchmark::kMicrosecond);

void BM_BareTableModelReset(benchmark::State &state)
{
    TBareViewOnScreen screen;
    for (auto _ : state)
        screen.Model().Reset();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareTableModelReset)->Unit(benchmark::kMicrosecond);

// Paints the widget into an image of its size, as a screen update would.
void PaintInto(QWidget &widget, QImage &image)
{
    widget.render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

void BM_ItemGridPaintScreen(benchmark::State &state)
{
    TGridOnScreen screen;
    QImage image(screen.Grid().size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        PaintInto(screen.Grid(), image);
    state.counters["rows"] = screen.Grid().viewport()->height() / TCustomItemGrid::DefaultRowHeight;
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("yardstick: BM_BareTableViewPaintScreen");
}
BENCHMARK(BM_ItemGridPaintScreen)->Unit(benchmark::kMicrosecond);

void BM_BareTableViewPaintScreen(benchmark::State &state)
{
    TBareViewOnScreen screen;
    QImage image(screen.View().size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        PaintInto(screen.View(), image);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareTableViewPaintScreen)->Unit(benchmark::kMicrosecond);

} // namespace
