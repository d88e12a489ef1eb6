#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
namespace platform {
class TDialogs;
}

// What one program's window is called and how large it is.
struct TServiceWindowFrame {
    const char *ObjectName;
    const char *Title;
    // The fixed client size, wide enough for the title bar to show the title.
    QSize Size;
};

// The window of a service program's "-app" mode, built around what the
// program adds to it: a fixed-size window with a title, system menu,
// minimise and close, whose buttons read while enabled and while disabled,
// and the exit code the program ends with. The Qt application's thread only;
// the dialogs must outlive the window.
class TServiceWindow : public QWidget {
public:
    // 0 unless the window set another (a stop that failed).
    int ExitCode() const { return FExitCode; }

protected:
    TServiceWindow(const TServiceWindowFrame &frame, platform::TDialogs &dialogs, QWidget *parent);

    // A push button on parent at place that runs onClick, when given.
    QPushButton *AddButton(QWidget &parent, const QString &text, const char *name, const QRect &place,
                           std::function<void()> onClick);
    QLabel *AddLabel(QWidget &parent, const QString &text, const char *name, const QRect &place);

    platform::TDialogs &Dialogs() const { return FDialogs; }
    void SetExitCode(int code) { FExitCode = code; }

private:
    // Constant after construction.
    platform::TDialogs &FDialogs;

    // The window thread's.
    int FExitCode = 0;
};
