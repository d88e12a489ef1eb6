#pragma once

#include "client/reporting/uStringDetailTable.h"

#include <QStyledItemDelegate>
#include <QTreeView>

#include <optional>

namespace protocol {
class TCvServerModule;
} // namespace protocol

struct TStringDetailState;

// Paints a readings cell: its fill colour (the model's CellFillRole) over
// the cell inset by one pixel at the left and the top, then the text.
// Window thread only.
class TStringDetailTableDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The readings table as the string windows show it: the model with its
// painting delegate in a tree view whose header follows the model's
// column layout after every setup (resizable, movable columns with sort
// glyphs; whole rows selected; texts right-aligned). Window thread only;
// the state is borrowed and must outlive the table.
class TStringDetailTable : public QTreeView {
    Q_OBJECT

public:
    explicit TStringDetailTable(TStringDetailState &state, QWidget *parent = nullptr);

    void SetupTableColumns();
    void SetupTableRows(protocol::TCvServerModule &server);
    void SetupLithiumTableColumns();
    void SetupLithiumTableRows(protocol::TCvServerModule &server);
    void Clear();
    // New readings arrived.
    void ReadingsChanged();

    bool OhmicGroupsVisible() const { return FModel.OhmicGroupsVisible(); }
    // The block of the selected lead-acid row; none without a selection
    // and on the lithium tree, whose rows hold module places.
    std::optional<int> SelectedMonoblock() const;

    TStringDetailTableModel &Model() { return FModel; }
    const TStringDetailTableModel &Model() const { return FModel; }

private:
    void ApplyColumnLayout();

    TStringDetailTableModel FModel;
    TStringDetailTableDelegate FDelegate;
};
