#pragma once

#include "KroShare/uIntegerList.h"
#include "client/foundation/uDataCollectorForm.h"
#include "client/foundation/uVeltoClientTimer.h"
#include "model/inputs/uInput.h"
#include "model/inputs/uSupportedMeasurementType.h"
#include "model/measurements/uMinMaxData.h"
#include "model/topology/uStringDetail.h"
#include "model/rules/uDataPointWithLimitBroker.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

class QCustomPlot;
class QFrame;
class QGroupBox;
class QLabel;
class QScrollArea;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TClientMonitorQueue;
class TJob;
class TStatusOverviewStatsPanel;

// One row of the overview table: what it shows (RowType 0 state, 3 a
// string-level reading with 4 to 7 its limits and warnings, 10 a block
// statistic with 11 to 14 its extremes), of which measurement type and
// under which monoblock number (0 for none).
struct TStatusOverviewRow {
    int RowType = 0;
    int MeasurementType = 0;
    int Channel = 0;
};

namespace reports {
class TBarChartHelper;
}

// One chart of the page with its helper, keyed "<type>,<channel>" for a
// reading chart (the "Graph" page, or the "Statistics" page for the extra
// types) and "<type>" for a min/max chart.
struct TStatusOverviewChart {
    TStatusOverviewChart();
    ~TStatusOverviewChart();
    TStatusOverviewChart(TStatusOverviewChart &&) noexcept;
    TStatusOverviewChart &operator=(TStatusOverviewChart &&) noexcept;

    std::string Key;
    int MeasurementType = 0;
    int Channel = 0;
    // Owned by its page's chart area.
    QCustomPlot *Chart = nullptr;
    std::unique_ptr<reports::TBarChartHelper> Helper;
};

// The "Status Overview" page of the monitor status view: the live summary
// of every string of one system. While the host marks it selected and it is
// shown, it queues one request at a time on the host's job queue (string
// readings, min/max, input names and states, in a cycle that depends on the
// kind of system) at most every 3 s, and shows the answers as bar charts, a
// table of all strings, system-level figures for lithium systems and a list
// of digital inputs. It saves the whole system's readings as a CSV report
// and as a pre-discharge snapshot for the discharge report.
//
// Window thread only: the queue's results arrive there; the calls made when
// a system is set go over the main connection and block the window. The
// host's queue must outlive the page.
class TStatusOverviewForm : public TDataCollectorForm {
public:
    static constexpr std::uint32_t UpdateInterval = 250;

    // Registers with the queue as the receiver of its own finished jobs.
    TStatusOverviewForm(QWidget *owner, TClientMonitorQueue &queue);
    ~TStatusOverviewForm() override;
    TStatusOverviewForm(const TStatusOverviewForm &) = delete;
    TStatusOverviewForm &operator=(const TStatusOverviewForm &) = delete;

    // Follows a system (0 or less: none) and builds the charts, table and
    // panels for its strings. Raises what the server calls raise, leaving
    // the page on system 0.
    void SetR3300ID(std::int32_t system) override;
    void ClearData() override;
    // Starting collection (Retry, or the page shown again) counts the last
    // request as complete, so polling resumes after a failed one.
    void Start() override;
    // The host's "Save to File": asks what to save, fetches every reading
    // of the system through the wait form and writes the CSV report and/or
    // the snapshot. Failures are shown to the operator, not raised.
    void SaveToFile();
    // A finished job of this page, from the queue.
    void OnData(TJob &job);

    // Set by the host while the monitor status view is the view shown.
    bool FormSelected() const { return FFormSelected; }
    void SetFormSelected(bool value) { FFormSelected = value; }

    // 0 lead-acid with block readings, 1 lead-acid without (min/max from
    // the server), 2 lithium.
    int RequestMode() const { return FRequestMode; }
    int RequestIndex() const { return FRequestIndex; }
    bool LastRequestComplete() const { return FLastRequestComplete; }
    const std::string &SiteName() const { return FSiteName; }
    bool MonitorIsLithium() const { return FMonitorIsLithium; }
    const TIntegerList &StringNumbers() const { return FStringNumbers; }
    const TDataPointWithLimitBroker &PointBroker() const { return FPointBroker; }
    const TMinMaxDatas &MinMaxData() const { return FMinMaxData; }
    const TInputs &InputData() const { return FInputData; }
    const std::vector<TStatusOverviewRow> &TableRows() const { return FTableRows; }
    // In building order; null when the key has no chart.
    const std::vector<TStatusOverviewChart> &MeasurementCharts() const { return FMeasurementCharts; }
    const std::vector<TStatusOverviewChart> &StatisticsCharts() const { return FStatisticsCharts; }
    const TStatusOverviewChart *FindChart(const std::string &key) const;
    const std::vector<TStatusOverviewStatsPanel *> &SystemStatisticsPanels() const { return FSystemStatisticsPanels; }

    // The kind of the request queued last: 'S' string readings, 'M'
    // min/max, 'N' input names, 'I' input states; 0 before the first.
    char LastRequestKind() const { return FLastRequestKind; }

    // The pre-discharge snapshot of the readings, as the discharge report
    // reads it: one record per string (in order of first appearance) and
    // monoblock above 0 with any reading, its voltage, temperature and
    // ohmic value, -1000000 for a type it lacks. Raises what writing raises.
    static void WriteSnapshot(std::int32_t system, const TDataPointWithLimits &readings, const std::string &fileName);

    // The file names offered and written, the system's name made safe as
    // one path component.
    std::string ReportFileName() const;
    std::string SnapshotFileName() const;

    QFrame *pnlWarningSlow;
    QLabel *lblWarningSlow;
    QFrame *PanelLithiumSystem;
    QGroupBox *gbSystemMeasurements;
    QTabWidget *pcPages;
    QWidget *tsGraph;
    QWidget *tsStatistics;
    QWidget *tsTabular;
    QWidget *tsInputs;
    QScrollArea *sbGraph;
    QScrollArea *sbStatistics;
    QTreeWidget *VSTTable;
    QTreeWidget *VSTAlarmInputs;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void TimerUpdateTimer();
    void QueueRequest(char kind);
    void SetFixedTypes();
    void BuildCharts();
    TStatusOverviewChart MakeChart(QWidget &page, const std::string &key, int measurementType, int channel,
                                   bool statistics);
    void FlowCharts();
    void AddTableRow(const TStatusOverviewRow &row, QTreeWidgetItem *parent);
    std::string CellText(const TStatusOverviewRow &row, int stringNumber) const;
    void BuildTable();
    void BuildSystemStatistics();
    void CalculateMinMax();
    void UpdateMeasurementCharts();
    void UpdateStatisticsCharts();
    void UpdateSystemStatistics();
    void UpdateTable();
    void UpdateInputs();
    void UpdatePageVisibility();
    void SaveCSVReport(const TDataPointWithLimits &readings);
    void SaveSnapshot(const TDataPointWithLimits &readings);

    std::string FSiteName;
    bool FMonitorIsLithium = false;
    int FRequestMode = 0;
    int FRequestIndex = 1;
    std::chrono::system_clock::time_point FLastRequest{};
    bool FLastRequestComplete = true;
    char FLastRequestKind = 0;
    bool FFormSelected = false;
    TIntegerList FStringNumbers;
    TStringDetails FStringDetails;
    TSupportedMeasurementTypes FMeasurementTypes;
    TSupportedMeasurementTypes FSystemMeasurementTypes;
    TDataPointWithLimitBroker FPointBroker;
    TMinMaxDatas FMinMaxData;
    TInputs FInputData;
    TIntegerList FChartMeasurementTypes;
    TIntegerList FChartStatisticsTypes;
    TIntegerList FTableMeasurementTypes;
    TIntegerList FTableStatisticsTypes;
    TIntegerList FExtraTypes;
    TIntegerList FSystemStatisticsTypes;
    std::vector<TStatusOverviewRow> FTableRows;
    // The rows' items, in the same order.
    std::vector<QTreeWidgetItem *> FTableItems;
    // Limit rows once hidden stay so until the table is rebuilt.
    std::vector<bool> FRowHidden;
    // Inside the scroll boxes of "Graph" and "Statistics".
    QWidget *FGraphArea;
    QWidget *FStatisticsArea;
    std::vector<TStatusOverviewChart> FMeasurementCharts;
    std::vector<TStatusOverviewChart> FStatisticsCharts;
    std::vector<TStatusOverviewStatsPanel *> FSystemStatisticsPanels;
    TVCTimer TimerUpdate;
};
