#include "tools/controllerbackup/ui/uControllerBackupGUI.h"

#include "KroShare/uKroLog.h"
#include "KroShare/uKroVersion.h"
#include "platform/uDialogs.h"
#include "platform/uStopSignals.h"
#include "qtplatform/uButtonText.h"
#include "qtplatform/uQtDialogs.h"
#include "qtplatform/uServiceWindowStart.h"
#include "qtplatform/uWindowProgram.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>

using namespace platform;

TControllerBackupGUI::TControllerBackupGUI(TControllerBackupOptions options, TDialogs &dialogs, QWidget *parent)
    : QWidget(parent, Qt::Window), FDialogs(dialogs), FService(WithOperatorMessages(std::move(options)))
{
    BuildWindow();
}

TControllerBackupGUI::~TControllerBackupGUI() = default;

TControllerBackupOptions TControllerBackupGUI::WithOperatorMessages(TControllerBackupOptions options)
{
    // Called on the worker: the box opens on the window's thread, and not
    // at all once the window has gone.
    options.ShowError = [window = QPointer<TControllerBackupGUI>(this)](const std::string &message) {
        QMetaObject::invokeMethod(
            window, [window, message] {
                if (window)
                    window->FDialogs.MessageDlg(message, TMsgDlgType::Error, TMsgDlgButtons::Ok);
            },
            Qt::QueuedConnection);
    };
    return options;
}

void TControllerBackupGUI::BuildWindow()
{
    setObjectName("ControllerBackupGUI");
    setWindowTitle("Controller Backup App");
    // Wide enough for the title bar to show the whole title.
    setFixedSize(300, 140);
    UseLegibleButtonText(*this);

    auto *control = new QGroupBox("Control", this);
    control->setObjectName("grpControl");
    control->setGeometry(8, 4, 244, 52);
    FExecute = new QPushButton("Execute", control);
    FExecute->setObjectName("btnExecute");
    FExecute->setGeometry(8, 20, 75, 25);

    auto *app = new QGroupBox("App", this);
    app->setObjectName("grpApp");
    app->setGeometry(8, 62, 244, 72);
    FStart = new QPushButton("Start", app);
    FStart->setObjectName("btnStart");
    FStart->setGeometry(8, 20, 75, 25);
    FStop = new QPushButton("Stop", app);
    FStop->setObjectName("btnStop");
    FStop->setGeometry(89, 20, 75, 25);
    auto *version = new QLabel(QString::fromStdString("version " + ProgramVersion()), app);
    version->setObjectName("lblVersion");
    version->setGeometry(8, 50, 228, 16);
    SetButtons();

    connect(FStart, &QPushButton::clicked, this, [this] { StartClick(); });
    connect(FStop, &QPushButton::clicked, this, [this] { StopClick(); });
    connect(FExecute, &QPushButton::clicked, this, [] { KroLog("Execute manual backup", kltNormal); });
}

void TControllerBackupGUI::SetButtons()
{
    const bool started = Backup() != nullptr;
    FStart->setEnabled(!started);
    FExecute->setEnabled(started);
    FStop->setEnabled(started);
}

void TControllerBackupGUI::StartClick()
{
    if (!FService.Start())
        FDialogs.MessageDlg(FService.LastError(), TMsgDlgType::Error, TMsgDlgButtons::Ok);
    SetButtons();
}

void TControllerBackupGUI::StopClick()
{
    FService.Stop();
    SetButtons();
}

void TControllerBackupGUI::closeEvent(QCloseEvent *event)
{
    StopClick();
    event->accept();
}

int RunControllerBackupWindow(int argc, char **argv)
{
    return RunServiceWindow(argc, argv, {"CvControllerBackup", "the backup service", "Controller Backup Service"},
                            [](TQtDialogs &dialogs) {
                                return std::make_unique<TControllerBackupGUI>(ProgramControllerBackupOptions(),
                                                                              dialogs);
                            });
}
