#include "importexport/ui/uExporterGUI.h"

#include "KroShare/uKroDateTime.h"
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
#include <QDate>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <charconv>
#include <chrono>
#include <exception>
#include <string>

using namespace platform;

namespace {

constexpr int WindowWidth = 300;
constexpr const char *NotRunning = "The export service is not started: press Start first.";

TDateTime DateOf(const QDate &date)
{
    return EncodeDate(date.year(), date.month(), date.day());
}

} // namespace

TExporterGUI::TExporterGUI(TExporterOptions options, bool debug, TDialogs &dialogs, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      FDialogs(dialogs), FService(std::move(options))
{
    BuildWindow(debug);
    FTimer.setInterval(std::chrono::milliseconds(TExporter::TimerInterval));
    connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
}

TExporterGUI::~TExporterGUI() = default;

void TExporterGUI::BuildWindow(bool debug)
{
    setObjectName("ExporterGUI");
    setWindowTitle("Exporter Service");
    const int testHeight = DebugHeight - NormalHeight;

    // The test group: the test parameters above the dump.
    FTestGroup = new QWidget(this);
    FTestGroup->setObjectName("pnlTest");
    FTestGroup->setGeometry(0, 0, WindowWidth, testHeight);
    auto *parameters = new QGroupBox(" Test Parameters  ", FTestGroup);
    parameters->setObjectName("grpTestParameters");
    parameters->setGeometry(8, 4, WindowWidth - 16, 84);
    FTestKind = new QComboBox(parameters);
    FTestKind->setObjectName("cbTestKind");
    FTestKind->addItems({"All Data and Structure", "Structure Only", "Charge", "Discharge", "Long Term Memory",
                         "Ohmic Long Term", "Alarms"});
    FTestKind->setCurrentIndex(0);
    FTestKind->setGeometry(12, 24, WindowWidth - 40, 24);
    FAddTest = new QPushButton("Add Test", parameters);
    FAddTest->setObjectName("btnAddTest");
    FAddTest->setGeometry(12, 52, 90, 25);

    auto *dump = new QGroupBox("Dump", FTestGroup);
    dump->setObjectName("grpDump");
    dump->setGeometry(8, 92, WindowWidth - 16, testHeight - 96);
    auto *siteLabel = new QLabel("R3300ID:", dump);
    siteLabel->setGeometry(12, 26, 70, 20);
    FSite = new QLineEdit("1", dump);
    FSite->setObjectName("edtR3300ID");
    FSite->setGeometry(90, 24, 80, 24);
    auto *startLabel = new QLabel("Start:", dump);
    startLabel->setGeometry(12, 56, 70, 20);
    FDumpStart = new QDateEdit(QDate::currentDate(), dump);
    FDumpStart->setObjectName("dtpStart");
    FDumpStart->setCalendarPopup(true);
    FDumpStart->setGeometry(90, 54, 120, 24);
    auto *endLabel = new QLabel("End:", dump);
    endLabel->setGeometry(12, 86, 70, 20);
    FDumpEnd = new QDateEdit(QDate::currentDate(), dump);
    FDumpEnd->setObjectName("dtpEnd");
    FDumpEnd->setCalendarPopup(true);
    FDumpEnd->setGeometry(90, 84, 120, 24);
    FDumpSite = new QPushButton("Dump Site", dump);
    FDumpSite->setObjectName("btnDumpSite");
    FDumpSite->setGeometry(12, 116, 90, 25);
    FDumpAll = new QPushButton("Dump All", dump);
    FDumpAll->setObjectName("btnDumpAll");
    FDumpAll->setGeometry(110, 116, 90, 25);

    // The service group, the whole window without the test group.
    auto *service = new QGroupBox(this);
    service->setObjectName("grpService");
    const int top = debug ? testHeight : 0;
    service->setGeometry(8, top + 4, WindowWidth - 16, NormalHeight - 8);
    FStart = new QPushButton("Start", service);
    FStart->setObjectName("btnStart");
    FStart->setGeometry(12, 14, 75, 25);
    FStop = new QPushButton("Stop", service);
    FStop->setObjectName("btnStop");
    FStop->setGeometry(95, 14, 75, 25);
    auto *version = new QLabel(QString::fromStdString(ProgramVersion()), service);
    version->setObjectName("lblVersion");
    version->setGeometry(12, 50, WindowWidth - 40, 20);

    FTestGroup->setVisible(debug);
    setFixedSize(WindowWidth, debug ? DebugHeight : NormalHeight);
    UseLegibleButtonText(*this);
    SetButtons();

    connect(FStart, &QPushButton::clicked, this, [this] { StartClick(); });
    connect(FStop, &QPushButton::clicked, this, [this] { StopClick(); });
    connect(FAddTest, &QPushButton::clicked, this, [this] { AddTestClick(); });
    connect(FDumpSite, &QPushButton::clicked, this, [this] { DumpSiteClick(); });
    connect(FDumpAll, &QPushButton::clicked, this, [this] { DumpAllClick(); });
}

void TExporterGUI::SetButtons()
{
    const bool started = Exporter() != nullptr;
    FStart->setEnabled(!started);
    FStop->setEnabled(started);
    FAddTest->setEnabled(started);
}

void TExporterGUI::StartClick()
{
    const bool started = FService.Start();
    SetButtons();
    if (!started) {
        FDialogs.MessageDlg("Unable to start. " + FService.LastError(), TMsgDlgType::Error, TMsgDlgButtons::Ok);
        return;
    }
    FTimer.start();
}

void TExporterGUI::StopClick()
{
    FTimer.stop();
    FService.Stop();
    SetButtons();
}

TExporter *TExporterGUI::RunningExporter()
{
    // A request made without a running exporter would reach nobody.
    if (!Exporter())
        FDialogs.MessageDlg(NotRunning, TMsgDlgType::Warning, TMsgDlgButtons::Ok);
    return Exporter();
}

void TExporterGUI::AddTestClick()
{
    // The kind chosen is not used: the test is the automatic exports of now.
    if (TExporter *exporter = RunningExporter())
        exporter->AddTestExportJob();
}

void TExporterGUI::DumpSiteClick()
{
    TExporter *exporter = RunningExporter();
    if (!exporter)
        return;
    const std::string text = FSite->text().trimmed().toStdString();
    int site = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), site);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        FDialogs.MessageDlg("'" + text + "' is not a valid R3300ID", TMsgDlgType::Error, TMsgDlgButtons::Ok);
        return;
    }
    // The whole of both days chosen.
    exporter->DumpSite(site, StartOfTheDay(DateOf(FDumpStart->date())), EndOfTheDay(DateOf(FDumpEnd->date())));
}

void TExporterGUI::DumpAllClick()
{
    if (TExporter *exporter = RunningExporter())
        exporter->DumpAll();
}

void TExporterGUI::Tick()
{
    // The exporter's own timer is off while a pass runs: so is this one.
    FTimer.stop();
    if (Exporter() && Exporter()->Enabled()) {
        Exporter()->TimerCallback();
        FTimer.start();
    }
}

void TExporterGUI::closeEvent(QCloseEvent *event)
{
    StopClick();
    event->accept();
}

int RunExporterWindow(int argc, char **argv, bool debug)
{
    return RunServiceWindow(argc, argv, {"CvExporter", "the export service", "Velto Exporter Service"},
                            [&](TQtDialogs &dialogs) {
                                return std::make_unique<TExporterGUI>(TExporterOptions(), debug, dialogs);
                            });
}
