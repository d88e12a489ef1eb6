/*
 * Turns a string's readings into table cells and lays those cells out as a report table.
 * PopulateLithiumReportTable runs first: it writes cells keyed by row number and field name, and
 * answers which rows belong to which module. AddLithiumModuleTable takes both results and builds a
 * header band and a row band per module. The row band holds named items as a template; its OnRow
 * callback looks the cells up again by row and field and fills in text, background and highlight.
 * The field names are the link between the two halves.
 */
#include "client/reporting/uLithiumModuleTable.h"

#include "client/reporting/uLithiumCalculations.h"
#include "client/reporting/uLithiumMeasurementTypes.h"
#include "client/reporting/uReportColor.h"
#include "client/reporting/uReportTableData.h"
#include "model/rules/uDataPointWithLimitBroker.h"

#include <QPainter>

#include <array>

using namespace model;

namespace {

using namespace lithiumtypes;

// The reading is used only for the highlight, so nullptr gives a plain cell. When a reading is in
// both alarm and warning, the alarm colour wins.
void AddCell(TReportTableDatas &cells, int row, const char *field, const std::string &value,
             const TDataPointWithLimit *reading)
{
    TReportTableData *cell = cells.Add();
    cell->SetColumnName(field);
    cell->SetRowNumber(row);
    cell->SetValue(value);
    if (reading && (reading->GetInAlarm() || reading->GetInWarning())) {
        cell->SetHighlight(true);
        cell->SetHighlightColor(reading->GetInAlarm() ? ReportAlarmColorValue : ReportWarningColorValue);
    }
}

// A reading's cell, formatted as formatType; none when there is no reading.
// highlighted: the cell follows the reading's warning and alarm.
void AddReadingCell(TReportTableDatas &cells, int row, const char *field, const TDataPointWithLimit *reading,
                    int formatType, bool asVariation, bool highlighted = true)
{
    // Without a reading no cell is written at all, and LithiumCellText then answers an empty text
    // for that row and field. An invalid reading does get a cell, with empty text.
    if (!reading)
        return;
    AddCell(cells, row, field, LithiumDisplayValue(formatType, asVariation, reading->GetValue()),
            highlighted ? reading : nullptr);
}

// The layout in 1/96 inch: the group header, a block row and the gap after
// a module; the nine texts' left edges and widths.
constexpr double HeaderHeight = 32;
constexpr double RowHeight = 22;
constexpr double FooterHeight = 23;
// FieldLeft, Fields and the captions in AddLithiumModuleTable are read with the same index, so a
// column must be added, moved or removed in all three together.
constexpr std::array<double, 9> FieldLeft{9, 71, 192, 311, 431, 551, 671, 791, 911};
constexpr double FirstFieldWidth = 42;
constexpr double FieldWidth = 96;
constexpr double CaptionWidth = 114;
constexpr std::array<const char *, 9> Fields{FieldModuleNumber,      FieldModuleVoltage,         FieldModuleSum,
                                             FieldModuleSenseDiff,   FieldBlockVoltageRange,     FieldBlockTemperatureRange,
                                             FieldBlockNumber,       FieldBlockVoltage,          FieldBlockTemperature};

// The rows' two backgrounds and the header's, drawn here: "Off" opens a
// module, a shaded band with a rule above; "On" is a plain row with a
// faint rule below.
QImage RowPicture(bool off)
{
    // The picture is as high as RowHeight, which makes 21 its last pixel line, where the "On" rule
    // is drawn. Change the two heights together; the header picture follows HeaderHeight in the
    // same way.
    QImage image(64, 22, QImage::Format_RGB32);
    image.fill(off ? QColor(0xE3, 0xE6, 0xEA) : QColor(Qt::white));
    QPainter painter(&image);
    painter.setPen(off ? QColor(0xB4, 0xB9, 0xC0) : QColor(0xE6, 0xE6, 0xE6));
    painter.drawLine(0, off ? 0 : 21, 63, off ? 0 : 21);
    return image;
}

QImage HeaderPicture()
{
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(QColor(0xC5, 0xCE, 0xD5));
    QPainter painter(&image);
    painter.setPen(QColor(0x5B, 0x59, 0x58));
    painter.drawLine(0, 31, 63, 31);
    return image;
}

reports::TFreeItem ImageItem(const QString &name, const QRectF &rect, const QImage &image)
{
    reports::TFreeItem item;
    item.Kind = reports::TFreeItemKind::Image;
    item.Name = name;
    item.Rect = rect;
    item.Image = image;
    return item;
}

QString BackName(const char *field)
{
    return QString::fromLatin1(field) + QStringLiteral("Back");
}

} // namespace

std::vector<TLithiumModuleRows> PopulateLithiumReportTable(const TDataPointWithLimitBroker &broker, int r3300ID,
                                                           int stringNumber, TReportTableDatas &cells)
{
    cells.Clear();
    std::vector<TLithiumModuleRows> modules;
    TDataPointWithLimits moduleReadings, voltages;
    broker.GetDataPointsForString(r3300ID, stringNumber, AnyDataPointField, ModuleVoltage, moduleReadings);
    broker.GetDataPointsForString(r3300ID, stringNumber, AnyDataPointField, BlockVoltage, voltages);
    // Looks up one reading of this string. Module readings are asked for with the module's first
    // block number, block readings with the block's own.
    const auto reading = [&](int monoblock, int type) {
        return broker.GetDataPoint(r3300ID, stringNumber, monoblock, type);
    };
    int row = 0;
    for (const TDataPointWithLimit *module : moduleReadings.Records()) {
        const int first = module->GetMonoblockNumber();
        const TLithiumModuleRows rows{row, 0};
        // Rounding up turns the first block into a module number counted from 1: block 1 gives 8 /
        // 8 = 1, block 9 gives 16 / 8 = 2.
        AddCell(cells, row, FieldModuleNumber, std::to_string((first + BlocksPerModule - 1) / BlocksPerModule),
                nullptr);
        // The module's voltages are formatted as block voltages and its temperature range as a
        // block temperature variation, so the types passed for formatting differ from those looked
        // up. The sum alone is never highlighted.
        AddReadingCell(cells, row, FieldModuleVoltage, module, BlockVoltage, false);
        AddReadingCell(cells, row, FieldModuleSum, reading(first, ModuleSumVoltage), BlockVoltage, false, false);
        AddReadingCell(cells, row, FieldModuleSenseDiff, reading(first, ModuleSenseDiff), BlockVoltage, false);
        AddReadingCell(cells, row, FieldBlockVoltageRange, reading(first, ModuleVoltageVariation), BlockVoltage,
                       false);
        AddReadingCell(cells, row, FieldBlockTemperatureRange, reading(first, ModuleTemperatureVariation),
                       BlockTemperature, true);
        // The row has not advanced yet, so the module's first block shares its row with the module
        // cells above. Rows come from voltage readings: a block that has only a temperature gets
        // none.
        for (const TDataPointWithLimit *voltage : voltages.Records()) {
            const int block = voltage->GetMonoblockNumber();
            // For a module starting at block 9 this keeps blocks 9 to 16.
            if (block < first || block >= first + BlocksPerModule)
                continue;
            AddCell(cells, row, FieldBlockNumber, std::to_string(block), nullptr);
            AddReadingCell(cells, row, FieldBlockVoltage, voltage, BlockVoltage, false);
            // The temperature of this very block: a module may lack some.
            AddReadingCell(cells, row, FieldBlockTemperature, reading(block, BlockTemperature), BlockTemperature,
                           false);
            ++row;
        }
        // The count is the number of rows written since the module began. With two full modules
        // the answers are {0, 8} and {8, 8}.
        modules.push_back({rows.FirstRow, row - rows.FirstRow});
    }
    return modules;
}

bool LithiumRowIsOff(int row)
{
    // True for rows 0, 8, 16 and so on, counted over the whole table and not from the start of
    // each module.
    return row % BlocksPerModule == 0;
}

QString LithiumCellText(const TReportTableDatas &cells, int row, const std::string &field)
{
    for (const TReportTableData *cell : cells.Records())
        if (cell->GetRowNumber() == row && cell->GetColumnName() == field)
            return QString::fromStdString(cell->GetValue());
    return {};
}

void AddLithiumModuleTable(reports::TBlockList &blocks, double width, const TReportTableDatas &cells,
                           const std::vector<TLithiumModuleRows> &modules, const QString &temperatureCaption)
{
    using namespace reports;
    const QColor grey = ReportColor(ReportTextColorValue);
    const std::array<QString, 9> captions{"Module",  "Voltage (V)", "Sum (V)",     "Sense Var (V)",     "Delta V",
                                          "Delta T", "Block #",     "Voltage (V)", temperatureCaption};
    const QImage header = HeaderPicture();
    const QImage off = RowPicture(true);
    const QImage on = RowPicture(false);
    for (const TLithiumModuleRows &module : modules) {
        TRegion &group = blocks.AddRegion();
        group.KeepTogether = true;

        TFreeBlock &top = group.AddFreeBand(HeaderHeight);
        top.AddItem(ImageItem("Header", {0, 0, width, HeaderHeight}, header));
        for (std::size_t f = 0; f < Fields.size(); ++f) {
            TFreeItem caption;
            caption.Text = captions[f];
            caption.Font = {9, true};
            caption.Color = grey;
            caption.Align = Qt::AlignVCenter | (f == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
            // Captions are wider than their columns, so they are shifted to stay centred: (96 -
            // 114) / 2 = -9, which puts the second caption at 71 - 9 = 62, reaching 9 beyond the
            // column on both sides. The first caption is left-aligned with its column instead.
            caption.Rect = f == 0 ? QRectF(FieldLeft[f], 8, CaptionWidth, 17)
                                  : QRectF(FieldLeft[f] + (FieldWidth - CaptionWidth) / 2, 8, CaptionWidth, 17);
            top.AddItem(caption);
        }

        TFreeBlock &rows = group.AddFreeBand(RowHeight);
        // Both backgrounds are placed on the same spot in the template; OnRow makes exactly one of
        // them visible.
        rows.AddItem(ImageItem("Off", {0, 0, width, RowHeight}, off));
        rows.AddItem(ImageItem("On", {0, 0, width, RowHeight}, on));
        for (std::size_t f = 0; f < Fields.size(); ++f) {
            const QRectF rect(FieldLeft[f], 3, f == 0 ? FirstFieldWidth : FieldWidth, 16);
            TFreeItem back;
            back.Kind = TFreeItemKind::Rectangle;
            back.Name = BackName(Fields[f]);
            back.Rect = rect;
            back.PenWidth = 0;
            // The rectangle behind a text stays hidden until OnRow meets a highlighted cell.
            back.Visible = false;
            rows.AddItem(back);
            TFreeItem text;
            text.Name = Fields[f];
            text.Rect = rect;
            text.Font = {9};
            text.Color = grey;
            text.Align = Qt::AlignVCenter | (f == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
            rows.AddItem(text);
        }
        rows.RowCount = module.RowCount;
        // r counts within the module, while cells are numbered over the whole table: in a module
        // whose FirstRow is 8, r = 2 reads row 10. The first row is captured by value because the
        // loop variable is gone when the callback runs; cells is captured by reference and is read
        // only then.
        rows.OnRow = [&cells, first = module.FirstRow, grey](int r, TFreeRow &row) {
            const int record = first + r;
            row.Item("Off").Visible = LithiumRowIsOff(record);
            row.Item("On").Visible = !LithiumRowIsOff(record);
            for (const char *field : Fields) {
                TFreeItem &text = row.Item(field);
                TFreeItem &back = row.Item(BackName(field));
                for (const TReportTableData *cell : cells.Records()) {
                    // The first cell that matches row and field is used, the same choice
                    // LithiumCellText makes.
                    if (cell->GetRowNumber() != record || cell->GetColumnName() != field)
                        continue;
                    text.Text = QString::fromStdString(cell->GetValue());
                    // The coloured rectangle needs white bold text to stay readable; the outline
                    // takes the fill's colour so that no border shows.
                    if (cell->GetHighlight()) {
                        back.Visible = true;
                        back.Fill = ReportColor(cell->GetHighlightColor());
                        back.Color = back.Fill;
                        text.Color = Qt::white;
                        text.Font.Bold = true;
                    }
                    break;
                }
            }
        };
        group.AddSpacer(FooterHeight);
    }
}
