#pragma once

#include "importexport/uExporterService.h"
#include "importexport/uImportExportNamespace.h"
#include "qtplatform/uServiceShellWindow.h"

namespace platform {
class TDialogs;
} // namespace platform

class QDateEdit;
class QLineEdit;

namespace importexport {

// The export service's window mode (the program's "-app"): Start makes and
// runs one exporter, Stop (and closing the window) stops and frees it; a
// timer of the window ticks it. With the debug switch the test group is
// shown: "Add Test" creates the automatic exports of now, "Dump Site" and
// "Dump All" create dump requests, each only while an exporter runs (else
// refused with a message). Use it on the thread that runs the Qt
// application, which owns the exporter.
class TExporterGUI : public TServiceShellWindow<TCvExporter> {
public:
    static constexpr int DebugHeight = 337;
    static constexpr int NormalHeight = 94;

    // Each Start makes an exporter with the options; dialogs must outlive
    // the window.
    TExporterGUI(TExporterOptions options, bool debug, platform::TDialogs &dialogs, QWidget *parent = nullptr);

    // The exporter from Start to Stop, else nullptr.
    TExporter *Exporter() const { return Core(); }

private:
    void BuildWindow(bool debug);
    void DumpSiteClick();

    // Constant after construction.
    QLineEdit *FSite = nullptr;
    QDateEdit *FDumpStart = nullptr;
    QDateEdit *FDumpEnd = nullptr;
};

// The program's window mode: the Qt application titled "Velto Exporter
// Service", the window (its test group with the debug switch), and SIGTERM
// or SIGINT closing it. Runs on the main thread until the window closes and
// answers the exit code.
int RunExporterWindow(int argc, char **argv, bool debug);

} // namespace importexport
