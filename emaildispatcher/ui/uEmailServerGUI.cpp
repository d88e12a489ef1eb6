/*
 * Shows a small window whose two actions create and free the dispatcher. FEmailDispatcher is the
 * only state: Running() merely asks whether it is set, and UpdateActions derives both actions from
 * it, so it must be called after each change of the pointer. closeEvent relies on the same answer
 * to refuse closing. RunEmailServerWindow wraps the window in an application and maps a stop
 * signal to the same Stop action a user would press.
 */
#include "emaildispatcher/ui/uEmailServerGUI.h"

#include "KroShare/uKroLog.h"
#include "KroShare/uKroVersion.h"
#include "platform/uDialogs.h"
#include "qtplatform/uQtDialogs.h"
#include "qtplatform/uServiceWindowStart.h"

#include <QAction>
#include <QCloseEvent>
#include <QToolButton>

#include <exception>

namespace emaildispatcher {

using namespace platform;

TEmailServerGUI::TEmailServerGUI(TEmailDispatcherOptions options, TDialogs &dialogs, QWidget *parent)
    : TServiceWindow({"EmailServerGUI", "Email Server", {230, 84}}, dialogs, parent), FOptions(std::move(options))
{
    BuildWindow();
}

TEmailServerGUI::~TEmailServerGUI() = default;

void TEmailServerGUI::BuildWindow()
{
    AddLabel(*this, "Email Server", "Label1", {8, 8, 214, 16});
    AddLabel(*this, QString::fromStdString(ProgramVersion()), "lblVersion", {8, 28, 214, 16});

    FStart = new QAction("Start", this);
    FStart->setObjectName("actStart");
    FStop = new QAction("Stop", this);
    FStop->setObjectName("actStop");
    FStop->setEnabled(false);
    connect(FStart, &QAction::triggered, this, [this] { StartExecute(); });
    connect(FStop, &QAction::triggered, this, [this] { StopExecute(); });

    const auto button = [this](QAction *action, const char *name, int left) {
        auto *made = new QToolButton(this);
        made->setObjectName(name);
        // The button takes its text and enabled state from the action, so UpdateActions need not
        // touch the buttons.
        made->setDefaultAction(action);
        made->setGeometry(left, 52, 75, 25);
    };
    button(FStart, "btnStart", 8);
    button(FStop, "btnStop", 89);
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
        // The object is already set when Start throws, and Running() would answer true for it. It
        // is freed before UpdateActions so that Start is offered again.
        FEmailDispatcher.reset();
        UpdateActions();
        KroLog(e.what(), kltError);
        Dialogs().MessageDlg(e.what(), TMsgDlgType::Error, TMsgDlgButtons::Ok);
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
    // Freed even when stopping threw; otherwise Running() would stay true and the window could not
    // be closed.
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
            // Stop comes first: the action runs StopExecute before trigger returns, so the
            // dispatcher is gone when close asks. The other way round closeEvent would refuse and
            // the window would stay open.
            window.StopAction()->trigger();
            window.close();
        });
}

} // namespace emaildispatcher
