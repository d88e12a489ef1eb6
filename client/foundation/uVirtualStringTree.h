#pragma once

#include <QStringList>
#include <QTreeView>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class QPainter;
class TVirtualTreeModel;

// One row of a TVirtualStringTree: its children, its place among its
// siblings and a block of the tree's node data size for the view's own use.
class TVirtualNode {
public:
    TVirtualNode *Parent() const { return FParent; }
    // The position among its siblings, from 0.
    int Index() const { return FIndex; }
    int ChildCount() const { return static_cast<int>(FChildren.size()); }
    TVirtualNode *Child(int index) const { return FChildren.at(index).get(); }

private:
    friend class TVirtualStringTree;
    friend class TVirtualTreeModel;

    TVirtualNode *FParent = nullptr;
    int FIndex = 0;
    bool FInitialized = false;
    std::vector<std::byte> FData;
    std::vector<std::unique_ptr<TVirtualNode>> FChildren;
};

// A tree grid whose rows hold no texts of their own: a cell's text, the
// order of two rows and a row's first set-up come from the view's
// callbacks, as do the painting before a cell and the clicks on the header.
// Rows added and deleted keep the other rows' expansion and selection.
// Window thread only.
class TVirtualStringTree : public QTreeView {
public:
    struct THeaderClickInfo {
        // -1: outside every column.
        int Column = -1;
        Qt::MouseButton Button = Qt::NoButton;
    };
    using TGetTextEvent = std::function<QString(TVirtualStringTree &tree, TVirtualNode &node, int column)>;
    // Below 0: the first row goes before the second.
    using TCompareNodesEvent =
        std::function<int(TVirtualStringTree &tree, TVirtualNode &first, TVirtualNode &second, int column)>;
    using TInitNodeEvent = std::function<void(TVirtualStringTree &tree, TVirtualNode *parent, TVirtualNode &node)>;
    using TBeforeCellPaintEvent = std::function<void(TVirtualStringTree &tree, QPainter &painter, TVirtualNode &node,
                                                     int column, const QRect &cellRect)>;
    // The same, once the cell's own painting is done: for pictures that a
    // selected row's highlight must not cover.
    using TAfterCellPaintEvent = TBeforeCellPaintEvent;
    using THeaderClickEvent = std::function<void(TVirtualStringTree &tree, const THeaderClickInfo &info)>;

    explicit TVirtualStringTree(QWidget *parent = nullptr);
    ~TVirtualStringTree() override;

    TGetTextEvent OnGetText;
    // A cell's tooltip; none without the callback or for an empty text.
    TGetTextEvent OnGetHint;
    TCompareNodesEvent OnCompareNodes;
    TInitNodeEvent OnInitNode;
    TBeforeCellPaintEvent OnBeforeCellPaint;
    TAfterCellPaintEvent OnAfterCellPaint;
    THeaderClickEvent OnHeaderClick;
    // Drops every callback above, so that the list asks its owner nothing more.
    void ClearCallbacks();

    // The columns by their header texts; a set-up step, after which the
    // view has forgotten expansion and selection.
    void SetColumns(const QStringList &headers);
    int ColumnCount() const { return static_cast<int>(FHeaders.size()); }
    QString HeaderText(int column) const { return FHeaders.value(column); }

    // Bytes of data of every node added from now on.
    void SetNodeDataSize(int size) { FNodeDataSize = size; }
    int NodeDataSize() const { return FNodeDataSize; }
    template <class T> T NodeData(const TVirtualNode &node) const
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        std::memcpy(&value, node.FData.data(), std::min(sizeof(T), node.FData.size()));
        return value;
    }
    template <class T> void SetNodeData(TVirtualNode &node, const T &value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        std::memcpy(node.FData.data(), &value, std::min(sizeof(T), node.FData.size()));
    }

    // Appends a node below parent (nullptr: at the top) with zeroed data.
    TVirtualNode *AddChild(TVirtualNode *parent);
    void DeleteNode(TVirtualNode *node);
    void Clear();
    int RootNodeCount() const { return FRoot.ChildCount(); }
    // Adds zeroed nodes at the top level or deletes the last ones until
    // there are `count`, in one insertion or removal: a virtual list of
    // thousands of rows sized in one step.
    void SetRootNodeCount(int count);
    TVirtualNode *RootChild(int index) const { return FRoot.Child(index); }

    // The cell's text from OnGetText, the node set up first; empty without
    // the callback.
    QString Text(TVirtualNode &node, int column);
    // The cell's hint from OnGetHint, the node set up first.
    QString Hint(TVirtualNode &node, int column);
    // The nodes a reader sees, in display order: every top-level node and
    // the children of expanded ones.
    std::vector<TVirtualNode *> VisibleNodes() const;
    bool Expanded(const TVirtualNode &node) const;
    void SetExpanded(TVirtualNode &node, bool expanded);
    bool Selected(const TVirtualNode &node) const;
    void SetSelected(TVirtualNode &node, bool selected);
    TVirtualNode *FocusedNode() const;
    int FocusedColumn() const;
    void SetFocusedCell(TVirtualNode &node, int column);

    // Orders every node's children by OnCompareNodes on the column
    // (stable; nothing without the callback).
    void SortTree(int column, Qt::SortOrder direction);
    int SortColumn() const;
    Qt::SortOrder SortDirection() const;
    void SetSortColumn(int column, Qt::SortOrder direction);

    // The column that takes up the remaining width; -1: none.
    void SetAutoSizeIndex(int column);
    int AutoSizeIndex() const { return FAutoSizeIndex; }
    // Whether clicks on the header reach OnHeaderClick.
    void SetHeaderClickable(bool clickable) { FHeaderClickable = clickable; }
    bool HeaderClickable() const { return FHeaderClickable; }

    // Paints once at the last EndUpdate.
    void BeginUpdate();
    void EndUpdate();

    QModelIndex IndexOfNode(const TVirtualNode &node, int column = 0) const;
    TVirtualNode *NodeOfIndex(const QModelIndex &index) const;

protected:
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void InitNode(TVirtualNode &node);
    void SortChildren(TVirtualNode &node, int column, Qt::SortOrder direction);
    static void Renumber(TVirtualNode &node);

    TVirtualNode FRoot;
    QStringList FHeaders;
    int FNodeDataSize = 0;
    int FAutoSizeIndex = -1;
    bool FHeaderClickable = false;
    int FUpdateCount = 0;
    // Where the last press on the header happened, for telling a click
    // from a drag.
    QPoint FHeaderPress;
    Qt::MouseButton FHeaderPressButton = Qt::NoButton;
    std::unique_ptr<TVirtualTreeModel> FModel;
};

// Drops the callbacks of every list under the widget. A form whose lists call
// back into it does so in its destructor: the widget base hides the lists
// before it deletes them, and their layout would ask the gone form for texts.
void ClearTreeCallbacks(QWidget &widget);
