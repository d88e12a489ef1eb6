#include "reportserver/ui/uReportLauncherForm.h"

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
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <chrono>

using namespace platform;

TReportLauncherForm::TReportLauncherForm(TReportLauncherOptions options, bool debug, TDialogs &dialogs,
                                         QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      FDialogs(dialogs), FServer(std::move(options))
{
    BuildWindow(debug);
    FTimer.setInterval(std::chrono::milliseconds(TReportLauncher::TimerInterval));
    connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
}

TReportLauncherForm::~TReportLauncherForm() = default;

void TReportLauncherForm::BuildWindow(bool debug)
{
    setObjectName("ReportLauncherForm");
    setWindowTitle("Velto Report Server");
    // Wide enough for the title bar to show the whole title.
    setFixedSize(280, 86);
    setFont(QFont("Arial"));
    UseLegibleButtonText(*this);

    FVersion = new QLabel(QString::fromStdString(ProgramVersion()), this);
    FVersion->setObjectName("lblVersion");
    FVersion->setGeometry(8, 8, 216, 16);
    FStart = new QPushButton("Start", this);
    FStart->setObjectName("btnStart");
    FStart->setGeometry(8, 28, 75, 25);
    FStop = new QPushButton("Stop", this);
    FStop->setObjectName("btnStop");
    FStop->setGeometry(89, 28, 75, 25);
    FAddTest = new QPushButton("Add Test", this);
    FAddTest->setObjectName("Button1");
    FAddTest->setGeometry(8, 57, 75, 25);
    FReportType = new QComboBox(this);
    FReportType->setObjectName("comboReportType");
    FReportType->setGeometry(89, 57, 135, 25);
    FReportType->addItems({"Site Test Report", "Discharge Report", "Float Report"});
    FReportType->setCurrentIndex(0);
    FAddTest->setVisible(debug);
    FReportType->setVisible(debug);
    SetButtons();

    connect(FStart, &QPushButton::clicked, this, [this] { StartClick(); });
    connect(FStop, &QPushButton::clicked, this, [this] { StopClick(); });
    connect(FAddTest, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TReportLauncherForm::SetButtons()
{
    const bool started = Launcher() != nullptr;
    FStart->setEnabled(!started);
    FStop->setEnabled(started);
}

void TReportLauncherForm::StartClick()
{
    const bool started = FServer.Start();
    SetButtons();
    if (!started) {
        FDialogs.MessageDlg("Unable to start. " + FServer.LastError(), TMsgDlgType::Error, TMsgDlgButtons::Ok);
        return;
    }
    FTimer.start();
}

void TReportLauncherForm::StopClick()
{
    FTimer.stop();
    FServer.Stop();
    SetButtons();
}

void TReportLauncherForm::Button1Click()
{
    if (!Launcher())
        return;
    try {
        Launcher()->AddTestReportItem(FReportType->currentIndex());
    } catch (const std::exception &e) {
        KroLog(e.what(), kltError);
        FDialogs.MessageDlg(e.what(), TMsgDlgType::Error, TMsgDlgButtons::Ok);
    }
}

void TReportLauncherForm::Tick()
{
    // The launcher's own timer is off while a tick runs: so is this one.
    FTimer.stop();
    if (Launcher() && Launcher()->Enabled()) {
        Launcher()->TimerCallback();
        FTimer.start();
    }
}

void TReportLauncherForm::closeEvent(QCloseEvent *event)
{
    StopClick();
    event->accept();
}

int RunReportLauncherWindow(int argc, char **argv, const TReportServerCommandLine &commandLine)
{
    return RunServiceWindow(argc, argv, {"CvReportServer", "the report server", "Velto Report Server"},
                            [&](TQtDialogs &dialogs) {
                                TReportLauncherOptions options;
                                options.StatsFullSpeed = commandLine.StatsFullSpeed;
                                return std::make_unique<TReportLauncherForm>(std::move(options), commandLine.Debug,
                                                                             dialogs);
                            });
}
