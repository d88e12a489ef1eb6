#include "client/shell/uViewCommands.h"

#include "KroShare/uKroExceptions.h"
#include "client/foundation/uSecureAction.h"
#include "client/reporting/uTReportsView.h"
#include "client/settings/uAlarmConfigView.h"
#include "client/settings/uBatteryTypeView.h"
#include "client/settings/uSecurityConfigView.h"
#include "client/settings/uSiteConfigEx.h"
#include "client/settings/uUserView.h"
#include "client/shell/uAlarmStatusView.h"
#include "client/shell/uDashBoard.h"
#include "client/shell/uMonitorStatusView.h"
#include "client/views/uCommStatsForm.h"
#include "client/views/uDailyDataView.h"
#include "client/views/uExportsView.h"
#include "client/views/uImportsView.h"
#include "client/views/uLongTermMemoryView.h"
#include "client/views/uMeasurementViewNew.h"
#include "client/views/uMemoryDownloadView.h"

#include <QActionGroup>
#include <QMenu>

#include <map>

using namespace kroshare;

namespace {

std::vector<TViewCommand> MakeViewCommands()
{
    using S = TViewSlot;
    // Each view's class goes into Create once it exists.
    return {
        {"anHomeView", "Dashboard", "TDashBoard", S::FHomeView, 0, 0, "", "Dashboard", "", "Dashboard",
         [](QWidget *owner) -> TBaseVeltoForm * { return new TDashBoard(owner); }},
        {"anAlarmStatusView", "Alarm Status", "TAlarmStatusView", S::FAlarmStatusView, 0, 10, "", "Alarm Status", "",
         "Alarm Status", [](QWidget *owner) -> TBaseVeltoForm * { return new TAlarmStatusView(owner); }},
        {"anReportsView", "Reports", "TTReportsView", S::FReportView, 0, 0, "", "Reports", "", "Reports",
         [](QWidget *owner) -> TBaseVeltoForm * { return new TTReportsView(owner); }},
        {"anStatusOverview", "Summary", "TMonitorStatusView", S::FMonitorStatusView, 0, 0, "Real-Time", "Summary",
         "Real-Time", "Summary", [](QWidget *owner) -> TBaseVeltoForm * { return new TMonitorStatusView(owner); }},
        {"anDetailedStatus", "Detail", "TMonitorStatusView", S::FMonitorStatusView, 1, 0, "Real-Time", "Detail",
         "Real-Time", "Detail", [](QWidget *owner) -> TBaseVeltoForm * { return new TMonitorStatusView(owner); }},
        {"anMeasurementViewNew", "Event", "TMeasurementViewNew", S::FMeasurementViewNew, 0, 0, "Graph By", "Event",
         "Graph by", "Event",
         [](QWidget *owner) -> TBaseVeltoForm * { return new TMeasurementViewNew(owner); }},
        {"anLongTermMemoryView", "Trend", "TLongTermMemoryView", S::FLongTermMemoryView, 0, 0, "Graph By", "Trend",
         "Graph by", "Trend", [](QWidget *owner) -> TBaseVeltoForm * { return new TLongTermMemoryView(owner); }},
        {"anDailyDataView", "Day", "TDailyDataView", S::FDailyDataView, 0, 0, "Graph By", "Day", "Graph by", "Day",
         [](QWidget *owner) -> TBaseVeltoForm * { return new TDailyDataView(owner); }},
        {"anManualImport", "Imports", "TImportsView", S::FImportView, 0, 0, "Data Transfer", "Import", "", "",
         [](QWidget *owner) -> TBaseVeltoForm * { return new TImportsView(owner); }},
        {"anMemoryDownloadView", "Downloads", "TMemoryDownloadView", S::FMemoryDownloadView, 0, 0, "Data Transfer",
         "Downloads", "Data Transfer", "Downloads",
         [](QWidget *owner) -> TBaseVeltoForm * { return new TMemoryDownloadView(owner); }},
        {"anCommStatsView", "Communications", "TCommStatsForm", S::FCommStatsForm, 0, 0, "Data Transfer",
         "Communications", "Data Transfer", "Communications",
         [](QWidget *owner) -> TBaseVeltoForm * { return new TCommStatsForm(owner); }},
        {"anManualExport", "Exports", "TExportsView", S::FExportView, 0, 0, "Data Transfer", "Export", "", "",
         [](QWidget *owner) -> TBaseVeltoForm * { return new TExportsView(owner); }},
        {"anUserConfigView", "Users", "TUserView", S::FUserView, 0, 0, "Settings", "Users", "Settings", "Users",
         [](QWidget *owner) -> TBaseVeltoForm * { return new TUserView(owner); }},
        {"anSiteConfigView", "Systems", "TSiteConfigEx", S::FSiteConfigExView, 0, 30, "Settings", "Systems",
         "Settings", "Systems", [](QWidget *owner) -> TBaseVeltoForm * { return new TSiteConfigEx(owner); }},
        {"anBatteryConfig", "Battery Types", "TBatteryTypeView", S::FBatteryTypeView, 0, 0, "Settings",
         "Battery Types", "Settings", "Battery Types",
         [](QWidget *owner) -> TBaseVeltoForm * { return new TBatteryTypeView(owner); }},
        {"anSecurityConfigView", "Security", "TSecurityConfigView", S::FSecurityConfigView, 0, 0, "Settings",
         "Security", "Settings", "Security",
         [](QWidget *owner) -> TBaseVeltoForm * { return new TSecurityConfigView(owner); }},
        {"anAlarmNotificationsView", "Configure Alarm Notifications View", "TAlarmConfigView", S::FAlarmConfigView, 0,
         0, "Settings", "Alarm Notification", "", "",
         [](QWidget *owner) -> TBaseVeltoForm * { return new TAlarmConfigView(owner); }},
    };
}

} // namespace

namespace {

std::vector<TViewCommand> &Commands()
{
    static std::vector<TViewCommand> commands = MakeViewCommands();
    return commands;
}

} // namespace

const std::vector<TViewCommand> &ViewCommands()
{
    return Commands();
}

void SetStandInViewFactory(TViewSlot slot, TViewFactory factory)
{
    for (TViewCommand &command : Commands())
        if (command.Slot == slot) {
            if (command.Create && factory)
                throw EAssertionFailed("The view of " + command.Name.toStdString() + " exists");
            command.Create = factory;
        }
}

int ViewCommandIndex(const QString &name)
{
    const std::vector<TViewCommand> &commands = ViewCommands();
    for (std::size_t index = 0; index < commands.size(); ++index)
        if (commands[index].Name == name)
            return static_cast<int>(index);
    throw EAssertionFailed("No view command named " + name.toStdString());
}

const TViewCommand &ViewCommand(const QString &name)
{
    return ViewCommands()[ViewCommandIndex(name)];
}

TSecureAction &TViewActions::operator[](const QString &name) const
{
    return *Actions.at(ViewCommandIndex(name));
}

TViewActions CreateViewActions(QObject &owner)
{
    TViewActions actions;
    actions.Group = new QActionGroup(&owner);
    actions.Group->setExclusive(true);
    for (const TViewCommand &command : ViewCommands()) {
        auto *action = new TSecureAction(&owner);
        action->setObjectName(command.Name);
        action->setText(command.Caption);
        action->SetActionID(command.ActionID);
        action->setCheckable(true);
        actions.Group->addAction(action);
        actions.Actions.push_back(action);
    }
    return actions;
}

void FillViewMenu(QMenu &menu, const TViewActions &actions)
{
    const std::vector<TViewCommand> &commands = ViewCommands();
    std::map<QString, QMenu *> submenus;
    bool separated = false;
    for (std::size_t row = 0; row < commands.size(); ++row) {
        const TViewCommand &command = commands[row];
        if (command.MenuEntry.isEmpty())
            continue;
        if (command.MenuGroup.isEmpty()) {
            menu.addAction(actions.Actions.at(row));
            continue;
        }
        if (!separated) {
            menu.addSeparator();
            separated = true;
        }
        QMenu *&submenu = submenus[command.MenuGroup];
        if (!submenu)
            submenu = menu.addMenu(command.MenuGroup);
        submenu->addAction(actions.Actions.at(row));
    }
    if (QMenu *settings = submenus["Settings"])
        settings->addAction("Alarm Notification");
}
