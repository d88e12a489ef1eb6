#include "importexport/ui/uImporterUI.h"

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
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <chrono>
#include <exception>
#include <string>

namespace fs = std::filesystem;
using namespace platform;

namespace {

constexpr const char *NotRunning = "The import service is not started: press Start first.";

} // namespace

fs::path FirstFreeName(const fs::path &folder, const fs::path &fileName)
{
    fs::path candidate = folder / fileName;
    std::error_code error;
    for (int n = 1; fs::exists(fs::symlink_status(candidate, error)); ++n)
        candidate = folder / (fileName.stem().string() + std::to_string(n) + fileName.extension().string());
    return candidate;
}

TImporterUI::TImporterUI(TImporterOptions options, TDialogs &dialogs, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      FDialogs(dialogs), FService(std::move(options))
{
    BuildWindow();
    FTimer.setInterval(std::chrono::milliseconds(TImporter::TimerInterval));
    connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
}

TImporterUI::~TImporterUI() = default;

void TImporterUI::BuildWindow()
{
    setObjectName("ImporterUI");
    setWindowTitle("Importer Service");
    setFixedSize(260, 124);
    UseLegibleButtonText(*this);

    auto *top = new QFrame(this);
    top->setObjectName("pnlTop");
    top->setGeometry(0, 0, 260, 88);
    auto *caption = new QLabel("Velto Importer", top);
    caption->setObjectName("lblCaption");
    QFont large = caption->font();
    large.setPointSize(14);
    large.setBold(true);
    caption->setFont(large);
    caption->setGeometry(8, 4, 244, 26);
    auto *version = new QLabel(QString::fromStdString("Version " + ProgramVersion()), top);
    version->setObjectName("lblVersion");
    version->setGeometry(8, 32, 244, 16);
    FImportFile = new QPushButton("Import File", top);
    FImportFile->setObjectName("btnImportFile");
    FImportFile->setGeometry(8, 56, 118, 25);
    FImportDirectory = new QPushButton("Import Directory", top);
    FImportDirectory->setObjectName("btnImportDirectory");
    FImportDirectory->setGeometry(134, 56, 118, 25);

    auto *bottom = new QFrame(this);
    bottom->setObjectName("pnlBottom");
    bottom->setGeometry(0, 88, 260, 36);
    FStart = new QPushButton("Start", bottom);
    FStart->setObjectName("btnStart");
    FStart->setGeometry(8, 4, 75, 25);
    FStop = new QPushButton("Stop", bottom);
    FStop->setObjectName("btnStop");
    FStop->setGeometry(89, 4, 75, 25);
    SetButtons();

    connect(FStart, &QPushButton::clicked, this, [this] { StartClick(); });
    connect(FStop, &QPushButton::clicked, this, [this] { StopClick(); });
    connect(FImportFile, &QPushButton::clicked, this, [this] { ImportFileClick(); });
    connect(FImportDirectory, &QPushButton::clicked, this, [this] { ImportDirectoryClick(); });
}

void TImporterUI::SetButtons()
{
    const bool started = Importer() != nullptr;
    FStart->setEnabled(!started);
    FStop->setEnabled(started);
}

void TImporterUI::StartClick()
{
    const bool started = FService.Start();
    SetButtons();
    if (!started) {
        FDialogs.MessageDlg("Unable to start. " + FService.LastError(), TMsgDlgType::Error, TMsgDlgButtons::Ok);
        return;
    }
    FTimer.start();
}

void TImporterUI::StopClick()
{
    FTimer.stop();
    FService.Stop();
    SetButtons();
}

std::optional<fs::path> TImporterUI::ChooseFile(const std::string &title)
{
    // Without a running importer nobody would take the job: refused before
    // anything is chosen or copied.
    if (!Importer()) {
        FDialogs.MessageDlg(NotRunning, TMsgDlgType::Warning, TMsgDlgButtons::Ok);
        return std::nullopt;
    }
    const std::optional<std::string> chosen = FDialogs.OpenFileName({.Title = title});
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
    for (const fs::directory_entry &entry : fs::directory_iterator(file->parent_path(), error))
        if (!entry.is_directory(error))
            files.push_back(entry.path());
    if (error) {
        FDialogs.MessageDlg("Cannot list " + file->parent_path().string() + ": " + error.message(),
                            TMsgDlgType::Error, TMsgDlgButtons::Ok);
        return;
    }
    QueueFiles(files);
}

void TImporterUI::QueueFiles(const std::vector<fs::path> &files)
{
    const fs::path importFolder = Importer()->ImportFolder();
    std::string failures;
    for (const fs::path &file : files) {
        try {
            std::error_code error;
            fs::path queued = file;
            // A file that already lies in the import folder is taken as it is.
            if (fs::weakly_canonical(file.parent_path(), error) != fs::weakly_canonical(importFolder, error)) {
                queued = FirstFreeName(importFolder, file.filename());
                fs::copy_file(file, queued, fs::copy_options::none);
            }
            Importer()->ImportFile(queued.string());
        } catch (const std::exception &e) {
            KroLog(e.what(), kltError);
            failures += "\n" + file.string() + ": " + e.what();
        }
    }
    if (!failures.empty())
        FDialogs.MessageDlg("Not queued for import:" + failures, TMsgDlgType::Error, TMsgDlgButtons::Ok);
}

void TImporterUI::Tick()
{
    // The importer's own timer is off while a pass runs: so is this one.
    FTimer.stop();
    if (Importer() && Importer()->Enabled()) {
        Importer()->TimerCallback();
        FTimer.start();
    }
}

void TImporterUI::closeEvent(QCloseEvent *event)
{
    StopClick();
    event->accept();
}

int RunImporterWindow(int argc, char **argv)
{
    return RunServiceWindow(argc, argv, {"CvImporter", "the import service", "Velto Importer Service"},
                            [](TQtDialogs &dialogs) {
                                return std::make_unique<TImporterUI>(TImporterOptions(), dialogs);
                            });
}
