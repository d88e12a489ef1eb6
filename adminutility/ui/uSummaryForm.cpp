#include "adminutility/ui/uSummaryForm.h"

#include "services/uCvDatabaseInformation.h"
#include "adminutility/uCvDatabaseTableDump.h"
#include "adminutility/uCvSystemInformation.h"
#include "services/uDatabaseCredentials.h"
#include "adminutility/uVeltoAdminUtils.h"
#include "KroShare/uArchive.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uVeltoSecurity.h"
#include "platform/uCvServiceStatus.h"
#include "platform/uDataProtection.h"
#include "platform/uDialogs.h"
#include "platform/uOSLog.h"
#include "platform/uProgramFolder.h"

#include <QApplication>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <filesystem>

using namespace kroshare;

namespace fs = std::filesystem;

namespace adminutility {

namespace {

constexpr int CopyEntries = 1025;
constexpr std::time_t LogAge = 3 * 24 * 3600;

std::string StorePath()
{
    return (fs::path(platform::ProgramFolder()) / "security.dat").string();
}

// The archive password of slot 15; empty when none is stored.
std::string SummaryArchivePassword()
{
    if (!fs::exists(StorePath()))
        return {};
    return TVeltoSecurity(StorePath()).ReadData(VeltoSecuritySlot::SummaryArchivePassword);
}

// "10, C_11 12" as its entries.
std::vector<std::string> SplitTableList(const std::string &text)
{
    std::vector<std::string> entries;
    std::string entry;
    for (const char c : text + ",") {
        if (c == ',' || c == ' ' || c == '\t') {
            if (!entry.empty())
                entries.push_back(std::move(entry));
            entry.clear();
        } else {
            entry += c;
        }
    }
    return entries;
}

// The table number of an entry "C_<n>" or "<n>"; 0 when it is neither.
int TableNumber(std::string entry)
{
    if (entry.size() > 2 && (entry[0] == 'C' || entry[0] == 'c') && entry[1] == '_')
        entry.erase(0, 2);
    int n = 0;
    const auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), n);
    return error == std::errc() && end == entry.data() + entry.size() && n > 0 ? n : 0;
}

// A file the summary must never carry: a credentials store or the machine key.
bool HoldsSecret(const fs::path &file)
{
    if (file.filename() == "security.dat")
        return true;
    std::error_code ec;
    return fs::equivalent(file, platform::MachineKeyFileName(), ec);
}

} // namespace

TSummaryForm::TSummaryForm(platform::TDialogs &dialogs, QWidget *parent)
    : TSummaryForm(dialogs, std::make_shared<platform::TSystemctlServiceControl>(), parent)
{
}

TSummaryForm::TSummaryForm(platform::TDialogs &dialogs, std::shared_ptr<platform::TServiceControl> services,
                           QWidget *parent)
    : QDialog(parent), FDialogs(dialogs), FServices(std::move(services)), FProgressBar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("SummaryForm"));
    setWindowTitle(QStringLiteral("Building Summary..."));
    FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    FProgressBar->setMinimumWidth(320);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FProgressBar);
}

TSummaryForm::~TSummaryForm() = default;

std::optional<std::string> TSummaryForm::ReadArchivePassword()
{
    std::string password;
    try {
        password = SummaryArchivePassword();
    } catch (const std::exception &e) {
        FDialogs.MessageDlg(std::string("The summary archive password cannot be read: ") + e.what(),
                            platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
        return std::nullopt;
    }
    if (password.empty()) {
        FDialogs.MessageDlg("No summary archive password is stored: set one with VeltoSetup store-summary-password",
                            platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
        return std::nullopt;
    }
    return password;
}

bool TSummaryForm::ArchivePasswordReady() { return ReadArchivePassword().has_value(); }

bool TSummaryForm::Run(const std::string &databasePath, TIniFile &settings, const std::string &summaryFilePath)
{
    const std::optional<std::string> stored = ReadArchivePassword();
    if (!stored)
        return false;
    const std::string &password = *stored;
    FSettings = &settings;
    try {
        MakeFSummaryPath();
        FSummaryTables = SplitTableList(settings.ReadString("Maintenance", "DumpTables", "C_12"));
        FProgressBar->setRange(0, static_cast<int>(FSummaryTables.size()) + 8);
        FProgressBar->setValue(0);
        if (const QScreen *screen = QApplication::primaryScreen()) {
            adjustSize();
            move(screen->geometry().center() - rect().center());
        }
        show();
        MoveProgressBar();

        const services::TDatabaseCredentials account = services::LoadDatabaseCredentials(StorePath());
        DumpTables(databasePath, account);
        MoveProgressBar();
        DumpDatabaseInformation(databasePath, account);
        MoveProgressBar();
        DumpSystemInformation();
        MoveProgressBar();
        DumpFiles();
        MoveProgressBar();
        FZipFilename = summaryFilePath;
        CopyLogs();
        MoveProgressBar();
        ZipFiles(password);
        MoveProgressBar();
    } catch (const std::exception &e) {
        // The working folder stays for a look at what was gathered; the
        // progress window goes, since nothing more is under way.
        hide();
        FDialogs.MessageDlg(std::string("The summary could not be built: ") + e.what(),
                            platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
        return false;
    }
    std::error_code ignored;
    fs::remove_all(FSummaryPath, ignored);
    MoveProgressBar();
    hide();
    return true;
}

void TSummaryForm::MakeFSummaryPath()
{
    const std::string fallback = (fs::path(platform::ProgramFolder()) / "temp").string();
    FMaintenancePath = FSettings->ReadString("Maintenance", "Path", fallback);
    if (!MakeFolder(FMaintenancePath))
        FMaintenancePath = fallback;
    if (!MakeFolder(FMaintenancePath))
        throw EInOutError("Unable to create the folder " + FMaintenancePath);
    for (int k = 1;; ++k) {
        const fs::path candidate = fs::path(FMaintenancePath) / std::to_string(k);
        std::error_code ec;
        if (fs::exists(candidate, ec) || ec)
            continue;
        if (!MakeFolder(candidate.string()))
            throw EInOutError("Unable to create the folder " + candidate.string());
        FSummaryPath = candidate.string();
        return;
    }
}

void TSummaryForm::DumpTables(const std::string &databasePath, const services::TDatabaseCredentials &account)
{
    if (!MakeFolder(WorkPath("Database/Dump")))
        throw EInOutError("Unable to create the folder " + WorkPath("Database/Dump"));
    TCvDatabaseTableDump dump(databasePath);
    dump.Connect(account.User, account.Password);
    for (const std::string &entry : FSummaryTables) {
        const int n = TableNumber(entry);
        if (n == 0)
            continue;
        try {
            dump.DumpTable(n, WorkPath("Database/Dump/" + std::to_string(n) + ".csv"), true);
        } catch (const std::exception &) {
            // A table that cannot be read is left out of the summary.
            continue;
        }
        MoveProgressBar();
    }
    dump.DumpTableCount(WorkPath("Database/table_count.txt"));
}

void TSummaryForm::DumpDatabaseInformation(const std::string &databasePath, const services::TDatabaseCredentials &account)
{
    services::TCvDatabaseInformation information;
    information.ReadDatabase(account.User, account.Password, databasePath);
    information.DumpToFile(WorkPath("Database/info.txt"));
}

void TSummaryForm::DumpSystemInformation()
{
    if (!MakeFolder(WorkPath("System")))
        return;
    const TCvSystemInformation information(*FServices);
    information.DumpNetworkInformation(WorkPath("System/network.txt"));
    information.DumpProcessInformation(WorkPath("System/processes.txt"));
    information.DumpServiceInformation(WorkPath("System/services.txt"));
    information.DumpTaskInformation(WorkPath("System/tasks.txt"));
    information.DumpFolderInformation(WorkPath("System/folders.txt"));
    const std::string root = FSettings->ReadString("Ini", "CvRoot", "");
    std::error_code ec;
    if (!root.empty() && fs::is_directory(root, ec))
        information.DumpFileSystem(root, WorkPath("System/files.txt"));
}

void TSummaryForm::DumpFiles()
{
    if (!MakeFolder(WorkPath("Files")))
        return;
    for (int n = 0; n < CopyEntries; ++n) {
        const std::string key = "File" + std::to_string(n);
        if (!FSettings->ValueExists("Copy", key))
            continue;
        const fs::path file = FSettings->ReadString("Copy", key, "");
        std::error_code ec;
        if (!fs::is_regular_file(file, ec))
            continue;
        if (HoldsSecret(file)) {
            platform::WriteOSLog("VeltoAdminUtility", "Summary: [Copy] " + key + " (" + file.string() +
                                                          ") left out: it holds secrets", false);
            continue;
        }
        fs::copy_file(file, fs::path(WorkPath("Files")) / file.filename(), fs::copy_options::overwrite_existing,
                      ec);
    }
}

void TSummaryForm::CopyLogs()
{
    const std::time_t threshold = std::time(nullptr) - LogAge;
    if (!MakeFolder(WorkPath("Logs")))
        return;
    const TCvSystemInformation information(*FServices);
    std::error_code ec;
    const std::string logs = FSettings->ReadString("Maintenance", "Logs", "none");
    if (fs::is_directory(logs, ec))
        information.CopyRecentFiles(logs, WorkPath("Logs"), threshold);
    const fs::path repair = fs::path(FSettings->ReadString("Maintenance", "Path", "none")) / "Repair";
    if (fs::is_directory(repair, ec))
        information.CopyRecentFiles(repair.string(), WorkPath("Logs"), threshold);
}

void TSummaryForm::ZipFiles(const std::string &password)
{
    std::vector<TListedFile> files;
    TCvSystemInformation::ListFiles(FSummaryPath + "/", "*.*", 0, files, true);
    TZipArchiveWriter archive(FZipFilename, password, {.Encryption = TZipEncryption::Aes256, .FolderNames = true});
    for (const TListedFile &file : files)
        archive.AddFile(file.Filename, file.Filename.substr(file.Filename.find_first_not_of('/')));
    archive.Save();
    GiveFolderOwner(FZipFilename);
}

void TSummaryForm::MoveProgressBar(int step)
{
    FProgressBar->setValue(std::min(FProgressBar->maximum(), FProgressBar->value() + step));
    FProgressBar->repaint();
    QApplication::processEvents();
}

bool TSummaryForm::MakeFolder(const std::string &folder)
{
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return true;
    // Those to be made, top first, go to the owner of the folder above them,
    // as everything the utility creates under the base folder does.
    std::vector<fs::path> missing;
    for (fs::path at = fs::absolute(folder, ec); !at.empty() && !fs::exists(at, ec); at = at.parent_path())
        missing.insert(missing.begin(), at);
    fs::create_directories(folder, ec);
    for (const fs::path &made : missing)
        GiveFolderOwner(made.string());
    return fs::is_directory(folder, ec);
}

std::string TSummaryForm::WorkPath(const std::string &relative) const
{
    return (fs::path(FSummaryPath) / relative).string();
}

} // namespace adminutility
