#pragma once

#include "emaildispatcher/uEmailDispatcher.h"
#include "emaildispatcher/uEmailDispatcherNamespace.h"
#include "qtplatform/uServiceWindow.h"

#include <memory>

namespace platform {
class TDialogs;
} // namespace platform

class QAction;

namespace emaildispatcher {

// The dispatcher's window mode (the program's "-app"): actStart makes and
// starts a core object, actStop stops and frees it; each is enabled exactly
// while the other is not. The window cannot be closed while the dispatcher
// runs. Use it on the thread that runs the Qt application, which owns the
// core object.
class TEmailServerGUI : public TServiceWindow {
public:
    // Each Start makes a core object with the options; dialogs must outlive
    // the window.
    TEmailServerGUI(TEmailDispatcherOptions options, platform::TDialogs &dialogs, QWidget *parent = nullptr);
    ~TEmailServerGUI() override;

    bool Running() const { return FEmailDispatcher != nullptr; }
    QAction *StartAction() const { return FStart; }
    QAction *StopAction() const { return FStop; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildWindow();
    void StartExecute();
    void StopExecute();
    void UpdateActions();

    // Constant after construction.
    const TEmailDispatcherOptions FOptions;
    QAction *FStart = nullptr;
    QAction *FStop = nullptr;

    // The window thread's.
    std::unique_ptr<TEmailDispatcher> FEmailDispatcher;
};

// The program's window mode: the Qt application titled "CvEmailDispatcher",
// the window, and SIGTERM or SIGINT stopping the dispatcher and closing it.
// Runs on the main thread until the window closes and answers the exit code.
int RunEmailServerWindow(int argc, char **argv);

} // namespace emaildispatcher
