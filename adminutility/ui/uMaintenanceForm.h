#pragma once

#include "KroShare/uFbClient.h"
#include "services/uMaintenanceDatabaseConnection.h"
#include "adminutility/ui/uBaseConfigurationForm.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTableWidget;
class QTimer;
class QWidget;

namespace adminutility {

class TSummaryForm;

// Called with the new laptop-mode flag when the edition changes.
using LaptopModeChangeEvent = std::function<void(bool laptopMode)>;

// The "Configuration" page: the edition (the server's laptop mode), the user
// mode (with or without the shared account GLOBAL), local-only clients, the
// domain group, the database password, controller certificate validation,
// the engine's repair service, the counts of six work tables with commands
// to empty them, the monitors' configuration-updating flag, an SQL console in
// administrator mode, the report encoding settings (a tab never shown) and
// the support summary commands.
//
// The user-mode buttons, the repair, the "Clear" buttons and the console act
// on the database at once; the rest goes into the models at "SAVE". The
// maintenance connection is connected only for the length of each command.
// Window thread only.
class TMaintenanceForm : public TBaseConfigurationForm {
public:
    explicit TMaintenanceForm(TAdminEnvironment environment, QWidget *parent = nullptr);
    ~TMaintenanceForm() override;

    // Shows or hides the "SQL" tab.
    void SetAdmin(bool admin) override;
    // "INITIALIZE" loads the page from the models and the database without
    // changing either; "SAVE" writes the page into the models, and changes the
    // database password when its field was edited.
    void Execute(const std::string &command) override;

    // The main window's handler, called on every later edition change.
    void SetLaptopModeChangeHandler(LaptopModeChangeEvent handler) { FLaptopModeChangeHandler = std::move(handler); }

    void RadioButtonStandardEditionClick();
    void RadioButtonServiceEditionClick();
    void RadioButtonSecurityModeBasicClick();
    void RadioButtonSecurityModeLegacyClick();
    void ButtonDomainSecurityGroupSearchClick();
    // The repair's "Run".
    void Button2Click();
    // The services check of the repair tab; every 3 s when timers run.
    void TimerServicesTimer();
    void TabSheetTablesShow();
    // "Recount".
    void Button4Click();
    void ButtonReportsClearClick();
    void ButtonImportsClearClick();
    void ButtonExportsClearClick();
    void ButtonCommstatsClearClick();
    void ButtonDownloadsClearClick();
    void ButtonImportHistoryClearClick();
    void ButtonClearConfigUpdatingClick();
    void TrackBarImageCompressionChange();
    // The console's "Execute".
    void ButtonQueryClick();
    void ButtonSQLTableSaveClick();
    void ButtonSummarySaveClick();
    void ButtonSummaryEmailClick();

    // "Summary<n>.vsf" in the maintenance folder, n the first of 1 to 65535
    // that names no file (65535 when all do).
    std::string GenerateSummaryEmailFilename() const;
    // Mails the file to the support mailbox; false with "<number>:<message>"
    // in `error` when the sender refused.
    bool SendSummary(const std::string &fileName, std::string &error);
    void ShowEmailResult(bool success, const std::string &text);

    // A column name of a console result as shown: "FNAME(column)" from the
    // catalogue, the name itself where there is none.
    std::string GetFieldName(const std::string &columnName);

    const std::string &MaintenancePath() const { return FMaintenancePath; }

private:
    void BuildLayout();
    QWidget *BuildVeltoTab();
    QWidget *BuildSecurityTab();
    QWidget *BuildRepairTab();
    QWidget *BuildReportTab();
    QWidget *BuildTablesTab();
    QWidget *BuildSqlTab();

    void LoadReportSettings();
    void SaveReportSettings();
    void LoadEditionSettings();
    void SaveEditionSettings();
    void IntializeDatabase();
    void LoadSecuritySettings();
    void SaveSecuritySettings();
    void LoadDomainSettings();
    void SaveDomainSettings();

    // Sets the user-mode buttons without running their handlers.
    void ShowUserMode(bool simple);
    // Reads whether GLOBAL exists and shows it; keeps the buttons as they
    // are when the database cannot tell.
    void ShowDatabaseUserMode();
    // Makes the database's accounts follow the user mode; every failure is
    // shown and the buttons then show the database's real state.
    void ToggleGlobalUser(bool simple);
    void CreateLegacyAccounts();
    void CountTables();
    // Empties the work table CountedTables[index] once its name and row
    // count are confirmed.
    void ClearTable(std::size_t index);
    // Yes to a Yes/No question.
    bool Confirmed(const std::string &question);
    // Runs `command` between Connect and Disconnect; an error is shown.
    void WithConnection(const std::function<void()> &command);
    void ShowError(const std::string &text);

    std::string FMaintenancePath;
    std::string FSupportEmail;
    std::string FSupportMailbox;
    std::string FStoreFile;
    // The password as loaded or last saved: "SAVE" changes it only when the
    // field differs.
    std::string FStoredPassword;
    TFbConnectionParams FConsoleParams;
    std::string FDatabaseFile;
    std::string FDatabaseUser;
    services::TMaintenanceDatabaseConnection FDatabaseConnection;
    LaptopModeChangeEvent FLaptopModeChangeHandler;
    std::unique_ptr<TSummaryForm> FSummaryForm;
    bool FInitializing = false;

    QTabWidget *FTabs = nullptr;
    QWidget *FTabSql = nullptr;
    QWidget *FTabTables = nullptr;
    QRadioButton *FStandard = nullptr;
    QRadioButton *FService = nullptr;
    QGroupBox *FUserModeGroup = nullptr;
    QRadioButton *FSimple = nullptr;
    QRadioButton *FLegacy = nullptr;
    QCheckBox *FLocalHostOnly = nullptr;
    QPushButton *FSummarySave = nullptr;
    QPushButton *FSummaryEmail = nullptr;
    QWidget *FEmailFailedPanel = nullptr;
    QLabel *FEmailError = nullptr;
    QWidget *FEmailSentPanel = nullptr;
    QCheckBox *FDomainEnabled = nullptr;
    QLineEdit *FDomainName = nullptr;
    QLineEdit *FDomainGroup = nullptr;
    QLineEdit *FPassword = nullptr;
    QLineEdit *FPasswordRepeat = nullptr;  // the new password once more
    QCheckBox *FValidateCertificate = nullptr;
    QWidget *FRepairOptions = nullptr;
    QLabel *FRepairWarning = nullptr;
    std::vector<QCheckBox *> FRepairChecks;
    QPlainTextEdit *FRepairOutput = nullptr;
    QComboBox *FEmbedFonts = nullptr;
    QComboBox *FFontEncoding = nullptr;
    QLabel *FImageCompressionLabel = nullptr;
    QSlider *FImageCompression = nullptr;
    QComboBox *FCompressionLevel = nullptr;
    std::vector<QLabel *> FCountLabels;
    QPlainTextEdit *FSql = nullptr;
    QTableWidget *FGrid = nullptr;
    QTimer *FServicesTimer = nullptr;
};

} // namespace adminutility
