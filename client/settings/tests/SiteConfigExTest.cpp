// The Systems view against the running server: its list, selection and
// layouts, Edit/Cancel/Save with validation, delete, rights, the site log
// grid and its file.

#include "client/settings/tests/SettingsWorld.h"

#include "KroShare/uCVLocalMessage.h"
#include "client/foundation/uClientDateFormats.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uCvVeltoDateSelect.h"
#include "client/settings/uSiteConfigEx.h"
#include "client/settings/uSiteLogEntryDialog.h"
#include "client/settings/uSiteWizard.h"
#include "client/shell/uVeltoClientFormConsts.h"
#include "client/testkit/OstrelStandIn.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WindowShot.h"
#include "testing/uTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <fstream>
#include <sstream>

using namespace kroshare;
using namespace model;

namespace {

using platform::TModalResult;

std::string Text(const QLabel *label) { return label->text().toStdString(); }


// Read in binary so the comparison with the golden file covers line ends byte for byte. A file
// that cannot be opened gives an empty string, not an error, so a report that was never written
// shows up as a mismatch in the caller.
std::string ReadFile(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

// Gives each test a freshly built view on top of the server, login and scripted dialogs of
// SettingsWorld. The helpers change either the view's selection or the server's record. Those that
// alter what the view shows end with UpdateSecureActions, because the tests read isEnabled
// straight afterwards and an action keeps its old state until that call.
class SiteConfigEx : public SettingsWorld {
protected:
    void SetUp() override
    {
        SettingsWorld::SetUp();
        ShowView();
    }
    void TearDown() override
    {
        // The view goes first, while the client and the server it talks to still exist. The base
        // class then takes those down.
        View.reset();
        SettingsWorld::TearDown();
    }

    // Replaces the current view if there is one. The assignment builds the new view before it
    // destroys the old one, so a test that logs in as another user resets View first; otherwise
    // two views would exist for a moment, one of them loaded under the previous user.
    void ShowView(std::vector<std::filesystem::path> ostrelFolders = {})
    {
        View = std::make_unique<TSiteConfigEx>(nullptr, std::move(ostrelFolders));
        View->resize(1100, 760);
        View->show();
        UpdateSecureActions(*View);
    }

    // The connection as the server stores it, enabled or not, and the view's
    // list once it followed.
    void SetEnabledOnServer(int link, bool enabled)
    {
        // The change goes through a server module of its own and not through the view, so the view
        // can learn of it only by the update message and its own reload.
        TCvServerModule calls = ServerCalls();
        std::unique_ptr<TConnectionInfo> connection = calls.GetConnectionInfo(link);
        {
            // The inner block closes the update bracket before the record is sent below.
            TItemUpdate bracket(*connection);
            connection->SetEnabled(enabled);
        }
        calls.SaveConnectionInfo(*connection);
        ASSERT_TRUE(Client->RunUntil([&] {
            // Looked up again on every pass, since a reload may replace the records, and checked
            // for null because the entry may be absent meanwhile. Waiting for ReloadPending to
            // clear as well keeps a late reload from disturbing what the test does next.
            const TConnectionInfo *shown = View->ConnectionInfos().GetItemByPrimaryKey(link);
            return shown && shown->GetEnabled() == enabled && !View->ReloadPending();
        }));
        UpdateSecureActions(*View);
    }

    void Select(int r3300)
    {
        // A failed ASSERT leaves only this helper, not the calling test. The failure is recorded,
        // but the test goes on with the old selection.
        ASSERT_TRUE(View->SelectSystem(r3300));
        UpdateSecureActions(*View);
    }

    std::vector<std::string> RowNames() const
    {
        std::vector<std::string> names;
        // Reads the rows in the order shown, so the result reflects the grid's current sorting.
        // Column 1 holds the name; column 0 is the icon.
        for (int index = 0; index < View->vstSystems->topLevelItemCount(); ++index)
            names.push_back(View->vstSystems->topLevelItem(index)->text(1).toStdString());
        return names;
    }

    // The Stored helpers ask the server anew on each call, so they prove what was saved and not
    // what the view believes. The caller owns the copy, which may be kept as a "before" picture.
    static std::unique_ptr<TSiteInfo> StoredSite(int r3300) { return ServerCalls().GetSiteInfoForR3300(r3300); }
    static std::unique_ptr<TCvR3300> StoredSystem(int r3300) { return ServerCalls().GetR3300(r3300); }
    // Returned as the base class. Tests find out with a dynamic_cast whether the server holds a
    // socket or a serial record, which is how a switched connection type is detected.
    static std::unique_ptr<TConnectionInfo> StoredConnection(int link)
    {
        return ServerCalls().GetConnectionInfo(link);
    }

    // The only owner, as the view is built with a null parent. It is null between a reset and the
    // next ShowView, so lambdas that outlive such a change must go through this member and not
    // keep widget pointers.
    std::unique_ptr<TSiteConfigEx> View;

    // Disabled gateway systems of the suite's own (the world's are slaves,
    // whose connection settings a save leaves alone), on an address nothing
    // answers: an R3300 on TCP whose type a test switches, an R3302 whose
    // protocol a test changes, and one that a test deletes.
    static inline int SpareTcp = 0;
    // The ids are static because the suite's setup runs without a fixture object.
    // SiteConfigExOstrel inherits that setup and fills them anew; SiteConfigExLaptop has a setup
    // of its own that creates no spares, so its tests must not use them.
    static inline int SpareR3302 = 0;
    static inline int SpareDeleted = 0;

    static void SetUpTestSuite()
    {
        // The settings triple is handed over together with a callback that stores the extra
        // records. The log matters to SiteConfigExOstrel, which inherits this setup and counts
        // memory jobs in the daemon's log.
        SetUpSettingsWorld({{"LOG", "LogMemories", "TRUE"}}, [](TR3300HandlerWorld &) {
            const auto spare = [](const char *name, int monitorType, int port) {
                // The order of the three records follows their references: the connection's id
                // goes into the system, and the system's id into the site info. Stored hands back
                // the new id each time.
                const int link = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
                    info.SetHost("127.0.0.251");
                    info.SetPort(port);
                    info.SetEnabled(false);
                    info.SetMonitorType(monitorType);
                    // These two time-outs are expected again, as 1000 and 500, in the serial
                    // record that the type-switching test stores in place of this socket.
                    info.SetTimeOut(1000);
                    info.SetConnectTimeOut(500);
                    info.SetRetries(1);
                });
                const int id = Stored<TCvR3300>([&](TCvR3300 &r3300) {
                    r3300.SetSiteName(name);
                    r3300.SetConnectionInfoID(link);
                    r3300.SetModBusAddress(247);
                    r3300.SetMonitorType(monitorType);
                });
                Stored<TSiteInfo>([&](TSiteInfo &info) { info.SetR3300ID(id); });
                return id;
            };
            // Monitor type 1 gets the R3300 layout and 2 the R3302 layout. Port 8080 is not 443,
            // so the view shows the second spare as "HTTP", which the protocol test takes as its
            // starting point.
            SpareTcp = spare("Spare TCP", 1, 10001);
            SpareR3302 = spare("Spare R3302", 2, 8080);
            SpareDeleted = spare("Spare deleted", 2, 443);
        });
    }

    // The names of the systems the server holds, sorted as the grid sorts.
    static std::vector<std::string> ServerNames()
    {
        // Asked from the server and not taken from the view's lists, so that comparing it with
        // RowNames checks the view against an independent source.
        TCvR3300s stored;
        ServerCalls().GetR3300s(stored);
        std::vector<std::string> names;
        for (const TCvR3300 *system : stored.Records())
            names.push_back(system->GetSiteName());
        // Compares decoded text without regard to case. A plain byte comparison would put "Zeta"
        // before "alpha", as capitals have the lower codes; here "alpha" comes first, as in the
        // grid.
        std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
            return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
        });
        return names;
    }
};

TEST_F(SiteConfigEx, ListsTheSystemsSortedWithTotalsAndSelectsTheFirst)
{
    const std::vector<std::string> names = ServerNames();
    // North, South and West with the three spares make six. Five are still there once the delete
    // test has removed its spare, so the bound does not depend on the order of the tests.
    ASSERT_GE(names.size(), 5U);
    EXPECT_EQ(RowNames(), names);
    ASSERT_NE(View->SelectedR3300(), nullptr);
    EXPECT_EQ(View->SelectedR3300()->GetR3300ID(), North());
    EXPECT_EQ(View->gbTotals->title().toStdString(), " Total (" + std::to_string(names.size()) + ") ");
    // Every connection starts disabled, so the two counters must add up to the number of rows,
    // with nothing on the enabled side.
    EXPECT_EQ(View->EnabledCount(), 0);
    EXPECT_EQ(View->DisabledCount(), static_cast<int>(names.size()));
    EXPECT_EQ(Text(View->lbSystemName), "North");
    EXPECT_EQ(View->edDescription->text().toStdString(), "North battery room");
    EXPECT_EQ(View->edReference->text().toStdString(), "REF-North");
    EXPECT_EQ(View->edAddress->text().toStdString(), "1 North Road");
    // The log tab is the one in front at the start, and the first selection has already loaded its
    // entries without a click.
    EXPECT_EQ(View->pcDetails->currentWidget(), View->tsLog);
    EXPECT_TRUE(View->LogsLoaded());

    // Enabling one on the server recounts and changes the caption of the
    // all-connections action and of the selected system's state action.
    SetEnabledOnServer(NorthLink(), true);
    // One enabled system moves one from the disabled count to the other. The selected system's
    // action now offers the opposite state, while the action for all still says "Enable All",
    // since the others remain disabled.
    EXPECT_EQ(View->EnabledCount(), 1);
    EXPECT_EQ(View->DisabledCount(), static_cast<int>(names.size()) - 1);
    EXPECT_EQ(View->actSetConnectionState->text().toStdString(), "Disable");
    EXPECT_EQ(View->actSetAllConnectionsState->text().toStdString(), "Enable All");
    EXPECT_EQ(View->SelectedR3300()->GetR3300ID(), North()) << "a reload keeps the selection";
    // The icon column sorts by the enabled flag.
    View->vstSystems->sortByColumn(0, Qt::DescendingOrder);
    // In descending order the enabled flag 1 comes before 0, and North is the only enabled system,
    // so it must lead whatever the names are.
    EXPECT_EQ(RowNames().front(), "North");
}

// Guards the coalescing of reloads: a message only marks a reload as pending, and the reload
// itself runs later from the event loop. Without this, twenty messages would mean twenty round
// trips to the server.
TEST_F(SiteConfigEx, ABurstOfMessagesCostsOneReloadThatKeepsTheSelection)
{
    Select(West());
    // A reload still under way would be counted with the burst, so the counter is read only after
    // the view has settled.
    ASSERT_TRUE(Client->RunUntil([&] { return !View->ReloadPending(); }));
    const int before = View->ReloadCount();
    // Even numbers send the system message and odd ones the connection message, ten of each, so
    // both kinds have to share the same pending reload.
    for (int k = 0; k < 20; ++k)
        TCVLocalMessage::SendMessage(k % 2 ? "CLEVENT_CIUPDATED" : "MLEVENT_R3300UPDATED", std::to_string(WestLink()));
    EXPECT_TRUE(View->ReloadPending()) << "posted, not reloaded inside the listener";
    EXPECT_EQ(View->ReloadCount(), before);
    ASSERT_TRUE(Client->RunUntil([&] { return !View->ReloadPending(); }));
    EXPECT_EQ(View->ReloadCount(), before + 1);
    EXPECT_EQ(View->SelectedR3300()->GetR3300ID(), West());
}

// The checks use isHidden, which tells whether the widget itself was hidden. isVisible would also
// be false for a control that merely sits on a tab page not in front, and most of these tabs are
// never opened here.
TEST_F(SiteConfigEx, LayoutFollowsTheMonitorTypeAndTheConnectionClass)
{
    // North: an R3300 on TCP.
    EXPECT_FALSE(View->bnLaunchOstrel->isHidden());
    EXPECT_FALSE(View->bnAlterSystem->isHidden());
    EXPECT_TRUE(View->bnUpdateSystemName->isHidden());
    EXPECT_TRUE(View->lbBrowseToController->isHidden());
    EXPECT_FALSE(View->pnDateTime->isHidden());
    EXPECT_FALSE(View->cbType->isHidden());
    EXPECT_EQ(View->cbType->currentText().toStdString(), "TCP/IP");
    EXPECT_FALSE(View->pnTcp->isHidden());
    EXPECT_TRUE(View->pnSerial->isHidden());
    EXPECT_EQ(View->edHost->text().toStdString(), World().R3300Address());
    EXPECT_EQ(Text(View->lbPort), "Port Number:");
    EXPECT_FALSE(View->sePort->isHidden());
    EXPECT_EQ(View->cbModbusAddress->currentText().toStdString(), std::to_string(settings::Slave));

    // South: an R3302, its protocol in the port's place.
    Select(South());
    EXPECT_EQ(View->MonitorType(), 2);
    EXPECT_TRUE(View->bnLaunchOstrel->isHidden());
    EXPECT_TRUE(View->bnAlterSystem->isHidden());
    EXPECT_FALSE(View->bnUpdateSystemName->isHidden());
    EXPECT_FALSE(View->lbBrowseToController->isHidden());
    EXPECT_TRUE(View->pnDateTime->isHidden());
    // The panel is disabled as well as hidden for an R3302, so both properties have to be set back
    // when an R3300 is selected again.
    EXPECT_FALSE(View->pnDateTime->isEnabled());
    EXPECT_TRUE(View->cbType->isHidden());
    EXPECT_EQ(Text(View->lbPort), "Protocol:");
    EXPECT_TRUE(View->sePort->isHidden());
    EXPECT_FALSE(View->cbProtocol->isHidden());
    const auto *south = dynamic_cast<const TConnectionInfoSocket *>(View->SelectedConnection());
    ASSERT_NE(south, nullptr);
    // The protocol is derived from the stored port: 443 reads "HTTPS" and other ports, such as
    // 8080 or 80, read "HTTP".
    EXPECT_EQ(View->cbProtocol->currentText().toStdString(), south->GetPort() == 443 ? "HTTPS" : "HTTP");

    // West: an R3300 on a serial port.
    Select(West());
    EXPECT_EQ(View->cbType->currentText().toStdString(), "Serial Port");
    EXPECT_TRUE(View->pnTcp->isHidden());
    EXPECT_FALSE(View->pnSerial->isHidden());
    EXPECT_EQ(View->cbSerialPort->currentText().toStdString(), "COM" + std::to_string(settings::WestComPort));
    // The speed is taken from the entry's data, the number itself, and does not depend on how the
    // entry is worded.
    EXPECT_EQ(View->cbSpeed->currentData().toInt(), settings::WestBaudRate);
    // Changing "Type:" shows the other panel.
    View->cbType->setCurrentIndex(0);
    // Index 0 is TCP/IP and 1 the serial port. West is on serial, so setting 0 is a real change
    // and emits the combo box's signal; the panels swap without Edit having been called.
    EXPECT_FALSE(View->pnTcp->isHidden());
    EXPECT_TRUE(View->pnSerial->isHidden());
}

// Types a distinct value into each field, so that two fields mixed up on the way to the server
// would show, and compares the untouched ones with copies taken before the edit.
TEST_F(SiteConfigEx, EditAndSaveStoreTheFieldsAndKeepTheHiddenOnes)
{
    const std::unique_ptr<TCvR3300> before = StoredSystem(North());
    const std::unique_ptr<TConnectionInfo> connectionBefore = StoredConnection(NorthLink());
    UpdateSecureActions(*View);
    ASSERT_TRUE(View->actEdit->isEnabled());
    View->actEdit->trigger();
    ASSERT_EQ(View->FormState(), TSiteConfigEx::TFormState::fsEdit);
    // The list is locked during an edit, so the selection cannot move to another system while
    // typed values wait to be saved.
    EXPECT_FALSE(View->vstSystems->isEnabled());
    UpdateSecureActions(*View);
    // These actions would change the list or the connection under the open edit, so they must be
    // off until Save or Cancel.
    for (TSecureAction *action : {View->actAdd, View->actDelete, View->actSetConnectionState,
                                  View->actSetAllConnectionsState, View->actEdit})
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    EXPECT_TRUE(View->actSave->isEnabled());

    View->edDescription->setText("Battery hall 2");
    View->edReference->setText("REF-N2");
    View->edAddress->setText("2 North Lane");
    View->edRating->setText("48V 200Ah");
    View->edChargerManufacturer->setText("Voltara");
    View->edChargerModel->setText("VR-9");
    // The comma checks that the text arrives whole and is not taken for a separator on its way to
    // the server.
    View->edMisc1->setText("first, with a comma");
    View->edMisc2->setText("second");
    View->cbBatteryType->setCurrentIndex(View->cbBatteryType->findData(Seed().BatteryTypes[1]));
    View->dtpInstallation->setDate(QDate(2024, 3, 15));
    View->seWarranty->setValue(84);
    View->cbSingleSystem->setChecked(false);
    View->cbPollEnabled->setChecked(true);
    View->sePollInterval->setValue(45);
    View->cbTimeSync->setChecked(true);
    View->udOffset->setValue(-90);
    // The spin box counts minutes and the label shows hours and minutes: -90 is one hour and
    // thirty minutes back, so "-1:30". What is stored further down is the plain -90.
    EXPECT_EQ(Text(View->pnOffset), "-1:30");
    ASSERT_TRUE(View->Save());
    EXPECT_EQ(View->FormState(), TSiteConfigEx::TFormState::fsReadOnly);
    EXPECT_TRUE(Dialogs->Messages().empty());

    const std::unique_ptr<TSiteInfo> site = StoredSite(North());
    EXPECT_EQ(site->GetDescription(), "Battery hall 2");
    EXPECT_EQ(site->GetUserDefined1(), "REF-N2");
    EXPECT_EQ(site->GetUserDefined2(), "2 North Lane");
    // The names of the record and of the view differ. The rating is kept in the longitude field,
    // the reference and address in the first two user fields, and the charger and the
    // miscellaneous texts in the third to the sixth. A change of this mapping would make existing
    // records show up in the wrong boxes.
    EXPECT_EQ(site->GetLongitude(), "48V 200Ah");
    EXPECT_EQ(site->GetUserDefined3(), "Voltara");
    EXPECT_EQ(site->GetUserDefined4(), "VR-9");
    EXPECT_EQ(site->GetUserDefined5(), "first, with a comma");
    EXPECT_EQ(site->GetUserDefined6(), "second");
    EXPECT_EQ(site->GetBatteryTypeID(), Seed().BatteryTypes[1]);
    EXPECT_EQ(DisplayDate(site->GetDateOfInstallation()), "15/03/2024");
    EXPECT_FLOAT_EQ(site->GetBatteryWarrantyPeriod(), 84);
    const std::unique_ptr<TCvR3300> after = StoredSystem(North());
    EXPECT_FALSE(after->GetSingleSystem());
    EXPECT_TRUE(after->GetReadingStatusEnabled());
    EXPECT_EQ(after->GetReadingStatusTimeInterval(), 45);
    EXPECT_TRUE(after->GetTimeSync());
    EXPECT_FLOAT_EQ(after->GetTimeOffset(), -90);
    // The hidden fields pass through unchanged.
    EXPECT_EQ(after->GetModBusAddress(), before->GetModBusAddress());
    EXPECT_EQ(after->GetTimeZoneSyncEnabled(), before->GetTimeZoneSyncEnabled());
    // When no time zone was stored before, the test leaves open what the save puts there.
    if (!before->GetTimeZone().empty())
        EXPECT_EQ(after->GetTimeZone(), before->GetTimeZone());
    const std::unique_ptr<TConnectionInfo> connection = StoredConnection(NorthLink());
    // The save sends the connection record too. Nothing was typed into its settings, so they have
    // to come back as they were.
    EXPECT_EQ(connection->GetRetries(), connectionBefore->GetRetries());
    EXPECT_EQ(connection->GetKeepOpen(), connectionBefore->GetKeepOpen());
    EXPECT_EQ(connection->GetTimeOut(), connectionBefore->GetTimeOut());
    // The view shows what it stored, read back after its reload.
    ASSERT_TRUE(Client->RunUntil([&] { return !View->ReloadPending(); }));
    EXPECT_EQ(View->edDescription->text().toStdString(), "Battery hall 2");
    EXPECT_EQ(View->SelectedR3300()->GetR3300ID(), North());
}

TEST_F(SiteConfigEx, CancelRestoresTheStoredValues)
{
    View->Edit();
    View->edDescription->setText("Not kept");
    View->seWarranty->setValue(1);
    View->Cancel();
    EXPECT_EQ(View->FormState(), TSiteConfigEx::TFormState::fsReadOnly);
    EXPECT_EQ(View->edDescription->text().toStdString(), "North battery room");
    // 60 is the stored warranty period, so the number boxes are refilled from the record just as
    // the text boxes are.
    EXPECT_EQ(View->seWarranty->value(), 60);
    EXPECT_TRUE(View->vstSystems->isEnabled());
    // Shows that neither the edit nor its cancelling sent anything to the server.
    EXPECT_EQ(StoredSite(North())->GetDescription(), "North battery room");
}

TEST_F(SiteConfigEx, CommunicationSettingsAreEditableOnlyWhileDisabled)
{
    View->Edit();
    EXPECT_FALSE(View->edHost->isReadOnly());
    // A combo box is locked by disabling it and a text or number box by making it read-only, hence
    // the two kinds of check.
    EXPECT_TRUE(View->cbType->isEnabled());
    // The first edit is closed before the connection changes, so that the second Edit decides the
    // locks afresh from the new state.
    View->Cancel();
    SetEnabledOnServer(NorthLink(), true);
    View->Edit();
    EXPECT_TRUE(View->edHost->isReadOnly());
    EXPECT_FALSE(View->cbType->isEnabled());
    EXPECT_TRUE(View->seTimeout->isReadOnly());
    EXPECT_FALSE(View->edDescription->isReadOnly()) << "the site fields stay editable";
    View->Cancel();
}

TEST_F(SiteConfigEx, ValidationRefusesWithItsTextsAndSendsNothing)
{
    const auto *south = dynamic_cast<const TConnectionInfoSocket *>(View->ConnectionInfos().GetItemByPrimaryKey(SouthLink()));
    ASSERT_NE(south, nullptr);
    // Host and port are copied, because the pointer leads into the view's own list and the reloads
    // below may replace its records.
    const std::string southHost = south->GetHost();
    const int southPort = south->GetPort();
    // Ends with the opening quotation mark. Each case adds the reason and closes with a quotation
    // mark and a full stop, as in \"Missing IP Address\".
    const std::string failed = "System update failed because of the communication settings. \"";
    struct TCase {
        const char *Name;
        bool EnableSouth;
        bool EnableWest;
        std::function<void(TSiteConfigEx &)> Fill;
        std::string Message;  // empty: the save passes
    };
    // The cases differ in what is enabled as much as in what is typed. South's host and port are
    // refused while South is enabled and accepted while it is disabled, as only an enabled system
    // counts as a duplicate.
    const std::vector<TCase> cases = {
        {"same host in other case and port as an enabled system", true, false,
         [&](TSiteConfigEx &view) {
             view.edHost->setText(QString::fromStdString(UpperCase(southHost)));
             view.sePort->setValue(southPort);
         },
         failed + "System \"South\" already exists with the same parameters\"."},
        {"empty host, with a duplicate too", true, false,
         [&](TSiteConfigEx &view) {
             // South's port is set while South is enabled, and the complaint is still about the
             // missing address, so the empty host has to be reported ahead of any duplicate.
             view.edHost->clear();
             view.sePort->setValue(southPort);
         },
         failed + "Missing IP Address\"."},
        {"serial port of an enabled system", false, true,
         [](TSiteConfigEx &view) {
             // Switches to the serial panel first, so that the COM port set next is the one the
             // save checks.
             view.cbType->setCurrentIndex(1);
             view.cbSerialPort->setCurrentText(QString::fromStdString("COM" + std::to_string(settings::WestComPort)));
         },
         failed + "Serial port in use by system \"West\"\"."},
        {"same host and port as a disabled system", false, false,
         [&](TSiteConfigEx &view) {
             // The accepted case has to stay last: it really changes North's record, and the cases
             // before it expect the description \"North battery room\".
             view.edHost->setText(QString::fromStdString(southHost));
             view.sePort->setValue(southPort);
         },
         ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Both states are set for every case, so none depends on what the case before it left
        // behind.
        SetEnabledOnServer(SouthLink(), c.EnableSouth);
        SetEnabledOnServer(WestLink(), c.EnableWest);
        // West's stored port joins the list the server gave.
        Select(West());
        Select(North());
        View->Edit();
        View->edDescription->setText("Typed, not sent");
        c.Fill(*View);
        // Empties the record of messages just before the save, so the comparison sees only what
        // this save reported.
        Dialogs->Clear();
        const bool saved = View->Save();
        if (c.Message.empty()) {
            EXPECT_TRUE(saved);
            EXPECT_TRUE(Dialogs->Messages().empty());
            EXPECT_EQ(StoredSite(North())->GetDescription(), "Typed, not sent");
            continue;  // last: the world's TearDown puts the record back
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{c.Message});
        // A refused save leaves the form in edit state, with the typed values there to be
        // corrected.
        EXPECT_EQ(View->FormState(), TSiteConfigEx::TFormState::fsEdit);
        EXPECT_EQ(StoredSite(North())->GetDescription(), "North battery room");
        // Closes the refused edit, so that the next case can select West and North again.
        View->Cancel();
    }
}

TEST_F(SiteConfigEx, SwitchingTheTypeStoresADisabledRecordOfTheOtherClass)
{
    // Works on a spare because the world's own systems are slaves, whose connection settings a
    // save does not touch.
    const int spare = SpareTcp;
    Select(spare);
    View->Edit();
    View->cbType->setCurrentIndex(1);
    ASSERT_GT(View->cbSerialPort->count(), 0);
    View->cbSerialPort->setCurrentIndex(0);
    // Cuts off the three letters of \"COM\": \"COM3\" gives \"3\" and so 3. The port is whatever
    // the list offers first, so the expected number is read from the list.
    const int port = std::stoi(View->cbSerialPort->currentText().mid(3).toStdString());
    View->cbSpeed->setCurrentText("28800");
    ASSERT_TRUE(View->Save()) << testing::PrintToString(Dialogs->Messages());
    const std::unique_ptr<TCvR3300> stored = StoredSystem(spare);
    // The connection's id is taken from the system as stored after the save, since the switch may
    // have given it another connection record.
    const std::unique_ptr<TConnectionInfo> connection = StoredConnection(stored->GetConnectionInfoID());
    const auto *serial = dynamic_cast<const TConnectionInfoComPort *>(connection.get());
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->GetPort(), port);
    EXPECT_EQ(serial->GetBaudRate(), 28800);
    // Parity, stop bits and modem were not chosen by the test; these are the values a switched
    // record starts with.
    EXPECT_EQ(serial->GetParity(), 1);
    EXPECT_EQ(serial->GetStopBits(), 1);
    EXPECT_FALSE(serial->GetModem());
    EXPECT_FALSE(serial->GetEnabled());
    // The time-outs belong to both classes of connection, so they carry over from the socket the
    // spare was created with.
    EXPECT_EQ(serial->GetTimeOut(), 1000);
    EXPECT_EQ(serial->GetConnectTimeOut(), 500);
}

TEST_F(SiteConfigEx, TheR3302SendsThePortOfItsProtocol)
{
    const int spare = SpareR3302;
    Select(spare);
    EXPECT_EQ(View->cbProtocol->currentText().toStdString(), "HTTP");
    // Each pair is the combo index and the port expected. It begins with HTTPS because the spare
    // starts as HTTP, so both rounds really change the stored port: 8080 to 443, then 443 to 80.
    for (const auto &[protocol, port] : {std::pair{1, 443}, {0, 80}}) {
        Select(spare);
        View->Edit();
        // The port box is hidden for an R3302. A port of 10001 left in it must not reach the
        // server, which the check for 443 or 80 proves.
        View->sePort->setValue(10001);
        View->cbProtocol->setCurrentIndex(protocol);
        ASSERT_TRUE(View->Save()) << testing::PrintToString(Dialogs->Messages());
        const std::unique_ptr<TCvR3300> stored = StoredSystem(spare);
        const auto connection = StoredConnection(stored->GetConnectionInfoID());
        const auto *socket = dynamic_cast<const TConnectionInfoSocket *>(connection.get());
        ASSERT_NE(socket, nullptr);
        EXPECT_EQ(socket->GetPort(), port) << protocol;
        // The next round selects and edits again, so the view must first hold the record just
        // stored.
        ASSERT_TRUE(Client->RunUntil([&] { return !View->ReloadPending(); }));
    }
    Select(spare);
    EXPECT_EQ(View->cbProtocol->currentText().toStdString(), "HTTP");
}

TEST_F(SiteConfigEx, DeletesOnlyADisabledSystemAfterTheConfirmation)
{
    const int extra = SpareDeleted;
    // The link is fetched while the system is still in the list; after the deletion it could no
    // longer be looked up.
    const int link = View->R3300s().GetItemByPrimaryKey(extra)->GetConnectionInfoID();
    SetEnabledOnServer(link, true);
    Select(extra);
    EXPECT_FALSE(View->actDelete->isEnabled()) << "enabled";
    SetEnabledOnServer(link, false);
    Select(extra);
    ASSERT_TRUE(View->actDelete->isEnabled());

    // The answer has to be queued before the trigger, because the question is asked and answered
    // inside that call.
    Dialogs->Answer(TModalResult::Cancel);
    View->actDelete->trigger();
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"Are you sure you want to delete system \"Spare deleted\" ?"});
    // The question was answered with Cancel, so the server must still hold the system.
    EXPECT_TRUE(StoredSystem(extra));

    Dialogs->Answer(TModalResult::Ok);
    View->actDelete->trigger();
    // The row leaves the list only with the reload that follows the deletion, so the test waits
    // for both: the record gone and no reload outstanding.
    ASSERT_TRUE(Client->RunUntil([&] { return !View->R3300s().GetItemByPrimaryKey(extra) && !View->ReloadPending(); }));
    TCvR3300s stored;
    ServerCalls().GetR3300s(stored);
    EXPECT_EQ(stored.GetItemByPrimaryKey(extra), nullptr);
    EXPECT_EQ(RowNames(), ServerNames());
    EXPECT_EQ(View->SelectedR3300()->GetR3300ID(), North()) << "the first row, once its system is gone";
}

TEST_F(SiteConfigEx, WithoutSystemsTheDetailsAreClearedAndOnlyAddIsLeft)
{
    // Every row gone from the working lists, as when the registry is empty.
    SetEnabledOnServer(NorthLink(), false);
    // Empties only the grid and leaves the server's systems alone. Clearing it takes away the
    // current row, and that has to clear the details as well.
    View->vstSystems->clear();
    ASSERT_EQ(View->SelectedR3300(), nullptr);
    UpdateSecureActions(*View);
    EXPECT_TRUE(View->actAdd->isEnabled());
    for (TSecureAction *action : {View->actDelete, View->actSetConnectionState, View->actEdit, View->actAlterSitename,
                                  View->actUpdateSystemName, View->actMonitorSync, View->actSyncToPC,
                                  View->actSyncTime, View->actAddLogEntry})
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    // With nothing selected the boxes fall back to defaults and do not keep the last system's
    // values: 15 for the poll interval and today for the installation date.
    EXPECT_EQ(View->sePollInterval->value(), 15);
    EXPECT_EQ(View->edDescription->text().toStdString(), "");
    EXPECT_EQ(Text(View->lbSystemName), "");
    EXPECT_EQ(View->dtpInstallation->date(), QDate::currentDate());
    EXPECT_EQ(View->vstLog->topLevelItemCount(), 0);
}

// Walks through three accounts. The first group of actions is left to the Admin, the second is
// open to the User but not to the Guest. The end of the test calls the view directly, to show that
// the server refuses on its own account and does not rely on disabled buttons.
TEST_F(SiteConfigEx, RightsOfUserAndGuest)
{
    // The actions of the view shown now.
    const auto userless = [this] {
        // Built anew on each call, because the test replaces the view twice and the action
        // pointers of a destroyed view would dangle.
        return std::vector<TSecureAction *>{View->actSetConnectionState, View->actSetAllConnectionsState,
                                            View->actAlterSitename,      View->actUpdateSystemName,
                                            View->actSyncToPC,           View->actSyncTime,
                                            View->actMonitorSync};
    };
    const auto guestless = [this] {
        return std::vector<TSecureAction *>{View->actEdit, View->actAddLogEntry, View->actViewLogEntry,
                                            View->actDeleteLogEntry};
    };
    // An entry selected, so that the log actions' own rules allow them.
    const auto selectEntry = [this] {
        // Inside a lambda a failed ASSERT returns only from the lambda, which therefore must
        // return void.
        ASSERT_GT(View->vstLog->topLevelItemCount(), 0) << testing::PrintToString(Dialogs->Messages());
        View->vstLog->setCurrentItem(View->vstLog->topLevelItem(0));
        UpdateSecureActions(*View);
    };
    selectEntry();
    for (TSecureAction *action : userless())
        EXPECT_TRUE(action->isEnabled()) << "Admin " << action->text().toStdString();
    for (TSecureAction *action : guestless())
        EXPECT_TRUE(action->isEnabled()) << "Admin " << action->text().toStdString();

    View.reset();
    // The old view is gone by now, so the new one loads everything under the new account.
    LogInAs(User());
    ShowView();
    selectEntry();
    for (TSecureAction *action : userless())
        EXPECT_FALSE(action->isEnabled()) << "User " << action->text().toStdString();
    for (TSecureAction *action : guestless())
        EXPECT_TRUE(action->isEnabled()) << "User " << action->text().toStdString();

    // The Guest may not even read the log: the server refuses it.
    View.reset();
    LogInAs(Guest());
    ShowView();
    EXPECT_EQ(View->vstLog->topLevelItemCount(), 0);
    // The message comes from merely showing the view, since the first selection already asks for
    // the log.
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"Access denied: RPC_GET_SITE_LOGS"});
    for (TSecureAction *action : userless())
        EXPECT_FALSE(action->isEnabled()) << "Guest " << action->text().toStdString();
    for (TSecureAction *action : guestless()) {
        EXPECT_FALSE(action->isEnabled()) << "Guest " << action->text().toStdString();
        // A disabled log action proves little here, as the Guest's grid is empty and no entry is
        // selected. The manager's own state is therefore asked too, to see that the right itself
        // is missing.
        const auto state = SecureActionMgr().GetState(action->ActionID());
        ASSERT_TRUE(state);
        EXPECT_FALSE(state->Enabled) << "Guest " << action->text().toStdString();
    }
    EXPECT_TRUE(View->actSaveLogReport->isEnabled());

    // Forced past the client, the server refuses and stores nothing.
    View->SetFormState(TSiteConfigEx::TFormState::fsEdit);
    View->edDescription->setText("Guest's");
    Dialogs->Clear();
    EXPECT_FALSE(View->Save());
    EXPECT_EQ(Dialogs->Messages(),
              std::vector<std::string>{"System update failed. Error \"Access denied: RPC_UPDATE_SITE\"."});
    EXPECT_EQ(StoredSite(North())->GetDescription(), "North battery room");
    // Leaves the forced edit state before the deletion is tried.
    View->SetFormState(TSiteConfigEx::TFormState::fsReadOnly);

    Dialogs->Clear();
    Dialogs->Answer(TModalResult::Ok);
    View->Delete();
    // Two messages, as the client still asks and the scripted Ok goes through; only then does the
    // server turn the call down.
    EXPECT_EQ(Dialogs->Messages(), (std::vector<std::string>{"Are you sure you want to delete system \"North\" ?",
                                                             "Access denied: RPC_DELR3300"}));
    EXPECT_TRUE(StoredSystem(North()));
}

TEST_F(SiteConfigEx, SiteLogGridShowsTheEntriesAndReloadsOnANewRange)
{
    ASSERT_TRUE(View->LogsLoaded());
    ASSERT_EQ(View->vstLog->topLevelItemCount(), 3);
    // Newest first.
    const auto row = [this](int index) {
        std::vector<std::string> cells;
        for (int column = 0; column < 5; ++column)
            cells.push_back(View->vstLog->topLevelItem(index)->text(column).toStdString());
        return cells;
    };
    // The date's value counts days, so adding 1 or 2 gives the following days. The seeded entries
    // lie on the log day and the two days after it, and the newest comes first.
    const TDateTime day = Seed().LogDay;
    EXPECT_EQ(row(0), (std::vector<std::string>{DisplayDate(TDateTime(day.Value + 2)), "2", "String replacement",
                                                "String 2 replaced", "String open"}));
    EXPECT_EQ(row(1), (std::vector<std::string>{DisplayDate(TDateTime(day.Value + 1)), "1",
                                                "Monoblock replacement(#7)", "Monoblock 7 replaced", "Swollen case"}));
    // \"All\" is what StringCellText gives for -2, so this entry concerns the whole system and not
    // a single string.
    EXPECT_EQ(row(2)[1], "All");
    EXPECT_EQ(row(2)[4], "");

    // A range before the entries shows none; the default range again all.
    View->dsLogRange->SetFromDate(TDateTime(day.Value - 40));
    // The range ends thirty days before the first entry, so it can match none of them. Here the
    // test asks for the load itself; the click on the quarter below reloads without such a call.
    View->dsLogRange->SetToDate(TDateTime(day.Value - 30));
    View->LoadSiteLogs();
    EXPECT_EQ(View->vstLog->topLevelItemCount(), 0);
    View->dsLogRange->RadioButtonQuarter->click();
    EXPECT_EQ(View->vstLog->topLevelItemCount(), 3);
    // Another system's log is its own.
    Select(South());
    EXPECT_EQ(View->vstLog->topLevelItemCount(), 0);
}

TEST_F(SiteConfigEx, AddOpensTheWizardAndReloadsAfter)
{
    const int before = View->ReloadCount();
    bool wizard = false;
    // Set up before the trigger, because the wizard runs modally inside it. The callback must
    // close the dialog, or the trigger would not return.
    OnNextModal([&](QWidget &modal) {
        wizard = dynamic_cast<TSiteWizard *>(&modal) != nullptr;
        static_cast<QDialog &>(modal).reject();
    });
    View->actAdd->trigger();
    EXPECT_TRUE(wizard);
    // The wizard was rejected and the list is reloaded all the same. The count is read right after
    // the trigger, so this reload does not wait for the event loop.
    EXPECT_EQ(View->ReloadCount(), before + 1);
}

TEST_F(SiteConfigEx, LogEntriesAddedAndChangedThroughTheDialogAreShown)
{
    ASSERT_EQ(View->vstLog->topLevelItemCount(), 3);
    OnNextModal([&](QWidget &modal) {
        // A cast to a reference throws when another dialog appears, so the test fails at once and
        // does not go on with the wrong window.
        auto &dialog = dynamic_cast<TSiteLogEntryDialog &>(modal);
        EXPECT_EQ(dialog.R3300ID(), North());
        // The kind of entry is chosen first, then the comment that belongs to it is filled in.
        dialog.rbGeneral->click();
        dialog.mmGeneralComment->setPlainText("Checked, with a comma");
        dialog.bnOk->click();
    });
    View->actAddLogEntry->trigger();
    ASSERT_EQ(View->vstLog->topLevelItemCount(), 4);
    EXPECT_EQ(View->vstLog->topLevelItem(0)->text(3).toStdString(), "Checked, with a comma") << "the newest first";

    // "View" on it, the comment changed: result 1 reloads.
    View->vstLog->setCurrentItem(View->vstLog->topLevelItem(0));
    UpdateSecureActions(*View);
    OnNextModal([&](QWidget &modal) {
        auto &dialog = dynamic_cast<TSiteLogEntryDialog &>(modal);
        dialog.mmGeneralComment->setPlainText("Checked again");
        dialog.bnOk->click();
    });
    View->actViewLogEntry->trigger();
    // Still four rows: the entry was changed in place and not stored a second time.
    ASSERT_EQ(View->vstLog->topLevelItemCount(), 4);
    EXPECT_EQ(View->vstLog->topLevelItem(0)->text(3).toStdString(), "Checked again");
}

TEST_F(SiteConfigEx, DeletesALogEntryAfterTheConfirmation)
{
    View->vstLog->setCurrentItem(View->vstLog->topLevelItem(0));
    UpdateSecureActions(*View);
    ASSERT_TRUE(View->actDeleteLogEntry->isEnabled());
    Dialogs->Answer(TModalResult::No);
    View->actDeleteLogEntry->trigger();
    EXPECT_EQ(View->vstLog->topLevelItemCount(), 3);
    // The entry is selected again before the second try, so the deletion does not depend on the
    // refused one having kept the selection.
    View->vstLog->setCurrentItem(View->vstLog->topLevelItem(0));
    Dialogs->Answer(TModalResult::Yes);
    View->actDeleteLogEntry->trigger();
    // The question is the same both times, once for No and once for Yes, hence two equal texts.
    EXPECT_EQ(Dialogs->Messages(), (std::vector<std::string>(2, "Are you sure you want to delete the entry ?")));
    EXPECT_EQ(View->vstLog->topLevelItemCount(), 2);
    TSiteLogs stored;
    // The range reaches from a day before the first seeded entry to well after the last, so the
    // two that remain are both counted.
    ServerCalls().GetSiteLogs(North(), TDateTime(Seed().LogDay.Value - 1), TDateTime(Seed().LogDay.Value + 5), stored);
    EXPECT_EQ(stored.Count(), 2);
}

TEST_F(SiteConfigEx, SaveToFileWritesTheGridAsTheGoldenCsv)
{
    TTempFolder folder;
    // The name is given without an extension. The view adds \".csv\" itself, which is why the file
    // is read back under the longer name.
    const std::filesystem::path file = folder.Path() / "North log";
    Dialogs->AnswerFile(file.string());
    View->actSaveLogReport->trigger();
    const std::shared_ptr<TScriptedDialogs> dialogs = Dialogs;
    ASSERT_FALSE(dialogs->Shown().empty());
    EXPECT_EQ(dialogs->Shown().back().Kind, TScriptedDialogs::TKind::SaveFile);
    std::string golden =
        ReadFile(std::filesystem::path(std::getenv("VELTO_SOURCE_DIR")) / "client/settings/tests/golden/NorthLog.csv");
    for (int day = 0; day < 3; ++day) {
        // The golden file carries {DAY0} to {DAY2} where the dates belong, as they depend on the
        // seeded log day. Each mark has to be present, since replacing at a position that was not
        // found throws, and only its first occurrence is filled in.
        const std::string mark = "{DAY" + std::to_string(day) + "}";
        golden.replace(golden.find(mark), mark.size(), DisplayDate(TDateTime(Seed().LogDay.Value + day)));
    }
    EXPECT_EQ(ReadFile(file.string() + ".csv"), golden);
}

// ---- The configuration program ----

namespace {

// Counts the daemon's log lines for one system's limits. The arguments -2, 4 and false match the
// ForceSiteMemoryCheck call made in the Ostrel test. The blank after the id keeps system 1 from
// also matching the lines of system 12.
std::size_t LimitsQueued(TR3300HandlerWorld &world, int r3300)
{
    return SubstringCount(world.Daemon().Log(), "Add memory download job to queue. R3300ID:" + std::to_string(r3300) +
                                                    " String:-2 Types:4 Delete Memories:false");
}

} // namespace

// The laptop edition (the server's answer at login, which the shell keeps):
// no "Disable All", and the controller's clock is not the view's to set.
class SiteConfigExLaptop : public SiteConfigEx {
protected:
    static void SetUpTestSuite() { SetUpSettingsWorld({{"SERVER", "LAPTOP_MODE", "Yes"}}); }
    void SetUp() override
    {
        // Calls the world's setup directly and not that of SiteConfigEx, which would show a view
        // before the laptop flag is set.
        SettingsWorld::SetUp();
        SetLaptopModeEnabled(ServerCalls().ServerIsLaptopEdition());
        ShowView();
    }
    void TearDown() override
    {
        SiteConfigEx::TearDown();
        // The flag is global to the program, so it is cleared for the suites that run after this
        // one in the same process.
        SetLaptopModeEnabled(false);
    }
};

TEST_F(SiteConfigExLaptop, OffersNoDisableAllAndHidesTheClockControls)
{
    ASSERT_TRUE(LaptopModeEnabled()) << "the server answers as the laptop edition";
    Select(North());
    EXPECT_FALSE(View->actSetAllConnectionsState->isEnabled());
    // Only the switch for all connections is withheld; a single system can still be turned on or
    // off.
    EXPECT_TRUE(View->actSetConnectionState->isEnabled());
    View->pcDetails->setCurrentWidget(View->tsManagement);
    EXPECT_FALSE(View->pnDateTime->isHidden()) << "an R3300's management panel";
    // The casts give the differently typed widgets one common pointer type, which the braced list
    // needs. The panel around them stays visible, so each has to be hidden by itself.
    for (QWidget *hidden : {static_cast<QWidget *>(View->pnTimeSync), static_cast<QWidget *>(View->bnSyncToPC),
                            static_cast<QWidget *>(View->bnSetDateTime), static_cast<QWidget *>(View->bnCheckDateTime)})
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
}

class SiteConfigExOstrel : public SiteConfigEx {
protected:
    void SetUp() override
    {
        SettingsWorld::SetUp();
        Program = std::make_unique<TOstrelStandIn>(Folder.Path());
        ShowOstrelView();
    }
    void TearDown() override
    {
        View.reset();
        Program.reset();
        SiteConfigEx::TearDown();
    }
    void ShowOstrelView()
    {
        ShowView({Folder.Path()});
        // A fixed handle makes the command line predictable: it ends up as \"-hndl 1234\" in the
        // expected arguments.
        View->WindowHandle = [] { return 1234LL; };
    }
    bool StoredEnabled(int link) { return StoredConnection(link)->GetEnabled(); }
    // Runs the window's timers until the program's end was handled.
    bool WaitEnded(int r3300)
    {
        // The end of the program alone is not enough: handling it can change the connection and so
        // bring on a reload, which has to be over too.
        return Client->RunUntil([&] { return !View->Ostrel().Active(r3300) && !View->ReloadPending(); });
    }

    TTempFolder Folder;
    std::unique_ptr<TOstrelStandIn> Program;
};

TEST_F(SiteConfigExOstrel, LaunchNeedsTheProgramInItsVersionAnR3300AndTheEnableRight)
{
    const struct {
        std::optional<std::string> Version;
        bool Enabled;
    } versions[] = {{"1.8.0.13", true}, {"1.8.0.14", true}, {"1.9.0.0", true}, {"1.8.0.12", false}, {std::nullopt, false}};
    for (const auto &v : versions) {
        Program->SetVersion(v.Version);
        // The version is looked at again on each update of the actions, so a program installed or
        // replaced while the view is open is noticed.
        UpdateSecureActions(*View);
        EXPECT_EQ(View->actLaunchOstrel->isEnabled(), v.Enabled) << v.Version.value_or("none");
    }
    Program->SetVersion("1.8.0.13");
    Select(South());
    EXPECT_FALSE(View->actLaunchOstrel->isEnabled()) << "an R3302";
    Select(West());
    EXPECT_TRUE(View->actLaunchOstrel->isEnabled());

    // It changes the connection's state, so it takes that right.
    View.reset();
    LogInAs(User());
    ShowOstrelView();
    EXPECT_FALSE(View->actLaunchOstrel->isEnabled());
}

TEST_F(SiteConfigExOstrel, TheConnectionIsDisabledWhileTheProgramRunsAndEnabledWithItsLimitsAfter)
{
    SetEnabledOnServer(NorthLink(), true);
    const std::size_t limitsBefore = LimitsQueued(World(), North());
    // Used only up to the event loop below, since a reload may replace the record it refers to.
    const TConnectionInfo &north = *View->SelectedConnection();
    ASSERT_TRUE(View->LaunchOstrel());
    EXPECT_FALSE(StoredEnabled(NorthLink())) << "disabled before the program starts";
    const auto runs = Program->WaitForRuns(1);
    ASSERT_TRUE(runs);
    // The TCP form of the command line: type 1 with address, port and connect time-out. A serial
    // system gets type 0 with its COM port and speed, as the test of two systems shows.
    EXPECT_EQ(runs->at(0).Joined(), "-l Velto -mba " + std::to_string(settings::Slave) + " -ct 1 -ip " +
                                        World().R3300Address() + " -p " + std::to_string(NorthSimulator().Port()) +
                                        " -t " + std::to_string(north.GetTimeOut()) + " -cto " +
                                        std::to_string(north.GetConnectTimeOut()) + " -r " +
                                        std::to_string(north.GetRetries()) + " -hndl 1234 -installer False");
    ASSERT_TRUE(Client->RunUntil([&] { return !View->ReloadPending() && View->EnabledCount() == 0; }));
    Select(North());
    // The suffix marks the row for as long as its program runs and is gone again at the end of the
    // test.
    EXPECT_EQ(View->vstSystems->currentItem()->text(1).toStdString(), "North [Ostrel]");
    EXPECT_FALSE(View->actLaunchOstrel->isEnabled()) << "one program per system";

    // The view will not close meanwhile.
    Dialogs->Clear();
    EXPECT_FALSE(View->CloseQuery());
    EXPECT_EQ(Dialogs->Messages(),
              std::vector<std::string>{"Please close all running copies of Ostrel.exe before shutting down. Thanks."});

    Program->Exit(runs->at(0).Pid);
    ASSERT_TRUE(WaitEnded(North()));
    EXPECT_TRUE(StoredEnabled(NorthLink()));
    // The daemon writes its log late: a request of West's limits, made now,
    // marks how far it has come.
    const std::size_t markers = LimitsQueued(World(), West());
    // The same request that the view is expected to have made for North: limit type 4, string -2,
    // nothing deleted.
    TIntegerList limits;
    limits.Add(4);
    ServerCalls().ForceSiteMemoryCheck(West(), -2, limits, false);
    EXPECT_TRUE(WaitFor([&] { return LimitsQueued(World(), West()) > markers; }));
    // North's job was queued before West's marker. Once the marker is in the log, North's line
    // must be there too, and no further wait is needed.
    EXPECT_GT(LimitsQueued(World(), North()), limitsBefore);
    ASSERT_TRUE(Client->RunUntil([&] { return !View->ReloadPending() && View->EnabledCount() == 1; }));
    Select(North());
    EXPECT_EQ(View->vstSystems->currentItem()->text(1).toStdString(), "North");
    EXPECT_TRUE(View->CloseQuery());
}

TEST_F(SiteConfigExOstrel, TwoSystemsAtOnceEachEnablingItsOwnAndADisabledOneStaysSo)
{
    SetEnabledOnServer(WestLink(), true);
    Select(West());
    ASSERT_TRUE(View->LaunchOstrel());
    const auto west = Program->WaitForRuns(1);
    ASSERT_TRUE(west);
    // The serial form takes its values from West's connection. The retries are read from the
    // selected record, so West has to be selected still when this line runs.
    EXPECT_EQ(west->at(0).Joined(), "-l Velto -mba " + std::to_string(settings::Slave) + " -ct 0 -c " +
                                        std::to_string(settings::WestComPort) + " -p 1 -t " +
                                        std::to_string(TR3300HandlerWorld::TimeOutMs) + " -br " +
                                        std::to_string(settings::WestBaudRate) + " -sb 1 -r " +
                                        std::to_string(View->SelectedConnection()->GetRetries()) +
                                        " -hndl 1234 -installer False");
    // North was disabled: launched as it is, left so.
    Select(North());
    ASSERT_TRUE(View->LaunchOstrel());
    const auto both = Program->WaitForRuns(2);
    ASSERT_TRUE(both);
    // Runs are listed in the order of their start, so entry 0 is West's and entry 1 North's in the
    // exits below.
    EXPECT_EQ(View->Ostrel().Count(), 2);

    Program->Exit(both->at(0).Pid);
    ASSERT_TRUE(WaitEnded(West()));
    // One program's end must touch only its own system: North's keeps running, and North's
    // connection stays as it was.
    EXPECT_TRUE(View->Ostrel().Active(North()));
    EXPECT_TRUE(StoredEnabled(WestLink()));
    EXPECT_FALSE(StoredEnabled(NorthLink()));

    Program->Exit(both->at(1).Pid);
    ASSERT_TRUE(WaitEnded(North()));
    EXPECT_FALSE(StoredEnabled(NorthLink())) << "it was disabled before the launch";
    EXPECT_EQ(View->Ostrel().Count(), 0);
}

TEST_F(SiteConfigExOstrel, ARefusedDisableStartsNothing)
{
    SetEnabledOnServer(NorthLink(), true);
    View.reset();
    LogInAs(Guest());
    ShowOstrelView();
    // The connection that would have to be disabled is North's, so the test makes sure the Guest's
    // new view has picked it.
    ASSERT_EQ(View->SelectedR3300()->GetR3300ID(), North());
    Dialogs->Clear();
    // Forced past the client's rights.
    EXPECT_FALSE(View->LaunchOstrel());
    EXPECT_EQ(Dialogs->Messages(),
              std::vector<std::string>{
                  "Unable to change connection state due to error \"Access denied: RPC_SAVECONNECTIONINFO\"."});
    EXPECT_EQ(View->Ostrel().Count(), 0);
    // Disabling comes first and the program is started only if that succeeds, so a refusal leaves
    // no run behind and the connection as it was.
    EXPECT_TRUE(Program->Runs().empty());
    EXPECT_TRUE(StoredEnabled(NorthLink()));
}

TEST_F(SiteConfigEx, ScreenshotOfAnR3300OnItsCommunicationTab)
{
    View->pcDetails->setCurrentWidget(View->tsCommunication);
    // The condition is never true, so this simply runs the event loop for the full 200 ms and lets
    // the view paint before the first picture.
    Client->RunUntil([] { return false; }, std::chrono::milliseconds(200));
    SaveWindowShot(*View, "system-config-communication");
    View->pcDetails->setCurrentWidget(View->tsManagement);
    SaveWindowShot(*View, "system-config-management");
}
