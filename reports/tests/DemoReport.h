#pragma once

#include "reports/uChartHelper.h"
#include "reports/uReportLayout.h"

#include <qcustomplot.h>

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

namespace kroshare {
class TItems;
} // namespace kroshare

// The demo report of the end-to-end tests and the archive fuzzer's seed: a
// few A4 pages with every kind of block a report program uses. Built and
// paginated on the Qt application's thread; the charts live as long as the
// object, so the document can be paginated as often as wanted.
class TDemoReport {
public:
    TDemoReport();
    ~TDemoReport();
    TDemoReport(const TDemoReport &) = delete;
    TDemoReport &operator=(const TDemoReport &) = delete;

    // The texts the tests look for on the pages.
    static constexpr const char *Title = "Velto Demo Report";
    static constexpr int BandedRows = 60;
    static constexpr const char *TagHiddenCaption = "Internal Key";
    static constexpr const char *TagMovedCaption = "Moved Column";
    static constexpr const char *BeforeGroup = "The page ends below this line.";
    static QStringList GroupLines(); // the keep-together group, in order
    static QStringList RegionLines(); // the growing region's memo lines, in order
    static constexpr const char *AfterRegion = "This text follows the growing region.";
    static constexpr const char *LineChartTitle = "String Voltages";
    static constexpr const char *BarChartTitle = "Monoblock Voltages";
    static constexpr int ExpectedPages = 4;

    reports::TReportDocument &Document() { return FDocument; }

    // A small JPEG as the layout gets it: decoded from JPEG bytes.
    static QImage Jpeg(const QSize &size, const QColor &color);

private:
    void DrawLineChart();
    void DrawBarChart();
    void Build();

    // The charts first: the document's chart blocks point at them.
    QCustomPlot FLineChart;
    QCustomPlot FBarChart;
    reports::TLineChartHelper FLineHelper;
    reports::TBarChartHelper FBarHelper;
    std::unique_ptr<kroshare::TItems> FBars;
    std::unique_ptr<kroshare::TItems> FBarsAbove;
    reports::TReportDocument FDocument;
};
