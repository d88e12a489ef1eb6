/*
 * Writes a tree table as CSV text and prints a chart with its legend as a PDF report. For the
 * report, the details of the traces are first copied into plain rows, then footer, title, chart
 * and legend table are laid out in one document that is printed at the end.
 * PrintEventMeasurementsReport only supplies the title and the wording of the data types.
 */
#include "client/views/uEventGraphOutputs.h"

#include "KroShare/uKroExceptions.h"
#include "client/foundation/uClientDateFormats.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/reporting/uGraphDetailRef.h"
#include "reports/uReportFooter.h"
#include "reports/uReportLayout.h"
#include "reports/uReportPages.h"
#include "reports/uReportPrinter.h"

#include <QByteArray>
#include <QImage>
#include <QSaveFile>

#include <qcustomplot.h>

#include <optional>
#include <vector>

using namespace kroshare;

namespace {

// A field as it stands or quoted with its quotes doubled: always, or when
// it holds a comma, a quote or a line break.
QString CsvField(const QString &text, TCsvQuoting quoting)
{
    if (quoting == TCsvQuoting::WhereNeeded && !text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // The inner quotes are doubled before the outer ones are added, or those would be doubled too.
    // The text 5" cell becomes "5"" cell".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Every record ends in a carriage return and line feed, the last one included.
QString CsvLine(const QStringList &fields, TCsvQuoting quoting)
{
    QStringList line;
    line.reserve(fields.size());
    for (const QString &field : fields)
        line.append(CsvField(field, quoting));
    return line.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

// No bytes give a null image, and so do bytes that Qt cannot decode.
QImage ImageOf(const std::string &bytes)
{
    return bytes.empty() ? QImage() : QImage::fromData(QByteArray::fromStdString(bytes));
}

constexpr char FooterTitle[] = "Measurement Report";

// What the legend shows of a trace, read once before printing.
struct TLegendRow {
    QColor Colour;
    QString Input, Type, Date, System;
};

} // namespace

void SaveTreeToFile(TVirtualStringTree &table, const std::string &fileName, TCsvQuoting quoting)
{
    QString text;
    QStringList captions;
    for (int column = 0; column < table.ColumnCount(); ++column)
        captions.append(table.HeaderText(column));
    text += CsvLine(captions, quoting);
    for (TVirtualNode *node : table.VisibleNodes()) {
        QStringList cells;
        for (int column = 0; column < table.ColumnCount(); ++column)
            cells.append(table.Text(*node, column));
        text += CsvLine(cells, quoting);
    }
    // Written beside the file and renamed over it: a failure leaves what
    // was there before.
    QSaveFile file(QString::fromStdString(fileName));
    // UTF-8 without a byte order mark. The check below compares bytes, not characters, since a
    // letter such as é takes two.
    const QByteArray bytes = text.toUtf8();
    // The conditions run from left to right, so commit is reached only after a complete write.
    // Without a commit QSaveFile discards its temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EInOutError(file.errorString().toStdString());
}

void PrintChartReport(const QCustomPlot &chart, const TGraphDetailRefs &traces, const TChartReportOptions &options,
                      const QString &title, const std::function<std::string(const std::string &dataType)> &typeText)
{
    using namespace reports;
    std::vector<TLegendRow> legend;
    // A trace without a series gets a black marker, and without a SiteName callback the "System"
    // column stays empty.
    for (const TGraphDetailRef *trace : traces.Records())
        legend.push_back({trace->Series() ? trace->GetColor() : QColor(Qt::black),
                          QString::fromStdString(trace->DataSourceDescription()),
                          QString::fromStdString(typeText(trace->DataType())),
                          QString::fromStdString(DisplayDateTime(trace->StartDate())),
                          QString::fromStdString(options.SiteName ? options.SiteName(trace->R3300ID()) : "")});

    TReportDocument document;
    document.Setup.Paper = TPaperSize::A4;
    document.Setup.Orientation = QPageLayout::Landscape;
    document.Setup.MarginsMm = QMarginsF(12.7, 12.7, 6.35, 6.35);
    document.Setup.Title = FooterTitle;
    document.Setup.Creator = "Velto";
    // Paper, orientation and margins must be set before this, as the sizes below are derived from
    // it.
    const QSizeF printable = PrintableSizeOf(document.Setup);
    const double width = printable.width();
    SetReportFooter(document, width, FooterTitle, ImageOf(options.FooterLogo), QString::fromStdString(DisplayDateTime(options.PrintTime)));
    AddReportTitleBand(document.Title, width, title, ImageOf(options.CompanyLogo));
    document.Title.AddSpacer(6);

    // The pagination draws the chart as it stands, vectors and all, and
    // changes none of its data.
    auto &plot = const_cast<QCustomPlot &>(chart);
    // The chart takes nine tenths of the width and is centred: a printable width of 1000 gives a
    // chart of 900 starting at 50.
    const QSizeF chartSize(width * 0.9, printable.height() * 0.55);
    document.Body.AddChart(plot, chartSize, (width - chartSize.width()) / 2);
    document.Body.AddSpacer(10);

    TTableBlock &table = document.Body.AddTable();
    table.AddColumn({"Colour"}, 60, Qt::AlignHCenter);
    table.AddColumn({"Input"}, 330);
    table.AddColumn({"Type"}, 110);
    table.AddColumn({"Date"}, 160);
    table.AddColumn({"System"}, 240);
    // Set after the columns are added, because the table's width depends on them.
    table.Left = (width - table.VisibleWidth()) / 2;
    table.RowCount = static_cast<int>(legend.size());
    // Holds the rows by reference, which works because the document is printed before this
    // function returns and the rows go away.
    table.CellOf = [&legend](int row, int column) -> TCell {
        const TLegendRow &line = legend[static_cast<std::size_t>(row)];
        switch (column) {
        case 0: {
            TCell cell;
            cell.Marker = true;
            cell.MarkerColor = line.Colour;
            return cell;
        }
        case 1: return {line.Input};
        case 2: return {line.Type};
        case 3: return {line.Date};
        default: return {line.System};
        }
    };

    std::optional<TPdfArchiveRoute> route;
    if (options.Unicode) {
        std::string archive = options.PdfPath;
        const std::size_t dot = archive.rfind('.');
        const std::size_t slash = archive.rfind('/');
        // A dot counts as the start of an extension only after the last slash. "/out/v1.2/day.pdf"
        // gives "/out/v1.2/day.raf", and "/out/v1.2/day" gives the same; without the slash test
        // the latter would be cut to "/out/v1".
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            archive.erase(dot);
        route = ConversionLibraryRoute(archive + ".raf");
    }
    // The route is empty unless options.Unicode is set.
    PrintPdfAs(document, options.PdfPath, route);
}

void PrintEventMeasurementsReport(const QCustomPlot &chart, const TGraphDetailRefs &traces,
                                  const TEventReportOptions &options)
{
    PrintChartReport(chart, traces, options, QStringLiteral("Event Measurements"), DataTypeTranslated);
}

// The match is exact, including case: "Charge" comes back unchanged, while "charge" gives
// "Invalid".
std::string DataTypeTranslated(const std::string &dataType)
{
    for (const char *known : {"Discharge", "Charge", "Discharging", "Charging"})
        if (dataType == known)
            return dataType;
    return "Invalid";
}
