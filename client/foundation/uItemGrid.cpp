#include "client/foundation/uItemGrid.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uRaisedFlag.h"

#include <QAbstractTableModel>
#include <QDrag>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace kroshare;

// The table the view sees: one row per record (at least one, so the grid
// always keeps a row under the titles) and one column per configured column
// (at least one). Both counts are taken when the grid refreshes, never in
// between, so a list changed before it announces the change cannot make the
// view read past its end.
class TItemGridModel final : public QAbstractTableModel {
public:
    explicit TItemGridModel(TCustomItemGrid &grid) : QAbstractTableModel(&grid), FGrid(grid) {}

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : FRows; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : FColumns; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return QString::fromStdString(FGrid.CellText(index.column(), index.row() + 1));
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        if (section < FGrid.ColumnData().Count())
            return QString::fromStdString(FGrid.ColData(section).Title());
        return {};
    }

    void ResetRows(int rows)
    {
        beginResetModel();
        FRows = std::max(rows, 1);
        endResetModel();
    }

    void SetColumns(int columns)
    {
        columns = std::max(columns, 1);
        if (columns > FColumns) {
            beginInsertColumns({}, FColumns, columns - 1);
            FColumns = columns;
            endInsertColumns();
        } else if (columns < FColumns) {
            beginRemoveColumns({}, columns, FColumns - 1);
            FColumns = columns;
            endRemoveColumns();
        }
    }

    void TitlesChanged() { Q_EMIT headerDataChanged(Qt::Horizontal, 0, FColumns - 1); }

private:
    TCustomItemGrid &FGrid;
    int FRows = 1;
    int FColumns = 1;
};

// Paints a cell as the grid's look says: its background, and its text 2
// pixels right of and below the cell's corner, clipped to the cell.
class TItemGridDelegate final : public QStyledItemDelegate {
public:
    explicit TItemGridDelegate(TCustomItemGrid &grid) : QStyledItemDelegate(&grid), FGrid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const TItemGridCellLook look = FGrid.CellLook(index.column(), index.row() + 1, option.state);
        painter->save();
        painter->fillRect(option.rect, look.BackColor);
        painter->setClipRect(option.rect);
        painter->setFont(option.font);
        painter->setPen(look.FontColor);
        painter->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          QString::fromStdString(look.Text));
        painter->restore();
    }

private:
    TCustomItemGrid &FGrid;
};

// Asks the grid before the current cell moves. A click or a key moves the
// current cell first and then selects its row, so a selection of any row
// other than the current one is what a refused move left behind: it is
// dropped too. While the grid refreshes from a signal it moves freely.
class TItemGridSelection final : public QItemSelectionModel {
public:
    TItemGridSelection(TCustomItemGrid &grid, QAbstractItemModel *model) : QItemSelectionModel(model, &grid), FGrid(grid)
    {
    }

    void setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override
    {
        if (!FGrid.InEventSlot() && index.isValid() && index != currentIndex() &&
            !FGrid.SelectCell(index.column(), index.row() + 1))
            return;
        QItemSelectionModel::setCurrentIndex(index, command);
    }

    void select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command) override
    {
        if (!FGrid.InEventSlot() && !selection.isEmpty() && selection.first().top() != currentIndex().row())
            return;
        QItemSelectionModel::select(selection, command);
    }
    using QItemSelectionModel::select;

private:
    TCustomItemGrid &FGrid;
};

// ---- TItemGridColumnData ----

TCustomItemGrid &TItemGridColumnData::Grid() const
{
    return FCollection.Grid();
}

int TItemGridColumnData::Index() const
{
    return FCollection.IndexOf(*this);
}

void TItemGridColumnData::SetFixedCol(bool fixed)
{
    FFixedCol = fixed;
    Grid().ColumnLookChanged();
}

void TItemGridColumnData::SetWidth(int width)
{
    FWidth = width;
    Grid().ColumnWidthChanged(*this);
}

void TItemGridColumnData::SetTitle(std::string title)
{
    FTitle = std::move(title);
    Grid().ColumnLookChanged();
}

// ---- TIGCItems ----

TItemGridColumnData &TIGCItems::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return *FColumns[static_cast<std::size_t>(index)];
}

int TIGCItems::IndexOf(const TItemGridColumnData &column) const
{
    for (std::size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].get() == &column)
            return static_cast<int>(i);
    return -1;
}

TItemGridColumnData &TIGCItems::Add()
{
    FColumns.push_back(std::make_unique<TItemGridColumnData>(*this));
    FGrid.ColumnCountChanged();
    return *FColumns.back();
}

void TIGCItems::Delete(int index)
{
    Items(index);
    FColumns.erase(FColumns.begin() + index);
    FGrid.ColumnCountChanged();
}

// ---- TCustomItemGrid ----

TCustomItemGrid::TCustomItemGrid(QWidget *parent)
    : QTableView(parent), FHighlightFontColor(palette().color(QPalette::HighlightedText)),
      FHighlightColor(palette().color(QPalette::Highlight)), FModel(new TItemGridModel(*this))
{
    setModel(FModel);
    FSelection = new TItemGridSelection(*this, FModel);
    QItemSelectionModel *own = selectionModel();
    setSelectionModel(FSelection);
    delete own;
    setItemDelegate(new TItemGridDelegate(*this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(DefaultRowHeight);
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultSectionSize(PaddingColumnWidth);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setHighlightSections(false);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    MoveToRow(1);
}

TCustomItemGrid::~TCustomItemGrid()
{
    FDestroying = true;
    SetItems(nullptr);
}

std::shared_ptr<IEventPipe> TCustomItemGrid::GetEventPipe()
{
    if (!FEventPipe)
        FEventPipe = SignalSlot()->GetNewPipe(this);
    return FEventPipe;
}

void TCustomItemGrid::SetItems(TItems *items)
{
    if (FItems)
        SignalOutOfPipe(FItems, this);
    FItems = items;
    if (FItems)
        SignalIntoPipe(FItems, this);
    if (!FDestroying)
        Refresh();
}

int TCustomItemGrid::ItemCount() const
{
    return FItems ? FItems->Count() : 0;
}

TItem *TCustomItemGrid::GetItem(int index) const
{
    if (!FItems || index < 0 || index >= FItems->Count())
        return nullptr;
    return FItems->GetItem(index);
}

int TCustomItemGrid::Row() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

int TCustomItemGrid::RowCount() const
{
    return FModel->rowCount() + 1;
}

int TCustomItemGrid::ColCount() const
{
    return FModel->columnCount();
}

TItem *TCustomItemGrid::CurrentItem() const
{
    const int row = Row();
    if (row == 0 || row > ItemCount())
        return nullptr;
    return GetItem(row - 1);
}

void TCustomItemGrid::SetCurrentItem(TItem *item)
{
    if (!item || !FItems)
        return;
    const int index = FItems->IndexOf(item);
    if (index < 0)
        return;
    const int column = std::max(currentIndex().column(), 0);
    selectionModel()->setCurrentIndex(FModel->index(index, column),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

TItem *TCustomItemGrid::FindByKey(int key) const
{
    if (!FItems || key == 0)
        return nullptr;
    if (FItems->PrimaryIndex())
        return FItems->GetItemByPrimaryKey(key);
    for (const auto &item : *FItems)
        if (item->GetPrimaryKey() == key)
            return item.get();
    return nullptr;
}

void TCustomItemGrid::EventSlot(const std::shared_ptr<IEvent> &event)
{
    if (event->GetEventName() == ItemsDestroyingEventName) {
        const std::shared_ptr<IObject> value = event->GetValue();
        if (FItems && value && value->GetValue() == FItems) {
            SignalOutOfPipe(FItems, this);
            FItems = nullptr;
            // Nothing may read the freed list's records any more.
            FModel->ResetRows(1);
            MoveToRow(1);
            SetCurrentItemID(0);
            return;
        }
    }
    Refresh();
}

void TCustomItemGrid::Refresh()
{
    const int rememberedRow = Row();
    TItem *const current = FindByKey(FCurrentItemID);
    if (!FItems) {
        FModel->ResetRows(1);
        MoveToRow(1);
        SetCurrentItemID(0);
        return;
    }
    FModel->ResetRows(FItems->Count());
    const int position = current ? FItems->IndexOf(current) : -1;
    if (position >= 0) {
        MoveToRow(position + 1);
    } else {
        const int row = std::clamp(rememberedRow - 1, 1, RowCount() - 1);
        const TItem *const record = GetItem(row - 1);
        MoveToRow(row);
        SetCurrentItemID(record ? record->GetPrimaryKey() : 0);
    }
    viewport()->update();
}

void TCustomItemGrid::SetCurrentItemID(int key)
{
    if (key == FCurrentItemID)
        return;
    FCurrentItemID = key;
    if (FOnCurrentItemChange && !FDestroying)
        FOnCurrentItemChange(*this);
}

void TCustomItemGrid::MoveToRow(int row)
{
    const int column = std::max(currentIndex().column(), 0);
    const TRaisedFlag inEventSlot(FInEventSlot);
    selectionModel()->setCurrentIndex(FModel->index(row - 1, column),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool TCustomItemGrid::SelectCell(int column, int row)
{
    if (FInEventSlot)
        return true;
    TItem *const target = GetItem(row - 1);
    FSelectingItem = target;
    struct TClear {
        TItem *&Selecting;
        ~TClear() { Selecting = nullptr; }
    } clear{FSelectingItem};
    if (FDestroying)
        return true;
    bool canSelect = true;
    if (FOnSelectCell)
        FOnSelectCell(*this, column, row, canSelect);
    if (canSelect)
        FCurrentItemID = target ? target->GetPrimaryKey() : 0;
    return canSelect;
}

void TCustomItemGrid::FillValue(int column, TItem *item, std::string &value, QColor &fontColor,
                                QColor &cellColor) const
{
    value.clear();
    if (FOnFillValue)
        FOnFillValue(const_cast<TCustomItemGrid &>(*this), column, item, value, fontColor, cellColor);
}

void TCustomItemGrid::DoGetCellColor(int column, int row, TGridDrawState state, TItem *item, QColor &backColor,
                                     QColor &fontColor) const
{
    if (FOnGetCellColor)
        FOnGetCellColor(const_cast<TCustomItemGrid &>(*this), column, row, state, item, backColor, fontColor);
}

std::string TCustomItemGrid::CellText(int column, int row) const
{
    std::string text;
    if (row == 0) {
        if (column < FColumnData.Count())
            text = FColumnData.Items(column).Title();
    } else if (TItem *const item = GetItem(row - 1)) {
        QColor fontColor = palette().color(QPalette::Text);
        QColor cellColor = palette().color(QPalette::Base);
        FillValue(column, item, text, fontColor, cellColor);
    }
    return text;
}

TItemGridCellLook TCustomItemGrid::CellLook(int column, int row, TGridDrawState state) const
{
    TItemGridCellLook look;
    if (FDestroying)
        return look;
    const QColor canvasBack = palette().color(QPalette::Base);
    const QColor canvasFont = palette().color(QPalette::Text);
    QColor filledBack = canvasBack;
    QColor filledFont = canvasFont;
    look.BackColor = canvasBack;
    look.FontColor = canvasFont;

    TItem *item = nullptr;
    if (row == 0) {
        if (column < FColumnData.Count())
            look.Text = FColumnData.Items(column).Title();
    } else if (row <= ItemCount()) {
        if (row % 2 == 0)
            look.BackColor = FAlternatingRowColor;
        item = GetItem(row - 1);
        FillValue(column, item, look.Text, filledFont, filledBack);
    }
    if (state.testFlag(QStyle::State_Selected)) {
        look.BackColor = FHighlightColor;
        look.FontColor = FHighlightFontColor;
    }
    if (item)
        DoGetCellColor(column, row, state, item, look.BackColor, look.FontColor);
    // A handler that leaves a colour as the canvas had it has not set it.
    if (filledBack != canvasBack)
        look.BackColor = filledBack;
    if (filledFont != canvasFont)
        look.FontColor = filledFont;
    return look;
}

void TCustomItemGrid::SetUseColumnData(bool use)
{
    FUseColumnData = use;
    AdjustColumnBounds();
}

void TCustomItemGrid::SetAlternatingRowColor(const QColor &colour)
{
    FAlternatingRowColor = colour;
    viewport()->update();
}

void TCustomItemGrid::SetHighlightColor(const QColor &colour)
{
    FHighlightColor = colour;
    viewport()->update();
}

void TCustomItemGrid::SetHighlightFontColor(const QColor &colour)
{
    FHighlightFontColor = colour;
    viewport()->update();
}

void TCustomItemGrid::ColumnCountChanged()
{
    FModel->SetColumns(FColumnData.Count());
    for (int i = 0; i < FColumnData.Count() && i < ColCount(); ++i)
        horizontalHeader()->resizeSection(i, FColumnData.Items(i).Width());
    AdjustColumnBounds();
    viewport()->update();
}

void TCustomItemGrid::ColumnWidthChanged(const TItemGridColumnData &column)
{
    const int index = column.Index();
    if (index >= 0 && index < ColCount())
        horizontalHeader()->resizeSection(index, column.Width());
    AdjustColumnBounds();
}

void TCustomItemGrid::ColumnLookChanged()
{
    AdjustColumnBounds();
    FModel->TitlesChanged();
    viewport()->update();
}

void TCustomItemGrid::AdjustColumnBounds()
{
    if (!FUseColumnData)
        return;
    const int columns = std::min(ColCount(), FColumnData.Count());
    int fixedWidth = 0;
    int flexibleWidth = 0;
    int flexibleColumns = 0;
    for (int i = 0; i < columns; ++i) {
        const TItemGridColumnData &column = FColumnData.Items(i);
        if (column.FixedCol()) {
            fixedWidth += column.Width();
        } else {
            flexibleWidth += column.Width();
            ++flexibleColumns;
        }
    }
    // What is left of the client width less 5 pixels, shared in proportion
    // to the configured widths; in whole numbers, so that a share the
    // formula gives exactly is not cut by a rounding error.
    const std::int64_t remaining = std::max(viewport()->width() - fixedWidth - 5, 0);
    for (int i = 0; i < columns; ++i) {
        const TItemGridColumnData &column = FColumnData.Items(i);
        std::int64_t width = column.Width();
        if (!column.FixedCol())
            width = flexibleWidth != 0 ? remaining * column.Width() / flexibleWidth : remaining / flexibleColumns;
        horizontalHeader()->resizeSection(i, static_cast<int>(std::max<std::int64_t>(width, 0)));
    }
}

void TCustomItemGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    if (FDestroying || IsUpdating())
        return;
    ++FUpdateCount;
    struct TLower {
        int &Count;
        ~TLower() { --Count; }
    } lower{FUpdateCount};
    while (FColumnData.Count() > ColCount())
        FColumnData.Delete(FColumnData.Count() - 1);
    while (FColumnData.Count() < ColCount())
        FColumnData.Add().SetWidth(PaddingColumnWidth);
    AdjustColumnBounds();
}

void TCustomItemGrid::mousePressEvent(QMouseEvent *event)
{
    QTableView::mousePressEvent(event);
    FDragArmed = FUseItemDrag && event->button() == Qt::LeftButton && CurrentItem();
    FDragStart = event->position().toPoint();
}

void TCustomItemGrid::mouseMoveEvent(QMouseEvent *event)
{
    if (!FDragArmed) {
        QTableView::mouseMoveEvent(event);
        return;
    }
    const QPoint moved = event->position().toPoint() - FDragStart;
    if (std::abs(moved.x()) >= DragThreshold || std::abs(moved.y()) >= DragThreshold) {
        FDragArmed = false;
        StartItemDrag();
    }
}

void TCustomItemGrid::mouseReleaseEvent(QMouseEvent *event)
{
    FDragArmed = false;
    QTableView::mouseReleaseEvent(event);
}

void TCustomItemGrid::StartItemDrag()
{
    TItem *const current = CurrentItem();
    if (!current)
        return;
    auto object = std::make_unique<TItemGridDragObject>();
    TItem *const copy = object->Items().Add(current->ItemClass());
    {
        TItemUpdate bracket(*copy, false);
        copy->Assign(*current);
    }
    // Qt frees the drag, and the mime data with it, once the drag is over;
    // the object frees itself after that by its deferred free.
    auto *drag = new QDrag(this);
    drag->setMimeData(new TKroDragMimeData(*object));
    TItemGridDragObject *const dragged = object.release();
    Q_EMIT ItemDragStarted(drag);
    dragged->Finished(drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction));
}
