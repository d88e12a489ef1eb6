/*
 * Builds the exporter window and turns its clicks into calls on the running exporter. The base
 * class holds the exporter between Start and Stop, and the handlers fetch it anew through
 * StartedCore on each click, which shows the refusal and answers null when there is none. The test
 * controls are created in both modes and only shown with the debug switch, so the fields read by a
 * site dump are set whichever mode is used.
 */
#include "importexport/ui/uExporterGUI.h"

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroVersion.h"
#include "platform/uDialogs.h"
#include "qtplatform/uQtDialogs.h"
#include "qtplatform/uServiceWindowStart.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <charconv>
#include <memory>
#include <string>

namespace importexport {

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
    : TServiceShellWindow({"ExporterGUI", "Exporter Service", {WindowWidth, debug ? DebugHeight : NormalHeight}},
                          std::move(options), dialogs, parent)
{
    BuildWindow(debug);
}

void TExporterGUI::BuildWindow(bool debug)
{
    // 337 - 94 = 243, the height the debug switch adds and the test group fills from the top.
    const int testHeight = DebugHeight - NormalHeight;

    // The test group: the test parameters above the dump.
    auto *testGroup = new QWidget(this);
    testGroup->setObjectName("pnlTest");
    testGroup->setGeometry(0, 0, WindowWidth, testHeight);
    auto *parameters = new QGroupBox(" Test Parameters  ", testGroup);
    parameters->setObjectName("grpTestParameters");
    parameters->setGeometry(8, 4, WindowWidth - 16, 84);
    auto *testKind = new QComboBox(parameters);
    testKind->setObjectName("cbTestKind");
    testKind->addItems({"All Data and Structure", "Structure Only", "Charge", "Discharge", "Long Term Memory",
                        "Ohmic Long Term", "Alarms"});
    testKind->setCurrentIndex(0);
    testKind->setGeometry(12, 24, WindowWidth - 40, 24);
    // The kind chosen is not used: the test is the automatic exports of now.
    EnableWhileStarted(*AddButton(*parameters, "Add Test", "btnAddTest", {12, 52, 90, 25}, [this] {
        if (TExporter *exporter = StartedCore(NotRunning))
            exporter->AddTestExportJob();
    }));

    auto *dump = new QGroupBox("Dump", testGroup);
    dump->setObjectName("grpDump");
    dump->setGeometry(8, 92, WindowWidth - 16, testHeight - 96);
    AddLabel(*dump, "R3300ID:", "lblR3300ID", {12, 26, 70, 20});
    // Free text until "Dump Site" is clicked; DumpSiteClick checks it only then.
    FSite = new QLineEdit("1", dump);
    FSite->setObjectName("edtR3300ID");
    FSite->setGeometry(90, 24, 80, 24);
    // Makes one labelled date row and answers the edit for the caller to keep; the dump group owns
    // it as its parent. Both dates start at today, so an untouched form covers the current day.
    const auto dateEdit = [&](const char *caption, const char *name, int top) {
        AddLabel(*dump, caption, "", {12, top + 2, 70, 20});
        auto *edit = new QDateEdit(QDate::currentDate(), dump);
        edit->setObjectName(name);
        edit->setCalendarPopup(true);
        edit->setGeometry(90, top, 120, 24);
        return edit;
    };
    FDumpStart = dateEdit("Start:", "dtpStart", 54);
    FDumpEnd = dateEdit("End:", "dtpEnd", 84);
    AddButton(*dump, "Dump Site", "btnDumpSite", {12, 116, 90, 25}, [this] { DumpSiteClick(); });
    AddButton(*dump, "Dump All", "btnDumpAll", {110, 116, 90, 25}, [this] {
        if (TExporter *exporter = StartedCore(NotRunning))
            exporter->DumpAll();
    });

    // The service group, the whole window without the test group.
    auto *service = new QGroupBox(this);
    service->setObjectName("grpService");
    // With the test group the box starts at 243 + 4 = 247 and ends at 333 of 337; without it, it
    // runs from 4 to 90 of 94.
    service->setGeometry(8, (debug ? testHeight : 0) + 4, WindowWidth - 16, NormalHeight - 8);
    AddStartStop(*service, {12, 14}, 83);
    AddLabel(*service, QString::fromStdString(ProgramVersion()), "lblVersion", {12, 50, WindowWidth - 40, 20});

    // Hidden explicitly, so that showing the window does not bring the group up with its other
    // children.
    testGroup->setVisible(debug);
}

void TExporterGUI::DumpSiteClick()
{
    // Asked first, so without an exporter the user sees just the refusal and no complaint about
    // the number.
    TExporter *exporter = StartedCore(NotRunning);
    if (!exporter)
        return;
    const std::string text = FSite->text().trimmed().toStdString();
    int site = 0;
    // The whole text must be one int. "12a" stops before the end, "abc" and a number too large for
    // int give an error, and empty text is refused as well; "-5" still passes, while "+5" does
    // not, as from_chars takes no plus sign.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), site);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        Dialogs().MessageDlg("'" + text + "' is not a valid R3300ID", TMsgDlgType::Error, TMsgDlgButtons::Ok);
        return;
    }
    // The whole of both days chosen.
    exporter->DumpSite(site, StartOfTheDay(DateOf(FDumpStart->date())), EndOfTheDay(DateOf(FDumpEnd->date())));
}

int RunExporterWindow(int argc, char **argv, bool debug)
{
    return RunServiceWindow(argc, argv, {"CvExporter", "the export service", "Velto Exporter Service"},
                            [&](TQtDialogs &dialogs) {
                                return std::make_unique<TExporterGUI>(TExporterOptions(), debug, dialogs);
                            });
}

} // namespace importexport
