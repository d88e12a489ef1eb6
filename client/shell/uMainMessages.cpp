// The main window's listener on the client bus and its notice panels.

#include "KroShare/uCVLocalMessage.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uSecureAction.h"
#include "client/shell/uClientLogin.h"
#include "client/shell/uDashBoard.h"
#include "client/shell/uMain.h"
#include "client/shell/uMainNavigator.h"
#include "client/shell/uNavigationPanel.h"
#include "client/shell/uServerNotices.h"
#include "client/shell/uThermalRunawayBanner.h"
#include "client/shell/uVeltoClientFormConsts.h"
#include "client/views/uDailyDataView.h"
#include "client/views/uLongTermMemoryView.h"
#include "client/views/uMeasurementViewNew.h"
#include "protocol/uCvRemoteProcClient.h"

#include <QFrame>
#include <QLabel>
#include <QMenuBar>

using namespace kroshare;
using namespace protocol;

const std::vector<std::string> &TMainForm::LocalMessageNames()
{
    static const std::vector<std::string> names{
        std::string(CvLostConnectionMessage),
        "MLEVENT_SERVERSHUTDOWN",
        "MLEVENT_USERUPDATE",
        "MLEVENT_REPORT_AVAILABLE",
        "MLEVENT_NO_REPORTS_AVAILABLE",
        "CLEVENT_REQUESTED_REPORT",
        "CLEVENT_REQUESTED_EXPORT",
        "CLEVENT_NEW_CRITICAL_ALARMS",
        "CLEVENT_SITE_ENABLED",
        "CLEVENT_CALL_STATUS_OVERVIEW",
        "CLEVENT_CALL_STATUS_DETAIL",
        "CLEVENT_CALL_STATUS_ALARMS",
        "CLEVENT_MAXIMIZE_MINIMIZE_DASHBOARD",
        "CLEVENT_HYPERLINK_DAILY_DATA_SCREEN",
        "CLEVENT_HYPERLINK_DISCHARGE_SCREEN",
        "CLEVENT_HYPERLINK_LTERM_SCREEN",
        "CLEVENT_HYPERLINK_BATTERYTYPE_SCREEN",
        "CLEVENT_HYPERLINK_IMPORT_SCREEN",
        "CLEVENT_HYPERLINK_SITE_CONFIG_SCREEN",
        "MLEVENT_ALARM_STATE_COUNTS",
        "CLEVENT_COUNT_REPORTS",
        "CLEVENT_R3300UPDATED",
        "MLEVENT_R3300UPDATED",
        "CLEVENT_R3300DELETED",
        "CLEVENT_COUNT_DOWNLOADS",
        "MLEVENT_DOWNLOAD_COUNT",
        "MLEVENT_CHARGE_EVENT",
        "CLEVENT_CHARGE_EVENT",
        "MLEVENT_DOWNLOAD_COUNTDOWN",
        "MLEVENT_THERMAL_RUNAWAY",
        "MLEVENT_TRANSACTION_COUNT",
    };
    return names;
}

void TMainForm::RunCommand(const QString &name)
{
    // Through the guard: a command the rights disable does nothing.
    TSecureAction &command = Command(name);
    command.DoUpdate();
    if (command.isEnabled())
        command.trigger();
}

void TMainForm::UpdateSystemsBadge()
{
    int count = 0;
    if (TCvR3300GuiMgr::SingletonExists()) {
        TCvR3300s controllers;
        TCvR3300GuiMgr::Singleton().GetR3300sCopy(controllers);
        count = static_cast<int>(controllers.Count());
    }
    FNavigator->Button("anSiteConfigView").SetCount(count);
}

void TMainForm::LocalMessageCallBack(const std::string &name, const std::string &data)
{
    const auto is = [&name](const char *text) { return name == text; };
    const auto badge = [this](const char *command, int count) { FNavigator->Button(command).SetCount(count); };
    const auto runThenSend = [this, &data](const char *command, const char *followUp) {
        RunCommand(command);
        TCVLocalMessage::SendMessage(followUp, data);
    };

    if (name == CvLostConnectionMessage) {
        // From any thread, also inside a modal dialog: act once the loop gets here.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (anLogout->isEnabled())
                    anLogout->trigger();
            },
            Qt::QueuedConnection);
    } else if (is("MLEVENT_SERVERSHUTDOWN")) {
        SetPendingLoginMessage("Server shut down.");
        if (anLogout->isEnabled())
            anLogout->trigger();
    } else if (is("MLEVENT_USERUPDATE")) {
    } else if (is("MLEVENT_REPORT_AVAILABLE")) {
        StatusPanel(3).setText("New reports available");
    } else if (is("MLEVENT_NO_REPORTS_AVAILABLE")) {
        StatusPanel(3).setText("No new reports");
    } else if (is("CLEVENT_REQUESTED_REPORT")) {
        StatusPanel(3).setText("Report requested");
    } else if (is("CLEVENT_REQUESTED_EXPORT")) {
        StatusPanel(3).setText("Export requested");
    } else if (is("CLEVENT_NEW_CRITICAL_ALARMS") || is("CLEVENT_SITE_ENABLED")) {
    } else if (is("CLEVENT_CALL_STATUS_OVERVIEW")) {
        runThenSend("anStatusOverview", "CLEVENT_CALL_STATUS_OVERVIEW_FORM");
    } else if (is("CLEVENT_CALL_STATUS_DETAIL")) {
        runThenSend("anDetailedStatus", "CLEVENT_CALL_STATUS_DETAIL_FORM");
    } else if (is("CLEVENT_CALL_STATUS_ALARMS")) {
        runThenSend("anAlarmStatusView", "CLEVENT_CALL_STATUS_ALARMS_FORM");
    } else if (is("CLEVENT_MAXIMIZE_MINIMIZE_DASHBOARD")) {
        MaximizeMinimizeForm(data == "DASHBOARD_MINIMIZE");
    } else if (is("CLEVENT_HYPERLINK_DAILY_DATA_SCREEN")) {
        // The view shows the string and day the hyperlink names.
        RunCommand("anDailyDataView");
        if (auto *view = dynamic_cast<TDailyDataView *>(View(TViewSlot::FDailyDataView)))
            view->ShowDataFromParams(data);
    } else if (is("CLEVENT_HYPERLINK_DISCHARGE_SCREEN")) {
        // The view opens the event the hyperlink names.
        RunCommand("anMeasurementViewNew");
        if (auto *view = dynamic_cast<TMeasurementViewNew *>(View(TViewSlot::FMeasurementViewNew)))
            view->ShowDataFromParams(data);
    } else if (is("CLEVENT_HYPERLINK_LTERM_SCREEN")) {
        // The view plots the input and range the hyperlink names.
        RunCommand("anLongTermMemoryView");
        if (auto *view = dynamic_cast<TLongTermMemoryView *>(View(TViewSlot::FLongTermMemoryView)))
            view->ShowDataFromParams(data);
    } else if (is("CLEVENT_HYPERLINK_BATTERYTYPE_SCREEN")) {
        RunCommand("anBatteryConfig");
    } else if (is("CLEVENT_HYPERLINK_IMPORT_SCREEN")) {
        RunCommand("anManualImport");
    } else if (is("CLEVENT_HYPERLINK_SITE_CONFIG_SCREEN")) {
        RunCommand("anSiteConfigView");
    } else if (is("MLEVENT_ALARM_STATE_COUNTS")) {
        badge("anAlarmStatusView", AlarmStateCount(data));
    } else if (is("CLEVENT_COUNT_REPORTS")) {
        badge("anReportsView", NoticeCount(data));
    } else if (is("CLEVENT_R3300UPDATED") || is("MLEVENT_R3300UPDATED") || is("CLEVENT_R3300DELETED")) {
        UpdateSystemsBadge();
    } else if (is("CLEVENT_COUNT_DOWNLOADS") || is("MLEVENT_DOWNLOAD_COUNT")) {
        badge("anMemoryDownloadView", NoticeCount(data));
    } else if (is("MLEVENT_CHARGE_EVENT") || is("CLEVENT_CHARGE_EVENT")) {
        if (LaptopModeEnabled())
            pnDischargeMemory->show();
    } else if (is("MLEVENT_DOWNLOAD_COUNTDOWN")) {
        FMemoryDownloadsWarningSeconds = NoticeCount(data);
        if (!TimerMemoryDownloads.Enabled())
            TimerMemoryDownloads.SetEnabled(true);
    } else if (is("MLEVENT_THERMAL_RUNAWAY")) {
    } else if (is("MLEVENT_TRANSACTION_COUNT")) {
        pnTransactionCount->setVisible(TransactionWarningShown(data));
    }
}

void TMainForm::MemoryDownloadsTick()
{
    --FMemoryDownloadsWarningSeconds;
    if (FMemoryDownloadsWarningSeconds <= 0) {
        TimerMemoryDownloads.SetEnabled(false);
        pnMemoryDownloads->hide();
        return;
    }
    lbMemoryDownloads->setText(
        QStringLiteral("New memory downloads will be added in %1 seconds").arg(FMemoryDownloadsWarningSeconds));
    pnMemoryDownloads->show();
}

void TMainForm::ThermalRunawayUpdate()
{
    // The dashboard gathers the thermal-runaway alarms; none before it exists.
    const auto *dashboard = dynamic_cast<const TDashBoard *>(View(TViewSlot::FHomeView));
    const int status = dashboard ? dashboard->GetOverallThermalRunawayStatus() : 0;
    pnThermalRunaway->setVisible(status != 0);
    FThermalRunawayBanner->SetPanelStatus(status);
}

void TMainForm::MaximizeMinimizeForm(bool minimize)
{
    hide();
    if (minimize) {
        FOriginalFormState = QRect(pos(), size());
        FMinimizedToDashBoard = true;
        pNavigator->hide();
        FFormLayoutSettings.MenuConnectVisible = mnConnect->menuAction()->isVisible();
        FFormLayoutSettings.MenuViewVisible = mnView->menuAction()->isVisible();
        FFormLayoutSettings.MenuHelpVisible = mnHelp->menuAction()->isVisible();
        FFormLayoutSettings.FooterVisible = pnFooter->isVisible();
        for (QMenu *menu : {mnConnect, mnView, mnHelp})
            menu->menuAction()->setVisible(false);
        pnFooter->hide();
        FFormLayoutSettings.ClientHeight = height();
        setMaximumHeight(188);
        setMinimumHeight(188);
        setMinimumWidth(750);
        resize(750, 188);
    } else {
        FMinimizedToDashBoard = false;
        pNavigator->show();
        mnConnect->menuAction()->setVisible(FFormLayoutSettings.MenuConnectVisible);
        mnView->menuAction()->setVisible(FFormLayoutSettings.MenuViewVisible);
        mnHelp->menuAction()->setVisible(FFormLayoutSettings.MenuHelpVisible);
        pnFooter->setVisible(FFormLayoutSettings.FooterVisible);
        setMinimumSize(0, 0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        move(FOriginalFormState.topLeft());
        resize(FOriginalFormState.width(), FFormLayoutSettings.ClientHeight);
    }
    show();
}
