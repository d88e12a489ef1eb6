#pragma once

#include "reports/uChartFit.h"
#include "reports/uChartUtils.h"
#include "reports/uReportPagePainter.h"
#include "reports/uReportPaginator.h"

#include <qcustomplot.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// What the reports' chart tests look for in a chart as printed: the
// geometry the chart laid itself out to on its page (uChartFit.h), not its
// pixels.
namespace reports {

// The name a report's chart goes by in the tests: its title, else the
// title of its left axis, else that of its bottom axis.
inline std::string ChartKind(QCustomPlot &chart)
{
    for (const QString &name : {ChartTitle(&chart)->visible() ? ChartTitle(&chart)->text() : QString(),
                                chart.yAxis->label(), chart.xAxis->label()})
        if (!name.trimmed().isEmpty())
            return name.toStdString();
    return {};
}

inline std::string Str(const QString &text)
{
    return text.toStdString();
}

inline std::string Str(const QRectF &box)
{
    return "(" + std::to_string(int(box.left())) + "," + std::to_string(int(box.top())) + " " +
           std::to_string(int(box.width())) + "x" + std::to_string(int(box.height())) + ")";
}

// A box lies within another where it passes it by less than half a pixel.
inline bool Within(const QRectF &box, const QRectF &room)
{
    return room.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box);
}

// What is wrong with the chart as last laid out: a plot under its least
// height, a value axis with fewer than two labels, tick labels over one
// another, an axis title cut at the chart's
// edges or over the chart's title, a legend name cut at its legend's or
// the chart's edges, two lines of the legend in one colour. Empty when the
// chart is readable.
inline std::vector<std::string> ChartFaults(QCustomPlot &chart)
{
    std::vector<std::string> faults;
    for (const TPlotGeometry &plot : PlotGeometry(chart)) {
        if (plot.Plot.height() < MinPlotHeight)
            faults.push_back("the plot is " + std::to_string(plot.Plot.height()) + " px high");
        for (const int labels : plot.NumberedSideLabels)
            if (labels < 2)
                faults.push_back("a value axis shows " + std::to_string(labels) + " labels");
        for (const std::vector<QRectF> *labels : {&plot.TickLabels, &plot.BottomTickLabels})
            for (std::size_t i = 0; i < labels->size(); ++i)
                for (std::size_t j = i + 1; j < labels->size(); ++j)
                    if ((*labels)[i].intersects((*labels)[j]))
                        faults.push_back("tick labels " + Str((*labels)[i]) + " and " + Str((*labels)[j]) +
                                         " overlap");
        for (const TChartText &title : plot.AxisTitles) {
            if (!Within(title.Box, plot.Chart))
                faults.push_back("axis title \"" + Str(title.Text) + "\" " + Str(title.Box) + " is cut by the chart " +
                                 Str(plot.Chart));
            if (!plot.Title.Text.isEmpty() && title.Box.intersects(plot.Title.Box))
                faults.push_back("axis title \"" + Str(title.Text) + "\" runs over the chart's title");
        }
        for (const TChartText &name : plot.LegendTexts)
            if (!Within(name.Box, name.Room) || !Within(name.Box, plot.Chart))
                faults.push_back("legend name \"" + Str(name.Text) + "\" " + Str(name.Box) + " is cut by its legend " +
                                 Str(name.Room));
    }
    // Lines named in the legend are told apart by their colour; limit and
    // warning lines ("Low Limit", "30% Limit") go by their names.
    std::vector<QCPGraph *> lines;
    for (int i = 0; i < chart.graphCount(); ++i)
        if (QCPGraph *graph = chart.graph(i); graph->visible() && chart.legend->hasItemWithPlottable(graph) &&
                                               !graph->name().endsWith("Limit") && !graph->name().endsWith("Warning"))
            lines.push_back(graph);
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (std::size_t j = i + 1; j < lines.size(); ++j)
            if (lines[i]->pen().color() == lines[j]->pen().color())
                faults.push_back("lines \"" + Str(lines[i]->name()) + "\" and \"" + Str(lines[j]->name()) +
                                 "\" share a colour");
    return faults;
}

// The charts of the pages that run out of the body between the page
// header and footer, as "page n: chart's rectangle".
inline std::vector<std::string> ChartsOutOfTheBody(const TReportDocument &document, const TPaginatedReport &report)
{
    const QRectF body(0, document.PageHeader.Height, report.PrintableSize.width(),
                      report.PrintableSize.height() - document.PageHeader.Height - document.PageFooter.Height);
    std::vector<std::string> found;
    for (std::size_t page = 0; page < report.Pages.size(); ++page)
        for (const TPageItem &chart : report.Pages[page].Items)
            if (chart.Kind == TPageItemKind::Chart && !Within(chart.Rect, body))
                found.push_back("page " + std::to_string(page + 1) + ": a chart " + Str(chart.Rect) +
                                " out of the body " + Str(body));
    return found;
}

// Paints the pages onto images at 96 dpi, as a printer would. Where
// VELTO_CHART_PAGES names a folder the pages are kept there as
// <name>-p<N>.png, for a look at them.
inline std::vector<QImage> RenderPages(const TPaginatedReport &report, const std::string &name)
{
    std::vector<QImage> images;
    const char *folder = std::getenv("VELTO_CHART_PAGES");
    for (std::size_t i = 0; i < report.Pages.size(); ++i) {
        QImage image(report.PrintableSize.toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        {
            QPainter painter(&image);
            PaintPage(painter, report.Pages[i]);
        }
        if (folder && *folder)
            image.save(QDir(folder).filePath(QString::fromStdString(name + "-p" + std::to_string(i + 1) + ".png")));
        images.push_back(std::move(image));
    }
    return images;
}

// Paginates and renders the report's pages (kept as <name>-p<N>.png, see
// RenderPages), adds a test failure for every chart out of the page body and
// every fault of the report's charts, and answers how many charts of each
// kind it found.
inline std::map<std::string, int> ExpectChartsRead(const TReportDocument &document, const std::string &name,
                                                   const std::vector<QCustomPlot *> &charts)
{
    const TPaginatedReport report = Paginate(document);
    RenderPages(report, name);
    for (const std::string &fault : ChartsOutOfTheBody(document, report))
        ADD_FAILURE() << fault;
    std::map<std::string, int> found;
    for (QCustomPlot *chart : charts) {
        const std::string kind = ChartKind(*chart);
        ++found[kind];
        for (const std::string &fault : ChartFaults(*chart))
            ADD_FAILURE() << kind << ": " << fault;
    }
    return found;
}

} // namespace reports
