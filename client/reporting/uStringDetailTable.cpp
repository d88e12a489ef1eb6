/*
 * Builds the columns and rows of one string's readings and answers the view's cell requests from
 * the readings cache in FState. A column setup fixes the kind of table and clears the block list,
 * so it has to run before the row setup of the same kind. Each setup works inside a model reset,
 * because model indexes carry raw pointers to the row nodes. When the view paints, data() takes
 * the node from the index and hands it to the lead-acid or lithium functions, which look readings
 * up by block and type or by key.
 */
#include "client/reporting/uStringDetailTable.h"

#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/reporting/uLithiumCalculations.h"
#include "client/reporting/uLithiumMeasurementTypes.h"
#include "client/reporting/uStringDetailState.h"
#include "model/inputs/uMeasurementTypes.h"
#include "protocol/uCvServerModule.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <exception>
#include <vector>

using namespace model;
using namespace protocol;

namespace {

using namespace lithiumtypes;

constexpr int OhmicValue = 5;

// Field types of the lead-acid column records.
constexpr int FieldValue = 0;
// Limit and warning columns name a field of the same reading as the value column beside them, so
// all five share one device type.
constexpr int FieldLowLimit = 1;
constexpr int FieldHighLimit = 2;
constexpr int FieldLowWarning = 3;
constexpr int FieldHighWarning = 4;
constexpr int FieldMonoblock = 5;

// The lithium columns.
constexpr int ColumnModule = 0;
constexpr int ColumnModuleVoltage = 1;
constexpr int ColumnModuleSum = 2;
constexpr int ColumnSenseDiff = 3;
constexpr int ColumnVoltageVariation = 4;
constexpr int ColumnTemperatureVariation = 5;
// Columns from here on describe blocks: a block row fills only these three, while a module row
// shows its span of blocks and their ranges in them.
constexpr int ColumnBlock = 6;
constexpr int ColumnBlockVoltage = 7;
constexpr int ColumnBlockTemperature = 8;

const QColor WarningColor(255, 182, 28);
const QColor AlarmColor(233, 75, 59);
const QColor PendingColor(236, 230, 171);
const QColor MeasuringColor(150, 184, 224);

QString Text(const std::string &text)
{
    return QString::fromStdString(text);
}

// The reading's colour in the lithium tree: alarm wins over warning, as in
// the lead-acid table, the panels and the reports.
std::optional<QColor> LithiumReadingColor(const TDataPointWithLimit *reading)
{
    if (reading == nullptr)
        return std::nullopt;
    if (reading->GetInAlarm())
        return AlarmColor;
    if (reading->GetInWarning())
        return WarningColor;
    return std::nullopt;
}

// The caller checks for null first, as the reading is dereferenced at once. FieldValue has no case
// of its own and falls to the default.
double ReadingValue(const TDataPointWithLimit *reading, int fieldType)
{
    switch (fieldType) {
    case FieldLowLimit:
        return reading->GetLowLimit();
    case FieldHighLimit:
        return reading->GetHighLimit();
    case FieldLowWarning:
        return reading->GetLowWarning();
    case FieldHighWarning:
        return reading->GetHighWarning();
    default:
        return reading->GetValue();
    }
}

} // namespace

TStringDetailTableModel::TStringDetailTableModel(TStringDetailState &state, QObject *parent)
    : QAbstractItemModel(parent), FState(state)
{
    if (FState.Variant.TableHints)
        FErrorCodes = std::make_unique<TErrorCodesList>();
}

TStringDetailTableModel::~TStringDetailTableModel() = default;

// Callers wrap this in a model reset, since the column count drops to zero. The nodes in FRows
// stay but their numbers in FTableRows go, so rows have to be set up after the columns for
// TableRows() to match.
void TStringDetailTableModel::ClearColumns()
{
    FHeader.clear();
    FColumns.Clear();
    FTableRows.clear();
}

void TStringDetailTableModel::SetupTableColumns()
{
    beginResetModel();
    ClearColumns();
    FLithium = false;
    FHeader.push_back({Text(FState.Variant.FirstColumnCaption), 50, true});
    TMeasurementTableColumn *first = FColumns.Add();
    first->SetColumnNumber(0);
    first->SetDeviceType(-1);
    first->SetFieldType(FieldMonoblock);

    FOhmicGroupsVisible = false;
    for (const TSupportedMeasurementType *type : FState.MeasurementTypes.Records()) {
        const int deviceType = type->GetDeviceType();
        // The ohmic flag is set before the test for the table group, so a supported type 5 shows
        // the ohmic groups even when it has no column here.
        if (deviceType == OhmicValue)
            FOhmicGroupsVisible = true;
        if (FState.Groups.Table.IndexOf(deviceType) < 0)
            continue;
        // Read before the first add, so the five columns of a type share the number of their value
        // column. With two types in the table the count is 1 and then 6: columns 1 to 5 carry 1,
        // columns 6 to 10 carry 6, and the header has 11 entries.
        const int valueColumn = FColumns.Count();
        const auto add = [&](QString caption, int width, bool visible, int fieldType) {
            FHeader.push_back({std::move(caption), width, visible});
            TMeasurementTableColumn *column = FColumns.Add();
            column->SetColumnNumber(valueColumn);
            column->SetDeviceType(deviceType);
            column->SetFieldType(fieldType);
        };
        add(Text(GetHeadlessMeasurementNameAndSymbol(deviceType)), 120, true, FieldValue);
        add(QStringLiteral("Low Warn"), 60, false, FieldLowWarning);
        add(QStringLiteral("Low"), 60, false, FieldLowLimit);
        add(QStringLiteral("High Warn"), 60, false, FieldHighWarning);
        add(QStringLiteral("High"), 60, false, FieldHighLimit);
    }
    endResetModel();
}

// FColumns stays empty for lithium, whose cell functions choose by column number. Rows from an
// earlier setup remain until the next row setup replaces them.
void TStringDetailTableModel::SetupLithiumTableColumns()
{
    beginResetModel();
    ClearColumns();
    FLithium = true;
    FOhmicGroupsVisible = false;
    const QString degrees = Text(UnitTypeToSymbol(BlockTemperature, VeltoClientIniConsts().TemperatureUnit));
    // The order must match the Column constants, since the cell functions switch on the position.
    FHeader = {{QStringLiteral("Module"), 110, true},
               {QStringLiteral("Voltage (V)"), 80, true},
               {QStringLiteral("Sum (V)"), 80, true},
               {QStringLiteral("Sense Var (V)"), 100, true},
               {QStringLiteral("ΔV(V)"), 80, true},
               {QStringLiteral("ΔT(") + degrees + QStringLiteral(")"), 80, true},
               {QStringLiteral("# Block"), 80, true},
               {QStringLiteral("Voltage(V)"), 110, true},
               {QStringLiteral("Temp(") + degrees + QStringLiteral(")"), 110, true}};
    endResetModel();
}

// Pairs each string with two entries of blockRanges. With strings 1, 2 and ranges 1, 24, 25, 48,
// string 2 sits at i = 1 and takes entries 2 and 3, giving blocks 25 to 48.
std::optional<std::pair<int, int>> TStringDetailTableModel::StringRange(const TIntegerList &stringNumbers,
                                                                        const TIntegerList &blockRanges) const
{
    std::optional<std::pair<int, int>> range;
    // The second condition stops at a string whose pair is incomplete, so no Get reaches past the
    // list. There is no early exit: if a number is listed twice, the last pair counts.
    for (int i = 0; i < stringNumbers.Count() && 2 * i + 1 < blockRanges.Count(); ++i)
        if (stringNumbers.Get(i) == FState.StringNumber)
            range = std::pair{blockRanges.Get(2 * i), blockRanges.Get(2 * i + 1)};
    return range;
}

// Asks the server before the reset begins, so a call that throws leaves the present rows as they
// are and no reset half open.
void TStringDetailTableModel::SetupTableRows(TCvServerModule &server)
{
    TIntegerList stringNumbers, blockRanges;
    server.GetStringsAndMonoblockForSite(FState.R3300ID, stringNumbers, blockRanges);
    SetupTableRows(stringNumbers, blockRanges);
}

void TStringDetailTableModel::SetupLithiumTableRows(TCvServerModule &server)
{
    TIntegerList stringNumbers, blockRanges;
    server.GetStringsAndMonoblockForSite(FState.R3300ID, stringNumbers, blockRanges);
    SetupLithiumTableRows(stringNumbers, blockRanges);
}

void TStringDetailTableModel::SetupTableRows(const TIntegerList &stringNumbers, const TIntegerList &blockRanges)
{
    // Indexes handed out earlier point into FRows; the reset around the rebuild tells views to
    // discard them.
    beginResetModel();
    FTableRows.clear();
    FRows.clear();
    // A string that is not listed leaves the table empty, and so does a range whose last block
    // lies below its first. Both ends are included: 25 to 48 makes 24 rows.
    if (const auto range = StringRange(stringNumbers, blockRanges))
        for (int block = range->first; block <= range->second; ++block) {
            auto row = std::make_unique<TStringDetailTableNode>();
            row->Position = block;
            FTableRows.push_back(block);
            FRows.push_back(std::move(row));
        }
    endResetModel();
}

void TStringDetailTableModel::SetupLithiumTableRows(const TIntegerList &stringNumbers,
                                                    const TIntegerList &blockRanges)
{
    beginResetModel();
    FTableRows.clear();
    FRows.clear();
    if (const auto range = StringRange(stringNumbers, blockRanges)) {
        // A module may start on the last block itself (17 blocks, or one).
        int moduleNumber = 1;
        // Steps by whole modules of eight. Blocks 1 to 16 give modules starting at 1 and 9; the
        // next start, 17, is past the end. With 17 blocks a third module starts at 17 and gets its
        // full eight rows, 17 to 24.
        for (int first = range->first; first <= range->second; first += BlocksPerModule) {
            auto module = std::make_unique<TStringDetailTableNode>();
            module->IsGroupHeader = true;
            module->Position = module->MonoblockStart = first;
            module->MonoblockEnd = first + BlocksPerModule;
            module->DisplayNumber = moduleNumber++;
            for (int position = 0; position < BlocksPerModule; ++position) {
                auto block = std::make_unique<TStringDetailTableNode>();
                // Position is the place within the module, so the block number goes to
                // DisplayNumber: in the module starting at 9, place 3 is block 12.
                block->Position = position;
                block->DisplayNumber = first + position;
                block->Parent = module.get();
                module->Children.push_back(std::move(block));
            }
            FRows.push_back(std::move(module));
        }
    }
    endResetModel();
}

void TStringDetailTableModel::Clear()
{
    beginResetModel();
    ClearColumns();
    FRows.clear();
    FOhmicGroupsVisible = false;
    endResetModel();
}

// Signals a repaint without touching the nodes, so selection and expanded modules survive, unlike
// after a reset.
void TStringDetailTableModel::ReadingsChanged()
{
    if (FRows.empty() || FHeader.empty())
        return;
    const int lastColumn = static_cast<int>(FHeader.size()) - 1;
    emit dataChanged(index(0, 0), index(static_cast<int>(FRows.size()) - 1, lastColumn));
    for (int row = 0; row < static_cast<int>(FRows.size()); ++row) {
        const auto &children = FRows[row]->Children;
        if (children.empty())
            continue;
        const QModelIndex module = index(row, 0);
        // A dataChanged range covers cells under one parent only, so the blocks of each module
        // need a signal of their own.
        emit dataChanged(index(0, 0, module), index(static_cast<int>(children.size()) - 1, lastColumn, module));
    }
}

int TStringDetailTableModel::ColumnWidth(int column) const
{
    return column >= 0 && column < static_cast<int>(FHeader.size()) ? FHeader[column].Width : 0;
}

bool TStringDetailTableModel::ColumnVisible(int column) const
{
    return column >= 0 && column < static_cast<int>(FHeader.size()) && FHeader[column].Visible;
}

// ---- cells ----

QString TStringDetailTableModel::CellText(TStringDetailTableNode &node, int column) const
{
    // The flag from the last column setup decides, not the node; rows of the other kind would be
    // read with the wrong meaning of Position.
    return FLithium ? LithiumText(node, column) : LeadAcidText(node, column);
}

std::optional<QColor> TStringDetailTableModel::CellColor(TStringDetailTableNode &node, int column) const
{
    return FLithium ? LithiumColor(node, column) : LeadAcidColor(node, column);
}

QString TStringDetailTableModel::LeadAcidText(TStringDetailTableNode &node, int column) const
{
    if (column < 0 || column >= FColumns.Count())
        return QStringLiteral("-");
    const TMeasurementTableColumn *record = FColumns.GetItem(column);
    if (record->GetFieldType() == FieldMonoblock)
        return QString::number(node.Position);
    // Finds the key first and the reading by it, so that the node can keep the key. The node then
    // holds the key of the cell asked for last, whatever its column.
    const int key = FState.PointBroker.GetDataPointKey(FState.R3300ID, FState.StringNumber, node.Position,
                                                       record->GetDeviceType());
    node.DataPointKey = key;
    const TDataPointWithLimit *reading = FState.PointBroker.GetDataPointByKey(key);
    if (reading == nullptr)
        return QStringLiteral("-");
    return Text(DecodeMeasurementValue(record->GetDeviceType(), false, {},
                                       ReadingValue(reading, record->GetFieldType())));
}

std::optional<QColor> TStringDetailTableModel::LeadAcidColor(const TStringDetailTableNode &node, int column) const
{
    if (column < 0 || column >= FColumns.Count())
        return std::nullopt;
    const TMeasurementTableColumn *record = FColumns.GetItem(column);
    if (record->GetFieldType() != FieldValue)
        return std::nullopt;
    const TDataPointWithLimit *reading = FState.PointBroker.GetDataPoint(FState.R3300ID, FState.StringNumber,
                                                                         node.Position, record->GetDeviceType());
    if (reading == nullptr)
        return std::nullopt;
    // Later states paint over earlier ones: a block being measured shows
    // that, whatever its warning or alarm.
    if (reading->GetIsProcessing())
        return MeasuringColor;
    if (reading->GetIsProcessingNext())
        return PendingColor;
    if (reading->GetInAlarm())
        return AlarmColor;
    if (reading->GetInWarning())
        return WarningColor;
    return std::nullopt;
}

// Looks up the cache keys of one module row. Readings of the module as a whole are filed under its
// first block: for the module starting at 9, the module voltage is asked for as block 9.
void TStringDetailTableModel::FillModuleKeys(TStringDetailTableNode &module) const
{
    // The voltage list doubles as the sign that the keys are filled. With refreshing off, a module
    // whose voltage list is still empty is looked up again for each cell until some keys are
    // found.
    if (!FState.Variant.RefreshModuleKeys && module.GroupVoltageIds.Count() > 0)
        return;
    const TDataPointWithLimitBroker &broker = FState.PointBroker;
    const int r3300 = FState.R3300ID;
    const int string = FState.StringNumber;
    const auto fill = [&](TIntegerList &list, int type) {
        std::vector<int> keys;
        broker.GetDataPointKeys(r3300, string, module.MonoblockStart, BlocksPerModule, type, keys);
        // Without the clear, a refresh would append the same keys again and the list would grow
        // with each paint.
        list.Clear();
        for (const int key : keys)
            list.Add(key);
    };
    fill(module.GroupVoltageIds, BlockVoltage);
    fill(module.GroupTemperatureIds, BlockTemperature);
    const int first = module.MonoblockStart;
    module.ModuleVoltageKey = broker.GetDataPointKey(r3300, string, first, ModuleVoltage);
    module.ModuleVoltageSumKey = broker.GetDataPointKey(r3300, string, first, ModuleSumVoltage);
    module.ModuleSenseVoltageKey = broker.GetDataPointKey(r3300, string, first, ModuleSenseDiff);
    module.ModuleVoltageVariationKey = broker.GetDataPointKey(r3300, string, first, ModuleVoltageVariation);
    module.ModuleTempVariationKey = broker.GetDataPointKey(r3300, string, first, ModuleTemperatureVariation);
}

QString TStringDetailTableModel::LithiumText(TStringDetailTableNode &node, int column) const
{
    const TDataPointWithLimitBroker &broker = FState.PointBroker;
    // Module readings are formatted as block voltages or temperatures, whatever their own type; a
    // missing one gives an empty text.
    const auto reading = [&](int key, int formatType, bool asVariation) {
        const TDataPointWithLimit *point = broker.GetDataPointByKey(key);
        return point ? Text(LithiumDisplayValue(formatType, asVariation, point->GetValue())) : QString();
    };
    const auto range = [&](const TIntegerList &keys, int formatType) {
        double min = 0, max = 0;
        LithiumTableDiff(broker, keys, min, max);
        return Text(LithiumDisplayValue(formatType, false, min) + " - " + LithiumDisplayValue(formatType, false, max));
    };

    if (node.IsGroupHeader) {
        FillModuleKeys(node);
        switch (column) {
        case ColumnModule:
            return QString::number(node.DisplayNumber);
        case ColumnModuleVoltage:
            return reading(node.ModuleVoltageKey, BlockVoltage, false);
        case ColumnModuleSum:
            return reading(node.ModuleVoltageSumKey, BlockVoltage, false);
        case ColumnSenseDiff:
            return reading(node.ModuleSenseVoltageKey, BlockVoltage, true);
        case ColumnVoltageVariation:
            return reading(node.ModuleVoltageVariationKey, BlockVoltage, true);
        case ColumnTemperatureVariation:
            return reading(node.ModuleTempVariationKey, BlockTemperature, true);
        case ColumnBlock:
            // The last number is the start plus seven: a module from 9 shows 9 - 16. MonoblockEnd
            // would be one too far, as it holds 17 for the same module.
            return QStringLiteral("%1 - %2").arg(node.MonoblockStart).arg(node.MonoblockStart + BlocksPerModule - 1);
        case ColumnBlockVoltage:
            return range(node.GroupVoltageIds, BlockVoltage);
        case ColumnBlockTemperature:
            return range(node.GroupTemperatureIds, BlockTemperature);
        default:
            return {};
        }
    }

    // A block's readings are looked up by its own number: a block without
    // a reading must not show its neighbour's.
    const auto blockReading = [&](int type, bool &alarm, bool &warning) {
        const TDataPointWithLimit *point =
            broker.GetDataPoint(FState.R3300ID, FState.StringNumber, node.DisplayNumber, type);
        if (point == nullptr)
            return QString();
        alarm = point->GetInAlarm();
        warning = point->GetInWarning();
        return Text(LithiumDisplayValue(type, false, point->GetValue()));
    };
    switch (column) {
    case ColumnBlock:
        return QString::number(node.DisplayNumber);
    case ColumnBlockVoltage:
        return blockReading(BlockVoltage, node.HasVoltageAlarm, node.HasVoltageWarning);
    case ColumnBlockTemperature:
        return blockReading(BlockTemperature, node.HasTemperatureAlarm, node.HasTemperatureWarning);
    default:
        return {};
    }
}

std::optional<QColor> TStringDetailTableModel::LithiumColor(TStringDetailTableNode &node, int column) const
{
    const TDataPointWithLimitBroker &broker = FState.PointBroker;
    if (node.IsGroupHeader) {
        FillModuleKeys(node);
        switch (column) {
        case ColumnSenseDiff:
            return LithiumReadingColor(broker.GetDataPointByKey(node.ModuleSenseVoltageKey));
        case ColumnVoltageVariation:
            return LithiumReadingColor(broker.GetDataPointByKey(node.ModuleVoltageVariationKey));
        case ColumnTemperatureVariation:
            return LithiumReadingColor(broker.GetDataPointByKey(node.ModuleTempVariationKey));
        default:
            return std::nullopt;
        }
    }
    const auto blockColor = [&](int type) {
        return LithiumReadingColor(broker.GetDataPoint(FState.R3300ID, FState.StringNumber, node.DisplayNumber, type));
    };
    switch (column) {
    case ColumnBlockVoltage:
        return blockColor(BlockVoltage);
    case ColumnBlockTemperature:
        return blockColor(BlockTemperature);
    default:
        return std::nullopt;
    }
}

QString TStringDetailTableModel::CellHint(const TStringDetailTableNode &node, int column) const
{
    if (!FErrorCodes || FLithium || column < 0 || column >= FColumns.Count())
        return {};
    const TMeasurementTableColumn *record = FColumns.GetItem(column);
    const TDataPointWithLimit *reading = FState.PointBroker.GetDataPoint(FState.R3300ID, FState.StringNumber,
                                                                         node.Position, record->GetDeviceType());
    // A valid value needs no hint. An invalid one stands for an error code, which GetErrorCode
    // derives from the type and the value. The value is tested on limit columns as well, not the
    // limit.
    if (reading == nullptr || MeasurementIsValid(reading->GetValue()))
        return {};
    const std::string code = GetErrorCode(record->GetDeviceType(), reading->GetValue());
    const char *model = FState.MonitorType == 1 ? "R3300" : FState.MonitorType == 2 ? "R3302" : "";
    return Text(code + ":" + FErrorCodes->GetErrorDescription(model, code));
}

// ---- the item model ----

TStringDetailTableNode *TStringDetailTableModel::NodeAt(const QModelIndex &index) const
{
    // The cast holds because createIndex is called only in index() and parent(), both with a node
    // of this model. An index from another model must not be passed in.
    return index.isValid() ? static_cast<TStringDetailTableNode *>(index.internalPointer()) : nullptr;
}

const TStringDetailTableNode *TStringDetailTableModel::Node(const QModelIndex &index) const
{
    return NodeAt(index);
}

const std::vector<std::unique_ptr<TStringDetailTableNode>> &
TStringDetailTableModel::Siblings(const QModelIndex &parent) const
{
    // An invalid parent means the top level, as Qt defines it. A lead-acid row or a block has an
    // empty Children list, so it reports no rows below.
    const TStringDetailTableNode *node = NodeAt(parent);
    return node ? node->Children : FRows;
}

QModelIndex TStringDetailTableModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return {};
    const auto &rows = Siblings(parent);
    if (row < 0 || row >= static_cast<int>(rows.size()) || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column, rows[row].get());
}

QModelIndex TStringDetailTableModel::parent(const QModelIndex &child) const
{
    const TStringDetailTableNode *node = NodeAt(child);
    if (node == nullptr || node->Parent == nullptr)
        return {};
    // Nodes do not store their row, so the parent's is found by comparing pointers. The index
    // returned is in column 0, the only column index() accepts for a parent. Parents are top-level
    // rows, so searching FRows is enough.
    for (int row = 0; row < static_cast<int>(FRows.size()); ++row)
        if (FRows[row].get() == node->Parent)
            return createIndex(row, 0, node->Parent);
    return {};
}

int TStringDetailTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return static_cast<int>(Siblings(parent).size());
}

int TStringDetailTableModel::columnCount(const QModelIndex &) const
{
    return static_cast<int>(FHeader.size());
}

QVariant TStringDetailTableModel::data(const QModelIndex &index, int role) const
{
    // The node is handed on as non-const although data() is const: text and colour lookups store
    // keys and flags in it.
    TStringDetailTableNode *node = NodeAt(index);
    if (node == nullptr)
        return {};
    // Cells are made while Qt paints: nothing may be thrown through it.
    try {
        switch (role) {
        case Qt::DisplayRole:
            return CellText(*node, index.column());
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::ToolTipRole: {
            const QString hint = CellHint(*node, index.column());
            return hint.isEmpty() ? QVariant() : QVariant(hint);
        }
        case CellFillRole:
            if (const auto color = CellColor(*node, index.column()))
                return *color;
            return {};
        default:
            return {};
        }
    } catch (const std::exception &) {
        return {};
    }
}

QVariant TStringDetailTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(FHeader.size()))
        return {};
    if (role == Qt::DisplayRole)
        return FHeader[section].Caption;
    return {};
}

Qt::ItemFlags TStringDetailTableModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
