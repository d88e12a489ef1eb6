#pragma once

#include "tools/controllerbackup/uControllerBackupService.h"

#include <QWidget>

class QPushButton;
namespace platform {
class TDialogs;
}

// The backup service's window mode (the program's "-app"): Start makes one
// TControllerBackup, Stop (and closing the window) frees it; Execute only
// writes its log line. Use it on the thread that runs the Qt application,
// which owns the backup; the worker's messages for the operator are posted
// to that thread.
class TControllerBackupGUI : public QWidget {
public:
    // Each Start makes a backup with the options; dialogs must outlive the window.
    TControllerBackupGUI(TControllerBackupOptions options, platform::TDialogs &dialogs, QWidget *parent = nullptr);
    ~TControllerBackupGUI() override;

    // The backup from Start to Stop, else nullptr.
    TControllerBackup *Backup() const { return FService.Backup(); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TControllerBackupOptions WithOperatorMessages(TControllerBackupOptions options);
    void BuildWindow();
    void StartClick();
    void StopClick();
    void SetButtons();

    // Constant after construction.
    platform::TDialogs &FDialogs;
    QPushButton *FExecute = nullptr;
    QPushButton *FStart = nullptr;
    QPushButton *FStop = nullptr;

    // The window thread's; last, so the worker ends before the window's parts go.
    TCvControllerBackup FService;
};

// The program's window mode: the Qt application titled "Controller Backup
// Service", the window, and SIGTERM or SIGINT closing it. Runs on the main
// thread until the window closes and answers the exit code.
int RunControllerBackupWindow(int argc, char **argv);
