#pragma once

#include "KroShare/uKroDateTime.h"
#include "client/reporting/uStringDetailState.h"
#include "reports/uChartHelper.h"

#include <QObject>
#include <QPointF>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;

class QEvent;
class QMenu;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The data texts of the hyperlink messages a chart's pop-up menu sends.
// Date-times are day numbers with "." as decimal separator whatever the
// locale, in the fewest digits that read back as the same value.
std::string LastEventHyperlinkData(std::int32_t r3300ID, std::int32_t stringNumber, std::int32_t monoblockNumber,
                                   int measurementType, bool discharge);
std::string TrendHyperlinkData(std::int32_t r3300ID, std::int32_t stringNumber, std::int32_t monoblockNumber,
                               int measurementType, TDateTime start, TDateTime end);
std::string DailyDataHyperlinkData(std::int32_t r3300ID, std::int32_t stringNumber, TDateTime date);

// After a bar helper's run: the hidden title and legend give up their room
// in the chart's layout, and the left axis shows no more value labels than
// fit (the helper labels it at exactly 0.1 and makes its title again on each
// run).
void FitPlotToChart(QCustomPlot &chart);

// One bar chart per graphable monoblock measurement type of the string, in a
// scroll box of the window, each with its bar helper and pop-up menu that
// open the event, trend or day graph of a block on the local bus.
//
// Window thread only. The state and the scroll box are borrowed and must
// outlive this object; the charts live in an area of its own that it puts
// into the scroll box.
class TStringDetailCharts : public QObject {
public:
    TStringDetailCharts(TStringDetailState &state, QScrollArea &scrollBox);
    ~TStringDetailCharts() override;
    TStringDetailCharts(const TStringDetailCharts &) = delete;
    TStringDetailCharts &operator=(const TStringDetailCharts &) = delete;

    // Rebuilds the charts from the state's supported measurement types.
    void SetupCharts();
    void AddChart(int measurementType);
    // Each chart gets the area's height divided by their count, at least 180.
    void ResizeCharts();
    // Draws the cached readings of the string into the charts.
    void UpdateCharts();
    void ClearCharts();

    // nullptr when the type has no chart.
    QCustomPlot *FindChart(int measurementType) const;
    reports::TBarChartHelper *FindChartHelper(int measurementType) const;
    QMenu *FindMenu(int measurementType) const;
    // The charts in the order added.
    std::vector<QCustomPlot *> Charts() const;
    // Whether at least one chart holds at least one series (what there is to
    // save or print).
    bool AnyChartHasSeries() const;
    // The widget that holds the charts inside the scroll box.
    QWidget &ChartArea() const { return *FArea; }

    // A mouse press at a pixel of a chart: records the block under it in the
    // state's MonoblockNumber (-1 beside the bars); a left press on a bar
    // opens its trend at once.
    void OnChartMouseDown(QCustomPlot &chart, Qt::MouseButton button, const QPointF &pixel);
    void OnMenuDischargeClick(int measurementType);
    void OnMenuChargeClick(int measurementType);
    void OnMenuPreviousDayClick(int measurementType);
    void OnMenuLast3MonthsClick(int measurementType);

    // Send the hyperlink messages for the state's controller, string and
    // recorded block.
    void GraphLastEvent(int measurementType, bool discharge) const;
    void GraphTrend(int measurementType, TDateTime start, TDateTime end) const;
    void GraphPreviousDay(TDateTime date) const;

protected:
    // Resizing the scroll box re-divides the chart heights.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Members in this order, so the menu and the helper go before the chart.
    struct TChartEntry {
        int MeasurementType = 0;
        std::unique_ptr<QCustomPlot> Chart;
        std::unique_ptr<reports::TBarChartHelper> Helper;
        std::unique_ptr<QMenu> Menu;
    };

    const TChartEntry *FindEntry(int measurementType) const;
    void AddMenu(TChartEntry &entry, const TSupportedMeasurementType &type);
    void SetupHelper(reports::TBarChartHelper &helper, const TSupportedMeasurementType &type) const;
    int AreaHeight() const;

    TStringDetailState &FState;
    QScrollArea &FScrollBox;
    QWidget *FArea = nullptr; // owned by the scroll box
    QVBoxLayout *FAreaLayout = nullptr;
    std::vector<TChartEntry> FCharts;
};
