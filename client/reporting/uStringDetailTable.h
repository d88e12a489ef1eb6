#pragma once

#include "KroShare/uIntegerList.h"
#include "client/foundation/uErrorCodesList.h"
#include "client/foundation/uMeasurementTableColumn.h"

#include <QAbstractItemModel>
#include <QColor>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace protocol {
class TCvServerModule;
} // namespace protocol

using namespace kroshare;

struct TStringDetailState;

// One row of the readings table. Lead-acid: a top-level row per block.
// Lithium: a module row (IsGroupHeader) owning the rows of its eight blocks.
// Held by its model, on the window thread; the cells' lookups update the
// keys and flags as the view paints.
struct TStringDetailTableNode {
    // Lead-acid: the block number; module: its first block; block of a
    // module: its place 0 to 7 in the module.
    std::int32_t Position = 0;
    // Module: its number counted from 1; block of a module: the block number.
    std::int32_t DisplayNumber = 0;
    bool IsGroupHeader = false;
    // Module: cache keys of its blocks' voltages (type 1) and temperatures (type 7).
    TIntegerList GroupVoltageIds;
    TIntegerList GroupTemperatureIds;
    // Module: cache keys of its readings of types 68, 73, 70, 71, 72; -1 when absent.
    std::int32_t ModuleVoltageKey = -1;
    std::int32_t ModuleVoltageSumKey = -1;
    std::int32_t ModuleSenseVoltageKey = -1;
    std::int32_t ModuleVoltageVariationKey = -1;
    std::int32_t ModuleTempVariationKey = -1;
    // Block of a module: the flags of the readings its cells showed last.
    bool HasVoltageAlarm = false;
    bool HasVoltageWarning = false;
    bool HasTemperatureAlarm = false;
    bool HasTemperatureWarning = false;
    // Lead-acid: the cache key looked up last for a cell of the row; -1 when none.
    std::int32_t DataPointKey = -1;
    // Module: its first block and the first plus eight.
    std::int32_t MonoblockStart = 0;
    std::int32_t MonoblockEnd = 0;

    TStringDetailTableNode *Parent = nullptr;
    std::vector<std::unique_ptr<TStringDetailTableNode>> Children;
};

// The readings of one string as a table model: flat for lead-acid (one row
// per block, a value column per table type with four hidden limit columns
// beside it), a two-level tree for lithium (modules over their blocks).
// Rows hold only their record; texts, colours and hints come from the
// state's readings cache when the view asks, so new readings need only
// ReadingsChanged. Window thread only; the state is borrowed and must
// outlive the model.
class TStringDetailTableModel : public QAbstractItemModel {
    Q_OBJECT

public:
    // The colour a cell is filled with below its text (a QColor), none
    // when the cell keeps the table's background.
    static constexpr int CellFillRole = Qt::UserRole + 1;

    explicit TStringDetailTableModel(TStringDetailState &state, QObject *parent = nullptr);
    ~TStringDetailTableModel() override;

    // The lead-acid header: the block column, then per supported type of
    // the table group its value column and the four limit columns.
    void SetupTableColumns();
    // The nine columns of the lithium tree.
    void SetupLithiumTableColumns();
    // The rows of the state's string, from the server's strings and block
    // ranges.
    void SetupTableRows(protocol::TCvServerModule &server);
    void SetupLithiumTableRows(protocol::TCvServerModule &server);
    // The same from an answer already at hand: the string numbers and, per
    // string in the same order, its first and its last block.
    void SetupTableRows(const TIntegerList &stringNumbers, const TIntegerList &blockRanges);
    void SetupLithiumTableRows(const TIntegerList &stringNumbers, const TIntegerList &blockRanges);

    // No columns, column records or rows (the windows' reset of their data).
    void Clear();

    // The readings cache changed: every cell is to be shown again.
    void ReadingsChanged();

    // Whether the window shows its ohmic measurement groups: the lead-acid
    // header was set up for a string that supports ohmic values (type 5).
    bool OhmicGroupsVisible() const { return FOhmicGroupsVisible; }
    // The header's layout, as the view applies it.
    int ColumnWidth(int column) const;
    bool ColumnVisible(int column) const;
    // The lead-acid column records, one per column.
    const TMeasurementTableColumns &Columns() const { return FColumns; }
    // The lead-acid rows' block numbers, in order.
    const std::vector<int> &TableRows() const { return FTableRows; }
    // The row's record; nullptr for an invalid index.
    const TStringDetailTableNode *Node(const QModelIndex &index) const;

    // A cell's text, fill colour and hint, as the view asks for them.
    QString CellText(TStringDetailTableNode &node, int column) const;
    std::optional<QColor> CellColor(TStringDetailTableNode &node, int column) const;
    QString CellHint(const TStringDetailTableNode &node, int column) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct THeaderColumn {
        QString Caption;
        int Width = 0;
        bool Visible = true;
    };

    void ClearColumns();
    // The state's string's first and last block; none when it is not listed.
    std::optional<std::pair<int, int>> StringRange(const TIntegerList &stringNumbers,
                                                   const TIntegerList &blockRanges) const;
    TStringDetailTableNode *NodeAt(const QModelIndex &index) const;
    const std::vector<std::unique_ptr<TStringDetailTableNode>> &Siblings(const QModelIndex &parent) const;

    QString LeadAcidText(TStringDetailTableNode &node, int column) const;
    QString LithiumText(TStringDetailTableNode &node, int column) const;
    // Fills a module row's keys when they are due (Variant.RefreshModuleKeys:
    // on every use; otherwise while its voltage keys are empty).
    void FillModuleKeys(TStringDetailTableNode &module) const;
    std::optional<QColor> LeadAcidColor(const TStringDetailTableNode &node, int column) const;
    std::optional<QColor> LithiumColor(TStringDetailTableNode &node, int column) const;

    TStringDetailState &FState;
    // Loaded only for a variant with hints.
    std::unique_ptr<TErrorCodesList> FErrorCodes;

    std::vector<THeaderColumn> FHeader;
    TMeasurementTableColumns FColumns;
    std::vector<int> FTableRows;
    std::vector<std::unique_ptr<TStringDetailTableNode>> FRows;
    bool FLithium = false;
    bool FOhmicGroupsVisible = false;
};
