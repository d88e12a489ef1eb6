#pragma once

#include "importexport/uExporterService.h"

#include <QTimer>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QWidget;
namespace platform {
class TDialogs;
}

// The export service's window mode (the program's "-app"): Start makes and
// runs one exporter, Stop (and closing the window) stops and frees it; a
// timer of the window ticks it. With the debug switch the test group is
// shown: "Add Test" creates the automatic exports of now, "Dump Site" and
// "Dump All" create dump requests, each only while an exporter runs (else
// refused with a message). Use it on the thread that runs the Qt
// application, which owns the exporter.
class TExporterGUI : public QWidget {
public:
    static constexpr int DebugHeight = 337;
    static constexpr int NormalHeight = 94;

    // Each Start makes an exporter with the options; dialogs must outlive
    // the window.
    TExporterGUI(TExporterOptions options, bool debug, platform::TDialogs &dialogs, QWidget *parent = nullptr);
    ~TExporterGUI() override;

    // The exporter from Start to Stop, else nullptr.
    TExporter *Exporter() const { return FService.Exporter(); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildWindow(bool debug);
    void StartClick();
    void StopClick();
    void AddTestClick();
    void DumpSiteClick();
    void DumpAllClick();
    // The running exporter, else nullptr after saying why nothing is done.
    TExporter *RunningExporter();
    void Tick();
    void SetButtons();

    // Constant after construction.
    platform::TDialogs &FDialogs;
    QWidget *FTestGroup = nullptr;
    QComboBox *FTestKind = nullptr;
    QPushButton *FAddTest = nullptr;
    QLineEdit *FSite = nullptr;
    QDateEdit *FDumpStart = nullptr;
    QDateEdit *FDumpEnd = nullptr;
    QPushButton *FDumpSite = nullptr;
    QPushButton *FDumpAll = nullptr;
    QPushButton *FStart = nullptr;
    QPushButton *FStop = nullptr;

    // The window thread's.
    TCvExporter FService;
    QTimer FTimer;
};

// The program's window mode: the Qt application titled "Velto Exporter
// Service", the window (its test group with the debug switch), and SIGTERM
// or SIGINT closing it. Runs on the main thread until the window closes and
// answers the exit code.
int RunExporterWindow(int argc, char **argv, bool debug);
