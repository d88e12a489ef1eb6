#include "emaildispatcher/ui/uEmailServerGUI.h"

#include "KroShare/uKroLog.h"
#include "KroShare/uKroVersion.h"
#include "platform/uDialogs.h"
#include "platform/uStopSignals.h"
#include "qtplatform/uButtonText.h"
#include "qtplatform/uQtDialogs.h"
#include "qtplatform/uServiceWindowStart.h"
#include "qtplatform/uWindowProgram.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QToolButton>

#include <exception>

using namespace platform;

TEmailServerGUI::TEmailServerGUI(TEmailDispatcherOptions options, TDialogs &dialogs, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      FOptions(std::move(options)), FDialogs(dialogs)
{
    BuildWindow();
}

TEmailServerGUI::~TEmailServerGUI() = default;

void TEmailServerGUI::BuildWindow()
{
    setObjectName("EmailServerGUI");
    setWindowTitle("Email Server");
    setFixedSize(230, 84);
    UseLegibleButtonText(*this);

    auto *caption = new QLabel("Email Server", this);
    caption->setObjectName("Label1");
    caption->setGeometry(8, 8, 214, 16);
    auto *version = new QLabel(QString::fromStdString(ProgramVersion()), this);
    version->setObjectName("lblVersion");
    version->setGeometry(8, 28, 214, 16);

    FStart = new QAction("Start", this);
    FStart->setObjectName("actStart");
    FStop = new QAction("Stop", this);
    FStop->setObjectName("actStop");
    FStop->setEnabled(false);
    connect(FStart, &QAction::triggered, this, [this] { StartExecute(); });
    connect(FStop, &QAction::triggered, this, [this] { StopExecute(); });

    auto *startButton = new QToolButton(this);
    startButton->setObjectName("btnStart");
    startButton->setDefaultAction(FStart);
    startButton->setGeometry(8, 52, 75, 25);
    auto *stopButton = new QToolButton(this);
    stopButton->setObjectName("btnStop");
    stopButton->setDefaultAction(FStop);
    stopButton->setGeometry(89, 52, 75, 25);
}

void TEmailServerGUI::UpdateActions()
{
    FStart->setEnabled(!Running());
    FStop->setEnabled(Running());
}

void TEmailServerGUI::StartExecute()
{
    if (Running())
        return;
    try {
        FEmailDispatcher = std::make_unique<TEmailDispatcher>(FOptions);
        FEmailDispatcher->Start();
    } catch (const std::exception &e) {
        FEmailDispatcher.reset();
        UpdateActions();
        KroLog(e.what(), kltError);
        FDialogs.MessageDlg(e.what(), TMsgDlgType::Error, TMsgDlgButtons::Ok);
        return;
    }
    UpdateActions();
}

void TEmailServerGUI::StopExecute()
{
    if (!Running())
        return;
    try {
        FEmailDispatcher->Stop();
    } catch (const std::exception &e) {
        KroLog(e.what(), kltError);
    }
    FEmailDispatcher.reset();
    UpdateActions();
}

void TEmailServerGUI::closeEvent(QCloseEvent *event)
{
    // The dispatcher is stopped with Stop first; closing triggers actStop,
    // which does nothing while it is disabled.
    if (Running()) {
        event->ignore();
        return;
    }
    FStop->trigger();
    event->accept();
}

int RunEmailServerWindow(int argc, char **argv)
{
    // A stop signal stops the dispatcher and closes the window.
    return RunServiceWindow(
        argc, argv, {"CvEmailDispatcher", "the dispatcher", "CvEmailDispatcher"},
        [](TQtDialogs &dialogs) { return std::make_unique<TEmailServerGUI>(TEmailDispatcherOptions(), dialogs); },
        [](TEmailServerGUI &window) {
            window.StopAction()->trigger();
            window.close();
        });
}
