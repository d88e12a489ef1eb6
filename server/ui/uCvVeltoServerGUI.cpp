/*
 * Runs a server manager inside a small Qt window with Start and Stop buttons. A start creates the
 * manager and a stop destroys it, so whether FMgr is set decides if the window may close. The
 * Start button also makes the summary generator, which works on the manager's services and is
 * therefore made after it and released before it. CmdLineStart records which closing rule applies:
 * stop the server with the window, or refuse to close while a manager exists. RunServerWindow ties
 * the window to the application loop, the command line and stop signals.
 */
#include "server/ui/uCvVeltoServerGUI.h"

#include "platform/uDialogs.h"
#include "platform/uProgramFolder.h"
#include "qtplatform/uQtDialogs.h"
#include "qtplatform/uServiceWindowStart.h"
#include "server/uCvMonitorServer.h"
#include "server/settings/uServerParameters.h"
#include "server/ui/uFormSummaryGenerator.h"
#include "server/ui/uWindowMessages.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <random>

namespace server {

using namespace platform;

namespace {

const QColor WindowColour(0x64, 0x88, 0xDC);

// The size is in points, so the pixel width of a text depends on the screen's resolution, while
// the button places in BuildWindow are pixels.
QFont Font(int points, bool bold)
{
    QFont font("Arial", points);
    font.setBold(bold);
    return font;
}

} // namespace

TCvVeltoServerGUI::TCvVeltoServerGUI(TVeltoServerMgrOptions options, TDialogs &dialogs, QWidget *parent)
    : TServiceWindow({"CvVeltoServerGUI", "Velto Monitor Server", {413, 182}}, dialogs, parent),
      FOptions(std::move(options))
{
    BuildWindow();
    FVersion->setText(QString::fromStdString("Version " + VeltoServerVersion()));
}

// Defined here, where TFormSummaryGenerator is a complete type, because the header only
// forward-declares it and unique_ptr needs the full type to delete it. Members go in reverse order
// of declaration, so the generator is destroyed before the manager whose services it uses.
TCvVeltoServerGUI::~TCvVeltoServerGUI() = default;

void TCvVeltoServerGUI::BuildWindow()
{
    setFont(QFont("Arial"));
    setAutoFillBackground(true);
    // White reads on the window's blue; the buttons keep the frame's dark
    // text, which reads on the style's light-grey buttons.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, WindowColour);
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);

    auto *panel = new QVBoxLayout(this);
    panel->setContentsMargins(7, 7, 7, 7);
    panel->setSpacing(0);
    const auto group = [&](const char *caption, int height) {
        auto *box = new QGroupBox(caption, this);
        box->setFixedHeight(height);
        // Child widgets inherit this bold font, which is why the button helper sets a regular one
        // itself.
        box->setFont(Font(13, true));
        panel->addWidget(box);
        return box;
    };
    const auto button = [&](QWidget *box, const char *text, const char *name, QRect place,
                            std::function<void()> onClick) {
        // The font has to be set before the size hint is read, since the hint is measured with the
        // current font.
        QPushButton *made = AddButton(*box, text, name, place, std::move(onClick));
        made->setFont(Font(13, false));
        // A font wider than the window was drawn for widens the button
        // rather than cut its text.
        place.setWidth(std::max(place.width(), made->sizeHint().width()));
        made->setGeometry(place);
        return made;
    };
    QGroupBox *service = group("Service", 76);
    FStart = button(service, "Start", "Start", {18, 28, 87, 29}, [this] { StartClick(); });
    FStop = button(service, "Stop", "Stop", {111, 28, 86, 29}, [this] { StopClick(); });
    FVersion = new QLabel(service);
    FVersion->setObjectName("lVer");
    FVersion->setFont(Font(19, true));
    FVersion->move(212, 35);
    FVersion->resize(180, 32);
    panel->addSpacing(9);
    QGroupBox *utilities = group("Utilities", 77);
    FSummaryGeneratorButton =
        button(utilities, "Summary Generator", "Button1", {18, 28, 140, 29}, [this] { Button1Click(); });
    // The controller test window is not part of the server.
    const int besideSummary = std::max(180, FSummaryGeneratorButton->geometry().right() + 1 + 22);
    FR3302TestsButton = button(utilities, "R3302 Tests", "Button2", {besideSummary, 28, 140, 29}, {});
    FR3302TestsButton->setEnabled(false);
    panel->addStretch();
    SetButtons();
}

void TCvVeltoServerGUI::SetButtons()
{
    // A manager that exists but has not started counts as stopped, so Start stays available.
    const bool started = FMgr && FMgr->Started();
    FStart->setEnabled(!started);
    FStop->setEnabled(started);
}

bool TCvVeltoServerGUI::StartManager()
{
    try {
        FMgr = std::make_unique<TCvVeltoServerMgr>(FOptions);
        FMgr->Start();
        SetButtons();
        return true;
    } catch (const std::exception &e) {
        // The manager is released before the message box, which runs its own event loop: while the
        // box is open the window already shows the stopped state.
        FreeManager();
        Dialogs().MessageDlg(e.what(), TMsgDlgType::Error, TMsgDlgButtons::Ok);
        return false;
    }
}

void TCvVeltoServerGUI::FreeManager()
{
    // The utility windows work on the server's database and services: they
    // go with it, right after its stop.
    FFormSummaryGenerator.reset();
    FMgr.reset();
    SetButtons();
}

// The flag is cleared before the start, so that closeEvent applies the Start button's rule as soon
// as a manager exists. If the generator can't be made, the running manager is released too: this
// path leaves either both objects or neither.
void TCvVeltoServerGUI::StartClick()
{
    CmdLineStart = false;
    if (!StartManager())
        return;
    try {
        // Services() is taken from the started manager, so this has to follow StartManager. A
        // fresh random seed gives each generator its own series of offsets.
        FFormSummaryGenerator = std::make_unique<TFormSummaryGenerator>(FMgr->Services(), Dialogs(),
                                                                         std::random_device{}(), this);
    } catch (const std::exception &e) {
        FreeManager();
        Dialogs().MessageDlg(e.what(), TMsgDlgType::Error, TMsgDlgButtons::Ok);
    }
}

void TCvVeltoServerGUI::StartByCommandLine()
{
    CmdLineStart = true;
    StartManager();
}

void TCvVeltoServerGUI::StopClick()
{
    if (!FMgr)
        return;
    if (Dialogs().MessageDlg("Are you sure you want to stop the server.\r\nALL Clients will be logged off",
                            TMsgDlgType::Warning, TMsgDlgButtons::YesNo) != TModalResult::Yes)
        return;
    try {
        // Success frees the manager and leaves the window open for another Start. A false result
        // ends the program: freeing the manager first lets closeEvent accept the close, and exit()
        // then ends the event loop with code 1. An exception only frees the manager, and the
        // window stays open.
        if (FMgr->Stop()) {
            FreeManager();
            return;
        }
        Dialogs().MessageDlg("Could not stop service. The application must be restarted", TMsgDlgType::Error,
                            TMsgDlgButtons::Ok);
        FreeManager();
        SetExitCode(1);
        close();
        QCoreApplication::exit(ExitCode());
    } catch (const std::exception &e) {
        FreeManager();
        Dialogs().MessageDlg(e.what(), TMsgDlgType::Warning, TMsgDlgButtons::Ok);
    }
}

// Setting the flag makes closeEvent stop the server whichever way it was started, without the
// question StopClick asks.
void TCvVeltoServerGUI::StopAndClose()
{
    CmdLineStart = true;
    close();
}

void TCvVeltoServerGUI::closeEvent(QCloseEvent *event)
{
    // A server the command line started stops with the window; one the
    // Start button started keeps the window open until Stop has run.
    if (CmdLineStart) {
        // From here the window closes even when the stop fails or throws, because FreeManager runs
        // in either case. The failure is reported only through the exit code, with no box that
        // would wait for an answer.
        CmdLineStart = false;
        if (FMgr) {
            try {
                if (!FMgr->Stop())
                    SetExitCode(1);
            } catch (const std::exception &) {
                SetExitCode(1);
            }
        }
        FreeManager();
    }
    if (FMgr)
        event->ignore();
    else
        event->accept();
}

// After a start from the command line there is no generator, so the click does nothing.
void TCvVeltoServerGUI::Button1Click()
{
    if (FFormSummaryGenerator)
        FFormSummaryGenerator->show();
}

int RunServerWindow(int argc, char **argv, bool startAtOnce)
{
    // Declared outside the callback because it has to live longer than the callback's own run. It
    // is reset on the window's destroyed signal, which QObject's destructor sends after the
    // window's members, the manager among them, are gone.
    std::optional<TWindowMessages> messages;
    return RunServiceWindow(
        argc, argv, {"CvMonitorServer", "the server", "CvMonitorServer"},
        [&](TQtDialogs &dialogs) {
            messages.emplace(dialogs);
            TVeltoServerMgrOptions options;
            // The options hold the address of the settings, not a copy, so each manager this
            // window makes is given the same object.
            options.Parameters = &ServerParameters();
            options.DebugBatteryModel = ParseServerCommandLine(CommandLineArguments()).DebugBatteryModel;
            auto window = std::make_unique<TCvVeltoServerGUI>(std::move(options), dialogs);
            // The library's messages are boxes until the window has gone
            // with its server, before the dialogs go.
            QObject::connect(window.get(), &QObject::destroyed, [&messages] { messages.reset(); });
            // Once the loop runs, so that a stop signal also closes a box the
            // start leaves open.
            if (startAtOnce)
                QTimer::singleShot(0, window.get(), [window = window.get()] { window->StartByCommandLine(); });
            return window;
        },
        [](TCvVeltoServerGUI &window) { window.StopAndClose(); });
}

} // namespace server
