#include "tools/controllerbackup/ui/uControllerBackupGUI.h"

#include "KroShare/uKroLog.h"
#include "KroShare/uKroVersion.h"
#include "platform/uDialogs.h"
#include "qtplatform/uQtDialogs.h"
#include "qtplatform/uServiceWindowStart.h"

#include <QGroupBox>
#include <QMetaObject>
#include <QPushButton>

#include <memory>
#include <string>

using namespace kroshare;

using namespace platform;

namespace {

// The worker's messages for the operator, shown on window's thread. The
// worker ends before the window goes, and what was posted to the window goes
// with it: no box opens once the window has gone. Made before the window is,
// so window is only kept here.
TControllerBackupOptions WithOperatorMessages(TControllerBackupOptions options, TControllerBackupGUI *window,
                                              TDialogs &dialogs)
{
    options.ShowError = [window, &dialogs](const std::string &message) {
        QMetaObject::invokeMethod(
            window, [&dialogs, message] { dialogs.MessageDlg(message, TMsgDlgType::Error, TMsgDlgButtons::Ok); },
            Qt::QueuedConnection);
    };
    return options;
}

} // namespace

// A failed start shows the error's message alone.
TControllerBackupGUI::TControllerBackupGUI(TControllerBackupOptions options, TDialogs &dialogs, QWidget *parent)
    : TServiceShellWindow({"ControllerBackupGUI", "Controller Backup App", {WindowWidth, 140}},
                          WithOperatorMessages(std::move(options), this, dialogs), dialogs, parent, "")
{
    BuildWindow();
}

void TControllerBackupGUI::BuildWindow()
{
    // Both groups as wide as the window, with the same margin on each side.
    constexpr int groupWidth = WindowWidth - 16;
    auto *control = new QGroupBox("Control", this);
    control->setObjectName("grpControl");
    control->setGeometry(8, 4, groupWidth, 52);
    EnableWhileStarted(*AddButton(*control, "Execute", "btnExecute", {8, 20, 75, 25},
                                  [] { KroLog("Execute manual backup", kltNormal); }));

    auto *app = new QGroupBox("App", this);
    app->setObjectName("grpApp");
    app->setGeometry(8, 62, groupWidth, 72);
    AddStartStop(*app, {8, 20});
    AddLabel(*app, QString::fromStdString("version " + ProgramVersion()), "lblVersion", {8, 50, groupWidth - 16, 16});
}

int RunControllerBackupWindow(int argc, char **argv)
{
    return RunServiceWindow(argc, argv, {"CvControllerBackup", "the backup service", "Controller Backup Service"},
                            [](TQtDialogs &dialogs) {
                                return std::make_unique<TControllerBackupGUI>(ProgramControllerBackupOptions(),
                                                                              dialogs);
                            });
}
