#include "client/foundation/uVirtualStringTree.h"
#include "client/foundation/uVirtualStringTreeHelper.h"
#include "client/foundation/uVirtualTreeSync.h"

#include "KroShare/uKroExceptions.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "testing/uTestRecords.h"

#include <QHeaderView>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace kroshare;

namespace {

// A name and a value per row, the row's number in its node data; the
// callbacks give the texts, compare them and count each node's set-up.
class TreeGrid : public ::testing::Test {
protected:
    TreeGrid()
    {
        Tree.resize(400, 200);
        Tree.SetColumns({"Name", "Value"});
        Tree.SetNodeDataSize(sizeof(int));
        Tree.OnGetText = [this](TVirtualStringTree &tree, TVirtualNode &node, int column) {
            const auto &row = Rows.at(tree.NodeData<int>(node));
            return column == 0 ? row.first : row.second;
        };
        Tree.OnCompareNodes = [](TVirtualStringTree &tree, TVirtualNode &a, TVirtualNode &b, int column) {
            return tree.Text(a, column).compare(tree.Text(b, column));
        };
        Tree.OnInitNode = [this](TVirtualStringTree &, TVirtualNode *, TVirtualNode &) { ++Initialised; };
    }

    TVirtualNode *Add(QString name, QString value, TVirtualNode *parent = nullptr)
    {
        Rows.emplace_back(std::move(name), std::move(value));
        TVirtualNode *node = Tree.AddChild(parent);
        Tree.SetNodeData(*node, static_cast<int>(Rows.size() - 1));
        return node;
    }
    std::vector<QString> Column(int column)
    {
        std::vector<QString> texts;
        for (TVirtualNode *node : Tree.VisibleNodes())
            texts.push_back(Tree.Text(*node, column));
        return texts;
    }
    void Show()
    {
        Tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Tree));
    }
    void ClickHeader(int column, Qt::MouseButton button = Qt::LeftButton)
    {
        QHeaderView &header = *Tree.header();
        const QPoint at = column < 0 ? QPoint(header.length() + 20, 10)
                                     : QPoint(header.sectionViewportPosition(column) + header.sectionSize(column) / 2, 10);
        QTest::mouseClick(header.viewport(), button, {}, at);
    }

    TVirtualStringTree Tree;
    std::vector<std::pair<QString, QString>> Rows;
    int Initialised = 0;
};

TEST_F(TreeGrid, FormattingNamesTheFirstMissingCallback)
{
    struct TCase {
        const char *Name;
        bool Sortable, Compare, GetText, Init, Check;
        std::optional<std::string> Error;
    };
    const TCase cases[] = {
        {"sortable without any", true, false, false, false, true, "OnCompareNodes needs to be assigned"},
        {"sortable with compare only", true, true, false, false, true, "OnGetText needs to be assigned"},
        {"unsortable without any", false, false, false, false, true, "OnGetText needs to be assigned"},
        {"sortable without init", true, true, true, false, true, "OnInitNode needs to be assigned"},
        {"unsortable needs no compare", false, false, true, true, true, std::nullopt},
        {"sortable with all", true, true, true, true, true, std::nullopt},
        {"no check", true, false, false, false, false, std::nullopt},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TVirtualStringTree tree;
        if (c.Compare)
            tree.OnCompareNodes = [](TVirtualStringTree &, TVirtualNode &, TVirtualNode &, int) { return 0; };
        if (c.GetText)
            tree.OnGetText = [](TVirtualStringTree &, TVirtualNode &, int) { return QString(); };
        if (c.Init)
            tree.OnInitNode = [](TVirtualStringTree &, TVirtualNode *, TVirtualNode &) {};
        try {
            FormatVirtualStringTree(tree, 1, c.Sortable, 0, c.Check);
            EXPECT_FALSE(c.Error) << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.Error.value_or("no exception"));
        }
    }
}

TEST_F(TreeGrid, FormattingGivesTheStandardLook)
{
    FormatVirtualStringTree(Tree, 1, true, 1, true);
    EXPECT_EQ(Tree.indentation(), 0);
    EXPECT_EQ(Tree.header()->height(), 20);
    EXPECT_TRUE(Tree.header()->isSortIndicatorShown());
    EXPECT_EQ(Tree.SortColumn(), 1);
    EXPECT_TRUE(Tree.HeaderClickable());
    EXPECT_EQ(Tree.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(Tree.rootIsDecorated());
    EXPECT_EQ(Tree.AutoSizeIndex(), -1) << "the main options leave no column auto-sizing";
    EXPECT_EQ(Tree.header()->sectionResizeMode(1), QHeaderView::Interactive);

    TVirtualStringTree unsortable;
    unsortable.SetColumns({"A"});
    unsortable.OnGetText = Tree.OnGetText;
    unsortable.OnInitNode = Tree.OnInitNode;
    FormatVirtualStringTree(unsortable, 0, false, 0, true);
    EXPECT_FALSE(unsortable.header()->isSortIndicatorShown());
    EXPECT_FALSE(unsortable.HeaderClickable());
}

TEST_F(TreeGrid, ColumnOptionsSetWidthsAndLetTheLastColumnSpring)
{
    Tree.SetColumns({"A", "B", "C"});
    TVTHelper::SetColumnOptions(Tree, {5, 120}, 2, true);
    EXPECT_EQ(Tree.header()->sectionSize(0), 18);
    EXPECT_EQ(Tree.header()->sectionSize(1), 120);
    EXPECT_TRUE(Tree.header()->stretchLastSection());
    EXPECT_EQ(Tree.SortColumn(), 2);
    EXPECT_TRUE(Tree.HeaderClickable());
}

TEST_F(TreeGrid, TheTextAsLinesQuotesEachValue)
{
    Add("O'Neil", "5");
    TVirtualNode *parent = Add("Smith", "7");
    Add("child", "1", parent);

    struct TCase {
        const char *Name;
        bool WithHeader;
        std::set<int> Excluded;
        QStringList Lines;
    };
    const TCase cases[] = {
        {"with header", true, {}, {"'Name', 'Value'", "'O''Neil', '5'", "'Smith', '7'"}},
        {"without header", false, {}, {"'O''Neil', '5'", "'Smith', '7'"}},
        {"first column excluded", true, {0}, {"'Value'", "'5'", "'7'"}},
        {"both excluded", true, {0, 1}, {"", "", ""}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QStringList lines{"left over"};
        TVTHelper::GetCSV(Tree, lines, c.WithHeader, c.Excluded);
        EXPECT_EQ(lines, c.Lines);
    }

    Tree.SetExpanded(*parent, true);
    QStringList lines;
    TVTHelper::GetCSV(Tree, lines, false, {});
    EXPECT_EQ(lines, (QStringList{"'O''Neil', '5'", "'Smith', '7'", "'child', '1'"}))
        << "an expanded node's children follow it";
    EXPECT_EQ(Initialised, 3) << "each node is set up once, when first needed";
}

TEST_F(TreeGrid, AHeaderClickSortsByThatColumnTogglingTheDirection)
{
    FormatVirtualStringTree(Tree, 0, true, 0, true);
    Add("b", "2");
    TVirtualNode *selected = Add("c", "1");
    Add("a", "3");
    Show();
    Tree.SetSelected(*selected, true);

    ClickHeader(1);
    EXPECT_EQ(Tree.SortColumn(), 1);
    EXPECT_EQ(Tree.SortDirection(), Qt::DescendingOrder);
    EXPECT_EQ(Column(1), (std::vector<QString>{"3", "2", "1"}));
    ClickHeader(1);
    EXPECT_EQ(Tree.SortDirection(), Qt::AscendingOrder);
    EXPECT_EQ(Column(1), (std::vector<QString>{"1", "2", "3"}));
    ClickHeader(0);
    EXPECT_EQ(Tree.SortColumn(), 0);
    EXPECT_EQ(Column(0), (std::vector<QString>{"c", "b", "a"}));
    EXPECT_TRUE(Tree.Selected(*selected)) << "sorting keeps the selection";
    EXPECT_EQ(selected->Index(), 0);

    ClickHeader(1, Qt::RightButton);
    ClickHeader(-1);
    EXPECT_EQ(Tree.SortColumn(), 0) << "a right click or one beside the columns does nothing";
    EXPECT_EQ(Column(0), (std::vector<QString>{"c", "b", "a"}));
}

TEST_F(TreeGrid, AnUnsortableTreeIgnoresHeaderClicks)
{
    FormatVirtualStringTree(Tree, 0, false, 0, true);
    Add("b", "2");
    Add("a", "1");
    Show();
    ClickHeader(0);
    EXPECT_EQ(Column(0), (std::vector<QString>{"b", "a"}));
}

TEST_F(TreeGrid, EvenRowsAreShadedExceptTheFocusedCell)
{
    FormatVirtualStringTree(Tree, 0, true, 0, true);
    for (const char *name : {"zero", "one", "two"})
        Add(name, "");
    Show();
    Tree.SetFocusedCell(*Tree.RootChild(2), 1);
    const QImage image = Tree.viewport()->grab().toImage();
    const auto colourAt = [&](int row, int column) {
        const QRect cell = Tree.visualRect(Tree.IndexOfNode(*Tree.RootChild(row), column));
        // Left of the text and right of it, inside the cell: the same.
        const QRgb left = image.pixelColor(cell.left() + 1, cell.top() + 1).rgb() & 0xFFFFFF;
        const QRgb right = image.pixelColor(cell.right() - 3, cell.center().y()).rgb() & 0xFFFFFF;
        EXPECT_EQ(left, right) << row << "," << column;
        return right;
    };
    const QRgb base = Tree.palette().color(QPalette::Base).rgb() & 0xFFFFFF;
    EXPECT_EQ(colourAt(0, 0), 0xF7F7F7u);
    EXPECT_EQ(colourAt(0, 1), 0xF7F7F7u);
    EXPECT_EQ(colourAt(1, 0), base);
    EXPECT_EQ(colourAt(2, 0), 0xF7F7F7u);
    EXPECT_EQ(colourAt(2, 1), base) << "the focused cell keeps the tree's colour";
}

// A list of records keyed 1 to 3 shown as one node each.
class TreeSync : public TreeGrid {
protected:
    TreeSync()
    {
        RegisterTestRecordClasses();
        Tree.SetColumns({"Key"});
        Tree.OnGetText = [this](TVirtualStringTree &, TVirtualNode &node, int) {
            if (node.Parent() && node.Parent()->Parent())
                return QString("child");
            // The node of a record already gone from the list may still be
            // painted until the sync deletes it.
            const TItem *record = Sync.GetTreeItem(node);
            return record ? QString::number(record->GetPrimaryKey()) : QString("gone");
        };
        for (int key : {1, 2, 3})
            AddRecord(key);
    }
    TTestRecord *AddRecord(int key)
    {
        TTestRecord *record = List.Add();
        record->SetTestRecordID(key);
        record->EndUpdate();
        return record;
    }
    std::vector<std::int32_t> Keys() const
    {
        std::vector<std::int32_t> keys;
        for (int i = 0; i < Tree.RootNodeCount(); ++i)
            keys.push_back(Tree.NodeData<std::int32_t>(*Tree.RootChild(i)));
        return keys;
    }

    TTestRecords List;
    TVirtualTreeSync Sync{Tree, List};
};

TEST_F(TreeSync, SyncAddsANodePerRecordInListOrder)
{
    EXPECT_EQ(Tree.NodeDataSize(), 4);
    Sync.Sync();
    EXPECT_EQ(Keys(), (std::vector<std::int32_t>{1, 2, 3}));
    Sync.Sync();
    EXPECT_EQ(Keys(), (std::vector<std::int32_t>{1, 2, 3})) << "a second sync adds nothing";
    EXPECT_EQ(Tree.model()->rowCount(), 3);
    EXPECT_EQ(Sync.GetTreeItem(*Sync.GetNodeByItemId(2)), List.GetItemByPrimaryKey(2));
    EXPECT_EQ(Sync.GetNodeByItemId(9), nullptr);
}

TEST_F(TreeSync, SyncDeletesTheNodesOfRemovedRecordsAndKeepsTheOthersState)
{
    Sync.Sync();
    Show();
    TVirtualNode *two = Sync.GetNodeByItemId(2);
    TVirtualNode *three = Sync.GetNodeByItemId(3);
    Tree.AddChild(two);
    Tree.SetExpanded(*two, true);
    Tree.SetSelected(*three, true);
    ASSERT_TRUE(Tree.Selected(*three));

    List.Remove(List.GetItemByPrimaryKey(1));
    TTestRecord *four = AddRecord(4);
    Sync.Sync();

    EXPECT_EQ(Keys(), (std::vector<std::int32_t>{2, 3, 4}));
    EXPECT_EQ(Sync.GetNodeByItemId(1), nullptr);
    EXPECT_EQ(Sync.GetNodeByItemId(2), two);
    EXPECT_TRUE(Tree.Expanded(*two));
    EXPECT_TRUE(Tree.Selected(*three));
    EXPECT_FALSE(Tree.Selected(*two));
    EXPECT_FALSE(Tree.Selected(*Sync.GetNodeByItemId(4)));
    EXPECT_EQ(Sync.GetTreeItem(*Sync.GetNodeByItemId(4)), four);
    EXPECT_EQ(Column(0), (std::vector<QString>{"2", "child", "3", "4"}));
}

} // namespace
