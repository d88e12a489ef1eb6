#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroDateTime.h"
#include "client/foundation/uBaseSiteSelectForm.h"
#include "client/foundation/uErrorCodesList.h"
#include "client/views/uMeasurementEvents.h"
#include "client/views/uSeriesColour.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputDataHeader.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace model {
class TDeviceInputDataDetails;
} // namespace model

using namespace kroshare;
using namespace model;

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class TClientMonitorQueue;
class TEventGraphPanel;
class TFormMeasurementViewFilter;
class TJob;
class TSecureAction;

// One string-voltage input whose events the event list shows, with the
// headers read for it, both owned.
struct THeaderRequest {
    std::unique_ptr<TDeviceInput> DeviceInput;
    std::unique_ptr<TDeviceInputDataHeaders> Headers;
};

// The Graph by Event page: the operator picks a system, some blocks of one
// string (tab "Block") or some strings (tab "String") and a measurement type,
// one event of the event list, and plots the readings of every chosen input
// during that event on graph 1 or graph 2, against the time since the
// event's start. Real-time traces refresh through the view's job queue.
//
// Window thread only: server calls are made on the main connection and
// block the window; the job queue's results, failures and start and
// completion notices arrive on the window thread. While shown, the view
// holds the client's server-error slot.
class TMeasurementViewNew : public TBaseSiteSelectForm {
public:
    // Where a "Save to File" or "View Report" came from.
    enum class TCommandSource { SystemBar, Graph1Menu, Graph2Menu };

    // Raises what the job queue's login raises.
    explicit TMeasurementViewNew(QWidget *parent = nullptr);
    ~TMeasurementViewNew() override;

    void SetID(std::int32_t id) override;
    // "monitor=..,string=..,monoblock=..,level=..,measurement=..,discharge=true"
    // in any order: opens the input's newest event of that kind on graph 1
    // with its limits shown. A missing or non-numeric integer raises
    // EConvertError before anything changes.
    void ShowDataFromParams(const std::string &params);
    std::int32_t R3300ID() const { return FR3300ID; }
    // The colour source of new traces on both graphs (tests seed it).
    void SetColourDraw(TColourDraw draw);

    // ---- Event list (the active tab's) ----
    void ListEvents();
    void DisplayEvents();
    void DisplayFilter();
    void ReselectEvent();
    void SelectMostRecentEvent(bool discharge);
    // A cached real-time header of the input starting exactly at start,
    // read from the controller when missing; nullptr when none. Valid until
    // the next call.
    const TDeviceInputDataHeader *GetHeaderFromCache(std::int32_t deviceInputId, TDateTime start);
    const std::vector<THeaderRequest> &HeaderRequests() const { return FHeaderRequests; }
    const TEventRows &EventRows() const { return FEventRows; }
    const TRealTimeHeaderCache &RealTimeHeaders() const { return FRTHeaders; }
    TDateTime SelectedEvent() const { return FSelectedEvent; }

    // ---- Selection (Block and String tabs) ----
    void MonoblockOptionsListStrings();
    void MonoblockOptionsListMeasurementTypes();
    void MonoblockOptionsSelectDefaults();
    void MonoblockOptionsListMonoblocks();
    int GetSelectedMonoblockType() const;
    // The string number of the "String:" entry selected; -1 when none.
    int SelectedStringNumber() const;
    void StringOptionsListMeasurementTypes();
    void StringOptionsSelectDefaults();
    void StringOptionsListStrings();
    int GetSelectedStringType() const;
    // "Go to MB#" with the box's text.
    void GotoMonoblock();
    // The names of the strings last checked on the String tab.
    const std::vector<std::string> &SelectedStrings() const { return FSelectedStrings; }
    const TDeviceInputs &MonoblockDevices() const { return FMonoblockDevicesList; }
    const TDeviceInputs &StringDevices() const { return FStringDevicesList; }
    std::vector<QRadioButton *> MeasurementTypeButtons() const;

    // ---- Plotting ----
    void ButtonAdd1Click();
    void ButtonAdd2Click();
    void AddToChart(int graph);
    void SetAutoRefresh(bool on);
    void CheckHideAutoRefresh();
    // The graph plotting goes to: 1 or 2.
    int SelectedGraph() const { return FSelectedGraph; }
    TEventGraphPanel &Graph(int graph) const;

    // ---- Graph 2's layout ----
    float GraphHeightRatio() const { return FGraphHeightRatio; }
    void FormResize();
    void CloseGraph2();

    // ---- Outputs ----
    // 1 or 2; -1 when there is none or the graph select dialog was cancelled.
    int GetSelectedGraph(TCommandSource source);
    void SaveToFile(TCommandSource source);
    void ViewReport(TCommandSource source);

    // ---- Failures ----
    // source: the failed job, nullptr for a server error reply of the main
    // connection.
    void OnClientQueueException(TJob *source, const std::exception &error);
    void RetryClick();

    // System bar.
    TSecureAction *actSaveToFile;
    TSecureAction *actViewReport;
    TSecureAction *actAutoRefresh;
    QToolButton *bnSaveToFile;
    QToolButton *bnViewReport;
    QCheckBox *cbAutoRefresh;
    // Failure panel.
    QFrame *pnError;
    QLabel *lbStatus;
    QLabel *lbStatusText;
    QPlainTextEdit *mmDetails;
    QPushButton *bnRetry;
    // Navigation panel.
    QFrame *pnNavigation;
    QTabWidget *pcSelection;
    QWidget *tsBlock;
    QWidget *tsString;
    QPushButton *bnAdd1;
    QPushButton *bnAdd2;
    QCheckBox *cbClearGraph;
    // Tab "Block".
    QComboBox *cbStrings;
    QLineEdit *edGotoMB;
    QCheckBox *cbSelectAll;
    QLabel *lbSelectAll;
    QWidget *pnMeasurementTypes;
    QListWidget *clbMonoblocks;
    // Tab "String".
    QComboBox *cbMeasurementType;
    QListWidget *clbStrings;
    // The events panel, on the active tab.
    QFrame *pnEvents;
    QRadioButton *rbDatabase;
    QRadioButton *rbRealTime;
    QLabel *lbDatabase;
    QLabel *lbRealTime;
    QPushButton *bnEditFilter;
    QLabel *lbFilter;
    QToolButton *bnRefresh;
    QLabel *imgCharge;
    QLabel *lbCharge;
    QLabel *imgDischarge;
    QLabel *lbDischarge;
    TEventListTree *vstEvents;
    // Content area.
    QSplitter *spGraphs;
    TEventGraphPanel *Graph1;
    TEventGraphPanel *Graph2;
    TFormMeasurementViewFilter *FMeasurementViewFilter;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void BuildSystemBar();
    void BuildErrorPanel();
    void BuildNavigation();
    void BuildBlockTab();
    void BuildStringTab();
    void BuildEventsPanel();
    void BuildGraphs();
    void FormCreate();
    void FormShow();
    void FormHide();

    void DataSourceChanged();
    // The auto-refresh action and its box, as far as the rights allow.
    void ShowAutoRefresh(bool show);
    void ApplyClearGraphBox();
    void LocalMessage(const std::string &name, const std::string &data);
    void ResetView();
    void MSG_OPENERRORPANEL();
    void DoGetRTDataStarted();
    void DoGetRTDataCompleted();

    void MonoblockOptionsListEvents();
    void StringOptionsListEvents();
    void RequestStringVoltageInput(int stringNumber);
    void ClearHeaderRequests();
    void PopulateHeaders();
    void BuildEventsDisplayList();
    void SortColumnClicked(int column);
    void StringChanged();
    void SelectAllChanged();
    void StringListClicked();
    void EditFilterClick();
    bool BlockTabActive() const;

    void AddSelectedEventMemories();
    void AddDataToGraph(std::int32_t deviceInputId, const std::string &mode, TDateTime start);
    void AddRealTimeDataToGraph(std::int32_t deviceInputId, TDateTime start);
    void AddDataStreamToGraph(const TDeviceInputDataHeader &header, TDeviceInputDataDetails &readings);
    const TDeviceInput *FindListedInput(std::int32_t deviceInputId) const;
    void TracesRemoved(int graph);
    void HideEmptyGraph2();
    void UpdateOutputActions();

    std::int32_t FR3300ID = 0;
    int FSortColumn = 1;
    bool FSortAscending = true;
    TCVLocalMessage FLocalMessage{"TMeasurementViewNew"};
    TErrorCodesList FErrorCodesList;
    std::vector<std::string> FSelectedStrings;
    std::unique_ptr<TClientMonitorQueue> FClientQueue;
    TDeviceInputs FMonoblockDevicesList;
    TDeviceInputs FStringDevicesList;
    std::vector<THeaderRequest> FHeaderRequests;
    TDateTime FSelectedEvent{};
    TRealTimeHeaderCache FRTHeaders;
    bool FLoadRealTimeHeaders = false;
    int FSelectedGraph = 1;
    float FGraphHeightRatio = 0;
    TEventRows FEventRows;
    TColourDraw FColourDraw;
    std::vector<QRadioButton *> FTypeButtons;
    QVBoxLayout *FTypeLayout = nullptr;
    QVBoxLayout *FBlockEventsArea = nullptr;
    QVBoxLayout *FStringEventsArea = nullptr;
    // The server-error slot holds the view through this token while shown.
    std::shared_ptr<int> FErrorSlotToken = std::make_shared<int>(0);
    bool FSettingGraphSizes = false;
    bool FShowAutoRefresh = false;
};
