/*
 * Shows one of three pages for the selected system and controls when that page collects data. A
 * system arrives through SetID, from the picker or a bus message, and FollowSelectedSite hands it
 * to the shown page, whose jobs run through the shared FQueue. SetCycle starts and stops
 * collection, and ApplySelection combines it with the main window's choice of view to decide which
 * pages may poll. Errors from the queue, the pages and the server meet in Failure, which stops the
 * cycle until Retry, a new system or the next show event.
 */
#include "client/shell/uMonitorStatusView.h"

#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uClientMonitorQueue.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uSecureAction.h"
#include "client/reporting/uDetailedStatusForm.h"
#include "client/settings/uSiteLogEntryDialog.h"
#include "client/shell/uAlarmStatus.h"
#include "client/shell/uStatusOverview.h"
#include "model/users/uVeltoAction.h"
#include "protocol/uCvProtocolErrors.h"
#include "protocol/uCvServerModule.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <charconv>
#include <string>
#include <vector>

using namespace model;
using namespace protocol;

namespace {

constexpr int HelpContext = 1780;

// The value after the first "=" of each ";"-ended field, in order; a field
// without its ";" does not count, and a missing or unreadable value is 0.
std::int32_t FieldValue(std::string_view data, std::size_t position)
{
    // For "R3300ID=7;STRING=4;" and position 1, the first pass cuts off "R3300ID=7;" and the
    // second reads 4. In "R3300ID=7;STRING=4" the last field has no ";", so position 1 gives 0.
    for (std::size_t index = 0;; ++index) {
        const std::size_t end = data.find(';');
        if (end == std::string_view::npos)
            return 0;
        if (index == position) {
            const std::string_view field = data.substr(0, end);
            const std::size_t equals = field.find('=');
            if (equals == std::string_view::npos)
                return 0;
            const std::string_view text = field.substr(equals + 1);
            std::int32_t value = 0;
            // from_chars stops at the first character that is not a digit, so "12x" gives 12,
            // while a leading blank or a number too large for 32 bits gives 0.
            if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc() ||
                text.empty())
                return 0;
            return value;
        }
        data.remove_prefix(end + 1);
    }
}

QToolButton *BarButton(QWidget *parent, TSecureAction *action, const char *name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFixedHeight(27);
    button->setMinimumWidth(90);
    // A tool button shows its action's state but not whether it is hidden.
    button->setVisible(action->isVisible());
    // The button is the connection's context object, so the connection ends with the button and
    // the lambda never runs on a deleted one.
    QObject::connect(action, &QAction::changed, button, [button, action] { button->setVisible(action->isVisible()); });
    return button;
}

} // namespace

TMonitorStatusView::TMonitorStatusView(QWidget *owner) : TBaseSiteSelectForm(owner)
{
    setObjectName(QStringLiteral("MonitorStatusView"));
    setWindowTitle(QStringLiteral("View Status"));
    setProperty("HelpContext", HelpContext);
    Sites().SetSelectSiteListItem(true);
    Sites().SetEnabledSites(true);
    Sites().RefreshItems();
    // The view starts with an empty record rather than a null pointer; FSelectedSite becomes null
    // once SetID meets an unknown system.
    FSelectedSite = TCvR3300::Create();
    FSelectedSite->EndUpdate();

    // The queue must exist before CreatePages, which passes it to all three pages by reference.
    FQueue = std::make_unique<TClientMonitorQueue>();
    FQueue->SetOnException([this](TJob &, const std::exception &e) { Failure(e); });
    // The busy cursor is set only when no override cursor is active, and taken back only when the
    // active one is the busy cursor. A cursor set elsewhere is thus neither covered nor removed.
    FQueue->SetJobStart([] {
        if (!QApplication::overrideCursor())
            QApplication::setOverrideCursor(Qt::BusyCursor);
    });
    FQueue->SetJobComplete([] {
        if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor)
            QApplication::restoreOverrideCursor();
    });

    BuildButtonBar();
    BuildErrorPanel();
    CreatePages();

    FAlarmsMethod = ServerCalls().GetAlarmsMethod();
    // On a foreign thread the call is queued to the window thread and runs after the sender has
    // gone on, so name and data are captured by value.
    FListener.SetOnMessage([this](TCVLocalMessage &, const std::string &name, const std::string &data) {
        if (QThread::currentThread() == thread())
            LocalMessage(name, data);
        else
            QMetaObject::invokeMethod(this, [this, name, data] { LocalMessage(name, data); }, Qt::QueuedConnection);
    });
    for (const char *name : {"CLEVENT_CALL_STATUS_OVERVIEW_FORM", "CLEVENT_CALL_STATUS_ALARMS_FORM",
                             "CLEVENT_CALL_STATUS_DETAIL_FORM", "CLEVENT_SITE_STATUS_RUNNING",
                             "CLEVENT_MEMDOWNLOAD_RUNNING", "CLEVENT_DASHBOARD_DOWNLOAD_IDLE",
                             "CLEVENT_SLOWDATA_WARNING", "CLEVENT_SLOWDATA_NONE"})
        FListener.Messages().Add(name);
    // Messages are let in only now, because LocalMessage uses the pages and actions built above.
    FListener.SetEnabled(true);

    DisplayForm(TPage::Overview);
}

// The listener is switched off first so that no message reaches a view half torn down. The pages
// are deleted by hand because, as children of pView, they would otherwise live until the base
// class destructor, after the member FQueue is gone.
TMonitorStatusView::~TMonitorStatusView()
{
    FListener.SetEnabled(false);
    if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor)
        QApplication::restoreOverrideCursor();
    // The pages leave the queue before it goes.
    delete FStatusOverviewForm;
    delete FDetailedStatusForm;
    delete FAlarmsForm;
}

void TMonitorStatusView::BuildButtonBar()
{
    // Exceptions are caught inside the slot because they must not pass through Qt's signal
    // delivery.
    const auto newAction = [this](const char *name, const char *caption, int code, auto run) {
        TSecureAction *action = NewSecureAction(this, name, caption, code);
        connect(action, &QAction::triggered, this, [run] {
            try {
                run();
            } catch (const std::exception &e) {
                ReportClientException(e);
            }
        });
        return action;
    };
    aClearAllAlarms = newAction("aClearAllAlarms", "Clear Alarms", ACTION_REALTIME_CLEAR_ALARMS,
                                [this] { FAlarmsForm->ClearAllAlarms(); });
    aPreviewReport = newAction("aPreviewReport", "View Report", ACTION_REALTIME_PREVIEW_REPORT,
                               [this] { FDetailedStatusForm->PreviewReport(); });
    aSaveReport = newAction("aSaveReport", "Save Report", ACTION_REALTIME_SAVE_REPORT, [this] {
        if (FCurrentPage == TPage::Detail)
            FDetailedStatusForm->SaveToFile();
        else if (FCurrentPage == TPage::Overview)
            FStatusOverviewForm->SaveToFile();
    });
    aSiteLogEntry = newAction("aSiteLogEntry", "Log Entry", ACTION_REALTIME_SITE_LOG, [this] { SiteLogEntry(); });

    // What each button wants of the shown page; the rights take away from it.
    aClearAllAlarms->SetOnSecureUpdate([this](TSecureAction &, TSecureActionSettings &requested) {
        const bool bound = FPageShown && FCurrentPage == TPage::Alarms;
        // Clear Alarms appears on the alarms page only, and there only if the server's
        // GetAlarmsMethod answered false.
        requested.Visible = bound && !FAlarmsMethod;
        requested.Enabled = bound;
    });
    // Makes the update rule for both report buttons: with false the button belongs to the detail
    // page alone, with true to the overview as well. The button is enabled only once the page has
    // data for a selected system.
    const auto reportUpdate = [this](bool onOverview) {
        return [this, onOverview](TSecureAction &, TSecureActionSettings &requested) {
            const bool bound = FPageShown && (FCurrentPage == TPage::Detail ||
                                              (onOverview && FCurrentPage == TPage::Overview));
            requested.Visible = bound;
            requested.Enabled = bound && FSelectedSite && Current()->DataReady();
        };
    };
    aPreviewReport->SetOnSecureUpdate(reportUpdate(false));
    aSaveReport->SetOnSecureUpdate(reportUpdate(true));
    aSiteLogEntry->SetOnSecureUpdate([this](TSecureAction &, TSecureActionSettings &requested) {
        requested.Visible = true;
        // On the alarms page the action is enabled even without a selected system; SiteLogEntry
        // then returns without opening a dialog if the ID is not positive.
        requested.Enabled = FCurrentPage == TPage::Alarms || FSelectedSite != nullptr;
    });

    ButtonViewReport = BarButton(PanelSite, aPreviewReport, "ButtonViewReport");
    // The report preview is reached from the detail page itself.
    ButtonViewReport->hide();
    // BarButton tied the button's visibility to the action, so without this disconnect the next
    // change of the action could show the button again.
    disconnect(aPreviewReport, &QAction::changed, ButtonViewReport, nullptr);
    ButtonSaveReport = BarButton(PanelSite, aSaveReport, "ButtonSaveReport");
    ButtonSaveReport->setText(QStringLiteral("Save to File"));
    // A tool button takes its text from its default action again whenever the action changes,
    // which would bring back "Save Report"; the caption is therefore set anew after each change.
    connect(aSaveReport, &QAction::changed, ButtonSaveReport,
            [this] { ButtonSaveReport->setText(QStringLiteral("Save to File")); });
    ButtonLogEntry = BarButton(PanelSite, aSiteLogEntry, "ButtonLogEntry");
    ButtonClearAlarms = BarButton(PanelSite, aClearAllAlarms, "ButtonClearAlarms");
    for (QToolButton *button : {ButtonViewReport, ButtonSaveReport, ButtonLogEntry, ButtonClearAlarms})
        SiteBar().addWidget(button);
    SiteBar().addStretch();
}

void TMonitorStatusView::BuildErrorPanel()
{
    pnlException = new QFrame(pnBaseBody);
    pnlException->setObjectName(QStringLiteral("pnlException"));
    pnlException->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QGridLayout(pnlException);
    auto *icon = new QLabel(pnlException);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(new QLabel(QStringLiteral("Status: "), pnlException), 0, 1);
    lblCommError = new QLabel(QStringLiteral("Communication error with monitor"), pnlException);
    QFont bold = lblCommError->font();
    bold.setBold(true);
    lblCommError->setFont(bold);
    layout->addWidget(lblCommError, 0, 2);
    layout->addWidget(new QLabel(QStringLiteral("Details:"), pnlException), 1, 1, Qt::AlignTop);
    lblCommError_Details = new QPlainTextEdit(pnlException);
    lblCommError_Details->setObjectName(QStringLiteral("lblCommError_Details"));
    lblCommError_Details->setReadOnly(true);
    lblCommError_Details->setFixedHeight(48);
    layout->addWidget(lblCommError_Details, 1, 2);
    btnRetry = new QPushButton(QStringLiteral("Retry"), pnlException);
    btnRetry->setObjectName(QStringLiteral("btnRetry"));
    layout->addWidget(btnRetry, 1, 3, Qt::AlignTop);
    layout->setColumnStretch(2, 1);
    connect(btnRetry, &QPushButton::clicked, this, [this] { Retry(); });
    pnlException->hide();
    // The panel enters the body before CreatePages adds pView, which places it ahead of the page.
    Body().addWidget(pnlException);
}

void TMonitorStatusView::CreatePages()
{
    pView = new QFrame(pnBaseBody);
    pView->setObjectName(QStringLiteral("pView"));
    auto *layout = new QVBoxLayout(pView);
    layout->setContentsMargins(0, 0, 0, 0);
    Body().addWidget(pView, 1);
    FStatusOverviewForm = new TStatusOverviewForm(pView, *FQueue);
    FDetailedStatusForm = new TDetailedStatusForm(pView, *FQueue);
    FAlarmsForm = new TAlarmStatusForm(pView, *FQueue);
    // All pages start hidden, and DisplayForm shows one at a time. Errors they report themselves
    // take the same path as failed jobs.
    for (TDataCollectorForm *page : std::vector<TDataCollectorForm *>{FStatusOverviewForm, FDetailedStatusForm, FAlarmsForm}) {
        page->hide();
        page->SetOnException([this](TJob &, const std::exception &e) { Failure(e); });
        layout->addWidget(page, 1);
    }
}

TDataCollectorForm *TMonitorStatusView::Page(TPage page) const
{
    switch (page) {
    case TPage::Overview: return FStatusOverviewForm;
    case TPage::Detail: return FDetailedStatusForm;
    case TPage::Alarms: return FAlarmsForm;
    }
    return nullptr;
}

// Must run after any change of FFormSelected or FCycle. With the view selected but the cycle
// stopped, the overview and alarms pages get true and the detail page false.
void TMonitorStatusView::ApplySelection()
{
    FStatusOverviewForm->SetFormSelected(FFormSelected);
    FAlarmsForm->SetFormSelected(FFormSelected);
    FDetailedStatusForm->SetFormSelected(FFormSelected && FCycle);
}

// The old page is stopped before it is hidden, and the new one gets its system before it starts,
// so it does not collect for the previous one. FCycle is tested after FollowSelectedSite on
// purpose: if that fails, Failure has cleared the flag and the page is not started.
void TMonitorStatusView::DisplayForm(TPage page)
{
    if (FPageShown) {
        Current()->Stop();
        Current()->hide();
    }
    FCurrentPage = page;
    FPageShown = true;
    TDataCollectorForm &shown = *Current();
    shown.show();
    FollowSelectedSite(shown);
    if (FCycle)
        shown.Start();
    ApplySelection();
    UpdateSecureActions(*this);
}

void TMonitorStatusView::FollowSelectedSite(TDataCollectorForm &page)
{
    const std::int32_t system = FSelectedSite ? FSelectedSite->GetR3300ID() : -1;
    // A page that already follows this system is left alone and keeps its data.
    if (page.R3300ID() == system)
        return;
    try {
        page.SetR3300ID(system);
    } catch (const std::exception &e) {
        Failure(e);
    }
}

void TMonitorStatusView::SetID(std::int32_t system)
{
    TBaseSiteSelectForm::SetID(system);
    pnlException->hide();
    // A missing record counts as -3, so SetID(-3) on a view without a system changes nothing
    // beyond hiding the error panel.
    const std::int32_t selected = FSelectedSite ? FSelectedSite->GetR3300ID() : -3;
    if (system != selected) {
        // Collection stops before the system changes, which also discards the jobs still waiting
        // for the old one.
        SetCycle(false);
        // Resetting the page to -3 ensures that FollowSelectedSite sees a different number later
        // and does not return early.
        if (FPageShown)
            Current()->SetR3300ID(-3);
        for (TDataCollectorForm *page : std::vector<TDataCollectorForm *>{FStatusOverviewForm, FDetailedStatusForm, FAlarmsForm})
            page->ClearData();
        TCvR3300 *cached = system > 0 ? TCvR3300GuiMgr::Singleton().GetR3300(system) : nullptr;
        // The record's own ID is compared too, so a record for some other system is treated as
        // unknown.
        if (cached && cached->GetR3300ID() == system) {
            FSelectedSite = TCvR3300::Create();
            FSelectedSite->Assign(*cached);
            FSelectedSite->EndUpdate();
            // The queue is moved to the new system before the page, since the page's jobs run
            // through it.
            FQueue->SetR3300ID(system);
            if (FPageShown)
                FollowSelectedSite(*Current());
            // A new system is collected at once, unless choosing it failed.
            if (isVisible() && pnlException->isHidden())
                SetCycle(true);
        } else {
            Sites().MoveToSelectSite();
            FSelectedSite.reset();
            // The qualified call goes past this override, so setting the ID to -3 does not start
            // the whole change again.
            TBaseVeltoForm::SetID(-3);
        }
    }
    UpdateSecureActions(*this);
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
}

void TMonitorStatusView::SetFormSelected(bool value)
{
    FFormSelected = value;
    ApplySelection();
}

void TMonitorStatusView::SetCycle(bool value)
{
    FCycle = value;
    if (FPageShown) {
        if (value) {
            Current()->Start();
        } else {
            Current()->Stop();
            // The page is stopped first so that it does not refill the queue just emptied.
            FQueue->ClearQueues();
        }
    }
    ApplySelection();
}

// The details appear only while a system is selected; without one, collection just stops.
void TMonitorStatusView::Failure(const std::exception &e)
{
    SetCycle(false);
    if (FSelectedSite) {
        lblCommError_Details->setPlainText(QString::fromStdString(CvExceptionClassName(e) + "\n" + e.what()));
        pnlException->show();
    }
    // Override cursors are stacked, so a single restore could leave one in place after an aborted
    // job. The loop removes them all, including any set outside this view.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TMonitorStatusView::Retry()
{
    pnlException->hide();
    SetCycle(true);
}

void TMonitorStatusView::SiteLogEntry()
{
    const std::int32_t system = ID();
    // IDs of zero or below, such as -3 for no system, open no dialog.
    if (system <= 0)
        return;
    TSiteLogEntryDialog dialog(this, nullptr, nullptr, nullptr);
    // From the detail page the entry also carries the string shown there; from the other pages it
    // is for the system as a whole.
    if (FCurrentPage == TPage::Detail)
        dialog.ShowModalGeneralComment(system, FDetailedStatusForm->StringNumber());
    else
        dialog.ShowModalNew(system);
}

void TMonitorStatusView::LocalMessage(const std::string &name, const std::string &data)
{
    // Fields are read by position, not by name, so the system must come first and the string
    // second.
    const std::int32_t system = FieldValue(data, 0);
    if (name == "CLEVENT_CALL_STATUS_OVERVIEW_FORM") {
        SetID(system);
        DisplayForm(TPage::Overview);
    } else if (name == "CLEVENT_CALL_STATUS_ALARMS_FORM") {
        SetID(system);
        DisplayForm(TPage::Alarms);
    } else if (name == "CLEVENT_CALL_STATUS_DETAIL_FORM") {
        // The system is set before the page is shown, so the page starts on the new one. If the
        // system is unknown, FSelectedSite is null and no string is selected.
        // "R3300ID=7;STRING=4;" ends on string 4 of system 7.
        SetID(system);
        DisplayForm(TPage::Detail);
        if (FSelectedSite)
            FDetailedStatusForm->Select(system, FieldValue(data, 1));
        UpdateSecureActions(*this);
    }
}

void TMonitorStatusView::showEvent(QShowEvent *event)
{
    TBaseSiteSelectForm::showEvent(event);
    // While the view is shown, server errors go to Failure and its panel.
    SetServerErrorHandler(FErrorSlotToken, [this](const std::exception &e) { Failure(e); });
    const int tag = Tag();
    DisplayForm(tag == 1 ? TPage::Detail : tag == 2 ? TPage::Alarms : TPage::Overview);
    // Shown again: collection starts anew, a standing failure with it.
    pnlException->hide();
    // hideEvent cleared FCycle, so DisplayForm has not started the page when the view returns;
    // this call does.
    SetCycle(true);
    if (!FSelectedSite || FSelectedSite->GetR3300ID() <= 0)
        Sites().setFocus();
}

void TMonitorStatusView::hideEvent(QHideEvent *event)
{
    // The error slot is given up and collection stopped, so a hidden view neither takes server
    // errors nor leaves jobs waiting in its queue.
    ClearServerErrorHandler();
    SetCycle(false);
    TBaseSiteSelectForm::hideEvent(event);
}
