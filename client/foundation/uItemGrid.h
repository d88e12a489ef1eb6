#pragma once

#include "client/foundation/uKroDragDrop.h"

#include "KroShare/uItems.h"
#include "KroShare/uKroEventLib.h"

#include <QColor>
#include <QPoint>
#include <QStyle>
#include <QTableView>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;

class TCustomItemGrid;
class TIGCItems;
class TItemGridModel;
class TItemGridSelection;

// One configured column of an item grid: its title, its width and whether
// that width is fixed or a share of what the fixed columns leave. Window
// thread only, as its grid.
class TItemGridColumnData {
public:
    static constexpr int NewColumnWidth = 80;

    explicit TItemGridColumnData(TIGCItems &collection) : FCollection(collection) {}
    TItemGridColumnData(const TItemGridColumnData &) = delete;
    TItemGridColumnData &operator=(const TItemGridColumnData &) = delete;

    bool FixedCol() const { return FFixedCol; }
    void SetFixedCol(bool fixed);
    int Width() const { return FWidth; }
    // Also the grid's width of the column, when the grid has that column.
    void SetWidth(int width);
    const std::string &Title() const { return FTitle; }
    void SetTitle(std::string title);
    std::string DisplayName() const { return FTitle; }

    TCustomItemGrid &Grid() const;
    int Index() const;

private:
    TIGCItems &FCollection;
    bool FFixedCol = false;
    int FWidth = NewColumnWidth;
    std::string FTitle = "(New)";
};

// The grid's owned column collection; the grid's column count follows its
// length. Window thread only, as its grid.
class TIGCItems {
public:
    explicit TIGCItems(TCustomItemGrid &grid) : FGrid(grid) {}
    TIGCItems(const TIGCItems &) = delete;
    TIGCItems &operator=(const TIGCItems &) = delete;

    TCustomItemGrid &Grid() const { return FGrid; }
    int Count() const { return static_cast<int>(FColumns.size()); }
    // EListError outside 0..Count()-1.
    TItemGridColumnData &Items(int index) const;
    TItemGridColumnData &operator[](int index) const { return Items(index); }
    int IndexOf(const TItemGridColumnData &column) const;

    // A column titled "(New)", 80 pixels wide, at the end.
    TItemGridColumnData &Add();
    void Delete(int index);

private:
    TCustomItemGrid &FGrid;
    std::vector<std::unique_ptr<TItemGridColumnData>> FColumns;
};

// The drag of a grid row: copies of the dragged records, freed with the
// object after the drop. Window thread only.
class TItemGridDragObject final : public TKroDragObject {
public:
    TItems &Items() { return FItems; }

private:
    TItems FItems;
};

// What the grid draws in the selected state, and the cell's row and column
// as the handlers see them.
using TGridDrawState = QStyle::State;

// Fills a cell's text and may change its font and cell colours; an unchanged
// colour leaves the row's colour in place.
using TItemValueEvent = std::function<void(TCustomItemGrid &sender, int column, TItem *item, std::string &value,
                                           QColor &fontColor, QColor &cellColor)>;
// May change a record row's background and font colours.
using TGetCellColorEvent = std::function<void(TCustomItemGrid &sender, int column, int row, TGridDrawState state,
                                              TItem *item, QColor &backColor, QColor &fontColor)>;
// May refuse a move of the current cell (the items panel refuses one while
// a record is being edited).
using TSelectCellEvent = std::function<void(TCustomItemGrid &sender, int column, int row, bool &canSelect)>;
// The grid moved its current row to another record by itself, after its
// list changed (the first record of a new list, a neighbour of a removed
// one); no select-cell handler was asked.
using TCurrentItemChangeEvent = std::function<void(TCustomItemGrid &sender)>;

// The colours and text of one cell as the grid paints it.
struct TItemGridCellLook {
    std::string Text;
    QColor BackColor;
    QColor FontColor;
};

// A grid of a record list, one row per record under the column titles. It
// does not know the records' fields: every cell's text and colours come from
// the view's handlers. It follows the list's change signals and keeps the
// current record by primary key across refreshes, removals, re-sorts and a
// destroyed list; it never owns the list. Rows are numbered as the handlers
// see them: row 0 is the title row, row r >= 1 shows record r - 1.
// Window thread only: the list's signals arrive on the thread that changes
// the list, which in the client is the window thread.
class TCustomItemGrid : public QTableView, public IEventSlot, public IEventPipeProvider {
    Q_OBJECT
    Q_PROPERTY(bool UseItemDrag READ UseItemDrag WRITE SetUseItemDrag)
    Q_PROPERTY(bool UseColumnData READ UseColumnData WRITE SetUseColumnData)
    Q_PROPERTY(QColor AlternatingRowColor READ AlternatingRowColor WRITE SetAlternatingRowColor)
    Q_PROPERTY(QColor HighlightColor READ HighlightColor WRITE SetHighlightColor)
    Q_PROPERTY(QColor HighlightFontColor READ HighlightFontColor WRITE SetHighlightFontColor)
    Q_PROPERTY(QColor SelectedColor READ SelectedColor WRITE SetSelectedColor)
    Q_PROPERTY(QColor SelectedFontColor READ SelectedFontColor WRITE SetSelectedFontColor)

public:
    static constexpr int DefaultRowHeight = 18;
    // The width of a column the grid adds to match its column count.
    static constexpr int PaddingColumnWidth = 64;
    // How far the mouse moves with the button down before a row is dragged.
    static constexpr int DragThreshold = 5;

    explicit TCustomItemGrid(QWidget *parent = nullptr);
    ~TCustomItemGrid() override;

    // Leaves the old list's signal, joins the new one's and refreshes as a
    // signal would (a failure of that refresh raises); nullptr for none.
    TItems *Items() const { return FItems; }
    void SetItems(TItems *items);
    int ItemCount() const;
    // The record at the list index, nullptr outside the list or without one.
    TItem *GetItem(int index) const;

    // The record of the current row, nullptr for none.
    TItem *CurrentItem() const;
    // Makes the record's row current when the record is in the list (by
    // identity); nullptr or another record changes nothing.
    void SetCurrentItem(TItem *item);
    // The primary key of the current record, 0 for none.
    int CurrentItemID() const { return FCurrentItemID; }
    // The record of the row being selected, while a selection is asked for.
    TItem *SelectingItem() const { return FSelectingItem; }
    // The current row as the handlers number it, 0 when there is none.
    int Row() const;
    int RowCount() const;
    int ColCount() const;

    TIGCItems &ColumnData() { return FColumnData; }
    TItemGridColumnData &ColData(int index) const { return FColumnData.Items(index); }
    bool IsUpdating() const { return FUpdateCount > 0; }

    bool UseItemDrag() const { return FUseItemDrag; }
    void SetUseItemDrag(bool use) { FUseItemDrag = use; }
    bool UseColumnData() const { return FUseColumnData; }
    void SetUseColumnData(bool use);
    QColor AlternatingRowColor() const { return FAlternatingRowColor; }
    void SetAlternatingRowColor(const QColor &colour);
    QColor HighlightColor() const { return FHighlightColor; }
    void SetHighlightColor(const QColor &colour);
    QColor HighlightFontColor() const { return FHighlightFontColor; }
    void SetHighlightFontColor(const QColor &colour);
    // Kept for the forms that set them; the grid selects one row at a time
    // and paints it in the highlight colours.
    QColor SelectedColor() const { return FSelectedColor; }
    void SetSelectedColor(const QColor &colour) { FSelectedColor = colour; }
    QColor SelectedFontColor() const { return FSelectedFontColor; }
    void SetSelectedFontColor(const QColor &colour) { FSelectedFontColor = colour; }

    void SetOnFillValue(TItemValueEvent handler) { FOnFillValue = std::move(handler); }
    void SetOnGetCellColor(TGetCellColorEvent handler) { FOnGetCellColor = std::move(handler); }
    void SetOnSelectCell(TSelectCellEvent handler) { FOnSelectCell = std::move(handler); }
    void SetOnCurrentItemChange(TCurrentItemChangeEvent handler) { FOnCurrentItemChange = std::move(handler); }

    // The text of the cell at the column and row (the title in row 0).
    std::string CellText(int column, int row) const;
    // What the cell at the column and row shows, painted in the given state.
    TItemGridCellLook CellLook(int column, int row, TGridDrawState state) const;

    // The listener pipe through which the list's signals arrive.
    std::shared_ptr<IEventPipe> GetEventPipe() override;
    void EventSlot(const std::shared_ptr<IEvent> &event) override;

    // Lays out the columns by the column collection (when UseColumnData is
    // set): fixed columns keep their width, the others share what is left
    // of the client width less 5 pixels in proportion to their widths, or
    // equally when all their widths are 0.
    void AdjustColumnBounds();

Q_SIGNALS:
    // A row's record is being dragged; the drag carries a TItemGridDragObject.
    void ItemDragStarted(QDrag *drag);

protected:
    // Clears the text, then asks the view's handler.
    virtual void FillValue(int column, TItem *item, std::string &value, QColor &fontColor, QColor &cellColor) const;
    virtual void DoGetCellColor(int column, int row, TGridDrawState state, TItem *item, QColor &backColor,
                                QColor &fontColor) const;
    // Whether the current cell may move to the column and row; when it may,
    // the target row's record becomes the current one.
    virtual bool SelectCell(int column, int row);
    // The drag of a copy of the current record.
    virtual void StartItemDrag();

    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    friend class TIGCItems;
    friend class TItemGridColumnData;
    friend class TItemGridSelection;

    void Refresh();
    // Tells the current-item handler when the key changes.
    void SetCurrentItemID(int key);
    TItem *FindByKey(int key) const;
    // Makes the row current and selected, bypassing the veto while the grid
    // itself moves it.
    void MoveToRow(int row);
    void ColumnCountChanged();
    void ColumnWidthChanged(const TItemGridColumnData &column);
    void ColumnLookChanged();
    bool InEventSlot() const { return FInEventSlot; }

    std::shared_ptr<IEventPipe> FEventPipe;
    TItemValueEvent FOnFillValue;
    TGetCellColorEvent FOnGetCellColor;
    TSelectCellEvent FOnSelectCell;
    TCurrentItemChangeEvent FOnCurrentItemChange;
    QColor FHighlightFontColor;
    QColor FAlternatingRowColor{192, 192, 192};
    QColor FHighlightColor;
    TItems *FItems = nullptr;
    int FCurrentItemID = 0;
    TItem *FSelectingItem = nullptr;
    QColor FSelectedFontColor{Qt::black};
    QColor FSelectedColor{128, 128, 128};
    TIGCItems FColumnData{*this};
    bool FUseColumnData = false;
    bool FUseItemDrag = false;
    bool FInEventSlot = false;
    int FUpdateCount = 0;
    bool FDestroying = false;
    // Where the button went down on a record, while a drag may begin.
    bool FDragArmed = false;
    QPoint FDragStart;
    // Owned by the grid as their QObject parent.
    TItemGridModel *FModel;
    TItemGridSelection *FSelection;
};

// The grid as forms place it.
class TItemGrid final : public TCustomItemGrid {
public:
    using TCustomItemGrid::TCustomItemGrid;
};
