/*
 * Edits battery types: a list on the left, the chosen record's parameters and two tables on the
 * right. The items panel moves values between the record and the edits registered with it, but the
 * tables are not registered. Each table therefore has a hidden edit holding its text form: showing
 * a record decodes the text into a pair of parallel arrays and then into rows, and BeforeSave goes
 * the other way, from rows to arrays to text. The arrays are working copies that adding or
 * deleting a row does not touch.
 */
#include "client/settings/uBatteryTypeView.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uItemVCL.h"
#include "client/foundation/uItemsPanel.h"
#include "client/foundation/uVeltoButtons.h"
#include "client/settings/uBatteryWarning.h"
#include "client/settings/uClientBatteryTypeList.h"
#include "model/topology/uBatteryType.h"
#include "model/users/uVeltoAction.h"

#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <string>

using namespace kroshare;
using namespace model;

namespace {

constexpr int ToolbarGap = 219;
constexpr int LeadingColumnWidth = 10;
// The capacity table's columns after the leading one.
constexpr int CurrentColumn = 1;
// Column 2 is the narrow untitled spacer between the current and the time, so the hours start at
// 3.
constexpr int HoursColumn = 3;
constexpr int MinutesColumn = 4;
// The life-time table's.
constexpr int DepthColumn = 1;
constexpr int CyclesColumn = 2;

QString Text(const std::string &text)
{
    return QString::fromStdString(text);
}

// A cell that was never set has no item at all, which is why the null case gives an empty text.
// The number conversions further down turn such a text into 0 or a default.
std::string CellText(const QTableWidget &table, int row, int column)
{
    const QTableWidgetItem *cell = table.item(row, column);
    if (!cell)
        return {};
    const std::string text = cell->text().toStdString();
    return std::string(Trim(text));
}

// The table owns the new item and deletes the one it replaces, so a refill can call this again for
// the same cell. Row 0 holds the titles and loses its editable flag here, which keeps the delegate
// from opening an editor on it.
void SetCell(QTableWidget &table, int row, int column, const QString &text)
{
    auto *cell = new QTableWidgetItem(text);
    if (row == 0)
        cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
    table.setItem(row, column, cell);
}

// The tables' cells take the digits 0 to 9 and backspace only; the title
// row is not editable at all. The title row and the leading column are
// painted as the table's fixed cells.
class TDigitsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call fills the option from the index, including the background, so the fixed
        // cells' brush has to be set after it.
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.row() == 0 || index.column() == 0)
            option->backgroundBrush = option->palette.button();
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The pattern also accepts an empty text, so a cell can be cleared. The validator is a
        // child of the editor and is deleted with it.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), line));
        return editor;
    }
};

// Only the title row, with its titles and the column widths.
void SetUpTable(QTableWidget &table, const std::vector<std::pair<QString, int>> &columns)
{
    // One more than the titles, for the leading column: the capacity table's four entries give
    // columns 0 to 4, and entry 0 lands in column 1.
    table.setColumnCount(static_cast<int>(columns.size()) + 1);
    table.setRowCount(1);
    table.horizontalHeader()->hide();
    table.verticalHeader()->hide();
    // The header's least section size would widen the leading column and
    // the capacity table's 4-pixel spacer into what looks like an empty
    // column of values.
    table.horizontalHeader()->setMinimumSectionSize(1);
    table.setColumnWidth(0, LeadingColumnWidth);
    // The view does not take ownership of a delegate, so the table is made its parent.
    table.setItemDelegate(new TDigitsDelegate(&table));
    SetCell(table, 0, 0, QString());
    for (int column = 1; column <= static_cast<int>(columns.size()); ++column) {
        SetCell(table, 0, column, columns[column - 1].first);
        table.setColumnWidth(column, columns[column - 1].second);
    }
}

// Turns a text the conversion refuses into 0, so that one bad cell does not stop the save. Other
// exceptions pass through.
double NumberOrZero(const std::string &text)
{
    try {
        return KroStrToFloat(text);
    } catch (const EConvertError &) {
        return 0;
    }
}

// Moves every row below the cursor's up one place and drops the last.
void DeleteCursorRow(QTableWidget &table)
{
    // The current row is -1 when no cell is current and 0 on the titles; neither may be removed.
    const int row = table.currentRow();
    if (row <= 0)
        return;
    table.removeRow(row);
}

// Makes an edit tied to a record's field by name. The object name comes from the field and not
// from the member that holds the edit: edCapacity, made for "CapStd", is found as "edCapStd".
TEditItem *BoundEdit(QWidget *parent, const char *field, int digits)
{
    auto *edit = new TEditItem(parent);
    edit->setObjectName(QString::fromUtf8("ed") + QString::fromUtf8(field));
    edit->ItemController().SetFieldName(field);
    edit->SetDigits(digits);
    return edit;
}

// Puts the widgets side by side in one container, so that a form row can hold an edit with its
// units. The container becomes their parent, which gives the labels created without one an owner.
// The stretch at the end keeps them to the left.
QWidget *Row(QWidget *parent, std::initializer_list<QWidget *> widgets)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : widgets) {
        widget->setParent(row);
        layout->addWidget(widget);
    }
    layout->addStretch();
    return row;
}

} // namespace

TBatteryTypeView::TBatteryTypeView(QWidget *owner)
    : TBaseVeltoForm(owner), FBatteryWarning(std::make_unique<TBatteryWarning>())
{
    setObjectName(QStringLiteral("BatteryTypeView"));

    // ---- the list ----
    gbBatteryTypes = new QGroupBox(QStringLiteral("Battery Types"), pnBaseBody);
    pnItems = new TGridItemsPanel(gbBatteryTypes);
    auto *listLayout = new QVBoxLayout(gbBatteryTypes);
    listLayout->addWidget(pnItems);
    TItemGrid &grid = pnItems->Grid();
    grid.SetUseColumnData(true);
    for (const auto &[title, width] : {std::pair{"Manufacturer", 140}, std::pair{"Model", 144}}) {
        TItemGridColumnData &column = grid.ColumnData().Add();
        column.SetTitle(title);
        column.SetWidth(width);
    }
    grid.SetAlternatingRowColor(QColor(0xF6, 0xF6, 0xF6));
    // The cast relies on the list holding battery types only. Column 0 is the manufacturer, and
    // any other column shows the model.
    grid.SetOnFillValue([](TCustomItemGrid &, int column, TItem *item, std::string &value, QColor &, QColor &) {
        const auto *type = static_cast<const TBatteryType *>(item);
        value = column == 0 ? type->GetManufacturer() : type->GetModel();
    });

    // ---- the parameters ----
    gbParameters = new QGroupBox(QStringLiteral("Battery Parameters"), pnBaseBody);
    gbParameters->setMinimumWidth(320);
    edManufacturer = BoundEdit(gbParameters, "Manufacturer", 0);
    edModel = BoundEdit(gbParameters, "Model", 0);
    edCapacity = BoundEdit(gbParameters, "CapStd", 1);
    edRateHours = BoundEdit(gbParameters, "K2", 0);
    edDesignLife = BoundEdit(gbParameters, "K1", 1);
    edVoltage = BoundEdit(gbParameters, "Vm", 1);
    edDesignTemperature = BoundEdit(gbParameters, "TempStd", 1);
    edTemperatureCoefficient = BoundEdit(gbParameters, "Tcompn", 3);
    edCapacityTable = BoundEdit(gbParameters, "CapacityTable", 0);
    edLifeTable = BoundEdit(gbParameters, "LifetimeCyclesTable", 0);
    // These four stay out of sight but are registered with the panel below like the visible edits,
    // so their fields take part in showing and saving a record.
    for (TEditItem *hidden : {edDesignTemperature, edTemperatureCoefficient, edCapacityTable, edLifeTable})
        hidden->hide();
    // Each showing of a record fills the tables from its texts.
    edCapacityTable->SetOnUpdateFromItem([this](QWidget &, TItem *item) {
        // The panel may have no current record; there is then nothing to decode, and the rows stay
        // as they are.
        if (item)
            ShowCapacityTable(static_cast<const TBatteryType &>(*item));
    });
    edLifeTable->SetOnUpdateFromItem([this](QWidget &, TItem *item) {
        if (item)
            ShowLifeTimeTable(static_cast<const TBatteryType &>(*item));
    });

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Manufacturer"), edManufacturer);
    form->addRow(QStringLiteral("Model"), edModel);
    form->addRow(QStringLiteral("Capacity"),
                 Row(gbParameters, {edCapacity, new QLabel(QStringLiteral("Ah")), new QLabel(QStringLiteral("@")),
                                    edRateHours, new QLabel(QStringLiteral("Hour(s)"))}));
    form->addRow(QStringLiteral("Design Life"), Row(gbParameters, {edDesignLife, new QLabel(QStringLiteral("Years"))}));
    form->addRow(QStringLiteral("Battery Voltage"),
                 Row(gbParameters, {edVoltage, new QLabel(QStringLiteral("V"))}));
    form->addRow(QString(), new QLabel(QStringLiteral("(1, 2, 4, 6, 8, 12 or 16V)"), gbParameters));
    auto *note = new QLabel(QStringLiteral("Note: The details below are only required for the cycling section in the "
                                           "Discharge Activity Report and not relevant for float applications."),
                            gbParameters);
    note->setWordWrap(true);
    QFont bold = note->font();
    bold.setBold(true);
    note->setFont(bold);

    pcTables = new QTabWidget(gbParameters);
    // Builds one tab and hands the table and its two buttons back through the reference
    // parameters. The members are set by these calls, so the table setup and the button
    // connections have to come after them.
    const auto page = [this](const QString &title, const QString &text, QTableWidget *&table, QPushButton *&add,
                             QPushButton *&remove) {
        auto *sheet = new QWidget(pcTables);
        auto *layout = new QVBoxLayout(sheet);
        layout->addWidget(new QLabel(text, sheet));
        table = new QTableWidget(sheet);
        layout->addWidget(table);
        add = new QPushButton(QStringLiteral("Add"), sheet);
        remove = new QPushButton(QStringLiteral("Delete"), sheet);
        layout->addWidget(Row(sheet, {add, remove}));
        pcTables->addTab(sheet, title);
    };
    page(QStringLiteral("Capacity"), QStringLiteral("Enter discharge current for duration."), sgCapacity,
         bnAddCapacity, bnDeleteCapacity);
    page(QStringLiteral("Life Time"), QStringLiteral("Enter number of cycles for depth of discharge."), sgLifeTime,
         bnAddLifeTime, bnDeleteLifeTime);
    sgCapacity->setObjectName(QStringLiteral("sgCapacity"));
    sgLifeTime->setObjectName(QStringLiteral("sgLifeTime"));
    SetUpTable(*sgCapacity, {{QStringLiteral(" Current(A)"), 85},
                             {QString(), 4},
                             {QStringLiteral(" Hrs"), 40},
                             {QStringLiteral(" Min"), 40}});
    SetUpTable(*sgLifeTime,
               {{QStringLiteral(" Depth of Discharge (%)"), 200}, {QStringLiteral(" Number of Cycles"), 200}});
    connect(bnAddCapacity, &QPushButton::clicked, this, [this] { AddCapacityRow(); });
    connect(bnDeleteCapacity, &QPushButton::clicked, this, [this] { DeleteCapacityRow(); });
    connect(bnAddLifeTime, &QPushButton::clicked, this, [this] { AddLifeTimeRow(); });
    connect(bnDeleteLifeTime, &QPushButton::clicked, this, [this] { DeleteLifeTimeRow(); });

    auto *parameters = new QVBoxLayout(gbParameters);
    parameters->addLayout(form);
    // A hidden widget takes no room in a layout, so these leave no gap between the form and the
    // note.
    for (TEditItem *hidden : {edDesignTemperature, edTemperatureCoefficient, edCapacityTable, edLifeTable})
        parameters->addWidget(hidden);
    parameters->addWidget(note);
    parameters->addWidget(pcTables, 1);

    auto *columns = new QHBoxLayout;
    columns->addWidget(gbBatteryTypes, 1);
    columns->addWidget(gbParameters, 1);
    Body().addLayout(columns);

    // ---- the list's records and the bound controls ----
    FBatteryTypes = std::make_unique<TClientBatteryTypeList>();
    // A failed load is reported and does not stop the construction: the view still opens, with
    // whatever the list then holds.
    try {
        FBatteryTypes->LoadItems();
    } catch (const std::exception &e) {
        ReportClientException(e);
    }
    // The panel gets a plain pointer while the view keeps ownership, hence the release in the
    // destructor.
    pnItems->SetManagedItems(FBatteryTypes.get());
    // All ten edits made by BoundEdit belong here, the hidden ones too. A new bound edit has to be
    // added to this list as well, or the panel will not know of it.
    for (TEditItem *edit : {edCapacity, edRateHours, edDesignTemperature, edTemperatureCoefficient, edManufacturer,
                            edModel, edDesignLife, edVoltage, edCapacityTable, edLifeTable})
        pnItems->RegisterItemControl(*edit);
    pnItems->SetFocusControl(edManufacturer);

    // ---- the toolbar ----
    bnNew = new TCvAddButton(PanelSite);
    bnDelete = new TCvDeleteButton(PanelSite);
    bnEdit = new TCvEditButton(PanelSite);
    bnCancel = new TCvCancelButton(PanelSite);
    bnSave = new TCvSaveButton(PanelSite);
    const std::pair<QToolButton *, TSecureAction *> buttons[] = {
        {bnNew, &pnItems->ActionAdd()},       {bnDelete, &pnItems->ActionDelete()},
        {bnEdit, &pnItems->ActionEdit()},     {bnCancel, &pnItems->ActionCancel()},
        {bnSave, &pnItems->ActionSave()}};
    // The five actions share one action ID, so the same right governs them all. The gap after
    // Delete sets New and Delete apart from the three editing buttons.
    for (const auto &[button, action] : buttons) {
        action->SetActionID(ACTION_BATTERY_TYPES_EDIT);
        button->setDefaultAction(action);
        SiteBar().addWidget(button);
        if (button == bnDelete)
            SiteBar().addSpacing(ToolbarGap);
    }
    // A tool button follows its default action, so the new text reaches the button although it was
    // attached earlier.
    pnItems->ActionAdd().setText(QStringLiteral("New"));
    SiteBar().addStretch();

    // The panel does not know the tables, so these callbacks switch them along with the editing
    // state: on for a new or edited record, off after a click on Save or Cancel.
    pnItems->SetOnAfterAdd([this](TItem *) { SetTablesEnabled(true); });
    pnItems->SetOnBeginEdit([this](TItem *) { SetTablesEnabled(true); });
    pnItems->SetOnBeforeSave([this](TItem *) { BeforeSave(); });
    pnItems->SetOnSaveClick([this](TItem *) { SetTablesEnabled(false); });
    pnItems->SetOnCancelClick([this](TItem *) { SetTablesEnabled(false); });
    // The view starts in browsing state, with the tables locked.
    SetTablesEnabled(false);
}

// The panel and its controls outlive the list (they are children of the
// form), so they let go of its records first.
TBatteryTypeView::~TBatteryTypeView()
{
    // This body runs before the members are destroyed, so the list and its records still exist
    // here. The current record is released before the list that holds it.
    pnItems->SetCurrentItem(nullptr);
    pnItems->SetManagedItems(nullptr);
}

// Covers the tables and their buttons but not the tab widget, so both pages can still be looked at
// while browsing.
void TBatteryTypeView::SetTablesEnabled(bool enabled)
{
    for (QWidget *control : std::initializer_list<QWidget *>{sgCapacity, sgLifeTime, bnAddCapacity, bnDeleteCapacity,
                                                             bnAddLifeTime, bnDeleteLifeTime})
        control->setEnabled(enabled);
}

// Copies the record's text into the hidden edit as well, so that the edit and the rows start from
// the same value. The minutes array goes first and the currents second, the same order in which
// CapacityTableToText passes them back.
void TBatteryTypeView::ShowCapacityTable(const TBatteryType &type)
{
    edCapacityTable->setText(Text(type.GetCapacityTable()));
    LoadArraysFromString(FBatCapMinutes, FBatCapCurrents, type.GetCapacityTable());
    FillCapacityTable();
}

// Works like ShowCapacityTable, with the depths as the first array and the cycles as the second.
void TBatteryTypeView::ShowLifeTimeTable(const TBatteryType &type)
{
    edLifeTable->setText(Text(type.GetLifetimeCyclesTable()));
    LoadArraysFromString(FBatLifeDepth, FBatLifeCycles, type.GetLifetimeCyclesTable());
    FillLifeTimeTable();
}

// Sets one row per pair below the titles, so empty arrays leave the title row alone, and a shorter
// table drops its surplus rows. The time is stored in minutes and split for display: 90 becomes 1
// hour and 30 minutes. Both arrays must have the same length, since one index serves both.
void TBatteryTypeView::FillCapacityTable()
{
    sgCapacity->setRowCount(static_cast<int>(FBatCapMinutes.size()) + 1);
    for (std::size_t pair = 0; pair < FBatCapMinutes.size(); ++pair) {
        const int row = static_cast<int>(pair) + 1;
        SetCell(*sgCapacity, row, CurrentColumn, Text(KroFloatToStr(FBatCapCurrents[pair])));
        SetCell(*sgCapacity, row, HoursColumn, QString::number(FBatCapMinutes[pair] / 60));
        SetCell(*sgCapacity, row, MinutesColumn, QString::number(FBatCapMinutes[pair] % 60));
    }
}

// Pair 0 goes to row 1, under the titles. Depths are whole numbers, while cycles are
// floating-point values and need KroFloatToStr.
void TBatteryTypeView::FillLifeTimeTable()
{
    sgLifeTime->setRowCount(static_cast<int>(FBatLifeDepth.size()) + 1);
    for (std::size_t pair = 0; pair < FBatLifeDepth.size(); ++pair) {
        const int row = static_cast<int>(pair) + 1;
        SetCell(*sgLifeTime, row, DepthColumn, QString::number(FBatLifeDepth[pair]));
        SetCell(*sgLifeTime, row, CyclesColumn, Text(KroFloatToStr(FBatLifeCycles[pair])));
    }
}

void TBatteryTypeView::AddCapacityRow()
{
    // The old row count is the index of the new last row: with the titles and two pairs it is 3,
    // and the table grows to 4 rows.
    const int row = sgCapacity->rowCount();
    sgCapacity->setRowCount(row + 1);
    // The zeros give each value cell an item to start from. The pair enters the arrays when
    // BeforeSave reads the rows.
    SetCell(*sgCapacity, row, CurrentColumn, QStringLiteral("0"));
    SetCell(*sgCapacity, row, HoursColumn, QStringLiteral("0"));
    SetCell(*sgCapacity, row, MinutesColumn, QStringLiteral("0"));
}

void TBatteryTypeView::AddLifeTimeRow()
{
    // Taken before the table grows, as in AddCapacityRow, so it points at the added row.
    const int row = sgLifeTime->rowCount();
    sgLifeTime->setRowCount(row + 1);
    SetCell(*sgLifeTime, row, DepthColumn, QStringLiteral("0"));
    SetCell(*sgLifeTime, row, CyclesColumn, QStringLiteral("0"));
}

void TBatteryTypeView::DeleteCapacityRow()
{
    // Removes the row from the screen only; the arrays and the hidden text follow when BeforeSave
    // rebuilds them.
    DeleteCursorRow(*sgCapacity);
}

void TBatteryTypeView::DeleteLifeTimeRow()
{
    DeleteCursorRow(*sgLifeTime);
}

// Runs before the panel saves, so that the hidden edits already hold the tables' new texts when
// their fields are stored. CheckParameters returns no verdict: after its warning is closed, both
// tables are still converted.
void TBatteryTypeView::BeforeSave()
{
    CheckParameters();
    CapacityTableToText();
    LifeTimeTableToText();
}

// A parameter that is not a number is left to the save, which then refuses
// it with the conversion error and stays editing.
void TBatteryTypeView::CheckParameters()
{
    bool complete = true;
    for (const TEditItem *edit :
         {edCapacity, edRateHours, edTemperatureCoefficient, edDesignTemperature, edDesignLife, edVoltage}) {
        const std::string whole = edit->text().toStdString();
        const std::string text(Trim(whole));
        if (text.empty()) {
            // A blank counts as incomplete, just like a zero such as "0.0" below. The loop goes
            // on, because a later parameter that is not a number still has to suppress the
            // warning.
            complete = false;
            continue;
        }
        try {
            if (KroStrToFloat(text) == 0)
                complete = false;
        } catch (const EConvertError &) {
            // Leaves without the warning even if an earlier parameter was blank: with an empty
            // capacity and "abc" as voltage, no dialog appears.
            return;
        }
    }
    if (!complete)
        FBatteryWarning->exec();
}

void TBatteryTypeView::CapacityTableToText()
{
    FBatCapMinutes.clear();
    FBatCapCurrents.clear();
    // Starts at 1 to pass over the titles.
    for (int row = 1; row < sgCapacity->rowCount(); ++row) {
        // Blank or unreadable hours and minutes count as 0. Minutes above 59 are accepted: 0 hours
        // and 90 minutes give 90, which the refill below shows as 1 and 30.
        FBatCapMinutes.push_back(StrToIntDef(CellText(*sgCapacity, row, HoursColumn), 0) * 60 +
                                 StrToIntDef(CellText(*sgCapacity, row, MinutesColumn), 0));
        FBatCapCurrents.push_back(NumberOrZero(CellText(*sgCapacity, row, CurrentColumn)));
    }
    // Sorting comes before the text is made, so the stored text and the refilled rows have the
    // same order.
    SortBatterySpecTable(FBatCapMinutes, FBatCapCurrents);
    edCapacityTable->setText(Text(ArraysAsString(FBatCapMinutes, FBatCapCurrents)));
    // Redraws the rows from the arrays, so that the user sees the values as they were read and not
    // as they were typed.
    FillCapacityTable();
}

// Mirrors CapacityTableToText without the time arithmetic: a row with "50" and "1200" becomes
// depth 50 and 1200 cycles. Clearing the arrays first matters, because they still hold the pairs
// from the last showing or save and the rows are appended.
void TBatteryTypeView::LifeTimeTableToText()
{
    FBatLifeDepth.clear();
    FBatLifeCycles.clear();
    for (int row = 1; row < sgLifeTime->rowCount(); ++row) {
        FBatLifeDepth.push_back(StrToIntDef(CellText(*sgLifeTime, row, DepthColumn), 0));
        FBatLifeCycles.push_back(NumberOrZero(CellText(*sgLifeTime, row, CyclesColumn)));
    }
    SortBatterySpecTable(FBatLifeDepth, FBatLifeCycles);
    // The hidden edit is the table's way into the record; without this line, changes in the rows
    // would not reach the save.
    edLifeTable->setText(Text(ArraysAsString(FBatLifeDepth, FBatLifeCycles)));
    FillLifeTimeTable();
}
