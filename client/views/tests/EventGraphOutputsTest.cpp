/*
 * Checks the outputs made from an event graph: the table saved as CSV, the translation of data
 * type names, and the measurements report as a PDF. The CSV tests build a small tree by hand and
 * compare the saved bytes with a golden file. The report tests fill a chart and a list of trace
 * records, where each record points at a series of the chart, and print both with a fixed time,
 * fixed logos and a scripted site name. The finished PDF is then read back as text, page size and
 * image list, for both settings of the Unicode option.
 */
#include "client/views/uEventGraphOutputs.h"

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "client/foundation/uClientClasses.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/reporting/uGraphDetailRef.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "reports/tests/ProgramFolder.h"
#include "reports/tests/ReportPdfText.h"
#include "reports/uRAFtoPDF.h"
#include "testing/uTestSupport.h"

#include <QBuffer>
#include <QImage>

#include <qcustomplot.h>

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace kroshare;

namespace {

namespace fs = std::filesystem;

std::string Golden(const std::string &name)
{
    // VELTO_SOURCE_DIR must be set in the environment, because a path cannot be made from the null
    // pointer getenv returns otherwise.
    const fs::path path = fs::path(std::getenv("VELTO_SOURCE_DIR")) / "client/views/tests/golden" / name;
    std::ifstream file(path, std::ios::binary);
    // A missing golden file is recorded as a failure but does not stop the test; the function then
    // returns an empty string and the caller's comparison fails as well.
    EXPECT_TRUE(file) << path;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A table of two traces as a graph panel shows it: the second trace has one
// reading, its later cells are empty.
class TTable {
public:
    TTable()
    {
        Tree.SetColumns({"Date Time", "Block 3, String 1", "Date Time", "Cell \"A\" (V)"});
        // The handler captures this, so a table must stay where it was built. The lookups use
        // at(), so a row or column beyond Cells throws instead of reading past the end.
        Tree.OnGetText = [this](TVirtualStringTree &, TVirtualNode &node, int column) {
            return Cells.at(static_cast<std::size_t>(node.Index())).at(static_cast<std::size_t>(column));
        };
        // The nodes carry no data of their own: a node's index among the root nodes is its row in
        // Cells, so there must be exactly one node per row.
        for (std::size_t row = 0; row < Cells.size(); ++row)
            Tree.AddChild(nullptr);
    }

    // The texts cover what a CSV writer has to treat specially: quotes together with a comma, a
    // line break inside a cell, empty cells and characters outside ASCII. Changing one means
    // changing EventTable.csv too.
    std::vector<QStringList> Cells = {
        {"14/03/2026 10:00:00", "2.15", "14/03/2026 10:00:00", "say \"hi\", then go"},
        {"14/03/2026 10:00:10", "2.14", "", ""},
        {"14/03/2026 10:00:20", "line\nbreak", "", QString::fromUtf8("\u00e4\u00b0C")},
    };
    TVirtualStringTree Tree;
};

TEST(SaveTreeToFile, WritesQuotedCsvWithCrLf)
{
    TTable table;
    TTempFolder folder;
    const std::string file = folder.File("Measurement Data 20260314.csv");
    // The target exists beforehand with more than 400 bytes, so a save that wrote over it without
    // cutting it short would leave a tail of x characters and miss the golden text.
    WriteWholeFile(file, "an older file, longer than the table's text " + std::string(400, 'x'));
    SaveTreeToFile(table.Tree, file);
    EXPECT_EQ(ReadWholeFile(file), Golden("EventTable.csv"));
    // Written in one go: nothing beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

TEST(SaveTreeToFile, AFailureRaisesTheSystemsMessage)
{
    TTable table;
    TTempFolder folder;
    // The parent folder is never created, so the file cannot be opened for writing.
    const std::string file = folder.File("missing folder/data.csv");
    try {
        SaveTreeToFile(table.Tree, file);
        // Reached only when the save returns normally. An exception of another type passes the
        // handler below and fails the test through the framework.
        ADD_FAILURE() << "no exception";
    } catch (const EInOutError &e) {
        EXPECT_FALSE(e.Message().empty());
    }
    EXPECT_FALSE(fs::exists(file));
}

TEST(DataTypeTranslated, KnownTypesAsTheyAreOthersInvalid)
{
    for (const char *known : {"Discharge", "Charge", "Discharging", "Charging"})
        EXPECT_EQ(DataTypeTranslated(known), known);
    // The match is exact: a lower-case first letter or one trailing space is enough to make a type
    // invalid.
    for (const char *other : {"", "discharge", "Float", "Charge "})
        EXPECT_EQ(DataTypeTranslated(other), "Invalid") << other;
}

// A chart of three traces built by hand, as a graph panel holds them.
class EventMeasurementsReport : public ::testing::Test {
protected:
    EventMeasurementsReport()
    {
        // Legend and footer dates are in the locale's display form.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        RegisterClientClasses();
        Chart.resize(800, 400);
        struct TTrace {
            const char *Input, *Type;
            int System;
            QColor Colour;
        };
        // The third trace carries a type outside the known four, so its legend row must read
        // "Invalid", and system 2, so that its site becomes "South".
        const TTrace traces[] = {
            {"North String 1 Block 3 Voltage", "Discharge", 1, Qt::red},
            {"North String 2 Block 27 Voltage", "Charging", 1, Qt::blue},
            {"South String 1 Voltage", "Float", 2, Qt::darkGreen},
        };
        const TDateTime start = EncodeDateTime(2026, 3, 14, 10, 0, 0, 0);
        for (const TTrace &t : traces) {
            // The list's record only refers to the series, which the chart creates and owns.
            TGraphDetailRef &trace = *Traces.Add();
            QCPGraph *series = Chart.addGraph();
            // Despite its name the counter numbers the readings: the key is ten times as large, so
            // 120 readings run from 0 to 1190 s while the value falls from 2.1 to 1.981.
            for (int second = 0; second < 120; ++second)
                series->addData(second * 10, 2.1 - 0.001 * second);
            trace.SetSeries(series);
            trace.SetColor(t.Colour);
            trace.SetDataSourceDescription(t.Input);
            trace.SetDataType(t.Type);
            trace.SetStartDate(start);
            trace.SetR3300ID(t.System);
        }
        Chart.rescaleAxes();
        Chart.replot();
    }

    TEventReportOptions Options(const std::string &pdf, bool unicode) const
    {
        TEventReportOptions options;
        options.PdfPath = pdf;
        options.Unicode = unicode;
        // A fixed print time keeps the footer predictable: the report must show it as 01/01/2027
        // 07:00.
        options.PrintTime = EncodeDateTime(2027, 1, 1, 7, 0, 0, 0);
        options.SiteName = [](int id) { return id == 1 ? std::string("North") : std::string("South"); };
        options.CompanyLogo = Png(Qt::darkBlue);
        options.FooterLogo = Png(Qt::darkRed);
        return options;
    }

    // Returns a one-coloured 120 x 40 picture as the bytes of a PNG file, encoded in memory
    // through a buffer that writes into the local byte array.
    static std::string Png(QColor colour)
    {
        QImage image(120, 40, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes.toStdString();
    }

    // Declared before Traces and therefore destroyed after it, so the series outlive the records
    // that point at them.
    QCustomPlot Chart;
    TGraphDetailRefs Traces;
};

TEST_F(EventMeasurementsReport, BothRoutesGiveThePdfUnderTheRequestedName)
{
    const TProgramFolder program;
    TTempFolder documents;
    const std::string name = "Measurement Report - 01-01-2027 07-00-00.pdf";
    const std::string pdf = documents.File(name);
    std::string texts[2];
    for (const bool unicode : {false, true}) {
        SCOPED_TRACE(unicode ? "archive route" : "direct");
        // Both rounds print to the same path, so the second must replace the first one's file. The
        // folder listing then proves that neither route leaves an intermediate file behind.
        PrintEventMeasurementsReport(Chart, Traces, Options(pdf, unicode));
        EXPECT_EQ(SortedFileNames(documents.Path()), std::vector<std::string>{name});
        // A4 is 595 x 842 points upright; the width coming first shows that the page is landscape.
        EXPECT_EQ(PdfInfo(pdf, "Page size"), "842 x 595 pts (A4)");
        const std::string text = PdfText(pdf);
        for (const char *expected : {"Event Measurements", "Colour", "Input", "Type", "Date", "System",
                                     "Measurement Report", "Printed on:", "01/01/2027 07:00"})
            EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
        // One legend row per trace.
        EXPECT_EQ(SubstringCount(text, "14/03/2026 10:00"), 3u) << text;
        for (const char *row : {"North String 1 Block 3 Voltage", "Discharge", "North String 2 Block 27 Voltage",
                                "Charging", "South String 1 Voltage", "Invalid", "South"})
            EXPECT_NE(text.find(row), std::string::npos) << row << " in\n" << text;
        // The company logo and the footer logo.
        const std::string images = CommandOutput("pdfimages -list '" + pdf + "' 2>&1");
        // Its lines after the two heading lines, one per image.
        EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 4) << images;
        texts[unicode ? 1 : 0] = text;
    }
    // Index 0 holds the direct route's text and index 1 the archive route's; the two must not
    // differ in a single character.
    EXPECT_EQ(texts[0], texts[1]);
}

} // namespace
