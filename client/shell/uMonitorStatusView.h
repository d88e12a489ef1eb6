#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "client/foundation/uBaseSiteSelectForm.h"
#include "model/sites/uCvR3300.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string_view>

using namespace kroshare;
using namespace model;

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TAlarmStatusForm;
class TClientMonitorQueue;
class TDataCollectorForm;
class TDetailedStatusForm;
class TSecureAction;
class TStatusOverviewForm;

// "View Status": the real-time state of one system, on one of three pages
// (the status overview, the string detail and the alarms page) that fill
// themselves through one job queue the view owns, with its own server
// connection. The view chooses the system, tells the shown page which system
// to follow, runs the button bar's Save, View Report, Log Entry and Clear
// Alarms on the shown page, and stops collecting and shows the
// communication-error panel when a request fails, until Retry.
//
// The main window makes it once for its Summary (tag 0) and Detail (tag 1)
// commands; tag 2 is the alarms page. The bus messages
// "CLEVENT_CALL_STATUS_OVERVIEW_FORM", "CLEVENT_CALL_STATUS_DETAIL_FORM" and
// "CLEVENT_CALL_STATUS_ALARMS_FORM" ("R3300ID=<system>;" and, for the
// detail page, "STRING=<string>;") choose system and page. Window thread
// only: a message sent on another thread is handled once the window thread
// gets to it.
class TMonitorStatusView : public TBaseSiteSelectForm {
public:
    enum class TPage { Overview = 0, Detail = 1, Alarms = 2 };

    // Raises what the queue's login and RPC_GETALARMSMETHOD raise.
    explicit TMonitorStatusView(QWidget *owner = nullptr);
    ~TMonitorStatusView() override;
    TMonitorStatusView(const TMonitorStatusView &) = delete;
    TMonitorStatusView &operator=(const TMonitorStatusView &) = delete;

    // The view's system; -3 means none. Another system than the selected
    // one clears every page and restarts collection on it while the view
    // is shown; one the monitor cache does not know leaves the view without
    // a system and the picker on "Select System...".
    void SetID(std::int32_t system) override;
    // Set by the main window each time it shows a view: whether it is this.
    void SetFormSelected(bool value);
    bool FormSelected() const { return FFormSelected; }
    // Collection on the shown page: starting counts as a new start of the
    // page (Retry, the page shown again); stopping discards waiting jobs.
    void SetCycle(bool value);
    bool Cycle() const { return FCycle; }
    void DisplayForm(TPage page);

    TPage CurrentPage() const { return FCurrentPage; }
    // The monitor record of the selected system; null after an unknown one.
    const TCvR3300 *SelectedSite() const { return FSelectedSite.get(); }
    bool AlarmsMethod() const { return FAlarmsMethod; }
    TClientMonitorQueue &Queue() const { return *FQueue; }
    TStatusOverviewForm &StatusOverviewForm() const { return *FStatusOverviewForm; }
    TDetailedStatusForm &DetailedStatusForm() const { return *FDetailedStatusForm; }
    TAlarmStatusForm &AlarmsForm() const { return *FAlarmsForm; }

    TSecureAction *aClearAllAlarms;
    TSecureAction *aPreviewReport;
    TSecureAction *aSaveReport;
    TSecureAction *aSiteLogEntry;
    QToolButton *ButtonClearAlarms;
    QToolButton *ButtonViewReport;
    QToolButton *ButtonSaveReport;
    QToolButton *ButtonLogEntry;
    QFrame *pnlException;
    QLabel *lblCommError;
    QPlainTextEdit *lblCommError_Details;
    QPushButton *btnRetry;
    QFrame *pView;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void BuildButtonBar();
    void BuildErrorPanel();
    void CreatePages();
    TDataCollectorForm *Page(TPage page) const;
    TDataCollectorForm *Current() const { return Page(FCurrentPage); }
    // The pages poll only while the view is the one shown; the detail page,
    // which has its own refresh timer, also only while collection runs.
    void ApplySelection();
    // A failed job, an error of a page's own dialogs, or a server error
    // while the view is shown.
    void Failure(const std::exception &e);
    void Retry();
    void SiteLogEntry();
    void LocalMessage(const std::string &name, const std::string &data);
    // The page is given the selected system (-1 without one).
    void FollowSelectedSite(TDataCollectorForm &page);

    // Declared first: the pages registered with it go before it.
    std::unique_ptr<TClientMonitorQueue> FQueue;
    TStatusOverviewForm *FStatusOverviewForm = nullptr;
    TDetailedStatusForm *FDetailedStatusForm = nullptr;
    TAlarmStatusForm *FAlarmsForm = nullptr;
    TPage FCurrentPage = TPage::Overview;
    bool FPageShown = false;
    std::unique_ptr<TCvR3300> FSelectedSite;
    bool FCycle = false;
    bool FFormSelected = false;
    bool FAlarmsMethod = false;
    // The view's stake in the server-error slot while it is shown.
    std::shared_ptr<int> FErrorSlotToken = std::make_shared<int>(0);
    TCVLocalMessage FListener{"TMonitorStatusView"};
};
