#pragma once

#include "qtplatform/uServiceWindow.h"
#include "server/settings/uServerNamespace.h"
#include "server/uCvVeltoServerMgr.h"

#include <memory>

namespace platform {
class TDialogs;
} // namespace platform

class QLabel;
class QPushButton;

namespace server {

class TFormSummaryGenerator;

// The server's window mode (the program's "-app"): the program runs as a
// small window whose Start and Stop drive one server manager, for test and
// support work. Started from the command line ("-start"), closing the window
// stops the server; started with the Start button, the window closes only
// once Stop has run. Use it on the thread that runs the Qt application,
// which is the thread that starts and stops the manager.
class TCvVeltoServerGUI : public TServiceWindow {
public:
    // Each Start makes a manager with the options; dialogs must outlive the
    // window.
    TCvVeltoServerGUI(TVeltoServerMgrOptions options, platform::TDialogs &dialogs, QWidget *parent = nullptr);
    ~TCvVeltoServerGUI() override;

    // Starts the server as the program's "-start" does: closing the window
    // then stops it, and no utility windows are made.
    void StartByCommandLine();
    // Stops a running server without asking and closes the window (a stop
    // signal to the program).
    void StopAndClose();

    // The manager while the server runs, else nullptr.
    TCvVeltoServerMgr *Manager() const { return FMgr.get(); }
    // The summary generator made by the last Start button, else nullptr.
    TFormSummaryGenerator *SummaryGenerator() const { return FFormSummaryGenerator.get(); }
    // ExitCode() is 1 once a stop failed, else 0.

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildWindow();
    void StartClick();
    void StopClick();
    void Button1Click();
    // Makes and starts a manager; false after an error, which is shown.
    bool StartManager();
    void FreeManager();
    void SetButtons();

    // Constant after construction.
    const TVeltoServerMgrOptions FOptions;
    QPushButton *FStart = nullptr;
    QPushButton *FStop = nullptr;
    QPushButton *FSummaryGeneratorButton = nullptr;
    QPushButton *FR3302TestsButton = nullptr;
    QLabel *FVersion = nullptr;

    // The state of the window thread.
    std::unique_ptr<TCvVeltoServerMgr> FMgr;
    bool CmdLineStart = false;
    std::unique_ptr<TFormSummaryGenerator> FFormSummaryGenerator;
};

// The program's window mode: the Qt application titled "CvMonitorServer",
// the window (started at once with startAtOnce), message boxes for the
// library's messages, and SIGTERM or SIGINT stopping the server and closing
// the window. Runs on the main thread until the window closes and answers
// the exit code: 0, or 1 after a stop that failed. The settings are loaded.
int RunServerWindow(int argc, char **argv, bool startAtOnce);

} // namespace server
