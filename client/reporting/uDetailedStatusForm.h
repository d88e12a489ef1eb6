#pragma once

#include "client/foundation/uDataCollectorForm.h"
#include "client/foundation/uVeltoClientTimer.h"
#include "client/reporting/uStringDetailState.h"

#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QWidget;
class TClientMonitorQueue;
class TJob;
class TStringDetailCharts;
class TStringDetailOutputs;
class TStringDetailPanels;
class TStringDetailTable;

// Which request the refresh cycle issues next.
enum class TDetailedStatusRequestState { REQUEST_STATE_STRING = 0, REQUEST_STATE_MONOBLOCK = 1 };

// The real-time detail page of one battery string of one controller, a
// page of the monitor status view: while the host marks it selected and it
// is shown, every 2 s it queues, alternately, the monoblock readings with
// limits and the string readings of the string on the host's job queue, and
// shows them as string value panels, statistics panels, bar charts and a
// readings table. It also forces ohmic measurements and saves the string as
// CSV or PDF.
//
// Window thread only: the queue's results arrive there, and server calls
// other than the jobs go over the main connection and block the window.
// The host's queue must outlive the page.
class TDetailedStatusForm : public TDataCollectorForm {
public:
    static constexpr std::uint32_t UpdateInterval = 2000;

    // Registers with the queue as the receiver of its own finished jobs.
    TDetailedStatusForm(QWidget *owner, TClientMonitorQueue &queue);
    ~TDetailedStatusForm() override;
    TDetailedStatusForm(const TDetailedStatusForm &) = delete;
    TDetailedStatusForm &operator=(const TDetailedStatusForm &) = delete;

    // Shows a controller and its first string; 0 or less empties the page.
    // The same controller again only restarts the count of answers.
    void SetR3300ID(std::int32_t id) override;
    // Shows a controller and one of its strings, also one the selector
    // does not list.
    void Select(std::int32_t id, std::int32_t stringNumber);
    // Set by the host while this page is the one on display.
    bool FormSelected() const { return FFormSelected; }
    void SetFormSelected(bool value) { FFormSelected = value; }
    void ClearData() override {}

    std::int32_t StringNumber() const { return FState.StringNumber; }
    const std::string &StringName() const { return FState.StringName; }
    TDetailedStatusRequestState RequestState() const { return FRequestState; }
    // Answers counted since the last change of controller or string.
    int ResponseCount() const { return FResponseCount; }
    bool DataLoaded() const { return FDataLoaded; }
    bool StringDataLoaded() const { return FStringDataLoaded; }
    const TStringDetailState &State() const { return FState; }
    TStringDetailPanels &Panels() const { return *FPanels; }
    TStringDetailCharts &Charts() const { return *FCharts; }
    TStringDetailTable &Table() const { return *vstTable; }

    // "For Block" and the table's pop-up command.
    void ForceMonoblockMeasurement();
    // "For String"; failures go to the page's error handler.
    void ForceStringMeasurement();

    // The host's "Save Report" and "View Report".
    void SaveToFile();
    void PreviewReport();

    // The top band's groups; their panels, state text and counts are the
    // panels object's.
    QGroupBox *gbString;
    QComboBox *cbStrings;
    QLabel *lbBlockWarnings;
    QLabel *lbBlockAlarms;
    QGroupBox *gbStringMeasurements;
    QGroupBox *gbStat;
    QTabWidget *pcDetail;
    QWidget *tsGraph;
    QWidget *tsTable;
    QCheckBox *cbShowLimits;
    QScrollArea *sbCharts;
    QFrame *pnOptions;
    QGroupBox *gbForceOhmic;
    QPushButton *btnForBlock;
    QPushButton *btnForString;
    QGroupBox *gbOhmicStatus;
    QLineEdit *edInProgress;
    QWidget *pnPendingLegend;
    TStringDetailTable *vstTable;
    QMenu *pmTable;

private:
    void BuildTopBand();
    void BuildGraphTab();
    void BuildTableTab();

    // A change of controller or string: answers are counted from 0 again
    // and those of jobs queued before are dropped.
    void RestartAnswers();
    void ResetData();
    void FillStringSelector();
    void cbStringsChange();
    void SetupMeasurements();
    void UpdateOptionsStrip();
    void TimerUpdateTimer();
    void OnData(TJob &job);
    void UpdateOhmicStatus();
    // The monoblock of the table's first selected row; none: 0.
    std::int32_t SelectedMonoblock() const;

    // Declared first: the displays below borrow it.
    TStringDetailState FState{DetailedWindowVariant()};
    std::unique_ptr<TStringDetailPanels> FPanels;
    std::unique_ptr<TStringDetailCharts> FCharts;
    std::unique_ptr<TStringDetailOutputs> FOutputs;
    TDetailedStatusRequestState FRequestState = TDetailedStatusRequestState::REQUEST_STATE_STRING;
    bool FFormSelected = false;
    int FResponseCount = 0;
    bool FDataLoaded = false;
    bool FStringDataLoaded = false;
    // Stamped on every job queued; raised on each change of controller or
    // string, so an answer of an older one is freed unmerged and uncounted.
    std::uint64_t FGeneration = 0;
    // Set while the selector is refilled in code.
    bool FFillingSelector = false;
    TVCTimer TimerUpdate;
};
