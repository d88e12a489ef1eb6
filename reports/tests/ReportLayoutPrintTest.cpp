/*
 * Checks the output side of the reports: a document is recorded into pictures, printed to a PDF
 * and painted onto an image. MakeTwoPages supplies the document for the recording and PDF tests,
 * and the PDF is read back through OutputOf with pdfinfo, pdftotext, pdfimages and pdffonts, which
 * must be installed and on the path. The remaining two tests need none of these tools: one prints
 * to paths that cannot be written, the other reads single pixels of a painted page.
 */
#include "reports/uReportPagePainter.h"
#include "reports/uReportPdfReplay.h"
#include "reports/uReportPrinter.h"

#include "KroShare/uKroExceptions.h"
#include "qtplatform/tests/QtTestApplication.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <qcustomplot.h>

#include <gtest/gtest.h>

using namespace kroshare;

namespace {

using namespace reports;

// Returns standard output alone, after waiting up to 30 seconds. A program that does not start,
// hangs or exits with an error fails the test, but the caller's checks still run on whatever text
// came out.
QString OutputOf(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Two A4 pages: a title with a logo, a table long enough to go on, a chart,
// a footer with the page number. The chart must outlive the document's
// pagination.
void MakeTwoPages(TReportDocument &document, QCustomPlot &chart)
{
    document.Setup.Title = "Site Alarm History";
    document.Setup.Creator = "Velto";
    const double width = PrintableSizeOf(document.Setup).width();
    document.PageFooter.Height = 30;
    document.PageFooter.Items.push_back(
        {.Rect = {width - 150, 5, 150, 20}, .PageText = PageNOfM(), .Align = Qt::AlignRight});
    document.Title.AddText("System Alarm History Report", {18, true});
    TTableBlock &table = document.Body.AddTable();
    table.AddColumn({"Date and Time"}, 150);
    table.AddColumn({"Description"}, 300);
    // 80 rows are more than the first page holds, so the table's end and the chart land on page 2,
    // where the PDF test looks for them.
    table.RowCount = 80;
    table.CellOf = [](int row, int column) {
        return TCell{column == 0 ? QString("Row %1").arg(row) : QString("Block Voltage")};
    };
    QImage logo(64, 32, QImage::Format_RGB32);
    logo.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    logo.save(&buffer, "JPEG");
    document.Body.AddImage(QImage::fromData(jpeg, "JPEG"), {64, 32});
    chart.addGraph();
    chart.graph(0)->setData({0, 1, 2}, {1, 3, 2});
    chart.xAxis->setLabel("Time");
    // A new plot keeps its axis rect in cell (0, 0); the inserted row moves it down and frees that
    // cell for the heading.
    chart.plotLayout()->insertRow(0);
    chart.plotLayout()->addElement(0, 0, new QCPTextElement(&chart, "String Voltage"));
    document.Body.AddChart(chart, {500, 250});
}

TEST(ReportLayoutPrint, PagesAreRecordedAt96Dpi)
{
    TReportDocument document;
    QCustomPlot chart;
    MakeTwoPages(document, chart);
    const TRecordedReport recorded = Record(document);
    EXPECT_EQ(recorded.Setup, document.Setup);
    ASSERT_EQ(recorded.Pages.size(), 2u);
    for (const QPicture &page : recorded.Pages) {
        EXPECT_EQ(page.logicalDpiX(), 96);
        EXPECT_EQ(page.logicalDpiY(), 96);
        EXPECT_FALSE(page.isNull());
    }
}

TEST(ReportLayoutPrint, ATwoPageDocumentPrintsToPdf)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pdf = folder.filePath("Alarms.PDF");
    TReportDocument document;
    QCustomPlot chart;
    MakeTwoPages(document, chart);
    PrintToPdf(document, pdf);

    const QString info = OutputOf("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:.*\\(A4\\)"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Title:\\s+Site Alarm History\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Creator:\\s+Velto\\n"))) << info.toStdString();

    struct TCase {
        int Page;
        QString Text;
    };
    const TCase cases[] = {
        {1, "System Alarm History Report"}, {1, "Page 1 of 2"}, {1, "Row 0"},
        {2, "Page 2 of 2"},                 {2, "Row 79"},
        {2, "String Voltage"},              {2, "Time"},
    };
    for (const TCase &c : cases) {
        const QString number = QString::number(c.Page);
        // The same number for -f and -l limits the text to one page, and the last "-" sends it to
        // standard output, where OutputOf reads it.
        const QString text = OutputOf("pdftotext", {"-layout", "-f", number, "-l", number, pdf, "-"});
        EXPECT_TRUE(text.contains(c.Text)) << c.Page << ' ' << c.Text.toStdString();
    }
    // A single image also means that the chart went in as drawing commands: as a bitmap it would
    // add a fourth line.
    const QStringList images = OutputOf("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(images.size(), 3) << images.join('\n').toStdString(); // its two heading lines, then the logo
    // Every font embedded: no "no" in the embedded column.
    for (const QString &line : OutputOf("pdffonts", {pdf}).split('\n', Qt::SkipEmptyParts).mid(2))
        EXPECT_TRUE(line.contains(QRegularExpression("\\byes\\s+(yes|no)\\s+(yes|no)\\s+\\d+")))
            << line.toStdString();
}

TEST(ReportLayoutPrint, APdfThatCannotBeWrittenRaises)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString taken = folder.filePath("Report.PDF");
    ASSERT_TRUE(QDir().mkdir(taken)); // its name taken by a folder
    TReportDocument document;
    document.Body.AddText("text");
    EXPECT_THROW(PrintToPdf(document, taken), EReportPdfError);
    // Here the folder itself does not exist, and the error has to be of the same type.
    EXPECT_THROW(PrintToPdf(document, folder.filePath("missing/Report.PDF")), EReportPdfError);
}

TEST(ReportLayoutPrint, APagePaintsOntoAnImage)
{
    TReportDocument document;
    TFreeBlock &band = document.Body.AddFreeBand(100);
    band.AddItem({.Kind = TFreeItemKind::Rectangle, .Rect = {10, 20, 30, 40}, .Color = Qt::red,
                  .Fill = Qt::blue});
    const TPaginatedReport report = Paginate(document);
    QImage image(200, 200, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the white checks below depend on this fill.
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PaintPage(painter, report.Pages[0]);
    }
    // The rectangle spans x 10 to 40 and y 20 to 60, so the points checked are its inside, its
    // left border, a spot left of it and a spot below it. Finding them at the item's own
    // coordinates shows that no page margin is added.
    EXPECT_EQ(image.pixelColor(25, 40), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(10, 40), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(5, 40), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(25, 70), QColor(Qt::white));
}

} // namespace
