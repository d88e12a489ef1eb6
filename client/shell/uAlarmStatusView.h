#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroDateTime.h"
#include "client/foundation/uBaseVeltoForm.h"
#include "client/foundation/uVeltoClientTimer.h"

#include <QColor>
#include <QString>
#include <Qt>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace model {
class TCvEvent;
class TR3300AlarmDefinitions;
class TR3302AlarmDefinitions;
class TVeltoAlarmDefinitions;
} // namespace model

namespace kroshare {
class TIntegerList;
} // namespace kroshare

using namespace kroshare;

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QRect;
class QTabWidget;
class QToolButton;
class QWidget;
class TCvR3300Combobox;
class TCvVeltoDateSelect;
class TEventsQuery;
class TSecureAction;
class TVirtualNode;
class TVirtualStringTree;

// What one row of the alarm lists shows and sorts by, copied from its event
// when the row is made.
struct TTreeData {
    int Id = 0;
    std::string EventState;
    int Source = 0;
    int Severity = 0;
    TDateTime EventTime;
    TDateTime MonitorTime;
    TDateTime ReceivedTime;
    int MonitorId = 0;
    std::string Sitename;
    int MonitorType = 0;
    int MonitorSubType = -1;
    std::string Location;
    std::string Description;
    std::string Value;
    double Range1 = 0;
    double Range2 = 0;
};

// What the texts of an event read of its system in the controller cache.
struct TAlarmEventSystem {
    // 1: a lithium R3302; -1 unknown.
    int MonitorSubType = -1;
    // The string's name ("String <n>" when none is known).
    std::function<std::string(int stringNumber)> StringName;
};

// The texts of the lists' Location, Description and Value columns.
std::string DescribeLocation(const model::TCvEvent &event, const model::TVeltoAlarmDefinitions &alarmTypes,
                             const TAlarmEventSystem &system);
std::string DescribeAlarm(const model::TCvEvent &event, const model::TVeltoAlarmDefinitions &alarmTypes,
                          const model::TR3300AlarmDefinitions &r3300, const model::TR3302AlarmDefinitions &r3302);
// The short date and the long time; the date alone at exactly midnight.
std::string AlarmListTime(TDateTime value);
// -1000000 is no limit: both limits "%.2f - %.2f", one alone, none empty.
std::string DescribeLimits(double low, double high);
// The colour of severity 0 none, 1 critical, 2 warning, 3 info; any other
// is critical.
QColor GetEventColor(int severity);
// A line of the saved history: fields holding a comma, quote, CR or LF are
// quoted, their quotes doubled; the others as they are.
std::string CsvLine(const std::vector<std::string> &fields);

// "Alarm & Event Status Manager": on the "Active" page, every alarm the
// client alarm cache announces from the view's creation on (made right
// after login for that reason), with the server's alarm counts, a system
// filter, and Clear (R3300 alarms) and Notify on the selected one, each by
// its right; on the "History" page, a search of the stored events whose
// results load in batches behind a progress strip, and "Save to File".
//
// Window thread only: the bus delivers the cache's and the server's
// messages there, the query timer runs there, and the search's loader hands
// its batches over there.
class TAlarmStatusView : public TBaseVeltoForm {
public:
    enum TColumn { ColSeverity, ColReceivedTime, ColMonitorTime, ColSystem, ColLocation, ColDescription, ColValue };
    static constexpr std::uint32_t QueryInterval = 1000;

    explicit TAlarmStatusView(QWidget *parent = nullptr);
    ~TAlarmStatusView() override;

    // ---- the texts, by the view's tables and the controller cache ----
    std::string DescribeLocation(const model::TCvEvent &event) const;
    std::string DescribeAlarm(const model::TCvEvent &event) const;
    TTreeData PopulateTreeData(const model::TCvEvent &event) const;

    // ---- Active ----
    TVirtualStringTree &Alarms() const { return *VSTAlarms; }
    TVirtualStringTree &History() const { return *VSTHistory; }
    // The row's data; nullptr for a node of neither list.
    const TTreeData *RowData(const TVirtualStringTree &tree, const TVirtualNode &node) const;
    // The cell text as the list shows it.
    QString CellText(const TVirtualStringTree &tree, TVirtualNode &node, int column) const;
    // The top-level rows not hidden by the filter, in display order.
    std::vector<TVirtualNode *> ShownRows(const TVirtualStringTree &tree) const;
    bool EventVisible(const TTreeData &row) const;
    void FilterActiveNodes();
    // The copy of the selected alarm; nullptr without one.
    const model::TCvEvent *SelectedEvent() const { return FSelectedEvent.get(); }
    void SelectAlarm(TVirtualNode *node);
    void AlarmsHeaderClick(int column);
    int AlarmStatusSortColumn() const { return FAlarmStatusSortColumn; }
    Qt::SortOrder AlarmStatusSortDirection() const { return FAlarmStatusSortDirection; }
    void ClearSelectedAlarm();
    void NotifySelectedAlarm();
    void ToggleMonitorTimeColumn();
    // The debug page's memos: the alarm cache's alarms, refilled each
    // second, and the log of the rows added and removed.
    const QPlainTextEdit &DebugEvents() const { return *FDebugEvents; }
    const QPlainTextEdit &DebugLines() const { return *FDebugLines; }

    // ---- History ----
    TEventsQuery &Query() const { return *FEventsQuery; }
    void RunQuery();
    void CancelQuery();
    void HistoryHeaderClick(int column);
    bool HistoryIsUpdating() const { return FHistoryIsUpdating; }
    int EventsLoadedCounter() const { return FEventsLoadedCounter; }
    void SaveHistoryTreeToFile();
    // The filter's rows and the area's height, as the lists' changes set them.
    void UpdateFilterOptions();
    int FilterHeight() const;

    TSecureAction *anClear;
    TSecureAction *anNotify;
    TSecureAction *anQuery;
    TSecureAction *anCancelQuery;
    TSecureAction *anSave;

    QTabWidget *PageControl;
    QWidget *tsActive;
    QWidget *tsHistory;
    QWidget *tsDebug;
    TCvR3300Combobox *FCBSites;
    QToolButton *SearchButtonActive;
    QLabel *LabelCountActive;
    QLabel *LabelCountWarning;
    QLabel *LabelCountPending;
    QCheckBox *cbShowDashboardAlarms;
    QCheckBox *cbMonitorTimeActive;
    QPushButton *bnClear;
    QPushButton *bnNotify;

    QFrame *pnQueryProgress;
    QProgressBar *pbQuery;
    QPushButton *bnCancelQuery;
    QFrame *PanelHistoryTop;
    TCvVeltoDateSelect *CvVeltoDateSelectArchive;
    TCvR3300Combobox *FSiteCombo;
    QToolButton *SearchButtonHistory;
    QComboBox *cbAlarmType;
    QComboBox *cbSeverity;
    QComboBox *cbStringNumber;
    QComboBox *cbStringState;
    QComboBox *cbReadingState;
    QComboBox *cbMBNumber;
    QWidget *rowSeverity;
    QWidget *rowStringNumber;
    QWidget *rowStringState;
    QWidget *rowReadingState;
    QWidget *rowMBNumber;
    QCheckBox *cbMonitorTimeHistory;
    QPushButton *bnQuery;
    QPushButton *bnSave;

private:
    void BuildActions();
    void BuildActivePage();
    void BuildHistoryPage();
    void SetupList(TVirtualStringTree &tree);
    int CompareRows(const TVirtualStringTree &tree, TVirtualNode &first, TVirtualNode &second, int column) const;
    void PaintCell(const TVirtualStringTree &tree, QPainter &painter, TVirtualNode &node, int column,
                   const QRect &cell) const;

    void LocalMessageCallBack(const std::string &name, const std::string &data);
    void AlarmsRaised(const TIntegerList &keys);
    void AlarmsRemoved(const TIntegerList &keys);
    void AlarmCounts(const std::string &data);
    void DebugTick();

    void SetupFilterOptions();
    void UpdateFilterStringNumbers();
    void UpdateFilterMonoblockNumbers();
    void UpdateFilterHeight();
    void SyncQuery();
    void QueryTimerTick();
    void SyncHistoryTreeWithItems();

    std::unique_ptr<model::TVeltoAlarmDefinitions> FAlarmDefinitions;
    std::unique_ptr<model::TR3300AlarmDefinitions> FR3300AlarmDefinitions;
    std::unique_ptr<model::TR3302AlarmDefinitions> FR3302AlarmDefinitions;
    std::unique_ptr<TEventsQuery> FEventsQuery;
    int FAlarmStatusSortColumn = ColReceivedTime;
    Qt::SortOrder FAlarmStatusSortDirection = Qt::DescendingOrder;
    Qt::SortOrder FHistorySortDirection = Qt::DescendingOrder;
    bool FHistoryIsUpdating = false;
    int FEventsLoadedCounter = 0;
    std::unique_ptr<model::TCvEvent> FSelectedEvent;
    // The rows' data by event key, one map per list.
    std::map<int, TTreeData> FActiveRows;
    std::map<int, TTreeData> FHistoryRows;
    TVirtualStringTree *VSTAlarms;
    TVirtualStringTree *VSTHistory;
    QPlainTextEdit *FDebugEvents;
    QPlainTextEdit *FDebugLines;
    TDateTime FFromDate;
    TDateTime FToDate;
    TVCTimer FQueryTimer;
    TVCTimer FDebugTimer;
    // Last: it stops hearing before the rest goes.
    TCVLocalMessage FLocalMessage{"TAlarmStatusView"};
};
