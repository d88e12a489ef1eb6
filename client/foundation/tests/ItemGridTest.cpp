/*
 * Drives a record grid on screen and checks which rows, current record, widths and colours it
 * shows as its list and the user's input change. The list announces its changes by signals, so the
 * fixture turns them on for each test and afterwards puts back the earlier state. Grid rows count
 * the titles as row 0, while the Qt model starts at the first record, so grid row n is model row n
 * - 1 and list index n - 1. Tests install handlers for cell texts, colours and row selection, and
 * send real mouse and key events to reach the paths a user takes.
 */
#include "client/foundation/uItemGrid.h"

#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WindowShot.h"
#include "testing/uTestRecords.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QImage>
#include <QLocale>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A grid shown on the offscreen screen over a list of test records keyed
// 1..n and named "R<key>"; the list announces its changes as in the client.
class ItemGrid : public ::testing::Test {
protected:
    ItemGrid()
    {
        QLocale::setDefault(QLocale::c());
        SendSignalSlots(true);
        Grid.ColumnData().Add().SetTitle("Key");
        Grid.ColumnData().Add().SetTitle("Name");
        // Follows the item without a check, so it relies on being called only for rows that hold a
        // record. The empty row of an empty list must not reach it.
        Grid.SetOnFillValue([](TCustomItemGrid &, int column, TItem *item, std::string &value, QColor &, QColor &) {
            const auto &record = static_cast<const TTestRecord &>(*item);
            value = column == 0 ? std::to_string(record.GetTestRecordID()) : record.GetName();
        });
        Grid.resize(300, 200);
        Grid.show();
        // An ASSERT macro returns from its function and cannot be used in a constructor, hence
        // EXPECT.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Grid));
    }
    ~ItemGrid() override { SendSignalSlots(WereSignalsOn); }

    // Appends records whose keys go on from the present count: three records and then two more
    // give keys 1 to 5. After a deletion the count no longer matches the highest key, so filling
    // again could repeat one. A null class leaves the choice to the list.
    static void Fill(TItems &list, int count, TItemClass itemClass = nullptr)
    {
        // The bracket spans the whole loop, so it closes only after the last record has its key
        // and name.
        const TListUpdate update(list);
        for (int key = list.Count() + 1; count > 0; ++key, --count) {
            auto &record = static_cast<TTestRecord &>(*list.Add(itemClass));
            const TItemUpdate bracket(record, false);
            record.SetTestRecordID(key);
            record.SetName("R" + std::to_string(key));
        }
    }

    // The texts the grid shows, row by row under the titles.
    std::vector<std::string> ShownNames() const
    {
        std::vector<std::string> names;
        // The model's rows leave out the titles, so an empty list still gives one entry, an empty
        // string.
        for (int row = 0; row < Grid.model()->rowCount(); ++row)
            names.push_back(Grid.model()->index(row, 1).data().toString().toStdString());
        return names;
    }

    // The middle of the cell at the column and row (row 1 is the first record).
    QPoint CellCentre(int column, int row) const
    {
        // The point is in viewport coordinates, so mouse events that use it go to Grid.viewport(),
        // not to the grid.
        return Grid.visualRect(Grid.model()->index(row - 1, column)).center();
    }

    // Initialised before the constructor body switches the signals on, so it holds the state to
    // return to.
    const bool WereSignalsOn = SignalSlotsEnabled();
    TItemGrid Grid;
};

TEST_F(ItemGrid, AnEmptyOrAbsentListShowsOneEmptyRowUnderTheTitles)
{
    // Destroyed at the end of the test while the grid still shows it, since the fixture's grid
    // lives longer. The other tests do the same with their lists.
    TTestRecords empty;
    for (TItems *list : {static_cast<TItems *>(nullptr), static_cast<TItems *>(&empty)}) {
        Grid.SetItems(list);
        // The title row and one empty row. The key 0 below stands for no record.
        EXPECT_EQ(Grid.RowCount(), 2);
        EXPECT_EQ(ShownNames(), std::vector<std::string>{""});
        EXPECT_EQ(Grid.Row(), 1);
        EXPECT_EQ(Grid.CurrentItem(), nullptr);
        EXPECT_EQ(Grid.CurrentItemID(), 0);
        EXPECT_EQ(Grid.model()->headerData(1, Qt::Horizontal).toString(), "Name");
    }
}

TEST_F(ItemGrid, ShowsRecordsFromTheFirstRowAndFollowsTheListsChanges)
{
    TTestRecords list;
    Fill(list, 3);
    Grid.SetItems(&list);
    EXPECT_EQ(Grid.RowCount(), 4);
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"R1", "R2", "R3"}));
    EXPECT_EQ(Grid.CurrentItem(), list.GetItem(0));
    EXPECT_EQ(Grid.CurrentItemID(), 1);

    // SetItems is not called again: the list's own announcement must bring the new rows.
    Fill(list, 2);
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"R1", "R2", "R3", "R4", "R5"}));
    EXPECT_EQ(Grid.CurrentItemID(), 1);

    Grid.SetCurrentItem(list.GetItem(3));
    EXPECT_EQ(Grid.Row(), 4);
    EXPECT_EQ(Grid.CurrentItemID(), 4);
    // A record of another list, or none, changes nothing.
    TTestRecords other;
    Fill(other, 1);
    // This record has key 1, as has the first one in the shown list. Matching by key would move
    // the grid to row 1, so the record itself has to be looked up.
    Grid.SetCurrentItem(other.GetItem(0));
    Grid.SetCurrentItem(nullptr);
    EXPECT_EQ(Grid.CurrentItem(), list.GetItem(3));
}

TEST_F(ItemGrid, DeletingTheCurrentRecordMakesTheRowAboveCurrent)
{
    struct TCase {
        const char *Name;
        int Records;
        int CurrentRow;
        int ExpectedRow;
        int ExpectedKey;
    };
    // With keys 1 to 3, deleting row 3 leads to row 2 and key 2. Deleting row 1 has no row above
    // it, so the grid stays on row 1, where key 2 has moved up. Deleting the only record leaves
    // the empty row and key 0.
    const TCase cases[] = {
        {"the last of three", 3, 3, 2, 2},
        {"the middle of three", 3, 2, 1, 1},
        {"the first of three", 3, 1, 1, 2},
        {"the only one", 1, 1, 1, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TTestRecords list;
        Fill(list, c.Records);
        Grid.SetItems(&list);
        Grid.SetCurrentItem(list.GetItem(c.CurrentRow - 1));
        list.Delete(c.CurrentRow - 1);
        EXPECT_EQ(Grid.Row(), c.ExpectedRow);
        EXPECT_EQ(Grid.CurrentItemID(), c.ExpectedKey);
        if (c.ExpectedKey == 0)
            EXPECT_EQ(Grid.CurrentItem(), nullptr);
        else
            EXPECT_EQ(Grid.CurrentItem(), list.GetItemByPrimaryKey(c.ExpectedKey));
        // Lets go of the list before it ends with this pass of the loop.
        Grid.SetItems(nullptr);
    }
}

TEST_F(ItemGrid, DeletingAnotherRecordKeepsTheCurrentOneOnItsNewRow)
{
    TTestRecords list;
    Fill(list, 4);
    Grid.SetItems(&list);
    Grid.SetCurrentItem(list.GetItem(2));
    list.Delete(0);
    // Key 3 stood on row 3. With key 1 gone it moves up to row 2, and the grid goes with it.
    EXPECT_EQ(Grid.Row(), 2);
    EXPECT_EQ(Grid.CurrentItemID(), 3);
}

TEST_F(ItemGrid, AReSortedListKeepsTheSameRecordCurrentOnItsNewRow)
{
    TTestRecords list;
    Fill(list, 3);
    Grid.SetItems(&list);
    // No record was chosen, so the first one is current. In descending order it ends up on row 3.
    TItem *const first = list.GetItem(0);
    list.SetSortFields("TestRecordID");
    list.SetSortAscending(false);
    {
        // A sort announces nothing itself; its update bracket does.
        const TListUpdate update(list);
        list.Sort();
    }
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"R3", "R2", "R1"}));
    EXPECT_EQ(Grid.Row(), 3);
    EXPECT_EQ(Grid.CurrentItem(), first);
    EXPECT_EQ(Grid.CurrentItemID(), 1);
}

TEST_F(ItemGrid, AReloadedListKeepsTheCurrentRecordByKey)
{
    TTestRecords list;
    Fill(list, 5);
    Grid.SetItems(&list);
    Grid.SetCurrentItem(list.GetItem(3));
    TTestRecords reloaded;
    Fill(reloaded, 5);
    // The order becomes 4, 1, 2, 3, 5. Keeping the row number would land on row 4 with key 3;
    // keeping the key finds record 4 on row 1.
    reloaded.Move(3, 0);
    Grid.SetItems(&reloaded);
    EXPECT_EQ(Grid.Row(), 1);
    EXPECT_EQ(Grid.CurrentItem(), reloaded.GetItemByPrimaryKey(4));
}

TEST_F(ItemGrid, AFreedListLeavesTheGridWithoutAListAndWithoutError)
{
    auto list = std::make_unique<TTestRecords>();
    Fill(*list, 3);
    Grid.SetItems(list.get());
    Grid.SetCurrentItem(list->GetItem(1));
    // The grid is not told by the test. It has to learn of the list's end from the list, and drop
    // both the list and the current record.
    list.reset();
    EXPECT_EQ(Grid.Items(), nullptr);
    EXPECT_EQ(Grid.CurrentItem(), nullptr);
    EXPECT_EQ(ShownNames(), std::vector<std::string>{""});
    // Painting after the list is gone reads nothing of it.
    EXPECT_FALSE(Grid.grab().isNull());
    // Setting another list must not go back to the freed one either.
    Grid.SetItems(nullptr);
    EXPECT_EQ(Grid.Items(), nullptr);
    EXPECT_EQ(Grid.RowCount(), 2);
}

// Resizes the grid so that its client area is the given width.
void SetClientWidth(TCustomItemGrid &grid, int width)
{
    // The frame and a scroll bar take part of the width, so the grid is changed by the difference
    // the viewport lacks. A grid of 300 with a viewport of 298 goes to 407 for a client width of
    // 405. The assertion leaves only this helper; the calling test runs on.
    grid.resize(grid.width() + width - grid.viewport()->width(), grid.height());
    ASSERT_EQ(grid.viewport()->width(), width);
}

std::vector<int> SectionSizes(const TCustomItemGrid &grid)
{
    std::vector<int> sizes;
    // Read from the header, which has the widths as laid out, not those set in the column data.
    for (int i = 0; i < grid.ColCount(); ++i)
        sizes.push_back(grid.horizontalHeader()->sectionSize(i));
    return sizes;
}

TEST_F(ItemGrid, ColumnDataLaysOutFixedAndFlexibleWidths)
{
    struct TColumn {
        bool Fixed;
        int Width;
    };
    struct TCase {
        const char *Name;
        std::vector<TColumn> Columns;
        int ClientWidth;
        std::vector<int> Expected;
    };
    // Fixed columns keep their width whatever the client width. The flexible ones divide what is
    // left after the fixed widths and 5 pixels held back: 405 - 100 - 5 = 300, and shares of 50
    // and 150 give 75 and 225. If all shares are 0 the rest is split evenly, and if nothing
    // remains a flexible column gets 0 rather than a negative width.
    const TCase cases[] = {
        {"two fixed", {{true, 140}, {true, 144}}, 405, {140, 144}},
        {"two fixed, wider", {{true, 140}, {true, 144}}, 700, {140, 144}},
        {"two fixed, narrower", {{true, 140}, {true, 144}}, 200, {140, 144}},
        {"one fixed and two shares", {{true, 100}, {false, 50}, {false, 150}}, 405, {100, 75, 225}},
        {"shares of 0 share equally", {{true, 100}, {false, 0}, {false, 0}}, 405, {100, 150, 150}},
        {"nothing left", {{true, 300}, {false, 10}}, 200, {300, 0}},
    };
    // As forms set it, by name.
    ASSERT_TRUE(Grid.setProperty("UseColumnData", true));
    ASSERT_TRUE(Grid.UseColumnData());
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        while (Grid.ColumnData().Count() > 0)
            Grid.ColumnData().Delete(0);
        for (const TColumn &column : c.Columns) {
            TItemGridColumnData &data = Grid.ColumnData().Add();
            data.SetFixedCol(column.Fixed);
            data.SetWidth(column.Width);
        }
        EXPECT_EQ(Grid.ColCount(), static_cast<int>(c.Columns.size()));
        SetClientWidth(Grid, c.ClientWidth);
        EXPECT_EQ(SectionSizes(Grid), c.Expected);
    }
}

TEST_F(ItemGrid, WithoutColumnDataTheColumnsKeepTheirSetWidths)
{
    Grid.ColData(0).SetWidth(140);
    Grid.ColData(1).SetWidth(50);
    SetClientWidth(Grid, 405);
    // 50 is a plain width here, not a share, so most of the 405 pixels stay empty.
    EXPECT_EQ(SectionSizes(Grid), (std::vector<int>{140, 50}));
    // A grid's column count follows its collection; a resized grid without
    // columns gets one of the default width.
    TItemGrid bare;
    bare.resize(200, 100);
    bare.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bare));
    // The column is added by the resize. The fixture's grid has its two columns before it is
    // resized and so gets none.
    EXPECT_EQ(bare.ColumnData().Count(), 1);
    EXPECT_EQ(bare.ColData(0).Width(), TCustomItemGrid::PaddingColumnWidth);
    EXPECT_EQ(bare.ColData(0).Title(), "(New)");
}

TEST_F(ItemGrid, CellColoursComeFromTheRowUnlessTheHandlerChangedThem)
{
    TTestRecords list;
    Fill(list, 4);
    Grid.SetItems(&list);
    const QColor base = Grid.palette().color(QPalette::Base);
    const QColor text = Grid.palette().color(QPalette::Text);
    const QColor red(200, 0, 0);
    const QColor yellow(250, 250, 0);
    EXPECT_EQ(Grid.property("AlternatingRowColor").value<QColor>(), QColor(192, 192, 192));
    Grid.SetHighlightColor(QColor(0, 0, 128));
    Grid.SetHighlightFontColor(Qt::white);

    struct TCase {
        const char *Name;
        int Row;
        bool Selected;
        QColor CellColor;    // what the fill handler sets; invalid: nothing
        QColor RowBackColor; // what the colour handler sets; invalid: nothing
        QColor ExpectedBack;
        QColor ExpectedFont;
    };
    // A cell colour equal to the canvas colour counts as not set, so the row's colour wins: grey
    // on an even row, the highlight on a selected one. Another cell colour beats the row's, also
    // when the colour handler has just supplied that, as red over yellow shows. Grid rows are
    // counted from 1, so row 2 is the first grey one.
    const TCase cases[] = {
        {"odd row", 3, false, {}, {}, base, text},
        {"even row", 2, false, {}, {}, QColor(192, 192, 192), text},
        {"even row, cell set to the canvas colour", 2, false, base, {}, QColor(192, 192, 192), text},
        {"even row, cell set", 2, false, red, {}, red, text},
        {"selected row", 4, true, {}, {}, QColor(0, 0, 128), Qt::white},
        {"selected row, cell set to the canvas colour", 4, true, base, {}, QColor(0, 0, 128), Qt::white},
        {"row colour from the colour handler", 3, false, {}, yellow, yellow, text},
        {"cell colour over the colour handler's", 3, false, red, yellow, red, text},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TItem *const record = list.GetItem(c.Row - 1);
        Grid.SetOnFillValue([&](TCustomItemGrid &, int, TItem *item, std::string &value, QColor &, QColor &cell) {
            value = "x";
            if (item == record && c.CellColor.isValid())
                cell = c.CellColor;
        });
        std::vector<bool> selectedStates;
        Grid.SetOnGetCellColor(
            [&](TCustomItemGrid &, int, int row, TGridDrawState state, TItem *item, QColor &back, QColor &) {
                EXPECT_EQ(item, list.GetItem(row - 1));
                // Painting asks for the other rows too; only the row of the case is recorded.
                if (row != c.Row)
                    return;
                selectedStates.push_back(state.testFlag(QStyle::State_Selected));
                if (c.RowBackColor.isValid())
                    back = c.RowBackColor;
            });
        // Asks for the look directly, with a state the test chooses, so it does not depend on
        // which row is current.
        const TItemGridCellLook look =
            Grid.CellLook(1, c.Row, c.Selected ? QStyle::State_Selected : QStyle::State_None);
        EXPECT_EQ(look.Text, "x");
        EXPECT_EQ(look.BackColor, c.ExpectedBack);
        EXPECT_EQ(look.FontColor, c.ExpectedFont);
        // Exactly one entry: the colour handler is asked once per look.
        EXPECT_EQ(selectedStates, std::vector<bool>{c.Selected});

        // What the screen shows: the current row is drawn selected.
        Grid.SetCurrentItem(list.GetItem(c.Selected ? c.Row - 1 : (c.Row == 1 ? 1 : 0)));
        // Drops the entry left by the direct call, so what follows comes from painting alone.
        selectedStates.clear();
        const QImage shot = Grid.grab().toImage();
        EXPECT_FALSE(selectedStates.empty());
        // How often and for how many columns the row is painted is left open, so each recorded
        // state is checked, not their number.
        for (const bool selected : selectedStates)
            EXPECT_EQ(selected, c.Selected);
        const QRect cell = Grid.visualRect(Grid.model()->index(c.Row - 1, 1));
        // Near the right edge, away from the short text "x", so that the pixel shows the
        // background and not a letter.
        const QPoint inViewport(cell.right() - 3, cell.center().y());
        EXPECT_EQ(shot.pixelColor(Grid.viewport()->mapTo(&Grid, inViewport)), c.ExpectedBack);
    }
}

TEST_F(ItemGrid, ARowChangeRefusedBySelectionVetoKeepsTheRow)
{
    TTestRecords list;
    Fill(list, 4);
    Grid.SetItems(&list);
    // Captured by reference: changing it later changes the handler's answer without installing a
    // new one.
    bool allow = false;
    std::vector<int> asked;
    TItem *selecting = nullptr;
    Grid.SetOnSelectCell([&](TCustomItemGrid &grid, int, int row, bool &canSelect) {
        asked.push_back(row);
        // Has to be read inside the handler, as the item is null again once the question is
        // settled.
        selecting = grid.SelectingItem();
        canSelect = allow;
    });

    QTest::mouseClick(Grid.viewport(), Qt::LeftButton, {}, CellCentre(1, 3));
    EXPECT_EQ(asked, std::vector<int>{3});
    EXPECT_EQ(selecting, list.GetItem(2));
    EXPECT_EQ(Grid.SelectingItem(), nullptr);
    EXPECT_EQ(Grid.Row(), 1);
    EXPECT_EQ(Grid.CurrentItemID(), 1);
    // The view's selection must stay behind as well, or the highlight would be on another row than
    // the current record. Model row 0 is grid row 1.
    EXPECT_EQ(Grid.selectionModel()->selectedRows(), QModelIndexList{Grid.model()->index(0, 0)});
    QTest::keyClick(&Grid, Qt::Key_Down);
    EXPECT_EQ(Grid.Row(), 1);
    // A row change from code goes through the same question as a click or a key.
    Grid.SetCurrentItem(list.GetItem(3));
    EXPECT_EQ(Grid.Row(), 1);

    allow = true;
    QTest::mouseClick(Grid.viewport(), Qt::LeftButton, {}, CellCentre(1, 3));
    EXPECT_EQ(Grid.Row(), 3);
    EXPECT_EQ(Grid.CurrentItemID(), 3);
    EXPECT_EQ(Grid.selectionModel()->selectedRows(), QModelIndexList{Grid.model()->index(2, 0)});
    QTest::keyClick(&Grid, Qt::Key_Down);
    // Down from row 3 reaches row 4, whose deletion below then leads back to row 3.
    EXPECT_EQ(Grid.CurrentItemID(), 4);
    // The list's own changes move the row without asking.
    asked.clear();
    list.Delete(3);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Grid.CurrentItemID(), 3);
}

// A control that takes drops of the client's drag objects and keeps the
// dragged records' names.
class TDropTarget : public QWidget {
public:
    TDropTarget() { setAcceptDrops(true); }
    std::vector<std::string> Dropped;
    std::vector<const TItem *> DroppedRecords;

protected:
    void dropEvent(QDropEvent *event) override
    {
        // Gives null for mime data without a drag object or with one of another kind. The drop is
        // then left unaccepted.
        auto *object = dynamic_cast<TItemGridDragObject *>(TKroDragObject::FromMimeData(event->mimeData()));
        if (!object)
            return;
        for (const auto &record : object->Items()) {
            Dropped.push_back(static_cast<const TTestRecord &>(*record).GetName());
            DroppedRecords.push_back(record.get());
        }
        event->acceptProposedAction();
    }
};

TEST_F(ItemGrid, DraggingARowDragsANewCopyOfItsRecordFreedAfterTheDrop)
{
    TTestDeriveds list;
    // The records are of the derived class and one has a Code, so a copy made as the base class
    // would show.
    Fill(list, 3, &TTestDerived::StaticClass());
    static_cast<TTestDerived *>(list.GetItem(1))->SetCode("B2");
    Grid.SetItems(&list);
    Grid.SetUseItemDrag(true);
    TDropTarget target;

    // Turns null by itself when the drag object is destroyed, which is how the test sees the
    // moment it is freed.
    QPointer<TKroDragObject> dragged;
    // Belongs to the drag object's list, so it may be read only until the events are processed
    // below.
    const TItem *copy = nullptr;
    // The lambda runs directly inside the signal, so the drop is over before the mouse move that
    // started the drag returns.
    QObject::connect(&Grid, &TCustomItemGrid::ItemDragStarted, [&](QDrag *drag) {
        dragged = TKroDragObject::FromMimeData(drag->mimeData());
        ASSERT_NE(dragged, nullptr);
        auto &items = static_cast<TItemGridDragObject &>(*dragged).Items();
        ASSERT_EQ(items.Count(), 1);
        copy = items.GetItem(0);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, drag->mimeData(), Qt::LeftButton, {});
        // Straight to the target: offscreen, no platform drag delivers it.
        static_cast<QObject &>(target).event(&drop);
    });

    const QPoint start = CellCentre(1, 2);
    QTest::mousePress(Grid.viewport(), Qt::LeftButton, {}, start);
    ASSERT_EQ(Grid.CurrentItem(), list.GetItem(1));
    // Short of the threshold, so nothing starts. The next move is measured from the press and
    // reaches the threshold exactly, which is enough.
    QTest::mouseMove(Grid.viewport(), start + QPoint(4, 4));
    EXPECT_EQ(dragged, nullptr);
    QTest::mouseMove(Grid.viewport(), start + QPoint(0, TCustomItemGrid::DragThreshold));
    ASSERT_NE(dragged, nullptr);

    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, list.GetItem(1));
    EXPECT_EQ(copy->ItemClass(), &TTestDerived::StaticClass());
    EXPECT_EQ(static_cast<const TTestDerived &>(*copy).GetTestRecordID(), 2);
    EXPECT_EQ(static_cast<const TTestDerived &>(*copy).GetCode(), "B2");
    EXPECT_EQ(target.Dropped, std::vector<std::string>{"R2"});
    // The drag hands over a copy and takes nothing out of the list.
    EXPECT_EQ(list.Count(), 3);
    // The object outlives the drag until the window thread is back in its loop.
    EXPECT_NE(dragged, nullptr);
    // The release waits for the event loop, so the copy has been inspected above, before this
    // call.
    QCoreApplication::processEvents();
    EXPECT_EQ(dragged, nullptr);
    QTest::mouseRelease(Grid.viewport(), Qt::LeftButton, {}, start);
}

TEST_F(ItemGrid, WithoutItemDragOrARecordNoDragBegins)
{
    TTestRecords list;
    Fill(list, 2);
    Grid.SetItems(&list);
    int drags = 0;
    // Counts over both halves: first a record without item drag, then item drag over an empty
    // list.
    QObject::connect(&Grid, &TCustomItemGrid::ItemDragStarted, [&](QDrag *) { ++drags; });
    const QPoint start = CellCentre(1, 1);
    QTest::mousePress(Grid.viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(Grid.viewport(), start + QPoint(10, 0));
    QTest::mouseRelease(Grid.viewport(), Qt::LeftButton, {}, start + QPoint(10, 0));
    EXPECT_EQ(drags, 0);

    Grid.SetUseItemDrag(true);
    TTestRecords empty;
    Grid.SetItems(&empty);
    // The same point now lies over the empty row, which has no record to copy.
    QTest::mousePress(Grid.viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(Grid.viewport(), start + QPoint(10, 0));
    QTest::mouseRelease(Grid.viewport(), Qt::LeftButton, {}, start + QPoint(10, 0));
    EXPECT_EQ(drags, 0);
}

TEST_F(ItemGrid, AGridOfRecordsAsAUserSeesIt)
{
    TTestRecords list;
    Fill(list, 12);
    Grid.ColData(0).SetFixedCol(true);
    Grid.ColData(0).SetWidth(60);
    // The only flexible column, so 100 is merely its share: it takes all the room that is left.
    Grid.ColData(1).SetWidth(100);
    Grid.SetUseColumnData(true);
    Grid.SetItems(&list);
    Grid.SetCurrentItem(list.GetItem(2));
    Grid.SetOnGetCellColor([](TCustomItemGrid &, int column, int row, TGridDrawState, TItem *, QColor &back, QColor &) {
        if (column == 1 && row == 5)
            back = QColor(255, 200, 200);
    });
    Grid.resize(320, 240);
    QCoreApplication::processEvents();
    EXPECT_EQ(Grid.horizontalHeader()->sectionSize(0), 60);
    // The 5 pixels held back keep the columns narrower than the viewport, so no horizontal scroll
    // bar is called for.
    EXPECT_EQ(Grid.horizontalHeader()->sectionSize(1), Grid.viewport()->width() - 60 - 5);
    EXPECT_FALSE(Grid.horizontalScrollBar()->isVisible());
    SaveWindowShot(Grid, "item-grid");
}

} // namespace
