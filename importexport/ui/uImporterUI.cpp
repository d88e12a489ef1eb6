/*
 * Builds the importer window and queues chosen files with the running importer. Both import
 * buttons go through ChooseFile, which refuses without a started importer, and then hand a list to
 * QueueFiles: one file, or the files of the chosen file's folder. QueueFiles copies each into the
 * import folder unless it lies there already, and queues the resulting path, so the job does not
 * depend on the user's own file. Errors of single files are gathered and shown together at the
 * end.
 */
#include "importexport/ui/uImporterUI.h"

#include "KroShare/uKroLog.h"
#include "KroShare/uKroVersion.h"
#include "platform/uDialogs.h"
#include "qtplatform/uQtDialogs.h"
#include "qtplatform/uServiceWindowStart.h"

#include <QFrame>
#include <QLabel>

#include <exception>
#include <memory>
#include <string>

namespace importexport {

namespace fs = std::filesystem;
using namespace platform;

namespace {

constexpr const char *NotRunning = "The import service is not started: press Start first.";

} // namespace

fs::path FirstFreeName(const fs::path &folder, const fs::path &fileName)
{
    fs::path candidate = folder / fileName;
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling link counts as taken too.
    for (int n = 1; fs::exists(fs::symlink_status(candidate, error)); ++n)
        candidate = folder / (fileName.stem().string() + std::to_string(n) + fileName.extension().string());
    return candidate;
}

TImporterUI::TImporterUI(TImporterOptions options, TDialogs &dialogs, QWidget *parent)
    : TServiceShellWindow({"ImporterUI", "Importer Service", {260, 124}}, std::move(options), dialogs, parent)
{
    BuildWindow();
}

void TImporterUI::BuildWindow()
{
    auto *top = new QFrame(this);
    top->setObjectName("pnlTop");
    top->setGeometry(0, 0, 260, 88);
    QLabel *caption = AddLabel(*top, "Velto Importer", "lblCaption", {8, 4, 244, 26});
    // A copy of the label's font, changed and set back, so only the caption grows.
    QFont large = caption->font();
    large.setPointSize(14);
    large.setBold(true);
    caption->setFont(large);
    AddLabel(*top, QString::fromStdString("Version " + ProgramVersion()), "lblVersion", {8, 32, 244, 16});
    AddButton(*top, "Import File", "btnImportFile", {8, 56, 118, 25}, [this] { ImportFileClick(); });
    AddButton(*top, "Import Directory", "btnImportDirectory", {134, 56, 118, 25}, [this] { ImportDirectoryClick(); });

    auto *bottom = new QFrame(this);
    bottom->setObjectName("pnlBottom");
    bottom->setGeometry(0, 88, 260, 36);
    AddStartStop(*bottom, {8, 4});
}

// Answers nothing when no importer runs, when the dialog is cancelled or when the name is empty;
// callers then simply stop.
std::optional<fs::path> TImporterUI::ChooseFile(const std::string &title)
{
    // Refused before anything is chosen or copied.
    if (!StartedCore(NotRunning))
        return std::nullopt;
    const std::optional<std::string> chosen = Dialogs().OpenFileName({.Title = title});
    if (!chosen || chosen->empty())
        return std::nullopt;
    return fs::path(*chosen);
}

void TImporterUI::ImportFileClick()
{
    if (const std::optional<fs::path> file = ChooseFile("Import File"))
        QueueFiles({*file});
}

void TImporterUI::ImportDirectoryClick()
{
    const std::optional<fs::path> file = ChooseFile("Import Directory");
    if (!file)
        return;
    std::vector<fs::path> files;
    std::error_code error;
    // Lists one level only. is_directory follows links, so a link to a folder is left out like a
    // folder.
    for (const fs::directory_entry &entry : fs::directory_iterator(file->parent_path(), error))
        if (!entry.is_directory(error))
            files.push_back(entry.path());
    if (error) {
        Dialogs().MessageDlg("Cannot list " + file->parent_path().string() + ": " + error.message(),
                            TMsgDlgType::Error, TMsgDlgButtons::Ok);
        return;
    }
    QueueFiles(files);
}

// Needs a started importer, which both callers have secured through ChooseFile.
void TImporterUI::QueueFiles(const std::vector<fs::path> &files)
{
    const fs::path importFolder = Importer()->ImportFolder();
    std::string failures;
    for (const fs::path &file : files) {
        // Caught inside the loop, so one file that cannot be copied or queued does not keep the
        // others from being queued.
        try {
            std::error_code error;
            fs::path queued = file;
            // A file that already lies in the import folder is taken as it is.
            if (fs::weakly_canonical(file.parent_path(), error) != fs::weakly_canonical(importFolder, error)) {
                queued = FirstFreeName(importFolder, file.filename());
                // With no copy option set, an existing target makes the copy throw. A file that
                // took the name since the search is therefore reported, not overwritten.
                fs::copy_file(file, queued, fs::copy_options::none);
            }
            Importer()->ImportFile(queued.string());
        } catch (const std::exception &e) {
            KroLog(e.what(), kltError);
            failures += "\n" + file.string() + ": " + e.what();
        }
    }
    if (!failures.empty())
        Dialogs().MessageDlg("Not queued for import:" + failures, TMsgDlgType::Error, TMsgDlgButtons::Ok);
}

int RunImporterWindow(int argc, char **argv)
{
    return RunServiceWindow(argc, argv, {"CvImporter", "the import service", "Velto Importer Service"},
                            [](TQtDialogs &dialogs) {
                                return std::make_unique<TImporterUI>(TImporterOptions(), dialogs);
                            });
}

} // namespace importexport
