#pragma once

#include "platform/uDialogs.h"
#include "qtplatform/uServiceWindow.h"

#include <QCloseEvent>
#include <QPoint>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// The window of a service whose shell (TServiceShell) drives one core:
// Start makes and runs a core, Stop and closing the window stop and free it,
// and Start and Stop enable each other. A core with a TimerInterval is
// ticked by a timer of the window as the daemon's loop ticks it: the timer
// is off while a pass runs and stays off once the core is disabled. The
// program's class adds its own controls and their actions.
//
// The Qt application's thread only, which owns the core.
template <class TShell>
class TServiceShellWindow : public TServiceWindow {
public:
    using TCore = std::remove_pointer_t<decltype(std::declval<const TShell &>().Core())>;

    // The core from Start to Stop, else nullptr.
    TCore *Core() const { return FService.Core(); }

protected:
    // A failed start shows startFailure followed by the error's message.
    template <class TOptions>
    TServiceShellWindow(const TServiceWindowFrame &frame, TOptions options, platform::TDialogs &dialogs,
                        QWidget *parent, std::string startFailure = "Unable to start. ")
        : TServiceWindow(frame, dialogs, parent), FStartFailure(std::move(startFailure)),
          FService(std::move(options))
    {
        if constexpr (Ticked)
            FTimer.setInterval(std::chrono::milliseconds(TCore::TimerInterval));
        connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
    }

    // "Start" and "Stop" (disabled at first), 75 x 25, the second step to
    // the right of the first.
    void AddStartStop(QWidget &parent, QPoint at, int step = 81)
    {
        FStart = AddButton(parent, "Start", "btnStart", {at, QSize(75, 25)}, [this] { StartClick(); });
        FStop = AddButton(parent, "Stop", "btnStop", {at + QPoint(step, 0), QSize(75, 25)}, [this] { StopClick(); });
        SetButtons();
    }

    // A control that acts on the core: enabled only while there is one.
    void EnableWhileStarted(QWidget &control)
    {
        FWhileStarted.push_back(&control);
        SetButtons();
    }

    // The core, else nullptr after saying notStarted: a request made without
    // a core would reach nobody.
    TCore *StartedCore(const std::string &notStarted)
    {
        if (!Core())
            Dialogs().MessageDlg(notStarted, platform::TMsgDlgType::Warning, platform::TMsgDlgButtons::Ok);
        return Core();
    }

    void closeEvent(QCloseEvent *event) override
    {
        StopClick();
        event->accept();
    }

private:
    static constexpr bool Ticked = requires { TCore::TimerInterval; };

    void StartClick()
    {
        const bool started = FService.Start();
        SetButtons();
        if (!started) {
            Dialogs().MessageDlg(FStartFailure + FService.LastError(), platform::TMsgDlgType::Error,
                                 platform::TMsgDlgButtons::Ok);
            return;
        }
        if constexpr (Ticked)
            FTimer.start();
    }

    void StopClick()
    {
        FTimer.stop();
        FService.Stop();
        SetButtons();
    }

    void Tick()
    {
        FTimer.stop();
        if (Core() && Core()->Enabled()) {
            Core()->TimerCallback();
            FTimer.start();
        }
    }

    void SetButtons()
    {
        const bool started = Core() != nullptr;
        if (FStart) {
            FStart->setEnabled(!started);
            FStop->setEnabled(started);
        }
        for (QWidget *control : FWhileStarted)
            control->setEnabled(started);
    }

    // Constant after construction.
    const std::string FStartFailure;
    QPushButton *FStart = nullptr;
    QPushButton *FStop = nullptr;
    std::vector<QWidget *> FWhileStarted;

    // The window thread's; the core goes before the controls it may use.
    QTimer FTimer;
    TShell FService;
};
