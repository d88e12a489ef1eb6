/*
 * Lets the operator choose an import file, checks it against the import queue and the known
 * systems, and hands an import job to the import manager. Choosing a file runs CheckFile, whose
 * outcomes are reported through ShowMessage; that call sets the reason shown and whether Import
 * can be pressed. FFileName and FTargetMonitorId carry the result over to btnOkClick, which builds
 * the job from them. A target of -1 means that no existing system was matched.
 */
#include "client/views/uVeltoDialogSimpleImport.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroStrings.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientImportManager.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/shell/uClientSecrets.h"
#include "importexport/uImportFileReader.h"
#include "model/jobs/uImportJob.h"
#include "model/sites/uCvR3300.h"
#include "protocol/uCvServerModule.h"
#include "server/engine/uCompareDeviceInputs.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;
using namespace importexport;

namespace fs = std::filesystem;

namespace {

constexpr int RequestedState = 1;
// Goes unchanged with each job made here; the dialog has no control for either switch.
constexpr const char *Parameters = "[Import]\r\nDatabaseBackup=0\r\nOverwriteDuplicates=0\r\n";

// The keys of the client's systems of that site name, ignoring case.
std::vector<int> GetSystemIds(const std::string &siteName)
{
    TCvR3300s systems;
    TCvR3300GuiMgr::Singleton().GetR3300sCopy(systems);
    std::vector<int> keys;
    // All matches are collected rather than the first, because CheckFile treats none, one and
    // several differently.
    for (const TCvR3300 *system : systems.Records())
        if (SameText(system->GetSiteName(), siteName))
            keys.push_back(system->GetR3300ID());
    return keys;
}

// The system's record and device inputs as the server holds them.
void GetLocalConfiguration(int r3300Id, TSiteConfigurationDetails &details)
{
    // Without a valid key no server call is made and details stays as the caller passed it.
    if (r3300Id <= 0)
        return;
    TCvServerModule server = ServerCalls();
    // When the server returns no record, the system part of details is left alone, yet the inputs
    // are still asked for.
    if (const std::unique_ptr<TCvR3300> system = server.GetR3300(r3300Id))
        details.R3300().Assign(*system);
    // Takes two calls: the first fetches the keys of the system's inputs, the second the input
    // records for those keys.
    TIntegerList keys;
    server.GetDeviceInputIDsForR3300(r3300Id, keys);
    server.GetDeviceInputsByID(keys, details.DeviceInputs());
}

} // namespace

TVeltoDialogSimpleImport::TVeltoDialogSimpleImport(QWidget *owner) : TVeltoDialog(owner)
{
    setWindowTitle(QStringLiteral("Import"));
    ShowTitleBar(QStringLiteral("Import"), QPixmap());
    // Has to come before ResetDisplay, which clears the labels and disables the button created
    // here.
    BuildControls();
    ResetDisplay();
}

TVeltoDialogSimpleImport::~TVeltoDialogSimpleImport() = default;

void TVeltoDialogSimpleImport::BuildControls()
{
    auto *grid = new QGridLayout(pnBody);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    // The value column takes the spare width, so long names and messages wrap later.
    grid->setColumnStretch(1, 1);
    // Adds one line of caption and value and returns the value label only; the caption is not
    // needed again.
    const auto row = [&](int at, const char *caption, const char *name) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), pnBody), at, 0, Qt::AlignLeft | Qt::AlignTop);
        auto *value = new QLabel(pnBody);
        value->setObjectName(QString::fromLatin1(name));
        value->setWordWrap(true);
        // A wrapping label can shrink to a narrow column, so a least width keeps the text
        // readable.
        value->setMinimumWidth(320);
        grid->addWidget(value, at, 1);
        return value;
    };
    ButtonSelectFile = new QPushButton(QStringLiteral("Select File..."), pnBody);
    ButtonSelectFile->setObjectName(QStringLiteral("ButtonSelectFile"));
    grid->addWidget(ButtonSelectFile, 0, 0, 1, 2, Qt::AlignLeft);
    lbFilenameValue = row(1, "Filename:", "lbFilenameValue");
    lbFileCountValue = row(2, "Internal File Count:", "lbFileCountValue");
    lbSystemNameValue = row(3, "System Name:", "lbSystemNameValue");
    lbMessageValue = row(4, "Message:", "lbMessageValue");
    // Holds some height even while the message is empty, so a short reason does not move the note
    // below it.
    lbMessageValue->setMinimumHeight(36);
    lbMessageValue->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *note = new QLabel(QStringLiteral("Note:"), pnBody);
    QFont bold = note->font();
    bold.setBold(true);
    note->setFont(bold);
    grid->addWidget(note, 5, 0, Qt::AlignLeft | Qt::AlignTop);
    auto *noteText = new QLabel(QStringLiteral("An import cannot be reversed, to rollback restore a database backup.\n"
                                               "If the computer is rebooted while an import is in progress, the "
                                               "import is interrupted and will not complete."),
                                pnBody);
    noteText->setObjectName(QStringLiteral("lbNote"));
    noteText->setWordWrap(true);
    grid->addWidget(noteText, 5, 1);

    btnOk = AddCommandButton(QStringLiteral("Import"), "btnOk");
    // Enter presses Import, provided the button is enabled.
    btnOk->setDefault(true);
    btnCancel = AddCommandButton(QStringLiteral("Cancel"), "btnCancel");
    connect(ButtonSelectFile, &QPushButton::clicked, this, [this] { ButtonSelectFileClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TVeltoDialogSimpleImport::ResetDisplay()
{
    // Clears the match of an earlier file; CheckFile sets a key again only for an existing system
    // with the same layout.
    FTargetMonitorId = -1;
    for (QLabel *value : {lbFilenameValue, lbFileCountValue, lbSystemNameValue, lbMessageValue})
        value->clear();
    btnOk->setEnabled(false);
}

void TVeltoDialogSimpleImport::ShowMessage(const std::string &text, bool importEnabled)
{
    lbMessageValue->setText(QString::fromStdString(text));
    btnOk->setEnabled(importEnabled);
    // A reason with a long path takes more lines than the dialog has room
    // for: it grows to show them above the note, neither squeezed. The body
    // takes the new text's height at once, the dialog's measure with it.
    pnBody->layout()->activate();
    // The dialog only grows: a need of 420 at a height of 360 resizes it to 420, while a shorter
    // message later leaves it at 420. A heightForWidth of -1, meaning no such measure, changes
    // nothing.
    if (const int needed = heightForWidth(width()); needed > height())
        resize(width(), needed);
}

void TVeltoDialogSimpleImport::ButtonSelectFileClick()
{
    FTargetMonitorId = -1;
    const std::optional<std::string> chosen = ClientDialogs()->OpenFileName({});
    if (!chosen)
        return;
    // Stored before the check because btnOkClick reads the full path from here; where CheckFile
    // refuses the file, Import is disabled.
    FFileName = *chosen;
    try {
        CheckFile(*chosen);
    } catch (const Exception &e) {
        // An Exception from anywhere in CheckFile ends here, from the server calls as well as from
        // the reader, and Import is disabled.
        ShowMessage("Error opening file:" + e.Message(), false);
    }
}

void TVeltoDialogSimpleImport::CheckFile(const std::string &file)
{
    // The queue is asked by name without folder, so files of the same name in two folders count as
    // the same import. btnOkClick puts the same short name into the job's file name list.
    const std::string namePart = fs::path(file).filename().string();
    // Asked before the file is read, so a file already queued is not opened at all.
    if (ServerCalls().ImportFileExists(namePart)) {
        ShowMessage("Import file already in Import Queue", false);
        return;
    }

    TSiteConfigurationDetails details;
    // Fills details from the file and returns the count shown as "Internal File Count". The site
    // name used below comes from these contents, not from the file's name.
    const int count = TImportFileReader(LoadClientSecrets().ImportZipPassword).LoadConfiguration(file, details);
    lbFilenameValue->setText(QString::fromStdString(namePart));
    lbFileCountValue->setText(QString::number(count));
    lbSystemNameValue->setText(QString::fromStdString(details.SiteName()));

    const std::vector<int> systems = GetSystemIds(details.SiteName());
    // The branch order matters: after the tests for none and for several, exactly one key is left,
    // so systems.front() is the only candidate below.
    if (systems.empty()) {
        ShowMessage("Data will be imported into \"" + details.SiteName() + "\" (new)", true);
    } else if (systems.size() > 1) {
        ShowMessage("Cannot import, there are 2 or more systems with the same name in the database", false);
    } else if (TCvR3300GuiMgr::Singleton().GetEnabled(systems.front())) {
        ShowMessage("Cannot import while system \"" + details.SiteName() + "\" is enabled (disable system first).",
                    false);
    } else {
        TSiteConfigurationDetails stored;
        // The stored layout is fetched from the server for the comparison, whereas the name search
        // used the client's own list.
        GetLocalConfiguration(systems.front(), stored);
        if (TCompareDeviceInputs::CompareLayout(details.DeviceInputs(), stored.DeviceInputs())) {
            // The one place that sets a real target; the "(new)" case also enables Import but
            // leaves -1.
            FTargetMonitorId = systems.front();
            ShowMessage("Data will be imported into \"" + details.SiteName() + "\" (existing)", true);
        } else {
            ShowMessage("Cannot import, system configuration is different between import file and database", false);
        }
    }
}

void TVeltoDialogSimpleImport::btnOkClick()
{
    // Read once, so that request time and end time are derived from the same instant.
    const TDateTime now = Now();
    auto job = TImportJob::Create();
    job->SetFileName(FFileName);
    job->SetState(RequestedState);
    job->SetRequestTime(now);
    job->SetEndTime(IncMonth(now, -1));
    job->SetFileNameList(fs::path(FFileName).filename().string());
    job->SetFilesCount(1);
    std::error_code error;
    // The overload with an error code does not raise on a file system error; an unreadable size is
    // sent as 0. As a float the size is exact only up to 16777216 bytes: 20000001 becomes
    // 20000000.
    const std::uintmax_t size = fs::file_size(FFileName, error);
    job->SetFilesSize(error ? 0.0f : static_cast<float>(size));
    // Either the key of the matched system or -1 for a site name that is new.
    job->SetR3300ID(FTargetMonitorId);
    job->SetRequiresUpdate(true);
    job->SetParameters(Parameters);
    job->EndUpdate();
    TClientImportManager::Singleton().GenerateImport(*job);
    // Reached only when GenerateImport returns; an exception from it skips the closing of the
    // dialog.
    accept();
}
