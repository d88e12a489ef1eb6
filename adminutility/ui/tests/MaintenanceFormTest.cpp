#include "adminutility/ui/tests/MaintenancePageFixture.h"

#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "KroShare/uKroChallenge.h"
#include "adminutility/ui/uMainForm.h"
#include "model/jobs/uReportItem.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "model/users/uUserPassword.h"
#include "platform/uVeltoDomain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <gmock/gmock.h>

#include <map>
#include <random>
#include <regex>

#include <unistd.h>

using namespace kroshare;
using namespace model;

using namespace adminutility;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

class MaintenanceForm : public MaintenancePageFixture {
protected:
    MaintenanceForm()
    {
        for (const char *level : {"Admin", "User", "Guest"})
            FLevels[Stored<TAccessLevel>([&](TAccessLevel &stored) { stored.SetName(level); })] = level;
    }

    struct TAccount {
        std::string Level;
        std::string PasswordHash;
        bool operator==(const TAccount &) const = default;
    };
    // The stored users by name, each with its level's name and its hash.
    std::map<std::string, TAccount> Accounts()
    {
        std::map<std::string, TAccount> accounts;
        const std::unique_ptr<TCvUsers> users = StoredRecords<TCvUsers>();
        TKroItemAccessLock access;
        for (TCvUser *user : users->Records())
            accounts[user->GetUserName()] = {FLevels[user->GetAccessLevel()],
                                             access->Get<TUserPassword>(user->GetUserPasswordID())->GetPassword()};
        return accounts;
    }

    // A statement run as the server's administrator.
    void Execute(const std::string &sql) const
    {
        TFbAttachment attachment = TFbAttachment::Attach(Params());
        TFbTransaction transaction(attachment);
        transaction.ExecuteImmediate(sql);
        transaction.Commit();
    }

    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const TScriptedDialogs::TShown &shown : FDialogs.Shown())
            if (shown.Type == platform::TMsgDlgType::Error || shown.Type == platform::TMsgDlgType::Warning)
                errors.push_back(shown.Text);
        return errors;
    }

    std::map<int, std::string> FLevels;
};

std::string Cell(QTableWidget &grid, int row, int column)
{
    const QTableWidgetItem *item = grid.item(row, column);
    return item ? item->text().toStdString() : std::string();
}

} // namespace

// Loading the page changes nothing in the database, even where the edition
// would switch the user mode; the laptop edition opens with "Service" and a
// disabled user mode showing the database's real state.
TEST_F(MaintenanceForm, InitializeLoadsWithoutDatabaseAction)
{
    WriteServerIni(true);
    TMaintenanceForm &page = Page();
    EXPECT_TRUE(Child<QRadioButton>("RadioButtonServiceEdition").isChecked());
    EXPECT_FALSE(Child<QGroupBox>("GroupBoxUserMode").isEnabled());
    EXPECT_TRUE(Child<QRadioButton>("RadioButtonSecurityModeLegacy").isChecked());
    EXPECT_TRUE(Accounts().empty());
    EXPECT_THAT(FDialogs.Messages(), ElementsAre());
    EXPECT_EQ(Child<QLineEdit>("EditDatabasePassword").text().toStdString(), Params().Password);
    Screenshot(page, "MaintenanceForm.png");
}

// The edition follows the main window: "Service" switches its four laptop
// entries off and "Standard" on again, with the user-mode group.
TEST_F(MaintenanceForm, EditionSwitchesTheMainWindowsEntries)
{
    WriteServerIni(true);
    TMainFormOptions options{.IniFileName = FIniFile.string(),
                             .Environment = {.Dialogs = &FDialogs, .ServiceControl = FServices, .RunTimers = false}};
    options.PageFactory = [](int page, const TAdminEnvironment &environment) {
        return page == FPAGE_MAINTENANCE ? MakeAdminPage(page, environment)
                                         : std::make_unique<TBaseConfigurationForm>(environment);
    };
    TMainForm window(std::move(options));
    auto &page = dynamic_cast<TMaintenanceForm &>(*window.Page(FPAGE_MAINTENANCE));
    auto entries = [&] {
        std::vector<bool> enabled;
        for (const int entry : {FPAGE_ALARMS, FPAGE_EMAIL, FPAGE_SMS, FPAGE_REMOTE_MONITORING})
            enabled.push_back(window.GetNodeByIndex(entry).Enabled);
        return enabled;
    };
    auto *userMode = page.findChild<QGroupBox *>("GroupBoxUserMode");
    page.findChild<QRadioButton *>("RadioButtonStandardEdition")->click();
    EXPECT_THAT(entries(), ElementsAre(true, true, true, true));
    EXPECT_TRUE(userMode->isEnabled());
    page.findChild<QRadioButton *>("RadioButtonServiceEdition")->click();
    EXPECT_THAT(entries(), ElementsAre(false, false, false, false));
    EXPECT_FALSE(userMode->isEnabled());
    // "Service" means the shared account.
    EXPECT_TRUE(page.findChild<QRadioButton *>("RadioButtonSecurityModeBasic")->isChecked());
    EXPECT_TRUE(Accounts().contains("GLOBAL"));
}

// "Legacy" creates the three accounts, each with a password shown once,
// before GLOBAL goes; a second time it creates nothing. "Simple" brings
// GLOBAL back at Admin with the stored shared password.
TEST_F(MaintenanceForm, UserModeSwitchesTheAccounts)
{
    FConnection.AddUser("GLOBAL", GlobalPassword, "Admin");
    Page();
    ASSERT_TRUE(Child<QRadioButton>("RadioButtonSecurityModeBasic").isChecked());
    Child<QRadioButton>("RadioButtonSecurityModeLegacy").click();

    const std::map<std::string, TAccount> accounts = Accounts();
    ASSERT_EQ(accounts.size(), 3U);
    const std::vector<std::string> messages = FDialogs.Messages();
    ASSERT_EQ(messages.size(), 3U);
    const std::pair<const char *, const char *> expected[] = {{"ADMIN", "Admin"}, {"USER", "User"}, {"GUEST", "Guest"}};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto &[name, level] = expected[i];
        SCOPED_TRACE(name);
        std::smatch shown;
        ASSERT_TRUE(std::regex_search(messages[i], shown, std::regex(std::string(name) + " .*password ([0-9A-F]+)")))
            << messages[i];
        EXPECT_EQ(accounts.at(name), (TAccount{level, GetPasswordHash(name, shown[1].str())}));
    }

    FDialogs.Clear();
    Child<QRadioButton>("RadioButtonSecurityModeBasic").click();
    EXPECT_EQ(Accounts().at("GLOBAL"), (TAccount{"Admin", GetPasswordHash("GLOBAL", GlobalPassword)}));
    Child<QRadioButton>("RadioButtonSecurityModeLegacy").click();
    EXPECT_THAT(FDialogs.Messages(), ElementsAre());
    EXPECT_EQ(Accounts().size(), 3U);
}

// An account that cannot be created keeps GLOBAL: the error is shown and
// the buttons show the database's state again.
TEST_F(MaintenanceForm, LegacyKeepsGlobalWhenAnAccountCannotBeCreated)
{
    FConnection.AddUser("GLOBAL", GlobalPassword, "Admin");
    const services::TCatalogueEntity users = FConnection.GetTableEntity("TCvUser");
    const std::string name = FConnection.GetColumnEntity(users.Index, "UserName").Name;
    Execute("CREATE EXCEPTION E_NO_GUEST 'no guest here'");
    Execute("CREATE TRIGGER T_NO_GUEST FOR " + users.Name + " BEFORE INSERT AS BEGIN IF (NEW." + name +
            " = 'GUEST') THEN EXCEPTION E_NO_GUEST; END");
    Page();
    Child<QRadioButton>("RadioButtonSecurityModeLegacy").click();
    EXPECT_TRUE(Accounts().contains("GLOBAL"));
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("no guest here")));
    EXPECT_TRUE(Child<QRadioButton>("RadioButtonSecurityModeBasic").isChecked());
}

// Without a stored shared password "Simple" is refused, naming the command
// that stores one.
TEST_F(MaintenanceForm, SimpleWithoutASharedPasswordIsRefused)
{
    WriteStore(Params().User, Params().Password, "");
    Page();
    Child<QRadioButton>("RadioButtonSecurityModeBasic").click();
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("VeltoSetup store-global-password")));
    EXPECT_TRUE(Accounts().empty());
    EXPECT_TRUE(Child<QRadioButton>("RadioButtonSecurityModeLegacy").isChecked());
}

// The database password changes only when its field was edited, typed twice
// alike and confirmed, and the store follows only what the engine took.
TEST_F(MaintenanceForm, SaveChangesThePasswordOnlyAsTheEngineTookIt)
{
    // Engine users belong to the server: unique among parallel runs.
    const std::string user = "VELTO_CFG" + std::to_string(getpid()) + "_" + std::to_string(std::random_device{}() % 100000);
    Execute("CREATE USER " + user + " PASSWORD 'old'");
    struct TCase {
        const char *Name;
        std::string Stored;         // slot 1 before
        std::optional<std::string> Typed;  // the field's new text
        std::optional<std::string> Repeated;  // the second field's, if not the same
        platform::TModalResult Answer;  // to the confirmation
        bool Refused;
        std::string StoredAfter;
        std::string EngineAfter;
    };
    using platform::TModalResult;
    // A stored password the engine does not know shows that an unchanged
    // field reaches no engine: any change would need a login.
    const TCase cases[] = {
        {"unchanged", "not the engine's", std::nullopt, std::nullopt, TModalResult::Yes, false, "not the engine's", "old"},
        {"mistyped", "old", "n3w'pass", "n3w'pas", TModalResult::Yes, true, "old", "old"},
        {"declined", "old", "n3w'pass", std::nullopt, TModalResult::No, false, "old", "old"},
        {"changed", "old", "n3w'pass", std::nullopt, TModalResult::Yes, false, "n3w'pass", "n3w'pass"},
        {"refused", "n3w'pass", "", std::nullopt, TModalResult::Yes, true, "n3w'pass", "n3w'pass"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        WriteStore(user, c.Stored, GlobalPassword);
        Page();
        FDialogs.Clear();
        FDialogs.Answer(c.Answer);
        if (c.Typed) {
            Child<QLineEdit>("EditDatabasePassword").setText(QString::fromStdString(*c.Typed));
            Child<QLineEdit>("EditDatabasePasswordRepeat").setText(QString::fromStdString(c.Repeated.value_or(*c.Typed)));
        }
        if (c.Refused)
            EXPECT_THROW(FPage->Execute("SAVE"), std::exception);
        else
            EXPECT_NO_THROW(FPage->Execute("SAVE"));
        // Asked whenever both entries agree on a new password.
        const bool asked = c.Typed && !c.Repeated;
        EXPECT_EQ(FDialogs.Messages().size(), asked ? 1u : 0u);
        if (asked) {
            EXPECT_THAT(FDialogs.Messages()[0], HasSubstr("for every database of this server"));
        }
        const TVeltoSecurity store(StoreFile());
        EXPECT_EQ(store.ReadData(VeltoSecuritySlot::DatabaseUser), user);
        EXPECT_EQ(store.ReadData(VeltoSecuritySlot::DatabasePassword), c.StoredAfter);
        TFbConnectionParams login = Params();
        login.User = user;
        login.Password = c.EngineAfter;
        EXPECT_NO_THROW(TFbAttachment::Attach(login).Detach());
    }
    Execute("DROP USER " + user);
}

// The repair options show only while no service runs; "Run" reports its
// start and end, and an engine error with its class.
TEST_F(MaintenanceForm, RepairRunsOnlyWhileTheServicesAreStopped)
{
    FServices->AddService("CvMonitorServer.service", true);
    TMaintenanceForm &page = Page();
    auto &options = Child<QWidget>("PanelRepairOptions");
    auto &warning = Child<QLabel>("LabelRepairWarning");
    EXPECT_TRUE(options.isHidden() && warning.isHidden());
    page.TimerServicesTimer();
    EXPECT_TRUE(options.isHidden());
    EXPECT_FALSE(warning.isHidden());
    EXPECT_EQ(warning.text().toStdString(), "Please stop the services before repairing the database");

    // A manager that cannot be asked hides the options too, and the warning says why.
    FServices->AddService("CvMonitorServer.service", false);
    FServices->FailList("Failed to connect to bus");
    page.TimerServicesTimer();
    EXPECT_TRUE(options.isHidden());
    EXPECT_FALSE(warning.isHidden());
    EXPECT_EQ(warning.text().toStdString(), "The state of the services is unknown (Failed to connect to bus): the "
                                            "database can be repaired only while they are stopped");

    FServices->FailList("");
    page.TimerServicesTimer();
    EXPECT_FALSE(options.isHidden());
    EXPECT_TRUE(warning.isHidden());

    // A full validation; the engine takes no mending beside it.
    Child<QCheckBox>("CheckBoxValidateDB").setChecked(true);
    Child<QCheckBox>("CheckBoxMendDB").setChecked(false);
    Child<QCheckBox>("CheckBoxIgnoreChecksum").setChecked(false);
    Child<QPushButton>("Button2").click();
    EXPECT_EQ(Child<QPlainTextEdit>("MemoRepair").toPlainText().toStdString(), "Running...\nFinished");
}

// A database that cannot be opened leaves the page working: the load shows
// the engine's error, and so does the repair.
TEST_F(MaintenanceForm, RepairOfAMissingDatabaseWritesTheEngineError)
{
    WriteWholeFile(FServerIni, "[SERVER]\r\nDATABASE=/var/lib/velto/tests/no such database.fdb\r\n");
    Page();
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("no such database.fdb")));
    FDialogs.Clear();
    FPage->Button2Click();
    EXPECT_THAT(Child<QPlainTextEdit>("MemoRepair").toPlainText().toStdString(),
                ::testing::StartsWith("Running...\nException:EFbError "));
}

// On a database without tables the page opens with one message that names
// the database and says how its tables come to be.
TEST_F(MaintenanceForm, ADatabaseWithoutTablesSaysWhatToDo)
{
    const TScratchDatabase empty(TScratchDatabase::TKind::Server);
    const std::string database = services::DatabaseFilePath(empty.Params().Database);
    WriteWholeFile(FServerIni, "[SERVER]\r\nDATABASE=" + database + "\r\n");
    Page();
    ASSERT_EQ(FDialogs.Messages().size(), 1u);
    EXPECT_THAT(FDialogs.Messages()[0], HasSubstr(database));
    EXPECT_THAT(FDialogs.Messages()[0], HasSubstr("Start the monitoring server once on it"));
    EXPECT_THAT(FDialogs.Messages()[0], ::testing::Not(HasSubstr("SQL error")));
}

// "Clear" asks first, naming the table and its rows: "No" keeps every row,
// "Yes" empties the table and shows the new count at once.
TEST_F(MaintenanceForm, TableCountsAndClear)
{
    for (int i = 0; i < 2; ++i)
        Stored<TReportItem>([](TReportItem &) {});
    Page();
    auto &reports = Child<QLabel>("LabelCount0");
    FPage->TabSheetTablesShow();
    EXPECT_EQ(reports.text().toStdString(), "2 Reports");
    EXPECT_EQ(Child<QLabel>("LabelCount5").text().toStdString(), "0 Import Histories");
    FDialogs.Answer(platform::TModalResult::No);
    Child<QPushButton>("ButtonReportsClear").click();
    EXPECT_EQ(FDialogs.Messages(), std::vector<std::string>{"Delete all 2 rows of the table Reports?"});
    EXPECT_EQ(FConnection.Count("TReportItem"), 2);
    EXPECT_EQ(reports.text().toStdString(), "2 Reports");
    FDialogs.Answer(platform::TModalResult::Yes);
    Child<QPushButton>("ButtonReportsClear").click();
    EXPECT_EQ(reports.text().toStdString(), "0 Reports");
    EXPECT_EQ(FConnection.Count("TReportItem"), 0);
    EXPECT_THAT(Errors(), ElementsAre());
}

// Every "Clear" names its own table; a box closed without "Yes" clears nothing.
TEST_F(MaintenanceForm, EveryClearNamesItsTable)
{
    const std::vector<std::pair<const char *, const char *>> buttons = {
        {"ButtonReportsClear", "Reports"},     {"ButtonImportsClear", "Imports"},
        {"ButtonExportsClear", "Exports"},     {"ButtonCommstatsClear", "Comm Stats"},
        {"ButtonDownloadsClear", "Downloads"}, {"ButtonImportHistoryClear", "Import Histories"},
        {"ButtonClearConfigUpdating", nullptr}};
    Stored<TReportItem>([](TReportItem &) {});
    Page();
    for (const auto &[button, table] : buttons) {
        FDialogs.Clear();
        Child<QPushButton>(button).click();
        ASSERT_EQ(FDialogs.Shown().size(), 1u) << button;
        const auto shown = FDialogs.Shown()[0];
        EXPECT_EQ(shown.Buttons, platform::TMsgDlgButtons::YesNo) << button;
        if (table) {
            EXPECT_EQ(shown.Text, std::string("Delete all ") + (table == std::string("Reports") ? "1" : "0") +
                                      " rows of the table " + table + "?");
        }
    }
    EXPECT_EQ(FConnection.Count("TReportItem"), 1);
}

TEST_F(MaintenanceForm, ConfigUpdatingFlagIsClearedOnEveryMonitor)
{
    const int live = StoreMonitor("North");
    const int deleted = StoreMonitor("South", true);
    for (int key : {live, deleted})
        Change<TCvR3300>(key, [](TCvR3300 &monitor) { monitor.SetConfigUpdating(true); });
    Page();
    for (const auto answer : {platform::TModalResult::No, platform::TModalResult::Yes}) {
        FDialogs.Clear();
        FDialogs.Answer(answer);
        Child<QPushButton>("ButtonClearConfigUpdating").click();
        EXPECT_EQ(FDialogs.Messages(), std::vector<std::string>{
                                           "Clear the configuration updating flag of all 2 rows of the table Monitors?"});
        TKroItemAccessLock access;
        const bool kept = answer == platform::TModalResult::No;
        EXPECT_EQ(access->Get<TCvR3300>(live)->GetConfigUpdating(), kept);
        EXPECT_EQ(access->Get<TCvR3300>(deleted)->GetConfigUpdating(), kept);
    }
}

// The console numbers a select's rows under the catalogue's field names,
// counts an update's rows, and saves the grid as quoted cells.
TEST_F(MaintenanceForm, SqlConsole)
{
    for (const char *site : {"Alpha", "Beta", "Ga\"mma"})
        StoreMonitor(site);
    TMaintenanceForm &page = Page(true);
    auto &tabs = Child<QTabWidget>("PageControl");
    EXPECT_TRUE(tabs.isTabVisible(0));
    auto &sql = Child<QPlainTextEdit>("MemoSQL");
    auto &grid = Child<QTableWidget>("GridSQL");

    sql.setPlainText("SELECT PKEY, C_29_F3 FROM C_29 ORDER BY C_29_F3");
    Child<QPushButton>("ButtonQuery").click();
    ASSERT_EQ(grid.rowCount(), 4);
    ASSERT_EQ(grid.columnCount(), 3);
    EXPECT_EQ(Cell(grid, 0, 1), "PKEY");
    EXPECT_EQ(Cell(grid, 0, 2), "SiteName(C_29_F3)");
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(Cell(grid, row, 0), std::to_string(row));
    EXPECT_EQ(Cell(grid, 3, 2), "Ga\"mma");

    const std::filesystem::path saved = FTemp / "grid";
    FDialogs.AnswerFile(saved.string());
    Child<QPushButton>("ButtonSQLTableSave").click();
    const std::string text = ReadWholeFile(FTemp / "grid.txt");
    EXPECT_THAT(text, ::testing::StartsWith("\"\",\"PKEY\",\"SiteName(C_29_F3)\",\n\"1\",\""));
    EXPECT_THAT(text, ::testing::EndsWith(",\"Ga\"mma\",\n"));

    sql.setPlainText("UPDATE C_29 SET C_29_F3 = 'x' WHERE C_29_F3 <> 'Beta'");
    page.ButtonQueryClick();
    ASSERT_EQ(grid.rowCount(), 2);
    ASSERT_EQ(grid.columnCount(), 1);
    EXPECT_EQ(Cell(grid, 0, 0), "Rows Affected");
    EXPECT_EQ(Cell(grid, 1, 0), "2");
    EXPECT_THAT(Errors(), ElementsAre());

    page.SetAdmin(false);
    EXPECT_FALSE(tabs.isTabVisible(0));
}

// The five [PDF] values go through the page to the model, the three embed
// states each way.
TEST_F(MaintenanceForm, ReportEncodingThroughSave)
{
    struct TCase {
        bool EmbedAll;
        bool Retry;
        const char *Shown;
    };
    const TCase cases[] = {{false, false, "Never"}, {true, true, "Always"}, {false, true, "Fallback"}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TCase &loaded = cases[i];
        const TCase &chosen = cases[(i + 1) % std::size(cases)];
        SCOPED_TRACE(std::string(loaded.Shown) + " to " + chosen.Shown);
        Page(false, [&] { FReport->Settings() = {"feUnicode", 60, "clMax", loaded.EmbedAll, loaded.Retry}; });
        EXPECT_EQ(Child<QComboBox>("ComboBoxEmbedFonts").currentText().toStdString(), loaded.Shown);
        EXPECT_EQ(Child<QComboBox>("ComboBoxFontEncoding").currentText().toStdString(), "feUnicode");
        EXPECT_EQ(Child<QComboBox>("ComboBoxCompressionLevel").currentText().toStdString(), "clMax");
        EXPECT_EQ(Child<QLabel>("LabelImageCompression").text().toStdString(), "Image Compression: 60%");

        Child<QComboBox>("ComboBoxEmbedFonts").setCurrentText(chosen.Shown);
        Child<QComboBox>("ComboBoxFontEncoding").setCurrentIndex(0);
        Child<QSlider>("TrackBarImageCompression").setValue(15);
        Child<QComboBox>("ComboBoxCompressionLevel").setCurrentIndex(1);
        FPage->Execute("SAVE");
        const TTobrelleSettings &saved = FReport->Settings();
        EXPECT_EQ(saved.EmbedAllFonts, chosen.EmbedAll);
        EXPECT_EQ(saved.RetryWithEmbeded, chosen.Retry);
        EXPECT_EQ(saved.FontEncoding, "feAnsi");
        EXPECT_EQ(saved.ImageCompression, 15);
        EXPECT_EQ(saved.CompressionLevel, "clFastest");
    }
}

// Outside a domain the current user has no groups: the list is empty, and
// closing it empties "Group:".
TEST_F(MaintenanceForm, DomainGroupSearchOutsideADomain)
{
    Page();
    Child<QLineEdit>("EditDomainSecurityGroup").setText("Operators");
    std::string title;
    int shown = -1;
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        title = dialog->windowTitle().toStdString();
        shown = dialog->findChild<QListWidget *>("ListBox")->count();
        dialog->close();
    });
    FPage->ButtonDomainSecurityGroupSearchClick();
    EXPECT_EQ(title, platform::TVeltoDomain::GetDomainUsername() + " Groups");
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(Child<QLineEdit>("EditDomainSecurityGroup").text().toStdString(), "");
}
