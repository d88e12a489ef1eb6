#pragma once

#include "qtplatform/uServiceShellWindow.h"
#include "tools/controllerbackup/uControllerBackupService.h"

namespace platform {
class TDialogs;
}

// The backup service's window mode (the program's "-app"): Start makes one
// TControllerBackup, Stop (and closing the window) frees it; Execute only
// writes its log line. Use it on the thread that runs the Qt application,
// which owns the backup; the worker's messages for the operator are posted
// to that thread.
class TControllerBackupGUI : public TServiceShellWindow<TCvControllerBackup> {
public:
    static constexpr int WindowWidth = 300;

    // Each Start makes a backup with the options; dialogs must outlive the window.
    TControllerBackupGUI(TControllerBackupOptions options, platform::TDialogs &dialogs, QWidget *parent = nullptr);

    // The backup from Start to Stop, else nullptr.
    TControllerBackup *Backup() const { return Core(); }

private:
    void BuildWindow();
};

// The program's window mode: the Qt application titled "Controller Backup
// Service", the window, and SIGTERM or SIGINT closing it. Runs on the main
// thread until the window closes and answers the exit code.
int RunControllerBackupWindow(int argc, char **argv);
