/*
 * Computes a trend chart's table cells, hints and headers from its traces, and feeds the CSV file,
 * the report and the choice of chart. The hooks set by SetupTrendTable work out each cell from the
 * trace list when the table asks for it, so a trace's values are not copied into the table. A
 * column number becomes a tag holding trace index and kind; SummaryAt takes the tag apart and
 * finds the summary row. RebuildTrendTable sets just headers, widths and row count, so it has to
 * run again after the list of traces or their row counts change.
 */
#include "client/views/uTrendOutputs.h"

#include "client/foundation/uClientDateFormats.h"
#include "client/foundation/uErrorCodesList.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/reporting/uGraphDetailRef.h"
#include "client/reporting/uGraphSelect.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uMeasurementTypes.h"
#include "model/measurements/uDeviceInputSummary.h"

#include <QDate>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace model;

namespace {

constexpr int DateColumnWidth = 100;
constexpr int ValueColumnWidth = 90;
const QColor OddRowColour(0xF6, 0xF6, 0xF6);

int TraceOfTag(int tag)
{
    // Tag 131074 is 2 × 65536 + 2, so it gives trace 2 here and kind 2 (COL_TYP_MIN) in KindOfTag.
    return tag >> 16;
}

int KindOfTag(int tag)
{
    return tag & 0xFFFF;
}

// The input's measurement type: DeviceType is its decimal text.
int InputType(const TGraphDetailRef &trace)
{
    // A trace without an input record, or with a text that does not start with a number, yields
    // type 0.
    return trace.DeviceInput() ? std::atoi(trace.DeviceInput()->GetDeviceType().c_str()) : 0;
}

// The summary row `row` of the tag's trace; nullptr when there is none.
const TDeviceInputSummary *SummaryAt(const TGraphDetailRefs &traces, int row, int tag, const TGraphDetailRef **trace)
{
    const int index = TraceOfTag(tag);
    // TrendColumnTag can hand out an index past the last trace, so the index is checked here
    // before GetItem.
    if (row < 0 || index < 0 || index >= traces.Count())
        return nullptr;
    const TGraphDetailRef *owner = traces.GetItem(index);
    // The table is as long as the longest trace; the lines beyond a shorter trace's last summary
    // end here and stay blank.
    if (row >= owner->DataSummaries().Count())
        return nullptr;
    *trace = owner;
    return static_cast<const TDeviceInputSummary *>(owner->DataSummaries().GetItem(row));
}

// The locale's date separator: the first character of its short date form
// that is neither a field letter nor a quote.
QString DateSeparator(const QLocale &locale)
{
    // For "dd/MM/yyyy" the two d's are skipped and "/" is returned; for "d. M. yy" it is ".",
    // without the space after it.
    for (const QChar c : locale.dateFormat(QLocale::ShortFormat))
        if (c != QLatin1Char('d') && c != QLatin1Char('M') && c != QLatin1Char('y') && c != QLatin1Char('\''))
            return QString(c);
    return QStringLiteral("/");
}

std::string TableDate(TDateTime value)
{
    // A date-time that cannot be decoded leaves the cell empty instead of showing a wrong day.
    const std::optional<TDateTimeParts> parts = TryDecodeDateTime(value);
    if (!parts)
        return {};
    const QLocale locale;
    const QString separator = DateSeparator(locale);
    // The single quotes make the separator literal text, so QDate cannot read it as part of the
    // format. With "-" the format is dd'-'MM'-'yyyy and gives 16-12-2024.
    return QDate(parts->Year, parts->Month, parts->Day)
            .toString(QStringLiteral("dd'%1'MM'%1'yyyy").arg(separator))
            .toStdString();
}

// Every field quoted, the quotes inside it doubled: a name holding a quote
// must not end its field early and shift the columns after it.
} // namespace

TTrendColumnKind TrendKindOf(const std::string &dataType)
{
    if (dataType == "Min")
        return COL_TYP_MIN;
    if (dataType == "Max")
        return COL_TYP_MAX;
    if (dataType == "Instantaneous")
        return COL_TYP_INSTANTANEOUS;
    // Unknown texts land here too and plot as Average, whereas TrendTypeTranslated names the same
    // texts "Invalid".
    return COL_TYP_AVG;
}

int TrendColumnTag(const TGraphDetailRefs &traces, int column)
{
    // Each trace takes two columns, date then value. Column 5 belongs to trace 2 and is odd, so it
    // is a value column; for a "Max" trace its tag is 2 × 65536 + 3 = 131075.
    const int index = column / 2;
    // The range test also keeps GetItem from being asked for a trace that does not exist;
    // SummaryAt later refuses such a tag.
    if (column % 2 == 0 || index >= traces.Count())
        return index * 65536 + COL_TYP_TIMESTAMP;
    return index * 65536 + TrendKindOf(traces.GetItem(index)->DataType());
}

void SetupTrendTable(TVirtualStringTree &table, const TGraphDetailRefs &traces, const TErrorCodesList &codes,
                     std::function<int(int r3300Id)> monitorType)
{
    table.setRootIsDecorated(false);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.OnGetText = [&traces](TVirtualStringTree &, TVirtualNode &node, int column) {
        return QString::fromStdString(TrendCellText(traces, node.Index(), TrendColumnTag(traces, column)));
    };
    // monitorType is moved into the hook because the parameter ends with this call; traces and
    // codes are held by reference only.
    table.OnGetHint = [&traces, &codes, monitorType = std::move(monitorType)](TVirtualStringTree &,
                                                                               TVirtualNode &node, int column) {
        return QString::fromStdString(
                TrendCellHint(traces, node.Index(), TrendColumnTag(traces, column), codes, monitorType));
    };
    table.OnBeforeCellPaint = [](TVirtualStringTree &, QPainter &painter, TVirtualNode &node, int,
                                 const QRect &cell) {
        // Indexes start at 0, so the second, fourth and sixth lines are shaded.
        if (node.Index() % 2 == 1)
            painter.fillRect(cell, OddRowColour);
    };
    // Drawn after the cell so that its background and text do not cover the line, which closes
    // each date and value pair.
    table.OnAfterCellPaint = [](TVirtualStringTree &, QPainter &painter, TVirtualNode &, int column,
                                const QRect &cell) {
        if (column % 2 == 1) {
            painter.setPen(Qt::black);
            painter.drawLine(cell.topRight(), cell.bottomRight());
        }
    };
}

void RebuildTrendTable(TVirtualStringTree &table, const TGraphDetailRefs &traces, bool debugMode)
{
    QStringList headers;
    int rows = 0;
    // The headers are appended in trace order, two per trace; TrendColumnTag relies on exactly
    // this order.
    for (const TGraphDetailRef *trace : traces.Records()) {
        headers << (debugMode ? QStringLiteral("Date (%1)").arg(trace->DeviceInputID()) : QStringLiteral("Date"));
        QString value = QString::fromStdString(trace->DataSourceDescription());
        switch (TrendKindOf(trace->DataType())) {
        case COL_TYP_MIN: value += QStringLiteral(" Min"); break;
        case COL_TYP_MAX: value += QStringLiteral(" Max"); break;
        case COL_TYP_INSTANTANEOUS: value += QStringLiteral(" Instantaneous"); break;
        default: break;
        }
        headers << value;
        rows = std::max(rows, trace->DataSummaries().Count());
    }

    table.BeginUpdate();
    // The rows go before the columns are replaced, so no row exists while the column set changes.
    table.SetRootNodeCount(0);
    table.SetColumns(headers);
    QHeaderView &header = *table.header();
    header.setSectionsMovable(false);
    header.setSectionsClickable(false);
    table.SetHeaderClickable(false);
    // Runs after SetColumns because mode and width are set per section, and the sections must
    // exist by then.
    for (int column = 0; column < headers.size(); ++column) {
        header.setSectionResizeMode(column, QHeaderView::Interactive);
        header.resizeSection(column, column % 2 == 0 ? DateColumnWidth : ValueColumnWidth);
    }
    // Traces of 31 and 28 summaries give 31 lines, the last three blank for the second trace.
    table.SetRootNodeCount(rows);
    table.EndUpdate();
}

std::string TrendCellText(const TGraphDetailRefs &traces, int row, int tag)
{
    const TGraphDetailRef *trace = nullptr;
    const TDeviceInputSummary *summary = SummaryAt(traces, row, tag, &trace);
    if (!summary)
        return {};
    double value = 0;
    switch (KindOfTag(tag)) {
    // Returns at once, since a date does not go through the measurement formatting below.
    case COL_TYP_TIMESTAMP: return TableDate(summary->GetInputTime());
    case COL_TYP_AVG: value = summary->GetAverage(); break;
    case COL_TYP_MIN: value = summary->GetMin(); break;
    case COL_TYP_MAX: value = summary->GetMax(); break;
    case COL_TYP_INSTANTANEOUS: value = summary->GetInstantaneous(); break;
    default: return {};
    }
    return FormatMeasurementValue(InputType(*trace), "", value);
}

std::string TrendCellHint(const TGraphDetailRefs &traces, int row, int tag, const TErrorCodesList &codes,
                          const std::function<int(int r3300Id)> &monitorType)
{
    const TGraphDetailRef *trace = nullptr;
    const TDeviceInputSummary *summary = SummaryAt(traces, row, tag, &trace);
    if (!summary)
        return {};
    // The fraction is dropped towards zero before both the validity test and the code lookup, so
    // the two judge the same whole number.
    const double average = std::trunc(summary->GetAverage());
    if (MeasurementIsValid(average))
        return {};
    const std::string code = GetErrorCode(InputType(*trace), average);
    // Without a callback the type is 0, which leads to the empty model.
    const int type = monitorType ? monitorType(trace->R3300ID()) : 0;
    const char *model = type == 1 ? "R3300" : type == 2 ? "R3302" : "";
    return code + ":" + codes.GetErrorDescription(model, code);
}

void SaveTrendTableToFile(TVirtualStringTree &table, const std::string &fileName)
{
    SaveTreeToFile(table, fileName, TCsvQuoting::Always);
}

std::string TrendDataFileStem(TDateTime now)
{
    return "Trend Data " + FileNameDateTime(now);
}

std::string TrendReportFileName(TDateTime now)
{
    return "Trend Report - " + FileNameTime(now) + ".pdf";
}

void PrintTrendMeasurementsReport(const QCustomPlot &chart, const TGraphDetailRefs &traces,
                                  const TTrendReportOptions &options)
{
    PrintChartReport(chart, traces, options, QStringLiteral("Trend Measurements"), TrendTypeTranslated);
}

std::string TrendTypeTranslated(const std::string &dataType)
{
    // The comparison is case-sensitive: "min" comes back as "Invalid".
    for (const char *known : {"Min", "Max", "Average", "Instantaneous"})
        if (dataType == known)
            return dataType;
    return "Invalid";
}

int ChooseTrendChart(TTrendActionSource source, int menuTag, bool chart1HasTraces, bool chart2HasTraces)
{
    switch (source) {
    case TTrendActionSource::Toolbar:
        // Tested first, so with both charts empty the answer is 2 and no dialog opens.
        if (!chart1HasTraces)
            return 2;
        if (!chart2HasTraces)
            return 1;
        // A negative answer of the dialog becomes 0, the value for nothing to do.
        return std::max(TGraphSelect::GetGraph(2), 0);
    // The menu's tag decides alone; whether that chart has traces is not looked at here.
    case TTrendActionSource::PopupMenu: return menuTag == 1 || menuTag == 2 ? menuTag : 0;
    default: return 0;
    }
}
