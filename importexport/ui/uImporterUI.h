#pragma once

#include "importexport/uImportExportNamespace.h"
#include "importexport/uImporterService.h"
#include "qtplatform/uServiceShellWindow.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class TDialogs;
}

namespace importexport {

// The import service's window mode (the program's "-app"): Start makes and
// runs one importer, Stop (and closing the window) stops and frees it. A
// timer of the window ticks the importer. "Import File" and "Import
// Directory" queue files only while an importer runs: each chosen file is
// first copied into the import folder under the first free name, so the
// importer reads only files that lie there. Use it on the thread that runs
// the Qt application, which owns the importer.
class TImporterUI : public TServiceShellWindow<TCvImporter> {
public:
    // Each Start makes an importer with the options; dialogs must outlive
    // the window.
    TImporterUI(TImporterOptions options, platform::TDialogs &dialogs, QWidget *parent = nullptr);

    // The importer from Start to Stop, else nullptr.
    TImporter *Importer() const { return Core(); }

private:
    void BuildWindow();
    void ImportFileClick();
    void ImportDirectoryClick();
    // Copies each file into the import folder and queues the copies; says
    // which could not be copied.
    void QueueFiles(const std::vector<std::filesystem::path> &files);
    // The file chosen in the open dialog, when an importer runs and one was chosen.
    std::optional<std::filesystem::path> ChooseFile(const std::string &title);
};

// Where a file copied into the folder goes: its own name when that is free,
// else the first free of name1.ext, name2.ext, ...
std::filesystem::path FirstFreeName(const std::filesystem::path &folder, const std::filesystem::path &fileName);

// The program's window mode: the Qt application titled "Velto Importer
// Service", the window, and SIGTERM or SIGINT closing it. Runs on the main
// thread until the window closes and answers the exit code.
int RunImporterWindow(int argc, char **argv);

} // namespace importexport
