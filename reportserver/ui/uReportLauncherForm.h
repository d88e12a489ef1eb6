#pragma once

#include "qtplatform/uServiceShellWindow.h"
#include "reportserver/uCvReportServer.h"
#include "reportserver/uReportServerNamespace.h"

namespace platform {
class TDialogs;
} // namespace platform

class QComboBox;

namespace reportserver {

// The report server's window mode (the program's "-app"): Start makes and
// runs one report launcher, Stop (and closing the window) stops and frees it;
// report programs it started go on. A timer of the window ticks the
// launcher. With debug, "Add Test" saves a test report item of the type
// chosen in the list. Use it on the thread that runs the Qt application,
// which owns the launcher.
class TReportLauncherForm : public TServiceShellWindow<TCvReportServer> {
public:
    // Each Start makes a launcher with the options; dialogs must outlive the
    // window.
    TReportLauncherForm(TReportLauncherOptions options, bool debug, platform::TDialogs &dialogs,
                        QWidget *parent = nullptr);

    // The launcher from Start to Stop, else nullptr.
    TReportLauncher *Launcher() const { return Core(); }

private:
    void BuildWindow(bool debug);
    void Button1Click();

    // Constant after construction.
    QComboBox *FReportType = nullptr;
};

// The program's window mode: the Qt application titled "Velto Report
// Server", the window, and SIGTERM or SIGINT closing it. Runs on the main
// thread until the window closes and answers the exit code.
int RunReportLauncherWindow(int argc, char **argv, const TReportServerCommandLine &commandLine);

} // namespace reportserver
