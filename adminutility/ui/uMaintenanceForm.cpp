#include "adminutility/ui/uMaintenanceForm.h"

#include "KroShare/uFbServices.h"
#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uKroChallenge.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uVeltoConstants.h"
#include "KroShare/uVeltoSecurity.h"
#include "services/uDatabaseCredentials.h"
#include "adminutility/uEmailSender.h"
#include "adminutility/uIniFileCvEmailDispatcher.h"
#include "adminutility/uIniFileCvMonitorServer.h"
#include "adminutility/uIniFileCvTobrelle.h"
#include "adminutility/uVeltoAdminUtils.h"
#include "adminutility/ui/uListSearchDialog.h"
#include "adminutility/ui/uSummaryForm.h"
#include "platform/uDialogs.h"
#include "platform/uProgramFolder.h"
#include "platform/uVeltoDomain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <utility>

using namespace kroshare;

namespace adminutility {

namespace {

constexpr const char *DefaultSupportEmail = "support@example.org";
constexpr const char *DefaultSupportMailbox = "support-data@example.org";
// The shared account of the basic user mode, the server's administrator.
const std::string GlobalUser(AdministratorUserName);

// The work tables of "Database Tables": the class and the label's unit.
struct TCountedTable {
    const char *ClassName;
    const char *Unit;
    const char *Button;
};
constexpr TCountedTable CountedTables[] = {
    {"TReportItem", " Reports", "ButtonReportsClear"},
    {"TImportJob", " Imports", "ButtonImportsClear"},
    {"TExportRequest", " Exports", "ButtonExportsClear"},
    {"TSiteCommStats", " Comm Stats", "ButtonCommstatsClear"},
    {"TCvMemoryDownloadQueueItem", " Downloads", "ButtonDownloadsClear"},
    {"TImportHistory", " Import Histories", "ButtonImportHistoryClear"},
};

// The accounts of the legacy user mode, with their access levels.
constexpr std::pair<const char *, const char *> LegacyAccounts[] = {{"ADMIN", "Admin"}, {"USER", "User"}, {"GUEST", "Guest"}};

// The repair options in their order on the tab, those checked at start.
constexpr std::pair<const char *, bool> RepairOptions[] = {
    {"ValidateDB", false}, {"ValidateFull", true},    {"SweepDB", false},       {"MendDB", true},
    {"ListLimboTrans", false}, {"CheckDB", false}, {"IgnoreChecksum", true}, {"KillShadows", false}};

constexpr const char *FontEncodings[] = {"feAnsi", "feUnicode"};
constexpr const char *CompressionLevels[] = {"clDefault", "clFastest", "clMax", "clNone"};

// A password for a new account: 16 hex digits of random data.
std::string NewAccountPassword()
{
    std::string password;
    for (const char c : GetRandomData())
        if (std::isxdigit(static_cast<unsigned char>(c)))
            password += c;
    return password.substr(0, 16);
}

QWidget *ColouredPanel(const char *name, const char *colour)
{
    auto *panel = new QWidget;
    panel->setObjectName(name);
    panel->setAutoFillBackground(true);
    panel->setStyleSheet(QStringLiteral("#%1 { background-color: %2; }").arg(name, colour));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->hide();
    return panel;
}

// The SQL text, where Enter runs the statement and is swallowed.
class TSqlEdit : public QPlainTextEdit {
public:
    std::function<void()> OnEnter;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            OnEnter();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
};

// Restores the cursor when a command ends, also by an error.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Re-enables a button when a command ends, also by an error.
struct TDisabledButton {
    explicit TDisabledButton(QPushButton *button) : Button(button) { Button->setEnabled(false); }
    ~TDisabledButton() { Button->setEnabled(true); }
    QPushButton *Button;
};

template <typename TClick> QPushButton *Button(const char *text, const char *name, QObject *owner, TClick click)
{
    auto *button = new QPushButton(QString::fromUtf8(text));
    button->setObjectName(name);
    QObject::connect(button, &QPushButton::clicked, owner, click);
    return button;
}

QComboBox *List(const char *name, std::initializer_list<const char *> entries)
{
    auto *list = new QComboBox;
    list->setObjectName(name);
    for (const char *entry : entries)
        list->addItem(QString::fromUtf8(entry));
    list->setCurrentIndex(-1);
    return list;
}

void SelectEntry(QComboBox &list, const std::string &text)
{
    list.setCurrentIndex(list.findText(QString::fromStdString(text)));
}

} // namespace

TMaintenanceForm::TMaintenanceForm(TAdminEnvironment environment, QWidget *parent)
    : TBaseConfigurationForm(std::move(environment), parent),
      FSummaryForm(FEnvironment.ServiceControl
                       ? std::make_unique<TSummaryForm>(*FEnvironment.Dialogs, FEnvironment.ServiceControl, this)
                       : std::make_unique<TSummaryForm>(*FEnvironment.Dialogs, this))
{
    BuildLayout();
    if (FEnvironment.RunTimers) {
        FServicesTimer = new QTimer(this);
        connect(FServicesTimer, &QTimer::timeout, this, [this] { TimerServicesTimer(); });
        FServicesTimer->start(3000);
    }
}

TMaintenanceForm::~TMaintenanceForm() = default;

void TMaintenanceForm::BuildLayout()
{
    FTabs = new QTabWidget;
    FTabs->setObjectName("PageControl");
    FTabSql = BuildSqlTab();
    FTabs->addTab(FTabSql, QStringLiteral("SQL"));
    FTabs->addTab(BuildVeltoTab(), QStringLiteral("Velto"));
    FTabs->addTab(BuildSecurityTab(), QStringLiteral("Security"));
    FTabs->addTab(BuildRepairTab(), QStringLiteral("Database Repair"));
    FTabs->addTab(BuildReportTab(), QStringLiteral("Report Encoding"));
    FTabTables = BuildTablesTab();
    FTabs->addTab(FTabTables, QStringLiteral("Database Tables"));
    FTabs->setTabVisible(0, false);
    FTabs->setTabVisible(4, false);
    FTabs->setCurrentIndex(1);
    connect(FTabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (FTabs->widget(index) == FTabTables)
            TabSheetTablesShow();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FTabs);
}

QWidget *TMaintenanceForm::BuildVeltoTab()
{
    auto *edition = new QGroupBox(QStringLiteral("Edition"));
    FStandard = new QRadioButton(QStringLiteral("Standard"));
    FStandard->setObjectName("RadioButtonStandardEdition");
    FService = new QRadioButton(QStringLiteral("Service"));
    FService->setObjectName("RadioButtonServiceEdition");
    // A button checked by a click or by code runs its handler.
    connect(FStandard, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButtonStandardEditionClick();
    });
    connect(FService, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButtonServiceEditionClick();
    });
    auto *editionLayout = new QVBoxLayout(edition);
    editionLayout->addWidget(FStandard);
    editionLayout->addWidget(FService);

    FUserModeGroup = new QGroupBox(QStringLiteral("User Mode"));
    FUserModeGroup->setObjectName("GroupBoxUserMode");
    FSimple = new QRadioButton(QStringLiteral("Simple"));
    FSimple->setObjectName("RadioButtonSecurityModeBasic");
    FLegacy = new QRadioButton(QStringLiteral("Legacy"));
    FLegacy->setObjectName("RadioButtonSecurityModeLegacy");
    connect(FSimple, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButtonSecurityModeBasicClick();
    });
    connect(FLegacy, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButtonSecurityModeLegacyClick();
    });
    auto *userModeLayout = new QVBoxLayout(FUserModeGroup);
    userModeLayout->addWidget(FSimple);
    userModeLayout->addWidget(FLegacy);

    auto *client = new QGroupBox(QStringLiteral("Client Connection"));
    FLocalHostOnly = new QCheckBox(QStringLiteral("Local host only"));
    FLocalHostOnly->setObjectName("CheckBoxLocalHostOnly");
    (new QVBoxLayout(client))->addWidget(FLocalHostOnly);

    auto *summary = new QGroupBox(QStringLiteral("System Summary"));
    FSummarySave = Button("Save Summary File", "ButtonSummarySave", this, [this] { ButtonSummarySaveClick(); });
    FSummaryEmail = Button("Email Summary File", "ButtonSummaryEmail", this, [this] { ButtonSummaryEmailClick(); });
    FEmailFailedPanel = ColouredPanel("PanelEmailFailed", "#FFD7D7");
    auto *failedLayout = new QVBoxLayout(FEmailFailedPanel);
    auto *failedTitle = new QLabel(QStringLiteral("Email Failed"));
    failedTitle->setStyleSheet(QStringLiteral("font-weight: bold;"));
    FEmailError = new QLabel(QStringLiteral("Failed to send email:"));
    FEmailError->setObjectName("LabelEmailError");
    FEmailError->setWordWrap(true);
    failedLayout->addWidget(failedTitle);
    failedLayout->addWidget(FEmailError);
    FEmailSentPanel = ColouredPanel("PanelEmailSent", "#DEFFC3");
    (new QVBoxLayout(FEmailSentPanel))->addWidget(new QLabel(QStringLiteral("Email Sent Successfully")));
    auto *summaryLayout = new QGridLayout(summary);
    summaryLayout->addWidget(FSummarySave, 0, 0);
    summaryLayout->addWidget(FSummaryEmail, 1, 0);
    summaryLayout->addWidget(FEmailFailedPanel, 0, 1, 2, 1);
    summaryLayout->addWidget(FEmailSentPanel, 0, 2, 2, 1);
    summaryLayout->setColumnStretch(1, 1);
    summaryLayout->setColumnStretch(2, 1);

    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(edition);
    layout->addWidget(FUserModeGroup);
    layout->addWidget(client);
    layout->addWidget(summary);
    layout->addStretch(1);
    return tab;
}

QWidget *TMaintenanceForm::BuildSecurityTab()
{
    auto *domain = new QGroupBox(QStringLiteral("Domain Group"));
    FDomainEnabled =
        new QCheckBox(QStringLiteral("Enable Velto Client domain security group authentication (Active Directory)"));
    FDomainEnabled->setObjectName("CheckBoxDomainSecurityGroup");
    FDomainName = new QLineEdit;
    FDomainName->setObjectName("EditDomainName");
    FDomainGroup = new QLineEdit;
    FDomainGroup->setObjectName("EditDomainSecurityGroup");
    auto *domainLayout = new QGridLayout(domain);
    domainLayout->addWidget(FDomainEnabled, 0, 0, 1, 3);
    domainLayout->addWidget(new QLabel(QStringLiteral("Domain:")), 1, 0);
    domainLayout->addWidget(FDomainName, 1, 1);
    domainLayout->addWidget(new QLabel(QStringLiteral("Group:")), 2, 0);
    domainLayout->addWidget(FDomainGroup, 2, 1);
    domainLayout->addWidget(
        Button("Search", "ButtonDomainSecurityGroupSearch", this, [this] { ButtonDomainSecurityGroupSearchClick(); }),
        2, 2);

    auto *credentials = new QGroupBox(QStringLiteral("Database Credentials"));
    FPassword = new QLineEdit(QString::fromStdString(TVeltoSecurityDefaults{}.DatabasePassword));
    FPassword->setObjectName("EditDatabasePassword");
    FPassword->setEchoMode(QLineEdit::Password);
    FPasswordRepeat = new QLineEdit(FPassword->text());
    FPasswordRepeat->setObjectName("EditDatabasePasswordRepeat");
    FPasswordRepeat->setEchoMode(QLineEdit::Password);
    auto *credentialsLayout = new QGridLayout(credentials);
    auto *scope = new QLabel(QStringLiteral("Changes the password of the database server account for every "
                                            "database of this server, and for every program using it."));
    scope->setObjectName("LabelDatabasePasswordScope");
    scope->setWordWrap(true);
    credentialsLayout->addWidget(scope, 0, 0, 1, 2);
    credentialsLayout->addWidget(new QLabel(QStringLiteral("Password:")), 1, 0);
    credentialsLayout->addWidget(FPassword, 1, 1);
    credentialsLayout->addWidget(new QLabel(QStringLiteral("Repeat password:")), 2, 0);
    credentialsLayout->addWidget(FPasswordRepeat, 2, 1);

    auto *certificate = new QGroupBox(QStringLiteral("Controller Certificate Validation"));
    FValidateCertificate = new QCheckBox(QStringLiteral("Enabled"));
    FValidateCertificate->setObjectName("CheckBoxValidateCertificate");
    (new QVBoxLayout(certificate))->addWidget(FValidateCertificate);

    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(domain);
    layout->addWidget(credentials);
    layout->addWidget(certificate);
    layout->addStretch(1);
    return tab;
}

QWidget *TMaintenanceForm::BuildRepairTab()
{
    FRepairOptions = new QWidget;
    FRepairOptions->setObjectName("PanelRepairOptions");
    // Two rows of four: the eight in one row do not fit the page.
    auto *options = new QGridLayout(FRepairOptions);
    constexpr int PerRow = 4;
    for (const auto &[name, checked] : RepairOptions) {
        auto *box = new QCheckBox(QString::fromUtf8(name));
        box->setObjectName(QStringLiteral("CheckBox%1").arg(name));
        box->setChecked(checked);
        const int at = static_cast<int>(FRepairChecks.size());
        FRepairChecks.push_back(box);
        options->addWidget(box, at / PerRow, at % PerRow);
    }
    options->addWidget(Button("Run", "Button2", this, [this] { Button2Click(); }), 0, PerRow);
    options->setColumnStretch(PerRow + 1, 1);
    FRepairOptions->hide();

    FRepairWarning = new QLabel(QStringLiteral("Please stop the services before repairing the database"));
    FRepairWarning->setObjectName("LabelRepairWarning");
    FRepairWarning->setStyleSheet(QStringLiteral("background-color: #FFD7D7;"));
    // The unknown state's reason may be long.
    FRepairWarning->setWordWrap(true);
    FRepairWarning->hide();

    FRepairOutput = new QPlainTextEdit;
    FRepairOutput->setObjectName("MemoRepair");
    FRepairOutput->setReadOnly(true);

    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(FRepairOptions);
    layout->addWidget(FRepairWarning);
    layout->addWidget(FRepairOutput, 1);
    return tab;
}

QWidget *TMaintenanceForm::BuildReportTab()
{
    auto *group = new QGroupBox(QStringLiteral("Report Utils"));
    FEmbedFonts = List("ComboBoxEmbedFonts", {"Never", "Always", "Fallback"});
    FFontEncoding = List("ComboBoxFontEncoding", {"feAnsi", "feUnicode"});
    FImageCompressionLabel = new QLabel(QStringLiteral("Image Compression: 25%"));
    FImageCompressionLabel->setObjectName("LabelImageCompression");
    FImageCompression = new QSlider(Qt::Horizontal);
    FImageCompression->setObjectName("TrackBarImageCompression");
    FImageCompression->setRange(0, 100);
    FImageCompression->setValue(25);
    connect(FImageCompression, &QSlider::valueChanged, this, [this] { TrackBarImageCompressionChange(); });
    FCompressionLevel = List("ComboBoxCompressionLevel", {"clDefault", "clFastest", "clMax", "clNone"});

    auto *layout = new QGridLayout(group);
    layout->addWidget(new QLabel(QStringLiteral("Embed Fonts")), 0, 0);
    layout->addWidget(FEmbedFonts, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Font Encoding:")), 1, 0);
    layout->addWidget(FFontEncoding, 1, 1);
    layout->addWidget(FImageCompressionLabel, 2, 0, 1, 2);
    layout->addWidget(FImageCompression, 3, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Compression Level")), 4, 0);
    layout->addWidget(FCompressionLevel, 4, 1);

    auto *tab = new QWidget;
    auto *tabLayout = new QVBoxLayout(tab);
    tabLayout->addWidget(group);
    tabLayout->addStretch(1);
    return tab;
}

QWidget *TMaintenanceForm::BuildTablesTab()
{
    auto *counts = new QGroupBox(QStringLiteral("Table Counts"));
    auto *countsLayout = new QGridLayout(counts);
    const std::function<void()> clears[] = {
        [this] { ButtonReportsClearClick(); },   [this] { ButtonImportsClearClick(); },
        [this] { ButtonExportsClearClick(); },   [this] { ButtonCommstatsClearClick(); },
        [this] { ButtonDownloadsClearClick(); }, [this] { ButtonImportHistoryClearClick(); }};
    for (int row = 0; row < static_cast<int>(std::size(CountedTables)); ++row) {
        auto *label = new QLabel(QStringLiteral("0") + QString::fromUtf8(CountedTables[row].Unit));
        label->setObjectName(QStringLiteral("LabelCount%1").arg(row));
        label->setStyleSheet(QStringLiteral("font-weight: bold;"));
        FCountLabels.push_back(label);
        countsLayout->addWidget(label, row, 0);
        countsLayout->addWidget(Button("Clear", CountedTables[row].Button, this, clears[row]), row, 1);
    }
    countsLayout->addWidget(Button("Recount", "Button4", this, [this] { Button4Click(); }),
                            static_cast<int>(std::size(CountedTables)), 1);

    auto *flag = new QGroupBox(QStringLiteral("Config Updating Flag"));
    (new QHBoxLayout(flag))
        ->addWidget(Button("Clear", "ButtonClearConfigUpdating", this, [this] { ButtonClearConfigUpdatingClick(); }));

    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(counts);
    layout->addWidget(flag);
    layout->addStretch(1);
    return tab;
}

QWidget *TMaintenanceForm::BuildSqlTab()
{
    auto *select = new QGroupBox(QStringLiteral("Select"));
    auto *sql = new TSqlEdit;
    sql->setObjectName("MemoSQL");
    sql->OnEnter = [this] { ButtonQueryClick(); };
    FSql = sql;
    auto *selectLayout = new QHBoxLayout(select);
    selectLayout->addWidget(FSql, 1);
    selectLayout->addWidget(Button("Execute", "ButtonQuery", this, [this] { ButtonQueryClick(); }));

    auto *result = new QGroupBox(QStringLiteral("Result"));
    FGrid = new QTableWidget;
    FGrid->setObjectName("GridSQL");
    FGrid->verticalHeader()->hide();
    FGrid->horizontalHeader()->hide();
    auto *resultLayout = new QVBoxLayout(result);
    resultLayout->addWidget(FGrid, 1);
    resultLayout->addWidget(Button("Save...", "ButtonSQLTableSave", this, [this] { ButtonSQLTableSaveClick(); }));

    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(select);
    layout->addWidget(result, 1);
    return tab;
}

void TMaintenanceForm::SetAdmin(bool admin)
{
    FTabs->setTabVisible(FTabs->indexOf(FTabSql), admin);
}

void TMaintenanceForm::Execute(const std::string &command)
{
    if (command == "INITIALIZE") {
        const std::string fallback = platform::ProgramFolder() + "/temp";
        FMaintenancePath = FLocalIniFile->ReadString("Maintenance", "Path", fallback);
        FSupportEmail = FLocalIniFile->ReadString("Maintenance", "Email", DefaultSupportEmail);
        FSupportMailbox = FLocalIniFile->ReadString("Maintenance", "SupportMailbox", DefaultSupportMailbox);
        // Loading sets the buttons without acting on the database.
        FInitializing = true;
        try {
            LoadReportSettings();
            LoadEditionSettings();
            IntializeDatabase();
            LoadSecuritySettings();
            LoadDomainSettings();
        } catch (...) {
            FInitializing = false;
            throw;
        }
        FInitializing = false;
        // A folder that cannot be made gives way to the one under the base
        // folder, as for the summary builder.
        for (const std::string &folder : {FMaintenancePath, fallback}) {
            std::error_code error;
            if (std::filesystem::is_directory(folder, error)) {
                FMaintenancePath = folder;
                break;
            }
            if (std::filesystem::create_directories(folder, error)) {
                GiveFolderOwner(folder);
                FMaintenancePath = folder;
                break;
            }
        }
    } else if (command == "SAVE") {
        SaveReportSettings();
        SaveEditionSettings();
        SaveSecuritySettings();
        SaveDomainSettings();
    }
}

void TMaintenanceForm::LoadReportSettings()
{
    const TTobrelleSettings &settings = FReportBuilderSettings->Settings();
    if (!settings.RetryWithEmbeded)
        FEmbedFonts->setCurrentIndex(0);
    else
        FEmbedFonts->setCurrentIndex(settings.EmbedAllFonts ? 1 : 2);
    SelectEntry(*FFontEncoding, settings.FontEncoding);
    FImageCompression->setValue(settings.ImageCompression);
    TrackBarImageCompressionChange();
    SelectEntry(*FCompressionLevel, settings.CompressionLevel);
}

void TMaintenanceForm::SaveReportSettings()
{
    TTobrelleSettings &settings = FReportBuilderSettings->Settings();
    switch (FEmbedFonts->currentIndex()) {
    case 0: settings.EmbedAllFonts = settings.RetryWithEmbeded = false; break;
    case 1: settings.EmbedAllFonts = settings.RetryWithEmbeded = true; break;
    case 2:
        settings.EmbedAllFonts = false;
        settings.RetryWithEmbeded = true;
        break;
    default: break;
    }
    if (const int index = FFontEncoding->currentIndex(); index >= 0)
        settings.FontEncoding = FontEncodings[index];
    settings.ImageCompression = FImageCompression->value();
    if (const int index = FCompressionLevel->currentIndex(); index >= 0)
        settings.CompressionLevel = CompressionLevels[index];
}

void TMaintenanceForm::TrackBarImageCompressionChange()
{
    FImageCompressionLabel->setText(QStringLiteral("Image Compression: %1%").arg(FImageCompression->value()));
}

void TMaintenanceForm::LoadEditionSettings()
{
    (FMonitorSettings->Settings().LAPTOP_MODE ? FService : FStandard)->setChecked(true);
}

void TMaintenanceForm::SaveEditionSettings()
{
    FMonitorSettings->Settings().LAPTOP_MODE = FService->isChecked();
}

void TMaintenanceForm::RadioButtonStandardEditionClick()
{
    if (FLaptopModeChangeHandler)
        FLaptopModeChangeHandler(false);
    FUserModeGroup->setEnabled(true);
}

void TMaintenanceForm::RadioButtonServiceEditionClick()
{
    if (FLaptopModeChangeHandler)
        FLaptopModeChangeHandler(true);
    FSimple->setChecked(true);
    FUserModeGroup->setEnabled(false);
}

void TMaintenanceForm::RadioButtonSecurityModeBasicClick()
{
    if (!FInitializing)
        ToggleGlobalUser(true);
}

void TMaintenanceForm::RadioButtonSecurityModeLegacyClick()
{
    if (!FInitializing)
        ToggleGlobalUser(false);
}

void TMaintenanceForm::IntializeDatabase()
{
    const services::TDatabaseCredentials credentials = services::LoadDatabaseCredentials();
    FStoreFile = platform::ProgramFolder() + "/security.dat";
    FDatabaseUser = credentials.User;
    FStoredPassword = credentials.Password;
    const TMonitorSettings &settings = FMonitorSettings->Settings();
    FDatabaseFile = services::DatabaseFilePath(settings.DATABASE);
    FConsoleParams.Database = settings.DATABASE_LOCALHOST;
    FConsoleParams.User = FDatabaseUser;
    FConsoleParams.Password = FStoredPassword;
    const std::string dll = FLocalIniFile->ReadString("main", "dll", "fbclient.dll");
    FDatabaseConnection.SetParameters(settings.DATABASE_LOCALHOST, FDatabaseUser, dll, FStoredPassword);
}

void TMaintenanceForm::ShowUserMode(bool simple)
{
    const QSignalBlocker simpleBlocker(FSimple);
    const QSignalBlocker legacyBlocker(FLegacy);
    (simple ? FSimple : FLegacy)->setChecked(true);
}

void TMaintenanceForm::ShowDatabaseUserMode()
{
    try {
        ShowUserMode(FDatabaseConnection.UserExists(GlobalUser));
    } catch (const std::exception &) {
        // The database cannot tell: the buttons stay as they are.
    }
}

void TMaintenanceForm::LoadSecuritySettings()
{
    const TMonitorSettings &settings = FMonitorSettings->Settings();
    FLocalHostOnly->setChecked(settings.LOCAL_HOST_ONLY);
    FValidateCertificate->setChecked(settings.TLS_VALIDATE_CONTROLLER_CERTIFICATE);
    // The page works without a database: a database that cannot be reached
    // or has no catalogue is shown, and the user mode cannot change.
    std::string problem;
    try {
        if (FDatabaseConnection.IsDatabaseIntialized())
            ShowDatabaseUserMode();
        else
            problem = "The database " + settings.DATABASE_LOCALHOST +
                      " has no tables yet. Start the monitoring server once on it to create them, then open "
                      "this utility again.";
    } catch (const std::exception &error) {
        problem = error.what();
    }
    FDatabaseConnection.Disconnect();
    if (!problem.empty())
        FEnvironment.Dialogs->MessageDlg(problem, platform::TMsgDlgType::Warning, platform::TMsgDlgButtons::Ok);
    FPassword->setText(QString::fromStdString(FStoredPassword));
    FPasswordRepeat->setText(FPassword->text());
}

void TMaintenanceForm::ToggleGlobalUser(bool simple)
{
    try {
        FDatabaseConnection.Connect();
        if (!FDatabaseConnection.IsDatabaseIntialized()) {
            FEnvironment.Dialogs->MessageDlg("Can not update. Database has not been initialized.",
                                             platform::TMsgDlgType::Warning, platform::TMsgDlgButtons::Ok);
        } else if (simple) {
            if (!FDatabaseConnection.UserExists(GlobalUser)) {
                std::string password;
                if (std::filesystem::exists(FStoreFile))
                    password = TVeltoSecurity(FStoreFile).ReadData(VeltoSecuritySlot::GlobalAccountPassword);
                if (password.empty())
                    throw Exception("No password of the shared account GLOBAL is stored; store it with "
                                    "\"VeltoSetup store-global-password\" first.");
                FDatabaseConnection.AddUser(GlobalUser, password, "Admin");
            }
        } else {
            // GLOBAL goes only once its replacements exist, so a failure
            // never leaves the system without an account.
            CreateLegacyAccounts();
            FDatabaseConnection.RemoveUser(GlobalUser);
        }
    } catch (const std::exception &error) {
        ShowError(error.what());
    }
    ShowDatabaseUserMode();
    FDatabaseConnection.Disconnect();
}

void TMaintenanceForm::CreateLegacyAccounts()
{
    for (const auto &[name, level] : LegacyAccounts) {
        if (FDatabaseConnection.UserExists(name))
            continue;
        const std::string password = NewAccountPassword();
        FDatabaseConnection.AddUser(name, password, level);
        FEnvironment.Dialogs->MessageDlg(std::string("The account ") + name + " was created with the password " +
                                             password + ". Note it now: it is not shown again.",
                                         platform::TMsgDlgType::Information, platform::TMsgDlgButtons::Ok);
    }
}

void TMaintenanceForm::SaveSecuritySettings()
{
    TMonitorSettings &settings = FMonitorSettings->Settings();
    settings.GLOBAL_USER = FSimple->isChecked();
    settings.LOCAL_HOST_ONLY = FLocalHostOnly->isChecked();
    settings.TLS_VALIDATE_CONTROLLER_CERTIFICATE = FValidateCertificate->isChecked();

    const std::string password = FPassword->text().toStdString();
    if (password == FStoredPassword)
        return;
    // A mistyped password here locks every program out of every database.
    if (FPasswordRepeat->text().toStdString() != password)
        throw Exception("The two database passwords differ: the password was not changed.");
    std::string user = FDatabaseUser;
    if (std::filesystem::exists(FStoreFile))
        user = TVeltoSecurity(FStoreFile).ReadData(VeltoSecuritySlot::DatabaseUser);
    if (!Confirmed("Change the password of the database server account " + user +
                   " for every database of this server? Every program then uses the new password.")) {
        FPassword->setText(QString::fromStdString(FStoredPassword));
        FPasswordRepeat->setText(FPassword->text());
        return;
    }
    // The store changes only once the engine took the password: every
    // service reads its database account from it.
    try {
        FDatabaseConnection.ChangeDatabasePassword(user, password);
    } catch (...) {
        FDatabaseConnection.Disconnect();
        throw;
    }
    FDatabaseConnection.Disconnect();
    TVeltoSecurity store(FStoreFile);
    store.WriteData(VeltoSecuritySlot::DatabaseUser, user);
    store.WriteData(VeltoSecuritySlot::DatabasePassword, password);
    store.SaveToFile();
    FStoredPassword = password;
    FDatabaseUser = user;
    FConsoleParams.User = user;
    FConsoleParams.Password = password;
    FDatabaseConnection.SetParameters(FConsoleParams.Database, user,
                                      FLocalIniFile->ReadString("main", "dll", "fbclient.dll"), password);
}

void TMaintenanceForm::LoadDomainSettings()
{
    const TMonitorSettings &settings = FMonitorSettings->Settings();
    FDomainEnabled->setChecked(settings.DOMAIN_ENABLED);
    FDomainName->setText(QString::fromStdString(settings.DOMAIN_NAME));
    FDomainGroup->setText(QString::fromStdString(settings.DOMAIN_SECURITY_GROUP));
    if (FDomainName->text().isEmpty())
        FDomainName->setText(QString::fromStdString(platform::TVeltoDomain::GetDomain()));
}

void TMaintenanceForm::SaveDomainSettings()
{
    TMonitorSettings &settings = FMonitorSettings->Settings();
    settings.DOMAIN_ENABLED = FDomainEnabled->isChecked();
    settings.DOMAIN_NAME = FDomainName->text().toStdString();
    settings.DOMAIN_SECURITY_GROUP = FDomainGroup->text().toStdString();
}

void TMaintenanceForm::ButtonDomainSecurityGroupSearchClick()
{
    std::string user;
    std::vector<std::string> groups;
    {
        const TWaitCursor wait;
        user = platform::TVeltoDomain::GetDomainUsername();
        platform::TVeltoDomain::ListGroups(FDomainName->text().toStdString(), user, groups);
    }
    TListSearchDialog dialog(user + " Groups", std::move(groups), this);
    dialog.exec();
    FDomainGroup->setText(QString::fromStdString(dialog.Value()));
}

void TMaintenanceForm::TimerServicesTimer()
{
    std::string unknownWhy;
    const bool running = !ServicesStopped(&unknownWhy);
    FRepairWarning->setText(QString::fromStdString(
        unknownWhy.empty() ? std::string("Please stop the services before repairing the database")
                           : "The state of the services is unknown (" + unknownWhy +
                                 "): the database can be repaired only while they are stopped"));
    FRepairWarning->setVisible(running);
    FRepairOptions->setVisible(!running);
}

void TMaintenanceForm::Button2Click()
{
    auto checked = [this](int index) { return FRepairChecks[static_cast<std::size_t>(index)]->isChecked(); };
    const TFbRepairOptions options{.ValidateDatabase = checked(0),
                                   .ValidateFull = checked(1),
                                   .Sweep = checked(2),
                                   .Mend = checked(3),
                                   .ListLimboTransactions = checked(4),
                                   .CheckDatabase = checked(5),
                                   .IgnoreChecksums = checked(6),
                                   .KillShadows = checked(7)};
    FRepairOutput->appendPlainText(QStringLiteral("Running..."));
    try {
        FbRepairDatabase({.Host = "localhost", .User = FDatabaseUser, .Password = FStoredPassword}, FDatabaseFile,
                         options);
        FRepairOutput->appendPlainText(QStringLiteral("Finished"));
    } catch (const std::exception &error) {
        FRepairOutput->appendPlainText(QString::fromStdString("Exception:" + ExceptionClassName(error) + " " + error.what()));
    }
}

void TMaintenanceForm::WithConnection(const std::function<void()> &command)
{
    try {
        FDatabaseConnection.Connect();
        command();
    } catch (const std::exception &error) {
        ShowError(error.what());
    }
    FDatabaseConnection.Disconnect();
}

void TMaintenanceForm::CountTables()
{
    // Every count first: on an error the labels keep their earlier texts.
    std::vector<int> counts;
    for (const TCountedTable &table : CountedTables)
        counts.push_back(FDatabaseConnection.Count(table.ClassName));
    for (std::size_t i = 0; i < counts.size(); ++i)
        FCountLabels[i]->setText(QString::number(counts[i]) + QString::fromUtf8(CountedTables[i].Unit));
}

void TMaintenanceForm::TabSheetTablesShow()
{
    WithConnection([this] { CountTables(); });
}

void TMaintenanceForm::Button4Click()
{
    WithConnection([this] { CountTables(); });
}

bool TMaintenanceForm::Confirmed(const std::string &question)
{
    return FEnvironment.Dialogs && FEnvironment.Dialogs->MessageDlg(question, platform::TMsgDlgType::Confirmation,
                                                                    platform::TMsgDlgButtons::YesNo) ==
                                       platform::TModalResult::Yes;
}

void TMaintenanceForm::ClearTable(std::size_t index)
{
    const TCountedTable &table = CountedTables[index];
    WithConnection([&] {
        const int rows = FDatabaseConnection.Count(table.ClassName);
        const std::string name = std::string(table.Unit).substr(1);
        if (!Confirmed("Delete all " + std::to_string(rows) + " rows of the table " + name + "?"))
            return;
        FDatabaseConnection.ClearTable(table.ClassName);
        CountTables();
    });
}

void TMaintenanceForm::ButtonReportsClearClick() { ClearTable(0); }
void TMaintenanceForm::ButtonImportsClearClick() { ClearTable(1); }
void TMaintenanceForm::ButtonExportsClearClick() { ClearTable(2); }
void TMaintenanceForm::ButtonCommstatsClearClick() { ClearTable(3); }
void TMaintenanceForm::ButtonDownloadsClearClick() { ClearTable(4); }
void TMaintenanceForm::ButtonImportHistoryClearClick() { ClearTable(5); }

void TMaintenanceForm::ButtonClearConfigUpdatingClick()
{
    WithConnection([this] {
        const int rows = FDatabaseConnection.Count("TCvR3300");
        if (Confirmed("Clear the configuration updating flag of all " + std::to_string(rows) +
                      " rows of the table Monitors?"))
            FDatabaseConnection.ClearConfigUpdating();
    });
}

std::string TMaintenanceForm::GetFieldName(const std::string &columnName)
{
    if (columnName == "PKEY")
        return columnName;
    if (columnName == "DERIVED_")
        return "DERIVED";
    try {
        TFbAttachment database = TFbAttachment::Attach(FConsoleParams);
        TFbTransaction transaction(database);
        TFbStatement lookup(transaction, "SELECT FNAME FROM META_F_ WHERE ENTITYF = :ENTITYF");
        lookup.SetParam("ENTITYF", columnName);
        if (lookup.Open(transaction))
            return lookup.Column(0).AsString() + "(" + columnName + ")";
    } catch (const std::exception &) {
        // A name the catalogue cannot explain is shown as it stands.
    }
    return columnName;
}

void TMaintenanceForm::ButtonQueryClick()
{
    try {
        TFbAttachment database = TFbAttachment::Attach(FConsoleParams);
        TFbTransaction transaction(database);
        TFbStatement statement(transaction, FSql->toPlainText().toStdString());
        const int fields = statement.ColumnCount();
        FGrid->clear();
        FGrid->setRowCount(1);
        FGrid->setColumnCount(fields + 1);
        if (!statement.IsSelect()) {
            statement.Execute(transaction);
            FGrid->setColumnCount(1);
            FGrid->setColumnWidth(0, 200);
            FGrid->setRowCount(2);
            FGrid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Rows Affected")));
            FGrid->setItem(1, 0, new QTableWidgetItem(QString::number(statement.RowsAffected())));
        } else {
            for (int i = 0; i < fields; ++i) {
                FGrid->setColumnWidth(i, 100);
                FGrid->setItem(0, i + 1, new QTableWidgetItem(QString::fromStdString(GetFieldName(statement.ColumnName(i)))));
            }
            int row = 0;
            for (bool more = statement.Open(transaction); more; more = statement.Next()) {
                ++row;
                FGrid->setRowCount(row + 1);
                FGrid->setItem(row, 0, new QTableWidgetItem(QString::number(row)));
                for (int i = 0; i < fields; ++i)
                    FGrid->setItem(row, i + 1, new QTableWidgetItem(QString::fromStdString(statement.Column(i).AsString())));
            }
            statement.Close();
        }
        transaction.Commit();
    } catch (const std::exception &error) {
        ShowError(error.what());
    }
}

void TMaintenanceForm::ButtonSQLTableSaveClick()
{
    const std::optional<std::string> fileName =
        FEnvironment.Dialogs->SaveFileName({.Filter = "Text file (*.txt)"});
    if (!fileName)
        return;
    std::filesystem::path path(*fileName);
    if (!path.has_extension())
        path += ".txt";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    for (int row = 0; row < FGrid->rowCount(); ++row) {
        for (int column = 0; column < FGrid->columnCount(); ++column) {
            const QTableWidgetItem *item = FGrid->item(row, column);
            file << '"' << (item ? item->text().toStdString() : std::string()) << "\",";
        }
        file << '\n';
    }
    if (!file.flush())
        ShowError("Cannot write " + path.string());
}

void TMaintenanceForm::ButtonSummarySaveClick()
{
    const TDisabledButton disabled(FSummarySave);
    // Without an archive password no summary can be made: say so before a
    // file is chosen.
    if (!FSummaryForm->ArchivePasswordReady())
        return;
    std::optional<std::string> fileName =
        FEnvironment.Dialogs->SaveFileName({.Filter = "Corvane Summary File (*.vsf)"});
    if (!fileName)
        return;
    std::filesystem::path path(*fileName);
    if (!path.has_extension())
        path += ".vsf";
    FSummaryForm->Run(FMonitorSettings->Settings().DATABASE_LOCALHOST, *FLocalIniFile, path.string());
}

std::string TMaintenanceForm::GenerateSummaryEmailFilename() const
{
    const std::filesystem::path folder(FMaintenancePath);
    for (int n = 1; n < 65535; ++n) {
        const std::filesystem::path candidate = folder / ("Summary" + std::to_string(n) + ".vsf");
        if (!std::filesystem::exists(candidate))
            return candidate.string();
    }
    return (folder / "Summary65535.vsf").string();
}

void TMaintenanceForm::ButtonSummaryEmailClick()
{
    const TDisabledButton disabled(FSummaryEmail);
    const TWaitCursor wait;
    const std::string fileName = GenerateSummaryEmailFilename();
    // A build that failed has been shown; nothing is sent then, not even an
    // archive a failed build left behind.
    const bool built = FSummaryForm->Run(FMonitorSettings->Settings().DATABASE_LOCALHOST, *FLocalIniFile, fileName);
    if (!built || !std::filesystem::exists(fileName)) {
        ShowEmailResult(false, "Failed to send email");
        return;
    }
    std::string error;
    const bool sent = SendSummary(fileName, error);
    ShowEmailResult(sent, error);
}

bool TMaintenanceForm::SendSummary(const std::string &fileName, std::string &error)
{
    TEmailSender sender;
    try {
        const TEmailSettings &settings = FEmailSettings->Settings();
        sender.SetSMTPConfiguration(settings.Temp_Server_Username, settings.Temp_Server_Password, false,
                                    settings.Temp_Server_UseSSL, settings.Temp_Server_UseTLS,
                                    std::to_string(settings.Temp_Server_Port), settings.Temp_Server_Host);
        sender.BuildEmail(settings.Notifications_Sender_Address, settings.Notifications_Sender_Name, {fileName},
                          {"Summary Email"}, {FSupportEmail}, "Maintenance Data");
        if (sender.SendEmail(FSupportMailbox))
            return true;
    } catch (const std::exception &failure) {
        error = std::to_string(sender.GetErrorNumber()) + ":" + failure.what();
        return false;
    }
    error = std::to_string(sender.GetErrorNumber()) + ":" + sender.GetErrorMessage();
    return false;
}

void TMaintenanceForm::ShowEmailResult(bool success, const std::string &text)
{
    if (!success)
        FEmailError->setText(QString::fromStdString(text));
    FEmailFailedPanel->setVisible(!success);
    FEmailSentPanel->setVisible(success);
}

void TMaintenanceForm::ShowError(const std::string &text)
{
    FEnvironment.Dialogs->MessageDlg(text, platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
}

} // namespace adminutility
