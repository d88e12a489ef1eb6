#include "reports/uChartUtils.h"
#include "reports/uColorTheme.h"
#include "reports/uReportTheme.h"

#include "KroShare/uKroExceptions.h"
#include "qtplatform/tests/QtTestApplication.h"

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace kroshare;

namespace {

struct TColorPair {
    QColor Normal, Selected;
};

const TColorPair BarColors[] = {
    {{0, 183, 28}, {213, 143, 0}},
    {{233, 75, 59}, {255, 119, 101}},
    {{168, 237, 75}, {119, 193, 19}},
    {{35, 174, 84}, {167, 237, 75}},
    {{255, 158, 145}, {255, 111, 89}},
    {{35, 189, 197}, {59, 213, 221}},
    {{60, 213, 221}, {32, 173, 181}},
};

TEST(ColorTheme, BarColoursMapToTheirHighlightsAndBack)
{
    for (const TColorPair &c : BarColors) {
        EXPECT_EQ(reports::ConvertColorToSelectedColor(c.Normal), c.Selected) << c.Normal.name().toStdString();
        EXPECT_EQ(reports::ConvertSelectedColorToColor(c.Selected), c.Normal) << c.Selected.name().toStdString();
    }
    // Neighbours one red step off are other colours: they pass unchanged.
    for (const QColor &other : {QColor(1, 183, 28), QColor(168, 237, 76), QColor(0, 0, 0), QColor(212, 143, 0)}) {
        EXPECT_EQ(reports::ConvertColorToSelectedColor(other), other) << other.name().toStdString();
        EXPECT_EQ(reports::ConvertSelectedColorToColor(other), other) << other.name().toStdString();
    }
}

TEST(ColorTheme, RowsAlternateFromAGreyRowZero)
{
    const QColor grey(246, 246, 246), white(255, 255, 255);
    const std::pair<int, QColor> cases[] = {{0, grey}, {1, white}, {2, grey}, {7, white}, {-1, white}, {-2, grey}};
    for (const auto &[row, colour] : cases)
        EXPECT_EQ(reports::GetAlternateRowColor(row), colour) << row;
}

// The contrast of a colour to white paper, as the accessibility guidelines
// reckon it.
double ContrastToWhite(const QColor &color)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const double luminance =
        0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
    return 1.05 / (luminance + 0.05);
}

// The line colours keep their order and hues; the light ones come darkened
// so that a line of each reads on white.
TEST(ReportTheme, TheLineColoursComeInTheirOrderAndWrapAndReadOnWhite)
{
    const std::vector<QColor> base = {{32, 32, 32},   {129, 144, 154}, {165, 216, 221}, {0, 145, 213},
                                      {179, 193, 0},  {211, 45, 65},   {106, 177, 135}, {219, 174, 88},
                                      {218, 218, 218}, {72, 138, 153}};
    std::vector<QColor> sequence;
    for (const QColor &color : base)
        sequence.push_back(reports::ReadableOnWhite(color));
    // The position is the process's: other tests may have moved it.
    const QColor first = reports::getNextColor();
    const auto start = std::find(sequence.begin(), sequence.end(), first);
    ASSERT_NE(start, sequence.end());
    std::size_t at = start - sequence.begin();
    for (int call = 1; call <= 10; ++call) {
        const QColor color = reports::getNextColor();
        EXPECT_EQ(color, sequence[(at + call) % 10]) << call;
        EXPECT_GE(ContrastToWhite(color), 3.0) << call;
    }
}

TEST(ColorTheme, ALightColourIsDarkenedInItsHue)
{
    const QColor cases[] = {{218, 218, 218}, {165, 216, 221}, {240, 190, 0}, {90, 170, 230}, {255, 255, 255}};
    for (const QColor &light : cases) {
        const QColor readable = reports::ReadableOnWhite(light);
        SCOPED_TRACE(light.name().toStdString() + " -> " + readable.name().toStdString());
        EXPECT_GE(ContrastToWhite(readable), 3.0);
        EXPECT_LT(ContrastToWhite(readable), 3.3); // no darker than it must
        if (light.hslSaturation() > 0)
            EXPECT_NEAR(readable.hslHue(), light.hslHue(), 3);
    }
    for (const QColor dark : {QColor(32, 32, 32), QColor(211, 45, 65), QColor(0, 145, 213)})
        EXPECT_EQ(reports::ReadableOnWhite(dark), dark);
}

TEST(ReportTheme, LineGraphLook)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCustomPlot chart;
    QLocale::setDefault(saved);
    reports::FormatLineGraph(&chart);
    chart.yAxis->setRange(0, 1.5);
    chart.toPixmap(400, 300);
    EXPECT_TRUE(chart.yAxis->tickVectorLabels().contains("0.5")) // not "0,5"
        << chart.yAxis->tickVectorLabels().join(' ').toStdString();
    EXPECT_FALSE(chart.xAxis2->visible());
    EXPECT_FALSE(chart.yAxis2->visible());

    const QColor text(69, 68, 67), grid(210, 210, 210), line(91, 91, 91);
    EXPECT_EQ(chart.yAxis->basePen().color(), line);
    EXPECT_EQ(chart.yAxis->basePen().style(), Qt::NoPen);
    EXPECT_EQ(chart.yAxis->grid()->pen().color(), grid);
    EXPECT_EQ(chart.yAxis->tickPen().color(), grid);
    EXPECT_EQ(chart.yAxis->subTickPen().color(), grid);
    EXPECT_EQ(chart.yAxis->tickLabelColor(), text);
    EXPECT_EQ(chart.property("leftAxisLabelsSize").toInt(), 40);
    EXPECT_EQ(chart.xAxis->grid()->pen().color(), grid);
    EXPECT_EQ(chart.xAxis->basePen(), QPen(line, 1));
    EXPECT_EQ(chart.xAxis->tickLabelColor(), text);
    EXPECT_EQ(chart.xAxis->labelColor(), text);
    EXPECT_EQ(chart.yAxis->labelColor(), text);

    QCPTextElement *title = reports::ChartTitle(&chart);
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(title->font().pointSize(), 11);
    EXPECT_EQ(title->textColor(), text);
    EXPECT_TRUE(title->textFlags() & Qt::AlignLeft);

    EXPECT_EQ(chart.legend->textColor(), text);
    EXPECT_EQ(chart.legend->borderPen().color(), QColor(Qt::white));
    EXPECT_EQ(chart.legend->brush().color(), QColor(248, 248, 248));
    // The legend below the plot, the title above.
    QCPLayoutGrid *layout = chart.plotLayout();
    ASSERT_EQ(layout->rowCount(), 3);
    EXPECT_EQ(layout->element(0, 0), title);
    EXPECT_EQ(layout->element(1, 0), chart.axisRect());
    EXPECT_EQ(layout->element(2, 0), chart.legend);

    // Applied twice, nothing is added.
    reports::FormatLineGraph(&chart);
    EXPECT_EQ(layout->rowCount(), 3);
    EXPECT_EQ(layout->element(2, 0), chart.legend);
}

TEST(ReportTheme, TheLegendMovesRightOfThePlot)
{
    QCustomPlot chart;
    chart.legend->setVisible(true);
    chart.addGraph()->setName("String 1");
    reports::FormatLineGraph(&chart);
    reports::positionLegend(&chart);
    QCPLayoutGrid *layout = chart.plotLayout();
    EXPECT_EQ(layout->rowCount(), 2);
    ASSERT_EQ(layout->columnCount(), 2);
    EXPECT_EQ(layout->element(1, 0), chart.axisRect());
    EXPECT_EQ(layout->element(1, 1), chart.legend);
    EXPECT_EQ(chart.legend->maximumSize().width(), 96);
    EXPECT_EQ(chart.legend->minimumSize().width(), 96);

    // Drawn onto a picture, the legend lies right of the plot.
    QPicture picture;
    QCPPainter painter(&picture);
    chart.toPainter(&painter, 686, 300);
    painter.end();
    EXPECT_GE(chart.legend->outerRect().left(), chart.axisRect()->outerRect().right());
    EXPECT_EQ(chart.legend->outerRect().width(), 96);
}

TEST(ReportTheme, TheLegendMovesOutOfThePlotWithoutTheLineLook)
{
    QCustomPlot chart; // the legend still inside the plot
    reports::positionLegend(&chart);
    QCPLayoutGrid *layout = chart.plotLayout();
    ASSERT_EQ(layout->columnCount(), 2);
    EXPECT_EQ(layout->element(0, 0), chart.axisRect());
    EXPECT_EQ(layout->element(0, 1), chart.legend);
    EXPECT_EQ(chart.axisRect()->insetLayout()->elementCount(), 0);
}

TEST(ColorTheme, EmptyLineChartLook)
{
    QCustomPlot chart;
    reports::FormatEmptyLineChart(&chart);
    const QColor line(142, 142, 142), grid(227, 227, 227), label(117, 104, 100);
    EXPECT_EQ(chart.locale(), QLocale::c());
    EXPECT_FALSE(chart.xAxis2->visible());
    EXPECT_FALSE(chart.yAxis2->visible());
    EXPECT_EQ(chart.yAxis->basePen(), QPen(line, 1)); // shown
    EXPECT_EQ(chart.yAxis->grid()->pen(), QPen(grid, 1));
    EXPECT_EQ(chart.yAxis->tickPen().color(), grid);
    EXPECT_EQ(chart.yAxis->subTickPen().color(), grid);
    EXPECT_EQ(chart.yAxis->tickLabelColor(), label);
    EXPECT_EQ(chart.xAxis->grid()->pen().color(), grid);
    EXPECT_EQ(chart.xAxis->basePen(), QPen(line, 1));
    EXPECT_EQ(chart.xAxis->tickLabelColor(), label);
}

TEST(ReportTheme, NoChartIsAnAssertionError)
{
    EXPECT_THROW(reports::FormatLineGraph(nullptr), EAssertionFailed);
    EXPECT_THROW(reports::positionLegend(nullptr), EAssertionFailed);
    EXPECT_THROW(reports::FormatEmptyLineChart(nullptr), EAssertionFailed);
}

} // namespace
