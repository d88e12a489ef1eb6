#pragma once

#include "client/foundation/uDischargeEvent.h"
#include "client/reporting/uReportForm.h"
#include "model/topology/uStringDetail.h"

#include <memory>
#include <string>
#include <vector>

namespace model {
class TDeviceInput;
class TDeviceInputDataDetails;
class TDeviceInputDataHeader;
} // namespace model

using namespace model;

class QCustomPlot;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTreeWidget;
class TCvFloatSpinEdit;

// The times an operator may trim a discharge to: a start list from the
// earliest sample and an end list up to the latest, each at most an hour
// long, in 4 s steps. Each entry is its whole seconds after the earliest
// sample; a span under an hour gives two equal lists, no samples (latest
// before earliest) none.
struct TDischargeDurationLists {
    std::vector<int> Start;
    std::vector<int> End;
};
TDischargeDurationLists DischargeDurationLists(TDateTime earliest, TDateTime latest);

// A custom limit as the report program reads it: the value x 1000, rounded
// to the nearest integer with halves to even.
long long DischargeLimitValue(double value);

// "hh:nn:ss" of a span of whole seconds; "-" before a negative one.
std::string DurationText(int seconds);

// The request view of the discharge report (type 1): the operator searches
// the discharges of the chosen strings, picks one, may trim its span by
// hand on the start and end charts of the string currents, and sets
// thresholds, limits, presentation and a pre-discharge data file, which is
// uploaded with the request. Window thread only; its server calls block
// the window.
class TFalwickView : public TReportForm {
public:
    explicit TFalwickView(QWidget *parent = nullptr);
    ~TFalwickView() override;

    // Raises what the upload of the pre-discharge data file raises: the
    // wizard then saves nothing.
    void SetReportItem(TReportItem &item) override;
    // A string checked, an event row selected and the events found.
    bool GetCanRunReport() override;
    void SetSite(int id, const std::string &name) override;

    // The earliest and the latest sample of the chosen event's data.
    TDateTime EarliestTime() const { return FEarliest; }
    TDateTime LatestTime() const { return FLatest; }
    // The chosen list entries' seconds after the earliest sample, or 0; the
    // times they name, or the earliest sample.
    int StartOffset() const;
    int EndOffset() const;
    TDateTime StartTime() const;
    TDateTime EndTime() const;
    const TDischargeEvents &Events() const { return FEvents; }

    // Group "Discharge Event".
    TCvVeltoDateSelect *dsRange;
    QListWidget *lbStrings;
    QPushButton *bnSearchEvents;
    QTreeWidget *tvEvents;
    // Group "Duration".
    QGroupBox *gbDuration;
    QRadioButton *rbAutomatic;
    QRadioButton *rbConfigure;
    QWidget *pnManual;
    QListWidget *lbStartTimes;
    QListWidget *lbEndTimes;
    QCustomPlot *chStart;
    QCustomPlot *chEnd;
    QLabel *lbDuration;
    // Group "Options".
    QGroupBox *gbOptions;
    QWidget *pnOptionsTop;
    QWidget *pnOptionsInner;
    QCheckBox *cbSortByString;
    QCheckBox *cbChartAlarms;
    QLineEdit *edPreDischargeData;
    QPushButton *bnPreDischargeData;
    QGroupBox *gbThreshold;
    QRadioButton *rbMonitorThreshold;
    QRadioButton *rbCustomThreshold;
    QWidget *pnThreshold;
    TCvFloatSpinEdit *edThreshold;
    QGroupBox *gbLimits;
    QRadioButton *rbMonitorLimits;
    QRadioButton *rbCustomLimits;
    QWidget *pnLimits;
    TCvFloatSpinEdit *edMBVoltageMin;
    TCvFloatSpinEdit *edMBTemperatureMax;
    TCvFloatSpinEdit *edStringVoltageMin;
    TCvFloatSpinEdit *edStringCurrentMax;
    TCvFloatSpinEdit *edAmbientTemperatureMin;
    TCvFloatSpinEdit *edAmbientTemperatureMax;
    QGroupBox *gbFormatting;
    QCheckBox *cbAutoscale;

protected:
    void SiteSelected(int id) override;

private:
    // One string-current recording of the chosen event: copies of its input
    // and header, its samples in time order.
    struct TEventData {
        std::string Key;
        std::unique_ptr<TDeviceInput> Input;
        std::unique_ptr<TDeviceInputDataHeader> Header;
        std::unique_ptr<TDeviceInputDataDetails> Samples;
    };

    void BuildEventGroup();
    void BuildDurationGroup();
    void BuildOptionsGroup();
    void LayoutOptions();
    void FormatChanged();
    void ChoosePreDischargeData();

    void StringsChanged();
    void BlankEventRows();
    void SearchEvents();
    void FillEventsTree();
    void SortEvents(int column);
    void EventClicked();
    void LoadEventData(const TDischargeEvent &event);
    void ClearEventData();
    void FillDurationLists();
    void DrawStartChart();
    void DrawEndChart();
    // The chart with the samples `keep` takes and a marker at `marker`.
    template <class TKeep> void DrawChart(QCustomPlot &chart, TKeep keep, TDateTime marker);
    void ShowDuration();
    const TDischargeEvent *SelectedEvent() const;
    // The pre-discharge data file, CR LF after each line, into the
    // server's report-data folder under its bare name.
    void UploadPreDischargeData(const std::string &path);

    TDischargeEvents FEvents;
    TStringDetails FStringDetails;
    std::vector<TEventData> FEventData;
    TDateTime FEarliest{};
    TDateTime FLatest{};
    int FSortColumn = 0;
    bool FSortAscending = false;
};
