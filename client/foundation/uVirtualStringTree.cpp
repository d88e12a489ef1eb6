#include "client/foundation/uVirtualStringTree.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

// The tree's nodes as a Qt model; every text comes from the tree.
class TVirtualTreeModel : public QAbstractItemModel {
public:
    TVirtualTreeModel(TVirtualStringTree &tree, TVirtualNode &root) : FTree(tree), FRoot(root) {}

    TVirtualNode &NodeOf(const QModelIndex &index) const
    {
        return index.isValid() ? *static_cast<TVirtualNode *>(index.internalPointer()) : FRoot;
    }
    QModelIndex IndexOf(const TVirtualNode &node, int column) const
    {
        return &node == &FRoot ? QModelIndex() : createIndex(node.Index(), column, const_cast<TVirtualNode *>(&node));
    }

    QModelIndex index(int row, int column, const QModelIndex &parent) const override
    {
        const TVirtualNode &node = NodeOf(parent);
        if (row < 0 || row >= node.ChildCount() || column < 0 || column >= columnCount(parent))
            return {};
        return createIndex(row, column, node.Child(row));
    }
    QModelIndex parent(const QModelIndex &child) const override
    {
        return child.isValid() ? IndexOf(*NodeOf(child).Parent(), 0) : QModelIndex();
    }
    int rowCount(const QModelIndex &parent) const override
    {
        return parent.column() > 0 ? 0 : NodeOf(parent).ChildCount();
    }
    int columnCount(const QModelIndex & /*parent*/) const override { return std::max(1, FTree.ColumnCount()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return FTree.Text(NodeOf(index), index.column());
        if (role == Qt::ToolTipRole && FTree.OnGetHint) {
            const QString hint = FTree.Hint(NodeOf(index), index.column());
            return hint.isEmpty() ? QVariant() : QVariant(hint);
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return FTree.HeaderText(section);
    }

    using QAbstractItemModel::beginInsertRows;
    using QAbstractItemModel::beginRemoveRows;
    using QAbstractItemModel::beginResetModel;
    using QAbstractItemModel::changePersistentIndexList;
    using QAbstractItemModel::endInsertRows;
    using QAbstractItemModel::endRemoveRows;
    using QAbstractItemModel::endResetModel;
    using QAbstractItemModel::persistentIndexList;

private:
    TVirtualStringTree &FTree;
    TVirtualNode &FRoot;
};

namespace {

// Lets the view's callbacks paint a cell before and after its own
// painting; no focus frame.
class TCellDelegate : public QStyledItemDelegate {
public:
    explicit TCellDelegate(TVirtualStringTree &tree) : QStyledItemDelegate(&tree), FTree(tree) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (FTree.OnBeforeCellPaint)
            if (TVirtualNode *node = FTree.NodeOfIndex(index)) {
                painter->save();
                FTree.OnBeforeCellPaint(FTree, *painter, *node, index.column(), option.rect);
                painter->restore();
            }
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, plain, index);
        if (FTree.OnAfterCellPaint)
            if (TVirtualNode *node = FTree.NodeOfIndex(index)) {
                painter->save();
                FTree.OnAfterCellPaint(FTree, *painter, *node, index.column(), option.rect);
                painter->restore();
            }
    }

private:
    TVirtualStringTree &FTree;
};

} // namespace

TVirtualStringTree::TVirtualStringTree(QWidget *parent)
    : QTreeView(parent), FModel(std::make_unique<TVirtualTreeModel>(*this, FRoot))
{
    setModel(FModel.get());
    setItemDelegate(new TCellDelegate(*this));
    setUniformRowHeights(true);
    header()->setSectionsClickable(false);
    header()->setStretchLastSection(false);
    header()->setSortIndicator(-1, Qt::AscendingOrder);
    header()->viewport()->installEventFilter(this);
}

TVirtualStringTree::~TVirtualStringTree()
{
    // The view lets go of the model before the model goes.
    setModel(nullptr);
}

void TVirtualStringTree::ClearCallbacks()
{
    OnGetText = nullptr;
    OnGetHint = nullptr;
    OnCompareNodes = nullptr;
    OnInitNode = nullptr;
    OnBeforeCellPaint = nullptr;
    OnAfterCellPaint = nullptr;
    OnHeaderClick = nullptr;
}

void ClearTreeCallbacks(QWidget &widget)
{
    // The list declares no meta-object of its own, so the widget search finds
    // tree views and the cast picks the lists among them.
    for (QTreeView *view : widget.findChildren<QTreeView *>())
        if (auto *tree = dynamic_cast<TVirtualStringTree *>(view))
            tree->ClearCallbacks();
}

void TVirtualStringTree::SetColumns(const QStringList &headers)
{
    FModel->beginResetModel();
    FHeaders = headers;
    FModel->endResetModel();
}

TVirtualNode *TVirtualStringTree::AddChild(TVirtualNode *parent)
{
    TVirtualNode &owner = parent ? *parent : FRoot;
    const int row = owner.ChildCount();
    FModel->beginInsertRows(FModel->IndexOf(owner, 0), row, row);
    auto node = std::make_unique<TVirtualNode>();
    node->FParent = &owner;
    node->FIndex = row;
    node->FData.resize(static_cast<std::size_t>(FNodeDataSize));
    TVirtualNode *added = node.get();
    owner.FChildren.push_back(std::move(node));
    FModel->endInsertRows();
    return added;
}

void TVirtualStringTree::SetRootNodeCount(int count)
{
    count = std::max(count, 0);
    const int now = FRoot.ChildCount();
    if (count > now) {
        FModel->beginInsertRows(QModelIndex(), now, count - 1);
        FRoot.FChildren.reserve(static_cast<std::size_t>(count));
        for (int row = now; row < count; ++row) {
            auto node = std::make_unique<TVirtualNode>();
            node->FParent = &FRoot;
            node->FIndex = row;
            node->FData.resize(static_cast<std::size_t>(FNodeDataSize));
            FRoot.FChildren.push_back(std::move(node));
        }
        FModel->endInsertRows();
    } else if (count < now) {
        FModel->beginRemoveRows(QModelIndex(), count, now - 1);
        FRoot.FChildren.resize(static_cast<std::size_t>(count));
        FModel->endRemoveRows();
    }
}

void TVirtualStringTree::DeleteNode(TVirtualNode *node)
{
    TVirtualNode &owner = *node->FParent;
    const int row = node->Index();
    FModel->beginRemoveRows(FModel->IndexOf(owner, 0), row, row);
    owner.FChildren.erase(owner.FChildren.begin() + row);
    Renumber(owner);
    FModel->endRemoveRows();
}

void TVirtualStringTree::Clear()
{
    FModel->beginResetModel();
    FRoot.FChildren.clear();
    FModel->endResetModel();
}

QString TVirtualStringTree::Text(TVirtualNode &node, int column)
{
    InitNode(node);
    return OnGetText ? OnGetText(*this, node, column) : QString();
}

QString TVirtualStringTree::Hint(TVirtualNode &node, int column)
{
    InitNode(node);
    return OnGetHint ? OnGetHint(*this, node, column) : QString();
}

std::vector<TVirtualNode *> TVirtualStringTree::VisibleNodes() const
{
    std::vector<TVirtualNode *> nodes;
    const std::function<void(const TVirtualNode &)> walk = [&](const TVirtualNode &parent) {
        for (const auto &child : parent.FChildren) {
            if (isRowHidden(child->Index(), FModel->IndexOf(parent, 0)))
                continue;
            nodes.push_back(child.get());
            if (Expanded(*child))
                walk(*child);
        }
    };
    walk(FRoot);
    return nodes;
}

bool TVirtualStringTree::Expanded(const TVirtualNode &node) const
{
    return isExpanded(IndexOfNode(node));
}

void TVirtualStringTree::SetExpanded(TVirtualNode &node, bool expanded)
{
    setExpanded(IndexOfNode(node), expanded);
}

bool TVirtualStringTree::Selected(const TVirtualNode &node) const
{
    return selectionModel()->isSelected(IndexOfNode(node));
}

void TVirtualStringTree::SetSelected(TVirtualNode &node, bool selected)
{
    selectionModel()->select(IndexOfNode(node), (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                                    QItemSelectionModel::Rows);
}

TVirtualNode *TVirtualStringTree::FocusedNode() const
{
    return NodeOfIndex(currentIndex());
}

int TVirtualStringTree::FocusedColumn() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

void TVirtualStringTree::SetFocusedCell(TVirtualNode &node, int column)
{
    selectionModel()->setCurrentIndex(IndexOfNode(node, column), QItemSelectionModel::NoUpdate);
}

void TVirtualStringTree::SortTree(int column, Qt::SortOrder direction)
{
    if (!OnCompareNodes)
        return;
    emit FModel->layoutAboutToBeChanged();
    const QModelIndexList before = FModel->persistentIndexList();
    std::vector<TVirtualNode *> nodes;
    for (const QModelIndex &index : before)
        nodes.push_back(NodeOfIndex(index));
    SortChildren(FRoot, column, direction);
    QModelIndexList after;
    for (int i = 0; i < before.size(); ++i)
        after.push_back(FModel->IndexOf(*nodes[i], before[i].column()));
    FModel->changePersistentIndexList(before, after);
    emit FModel->layoutChanged();
}

void TVirtualStringTree::SortChildren(TVirtualNode &node, int column, Qt::SortOrder direction)
{
    std::stable_sort(node.FChildren.begin(), node.FChildren.end(), [&](const auto &a, const auto &b) {
        const int order = OnCompareNodes(*this, *a, *b, column);
        return direction == Qt::AscendingOrder ? order < 0 : order > 0;
    });
    Renumber(node);
    for (const auto &child : node.FChildren)
        SortChildren(*child, column, direction);
}

int TVirtualStringTree::SortColumn() const
{
    return header()->sortIndicatorSection();
}

Qt::SortOrder TVirtualStringTree::SortDirection() const
{
    return header()->sortIndicatorOrder();
}

void TVirtualStringTree::SetSortColumn(int column, Qt::SortOrder direction)
{
    header()->setSortIndicator(column, direction);
}

void TVirtualStringTree::SetAutoSizeIndex(int column)
{
    for (int i = 0; i < header()->count(); ++i)
        header()->setSectionResizeMode(i, i == column ? QHeaderView::Stretch : QHeaderView::Interactive);
    FAutoSizeIndex = column;
}

void TVirtualStringTree::BeginUpdate()
{
    if (FUpdateCount++ == 0)
        setUpdatesEnabled(false);
}

void TVirtualStringTree::EndUpdate()
{
    if (--FUpdateCount == 0)
        setUpdatesEnabled(true);
}

QModelIndex TVirtualStringTree::IndexOfNode(const TVirtualNode &node, int column) const
{
    return FModel->IndexOf(node, column);
}

TVirtualNode *TVirtualStringTree::NodeOfIndex(const QModelIndex &index) const
{
    return index.isValid() && index.model() == FModel.get() ? &FModel->NodeOf(index) : nullptr;
}

void TVirtualStringTree::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // The view would make the next row current and select it: a deleted
    // focused node leaves no focus and the selection as it was.
    for (QModelIndex at = currentIndex(); at.isValid(); at = at.parent())
        if (at.parent() == parent && at.row() >= start && at.row() <= end) {
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
            break;
        }
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
}

bool TVirtualStringTree::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != header()->viewport())
        return QTreeView::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        FHeaderPress = mouse->position().toPoint();
        FHeaderPressButton = mouse->button();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A press and release in one place is a click; more is a drag of a
        // column's edge or of a column.
        const bool click = mouse->button() == FHeaderPressButton &&
                           (mouse->position().toPoint() - FHeaderPress).manhattanLength() < 4;
        if (click && FHeaderClickable && OnHeaderClick)
            OnHeaderClick(*this, {header()->logicalIndexAt(FHeaderPress), mouse->button()});
    }
    return false;
}

void TVirtualStringTree::InitNode(TVirtualNode &node)
{
    if (node.FInitialized)
        return;
    node.FInitialized = true;
    if (OnInitNode)
        OnInitNode(*this, node.FParent == &FRoot ? nullptr : node.FParent, node);
}

void TVirtualStringTree::Renumber(TVirtualNode &node)
{
    for (int i = 0; i < node.ChildCount(); ++i)
        node.FChildren[i]->FIndex = i;
}
