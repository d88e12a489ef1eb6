/*
 * Shows the readings model in a tree view and keeps the header in step with it. Setup calls go
 * straight to the model; the reset each of them signals leads back to ApplyColumnLayout, which
 * sets widths, hidden columns and expansion again. New readings cause a repaint only, in which the
 * delegate fills a cell's colour before its text.
 */
#include "client/reporting/uStringDetailTableView.h"

#include <QHeaderView>
#include <QPainter>

using namespace protocol;

void TStringDetailTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    const QVariant fill = index.data(TStringDetailTableModel::CellFillRole);
    if (fill.isValid())
        painter->fillRect(option.rect.adjusted(1, 1, 0, 0), fill.value<QColor>());
    // The fill has to come first, as the base class draws the text over it.
    QStyledItemDelegate::paint(painter, option, index);
}

TStringDetailTable::TStringDetailTable(TStringDetailState &state, QWidget *parent)
    : QTreeView(parent), FModel(state)
{
    // The view connects to the model's reset signal here, ahead of the connect below; Qt runs
    // slots in connection order, so the layout is applied after the view's own reset.
    setModel(&FModel);
    setItemDelegate(&FDelegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setFrameShape(QFrame::NoFrame);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    setPalette(colours);
    header()->setSectionsMovable(true);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setSortIndicatorShown(true);
    header()->setStretchLastSection(false);
    // A reset forgets the header's widths and hidden sections.
    connect(&FModel, &QAbstractItemModel::modelReset, this, &TStringDetailTable::ApplyColumnLayout);
}

void TStringDetailTable::SetupTableColumns()
{
    FModel.SetupTableColumns();
}

void TStringDetailTable::SetupTableRows(TCvServerModule &server)
{
    FModel.SetupTableRows(server);
}

void TStringDetailTable::SetupLithiumTableColumns()
{
    FModel.SetupLithiumTableColumns();
}

void TStringDetailTable::SetupLithiumTableRows(TCvServerModule &server)
{
    FModel.SetupLithiumTableRows(server);
}

void TStringDetailTable::Clear()
{
    FModel.Clear();
}

void TStringDetailTable::ReadingsChanged()
{
    FModel.ReadingsChanged();
}

std::optional<int> TStringDetailTable::SelectedMonoblock() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    const TStringDetailTableNode *node = FModel.Node(rows.first());
    // A module fails on IsGroupHeader and its blocks on Parent, so what passes is a lead-acid row,
    // whose Position is the block number.
    if (node == nullptr || node->IsGroupHeader || node->Parent != nullptr)
        return std::nullopt;
    return node->Position;
}

void TStringDetailTable::ApplyColumnLayout()
{
    for (int column = 0; column < FModel.columnCount(); ++column) {
        setColumnWidth(column, FModel.ColumnWidth(column));
        setColumnHidden(column, !FModel.ColumnVisible(column));
    }
    // Only the lithium tree has rows below rows; its modules open with their blocks.
    bool tree = false;
    // One row with children settles it, so the search ends there.
    for (int row = 0; row < FModel.rowCount() && !tree; ++row)
        tree = FModel.rowCount(FModel.index(row, 0)) > 0;
    setRootIsDecorated(tree);
    if (tree)
        expandAll();
}
