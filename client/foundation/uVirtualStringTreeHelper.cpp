#include "client/foundation/uVirtualStringTreeHelper.h"

#include "KroShare/uKroExceptions.h"

#include <QHeaderView>
#include <QPainter>

using namespace kroshare;

namespace {

const QColor ZebraColour(0xF7, 0xF7, 0xF7);

QString Quoted(QString value)
{
    return '\'' + value.replace('\'', "''") + '\'';
}

// Resizable columns; clicks reach the tree when allowed.
void SetEveryColumnOption(TVirtualStringTree &tree, bool allowClick)
{
    tree.header()->setSectionResizeMode(QHeaderView::Interactive);
    tree.header()->setSectionsMovable(false);
    tree.SetHeaderClickable(allowClick);
}

} // namespace

void TVTHelper::SetMainOptions(TVirtualStringTree &tree)
{
    tree.setRootIsDecorated(true);
    tree.setItemsExpandable(true);
    tree.setDropIndicatorShown(true);
    tree.setSelectionBehavior(QAbstractItemView::SelectRows);
    tree.SetAutoSizeIndex(-1);
}

void TVTHelper::SetColumnOptions(TVirtualStringTree &tree, const std::vector<int> &widths, int sortColumn,
                                 bool sortable)
{
    if (sortable) {
        tree.SetSortColumn(sortColumn, tree.SortDirection());
        tree.header()->setSortIndicatorShown(true);
    }
    SetEveryColumnOption(tree, sortable);
    tree.header()->setMinimumSectionSize(18);
    for (int column = 0; column < tree.ColumnCount() && column < static_cast<int>(widths.size()); ++column)
        tree.header()->resizeSection(column, std::max(18, widths[column]));
    tree.header()->setStretchLastSection(true);
}

void TVTHelper::BeforeCellPaint(TVirtualStringTree &tree, QPainter &painter, TVirtualNode &node, int column,
                                const QRect &cellRect)
{
    const bool focused = tree.FocusedNode() == &node && tree.FocusedColumn() == column;
    if (node.Index() % 2 == 0 && !focused)
        painter.fillRect(cellRect, ZebraColour);
}

void TVTHelper::HeaderClick(TVirtualStringTree &tree, const TVirtualStringTree::THeaderClickInfo &info)
{
    if (info.Button != Qt::LeftButton || info.Column < 0)
        return;
    const Qt::SortOrder direction =
        tree.SortDirection() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    tree.SetSortColumn(info.Column, direction);
    tree.SortTree(info.Column, direction);
}

void TVTHelper::GetCSV(TVirtualStringTree &tree, QStringList &lines, bool withHeader,
                       const std::set<int> &excludedColumns)
{
    lines.clear();
    const auto line = [&](const auto &valueOf) {
        QStringList values;
        for (int column = 0; column < tree.ColumnCount(); ++column)
            if (!excludedColumns.contains(column))
                values.push_back(Quoted(valueOf(column)));
        lines.push_back(values.join(", "));
    };
    if (withHeader)
        line([&](int column) { return tree.HeaderText(column); });
    for (TVirtualNode *node : tree.VisibleNodes())
        line([&](int column) { return tree.Text(*node, column); });
}

void FormatVirtualStringTree(TVirtualStringTree &tree, int autoSizeIndex, bool sortable, int sortColumn,
                             bool checkHandlers)
{
    tree.setIndentation(0);
    QHeaderView &header = *tree.header();
    header.setFixedHeight(20);
    header.setVisible(true);
    header.setSortIndicatorShown(sortable);
    if (sortable)
        tree.SetSortColumn(sortColumn, tree.SortDirection());
    tree.SetAutoSizeIndex(autoSizeIndex);
    SetEveryColumnOption(tree, sortable);
    TVTHelper::SetMainOptions(tree);
    tree.OnBeforeCellPaint = &TVTHelper::BeforeCellPaint;
    tree.OnHeaderClick = &TVTHelper::HeaderClick;
    if (!checkHandlers)
        return;
    if (sortable && !tree.OnCompareNodes)
        throw Exception("OnCompareNodes needs to be assigned");
    if (!tree.OnGetText)
        throw Exception("OnGetText needs to be assigned");
    if (!tree.OnInitNode)
        throw Exception("OnInitNode needs to be assigned");
}
