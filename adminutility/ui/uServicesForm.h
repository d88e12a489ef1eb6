#pragma once

#include "adminutility/ui/uBaseConfigurationForm.h"
#include "adminutility/uCvServices.h"

#include <cstdint>
#include <string>
#include <vector>

class QPushButton;
class QTimer;
class QTreeWidget;

namespace adminutility {

// The progress of the restart that follows a save.
enum TRestartStatus : std::int32_t {
    RS_IDLE = 0,
    RS_RESTARTING = 1,
    RS_STOPPING = 2,
    RS_STOPPED = 3,
    RS_STARTING = 4,
    RS_STARTED = 5,
    RS_SUCCESS = 6,
    RS_FAIL = 7,
};

// One service of the utility's [Services] list and what the manager last
// said of it.
struct TServiceNode {
    std::string ProcessName;  // the service's name, also shown
    std::string ExeName;
    std::string Path;         // the program's folder
    std::string Description;
    bool Installed = false;
    std::int32_t State = 0;
};

// The "Services" page: the system's services of the [Services] section
// with their states, starting and stopping them, in administrator mode
// installing and uninstalling them, and the stop and start of all that
// follows every save. The status poll and the restart step run from
// window timers every second (when the environment runs timers); tests call
// them by hand. Window thread only.
class TServicesForm : public TBaseConfigurationForm {
public:
    explicit TServicesForm(TAdminEnvironment environment, QWidget *parent = nullptr);
    ~TServicesForm() override;

    void SetAdmin(bool admin) override;
    // "INITIALIZE": the list, then one status poll. "RESTART": stops every
    // installed service and starts the restart steps.
    void Execute(const std::string &command) override;

    // The rows of [Services] "Service<n>.Process", n = 0 to 254, in order.
    void LoadList();
    // Lists the installed services and reads each row's state.
    void TimerStatusTimer();
    // One step of the restart.
    void TimerRestartServicesTimer();

    // Ask for the stop or start of every installed row; false when the
    // manager refused one (logged and shown).
    bool StopAllServices();
    bool StartAllServices();
    // Rows that are not installed count for neither.
    bool AllServicesStopped() const;
    bool AllServicesStarted() const;

    // The buttons; those of one service act on the selected row.
    void SpeedButtonStartAllClick();
    void SpeedButtonStopAllClick();
    void SpeedButtonStartClick();
    void SpeedButtonStopClick();
    void SpeedButtonInstallClick();
    void SpeedButtonUninstallClick();

    const std::vector<TServiceNode> &Services() const { return FRows; }
    TRestartStatus RestartStatus() const { return FRestartStatus; }
    std::int32_t LastStatus() const { return FLastStatus; }

private:
    TServiceNode *SelectedRow();
    void ShowRows();
    // Logs and shows what the manager said of one or more requests.
    void Report(const std::vector<std::string> &refusals);
    void Fail(const std::vector<std::string> &why);
    // FStatus, FLastStatus and FLastStatusChange follow the restart status.
    void PublishStatus();

    TCvServices FServices;
    std::vector<TServiceNode> FRows;
    TRestartStatus FRestartStatus = RS_IDLE;
    int FTickCounter = 0;
    // Why the last poll could not list the services; empty when it could.
    std::string FListFailure;
    // Set while a restart step runs: the message box of a refusal runs the
    // window's timers, whose restart ticks wait for the step to end.
    bool FStepping = false;

    QTreeWidget *FList = nullptr;
    QWidget *FAdminRow = nullptr;
    QTimer *FStatusTimer = nullptr;
    QTimer *FRestartTimer = nullptr;
};

} // namespace adminutility
