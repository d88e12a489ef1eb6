#include "adminutility/ui/uServicesForm.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroClock.h"
#include "platform/uCvServiceStatus.h"
#include "platform/uDialogs.h"
#include "platform/uOSLog.h"

#include <QBrush>
#include <QColor>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace kroshare;

namespace adminutility {

namespace {

constexpr int StatusInterval = 1000;  // ms
constexpr int RestartInterval = 1000; // ms
// Ticks of the restart, counted from the one that sent the stop or start.
constexpr int StopTicks = 30;
constexpr int StartTicks = 120;
constexpr int LastServiceNumber = 254;

// A manager that cannot list its units says nothing of any service.
std::string StateText(const TServiceNode &row, const std::string &listFailure)
{
    if (!listFailure.empty())
        return "Unknown: " + listFailure;
    return row.Installed ? platform::ServiceStatusToString(row.State) : "Not Installed";
}

QColor StateColour(const TServiceNode &row)
{
    if (!row.Installed)
        return QColor(0xEB, 0xEB, 0xEB);
    switch (row.State) {
    case 1:
        return QColor(0xFF, 0xD7, 0xD7);
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
        return QColor(0xFF, 0xEA, 0xC3);
    case 4:
        return QColor(0xDE, 0xFF, 0xC3);
    default:
        return Qt::black;
    }
}

// Holds the flag up for the life of the object.
class TRaised {
public:
    explicit TRaised(bool &flag) : FFlag(flag) { FFlag = true; }
    ~TRaised() { FFlag = false; }
    TRaised(const TRaised &) = delete;
    TRaised &operator=(const TRaised &) = delete;

private:
    bool &FFlag;
};

QPushButton *AddButton(QHBoxLayout &row, const char *caption, const char *name)
{
    auto *button = new QPushButton(caption);
    button->setObjectName(name);
    row.addWidget(button);
    return button;
}

} // namespace

TServicesForm::TServicesForm(TAdminEnvironment environment, QWidget *parent)
    : TBaseConfigurationForm(std::move(environment), parent), FServices(FEnvironment.ServiceControl)
{
    auto *layout = new QVBoxLayout(this);
    auto *allRow = new QHBoxLayout;
    connect(AddButton(*allRow, "Start All", "SpeedButtonStartAll"), &QPushButton::clicked, this,
            [this] { SpeedButtonStartAllClick(); });
    connect(AddButton(*allRow, "Stop All", "SpeedButtonStopAll"), &QPushButton::clicked, this,
            [this] { SpeedButtonStopAllClick(); });
    allRow->addStretch();
    layout->addLayout(allRow);

    FAdminRow = new QWidget;
    FAdminRow->setObjectName("AdminButtons");
    auto *adminRow = new QHBoxLayout(FAdminRow);
    adminRow->setContentsMargins(0, 0, 0, 0);
    connect(AddButton(*adminRow, "Start", "SpeedButtonStart"), &QPushButton::clicked, this,
            [this] { SpeedButtonStartClick(); });
    connect(AddButton(*adminRow, "Stop", "SpeedButtonStop"), &QPushButton::clicked, this,
            [this] { SpeedButtonStopClick(); });
    connect(AddButton(*adminRow, "Install", "SpeedButtonInstall"), &QPushButton::clicked, this,
            [this] { SpeedButtonInstallClick(); });
    connect(AddButton(*adminRow, "Uninstall", "SpeedButtonUninstall"), &QPushButton::clicked, this,
            [this] { SpeedButtonUninstallClick(); });
    adminRow->addStretch();
    FAdminRow->hide();
    layout->addWidget(FAdminRow);

    FList = new QTreeWidget;
    FList->setObjectName("ServiceList");
    FList->setColumnCount(2);
    FList->setHeaderLabels({"Service Name", "State"});
    FList->setColumnWidth(0, 350);
    FList->setColumnWidth(1, 466);
    FList->setRootIsDecorated(false);
    FList->setUniformRowHeights(true);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(FList);

    FStatusTimer = new QTimer(this);
    FStatusTimer->setInterval(StatusInterval);
    connect(FStatusTimer, &QTimer::timeout, this, [this] { TimerStatusTimer(); });
    FRestartTimer = new QTimer(this);
    FRestartTimer->setInterval(RestartInterval);
    connect(FRestartTimer, &QTimer::timeout, this, [this] { TimerRestartServicesTimer(); });
    if (FEnvironment.RunTimers)
        FStatusTimer->start();
}

TServicesForm::~TServicesForm() = default;

void TServicesForm::SetAdmin(bool admin)
{
    FAdminRow->setVisible(admin);
}

void TServicesForm::Execute(const std::string &command)
{
    if (command == "INITIALIZE") {
        LoadList();
        TimerStatusTimer();
    } else if (command == "RESTART") {
        const TRaised stepping(FStepping);
        FRestartStatus = RS_RESTARTING;
        // Services that cannot be listed cannot be restarted: say so now
        // rather than report a restart of nothing as done.
        TimerStatusTimer();
        if (!FListFailure.empty()) {
            Fail({"Unable to list the services: " + FListFailure});
            return;
        }
        if (!StopAllServices()) {
            Fail({});
            return;
        }
        PublishStatus();
        if (FEnvironment.RunTimers && !FRestartTimer->isActive())
            FRestartTimer->start();
    }
}

void TServicesForm::LoadList()
{
    FRows.clear();
    if (FLocalIniFile)
        for (int n = 0; n <= LastServiceNumber; ++n) {
            const std::string key = "Service" + std::to_string(n) + ".";
            if (!FLocalIniFile->ValueExists("Services", key + "Process"))
                continue;
            TServiceNode row;
            row.ProcessName = FLocalIniFile->ReadString("Services", key + "Process", "");
            row.ExeName = FLocalIniFile->ReadString("Services", key + "ExeName", "");
            row.Path = FLocalIniFile->ReadString("Services", key + "Path", "");
            row.Description = FLocalIniFile->ReadString("Services", key + "Description", row.ProcessName);
            FRows.push_back(std::move(row));
        }
    FList->clear();
    for (const TServiceNode &row : FRows) {
        auto *item = new QTreeWidgetItem(FList, {QString::fromStdString(row.ProcessName), QString()});
        item->setSizeHint(0, QSize(350, 26));
    }
    ShowRows();
}

void TServicesForm::TimerStatusTimer()
{
    std::vector<std::string> installed;
    const TCvServices::TResult listed = FServices.ServiceGetCleanList("", installed);
    FListFailure = listed.Done ? std::string() : listed.Refusal;
    for (TServiceNode &row : FRows) {
        row.Installed = std::find(installed.begin(), installed.end(), row.ProcessName) != installed.end();
        row.State = FServices.ServiceGetStatus("", row.ProcessName);
    }
    ShowRows();
}

void TServicesForm::TimerRestartServicesTimer()
{
    if (FStepping)
        return;
    const TRaised stepping(FStepping);
    const bool underWay = FRestartStatus >= RS_RESTARTING && FRestartStatus <= RS_STARTED;
    if (underWay && !FListFailure.empty()) {
        Fail({"Unable to list the services: " + FListFailure});
    } else if ((FRestartStatus == RS_STARTING && FTickCounter > StartTicks) ||
               (FRestartStatus == RS_STOPPING && FTickCounter > StopTicks)) {
        FRestartStatus = RS_FAIL;
    } else {
        switch (FRestartStatus) {
        case RS_RESTARTING:
            FTickCounter = 0;
            FRestartStatus = StopAllServices() ? RS_STOPPING : RS_FAIL;
            break;
        case RS_STOPPING:
            if (AllServicesStopped())
                FRestartStatus = RS_STOPPED;
            break;
        case RS_STOPPED:
            FTickCounter = 0;
            FRestartStatus = StartAllServices() ? RS_STARTING : RS_FAIL;
            break;
        case RS_STARTING:
            if (AllServicesStarted())
                FRestartStatus = RS_STARTED;
            break;
        case RS_STARTED:
            FRestartStatus = RS_SUCCESS;
            break;
        case RS_IDLE:
        case RS_SUCCESS:
        case RS_FAIL:
            break;
        }
    }
    PublishStatus();
    ++FTickCounter;
}

bool TServicesForm::StopAllServices()
{
    std::vector<std::string> refusals;
    for (const TServiceNode &row : FRows)
        if (row.Installed)
            if (const TCvServices::TResult stopped = FServices.ServiceStop("", row.ProcessName); !stopped.Done)
                refusals.push_back("Unable to stop " + row.ProcessName + ": " + stopped.Refusal);
    Report(refusals);
    return refusals.empty();
}

bool TServicesForm::StartAllServices()
{
    std::vector<std::string> refusals;
    for (const TServiceNode &row : FRows)
        if (row.Installed)
            if (const TCvServices::TResult started = FServices.ServiceStart("", row.ProcessName); !started.Done)
                refusals.push_back("Unable to start " + row.ProcessName + ": " + started.Refusal);
    Report(refusals);
    return refusals.empty();
}

bool TServicesForm::AllServicesStopped() const
{
    return std::all_of(FRows.begin(), FRows.end(),
                       [](const TServiceNode &row) { return !row.Installed || row.State == platform::ServiceStopped; });
}

bool TServicesForm::AllServicesStarted() const
{
    return std::all_of(FRows.begin(), FRows.end(),
                       [](const TServiceNode &row) { return !row.Installed || row.State == platform::ServiceRunning; });
}

void TServicesForm::SpeedButtonStartAllClick()
{
    StartAllServices();
}

void TServicesForm::SpeedButtonStopAllClick()
{
    StopAllServices();
}

void TServicesForm::SpeedButtonStartClick()
{
    if (const TServiceNode *row = SelectedRow(); row && row->Installed)
        if (const TCvServices::TResult started = FServices.ServiceStart("", row->ProcessName); !started.Done)
            Report({"Unable to start " + row->ProcessName + ": " + started.Refusal});
}

void TServicesForm::SpeedButtonStopClick()
{
    if (const TServiceNode *row = SelectedRow(); row && row->Installed)
        if (const TCvServices::TResult stopped = FServices.ServiceStop("", row->ProcessName); !stopped.Done)
            Report({"Unable to stop " + row->ProcessName + ": " + stopped.Refusal});
}

void TServicesForm::SpeedButtonInstallClick()
{
    const TServiceNode *row = SelectedRow();
    if (!row || row->Installed)
        return;
    const std::string program = row->Path.ends_with('/') ? row->Path + row->ExeName : row->Path + "/" + row->ExeName;
    const TCvServices::TResult installed =
        FServices.ServiceInstall(row->ProcessName, row->Description, program, FEnvironment.UnitFolder);
    if (!installed.Done)
        Report({installed.Refusal});
    TimerStatusTimer();
}

void TServicesForm::SpeedButtonUninstallClick()
{
    const TServiceNode *row = SelectedRow();
    if (!row)
        return;
    if (row->State != platform::ServiceStopped) {
        if (FEnvironment.Dialogs)
            FEnvironment.Dialogs->ShowMessage("Please stop the service first");
        return;
    }
    if (!row->Installed)
        return;
    const TCvServices::TResult uninstalled = FServices.ServiceUninstall(row->ProcessName, FEnvironment.UnitFolder);
    if (!uninstalled.Done)
        Report({uninstalled.Refusal});
    TimerStatusTimer();
}

TServiceNode *TServicesForm::SelectedRow()
{
    const int index = FList->indexOfTopLevelItem(FList->currentItem());
    return index >= 0 && static_cast<std::size_t>(index) < FRows.size() ? &FRows[static_cast<std::size_t>(index)]
                                                                         : nullptr;
}

void TServicesForm::ShowRows()
{
    for (std::size_t i = 0; i < FRows.size(); ++i)
        if (QTreeWidgetItem *item = FList->topLevelItem(static_cast<int>(i))) {
            item->setText(1, QString::fromStdString(StateText(FRows[i], FListFailure)));
            item->setBackground(1, QBrush(StateColour(FRows[i])));
        }
}

void TServicesForm::Report(const std::vector<std::string> &refusals)
{
    if (refusals.empty())
        return;
    std::string text;
    for (const std::string &refusal : refusals) {
        platform::WriteOSLog("VeltoAdminUtility", refusal, true);
        text += (text.empty() ? "" : "\n") + refusal;
    }
    if (FEnvironment.Dialogs)
        FEnvironment.Dialogs->MessageDlg(text, platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
}

void TServicesForm::Fail(const std::vector<std::string> &why)
{
    Report(why);
    FRestartStatus = RS_FAIL;
    PublishStatus();
}

void TServicesForm::PublishStatus()
{
    FStatus = FRestartStatus;
    if (FStatus != FLastStatus) {
        FLastStatus = FStatus;
        FLastStatusChange = Now();
    }
}

} // namespace adminutility
