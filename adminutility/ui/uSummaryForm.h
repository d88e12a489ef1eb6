#pragma once

#include "services/uDatabaseCredentials.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kroshare {
class TIniFile;
} // namespace kroshare

class QProgressBar;

namespace platform {
class TDialogs;
class TServiceControl;
}

namespace adminutility {

// The builder of support summaries: the small window "Building Summary..."
// with one progress bar, shown while a summary is built. Window thread only.
class TSummaryForm : public QDialog {
public:
    // `dialogs` must outlive the form.
    explicit TSummaryForm(platform::TDialogs &dialogs, QWidget *parent = nullptr);
    // The same with the service manager whose units the summary lists.
    TSummaryForm(platform::TDialogs &dialogs, std::shared_ptr<platform::TServiceControl> services,
                 QWidget *parent = nullptr);
    ~TSummaryForm() override;

    // Builds the password-protected summary archive at `summaryFilePath`
    // from the database `databasePath` (the server's DATABASE_LOCALHOST) and
    // the utility's settings `settings`, with the database account and the
    // archive password of the credentials store beside the program. Answers
    // whether the archive was written; a failure has then been shown to the
    // operator as an error box.
    bool Run(const std::string &databasePath, kroshare::TIniFile &settings, const std::string &summaryFilePath);
    // Whether the store holds an archive password; a missing or unreadable
    // one has then been shown. Asked before a file is chosen.
    bool ArchivePasswordReady();

private:
    // The stored archive password, or nothing once the fault was shown.
    std::optional<std::string> ReadArchivePassword();
    void MakeFSummaryPath();
    void DumpTables(const std::string &databasePath, const services::TDatabaseCredentials &account);
    void DumpDatabaseInformation(const std::string &databasePath, const services::TDatabaseCredentials &account);
    void DumpSystemInformation();
    void DumpFiles();
    void CopyLogs();
    void ZipFiles(const std::string &password);
    void MoveProgressBar(int step = 1);
    static bool MakeFolder(const std::string &folder);
    std::string WorkPath(const std::string &relative) const;

    platform::TDialogs &FDialogs;
    std::shared_ptr<platform::TServiceControl> FServices;
    QProgressBar *FProgressBar;
    // The state of one build.
    kroshare::TIniFile *FSettings = nullptr;
    std::string FMaintenancePath;
    std::string FSummaryPath;
    std::vector<std::string> FSummaryTables;
    std::string FZipFilename;
};

} // namespace adminutility
