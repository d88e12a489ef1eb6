#pragma once

#include "KroShare/uKroDateTime.h"
#include "client/foundation/uBaseSiteSelectForm.h"
#include "client/reporting/uStringDetailState.h"

#include <cstdint>
#include <memory>
#include <string>

using namespace kroshare;

class QCheckBox;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QTabWidget;
class QToolButton;
class QWidget;
class TCvDateTimePicker;
class TSecureAction;
class TStringDetailCharts;
class TStringDetailOutputs;
class TStringDetailPanels;
class TStringDetailTable;

// The "Day" page of the graph views: one string of one system as it stood
// on one calendar day. The server builds the string's readings from the
// summaries stored for that day and evaluates them against the limits of the
// string state chosen in "Limits:"; the page shows them as the detailed
// string status window shows live readings (string value and statistics
// panels, one bar chart per block type, the readings table) and saves them
// as CSV or PDF.
//
// Window thread only: every server call is made on the main connection and
// blocks the window until it returns. Nothing refreshes by itself.
class TDailyDataView : public TBaseSiteSelectForm {
public:
    explicit TDailyDataView(QWidget *parent = nullptr);
    ~TDailyDataView() override;

    // Shows the system's first string on yesterday; nothing for a key of 0
    // or less.
    void SetID(std::int32_t id) override;
    // "monitor=<key>,string=<n>,date=<day number>" in any order, the day
    // number written with "."; a missing or malformed value raises
    // EConvertError before anything changes.
    void ShowDataFromParams(const std::string &params);
    // The string of the system on the day; nothing for a key below 1 or a
    // negative string number.
    void ShowGraphFor(std::int32_t id, int stringNumber, TDateTime date);

    // The selected string's supported types, and the panels, charts and
    // table rebuilt for them.
    void SetupMeasurementTypes();
    // The day's readings of the string in the chosen state, fetched anew and
    // shown; raises what the call raises (the displays keep what they
    // showed, the emptied cache leaves the table without values).
    void RequestData();
    void PreviousDay();
    void NextDay();

    // The string state "Limits:" asks for: Float 2, Idle 1, Charge 3,
    // Discharge 4; -3 with nothing selected.
    int SelectedLimitsState() const;
    // The picker's date-time; the server reads its calendar day.
    TDateTime SelectedDate() const;
    void SetSelectedDate(TDateTime date);

    const TStringDetailState &State() const { return FState; }
    // Whether some chart holds a series, which the output commands need.
    bool HasChartData() const;
    // The commands of the top bar.
    void PreviewReport();
    void anSaveReportExecute();

    TStringDetailPanels &Panels() const { return *FPanels; }
    TStringDetailCharts &Charts() const { return *FCharts; }
    TStringDetailOutputs &Outputs() const { return *FOutputs; }

    // Top bar.
    TSecureAction *anReport;
    TSecureAction *anSaveReport;
    QToolButton *bnViewReport;
    QToolButton *bnSaveToFile;
    // "Select".
    QFrame *pnSelect;
    QComboBox *cbString;
    QLabel *lbLimits;
    QComboBox *cbLimits;
    QLabel *pnWarnings; // the panels' count labels
    QLabel *pnAlarms;
    QToolButton *bnPreviousDay;
    TCvDateTimePicker *dtpDate;
    QToolButton *bnNextDay;
    // "String Status" and "Stat", holding the panels' areas.
    QFrame *pnStringStatus;
    QFrame *pnStat;
    // Pages.
    QTabWidget *pcPages;
    QWidget *tsGraph;
    QWidget *tsTabular;
    QCheckBox *cbShowLimits;
    QScrollArea *sbCharts;
    TStringDetailTable *vstTable;

private:
    void BuildTopBar();
    QFrame *BuildTopBand();
    void BuildSelectGroup();
    void BuildPages();
    void FormCreate();

    void FillStringSelector();
    void ClearDisplays();
    void UpdateDisplays();
    void StringOrLimitsChanged();

    // The state first: the displays borrow it.
    TStringDetailState FState{DailyDataVariant()};
    std::unique_ptr<TStringDetailPanels> FPanels;
    std::unique_ptr<TStringDetailCharts> FCharts;
    std::unique_ptr<TStringDetailOutputs> FOutputs;
};
