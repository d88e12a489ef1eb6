#include "server/ui/uCvVeltoServerGUI.h"

#include "KroShare/uKroLog.h"
#include "platform/uDialogs.h"
#include "platform/uProgramFolder.h"
#include "platform/uStopSignals.h"
#include "qtplatform/uButtonText.h"
#include "qtplatform/uQtDialogs.h"
#include "qtplatform/uWindowProgram.h"
#include "server/uCvMonitorServer.h"
#include "server/uServerParameters.h"
#include "server/ui/uFormSummaryGenerator.h"
#include "server/ui/uWindowMessages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <random>

using namespace platform;

namespace {

const QColor WindowColour(0x64, 0x88, 0xDC);

QFont Font(int points, bool bold)
{
    QFont font("Arial", points);
    font.setBold(bold);
    return font;
}

} // namespace

TCvVeltoServerGUI::TCvVeltoServerGUI(TVeltoServerMgrOptions options, TDialogs &dialogs, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      FOptions(std::move(options)), FDialogs(dialogs)
{
    BuildWindow();
    FVersion->setText(QString::fromStdString("Version " + VeltoServerVersion()));
}

TCvVeltoServerGUI::~TCvVeltoServerGUI() = default;

void TCvVeltoServerGUI::BuildWindow()
{
    setObjectName("CvVeltoServerGUI");
    setWindowTitle("Velto Monitor Server");
    setFixedSize(413, 182);
    setFont(QFont("Arial"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, WindowColour);
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);
    // White reads on the window's blue, not on the style's light-grey buttons.
    UseLegibleButtonText(*this);

    auto *panel = new QVBoxLayout(this);
    panel->setContentsMargins(7, 7, 7, 7);
    panel->setSpacing(0);
    const auto group = [&](const char *caption, int height) {
        auto *box = new QGroupBox(caption, this);
        box->setFixedHeight(height);
        box->setFont(Font(13, true));
        panel->addWidget(box);
        return box;
    };
    const auto button = [&](QWidget *box, const char *text, const char *name, QRect place) {
        auto *made = new QPushButton(text, box);
        made->setObjectName(name);
        made->setFont(Font(13, false));
        // A font wider than the window was drawn for widens the button
        // rather than cut its text.
        place.setWidth(std::max(place.width(), made->sizeHint().width()));
        made->setGeometry(place);
        return made;
    };
    QGroupBox *service = group("Service", 76);
    FStart = button(service, "Start", "Start", {18, 28, 87, 29});
    FStop = button(service, "Stop", "Stop", {111, 28, 86, 29});
    FVersion = new QLabel(service);
    FVersion->setObjectName("lVer");
    FVersion->setFont(Font(19, true));
    FVersion->move(212, 35);
    FVersion->resize(180, 32);
    panel->addSpacing(9);
    QGroupBox *utilities = group("Utilities", 77);
    FSummaryGeneratorButton = button(utilities, "Summary Generator", "Button1", {18, 28, 140, 29});
    // The controller test window is not part of the server.
    const int besideSummary = std::max(180, FSummaryGeneratorButton->geometry().right() + 1 + 22);
    FR3302TestsButton = button(utilities, "R3302 Tests", "Button2", {besideSummary, 28, 140, 29});
    FR3302TestsButton->setEnabled(false);
    panel->addStretch();
    SetButtons();

    connect(FStart, &QPushButton::clicked, this, [this] { StartClick(); });
    connect(FStop, &QPushButton::clicked, this, [this] { StopClick(); });
    connect(FSummaryGeneratorButton, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TCvVeltoServerGUI::SetButtons()
{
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
        FreeManager();
        FDialogs.MessageDlg(e.what(), TMsgDlgType::Error, TMsgDlgButtons::Ok);
        return false;
    }
}

void TCvVeltoServerGUI::FreeManager()
{
    // The utility windows work on the server's database: they go with it.
    FFormSummaryGenerator.reset();
    FMgr.reset();
    SetButtons();
}

void TCvVeltoServerGUI::StartClick()
{
    CmdLineStart = false;
    if (!StartManager())
        return;
    try {
        FFormSummaryGenerator = std::make_unique<TFormSummaryGenerator>(FDialogs, std::random_device{}(), this);
    } catch (const std::exception &e) {
        FreeManager();
        FDialogs.MessageDlg(e.what(), TMsgDlgType::Error, TMsgDlgButtons::Ok);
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
    if (FDialogs.MessageDlg("Are you sure you want to stop the server.\r\nALL Clients will be logged off",
                            TMsgDlgType::Warning, TMsgDlgButtons::YesNo) != TModalResult::Yes)
        return;
    try {
        if (FMgr->Stop()) {
            FreeManager();
            return;
        }
        FDialogs.MessageDlg("Could not stop service. The application must be restarted", TMsgDlgType::Error,
                            TMsgDlgButtons::Ok);
        FreeManager();
        FExitCode = 1;
        close();
        QCoreApplication::exit(FExitCode);
    } catch (const std::exception &e) {
        FreeManager();
        FDialogs.MessageDlg(e.what(), TMsgDlgType::Warning, TMsgDlgButtons::Ok);
    }
}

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
        CmdLineStart = false;
        if (FMgr) {
            try {
                if (!FMgr->Stop())
                    FExitCode = 1;
            } catch (const std::exception &) {
                FExitCode = 1;
            }
        }
        FreeManager();
    }
    if (FMgr)
        event->ignore();
    else
        event->accept();
}

void TCvVeltoServerGUI::Button1Click()
{
    if (FFormSummaryGenerator)
        FFormSummaryGenerator->show();
}

int RunServerWindow(int argc, char **argv, bool startAtOnce)
{
    if (!WindowDisplayAvailable()) {
        LogToOSLog("CvMonitorServer",
                   "The window (-app) needs a display (DISPLAY or WAYLAND_DISPLAY), or QT_QPA_PLATFORM=offscreen; "
                   "without -app the server runs as a daemon.",
                   true);
        return 1;
    }
    // A stop signal is kept until the window looks for it.
    TStopSignals stopSignals;
    QApplication application(argc, argv);
    QApplication::setApplicationName("CvMonitorServer");
    TQtDialogs dialogs;
    const TWindowMessages messages(dialogs);

    TVeltoServerMgrOptions options;
    options.Parameters = &ServerParameters();
    options.DebugBatteryModel = ParseServerCommandLine(CommandLineArguments()).DebugBatteryModel;
    TCvVeltoServerGUI window(std::move(options), dialogs);
    window.show();

    const TStopSignalPoll stopPoll(stopSignals, window, [&] { window.StopAndClose(); });
    if (startAtOnce)
        window.StartByCommandLine();

    const int exitCode = application.exec();
    return exitCode != 0 ? exitCode : window.ExitCode();
}
